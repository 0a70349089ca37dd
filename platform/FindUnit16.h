// Finding UTF-16 units in a text eight at a time: the standard find for
// char16_t goes a unit at a time, and a long line or field is searched many
// times while its layout is guessed.
#pragma once

#include <emmintrin.h>

#include <cstddef>

namespace kestrow {

// Where a or b first stands in the n units from p, or n when neither does.
inline size_t FindEitherUnit16(const char16_t* p, size_t n, char16_t a, char16_t b) {
  size_t i = 0;
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  auto hitsAt = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb));
  };
  // Four vectors a step while nothing is found.
  for (; i + 32 <= n; i += 32) {
    const __m128i any = _mm_or_si128(_mm_or_si128(hitsAt(i), hitsAt(i + 8)), _mm_or_si128(hitsAt(i + 16), hitsAt(i + 24)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 8 <= n; i += 8) {
    const int hits = _mm_movemask_epi8(hitsAt(i));
    if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)) >> 1);
  }
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

// Where c first stands in the n units from p, or n when it does not.
inline size_t FindUnit16(const char16_t* p, size_t n, char16_t c) { return FindEitherUnit16(p, n, c, c); }

}  // namespace kestrow
