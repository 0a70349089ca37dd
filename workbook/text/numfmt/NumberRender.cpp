#include "workbook/text/numfmt/NumberRender.h"

#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/FormatSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace kestrow {

namespace {

// Fractions render their parts through the same number step; a part that is
// itself a fraction ("?/?/?") nests once more. Past this depth the rest is
// rendered as a plain number part, so a hostile format cannot recurse
// without end.
constexpr int kMaxFractionDepth = 4;

const FormatSettings& MachineSettings() { return TDazaDudFormatSettings::Current().Format(); }

// |value| = 0.digits x 10^exponent, digits without leading or trailing
// zeros; empty digits is zero.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
  bool IsZero() const { return digits.empty(); }
};

void StripTrailingZeros(DecimalDigits& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// Rounds the digits to keep digits, half away from zero.
void RoundToDigits(DecimalDigits& d, long long keep) {
  if (keep >= static_cast<long long>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    long long i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  StripTrailingZeros(d);
}

// The digits and the power of ten of a scientific text "d.ddde+xx", into a
// buffer of at least 48 characters; answers the count of digits.
size_t ReadScientific(const char* text, const char* end, char* digits, int& exponent) {
  size_t n = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < 48) digits[n++] = *p;
  int x10 = 0;
  if (p < end) {
    ++p;
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, x10);
  }
  exponent = x10 + 1;
  return n;
}

// Rounds n digits to 15, half away from zero on the digits given; answers
// the count kept, trailing zeros dropped, with the exponent carried.
size_t RoundDigitsTo15(char* digits, size_t n, int& exponent) {
  if (n > 15) {
    const bool up = digits[15] >= '5';
    n = 15;
    if (up) {
      size_t i = n;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) {
        ++digits[i - 1];
      } else {
        digits[0] = '1';
        std::fill(digits + 1, digits + n, '0');
        ++exponent;
      }
    }
  }
  while (n > 0 && digits[n - 1] == '0') --n;
  return n;
}

// The 15-significant-digit decimal form of a finite a >= 0, rounded half away
// from zero on the exact binary value: the digits a spreadsheet shows, so
// 1.005 (stored as 1.00499999999999989...) is 1.00500000000000.
DecimalDigits Decimal15(double a) {
  DecimalDigits d;
  if (a == 0) return d;
  char buf[96];
  char digits[48];
  int exponent = 0;
  size_t n = 0;
  // Amounts mostly have a few decimals: when a times 10^k rounds to a whole
  // N below 10^15, a lies within one part in 2^53 of N / 10^k, a point of
  // the 15-digit grid whose neighbours are more than ten times as far away;
  // so N / 10^k is the rounded form. (Powers of ten up to 10^22 are exact.)
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (std::isnormal(a)) {
    for (int k = 0; k < 16; ++k) {
      const double y = a * kPowers[k];
      if (y >= 1e15) break;
      if (y >= 1 && y == std::floor(y)) {
        auto whole = static_cast<uint64_t>(y);
        const std::to_chars_result res = std::to_chars(digits, digits + sizeof digits, whole);
        n = static_cast<size_t>(res.ptr - digits);
        exponent = static_cast<int>(n) - k;
        while (n > 0 && digits[n - 1] == '0') --n;
        d.digits.assign(digits, n);
        d.exponent = exponent;
        return d;
      }
    }
  }
  // The shortest text S that reads back as a lies, like the exact value A,
  // inside a's rounding interval. Rounding S and A to 15 digits differs only
  // when a tie of the fifteenth digit (a 16-digit number ending in 5) lies
  // between them or on one of them. With 15 digits or fewer S is its own
  // rounded form. With 17 no 16-digit number lies in the interval at all,
  // or S would be that one. With 16 a tie other than S itself would be
  // closer to A than S, which the shortest form never allows; so only S
  // ending in 5 needs the exact value. Not so for subnormal values, which
  // carry fewer bits.
  if (std::isnormal(a)) {
    const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    n = ReadScientific(buf, res.ptr, digits, exponent);
    if (n <= 15 || n == 17 || (n == 16 && digits[15] != '5')) {
      n = RoundDigitsTo15(digits, n, exponent);
      d.digits.assign(digits, n);
      d.exponent = n == 0 ? 0 : exponent;
      return d;
    }
  }
  // Forty digits beyond the first decide a tie at the fifteenth exactly for
  // every double.
  const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 40);
  n = ReadScientific(buf, res.ptr, digits, exponent);
  n = RoundDigitsTo15(digits, n, exponent);
  d.digits.assign(digits, n);
  d.exponent = n == 0 ? 0 : exponent;
  return d;
}

// Rounds to the given number of decimals, half away from zero.
void RoundAtDecimals(DecimalDigits& d, long long decimals) {
  if (d.IsZero()) return;
  RoundToDigits(d, static_cast<long long>(d.exponent) + decimals);
}

// The digit at the power 10^p, and whether the number has one there: above
// the point when it reaches that power, below it unless the digit is one of
// the trailing zeros.
bool GetDigit(const DecimalDigits& d, int p, char16_t& digit) {
  digit = u'0';
  if (d.IsZero()) return false;
  long long j = static_cast<long long>(d.exponent) - 1 - p;
  long long n = static_cast<long long>(d.digits.size());
  if (p >= 0) {
    if (j < 0) return false;
    if (j < n) digit = static_cast<char16_t>(d.digits[static_cast<size_t>(j)]);
    return true;
  }
  if (j >= n) return false;
  if (j >= 0) digit = static_cast<char16_t>(d.digits[static_cast<size_t>(j)]);
  return true;
}

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool OnlySpaces(const UString& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != u' ') return false;
  return true;
}

// How many characters a literal character takes at index: two for a
// surrogate pair.
int CharWidth(UStringView s, int index) { return CharUtils::IsSurrogatePair(s, index) ? 2 : 1; }

// For each position of section, whether a number scan starting there finds a
// digit placeholder. The walk asks at every pass; scanning the rest of the
// section each time would make a long section of literals quadratic. The
// states follow the scan: bit 1 a "/" was met, bit 2 a fixed denominator was
// read, bit 4 the scan is in the exponent.
std::vector<bool> PlaceholdersAhead(UStringView section) {
  const int n = Length(section);
  std::vector<std::array<bool, 8>> ahead(static_cast<size_t>(n) + 1);
  auto at = [&](int j, int state) { return j < n && ahead[static_cast<size_t>(j)][static_cast<size_t>(state)]; };
  auto skipOne = [&](int i) { return i + 1 < n ? i + 1 + CharWidth(section, i + 1) : i + 1; };
  for (int i = n - 1; i >= 0; --i) {
    const char16_t c = section[static_cast<size_t>(i)];
    for (int s = 0; s < 8; ++s) {
      bool found = false;
      if (c == u'[' && i < n - 3 && section[static_cast<size_t>(i) + 1] == u'$') {
        int end = i + 2;
        while (end < n && section[static_cast<size_t>(end)] != u'-' && section[static_cast<size_t>(end)] != u']') ++end;
        int next = n;
        if (end < n && section[static_cast<size_t>(end)] == u']') {
          next = end + 1;
        } else if (end < n) {
          size_t close = section.find(u']', static_cast<size_t>(end) + 1);
          next = close == UStringView::npos ? n : static_cast<int>(close) + 1;
        }
        found = at(next, s);
      } else if (c >= u'1' && c <= u'9' && (s & 1) && !(s & 2)) {
        int j = i;
        while (j < n && j - i < 15 && IsAsciiDigit(section[static_cast<size_t>(j)])) ++j;
        found = at(j, s | 2);
      } else {
        switch (c) {
          case u'0':
          case u'#':
          case u'?':
            found = true;
            break;
          case u'"': {
            size_t close = section.find(u'"', static_cast<size_t>(i) + 1);
            found = close != UStringView::npos && at(static_cast<int>(close) + 1, s);
            break;
          }
          case u'\\':
          case u'*':
          case u'_':
            found = at(skipOne(i), s);
            break;
          case u'E':
          case u'e':
            found = (i == n - 1 || (s & 4)) ? at(i + 1, s) : at(i + 2, s | 4);
            break;
          case u'/':
            found = at(i + 1, s | 1);
            break;
          default:
            found = at(i + 1, s);
        }
      }
      ahead[static_cast<size_t>(i)][static_cast<size_t>(s)] = found;
    }
  }
  std::vector<bool> result(static_cast<size_t>(n) + 1, false);
  for (int i = 0; i < n; ++i) result[static_cast<size_t>(i)] = ahead[static_cast<size_t>(i)][0];
  return result;
}

// FloatToStr(x) appended to out, through the short road when it applies.
void AppendFloatToStr(double x, const FormatSettings& settings, UString& out) {
  const size_t before = out.size();
  if (std::isfinite(x)) {
    if (x < 0) out += u'-';
    if (AppendGeneral15(std::fabs(x), settings.DecimalSeparator, out)) return;
    out.resize(before);
  }
  out += FloatToStr(x, settings);
}

// The number part of a section as the scanner leaves it.
struct NumberTemplate {
  UString text;
  TDigitCollection mantissa;
  TDigitCollection exponent;
  std::vector<int> separators;  // template length at each ","
  int exponentPosition = -1;
  bool noPlus = false;
  int percentSigns = 0;  // each "%" multiplies by 100
  TAdaptativeFormats adaptive;
};

class NumberPart {
 public:
  NumberPart(const TNumberFormatHooks& hooks, TNumberRenderContext& ctx) : FHooks(hooks), FCtx(ctx) {}

  // The number step of the walk over section from position; see the sign
  // rule for the zero flag.
  void CheckNumber(UStringView section, double value, int& position, UString& out, TAdaptativeFormats& adaptive,
                   bool denominator, bool& zeroFlag, int depth);
  // The number part of section from position as a template; false when it
  // holds no digit placeholder.
  bool ScanFormat(UStringView section, int position, NumberTemplate& t, TFraction& fraction);
  // The digits of m (|value| scaled by its percent signs) put into the
  // template t, which is used up, and appended to out.
  static void RenderDecimal(NumberTemplate& t, double m, double value, char16_t thousandSeparator, UString& out,
                            TAdaptativeFormats& adaptive, bool denominator, bool& zeroFlag);

 private:
  void ParseFixedDen(UStringView section, int& i, TFraction& fraction);
  void RenderFraction(TFraction& fraction, double m, UString& out, TAdaptativeFormats& adaptive, bool& zeroFlag,
                      int depth);
  static void ReplaceDigits(NumberTemplate& t, const TDigitCollection& digits, const DecimalDigits& number,
                            char16_t groupSeparator, bool showAll, bool denominator);

  const TNumberFormatHooks& FHooks;
  TNumberRenderContext& FCtx;
};

void NumberPart::CheckNumber(UStringView section, double value, int& position, UString& out,
                             TAdaptativeFormats& adaptive, bool denominator, bool& zeroFlag, int depth) {
  const int n = Length(section);
  if (position >= n) {
    zeroFlag = false;
    return;
  }
  NumberTemplate t;
  TFraction fraction(section, position);
  if (!ScanFormat(section, position, t, fraction)) {
    zeroFlag = true;
    return;
  }
  position = n;  // everything after the start of the number part belongs to it
  double m = std::fabs(value);
  for (int k = 0; k < t.percentSigns && std::isfinite(m); ++k) m *= 100;
  if (!std::isfinite(m)) {
    FCtx.NumError = true;
    return;
  }
  if (fraction.Get_HasDiv() && depth < kMaxFractionDepth) {
    RenderFraction(fraction, m, out, adaptive, zeroFlag, depth);
    return;
  }
  RenderDecimal(t, m, value, FCtx.Settings.Get().ThousandSeparator, out, adaptive, denominator, zeroFlag);
}

void NumberPart::ParseFixedDen(UStringView section, int& i, TFraction& fraction) {
  const int n = Length(section);
  int first = i;
  double value = 0;
  int count = 0;
  while (i < n && count < 15 && IsAsciiDigit(section[static_cast<size_t>(i)])) {
    value = value * 10 + (section[static_cast<size_t>(i)] - u'0');
    ++i;
    ++count;
  }
  fraction.SetFixedDen(value, first, i - 1);
}

bool NumberPart::ScanFormat(UStringView section, int position, NumberTemplate& t, TFraction& fraction) {
  const int n = Length(section);
  // A locale tag inside the number part changes only its own copy.
  TWorkingFormatSettings settings = FCtx.Settings;
  const char16_t decimalSeparator = FCtx.Settings.Get().DecimalSeparator;
  bool inExponent = false;
  int i = position;
  while (i < n) {
    char16_t c = section[static_cast<size_t>(i)];
    if (c == u'[' && TDzdNumberRenderer::CheckRegionalSettings(FHooks, section, settings, i, false, t.text)) continue;
    if (c >= u'1' && c <= u'9' && fraction.Get_HasDiv() && !fraction.Get_HasDen() && !fraction.Get_IsFixed()) {
      ParseFixedDen(section, i, fraction);
      continue;
    }
    TDigitCollection& digits = inExponent ? t.exponent : t.mantissa;
    switch (c) {
      case u'0':
      case u'#':
      case u'?':
        digits.Add(static_cast<uint32_t>(t.text.size()));
        if (fraction.Get_HasDiv())
          fraction.AddToDen(i);
        else
          fraction.AddToNum(i);
        t.text += c;
        ++i;
        break;
      case u'.':
        t.text += decimalSeparator;
        if (digits.IntegerCount < 0) {
          digits.IntegerCount = digits.Get_Count();
          digits.PointPosition = static_cast<int>(t.text.size()) - 1;
        }
        ++i;
        break;
      case u',':
        t.separators.push_back(static_cast<int>(t.text.size()));
        ++i;
        break;
      case u'%':
        ++t.percentSigns;
        t.text += u'%';
        ++i;
        break;
      case u'E':
      case u'e':
        if (i == n - 1) {
          ++i;  // a trailing "E" is dropped
        } else if (inExponent) {
          t.text += c;  // only the first "E" starts an exponent
          ++i;
        } else {
          t.exponentPosition = static_cast<int>(t.text.size());
          t.text += c;
          inExponent = true;
          // The sign after "E" is not copied: "-" asks for no "+".
          if (section[static_cast<size_t>(i) + 1] == u'-') t.noPlus = true;
          i += 2;
        }
        break;
      case u'/':
        t.text += u'/';
        fraction.DoDiv(i);
        ++i;
        break;
      case u'"': {
        size_t close = section.find(u'"', static_cast<size_t>(i) + 1);
        size_t end = close == UStringView::npos ? section.size() : close;
        t.text.append(section.substr(static_cast<size_t>(i) + 1, end - static_cast<size_t>(i) - 1));
        i = close == UStringView::npos ? n : static_cast<int>(close) + 1;
        break;
      }
      case u'\\':
        if (i + 1 < n) {
          int w = CharWidth(section, i + 1);
          t.text.append(section.substr(static_cast<size_t>(i) + 1, static_cast<size_t>(w)));
          i += 1 + w;
        } else {
          ++i;
        }
        break;
      case u'_':
        t.adaptive.AddSeparator(section, i + 1, static_cast<int>(t.text.size()));
        t.text += u' ';
        i += i + 1 < n ? 1 + CharWidth(section, i + 1) : 1;
        break;
      case u'*':
        if (i + 1 < n) {
          int w = CharWidth(section, i + 1);
          if (t.adaptive.FillPosition < 0) t.adaptive.FillPosition = static_cast<int>(t.text.size());
          t.text.append(section.substr(static_cast<size_t>(i) + 1, static_cast<size_t>(w)));
          i += 1 + w;
        } else {
          ++i;
        }
        break;
      default:
        t.text += c;
        ++i;
    }
  }
  const int length = static_cast<int>(t.text.size());
  if (t.mantissa.IntegerCount < 0) {
    t.mantissa.IntegerCount = t.mantissa.Get_Count();
    t.mantissa.PointPosition = t.exponentPosition >= 0 ? t.exponentPosition : length;
  }
  if (t.exponent.IntegerCount < 0) {
    t.exponent.IntegerCount = t.exponent.Get_Count();
    t.exponent.PointPosition = length;
  }
  return t.mantissa.Get_Count() > 0 || t.exponent.Get_Count() > 0;
}

void NumberPart::RenderFraction(TFraction& fraction, double m, UString& out, TAdaptativeFormats& adaptive,
                                bool& zeroFlag, int depth) {
  fraction.Calc(m);
  if (fraction.HasIntegerPart()) {
    size_t before = out.size();
    UString quot = fraction.Get_FormatQuot();
    int p = 0;
    CheckNumber(quot, fraction.IntegerPart(), p, out, adaptive, false, zeroFlag, depth + 1);
    if (m == 0 && OnlySpaces(out, before)) out += u'0';
  }
  size_t numberStart = out.size();
  UString num = fraction.Get_FormatNum();
  int p = 0;
  CheckNumber(num, fraction.Numerator(), p, out, adaptive, false, zeroFlag, depth + 1);
  if (!fraction.HasIntegerPart() && OnlySpaces(out, numberStart)) out += u'0';
  if (!OnlySpaces(out, numberStart)) {
    out += u'/';
    UString den = fraction.Get_FormatDen();
    p = 0;
    CheckNumber(den, fraction.Denominator(), p, out, adaptive, true, zeroFlag, depth + 1);
  }
  UString last = fraction.Get_FormatLast();
  if (!last.empty()) {
    // With a "#" in front and the value 0 only the literals show.
    UString rest = u"#" + last;
    p = 0;
    CheckNumber(rest, 0, p, out, adaptive, false, zeroFlag, depth + 1);
  }
}

void NumberPart::ReplaceDigits(NumberTemplate& t, const TDigitCollection& digits, const DecimalDigits& number,
                               char16_t groupSeparator, bool showAll, bool denominator) {
  // The template is written afresh in one pass: a placeholder becomes its
  // digit, a blank or nothing, a group separator follows the digits of
  // every third power, and the digits above the highest placeholder go in
  // front of it. Inserting and erasing in place would cost the template's
  // length per character, which a long template of padding and a number of
  // 300 digits turns into millions of steps per value.
  const int c = digits.IntegerCount;
  const int count = digits.Get_Count();
  const bool grouping = groupSeparator != 0;
  const UString& old = t.text;
  const int oldSize = static_cast<int>(old.size());
  const int at = c > 0 ? static_cast<int>(digits.Get_Item(0)) : digits.PointPosition;
  UString lead;
  if (at >= 0 && at <= oldSize) {
    char16_t digit = u'0';
    int top = c - 1;
    while (GetDigit(number, top + 1, digit)) ++top;
    for (int p = top; p >= c; --p) {
      GetDigit(number, p, digit);
      lead += digit;
      if (grouping && p > 0 && p % 3 == 0) lead += groupSeparator;
    }
  }
  UString out;
  out.reserve(old.size() + lead.size() + static_cast<size_t>(count) / 3 + 1);
  // Where each character of the template went, -1 for one removed: the
  // padding and fill record follows its characters.
  std::vector<int> moved(static_cast<size_t>(oldSize) + 1, -1);
  int k = 0;
  int blanks = 0;  // short denominators are padded on the right
  for (int q = 0; q <= oldSize; ++q) {
    if (q == at) out += lead;
    if (q == oldSize) {
      moved[static_cast<size_t>(q)] = static_cast<int>(out.size());
      break;
    }
    const char16_t ch = old[static_cast<size_t>(q)];
    if (k >= count || static_cast<int>(digits.Get_Item(k)) != q) {
      moved[static_cast<size_t>(q)] = static_cast<int>(out.size());
      out += ch;
      continue;
    }
    const int p = c - k - 1;
    ++k;
    char16_t digit = u'0';
    bool placed = true;
    if (GetDigit(number, p, digit) || showAll) {
      moved[static_cast<size_t>(q)] = static_cast<int>(out.size());
      out += digit;
    } else if (ch == u'#') {
      placed = false;
    } else if (ch == u'?') {
      if (denominator) {
        ++blanks;
      } else {
        moved[static_cast<size_t>(q)] = static_cast<int>(out.size());
        out += u' ';
      }
      placed = false;
    } else {
      moved[static_cast<size_t>(q)] = static_cast<int>(out.size());
      out += ch;
    }
    if (grouping && placed && p > 0 && p % 3 == 0) out += groupSeparator;
  }
  out.append(static_cast<size_t>(blanks), u' ');
  auto place = [&](int position) {
    if (position < 0) return -1;
    if (position >= oldSize) return moved[static_cast<size_t>(oldSize)] + (position - oldSize);
    return moved[static_cast<size_t>(position)];
  };
  TAdaptativeFormats& adaptive = t.adaptive;
  adaptive.FillPosition = place(adaptive.FillPosition);
  for (TCharAndPos& s : adaptive.Separators) s.Position = place(s.Position);
  std::erase_if(adaptive.Separators, [](const TCharAndPos& s) { return s.Position < 0; });
  t.text = std::move(out);
}

void NumberPart::RenderDecimal(NumberTemplate& t, double m, double value, char16_t thousandSeparator, UString& out,
                               TAdaptativeFormats& adaptive, bool denominator, bool& zeroFlag) {
  const int lastPlaceholder =
      t.mantissa.Get_Count() > 0 ? static_cast<int>(t.mantissa.Get_Item(t.mantissa.Get_Count() - 1)) : -1;
  const bool grouping = TDzdNumberRenderer::GetThousands(t.separators, lastPlaceholder, m);
  const bool hasExponent = t.exponentPosition >= 0;
  const int integerCount = t.mantissa.IntegerCount;
  const long long decimals = t.mantissa.Get_Count() - integerCount;

  DecimalDigits number;
  long long e = 0;
  if (hasExponent) {
    // Neither trailing commas nor percent signs scale an exponent format.
    m = std::fabs(value);
    const DecimalDigits exact = Decimal15(m);
    const long long step = std::max(integerCount, 1);
    if (!exact.IsZero()) e = FloorDiv(static_cast<long long>(exact.exponent) - 1, step) * step;
    for (int attempt = 0; attempt < 2; ++attempt) {
      number = exact;
      if (!number.IsZero()) number.exponent = static_cast<int>(exact.exponent - e);
      RoundAtDecimals(number, decimals);
      // 9.999 with "0.00E+00" rounds to 10.00: one step up the exponent
      // gives 1.00E+01.
      if (number.IsZero() || number.exponent <= step) break;
      e += step;
    }
  } else {
    number = Decimal15(m);
    RoundAtDecimals(number, decimals);
  }
  if (!number.IsZero()) zeroFlag = false;

  if (hasExponent) {
    // |e| is at most a few hundred: the exponent of a finite double.
    DecimalDigits exponentDigits;
    if (e != 0) {
      exponentDigits.digits = std::to_string(e < 0 ? -e : e);
      exponentDigits.exponent = static_cast<int>(exponentDigits.digits.size());
      while (exponentDigits.digits.back() == '0') exponentDigits.digits.pop_back();
    }
    ReplaceDigits(t, t.exponent, exponentDigits, 0, false, false);
    const int signAt = t.exponentPosition + 1;
    if (e < 0 || !t.noPlus) {
      t.text.insert(static_cast<size_t>(signAt), 1, e < 0 ? u'-' : u'+');
      t.adaptive.InsertedPosition(signAt);
    }
  }
  const char16_t groupSeparator = grouping ? thousandSeparator : char16_t(0);
  ReplaceDigits(t, t.mantissa, number, groupSeparator, hasExponent && m == 0, denominator);
  adaptive.Mix(t.adaptive, static_cast<int>(out.size()));
  out += t.text;
}

}  // namespace

const UString& TDzdNumberRenderer::OverflowText() {
  static const UString text(19, u'#');
  return text;
}

int TDzdNumberRenderer::CheckColor(const TNumberFormatHooks& hooks, UStringView section, TUIColor& colour) {
  if (section.empty() || section[0] != u'[') return 0;
  size_t close = section.find(u']');
  if (close == UStringView::npos) return 0;
  if (!GetColor(section.substr(1, close - 1), colour, hooks)) return 0;
  return static_cast<int>(close) + 1;
}

bool TDzdNumberRenderer::GetColor(UStringView name, TUIColor& colour, const TNumberFormatHooks& hooks) {
  struct Named {
    const char16_t* name;
    uint32_t argb;
  };
  static const Named kColours[] = {
      {u"BLACK", 0xFF000000}, {u"CYAN", 0xFF00FFFF},  {u"BLUE", 0xFF0000FF},  {u"GREEN", 0xFF008000},
      {u"MAGENTA", 0xFFFF00FF}, {u"RED", 0xFFFF0000}, {u"WHITE", 0xFFFFFFFF}, {u"YELLOW", 0xFFFFFF00},
  };
  UString upper = UpperCase(name);
  for (const auto& c : kColours) {
    if (upper == c.name) {
      colour = TUIColor::FromArgb(c.argb);
      return true;
    }
  }
  static const UString kColor = u"COLOR";
  if (upper.size() < 6 || upper.size() > 8 || upper.compare(0, 5, kColor) != 0) return false;
  int entry = 0;
  for (size_t i = 5; i < upper.size(); ++i) {
    if (!IsAsciiDigit(upper[i])) return false;
    entry = entry * 10 + (upper[i] - u'0');
  }
  if (entry < 1 || entry > 56 || !hooks.PaletteColor) return false;
  uint32_t argb = 0;
  if (!hooks.PaletteColor(entry, argb)) return false;
  colour = TUIColor::FromArgb(argb);
  return true;
}

bool TDzdNumberRenderer::CheckOptional(UStringView section, int& position, UString& result) {
  const int n = Length(section);
  if (position >= n || section[static_cast<size_t>(position)] != u'[') return true;
  size_t close = section.find(u']', static_cast<size_t>(position) + 1);
  if (close == UStringView::npos) return false;
  if (static_cast<size_t>(position) + 1 < close && section[static_cast<size_t>(position) + 1] == u'$') {
    size_t from = static_cast<size_t>(position) + 2;
    size_t end = from;
    while (end < close && section[end] != u'-') ++end;
    result.append(section.substr(from, end - from));
  }
  position = static_cast<int>(close) + 1;
  return true;
}

int TDzdNumberRenderer::AdvanceQuote(UStringView section, int quotePosition, UString& result) {
  size_t close = section.find(u'"', static_cast<size_t>(quotePosition) + 1);
  size_t end = close == UStringView::npos ? section.size() : close;
  result.append(section.substr(static_cast<size_t>(quotePosition) + 1, end - static_cast<size_t>(quotePosition) - 1));
  return static_cast<int>(end);
}

bool TDzdNumberRenderer::CheckLiteral(UStringView section, int& position, UString& result,
                                      TAdaptativeFormats& adaptive) {
  const int n = Length(section);
  if (position >= n) return false;
  const char16_t c = section[static_cast<size_t>(position)];
  switch (c) {
    case u' ': case u'$': case u'(': case u')': case u'!': case u'^': case u'&': case u'\'': case u'-':
    case u'\u00B4': case u'~': case u'{': case u'}': case u'=': case u'<': case u'>': case u'/':
    case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
      result += c;
      ++position;
      return true;
    case u'\\':
      if (position + 1 < n) {
        int w = CharWidth(section, position + 1);
        result.append(section.substr(static_cast<size_t>(position) + 1, static_cast<size_t>(w)));
        position += 1 + w;
      } else {
        ++position;  // a final backslash is dropped
      }
      return true;
    case u'*':
      if (position + 1 < n) {
        int w = CharWidth(section, position + 1);
        if (adaptive.FillPosition < 0) adaptive.FillPosition = static_cast<int>(result.size());
        result.append(section.substr(static_cast<size_t>(position) + 1, static_cast<size_t>(w)));
        position += 1 + w;
      } else {
        ++position;
      }
      return true;
    case u'_':
      adaptive.AddSeparator(section, position + 1, static_cast<int>(result.size()));
      result += u' ';
      position += position + 1 < n ? 1 + CharWidth(section, position + 1) : 1;
      return true;
    case u'"':
      position = AdvanceQuote(section, position, result) + 1;
      return true;
    default:
      return false;
  }
}

bool TDzdNumberRenderer::CheckRegionalSettings(const TNumberFormatHooks& hooks, UStringView section,
                                               TWorkingFormatSettings& settings, int& position, bool quote,
                                               UString& output) {
  const int n = Length(section);
  if (!(position < n - 3 && section[static_cast<size_t>(position)] == u'[' &&
        section[static_cast<size_t>(position) + 1] == u'$'))
    return false;
  size_t from = static_cast<size_t>(position) + 2;
  size_t end = from;
  while (end < section.size() && section[end] != u'-' && section[end] != u']') ++end;
  if (end >= section.size()) {
    position = n;  // an unterminated tag takes the rest of the section
    return true;
  }
  UStringView currency = section.substr(from, end - from);
  if (!currency.empty()) {
    if (quote)
      output += u"\"" + ReplaceAll(currency, u"\"", u"\"\\\"\"") + u"\"";
    else
      output.append(currency);
  }
  if (section[end] == u']') {
    position = static_cast<int>(end) + 1;
    return true;
  }
  size_t close = section.find(u']', end + 1);
  if (close == UStringView::npos) {
    position = n;
    return true;
  }
  position = static_cast<int>(close) + 1;
  if (hooks.LocaleTag) hooks.LocaleTag(section.substr(end + 1, close - end - 1), settings);
  return true;
}

bool TDzdNumberRenderer::CheckText(double x, UStringView section, int& position, UString& result, bool& textFlag) {
  if (position >= Length(section) || section[static_cast<size_t>(position)] != u'@') return false;
  AppendFloatToStr(x, MachineSettings(), result);
  textFlag = true;
  ++position;
  return true;
}

bool TDzdNumberRenderer::GetThousands(const std::vector<int>& separators, int lastPlaceholder, double& magnitude) {
  for (size_t i = separators.size(); i-- > 0;) {
    if (separators[i] > lastPlaceholder) {
      magnitude /= 1000;
    } else {
      return true;
    }
  }
  return false;
}

bool TDzdNumberRenderer::NeedsToAvoidNegSign(bool impliedSign, bool dates1904, bool hasDate, bool zeroFlag,
                                             bool textFlag, bool hasTime) {
  return impliedSign || textFlag || ((hasDate || hasTime) && !dates1904) || (zeroFlag && !hasDate && !hasTime);
}

UString TDzdNumberRenderer::FixNegSign(bool addMinus, UString text, TAdaptativeFormats& adaptive) {
  if (!addMinus) return text;
  adaptive.InsertedPosition(0);
  return u"-" + text;
}

UString TDzdNumberRenderer::FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section,
                                         double x, bool dates1904, TUIColor& colour, bool& hasDate, bool& hasTime,
                                         TAdaptativeFormats& adaptive) {
  return FormatNumber(hooks, impliedSign, section, UpperCase(section), x, dates1904, colour, hasDate, hasTime,
                      adaptive);
}

UString TDzdNumberRenderer::FormatNumber(const TNumberFormatHooks& hooks, bool impliedSign, UStringView section,
                                         UStringView upper, double x, bool dates1904, TUIColor& colour,
                                         bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive,
                                         std::vector<bool>* notes) {
  if (!std::isfinite(x)) {
    adaptive = TAdaptativeFormats::Create();
    return u"#NUM!";
  }
  TNumberRenderContext ctx{section, upper, x, dates1904, TWorkingFormatSettings(MachineSettings()), {}};
  ctx.HasDate = hasDate;
  ctx.HasTime = hasTime;
  NumberPart numberPart(hooks, ctx);
  bool zeroFlag = true;
  bool textFlag = false;
  const int n = Length(section);
  int position = CheckColor(hooks, section, colour);
  // Built once the number step has found no placeholder ahead: most
  // sections never need it, as their first number step takes the rest.
  // Kept in notes for the section's next value.
  std::vector<bool> ownPlaceholdersAhead;
  std::vector<bool>& placeholdersAhead = notes ? *notes : ownPlaceholdersAhead;
  auto finish = [&](UString text) {
    hasDate = ctx.HasDate;
    hasTime = ctx.HasTime;
    bool minus = x < 0 && !NeedsToAvoidNegSign(impliedSign, dates1904, ctx.HasDate, zeroFlag, textFlag, ctx.HasTime);
    return FixNegSign(minus, std::move(text), adaptive);
  };
  // A value that is no date shows the overflow text alone, without a sign.
  auto overflow = [&]() {
    adaptive = TAdaptativeFormats::Create();
    hasDate = ctx.HasDate;
    hasTime = ctx.HasTime;
    return OverflowText();
  };
  while (position < n) {
    const int start = position;
    ctx.HourBracketEnd = -1;
    CheckRegionalSettings(hooks, section, ctx.Settings, position, false, ctx.Result);
    if (hooks.EllapsedTime && position < n && section[static_cast<size_t>(position)] == u'[')
      hooks.EllapsedTime(ctx, position);
    if (ctx.Overflow) return overflow();
    // A "[" without "]" ends the walk with the plain number text.
    bool unterminated = !CheckOptional(section, position, ctx.Result);
    if (!unterminated) {
      CheckLiteral(section, position, ctx.Result, adaptive);
      if (hooks.DateRun && position < n) hooks.DateRun(ctx, position);
      if (ctx.Overflow) return overflow();
      if (!ctx.HasDate && !ctx.HasTime && position < n && !placeholdersAhead.empty() &&
          !placeholdersAhead[static_cast<size_t>(position)]) {
        zeroFlag = true;  // what the number scan would find: no placeholder ahead
      } else if (!ctx.HasDate && !ctx.HasTime) {
        const int before = position;
        numberPart.CheckNumber(section, x, position, ctx.Result, adaptive, false, zeroFlag, 0);
        if (position == before && position < n && placeholdersAhead.empty())
          placeholdersAhead = PlaceholdersAhead(section);
        if (ctx.NumError) {
          adaptive = TAdaptativeFormats::Create();
          hasDate = ctx.HasDate;
          hasTime = ctx.HasTime;
          return u"#NUM!";
        }
      }
      CheckText(x, section, position, ctx.Result, textFlag);
    }
    if (unterminated) zeroFlag = false;  // the number text written is the whole value
    if (position == start || unterminated) {
      UString plain;
      AppendFloatToStr(std::fabs(x), ctx.Settings.Get(), plain);
      if (!unterminated && StartsText(u"general", section.substr(static_cast<size_t>(position)))) {
        ctx.Result += plain;
        zeroFlag = false;
        position += 7;
        continue;
      }
      adaptive = TAdaptativeFormats::Create();
      return finish(std::move(plain));
    }
  }
  return finish(std::move(ctx.Result));
}

UString TDzdNumberRenderer::FormatGeneral(double x) {
  if (!std::isfinite(x)) return u"#NUM!";
  double a = std::fabs(x);
  int precision = a < 1e10 ? 10 : (a < 1e11 ? 11 : 6);
  return DzdMath::FloatToStrGeneral(x, precision, precision, MachineSettings());
}

UString TDzdNumberRenderer::FormatNumberValue(const TFormatSections& sections, double x,
                                              const TNumberFormatHooks& hooks, bool dates1904, TUIColor& colour,
                                              bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  if (!std::isfinite(x)) return u"#NUM!";
  if (sections.Format().empty()) return FormatGeneral(x);
  TSectionChoice choice = sections.GetSection(x);
  if (!choice.Found) return OverflowText();
  if (choice.General) return FormatGeneral(x);
  UString text;
  if (hooks.SystemDateTime && hooks.SystemDateTime(choice.Text, x, dates1904, hasDate, hasTime, text)) return text;
  return FormatNumber(hooks, choice.ImpliedSign, choice.Text, sections.UpperText(choice.Slot), x, dates1904, colour,
                      hasDate, hasTime, adaptive, &sections.RendererNotes(choice.Slot));
}

void TTextLayout::AppendTo(UStringView text, UString& out) const {
  const int64_t length = Length(static_cast<int64_t>(text.size()));
  out.reserve(out.size() + static_cast<size_t>(length));
  const UStringView literals(Literals);
  size_t from = 0;
  for (const size_t at : At) {
    out.append(literals.substr(from, at - from));
    out.append(text);
    from = at;
  }
  out.append(literals.substr(from));
}

UString TDzdNumberRenderer::FormatTextValue(const TFormatSections& sections, UStringView text,
                                            const TNumberFormatHooks& hooks, TUIColor& colour,
                                            TAdaptativeFormats& adaptive) {
  UString result;
  LayOutText(sections, hooks, colour, adaptive, text.size()).AppendTo(text, result);
  return result;
}

TTextLayout TDzdNumberRenderer::LayOutText(const TFormatSections& sections, const TNumberFormatHooks& hooks,
                                           TUIColor& colour, TAdaptativeFormats& adaptive, size_t textChars) {
  if (sections.Count() < 4) {
    // Only a section that is nothing but a colour (or a colour and
    // "General") colours a text it does not format.
    const UString& first = sections.Section(0).Text;
    TUIColor found;
    int after = CheckColor(hooks, first, found);
    if (after > 0) {
      UStringView rest = UStringView(first).substr(static_cast<size_t>(after));
      if (rest.empty() || SameText(rest, u"General")) colour = found;
    }
    return TTextLayout::Whole();
  }
  const UString& section = sections.Section(3).Text;
  const int n = Length(section);
  TTextLayout layout;
  UString& literals = layout.Literals;
  // The record of "*" and "_" takes positions in the rendering, where the
  // copies of the text so far stand before the literal.
  TAdaptativeFormats shifted;
  auto literal = [&](int& position) {
    shifted = TAdaptativeFormats::Create();
    CheckLiteral(section, position, literals, shifted);
    adaptive.Mix(shifted, static_cast<int>(layout.At.size() * textChars));
  };
  int position = CheckColor(hooks, section, colour);
  while (position < n) {
    const int start = position;
    const char16_t c = section[static_cast<size_t>(position)];
    if (c == u'[') {
      if (!CheckOptional(section, position, literals)) position = start;
    } else if (c == u'@') {
      layout.At.push_back(literals.size());
      ++position;
    } else {
      literal(position);
    }
    if (position == start) {
      adaptive = TAdaptativeFormats::Create();
      return TTextLayout::Whole();
    }
  }
  return layout;
}

}  // namespace kestrow

namespace kestrow {

bool AppendGeneral15(double a, char16_t decimalSeparator, UString& out) {
  if (a == 0) {
    out += u'0';
    return true;
  }
  if (!std::isnormal(a) || a < 0) return false;
  // The shortest digits that read back as a: with 15 or fewer they are also
  // the digits rounded to 15 (see Decimal15).
  char buf[48];
  const std::to_chars_result res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  char digits[24];
  int count = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (count == 16) return false;
    digits[count++] = *p;
  }
  if (count > 15 || p >= res.ptr) return false;
  ++p;
  const bool negativeExponent = p < res.ptr && *p == '-';
  if (p < res.ptr && (*p == '+' || *p == '-')) ++p;
  int x10 = 0;
  for (; p < res.ptr; ++p) x10 = x10 * 10 + (*p - '0');
  if (negativeExponent) x10 = -x10;
  while (count > 1 && digits[count - 1] == '0') --count;
  const int e = x10 + 1;  // a = 0.digits x 10^e
  if (e < -3 || e > 15) return false;
  auto put = [&out](const char* from, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char16_t>(from[i]);
  };
  if (e <= 0) {
    out += u'0';
    out += decimalSeparator;
    out.append(static_cast<size_t>(-e), u'0');
    put(digits, count);
  } else if (count <= e) {
    put(digits, count);
    out.append(static_cast<size_t>(e - count), u'0');
  } else {
    put(digits, e);
    out += decimalSeparator;
    put(digits + e, count - e);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Prepared sections

struct TNumberSectionPlan::TData {
  bool General = false;        // the section is the word "General"
  const FormatSettings* Settings = nullptr;  // the machine's, for General
  char16_t ThousandSeparator = u',';
  UString Prefix;              // the currency text and the literal before the number part
  TAdaptativeFormats PrefixAdaptive;
  NumberTemplate Template;     // the number part as ScanFormat leaves it
  mutable NumberTemplate Scratch;  // the template being filled; reused so a value costs no allocation
  // A number part of only "0"/"#" integer places, the point and "0"
  // decimals ("#,##0.00", "0", "0.0%"), with nothing that pads: written
  // digit by digit instead of through the template.
  bool Plain = false;
  UString IntegerPlaces;       // "0" or "#" per integer place, left to right
  int Decimals = 0;
  char16_t Point = 0;          // the decimal separator; 0 without a point
  int LastPlaceholder = -1;    // template position of the last place
};

TNumberSectionPlan::TNumberSectionPlan(std::unique_ptr<TData> data) : FData(std::move(data)) {}
TNumberSectionPlan::~TNumberSectionPlan() = default;

namespace {

// The characters a prepared decimal section may hold after its tag: digit
// placeholders, the point, commas, percent, "_" and a few literals. No
// letter, so no date run; no "[", quote, escape, fill, "/", digit or "E",
// so the walk takes one literal at most and then the number part to the
// end.
bool PlainNumberCharacter(char16_t c) {
  switch (c) {
    case u'0': case u'#': case u'?': case u'.': case u',': case u'%': case u'_':
    case u' ': case u'$': case u'(': case u')': case u'-': case u'+':
      return true;
    default:
      // Symbols beyond ASCII such as "€", but no surrogate halves and
      // nothing that upper-cases into a letter.
      return c >= 0x00A0 && !(c >= 0xD800 && c <= 0xDFFF);
  }
}

}  // namespace

std::unique_ptr<TNumberSectionPlan> TNumberSectionPlan::Build(const TNumberFormatHooks& hooks, UStringView section,
                                                              UStringView upper, const FormatSettings& machine) {
  const int n = Length(section);
  if (n == 0 || upper.size() != section.size()) return nullptr;
  auto data = std::make_unique<TData>();
  if (upper == u"GENERAL") {
    data->General = true;
    data->Settings = &machine;
    return std::unique_ptr<TNumberSectionPlan>(new TNumberSectionPlan(std::move(data)));
  }

  // "[$-" anywhere, even inside a currency text, may be a system date or
  // time tag, which the frame renders instead of the section.
  if (section.find(u"[$-") != UStringView::npos) return nullptr;
  TNumberRenderContext ctx{section, upper, 0, false, TWorkingFormatSettings(machine), {}};
  int position = 0;
  if (section[0] == u'[') {
    // Only a currency tag.
    if (n < 4 || section[1] != u'$') return nullptr;
    if (!TDzdNumberRenderer::CheckRegionalSettings(hooks, section, ctx.Settings, position, false, data->Prefix))
      return nullptr;
  }
  for (int i = position; i < n; ++i) {
    const char16_t c = section[static_cast<size_t>(i)];
    if (!PlainNumberCharacter(c) || upper[static_cast<size_t>(i)] != c) return nullptr;
  }
  if (position >= n) return nullptr;
  // The first pass of the walk: one literal, then the number part.
  TDzdNumberRenderer::CheckLiteral(section, position, data->Prefix, data->PrefixAdaptive);
  if (position >= n) return nullptr;
  NumberPart part(hooks, ctx);
  TFraction fraction(section, position);
  if (!part.ScanFormat(section, position, data->Template, fraction) || fraction.Get_HasDiv() ||
      data->Template.exponentPosition >= 0)
    return nullptr;
  data->ThousandSeparator = ctx.Settings.Get().ThousandSeparator;
  DetectPlainTemplate(*data);
  return std::unique_ptr<TNumberSectionPlan>(new TNumberSectionPlan(std::move(data)));
}

void TNumberSectionPlan::DetectPlainTemplate(TData& d) {
  const NumberTemplate& t = d.Template;
  const int count = t.mantissa.Get_Count();
  const int integers = t.mantissa.IntegerCount;
  if (count == 0 || integers < 0 || integers > count || t.exponentPosition >= 0) return;
  if (t.exponent.Get_Count() != 0 || t.adaptive.FillPosition >= 0 || !t.adaptive.Separators.empty()) return;
  if (d.PrefixAdaptive.FillPosition >= 0 || !d.PrefixAdaptive.Separators.empty()) return;
  const bool point = t.mantissa.PointPosition >= 0;
  if (t.text.size() != static_cast<size_t>(count + (point ? 1 : 0))) return;
  if (point && t.mantissa.PointPosition != integers) return;
  for (int k = 0; k < count; ++k) {
    const int expected = k < integers ? k : k + 1;
    if (static_cast<int>(t.mantissa.Get_Item(k)) != expected) return;
    const char16_t c = t.text[static_cast<size_t>(expected)];
    if (c != u'0' && (c != u'#' || k >= integers)) return;
  }
  const char16_t pointChar = point ? t.text[static_cast<size_t>(integers)] : char16_t(0);
  if (pointChar == u'0' || pointChar == u'#') return;
  d.IntegerPlaces = t.text.substr(0, static_cast<size_t>(integers));
  d.Decimals = count - integers;
  d.Point = pointChar;
  d.LastPlaceholder = static_cast<int>(t.mantissa.Get_Item(count - 1));
  d.Plain = true;
}

// The digits of a plain template: integer places from the highest power
// down, a separator after each third power where a digit or "0" stands,
// then the point and every decimal place; false when the number shows no
// digit but zeros.
bool TNumberSectionPlan::RenderPlain(const TData& d, double m, UString& out) {
  const bool grouping = TDzdNumberRenderer::GetThousands(d.Template.separators, d.LastPlaceholder, m);
  DecimalDigits number = Decimal15(m);
  RoundAtDecimals(number, d.Decimals);
  const int places = static_cast<int>(d.IntegerPlaces.size());
  const int exponent = number.IsZero() ? 0 : number.exponent;
  const int n = static_cast<int>(number.digits.size());
  const char16_t separator = grouping ? d.ThousandSeparator : char16_t(0);
  for (int p = std::max(exponent, places) - 1; p >= 0; --p) {
    if (p < exponent) {
      const int j = exponent - 1 - p;
      out += j < n ? static_cast<char16_t>(number.digits[static_cast<size_t>(j)]) : u'0';
    } else if (d.IntegerPlaces[static_cast<size_t>(places - 1 - p)] == u'0') {
      out += u'0';
    } else {
      continue;  // a "#" above the number's digits shows nothing
    }
    if (separator != 0 && p > 0 && p % 3 == 0) out += separator;
  }
  if (d.Point != 0) {
    out += d.Point;
    for (int k = 1; k <= d.Decimals; ++k) {
      const int j = exponent - 1 + k;
      out += j >= 0 && j < n ? static_cast<char16_t>(number.digits[static_cast<size_t>(j)]) : u'0';
    }
  }
  return !number.IsZero();
}

bool TNumberSectionPlan::Render(bool impliedSign, double x, UString& text, TAdaptativeFormats& adaptive) const {
  if (!std::isfinite(x)) return false;
  const TData& d = *FData;
  if (d.General) {
    text.clear();
    if (x < 0 && !impliedSign) text += u'-';
    AppendFloatToStr(std::fabs(x), *d.Settings, text);
    adaptive = TAdaptativeFormats::Create();
    return true;
  }
  double m = std::fabs(x);
  for (int k = 0; k < d.Template.percentSigns && std::isfinite(m); ++k) m *= 100;
  if (!std::isfinite(m)) return false;
  text = d.Prefix;
  if (d.Plain) {
    adaptive.FillPosition = -1;
    adaptive.Separators.clear();
    if (RenderPlain(d, m, text) && x < 0 && !impliedSign) text.insert(text.begin(), u'-');
    return true;
  }
  adaptive = d.PrefixAdaptive;
  d.Scratch = d.Template;
  bool zeroFlag = true;
  NumberPart::RenderDecimal(d.Scratch, m, x, d.ThousandSeparator, text, adaptive, false, zeroFlag);
  if (x < 0 && !impliedSign && !zeroFlag) {
    text.insert(text.begin(), u'-');
    adaptive.InsertedPosition(0);
  }
  return true;
}

}  // namespace kestrow
