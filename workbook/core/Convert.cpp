#include "workbook/core/Convert.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "workbook/core/DateTimeParser.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/RuntimeErrors.h"

#include <cmath>
#include <limits>

namespace kestrow {

namespace {

[[noreturn]] void InvalidInteger(UStringView text) {
  throw EConvertError(u"'" + QuotedStart(text) + u"' is not a valid integer value");
}

// Hexadecimal digits after "$" (or "0x"), at most the width of the type; the
// value wraps into the signed type as the runtime's integers do.
template <typename UInt>
bool TryParseHex(UStringView digits, UInt& out) {
  if (digits.empty() || digits.size() > sizeof(UInt) * 2) return false;
  UInt v = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    v = static_cast<UInt>((v << 4) | static_cast<UInt>(d));
  }
  out = v;
  return true;
}

template <typename Int>
bool TryRuntimeInt(UStringView text, Int& value) {
  using UInt = std::make_unsigned_t<Int>;
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  UStringView rest = text.substr(i);
  bool negative = false;
  UStringView sign = rest;
  if (!sign.empty() && (sign[0] == u'-' || sign[0] == u'+')) {
    negative = sign[0] == u'-';
    sign = sign.substr(1);
  }
  UStringView hex;
  if (!sign.empty() && sign[0] == u'$') hex = sign.substr(1);
  else if (sign.size() > 1 && sign[0] == u'0' && (sign[1] == u'x' || sign[1] == u'X')) hex = sign.substr(2);
  else {
    if constexpr (sizeof(Int) == 4) return TryStrToInt(text, value);
    else return TryStrToInt64(text, value);
  }
  UInt u;
  if (!TryParseHex(hex, u)) return false;
  if (negative) u = static_cast<UInt>(0 - u);
  value = static_cast<Int>(u);
  return true;
}

double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double f = std::floor(v);
  double diff = v - f;
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

double Pow10(int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

template <typename Int>
Int RoundToInt(double value) {
  double r = RoundHalfEven(value);
  // Both bounds are exact powers of two, so the comparison is exact.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = -lo;
  if (!(r >= lo && r < hi)) throw EIntOverflow(u"Integer overflow");
  return static_cast<Int>(r);
}

UString GeneralOrPattern(double value, const FormatSettings& fs, int precision, const char16_t* pattern) {
  double a = std::fabs(value);
  if (a == 0 || (a >= 0.001 && a < 1e14)) return FloatToStrF(value, FloatFormat::General, precision, 2, fs);
  return FormatFloat(pattern, value, fs);
}

}  // namespace

const TDazaDudFormatSettings& SettingsOfCulture(int culture) {
  return culture == 1 ? TDazaDudFormatSettings::Current() : TDazaDudFormatSettings::Invariant();
}

double Convert::ToDouble(UStringView text, int culture) { return StrToFloat(text, SettingsOfCulture(culture).Format()); }

int32_t Convert::ToInt32(UStringView text) {
  int32_t v;
  if (!TryRuntimeInt(text, v)) InvalidInteger(text);
  return v;
}

int64_t Convert::ToInt64(UStringView text) {
  int64_t v;
  if (!TryRuntimeInt(text, v)) InvalidInteger(text);
  return v;
}

int32_t Convert::ToInt32(double value) { return RoundToInt<int32_t>(value); }
int64_t Convert::ToInt64(double value) { return RoundToInt<int64_t>(value); }

UString Convert::ToString(int32_t value) { return IntToStr(value); }
UString Convert::ToString(int64_t value) { return IntToStr(value); }

UString Convert::ToString(double value, int culture) {
  return GeneralOrPattern(value, SettingsOfCulture(culture).Format(), 15, u"#.##############E+00");
}

UString Convert::ToStringRoundtrip(double value, int culture) {
  const FormatSettings& fs = SettingsOfCulture(culture).Format();
  UString text = ToString(value, culture);
  double back;
  if (TryStrToFloat(text, back, fs) && back == value) return text;
  return GeneralOrPattern(value, fs, 17, u"#.################E+00");
}

bool TryParse(UStringView text, int32_t& value) { return TryStrToInt(text, value); }
UString IntToString(int64_t value) { return IntToStr(value); }

bool DzdMisc::TryParse(UStringView text, int32_t& value) { return TryStrToInt(text, value); }
bool DzdMisc::TryParse(UStringView text, int64_t& value) { return TryStrToInt64(text, value); }

int32_t DzdMisc::HexToNumber(UStringView text) { return Convert::ToInt32(u"$" + UString(text)); }

double DzdMisc::DecimalFromOACurrency(int64_t currency) { return static_cast<double>(currency) / 10000.0; }

UString RemoveThousands(char16_t thousandSeparator, char16_t decimalSeparator, UStringView text) {
  UString result(text);
  // Positions counted from 1, walking right to left from the decimal
  // separator; deleting only shortens the text right of where we stand.
  size_t found = text.find(decimalSeparator);
  int p = found == UStringView::npos ? Length(text) + 1 : static_cast<int>(found) + 1;
  int i = p - 4;
  while (i >= 1) {
    if (result[static_cast<size_t>(i - 1)] == thousandSeparator && i > 1) {
      result.erase(static_cast<size_t>(i - 1), 1);
      i -= 4;
    } else {
      i -= 3;
    }
  }
  return result;
}

bool TryStrToFloatEx(UStringView text, double& value, const FormatSettings& settings) {
  if (settings.ThousandSeparator != u'\0' && text.size() > 3) {
    UString cleaned = RemoveThousands(settings.ThousandSeparator, settings.DecimalSeparator, text);
    return TryStrToFloat(cleaned, value, settings);
  }
  return TryStrToFloat(text, value, settings);
}

double DzdMath::Truncate(double x) { return std::trunc(x); }

double DzdMath::Floor(double x) {
  double i = std::trunc(x);
  return x - i < 0 ? i - 1 : i;
}

double DzdMath::Ceiling(double x) {
  double i = std::trunc(x);
  return x - i > 0 ? i + 1 : i;
}

double DzdMath::Modulus(double a, double b) {
  double q = a / b;
  return (q - std::trunc(q)) * b;
}

double DzdMath::Round(double x) { return RoundHalfEven(x); }

double DzdMath::Round(double x, int decimals) {
  if (decimals < -20 || decimals > 20) throw ERangeError(u"Range check error");
  if (!std::isfinite(x)) return x;
  if (decimals >= 0) {
    double factor = Pow10(decimals);
    // Beyond 2^52 a double has no fraction left at this scale.
    if (std::fabs(x) * factor >= 4503599627370496.0) return x;
    return RoundHalfEven(x * factor) / factor;
  }
  double factor = Pow10(-decimals);
  return RoundHalfEven(x / factor) * factor;
}

double DzdMath::Round(double x, bool roundHalfUp) {
  if (roundHalfUp && x - std::trunc(x) == 0.5) return RoundHalfEven(x + 0.1);
  return RoundHalfEven(x);
}

double DzdMath::Exp(double x) {
  if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
  if (x < -745.1332191019411) return 0;
  return std::exp(x);
}

UString DzdMath::FloatToStrGeneral(double x, int precision, int digits, const FormatSettings& settings) {
  UString text = FloatToStrF(x, FloatFormat::General, precision, digits, settings);
  size_t e = text.find(u'E');
  if (e != UString::npos && e + 1 < text.size() && IsAsciiDigit(text[e + 1])) text.insert(e + 1, 1, u'+');
  return text;
}

int32_t DaysBetweenSign(TDateTime a, TDateTime b) {
  double span = std::fabs(a - b);
  // Half a millisecond of tolerance, so 23:59:59.9995 is not a day short.
  double days = std::trunc(span + 0.5 / 86400000.0);
  if (!(days < 2147483648.0)) throw EIntOverflow(u"Integer overflow");
  int32_t whole = static_cast<int32_t>(days);
  return a < b ? -whole : whole;
}

UString ToShortDateString(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

UString ToShortTimeString(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.ShortTimeFormat, value, settings);
}

TDateTime Convert::ToDateTime(UStringView text, int culture) {
  return TDateTimeParser::Parse(text, SettingsOfCulture(culture), TDateTimeStyles::NoCurrentDateDefault);
}

bool Convert::TryToDateTimeCurrentCulture(UStringView text, TDateTime& value) {
  return TDateTimeParser::TryParse(text, TDazaDudFormatSettings::Current(), TDateTimeStyles::NoCurrentDateDefault,
                                   value);
}

bool Convert::TryToDateTimeCurrentCultureExact(UStringView text, const std::vector<UString>& patterns,
                                               TDateTime& value) {
  return TDateTimeParser::TryParseExact(text, patterns, TDazaDudFormatSettings::Current(),
                                        TDateTimeStyles::NoCurrentDateDefault, value);
}

TDateTime Convert::ToISODateTime(UStringView text) {
  static const std::vector<UString> kPatterns = {
      u"yyyy-MM-ddTHH:mm:ss.fffffffK", u"yyyy-MM-ddTHH:mm:ss.ffffffK", u"yyyy-MM-ddTHH:mm:ss.fffffK",
      u"yyyy-MM-ddTHH:mm:ss.ffffK",    u"yyyy-MM-ddTHH:mm:ss.fffK",    u"yyyy-MM-ddTHH:mm:ss.ffK",
      u"yyyy-MM-ddTHH:mm:ss.fK",       u"yyyy-MM-ddTHH:mm:ssK",        u"yyyy-MM-ddTHH:mmK",
      u"yyyy-MM-dd",
  };
  TDateTime value;
  if (!TDateTimeParser::TryParseExact(text, kPatterns, TDazaDudFormatSettings::Invariant(),
                                      TDateTimeStyles::NoCurrentDateDefault, value))
    throw Exception(u"Can't parse the ISO8601 Date \"" + QuotedStart(text) + u"\"");
  return value;
}

}  // namespace kestrow
