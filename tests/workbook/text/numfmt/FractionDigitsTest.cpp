#include "workbook/text/numfmt/FractionDigits.h"

#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrow {
namespace {

// Builds a fraction the way the scanner does for a section without blocks:
// placeholders before the first "/" go to the numerator, after it to the
// denominator, the character before each the last one taken.
TFraction Scan(UStringView section) {
  TFraction f(section, 0);
  for (int i = 0; i < Length(section); ++i) {
    char16_t c = section[static_cast<size_t>(i)];
    if (c == u'/') f.DoDiv(i);
    if (c == u'0' || c == u'#' || c == u'?') {
      if (f.Get_HasDiv())
        f.AddToDen(i, i - 1);
      else
        f.AddToNum(i, i - 1);
    }
  }
  return f;
}

TEST(Fraction, ContinuedFractionSearch) {
  struct Case {
    const char16_t* format;
    double x;
    double integer, numerator, denominator;
  };
  const Case cases[] = {
      {u"# ?/?", 0.75, 0, 3, 4},       {u"# ?/?", 1.5, 1, 1, 2},       {u"?/?", 0.333, 0, 1, 3},
      {u"?/?", 0.3, 0, 2, 7},          {u"?/?", 2.0 / 3, 0, 2, 3},     {u"# ?\?/??", 3.14159, 3, 1, 7},
      {u"?/?", 0, 0, 0, 1},            {u"# ?/?", -1.25, -1, 1, 4},    {u"?/?", -0.25, 0, -1, 4},
      {u"# ??\?/???", 0.5, 0, 1, 2},
  };
  for (const auto& c : cases) {
    TFraction f = Scan(c.format);
    const TFraction::TParts parts = f.Shape().Parts(c.x);
    EXPECT_EQ(parts.IntegerPart, c.integer) << ToUtf8(c.format) << " " << c.x;
    EXPECT_EQ(parts.Numerator, c.numerator) << ToUtf8(c.format) << " " << c.x;
    EXPECT_EQ(parts.Denominator, c.denominator) << ToUtf8(c.format) << " " << c.x;
  }
}

TEST(Fraction, FixedDenominatorRoundsHalfToEven) {
  struct Case {
    bool integerPart;
    double x, den;
    double integer, numerator;
  };
  const Case cases[] = {
      {false, 0.0625, 8, 0, 0}, {false, 0.1875, 8, 0, 2}, {true, 0.99, 4, 1, 0}, {true, 2.3, 8, 2, 2},
  };
  for (const auto& c : cases) {
    TFraction f(c.integerPart ? u"# ?/8" : u"?/8", 0);
    if (c.integerPart) f.AddToNum(0, -1);
    f.AddToNum(2, 1);
    f.DoDiv(3);
    f.SetFixedDen(c.den, 4, 4);
    ASSERT_TRUE(f.Get_IsFixed());
    const TFraction::TParts parts = f.Shape().Parts(c.x);
    EXPECT_EQ(parts.IntegerPart, c.integer) << c.x;
    EXPECT_EQ(parts.Numerator, c.numerator) << c.x;
    EXPECT_EQ(parts.Denominator, c.den);
    EXPECT_EQ(f.Get_FormatDen(), u"#");
  }
}

TEST(Fraction, SubFormatsAndDenominatorRun) {
  TFraction f = Scan(u"# ?\?/?? \"kg\"");
  EXPECT_TRUE(f.HasIntegerPart());
  EXPECT_EQ(f.Get_FormatQuot(), u"# ");
  EXPECT_EQ(f.Get_FormatNum(), u"??");
  EXPECT_EQ(f.Get_FormatDen(), u"??");
  EXPECT_EQ(f.Get_FormatLast(), u" \"kg\"");
  EXPECT_EQ(f.Get_UpFormatLast(), u" \"KG\"");
  EXPECT_EQ(f.Get_MaxDen(), 99);

  // A placeholder after a gap does not widen the denominator.
  TFraction gap = Scan(u"?/?? ?");
  EXPECT_EQ(gap.Get_MaxDen(), 99);
  EXPECT_FALSE(gap.HasIntegerPart());
  EXPECT_EQ(gap.Get_FormatNum(), u"?");

  TFraction none = Scan(u"0/");
  EXPECT_TRUE(none.Get_HasDiv());
  EXPECT_FALSE(none.Get_HasDen());
  EXPECT_EQ(none.Get_FormatDen(), u"");
  EXPECT_EQ(none.Get_FormatLast(), u"");
}

TEST(Fraction, LongDenominatorRunIsCapped) {
  // Hundreds of "?" search no further than fifteen digits of denominator.
  UString format = u"?/" + UString(400, u'?');
  TFraction f = Scan(format);
  EXPECT_EQ(f.Get_MaxDen(), 999999999999999.0);
  const TFraction::TParts parts = f.Shape().Parts(M_PI);
  EXPECT_LE(parts.Denominator, 999999999999999.0);
  EXPECT_NEAR(parts.Numerator / parts.Denominator, M_PI, 1e-14);
}

TEST(Fraction, CalcFractionEndsOnExtremeValues) {
  double num = 0, den = 0, integer = 0;
  MathUtils::CalcFraction(false, num, den, 1e300, 9, integer);
  EXPECT_EQ(num, 1e300);
  EXPECT_EQ(den, 1);
  MathUtils::CalcFraction(true, num, den, 5e-324, 999, integer);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 1);
  MathUtils::CalcFraction(false, num, den, std::nan(""), 99, integer);  // ends, whatever it gives
  SUCCEED();
}

// a x whole rounded to a whole number, half to even, from every digit of
// both: the expected digits are exact rational products.
TEST(MathUtils, RoundedProduct) {
  const std::string zeros308(308, '0');
  const std::string zeros310(310, '0');
  const std::string zeros324(324, '0');
  struct Case {
    double a;
    std::string whole;
    std::string product;
  };
  const Case cases[] = {
      // Exact products.
      {0.5, "2", "1"},
      {1e20, "12345678901234567", "1234567890123456700000000000000000000"},
      {0.5, "1" + std::string(60, '0'), "5" + std::string(59, '0')},
      // The double's own digits, not its shortest text: 0.1 is a little
      // more than a tenth.
      {0.1, "12345678901234567890123", "1234567890123456857545"},
      {1.0 / 3, "1000000000000000000000000000000000000001", "333333333333333314829616256247390992940"},
      // Ties go to the even neighbour, zero included.
      {0.5, "1", ""},
      {0.5, "3", "2"},
      {0.5, "5", "2"},
      {2.5, "1", "2"},
      {0.125, "12", "2"},
      {0.125, "20", "2"},
      // A tie is told from its neighbours by the last digit of the product.
      {std::ldexp(1.0, -60), "576460752303423488", ""},
      {std::ldexp(1.0, -60), "576460752303423489", "1"},
      {std::ldexp(1.0, -60), "1729382256910270464", "2"},
      {std::ldexp(1.0, -60), "2882303761517117440", "2"},
      // Below a half and above it.
      {0.4, "1", ""},
      {0.6, "1", "1"},
      {0.25, "3", "1"},
      {1e-20, "1000", ""},
      // Rounding up carries through the nines, across limbs, into a new
      // digit.
      {0.5, "19", "10"},
      {0.5, "1999999999999999999", "1000000000000000000"},
      {1 - std::ldexp(1.0, -53), "1000000000000000000", "999999999999999889"},
      {1 - std::ldexp(1.0, -53), "10000000000000000", "9999999999999999"},
      // Zero, and nothing to multiply.
      {0, "123", ""},
      {0.5, "", ""},
      // Subnormal and smallest normal values.
      {5e-324, "1", ""},
      {5e-324, "1" + zeros324, "5"},
      {1e-310, "1" + zeros310, "1"},
      {2.2250738585072014e-308, "3" + zeros308, "7"},
      // The largest double, every one of its 309 digits.
      {1.7976931348623157e308, "10",
       "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404"
       "5895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394"
       "23045832369032229481658085593321233482747978262041447231687381771809192998812504040261841248583680"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MathUtils::RoundedProduct(c.a, c.whole), c.product) << c.a << " x " << c.whole.substr(0, 40);
}

TEST(DigitCollection, IndexOutsideRaises) {
  TDigitCollection digits;
  digits.Add(3);
  EXPECT_EQ(digits.Get_Count(), 1);
  EXPECT_EQ(digits.Get_Item(0), 3u);
  EXPECT_THROW(digits.Get_Item(1), ERangeError);
  EXPECT_THROW(digits.Get_Item(-1), ERangeError);
}

TEST(AdaptativeFormats, PositionsFollowEdits) {
  TAdaptativeFormats a = TAdaptativeFormats::Create();
  a.AddSeparator(u")", 3);
  a.AddSeparator(u"x", 1);
  a.AddSeparator(u"y", 3);  // same position: new characters
  ASSERT_EQ(a.Separators.size(), 2u);
  EXPECT_EQ(a.Separators[0], (TCharAndPos{1, u"x"}));
  EXPECT_EQ(a.Separators[1], (TCharAndPos{3, u"y"}));

  a.InsertedPosition(2);
  EXPECT_EQ(a.Separators[1].Position, 4);
  a.RemovedPosition(4, 1);
  ASSERT_EQ(a.Separators.size(), 1u);
  EXPECT_EQ(a.Separators[0].Position, 1);

  a.FillPosition = 5;
  a.RemovedPosition(4, 2);
  EXPECT_EQ(a.FillPosition, -1);
  a.FillPosition = 7;
  a.RemovedPosition(2, 2);
  EXPECT_EQ(a.FillPosition, 5);

  TAdaptativeFormats b;
  b.FillPosition = 0;
  b.AddSeparator(u"\U0001F600", 2);
  a.FillPosition = -1;
  a.Mix(b, 10);
  EXPECT_EQ(a.FillPosition, 10);
  EXPECT_EQ(a.Separators.back(), (TCharAndPos{12, u"\U0001F600"}));
}

}  // namespace
}  // namespace kestrow
