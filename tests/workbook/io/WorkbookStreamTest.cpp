// Real workbooks from their compound document to the end of their record
// stream: the container, the stream adapter and the record walk together.
#include "workbook/io/biff/BiffFrame.h"
#include "workbook/io/biff/RecordStream.h"
#include "workbook/io/crypto/FilePass.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/io/ole/Ole2Stream.h"

#include "tests/support/TestFiles.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrow {
namespace {

TBytes WorkbookFile(const std::string& name) {
  const std::string s = testing::ReadBytes(std::filesystem::path(KESTROW_TEST_DATA) / "workbooks" / name);
  return TBytes(s.begin(), s.end());
}

TRecordWalk WalkWorkbook(const TBytes& bytes) {
  auto file = TMemoryStream_Create(bytes);
  TOle2File ole(*file);
  ole.SelectStream(u"Workbook");
  TOle2Stream stream(ole);
  return WalkRecords(stream);
}

struct Sheet {
  const char16_t* name;
  int visibility;
};

TEST(WorkbookStream, EveryRecordOfTheCorpusWorkbooks) {
  struct Case {
    const char* file;
    int bofSections;
    int64_t bytes;  // the whole stream
    std::vector<Sheet> sheets;
  };
  const std::vector<Sheet> sheet123 = {{u"Sheet1", 0}, {u"Sheet2", 0}, {u"Sheet3", 0}};
  const Case cases[] = {
      {"biff8/1904DateWindowing.xls", 4, 2640, sheet123},
      // A chart substream inside a sheet counts as a BOF section of its own.
      {"biff8/Formate.xls", 6, 6253, {{u"Blätt1", 0}, {u"ÖÄÜ", 0}, {u"Blätt3", 0}, {u"Formate", 0}}},
      {"biff8/SampleSS.xls", 4, 13760, {{u"First Sheet", 0}, {u"Sheet Number 2", 0}, {u"Sheet3", 0}}},
      {"biff8/Test_git_issue_158.xls", 2, 3255, {{u"CETOP", 0}}},
      {"biff8/crlf.xls", 2, 15650, {{u"Sheet1", 0}}},
      {"biff8/number_format.xls", 6, 77562,
       {{u"Implied", 0}, {u"ImpliedNegative", 0}, {u"2011", 0}, {u"Miscellany", 0}, {u"SSF", 0}}},
      {"biff8/sst_continue.xls", 2, 25494, {{u"Sheet1", 0}}},
      {"biff8/types.xls", 8, 21656,
       {{u"guess_me", 0}, {u"guess_max", 0}, {u"smorgasbord", 0}, {u"logical_coercion", 0}, {u"date_coercion", 0},
        {u"numeric_coercion", 0}, {u"text_coercion", 0}}},
      {"hostile/OOM_alloc.xls", 18, 135469,
       {{u"Weekly Report", 0}, {u"Data", 1}, {u"EIM New Deals", 1}, {u"WE 2-22 EOL Data", 1}, {u"WE 2-15 EOL Data", 1},
        {u"WE 2-8 EOL Data", 1}, {u"WE 2-1 EOL Data", 1}, {u"template from individuals", 1},
        {u"template from eol", 1}, {u"Data People", 1}}},
      {"hostile/phpexcel_bad_cfb_dir.xls", 2, 84045, {{u"Sayfa1", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TRecordWalk walk = WalkWorkbook(WorkbookFile(c.file));
    EXPECT_EQ(walk.BofSections, c.bofSections);
    EXPECT_EQ(walk.Bytes, c.bytes);
    EXPECT_EQ(walk.Substreams, static_cast<int>(c.sheets.size()) + 1);
    ASSERT_EQ(walk.Sheets.size(), c.sheets.size());
    for (size_t i = 0; i < c.sheets.size(); ++i) {
      EXPECT_EQ(walk.Sheets[i].Name, c.sheets[i].name);
      EXPECT_EQ(walk.Sheets[i].Visibility & 3, c.sheets[i].visibility);
    }
  }
}

TEST(WorkbookStream, HostileFilesEndInTheirError) {
  struct Case {
    const char* file;
    int xlsError;
  };
  const Case cases[] = {
      {"hostile/too_small.xls", 7},  // no compound document: the Workbook stream cannot be found
      {"hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-6137883240824832.xls", 0xC},  // absurd mini shift
      {"hostile/xls2csv_ole_read_MSAT_772.xls", 4},  // FAT sectors beyond the file
      // Its stream starts with BOF and FILEPASS; the rest is encrypted and
      // runs into a shared sector after 2560 bytes.
      {"hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TBytes bytes = WorkbookFile(c.file);
    int code = -1;
    try {
      WalkWorkbook(bytes);
    } catch (const EDazaDudXlsAdapterException& e) {
      code = e.ErrorCode;
    }
    EXPECT_EQ(code, c.xlsError);
  }
}

// Reads the workbook stream record by record as the loader does, handing a
// FILEPASS record to the decryption before any later record is read. This
// fuzzer file's RC4 verifier matches the default password (checked apart
// from this code), so it decrypts; its stream then runs into a sector that
// another chain reaches too.
TEST(WorkbookStream, AnRc4FileDecryptsUpToItsBrokenChain) {
  const TBytes bytes =
      WorkbookFile("hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls");
  auto file = TMemoryStream_Create(bytes);
  TOle2File ole(*file);
  ole.SelectStream(u"Workbook");
  TOle2Stream stream(ole);
  TProtection protection(nullptr);
  TEncryptionData data(&protection);
  TBiffRecordReader reader(stream);
  int code = -1;
  int64_t decrypted = 0;
  try {
    while (reader.Next()) {
      if (reader.Id() == BiffId::FilePass) LoadFilePass(data, reader.Body());
      DecryptCurrentRecord(data, reader);
      if (reader.Id() != BiffId::FilePass && reader.Id() != 0x0809) ++decrypted;
    }
  } catch (const EDazaDudXlsAdapterException& e) {
    code = e.ErrorCode;
  }
  EXPECT_GT(decrypted, 10);  // the records in front of the broken sector
  EXPECT_EQ(code, 4);
}

}  // namespace
}  // namespace kestrow
