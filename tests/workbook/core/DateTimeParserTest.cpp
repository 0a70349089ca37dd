/*
 * Tests the date-time parsers: the forgiving TryParse and Parse, the exact TryParseExact over a
 * list of patterns, and the ISO entry point of Convert. Cases run with the invariant settings,
 * with de_DE pinned through PinnedSettings, and with a settings object whose short date pattern
 * names no day or month. PinnedToday stands in for the clock while it lives, so texts that leave
 * out the date or the year get a fixed day instead of the real one. Most calls pass kStyles, under
 * which a bare time yields only its fraction of a day.
 */
#include "workbook/core/DateTimeParser.h"

#include "Pinned.h"
#include "platform/Clock.h"
#include "workbook/core/Convert.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow {
namespace {

// With this style "06:00" reads as 0.25; without it the time lands on today's date (tested below).
constexpr int kStyles = TDateTimeStyles::NoCurrentDateDefault;

// Expected values as the day number plus the fraction of the day; time parts default to midnight.
TDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, mi, s, ms);
}

// Pins the clock for texts that carry no date or no year.
struct PinnedToday : Clock {
  // Now returns noon of the pinned day, yet "06:00" is expected at 06:00 on that day, so only the
  // date part of Now is taken; the constructor installs the clock and the destructor resets it, so
  // an instance must outlive the parses it serves.
  explicit PinnedToday(TDateTime today) : now(today + 0.5) { SetClock(this); }
  ~PinnedToday() override { ResetClock(); }
  uint32_t TickCount() override { return 0; }
  TDateTime Now() override { return now; }
  TDateTime now;
};

struct ParseCase {
  const char16_t* text;
  TDateTime expected;
};

TEST(DateTimeParser, InvariantForgivingTexts) {
  const auto& inv = TDazaDudFormatSettings::Invariant();
  // Zone suffixes are accepted but not applied (+02:00 gives the same 10:30); fractions are cut to
  // whole milliseconds (.1234 and .12345678 both give 123 ms); two-digit years 29 and below go to
  // 2000s, 30 and above to 1900s; the last case is day -1 with its quarter day also negative,
  // -1.25 rather than -0.75.
  const ParseCase cases[] = {
      {u"2023-01-15T10:30:00", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30:00Z", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30:00+02:00", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30:00-0530", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15", At(2023, 1, 15)},
      {u"2023-01-15 10:30:00", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30:00.250Z", At(2023, 1, 15, 10, 30, 0, 250)},
      {u"10:30:00", 0.4375},
      {u"10:30:00.5", 0.4375 + 500 / 86400000.0},
      {u"10:30:00.1234", 0.4375 + 123 / 86400000.0},
      {u"10:30:00.12345678", 0.4375 + 123 / 86400000.0},
      {u"10:30", 0.4375},
      {u"10 PM", 22 / 24.0},
      {u"2024-02-29", At(2024, 2, 29)},
      {u"1/15/29", At(2029, 1, 15)},
      {u"1/15/30", At(1930, 1, 15)},
      {u"01/15/2023", At(2023, 1, 15)},
      {u"15 January 2023", At(2023, 1, 15)},
      {u"January 15, 2023", At(2023, 1, 15)},
      {u"Sunday, January 15, 2023", At(2023, 1, 15)},
      {u"Jan 15 2023 3:45 PM", At(2023, 1, 15, 15, 45)},
      {u"2023/01/15 12:00 AM", At(2023, 1, 15, 0, 0)},
      {u"0001-01-01", At(1, 1, 1)},
      {u"9999-12-31T23:59:59", At(9999, 12, 31, 23, 59, 59)},
      {u"1899-12-29T06:00:00", -1.25},  // before the epoch the time counts away from zero
  };
  // Both entry points must agree on each text; the 1e-9 margin allows for the float sum of date
  // and time.
  for (const auto& c : cases) {
    TDateTime v = 0;
    ASSERT_TRUE(TDateTimeParser::TryParse(c.text, inv, kStyles, v)) << ToUtf8(c.text);
    EXPECT_NEAR(v, c.expected, 1e-9) << ToUtf8(c.text);
    EXPECT_NEAR(TDateTimeParser::Parse(c.text, inv, kStyles), c.expected, 1e-9) << ToUtf8(c.text);
  }
}

TEST(DateTimeParser, TextsThatAreNoDate) {
  const auto& inv = TDazaDudFormatSettings::Invariant();
  // A weekday that contradicts the date, an hour offset of 25, a five-digit year and a non-ASCII
  // digit are each refused, as are impossible dates such as 29 February 2023.
  const char16_t* bad[] = {
      u"",           u"2023-02-29", u"2023-01-15abc", u"abc",        u"2023-13-01",  u"2023-01-32",
      u"25:00",      u"10:60",      u"12:30 XM",      u"Monday, January 15, 2023",  // the 15th was a Sunday
      u"2023-01-15T10:30:00+25:00", u"10000-01-01",   u"-5",         u"1.5.2.3.4",  u"\u0663",
  };
  for (const char16_t* text : bad) {
    // v starts at 1 to show that a failed TryParse writes kMinDateTime rather than leaving v
    // alone.
    TDateTime v = 1;
    EXPECT_FALSE(TDateTimeParser::TryParse(text, inv, kStyles, v)) << ToUtf8(text);
    EXPECT_EQ(v, kMinDateTime) << ToUtf8(text);
  }
  try {
    TDateTimeParser::Parse(u"", inv, kStyles);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"String was not recognized as a valid DateTime.");
  }
}

TEST(DateTimeParser, PatternWithoutDayOrMonth) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = u"yyyy";
  TDazaDudFormatSettings odd(fs, u"");
  try {
    // A pattern with neither day nor month leaves the order of a short date unknown: Parse names
    // the pattern in its message and TryParse returns false.
    TDateTimeParser::Parse(u"xyz", odd, kStyles);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"Order of month and date is not defined by yyyy");
  }
  TDateTime v;
  EXPECT_FALSE(TDateTimeParser::TryParse(u"xyz", odd, kStyles, v));
  // Full dates are still read through the generic list.
  EXPECT_TRUE(TDateTimeParser::TryParse(u"2023-01-15", odd, kStyles, v));
  EXPECT_EQ(v, At(2023, 1, 15));
}

TEST(DateTimeParser, LocaleOrderAndNames) {
  PinnedSettings de("de_DE");
  const auto& cur = TDazaDudFormatSettings::Current();
  PinnedToday today(At(2021, 6, 1));
  const ParseCase cases[] = {
      {u"15.01.2023", At(2023, 1, 15)},
      {u"3.4.2023", At(2023, 4, 3)},  // day first in German
      {u"15. M\u00e4rz 2023", At(2023, 3, 15)},
      {u"15 March 2023", At(2023, 3, 15)},  // the English names are accepted too
      {u"15.01.2023 14:05", At(2023, 1, 15, 14, 5)},
      {u"15.01", At(2021, 1, 15)},  // no year: the current one
  };
  for (const auto& c : cases) {
    TDateTime v = 0;
    ASSERT_TRUE(TDateTimeParser::TryParse(c.text, cur, kStyles, v)) << ToUtf8(c.text);
    EXPECT_NEAR(v, c.expected, 1e-9) << ToUtf8(c.text);
  }
  TDateTime v = 0;
  ASSERT_TRUE(Convert::TryToDateTimeCurrentCulture(u"3.4.2023", v));
  EXPECT_EQ(v, At(2023, 4, 3));
  // The same digits read month first under the invariant settings.
  ASSERT_TRUE(TDateTimeParser::TryParse(u"3/4/2023", TDazaDudFormatSettings::Invariant(), kStyles, v));
  EXPECT_EQ(v, At(2023, 3, 4));  // month first in the invariant settings
}

TEST(DateTimeParser, WithoutNoCurrentDateATimeGetsToday) {
  PinnedToday today(At(2022, 5, 6));
  TDateTime v = 0;
  // Style 0 puts the time on the pinned date; kStyles gives only the day fraction.
  ASSERT_TRUE(TDateTimeParser::TryParse(u"06:00", TDazaDudFormatSettings::Invariant(), 0, v));
  EXPECT_EQ(v, At(2022, 5, 6, 6));
  ASSERT_TRUE(TDateTimeParser::TryParse(u"06:00", TDazaDudFormatSettings::Invariant(), kStyles, v));
  EXPECT_EQ(v, 0.25);
}

TEST(DateTimeParser, ExactPatterns) {
  const auto& inv = TDazaDudFormatSettings::Invariant();
  TDateTime v = 0;
  // The pattern must match the whole text: "dd" needs two digits, other separators fail, and a
  // failed match leaves kMinDateTime in v.
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"15/01/2023", {u"dd/MM/yyyy"}, inv, kStyles, v));
  EXPECT_EQ(v, At(2023, 1, 15));
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"15-01-2023", {u"dd/MM/yyyy"}, inv, kStyles, v));
  EXPECT_EQ(v, kMinDateTime);
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"5/01/2023", {u"dd/MM/yyyy"}, inv, kStyles, v));
  // The list is tried in turn; the empty and blank entries do not stop the search, and the spaces
  // around " d/MM/yyyy " do not stop it matching.
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"5/01/2023", {u"", u"  ", u" d/MM/yyyy "}, inv, kStyles, v));
  EXPECT_EQ(v, At(2023, 1, 5));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"Jan 5 23", {u"MMM d yy"}, inv, kStyles, v));
  EXPECT_EQ(v, At(2023, 1, 5));
  // A doubled inner blank needs AllowInnerWhite, and leading blanks need AllowLeadingWhite.
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"Jan  5 23", {u"MMM d yy"}, inv, kStyles, v));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"Jan  5 23", {u"MMM d yy"}, inv,
                                             kStyles | TDateTimeStyles::AllowInnerWhite, v));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"03:04:05 PM", {u"hh:mm:ss tt"}, inv, kStyles, v));
  EXPECT_NEAR(v, (15 * 3600 + 4 * 60 + 5) / 86400.0, 1e-12);
  // A 24-hour hour below 12 with PM contradicts itself and fails; 15 with PM agrees and passes.
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"10:04 PM", {u"HH:mm tt"}, inv, kStyles, v));  // 24-hour and PM
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"15:04 PM", {u"HH:mm tt"}, inv, kStyles, v));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"  2023", {u"yyyy"}, inv, kStyles | TDateTimeStyles::AllowLeadingWhite, v));
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"  2023", {u"yyyy"}, inv, kStyles, v));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"Sunday 2023-01-15", {u"dddd yyyy-MM-dd"}, inv, kStyles, v));
  // The weekday name is checked against the date: 15 January 2023 was a Sunday.
  EXPECT_FALSE(TDateTimeParser::TryParseExact(u"Monday 2023-01-15", {u"dddd yyyy-MM-dd"}, inv, kStyles, v));
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"10.5", {u"H.FFF"}, inv, kStyles, v));
  // "FFF" makes the fraction optional, so "10" alone reads as 10 o'clock.
  EXPECT_TRUE(TDateTimeParser::TryParseExact(u"10", {u"H.FFF"}, inv, kStyles, v));  // optional fraction
  EXPECT_EQ(v, 10 / 24.0);
}

TEST(DateTimeParser, IsoEntryPoint) {
  struct Case {
    const char16_t* text;
    TDateTime expected;
  };
  const Case cases[] = {
      {u"2023-01-15T10:30:00Z", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15T10:30:00.1234567+01:00", At(2023, 1, 15, 10, 30, 0, 123)},
      {u"2023-01-15T10:30:00.5", At(2023, 1, 15, 10, 30, 0, 500)},
      {u"2023-01-15T10:30Z", At(2023, 1, 15, 10, 30)},
      {u"2023-01-15", At(2023, 1, 15)},
  };
  // Seven fraction digits are cut to 123 ms and the +01:00 offset is not applied.
  for (const auto& c : cases) EXPECT_NEAR(Convert::ToISODateTime(c.text), c.expected, 1e-9) << ToUtf8(c.text);
  try {
    // The ISO entry needs a two-digit month; the message quotes the text it refused.
    Convert::ToISODateTime(u"2023-1-15");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, u"Can't parse the ISO8601 Date \"2023-1-15\"");
  }
  EXPECT_THROW(Convert::ToISODateTime(u"2023-01-15T10:30:00+01"), Exception);  // zone without minutes
}

}  // namespace
}  // namespace kestrow
