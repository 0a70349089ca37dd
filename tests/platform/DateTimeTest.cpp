#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace kestrow {
namespace {

struct DateCase {
  double serial;
  int year, month, day;
};

TEST(DateTime, EncodeAndDecodeDayCounts) {
  const DateCase cases[] = {
      {0, 1899, 12, 30},     {1, 1899, 12, 31},      {2, 1900, 1, 1},     {-1, 1899, 12, 29},
      {60, 1900, 2, 28},     {61, 1900, 3, 1},       {45292, 2024, 1, 1}, {45359, 2024, 3, 8},
      {45351, 2024, 2, 29},  {-693593, 1, 1, 1},     {2958465, 9999, 12, 31},
      {36526, 2000, 1, 1},   {36585, 2000, 2, 29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial) << c.serial;
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(TryDecodeDate(c.serial, y, m, d)) << c.serial;
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.serial;
  }
}

TEST(DateTime, EveryDayFollowsThePreviousOne) {
  int y = 1, m = 1, d = 1;
  for (int serial = -693593; serial <= 2958465; ++serial) {
    int dy = 0, dm = 0, dd = 0;
    ASSERT_TRUE(TryDecodeDate(serial, dy, dm, dd)) << serial;
    ASSERT_TRUE(dy == y && dm == m && dd == d) << serial << ": " << dy << "-" << dm << "-" << dd;
    ASSERT_EQ(EncodeDate(y, m, d), serial);
    if (++d > DaysInAMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
}

TEST(DateTime, RejectsInvalidDatesAndSerials) {
  TDateTime t = 0;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, t));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, t));
  EXPECT_FALSE(TryEncodeDate(2024, 4, 31, t));
  EXPECT_THROW(EncodeDate(2024, 0, 1), EConvertError);
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));

  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), -693594, 2958466, 1e300, -1e300};
  for (double v : bad) {
    int y = 0, m = 0, d = 0;
    EXPECT_FALSE(TryDecodeDate(v, y, m, d)) << v;
    EXPECT_THROW(FormatDateTime(u"yyyy", v, FormatSettings::Invariant()), EConvertError) << v;
    EXPECT_THROW(DayOfWeek(v), EConvertError) << v;
  }
  // The last millisecond of 9999 rounds past the end of the range.
  int y = 0, m = 0, d = 0;
  EXPECT_FALSE(TryDecodeDate(2958465.9999999999, y, m, d));
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  EXPECT_EQ(DaysInAMonth(2024, 4), 30);
  EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST(DateTime, TimeOfDayAndNegativeSerials) {
  struct TimeCase { double serial; int year, month, day, hour, min, sec, ms; };
  const TimeCase cases[] = {
      {0.4375, 1899, 12, 30, 10, 30, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 0},     // day -1, time 0.25
      {-0.5, 1899, 12, 30, 12, 0, 0, 0},     // day 0 (trunc), time 0.5
      {45292.99999998, 2024, 1, 1, 23, 59, 59, 998},
      {45292.9999999999, 2024, 1, 2, 0, 0, 0, 0},  // rounds up to midnight
      {-1.9999999999, 1899, 12, 30, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(c.serial, y, mo, d);
    DecodeTime(c.serial, h, mi, s, ms);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}),
              (std::array<int, 7>{c.year, c.month, c.day, c.hour, c.min, c.sec, c.ms}))
        << c.serial;
  }
  EXPECT_EQ(EncodeTime(10, 30, 0, 0), 0.4375);
  EXPECT_EQ(DayOfWeek(0), 7);       // Saturday
  EXPECT_EQ(DayOfWeek(1), 1);       // Sunday
  EXPECT_EQ(DayOfWeek(45292), 2);   // Monday 1 January 2024
  EXPECT_EQ(DayOfWeek(-1), 6);      // Friday
  EXPECT_EQ(DayOfWeek(-1.75), 6);
}

struct FormatCase {
  const char16_t* pattern;
  double value;
  const char16_t* expected;
};

TEST(FormatDateTime, InvariantPatterns) {
  const double t = EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 45);
  const FormatCase cases[] = {
      {u"mm/dd/yyyy", 0, u"12/30/1899"},
      {u"\"MM\"/\"DD\"/\"YYYY\"", 45359, u"MM/DD/YYYY"},  // quoted letters are literal
      {u"MM\"/\"DD\"/\"YYYY", 45359, u"03/08/2024"},
      {u"m/d/yy", t, u"3/7/24"},
      {u"d-mmm-yyyy", t, u"7-Mar-2024"},
      {u"dddd, mmmm d", t, u"Thursday, March 7"},
      {u"ddd", t, u"Thu"},
      {u"aaaa aaa", t, u"Thursday Thu"},
      {u"yyyyMMDDHHNNSS\".000\"", t, u"20240307140509.000"},
      {u"YYYYMMDD", t, u"20240307"},
      {u"hh:mm:ss.zzz", t, u"14:05:09.045"},
      {u"h:m:s.z", t, u"14:5:9.45"},
      {u"h:nn am/pm", t, u"2:05 pm"},
      {u"h:nn AM/PM", EncodeTime(0, 1, 0, 0), u"12:01 AM"},
      {u"h:nn a/p", t, u"2:05 p"},
      {u"hh:nn ampm", t, u"02:05 PM"},
      {u"hh 'a' h", t, u"14 a 14"},              // quoted "a" does not switch to 12 hours
      {u"hh mm", t, u"14 05"},                   // m after h is the minute
      {u"mm hh", t, u"03 14"},
      {u"hh:mmm", t, u"14:05"},                  // after an hour even mmm is the minute
      {u"h x m", t, u"14 x 3"},                  // another letter between: the month
      {u"h \"x\" m", t, u"14 x 5"},              // quoted letters do not count
      {u"c", t, u"03/07/2024 14:05:09"},
      {u"c", 45359, u"03/08/2024"},
      {u"", 45359, u"03/08/2024"},
      {u"ddddd", t, u"03/07/2024"},
      {u"t", t, u"14:05"},
      {u"yyyy-mm-dd\"T\"hh:nn:ss", t, u"2024-03-07T14:05:09"},
      {u"'unterminated", t, u"unterminated"},
      {u"x", t, u"x"},
      {u"yyyy", EncodeDate(5, 1, 1), u"0005"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(FormatDateTime(c.pattern, c.value, FormatSettings::Invariant())), ToUtf8(c.expected))
        << ToUtf8(c.pattern);
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u'-';
  const double t = EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 0, 0);
  EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy hh:nn", t, fs), u"07.03.2024 14-05");
  EXPECT_EQ(DateToStr(t, fs), u"03.07.2024");
  EXPECT_EQ(DateTimeToStr(t, fs), u"03.07.2024 14-05-00");
}

TEST(FormatDateTime, RecursivePatternsStopAtDepthTwo) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = u"ddddd";  // refers to itself
  EXPECT_EQ(FormatDateTime(u"ddddd", 45359, fs), u"");
}

TEST(FormatSettings, GermanFromIcuData) {
  FormatSettings de = FormatSettings::FromLocale("de_DE");
  EXPECT_EQ(de.DecimalSeparator, u',');
  EXPECT_EQ(de.ThousandSeparator, u'.');
  EXPECT_EQ(de.ListSeparator, u';');
  EXPECT_EQ(de.DateSeparator, u'.');
  EXPECT_EQ(ToUtf8(de.ShortDateFormat), "dd.MM.yyyy");
  EXPECT_EQ(de.TimeSeparator, u':');
  EXPECT_EQ(ToUtf8(de.LongMonthNames[0]), "Januar");
  EXPECT_EQ(ToUtf8(de.LongMonthNames[2]), "März");
  EXPECT_EQ(ToUtf8(de.LongDayNames[0]), "Sonntag");
  EXPECT_EQ(ToUtf8(FormatDateTime(u"dddd, d. mmmm yyyy", 45292, de)), "Montag, 1. Januar 2024");
  EXPECT_EQ(ToUtf8(DateToStr(45292, de)), "01.01.2024");
  EXPECT_EQ(ToUtf8(FormatFloat(u",0.00;-,0.00", 1234.5, de)), "1.234,50");

  FormatSettings de2 = FormatSettings::FromLocale("de-DE");
  EXPECT_EQ(de2.ShortDateFormat, de.ShortDateFormat);
}

TEST(FormatSettings, UsEnglishAndInvariant) {
  FormatSettings us = FormatSettings::FromLocale("en_US");
  EXPECT_EQ(us.DecimalSeparator, u'.');
  EXPECT_EQ(us.ListSeparator, u',');
  EXPECT_EQ(ToUtf8(us.ShortDateFormat), "M/d/yyyy");
  EXPECT_EQ(ToUtf8(us.TimeAMString), "AM");
  EXPECT_EQ(ToUtf8(us.ShortMonthNames[8]), "Sep");
  EXPECT_EQ(us.CurrencyString, u"$");

  FormatSettings inv = FormatSettings::Invariant();
  EXPECT_EQ(inv.ShortDateFormat, u"MM/dd/yyyy");
  EXPECT_EQ(inv.DecimalSeparator, u'.');
  EXPECT_EQ(inv.LongMonthNames[11], u"December");
}

TEST(FormatSettings, UnknownLocaleIsReported) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = u'#';
  EXPECT_FALSE(FormatSettings::TryFromLocale("qq_ZZ", fs));
  EXPECT_EQ(fs.DecimalSeparator, u'#');
  EXPECT_TRUE(FormatSettings::TryFromLocale("fr_FR", fs));
  EXPECT_EQ(fs.DecimalSeparator, u',');
}

}  // namespace
}  // namespace kestrow
