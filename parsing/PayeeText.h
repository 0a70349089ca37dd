// The texts the payee clean-up works on: UTF-16 characters or 8-bit ones
// held a byte each, in a string or in room the caller gives, and the
// searches of ASCII phrases in them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/CharScan.h"
#include "platform/UString.h"

namespace kestrow::payee {

// The upper-case ASCII letter a character folds to (the long s and the
// Kelvin sign are the only others that fold into ASCII), or the character.
inline char16_t FoldedAscii(char16_t c) {
  if (c < 128) return AsciiUpper(c);
  if (c == u'\u017F') return u'S';
  if (c == u'\u212A') return u'K';
  return c;
}

// The clean-up works on UTF-16 characters or on 8-bit ones held a byte
// each (U+0000-U+00FF); a character of either is read as UTF-16.
inline char16_t Wide(char16_t c) { return c; }
inline char16_t Wide(char c) { return static_cast<unsigned char>(c); }

template <class C>
using TextView = std::basic_string_view<C>;

// Whether the ASCII phrase stands at text[at] ignoring case.
template <class C>
bool FoldedAsciiAt(TextView<C> text, size_t at, UStringView phrase) {
  for (size_t k = 0; k < phrase.size(); ++k)
    if (FoldedAscii(Wide(text[at + k])) != AsciiUpper(phrase[k])) return false;
  return true;
}

// A text in room that the caller gives, of at most its capacity: the
// clean-up of a long memo works in the block of the payee it makes, as
// every step after the first only shortens the text (a phrase and its
// reference become one blank, the others go) or starts it again from the
// memo. The operations the clean-up uses, as std::basic_string has them.
// A change that shortens the text moves whichever side of it is shorter:
// a phrase near the start of a long memo costs the characters before it,
// not the whole memo after it, so the text may start past the room's
// start until Settle moves it back.
template <class C>
class FixedText {
 public:
  using value_type = C;
  static constexpr size_t npos = static_cast<size_t>(-1);

  FixedText(C* room, size_t capacity) : room_(room), roomCapacity_(capacity), at_(room), capacity_(capacity) {}
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  C* data() { return at_; }
  const C* data() const { return at_; }
  C* begin() { return at_; }
  C* end() { return at_ + size_; }
  const C* begin() const { return at_; }
  const C* end() const { return at_ + size_; }
  C& operator[](size_t i) { return at_[i]; }
  C operator[](size_t i) const { return at_[i]; }
  C& back() { return at_[size_ - 1]; }
  void pop_back() { --size_; }
  operator TextView<C>() const { return TextView<C>(at_, size_); }

  void resize(size_t size) {
    Fits(size);
    if (size > size_) std::fill(at_ + size_, at_ + size, C());
    size_ = size;
  }
  void assign(TextView<C> s) {
    at_ = room_;
    capacity_ = roomCapacity_;
    Fits(s.size());
    std::copy(s.begin(), s.end(), at_);
    size_ = s.size();
  }
  void erase(size_t pos, size_t count = npos) {
    if (pos > size_) throw std::out_of_range("FixedText::erase");
    count = std::min(count, size_ - pos);
    Close(pos, count);
  }
  void replace(size_t pos, size_t count, TextView<C> s) {
    if (pos > size_) throw std::out_of_range("FixedText::replace");
    count = std::min(count, size_ - pos);
    if (s.size() <= count) {
      Close(pos + s.size(), count - s.size());
      std::copy(s.begin(), s.end(), at_ + pos);
      return;
    }
    Fits(size_ - count + s.size());
    std::memmove(at_ + pos + s.size(), at_ + pos + count, (size_ - pos - count) * sizeof(C));
    std::copy(s.begin(), s.end(), at_ + pos);
    size_ = size_ - count + s.size();
  }
  size_t find(C c) const {
    const C* p = std::find(begin(), end(), c);
    return p == end() ? npos : static_cast<size_t>(p - at_);
  }
  // Moves the text to the start of the room.
  void Settle() {
    if (at_ != room_) std::memmove(room_, at_, size_ * sizeof(C));
    at_ = room_;
    capacity_ = roomCapacity_;
  }

 private:
  void Fits(size_t size) const {
    if (size > capacity_) throw std::logic_error("the payee clean-up outgrew its room");
  }
  // Removes [pos, pos + count), moving the shorter side.
  void Close(size_t pos, size_t count) {
    if (count == 0) return;
    const size_t after = size_ - pos - count;
    if (pos < after) {
      std::memmove(at_ + count, at_, pos * sizeof(C));
      at_ += count;
      capacity_ -= count;
    } else {
      std::memmove(at_ + pos, at_ + pos + count, after * sizeof(C));
    }
    size_ -= count;
  }
  C* room_;
  size_t roomCapacity_;
  C* at_;
  size_t capacity_;
  size_t size_ = 0;
};

template <class S>
using CharOf = typename S::value_type;

template <class S>
TextView<CharOf<S>> ViewOf(const S& s) {
  return TextView<CharOf<S>>(s.data(), s.size());
}

// TrimInPlace for any of the clean-up's texts.
template <class S>
void Trim(S& s) {
  size_t b = 0, e = s.size();
  while (b < e && Wide(s[b]) <= u' ') ++b;
  while (e > b && Wide(s[e - 1]) <= u' ') --e;
  if (e < s.size()) s.erase(e);
  if (b > 0) s.erase(0, b);
}

// PosAsciiText(phrase, s) - 1 (npos when absent): the ASCII letters of both
// compared ignoring case.
template <class C>
size_t FindAsciiPhrase(TextView<C> s, UStringView phrase) {
  if (phrase.empty() || phrase.size() > s.size()) return UStringView::npos;
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  // Only the places of the first two characters, in either case, are
  // tried.
  const size_t last = s.size() - phrase.size();
  const C firsts[] = {C(lower(phrase[0])), C(AsciiUpper(phrase[0]))};
  auto next = [&](size_t from) {
    if (phrase.size() == 1) return FindAnyOf(s.data(), last + 1, from, firsts);
    const C seconds[] = {C(lower(phrase[1])), C(AsciiUpper(phrase[1]))};
    // The pair may end past last + 1, never past the text.
    const size_t at = FindPairOf(s.data(), last + 2, from, firsts, seconds);
    return at <= last ? at : last + 1;
  };
  for (size_t i = next(0); i <= last; i = next(i + 1)) {
    size_t k = 1;
    while (k < phrase.size() && lower(Wide(s[i + k])) == lower(phrase[k])) ++k;
    if (k == phrase.size()) return i;
  }
  return UStringView::npos;
}

}  // namespace kestrow::payee
