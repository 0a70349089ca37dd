#include "workbook/text/numfmt/DateRendering.h"

#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/text/numfmt/DateWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using testing::WalkDateSection;

const FormatSettings& Us() {
  static const FormatSettings fs = FormatSettings::FromLocale("en_US");
  return fs;
}
const FormatSettings& German() {
  static const FormatSettings fs = FormatSettings::FromLocale("de_DE");
  return fs;
}

std::string Render(const char* format, double x, bool dates1904 = false, const FormatSettings& fs = Us()) {
  return ToUtf8(WalkDateSection(FromUtf8(format), x, dates1904, fs).text);
}

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kJan1st2024 = 45292;
const std::string kOverflow = "###################";

struct Case {
  const char* format;
  double x;
  const char* expected;
};

void ExpectAll(const Case* begin, const Case* end, bool dates1904, const FormatSettings& fs) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(Render(c->format, c->x, dates1904, fs), c->expected) << c->format << " with " << c->x;
}

template <size_t N>
void ExpectAll(const Case (&cases)[N], bool dates1904 = false, const FormatSettings& fs = Us()) {
  ExpectAll(cases, cases + N, dates1904, fs);
}

TEST(DateRendering, DateTokens) {
  const Case cases[] = {
      {"dd/mm/yyyy", kJan1st2024, "01/01/2024"},
      {"d-mmm-yy", kJan1st2024, "1-Jan-24"},
      {"yyyy-mm-dd", kJan1st2024 + 0.5, "2024-01-01"},
      {"dddd", kJan1st2024, "Monday"},
      {"ddd d mmmm yyyy", 45322, "Wed 31 January 2024"},
      {"mmmmm", 45322, "J"},
      {"mmmmm yy", 45337, "F 24"},
      {"m/d/y", 45337, "2/15/24"},
      {"yyy", 45337, "2024"},
      {"mm", 45337, "02"},
      {"mmmmmm", 45337, "February"},  // six or more letters: the long name
      {"d \"of\" mmmm", 45337, "15 of February"},
      {"\\d\\a\\y d", 45337, "day 15"},
      {"dd_)", 45337, "15 "},
      {"dd*-", 45337, "15-"},
      {"yyyy\"-\"mm", 45337, "2024-02"},
      {"dd\\\"mm", 45337, "1502"},  // an escaped double quote writes nothing
  };
  ExpectAll(cases);
}

// Empty quotes write nothing, however many there are in a row, but still
// part the letters around them; in a text begun by "'" they are its
// characters.
TEST(DateRendering, EmptyQuotes) {
  const Case cases[] = {
      {"d\"\"d", 45337, "1515"},
      {"d\"\"\"\"\"\"d", 45337, "1515"},
      {"h\"\"\"\"mm", 45337.25, "600"},
      {"mmmmm\"\"\"\"d", 45337, "F15"},
      {"\"ab\"\"\"\"\"d", 45337, "ab15"},
      {"dd\"\"\\\"\"\"mm", 45337, "1502"},
      {"d'\"\"\"\"'", 45337, "15\"\"\"\""},
      {"d'\"\"\"\"", 45337, "15\"\"\"\""},
      {"d'x'\"\"\"\"d", 45337, "15x15"},
      {"\"\"\"\"\"x\"d", 45337, "x15"},
  };
  ExpectAll(cases);
}

TEST(DateRendering, LastDateTokenPlaces) {
  struct Places {
    const char16_t* upper;
    int letter;
    int point;
  };
  const Places places[] = {
      {u"", -1, -1}, {u"0.00", -1, 1}, {u"#,##0", -1, -1}, {u"D.M", 2, 1}, {u"H:MM.SS.", 6, 7}, {u"A", 0, -1},
      {u"Y\"\"\"\"0", 0, -1},
  };
  for (const Places& p : places) {
    int letter = -2, point = -2;
    LastDateTokenPlaces(p.upper, letter, point);
    EXPECT_EQ(letter, p.letter) << ToUtf8(p.upper);
    EXPECT_EQ(point, p.point) << ToUtf8(p.upper);
  }
}

TEST(DateRendering, TimeTokens) {
  const Case cases[] = {
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"h:mm am/pm", 0.75, "6:00 PM"},  // the designators decide the case
      {"h:mm AM/PM", 0, "12:00 AM"},
      {"h:mm AM/PM", 0.5, "12:00 PM"},
      {"hh:mm A/P", 0.25, "06:00 A"},
      {"h a/p", 0.9, "9 P"},
      {"hh:mm:ss", 0.75 + 5.0 / 1440 + 7 * kSecond, "18:05:07"},
      {"h:mmm", 0.75 + 5.0 / 1440, "18:05"},  // "mmm" right after "h" is minutes
      {"mm:ss", 5.0 / 1440 + 7 * kSecond, "05:07"},  // minutes before seconds
      {"mm\"x\"ss", 5.0 / 1440 + 7 * kSecond, "05x07"},
      {"mm dd ss", 45292 + 5.0 / 1440, "01 01 00"},  // a day between: the month
      {"h:mm", 45292.75, "18:00"},
      {"yyyy-mm-dd hh:mm", 45292.75, "2024-01-01 18:00"},
      // The time tokens read the value rounded to the millisecond.
      {"hh:mm:ss", 0.5 - 0.0004 * kSecond, "12:00:00"},
      {"hh:mm:ss", 0.5 - 0.4 * kSecond, "11:59:59"},
  };
  ExpectAll(cases);
}

TEST(DateRendering, FractionalSeconds) {
  const Case cases[] = {
      {"mm:ss.0", 1.5 * kSecond, "00:01.5"},
      {"ss.000", 1.5 * kSecond, "01.500"},
      {"ss.00", 1.234 * kSecond, "01.23"},
      {"ss.0000", 1.23456 * kSecond, "01.235"},  // three digits at most
      {"ss.", 1.5 * kSecond, "01."},
      // Rounding to the shown digits carries into the seconds, minutes and
      // the date.
      {"ss.0", 59.96 * kSecond, "00.0"},
      // 36.96 s rounds to 37.0, which computed back is a hair below 37.
      {"mmss.0", 12345.6789, "1737.0"},
      {"h:mm:ss.0", 59.96 * kSecond, "0:01:00.0"},
      {"yyyy-mm-dd hh:mm:ss.00", 45292 - 0.004 * kSecond, "2024-01-01 00:00:00.00"},
      {"[h]:mm:ss.00", 1.5 + 0.5 * kSecond, "36:00:00.50"},
      // The last valid second rounds to no date at all.
      {"ss.0", 2958466 - 0.01 * kSecond, "###################"},
  };
  ExpectAll(cases);
  // The machine's decimal separator.
  EXPECT_EQ(Render("ss.00", 1.25 * kSecond, false, German()), "01,25");
}

TEST(DateRendering, MillisecondDigits) {
  struct Millis {
    int digits;
    double seconds;
    const char* expected;
  };
  const Millis cases[] = {
      {0, 1.5, ""}, {1, 1.5, "5"}, {3, 1.5, "500"}, {2, 1.07, "07"}, {1, 0.96, "10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(TDzdDateFormat::GetMillisecs(c.digits, 45292 + c.seconds * kSecond)), c.expected)
        << c.digits << " digits of " << c.seconds;
}

TEST(DateRendering, ElapsedTime) {
  const Case cases[] = {
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"[mm]:ss", 1.0 / 24, "60:00"},
      {"[h]", -0.5, "-12"},
      {"[ss]", 0.0625, "5400"},
      {"[hhh]", 0.5, "012"},
      {"[H]:MM", 1.0 + 1.0 / 24 + 1.0 / 1440, "25:01"},
      {"[mm]", -1.0 / 1440, "-01"},
      {"[h]", -1e-9, "0"},
      {"[h]", 1e6, "24000000"},
      {"[h]", -1e6, "-24000000"},
      {"[s]", 1e9, "86400000000000"},
      // A hair below a whole hour counts as the hour when the minutes read 00.
      {"[h]:mm", 2.0 / 24 - 0.0001 * kSecond, "2:00"},
      {"[h]:mm", 2.0 / 24 - 1 * kSecond, "1:59"},
      {"[mm]:ss", 1.0 / 1440 - 0.0001 * kSecond, "01:00"},
      // Not an elapsed bracket: skipped like any bracketed block.
      {"[hm]ss", 2 * kSecond, "02"},
      // Hours and minutes of a negative time: the date run has no date.
      {"[h]:mm", -0.5, "###################"},
      // Counts beyond any exact integer text, and no number at all.
      {"[h]", 1e14, "###################"},
      {"[s]", 1e300, "###################"},
      {"[s]", std::numeric_limits<double>::infinity(), "###################"},
      {"[h]", std::nan(""), "###################"},
      // Near a whole hour far past the last date the minutes cannot be read.
      {"[h]", (72000000.0 - 1e-7) / 24, "###################"},
  };
  ExpectAll(cases);

  const Case in1904[] = {
      {"[h]", -0.5, "-12"},
      {"[mm]:ss", -1.5 / 1440, "-01:30"},
  };
  ExpectAll(in1904, true);
}

// Second fractions that round up carry through every field the section
// shows, the elapsed count written before them included.
TEST(DateRendering, ElapsedCountsTakeTheCarryOfRoundedFractions) {
  const double h = 1.0 / 24, m = 1.0 / 1440;
  const Case cases[] = {
      {"[h]:mm:ss.0", 2 * h - 0.04 * kSecond, "2:00:00.0"},
      {"[h]:mm:ss.0", 2 * h - 0.06 * kSecond, "1:59:59.9"},
      {"[h]:mm:ss.00", 2 * h - 0.004 * kSecond, "2:00:00.00"},
      {"[h]:mm:ss.000", 2 * h - 0.0004 * kSecond, "2:00:00.000"},
      {"[h]:mm:ss.000", 2 * h - 0.0006 * kSecond, "1:59:59.999"},
      {"[hh]:mm:ss.0", 10 * h - 0.04 * kSecond, "10:00:00.0"},
      {"[h]:mm:ss.0", 1 - 0.04 * kSecond, "24:00:00.0"},  // a whole day
      {"[h]:mm:ss.0", 3 - 0.04 * kSecond, "72:00:00.0"},
      {"[mm]:ss.0", 60 * m - 0.04 * kSecond, "60:00.0"},
      {"[mm]:ss.0", 2 * m - 0.04 * kSecond, "02:00.0"},
      {"[mm]:ss.00", 1 - 0.004 * kSecond, "1440:00.00"},
      {"[ss].0", 60 * kSecond - 0.04 * kSecond, "60.0"},
      {"[ss].0", 1 - 0.04 * kSecond, "86400.0"},
      {"[ss].00", 1.994 * kSecond, "01.99"},
      {"[h] \"h\" mm \"m\" ss.0", 2 * h - 0.04 * kSecond, "2 h 00 m 00.0"},
      // A fraction after the seconds of a later run counts as well.
      {"[h]:mm:ss \"and\" ss.0", 2 * h - 0.04 * kSecond, "2:00:00 and 00.0"},
      // Dots that show no fraction: quoted, escaped, or without zeros.
      {"[h]:mm:ss\".0\"", 2 * h - 0.04 * kSecond, "1:59:59.0"},
      {"[h]:mm:ss\\.0", 2 * h - 0.04 * kSecond, "1:59:59.0"},
      {"[h]:mm:ss.", 2 * h - 0.04 * kSecond, "1:59:59."},
      // A negative time of the 1900 system has no clock to show.
      {"[h]:mm:ss.0", -0.5, "###################"},
      // Counts too large for an exact text.
      {"[s].0", 2e10, "###################"},
  };
  ExpectAll(cases);
  const Case in1904[] = {
      {"[h]:mm:ss.0", 2 * h - 0.04 * kSecond, "2:00:00.0"},
      {"[h]:mm:ss.0", -(2 * h - 0.04 * kSecond), "-2:00:00.0"},
      {"[mm]:ss.0", 1462 + 60 * m - 0.04 * kSecond, "2105340:00.0"},
  };
  ExpectAll(in1904, true);
}

// The second fractions shown from each position, read for the whole
// section at once from its end, are what a search from that position finds:
// dots before blocks that take the rest or that one "]" closes, rows of
// blocks between the digits, tags, quotes and other brackets on the way.
TEST(DateRendering, ShownFractionTableMatchesTheSearchFromEachPosition) {
  const char16_t* const sections[] = {
      u"[h] [h].[.[.[.[",  u"[h] [h].[.[.[.[]",   u"[h] [h].[.[.[.]0",  u"[h] [h].[.[.[.]00[Red]0",
      u"[h].[][][]0[x]00", u"[s].[$-409]0",       u"[s].[$x]0",         u"[s].[$x-409]00",
      u"[h].[h]0",         u"[h]\".0\".00",     u"[h].\"x\"0",      u"[s].[=0]0[<1]00",
      u"[mm]:ss.[.[.]000", u".[.[.[.[.] [][]0",   u"[h]..0.[0",         u"[s].[HH]0",
      u"[ss]\\.0.0",     u"[h]_.0.00*.0",       u"[h].[Red",          u"[h]\".[.0",
  };
  for (const char16_t* text : sections) {
    const UStringView section(text);
    const UString upper = UpperCaseAscii(section);
    TShownFractions kept;
    const int n = static_cast<int>(section.size());
    for (int round = 0; round < 2; ++round)
      for (int position = 0; position <= n; ++position)
        EXPECT_EQ(TDzdDateFormat::ShownFractionDigits(kept, section, upper, position),
                  TDzdDateFormat::ShownFractionDigits(section, upper, position))
            << ToUtf8(section) << " from " << position;
  }
}

// Without an elapsed bracket the rounding carries into the next day, as the
// date the section shows.
TEST(DateRendering, RoundedFractionsCarryIntoTheDate) {
  const Case cases[] = {
      {"h:mm:ss.0", 2.0 / 24 - 0.04 * kSecond, "2:00:00.0"},
      {"h:mm:ss.00", 2.0 / 24 - 0.006 * kSecond, "1:59:59.99"},
      {"hh:mm:ss.0", 1 - 0.04 * kSecond, "00:00:00.0"},
      {"d hh:mm:ss.0", kJan1st2024 - 0.04 * kSecond, "1 00:00:00.0"},
      {"yyyy-mm-dd hh:mm:ss.000", kJan1st2024 - 0.0004 * kSecond, "2024-01-01 00:00:00.000"},
      {"dd/mm hh:mm:ss.0", kJan1st2024 - 0.06 * kSecond, "31/12 23:59:59.9"},
  };
  ExpectAll(cases);
}

// The count and the minutes and seconds after it agree at every boundary a
// rounded fraction can cross: values just below, at and just above each
// half tenth before a whole minute of two days read back, through both
// elapsed brackets, as the value to the nearest tenth of a second.
TEST(DateRendering, ElapsedCountAndClockAgreeAcrossBoundaries) {
  for (int minute = 1; minute <= 2 * 1440; minute += 7) {
    for (double offset : {-0.06, -0.05, -0.04, 0.04}) {
      const double seconds = minute * 60.0 + offset;
      const double x = seconds / 86400.0;
      long long h = 0, m = 0, sec = 0, tenth = 0;
      const std::string hours = Render("[h]:mm:ss.0", x);
      ASSERT_EQ(std::sscanf(hours.c_str(), "%lld:%lld:%lld.%lld", &h, &m, &sec, &tenth), 4) << hours;
      EXPECT_LT(m, 60) << hours;
      EXPECT_LT(sec, 60) << hours;
      EXPECT_LE(std::fabs(((h * 60 + m) * 60 + sec) * 10 + tenth - seconds * 10), 0.5 + 1e-6) << hours << " for " << seconds;
      const std::string minutes = Render("[mm]:ss.0", x);
      ASSERT_EQ(std::sscanf(minutes.c_str(), "%lld:%lld.%lld", &m, &sec, &tenth), 3) << minutes;
      EXPECT_LT(sec, 60) << minutes;
      EXPECT_LE(std::fabs((m * 60 + sec) * 10 + tenth - seconds * 10), 0.5 + 1e-6) << minutes << " for " << seconds;
    }
  }
}

TEST(DateRendering, ElapsedHoursLetMinutesFollow) {
  UString result;
  int position = 0, hoursEnd = -1;
  bool hasTime = false, hasDate = false;
  const UString format = u"[h]:mm";
  EXPECT_EQ(TDzdDateFormat::CheckEllapsedTime(format, u"[H]:MM", position, result, hoursEnd, hasTime, hasDate, false, 1.5),
            TDateRunOutcome::Written);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(hoursEnd, 3);
  EXPECT_TRUE(hasTime);
  EXPECT_FALSE(hasDate);
  // Minutes bracket: no hours end.
  const UString minutes = u"[MM]";
  position = 0;
  hoursEnd = -1;
  EXPECT_EQ(TDzdDateFormat::CheckEllapsedTime(minutes, minutes, position, result, hoursEnd, hasTime, hasDate, false, 1),
            TDateRunOutcome::Written);
  EXPECT_EQ(hoursEnd, -1);
  EXPECT_EQ(ToUtf8(result), "361440");
}

TEST(DateRendering, DateSystems) {
  const Case in1900[] = {
      {"yyyy-mm-dd", 0, "1899-12-31"},
      {"yyyy-mm-dd", 1, "1900-01-01"},
      {"yyyy-mm-dd", 59, "1900-02-28"},
      // The day that never was: the runtime has no 29 February 1900.
      {"yyyy-mm-dd", 60, "1900-02-28"},
      {"yyyy-mm-dd", 61, "1900-03-01"},
      {"yyyy-mm-dd dddd", 61, "1900-03-01 Thursday"},
      {"yyyy-mm-dd", 2958465, "9999-12-31"},
      {"yyyy-mm-dd hh:mm", 2958465.99, "9999-12-31 23:45"},
      {"dd/mm/yyyy", -1, "###################"},
      {"dd/mm/yyyy", 2958466, "###################"},
      {"dd/mm/yyyy", 1e300, "###################"},
      {"dd/mm/yyyy", std::nan(""), "###################"},
      {"hh:mm", -0.25, "###################"},
      {"\"Day \"dd/mm/yyyy", -1, "###################"},
  };
  ExpectAll(in1900);

  const Case in1904[] = {
      {"yyyy-mm-dd", 0, "1904-01-01"},
      {"yyyy-mm-dd", 1, "1904-01-02"},
      {"yyyy-mm-dd", 45292 - 1462, "2024-01-01"},
      {"dd/mm/yyyy", -1, "-02/01/1904"},  // the date of 1 with a minus
      {"hh:mm", -0.25, "-06:00"},
      {"yyyy-mm-dd", 2957003, "9999-12-31"},
      {"yyyy-mm-dd", 2957004, "###################"},
      {"yyyy-mm-dd", -2957004, "###################"},
  };
  ExpectAll(in1904, true);
}

TEST(DateRendering, MachineSeparatorsAndNames) {
  const Case german[] = {
      {"dd/mm/yyyy", kJan1st2024, "01.01.2024"},
      {"dddd, d. mmmm yyyy", kJan1st2024, "Montag, 1. Januar 2024"},
      {"d mmm", 45352, "1 Mär"},
      {"hh:mm:ss", 0.75, "18:00:00"},
  };
  ExpectAll(german, false, German());
}

TEST(DateRendering, AmPmCase) {
  struct AmPm {
    const char* token;
    const char* am;
    const char* pm;
    const char* expected;
  };
  const AmPm cases[] = {
      {"am/pm", "AM", "PM", "AM/PM"},
      {"AM/PM", "am", "pm", "am/pm"},
      {"Am/Pm", "a. m.", "p. m.", "am/pm"},
      {"a/p", "AM", "PM", "A/P"},
      {"am/pm", "", "PM", "AM/PM"},  // a missing designator: upper case
      {"aM/pM", "\u5348\u524d", "\u5348\u5f8c", "aM/pM"},  // no Latin letter: as written
      {"AM/PM", "Vm", "pm", "AM/pm"},  // no "a" in the AM designator: as written
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(TDzdDateFormat::GetAmPmCase(FromUtf8(c.token), FromUtf8(c.am), FromUtf8(c.pm))), c.expected)
        << c.token << " " << c.am << " " << c.pm;

  FormatSettings lower = Us();
  lower.TimeAMString = u"am";
  lower.TimePMString = u"pm";
  EXPECT_EQ(Render("h:mm AM/PM", 0.75, false, lower), "6:00 pm");
}

TEST(DateRendering, HasDateAndHasTime) {
  struct Flags {
    const char* format;
    bool hasDate;
    bool hasTime;
  };
  const Flags cases[] = {
      {"yyyy", true, false}, {"dd", true, false},   {"mmm", true, false},     {"hh", false, true},
      {"h:mm", false, true}, {"[h]", false, true},  {"[ss]", false, true},    {"ss", false, true},
      {"mm:ss", true, true}, {"\"x\"", false, false}, {"AM/PM", false, false},
  };
  for (const auto& c : cases) {
    auto r = WalkDateSection(FromUtf8(c.format), 0.5, false, Us());
    EXPECT_EQ(r.hasDate, c.hasDate) << c.format;
    EXPECT_EQ(r.hasTime, c.hasTime) << c.format;
  }
}

TEST(DateRendering, RunLimits) {
  struct Run {
    const char* format;
    int start;
    TDateRunOutcome outcome;
    int end;
    const char* text;
  };
  const Run cases[] = {
      // A bracketed block inside the run is passed over; an elapsed time, a
      // "[" without "]" and a bracket where the run would begin end it.
      {"dd[Red]", 0, TDateRunOutcome::Written, 7, "01"},
      {"h[Red]:mm[x]:ss", 0, TDateRunOutcome::Written, 15, "0:00:00"},
      {"dd[hh]", 0, TDateRunOutcome::Written, 2, "01"},
      {"dd[Red", 0, TDateRunOutcome::Written, 2, "01"},
      {"[Red]dd", 0, TDateRunOutcome::None, 0, ""},
      {"hh:mm:ss.00\"x\"", 0, TDateRunOutcome::Written, 11, "00:00:00.00"},
      {"dd[$-407]mmmm", 0, TDateRunOutcome::Written, 13, "01Januar"},
      {"[$\u20ac-407]dd", 0, TDateRunOutcome::Written, 10, "\u20ac01"},
      {"mmmm[$-407]", 0, TDateRunOutcome::Written, 11, "Januar"},  // the tag counts for the whole run
      {"\"only text\"", 0, TDateRunOutcome::None, 0, ""},
      {"0.00", 0, TDateRunOutcome::None, 0, ""},
      {"x dd", 2, TDateRunOutcome::Written, 4, "01"},
      {"dd", 5, TDateRunOutcome::None, 5, ""},
  };
  for (const auto& c : cases) {
    const UString format = FromUtf8(c.format);
    const UString upper = UpperCaseAscii(format);
    UString result;
    int position = c.start;
    bool hasTime = false, hasDate = false;
    EXPECT_EQ(TDzdDateFormat::CheckDate(Us(), format, upper, hasTime, hasDate, false, result, position, false,
                                        kJan1st2024),
              c.outcome)
        << c.format;
    EXPECT_EQ(position, c.end) << c.format;
    EXPECT_EQ(ToUtf8(result), c.text) << c.format;
  }
}

// An "m" run is minutes ("n" in the run's pattern) when a seconds token
// follows it, a month ("m") otherwise.
TEST(DateRendering, MinutesBeforeSeconds) {
  struct Next {
    const char* section;
    bool minutes;
  };
  const Next cases[] = {
      {"MM:SS", true},       {"MM:HH:SS", false}, {"M\"D\"S", true},
      {"M\\DS", true},       {"MMM:SS", false},   {"MM[S]", false},
      {"MM", false},         {"M\"S", false},
      // A block hides nothing, a tag with or without a currency text no
      // more than one that writes nothing; an elapsed time, a "[" without
      // "]" and a stray "]" end the look.
      {"MM[RED]:SS", true},  {"M[$-409]S", true},  {"MM[$USD-409]:SS", true},
      {"M[$USD", false},     {"M[RED", false},     {"M]S", false},
      // The character of a fill or a padding mark is no letter.
      {"MM*S", false},       {"MM_S", false},      {"MM*X:SS", true},
  };
  for (const auto& c : cases) {
    const UString section = FromUtf8(c.section);
    TWorkingFormatSettings working(Us());
    const TDateRunScan scan = TDzdDateFormat::ScanDate(working, section, section, false, false, false, 0);
    ASSERT_TRUE(scan.Token) << c.section;
    EXPECT_EQ(scan.Pattern[0], c.minutes ? u'n' : u'm') << c.section;
  }
}

TEST(DateRendering, SystemDateAndTime) {
  struct Kind {
    const char* section;
    int kind;
  };
  const Kind kinds[] = {
      {"[$-F800]dddd, mmmm dd, yyyy", 1}, {"[$-f400]h:mm:ss AM/PM", 2}, {"[$-F400][$-F800]", 1}, {"dd", 0},
      // Anywhere, in any case, after other tags and partial ones.
      {"[$-409]\"[$-f400]\"0", 2}, {"[$-[$-F800]", 1}, {"[$-F40", 0}, {"[$-F4000]", 0}, {"[$-409][$-f800]x", 1},
  };
  for (const auto& k : kinds) {
    bool hasDate = false, hasTime = false;
    EXPECT_EQ(TDzdDateFormat::GetLocalDateTime(FromUtf8(k.section), hasDate, hasTime), k.kind) << k.section;
    EXPECT_EQ(hasDate, k.kind == 1);
    EXPECT_EQ(hasTime, k.kind == 2);
  }

  PinnedSettings pin("en_US");
  TDateTime day = EncodeDate(2024, 1, 1) + 0.75;
  EXPECT_EQ(ToUtf8(TDzdDateFormat::GetLocalDateTime(1, day)), "Monday, January 1, 2024");
  EXPECT_EQ(ToUtf8(TDzdDateFormat::GetLocalDateTime(2, day)), "6:00:00 PM");
  EXPECT_EQ(ToUtf8(TDzdDateFormat::GetLocalDateTime(1, day, German())), "Montag, 1. Januar 2024");
  EXPECT_EQ(ToUtf8(TDzdDateFormat::GetLocalDateTime(1, 1e9)), kOverflow);
  FormatSettings noDesignators = Us();
  noDesignators.TimeAMString.clear();
  noDesignators.TimePMString.clear();
  EXPECT_EQ(ToUtf8(TDzdDateFormat::GetLocalDateTime(2, day, noDesignators)), "6:00:00 PM");
}

TEST(DateRendering, RegionalPatterns) {
  struct Regional {
    const char* shortDate;
    const char* longTime;
    const char* date;
    const char* dateTime;
  };
  const Regional cases[] = {
      {"dd.MM.yyyy", "HH:mm:ss", "dd\\.mm\\.yyyy", "dd\\.mm\\.yyyy hh:mm"},
      {"M/d/yy", "h:nn:ss AMPM", "m/d/yy", "m/d/yy h:mm"},
      {"yyyy-MM-dd", "HH.mm.ss", "yyyy\\-mm\\-dd", "yyyy\\-mm\\-dd hh\\.mm"},
      {"d.M.yyyy.", "H:mm", "d\\.m\\.yyyy", "d\\.m\\.yyyy h:mm"},
      {"yyyy/MM/dd", "h", "yyyy/mm/dd", "yyyy/mm/dd hmm"},
      {"yyyyMMdd", "hhmmss", "yyyy/mm/dd", "yyyy/mm/dd hhmm"},
      {"", "", "mm/dd/yyyy", "mm/dd/yyyy hhmm"},
      {"EEE", "HH'h'mm", "mm/dd/yyyy", "mm/dd/yyyy hh\\'mm"},
  };
  for (const auto& c : cases) {
    FormatSettings fs = Us();
    fs.ShortDateFormat = FromUtf8(c.shortDate);
    fs.LongTimeFormat = FromUtf8(c.longTime);
    EXPECT_EQ(ToUtf8(TDzdDateFormat::RegionalDateString(fs)), c.date) << c.shortDate;
    EXPECT_EQ(ToUtf8(TDzdDateFormat::RegionalDateTimeString(fs)), c.dateTime) << c.shortDate << " " << c.longTime;
  }
}

// Built-in formats 14 and 22 render the machine's short date: 31 January 2024.
TEST(DateRendering, ShortDateOfTheMachine) {
  struct Machine {
    FormatSettings settings;
    const char* date;
    const char* dateTime;
  };
  const Machine cases[] = {
      {Us(), "1/31/2024", "1/31/2024 18:30"},
      {German(), "31.01.2024", "31.01.2024 18:30"},
      {FormatSettings::Invariant(), "01/31/2024", "01/31/2024 18:30"},
  };
  for (const auto& c : cases) {
    PinnedSettings pin(c.settings);
    EXPECT_EQ(ToUtf8(WalkDateSection(TDzdDateFormat::Get_RegionalDateString(), 45322.77083333333, false,
                                     c.settings).text),
              c.date);
    EXPECT_EQ(ToUtf8(WalkDateSection(TDzdDateFormat::Get_RegionalDateTimeString(), 45322.77083333333, false,
                                     c.settings).text),
              c.dateTime);
  }
}

// The texts LibreOffice Calc gives on an en-US machine for the same serials
// and formats (tests/data/numfmt/make-date-format-table.py wrote the table). Where
// this renderer means to differ, the row's text is replaced by ours:
// - A single "y" is the two-digit year; Calc leaves it as a letter.
// - "A/P" takes the letter case of the machine's designators ("A", "P").
// - Fraction digits of seconds are rounded, carrying into the seconds and
//   minutes (59.96 s with one digit shows "00.0"); Calc cuts them off.
// - An elapsed count is zero-padded to the bracket's letter count ("[hhh]"
//   shows "012"), and counts that Calc refuses as too large are written.
// - The 1900 date system counts the fictitious 29 February 1900, so serials
//   below 60 are one day later than in Calc.
// - A negative serial of the 1900 system is no date.
// - A currency tag writes its text and the rest of the section renders.
TEST(DateRendering, MatchesLibreOffice) {
  struct Ours {
    const char* format;
    double serial;
    const char* text;
  };
  const Ours intended[] = {
      {"m/d/y", 45337, "2/15/24"},
      {"hh:mm A/P", 0.25, "06:00 A"},
      {"h A/P", 0.9, "9 P"},
      {"ss.0", 59.96 * kSecond, "00.0"},
      {"h:mm:ss.0", 59.96 * kSecond, "0:01:00.0"},
      {"[hhh]", 0.5, "012"},
      {"[h]", 1e6, "24000000"},
      {"yyyy-mm-dd", 1, "1900-01-01"},
      {"dd/mm/yyyy", -1, "###################"},
      {"[$USD-409] dd", 45292, "USD 01"},
  };
  std::ifstream in(std::string(KESTROW_TEST_DATA) + "/numfmt/date_formats_libreoffice.tsv");
  ASSERT_TRUE(in) << "missing table";
  int rows = 0, differences = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab1 = line.find('\t');
    size_t tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    double serial = std::strtod(line.substr(0, tab1).c_str(), nullptr);
    std::string format = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string expected = line.substr(tab2 + 1);
    for (const auto& o : intended) {
      if (format == o.format && serial == o.serial) {
        EXPECT_NE(expected, o.text) << "Calc now agrees on " << format;
        expected = o.text;
        ++differences;
      }
    }
    EXPECT_EQ(Render(format.c_str(), serial), expected) << format << " with " << serial;
    ++rows;
  }
  EXPECT_GE(rows, 50);
  EXPECT_EQ(differences, static_cast<int>(std::size(intended)));
}

}  // namespace
}  // namespace kestrow
