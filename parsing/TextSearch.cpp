#include "parsing/TextSearch.h"

#include <bitset>

namespace kestrow {

namespace {

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// 0-based position of sub in s from start, ignoring ASCII letter case.
size_t FindAscii(UStringView sub, UStringView s, size_t start) {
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

}  // namespace

bool IsAsciiText(UStringView s) {
  for (char16_t c : s)
    if (c >= 128) return false;
  return true;
}

// False when sub cannot occur in s ignoring case: one of its ASCII characters
// is missing in s in both cases. Only two characters outside ASCII fold into
// ASCII letters (the long s and the Kelvin sign); with them present in s the
// answer is always "maybe".
bool MayContain(UStringView sub, UStringView s) {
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

int PosTextFast(UStringView sub, UStringView s, int offset) {
  if (!IsAsciiText(sub) || !IsAsciiText(s)) return MayContain(sub, s) ? PosText(sub, s, offset) : 0;
  if (offset < 1) offset = 1;
  if (static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = FindAscii(sub, s, static_cast<size_t>(offset) - 1);
  return p == UStringView::npos ? 0 : static_cast<int>(p) + 1;
}

UString ReplaceAllTextFast(UStringView s, UStringView from, UStringView to) {
  if (!IsAsciiText(from) || !IsAsciiText(s))
    return MayContain(from, s) ? ReplaceAllText(s, from, to) : UString(s);
  if (from.empty()) return UString(s);
  size_t p = FindAscii(from, s, 0);
  if (p == UStringView::npos) return UString(s);
  UString out;
  out.reserve(s.size());
  size_t start = 0;
  while (p != UStringView::npos) {
    out.append(s.substr(start, p - start));
    out.append(to);
    start = p + from.size();
    p = FindAscii(from, s, start);
  }
  out.append(s.substr(start));
  return out;
}

}  // namespace kestrow
