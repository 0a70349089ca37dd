#include "platform/LargeBlocks.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrow {

namespace {

size_t RoundedToPages(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargePage) {
    const size_t size = RoundedToPages(bytes);
    if (size < bytes) throw std::bad_alloc();
    // Room for one large page more, so that the block can start on a
    // large-page boundary; the unused ends go back at once.
    const size_t mapped = size + kLargePage;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    if (aligned > start) munmap(memory, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only a hint: without large pages the block works the same. Only the
    // large pages the block fills: a last one that it only starts would be
    // resident whole once its first byte is written, up to 2 MiB for a few
    // bytes (a text just over a page size), so its small pages come as
    // they are written.
    const size_t whole = bytes & ~(kLargePage - 1);
    madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  return ::operator new(bytes);
}

void* AllocateZeroedLargeBlock(size_t bytes) {
  void* block = AllocateLargeBlock(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargePage) return block;  // fresh anonymous pages
#endif
  std::memset(block, 0, bytes);
  return block;
}

void AdviseLargePages(const void* memory, size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t from = (start + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
  const uintptr_t to = (start + bytes) & ~uintptr_t{kLargePage - 1};
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

void ReleasePages(void* memory, size_t bytes) noexcept {
#if defined(__linux__)
  // Whole large pages only: giving back part of one would split it, and
  // the rest of the buffer would then be read through small pages.
  constexpr uintptr_t kPage = kLargePage;
  const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t from = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = (start + bytes) & ~(kPage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)memory;
  (void)bytes;
#endif
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kLargePage) {
    munmap(block, RoundedToPages(bytes));
    return;
  }
#endif
  ::operator delete(block);
}

}  // namespace kestrow
