#include "platform/LineStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include "platform/Errors.h"
#include "platform/CharScan.h"
#include "platform/LargeBlocks.h"
#include "platform/Latin1.h"

namespace kestrow {

TLineStore::TLineStore(std::initializer_list<UStringView> lines) {
  for (UStringView line : lines) push_back(line);
}

TLineStore::TLineStore(const std::vector<UString>& lines) {
  for (const UString& line : lines) push_back(line);
}

TLineStore::TLineStore(size_t count, UStringView line) {
  if (line.empty()) {
    PushEmpty(count);
    return;
  }
  reserve(count, count * line.size());
  for (size_t k = 0; k < count; ++k) push_back(line);
}

UString TLineStore::operator[](size_t i) const {
  UString scratch;
  const UStringView v = View(i, scratch);
  return v.data() == scratch.data() ? std::move(scratch) : UString(v);
}

UStringView TLineStore::View(size_t i, UString& scratch) const {
  const Span p = At(i);
  const size_t length = p.size;
  if (p.wide) return UStringView(wideText_.data() + p.start, length);
  scratch.resize(length);
  WidenLatin1(reinterpret_cast<const uint8_t*>(narrowText_.data() + p.start), length, scratch.data());
  return UStringView(scratch.data(), length);
}

bool TLineStore::Holds(size_t i, char16_t c) const {
  const Span p = At(i);
  const size_t length = p.size;
  if (p.wide) {
    return FindUnit16(wideText_.data() + p.start, length, c) != length;
  }
  if (c > 0xFF) return false;
  const char* s = narrowText_.data() + p.start;
  // A short line is read here: a call to search it would cost more.
  if (length <= 16) return std::find(s, s + length, static_cast<char>(c)) != s + length;
  return std::memchr(s, c, length) != nullptr;
}

bool TLineStore::IsBlank(size_t i, size_t longest) const {
  const Span p = At(i);
  if (p.size > longest) return false;
  if (p.wide) return IsBlankText(UStringView(wideText_.data() + p.start, p.size));
  const auto* b = reinterpret_cast<const uint8_t*>(narrowText_.data() + p.start);
  return std::all_of(b, b + p.size, [](uint8_t c) { return c <= ' '; });
}

size_t TLineStore::NextHolding(size_t i, size_t end) const {
  end = std::min(end, size());
  if (i >= end) return end;
  const size_t a = first_ + i;
  const size_t lastBlock = (first_ + end - 1) >> kBlockShift;
  size_t k = a >> kBlockShift;
  uint64_t held = blocks_[k].held & (~uint64_t{0} << (a & kBlockMask));
  while (held == 0) {
    if (++k > lastBlock) return end;
    held = blocks_[k].held;
  }
  return std::min(end, (k << kBlockShift) + static_cast<size_t>(std::countr_zero(held)) - first_);
}

size_t TLineStore::Chars(size_t from, size_t to) const {
  if (from >= to) return 0;
  size_t narrowFrom = 0, wideFrom = 0, narrowTo = 0, wideTo = 0;
  StartsAt(first_ + from, narrowFrom, wideFrom);
  StartsAt(first_ + std::min(to, size()), narrowTo, wideTo);
  return (narrowTo - narrowFrom) + (wideTo - wideFrom);
}

size_t TLineStore::PassHolding(size_t from, size_t count) const {
  if (from >= size()) return size();
  if (count == 0) return from;
  // The blocks are passed a whole one at a time, then the line is found in
  // the last one.
  const size_t want = EndIndex(first_ + from) + count;
  if (want > ends_.size()) return size();
  size_t k = (first_ + from) >> kBlockShift;
  while (k + 1 < blocks_.size() && blocks_[k + 1].firstEnd < want) ++k;
  // The line that holds end want - 1 is in block k.
  uint64_t held = blocks_[k].held;
  for (size_t skip = want - 1 - blocks_[k].firstEnd; skip > 0; --skip) held &= held - 1;
  return (k << kBlockShift) + static_cast<size_t>(std::countr_zero(held)) + 1 - first_;
}

size_t TLineStore::FindHolding(size_t i, char16_t c) const {
  if (i >= size()) return size();
  const size_t a = first_ + i;
  size_t narrowFrom = 0, wideFrom = 0;
  StartsAt(a, narrowFrom, wideFrom);
  size_t found = count_;
  if (c <= 0xFF) {
    const void* at = std::memchr(narrowText_.data() + narrowFrom, c, narrowText_.size() - narrowFrom);
    if (at) found = LineAt(a, static_cast<size_t>(static_cast<const char*>(at) - narrowText_.data()), false);
  }
  const size_t wideAt = wideFrom + FindUnit16(wideText_.data() + wideFrom, wideText_.size() - wideFrom, c);
  if (wideAt < wideText_.size()) found = std::min(found, LineAt(a, wideAt, true));
  return found - first_;
}

size_t TLineStore::LineAt(size_t a, size_t at, bool wide) const {
  // The last block from a's on whose characters of the kind start at or
  // before `at` holds it: the blocks start in order.
  auto startOf = [wide](const Block& b) { return size_t{wide ? b.wideStart : b.narrowStart}; };
  const auto after = std::upper_bound(blocks_.begin() + static_cast<std::ptrdiff_t>(a >> kBlockShift),
                                      blocks_.end(), at,
                                      [&](size_t value, const Block& b) { return value < startOf(b); });
  const Block& b = *(after - 1);
  // Its lines of the kind, in order, up to the one that ends after `at`.
  uint64_t lines = b.held & (wide ? b.wide : ~b.wide);
  size_t k = b.firstEnd;
  for (uint64_t held = b.held; lines != 0; held &= held - 1, ++k) {
    const uint64_t line = held & (~held + 1);
    if ((lines & line) == 0) continue;
    if (ends_[k] > at) return static_cast<size_t>(after - 1 - blocks_.begin()) * (kBlockMask + 1) +
                              static_cast<size_t>(std::countr_zero(line));
    lines &= ~line;
  }
  return count_;
}

void TLineStore::StartsAt(size_t a, size_t& narrow, size_t& wide) const {
  const size_t k = a >> kBlockShift;
  if (k == blocks_.size()) {
    narrow = narrowText_.size();
    wide = wideText_.size();
    return;
  }
  const Block& b = blocks_[k];
  const uint64_t before = b.held & ((uint64_t{1} << (a & kBlockMask)) - 1);
  narrow = LastEndOf(b, before & ~b.wide, b.narrowStart);
  wide = LastEndOf(b, before & b.wide, b.wideStart);
}

void TLineStore::AddLine(size_t size, bool wide) {
  const size_t k = count_ & kBlockMask;
  if (k == 0) {
    // The block's characters of each kind start where their buffer ends
    // before this line's own.
    const size_t narrowStart = narrowText_.size() - (wide ? 0 : size);
    const size_t wideStart = wideText_.size() - (wide ? size : 0);
    blocks_.push_back({0, 0, static_cast<uint32_t>(ends_.size()), static_cast<uint32_t>(narrowStart),
                       static_cast<uint32_t>(wideStart)});
  }
  if (size > 0) {
    // The ends are counted in 32 bits, as the characters of each buffer are.
    if (ends_.size() == std::numeric_limits<uint32_t>::max())
      throw Exception(u"The text has more than 4,294,967,295 lines, the most it may hold.");
    Block& b = blocks_.back();
    const uint64_t bit = uint64_t{1} << k;
    b.held |= bit;
    if (wide) b.wide |= bit;
    ends_.push_back(static_cast<uint32_t>(wide ? wideText_.size() : narrowText_.size()));
  }
  ++count_;
}

void TLineStore::PushEmpty(size_t count) {
  while (count > 0) {
    const size_t k = count_ & kBlockMask;
    if (k == 0)
      blocks_.push_back({0, 0, static_cast<uint32_t>(ends_.size()), static_cast<uint32_t>(narrowText_.size()),
                         static_cast<uint32_t>(wideText_.size())});
    const size_t take = std::min(count, kBlockMask + 1 - k);
    count_ += take;
    count -= take;
  }
}

namespace {

// Lines and buffers are counted in 32 bits, a line's length in 31.
void CheckRoom(size_t used, size_t more) {
  if (more >= (size_t{1} << 31))
    throw Exception(u"The text has a line of more than 2,147,483,647 characters, the most a line may hold.");
  if (used + more > std::numeric_limits<uint32_t>::max())
    throw Exception(u"The text has more than 4,294,967,295 characters, the most it may hold.");
}

}  // namespace

void TLineStore::RoomForWide(size_t more, size_t moving) {
  const size_t size = wideText_.size();
  if (wideText_.capacity() - size >= more) return;
  size_t want = std::max(size + more, 2 * wideText_.capacity());
  // Past 64K characters, the rest of the expected text in one step (with
  // the 8-bit characters that move here): a long wide line is then never
  // copied to grow, nor given room far beyond its length.
  const size_t chars = Chars();
  if (size + more > (size_t{1} << 16) && expectedChars_ > chars)
    want = std::max(size + more, size + moving + (expectedChars_ - chars));
  wideText_.reserve(want);
  AdviseLargePages(wideText_.data(), wideText_.capacity() * sizeof(char16_t));
}

void TLineStore::push_back(UStringView line) {
  const bool wide = !FitsLatin1(line);
  if (wide) {
    CheckRoom(wideText_.size(), line.size());
    RoomForWide(line.size());
    wideText_.append(line);
    AddLine(line.size(), true);
    return;
  }
  CheckRoom(narrowText_.size(), line.size());
  const size_t at = narrowText_.size();
  if (narrowText_.capacity() - at < line.size()) narrowText_.reserve(std::max(at + line.size(), 2 * at));
  narrowText_.resize(at + line.size());
  NarrowLatin1(line, reinterpret_cast<uint8_t*>(narrowText_.data() + at));
  AddLine(line.size(), false);
}

void TLineStore::PushNarrow(std::string_view line) {
  CheckRoom(narrowText_.size(), line.size());
  narrowText_.append(line);
  AddLine(line.size(), false);
}

char* TLineStore::PushNarrowRoom(size_t size) {
  CheckRoom(narrowText_.size(), size);
  const size_t at = narrowText_.size();
  if (narrowText_.capacity() - at < size) narrowText_.reserve(std::max(at + size, 2 * at));
  narrowText_.resize(at + size);
  AddLine(size, false);
  return narrowText_.data() + at;
}

char16_t* TLineStore::PushWideRoom(size_t size) {
  CheckRoom(wideText_.size(), size);
  const size_t at = wideText_.size();
  RoomForWide(size);
  wideText_.resize(at + size);
  AddLine(size, true);
  return wideText_.data() + at;
}

void TLineStore::AppendToLine(const char16_t* chars, size_t size) {
  if (!open_) {
    open_ = true;
    openWide_ = false;
    openStart_ = narrowText_.size();
  }
  const UStringView run(chars, size);
  if (!openWide_) {
    const size_t at = narrowText_.size();
    const size_t length = at - openStart_;
    if (FitsLatin1(run)) {
      CheckRoom(openStart_, length + size);
      if (narrowText_.capacity() - at < size) narrowText_.reserve(std::max(at + size, 2 * at));
      narrowText_.resize(at + size);
      NarrowLatin1(run, reinterpret_cast<uint8_t*>(narrowText_.data() + at));
      return;
    }
    // The line turns wide: its characters so far move to the UTF-16 buffer,
    // and the pages they leave behind go back to the system.
    CheckRoom(wideText_.size(), length + size);
    const size_t wideAt = wideText_.size();
    RoomForWide(length + size, length);
    wideText_.resize(wideAt + length);
    WidenLatin1(reinterpret_cast<const uint8_t*>(narrowText_.data() + openStart_), length,
                wideText_.data() + wideAt);
    ReleasePages(narrowText_.data() + openStart_, length);
    narrowText_.resize(openStart_);
    openStart_ = wideAt;
    openWide_ = true;
  }
  CheckRoom(openStart_, wideText_.size() - openStart_ + size);
  RoomForWide(size);
  wideText_.append(run);
}

void TLineStore::AppendToLine(std::string_view latin1) {
  if (open_ && openWide_) {
    // Widened a piece at a time into the UTF-16 buffer.
    char16_t run[1024];
    for (size_t at = 0; at < latin1.size(); at += std::size(run)) {
      const size_t n = std::min(std::size(run), latin1.size() - at);
      WidenLatin1(reinterpret_cast<const uint8_t*>(latin1.data() + at), n, run);
      AppendToLine(run, n);
    }
    return;
  }
  if (!open_) {
    open_ = true;
    openWide_ = false;
    openStart_ = narrowText_.size();
  }
  CheckRoom(openStart_, narrowText_.size() - openStart_ + latin1.size());
  const size_t at = narrowText_.size();
  if (narrowText_.capacity() - at < latin1.size()) narrowText_.reserve(std::max(at + latin1.size(), 2 * at));
  narrowText_.append(latin1);
}

void TLineStore::CutOpenLine(size_t length) {
  if (!open_) return;
  if (openWide_)
    wideText_.resize(std::min(wideText_.size(), openStart_ + length));
  else
    narrowText_.resize(std::min(narrowText_.size(), openStart_ + length));
}

void TLineStore::DropOpenLine() {
  CutOpenLine(0);
  open_ = false;
}

void TLineStore::EndLine() {
  if (!open_) {
    AddLine(0, false);
    return;
  }
  open_ = false;
  const size_t end = openWide_ ? wideText_.size() : narrowText_.size();
  AddLine(end - openStart_, openWide_);
}

void TLineStore::reserve(size_t lines, size_t chars) {
  // Without a count of lines, room for lines of 16 characters on average:
  // room reserved is only address space until lines are written to it.
  if (lines == 0) lines = chars / 16;
  expectedChars_ = Chars() + chars;
  const size_t hadEnds = ends_.capacity();
  ends_.reserve(ends_.size() + lines);
  if (ends_.capacity() != hadEnds) AdviseLargePages(ends_.data(), ends_.capacity() * sizeof(uint32_t));
  blocks_.reserve(blocks_.size() + (lines >> kBlockShift) + 1);
  const size_t hadText = narrowText_.capacity();
  narrowText_.reserve(narrowText_.size() + chars);
  if (narrowText_.capacity() != hadText) AdviseLargePages(narrowText_.data(), narrowText_.capacity());
}

void TLineStore::GiveBackPages() noexcept {
  ReleasePages(narrowText_.data(), narrowText_.capacity());
  ReleasePages(wideText_.data(), wideText_.capacity() * sizeof(char16_t));
  ReleasePages(ends_.data(), ends_.capacity() * sizeof(uint32_t));
  ReleasePages(blocks_.data(), blocks_.capacity() * sizeof(Block));
}

TLineStore& TLineStore::operator=(TLineStore&& other) noexcept {
  if (this == &other) return *this;
  GiveBackPages();
  narrowText_ = std::move(other.narrowText_);
  wideText_ = std::move(other.wideText_);
  ends_ = std::move(other.ends_);
  blocks_ = std::move(other.blocks_);
  count_ = std::exchange(other.count_, 0);
  first_ = std::exchange(other.first_, 0);
  narrowReleased_ = std::exchange(other.narrowReleased_, 0);
  wideReleased_ = std::exchange(other.wideReleased_, 0);
  endsReleased_ = std::exchange(other.endsReleased_, 0);
  blocksReleased_ = std::exchange(other.blocksReleased_, 0);
  expectedChars_ = std::exchange(other.expectedChars_, 0);
  open_ = std::exchange(other.open_, false);
  openWide_ = std::exchange(other.openWide_, false);
  openStart_ = std::exchange(other.openStart_, 0);
  return *this;
}

void TLineStore::clear() {
  GiveBackPages();
  narrowReleased_ = 0;
  wideReleased_ = 0;
  endsReleased_ = 0;
  blocksReleased_ = 0;
  expectedChars_ = 0;
  open_ = false;
  std::string().swap(narrowText_);
  UString().swap(wideText_);
  std::vector<uint32_t>().swap(ends_);
  std::vector<Block>().swap(blocks_);
  count_ = 0;
  first_ = 0;
}

void TLineStore::EraseFront(size_t n) { first_ += std::min(n, size()); }

namespace {

// Gives back the whole large pages of bytes [released, end) of the buffer at
// base; released moves to the end of the last page given back, where the
// next call starts.
void ReleaseWholePages(const void* base, size_t& released, size_t end) {
  const auto start = reinterpret_cast<uintptr_t>(base);
  ReleasePages(reinterpret_cast<void*>(start + released), end - released);
  const uintptr_t pageEnd = (start + end) & ~uintptr_t{kLargePage - 1};
  if (pageEnd > start + released) released = static_cast<size_t>(pageEnd - start);
}

}  // namespace

void TLineStore::ReleaseBefore(size_t i) {
  const size_t a = first_ + std::min(i, size());
  const size_t k = a >> kBlockShift;
  // A call per large page passed: the pages held behind the reader then
  // stay at one or two, however long the text. The next run starts where
  // this one's last whole page ended.
  auto release = [](const void* base, size_t& released, size_t end, size_t size) {
    if (end <= released) return;
    if (end - released < kLargePage && end != size) return;
    ReleaseWholePages(base, released, end);
  };
  // The ends and blocks of the lines passed go too (at 4 bytes a line the
  // ends are a twentieth of a statement's characters), up to those of the
  // block of line i, which its lines read.
  const size_t endsEnd = k < blocks_.size() ? blocks_[k].firstEnd : ends_.size();
  release(ends_.data(), endsReleased_, endsEnd * sizeof(uint32_t), ends_.size() * sizeof(uint32_t));
  release(blocks_.data(), blocksReleased_, std::min(k, blocks_.size()) * sizeof(Block),
          blocks_.size() * sizeof(Block));
  // Lines of each buffer lie in the order they were added: the lines from
  // i on start after every character of their kind before them.
  size_t narrowEnd = 0, wideEnd = 0;
  StartsAt(a, narrowEnd, wideEnd);
  release(narrowText_.data(), narrowReleased_, narrowEnd, narrowText_.size());
  release(wideText_.data(), wideReleased_, wideEnd * sizeof(char16_t), wideText_.size() * sizeof(char16_t));
}

void TLineStore::ReleaseLineFront(size_t i, size_t chars) {
  const Span p = At(i);
  chars = std::min(chars, p.size);
  if (p.wide)
    ReleasePages(wideText_.data() + p.start, chars * sizeof(char16_t));
  else
    ReleasePages(narrowText_.data() + p.start, chars);
}

void TLineStore::Truncate(size_t n) {
  if (n >= size()) return;
  const size_t a = first_ + n;
  size_t narrowEnd = 0, wideEnd = 0;
  StartsAt(a, narrowEnd, wideEnd);
  const size_t k = a >> kBlockShift;
  const uint64_t keep = (uint64_t{1} << (a & kBlockMask)) - 1;
  Block& b = blocks_[k];
  ends_.resize(b.firstEnd + Ones(b.held & keep));
  b.held &= keep;
  b.wide &= keep;
  // A block of no line kept goes: the next line added makes it again.
  blocks_.resize(keep == 0 ? k : k + 1);
  count_ = a;
  // The characters of the lines dropped go, so that a line added next
  // starts where the last one kept ends.
  narrowText_.resize(narrowEnd);
  wideText_.resize(wideEnd);
}

std::vector<UString> TLineStore::ToVector() const {
  std::vector<UString> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

bool operator==(const TLineStore& a, const TLineStore& b) {
  if (a.size() != b.size()) return false;
  UString sa, sb;
  for (size_t i = 0; i < a.size(); ++i)
    if (a.View(i, sa) != b.View(i, sb)) return false;
  return true;
}

}  // namespace kestrow
