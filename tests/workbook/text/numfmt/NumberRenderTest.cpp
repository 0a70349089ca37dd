#include "workbook/text/numfmt/NumberRender.h"

#include "platform/NumberFormat.h"

#include "RenderTestUtil.h"
#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <limits>
#include <string>

namespace kestrow {
namespace {

using test::Render;
using test::RenderText;
using test::RenderWith;

struct Case {
  double x;
  const char16_t* format;
  const char16_t* text;
};

void Check(const std::string& locale, std::initializer_list<Case> cases) {
  PinnedSettings pinned(locale);
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(Render(c.format, c.x)), ToUtf8(c.text)) << locale << ": " << c.x << " with " << ToUtf8(c.format);
}

TEST(NumberRender, DigitPlaceholdersAndRounding) {
  Check("en_US", {
      {0, u"0", u"0"},
      {0.5, u"0", u"1"},
      {2.5, u"0", u"3"},
      {-2.5, u"0", u"-3"},
      {12345.678, u"0.00", u"12345.68"},
      // Rounding on the 15-digit decimal form, half away from zero.
      {1.005, u"0.00", u"1.01"},
      {2.675, u"0.00", u"2.68"},
      {0.05, u"0.0", u"0.1"},
      {-5, u"0.00", u"-5.00"},
      // A negative value whose shown digits are all zero shows no minus.
      {-0.001, u"0.00", u"0.00"},
      {-0.4, u"0", u"0"},
      {0, u"#.##", u"."},
      {0, u"#", u""},
      {1.5, u"0.###", u"1.5"},
      {7, u"000", u"007"},
      {1234, u"00-00", u"12-34"},
      {1.5, u"???.??", u"  1.5 "},
      {12.5, u".00", u"12.50"},
      {0.1, u"0.000000000000000000", u"0.100000000000000000"},
      {1e20, u"0", u"100000000000000000000"},
      {123456789012345678.0, u"0", u"123456789012346000"},
  });
}

// The 15 digits of a value are those of its exact binary value rounded half
// away from zero; the quick road through the shortest text must agree with
// forty digits of the exact value for every kind of double, ties included.
TEST(NumberRender, FifteenDigitsAgreeWithExactValue) {
  auto expected = [](double x) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.40e", x);
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = std::atoi(p + 1);
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
      int i = 14;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%c.%sE%c%02d", digits[0], digits.substr(1).c_str(), exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return std::string(text);
  };
  std::vector<double> values = {1.005, 2.675, 0.1 + 0.2, 1.0 / 3, 1e15 + 0.5, 123456789012345.5, 9.999999999999995,
                                0.9999999999999995, 1.000000000000005, 4503599627370497.5, 1e300, 2.2250738585072014e-308};
  std::mt19937_64 random(20261213);
  std::uniform_int_distribution<int> scale(-30, 30);
  std::uniform_int_distribution<int64_t> mantissa(1, 9999999999999999);
  for (int i = 0; i < 20000; ++i) {
    // Decimal values with 16 digits: the shortest text of many of them ends
    // in 5 on the sixteenth, where a tie must be decided exactly.
    values.push_back(static_cast<double>(mantissa(random)) * std::pow(10.0, scale(random)));
    values.push_back(std::ldexp(static_cast<double>(mantissa(random)), scale(random)));
    // Amounts with a few decimals, and sums of them, which carry the
    // binary error of their parts.
    const double cents = static_cast<double>(mantissa(random) % 100000000000) / 100;
    values.push_back(cents);
    values.push_back(cents + 0.1 + 0.2);
    values.push_back(cents / std::pow(10.0, scale(random) + 30));
  }
  PinnedSettings pinned("en_US");
  for (double x : values)
    ASSERT_EQ(ToUtf8(Render(u"0.00000000000000E+00", x)), expected(x)) << std::hexfloat << x;
}

TEST(NumberRender, GroupingScalingAndPercent) {
  Check("en_US", {
      {1234567.891, u"#,##0.00", u"1,234,567.89"},
      {-1234.5, u"#,##0.00", u"-1,234.50"},
      {0, u"#,##0.00", u"0.00"},
      {-0.001, u"#,##0.00", u"0.00"},
      {1234567, u"0,0", u"1,234,567"},
      {5, u"0,000", u"0,005"},
      {1e15, u"#,##0", u"1,000,000,000,000,000"},
      {12345678, u"0.0,,", u"12.3"},
      {1234567, u"#,##0,", u"1,235"},
      {0.125, u"0%", u"13%"},
      {0.5, u"0.00%", u"50.00%"},
      {5, u"0\\%", u"5%"},
  });
}

TEST(NumberRender, Exponents) {
  Check("en_US", {
      {12345, u"0.00E+00", u"1.23E+04"},
      {-12345, u"0.00E+00", u"-1.23E+04"},
      {0.000123, u"0.00E+00", u"1.23E-04"},
      {9.999, u"0.00E+00", u"1.00E+01"},
      {0, u"0.00E+00", u"0.00E+00"},
      {1e300, u"0.00E+00", u"1.00E+300"},
      {5e-324, u"0.0E+0", u"4.9E-324"},
      {12345, u"##0.0E+0", u"12.3E+3"},
      {999.96, u"##0.0E+0", u"1.0E+3"},
      {0.000123, u"##0.0E+0", u"123.0E-6"},
      {12345, u"0.00E-00", u"1.23E04"},
      {0.000123, u"0.00E-00", u"1.23E-04"},
      {12345, u"0.00e+00", u"1.23e+04"},
  });
}

TEST(NumberRender, Fractions) {
  Check("en_US", {
      {0.5, u"# ?/?", u" 1/2"},
      {1.5, u"# ?/?", u"1 1/2"},
      {0.75, u"# ?/?", u" 3/4"},
      {-1.25, u"# ?/?", u"-1 1/4"},
      // A whole number writes no "/" and no denominator.
      {5, u"# ?/?", u"5  "},
      {3.14159, u"# ?\?/??", u"3  1/7 "},
      {0.3, u"?/?", u"2/7"},
      {0.5, u"?/??", u"1/2 "},
      {0.5, u"?/8", u"4/8"},
      {3.14159, u"?/8", u"25/8"},
      {0.75, u"# ?/8", u" 6/8"},
      {-1234.5678, u"# ?/8", u"-1234 5/8"},
      {0.5, u"?/16", u"8/16"},
      {1.5, u"# ?/? \"kg\"", u"1 1/2 kg"},
      {0.5, u"?/?%", u"50/1%"},
      {1234.5, u"#,##0 ?/?", u"1,234 1/2"},
  });
}

// A fixed denominator is shown as written, however long, with the
// numerator that is the value times it rounded half to even, worked
// exactly; up to fifteen digits the doubles of the product decide, as ever.
TEST(NumberRender, LongFixedDenominators) {
  Check("en_US", {
      // Fifteen digits: the double product.
      {2.5, u"# ?/123456789012345", u"2 61728394506172/123456789012345"},
      {0.3333, u"# ?/999999999999999", u" 333300000000000/999999999999999"},
      // Sixteen and more: every digit is the denominator's.
      {2.5, u"# ?/1234567890123456", u"2 617283945061728/1234567890123456"},
      {-2.5, u"# ?/1234567890123456", u"-2 617283945061728/1234567890123456"},
      {2.5, u"?/1234567890123456", u"3086419725308640/1234567890123456"},
      {-2.5, u"?/1234567890123456", u"-3086419725308640/1234567890123456"},
      {0.75, u"# ?/1000000000000000", u" 750000000000000/1000000000000000"},
      {0.3333, u"# ?/99999999999999999", u" 33329999999999998/99999999999999999"},
      {0.1, u"?/1234567890123456789", u"123456789012345686/1234567890123456789"},
      {1.1, u"# ?/12345678901234567890123", u"1 1234567890123457885529/12345678901234567890123"},
      {1.0 / 3, u"?/1000000000000000000000000000000000000001",
       u"333333333333333314829616256247390992940/1000000000000000000000000000000000000001"},
      {1e20, u"?/12345678901234567", u"1234567890123456700000000000000000000/12345678901234567"},
      // A half goes to the even neighbour (the denominator is odd).
      {0.5, u"# ?/1234567890123457", u" 617283945061728/1234567890123457"},
      // A fraction that rounds up to a whole carries into the integer part.
      {0.99999999999999989, u"# ?/1000000000000000", u"1  "},
      {1e-17, u"?/12345678901234567", u" 0/12345678901234567"},
      {0, u"?/12345678901234567", u" 0/12345678901234567"},
      // What follows the denominator stays after it; the percent sign scales.
      {2.5, u"?/1234567890123456 \"kg\"", u"3086419725308640/1234567890123456 kg"},
      {0.025, u"?/1234567890123456%", u"3086419725308640/1234567890123456%"},
  });
}

// The numerator of a long fixed denominator is the value's fraction times
// the denominator rounded half to even, checked here with 128-bit integers:
// frac = m / 2^k exactly, so |n 2^k - m d| <= 2^(k-1), ties to an even n.
TEST(NumberRender, LongFixedDenominatorsReadBackAsTheValue) {
  PinnedSettings en("en_US");
  std::mt19937_64 random(4577);
  for (int n = 0; n < 2000; ++n) {
    // Sixteen to nineteen digits, below 2^63.
    const int length = 16 + static_cast<int>(random() % 4);
    unsigned long long den = 1 + random() % 9;
    for (int i = 1; i < length; ++i) den = den * 10 + random() % 10;
    const double whole = static_cast<double>(random() % 1000);
    // A fraction of at most 53 bits above 2^-10.
    const double frac = std::ldexp(static_cast<double>(random() >> 11), -53);
    if (frac < 1.0 / 1024) continue;
    const double x = whole + frac;
    const UString denText = FromUtf8(std::to_string(den));
    const std::string text = ToUtf8(Render(u"0 ?/" + denText, x));
    SCOPED_TRACE(std::to_string(den) + " " + std::to_string(x) + ": " + text);
    unsigned long long shownWhole = 0, numerator = 0;
    char tail[32] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "%llu %llu/%31s", &shownWhole, &numerator, tail), 3);
    EXPECT_EQ(tail, std::to_string(den));
    // The whole part and fraction of x exactly, as m / 2^k.
    const double wholePart = std::floor(x);
    const double f = x - wholePart;
    int k = 0;
    double m = f;
    while (m != std::floor(m)) {
      m *= 2;
      ++k;
    }
    ASSERT_LE(k, 63);
    using u128 = unsigned __int128;
    const u128 lhs = static_cast<u128>(numerator) << k;
    const u128 rhs = static_cast<u128>(static_cast<unsigned long long>(m)) * den;
    const u128 gap = lhs > rhs ? lhs - rhs : rhs - lhs;
    const u128 half = static_cast<u128>(1) << (k - 1);
    if (numerator == 0 && shownWhole == static_cast<unsigned long long>(wholePart) + 1) continue;  // rounded up
    EXPECT_EQ(shownWhole, static_cast<unsigned long long>(wholePart));
    EXPECT_TRUE(gap < half || (gap == half && numerator % 2 == 0));
    // Read back as a double: the fraction gives x again.
    const double back = wholePart + static_cast<double>(numerator) / static_cast<double>(den);
    EXPECT_LE(std::fabs(back - x), 2 * (std::nextafter(x, 2 * x) - x));
  }
}

// A denominator of many thousand digits is written whole, with the
// numerator worked exactly from its digits. (What it costs as it lengthens
// is measured in the benchmarks.)
TEST(NumberRender, VeryLongFixedDenominatorsAreWrittenWhole) {
  PinnedSettings en("en_US");
  const UString den = u"1" + UString(19999, u'0');
  // The numerator of a half is the denominator's half.
  const UString half = Render(u"# ?/" + den, 7.5);
  EXPECT_EQ(half == u"7 5" + UString(19998, u'0') + u"/" + den, true) << ToUtf8(half.substr(0, 40));
  // A third: the double's 54 exact digits of 1/3, then zeros.
  const UString third = Render(u"?/" + den, 1.0 / 3);
  EXPECT_EQ(third.size(), 2 * den.size());
  EXPECT_EQ(ToUtf8(third.substr(0, 56)), "33333333333333331482961625624739099293947219848632812500");
  // A value too small to show a digit over such a denominator.
  EXPECT_EQ(Render(u"# ?/" + den, 5) == u"5  ", true);
}

TEST(NumberRender, LiteralsQuotesAndEscapes) {
  Check("en_US", {
      {5, u"\"Total: \"0", u"Total: 5"},
      {5, u"\\$0.00", u"$5.00"},
      {-5, u"$#,##0.00", u"-$5.00"},
      {5, u"#,##0.00 \"USD\"", u"5.00 USD"},
      {5, u"0 \"USD\"", u"5 USD"},
      {5, u"(0)", u"(5)"},
      {-5, u"(0)", u"-(5)"},
      {1, u"0.0_)", u"1.0 "},
      {5, u"*x0", u"x5"},
      {-5, u"\"n/a\"", u"-n/a"},
      // Letters that are no token: the walk stops at once and writes the
      // number text; the failed number step keeps the minus away.
      {-5, u"abc", u"5"},
      {-5, u"General", u"-5"},
      {1234567.891, u"General", u"1234567.891"},
      // Inside a format "General" is the 15-digit number text, without "+".
      {-1e20, u"General", u"-1E20"},
      {123456789012.5, u"General", u"123456789012.5"},
      {5, u"\"x\"General\"y\"", u"x5y"},
      // Too short to be a tag: a bracketed block, passed over.
      {5, u"0[$]", u"5"},
      {5, u"[$USD] 0.00", u"USD 5.00"},
      {1234.5, u"[$\u20AC-407] #,##0.00", u"\u20AC 1,234.50"},
      {1234.5, u"#,##0.00 [$\u20AC-407]", u"1,234.50 \u20AC"},
      {5, u"[$-409]0", u"5"},
      // A "[" without "]" ends the walk with the plain number text; in a
      // number part it passes over the rest, as an unterminated tag does.
      {-5.5, u"[Red0.00", u"-5.5"},
      {5, u"0.0 [", u"5.0 "},
      {5, u"0.0 [Red", u"5.0 "},
  });
}

// The accounting layout spreadsheets give statements by default.
TEST(NumberRender, AccountingFormat) {
  const char16_t* format = u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
  Check("en_US", {
      {1234.5, format, u"  1,234.50 "},
      {-1234.5, format, u"  (1,234.50)"},
      {0, format, u"  -   "},
  });
  PinnedSettings en("en_US");
  EXPECT_EQ(RenderText(format, u"Fee"), u" Fee ");
  test::Rendered r = RenderWith({}, format, 1234.5);
  EXPECT_EQ(r.adaptive.FillPosition, 1);
  ASSERT_EQ(r.adaptive.Separators.size(), 2u);
  EXPECT_EQ(r.adaptive.Separators[0], (TCharAndPos{0, u"("}));
  EXPECT_EQ(r.adaptive.Separators[1], (TCharAndPos{10, u")"}));
}

TEST(NumberRender, SectionsAndConditions) {
  Check("en_US", {
      {-5, u"0.00;(0.00)", u"(5.00)"},
      {5, u"0.00;(0.00)", u"5.00"},
      {0, u"0;-0;\"zero\"", u"zero"},
      {-3, u"0;-0;\"zero\"", u"-3"},
      {-5, u"0;;0", u""},
      {-5, u"[>100]0.0;0", u"-5"},
      {150, u"[>100]0.0;0", u"150.0"},
      {-5, u"[<0]\"neg\";0", u"neg"},
      {5, u"[<0]\"neg\";0", u"5"},
      {5, u"[>100]0.0", u"###################"},
      {150, u"[>=100]\"big \"0;[<0]\"neg \"0;\"small \"0", u"big 150"},
      {-5, u"[>=100]\"big \"0;[<0]\"neg \"0;\"small \"0", u"neg 5"},
      {50, u"[>=100]\"big \"0;[<0]\"neg \"0;\"small \"0", u"small 50"},
      {3.5, u"@", u"3.5"},
      {-5, u"0.00;@", u"-5.00"},
      {-5, u"General;(General)", u"(5)"},
      // The empty format is General.
      {0.1 + 0.2, u"", u"0.3"},
      {1e15, u"", u"1E+15"},
      {9999999999, u"", u"9999999999"},
      {99999999999.5, u"", u"1E+11"},
  });
}

TEST(NumberRender, MachineSeparators) {
  Check("en_US", {
      {1234.56, u"#,##0.00", u"1,234.56"},
  });
  Check("de_DE", {
      {1234.56, u"#,##0.00", u"1.234,56"},
      {-1234567.891, u"#,##0.00", u"-1.234.567,89"},
      {12345, u"0.00E+00", u"1,23E+04"},
      {1.5, u"# ?/?", u"1 1/2"},
      {1234.5, u"General", u"1234,5"},
      {1234.5, u"", u"1234,5"},
      {0.5, u"0.0%", u"50,0%"},
      // A locale tag never changes the separators.
      {1234.5, u"[$\u20AC-409] #,##0.00", u"\u20AC 1.234,50"},
  });
  FormatSettings noGroup = FormatSettings::FromLocale("en_US");
  noGroup.ThousandSeparator = 0;
  PinnedSettings pinned(noGroup);
  EXPECT_EQ(Render(u"#,##0.00", 1234567.5), u"1234567.50");
}

// The short road to FloatToStr gives its text wherever it is taken, and is
// taken for the plain amounts of statements.
TEST(NumberRender, GeneralDigitsMatchFloatToStr) {
  PinnedSettings pinned("de_DE");
  const FormatSettings& settings = TDazaDudFormatSettings::Current().Format();
  struct Row {
    double a;
    bool taken;
  };
  for (const Row& row : {Row{0, true}, Row{1, true}, Row{1234.5, true}, Row{0.0001, true}, Row{0.00012345, true},
                         Row{0.00009999, false}, Row{999999999999999, true}, Row{1e15, false}, Row{0.1 + 0.2, false},
                         Row{1.0 / 3, false}, Row{123456789012345, true}, Row{1e14, true}, Row{5e-324, false},
                         Row{1e300, false}, Row{45292.75, true}, Row{100, true}, Row{0.5, true}}) {
    UString text = u"x";
    const bool taken = AppendGeneral15(row.a, settings.DecimalSeparator, text);
    EXPECT_EQ(taken, row.taken) << row.a;
    if (taken) {
      EXPECT_EQ(ToUtf8(text), "x" + ToUtf8(FloatToStr(row.a, settings))) << row.a;
    } else {
      EXPECT_EQ(text, u"x") << row.a;
    }
  }
}

TEST(NumberRender, NotFiniteIsNumError) {
  PinnedSettings en("en_US");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const char16_t* format : {u"0.00", u"# ?/?", u"?/?", u"", u"0.00E+00", u"\"x\"", u"[<0]0;0", u"@"}) {
    EXPECT_EQ(Render(format, nan), u"#NUM!") << ToUtf8(format);
    EXPECT_EQ(Render(format, inf), u"#NUM!") << ToUtf8(format);
    EXPECT_EQ(Render(format, -inf), u"#NUM!") << ToUtf8(format);
  }
  // A finite value that scaling carries past the double range.
  EXPECT_EQ(Render(u"0%", 1e307), u"#NUM!");
  EXPECT_EQ(Render(u"?/8", 1e308), u"#NUM!");
  // Percent signs that carry a numerator past the range, however long the
  // fixed denominator: its digits worked as a double or exactly, the number
  // has no text.
  const UString percents(150, u'%');
  for (const char16_t* den : {u"8", u"8000000000000000000"}) {
    EXPECT_EQ(Render(u"?" + percents + u"/" + den, 0.5), u"#NUM!") << ToUtf8(den);
    EXPECT_EQ(Render(u"?" + percents + u"/" + den, 1e-290), u"#NUM!") << ToUtf8(den);
  }
}

TEST(NumberRender, HostileFormatsEnd) {
  PinnedSettings en("en_US");
  UString manyQuestions = u"# " + UString(300, u'?') + u"/" + UString(300, u'?');
  UString text = Render(manyQuestions, M_PI);
  EXPECT_NE(text.find(u'/'), UString::npos);
  EXPECT_EQ(Render(u"0", 1e300).size(), 301u);
  EXPECT_EQ(Render(u"#,##0", 1e300).size(), 401u);
  EXPECT_FALSE(Render(u"?/?/?/?/?/?/?/?/?/?/?/?", 0.5).empty());
  EXPECT_FALSE(Render(u"0E", 5).empty());
  EXPECT_FALSE(Render(u"E+00", 12345).empty());
  EXPECT_FALSE(Render(u"0.00E+00E+00", 12345).empty());
  EXPECT_FALSE(Render(UString(5000, u'['), 5).empty());
  EXPECT_FALSE(Render(u"0" + UString(1000, u','), 5).empty());
  EXPECT_EQ(Render(u"0" + UString(2000, u'%'), 5), u"#NUM!");
  EXPECT_EQ(Render(u"0" + UString(2000, u'%'), 0), u"0" + UString(2000, u'%'));
  // A long run of literals renders in one pass per literal.
  EXPECT_EQ(Render(UString(20000, u'$') + u"0", 5), UString(20000, u'$') + u"5");
  EXPECT_EQ(Render(UString(20000, u'$'), -5), u"-" + UString(20000, u'$'));
}

TEST(NumberRender, Colours) {
  PinnedSettings en("en_US");
  EXPECT_EQ(RenderWith({}, u"[Red]0.00", 3).colour, TUIColor::FromArgb(0xFFFF0000));
  EXPECT_EQ(RenderWith({}, u"[Red]0.00", 3).text, u"3.00");
  EXPECT_EQ(RenderWith({}, u"[bLuE]0", 3).colour, TUIColor::FromArgb(0xFF0000FF));
  test::Rendered negative = RenderWith({}, u"#,##0.00;[Red]-#,##0.00", -1234.5);
  EXPECT_EQ(negative.text, u"-1,234.50");
  EXPECT_EQ(negative.colour, TUIColor::FromArgb(0xFFFF0000));
  EXPECT_TRUE(RenderWith({}, u"#,##0.00;[Red]-#,##0.00", 1234.5).colour.IsEmpty());
  // Only a colour at the very start of the section counts.
  EXPECT_TRUE(RenderWith({}, u"[<0][Red]0", -5).colour.IsEmpty());

  TNumberFormatHooks palette;
  palette.PaletteColor = [](int entry, uint32_t& argb) {
    argb = 0xFF000000u | static_cast<uint32_t>(entry);
    return true;
  };
  EXPECT_EQ(RenderWith(palette, u"[COLOR10]0", 5).colour, TUIColor::FromArgb(0xFF00000A));
  EXPECT_EQ(RenderWith(palette, u"[Color56]0", 5).colour, TUIColor::FromArgb(0xFF000038));
  for (const char16_t* format : {u"[COLOR57]0", u"[COLOR0]0", u"[COLOR]0", u"[COLOR0010]0"}) {
    test::Rendered r = RenderWith(palette, format, 5);
    EXPECT_TRUE(r.colour.IsEmpty()) << ToUtf8(format);
    EXPECT_EQ(r.text, u"5") << ToUtf8(format);
  }
  // Without a workbook a numbered colour is no colour.
  EXPECT_TRUE(RenderWith({}, u"[COLOR5]0", 5).colour.IsEmpty());
}

TEST(NumberRender, WidthCharactersAreRecorded) {
  PinnedSettings en("en_US");
  test::Rendered r = RenderWith({}, u"#,##0.00_);(#,##0.00)", 1234.5);
  EXPECT_EQ(r.text, u"1,234.50 ");
  ASSERT_EQ(r.adaptive.Separators.size(), 1u);
  EXPECT_EQ(r.adaptive.Separators[0], (TCharAndPos{8, u")"}));

  r = RenderWith({}, u"_(0", -5);
  EXPECT_EQ(r.text, u"- 5");
  ASSERT_EQ(r.adaptive.Separators.size(), 1u);
  EXPECT_EQ(r.adaptive.Separators[0].Position, 1);

  // A padding mark records a surrogate pair whole; one standing last
  // records nothing.
  for (const char16_t* format : {u"_\U0001F6000_", u"_\U0001F600\"\"0_"}) {
    r = RenderWith({}, format, 5);
    EXPECT_EQ(r.text, u" 5 ") << ToUtf8(format);
    ASSERT_EQ(r.adaptive.Separators.size(), 1u) << ToUtf8(format);
    EXPECT_EQ(r.adaptive.Separators[0], (TCharAndPos{0, u"\U0001F600"})) << ToUtf8(format);
  }

  r = RenderWith({}, u"#,##0*x", 1234);
  EXPECT_EQ(r.text, u"1,234x");
  EXPECT_EQ(r.adaptive.FillPosition, 5);

  // Removed "#" placeholders move what follows them.
  r = RenderWith({}, u"#####_)", 5);
  EXPECT_EQ(r.text, u"5 ");
  ASSERT_EQ(r.adaptive.Separators.size(), 1u);
  EXPECT_EQ(r.adaptive.Separators[0].Position, 1);
}

TEST(NumberRender, TextValues) {
  PinnedSettings en("en_US");
  EXPECT_EQ(RenderText(u"@", u"abc"), u"abc");
  EXPECT_EQ(RenderText(u"0.00;@", u"abc"), u"abc");
  EXPECT_EQ(RenderText(u"0.00", u"abc"), u"abc");
  EXPECT_EQ(RenderText(u"@\" kg\"", u"5"), u"5 kg");
  EXPECT_EQ(RenderText(u"0;0;0;\"n/a\"", u"abc"), u"n/a");
  EXPECT_EQ(RenderText(u"0;-0;0;", u"abc"), u"");
  EXPECT_EQ(RenderText(u"0;0;0;[$USD] @", u"abc"), u"USD abc");
  // A character the text section cannot write gives the plain text.
  EXPECT_EQ(RenderText(u"0;0;0;@x", u"abc"), u"abc");
  TUIColor colour;
  EXPECT_EQ(RenderText(u"[Red]General", u"abc", &colour), u"abc");
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFFFF0000));
  EXPECT_EQ(RenderText(u"[Red]0.00", u"abc", &colour), u"abc");
  EXPECT_TRUE(colour.IsEmpty());
  EXPECT_EQ(RenderText(u"0;0;0;[Blue]\"<\"@\">\"", u"abc", &colour), u"<abc>");
  EXPECT_EQ(colour, TUIColor::FromArgb(0xFF0000FF));
}

// The hooks the date, time and locale renderer plugs in: what they see of
// the walk and what the walk does with what they write.
TEST(NumberRender, HooksForDatesAndLocaleTags) {
  PinnedSettings en("en_US");
  std::u16string localeIds;
  TNumberFormatHooks hooks;
  hooks.LocaleTag = [&localeIds](UStringView id, TWorkingFormatSettings& settings) {
    localeIds += UString(id) + u";";
    settings.Change().LongMonthNames[0] = u"Janvier";
  };
  hooks.EllapsedTime = [](TNumberRenderContext& ctx, int& position) {
    if (ctx.UpperSection.substr(static_cast<size_t>(position), 3) != u"[H]") return false;
    ctx.Result += u"<hours>";
    ctx.HasTime = true;
    position += 3;
    ctx.HourBracketEnd = position;
    return true;
  };
  hooks.DateRun = [](TNumberRenderContext& ctx, int& position) {
    UStringView rest = ctx.UpperSection.substr(static_cast<size_t>(position));
    if (rest.substr(0, 3) == u":MM") {
      ctx.Result += position == ctx.HourBracketEnd ? u":<minutes>" : u":<month>";
      ctx.HasTime = true;
      position += 3;
      return true;
    }
    if (rest.substr(0, 4) != u"MMMM") return false;
    ctx.Result += ctx.Settings.Get().LongMonthNames[0];
    ctx.HasDate = true;
    position += 4;
    return true;
  };
  test::Rendered r = RenderWith(hooks, u"[$-40C]mmmm", 45292);
  EXPECT_EQ(r.text, u"Janvier");
  EXPECT_EQ(localeIds, u"40C;");
  // The locale change of one value never reaches the next.
  EXPECT_EQ(RenderWith(hooks, u"mmmm", 45292).text, u"January");
  EXPECT_EQ(RenderWith(hooks, u"[h]:mm", 1.5).text, u"<hours>:<minutes>");
  // Date tokens keep the number part away and, in the 1900 system, the minus.
  EXPECT_EQ(RenderWith(hooks, u"mmmm", -5).text, u"January");
  TFormatSections sections{u"mmmm"};
  TUIColor colour;
  TAdaptativeFormats adaptive;
  bool hasDate = false, hasTime = false;
  EXPECT_EQ(TDzdNumberRenderer::FormatNumberValue(sections, -5, hooks, true, colour, hasDate, hasTime, adaptive),
            u"-January");
  EXPECT_TRUE(hasDate);
  EXPECT_FALSE(hasTime);
  // Inside the number part a tag writes its currency text; its locale
  // changes names and patterns, which a number part never reads.
  EXPECT_EQ(RenderWith(hooks, u"0.00 [$EUR-1010407]", 5).text, u"5.00 EUR");

  hooks.SystemDateTime = [](UStringView section, double, bool, bool& d, bool&, UString& text) {
    if (!ContainsText(section, u"[$-F800]")) return false;
    d = true;
    text = u"<long date>";
    return true;
  };
  EXPECT_EQ(RenderWith(hooks, u"[$-F800]dddd", 45292).text, u"<long date>");
}

}  // namespace
}  // namespace kestrow
