#include "workbook/core/WorkbookLimits.h"

#include "workbook/core/Messages.h"
#include "tests/workbook/core/Pinned.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrow {
namespace {

using L = TWorkbookLimits;

// The message of the limit error, "" when none was raised.
UString LimitError(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode, 0x64);
    return e.Message;
  }
  return u"";
}

TEST(WorkbookLimits, CellsPastTheLimitNameIt) {
  PinnedSettings pin(FormatSettings::Invariant());
  TCellCount count(3);
  for (int i = 0; i < 3; ++i) count.Add();
  EXPECT_EQ(count.Count(), 3);
  EXPECT_EQ(LimitError([&] { count.Add(); }),
            u"Too many cells (4): The maximum number of cells this program handles for one workbook is 3.");
  EXPECT_EQ(TCellCount().Count(), 0);
}

TEST(WorkbookLimits, TheWorkbookLimitHoldsAStatementOfAMillionRowsByTwenty) {
  static_assert(L::kMaxCells >= 1'000'000 * 20 + 20);
  // And so does the export: a row of twenty cells of dates, amounts and
  // short texts, each within its allowance, never runs out.
  static_assert(L::kMaxExportChars >= 2 * int64_t{256'000'000});
}

TEST(WorkbookLimits, APackageUnpacksToAFloorOrAMultipleOfItsSize) {
  constexpr int64_t MiB = int64_t{1} << 20;
  const std::pair<int64_t, int64_t> cases[] = {
      {0, L::kUnpackedFloorBytes},
      {MiB, L::kUnpackedFloorBytes},  // a megabyte of blanks is no gigabyte of XML
      {2 * MiB, 2 * MiB * L::kUnpackedPerPackageByte},
      {int64_t{2047} * MiB, int64_t{2047} * MiB * L::kUnpackedPerPackageByte},
  };
  for (const auto& [size, allowed] : cases) EXPECT_EQ(L::UnpackedAllowance(size), allowed) << size;
  // A generated statement of a million rows by ten columns: its 56 MB
  // package unpacks to about 330 MB.
  static_assert(56 * MiB * L::kUnpackedPerPackageByte > 4 * 330 * MiB);
}

// How an export's budget answers a run of one kind of field.
struct ExportCase {
  const char* what;
  int64_t storedText;  // of the workbook
  int64_t fields;      // how many fields
  int64_t fieldChars;  // each field's length
  int64_t textChars;   // each value's text length, -1 for numbers
  int64_t plainPerField;  // delimiters and line ends after each field
  int64_t failsAt;     // the field (from 1) whose count fails, 0 for none
};

TEST(WorkbookLimits, AnExportGetsWhatItsCellsJustify) {
  constexpr int64_t F = L::kExportFloorChars, K = L::kCharsPerCell, R = L::kCharsPerRepeatedText;
  const ExportCase cases[] = {
      {"numbers as long as their allowance", 0, 1'000'000, K - 1, -1, 1, 0},
      {"numbers of a 255-digit format", 0, 1'000'000, 255, -1, 1, F / (255 + 1 - K) + 1},
      {"texts shown whole up to the repeat allowance", 0, 1'000'000, R + K - 1, R + K - 1, 1, 0},
      {"a long text repeated", 0, 100'000, 32767, 32767, 1, F / (32767 + 1 - K - R) + 1},
      {"a long text stored once covers its one showing", 32767 * 10, 10, 32767, 32767, 1, 0},
      {"a 32,767-character text shown 255 times", 32767, 100, 32767 * 255, 32767, 0,
       (F + 32767) / (int64_t{32767} * 255 - K - R) + 1},
      {"empty cells", 0, 1'000'000, 0, -1, 1, 0},
  };
  for (const ExportCase& c : cases) {
    TExportBudget budget(c.storedText);
    int64_t failed = 0;
    for (int64_t i = 1; i <= c.fields && failed == 0; ++i) {
      try {
        budget.Cell(c.fieldChars, c.textChars);
        budget.Plain(c.plainPerField);
      } catch (const EDazaDudXlsAdapterException&) {
        failed = i;
      }
    }
    EXPECT_EQ(failed, c.failsAt) << c.what;
  }
}

TEST(WorkbookLimits, DelimitersWithoutCellsStopAtTheFloorAndNothingPassesTheCeiling) {
  PinnedSettings pin(FormatSettings::Invariant());
  TExportBudget corners(0);
  corners.Plain(L::kExportFloorChars);
  EXPECT_NE(LimitError([&] { corners.Plain(1); }), u"");

  // A workbook storing more text than the ceiling still writes no more.
  TExportBudget huge(L::kMaxExportChars * 4);
  huge.Plain(L::kMaxExportChars);
  EXPECT_EQ(LimitError([&] { huge.Plain(1); }),
            u"Too many characters of exported text (" + FromUtf8(std::to_string(L::kMaxExportChars + 1)) +
                u"): The maximum number of characters of exported text this program handles for one workbook is " +
                FromUtf8(std::to_string(L::kMaxExportChars)) + u".");
}

}  // namespace
}  // namespace kestrow
