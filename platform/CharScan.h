// Searches of a long text for any of a few characters, 16 bytes at a time
// where the machine has SSE2: a long line, field or memo is searched many
// times while its layout is guessed and it is cleaned up, and the standard
// finds go a character at a time.
//
// Each function has a scalar form (its name ending in Scalar) that gives the
// same result and is always compiled: it is what the function runs without
// vector instructions, the tail the vector loop leaves, and what the tests
// compare the vector form with.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/Simd.h"

namespace kestrow {

namespace charscan {

// Whether c is one of the Count characters of set.
template <class C, size_t Count>
inline bool In(C c, const C (&set)[Count]) {
  for (size_t k = 0; k < Count; ++k)
    if (c == set[k]) return true;
  return false;
}

#if KESTROW_SSE2
inline __m128i Splat(char c) { return _mm_set1_epi8(c); }
inline __m128i Splat(char16_t c) { return _mm_set1_epi16(static_cast<short>(c)); }
inline __m128i Equal(__m128i v, __m128i c, char) { return _mm_cmpeq_epi8(v, c); }
inline __m128i Equal(__m128i v, __m128i c, char16_t) { return _mm_cmpeq_epi16(v, c); }
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// The place of the first lane set in a mask of _mm_movemask_epi8.
template <class C>
size_t FirstLane(unsigned mask) {
  return static_cast<size_t>(std::countr_zero(mask)) / sizeof(C);
}
#endif

}  // namespace charscan

// The first place from `from` on whose character is one of `set` (given
// as Count characters), or n.
template <class C, size_t Count>
size_t FindAnyOfScalar(const C* t, size_t n, size_t from, const C (&set)[Count]) {
  for (size_t i = from; i < n; ++i)
    if (charscan::In(t[i], set)) return i;
  return n;
}

template <class C, size_t Count>
size_t FindAnyOf(const C* t, size_t n, size_t from, const C (&set)[Count]) {
  static_assert(Count >= 1 && Count <= 4);
  size_t i = from;
#if KESTROW_SSE2
  using namespace charscan;
  constexpr size_t kLanes = 16 / sizeof(C);
  __m128i wanted[Count];
  for (size_t k = 0; k < Count; ++k) wanted[k] = Splat(set[k]);
  auto hits = [&](const C* p) {
    const __m128i v = Load(p);
    __m128i any = Equal(v, wanted[0], C());
    for (size_t k = 1; k < Count; ++k) any = _mm_or_si128(any, Equal(v, wanted[k], C()));
    return static_cast<unsigned>(_mm_movemask_epi8(any));
  };
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const unsigned low = hits(t + i);
    const unsigned high = hits(t + i + kLanes);
    if ((low | high) == 0) continue;
    return low ? i + FirstLane<C>(low) : i + kLanes + FirstLane<C>(high);
  }
  for (; i + kLanes <= n; i += kLanes)
    if (const unsigned m = hits(t + i)) return i + FirstLane<C>(m);
#endif
  return FindAnyOfScalar(t, n, i, set);
}

// The first place i from `from` on whose character is one of `first` and
// the character after it one of `second` (both given as Count
// characters), or n.
template <class C, size_t Count>
size_t FindPairOfScalar(const C* t, size_t n, size_t from, const C (&first)[Count], const C (&second)[Count]) {
  for (size_t i = from; i + 1 < n; ++i)
    if (charscan::In(t[i], first) && charscan::In(t[i + 1], second)) return i;
  return n;
}

template <class C, size_t Count>
size_t FindPairOf(const C* t, size_t n, size_t from, const C (&first)[Count], const C (&second)[Count]) {
  size_t i = from;
#if KESTROW_SSE2
  using namespace charscan;
  constexpr size_t kLanes = 16 / sizeof(C);
  __m128i a[Count];
  __m128i b[Count];
  for (size_t k = 0; k < Count; ++k) {
    a[k] = Splat(first[k]);
    b[k] = Splat(second[k]);
  }
  for (; i + kLanes + 1 <= n; i += kLanes) {
    const __m128i x = Load(t + i);
    const __m128i y = Load(t + i + 1);
    __m128i inFirst = Equal(x, a[0], C());
    __m128i inSecond = Equal(y, b[0], C());
    for (size_t k = 1; k < Count; ++k) {
      inFirst = _mm_or_si128(inFirst, Equal(x, a[k], C()));
      inSecond = _mm_or_si128(inSecond, Equal(y, b[k], C()));
    }
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(inFirst, inSecond))))
      return i + FirstLane<C>(m);
  }
#endif
  return FindPairOfScalar(t, n, i, first, second);
}

// Every character of t[0, n) that is from[k] becomes to[k] (the first k
// that matches).
template <class C, size_t Count>
void ReplaceEachOfScalar(C* t, size_t n, const C (&from)[Count], const C (&to)[Count]) {
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < Count; ++k)
      if (t[i] == from[k]) {
        t[i] = to[k];
        break;
      }
}

template <class C, size_t Count>
void ReplaceEachOf(C* t, size_t n, const C (&from)[Count], const C (&to)[Count]) {
  static_assert(Count >= 1 && Count <= 4);
  size_t i = 0;
#if KESTROW_SSE2
  using namespace charscan;
  constexpr size_t kLanes = 16 / sizeof(C);
  __m128i match[Count];
  __m128i with[Count];
  bool oneTarget = true;
  for (size_t k = 0; k < Count; ++k) {
    match[k] = Splat(from[k]);
    with[k] = Splat(to[k]);
    oneTarget &= to[k] == to[0];
  }
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i v = Load(t + i);
    __m128i hit[Count];
    __m128i any = hit[0] = Equal(v, match[0], C());
    for (size_t k = 1; k < Count; ++k) any = _mm_or_si128(any, hit[k] = Equal(v, match[k], C()));
    if (_mm_movemask_epi8(any) == 0) continue;
    __m128i made;
    if (oneTarget) {
      made = _mm_or_si128(_mm_andnot_si128(any, v), _mm_and_si128(any, with[0]));
    } else {
      // Blended from the last k to the first, so that a lane several k
      // match takes the first.
      made = v;
      for (size_t k = Count; k-- > 0;)
        made = _mm_or_si128(_mm_andnot_si128(hit[k], made), _mm_and_si128(hit[k], with[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), made);
  }
#endif
  ReplaceEachOfScalar(t + i, n - i, from, to);
}

// Every character of t[0, n) that is one of `from` (given as Count
// characters) becomes `to`.
template <class C, size_t Count>
void ReplaceAnyOfScalar(C* t, size_t n, const C (&from)[Count], C to) {
  for (size_t i = 0; i < n; ++i)
    if (charscan::In(t[i], from)) t[i] = to;
}

template <class C, size_t Count>
void ReplaceAnyOf(C* t, size_t n, const C (&from)[Count], C to) {
  C targets[Count];
  for (size_t k = 0; k < Count; ++k) targets[k] = to;
  ReplaceEachOf(t, n, from, targets);
}

// Every `from` in t[0, n) becomes `to`.
template <class C>
void ReplaceEvery(C* t, size_t n, C from, C to) {
  const C set[1] = {from};
  ReplaceAnyOf(t, n, set, to);
}

// The first place from `from` on whose character lies in [low, high], or
// n.
inline size_t FindInRangeScalar(const char16_t* t, size_t n, size_t from, char16_t low, char16_t high) {
  const unsigned width = static_cast<unsigned>(high - low);
  for (size_t i = from; i < n; ++i)
    if (static_cast<unsigned>(static_cast<char16_t>(t[i] - low)) <= width) return i;
  return n;
}

inline size_t FindInRange(const char16_t* t, size_t n, size_t from, char16_t low, char16_t high) {
  size_t i = from;
#if KESTROW_SSE2
  // c - low, read without sign, is at most high - low: saturating it down
  // by that leaves 0.
  const __m128i base = _mm_set1_epi16(static_cast<short>(low));
  const __m128i span = _mm_set1_epi16(static_cast<short>(high - low));
  auto hits = [&](const char16_t* p) {
    const __m128i off = _mm_sub_epi16(charscan::Load(p), base);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(off, span), _mm_setzero_si128())));
  };
  for (; i + 16 <= n; i += 16) {
    const unsigned low8 = hits(t + i);
    const unsigned high8 = hits(t + i + 8);
    if ((low8 | high8) == 0) continue;
    return low8 ? i + charscan::FirstLane<char16_t>(low8) : i + 8 + charscan::FirstLane<char16_t>(high8);
  }
#endif
  return FindInRangeScalar(t, n, i, low, high);
}

// Where a or b first stands in the n units from p, or n when neither does.
inline size_t FindEitherUnit16(const char16_t* p, size_t n, char16_t a, char16_t b) {
  const char16_t set[2] = {a, b};
  return FindAnyOf(p, n, 0, set);
}

// Where c first stands in the n units from p, or n when it does not.
inline size_t FindUnit16(const char16_t* p, size_t n, char16_t c) {
  const char16_t set[1] = {c};
  return FindAnyOf(p, n, 0, set);
}

}  // namespace kestrow
