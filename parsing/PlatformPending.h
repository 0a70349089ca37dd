// Minimal local stand-ins for platform pieces that are not in the tree yet.
// Each is compiled only while the platform header is missing.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/UString.h"

namespace kestrow {

#if !__has_include("platform/FormatSettings.h")
// Default settings: dot for decimals, comma for thousands and lists, slash for dates, and English
// month names.
struct FormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t ListSeparator = u',';
  UString ShortDateFormat = u"M/d/yyyy";
  std::array<UString, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<UString, 12> LongMonthNames{u"January", u"February", u"March",     u"April",
                                         u"May",     u"June",     u"July",      u"August",
                                         u"September", u"October", u"November", u"December"};
  // Invariant and Machine both give these same defaults.
  static FormatSettings Invariant() { return FormatSettings{}; }
  static FormatSettings Machine() { return FormatSettings{}; }
};
#endif

#if !__has_include("platform/Errors.h")
class Exception : public std::runtime_error {
 public:
  // Keeps the UTF-16 message and passes its UTF-8 form to std::runtime_error for what().
  explicit Exception(const UString& message) : std::runtime_error(ToUtf8(message)), Message(message) {}
  UString Message;
};
#endif

#if !__has_include("platform/NumberFormat.h")
// Characters up to the blank at either end are trimmed, the decimal separator becomes '.', and any
// other character outside digits, signs and exponent letters fails. With separator ',', " 1,5 "
// reads as 1.5. On failure value is left unchanged.
inline bool TryStrToFloat(UStringView s, double& value, const FormatSettings& fs) {
  std::string a;
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  for (size_t i = b; i < e; ++i) {
    char16_t c = s[i];
    if (c == fs.DecimalSeparator) a.push_back('.');
    else if (c == u'.') return false;
    else if (c < 128 && (IsAsciiDigit(c) || c == u'-' || c == u'+' || c == u'e' || c == u'E')) a.push_back(static_cast<char>(c));
    else return false;
  }
  if (a.empty()) return false;
  // std::from_chars takes no leading '+', so one is skipped; a second one fails.
  size_t start = (a[0] == '+') ? 1 : 0;
  if (start < a.size() && (a[start] == '+')) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(a.data() + start, a.data() + a.size(), v);
  // The whole text must be read, and overflow or a non-finite value fails.
  if (ec != std::errc() || p != a.data() + a.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}
#endif

#if !__has_include("platform/DateTime.h")
inline bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
inline bool TryEncodeDate(int y, int m, int d, double& out) {
  static const int days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  // Checks the year range 1..9999 and each month's length, with February at 29 in leap years.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days[IsLeapYear(y)][m - 1]) return false;
  for (int i = 0; i < m - 1; ++i) d += days[IsLeapYear(y)][i];
  int yy = y - 1;
  // Gives whole days from 1899-12-30: for that date yy = 1898, the days before the year come to
  // 693230, and d = 364, which gives 0.
  out = yy * 365 + yy / 4 - yy / 100 + yy / 400 + d - 693594;
  return true;
}
inline void DecodeDate(double dt, int& y, int& m, int& d) {
  long long n = static_cast<long long>(std::floor(dt)) + 693594;  // days since 0001-01-01 minus 1
  y = 1;
  while (true) {
    int len = IsLeapYear(y) ? 366 : 365;
    if (n < len) break;
    n -= len;
    ++y;
  }
  static const int days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  m = 1;
  // Whole months are taken off the days left in the year, and what remains gives the day of the
  // month.
  while (n >= days[IsLeapYear(y)][m - 1]) {
    n -= days[IsLeapYear(y)][m - 1];
    ++m;
  }
  d = static_cast<int>(n) + 1;
}
#endif

}  // namespace kestrow
