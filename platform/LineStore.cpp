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
  reserve(count, count * line.size());
  for (size_t k = 0; k < count; ++k) push_back(line);
}

UString TLineStore::operator[](size_t i) const {
  UString scratch;
  const UStringView v = View(i, scratch);
  return v.data() == scratch.data() ? std::move(scratch) : UString(v);
}

UStringView TLineStore::View(size_t i, UString& scratch) const {
  const Place& p = At(i);
  const size_t length = Size(p);
  if (Wide(p)) return UStringView(wideText_.data() + p.start, length);
  scratch.resize(length);
  WidenLatin1(reinterpret_cast<const uint8_t*>(narrowText_.data() + p.start), length, scratch.data());
  return UStringView(scratch.data(), length);
}

bool TLineStore::Holds(size_t i, char16_t c) const {
  const Place& p = At(i);
  const size_t length = Size(p);
  if (Wide(p)) {
    return FindUnit16(wideText_.data() + p.start, length, c) != length;
  }
  if (c > 0xFF) return false;
  return std::memchr(narrowText_.data() + p.start, c, length) != nullptr;
}

bool TLineStore::IsBlank(size_t i) const {
  const Place& p = At(i);
  if (Wide(p)) return IsBlankText(UStringView(wideText_.data() + p.start, Size(p)));
  const auto* b = reinterpret_cast<const uint8_t*>(narrowText_.data() + p.start);
  return std::all_of(b, b + Size(p), [](uint8_t c) { return c <= ' '; });
}

void TLineStore::Add(uint32_t start, size_t size, bool wide) {
  places_.push_back({start, static_cast<uint32_t>(size) | (wide ? kWide : 0)});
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
    const size_t at = wideText_.size();
    RoomForWide(line.size());
    wideText_.append(line);
    Add(static_cast<uint32_t>(at), line.size(), true);
    return;
  }
  CheckRoom(narrowText_.size(), line.size());
  const size_t at = narrowText_.size();
  if (narrowText_.capacity() - at < line.size()) narrowText_.reserve(std::max(at + line.size(), 2 * at));
  narrowText_.resize(at + line.size());
  NarrowLatin1(line, reinterpret_cast<uint8_t*>(narrowText_.data() + at));
  Add(static_cast<uint32_t>(at), line.size(), false);
}

void TLineStore::PushNarrow(std::string_view line) {
  CheckRoom(narrowText_.size(), line.size());
  const size_t at = narrowText_.size();
  narrowText_.append(line);
  Add(static_cast<uint32_t>(at), line.size(), false);
}

char* TLineStore::PushNarrowRoom(size_t size) {
  CheckRoom(narrowText_.size(), size);
  const size_t at = narrowText_.size();
  if (narrowText_.capacity() - at < size) narrowText_.reserve(std::max(at + size, 2 * at));
  narrowText_.resize(at + size);
  Add(static_cast<uint32_t>(at), size, false);
  return narrowText_.data() + at;
}

char16_t* TLineStore::PushWideRoom(size_t size) {
  CheckRoom(wideText_.size(), size);
  const size_t at = wideText_.size();
  RoomForWide(size);
  wideText_.resize(at + size);
  Add(static_cast<uint32_t>(at), size, true);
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

void TLineStore::EndLine() {
  if (!open_) {
    Add(static_cast<uint32_t>(narrowText_.size()), 0, false);
    return;
  }
  open_ = false;
  const size_t end = openWide_ ? wideText_.size() : narrowText_.size();
  Add(static_cast<uint32_t>(openStart_), end - openStart_, openWide_);
}

void TLineStore::reserve(size_t lines, size_t chars) {
  // Without a count of lines, room for lines of 16 characters on average:
  // room reserved is only address space until lines are written to it.
  if (lines == 0) lines = chars / 16;
  expectedChars_ = Chars() + chars;
  const size_t hadPlaces = places_.capacity();
  places_.reserve(places_.size() + lines);
  if (places_.capacity() != hadPlaces) AdviseLargePages(places_.data(), places_.capacity() * sizeof(Place));
  const size_t hadText = narrowText_.capacity();
  narrowText_.reserve(narrowText_.size() + chars);
  if (narrowText_.capacity() != hadText) AdviseLargePages(narrowText_.data(), narrowText_.capacity());
}

void TLineStore::GiveBackPages() noexcept {
  ReleasePages(narrowText_.data(), narrowText_.capacity());
  ReleasePages(wideText_.data(), wideText_.capacity() * sizeof(char16_t));
  ReleasePages(places_.data(), places_.capacity() * sizeof(Place));
}

TLineStore& TLineStore::operator=(TLineStore&& other) noexcept {
  if (this == &other) return *this;
  GiveBackPages();
  narrowText_ = std::move(other.narrowText_);
  wideText_ = std::move(other.wideText_);
  places_ = std::move(other.places_);
  first_ = std::exchange(other.first_, 0);
  narrowReleased_ = std::exchange(other.narrowReleased_, 0);
  wideReleased_ = std::exchange(other.wideReleased_, 0);
  placesReleased_ = std::exchange(other.placesReleased_, 0);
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
  placesReleased_ = 0;
  expectedChars_ = 0;
  open_ = false;
  std::string().swap(narrowText_);
  UString().swap(wideText_);
  std::vector<Place>().swap(places_);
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
  // The places of the lines passed go too: at 8 bytes a line they are a
  // tenth of a statement's characters.
  const size_t placesEnd = (first_ + std::min(i, size())) * sizeof(Place);
  if (placesEnd > placesReleased_ && placesEnd - placesReleased_ >= kLargePage)
    ReleaseWholePages(places_.data(), placesReleased_, placesEnd);
  // Lines of each buffer lie in the order they were added: the first 8-bit
  // line from i on starts after every 8-bit character before it, and the
  // first wide line after every wide character before it. A run of lines of
  // the other kind is looked past only so far, so that a call costs little
  // however the lines are made; that buffer's release then waits.
  size_t narrowEnd = narrowText_.size();
  size_t wideEnd = wideText_.size();
  bool narrowFound = false, wideFound = false;
  size_t k = i;
  for (; k < size() && k - i < 64 && !(narrowFound && wideFound); ++k) {
    const Place& p = At(k);
    if (!Wide(p) && !narrowFound) {
      narrowEnd = p.start;
      narrowFound = true;
    } else if (Wide(p) && !wideFound) {
      wideEnd = p.start;
      wideFound = true;
    }
  }
  const bool allSeen = k == size();
  // A call per large page passed: the pages held behind the reader then
  // stay at one or two, however long the text. The next run starts where
  // this one's last whole page ended.
  auto release = [](const void* base, size_t& released, size_t end, size_t size) {
    if (end <= released) return;
    if (end - released < kLargePage && end != size) return;
    ReleaseWholePages(base, released, end);
  };
  if (narrowFound || allSeen) release(narrowText_.data(), narrowReleased_, narrowEnd, narrowText_.size());
  if (wideFound || allSeen)
    release(wideText_.data(), wideReleased_, wideEnd * sizeof(char16_t), wideText_.size() * sizeof(char16_t));
}

void TLineStore::ReleaseLineFront(size_t i, size_t chars) {
  const Place& p = At(i);
  chars = std::min(chars, Size(p));
  if (Wide(p))
    ReleasePages(wideText_.data() + p.start, chars * sizeof(char16_t));
  else
    ReleasePages(narrowText_.data() + p.start, chars);
}

void TLineStore::Truncate(size_t n) {
  if (n < size()) places_.resize(first_ + n);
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
