// What a block of characters holds, as one bit a character, read sixteen
// bytes at a time where the machine has SSE2: the payee clean-up walks long
// memos a block at a time and looks at a character only where a bit says
// it may matter. Each function has a scalar form of the same result, always
// compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/Simd.h"

namespace kestrow {

// Of sixteen characters (bit k for character k): the blanks and commas,
// the commas, and the characters of a number run ("0"-"9", "-" and "/").
struct TRunMasks {
  unsigned breaks = 0;
  unsigned commas = 0;
  unsigned digits = 0;
};

template <class C>
TRunMasks RunMasksScalar(const C* p) {
  TRunMasks m;
  for (unsigned k = 0; k < 16; ++k) {
    const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(p[k]));
    m.breaks |= unsigned{c == u' ' || c == u','} << k;
    m.commas |= unsigned{c == u','} << k;
    m.digits |= unsigned{(c >= u'0' && c <= u'9') || c == u'-' || c == u'/'} << k;
  }
  return m;
}

#if KESTROW_SSE2
namespace blockmasks {
// Sixteen characters as bytes: UTF-16 ones are packed with saturation, so
// that every character beyond U+007E reads as 0x7F or 0x80, which none of
// the characters looked for is.
inline __m128i Bytes(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Bytes(const char16_t* p) {
  return _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
}
inline __m128i Wide(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Lanes whose unit, with bit 0x20 set, is lower (an ASCII letter in
// either case).
inline __m128i FoldedIs(__m128i v, char16_t lower) {
  return _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(static_cast<short>(lower)));
}
}  // namespace blockmasks
#endif

template <class C>
[[gnu::always_inline]] inline TRunMasks RunMasks(const C* p) {
#if KESTROW_SSE2
  using namespace blockmasks;
  TRunMasks m;
  const __m128i v = Bytes(p);
  const __m128i comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
  const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  // '-', '/' and the digits are 0x2D-0x39 but for '.'.
  const __m128i fromDash = _mm_sub_epi8(v, _mm_set1_epi8('-'));
  const __m128i inRange = _mm_cmpeq_epi8(_mm_subs_epu8(fromDash, _mm_set1_epi8(12)), _mm_setzero_si128());
  const __m128i digit = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), inRange);
  m.commas = static_cast<unsigned>(_mm_movemask_epi8(comma));
  m.breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(comma, blank)));
  m.digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
  return m;
#else
  return RunMasksScalar(p);
#endif
}

// Of eight places p[0..7] (bit k for place k): whether "ch" stands there in
// any case of ASCII letters, and with third, also one of "e", "q", "k"
// after it; with blankF, also where " f" stands (any case of "f"). Reads
// p[0..9] (p[0..8] without third).
inline unsigned CheckPairsScalar(const char16_t* p, bool third, bool blankF) {
  unsigned bits = 0;
  for (unsigned k = 0; k < 8; ++k) {
    const char16_t x = p[k];
    const char16_t y = p[k + 1] | 0x20;
    bool hit = (x | 0x20) == u'c' && y == u'h';
    if (hit && third) {
      const char16_t z = p[k + 2] | 0x20;
      hit = z == u'e' || z == u'q' || z == u'k';
    }
    if (blankF) hit = hit || (x == u' ' && y == u'f');
    bits |= unsigned{hit} << k;
  }
  return bits;
}

inline unsigned CheckPairs(const char16_t* p, bool third, bool blankF) {
#if KESTROW_SSE2
  using namespace blockmasks;
  const __m128i a = Wide(p);
  const __m128i b = Wide(p + 1);
  __m128i hit = _mm_and_si128(FoldedIs(a, u'c'), FoldedIs(b, u'h'));
  if (third) {
    const __m128i c = Wide(p + 2);
    hit = _mm_and_si128(hit, _mm_or_si128(_mm_or_si128(FoldedIs(c, u'e'), FoldedIs(c, u'q')), FoldedIs(c, u'k')));
  }
  if (blankF) hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi16(a, _mm_set1_epi16(' ')), FoldedIs(b, u'f')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(hit, _mm_setzero_si128()))) & 0xFF;
#else
  return CheckPairsScalar(p, third, blankF);
#endif
}

}  // namespace kestrow
