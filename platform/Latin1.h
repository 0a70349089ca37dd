// Texts whose characters all fit in 8 bits (U+0000-U+00FF) kept a byte a
// character: testing a UTF-16 text for it, and turning one form into the
// other, a vector of characters at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Simd.h"
#include "platform/UString.h"

namespace kestrow {

// Each function has a scalar form (its name ending in Scalar) that gives the
// same result and is always compiled; the tests compare the two.

// Whether every character of s is U+00FF or below.
bool FitsLatin1(UStringView s);
bool FitsLatin1Scalar(UStringView s);
// s's characters, which must all fit, a byte each into out.
void NarrowLatin1(UStringView s, uint8_t* out);
void NarrowLatin1Scalar(UStringView s, uint8_t* out);
// n bytes as n UTF-16 characters into out.
void WidenLatin1(const uint8_t* bytes, size_t n, char16_t* out);
void WidenLatin1Scalar(const uint8_t* bytes, size_t n, char16_t* out);
// to = the bytes as UTF-16 characters, written once: widened a piece at a
// time into to's room, not into zeroed characters first.
void AssignWidened(UString& to, std::string_view bytes);
// Whether the s.size() bytes hold s's characters.
bool SameLatin1(const uint8_t* bytes, UStringView s);
bool SameLatin1Scalar(const uint8_t* bytes, UStringView s);

// Widens the sixteen bytes at from into sixteen units at to, each as its
// own code, and gives the bytes beyond ASCII (bit k for byte k): a decoder
// keeps the units before the first of them and writes over the rest.
inline unsigned WidenSixteenScalar(const uint8_t* from, char16_t* to) {
  unsigned high = 0;
  for (unsigned k = 0; k < 16; ++k) {
    to[k] = from[k];
    high |= static_cast<unsigned>(from[k] >> 7) << k;
  }
  return high;
}

inline unsigned WidenSixteen(const uint8_t* from, char16_t* to) {
#if KESTROW_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(v, zero));
  return static_cast<unsigned>(_mm_movemask_epi8(v));
#else
  return WidenSixteenScalar(from, to);
#endif
}

}  // namespace kestrow
