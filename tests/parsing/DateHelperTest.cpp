#include "parsing/DateHelper.h"

#include "TestSupport.h"
#include "platform/Latin1.h"

namespace kestrow {
namespace {

using test::DayAt13;

class DateHelperTest : public test::ParserTest {};

struct DateCase {
  const char16_t* text;
  const char16_t* firstOrder;
  int y, m, d;  // y == 0: not a date
};

TEST_F(DateHelperTest, NotationsInEveryStartingOrder) {
  const DateCase cases[] = {
      {u"03/14/2024", u"m/d/y", 2024, 3, 14},
      {u"03/14/2024", u"d/m/y", 2024, 3, 14},
      {u"03/04/2024", u"m/d/y", 2024, 3, 4},
      {u"03/04/2024", u"d/m/y", 2024, 4, 3},
      {u"03/04/2024", u"y/m/d", 2024, 3, 4},
      {u"2024-03-14T10:22:05", u"m/d/y", 2024, 3, 14},
      {u"2024-03-14T10:22:05", u"d/m/y", 2024, 3, 14},
      {u"2024-03-14", u"y/m/d", 2024, 3, 14},
      {u"03/14/2024 9:05 PM", u"m/d/y", 2024, 3, 14},
      {u"9:05", u"m/d/y", 0, 0, 0},
      {u"14/03/2024 10:22:05 (UTC+01:00)", u"d/m/y", 2024, 3, 14},
      {u"14 MAR 2024", u"m/d/y", 2024, 3, 14},
      {u"14 MAR 2024", u"y/m/d", 2024, 3, 14},
      {u"MAR 14, 2024", u"d/m/y", 2024, 3, 14},
      {u"Mar 14, 2024", u"y/m/d", 2024, 3, 14},
      {u"14.03.2024", u"m/d/y", 2024, 3, 14},
      {u"14.03.24", u"d/m/y", 2024, 3, 14},
      {u"2024.03.14.", u"y/m/d", 2024, 3, 14},
      {u"2024.03.14.", u"m/d/y", 2024, 3, 14},
      {u"14.03.2024.", u"d/m/y", 2024, 3, 14},
      {u"14.03.", u"d/m/y", 2025, 3, 14},
      {u"2024.03.14..", u"y/m/d", 0, 0, 0},
      {u"2024.", u"y/m/d", 0, 0, 0},
      {u"2024/3/14", u"y/m/d", 2024, 3, 14},
      {u"20240314", u"m/d/y", 2024, 3, 14},
      {u"20240314", u"d/m/y", 2024, 3, 14},
      {u"14-Mar-24", u"m/d/y", 2024, 3, 14},
      {u"14-Mar-24", u"d/m/y", 2024, 3, 14},
      {u"14-Mar-24", u"y/m/d", 2014, 3, 24},
      {u"14032024", u"m/d/y", 2024, 3, 14},
      {u"Thursday 14 March", u"m/d/y", 2025, 3, 14},
      {u"March 14th, 2024", u"m/d/y", 2024, 3, 14},
      {u"1st Aug 2024", u"d/m/y", 2024, 8, 1},
      {u"MAR14", u"m/d/y", 2025, 3, 14},
      {u"JAN05", u"m/d/y", 2025, 1, 5},
      {u"Mar 14", u"m/d/y", 2025, 3, 14},
      {u"01/01/50", u"m/d/y", 1950, 1, 1},
      {u"01/01/55", u"m/d/y", 0, 0, 0},
      {u"01/01/55", u"y/m/d", 0, 0, 0},
      {u"12/31/99", u"m/d/y", 1999, 12, 31},
      {u"13/13/2024", u"m/d/y", 0, 0, 0},
      {u"BALANCE 01/02/2024", u"m/d/y", 0, 0, 0},
      {u"$12.50", u"m/d/y", 0, 0, 0},
      {u"000", u"m/d/y", 0, 0, 0},
      {u"", u"m/d/y", 0, 0, 0},
      {u"Coffee shop", u"m/d/y", 0, 0, 0},
      {u"0x190", u"m/d/y", 0, 0, 0},
  };
  for (const auto& c : cases) {
    PinParser(Ctx().Settings(), 2025);
    TDate d = -1;
    bool ok = Dates().ConvertDate(c.text, d, c.firstOrder, 0);
    EXPECT_EQ(ok, c.y != 0) << ToUtf8(c.text) << " " << ToUtf8(c.firstOrder);
    if (c.y != 0) {
      EXPECT_DOUBLE_EQ(d, DayAt13(c.y, c.m, c.d)) << ToUtf8(c.text) << " " << ToUtf8(c.firstOrder);
    } else {
      EXPECT_EQ(d, 0) << ToUtf8(c.text);
    }
  }
}

// Month names written out in full, in English and in the other languages of
// the translation table, January and February included.
TEST_F(DateHelperTest, FullMonthNames) {
  const DateCase cases[] = {
      {u"January 5, 2024", u"m/d/y", 2024, 1, 5},
      {u"5 January 2024", u"d/m/y", 2024, 1, 5},
      {u"February 3, 2024", u"m/d/y", 2024, 2, 3},
      {u"3 February 2024", u"m/d/y", 2024, 2, 3},
      {u"3 FEBRUARY", u"d/m/y", 2025, 2, 3},
      {u"15 Januar 2024", u"d/m/y", 2024, 1, 15},
      {u"15 Februar 2024", u"d/m/y", 2024, 2, 15},
      {u"3 Februarie 2024", u"d/m/y", 2024, 2, 3},
      {u"5 janvier 2024", u"d/m/y", 2024, 1, 5},
      {u"5 f\u00E9vrier 2024", u"d/m/y", 2024, 2, 5},
      {u"5 enero 2024", u"d/m/y", 2024, 1, 5},
      {u"5 fevereiro 2024", u"d/m/y", 2024, 2, 5},
      {u"14 mars 2024", u"d/m/y", 2024, 3, 14},
      {u"14 M\u00E4rz 2024", u"d/m/y", 2024, 3, 14},
      {u"14 marzo 2024", u"d/m/y", 2024, 3, 14},
      {u"1 Dezember 2024", u"d/m/y", 2024, 12, 1},
      {u"14 September 2024", u"d/m/y", 2024, 9, 14},
      {u"14 August 2024", u"d/m/y", 2024, 8, 14},
      {u"02-ao\u00FBt-2024", u"d/m/y", 2024, 8, 2},
  };
  for (const auto& c : cases) {
    TDate d = 0;
    EXPECT_TRUE(Dates().ConvertDate(c.text, d, c.firstOrder, 0)) << ToUtf8(c.text);
    EXPECT_DOUBLE_EQ(d, DayAt13(c.y, c.m, c.d)) << ToUtf8(c.text);
  }
  EXPECT_EQ(Dates().LocateMonth(u"January"), 1);
  EXPECT_EQ(Dates().LocateMonth(u"februar"), 2);
  EXPECT_EQ(Dates().LocateMonth(u"SEPT"), 9);
  EXPECT_EQ(Dates().LocateMonth(u"JUNE"), 6);
  EXPECT_EQ(Dates().LocateMonth(u"JU"), 0);
  EXPECT_EQ(TDateHelper::MonthToEnglish(u"Januar"), u"January");
  EXPECT_EQ(TDateHelper::MonthToEnglish(u"January"), u"January");
}

TEST_F(DateHelperTest, ConfirmedOrder) {
  struct Case {
    const char16_t* text;
    const char16_t* first;
    const char16_t* confirmed;  // after starting from the preferred "m/d/y"
  };
  const Case cases[] = {
      {u"03/14/2024", u"m/d/y", u"m/d/y"},
      {u"03/14/2024", u"d/m/y", u"m/d/y"},
      {u"14/03/2024", u"m/d/y", u"d/m/y"},
      {u"2024-03-14T10:22:05", u"d/m/y", u"y/m/d"},
      {u"03/04/2024", u"d/m/y", u"m/d/y"},   // day below 13: nothing confirmed
      {u"14 MAR 2024", u"d/m/y", u"m/d/y"},  // a month name never confirms
      {u"14032024", u"d/m/y", u"m/d/y"},     // nor does a plain number
      {u"29/02/2023", u"d/m/y", u"d/m/y"},
      {u"14/03/24", u"m/d/y", u"d/m/y"},     // two-digit year of this year or the four before
      {u"14/03/18", u"m/d/y", u"m/d/y"},     // ...but not a two-digit year further back
      {u"14/03/2018", u"m/d/y", u"d/m/y"},
  };
  for (const auto& c : cases) {
    PinParser(Ctx().Settings(), 2025);
    TDate d = 0;
    Dates().ConvertDate(c.text, d, c.first, 0);
    EXPECT_EQ(Dates().ConfirmedDateFormat(), c.confirmed) << ToUtf8(c.text);
  }
}

// A text read again right after itself gives what a first reading gives,
// whatever changed in between: the confirmation again, the dot rule, the
// year and the order in force.
TEST_F(DateHelperTest, ATextReadAgainAnswersAsTheStateNowSays) {
  PinParser(Ctx().Settings(), 2025);
  TDate d = 0;
  ASSERT_TRUE(Dates().ConvertDate(u"14/03/2024", d, u"m/d/y", 0));
  Dates().SetConfirmedDateFormat(u"m/d/y");
  ASSERT_TRUE(Dates().ConvertDate(u"14/03/2024", d, u"m/d/y", 0));
  EXPECT_EQ(Dates().ConfirmedDateFormat(), u"d/m/y");

  TDate first = 0, again = 0;
  ASSERT_TRUE(Dates().ConvertDate(u"14.03.2024", first, u"d/m/y", 0));
  Dates().ConsiderDotAsSeparator(false);
  EXPECT_FALSE(Dates().ConvertDate(u"14.03.2024", again, u"d/m/y", 0));
  Dates().ConsiderDotAsSeparator(true);

  ASSERT_TRUE(Dates().ConvertDate(u"14/03", first, u"d/m/y", 0));
  Dates().SetDefaultYearToUse(2020);
  ASSERT_TRUE(Dates().ConvertDate(u"14/03", again, u"d/m/y", 0));
  EXPECT_NE(first, again);

  ASSERT_TRUE(Dates().ConvertDate(u"03/04/2024", first, u"m/d/y", 0));
  ASSERT_TRUE(Dates().ConvertDate(u"03/04/2024", again, u"d/m/y", 0));
  EXPECT_NE(first, again);
}

TEST_F(DateHelperTest, TwentyNinthOfFebruaryWithoutLeapYearIsDateZero) {
  TDate d = 5;
  EXPECT_TRUE(Dates().ConvertDate(u"29/02/2023", d, u"d/m/y", 0));
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(Dates().ConvertDate(u"29/02/2024", d, u"d/m/y", 0));
  EXPECT_DOUBLE_EQ(d, DayAt13(2024, 2, 29));
  EXPECT_FALSE(Dates().ConvertDate(u"30/02/2024", d, u"d/m/y", 0));
}

TEST_F(DateHelperTest, YearToUse) {
  TDate d = 0;
  EXPECT_FALSE(Dates().ConvertDate(u"Mar 14", d, u"m/d/y", -1));
  EXPECT_TRUE(Dates().ConvertDate(u"Mar 14", d, u"m/d/y", 2019));
  EXPECT_DOUBLE_EQ(d, DayAt13(2019, 3, 14));
  Dates().SetDefaultYearToUse(2022);
  EXPECT_TRUE(Dates().ConvertDate(u"Mar 14", d, u"m/d/y", 0));
  EXPECT_DOUBLE_EQ(d, DayAt13(2022, 3, 14));
  // a year of three digits stays as it is; dates before 1899 get no time of day
  EXPECT_TRUE(Dates().ConvertDate(u"01/01/154", d, u"m/d/y", 0));
  double expected = 0;
  ASSERT_TRUE(TryEncodeDate(154, 1, 1, expected));
  EXPECT_DOUBLE_EQ(d, expected);
}

TEST_F(DateHelperTest, DotAsSeparator) {
  TDate d = 0;
  Dates().ConsiderDotAsSeparator(false);
  EXPECT_FALSE(Dates().ConvertDate(u"14.03.2024", d, u"d/m/y", 0));
  EXPECT_TRUE(Dates().ConvertDate(u"JAN.5.2024", d, u"m/d/y", 0));
  EXPECT_DOUBLE_EQ(d, DayAt13(2024, 1, 5));
  for (const UString& s : Dates().GetDateSeparators()) EXPECT_NE(s, u".");
  Dates().ConsiderDotAsSeparator(true);
  const auto& seps = Dates().GetDateSeparators();
  EXPECT_EQ(seps, (std::vector<UString>{u"/", u"-", u".", u"'"}));
  EXPECT_TRUE(Dates().ConvertDate(u"14.03.2024", d, u"d/m/y", 0));

  // the system's own date separator comes first and stays
  PinParser(test::GermanSettings());
  EXPECT_EQ(Dates().GetDateSeparators(), (std::vector<UString>{u".", u"/", u"-", u"'"}));
  Dates().ConsiderDotAsSeparator(false);
  EXPECT_EQ(Dates().GetDateSeparators(), (std::vector<UString>{u".", u"/", u"-", u"'"}));
  EXPECT_FALSE(Dates().ConvertDate(u"14.03.2024", d, u"d/m/y", 0));
}

TEST_F(DateHelperTest, StartOrderFromShortDateFormat) {
  struct Case {
    const char16_t* shortFormat;
    const char16_t* preferred;
  };
  const Case cases[] = {{u"dd/MM/yyyy", u"d/m/y"}, {u"yyyy-MM-dd", u"m/d/y"},
                        {u"M/d/yyyy", u"m/d/y"}, {u"dd.MM.yyyy", u"d/m/y"}};
  for (const auto& c : cases) {
    FormatSettings fs = test::UsSettings();
    fs.ShortDateFormat = c.shortFormat;
    PinParser(fs);
    EXPECT_EQ(Dates().PreferredDateFormat(), c.preferred) << ToUtf8(c.shortFormat);
    EXPECT_EQ(Dates().ConfirmedDateFormat(), c.preferred);
    EXPECT_EQ(Dates().GetCurrentDateFormat(), c.preferred);
  }
}

TEST_F(DateHelperTest, FormatsAndState) {
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-5), u"m/d/y");
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1), u"d/m/y");
  EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), u"");
  EXPECT_EQ(Dates().GetDateFormatIndex(u"M/D/Y"), 0);
  EXPECT_EQ(Dates().GetDateFormatIndex(u"mm-dd"), 0);
  EXPECT_EQ(Dates().GetDateFormatIndex(u"DD.MM.YYYY"), 1);
  EXPECT_EQ(Dates().GetDateFormatIndex(u"yyyy/mm/dd"), 2);
  EXPECT_EQ(Dates().GetDateFormatIndex(u"Q"), -1);
  Dates().SetPreferredDateFormat(u"Q");
  EXPECT_EQ(Dates().PreferredDateFormat(), u"m/d/y");

  EXPECT_FALSE(Dates().RescanNeeded());
  TDate d = 0;
  Dates().ConvertDate(u"14/03/2024", d, 0);
  EXPECT_EQ(Dates().ConfirmedDateFormat(), u"d/m/y");
  EXPECT_TRUE(Dates().RescanNeeded());
  Dates().SetConfirmedAsPreferredDateFormat();
  EXPECT_FALSE(Dates().RescanNeeded());
  EXPECT_EQ(Dates().GetCurrentDateFormat(), u"d/m/y");

  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"MM/DD/YYYY"), u"MM\"/\"DD\"/\"YYYY");
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"m.d.y"), u"m\".\"d\".\"y");
  EXPECT_EQ(TDateHelper::NormalizeDateFormat(u"MM\"/\"DD"), u"MM\"/\"DD");
}

TEST_F(DateHelperTest, DatesInsideTexts) {
  TDate d1 = 0, d2 = 0;
  EXPECT_TRUE(Dates().FindDate(u"Statement period JAN 1 2024", d1));
  EXPECT_DOUBLE_EQ(d1, DayAt13(2024, 1, 1));
  EXPECT_FALSE(Dates().FindDate(u"JAN 1", d1));
  EXPECT_TRUE(Dates().FindDateRange(u"From 01/01/2024 to 01/31/2024", d1, d2));
  EXPECT_DOUBLE_EQ(d1, DayAt13(2024, 1, 1));
  EXPECT_DOUBLE_EQ(d2, DayAt13(2024, 1, 31));
  UString a, b;
  EXPECT_TRUE(Dates().TwoDatesTogether(u"12 JAN 15 FEB", a, b));
  EXPECT_EQ(a, u"12 JAN");
  EXPECT_EQ(b, u"15 FEB");
  EXPECT_FALSE(Dates().TwoDatesTogether(u"12 JAN 15", a, b));
}

// length characters of piece repeated.
UString Repeated(const char16_t* piece, size_t length) {
  UString out;
  out.reserve(length + 16);
  while (out.size() < length) out += piece;
  out.resize(length);
  return out;
}

// A text longer than any date is none, whatever it repeats: digits, date
// marks, month names, dates, words without a blank, quotes. Deciding so
// copies none of it, in the general reading or the upper-casing.
TEST_F(DateHelperTest, ALongTextIsNoDateAndIsNotCopied) {
  constexpr size_t kLength = 200000;
  const char16_t* const pieces[] = {
      u"1",          u"01/02/2003 ",  u"01/02/2003",   u"January ",   u"janvier 5 ",  u"MAR 14 ",
      u"1,234.56 ",  u"12-",          u"Wednesday 3 ", u"ABCDEFGHIJ", u"\"1/2/3\"\" ", u"caf\u00E9 12 ",
      u"5 mai 2024 ", u"#*2",         u"\u00A0 1 ",
  };
  for (const char16_t* piece : pieces) {
    for (const size_t length : {TDateHelper::kLongestDateText + 1, kLength}) {
      const UString text = Repeated(piece, length);
      SCOPED_TRACE(ToUtf8(UStringView(text).substr(0, 24)) + "... " + std::to_string(length));
      const size_t before = Dates().CopiedCharacters();
      TDate d = 0;
      EXPECT_FALSE(Dates().ConvertDate(text, d, u"m/d/y", 0));
      EXPECT_FALSE(Dates().IsDate(text));
      EXPECT_FALSE(Dates().LooksLikeDate(text));
      EXPECT_EQ(d, 0);
      EXPECT_EQ(Dates().CopiedCharacters(), before);
    }
  }
}

// A text of a head and a piece repeated after it.
struct HeadAndTail {
  const char16_t* head;
  const char16_t* tailPiece;
};

// A long text that begins with a date and a time of day, or a zone in
// brackets, is read as the general reading reads the same text cut short:
// the date, or none when "BALANCE" follows anywhere, and the order it
// confirms, which a date mark in the part cut off still sets. Only the
// part before the cut is copied.
TEST_F(DateHelperTest, ALongTextCutByATimeReadsAsItsStart) {
  const HeadAndTail cases[] = {
      {u"03/14/2024 10:30 ", u"PURCHASE AT SHOP "},
      {u"14.03.2024 10:30:15 ", u"x "},
      {u"2024-03-14T10:30 ", u"ABC"},
      {u"14 MAR 24 10:30 ", u"a/b "},
      {u"14 MAR 24 10:30 ", u"ab "},
      {u"Thu 14 Mar 2024 (UTC+01:00) ", u"Amsterdam, Berlin "},
      {u"14 MAR 24 (", u"UTC x "},
      {u"03/14/2024 10:30 ", u"OPENING BALANCE "},
      {u"03/14/2024 10:30 ", u"balance "},
      {u"14/15/2024 1:30 ", u"z "},
      {u"10:30 ", u"03/14/2024 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.head) + ToUtf8(c.tailPiece));
    // The same text just within the general reading and far beyond it.
    const UString shortText = c.head + Repeated(c.tailPiece, TDateHelper::kLongestDateText - UStringView(c.head).size());
    const UString longText = c.head + Repeated(c.tailPiece, 300000);
    for (const char16_t* order : {u"m/d/y", u"d/m/y"}) {
      PinParser();
      TDate expected = 0;
      const bool isDate = Dates().ConvertDate(shortText, expected, order, 0);
      const UString confirmed = Dates().ConfirmedDateFormat();
      PinParser();
      TDate d = 0;
      EXPECT_EQ(Dates().ConvertDate(longText, d, order, 0), isDate);
      EXPECT_EQ(d, expected);
      EXPECT_EQ(Dates().ConfirmedDateFormat(), confirmed);
      EXPECT_LE(Dates().CopiedCharacters(), 2 * TDateHelper::kLongestDateText);
    }
  }
  TDate d = 0;
  EXPECT_TRUE(Dates().ConvertDate(UString(u"03/14/2024 10:30 ") + Repeated(u"SHOP ", 100000), d, u"m/d/y", 0));
  EXPECT_DOUBLE_EQ(d, DayAt13(2024, 3, 14));
}

// A text of 8-bit characters held a byte each looks like a date exactly
// when its UTF-16 form does, short or long, with or without a time or zone
// that cuts it, "BALANCE" or a date mark far after its start; a long one
// is not copied beyond the part a cut keeps.
TEST_F(DateHelperTest, AnEightBitTextLooksLikeADateAsItsWideFormDoes) {
  const HeadAndTail cases[] = {
      {u"03/14/2024 10:30 ", u"PURCHASE AT SHOP "},
      {u"2024-03-14T10:30:00", u"abcXYZ"},
      {u"2024-03-14T10:30:00", u"abcBALANCEx"},
      {u"20240314T10:30", u"abc.def"},
      {u"20240314T10:30", u"abcdef"},
      {u"Thu 14 Mar 2024 (UTC+01:00) ", u"Amsterdam "},
      {u"14 MAR 24 (", u"UTC x "},
      {u"01/02/2003", u"01/02/2003"},
      {u"caf\u00E9 12 ", u"\u00E9\u00A0"},
      {u"1", u"ABCDEFGHIJ"},
      {u"10:30 ", u"03/14/2024 "},
  };
  for (const auto& c : cases) {
    for (const size_t length : {size_t{8}, TDateHelper::kLongestDateText, TDateHelper::kLongestDateText + 1,
                                size_t{300000}}) {
      const UString text = UString(c.head) + Repeated(c.tailPiece, length);
      SCOPED_TRACE(ToUtf8(UStringView(text).substr(0, 40)) + "... " + std::to_string(length));
      std::string bytes(text.size(), '\0');
      NarrowLatin1(text, reinterpret_cast<uint8_t*>(bytes.data()));
      PinParser();
      const bool wide = Dates().LooksLikeDate(text);
      PinParser();
      const size_t before = Dates().CopiedCharacters();
      EXPECT_EQ(Dates().LooksLikeDate(std::string_view(bytes)), wide);
      EXPECT_LE(Dates().CopiedCharacters() - before, 2 * TDateHelper::kLongestDateText);
    }
  }
}

// What the general reading makes of texts that try its shortcuts: a month
// name repeated around the first mark (which cuts a long text short), a
// time of day of signed zeros that takes marks out, texts of three marks
// about the length a fixed width allows, words of the clean-up joined only
// once a character between them goes, month names in other languages and
// in letters that case folding and lower-casing tell apart, fields in
// quotes, and long month fields. Each is read in both orders (the date as
// a day count, and the order a day above 12 confirmed), and looked at for
// a date with dots parting fields and without.
// A text whose first significant digit follows a currency sign is an amount
// whatever its length up to the longest date text, and without a colon (a
// time of day the reading may cut, sign and all) a long one is told so
// before any of it is copied.
TEST_F(DateHelperTest, ATextOfACurrencySignFirstIsNoDateAndIsNotCopied) {
  const char16_t* const heads[] = {u"$", u"+", u"\u00A3", u"\u00A4", u"\u00A5", u"\u0080", u"0$", u"MAR +", u"WED \u00A3 "};
  const char16_t* const tails[] = {u"03/14/2024", u"5 MAR 2024", u"14MAR24"};
  for (const char16_t* head : heads) {
    for (const char16_t* tail : tails) {
      for (const size_t length : {size_t{0}, size_t{70}, TDateHelper::kLongestDateText}) {
        UString text = UString(head) + tail;
        if (text.size() < length) text += UString(length - text.size(), u' ');
        SCOPED_TRACE(ToUtf8(text) + "| " + std::to_string(length));
        PinParser();
        const size_t before = Dates().CopiedCharacters();
        TDate d = 0;
        EXPECT_FALSE(Dates().ConvertDate(text, d, u"m/d/y", 0));
        EXPECT_FALSE(Dates().LooksLikeDate(text));
        EXPECT_EQ(d, 0);
        if (length > 0) {
          EXPECT_EQ(Dates().CopiedCharacters(), before);
        }
      }
    }
  }
}

TEST_F(DateHelperTest, TextsThatTryTheShortcutsReadAsPinned) {
  const struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"MAR1-MAR,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "1:45717:m/d/y 1:45717:m/d/y LL"},
      {u"MAR14/MAR,a,b,c,dddddddddddddddddddddddddddddddddddddddddddddddd", "1:45730:m/d/y 1:45730:m/d/y LL"},
      {u"JAN5 JAN 7 2024 qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/2024,-0:-0:-0", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/2024,-0:-0:-0ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/3AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/3AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/3AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1-2-3-JULIETTEJULIETTEJULIETTEJULIETTEJULIETTE", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5/3/2024 julliet juillet juillet juillet juillet juillet", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"E#ST 1/2/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"MON#DAY 5 JAN 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"T-HU 1 2 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"S*T 5 MAR 24", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5TH#UR MAR 2024", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"DE#C 5 2024", "1:45631:m/d/y 1:45631:m/d/y LL"},
      {u"5 DE C 2024", "1:45631:m/d/y 1:45631:m/d/y LL"},
      {u"WED, 5 MAR 2024 EST", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"THURSDAY 5TH MARCH 2024", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"5 mai 2024", "1:45417:m/d/y 1:45417:m/d/y LL"},
      {u"5 Mai 2024", "1:45417:m/d/y 1:45417:m/d/y LL"},
      {u"5 M\u0130A 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u017Feptembre 5 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5 \u212Aey SEPTIEMBRE 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5 SEPTIEMBREXYZ 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5/MARCHABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5/000000000000000000000000000000000000000012/2024", "1:45631:m/d/y 1:45631:m/d/y LL"},
      {u"5.3.2024", "1:45415:m/d/y 1:45356:m/d/y Ll"},
      {u"5.3.2024.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\"1/2/3\"/4/5 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5/\"MAR123456789\"/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"ago 5, 2024", "1:45509:m/d/y 1:45509:m/d/y LL"},
      {u"Januarie 5 2024 and Augustus and Februarie and Desember junk", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"14 D\u00C9C 2023", "1:45274:m/d/y 1:45274:m/d/y LL"},
      {u"3 AO\u00DBT 2024", "1:45507:m/d/y 1:45507:m/d/y LL"},
      {u"f\u017Dvr 3 2024", "1:45325:m/d/y 1:45325:m/d/y LL"},
      {u"12-31-99 ' junk ' junk ' junk ' junk ' junk ' junk ' junk ' junk", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"balance 1/2/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/2024 BAL ANCE", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"1/2/2024\tx", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"MAR 1 2024 -0:-0:-0 , , , xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "1:45352:m/d/y 1:45352:m/d/y LL"},
      // Marks the clean-up deletes everywhere: first, last, in runs and
      // alone, in a short text and a long one.
      {u"*5*MAR**2024*", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"***5 MAR 2024", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"5 MAR 2024***", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"#5#/#3#/#2024#", "1:45415:m/d/y 1:45356:m/d/y LL"},
      {u"#*# 5 * MAR * 2024 *#*", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"5  *  MAR  #  2024  ******************************************************", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"**************************************************************5/3/2024****", "1:45415:m/d/y 1:45356:m/d/y LL"},
      {u"5/3/2024 * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *", "1:45415:m/d/y 1:45356:m/d/y LL"},
      // A currency sign before the first significant digit, with a time of
      // day that may take it out or without one, short and long.
      {u"$ 03/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"+03/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u00A303/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u0080 5 MAR 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u00A5\u00A45 MAR 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"0$3/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"MAR $14 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u00DF$3/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"\u00E9+5 MAR 2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5 MAR 2024 +", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"03/14/2024 $", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"$03/14/2024                                                                 ", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"03/14/2024                                                                  ", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"03/14/2024                                                                 $", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"THU+0:00:00 03/14/2024", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"THU+0:00:00 03/14/2024                                                      ", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"+0:00:00 03/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"X+0:00:00 03/14/2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"MAR/MAR+14/2024 qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"MAR14/MAR$,a,b,c,ddddddddddddddddddddddddddddddddddddddddddddddd", "1:45730:m/d/y 1:45730:m/d/y LL"},
      // Letters and digits meeting part fields: four of them or more are no
      // date, however short the text, unless the clean-up takes out what
      // parts them.
      {u"7C9HILHDOK", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"14MAR2024X", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"X14MAR2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"14MAR24", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"14'MAR'24", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"14-MAR-24", "1:45365:m/d/y 1:45365:m/d/y LL"},
      {u"1ST MAR 2024", "1:45352:m/d/y 1:45352:m/d/y LL"},
      {u"MAR14TH2024", "0:0:m/d/y 0:0:m/d/y ll"},
      {u"5#MAR#2024", "1:45356:m/d/y 1:45356:m/d/y LL"},
      {u"14THU MAR2024", "1:45365:m/d/y 1:45365:m/d/y LL"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const char16_t* order : {u"m/d/y", u"d/m/y"}) {
      PinParser();
      TDate d = 0;
      const bool isDate = Dates().ConvertDate(c.text, d, order, 0);
      got += std::string(isDate ? "1" : "0") + ":" + std::to_string(static_cast<long long>(d)) + ":" +
             ToUtf8(Dates().ConfirmedDateFormat()) + " ";
    }
    PinParser();
    got += Dates().LooksLikeDate(c.text) ? "L" : "l";
    Dates().ConsiderDotAsSeparator(false);
    got += Dates().LooksLikeDate(c.text) ? "L" : "l";
    EXPECT_EQ(got, c.expected) << ToUtf8(c.text);
  }
}

TEST(DateNotation, DottedWithFullYear) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"10.12.2025", true},   {u"1.2.2025", true},          {u" 01.02.2025 ", true},
      {u"10.12.2025 21:19", true}, {u"10.12.25", false},     {u"2025.12.10", false},
      {u"10/12/2025", false},  {u"10.12.20255", false},      {u"100.12.2025", false},
      {u"10.12", false},       {u"10.12.2025x", false},      {u"", false},
      {u"10..2025", false},    {u"12.50", false},
  };
  for (const auto& [text, dotted] : cases) EXPECT_EQ(IsDottedWithFullYear(text), dotted) << ToUtf8(text);
}

TEST(DateNotation, DottedDayMonth) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"14.03", true},  {u"4.03", true},    {u"14.03.", true}, {u" 05.11 ", true}, {u"14.3", false},
      {u"14.03.2024", false}, {u"143.03", false}, {u"14,03", false}, {u"14.03.03", false}, {u"", false},
  };
  for (const auto& [text, dotted] : cases) EXPECT_EQ(IsDottedDayMonth(text), dotted) << ToUtf8(text);
}

// A day and month closed by a dot read as the day and month, in either
// order asked for; a month past twelve does not.
TEST(DateNotation, DayMonthClosedByADot) {
  test::PinParser();
  struct Case {
    const char16_t* text;
    bool read;
    int month, day;
  };
  const Case cases[] = {
      {u"26.03.", true, 3, 26}, {u" 15.11. ", true, 11, 15}, {u"26.03", true, 3, 26},
      {u"26.3.", true, 3, 26},  {u"12.50.", false, 0, 0},
  };
  for (const Case& c : cases)
    for (const char16_t* order : {u"d/m/y", u"m/d/y"}) {
      SCOPED_TRACE(ToUtf8(c.text) + " " + ToUtf8(order));
      Dates().ConsiderDotAsSeparator(true);
      TDate d = 0;
      EXPECT_EQ(Dates().ConvertDate(c.text, d, order, 2025), c.read);
      if (c.read) EXPECT_DOUBLE_EQ(d, DayAt13(2025, c.month, c.day));
    }
}

// The order of a statement's dates: stated by the source, proved by a day
// above 12, told by dots with a four-digit year, or the reader's choice.
TEST(DateNotation, OrderFromEvidence) {
  struct Case {
    const char16_t* stated;
    const char16_t* confirmed;
    size_t dates, dotted;
    const char16_t* choice;
    const char16_t* order;
  };
  const Case cases[] = {
      // Nothing tells: the choice stands, whichever it is.
      {u"", u"", 0, 0, u"m/d/y", u"m/d/y"},
      {u"", u"", 3, 0, u"d/m/y", u"d/m/y"},
      {u"", u"", 3, 0, u"y/m/d", u"y/m/d"},
      // Dotted dates with a four-digit year or without a year, all days 12
      // or less: day-first.
      {u"", u"", 3, 3, u"m/d/y", u"d/m/y"},
      {u"", u"", 3, 3, u"y/m/d", u"d/m/y"},
      // Some written otherwise: the notation does not tell.
      {u"", u"", 3, 2, u"m/d/y", u"m/d/y"},
      // A day above 12 proves its order, dotted or not.
      {u"", u"m/d/y", 3, 3, u"d/m/y", u"m/d/y"},
      {u"", u"d/m/y", 3, 0, u"m/d/y", u"d/m/y"},
      // The source's own order beats every reading of the texts.
      {u"d/m/y", u"m/d/y", 3, 0, u"m/d/y", u"d/m/y"},
      {u"y/m/d", u"", 3, 3, u"m/d/y", u"y/m/d"},
  };
  for (const Case& c : cases) {
    TDateOrderEvidence e;
    e.Stated = c.stated;
    e.Confirmed = c.confirmed;
    e.Dates = c.dates;
    e.DottedDayFirst = c.dotted;
    EXPECT_EQ(ToUtf8(DateOrderFromEvidence(e, c.choice)), ToUtf8(c.order))
        << ToUtf8(c.stated) << " " << ToUtf8(c.confirmed) << " " << c.dates << "/" << c.dotted << " "
        << ToUtf8(c.choice);
  }
}

}  // namespace
}  // namespace kestrow
