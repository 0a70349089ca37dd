#include "workbook/core/DzdUtils.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(DzdUtils, UnQuote) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"'My Sheet'", u"My Sheet"},
      {u"'It''s'", u"It's"},
      {u"''", u""},
      {u"abc", u"abc"},
      {u"'ab'cd", u"abcd"},   // text after the closing quote is kept
      {u"'abc", u"ab"},       // no closing quote: the last character is dropped
      {u"'", u"'"},
      {u"", u""},
      {u"''''", u"'"},
      {u"'a''", u"a'"},       // the doubled quote runs into the end
  };
  for (const auto& c : cases) EXPECT_EQ(DzdUtils::UnQuote(c.text, u'\''), c.expected) << ToUtf8(c.text);
  EXPECT_EQ(DzdUtils::UnQuote(u"\"x\"", u'"'), u"x");
}

TEST(DzdUtils, CompareMem) {
  TBytes a = {1, 2, 3, 4}, b = {9, 2, 3, 4};
  EXPECT_TRUE(DzdUtils::CompareMem(TBytes{}, TBytes{}));
  EXPECT_FALSE(DzdUtils::CompareMem(a, b));
  EXPECT_TRUE(DzdUtils::CompareMem(a, 1, b, 1, 3));   // ends exactly at the end of both
  EXPECT_FALSE(DzdUtils::CompareMem(a, 1, b, 1, 4));  // one byte too many
  EXPECT_FALSE(DzdUtils::CompareMem(a, 0, b, 0, 1));
  EXPECT_FALSE(DzdUtils::CompareMem(a, -1, b, 0, 1));
  EXPECT_FALSE(DzdUtils::CompareMem(a, 2000000000, b, 0, 2000000000));
}

TEST(DzdUtils, CompareArray) {
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{1, 2}, TBytes{1, 2, 3}), -1);
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{2}, TBytes{1, 5}), -1);
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{1, 3}, TBytes{1, 2}), 1);
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{0xFF}, TBytes{0x01}), 1);  // unsigned bytes
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{}, TBytes{}), 0);
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{}, TBytes{0}), -1);
  EXPECT_EQ(DzdUtils::CompareArray(TBytes{0}, TBytes{}), 1);
  EXPECT_EQ(DzdUtils::CompareArray(TStringArray{u"a", u"B"}, TStringArray{u"a", u"a"}), -1);
  EXPECT_EQ(DzdUtils::CompareArray(TStringArray{u"a"}, TStringArray{u"a", u"a"}), -1);
  EXPECT_EQ(DzdUtils::CompareArray(TStringArray{u"x"}, TStringArray{u"x"}), 0);
}

TEST(DzdUtils, MathModAndRounding) {
  EXPECT_DOUBLE_EQ(DzdUtils::MathMod(-1, 3), 2);
  EXPECT_DOUBLE_EQ(DzdUtils::MathMod(1, -3), -2);
  EXPECT_DOUBLE_EQ(DzdUtils::MathMod(7, 3), 1);
  EXPECT_EQ(DzdUtils::RoundForCompare(0.1234567812), DzdUtils::RoundForCompare(0.1234567849));
  EXPECT_DOUBLE_EQ(DzdUtils::RoundForCompare(0.1234567812), 0.12345678);
  EXPECT_NE(DzdUtils::RoundForCompare(0.12345678), DzdUtils::RoundForCompare(0.12345679));
  EXPECT_EQ(DzdUtils::RoundForCompare(1e300), 1e300);
}

}  // namespace
}  // namespace kestrow
