// Runs of small records cost about their bytes: a record followed by many
// CONTINUE records, and many records of a few bytes, kept as read. The
// memory an open holds at once, and all it allocates, are bounded by small
// multiples of the file, however small the records are; an object per
// record (tens of bytes beside a record of four) shows in these figures.
#include <gtest/gtest.h>

#include "tests/support/CountedAllocations.h"
#include "tests/support/HostileBiffRecords.h"
#include "workbook/text/XlsFile.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

TEST(SmallRecordsWork, RunsOfSmallRecordsCostAboutTheirBytes) {
  using hostile::kUnknownRecordId;
  constexpr size_t kCount = 200'000;
  const struct {
    const char* name;
    TBytes file;
  } cases[] = {
      {"empty continuations", hostile::ContinuedRecordXls(kCount, 0)},
      {"one-byte continuations", hostile::ContinuedRecordXls(kCount, 1)},
      {"empty continuations in the globals", hostile::ContinuedRecordXls(kCount, 0, true)},
      {"empty records", hostile::RecordRunsXls({{kUnknownRecordId, kCount, 0}})},
      {"one-byte records", hostile::RecordRunsXls({{kUnknownRecordId, kCount, 1}})},
      {"empty records in the globals", hostile::RecordRunsXls({{kUnknownRecordId, kCount, 0}}, true)},
      // Records read from their body alone, and notes, kept unread.
      {"continuations of an option", hostile::RecordRunsXls({{0x0200, 1, 14}, {0x003C, kCount, 0}})},
      {"continuations of a note", hostile::RecordRunsXls({{0x001C, 1, 12}, {0x003C, kCount, 0}})},
      {"continuations of a sheet's end", hostile::RecordRunsXls({{0x000A, 1, 0}, {0x003C, kCount, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = TMemoryStream_Create(c.file);
    const double file = static_cast<double>(c.file.size());
    testing::TCountedAllocations counted;
    {
      TXlsFile xls;
      xls.Open(*stream);
      int32_t xf = 0;
      EXPECT_EQ(ToUtf8(xls.GetCellValueIndexed(1, 1, xf).ToSimpleString()), "ok");
      counted.Stop();  // with the workbook still open
    }
    EXPECT_LT(counted.peakBytes, 5 * file);
    EXPECT_LT(counted.totalBytes, 8 * file);
  }
}

}  // namespace
}  // namespace kestrow
