/*
 * Converts doubles to text and back using the separators and currency settings of a
 * FormatSettings. ToDecimal rounds a value to a string of significant digits and a decimal
 * exponent by way of std::to_chars. The General, Exponent, Fixed/Number and Currency renderers,
 * and the pattern renderer behind FormatFloat, lay those digits out. FormatFloat picks a section
 * of the pattern by the value's sign, ScanSection measures that section's placeholders, and
 * RenderSection walks the section again to write digits, literals and exponent. FormatTwoDecimals
 * writes cents worked out from the double's bits, and TryStrToFloat parses text through
 * std::from_chars.
 */
#include "platform/NumberFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrow {

namespace {

// |value| = 0.digits x 10^exponent; digits holds no leading or trailing
// zeros and is empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  // For example, 123.45 is held as digits "12345" with exponent 3, and 0.00123 as "123" with
  // exponent -2.
  int exponent = 0;
};

// Scientific text of a (> 0) with count significant digits: the digits and the
// exponent X of d.ddd x 10^X.
void Scientific(double a, int count, std::string& digits, int& exponent) {
  // Enough for any call here: precision is capped at 40, so total is at most 40 + 20 + 308 digits,
  // plus the point and the exponent.
  char buf[512];
  // A precision of count - 1 after the point gives count significant digits. For example, 1234.5
  // with count 3 is "1.23e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, count - 1);
  digits.clear();
  const char* p = buf;
  // Only digits are kept and the point is skipped, so "1.23e+03" gives "123".
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  exponent = 0;
  // Skips the 'e' and a '+'. A '-' is left for from_chars, which reads it as a negative exponent.
  if (p < res.ptr) {
    ++p;
    if (*p == '+') ++p;
    std::from_chars(p, res.ptr, exponent);
  }
}

// Rounds |x| to at most precision significant digits and at most decimals
// digits after the point, half away from zero. The sign is kept also when the
// result is zero.
Decimal ToDecimal(double x, int precision, long long decimals) {
  Decimal d;
  precision = std::min(precision, 40);  // keeps every conversion inside its buffer
  // -0.0 is not marked negative, but a nonzero value that rounds to zero keeps its sign.
  d.negative = std::signbit(x) && x != 0;
  double a = std::fabs(x);
  if (a == 0 || !std::isfinite(a)) return d;
  std::string probe;
  int x10 = 0;
  // Seventeen digits are enough to find the decade x10 of the leading digit.
  Scientific(a, 17, probe, x10);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // keep is x10 + 1 integer digits plus decimals, capped by precision. For 123.456 with decimals
    // 2, keep = min(15, 2+1+2) = 5. For 0.0004 with decimals 2, keep = -1, which means zero.
    long long keep = std::min<long long>(precision, static_cast<long long>(x10) + 1 + decimals);
    if (keep < 0) return d;
    int k = static_cast<int>(keep);
    // Twenty digits beyond the kept ones decide the rounding exactly for
    // values of ordinary size; large integers get all their digits.
    int total = k + 20 + (x10 > 15 ? x10 : 0);
    std::string all;
    int x2 = 0;
    Scientific(a, total, all, x2);
    // The 17-digit probe can round up into the next decade while the longer rendering does not. In
    // that case keep is worked out again with the true decade, on this pass only.
    if (x2 != x10 && attempt == 0) {
      x10 = x2;  // the probe carried into another decade; count again
      continue;
    }
    // all holds at least k + 20 digits, so all[k] exists.
    std::string kept = all.substr(0, static_cast<size_t>(k));
    int exponent = x2 + 1;
    // Rounds half away from zero on the first dropped digit and carries through nines. For
    // example, "199" followed by 7 becomes "200". "999" followed by 5 becomes "1000" with the
    // exponent one higher, and the zeros are stripped below.
    if (all[static_cast<size_t>(k)] >= '5') {
      int i = k - 1;
      while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<size_t>(i)];
      } else {
        kept.insert(kept.begin(), '1');
        ++exponent;
      }
    }
    while (!kept.empty() && kept.back() == '0') kept.pop_back();
    // keep 0 with a next digit below 5, such as 0.004 at two decimals, leaves no digit. 0.006
    // gives "1" with exponent -1, which is 0.01.
    if (kept.empty()) return d;
    d.digits = std::move(kept);
    d.exponent = exponent;
    return d;
  }
  return d;
}

// Widens each byte to one UTF-16 unit, which is enough for the ASCII digits passed here.
UString Ascii(const std::string& s) { return UString(s.begin(), s.end()); }

UString NonFinite(double v) {
  if (std::isnan(v)) return u"NAN";
  return v > 0 ? u"INF" : u"-INF";
}

// Integer and fraction digits of a fixed rendering.
void SplitFixed(const Decimal& d, std::string& intPart, std::string& fracPart) {
  // With digits "12345": exponent 3 gives "123" and "45", exponent -2 gives "" and "0012345", and
  // exponent 7 gives "1234500" and "".
  intPart.clear();
  fracPart.clear();
  if (d.digits.empty()) return;
  if (d.exponent <= 0) {
    fracPart.assign(static_cast<size_t>(-d.exponent), '0');
    fracPart += d.digits;
  } else {
    size_t e = static_cast<size_t>(d.exponent);
    if (d.digits.size() <= e) {
      intPart = d.digits;
      intPart.append(e - d.digits.size(), '0');
    } else {
      intPart = d.digits.substr(0, e);
      fracPart = d.digits.substr(e);
    }
  }
}

// A separator follows each digit that has a nonzero multiple of three digits after it, so
// "1234567" becomes "1,234,567". A thousands value of 0 means no grouping.
void AppendGrouped(UString& out, const std::string& intPart, char16_t thousands) {
  size_t n = intPart.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<char16_t>(intPart[i]));
    size_t left = n - 1 - i;
    if (thousands != 0 && left > 0 && left % 3 == 0) out.push_back(thousands);
  }
}

// Pads the magnitude to minDigits, so 5 with 3 gives "005". The caller writes any sign.
UString ExponentDigits(int exponent, int minDigits) {
  std::string e = std::to_string(std::abs(exponent));
  if (static_cast<int>(e.size()) < minDigits) e.insert(0, static_cast<size_t>(minDigits) - e.size(), '0');
  return Ascii(e);
}

// Writes no sign; callers add it. ToDecimal has already rounded to at most decimals places, so the
// resize only pads with zeros: digits "15" with exponent 1 and decimals 3 give "1.500".
UString FixedText(const Decimal& d, int decimals, char16_t thousands, const FormatSettings& fs) {
  std::string intPart, fracPart;
  SplitFixed(d, intPart, fracPart);
  if (intPart.empty()) intPart.assign(1, '0');
  fracPart.resize(static_cast<size_t>(decimals), '0');
  UString out;
  AppendGrouped(out, intPart, thousands);
  if (decimals > 0) {
    out.push_back(fs.DecimalSeparator);
    out += Ascii(fracPart);
  }
  return out;
}

UString GeneralText(double value, int precision, int digits, const FormatSettings& fs) {
  // A decimals bound of 100000 leaves precision as the only limit on rounding.
  Decimal d = ToDecimal(value, precision, 100000);
  if (d.digits.empty()) return u"0";
  UString out;
  if (d.negative) out.push_back(u'-');
  int e = d.exponent;
  // Fixed notation applies while the decade lies in [-3, precision]. For example, 0.0001234
  // (exponent -3) is "0.0001234", 0.00001234 is "1.234E-5", and 1e15 at precision 15 (exponent 16)
  // is "1E15".
  if (e >= -3 && e <= precision) {
    std::string intPart, fracPart;
    SplitFixed(d, intPart, fracPart);
    out += intPart.empty() ? u"0" : Ascii(intPart);
    if (!fracPart.empty()) {
      out.push_back(fs.DecimalSeparator);
      out += Ascii(fracPart);
    }
    return out;
  }
  out.push_back(static_cast<char16_t>(d.digits[0]));
  if (d.digits.size() > 1) {
    out.push_back(fs.DecimalSeparator);
    out += Ascii(d.digits.substr(1));
  }
  out.push_back(u'E');
  if (e - 1 < 0) out.push_back(u'-');
  // Positive exponents get no sign. Padding applies only when digits is 4 or less.
  out += ExponentDigits(e - 1, digits <= 4 ? digits : 0);
  return out;
}

UString ExponentText(double value, int precision, int digits, const FormatSettings& fs) {
  // For 1234.5 with precision 3 and digits 2, the digits are "123" with exponent 4, giving
  // "1.23E+03". Zero gives zeros and exponent 0: "0.00E+00".
  Decimal d = ToDecimal(value, precision, 100000);
  std::string mantissa = d.digits;
  mantissa.resize(static_cast<size_t>(precision), '0');
  int e = d.digits.empty() ? 0 : d.exponent - 1;
  UString out;
  if (d.negative) out.push_back(u'-');
  out.push_back(static_cast<char16_t>(mantissa[0]));
  if (precision > 1) {
    out.push_back(fs.DecimalSeparator);
    out += Ascii(mantissa.substr(1));
  }
  out.push_back(u'E');
  out.push_back(e < 0 ? u'-' : u'+');
  out += ExponentDigits(e, std::min(digits, 4));
  return out;
}

UString CurrencyText(double value, int precision, int digits, const FormatSettings& fs) {
  // Here digits is the number of decimals. The amount is written unsigned, and the format codes
  // place the symbol and the sign. Codes outside the listed cases fall to the defaults.
  Decimal d = ToDecimal(value, precision, digits);
  UString amount = FixedText(d, digits, fs.ThousandSeparator, fs);
  const UString& c = fs.CurrencyString;
  if (!d.negative) {
    switch (fs.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + u" " + amount;
      case 3: return amount + u" " + c;
      default: return c + amount;
    }
  }
  switch (fs.NegCurrFormat) {
    // For example, "$" and "5.00" give "($5.00)".
    case 0: return u"(" + c + amount + u")";
    case 1: return u"-" + c + amount;
    case 2: return c + u"-" + amount;
    case 3: return c + amount + u"-";
    case 4: return u"(" + amount + c + u")";
    case 5: return u"-" + amount + c;
    case 6: return amount + u"-" + c;
    case 7: return amount + c + u"-";
    case 8: return u"-" + amount + u" " + c;
    case 9: return u"-" + c + u" " + amount;
    case 10: return amount + u" " + c + u"-";
    case 11: return c + u" " + amount + u"-";
    case 12: return c + u" -" + amount;
    case 13: return amount + u"- " + c;
    case 14: return u"(" + c + u" " + amount + u")";
    case 15: return u"(" + amount + u" " + c + u")";
    default: return u"-" + c + amount;
  }
}

// ---- FormatFloat ----------------------------------------------------------

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// A semicolon inside quotes does not split a section. There is always at least one section, even
// for a pattern with no semicolon.
std::vector<UStringView> SplitSections(UStringView pattern) {
  std::vector<UStringView> sections;
  size_t start = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == u';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

bool IsExponentAt(UStringView s, size_t i) {
  // A plain E or e without a sign right after it is a literal.
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

struct SectionLayout {
  int intCount = 0;   // digit placeholders before the point
  int intMin = 0;     // from the first "0" to the point
  int fracCount = 0;  // placeholders after the point
  int fracMin = 0;    // up to the last "0" after the point
  bool thousands = false;
  bool scientific = false;
  int expDigits = 0;
};

// For "#,##0.0#" this gives intCount 4, intMin 1, fracCount 2, fracMin 1 and thousands. An
// unterminated quote ends the scan.
SectionLayout ScanSection(UStringView s) {
  SectionLayout L;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsQuote(c)) {
      size_t end = s.find(c, i + 1);
      if (end == UStringView::npos) break;
      i = end;
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++L.fracCount;
        if (c == u'0') L.fracMin = L.fracCount;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = L.intCount;
        ++L.intCount;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      L.thousands = true;  // wherever it stands
    } else if (IsExponentAt(s, i)) {
      L.scientific = true;
      size_t j = i + 2;
      while (j < s.size() && s[j] == u'0') ++j;
      // Counts the zeros after "E+", so "E+00" gives 2, capped at 4.
      L.expDigits = std::min(static_cast<int>(j - i - 2), 4);
      // Placeholders after the exponent are not counted as digits of the number.
      break;
    }
  }
  L.intMin = firstZero < 0 ? 0 : L.intCount - firstZero;
  return L;
}

UString RenderSection(UStringView s, double value, bool writeSign, const FormatSettings& fs) {
  SectionLayout L = ScanSection(s);
  std::string intPart, fracPart;
  int exp10 = 0;
  if (L.scientific) {
    // Every placeholder is a significant digit, between 1 and 17 of them.
    int significant = std::clamp(L.intCount + L.fracCount, 1, 17);
    Decimal d = ToDecimal(value, significant, 100000);
    if (d.digits.empty()) {
      // Zero is written as intMin zeros, or as one zero when there is any integer placeholder.
      intPart = std::string(static_cast<size_t>(std::max(L.intMin, L.intCount > 0 ? 1 : 0)), '0');
    } else {
      size_t n = static_cast<size_t>(L.intCount);
      intPart = d.digits.substr(0, std::min(n, d.digits.size()));
      intPart.resize(n, '0');
      if (d.digits.size() > n) fracPart = d.digits.substr(n);
      // The first intCount digits become the integer part, and the exponent shifts to match. For
      // 1234.5 with "0.00E+00", the digits are "123" with exponent 4, giving "1", "23" and exp10
      // 3, which is "1.23E+03".
      exp10 = d.exponent - L.intCount;
    }
  } else {
    // Fifteen significant digits, rounded to as many decimals as the section has placeholders
    // after the point.
    Decimal d = ToDecimal(value, 15, L.fracCount);
    // More than 18 integer digits: the general format instead of a long row
    // of zeros.
    if (d.exponent > 18) return FloatToStr(value, fs);
    SplitFixed(d, intPart, fracPart);
  }
  // Trailing zeros are trimmed only down to fracMin. 2.5 gives "2.5" with "0.0##" and "2.500" with
  // "0.000".
  while (!fracPart.empty() && static_cast<int>(fracPart.size()) > L.fracMin && fracPart.back() == '0')
    fracPart.pop_back();
  if (static_cast<int>(fracPart.size()) < L.fracMin) fracPart.resize(static_cast<size_t>(L.fracMin), '0');
  // Pads to intMin, so 0.5 with "00.0" gives "00.5".
  if (static_cast<int>(intPart.size()) < L.intMin)
    intPart.insert(0, static_cast<size_t>(L.intMin) - intPart.size(), '0');

  char16_t sep = L.thousands ? fs.ThousandSeparator : char16_t(0);
  const int n = static_cast<int>(intPart.size());
  const int P = L.intCount;
  // n integer digits fill P placeholders. The first placeholder writes every surplus digit (t = 0
  // .. n - P), and each later one writes the digit t = intPos - (P - n) if t is not negative.
  // 12345 with "#0" gives "1234" and then "5". 7 with "#0" writes nothing at the first placeholder
  // and then "7".
  auto putIntDigit = [&](UString& out, int t) {
    out.push_back(static_cast<char16_t>(intPart[static_cast<size_t>(t)]));
    int left = n - 1 - t;
    // Grouping counts the digits still to come, so separators land every third place wherever the
    // comma stood.
    if (sep != 0 && left > 0 && left % 3 == 0) out.push_back(sep);
  };

  UString out;
  // The sign goes right before the number: "$-5.00" for "$0.00".
  bool signPending = writeSign;
  auto putSign = [&] {
    if (signPending) out.push_back(u'-');
    signPending = false;
  };
  bool afterPoint = false;
  bool afterExp = false;
  int intPos = 0;
  size_t fracPos = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsQuote(c)) {
      size_t end = s.find(c, i + 1);
      if (end == UStringView::npos) end = s.size();
      // The quotes themselves are not written. An unterminated quote runs to the end of the
      // section.
      out.append(s.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (!afterExp && (c == u'0' || c == u'#')) {
      putSign();
      if (!afterPoint) {
        if (intPos == 0) {
          for (int t = 0; t <= n - P; ++t) putIntDigit(out, t);
        } else {
          int t = intPos - (P - n);
          if (t >= 0) putIntDigit(out, t);
        }
        ++intPos;
      } else {
        // Placeholders past the trimmed fraction write nothing.
        if (fracPos < fracPart.size()) out.push_back(static_cast<char16_t>(fracPart[fracPos]));
        ++fracPos;
      }
      continue;
    }
    if (!afterExp && c == u'.') {
      if (!afterPoint) {
        afterPoint = true;
        putSign();
        // With no integer placeholders, the integer digits go just before the point.
        if (P == 0)
          for (int t = 0; t < n; ++t) putIntDigit(out, t);
        // The separator is written only when fraction digits follow, so "0.##" with 3 gives "3".
        if (!fracPart.empty()) out.push_back(fs.DecimalSeparator);
      }
      continue;
    }
    // The comma itself is dropped; putIntDigit does the grouping.
    if (!afterExp && c == u',') continue;
    if (!afterExp && L.scientific && IsExponentAt(s, i)) {
      afterExp = true;
      if (!afterPoint && P == 0)
        for (int t = 0; t < n; ++t) putIntDigit(out, t);
      out.push_back(c);
      // The pattern's '+' asks for a sign on non-negative exponents. After the sign and the
      // exponent's zeros are skipped, --i makes up for the loop's ++i.
      if (exp10 < 0)
        out.push_back(u'-');
      else if (s[i + 1] == u'+')
        out.push_back(u'+');
      out += ExponentDigits(exp10, L.expDigits);
      i += 2;
      while (i < s.size() && s[i] == u'0') ++i;
      --i;
      continue;
    }
    out.push_back(c);
  }
  if (!afterPoint && !afterExp && P == 0 && (L.intCount + L.fracCount) > 0)
    for (int t = 0; t < n; ++t) putIntDigit(out, t);
  if (signPending) out.insert(out.begin(), u'-');  // a section without placeholders
  return out;
}

}  // namespace

UString FloatToStr(double value, const FormatSettings& settings) {
  // General format with 15 digits and no exponent padding.
  return FloatToStrF(value, FloatFormat::General, 15, 0, settings);
}

UString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  // Keeps precision within 1..17 and digits within 0..18.
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);
  switch (format) {
    case FloatFormat::General:
      return GeneralText(value, precision, digits, settings);
    case FloatFormat::Exponent:
      return ExponentText(value, precision, digits, settings);
    case FloatFormat::Fixed:
    case FloatFormat::Number: {
      Decimal d = ToDecimal(value, precision, digits);
      // A value with more integer digits than precision falls back to General, so 1e20 at
      // precision 15 gives "1E20".
      if (d.exponent > precision) return GeneralText(value, precision, 0, settings);
      UString out = d.negative ? u"-" : u"";
      out += FixedText(d, digits, format == FloatFormat::Number ? settings.ThousandSeparator : char16_t(0),
                       settings);
      return out;
    }
    case FloatFormat::Currency:
      return CurrencyText(value, precision, digits, settings);
  }
  // Reached only for a format value outside the enumerators.
  return GeneralText(value, precision, digits, settings);
}

UString FormatFloat(UStringView pattern, double value, const FormatSettings& settings) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (pattern.empty()) return FloatToStr(value, settings);
  std::vector<UStringView> sections = SplitSections(pattern);
  size_t index = 0;
  // Zero takes the third section and a negative value the second, when those are present and not
  // empty. Otherwise the first is used. Only the first section gets a '-' written for a negative
  // value: "0.00;(0.00)" with -1.5 gives "(1.50)".
  if (value == 0) {
    if (sections.size() >= 3 && !sections[2].empty()) index = 2;
  } else if (value < 0) {
    if (sections.size() >= 2 && !sections[1].empty()) index = 1;
  }
  // An empty first section means the general format.
  if (sections[index].empty()) return FloatToStr(value, settings);
  bool writeSign = value < 0 && index == 0;
  return RenderSection(sections[index], value, writeSign, settings);
}

// Returns the count of units written, or 0 for |value| of at least 1e13 or NaN. out needs room for
// a sign, the whole digits, the separator and two decimals.
size_t FormatTwoDecimals(double value, char16_t decimalSeparator, char16_t* out) {
  const double a = std::fabs(value);
  if (!(a < 1e13)) return 0;  // NaN and infinities too
  // a = mantissa x 2^-shift exactly; the cents are a x 100 rounded half away
  // from zero, worked out in integers so that no rounding of a product or a
  // decimal conversion can creep in.
  // Read from the bits: a = mantissa x 2^(biased - 1075) for a normal a;
  // zero and subnormals are far below half a cent.
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);  // a is not negative
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - biased;  // at least 9: a < 10^13 < 2^44
  uint64_t cents = 0;
  // For 0.125, which is 2^52 x 2^-55, scaled is 100 x 2^52, giving cents 12 with rest 2^54. That
  // is exactly half of 2^55, so cents becomes 13 and the text is "0.13".
  if (biased != 0 && shift <= 60) {
    const uint64_t scaled = mantissa * 100;  // below 2^60
    cents = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
    if (rest >= uint64_t{1} << (shift - 1)) ++cents;
  }  // else a x 100 is below 2^60 / 2^61: under half a cent
  char16_t digits[kTwoDecimalsRoom];
  size_t n = 0;
  // The whole digits are gathered lowest first and copied out in reverse.
  uint64_t whole = cents / 100;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  size_t size = 0;
  // The sign follows value, not cents, so -0.004 is written "-0.00".
  if (value < 0) out[size++] = u'-';
  while (n > 0) out[size++] = digits[--n];
  out[size++] = decimalSeparator;
  out[size++] = static_cast<char16_t>(u'0' + cents / 10 % 10);
  out[size++] = static_cast<char16_t>(u'0' + cents % 10);
  return size;
}

bool TryStrToFloat(UStringView text, double& value, const FormatSettings& settings) {
  // Only spaces are trimmed. The rest must be a sign, digits with at most one
  // settings.DecimalSeparator, and an optional exponent with a sign. value is left unchanged on
  // failure.
  size_t i = 0, end = text.size();
  while (i < end && text[i] == u' ') ++i;
  while (end > i && text[end - 1] == u' ') --end;
  // Most texts read are short, or stop being a number within a few
  // characters: the digits' copy grows as they are read, so a long text
  // that is no number costs no copy of its length.
  std::string ascii;
  ascii.reserve(std::min<size_t>(end - i + 2, 64));
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // For the range check: the decimal magnitude of the leading digit.
  bool seenNonZero = false;
  long long leadingIntDigits = 0;  // integer digits from the first non-zero one
  long long fractionZeros = 0;     // zeros after the point before the first non-zero digit
  size_t mantissaDigits = 0;
  bool point = false;
  for (; i < end; ++i) {
    char16_t c = text[i];
    if (IsAsciiDigit(c)) {
      ++mantissaDigits;
      if (c != u'0') seenNonZero = true;
      if (!point && seenNonZero) ++leadingIntDigits;
      // "0.00012" gives leadingIntDigits 0 and fractionZeros 3, so its magnitude is -3 plus the
      // exponent.
      if (point && !seenNonZero) ++fractionZeros;
      ascii.push_back(static_cast<char>(c));
    } else if (c == settings.DecimalSeparator && !point) {
      point = true;
      ascii.push_back('.');
    } else {
      break;
    }
  }
  // A text with no digit, such as "." or "e5", is rejected.
  if (mantissaDigits == 0) return false;
  long long exponent = 0;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ascii.push_back('e');
    ++i;
    bool negExp = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
      negExp = text[i] == u'-';
      if (negExp) ascii.push_back('-');
      ++i;
    }
    size_t expDigits = 0;
    for (; i < end && IsAsciiDigit(text[i]); ++i) {
      ++expDigits;
      ascii.push_back(static_cast<char>(text[i]));
      // Stops growing at 10^9 so it cannot overflow, while every digit is still copied for
      // from_chars.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - u'0');
    }
    if (expDigits == 0) return false;
    if (negExp) exponent = -exponent;
  }
  if (i != end) return false;
  double result = 0;
  auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result, std::chars_format::general);
  if (res.ptr != ascii.data() + ascii.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // "1e400" has magnitude 1 + 400, which is over the range and fails. "1e-400" has magnitude 1 -
    // 400 and becomes 0.
    long long magnitude = (leadingIntDigits > 0 ? leadingIntDigits : -fractionZeros) + exponent;
    if (seenNonZero && magnitude > 0) return false;  // beyond the double range
    result = 0;                                      // below it
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(result)) return false;
  // The sign is applied here, not parsed by from_chars, so "-0" gives -0.0.
  value = negative ? -result : result;
  return true;
}

double StrToFloat(UStringView text, const FormatSettings& settings) {
  double value = 0;
  if (!TryStrToFloat(text, value, settings))
    throw EConvertError(u"'" + QuotedStart(text) + u"' is not a valid floating point value");
  return value;
}

}  // namespace kestrow
