#pragma once
// How every UTF-8 decoder here reads one sequence: the same bytes become
// the same characters, or U+FFFD, whichever decoder meets them.
#include <cstddef>
#include <cstdint>

namespace kestrow {

enum class TUtf8Read {
  Char,  // a whole, valid sequence: cp holds its code point
  Bad,   // not a character: one U+FFFD, read on from next
  Cut,   // the bytes end inside the sequence: as Bad, unless more may come
};

// The sequence that starts at s[i], whose byte is 0x80 or above. next is
// where reading goes on: past the sequence, or past its bytes read so far
// when it breaks (at least one byte).
inline TUtf8Read ReadUtf8Sequence(const uint8_t* s, size_t n, size_t i, uint32_t& cp, size_t& next) {
  const uint8_t b = s[i];
  int extra;
  uint32_t min;
  if ((b & 0xE0) == 0xC0) {
    extra = 1; cp = b & 0x1F; min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2; cp = b & 0x0F; min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3; cp = b & 0x07; min = 0x10000;
  } else {
    next = i + 1;
    return TUtf8Read::Bad;
  }
  size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= n) {
      next = j;
      return TUtf8Read::Cut;
    }
    if ((s[j] & 0xC0) != 0x80) {
      next = j;
      return TUtf8Read::Bad;
    }
    cp = (cp << 6) | (s[j] & 0x3F);
  }
  next = j;
  return cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? TUtf8Read::Bad : TUtf8Read::Char;
}

}  // namespace kestrow
