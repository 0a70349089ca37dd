/*
 * Checks whether a UTF-16 text fits in a byte per character, narrows it to bytes, widens bytes
 * back, and compares the two forms. Each SSE2 loop handles only whole vectors and passes the
 * remaining units to the scalar form, so both paths give the same result.
 */
#include "platform/Latin1.h"
#include "platform/LargeBlocks.h"

#include <algorithm>

namespace kestrow {

bool FitsLatin1Scalar(UStringView s) {
  char16_t all = 0;
  // ORing every unit means one unit above 0xFF pushes the total above 0xFF. An empty text gives 0
  // and so fits.
  for (const char16_t c : s) all |= c;
  return all <= 0xFF;
}

bool FitsLatin1(UStringView s) {
  size_t i = 0;
#if KESTROW_SSE2
  const char16_t* p = s.data();
  __m128i any = _mm_setzero_si128();
  // The OR keeps every bit that is set in any vector, so a single test after the loop covers all
  // the vectors read.
  for (; i + 8 <= s.size(); i += 8) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  // A high byte set anywhere is a character past U+00FF.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi16(any, 8), _mm_setzero_si128())) != 0xFFFF) return false;
#endif
  return FitsLatin1Scalar(s.substr(i));
}

void NarrowLatin1Scalar(UStringView s, uint8_t* out) {
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<uint8_t>(s[i]);
}

void NarrowLatin1(UStringView s, uint8_t* out) {
  size_t i = 0;
#if KESTROW_SSE2
  const char16_t* p = s.data();
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    // The pack saturates each unit to 0-255, which equals the unit only because the characters
    // must already fit. Two loads of 8 units make one store of 16 bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  NarrowLatin1Scalar(s.substr(i), out + i);
}

void WidenLatin1Scalar(const uint8_t* bytes, size_t n, char16_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = bytes[i];
}

void WidenLatin1(const uint8_t* bytes, size_t n, char16_t* out) {
  size_t i = 0;
#if KESTROW_SSE2
  // The mask of bytes beyond ASCII is not needed here: every byte widens to its own code.
  for (; i + 16 <= n; i += 16) WidenSixteen(bytes + i, out + i);
#endif
  WidenLatin1Scalar(bytes + i, n - i, out + i);
}

void AssignWidened(UString& to, std::string_view bytes) {
  to.clear();
  const size_t had = to.capacity();
  // Reserving once lets the appends below fill the room without moving the text again.
  to.reserve(bytes.size());
  // A long text's new room is first written here: in large pages it
  // faults in a few hundred steps rather than one per small page.
  if (to.capacity() != had && bytes.size() >= kLargePage) AdviseLargePages(to.data(), to.capacity() * sizeof(char16_t));
  constexpr size_t kPiece = 4096;
  char16_t piece[kPiece];
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  // The text is widened through an 8 KiB stack piece. For example, 10000 bytes go as 4096, 4096
  // and 1808.
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t n = std::min(kPiece, bytes.size() - at);
    WidenLatin1(b + at, n, piece);
    to.append(piece, n);
  }
}

bool SameLatin1Scalar(const uint8_t* bytes, UStringView s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (bytes[i] != s[i]) return false;
  return true;
}

bool SameLatin1(const uint8_t* bytes, UStringView s) {
  size_t i = 0;
#if KESTROW_SSE2
  const char16_t* p = s.data();
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Each half of the 16 bytes is zero-extended to 8 units and compared. All 16 bytes of the mask
    // must be set for the block to match.
    const __m128i lo = _mm_cmpeq_epi16(_mm_unpacklo_epi8(b, _mm_setzero_si128()),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    const __m128i hi = _mm_cmpeq_epi16(_mm_unpackhi_epi8(b, _mm_setzero_si128()),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)));
    if (_mm_movemask_epi8(_mm_and_si128(lo, hi)) != 0xFFFF) return false;
  }
#endif
  return SameLatin1Scalar(bytes + i, s.substr(i));
}

}  // namespace kestrow
