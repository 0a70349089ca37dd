// Conversions between numbers and text, and the numeric helpers, of the
// workbook reader. Every conversion names its settings: a culture argument of
// 1 selects TDazaDudFormatSettings::Current, any other value Invariant.
#pragma once

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

#include <cstdint>
#include <vector>

namespace kestrow {

class TDazaDudFormatSettings;

const TDazaDudFormatSettings& SettingsOfCulture(int culture);

struct Convert {
  // Text to number. Bad text raises EConvertError.
  static double ToDouble(UStringView text, int culture);
  // Decimal, or hexadecimal after "$".
  static int32_t ToInt32(UStringView text);
  static int32_t ToInt32(UStringView text, int ignored) { (void)ignored; return ToInt32(text); }
  static int64_t ToInt64(UStringView text);
  static int64_t ToInt64(UStringView text, int ignored) { (void)ignored; return ToInt64(text); }
  // Nearest integer, halves to the even neighbour; EIntOverflow when the
  // result does not fit (also for NaN and infinities).
  static int32_t ToInt32(double value);
  static int64_t ToInt64(double value);

  static UString ToString(int32_t value);
  static UString ToString(int64_t value);
  // Fixed notation from 0.001 up to 1E14 (15 significant digits), scientific
  // outside.
  static UString ToString(double value, int culture);
  // As ToString, with 17 digits when 15 do not read back as the same value.
  static UString ToStringRoundtrip(double value, int culture);

  // Date texts; see DateTimeParser.h.
  static TDateTime ToDateTime(UStringView text, int culture);
  static bool TryToDateTimeCurrentCulture(UStringView text, TDateTime& value);
  static bool TryToDateTimeCurrentCultureExact(UStringView text, const std::vector<UString>& patterns,
                                               TDateTime& value);
  static TDateTime ToISODateTime(UStringView text);
};

bool TryParse(UStringView text, int32_t& value);
UString IntToString(int64_t value);

struct DzdMisc {
  static bool TryParse(UStringView text, int32_t& value);
  static bool TryParse(UStringView text, int64_t& value);
  // Hexadecimal text (without "$") as a 32-bit integer; EConvertError when bad.
  static int32_t HexToNumber(UStringView text);
  static double DecimalFromOACurrency(int64_t currency);
};

// Thousands separators removed where they stand in groups of three digits
// left of the decimal separator; any other stays (and fails the conversion).
UString RemoveThousands(char16_t thousandSeparator, char16_t decimalSeparator, UStringView text);
bool TryStrToFloatEx(UStringView text, double& value, const FormatSettings& settings);

struct DzdMath {
  static double Truncate(double x);
  static double Floor(double x);
  static double Ceiling(double x);
  static double Modulus(double a, double b);
  // Nearest integer, halves to the even neighbour.
  static double Round(double x);
  // Rounded to the given number of decimals (-20..20, else ERangeError).
  static double Round(double x, int decimals);
  // With roundHalfUp, positive halves go up.
  static double Round(double x, bool roundHalfUp);
  static double Exp(double x);
  // Excel's General text of a number with the given significant digits; the
  // exponent carries its sign ("1E+15", "1E-7").
  static UString FloatToStrGeneral(double x, int precision, int digits, const FormatSettings& settings);
};

// Whole days between two date-times, negative when a is earlier than b.
int32_t DaysBetweenSign(TDateTime a, TDateTime b);

UString ToShortDateString(TDateTime value, const FormatSettings& settings);
UString ToShortTimeString(TDateTime value, const FormatSettings& settings);

}  // namespace kestrow
