#include "platform/Crc32.h"
#include "platform/Simd.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace kestrow {

uint32_t Crc32Scalar(uint32_t crc, const uint8_t* data, size_t count) {
  while (count > 0) {
    const auto piece = static_cast<uInt>(std::min<size_t>(count, UINT_MAX / 2));
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    count -= piece;
  }
  return crc;
}

namespace {

#if KESTROW_CLMUL
// Folding: four 128-bit lanes take 64 bytes a step; each lane is carried
// forward by multiplying with x^(512+64) and x^512 modulo the polynomial
// (bit-reflected), then the lanes fold into one, that into 64 bits, and a
// Barrett reduction leaves 32. state is the inverted running CRC; count is
// at least 64 and a multiple of 16.
KESTROW_CLMUL_TARGET inline __m128i LoadBlock(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
// x carried forward (its halves times the two constants of k) plus next.
KESTROW_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

KESTROW_CLMUL_TARGET uint32_t FoldCrc(uint32_t state, const uint8_t* p, size_t count) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(LoadBlock(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = LoadBlock(p + 16);
  __m128i x3 = LoadBlock(p + 32);
  __m128i x4 = LoadBlock(p + 48);
  p += 64;
  count -= 64;
  while (count >= 64) {
    x1 = Fold(x1, k1k2, LoadBlock(p));
    x2 = Fold(x2, k1k2, LoadBlock(p + 16));
    x3 = Fold(x3, k1k2, LoadBlock(p + 32));
    x4 = Fold(x4, k1k2, LoadBlock(p + 48));
    p += 64;
    count -= 64;
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (count >= 16) {
    x1 = Fold(x1, k3k4, LoadBlock(p));
    p += 16;
    count -= 16;
  }
  // 128 bits to 64.
  __m128i x2b = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
  x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_clmulepi64_si128(x1, k5, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  // Barrett reduction to 32 bits.
  x2b = _mm_and_si128(x1, low32);
  x2b = _mm_clmulepi64_si128(x2b, poly, 0x10);
  x2b = _mm_and_si128(x2b, low32);
  x2b = _mm_clmulepi64_si128(x2b, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t count) {
#if KESTROW_CLMUL
  if (count >= 64 && CanFold()) {
    const size_t folded = count & ~size_t{15};
    crc = ~FoldCrc(~crc, data, folded);
    data += folded;
    count -= folded;
  }
#endif
  return count == 0 ? crc : Crc32Scalar(crc, data, count);
}

}  // namespace kestrow
