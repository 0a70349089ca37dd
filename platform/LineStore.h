// The lines of a text, held compactly: the characters of all lines in one
// buffer and each line as a place in it, instead of a block of memory per
// line. A line whose characters all fit in 8 bits (most lines of most
// statements) takes a byte per character; any other line is kept in UTF-16
// in a second buffer, so one wide character widens only its own line.
//
// A line is read as a copy (operator[]) or, without one, as a view (View);
// the view of an 8-bit line is made in a buffer the caller lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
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

  size_t size() const { return places_.size() - first_; }
  bool empty() const { return size() == 0; }
  // The characters of line i.
  size_t Length(size_t i) const { return Size(At(i)); }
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
  bool IsNarrow(size_t i) const { return !Wide(At(i)); }
  std::string_view Latin1(size_t i) const {
    const Place& p = At(i);
    return std::string_view(narrowText_.data() + p.start, Size(p));
  }
  // Whether line i holds nothing but blanks and control characters.
  bool IsBlank(size_t i) const;

  void push_back(UStringView line);
  // Adds a line of 8-bit characters (U+0000-U+00FF), one per byte.
  void PushNarrow(std::string_view line);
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
  // Adds the open line, or an empty line when none is open.
  void EndLine();
  // Whether a line has been begun by AppendToLine and not yet ended.
  bool LineOpen() const { return open_; }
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
  // places of the lines before i take, as far as it fills whole pages; those lines must
  // not be read again (a reader that is done with each line as it passes,
  // when nothing reads the lines afterwards).
  void ReleaseBefore(size_t i);
  // Gives back the whole pages of the first chars characters of line i,
  // which must not be read again (a split that is done with them).
  void ReleaseLineFront(size_t i, size_t chars);
  // Keeps the first n lines.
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
  // Where a line is: its first character in its buffer, and its length with
  // the top bit telling the UTF-16 buffer.
  struct Place {
    uint32_t start;
    uint32_t sizeAndWide;
  };
  static constexpr uint32_t kWide = uint32_t{1} << 31;
  const Place& At(size_t i) const { return places_[first_ + i]; }
  static size_t Size(const Place& p) { return p.sizeAndWide & ~kWide; }
  static bool Wide(const Place& p) { return (p.sizeAndWide & kWide) != 0; }
  void Add(uint32_t start, size_t size, bool wide);
  // Room in the UTF-16 buffer for more characters after those it holds,
  // moving of them 8-bit characters already counted in Chars().
  void RoomForWide(size_t more, size_t moving = 0);
  // Gives the whole large pages of the buffers back (they are dropped next).
  void GiveBackPages() noexcept;

  std::string narrowText_;  // the 8-bit lines' characters
  UString wideText_;        // the other lines' characters
  std::vector<Place> places_;
  // Lines dropped from the front.
  size_t first_ = 0;
  // The bytes of the 8-bit characters, of the UTF-16 characters and of the
  // places given back (see ReleaseBefore).
  size_t narrowReleased_ = 0;
  size_t wideReleased_ = 0;
  size_t placesReleased_ = 0;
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
