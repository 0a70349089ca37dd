// Pinned settings for the parser tests: a "." decimal separator, "," list
// separator, "/" date separator, month-first short dates and the year 2025,
// whatever the machine's locale and clock say.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserSettings.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow::test {

using kestrow::testing::UsSettings;
using kestrow::testing::GermanSettings;

inline void PinParser(const FormatSettings& fs = UsSettings(), int year = 2025) {
  SetParserFormatSettings(fs);
  TDateHelper::ResetState(year);
  ResetCSVParserState();
}

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override { PinParser(); }
  void TearDown() override { PinParser(); }
};

// A date as ConvertDate gives it: the day at 13:00.
inline double DayAt13(int y, int m, int d) {
  double v = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, v));
  return v > 0 ? v + 13.0 / 24.0 : v;
}

}  // namespace kestrow::test
