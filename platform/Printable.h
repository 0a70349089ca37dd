// Tests of whether characters are printable ASCII, a block at a time where
// the machine has SSE2: most cells of a text export are printable ASCII
// only, and those are written byte for byte.
//
// Each function has a scalar form (its name ending in Scalar) that gives the
// same result and is always compiled; the tests compare the two.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/Simd.h"

namespace kestrow {

// Which characters count as printable: U+0020-U+007E, but for "[" and "]"
// when noBrackets, and U+00A0-U+00FF as well when withHigh.
struct TPrintable {
  bool noBrackets = false;
  bool withHigh = false;
};

inline bool IsPrintable(unsigned c, TPrintable set) {
  if (c - 0x20 <= 0x7Eu - 0x20) return !(set.noBrackets && (c == '[' || c == ']'));
  return set.withHigh && c - 0xA0 <= 0xFFu - 0xA0;
}

namespace printable {

template <class C>
inline unsigned Unit(C c) {
  return static_cast<std::make_unsigned_t<C>>(c);
}

#if KESTROW_SSE2
// All bits set in each lane of x whose character is printable, for 8-bit
// lanes (a char of tag) or 16-bit lanes (a char16_t).
inline __m128i Lanes(__m128i x, uint8_t, TPrintable set) {
  // x - 0x20 wraps below 0x20, so one unsigned bound tests both ends.
  __m128i plain =
      _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(x, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x7E - 0x20)), _mm_setzero_si128());
  if (set.noBrackets)
    plain = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('[')), _mm_cmpeq_epi8(x, _mm_set1_epi8(']'))),
                             plain);
  if (set.withHigh) plain = _mm_or_si128(plain, _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(0xA0))), x));
  return plain;
}

inline __m128i Lanes(__m128i x, char16_t, TPrintable set) {
  auto within = [](__m128i v, int16_t from, int16_t to) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(from)), _mm_set1_epi16(to - from)),
                           _mm_setzero_si128());
  };
  __m128i plain = within(x, 0x20, 0x7E);
  if (set.noBrackets)
    plain = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpeq_epi16(x, _mm_set1_epi16(u'[')), _mm_cmpeq_epi16(x, _mm_set1_epi16(u']'))), plain);
  if (set.withHigh) plain = _mm_or_si128(plain, within(x, 0xA0, 0xFF));
  return plain;
}
#endif

}  // namespace printable

// Writes the sixteen characters at p (8-bit units or UTF-16) to out, each
// as its low byte, and gives those that are not printable (bit k for
// p[k]); the bytes of those are for the caller to write over.
template <class C>
uint32_t PackPrintableScalar(const C* p, uint8_t* out, TPrintable set) {
  uint32_t rest = 0;
  for (size_t k = 0; k < 16; ++k) {
    const unsigned c = printable::Unit(p[k]);
    out[k] = static_cast<uint8_t>(c);
    if (!IsPrintable(c, set)) rest |= uint32_t{1} << k;
  }
  return rest;
}

template <class C>
uint32_t PackPrintable(const C* p, uint8_t* out, TPrintable set) {
  static_assert(sizeof(C) <= 2);
#if KESTROW_SSE2
  if constexpr (sizeof(C) == 1) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    return ~static_cast<uint32_t>(_mm_movemask_epi8(printable::Lanes(x, uint8_t(), set))) & 0xFFFF;
  } else {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    // A lane of 0 or -1 packs to a byte of the same.
    const __m128i plain = _mm_packs_epi16(printable::Lanes(a, char16_t(), set), printable::Lanes(b, char16_t(), set));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(plain)) & 0xFFFF;
  }
#else
  return PackPrintableScalar(p, out, set);
#endif
}

// How many characters of p[0, n) come before the first that is not
// printable (U+0020-U+007E, and neither "[" nor "]" when noBrackets); those
// are written to out as bytes. Other bytes of out[0, n) may be written too,
// for the caller to write over.
inline size_t CopyPrintablePrefixScalar(const char16_t* p, size_t n, uint8_t* out, bool noBrackets) {
  const TPrintable set{noBrackets, false};
  size_t i = 0;
  for (; i < n && IsPrintable(p[i], set); ++i) out[i] = static_cast<uint8_t>(p[i]);
  return i;
}

namespace printable {

#if KESTROW_SSE2
// The Width characters (four or eight) at p as bytes into out; gives the
// mask of _mm_movemask_epi8 of their printable lanes (two bits a character),
// 0xFFFF when all are.
template <size_t Width>
[[gnu::always_inline]] inline unsigned CopyBlock(const char16_t* p, uint8_t* out, TPrintable set) {
  if constexpr (Width == 4) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(x, x));
    std::memcpy(out, &bytes, 4);
    return static_cast<unsigned>(_mm_movemask_epi8(Lanes(x, char16_t(), set))) | 0xFF00u;
  } else {
    static_assert(Width == 8);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(x, x));
    return static_cast<unsigned>(_mm_movemask_epi8(Lanes(x, char16_t(), set)));
  }
}

// CopyPrintablePrefix of a text of at least Width characters, a block at a
// time, the last block overlapping the one before it: those of its
// characters already copied are printable, and are written again the same.
template <size_t Width>
[[gnu::always_inline]] inline size_t CopyBlocks(const char16_t* p, size_t n, uint8_t* out, TPrintable set) {
  auto firstOther = [](unsigned plain) { return static_cast<size_t>(std::countr_one(plain)) / 2; };
  size_t i = 0;
  for (; i + Width <= n; i += Width)
    if (const unsigned plain = CopyBlock<Width>(p + i, out + i, set); plain != 0xFFFF) return i + firstOther(plain);
  if (i == n) return n;
  const size_t last = n - Width;
  const unsigned plain = CopyBlock<Width>(p + last, out + last, set);
  return plain == 0xFFFF ? n : last + firstOther(plain);
}
#endif

}  // namespace printable

[[gnu::always_inline]] inline size_t CopyPrintablePrefix(const char16_t* p, size_t n, uint8_t* out, bool noBrackets) {
#if KESTROW_SSE2
  // Blocks of eight characters, or of four in a text of fewer than eight.
  const TPrintable set{noBrackets, false};
  if (n >= 8) return printable::CopyBlocks<8>(p, n, out, set);
  if (n >= 4) return printable::CopyBlocks<4>(p, n, out, set);
#endif
  return CopyPrintablePrefixScalar(p, n, out, noBrackets);
}

// Whether every byte of p[0, n) is printable (U+0020-U+007E, and neither
// "[" nor "]" when noBrackets).
inline bool AllPrintableScalar(const char* p, size_t n, bool noBrackets) {
  bool plain = true;
  for (size_t i = 0; i < n; ++i) plain &= IsPrintable(printable::Unit(p[i]), TPrintable{noBrackets, false});
  return plain;
}

inline bool AllPrintable(const char* p, size_t n, bool noBrackets) {
  size_t i = 0;
#if KESTROW_SSE2
  const TPrintable set{noBrackets, false};
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(printable::Lanes(x, uint8_t(), set)) != 0xFFFF) return false;
  }
#endif
  return AllPrintableScalar(p + i, n - i, noBrackets);
}

}  // namespace kestrow
