#include "workbook/text/numfmt/NumberScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

// Pieces that put fixed denominators, exponents and their signs beside
// every kind of block and token: blocks that write nothing, tags with and
// without a currency text ("[$]" too short to be one near the end), a "["
// without "]", a "]" shared by many "[", quotes, escapes, fills, padding
// marks and a surrogate pair.
constexpr const char16_t* kPieces[] = {
    u"1",     u"23",     u"0",      u"?/",    u"E",      u"e",       u"+",      u"-",    u"[Red]", u"[x]",
    u"[$-409]", u"[$USD]", u"[$€-407]", u"[$]",  u"[$",     u"[",       u"]",      u"[[x]", u"[h]",   u"\"q\"",
    u"\"",    u"\\1",    u"*1",     u"_1",    u"_",      u"\U0001F600", u"#",    u".",    u"/",     u"[>0]",
};

// Every section of one, two and three pieces, and a few longer ones.
std::vector<UString> Sections() {
  std::vector<UString> sections;
  for (const char16_t* a : kPieces) {
    sections.emplace_back(a);
    for (const char16_t* b : kPieces) {
      sections.push_back(UString(a) + b);
      for (const char16_t* c : kPieces) sections.push_back(UString(a) + b + c);
    }
  }
  for (const char16_t* s : {u"?/1[Red]2[x][$-409]3[$]4", u"0E[Red][x]+00", u"0.0E[$€-407]-0", u"?/1[x[y]2",
                            u"#E[Red][$USD]+0", u"1[$-409]E[x]", u"[x][y][z]1E[a][b]"})
    sections.emplace_back(s);
  return sections;
}

// The backward tables PlaceholdersAhead reads stand for the forward steps of
// the number scan: at every position of every section they give what the
// step taken from there gives.
TEST(NumberScan, TablesAgreeWithTheForwardStepsEverywhere) {
  for (const UString& section : Sections()) {
    const UStringView text(section);
    const int n = Length(text);
    const TTokenIndex index(text);
    const TNumberScanTables tables(text, index);
    const std::string shown = ToUtf8(section);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<size_t>(i);
      const TFormatToken token = ReadFormatToken(text, k);
      ASSERT_EQ(tables.Kind[k], token.Kind) << shown << " at " << i;
      ASSERT_EQ(tables.TokenEnd[k], static_cast<int>(token.End)) << shown << " at " << i;
      ASSERT_EQ(tables.PassNothing[k], static_cast<int>(PassBlocksWritingNothing(text, k))) << shown << " at " << i;
      // The sign of an "E" standing at i.
      ASSERT_EQ(tables.SignAt[k + 1], ExponentSignAt(text, i)) << shown << " at " << i;
      if (IsAsciiDigit(text[k])) ASSERT_EQ(tables.DigitsEnd[k], FixedDenEnd(text, i)) << shown << " at " << i;
    }
    ASSERT_EQ(tables.PassNothing[static_cast<size_t>(n)], n) << shown;
  }
}

// A fixed denominator's digits are read past the blocks between them,
// where the run ends.
TEST(NumberScan, FixedDenominatorDigits) {
  struct Case {
    const char16_t* text;
    int end;
    const char16_t* digits;
  };
  const Case cases[] = {
      {u"16", 2, u"16"},          {u"1[Red]6 x", 7, u"16"},     {u"1[$-409][x]2", 12, u"12"},
      {u"1[$USD]6", 1, u"1"},     {u"1[x", 1, u"1"},            {u"12[Red]", 2, u"12"},
      {u"1[h]2", 5, u"12"},       {u"1\U0001F6002", 1, u"1"},   {u"x", 0, u""},
  };
  for (const Case& c : cases) {
    UString digits;
    EXPECT_EQ(FixedDenEnd(c.text, 0, &digits), c.end) << ToUtf8(c.text);
    EXPECT_EQ(digits, c.digits) << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace kestrow
