#include "TestSupport.h"

namespace kestrow {
namespace {

class CSVLinesTest : public test::ParserTest {};

std::vector<UString> Split(UStringView line, char16_t sep) {
  std::vector<UString> f;
  ParseCSVLine(line, f, sep);
  return f;
}

struct SplitCase {
  const char16_t* line;
  char16_t sep;
  std::vector<UString> fields;
};

TEST_F(CSVLinesTest, ParseCSVLine) {
  const SplitCase cases[] = {
      {u"a,\"b,c\",d", u',', {u"a", u"b,c", u"d"}},
      {u"\"a \"\"q\"\" b\",c", u',', {u"a \"q\" b", u"c"}},
      {u"a,b,", u',', {u"a", u"b", u""}},
      {u"a,b   ", u',', {u"a", u"b"}},
      {u"  a , b ", u',', {u"a", u"b"}},
      {u"\"a,b,c\"", u',', {u"a", u"b", u"c"}},
      {u"\"a,\"b\",c\"", u',', {u"a,b,c"}},
      {u"\"\"\"x\"\"\"", u',', {u"x"}},
      {u"", u',', {}},
      {u"   ", u',', {u""}},
      {u",", u',', {u"", u""}},
      {u"a;b,c", u';', {u"a", u"b,c"}},
      {u"\"unbalanced,rest", u',', {u"unbalanced,rest"}},
      {u"a\u00A0,\u00A0b", u',', {u"a", u"b"}},
      // a TAB that separates cells is never trimmed away
      {u"\tb\tc", u'\t', {u"", u"b", u"c"}},
      {u"a\tb\t", u'\t', {u"a", u"b", u""}},
      {u"\t\t", u'\t', {u"", u"", u""}},
      {u" a\tb ", u'\t', {u"a", u"b"}},
      {u"a\t \t", u'\t', {u"a", u"", u""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line, c.sep), c.fields) << ToUtf8(c.line);
}

TEST_F(CSVLinesTest, SlashDatesSwitchOffTheDotSeparator) {
  std::vector<UString> fields;
  // Splitting alone learns nothing.
  ParseCSVLine(u"12/03/2024,x", fields, u',');
  EXPECT_TRUE(Dates().IsDotConsideredAsSeparator());
  SplitLine(Ctx(), u"12.03.2024,x", fields, u',');
  EXPECT_TRUE(Dates().IsDotConsideredAsSeparator());
  SplitLine(Ctx(), u"12/03/2024,x", fields, u',');
  EXPECT_FALSE(Dates().IsDotConsideredAsSeparator());
}

// Only fields written with "/" or "-" are tested, and the test confirms no
// date order: a comma amount such as "8,20" (20 August when read as a date)
// must not make a day-first statement month-first.
TEST_F(CSVLinesTest, TheDotRuleConfirmsNoDateOrder) {
  PinParser(test::GermanSettings());
  std::vector<UString> fields;
  Dates().SetConfirmedDateFormat(u"d/m/y");
  SplitLine(Ctx(), u"01.02.2024;REFUND;8,20", fields, u';');
  EXPECT_EQ(Dates().ConfirmedDateFormat(), u"d/m/y");
  EXPECT_TRUE(Dates().IsDotConsideredAsSeparator());
  // A month-first date in another column still ends the dot rule, but only
  // the date column's values may confirm an order.
  SplitLine(Ctx(), u"01.02.2024;05/13/2024;8,20", fields, u';');
  EXPECT_FALSE(Dates().IsDotConsideredAsSeparator());
  EXPECT_EQ(Dates().ConfirmedDateFormat(), u"d/m/y");
}

TEST_F(CSVLinesTest, GuessSeparator) {
  struct Case {
    std::vector<UString> lines;
    char16_t defaultSep;
    char16_t expected;
  };
  const Case cases[] = {
      {{}, u';', u';'},
      {{u"a;b,c"}, u';', u';'},  // a tie goes to the default
      {{u"a;b,c"}, u',', u','},
      {{u"a,b,c", u"1,2,3"}, u';', u','},
      {{u"a\tb\tc", u"1\t2,5\t3"}, u',', u'\t'},
      {{u"a|b|c", u"1|2|3"}, u',', u'|'},
      {{u"a;b;c", u"1;2,5;3"}, u',', u';'},
      {{u"; ; ; ; ,x", u"; ; ; ; ,y"}, u',', u','},
  };
  for (const auto& c : cases) {
    PinParser();
    EXPECT_EQ(GuessSeparator(Ctx(), c.lines, c.defaultSep), c.expected);
  }
  const std::vector<char16_t> base = Ctx().Separators;
  EXPECT_EQ(SeparatorsWithCurrent(base, u';'), (std::vector<char16_t>{u';', u',', u'\t', u'|'}));
  EXPECT_EQ(SeparatorsWithCurrent(base, u'#'), (std::vector<char16_t>{u'#', u',', u'\t', u';', u'|'}));
  // The context's own order is never changed by a guess.
  GuessSeparator(Ctx(), {u"a;b"}, u';');
  EXPECT_EQ(Ctx().Separators, base);
}

TEST_F(CSVLinesTest, DeQuoteAndTakeAnotherLine) {
  EXPECT_EQ(DeQuote(u"\"x\"\"\"\""), u"x\"\"");
  EXPECT_EQ(DeQuote(u"\"x\"\"\""), u"x\"");
  EXPECT_EQ(DeQuote(u"\"a,\"\"b\"\",c\"\"\""), u"a,\"b\",c\"");
  EXPECT_EQ(DeQuote(u"abc\"\"\""), u"abc\"\"\"");
  EXPECT_EQ(DeQuote(u"\"\"\""), u"\"\"\"");
  EXPECT_TRUE(TakeAnotherLine(u"1,\"a"));
  EXPECT_FALSE(TakeAnotherLine(u"1,\"a\""));
}

TEST_F(CSVLinesTest, NormalizeLinesRejoinsRecords) {
  TLines lines = {u"Date,Memo,Amount", u"01/02/2024,\"first", u"second", u"third\",12.00",
                  u"01/03/2024,plain,1.00"};
  NormalizeLines(lines);
  EXPECT_EQ(lines, (TLines{u"Date,Memo,Amount", u"01/02/2024,\"first second third\",12.00",
                           u"01/03/2024,plain,1.00"}));
  // the last line of an unbalanced file stays as it is
  TLines open = {u"a,\"b", u"c"};
  NormalizeLines(open);
  EXPECT_EQ(open, (TLines{u"a,\"b c"}));
  TLines single = {u"x,\"y"};
  NormalizeLines(single);
  EXPECT_EQ(single, (TLines{u"x,\"y"}));
}

// A stray quote near the top joins the rest of the file into one record; this
// must take one pass over the lines (a quadratic repair would not finish).
TEST_F(CSVLinesTest, NormalizeLinesWithStrayQuoteInLongFile) {
  TLines lines;
  lines.push_back(u"Date,Memo,Amount");
  lines.push_back(u"01/02/2024,\"stray,1.00");
  for (int i = 0; i < 200000; ++i) lines.push_back(u"01/03/2024,row " + IntToStr(i) + u",2.00");
  size_t total = 0;
  for (size_t i = 1; i < lines.size(); ++i) total += lines[i].size() + 1;
  NormalizeLines(lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].size(), total - 1);
  EXPECT_TRUE(EndsStr(u"row 199999,2.00", lines[1]));
}

TEST_F(CSVLinesTest, TrimStrings) {
  TLines lines = {u"", u"  ", u"\t", u"a", u"", u"b"};
  TrimStrings(lines);
  EXPECT_EQ(lines, (TLines{u"a", u"", u"b"}));
  TLines blank = {u" ", u""};
  TrimStrings(blank);
  EXPECT_TRUE(blank.empty());
}

}  // namespace
}  // namespace kestrow
