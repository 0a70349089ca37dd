// Pinned settings for the parser tests: a "." decimal separator, "," list
// separator, "/" date separator, month-first short dates and the year 2025,
// whatever the machine's locale and clock say.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/ParseContext.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow::test {

using kestrow::testing::UsSettings;
using kestrow::testing::GermanSettings;

// The parse context of the running test, with pinned settings and year;
// PinParser makes a fresh one. Test code only: the product passes its
// contexts explicitly.
inline std::unique_ptr<TParseContext>& TestContext() {
  static std::unique_ptr<TParseContext> ctx;
  return ctx;
}

inline void PinParser(FormatSettings fs = UsSettings(), int year = 2025) {
  TestContext() = std::make_unique<TParseContext>(fs, year);
}

inline TParseContext& Ctx() {
  if (!TestContext()) PinParser();
  return *TestContext();
}
inline TDateHelper& Dates() { return Ctx().Dates; }
inline const TAmountHelper& Amounts() { return Ctx().Amounts; }

// A layout made new whose body starts as startLine and hasHeader say,
// split at sep.
inline TCSVConfig Config(int startLine, bool hasHeader, char16_t sep = u',') {
  TCSVConfig c;
  GetNewCSVConfig(Ctx(), c);
  c.StartLine = startLine;
  c.CHasHeader = hasHeader;
  c.CFieldSeparator = sep;
  return c;
}

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override { PinParser(); }
};

// A date as ConvertDate gives it: the day at 13:00.
inline double DayAt13(int y, int m, int d) {
  double v = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, v));
  return v > 0 ? v + 13.0 / 24.0 : v;
}

}  // namespace kestrow::test

namespace kestrow {
using test::Amounts;
using test::Ctx;
using test::Dates;
using test::PinParser;
}  // namespace kestrow
