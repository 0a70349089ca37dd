// The lines of a text, held compactly: all characters in one buffer and the
// lines as offsets into it, instead of a block of memory per line. While
// every character fits in 8 bits (as in most statements) the buffer holds a
// byte per character; the first wider character widens it to UTF-16 once.
//
// A line is read as a copy (operator[]) or, without one, as a view (View);
// the view of an 8-bit buffer is made in a buffer the caller lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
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

  size_t size() const { return ends_.size() - first_; }
  bool empty() const { return size() == 0; }
  // The characters of line i.
  size_t Length(size_t i) const { return End(i) - Start(i); }
  // A copy of line i.
  UString operator[](size_t i) const;
  UString front() const { return (*this)[0]; }
  // Line i without a copy: a view into the store, or, while the store is
  // 8-bit, into scratch (which the view then depends on).
  UStringView View(size_t i, UString& scratch) const;
  // Whether line i holds the character c.
  bool Holds(size_t i, char16_t c) const;

  void push_back(UStringView line);
  // Adds a line of 8-bit characters (U+0000-U+00FF), one per byte.
  void PushNarrow(std::string_view line);
  // Room for this many more lines of this many characters in all.
  void reserve(size_t lines, size_t chars);
  void reserve(size_t lines) { reserve(lines, 0); }
  void clear();
  // Drops the first n lines.
  void EraseFront(size_t n);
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
  size_t Start(size_t i) const { return i + first_ == 0 ? 0 : ends_[i + first_ - 1]; }
  size_t End(size_t i) const { return ends_[i + first_]; }
  size_t Chars() const { return wide_ ? wideText_.size() : narrowText_.size(); }
  void Widen();

  bool wide_ = false;
  std::string narrowText_;  // 8-bit characters while !wide_
  UString wideText_;        // all characters once wide_
  // Where each line ends; a line starts where the one before it ends.
  std::vector<uint32_t> ends_;
  // Lines dropped from the front.
  size_t first_ = 0;
};

}  // namespace kestrow
