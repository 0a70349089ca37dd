// ASCII letters upper-cased in place, eight characters at a time where the
// machine has SSE2: a long cell is upper-cased at the speed of a copy.
#pragma once

#include <cstddef>

#include "platform/Simd.h"

namespace kestrow {

// c upper-cased if it is "a"-"z", else c.
constexpr char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The character-at-a-time form of UpperAsciiInPlace, always compiled.
inline void UpperAsciiInPlaceScalar(char16_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = AsciiUpper(p[i]);
}

// Every "a"-"z" of the n characters from p becomes "A"-"Z"; nothing else
// changes.
inline void UpperAsciiInPlace(char16_t* p, size_t n) {
  size_t i = 0;
#if KESTROW_SSE2
  const __m128i beforeA = _mm_set1_epi16(u'a' - 1), afterZ = _mm_set1_epi16(u'z' + 1), step = _mm_set1_epi16(32);
  for (; i + 8 <= n; i += 8) {
    auto* at = reinterpret_cast<__m128i*>(p + i);
    const __m128i v = _mm_loadu_si128(at);
    // Units past 0x7FFF compare as negative, below "a".
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmpgt_epi16(afterZ, v));
    _mm_storeu_si128(at, _mm_sub_epi16(v, _mm_and_si128(lower, step)));
  }
#endif
  UpperAsciiInPlaceScalar(p + i, n - i);
}

}  // namespace kestrow
