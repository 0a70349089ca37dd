#include "model/Text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/Errors.h"
#include "platform/LargeBlocks.h"

namespace kestrow {

void TText::CheckLength(size_t size) {
  if (size > Block::kLongest) throw Exception(u"A text is too long.");
}

size_t TText::Block::BytesFor(UStringView s, bool& narrow) {
  CheckLength(s.size());
  narrow = FitsLatin1(s);
  return sizeof(Block) + s.size() * (narrow ? 1 : sizeof(char16_t));
}

void TText::Block::Fill(UStringView s, bool isNarrow) {
  sizeWord = static_cast<uint32_t>(s.size()) | (isNarrow ? kTop : 0);
  countWord = 0;
  if (isNarrow)
    NarrowLatin1(s, Bytes());
  else
    std::memcpy(Data(), s.data(), s.size() * sizeof(char16_t));
}

TText::TText(UStringView s) {
  if (s.empty()) return;
  bool narrow = false;
  Block* b = static_cast<Block*>(::operator new(Block::BytesFor(s, narrow)));
  b->Fill(s, narrow);
  b->countWord = 1;
  bits_ = reinterpret_cast<uintptr_t>(b);
}

TText TText::WithRoom(size_t capacity, bool narrow) {
  TText text;
  if (capacity == 0) return text;
  CheckLength(capacity);
  Block* b = static_cast<Block*>(::operator new(sizeof(Block) + capacity * (narrow ? 1 : sizeof(char16_t))));
  b->sizeWord = static_cast<uint32_t>(capacity) | (narrow ? Block::kTop : 0);
  b->countWord = 1;
  text.bits_ = reinterpret_cast<uintptr_t>(b);
  return text;
}

void TText::Shorten(size_t size) {
  Block* b = block();
  if (!b) return;
  if (size > b->size() || b->refs() != 1 || !Counted()) throw std::logic_error("a shared or arena text is not cut");
  if (size == 0) {
    Release();
    return;
  }
  b->sizeWord = static_cast<uint32_t>(size) | (b->sizeWord & Block::kTop);
}

bool operator==(const TText& a, const TText& b) {
  if (a.bits_ == b.bits_) return true;
  const TText::Block* x = a.block();
  const TText::Block* y = b.block();
  // Equal characters are always held alike (see Block), so a narrow and a
  // wide block differ.
  if (!x || !y || x->size() != y->size() || x->narrow() != y->narrow()) return false;
  return std::memcmp(x + 1, y + 1, x->CharBytes()) == 0;
}

void TText::Retain() {
  Block* b = block();
  // A count that would overflow gives the holder a block of its own.
  if (b->refs() == Block::kLongest) {
    const size_t bytes = sizeof(Block) + b->CharBytes();
    Block* own = static_cast<Block*>(::operator new(bytes));
    std::memcpy(own, b, bytes);
    own->countWord = 1 | (b->countWord & Block::kTop);
    bits_ = reinterpret_cast<uintptr_t>(own);
    return;
  }
  ++b->countWord;
}

void TText::Release() {
  Block* b = block();
  if ((--b->countWord & ~Block::kTop) == 0) ::operator delete(b);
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
  bool narrow = false;
  auto* b = static_cast<TText::Block*>(Allocate(TText::Block::BytesFor(s, narrow)));
  b->Fill(s, narrow);
  text.bits_ = reinterpret_cast<uintptr_t>(b) | TText::kArenaBit;
  return text;
}

TText TTextArena::MakeRoom(size_t size, bool narrow) {
  TText text;
  if (size == 0) return text;
  TText::CheckLength(size);
  auto* b = static_cast<TText::Block*>(Allocate(sizeof(TText::Block) + size * (narrow ? 1 : sizeof(char16_t))));
  b->sizeWord = static_cast<uint32_t>(size) | (narrow ? TText::Block::kTop : 0);
  b->countWord = 0;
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
