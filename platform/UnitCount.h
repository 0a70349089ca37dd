// How many times each of a few characters stands in a text, and which of a
// few others it holds, in one reading: what the separator guess asks of a
// line at every candidate at once, so that a long line is read once for all
// of them and not once per candidate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/CharScan.h"
#include "platform/Simd.h"

namespace kestrow {

// Most characters counted, and most looked for, in one reading.
constexpr size_t kMostCountedUnits = 8;

// The character-at-a-time form of CountAndFindUnits, always compiled.
template <class C>
uint32_t CountAndFindUnitsScalar(const C* p, size_t n, const C* counted, size_t countedN, size_t* counts,
                                 const C* sought, size_t soughtN) {
  uint32_t found = 0;
  for (size_t i = 0; i < n; ++i) {
    const C c = p[i];
    for (size_t k = 0; k < countedN; ++k)
      if (c == counted[k]) ++counts[k];
    for (size_t k = 0; k < soughtN; ++k)
      if (c == sought[k]) found |= 1u << k;
  }
  return found;
}

// Adds to counts[k] how many times counted[k] stands in the n characters
// from p (k < countedN), and answers with bit k set when sought[k] stands
// there (k < soughtN); both lists hold at most kMostCountedUnits.
template <class C>
uint32_t CountAndFindUnits(const C* p, size_t n, const C* counted, size_t countedN, size_t* counts, const C* sought,
                           size_t soughtN) {
  size_t i = 0;
  uint32_t found = 0;
#if KESTROW_SSE2
  using namespace charscan;
  constexpr bool narrow = sizeof(C) == 1;
  constexpr size_t kLanes = 16 / sizeof(C);
  auto subtract = [](__m128i a, __m128i b) {
    if constexpr (narrow)
      return _mm_sub_epi8(a, b);
    else
      return _mm_sub_epi16(a, b);
  };
  __m128i count[kMostCountedUnits];
  __m128i want[kMostCountedUnits];
  __m128i seek[kMostCountedUnits];
  __m128i seen[kMostCountedUnits];
  for (size_t k = 0; k < countedN; ++k) {
    count[k] = Splat(counted[k]);
    want[k] = _mm_setzero_si128();
  }
  for (size_t k = 0; k < soughtN; ++k) {
    seek[k] = Splat(sought[k]);
    seen[k] = _mm_setzero_si128();
  }
  // Each lane counts a match as minus one (all ones taken away), and is
  // given over to counts before it can wrap: a lane of bytes holds 255 at
  // most, one of 16 bits far more.
  auto giveOver = [&] {
    for (size_t k = 0; k < countedN; ++k) {
      if constexpr (narrow) {
        const __m128i sums = _mm_sad_epu8(want[k], _mm_setzero_si128());
        counts[k] += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
      } else {
        __m128i sums = _mm_madd_epi16(want[k], _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
        counts[k] += static_cast<size_t>(_mm_cvtsi128_si32(sums));
      }
      want[k] = _mm_setzero_si128();
    }
  };
  constexpr size_t kStepsBetween = narrow ? 255 : 32767;
  size_t steps = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i v = Load(p + i);
    for (size_t k = 0; k < countedN; ++k) want[k] = subtract(want[k], Equal(v, count[k], C()));
    for (size_t k = 0; k < soughtN; ++k) seen[k] = _mm_or_si128(seen[k], Equal(v, seek[k], C()));
    if (++steps == kStepsBetween) {
      giveOver();
      steps = 0;
    }
  }
  giveOver();
  for (size_t k = 0; k < soughtN; ++k)
    if (_mm_movemask_epi8(seen[k]) != 0) found |= 1u << k;
#endif
  return found | CountAndFindUnitsScalar(p + i, n - i, counted, countedN, counts, sought, soughtN);
}

}  // namespace kestrow
