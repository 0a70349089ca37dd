#include "workbook/core/DzdDateTime.h"

#include "Pinned.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow {
namespace {

TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(DzdDateTime, SerialsToDates) {
  struct Case {
    bool is1904;
    double serial;
    TDateTime expected;
  };
  const Case cases[] = {
      {false, 1, Day(1900, 1, 1)},   {false, 59, Day(1900, 2, 28)}, {false, 60, Day(1900, 2, 28)},
      {false, 61, Day(1900, 3, 1)},  {false, 0, Day(1899, 12, 31)}, {false, 0.75, 1.75},
      {false, 0.5, 1.5},             {false, 44941, Day(2023, 1, 15)},
      {false, 2958465, Day(9999, 12, 31)},
      {true, 0, Day(1904, 1, 1)},    {true, -1462, 0},              {true, 1, Day(1904, 1, 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDzdDateTime::FromOADate(c.is1904, c.serial), c.expected) << c.serial;
    TDateTime v = -1;
    EXPECT_TRUE(TDzdDateTime::TryFromOADate(c.is1904, c.serial, v));
    EXPECT_EQ(v, c.expected);
    EXPECT_TRUE(TDzdDateTime::IsValidDate(c.is1904, c.serial));
  }
}

TEST(DzdDateTime, DatesToSerials) {
  struct Case {
    bool is1904;
    TDateTime value;
    double expected;
  };
  const Case cases[] = {
      {false, Day(1900, 3, 1), 61}, {false, Day(1900, 2, 28), 60}, {false, Day(1900, 2, 27), 58},
      {false, 0.25, 0.25},          {false, 1, 1},                 {false, 1.5, 0.5},
      {true, Day(1904, 1, 1), 0},   {true, 0, -1462},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDzdDateTime::ToOADate(c.is1904, c.value), c.expected) << c.value;
    double s = 0;
    EXPECT_TRUE(TDzdDateTime::TryToOADate(c.is1904, c.value, s));
    EXPECT_EQ(s, c.expected);
  }
}

TEST(DzdDateTime, RangeLimits) {
  PinnedSettings pin(FormatSettings::Invariant());
  EXPECT_TRUE(TDzdDateTime::IsValidDate(false, 2958465));
  EXPECT_TRUE(TDzdDateTime::IsValidDate(false, 2958465.99));
  EXPECT_FALSE(TDzdDateTime::IsValidDate(false, 2958466));
  EXPECT_TRUE(TDzdDateTime::IsValidDate(true, 2957003));
  EXPECT_FALSE(TDzdDateTime::IsValidDate(true, 2957004));
  EXPECT_FALSE(TDzdDateTime::IsValidDate(false, -657436));
  EXPECT_TRUE(TDzdDateTime::IsValidDate(false, -657435));  // shifted by one: -657434
  EXPECT_FALSE(TDzdDateTime::IsValidDate(false, std::nan("")));
  EXPECT_FALSE(TDzdDateTime::IsValidDate(false, INFINITY));
  EXPECT_TRUE(TDzdDateTime::IsDateInvalid(false, -1, -657434.5));  // tested one day lower

  // Serials that are no number or no finite number name no date in either
  // system: the checks answer false and the reading raises.
  struct NoDate {
    bool is1904;
    double serial;
  };
  const NoDate noDates[] = {
      {false, std::nan("")}, {true, std::nan("")},  {false, -std::nan("")},
      {false, 30.0 * std::nan("")}, {false, INFINITY}, {true, -INFINITY},
  };
  for (const auto& c : noDates) {
    EXPECT_FALSE(TDzdDateTime::IsValidDate(c.is1904, c.serial)) << c.serial << " 1904 " << c.is1904;
    TDateTime d = 5;
    EXPECT_FALSE(TDzdDateTime::TryFromOADate(c.is1904, c.serial, d)) << c.serial << " 1904 " << c.is1904;
    EXPECT_EQ(d, 0);
    EXPECT_THROW(TDzdDateTime::FromOADate(c.is1904, c.serial), EDazaDudCoreException) << c.serial;
    double s = 0;
    EXPECT_FALSE(TDzdDateTime::TryToOADate(c.is1904, c.serial, s)) << c.serial;
  }

  TDateTime v = 5;
  EXPECT_FALSE(TDzdDateTime::TryFromOADate(false, 2958466, v));
  EXPECT_EQ(v, 0);
  double s = 0;
  EXPECT_FALSE(TDzdDateTime::TryToOADate(false, 3e6, s));
  EXPECT_EQ(s, 3e6);
  EXPECT_FALSE(TDzdDateTime::TryToOADate(false, std::nan(""), s));

  try {
    TDzdDateTime::FromOADate(false, 3e6);
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(e.Message, u"Invalid value for parameter \"Date\": 3000000 is not on the range -657435 - 2958466");
  }
  EXPECT_THROW(TDzdDateTime::ToOADate(true, -700000), EDazaDudCoreException);
  PinnedSettings de("de_DE");
  try {
    TDzdDateTime::FromOADate(false, 2958466.5);
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.Message, u"Invalid value for parameter \"Date\": 2958466,5 is not on the range -657435 - 2958466");
  }
}

TEST(DzdDateTime, IsoTexts) {
  EXPECT_DOUBLE_EQ(TDzdDateTime::FromISO8601Local(u"2023-01-15T10:30:00Z", false), 44941.4375);
  EXPECT_DOUBLE_EQ(TDzdDateTime::FromISO8601Local(u"2023-01-15T10:30:00Z", true), 43479.4375);
  EXPECT_DOUBLE_EQ(TDzdDateTime::FromISO8601Local(u"10:30:00", false), 0.4375);
  EXPECT_DOUBLE_EQ(TDzdDateTime::FromISO8601Local(u"10:30:00", true), -0.5625);
  EXPECT_EQ(TDzdDateTime::FromISO8601Local(u"", false), 0);
  EXPECT_EQ(TDzdDateTime::FromISO8601Local(u"1900-02-28", false), 60);
  EXPECT_EQ(TDzdDateTime::FromISO8601Local(u"1900-03-01", false), 61);
  EXPECT_THROW(TDzdDateTime::FromISO8601Local(u"not a date", false), EConvertError);

  EXPECT_EQ(TDzdDateTime::ToISO8601Local(false, 44941), u"2023-01-15");
  EXPECT_EQ(TDzdDateTime::ToISO8601Local(false, 0.5), u"12:00:00.000");
  EXPECT_EQ(TDzdDateTime::ToISO8601Local(false, 44941.75), u"2023-01-15T18:00:00.000");
  EXPECT_EQ(TDzdDateTime::ToISO8601Local(true, 1), u"1904-01-02");
  EXPECT_EQ(TDzdDateTime::ToISO8601Local(true, 0), u"00:00:00.000");  // serials below 1 are times
  EXPECT_THROW(TDzdDateTime::ToISO8601Local(false, 1e7), EDazaDudCoreException);
  EXPECT_EQ(TDzdDateTime::ToISO8601(EncodeDate(2023, 1, 15) + EncodeTime(10, 30, 5, 0)), u"2023-01-15T10:30:05Z");
}

TEST(DzdDateTime, FileTimes) {
  // 1 January 1601 is file time 0; 30 December 1899 lies 109205 days later.
  EXPECT_EQ(TDzdDateTime::FromFileTimeUtc(0), EncodeDate(1601, 1, 1));
  EXPECT_EQ(TDzdDateTime::ToFileTimeUtc(EncodeDate(1601, 1, 1)), 0);
  EXPECT_EQ(TDzdDateTime::ToFileTimeUtc(0), 109205LL * 86400 * 1000 * 10000);
  TDateTime noon = EncodeDate(2023, 1, 15) + 0.5;
  EXPECT_EQ(TDzdDateTime::FromFileTimeUtc(TDzdDateTime::ToFileTimeUtc(noon)), noon);
  // Before 1899 the time of day still counts forward.
  TDateTime early = EncodeDate(1700, 6, 1) - 0.25;  // 1 June 1700, 06:00
  EXPECT_NEAR(TDzdDateTime::FromFileTimeUtc(TDzdDateTime::ToFileTimeUtc(early)), early, 1e-9);
  EXPECT_EQ(TDzdDateTime::ToFileTimeUtc(early) % (86400LL * 10000000), 6LL * 3600 * 10000000);
  EXPECT_EQ(TDzdDateTime::FromFileTimeUtc(9999), EncodeDate(1601, 1, 1));  // below a millisecond
}

}  // namespace
}  // namespace kestrow
