/*
 * Implements the string helpers declared in UString.h: conversion between UTF-8 and UTF-16,
 * 1-based Copy, Pos, Delete and Insert with clamping, trimming, case mapping through ICU's simple
 * mappings, case-insensitive comparison and search, replacement, and integer parsing.
 * Case-insensitive search first tries an ASCII-only path, then a cheap check on which characters
 * are present, and only then folds whole texts with MapCodePoints. MapCodePoints never changes a
 * text's length, so a position found in a folded text is also a position in the original text. The
 * per-unit helpers (MappedUnitAt, SameMappedCase, MapsTo) pair surrogates the same way
 * MapCodePoints does, so they agree unit for unit with UpperCase and LowerCase.
 */
#include "platform/UString.h"
#include "platform/Utf8Sequence.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <limits>

namespace kestrow {

namespace {

// U+FFFD, written in place of malformed UTF-8 and of lone surrogates.
constexpr char16_t kReplacement = 0xFFFD;

// Maps each code point and keeps the length. A lead unit directly followed by a trail unit is
// mapped as one code point; any other unit, including a lone surrogate, is passed to map by
// itself.
template <typename Map>
UString MapCodePoints(UStringView s, Map map) {
  UString out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
      UChar32 cp = map(U16_GET_SUPPLEMENTARY(c, s[i + 1]));
      if (cp > 0xFFFF) {
        out.push_back(U16_LEAD(cp));
        out.push_back(U16_TRAIL(cp));
      } else {
        // A one-to-one mapping never leaves the supplementary planes in
        // practice; keep the original pair so the length stays the same.
        out.push_back(c);
        out.push_back(s[i + 1]);
      }
      i += 2;
      continue;
    }
    UChar32 cp = map(c);
    // If a BMP unit would map beyond U+FFFF, it stays as it is, so the output has exactly as many
    // units as the input.
    out.push_back(cp <= 0xFFFF ? static_cast<char16_t>(cp) : c);
    ++i;
  }
  return out;
}

// Folds one code unit alone, without pairing. SameText and CompareText rely on this to fold text a
// unit at a time.
char16_t Fold(char16_t c) {
  UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

UString Folded(UStringView s) {
  return MapCodePoints(s, [](UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); });
}

// For example, 'Q' (0x51) becomes 'q' (0x71). Every other unit is returned unchanged.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// 0-based position of sub in s from start, ignoring ASCII letter case.
size_t FindAscii(UStringView sub, UStringView s, size_t start) {
  // A start past the end also gives npos, because the loop condition fails at once.
  if (sub.empty() || sub.size() > s.size()) return UStringView::npos;
  const char16_t first = AsciiLower(sub[0]);
  for (size_t i = start; i + sub.size() <= s.size(); ++i) {
    if (AsciiLower(s[i]) != first) continue;
    size_t k = 1;
    while (k < sub.size() && AsciiLower(s[i + k]) == AsciiLower(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return UStringView::npos;
}

// False when sub cannot occur in s ignoring case: one of its ASCII characters
// is missing from s in both cases. Only two characters outside ASCII fold into
// ASCII letters (the long s and the Kelvin sign); with them in s the answer is
// always "maybe".
bool MayContainIgnoringCase(UStringView sub, UStringView s) {
  // Holds the lowercased ASCII units present in s. For example, with sub "Tax" and s "TOTAL", 'x'
  // is missing, so the answer is false without any folding. Non-ASCII units of sub are not
  // checked.
  std::bitset<128> present;
  for (char16_t c : s) {
    if (c < 128)
      present.set(AsciiLower(c));
    else if (c == u'\u017F' || c == u'\u212A')
      return true;
  }
  for (char16_t c : sub)
    if (c < 128 && !present.test(AsciiLower(c))) return false;
  return true;
}

template <typename Int>
bool TryParseSigned(UStringView s, Int& value) {
  // Skips only U+0020 here, not tabs or other control characters. A sign with no digits after it
  // reaches the end and fails.
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
    negative = s[i] == u'-';
    ++i;
  }
  if (i >= s.size()) return false;
  // Accumulate as a negative number so the most negative value fits.
  Int acc = 0;
  constexpr Int kMin = std::numeric_limits<Int>::min();
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    if (!IsAsciiDigit(c)) return false;
    Int digit = static_cast<Int>(c - u'0');
    if (acc < kMin / 10) return false;
    acc *= 10;
    if (acc < kMin + digit) return false;
    acc -= digit;
  }
  if (!negative) {
    if (acc == kMin) return false;
    acc = -acc;
  }
  value = acc;
  return true;
}

}  // namespace

// ASCII bytes are copied directly. Longer sequences go to ReadUtf8Sequence. Anything it does not
// report as a whole character becomes one U+FFFD, and reading resumes at the position j it gives.
UString FromUtf8(std::string_view utf8) {
  UString out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t j;
    if (ReadUtf8Sequence(reinterpret_cast<const uint8_t*>(utf8.data()), n, i, cp, j) != TUtf8Read::Char) {
      out.push_back(kReplacement);
      i = j;
      continue;
    }
    if (cp > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(cp)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return out;
}

// Writes 1 byte below U+0080, 2 below U+0800, 3 below U+10000, and 4 for a surrogate pair. For
// example, U+00E9 becomes 0xC3 0xA9. A lone surrogate is written as the 3-byte U+FFFD.
size_t EncodeUtf8(UStringView text, char* out) {
  char* p = out;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    if (U16_IS_LEAD(cp) && i + 1 < n && U16_IS_TRAIL(text[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(cp, text[i + 1]);
      ++i;
    } else if (U16_IS_SURROGATE(cp)) {
      cp = kReplacement;
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<size_t>(p - out);
}

std::string ToUtf8(UStringView text) {
  // Written straight into room for the longest form (three bytes a code
  // unit; a surrogate pair's four bytes fit in its two units' six).
  std::string out(text.size() * 3, '\0');
  out.resize(EncodeUtf8(text, out.data()));
  return out;
}

// For example, Copy(u"abcdef", 3, 10): len is 6 and available is 4, so the result is "cdef". An
// index below 1 is raised to 1 without shortening count, so Copy(s, 0, 2) gives the first two
// characters.
UString Copy(UStringView s, int index, int count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  const int len = Length(s);
  if (index > len) return {};
  const int available = len - index + 1;
  return UString(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, available))));
}

UString CopyFrom(UStringView s, int index) {
  return Copy(s, index, std::numeric_limits<int>::max());
}

// For example, Pos(u"b", u"abcb", 3) searches from index 2, finds index 3, and returns 4. An
// offset past the end returns 0 without searching.
int Pos(UStringView sub, UStringView s, int offset) {
  if (sub.empty()) return 0;
  if (offset < 1) offset = 1;
  if (offset > Length(s)) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == UStringView::npos ? 0 : static_cast<int>(p) + 1;
}

int PosAsciiText(UStringView sub, UStringView s, int offset) {
  if (sub.empty()) return 0;
  if (offset < 1) offset = 1;
  if (offset > Length(s)) return 0;
  size_t p = FindAscii(sub, s, static_cast<size_t>(offset - 1));
  return p == UStringView::npos ? 0 : static_cast<int>(p) + 1;
}

int PosText(UStringView sub, UStringView s, int offset) {
  // Statement cells are mostly plain ASCII and searched once per cell, so
  // avoid folding whole texts where the answer is clear without it.
  if (IsAsciiText(sub) && IsAsciiText(s)) return PosAsciiText(sub, s, offset);
  // Reached only when a text has non-ASCII units. Folding keeps lengths, so the position found in
  // the folded texts holds for s.
  if (!MayContainIgnoringCase(sub, s)) return 0;
  return Pos(Folded(sub), Folded(s), offset);
}

// An index outside 1..length, or a count of 0 or less, changes nothing. For example, Delete on
// "abcdef" at 5 with count 10 erases two units, leaving "abcd".
void Delete(UString& s, int index, int count) {
  const int len = Length(s);
  if (index < 1 || index > len || count <= 0) return;
  count = std::min(count, len - index + 1);
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(UStringView sub, UString& s, int index) {
  index = std::clamp(index, 1, Length(s) + 1);
  s.insert(static_cast<size_t>(index - 1), sub);
}

UString TrimLeft(UStringView s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return UString(s.substr(b));
}

UString TrimRight(UStringView s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return UString(s.substr(0, e));
}

UString Trim(UStringView s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return UString(s.substr(b, e - b));
}

UStringView TrimToView(UStringView s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// The tail is erased first, so that e is still measured against the unchanged front. Erasing the
// front first would shift the units e refers to.
void TrimInPlace(UString& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  if (e < s.size()) s.erase(e);
  if (b > 0) s.erase(0, b);
}

// The result has at most maxChars + 1 units, counting the ellipsis. If the cut would end on a lead
// surrogate, that unit is dropped as well. A maxChars of 0 gives just the ellipsis.
UString QuotedStart(UStringView text, size_t maxChars) {
  if (text.size() <= maxChars) return UString(text);
  size_t keep = maxChars;
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  UString out(text.substr(0, keep));
  out.push_back(u'\u2026');
  return out;
}

// An empty text counts as blank.
bool IsBlankText(UStringView s) {
  for (char16_t c : s)
    if (c > u' ') return false;
  return true;
}

bool IsAsciiText(UStringView s) {
  for (char16_t c : s)
    if (c >= 128) return false;
  return true;
}

UString UpperCase(UStringView s) {
  // Gives the same result as the Unicode mapping, because an ASCII letter's simple mapping is its
  // ASCII one.
  if (IsAsciiText(s)) return UpperCaseAscii(s);
  return MapCodePoints(s, [](UChar32 c) { return u_toupper(c); });
}

UString LowerCase(UStringView s) {
  if (IsAsciiText(s)) return LowerCaseAscii(s);
  return MapCodePoints(s, [](UChar32 c) { return u_tolower(c); });
}

namespace {

// UpperAscii falls through to plain ASCII uppercasing of a to z.
UChar32 MapCodePoint(UChar32 c, TCaseMap map) {
  switch (map) {
    case TCaseMap::Upper: return u_toupper(c);
    case TCaseMap::Lower: return u_tolower(c);
    case TCaseMap::UpperAscii: break;
  }
  return c >= u'a' && c <= u'z' ? c - 32 : c;
}

}  // namespace

// A trail half that follows a lead maps the whole pair and takes the trail of the result, matching
// what MapCodePoints writes at that place. A lone surrogate is mapped by itself.
char16_t MappedUnitBeyondAscii(UStringView s, size_t i, TCaseMap map) {
  const char16_t c = s[i];
  if (map == TCaseMap::UpperAscii) return c;
  // As MapCodePoints reads a text: a lead unit followed by a trail one is a
  // pair, mapped whole, and stays one unless it would leave its plane.
  if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
    const UChar32 cp = MapCodePoint(U16_GET_SUPPLEMENTARY(c, s[i + 1]), map);
    return cp > 0xFFFF ? U16_LEAD(cp) : c;
  }
  if (U16_IS_TRAIL(c) && i > 0 && U16_IS_LEAD(s[i - 1])) {
    const UChar32 cp = MapCodePoint(U16_GET_SUPPLEMENTARY(s[i - 1], c), map);
    return cp > 0xFFFF ? U16_TRAIL(cp) : c;
  }
  const UChar32 cp = MapCodePoint(c, map);
  return cp <= 0xFFFF ? static_cast<char16_t>(cp) : c;
}

bool SameMappedCase(UStringView a, UStringView b, TCaseMap map) {
  // Case mapping never changes length, so texts of different lengths can never map alike.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal units map alike, but for the halves of a pair, whose mapping
    // depends on the other half.
    if (a[i] == b[i] && !U16_IS_SURROGATE(a[i])) continue;
    if (MappedUnitAt(a, i, map) != MappedUnitAt(b, i, map)) return false;
  }
  return true;
}

bool MapsTo(UStringView s, UStringView mapped, TCaseMap map) {
  if (s.size() != mapped.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (MappedUnitAt(s, i, map) != mapped[i]) return false;
  return true;
}

char16_t UpCase(char16_t c) {
  UChar32 u = u_toupper(c);
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t LowCase(char16_t c) {
  UChar32 u = u_tolower(c);
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

UString UpperCaseAscii(UStringView s) {
  UString out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

UString LowerCaseAscii(UStringView s) {
  UString out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// Equal units skip the fold. Otherwise each unit is folded alone, so a text only matches another
// of the same length.
bool SameText(UStringView a, UStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Orders by folded code unit values, not by locale collation. When one text is a prefix of the
// other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareText(UStringView a, UStringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]);
    char16_t y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsText(UStringView prefix, UStringView s) {
  return prefix.size() <= s.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool EndsText(UStringView suffix, UStringView s) {
  return suffix.size() <= s.size() && SameText(suffix, s.substr(s.size() - suffix.size()));
}

// An empty sub counts as contained, whereas PosText would answer 0 for it.
bool ContainsText(UStringView s, UStringView sub) {
  return sub.empty() || PosText(sub, s) > 0;
}

// substr stops at the end of s, so a prefix longer than s never compares equal.
bool StartsStr(UStringView prefix, UStringView s) { return s.substr(0, prefix.size()) == prefix; }

bool EndsStr(UStringView suffix, UStringView s) {
  return suffix.size() <= s.size() && s.substr(s.size() - suffix.size()) == suffix;
}

namespace {

// Matches are copied from the original s, not from the folded copy. This works because folding
// keeps every position. Continuing from p + from.size() means replaced text is never searched
// again.
UString ReplaceImpl(UStringView s, UStringView from, UStringView to, bool all, bool ignoreCase) {
  if (from.empty()) return UString(s);
  if (ignoreCase && IsAsciiText(from) && IsAsciiText(s)) {
    size_t p = FindAscii(from, s, 0);
    if (p == UStringView::npos) return UString(s);
    UString out;
    out.reserve(s.size());
    size_t start = 0;
    while (p != UStringView::npos) {
      out.append(s.substr(start, p - start));
      out.append(to);
      start = p + from.size();
      p = all ? FindAscii(from, s, start) : UStringView::npos;
    }
    out.append(s.substr(start));
    return out;
  }
  if (ignoreCase && !MayContainIgnoringCase(from, s)) return UString(s);
  UString folded;
  UString foldedFrom;
  UStringView hay = s;
  UStringView needle = from;
  if (ignoreCase) {
    folded = Folded(s);
    foldedFrom = Folded(from);
    hay = folded;
    needle = foldedFrom;
  }
  UString out;
  out.reserve(s.size());
  size_t start = 0;
  while (true) {
    size_t p = hay.find(needle, start);
    if (p == UStringView::npos) break;
    out.append(s.substr(start, p - start));
    out.append(to);
    start = p + from.size();
    if (!all) break;
  }
  out.append(s.substr(start));
  return out;
}

}  // namespace

UString ReplaceAll(UStringView s, UStringView from, UStringView to) { return ReplaceImpl(s, from, to, true, false); }
UString ReplaceFirst(UStringView s, UStringView from, UStringView to) { return ReplaceImpl(s, from, to, false, false); }
UString ReplaceAllText(UStringView s, UStringView from, UStringView to) { return ReplaceImpl(s, from, to, true, true); }

bool IsLetter(char16_t c) { return u_isalpha(c); }
bool IsDigit(char16_t c) { return u_isdigit(c); }
bool IsWhiteSpace(char16_t c) { return u_isUWhiteSpace(c); }

// std::to_string gives ASCII digits and a minus sign, so widening each byte to a unit keeps the
// text.
UString IntToStr(int64_t value) {
  std::string digits = std::to_string(value);
  return UString(digits.begin(), digits.end());
}

bool TryStrToInt(UStringView s, int32_t& value) { return TryParseSigned(s, value); }
bool TryStrToInt64(UStringView s, int64_t& value) { return TryParseSigned(s, value); }

int32_t StrToIntDef(UStringView s, int32_t fallback) {
  int32_t v;
  return TryStrToInt(s, v) ? v : fallback;
}

// Empty text adds no lines. A lone CR also ends a line. For example, "a\r\n\nb" gives "a", "",
// "b": the CR LF pair moves p past the LF, and the next LF ends an empty line.
void SplitLinesInto(UStringView text, std::vector<UString>& lines) {
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t p = start;
    while (p < n && text[p] != u'\r' && text[p] != u'\n') ++p;
    lines.emplace_back(text.substr(start, p - start));
    if (p < n && text[p] == u'\r' && p + 1 < n && text[p + 1] == u'\n') ++p;
    start = p + 1;
  }
}

}  // namespace kestrow
