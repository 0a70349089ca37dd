// The lines of a text, held compactly: the characters of all lines in one
// buffer and each line as where it ends there, instead of a block of memory
// per line. A line whose characters all fit in 8 bits (most lines of most
// statements) takes a byte per character; any other line is kept in UTF-16
// in a second buffer, so one wide character widens only its own line. An
// empty line takes a bit: a text of bare line ends costs next to nothing
// besides its other lines.
//
// A line is read as a copy (operator[]) or, without one, as a view (View);
// the view of an 8-bit line is made in a buffer the caller lends.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

class TLineStore {
 public:
  TLineStore() = default;
  TLineStore(std::initializer_list<UStringView> lines);
  TLineStore(const std::vector<UString>& lines);
  // count lines that are all line.
  TLineStore(size_t count, UStringView line);
  TLineStore(const TLineStore&) = default;
  TLineStore(TLineStore&&) noexcept = default;
  TLineStore& operator=(const TLineStore&) = default;
  // The lines replaced give their memory back to the system at once (see
  // clear).
  TLineStore& operator=(TLineStore&& other) noexcept;
  ~TLineStore() { GiveBackPages(); }

  size_t size() const { return count_ - first_; }
  bool empty() const { return size() == 0; }
  // The characters of line i.
  size_t Length(size_t i) const { return At(i).size; }
  // The characters of all lines (with those of lines dropped from the front).
  size_t Chars() const { return narrowText_.size() + wideText_.size(); }
  // A copy of line i.
  UString operator[](size_t i) const;
  UString front() const { return (*this)[0]; }
  // Line i without a copy: a view into the store, or, while the store is
  // 8-bit, into scratch (which the view then depends on).
  UStringView View(size_t i, UString& scratch) const;
  // Whether line i holds the character c.
  bool Holds(size_t i, char16_t c) const;
  // Whether line i is held a byte a character; its bytes are then
  // Latin1(i), read where they lie (a long line need not be widened to be
  // read).
  bool IsNarrow(size_t i) const {
    const size_t a = first_ + i;
    return (blocks_[a >> kBlockShift].wide >> (a & kBlockMask) & 1) == 0;
  }
  std::string_view Latin1(size_t i) const {
    const Span p = At(i);
    return std::string_view(narrowText_.data() + p.start, p.size);
  }
  // Line i's characters, to be changed where they lie, each into one of
  // the same width: its bytes while it is held a byte a character, else its
  // UTF-16 characters.
  std::span<char> Latin1Chars(size_t i) {
    const Span p = At(i);
    return {narrowText_.data() + p.start, p.size};
  }
  std::span<char16_t> WideChars(size_t i) {
    const Span p = At(i);
    return {wideText_.data() + p.start, p.size};
  }
  // Whether line i holds nothing but blanks and control characters (and
  // at most longest of them).
  bool IsBlank(size_t i, size_t longest = SIZE_MAX) const;
  // The first line of [i, end) that holds a character, or end: a run of
  // empty lines is passed a block of them at a time.
  size_t NextHolding(size_t i, size_t end) const;
  size_t NextHolding(size_t i) const { return NextHolding(i, size()); }
  // The first line from i on that holds c, or size(): the characters of
  // the lines are searched, not each line.
  size_t FindHolding(size_t i, char16_t c) const;
  // The characters of lines [from, to).
  size_t Chars(size_t from, size_t to) const;
  // How many lines of [from, to) hold a character.
  size_t Holding(size_t from, size_t to) const { return EndIndex(first_ + to) - EndIndex(first_ + from); }
  // The line after the first count lines from `from` on that hold a
  // character, or size() when there are fewer.
  size_t PassHolding(size_t from, size_t count) const;

  void push_back(UStringView line);
  // Adds a line of 8-bit characters (U+0000-U+00FF), one per byte.
  void PushNarrow(std::string_view line);
  // Adds count empty lines.
  void PushEmpty(size_t count);
  // Adds a line of size 8-bit characters and gives where they go: the
  // caller writes them there before the store changes again (a line made
  // of pieces is then written once, without a copy of its own).
  char* PushNarrowRoom(size_t size);
  // The same for a line of size UTF-16 characters, at least one of them
  // beyond 8 bits (a line that fits in 8 bits is added narrow).
  char16_t* PushWideRoom(size_t size);
  // A line written a run of characters at a time, as a reader decodes a
  // long line while it comes in: the line is held a byte a character until
  // a character beyond 8 bits arrives, when the characters so far move to
  // the UTF-16 buffer (once). The first run opens the line and EndLine adds
  // it; nothing else is added to the store while a line is open.
  void AppendToLine(const char16_t* chars, size_t size);
  // The same for a run of 8-bit characters, a byte each.
  void AppendToLine(std::string_view latin1);
  // Adds the open line, or an empty line when none is open.
  void EndLine();
  // Whether a line has been begun by AppendToLine and not yet ended.
  bool LineOpen() const { return open_; }
  // The open line's characters, read or changed where they lie until the
  // store next changes: its bytes while it is held a byte a character,
  // else its UTF-16 characters.
  bool OpenLineWide() const { return openWide_; }
  size_t OpenLineLength() const { return (openWide_ ? wideText_.size() : narrowText_.size()) - openStart_; }
  char* OpenLineBytes() { return narrowText_.data() + openStart_; }
  char16_t* OpenLineUnits() { return wideText_.data() + openStart_; }
  // Keeps the first length characters of the open line.
  void CutOpenLine(size_t length);
  // Drops the open line: no line is open then.
  void DropOpenLine();
  // At most this many characters are still to come: the bound that reserve
  // sets (see there), made tighter by a reader that knows more.
  void ExpectAtMost(size_t chars) { expectedChars_ = Chars() + chars; }
  // Room for this many more lines of this many characters in all. The
  // characters are also taken as a bound of the text still to come: a UTF-16
  // buffer that must grow past 64K characters then grows at once to what
  // the rest of the text could need (reserved room is only address space
  // until it is written), instead of being copied at each doubling.
  void reserve(size_t lines, size_t chars);
  void reserve(size_t lines) { reserve(lines, 0); }
  // Drops every line. The pages of large buffers go back to the system at
  // once: an allocator that keeps freed memory in its heap (as it does once
  // large blocks have come and gone) would otherwise keep them resident.
  void clear();
  // Drops the first n lines.
  void EraseFront(size_t n);
  // Gives back the memory that the characters (8-bit and UTF-16) and the
  // ends of the lines before i take, as far as it fills whole pages; those
  // lines must not be read again (a reader that is done with each line as
  // it passes, when nothing reads the lines afterwards).
  void ReleaseBefore(size_t i);
  // Gives back the whole pages of the first chars characters of line i,
  // which must not be read again (a split that is done with them).
  void ReleaseLineFront(size_t i, size_t chars);
  // Keeps the first n lines (no line may be open).
  void Truncate(size_t n);
  // Every line as a string of its own.
  std::vector<UString> ToVector() const;

  friend bool operator==(const TLineStore& a, const TLineStore& b);

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = UString;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = UString;
    const_iterator(const TLineStore* store, size_t i) : store_(store), i_(i) {}
    UString operator*() const { return (*store_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const TLineStore* store_;
    size_t i_;
  };
  using iterator = const_iterator;
  using value_type = UString;
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

 private:
  // Lines are kept in blocks of 64. A line that holds characters has an
  // end, where its characters end in its buffer; it starts where the line
  // of its kind before it in its block ends, or, the first of its kind
  // there, where the block's characters of that kind start. An empty line
  // is a clear bit of its block and has no end.
  static constexpr size_t kBlockShift = 6;
  static constexpr size_t kBlockMask = (size_t{1} << kBlockShift) - 1;
  struct Block {
    uint64_t held;         // the lines that hold characters
    uint64_t wide;         // of those, the lines in the UTF-16 buffer
    uint32_t firstEnd;     // where the ends of the block's lines start in ends_
    uint32_t narrowStart;  // where the block's 8-bit characters start
    uint32_t wideStart;    // where its UTF-16 characters start
  };
  // The bits of x that are set. The base instruction set has no count of
  // them, for which the library would be called: they are added up in
  // place.
  static size_t Ones(uint64_t x) {
#if defined(__POPCNT__)
    return static_cast<size_t>(std::popcount(x));
#else
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<size_t>((x * 0x0101010101010101u) >> 56);
#endif
  }
  // Where a line is in its buffer, and which buffer.
  struct Span {
    size_t start;
    size_t size;
    bool wide;
  };
  Span At(size_t i) const {
    const size_t a = first_ + i;
    const Block& b = blocks_[a >> kBlockShift];
    const uint64_t bit = uint64_t{1} << (a & kBlockMask);
    if ((b.held & bit) == 0) return {0, 0, false};
    const uint64_t before = b.held & (bit - 1);
    const bool wide = (b.wide & bit) != 0;
    const size_t end = ends_[b.firstEnd + Ones(before)];
    const size_t start = LastEndOf(b, before & (wide ? b.wide : ~b.wide), wide ? b.wideStart : b.narrowStart);
    return {start, end - start, wide};
  }
  // The end of the last of the lines `lines` of block b, or from when
  // there are none.
  size_t LastEndOf(const Block& b, uint64_t lines, size_t from) const {
    if (lines == 0) return from;
    const uint64_t last = uint64_t{1} << (63 - std::countl_zero(lines));
    return ends_[b.firstEnd + Ones(b.held & (last - 1))];
  }
  // How many lines before a (counted with the lines dropped from the front)
  // hold a character: where the end of line a is, or would be, in ends_.
  size_t EndIndex(size_t a) const {
    const size_t k = a >> kBlockShift;
    if (k >= blocks_.size()) return ends_.size();
    const Block& b = blocks_[k];
    return b.firstEnd + Ones(b.held & ((uint64_t{1} << (a & kBlockMask)) - 1));
  }
  // Where a line at a (counted with the lines dropped from the front)
  // starts or would start in each buffer: after every character of the
  // lines before it.
  void StartsAt(size_t a, size_t& narrow, size_t& wide) const;
  // The line from a on (counted with the lines dropped from the front)
  // that holds the character at `at` of the UTF-16 buffer (wide) or of the
  // 8-bit one.
  size_t LineAt(size_t a, size_t at, bool wide) const;
  // Adds a line of size characters that end where its buffer now ends.
  void AddLine(size_t size, bool wide);
  // Room in the UTF-16 buffer for more characters after those it holds,
  // moving of them 8-bit characters already counted in Chars().
  void RoomForWide(size_t more, size_t moving = 0);
  // Gives the whole large pages of the buffers back (they are dropped next).
  void GiveBackPages() noexcept;

  std::string narrowText_;  // the 8-bit lines' characters
  UString wideText_;        // the other lines' characters
  std::vector<uint32_t> ends_;
  std::vector<Block> blocks_;
  // The lines, with those dropped from the front, and those dropped.
  size_t count_ = 0;
  size_t first_ = 0;
  // The bytes of the 8-bit characters, of the UTF-16 characters, of the
  // ends and of the blocks given back (see ReleaseBefore).
  size_t narrowReleased_ = 0;
  size_t wideReleased_ = 0;
  size_t endsReleased_ = 0;
  size_t blocksReleased_ = 0;
  // The characters the text is expected to hold in all (see reserve); 0
  // when not told.
  size_t expectedChars_ = 0;
  // The line being written by AppendToLine: where its characters start in
  // their buffer, and which buffer.
  bool open_ = false;
  bool openWide_ = false;
  size_t openStart_ = 0;
};

}  // namespace kestrow
