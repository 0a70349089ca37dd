/*
 * Checks the number formatting and parsing helpers under two settings that differ only in their
 * decimal and thousands separators. It covers pattern formatting, the general, fixed, number,
 * exponent and currency formats, parsing text to a double both with a result flag and with a
 * thrown error, and the quick two-decimal writer. Most table cases are run under both settings.
 * The two-decimal test holds FormatTwoDecimals to FormatFloat's output, so a change to the
 * rounding of either one shows up there.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <limits>

namespace kestrow {
namespace {

// The invariant settings as they are; each table's dot column is the text they must give.
FormatSettings Dot() { return FormatSettings::Invariant(); }

// Changes only the two separators, so any difference between a case's two expected columns comes
// from these fields alone.
FormatSettings Comma() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  return fs;
}

// One pattern and value, with the text expected under each setting; both are checked for every
// row.
struct PatternCase {
  const char16_t* pattern;
  double value;
  const char16_t* dot;    // with "." decimal and "," thousands
  const char16_t* comma;  // with "," decimal and "." thousands
};

TEST(FormatFloat, PatternsUnderBothSeparators) {
  const PatternCase cases[] = {
      // The amount pattern: sign only from the negative section, zero and
      // negative zero without sign, a negative that rounds to zero keeps it.
      {u"0.00;-0.00", 1234.5, u"1234.50", u"1234,50"},
      {u"0.00;-0.00", -12, u"-12.00", u"-12,00"},
      {u"0.00;-0.00", -0.004, u"-0.00", u"-0,00"},
      {u"0.00;-0.00", 0.0, u"0.00", u"0,00"},
      {u"0.00;-0.00", -0.0, u"0.00", u"0,00"},
      {u"0.00;-0.00", 0.125, u"0.13", u"0,13"},     // exact half: away from zero
      {u"0.00;-0.00", 2.675, u"2.67", u"2,67"},     // stored below the half
      {u"0.00;-0.00", -0.125, u"-0.13", u"-0,13"},
      {u"0.00;-0.00", 0.995, u"0.99", u"0,99"},     // 0.99499999...
      {u"0.00;-0.00", 9.999, u"10.00", u"10,00"},
      {u"0.00", -0.004, u"-0.00", u"-0,00"},        // single section writes the sign
      {u"0.00", -5, u"-5.00", u"-5,00"},
      {u"$,0.00", -123, u"$-123.00", u"$-123,00"},  // the sign stands before the digits
      // View patterns with thousands separators.
      {u",0.00;-,0.00", 1234.5, u"1,234.50", u"1.234,50"},
      {u",0.00;-,0.00", -1234567.891, u"-1,234,567.89", u"-1.234.567,89"},
      {u",0.00;-,0.00", 999.999, u"1,000.00", u"1.000,00"},
      {u",0.00;-,0.00", 0.5, u"0.50", u"0,50"},
      {u",0.000000;-,0.000000", 1234.1234567, u"1,234.123457", u"1.234,123457"},
      {u"#,##0.00", 1234567, u"1,234,567.00", u"1.234.567,00"},
      // Optional digits.
      {u"#.##", 0.5, u".5", u",5"},
      {u"#.##", 5, u"5", u"5"},
      {u"#", 0, u"", u""},
      {u"0.##", 1.1, u"1.1", u"1,1"},
      {u"000", 7, u"007", u"007"},
      {u"0", 2.5, u"3", u"3"},
      {u".00", 12.5, u"12.50", u"12,50"},
      // Sections: zero section, empty negative section falls back with a sign.
      {u"0.0;(0.0);\"zero\"", 0, u"zero", u"zero"},
      {u"0.0;(0.0);\"zero\"", -1.25, u"(1.3)", u"(1,3)"},
      {u"0.0;;zero", -2, u"-2.0", u"-2,0"},
      {u";(0.00)", 1234.5, u"1234.5", u"1234,5"},  // empty first section: general format
      {u";(0.00)", -1234.5, u"(1234.50)", u"(1234,50)"},
      {u"0.00,", 1234.5, u"1,234.50", u"1.234,50"},  // the comma may stand anywhere
      // Literals.
      {u"\"USD \"0.00", 3, u"USD 3.00", u"USD 3,00"},
      {u"'x;y' 0", 3, u"x;y 3", u"x;y 3"},
      {u"0.00 DR", 3, u"3.00 DR", u"3,00 DR"},
      // Scientific.
      {u"#.##############E+00", 1e-4, u"1E-04", u"1E-04"},
      {u"#.##############E+00", 1e14, u"1E+14", u"1E+14"},
      {u"#.##############E+00", 1.5e300, u"1.5E+300", u"1,5E+300"},
      {u"#.##############E+00", -1.2345e-7, u"-1.2345E-07", u"-1,2345E-07"},
      {u"#.##############E+00", 0.1 + 0.2, u"3E-01", u"3E-01"},
      {u"#.################E+00", 0.1 + 0.2, u"3.0000000000000004E-01", u"3,0000000000000004E-01"},
      {u"0.00E+00", 1234.5, u"1.23E+03", u"1,23E+03"},
      {u"00.00E-0", 1234.5, u"12.35E2", u"12,35E2"},
      {u"0.0e+00", 0, u"0.0e+00", u"0,0e+00"},
      // Large values keep 15 significant digits; beyond 18 integer digits
      // the general format takes over.
      {u"0", 12345678901234567.0, u"12345678901234600", u"12345678901234600"},
      {u"0.00", 123456789012345678.0, u"123456789012346000.00", u"123456789012346000,00"},
      {u"0.00;-0.00", -1.5e300, u"-1.5E300", u"-1,5E300"},
      // Non-finite values.
      {u"0.00", std::numeric_limits<double>::quiet_NaN(), u"NAN", u"NAN"},
      {u"0.00", -std::numeric_limits<double>::infinity(), u"-INF", u"-INF"},
  };
  // Both sides are turned to UTF-8 before comparing, so a mismatch prints readable text beside the
  // pattern and value.
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(FormatFloat(c.pattern, c.value, Dot())), ToUtf8(c.dot))
        << ToUtf8(c.pattern) << " " << c.value;
    EXPECT_EQ(ToUtf8(FormatFloat(c.pattern, c.value, Comma())), ToUtf8(c.comma))
        << ToUtf8(c.pattern) << " " << c.value;
  }
}

// With no pattern the general format is used, and it still takes the decimal separator from the
// settings.
TEST(FormatFloat, EmptyPatternIsGeneral) {
  EXPECT_EQ(FormatFloat(u"", 1234.5, Dot()), u"1234.5");
  EXPECT_EQ(FormatFloat(u"", 1234.5, Comma()), u"1234,5");
}

// Precision and digits go straight to FloatToStrF. For example, at precision 2 the value 10 stays
// "10" but 100 becomes "1E2"; at 1e-7 only digits differs between "1E-7" (10) and "1E-07" (2).
struct GeneralCase {
  double value;
  int precision;
  int digits;
  const char16_t* expected;
};

TEST(FloatToStrF, GeneralFormat) {
  const GeneralCase cases[] = {
      {1234.5, 10, 10, u"1234.5"},
      {0.1 + 0.2, 10, 10, u"0.3"},
      {0.1 + 0.2, 17, 2, u"0.30000000000000004"},
      {12345678901, 11, 11, u"12345678901"},
      {123456789012, 6, 6, u"1.23457E11"},
      {0.00001, 10, 10, u"1E-5"},
      {0.0001, 15, 2, u"0.0001"},
      {0.001, 15, 2, u"0.001"},
      {-0.5, 10, 10, u"-0.5"},
      {1e15, 6, 6, u"1E15"},
      {1e-7, 10, 10, u"1E-7"},
      {1e-7, 15, 2, u"1E-07"},
      {1e20, 15, 0, u"1E20"},
      {99999999999999.0, 15, 2, u"99999999999999"},
      {999999999999999.0, 15, 2, u"999999999999999"},
      {9999999999999999.0, 15, 2, u"1E16"},
      {0.0, 15, 2, u"0"},
      {-0.0, 15, 2, u"0"},
      {10, 2, 0, u"10"},
      {100, 2, 0, u"1E2"},
      {1000, 2, 0, u"1E3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(FloatToStrF(c.value, FloatFormat::General, c.precision, c.digits, Dot())),
              ToUtf8(c.expected))
        << c.value << " " << c.precision << " " << c.digits;
  // FloatToStr takes no precision; 1/3 shows fifteen significant digits, so that is the precision
  // it uses.
  EXPECT_EQ(FloatToStr(1234.5, Comma()), u"1234,5");
  EXPECT_EQ(FloatToStr(1.0 / 3, Dot()), u"0.333333333333333");
}

TEST(FloatToStrF, FixedNumberExponentCurrency) {
  FormatSettings fs = Dot();
  EXPECT_EQ(FloatToStrF(1234.5678, FloatFormat::Fixed, 15, 2, fs), u"1234.57");
  EXPECT_EQ(FloatToStrF(-1234.5, FloatFormat::Fixed, 15, 0, fs), u"-1235");
  EXPECT_EQ(FloatToStrF(0.5, FloatFormat::Fixed, 15, 3, fs), u"0.500");
  EXPECT_EQ(FloatToStrF(1234567.891, FloatFormat::Number, 15, 2, fs), u"1,234,567.89");
  EXPECT_EQ(FloatToStrF(1234567.891, FloatFormat::Number, 15, 2, Comma()), u"1.234.567,89");
  EXPECT_EQ(FloatToStrF(1234.5, FloatFormat::Exponent, 4, 2, fs), u"1.235E+03");
  EXPECT_EQ(FloatToStrF(-0.00012, FloatFormat::Exponent, 3, 0, fs), u"-1.20E-4");
  // With CurrencyFormat 0 and NegCurrFormat 1, the currency string comes before the digits and the
  // minus sign comes before both, as the two expected texts show.
  fs.CurrencyString = UString(1, u'$');
  fs.CurrencyFormat = 0;
  fs.NegCurrFormat = 1;
  EXPECT_EQ(FloatToStrF(1234.5, FloatFormat::Currency, 15, 2, fs), u"$1,234.50");
  EXPECT_EQ(FloatToStrF(-1234.5, FloatFormat::Currency, 15, 2, fs), u"-$1,234.50");
}

// Whether each setting accepts the text, and the value it must give; the value is checked only
// where the text is accepted.
struct ParseCase {
  const char16_t* text;
  bool okDot;
  double dot;
  bool okComma;
  double comma;
};

TEST(TryStrToFloat, AcceptsDecimalTextOnly) {
  // Only the setting's own decimal separator is taken, and thousands separators are refused under
  // both settings. Spaces around the number are trimmed but a tab is not. "0.000000001e-320"
  // underflows to 0 with a dot, but a comma setting refuses it because '.' is not its decimal
  // separator.
  const ParseCase cases[] = {
      {u"1.5", true, 1.5, false, 0},
      {u"1,5", false, 0, true, 1.5},
      {u"  -12.25  ", true, -12.25, false, 0},
      {u"+3", true, 3, true, 3},
      {u"1e3", true, 1000, true, 1000},
      {u"1.5E-2", true, 0.015, false, 0},
      {u"2,5e+2", false, 0, true, 250},
      {u".5", true, 0.5, false, 0},
      {u"5.", true, 5, false, 0},
      {u"1e400", false, 0, false, 0},   // beyond the double range
      {u"-1e400", false, 0, false, 0},
      {u"1e-400", true, 0, true, 0},    // below it: zero
      {u"0.000000001e-320", true, 0, false, 0},
      {u"1e308", true, 1e308, true, 1e308},
      {u"0x10", false, 0, false, 0},
      {u"inf", false, 0, false, 0},
      {u"nan", false, 0, false, 0},
      {u"Infinity", false, 0, false, 0},
      {u"1,234.5", false, 0, false, 0},
      {u"1.234,5", false, 0, false, 0},
      {u"", false, 0, false, 0},
      {u"  ", false, 0, false, 0},
      {u"-", false, 0, false, 0},
      {u".", false, 0, false, 0},
      {u"1e", false, 0, false, 0},
      {u"1e+", false, 0, false, 0},
      {u"1 2", false, 0, false, 0},
      {u"1.2.3", false, 0, false, 0},
      {u"--1", false, 0, false, 0},
      {u"\t1", false, 0, false, 0},
      {u"1d", false, 0, false, 0},
      {u"\uFF11", false, 0, false, 0},  // fullwidth digit
  };
  for (const auto& c : cases) {
    // Starting from -99, which no case expects, means an accepted parse that never writes the
    // value fails the test.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, Dot()), c.okDot) << ToUtf8(c.text);
    if (c.okDot) {
      EXPECT_EQ(v, c.dot) << ToUtf8(c.text);
    }
    v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, Comma()), c.okComma) << ToUtf8(c.text);
    if (c.okComma) {
      EXPECT_EQ(v, c.comma) << ToUtf8(c.text);
    }
  }
}

TEST(TryStrToFloat, IsCorrectlyRoundedAndRoundTrips) {
  double v = 0;
  ASSERT_TRUE(TryStrToFloat(u"0.1", v, Dot()));
  EXPECT_EQ(v, 0.1);
  ASSERT_TRUE(TryStrToFloat(u"2.2250738585072014e-308", v, Dot()));
  EXPECT_EQ(v, 2.2250738585072014e-308);
  const double samples[] = {0.1 + 0.2, 1.0 / 3, 123456.789, 5e-324, 1.7976931348623157e308};
  for (double x : samples) {
    // One digit before the point and sixteen after gives seventeen significant digits, which
    // recovers each sample exactly, from the smallest subnormal up to the largest double.
    UString text = FormatFloat(u"#.################E+00", x, Comma());
    ASSERT_TRUE(TryStrToFloat(text, v, Comma())) << ToUtf8(text);
    EXPECT_EQ(v, x) << ToUtf8(text);
  }
}

// The quick two-decimal text against FormatFloat on amounts of every kind:
// whole cents, halves of a cent and the doubles right beside them, exact
// binary halves (0.125, 2.675), values that round to zero, negatives, the
// largest amounts and the edge of what it takes, and random bit patterns.
TEST(FormatTwoDecimals, SameAsFormatFloat) {
  // A fixed seed gives the same values on every run.
  std::mt19937_64 random(31337);
  std::vector<double> values = {0.0, -0.0, 0.005, 0.015, 0.125, 2.675, 1.005, 0.004999999, -0.004, -0.005,
                                0.0049999999999999999, 5e-324, -5e-324, 2.2250738585072014e-308, 1e-300,
                                999999999999.99, 999999999999.995, 9999999999999.99, 9999999999999.995,
                                9999999999999.999, 1e12, 1e12 - 0.005, 4503599627370.4966, 8796093022207.996};
  // Adds the value and its two neighbouring doubles, each also negated: six entries per call. Cent
  // ties are therefore also tried one step off on either side.
  auto withNeighbours = [&](double v) {
    for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
      values.push_back(x);
      values.push_back(-x);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    // Cents from -1e9 up to 1e9, so amounts up to ten million in either direction.
    const int64_t cents = static_cast<int64_t>(random() % 2000000000) - 1000000000;
    withNeighbours(static_cast<double>(cents) / 100);                         // whole cents
    withNeighbours((static_cast<double>(cents) + 0.5) / 100);                 // halves of a cent
    // Multiples of 1/4096 below 1 are exact in binary, so values such as 0.125 are true ties at
    // the third decimal.
    withNeighbours(std::ldexp(static_cast<double>(random() % 4096), -12));    // exact binary fractions
  }
  for (int i = 0; i < 10000; ++i) {
    // The exponent runs from -16 to 13. A 53-bit fraction in [0, 1) times this scale stays below
    // 1e13, across all magnitudes the writer takes.
    const double scale = std::pow(10.0, static_cast<double>(random() % 30) - 16);  // 1e-16 .. 1e13
    withNeighbours(std::ldexp(static_cast<double>(random() >> 11), -53) * scale);
    // Up to 1e15 cents, so amounts come just under 1e13, the edge of what the writer takes.
    const int64_t big = static_cast<int64_t>(random() % 1000000000000000);  // up to 10^15 cents
    withNeighbours(static_cast<double>(big) / 100);
    withNeighbours((static_cast<double>(big) + 0.5) / 100);
    // Random bits give NaNs, infinities, subnormals and huge values. Each one must be refused or
    // match.
    uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  const FormatSettings settings[] = {Dot(), Comma()};
  size_t taken = 0;
  for (double v : values) {
    for (const FormatSettings& fs : settings) {
      char16_t out[kTwoDecimalsRoom];
      const size_t n = FormatTwoDecimals(v, fs.DecimalSeparator, out);
      // A zero length means refused, and that must happen exactly for values that are not finite
      // or whose magnitude is 1e13 or more.
      const bool takes = std::isfinite(v) && std::fabs(v) < 1e13;
      ASSERT_EQ(n != 0, takes) << v;
      if (n == 0) continue;
      ++taken;
      const UString text(out, n);
      // Both amount patterns must agree with the quick text, including negatives that round to
      // zero, which keep their sign ("-0.00").
      ASSERT_EQ(text, FormatFloat(u"0.00;-0.00", v, fs)) << std::hexfloat << v;
      ASSERT_EQ(text, FormatFloat(u"0.00", v, fs)) << std::hexfloat << v;
    }
  }
  // Guards against a writer that refuses nearly everything and so passes the loop by skipping it.
  EXPECT_GT(taken, 200000u);
}

// The same parsing as TryStrToFloat, but a refusal raises EConvertError, whose message quotes the
// text.
TEST(StrToFloat, RaisesConvertError) {
  EXPECT_EQ(StrToFloat(u"1.5", Dot()), 1.5);
  try {
    StrToFloat(u"1,5", Dot());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
  }
  // A number text of millions of digits is quoted by its start only.
  try {
    // Five million digits then 'x': the message quotes only kMaxQuotedChars of the digits,
    // followed by an ellipsis, and is checked through Message, not what().
    StrToFloat(UString(5'000'000, u'9') + u"x", Dot());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'" + UString(kMaxQuotedChars, u'9') + u"\u2026' is not a valid floating point value");
  }
}

}  // namespace
}  // namespace kestrow
