#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "TestSupport.h"
#include "tests/support/ResidentPages.h"
#include "parsing/LineSplit.h"
#include "platform/Latin1.h"

namespace kestrow {
namespace {

class CSVLinesTest : public test::ParserTest {};

std::vector<UString> Split(UStringView line, char16_t sep) {
  std::vector<UString> f;
  ParseCSVLine(line, f, sep);
  return f;
}

struct SplitCase {
  UString line;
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
      {u",,a,,", u',', {u"", u"", u"a", u"", u""}},
      {u"\x01" u"a\x01,b", u',', {u"a", u"b"}},
      // a blank that separates cells is never trimmed away either
      {u"a  b ", u' ', {u"a", u"", u"b", u""}},
      {u"a;b,c", u';', {u"a", u"b,c"}},
      {u"\"unbalanced,rest", u',', {u"unbalanced,rest"}},
      {u"a\u00A0,\u00A0b", u',', {u"a", u"b"}},
      // a TAB that separates cells is never trimmed away
      {u"\tb\tc", u'\t', {u"", u"b", u"c"}},
      {u"a\tb\t", u'\t', {u"a", u"b", u""}},
      {u"\t\t", u'\t', {u"", u"", u""}},
      {u" a\tb ", u'\t', {u"a", u"b"}},
      {u"a\t \t", u'\t', {u"a", u"", u""}},
      // a quote inside an unquoted field is part of its text
      {u"03/01/2024,12\" PIZZA,-18.50", u',', {u"03/01/2024", u"12\" PIZZA", u"-18.50"}},
      {u"a,5\" x 7\" FRAME,b", u',', {u"a", u"5\" x 7\" FRAME", u"b"}},
      {u"x, \"a,b\" ,c", u',', {u"x", u"a,b", u"c"}},
      {u"x;\u00A0\"a;b\";c", u';', {u"x", u"a;b", u"c"}},
      // every pair of outer quotes goes, with the blanks inside it
      {u"\"\"\" \"\" x \"\" \"\"\"", u',', {u"x"}},
      {UString(2000, u'"'), u',', {u"\""}},
      {UString(2002, u'"'), u',', {u"\"\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line, c.sep), c.fields) << ToUtf8(c.line);
}

// A line of more fields than a statement may have is split up to one field
// past the limit: the rest is counted, never made. Lines of plain and of
// quoted fields, around the limit and far past it.
TEST_F(CSVLinesTest, ASplitStopsMakingFieldsPastTheColumnLimit) {
  struct Case {
    const char16_t* field;  // each field as written, a comma after all but the last
    size_t count;
    const char16_t* kept;  // each field as split
  };
  const size_t limit = kMaxColumns;
  const Case cases[] = {
      {u"x", limit, u"x"},          {u"x", limit + 1, u"x"},          {u"x", limit + 2, u"x"},
      {u"", 3 * limit, u""},        {u"\"a,b\"", limit, u"a,b"},    {u"\"a,b\"", limit + 1, u"a,b"},
      {u"\"a,b\"", 3 * limit, u"a,b"}, {u" 5\" x", 2 * limit, u"5\" x"},
  };
  std::vector<UString> fields;
  for (const Case& c : cases) {
    UString line;
    for (size_t i = 0; i < c.count; ++i) {
      if (i > 0) line += u',';
      line += c.field;
    }
    line += u"z";  // the last field differs, so that it shows whether it was made
    SCOPED_TRACE(::testing::Message() << ToUtf8(c.field) << " x " << c.count);
    EXPECT_EQ(ParseCSVLine(line, fields, u','), c.count);
    ASSERT_EQ(fields.size(), std::min(c.count, kMaxSplitFields));
    EXPECT_EQ(fields.front(), c.kept);
    EXPECT_EQ(fields.back(), UString(c.kept) + (c.count <= kMaxSplitFields ? u"z" : u""));
    EXPECT_EQ(SplitLine(Ctx(), line, fields, u','), c.count);
    if (c.count > limit) {
      EXPECT_THROW(SplitLineWithinLimit(Ctx(), line, fields, u','), Exception);
    } else {
      SplitLineWithinLimit(Ctx(), line, fields, u',');
    }
  }
}

// A stored 8-bit line is split from its bytes as ParseCSVLine splits its
// wide text, at every separator: plain, quoted and doubled-quote fields,
// quotes as text, shapes that only the general reading takes, blanks and
// TABs at the ends, 8-bit characters beyond ASCII, lines past the column
// limit, and a long line.
TEST_F(CSVLinesTest, AStoredLineSplitsAsItsText) {
  const std::vector<UString> lines = {
      u"a,b,c",
      u"  a , b ,",
      u"",
      u"   ",
      u",",
      u"a,\"b,c\",d",
      u"\"a \"\"q\"\" b\",c",
      u"\"\"\"x\"\"\",y",
      u"x, \" \"\"a\"\" \" ,c",
      u"\"a\"\"b\" x,c",
      u"\"a\"\"b",
      u"\"unbalanced,rest",
      u"03/01/2024,12\" PIZZA,-18.50",
      u"a,5\" x 7\" FRAME,\"b\"",
      u"\"a,b,c\"",
      u"\"a,\"b\",c\"",
      u"\"\"",
      u"\"",
      u",\"\",",
      u"\"a\"  ,  \"b\"  ",
      u"\tb\tc\t",
      u" a\t\"b\"\t ",
      u"a  b ",
      u"caf\u00E9,\"\u00B7x\u00FF\",\u00E9\"",
      u"a\u00A0,\u00A0b",
      u"a;b,c|d\te",
      u"01/03/2024,\"" + UString(100000, u'x') + u"\"\"y\",-2.00",
      u"01/03/2024," + UString(100000, u'x') + u",-2.00",
  };
  TLines store;
  for (const UString& line : lines) store.push_back(line);
  // Past the column limit, with quotes and without.
  std::vector<UString> all = lines;
  for (const UString& field : {UString(u"x"), UString(u"\"a,b\""), UString(u"\"a\"\"b\"")}) {
    UString line;
    for (size_t i = 0; i < kMaxSplitFields + 2; ++i) line += field + u",";
    store.push_back(line);
    all.push_back(line);
  }
  std::vector<UString> stored, wide;
  UString scratch;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(store.IsNarrow(i), FitsLatin1(all[i]));
    for (char16_t sep : {u',', u';', u'\t', u' ', u'|'}) {
      SCOPED_TRACE(::testing::Message() << i << " at " << static_cast<int>(sep));
      const size_t count = SplitStoredLine(Ctx(), store, i, stored, sep, scratch, kEveryColumn);
      EXPECT_EQ(count, ParseCSVLine(all[i], wide, sep));
      EXPECT_EQ(stored, wide);
    }
  }
}

// A line of several long fields that takes the full reading (text after a
// closing quote) makes fields whose room together stays within a small
// multiple of the line: one long field may take the room of the rest of the
// line, the others grow as they are read.
TEST_F(CSVLinesTest, LongFieldsOfOneLineTakeRoomWithinTheLine) {
  const UString text(kLongText + 1000, u'x');
  for (const UString& field : {u"\"" + text + u"\" b", u"\"a\" " + text, u"\"\"\"" + text + u"\"\"\""}) {
    UString line;
    for (int k = 0; k < 6; ++k) line += (k ? u"," : u"") + field;
    for (bool narrow : {false, true}) {
      std::vector<UString> fields;
      if (narrow) {
        TLines store;
        store.push_back(line);
        UString scratch;
        SplitStoredLine(Ctx(), store, 0, fields, u',', scratch, kEveryColumn);
      } else {
        ParseCSVLine(line, fields, u',');
      }
      ASSERT_EQ(fields.size(), 6u);
      size_t room = 0;
      for (const UString& f : fields) room += f.capacity();
      EXPECT_LE(room, 3 * line.size()) << narrow;
    }
  }
}

// The bytes of the whole pages within bytes at memory that are resident.
size_t ResidentBytes(const void* memory, size_t bytes) {
  return testing::ResidentPages(memory, bytes) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A wide line split for the last time, its memory going as its fields are
// made, splits as its text does, whatever its shape (plain, no-break
// spaces, quoted, doubled quotes, a field that sends it to the general
// reading at its end) and wherever quotes, separators and wide characters
// fall against the pieces it is given back in; and a long field's line
// does not stay resident beside the field.
TEST_F(CSVLinesTest, ALineReadForTheLastTimeSplitsAsItsText) {
  std::mt19937 random(7);
  const UStringView pieces[] = {u"a", u"bc ", u" ", u"\u00A0", u"\u20AC", u"\u00E9", u"\"\"", u"\"", u",", u";"};
  // Text of about n characters from the pieces, the first `kinds` of them.
  auto text = [&](size_t n, size_t kinds) {
    UString t;
    while (t.size() < n) t += pieces[random() % kinds];
    return t;
  };
  const size_t n = 3 * kLongText;
  const struct {
    const char* name;
    UString line;
  } cases[] = {
      {"plain", u"01/03/2024," + text(n, 6) + u",-2.00"},
      {"quoted", u"01/03/2024, \"" + text(n, 6) + u",x\" ,-2.00"},
      {"doubled quotes", u"01/03/2024,\"" + text(n, 7) + u"\",-2.00"},
      {"sent to the general reading at its end", u"01/03/2024," + text(n, 6) + u",\"a\" b"},
      {"any characters", text(50000, std::size(pieces))},
      {"one field", text(n, 5)},
  };
  for (const auto& c : cases) {
    for (char16_t sep : {u',', u';'}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << static_cast<char>(sep));
      TLines store;
      store.push_back(u"a,b");
      store.push_back(c.line);
      ASSERT_FALSE(store.IsNarrow(1));
      UString scratch;
      const char16_t* at = store.View(1, scratch).data();
      std::vector<UString> passing, whole;
      SplitLastReadingWithinLimit(Ctx(), store, 1, passing, sep, scratch, kEveryColumn);
      ParseCSVLine(c.line, whole, sep);
      EXPECT_EQ(passing, whole);
      EXPECT_EQ(store.View(0, scratch), u"a,b");
      // The line's front is given back once a field of most of it is made.
      size_t longest = 0;
      for (const UString& f : whole) longest = std::max(longest, f.size());
      if (longest > c.line.size() / 2) {
        EXPECT_LT(ResidentBytes(at, c.line.size() * sizeof(char16_t)), c.line.size()) << longest;
      }
    }
  }
}

// A split that leaves long fields unmade makes every other field as the
// whole split does, and lists every field of more than kLongText
// characters, whatever the line's shape and wherever the long fields lie.
TEST_F(CSVLinesTest, ASplitLeavingLongFieldsMakesTheOthersAlike) {
  std::mt19937 random(11);
  const UStringView pieces[] = {u"a", u"bc ", u" ", u"\u00A0", u"\u20AC", u"\"\"", u"\"", u","};
  auto text = [&](size_t n, size_t kinds) {
    UString t;
    while (t.size() < n) t += pieces[random() % kinds];
    return t;
  };
  const size_t n = kLongText + 5000;
  const UString cases[] = {
      u"01/03/2024," + text(n, 5) + u",-2.00",
      text(n, 5) + u",01/03/2024,-2.00," + text(n, 4),
      u"01/03/2024, \"" + text(n, 5) + u",x\" ,-2.00",
      u"01/03/2024,\"" + text(n, 6) + u"\",-2.00",
      u"\"" + text(n, 6) + u"\"x," + text(1000, 8) + u"," + text(n, 4),
      u"a,\"" + text(n, 4) + u"\" ,\"b\" c," + text(n, 3),
      text(n, 3) + u",b",
      text(60000, 8),
  };
  for (const UString& line : cases) {
    SCOPED_TRACE(::testing::Message() << line.size() << " " << ToUtf8(UStringView(line).substr(0, 20)));
    std::vector<UString> whole, some;
    std::vector<size_t> unmade;
    const size_t count = ParseCSVLine(line, whole, u',');
    EXPECT_EQ(SplitLeavingLongFields(line, some, u',', unmade), count);
    ASSERT_EQ(some.size(), whole.size());
    EXPECT_TRUE(std::is_sorted(unmade.begin(), unmade.end()));
    for (size_t k = 0; k < whole.size(); ++k) {
      const bool listed = std::binary_search(unmade.begin(), unmade.end(), k);
      if (whole[k].size() > kLongText) {
        EXPECT_TRUE(listed) << k;
      }
      if (listed) {
        EXPECT_TRUE(some[k].empty()) << k;
      } else {
        EXPECT_EQ(some[k], whole[k]) << k;
      }
    }
  }
}

// Body detection finds the same first row whether a row's long memo is
// long or short, wherever it lies in the row: long fields it needs are made
// where it reads them.
TEST_F(CSVLinesTest, BodyDetectionReadsALongMemoAsAShortOne) {
  const UString rows[] = {
      u"01/03/2024,MEMO \u20AC\u00A0,-2.00",
      u"MEMO \u20AC\u00A0,01/03/2024,-2.00",
      u"DATE DESCRIPTION AMOUNT MEMO \u20AC,TYPE,BALANCE",
      u"\u20AC,\"MEMO \u00A0\",DATE",
  };
  for (const UString& row : rows) {
    for (const UString& head : {UString(u"Date,Description,Amount"), UString(u"Statement \u20AC")}) {
      SCOPED_TRACE(::testing::Message() << ToUtf8(row) << " after " << ToUtf8(head));
      auto detect = [&](const UString& filler) {
        UString longRow = row;
        const size_t at = longRow.find(u"MEMO");
        if (at != UString::npos) longRow.insert(at + 4, filler);
        TLines lines{head, u"01/02/2024,COFFEE,-4.50", longRow, u"01/04/2024,TEA,-1.75"};
        PinParser();
        return DetectBody(Ctx(), lines, u',');
      };
      EXPECT_EQ(detect(UString(kLongText + 10, u' ')), detect(u" "));
      EXPECT_EQ(detect(u" " + UString(kLongText + 10, u'x')), detect(u" x"));
    }
  }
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
      // Lines past the column limit count with all their fields.
      {{UString(30000, u','), UString(20000, u';')}, u';', u','},
      {{UString(20000, u','), UString(30000, u';')}, u',', u';'},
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
  EXPECT_TRUE(TakeAnotherLine(u"1,\"a", u','));
  EXPECT_FALSE(TakeAnotherLine(u"1,\"a\"", u','));
  // Quotes open a field only at its start: an odd count proves nothing.
  EXPECT_FALSE(TakeAnotherLine(u"1,12\" PIZZA,2", u','));
  EXPECT_TRUE(TakeAnotherLine(u"1,  \"a", u','));
  EXPECT_TRUE(TakeAnotherLine(u"1,\"a\"\"", u','));
  EXPECT_TRUE(TakeAnotherLine(u"1;x,\"a", u','));
  EXPECT_FALSE(TakeAnotherLine(u"1;x,\"a", u';'));
  // A record of several fields is no quoted line, however its last field ends.
  const UString record =
      u"\"04/02/2024\",\"04/03/2024\",\"HARBOR BOOKS, SALEM OR\",\"Shopping\",\"Return\",\"21.50\","
      u"\"Returned \"\"Atlas\"\"\"";
  EXPECT_EQ(DeQuote(record), record);
  EXPECT_EQ(DeQuote(u"\"a\",\"b\"\"\""), u"\"a\",\"b\"\"\"");
  TLines lines{record};
  NormalizeLines(lines, u',');
  EXPECT_EQ(lines, TLines{record});
  EXPECT_EQ(Split(lines[0], u','), (std::vector<UString>{u"04/02/2024", u"04/03/2024", u"HARBOR BOOKS, SALEM OR",
                                                         u"Shopping", u"Return", u"21.50", u"Returned \"Atlas\""}));
}

TEST_F(CSVLinesTest, NormalizeLinesRejoinsRecords) {
  TLines lines = {u"Date,Memo,Amount", u"01/02/2024,\"first", u"second", u"third\",12.00",
                  u"01/03/2024,plain,1.00"};
  NormalizeLines(lines, u',');
  EXPECT_EQ(lines, (TLines{u"Date,Memo,Amount", u"01/02/2024,\"first second third\",12.00",
                           u"01/03/2024,plain,1.00"}));
  // the last line of an unbalanced file stays as it is
  TLines open = {u"a,\"b", u"c"};
  NormalizeLines(open, u',');
  EXPECT_EQ(open, (TLines{u"a,\"b c"}));
  TLines single = {u"x,\"y"};
  NormalizeLines(single, u',');
  EXPECT_EQ(single, (TLines{u"x,\"y"}));
}

// A long file is searched in runs of lines: a record deep inside it (or
// in several runs) is joined as in a short one, and a quote left open on the
// last line changes nothing.
TEST_F(CSVLinesTest, NormalizeLinesFindsTheFirstRecordOfALongFile) {
  for (size_t at : {size_t{1}, size_t{16383}, size_t{16384}, size_t{40000}, size_t{69998}}) {
    TLines lines{u"Date,Memo,Amount"};
    TLines expected = lines;
    for (size_t i = 1; i < 70000; ++i) {
      const UString line = u"01/02/2024,\"SHOP " + IntToStr(static_cast<int64_t>(i)) + u"\",1.00";
      if (i == at) {
        lines.push_back(u"01/02/2024,\"open");
        lines.push_back(u"close\",2.00");
        expected.push_back(u"01/02/2024,\"open close\",2.00");
        ++i;
        continue;
      }
      lines.push_back(line);
      expected.push_back(line);
    }
    NormalizeLines(lines, u',');
    ASSERT_EQ(lines.size(), expected.size()) << at;
    EXPECT_EQ(lines, expected) << at;
  }
  TLines openAtEnd(70000, u"1,\"a\",2");
  openAtEnd.push_back(u"3,\"b");
  const TLines before = openAtEnd;
  NormalizeLines(openAtEnd, u',');
  EXPECT_EQ(openAtEnd, before);
}

TEST_F(CSVLinesTest, NormalizeLinesReadsQuotesWithTheFieldRules) {
  struct Case {
    const char* name;
    TLines in;
    char16_t sep;
    TLines out;
  };
  const Case cases[] = {
      {"inch mark in a payee",
       {u"Date,Description,Amount", u"03/01/2024,12\" PIZZA,-18.50", u"03/02/2024,GROCERY STORE,-54.12",
        u"03/05/2024,PAYROLL,1500.00"},
       u',',
       {u"Date,Description,Amount", u"03/01/2024,12\" PIZZA,-18.50", u"03/02/2024,GROCERY STORE,-54.12",
        u"03/05/2024,PAYROLL,1500.00"}},
      {"quote at a field start of another separator", {u"1;x,\"y;2", u"3;4"}, u';', {u"1;x,\"y;2", u"3;4"}},
      {"the same lines read at commas", {u"1;x,\"y;2", u"3;4"}, u',', {u"1;x,\"y;2 3;4"}},
      {"quoted field over lines", {u"1;\"a", u"b\";2", u"3;4"}, u';', {u"1;\"a b\";2", u"3;4"}},
      {"quoted line over lines", {u"\"a,\"\"multi", u"line\"\",b\"\"\"", u"c,d"}, u',',
       {u"a,\"multi line\",b\"", u"c,d"}},
  };
  for (const Case& c : cases) {
    TLines lines = c.in;
    NormalizeLines(lines, c.sep);
    EXPECT_EQ(lines, c.out) << c.name;
  }
}

// A line break in an unquoted field splits its record into lines of fewer
// fields than the records have: the lines that make one record together
// join again, the break a blank. Short records, preambles, footers and
// lines that start as records do stay apart.
TEST_F(CSVLinesTest, RecordsSplitByAnUnquotedBreakJoinAgain) {
  struct Case {
    const char* name;
    std::vector<UString> in;
    char16_t sep;
    std::vector<UString> out;
  };
  const std::vector<UString> body = {u"Date;Text;Value;Amount", u"1999-03-16;TEA;1999-03-17;-1,00"};
  auto with = [&](std::vector<UString> more) {
    std::vector<UString> all = body;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"a memo broken once", with({u"1999-03-17;SHOP first", u"break;1999-03-18;-12,50", u"1999-03-18;CAFE;1999-03-19;-3,00"}),
       u';', with({u"1999-03-17;SHOP first break;1999-03-18;-12,50", u"1999-03-18;CAFE;1999-03-19;-3,00"})},
      {"a memo broken twice", with({u"1999-03-17;SHOP", u"first", u"break;1999-03-18;-12,50"}), u';',
       with({u"1999-03-17;SHOP first break;1999-03-18;-12,50"})},
      {"a break at pipes", {u"7.6|X|7.6|C|1.00", u"7.6|SHOP first", u"break|8.6|D|12.50", u"8.6|CAFE|9.6|D|3.00"}, u'|',
       {u"7.6|X|7.6|C|1.00", u"7.6|SHOP first break|8.6|D|12.50", u"8.6|CAFE|9.6|D|3.00"}},
      {"no break", with({u"1999-03-18;CAFE;1999-03-19;-3,00"}), u';', with({u"1999-03-18;CAFE;1999-03-19;-3,00"})},
      {"short records one after another", with({u"1999-03-17;SHOP", u"1999-03-18;CAFE;1999-03-19"}), u';',
       with({u"1999-03-17;SHOP", u"1999-03-18;CAFE;1999-03-19"})},
      {"a preamble before the header", {u"Account;123", u"Owner;Me;x", u"Date;Text;Value;Amount",
                                          u"1999-03-16;TEA;1999-03-17;-1,00"}, u';',
       {u"Account;123", u"Owner;Me;x", u"Date;Text;Value;Amount", u"1999-03-16;TEA;1999-03-17;-1,00"}},
      {"footers of fewer fields", with({u"Total;-13,00", u"Balance;87,00;x"}), u';',
       with({u"Total;-13,00", u"Balance;87,00;x"})},
      {"too many fields together", with({u"1999-03-17;SHOP first", u"break;1999-03-18;-12,50;9"}), u';',
       with({u"1999-03-17;SHOP first", u"break;1999-03-18;-12,50;9"})},
      {"two columns only", {u"a;b", u"c;d", u"x", u"e;f"}, u';', {u"a;b", u"c;d", u"x", u"e;f"}},
      {"records of quoted cells around a break",
       {u"\"Date\";\"Text\";\"Value\";\"Amount\"", u"\"1999-03-16\";\"TEA\";\"1999-03-17\";\"-1,00\"",
        u"1999-03-17;SHOP first", u"break;1999-03-18;-12,50", u"\"1999-03-18\";\"CAFE\";\"1999-03-19\";\"-3,00\""},
       u';',
       {u"\"Date\";\"Text\";\"Value\";\"Amount\"", u"\"1999-03-16\";\"TEA\";\"1999-03-17\";\"-1,00\"",
        u"1999-03-17;SHOP first break;1999-03-18;-12,50", u"\"1999-03-18\";\"CAFE\";\"1999-03-19\";\"-3,00\""}},
      {"an unquoted memo broken among quoted fields",
       with({u"\"1999-03-17\";SHOP first", u"break;\"1999-03-18\";\"-12,50\"", u"\"1999-03-18\";\"CAFE\";\"1999-03-19\";\"-3,00\""}),
       u';',
       with({u"\"1999-03-17\";SHOP first break;\"1999-03-18\";\"-12,50\"",
             u"\"1999-03-18\";\"CAFE\";\"1999-03-19\";\"-3,00\""})},
      {"quoted short records one after another", with({u"\"1999-03-17\";\"SHOP\"", u"\"1999-03-18\";\"CAFE\";\"x\""}),
       u';', with({u"\"1999-03-17\";\"SHOP\"", u"\"1999-03-18\";\"CAFE\";\"x\""})},
      {"a break among amounts grouped with no-break spaces",
       {u"Datum,Text,Amount,Balance", u"1.3.2025,Albert,\"2\u00A0976,28 CZK\",\"62\u00A0029,91 CZK\"",
        u"2.3.2025,Benzina", u"Ref 4471,\"94,63 CZK\",\"61\u00A0935,28 CZK\"",
        u"4.3.2025,Benzina,\"70,53 CZK\",\"61\u00A0864,75 CZK\""},
       u',',
       {u"Datum,Text,Amount,Balance", u"1.3.2025,Albert,\"2\u00A0976,28 CZK\",\"62\u00A0029,91 CZK\"",
        u"2.3.2025,Benzina Ref 4471,\"94,63 CZK\",\"61\u00A0935,28 CZK\"",
        u"4.3.2025,Benzina,\"70,53 CZK\",\"61\u00A0864,75 CZK\""}},
  };
  for (const Case& c : cases) {
    TLines lines = c.in;
    NormalizeLines(lines, c.sep);
    EXPECT_EQ(lines, c.out) << c.name;
  }
}

// A long file's lines are counted in runs by several threads: the records'
// field count is still the whole file's, and a record broken in a later run,
// or over the end of one run and the start of the next, joins again as one
// near the start does.
TEST_F(CSVLinesTest, RecordsBrokenFarIntoALongFileJoinAgain) {
  const UString record = u"1999-03-18;CAFE;1999-03-19;-3,00";
  for (size_t at : {size_t{2}, size_t{16383}, size_t{16384}, size_t{40000}}) {
    std::vector<UString> in(50000, record), out(50000, record);
    in[0] = out[0] = u"Date;Text;Value;Amount";
    in[at] = u"1999-03-17;SHOP first";
    in.insert(in.begin() + static_cast<std::ptrdiff_t>(at) + 1, u"break;1999-03-18;-12,50");
    out[at] = u"1999-03-17;SHOP first break;1999-03-18;-12,50";
    TLines lines = in;
    NormalizeLines(lines, u';');
    EXPECT_EQ(lines, out) << at;
  }
}

// Inside quotes the record reading jumps to the next quote a vector at a
// time: it leaves a line open or closed as reading it a character at a time
// does, wherever the quotes fall among the vectors (random lines of quotes
// single and doubled, separators, blanks and runs of text of every length).
TEST_F(CSVLinesTest, TakeAnotherLineReadsQuotesAsACharacterAtATime) {
  auto reference = [](UStringView s, char16_t sep) {
    bool quoted = false, opened = false, text = false;
    for (size_t i = 0; i < s.size(); ++i) {
      const char16_t c = s[i];
      if (quoted) {
        if (c != u'"') continue;
        if (i + 1 < s.size() && s[i + 1] == u'"')
          ++i;
        else
          quoted = false;
      } else if (c == sep) {
        opened = text = false;
      } else if (c == u'"') {
        if (opened || !text) quoted = opened = true;
      } else if (!(c <= u' ' || c == u'\u00A0' || c == u'\uC2A0')) {
        text = true;
      }
    }
    return quoted;
  };
  static const char16_t* const kPieces[] = {u"\"", u"\"\"", u",", u" ", u"a", u"\u2019", u"\u00A0"};
  std::mt19937 rng(5);
  for (int k = 0; k < 4000; ++k) {
    UString line;
    const size_t pieces = rng() % 12;
    for (size_t p = 0; p < pieces; ++p) {
      if (rng() % 3 == 0)
        line += UString(rng() % 40, u'x');
      else
        line += kPieces[rng() % std::size(kPieces)];
    }
    ASSERT_EQ(TakeAnotherLine(line, u','), reference(line, u',')) << ToUtf8(line);
  }
}

// A record joins at most 50 lines, of any length; a quote that does not
// close within them opened no field, and the lines stay as they were.
TEST_F(CSVLinesTest, NormalizeLinesJoinsBoundedRecords) {
  auto openRecord = [](size_t continuations, const UString& filler) {
    TLines lines{u"Date,Memo,Amount", u"01/02/2024,\"open"};
    for (size_t k = 0; k < continuations; ++k) lines.push_back(filler);
    lines.push_back(u"close\",1.00");
    lines.push_back(u"01/03/2024,after,2.00");
    return lines;
  };
  TLines fifty = openRecord(48, u"more");
  NormalizeLines(fifty, u',');
  ASSERT_EQ(fifty.size(), 3u);
  EXPECT_TRUE(EndsStr(u"more close\",1.00", fifty[1]));
  const TLines original = openRecord(49, u"more");
  TLines lines = original;
  NormalizeLines(lines, u',');
  EXPECT_TRUE(lines == original);
  // Long lines join as short ones do.
  const UString x(30000, u'x');
  TLines longRecord = openRecord(3, x);
  NormalizeLines(longRecord, u',');
  ASSERT_EQ(longRecord.size(), 3u);
  EXPECT_TRUE(longRecord[1] == u"01/02/2024,\"open " + x + u" " + x + u" " + x + u" close\",1.00");
}

// A stray quote near the top of a long file looks ahead a bounded number of
// lines only: the repair stays one pass, and every other line stays a row.
TEST_F(CSVLinesTest, NormalizeLinesWithStrayQuoteInLongFile) {
  TLines lines;
  lines.push_back(u"Date,Memo,Amount");
  lines.push_back(u"01/02/2024,\"stray,1.00");
  for (int i = 0; i < 200000; ++i) lines.push_back(u"01/03/2024,row " + IntToStr(i) + u",2.00");
  const TLines original = lines;
  NormalizeLines(lines, u',');
  EXPECT_TRUE(lines == original);
  // Lines that each leave a field open, whether read inside quotes or not:
  // only the last 50, still open when the file ends, join.
  TLines open(20000, u"a\"b,\"c");
  NormalizeLines(open, u',');
  EXPECT_EQ(open.size(), 20000u - 49);
}

// However the lines hold their quotes, the repair reads each a bounded
// number of times: a quote that each line leaves open is looked past by 50
// records, a whole-line quoting comes off a record only where it ends (a
// record quoted whole again and again is read again once for each time,
// which its quotes' runs, halved each time, bound), and long records are
// written once.
TEST_F(CSVLinesTest, NormalizeLinesReadsEachLineABoundedNumberOfTimes) {
  const UString pad(5000, u'x');
  auto repeat = [](std::initializer_list<UString> kinds, size_t count) {
    TLines lines{u"Date,Memo,Amount"};
    for (size_t k = 0; k < count; ++k) lines.push_back(kinds.begin()[k % kinds.size()]);
    return lines;
  };
  const struct {
    const char* name;
    TLines lines;
  } cases[] = {
      {"every line leaves a field open", repeat({u"a\"b,\"" + pad}, 400)},
      {"stray quote, then quoted rows", repeat({u"1,\"" + pad, u"2,\"" + pad + u"\",3"}, 400)},
      {"whole-line quotings that never close",
       repeat({u"\"\"\"\"\"\"\"\"", u" " + pad + u",\"\"\"\"" + pad}, 400)},
      {"whole-line quotings nested", repeat({u"\"\"\"\"\"\"\"\"" + pad + u"\"\"\"\"\"\"\"", pad + u"\"\"\"\""}, 400)},
      {"records of 49 lines", repeat({u"01/02/2024,\"" + pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad,
                                      pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad,
                                      pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad, pad,
                                      pad, pad, pad, pad, pad, pad, pad + u"\",1.00"},
                                     490)},
      {"wide lines", repeat({u"a\"b,\"\u0100" + pad}, 400)},
  };
  for (const auto& c : cases) {
    TLines lines = c.lines;
    size_t read = 0;
    NormalizeLines(lines, u',', &read);
    EXPECT_GT(read, 0u) << c.name;
    EXPECT_LE(read, 10 * c.lines.Chars()) << c.name;
  }
}

TEST_F(CSVLinesTest, TrimStrings) {
  TLines lines = {u"", u"  ", u"\t", u"a", u"", u"b"};
  TrimStrings(lines);
  EXPECT_EQ(lines, (TLines{u"a", u"", u"b"}));
  TLines blank = {u" ", u""};
  TrimStrings(blank);
  EXPECT_TRUE(blank.empty());
}


// The separator guess counts some lines' fields without making them (lines
// without quotes, and lines without "/" or "-", whose fields say nothing
// about dates): over random lines, 8-bit and wide, with quotes, doubled
// quotes, blanks, no-break spaces and date marks, it picks the separator
// and leaves the dot rule as splitting every line at every candidate does.
TEST_F(CSVLinesTest, GuessSeparatorCountsAsSplittingDoes) {
  const std::vector<UString> pieces = {u"a",  u"bc", u" ",    u"\t", u",",          u";",    u"|",      u"\"",
                                       u"\"\"", u"\u00A0", u"\u00E9", u"\u20AC", u"01/02/2024", u"-",   u"3.5", u"x y"};
  std::mt19937 random(20240301);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<UString> lines(1 + random() % 5);
    for (UString& line : lines)
      for (size_t k = random() % 12; k > 0; --k) line += pieces[random() % pieces.size()];
    const char16_t defaultSep = trial % 2 ? u',' : u';';
    // What splitting every line at every candidate gives.
    PinParser();
    TParseContext& reference = Ctx();
    reference.Dates.ConsiderDotAsSeparator(true);
    long long best = -1;
    char16_t expected = defaultSep;
    std::vector<UString> fields;
    for (char16_t sep : SeparatorsWithCurrent(reference.Separators, defaultSep)) {
      long long score = 0;
      for (const UString& line : lines) {
        const UString read = ReplaceAll(line, u"; ; ; ; ,", u"");
        score += static_cast<long long>(ParseCSVLine(read, fields, sep));
        NoteDateSeparators(reference, fields);
      }
      if (score > best) {
        best = score;
        expected = sep;
      }
    }
    const bool dot = reference.Dates.IsDotConsideredAsSeparator();
    PinParser();
    Ctx().Dates.ConsiderDotAsSeparator(true);
    TLines store;
    for (const UString& line : lines) store.push_back(line);
    SCOPED_TRACE(trial);
    EXPECT_EQ(GuessSeparator(Ctx(), store, defaultSep), expected);
    EXPECT_EQ(Ctx().Dates.IsDotConsideredAsSeparator(), dot);
  }
}

// A plain 8-bit line's fields are counted, and what they say about dates
// noted, as splitting it does: blanks and separators at its ends, dates
// with "/" and "-" (and those marks as the separator), marks that are no
// dates, and long lines whose fields and marks fall on either side of the
// 16- and 32-byte blocks a search reads.
// A field read as a date with "/" or "-" in the date itself says the dates
// are not dotted; a dotted date with a time, then text holding a mark (the
// line split at a separator it does not use), says nothing of the kind.
TEST_F(CSVLinesTest, OnlyTheDateItselfTurnsTheDotOff) {
  const struct {
    UString field;
    bool dotStays;
  } table[] = {
      {u"01/02/2024", false},
      {u"2024-01-02 10:21", false},
      {u"2024-01-02T10:21:05", false},
      {u"03.07.2023 10:21", true},
      {u"03.07.2023 10:21;Uber Trip;Lohn/Gehalt REF 516086;2.571", true},
      {u"3.7.23 10:21 Lastschrift-Einzug", true},
      {u"Lohn/Gehalt", true},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(ToUtf8(c.field));
    PinParser();
    Ctx().Dates.ConsiderDotAsSeparator(true);
    NoteDateSeparators(Ctx(), {c.field});
    EXPECT_EQ(Ctx().Dates.IsDotConsideredAsSeparator(), c.dotStays);
    // The separator guess counts the line at a separator the field does not hold.
    std::string bytes(c.field.size(), '\0');
    NarrowLatin1(c.field, reinterpret_cast<uint8_t*>(bytes.data()));
    PinParser();
    Ctx().Dates.ConsiderDotAsSeparator(true);
    CountPlainFieldsNotingDates(Ctx(), bytes, u',', 0);
    EXPECT_EQ(Ctx().Dates.IsDotConsideredAsSeparator(), c.dotStays);
  }
}

TEST_F(CSVLinesTest, PlainFieldsAreCountedAsTheSplitMakesThem) {
  const struct {
    UString line;
    char16_t sep;
  } table[] = {
      {u"", u','},
      {u"   ", u','},
      {u"\t", u'\t'},
      {u" a , b ,", u','},
      {u",,01/02/2024,", u','},
      {u"  01/02/2024  ,x", u','},
      {u"x;2024-01-02;y", u';'},
      {u"ab-cd,1/2x,3.4", u','},
      {u"01/02/2024", u'/'},
      {u"01-02-2024-", u'-'},
      {u"2024-01-02", u'/'},
      {u"\t01/02/2024\t", u'\t'},
      {u"a|b|5-Mar-2024|c", u'|'},
  };
  std::vector<std::pair<UString, char16_t>> lines;
  for (const auto& c : table) lines.emplace_back(c.line, c.sep);
  // Long lines: a date, or a mark that is none, after fields of every
  // length up to a few blocks.
  for (size_t pad = 0; pad < 70; ++pad)
    for (const char16_t* last : {u"01/02/2024", u"ab-cd", u"12.03.2024"}) {
      UString line;
      for (size_t f = 0; f < 3; ++f) line += UString(pad + f, u'x') + u",";
      lines.emplace_back(line + u" " + last + u" ," + UString(pad % 33, u' '), u',');
    }
  for (const auto& [line, sep] : lines) {
    SCOPED_TRACE(ToUtf8(line) + " at " + ToUtf8(UString(1, sep)));
    std::string bytes(line.size(), '\0');
    NarrowLatin1(line, reinterpret_cast<uint8_t*>(bytes.data()));
    std::vector<UString> fields;
    PinParser();
    Ctx().Dates.ConsiderDotAsSeparator(true);
    const size_t expected = ParseCSVLine(line, fields, sep);
    NoteDateSeparators(Ctx(), fields);
    const bool dot = Ctx().Dates.IsDotConsideredAsSeparator();
    PinParser();
    Ctx().Dates.ConsiderDotAsSeparator(true);
    const auto separators = static_cast<size_t>(std::count(line.begin(), line.end(), sep));
    EXPECT_EQ(CountPlainFieldsNotingDates(Ctx(), bytes, sep, separators), expected);
    EXPECT_EQ(Ctx().Dates.IsDotConsideredAsSeparator(), dot);
  }
}

// Lines that take the general reading (text after a closing quote, a quote
// left open) with no-break spaces: they read as blanks, and at a blank
// separator they end fields as blanks do. A long field of such a line, with
// doubled quotes, is made in the room of its own text.
TEST_F(CSVLinesTest, NoBreakSpacesOfTheGeneralReadingReadAsBlanks) {
  const SplitCase cases[] = {
      {u"a\u00A0b\u00A0\"c\"d", u' ', {u"a", u"b", u"cd"}},
      {u"a\u00A0b,\"c\"\u00A0d", u',', {u"a b", u"c d"}},
      {u"\u00A0\"x\"y\u00A0;\"open", u';', {u"xy", u"open"}},
      {u"\"a\u00A0\"\"q\"\"\"b\u00A0,c", u',', {u"a \"q\"b", u"c"}},
      // a no-break space that separates cells reads as a blank too
      {u"a\u00A0\"b\u00A0c", u'\u00A0', {u"a \"b c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line, c.sep), c.fields) << ToUtf8(c.line);

  UString text;
  while (text.size() < kLongText + 1000) text += u"ab\u00A0cd\"\"";
  const UString line = u"01/02/2024,\"" + text + u"\"x,-1.00";
  std::vector<UString> fields;
  ParseCSVLine(line, fields, u',');
  ASSERT_EQ(fields.size(), 3u);
  UString expected = ReplaceAll(text, u"\"\"", u"\"");
  std::replace(expected.begin(), expected.end(), u'\u00A0', u' ');
  EXPECT_EQ(fields[1], expected + u"x");
  EXPECT_LE(fields[1].capacity(), text.size() + 3);
}

// Fields written as a quoting export writes them (quoted where they hold a
// quote, a separator or a line break, each quote doubled) read back as
// written, whatever falls at the edges of the blocks the reading searches
// a vector at a time: random fields from a table of pieces, after a lead of
// every length up to two blocks, wide and held a byte a character, and one
// field past kLongText that a split leaving long fields lists.
TEST_F(CSVLinesTest, QuotedFieldsReadBackWhereverTheirQuotesFall) {
  std::mt19937 random(5);
  const UStringView pieces[] = {u"a",      u"bc",     u"\"",     u"\"\"", u",",  u";", u"\r", u"\n", u"\r\n",
                                u"\t",     u" ",      u"\u00A0", u"\u00E9", u"\u20AC", u"\uC2A0", u"xyzw0123456789"};
  auto field = [&](size_t n) {
    // Starts and ends with a letter: blanks and quotes at a field's edges
    // have rules of their own.
    UString t = u"f";
    while (t.size() < n) t += pieces[random() % std::size(pieces)];
    return t + u"g";
  };
  auto quoted = [](const UString& f, char16_t sep) {
    if (f.find_first_of(UString{u'"', sep, u'\r', u'\n'}) == UString::npos) return f;
    return u"\"" + ReplaceAll(f, u"\"", u"\"\"") + u"\"";
  };
  auto readAs = [](UString f) {
    std::replace_if(f.begin(), f.end(), [](char16_t c) { return c == u'\u00A0' || c == u'\uC2A0'; }, u' ');
    return f;
  };
  for (char16_t sep : {u',', u';'}) {
    for (size_t lead = 0; lead <= 40; ++lead) {
      for (int round = 0; round < 6; ++round) {
        std::vector<UString> written = {UString(lead, u'd')};
        if (lead == 0) written[0] = u"d";
        const size_t count = 1 + random() % 4;
        for (size_t k = 0; k < count; ++k) written.push_back(field(random() % 70));
        UString line;
        std::vector<UString> expected;
        for (const UString& f : written) {
          if (!line.empty() || &f != &written[0]) line += sep;
          line += quoted(f, sep);
          expected.push_back(readAs(f));
        }
        SCOPED_TRACE(::testing::Message() << ToUtf8(line));
        EXPECT_EQ(Split(line, sep), expected);
        const UString narrow = ReplaceAll(ReplaceAll(line, u"\u20AC", u"\u00B7"), u"\uC2A0", u"\u00A0");
        std::vector<UString> narrowExpected = Split(narrow, sep);
        TLines store;
        store.push_back(narrow);
        ASSERT_TRUE(store.IsNarrow(0));
        std::vector<UString> stored;
        UString scratch;
        SplitStoredLine(Ctx(), store, 0, stored, sep, scratch, kEveryColumn);
        EXPECT_EQ(stored, narrowExpected);
        EXPECT_EQ(narrowExpected.size(), expected.size());
      }
    }
  }
  UString memo = field(kLongText + 100);
  const UString line = u"01/02/2024," + quoted(memo, u',') + u",-1.00";
  std::vector<UString> whole, some;
  std::vector<size_t> unmade;
  ParseCSVLine(line, whole, u',');
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[1], readAs(memo));
  SplitLeavingLongFields(line, some, u',', unmade);
  EXPECT_EQ(unmade, std::vector<size_t>{1});
  EXPECT_EQ(some[2], u"-1.00");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// The field counts of the separator guess come from the reading the split
// makes: for any line, 8-bit or wide, whatever its quotes, separators,
// blanks and no-break spaces and wherever they fall against the vector
// widths, the count without fields is the split's count; only at a blank
// separator, where a no-break space may end a field, is a line holding one
// left to the split.
TEST(FieldCounts, CountWithoutFieldsAsTheSplitDoes) {
  const std::vector<UString> pieces = {u"a", u"bc", u" ", u"\t", u",", u";", u"|", u"\"", u"\"\"", u"\u00E9",
                                       u"xxxxxxxxxxxxxxx", u"\r", u"\u00A0", u"\u20AC"};
  std::mt19937 random(20241214);
  std::vector<UString> fields;
  for (int trial = 0; trial < 20000; ++trial) {
    UString line;
    for (size_t k = random() % 16; k > 0; --k) line += pieces[random() % pieces.size()];
    for (char16_t sep : {u',', u';', u'\t', u'|', u' '}) {
      SCOPED_TRACE(::testing::Message() << trial << " at " << static_cast<int>(sep));
      const size_t split = ParseCSVLine(line, fields, sep);
      size_t count = 0;
      const bool left = sep == u' ' && line.find(u'\u00A0') != UString::npos;
      EXPECT_EQ(CountFieldsWithoutMaking(line, sep, count), !left);
      if (!left) {
        EXPECT_EQ(count, split);
      }
      // The same pass tells whether the line leaves a quote open, as the
      // record reading does, with or without no-break spaces.
      bool open = false;
      size_t again = 0;
      EXPECT_EQ(CountFieldsWithoutMaking(line, sep, again, &open), !left);
      EXPECT_EQ(open, TakeAnotherLine(line, sep));
      if (!left) {
        EXPECT_EQ(again, split);
      }
      if (!FitsLatin1(line)) continue;
      std::string bytes(line.size(), '\0');
      NarrowLatin1(line, reinterpret_cast<uint8_t*>(bytes.data()));
      EXPECT_EQ(CountFieldsWithoutMaking(std::string_view(bytes), sep, count, &open), !left);
      EXPECT_EQ(open, TakeAnotherLine(line, sep));
      if (!left) {
        EXPECT_EQ(count, split);
      }
    }
  }
}

}  // namespace
}  // namespace kestrow
