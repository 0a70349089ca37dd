// Numbers to text and text to numbers with explicit locale settings.
//
// Digits come from the correctly rounded binary-to-decimal conversion of the
// standard library; the last kept digit is rounded half away from zero on the
// exact value (0.125 with two decimals gives 0.13, 2.675, which is stored as
// 2.67499..., gives 2.67).
#pragma once

#include <cstddef>

#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

// General format with 15 significant digits.
UString FloatToStr(double value, const FormatSettings& settings);

// precision: significant digits (1..17). digits: for General and Exponent the
// minimum number of exponent digits (General pads only up to 4), for Fixed,
// Number and Currency the number of decimals (0..18).
//   General: shortest of fixed (when -3 <= e <= precision for value
//            0.d1d2... x 10^e) or scientific "1.5E-7", trailing zeros dropped.
//   Exponent: "-d.ddddE+dd" with precision digits.
//   Fixed: "-ddd.dd"; Number: the same with thousands separators;
//   Currency: Number with the currency symbol placed per the settings.
UString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const FormatSettings& settings);

// Pattern formatting: up to three sections "positive;negative;zero". In a
// section "0" is a digit or zero, "#" a digit when there is one, "." the
// decimal separator, "," anywhere turns on thousands separators, "E+", "E-", "e+", "e-" followed by zeros give scientific
// notation, text in double quotes or apostrophes is literal, and every other
// character is literal. The negative section writes no sign of its own; with
// a single section a negative value gets "-" right before its first digit
// ("$-5.00" for "$0.00"), also when it rounds to zero (-0.004 with "0.00"
// gives "-0.00"). A zero value (also -0) uses the
// zero section when there is one, else the first section; an empty
// negative or zero section falls back to the first. An empty pattern or an
// empty first section gives FloatToStr, and so does a value with more than
// 18 integer digits in a section without exponent. NaN and infinities give "NAN", "INF" and "-INF".
UString FormatFloat(UStringView pattern, double value, const FormatSettings& settings);

// The text FormatFloat gives for the patterns "0.00" and "0.00;-0.00", made
// without parsing a pattern or allocating: the value rounded half away from
// zero to two decimals on its exact binary value, "-" before it for any value
// below zero (also when it rounds to zero), no thousands separators. Writes
// into out, which has room for kTwoDecimalsRoom characters, and returns the
// length; returns 0 and leaves out alone for a value it does not take (not
// finite, or 10^13 or more in magnitude, where FormatFloat keeps only 15
// significant digits): FormatFloat gives those.
inline constexpr size_t kTwoDecimalsRoom = 24;
size_t FormatTwoDecimals(double value, char16_t decimalSeparator, char16_t* out);

// Decimal text to double: optional blanks around, an optional sign, digits
// with at most one decimal separator (the settings', no other), an optional
// exponent "E" or "e" with optional sign and digits. No thousands separators,
// hexadecimal, "inf" or "nan". A value beyond the double range fails; one
// too small for it becomes 0.
bool TryStrToFloat(UStringView text, double& value, const FormatSettings& settings);
// The same, raising EConvertError "'text' is not a valid floating point value".
double StrToFloat(UStringView text, const FormatSettings& settings);

}  // namespace kestrow
