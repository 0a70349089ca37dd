#include "tests/support/CountedAllocations.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};
std::atomic<long long> total{0};

void Note(void* p) {
  if (!p || !counting.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<long long>(malloc_usable_size(p));
  total += size;
  const long long now = live += size;
  long long seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void Forget(void* p) {
  if (p && counting.load(std::memory_order_relaxed)) live -= static_cast<long long>(malloc_usable_size(p));
}

void* Allocate(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  Note(p);
  return p;
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept {
  Forget(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  Forget(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  Forget(p);
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  Forget(p);
  std::free(p);
}

namespace kestrow::testing {

TCountedAllocations::TCountedAllocations() {
  live = 0;
  peak = 0;
  total = 0;
  counting = true;
}

TCountedAllocations::~TCountedAllocations() { counting = false; }

void TCountedAllocations::Stop() {
  counting = false;
  peakBytes = static_cast<double>(peak.load());
  totalBytes = static_cast<double>(total.load());
}

}  // namespace kestrow::testing
