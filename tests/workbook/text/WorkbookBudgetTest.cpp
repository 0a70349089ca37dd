// Small workbooks that ask for far more than they hold, and the one budget
// of cells loaded and characters exported that stops each of them with
// XlsErr 0x64 (or refuses them as malformed) instead of gigabytes of text.
// Every file is made here by a generator; none is larger than a few MB.
#include "workbook/text/XlsFile.h"

#include "tests/support/HostileWorkbooks.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/biff/Biff5Bodies.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/text/export/TextDelim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using test::BiffStreamBuilder;

// ---- generators

// Cell format 1 shows numbers through format, as number format 164.
std::string StylesWith(const std::string& format) {
  return xlsxtest::StylesPart("<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + format +
                              "\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" "
                              "applyNumberFormat=\"1\"/></cellXfs>");
}

// rows by cols cells of one kind (the cell element without its r, and its
// content), from A1.
std::string Grid(int rows, int cols, const std::string& attributes, const std::string& content) {
  std::string s;
  s.reserve(static_cast<size_t>(rows) * cols * (attributes.size() + content.size() + 12));
  for (int r = 1; r <= rows; ++r) {
    s += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < cols; ++c) s += "<c" + attributes + ">" + content + "</c>";
    s += "</row>";
  }
  return s;
}

struct TXlsxCase {
  const char* what;
  std::string sheetData;
  std::string styles;
  std::string sst;  // the items; none when empty
  std::string workbookBody;  // the sheet entries; one sheet when empty
};

TBytes Xlsx(const TXlsxCase& c) {
  xlsxtest::TBook book;
  book.Sheets = {xlsxtest::Worksheet(c.sheetData)};
  book.WorkbookBody = c.workbookBody;
  if (!c.styles.empty()) book.Styles = c.styles;
  if (!c.sst.empty()) book.SST = xlsxtest::SstPart(c.sst);
  const std::string zip = xlsxtest::ZipOf(*xlsxtest::MakePackage(book));
  return TBytes(zip.begin(), zip.end());
}

// A BIFF8 workbook of one sheet with the given cell records and shared
// strings.
TBytes Xls(const std::function<void(BiffStreamBuilder&)>& cells, const std::vector<std::string>& sst = {}) {
  BiffStreamBuilder b;
  b.Bof(5);
  const size_t at = b.BoundSheet(u"Sheet1");
  if (!sst.empty()) b.Record(0x00FC, test::SstBody(sst));
  b.Eof();
  b.PatchHere(at);
  b.Bof(0x10);
  cells(b);
  b.Eof();
  return testing::TCompoundBuilder().Stream(u"Workbook", b.Bytes).Build().bytes;
}

// ---- what became of a file

struct TOutcome {
  int openError = -1;  // the XlsErr code of a failed open, -1 for none
  int saveError = -1;
  size_t written = 0;  // bytes the save wrote before it ended
  UString message;
};

TOutcome OpenAndSave(const TBytes& file) {
  TOutcome out;
  TXlsFile xls;
  auto stream = TMemoryStream_Create(file);
  try {
    xls.Open(*stream);
  } catch (const EDazaDudXlsAdapterException& e) {
    out.openError = e.ErrorCode;
    out.message = e.Message;
    return out;
  }
  TMemoryStream text;
  const Encoding utf8 = Encoding::UTF8NoBOM();
  try {
    xls.Save(text, TFileFormats::Text, u',', &utf8);
  } catch (const EDazaDudXlsAdapterException& e) {
    out.saveError = e.ErrorCode;
    out.message = e.Message;
  }
  out.written = text.Memory().size();
  return out;
}

class WorkbookBudget : public ::testing::Test {
 protected:
  PinnedSettings us_{"en-US"};
};

TEST_F(WorkbookBudget, FormatsAndRepeatsThatWouldWriteGigabytesFailEarlyInTheExport) {
  const std::string zeros(255, '0'), ats(255, '@'), longText(32767, 'x');
  const TXlsxCase cases[] = {
      {"100,000 numbers shown with 255 zeros", Grid(10000, 10, " s=\"1\"", "<v>7</v>"), StylesWith(zeros), "", ""},
      {"a 32,767-character text shown 255 times by 200 cells", Grid(200, 1, " s=\"1\" t=\"s\"", "<v>0</v>"),
       StylesWith(ats), "<si><t>" + longText + "</t></si>", ""},
      {"a 32,767-character text repeated by 2,000 cells", Grid(2000, 1, " t=\"s\"", "<v>0</v>"), "",
       "<si><t>" + longText + "</t></si>", ""},
      {"a 1 MB text repeated by 300 cells", Grid(300, 1, " t=\"s\"", "<v>0</v>"), "",
       "<si><t>" + std::string(1 << 20, 'x') + "</t></si>", ""},
      {"two cells at opposite corners of the grid",
       "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>", "",
       "", ""},
  };
  for (const TXlsxCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TOutcome out = OpenAndSave(Xlsx(c));
    EXPECT_EQ(out.openError, -1);
    EXPECT_EQ(out.saveError, 0x64);
    EXPECT_NE(out.message.find(u"characters of exported text"), UString::npos);
    // Ended near the floor: nothing past the budget was made first.
    EXPECT_LT(out.written, size_t{3} * TWorkbookLimits::kExportFloorChars);
  }
}

TEST_F(WorkbookBudget, StatementsWithinTheirAllowanceExportWhole) {
  // Dates, amounts, repeated categories and long distinct memos.
  std::string rows, sst;
  const int kRows = 3000;
  for (int r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c s=\"1\"><v>" + std::to_string(45000 + r) + "</v></c><c><v>-" + n +
            ".25</v></c><c t=\"s\"><v>0</v></c><c t=\"s\"><v>" + n + "</v></c></row>";
    sst += "<si><t>memo " + std::string(400, 'm') + n + "</t></si>";
  }
  const TXlsxCase c{"", rows, StylesWith("dddd, mmmm dd, yyyy hh:mm:ss"),
                    "<si><t>" + std::string(200, 'c') + "</t></si>" + sst, ""};
  const TOutcome out = OpenAndSave(Xlsx(c));
  EXPECT_EQ(out.openError, -1);
  EXPECT_EQ(out.saveError, -1) << ToUtf8(out.message);
  EXPECT_GT(out.written, size_t{kRows} * 600);
}

TEST_F(WorkbookBudget, ASheetPartNamedByTwoEntriesIsReadOnce) {
  const std::string entries = "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" "
                              "r:id=\"rId1\"/></sheets>";
  const TOutcome out = OpenAndSave(Xlsx({"", Grid(10, 10, "", "<v>1</v>"), "", "", entries}));
  EXPECT_EQ(out.openError, 0x5A);
  EXPECT_NE(out.message.find(u"/xl/worksheets/sheet1.xml"), UString::npos);
  // Two parts, two sheets.
  xlsxtest::TBook two;
  two.Sheets = {xlsxtest::Worksheet(Grid(1, 1, "", "<v>1</v>")), xlsxtest::Worksheet(Grid(1, 1, "", "<v>2</v>"))};
  const std::string zip = xlsxtest::ZipOf(*xlsxtest::MakePackage(two));
  EXPECT_EQ(OpenAndSave(TBytes(zip.begin(), zip.end())).saveError, -1);
}

TEST_F(WorkbookBudget, Biff8CellsLieInItsTwoHundredFiftySixColumns) {
  struct Case {
    const char* what;
    std::function<void(BiffStreamBuilder&)> cells;
    int openError;
  };
  auto mulBlank = [](uint16_t first, int count) {
    Body b;
    b.W(0).W(first);
    for (int i = 0; i < count; ++i) b.W(0);
    b.W(static_cast<uint16_t>(first + count - 1));
    return TBytes(b);
  };
  const Case cases[] = {
      {"a number in the last column", [](BiffStreamBuilder& b) { b.Record(0x0203, test::NumberBody(0, 255, 0, 1)); }, -1},
      {"a number past it", [](BiffStreamBuilder& b) { b.Record(0x0203, test::NumberBody(0, 256, 0, 1)); }, 0x26},
      {"a shared string past it", [](BiffStreamBuilder& b) { b.Record(0x00FD, test::LabelSstBody(3, 16383, 0, 0)); },
       0x26},
      {"a run of blanks up to the last column", [&](BiffStreamBuilder& b) { b.Record(0x00BE, mulBlank(250, 6)); }, -1},
      {"a run of blanks reaching past it", [&](BiffStreamBuilder& b) { b.Record(0x00BE, mulBlank(250, 7)); }, 0x26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenAndSave(Xls(c.cells, {"s"})).openError, c.openError);
  }
}

TEST_F(WorkbookBudget, OlderRecordStreamsShareTheExportBudget) {
  // BIFF5 cells keep the grid's columns: two corner cells are a gigabyte of
  // delimiters unless the export stops them.
  test::biff5::Book5 book;
  book.Sheets.push_back({test::biff5::Bytes8("Corners"), [](BiffStreamBuilder& b) {
                           b.Record(test::biff5::Id::Number, test::biff5::Number(0, 0, 1, 1));
                           b.Record(test::biff5::Id::Number, test::biff5::Number(65535, 16383, 1, 2));
                         }});
  const TOutcome out = OpenAndSave(testing::TCompoundBuilder().Stream(u"Book", book.Build()).Build().bytes);
  EXPECT_EQ(out.openError, -1);
  EXPECT_EQ(out.saveError, 0x64);
}

TEST_F(WorkbookBudget, CellsCountOverEverySheetOfAWorkbook) {
  // Two sheets sharing the workbook's count: the third cell is one too many.
  TCellCount count(2);
  TCellList first(nullptr, nullptr, nullptr, &count), second(nullptr, nullptr, nullptr, &count);
  first.AddRecord(TCell::CreateNumber(0, 0, 1), 0);
  second.AddRecord(TCell::CreateNumber(0, 0, 1), 0);
  int code = -1;
  try {
    // A record cell past the limit is released: the sanitizer build
    // would see it leak.
    second.AddRecord(TCell::Create(1, 0, new TxLabelRecord(u"late")), 0);
  } catch (const EDazaDudXlsAdapterException& e) {
    code = e.ErrorCode;
  }
  EXPECT_EQ(code, 0x64);
  EXPECT_EQ(count.Count(), 3);
  EXPECT_EQ(second.Get_Item(0).Count(), 1);
}

// The text of a sheet as made on a number of threads, with the rows the
// progress was told and the error that ended it.
struct TExported {
  UString text;
  std::vector<int32_t> progress;
  int error = -1;
  UString message;
  bool operator==(const TExported&) const = default;
};

TExported Export(const TBytes& file, unsigned threads) {
  TExported out;
  TXlsFile xls;
  xls.Open(*TMemoryStream_Create(file));
  xls.SetRowProgress([&](int32_t row) { out.progress.push_back(row); });
  TStringTextWriter writer;
  try {
    TextDelim::Write(writer, xls, u',', TXlsCellRange::Null(), false, threads);
  } catch (const EDazaDudXlsAdapterException& e) {
    out.error = e.ErrorCode;
    out.message = e.Message;
  }
  out.text = std::move(writer.Text);
  return out;
}

// A long sheet is written by threads runs of rows with the text, progress
// and failure of one pass: texts that need quotes, numbers and dates in
// formats, a hidden row, rows wide enough that a run stops early and
// leaves the rest of its rows to the writing thread, and a budget that runs
// out in a late run (its text stops at the same field).
TEST_F(WorkbookBudget, ALongSheetIsWrittenByThreadsAsByOne) {
  constexpr int kRows = 20000;
  auto sheet = [&](bool manyZeros, size_t memo) {
    std::string data;
    for (int r = 1; r <= kRows; ++r) {
      data += "<row r=\"" + std::to_string(r) + "\"" + (r == 777 ? " hidden=\"1\"" : "") + ">";
      data += "<c t=\"inlineStr\"><is><t>SHOP \"" + std::to_string(r) + "\", CITY" + std::string(memo, 'w') +
              "</t></is></c>";
      data += "<c s=\"1\"><v>" + std::to_string(45000 + r % 900) + "</v></c>";
      data += "<c><v>-" + std::to_string(r % 997) + ".25</v></c>";
      if (manyZeros && r > 8000)
        for (int k = 0; k < 6; ++k) data += "<c s=\"1\"><v>" + std::to_string(r) + "</v></c>";
      data += "</row>";
    }
    return data;
  };
  const TXlsxCase fits{"dates and texts", sheet(false, 0), StylesWith("mm/dd/yyyy"), "", ""};
  const TXlsxCase wide{"wide rows", sheet(false, 900), StylesWith("mm/dd/yyyy"), "", ""};
  const TXlsxCase over{"255 zeros late", sheet(true, 0), StylesWith(std::string(255, '0')), "", ""};
  for (const TXlsxCase* c : {&fits, &wide, &over}) {
    SCOPED_TRACE(c->what);
    const TBytes file = Xlsx(*c);
    const TExported one = Export(file, 1);
    for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(Export(file, threads), one) << threads;
    if (c == &over) {
      EXPECT_EQ(one.error, 0x64);
      // Past the first runs, before the last.
      EXPECT_GT(one.progress.size(), size_t{10000});
      EXPECT_LT(one.progress.size(), static_cast<size_t>(kRows));
    } else {
      EXPECT_EQ(one.error, -1);
      EXPECT_EQ(one.progress.size(), static_cast<size_t>(kRows));
      EXPECT_NE(one.text.find(u"\"SHOP \"\"19999\"\", CITY"), UString::npos);
    }
  }
}

// A text a format shows many times is counted before any copy of it is
// made: a field of hundreds of millions or billions of characters (one to
// four gigabytes to make) is refused at once, with its length, and nothing
// of it is written; a field within the budget is written whole, its quotes
// doubled in every copy.
TEST_F(WorkbookBudget, ATextAFormatRepeatsIsCountedBeforeItIsMade) {
  namespace hostile = testing::hostile;
  const std::string ats255(255, '@');
  struct Case {
    const char* what;
    TBytes file;
    const char16_t* count;
  };
  const Case cases[] = {
      {"1,000,000 characters 255 times in 1 cell", hostile::RepeatedTextXlsx(1'000'000, 1, ats255), u"(255000000)"},
      {"the same in 8 cells", hostile::RepeatedTextXlsx(1'000'000, 8, ats255), u"(255000000)"},
      // More characters than a 32-bit count holds: four gigabytes to make.
      {"8,500,000 characters 255 times", hostile::RepeatedTextXlsx(8'500'000, 1, ats255), u"(2167500000)"},
      {"65,535 characters 8,000 times in an .xls", hostile::RepeatedTextXls(65535, 8, std::string(8000, '@')),
       u"(524280000)"},
      // A quote before 200 copies of a text that ends in one: quoted, with
      // 201 quotes doubled.
      {"quotes in the literals and the text",
       hostile::FormattedXlsx("\\\"" + std::string(200, '@'), 1, 1, " t=\"s\"><v>0</v>",
                              {std::string(1'000'000, 'a') + "&quot;"}),
       u"(200000404)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TOutcome out = OpenAndSave(c.file);
    EXPECT_EQ(out.openError, -1);
    EXPECT_EQ(out.saveError, 0x64);
    EXPECT_NE(out.message.find(UString(u"characters of exported text ") + c.count), UString::npos) << ToUtf8(out.message);
    EXPECT_EQ(out.written, 0u);
  }
  // 2 rows of a 100,000-character text ending in a quote, shown twice
  // around a comma.
  const TExported fits =
      Export(hostile::FormattedXlsx("@\",\"@", 2, 1, " t=\"s\"><v>0</v>", {std::string(100000, 'a') + "&quot;"}), 1);
  EXPECT_EQ(fits.error, -1) << ToUtf8(fits.message);
  const UString doubled = UString(100000, u'a') + u"\"\"";
  const UString line = u"\"" + doubled + u"," + doubled + u"\"\n";
  EXPECT_TRUE(fits.text == line + line);
}

}  // namespace
}  // namespace kestrow
