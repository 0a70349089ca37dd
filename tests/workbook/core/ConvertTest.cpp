/*
 * Tests the number and date conversions: General-style float text, plain and round-trip double
 * text, reading decimals and integers with range checks, rounding, thousands groups and short date
 * text. Each locale-dependent case runs under the invariant settings and again under de_DE, pinned
 * with PinnedSettings for the rest of the test. In the Convert calls the second argument picks the
 * settings: under de_DE, 1 reads and writes the decimal comma, while 0 keeps the point and refuses
 * "1,5".
 */
#include "workbook/core/Convert.h"

#include "Pinned.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrow {
namespace {

// The invariant format settings (point for decimals, comma for thousands), so a case does not
// depend on the machine's locale.
const FormatSettings& Inv() { return TDazaDudFormatSettings::Invariant().Format(); }

// Precision and digits as the number formatter picks them for General.
UString General(double x, const FormatSettings& fs) {
  // Precision 10 below 1e10, 11 from 1e10, 6 from 1e11: 12345678901 keeps all 11 digits, while
  // 123456789012 falls to 6 and shows 1.23457E+11.
  int p = std::fabs(x) >= 1e11 ? 6 : (std::fabs(x) >= 1e10 ? 11 : 10);
  return DzdMath::FloatToStrGeneral(x, p, p, fs);
}

TEST(Convert, FloatToStrGeneral) {
  struct Case {
    double x;
    const char16_t* text;
  };
  const Case cases[] = {
      {1234.5, u"1234.5"},
      {0.1 + 0.2, u"0.3"},
      {12345678901.0, u"12345678901"},
      {123456789012.0, u"1.23457E+11"},
      {0.00001, u"1E-5"},
      {-0.5, u"-0.5"},
      {0, u"0"},
      {1, u"1"},
      {0.0001, u"0.0001"},
      {1234567890.0, u"1234567890"},
      {9999999999.0, u"9999999999"},
      {1.0 / 3, u"0.3333333333"},
      {2.0 / 3, u"0.6666666667"},
      {-123456789012345.0, u"-1.23457E+14"},
      {1e-300, u"1E-300"},
      {45000.25, u"45000.25"},
  };
  // With 10 significant digits the float noise of 0.1 + 0.2 is dropped (0.3), 1/3 is cut to ten 3s
  // and 2/3 rounds its tenth digit up to 7.
  for (const auto& c : cases) EXPECT_EQ(General(c.x, Inv()), c.text) << c.x;
  EXPECT_EQ(DzdMath::FloatToStrGeneral(1e15, 6, 6, Inv()), u"1E+15");
  EXPECT_EQ(DzdMath::FloatToStrGeneral(1e-7, 10, 10, Inv()), u"1E-7");
  // A last argument of 2 pads the exponent to two digits (1E-07); with 10 it stays 1E-7.
  EXPECT_EQ(DzdMath::FloatToStrGeneral(1e-7, 10, 2, Inv()), u"1E-07");
  EXPECT_EQ(DzdMath::FloatToStrGeneral(1.5e20, 15, 2, Inv()), u"1.5E+20");
  // de_DE changes only the decimal separator, in the mantissa as well (1,23457E+11).
  PinnedSettings de("de_DE");
  EXPECT_EQ(General(1234.5, de.Get().Format()), u"1234,5");
  EXPECT_EQ(General(123456789012.0, de.Get().Format()), u"1,23457E+11");
}

TEST(Convert, DoubleToText) {
  struct Case {
    double x;
    const char16_t* text;
  };
  const Case cases[] = {
      {0.001, u"0.001"},      {0.0001, u"1E-04"},    {0.0011, u"0.0011"}, {1e14, u"1E+14"},
      {0, u"0"},              {-2.5, u"-2.5"},       {123456789.125, u"123456789.125"},
      {99999999999999.0, u"99999999999999"},         {1.5e-10, u"1.5E-10"},
      {-1.25e100, u"-1.25E+100"},                    {0.1, u"0.1"},
  };
  // 0.001 stays plain while 0.0001 switches to an exponent with two digits; 99999999999999 stays
  // plain while 1e14 becomes 1E+14.
  for (const auto& c : cases) EXPECT_EQ(Convert::ToString(c.x, 0), c.text) << c.x;
  PinnedSettings de("de_DE");
  EXPECT_EQ(Convert::ToString(2.5, 1), u"2,5");
  EXPECT_EQ(Convert::ToString(2.5, 0), u"2.5");
}

TEST(Convert, RoundtripFallsBackTo17Digits) {
  EXPECT_EQ(Convert::ToStringRoundtrip(0.5, 0), u"0.5");
  // The shortest text that reads back to the same double needs 17 digits here, since "0.3" would
  // read back as a different value.
  double tricky = 0.1 + 0.2;  // 0.30000000000000004
  UString text = Convert::ToStringRoundtrip(tricky, 0);
  EXPECT_EQ(text, u"0.30000000000000004");
  EXPECT_EQ(Convert::ToDouble(text, 0), tricky);
  double small = 1.0 / 3 * 1e-20;
  EXPECT_EQ(Convert::ToDouble(Convert::ToStringRoundtrip(small, 0), 0), small);
}

TEST(Convert, TextToNumber) {
  EXPECT_EQ(Convert::ToDouble(u"1.5", 0), 1.5);
  EXPECT_EQ(Convert::ToDouble(u"-2.5E3", 0), -2500);
  EXPECT_THROW(Convert::ToDouble(u"1,5", 0), EConvertError);
  // Only the plain point form is read: empty text, inf, nan, hex and thousands groups all throw
  // EConvertError.
  for (const char16_t* bad : {u"", u"inf", u"nan", u"0x10", u"1,000", u"abc"})
    EXPECT_THROW(Convert::ToDouble(bad, 0), EConvertError) << ToUtf8(bad);
  PinnedSettings de("de_DE");
  EXPECT_EQ(Convert::ToDouble(u"1,5", 1), 1.5);
  EXPECT_THROW(Convert::ToDouble(u"1,5", 0), EConvertError);
}

TEST(Convert, Integers) {
  EXPECT_EQ(Convert::ToInt32(u"42"), 42);
  EXPECT_EQ(Convert::ToInt32(u"-42"), -42);
  // A "$" prefix reads hex as 32 bits, so $FFFFFFFF wraps to -1, but 33 bits ($1FFFFFFFF) or
  // 2147483648 is out of range and throws.
  EXPECT_EQ(Convert::ToInt32(u"$FF"), 255);
  EXPECT_EQ(Convert::ToInt32(u"$FFFFFFFF"), -1);
  EXPECT_EQ(Convert::ToInt32(u"12", 1), 12);
  EXPECT_THROW(Convert::ToInt32(u"2147483648"), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u"$1FFFFFFFF"), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u"1.5"), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u""), EConvertError);
  EXPECT_THROW(Convert::ToInt32(u"$"), EConvertError);
  EXPECT_EQ(Convert::ToInt64(u"9000000000"), 9000000000LL);
  EXPECT_THROW(Convert::ToInt64(u"x"), EConvertError);
  EXPECT_EQ(DzdMisc::HexToNumber(u"1A"), 26);
  EXPECT_THROW(DzdMisc::HexToNumber(u"G"), EConvertError);
  int32_t v = 0;
  EXPECT_TRUE(DzdMisc::TryParse(u"17", v));
  EXPECT_EQ(v, 17);
  EXPECT_FALSE(TryParse(u"17x", v));
  int64_t w = 0;
  EXPECT_TRUE(DzdMisc::TryParse(u"-9000000000", w));
  EXPECT_EQ(w, -9000000000LL);
  // The currency value counts ten-thousandths: 15000 is 1.5.
  EXPECT_EQ(DzdMisc::DecimalFromOACurrency(15000), 1.5);
  EXPECT_EQ(IntToString(-7), u"-7");
  EXPECT_EQ(Convert::ToString(int64_t{1} << 40), u"1099511627776");
}

TEST(Convert, DoubleToIntegerRoundsHalfToEvenAndChecksRange) {
  // Halves go to the even neighbour; 2147483647.5 rounds up to 2147483648, one past the int32
  // maximum, and throws, while .4 rounds down and fits.
  EXPECT_EQ(Convert::ToInt32(2.5), 2);
  EXPECT_EQ(Convert::ToInt32(3.5), 4);
  EXPECT_EQ(Convert::ToInt32(-2.5), -2);
  EXPECT_EQ(Convert::ToInt32(2147483647.4), 2147483647);
  EXPECT_THROW(Convert::ToInt32(2147483647.5), EIntOverflow);
  EXPECT_EQ(Convert::ToInt32(-2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_THROW(Convert::ToInt32(std::nan("")), EIntOverflow);
  EXPECT_THROW(Convert::ToInt64(1e19), EIntOverflow);
  EXPECT_THROW(Convert::ToInt64(std::numeric_limits<double>::infinity()), EIntOverflow);
  EXPECT_EQ(Convert::ToInt64(-9.2e18), -9200000000000000000LL);
}

TEST(Convert, ThousandsSeparators) {
  FormatSettings fs = Inv();
  double v = 0;
  // A group after the first must have exactly three digits, so "1,23", "12,34,567" and a leading
  // comma are refused.
  EXPECT_TRUE(TryStrToFloatEx(u"1,234,567.89", v, fs));
  EXPECT_EQ(v, 1234567.89);
  EXPECT_FALSE(TryStrToFloatEx(u"1,23", v, fs));
  EXPECT_FALSE(TryStrToFloatEx(u"12,34,567", v, fs));
  EXPECT_FALSE(TryStrToFloatEx(u",123", v, fs));
  EXPECT_TRUE(TryStrToFloatEx(u"1234", v, fs));
  EXPECT_EQ(v, 1234);
  // A separator goes only where exactly three digits follow it, so the first comma of "12,34,567"
  // stays.
  EXPECT_EQ(RemoveThousands(u',', u'.', u"12,34,567"), u"12,34567");
  EXPECT_EQ(RemoveThousands(u'.', u',', u"1.234,5"), u"1234,5");
  EXPECT_FALSE(TryStrToFloatEx(u"nan", v, fs));
  // With no thousands separator set, "1,234" no longer reads as a number.
  fs.ThousandSeparator = u'\0';
  EXPECT_FALSE(TryStrToFloatEx(u"1,234", v, fs));
}

TEST(DzdMath, IntegerParts) {
  EXPECT_EQ(DzdMath::Floor(-1.5), -2);
  EXPECT_EQ(DzdMath::Ceiling(-1.5), -1);
  EXPECT_EQ(DzdMath::Truncate(-1.5), -1);
  EXPECT_EQ(DzdMath::Floor(2.0), 2);
  EXPECT_EQ(DzdMath::Ceiling(2.1), 3);
  EXPECT_EQ(DzdMath::Floor(1e300), 1e300);  // no integer conversion on the way
  EXPECT_DOUBLE_EQ(DzdMath::Modulus(7, 3), 1);
  // The remainder takes the dividend's sign (-7 mod 3 is -1); a zero divisor gives NaN, not an
  // exception.
  EXPECT_DOUBLE_EQ(DzdMath::Modulus(-7, 3), -1);
  EXPECT_TRUE(std::isnan(DzdMath::Modulus(1, 0)));
}

TEST(DzdMath, Rounding) {
  EXPECT_EQ(DzdMath::Round(2.5), 2);
  EXPECT_EQ(DzdMath::Round(3.5), 4);
  EXPECT_EQ(DzdMath::Round(-2.5), -2);
  // With true a half rounds up (2.5 to 3, -2.5 to -2); without, to even.
  EXPECT_EQ(DzdMath::Round(2.5, true), 3);
  EXPECT_EQ(DzdMath::Round(-2.5, true), -2);
  EXPECT_EQ(DzdMath::Round(2.4, true), 2);
  EXPECT_DOUBLE_EQ(DzdMath::Round(1.23456, 2), 1.23);
  // Negative digits round to tens or hundreds, halves still to even: 1250 goes down to 1200, 1350
  // up to 1400; more than 20 digits either way throws ERangeError.
  EXPECT_DOUBLE_EQ(DzdMath::Round(1250.0, -2), 1200);
  EXPECT_DOUBLE_EQ(DzdMath::Round(1350.0, -2), 1400);
  EXPECT_THROW(DzdMath::Round(1.0, 21), ERangeError);
  EXPECT_THROW(DzdMath::Round(1.0, -21), ERangeError);
  // Overflow gives infinity and underflow 0 instead of throwing.
  EXPECT_EQ(DzdMath::Exp(710), std::numeric_limits<double>::infinity());
  EXPECT_EQ(DzdMath::Exp(-746), 0);
  EXPECT_DOUBLE_EQ(DzdMath::Exp(1), std::exp(1.0));
}

TEST(Convert, DaysAndDateTexts) {
  // Whole days with the sign of the first minus the second: 10.75 - 3.5 = 7.25 gives 7; under a
  // day gives 0.
  EXPECT_EQ(DaysBetweenSign(10.75, 3.5), 7);
  EXPECT_EQ(DaysBetweenSign(3.5, 10.75), -7);
  EXPECT_EQ(DaysBetweenSign(3.5, 3.9), 0);
  // The .5 of the day is dropped; the invariant order is month/day/year, de_DE writes
  // day.month.year.
  EXPECT_EQ(ToShortDateString(44941.5, Inv()), u"01/15/2023");
  PinnedSettings de("de_DE");
  EXPECT_EQ(ToShortDateString(44941.5, de.Get().Format()), u"15.01.2023");
}

}  // namespace
}  // namespace kestrow
