#include "model/Text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/Errors.h"
#include "platform/LargeBlocks.h"

namespace kestrow {

TText::TText(UStringView s) {
  if (s.empty()) return;
  if (s.size() > std::numeric_limits<uint32_t>::max()) throw Exception(u"A text is too long.");
  void* memory = ::operator new(sizeof(Block) + s.size() * sizeof(char16_t));
  Block* b = static_cast<Block*>(memory);
  b->refs = 1;
  b->size = static_cast<uint32_t>(s.size());
  b->clean = false;
  std::memcpy(b->Data(), s.data(), s.size() * sizeof(char16_t));
  bits_ = reinterpret_cast<uintptr_t>(b);
}

void TText::Retain() {
  Block* b = block();
  // A count that would overflow gives the holder a block of its own.
  if (b->refs == std::numeric_limits<decltype(b->refs)>::max()) {
    bits_ = 0;
    TText own(UStringView(b->Data(), b->size));
    std::swap(bits_, own.bits_);
    return;
  }
  ++b->refs;
}

void TText::Release() {
  Block* b = block();
  if (--b->refs == 0) ::operator delete(b);
  bits_ = 0;
}

void TRecentTexts::Grow() {
  const size_t count = slots_ ? std::min(kSlots, slotCount_ * 4) : kFirstSlots;
  std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(count));
  const size_t oldCount = std::exchange(slotCount_, count);
  misses_ = 0;
  if (!old) return;
  // Each text goes to its pair in the larger table; a place of the pair is
  // free unless two texts of the small table meet there, and then the later
  // one is dropped (it is made again when met again).
  for (size_t i = 0; i < oldCount; ++i) {
    Slot& from = old[i];
    if (!from.filled) continue;
    Slot* pair = &slots_[from.hash & (count - 2)];
    Slot* to = !pair[0].filled ? &pair[0] : !pair[1].filled ? &pair[1] : nullptr;
    if (!to) continue;
    to->hash = from.hash;
    to->key = std::move(from.key);
    to->value = std::move(from.value);
    to->kind = from.kind;
    to->filled = true;
  }
}

namespace {

// The first block is small, so that a short statement takes little; each
// next one doubles up to a size whose waste at the end is no matter.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{8} << 20;

}  // namespace

void* TTextArena::Allocate(size_t bytes) {
  constexpr size_t kAlign = alignof(TText::Block);
  bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
  if (static_cast<size_t>(end_ - at_) < bytes) {
    size_t size = std::max(nextChunk_, kFirstChunk);
    nextChunk_ = std::min(size * 2, kLargestChunk);
    // A text longer than a block gets a block of its own size.
    if (size < bytes) size = bytes;
    chunks_.reserve(chunks_.size() + 1);
    void* chunk = AllocateLargeBlock(size);
    chunks_.push_back({chunk, size});
    at_ = static_cast<char*>(chunk);
    end_ = at_ + size;
  }
  void* place = at_;
  at_ += bytes;
  return place;
}

TText TTextArena::Make(UStringView s) {
  TText text;
  if (s.empty()) return text;
  if (s.size() > std::numeric_limits<uint32_t>::max()) throw Exception(u"A text is too long.");
  auto* b = static_cast<TText::Block*>(Allocate(sizeof(TText::Block) + s.size() * sizeof(char16_t)));
  b->refs = 0;
  b->size = static_cast<uint32_t>(s.size());
  b->clean = false;
  std::memcpy(b->Data(), s.data(), s.size() * sizeof(char16_t));
  text.bits_ = reinterpret_cast<uintptr_t>(b) | TText::kArenaBit;
  return text;
}

void TTextArena::Expect(size_t chars) {
  const size_t bytes = std::min(chars, kLargestChunk / sizeof(char16_t)) * sizeof(char16_t);
  if (nextChunk_ < bytes) nextChunk_ = bytes;
}

void TTextArena::Absorb(TTextArena& other) {
  if (&other == this) return;
  chunks_.insert(chunks_.end(), other.chunks_.begin(), other.chunks_.end());
  other.chunks_.clear();
  other.at_ = other.end_ = nullptr;
  other.nextChunk_ = 0;
}

void TTextArena::Clear() {
  for (const Chunk& chunk : chunks_) FreeLargeBlock(chunk.memory, chunk.size);
  chunks_.clear();
  at_ = end_ = nullptr;
  nextChunk_ = 0;
}

}  // namespace kestrow
