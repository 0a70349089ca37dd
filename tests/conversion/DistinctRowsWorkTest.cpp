// A statement of many rows that each carry a text of their own where a
// statement usually repeats a few (a class per row, a date that is no date)
// costs about what as many bytes of ordinary rows cost: the memory its
// conversion holds at once, in bytes of the file. A row that fills one rarely
// used text carries that text, not room for every such text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "output/IIFWriter.h"
#include "tests/support/CountedConversion.h"
#include "tests/support/HostileRows.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// The most the conversion of text holds at once, in bytes of the text. The
// rows are made by two threads on every machine: how many make them sets how
// many batches of rows stand made at once, which the bounds compare.
double PeakPerByte(const std::string& text, int& rows) {
  TStatementOptions options = testing::WorkOptions();
  options.Workers = 2;
  const auto counted = testing::ConvertCounted(text, u"rows.csv", options);
  rows = counted.rows;
  return counted.peakBytes / static_cast<double>(text.size());
}

TEST(DistinctRowsWork, RowsOfTheirOwnTextsCostAboutWhatOrdinaryRowsCost) {
  constexpr size_t kBytes = size_t{1} << 20;
  int ordinaryRows = 0;
  const double ordinary = PeakPerByte(hostile::OrdinaryRows(kBytes), ordinaryRows);
  ASSERT_GT(ordinaryRows, 10'000);
  const struct {
    const char* name;
    hostile::DistinctRowForm form;
    bool converted;  // whether the rows become transactions
    double times;    // the most held at once, in times what ordinary rows hold
  } cases[] = {
      {"a class per row", hostile::DistinctRowForm::Classes, true, 1.25},
      // Kept undated: a date cell holding no total or balance word is a row.
      {"dates that are no dates", hostile::DistinctRowForm::NonDates, true, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int rows = 0;
    const double peak = PeakPerByte(hostile::DistinctRows(c.form, kBytes), rows);
    EXPECT_EQ(rows > 10'000, c.converted) << rows;
    EXPECT_LE(peak, c.times * ordinary) << peak << " against " << ordinary << " bytes held per byte of ordinary rows";
  }
}

// An account per row costs about what the row's bytes cost, and a long
// account name is held about as often as a long memo is, not once more for
// its label, its index entry and its upper-cased form.
TEST(DistinctRowsWork, AccountsOfTheirOwnCostAboutWhatTheirBytesCost) {
  constexpr size_t kBytes = size_t{1} << 20;
  int ordinaryRows = 0;
  const double ordinary = PeakPerByte(hostile::OrdinaryRows(kBytes), ordinaryRows);
  ASSERT_GT(ordinaryRows, 10'000);
  const struct {
    const char* name;
    std::string text;
    int rows;
    double times;  // the most held at once, in times what ordinary rows hold
  } cases[] = {
      {"an account per row", hostile::DistinctAccountRows(kBytes), 10'000, 2.3},
      {"one long account name", hostile::LongAccountNameRows(kBytes, "savings"), 3, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int rows = 0;
    const double peak = PeakPerByte(c.text, rows);
    EXPECT_GE(rows, c.rows);
    EXPECT_LE(peak, c.times * ordinary) << peak << " against " << ordinary << " bytes held per byte of ordinary rows";
  }
}

}  // namespace
}  // namespace kestrow
