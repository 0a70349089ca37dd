// Small workbooks that would make the export write gigabytes, generated
// here, each opened and saved as text once as loading a statement does; and
// a realistic statement of 1,000,000 rows by 10 columns that must still
// export. Every hostile case must end, in success or XlsErr 0x64 (or a
// refusal of the file), within 2 s and 512 MB at the size named:
//   XlsAtFormat, XlsxAtFormat   a 32,767-character string shown by 200
//                               cells through a format of 255 "@";
//   XlsCorners, Xls5Corners,    two cells at opposite corners of the grid:
//   XlsxCorners                 BIFF8 (column 16,383, refused), BIFF8
//                               within its 256 columns, BIFF5, xlsx;
//   XlsxZeros                   a million and ten million numbers shown
//                               with a format of 255 "0";
//   XlsxSharedPart              20,000 sheet entries that all name one
//                               10,000-cell sheet part;
//   XlsxStatement               1,000,000 rows of 10 or 20 columns: dates,
//                               amounts, a balance, mostly distinct memos,
//                               categories, types.
// Each is measured at two sizes, n and 2n of its cells, rows, sheet entries
// or the rows between its corners, by the growth check (bench/growth.h), in
// a fresh process of its own. Counters: outcome (0 saved, else the error
// code), the file's size, the text written (held in memory, as a save to a
// stream holds it). With KESTROW_BUDGET_DIR set, each generated file is
// also written there, for whole-process runs of workbook_to_text. A full run
// takes about a minute and a half and holds at most about 1.7 GB at once.
#include "workbook/text/XlsFile.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/Biff5Bodies.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <benchmark/benchmark.h>

#include "bench/growth.h"
#include "realistic_texts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrow {
namespace {

using test::BiffStreamBuilder;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kCt = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// ---- .xlsx

// Cell formats 1.. show numbers through the given formats (164..).
std::string Styles(const std::vector<std::string>& formats) {
  std::string s = "<styleSheet xmlns=\"" + kMain + "\"><numFmts count=\"" + std::to_string(formats.size()) + "\">";
  for (size_t i = 0; i < formats.size(); ++i)
    s += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + formats[i] + "\"/>";
  s += "</numFmts><cellXfs count=\"" + std::to_string(formats.size() + 1) + "\"><xf numFmtId=\"0\"/>";
  for (size_t i = 0; i < formats.size(); ++i)
    s += "<xf numFmtId=\"" + std::to_string(164 + i) + "\" applyNumberFormat=\"1\"/>";
  return s + "</cellXfs></styleSheet>";
}

struct TXlsxParts {
  std::string sheetData;
  std::string styles;
  std::vector<std::string> strings;
  int sheetEntries = 1;  // all naming the one sheet part
};

TBytes Xlsx(TXlsxParts p) {
  std::string entries = "<sheets>";
  for (int i = 1; i <= p.sheetEntries; ++i)
    entries += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
  entries += "</sheets>";
  testing::TPackageBuilder package;
  package.Part("/xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" + entries + "</workbook>",
               kCt + "sheet.main+xml")
      .Part("/xl/worksheets/sheet1.xml",
            "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + p.sheetData + "</sheetData></worksheet>",
            kCt + "worksheet+xml")
      .Relationship("", "rId1", testing::kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId1", kRel + "/worksheet", "worksheets/sheet1.xml");
  p.sheetData = std::string();
  if (!p.styles.empty()) {
    package.Part("/xl/styles.xml", p.styles, kCt + "styles+xml")
        .Relationship("/xl/workbook.xml", "rId2", kRel + "/styles", "styles.xml");
  }
  if (!p.strings.empty()) {
    std::string sst = "<sst xmlns=\"" + kMain + "\">";
    for (const std::string& t : p.strings) sst += "<si><t>" + t + "</t></si>";
    package.Part("/xl/sharedStrings.xml", sst + "</sst>", kCt + "sharedStrings+xml")
        .Relationship("/xl/workbook.xml", "rId3", kRel + "/sharedStrings", "sharedStrings.xml");
  }
  return package.Build(8);
}

// rows rows of the same cells.
std::string Rows(int rows, const std::string& cells) {
  std::string s;
  s.reserve(static_cast<size_t>(rows) * (cells.size() + 11));
  for (int r = 0; r < rows; ++r) s += "<row>" + cells + "</row>";
  return s;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TBytes XlsxAtFormat(int cells) {
  return Xlsx({Rows(cells, "<c s=\"1\" t=\"s\"><v>0</v></c>"), Styles({std::string(255, '@')}),
               {std::string(32767, 'x')}});
}

// Cells at A1 and at column XFD of row lastRow.
TBytes XlsxCorners(int lastRow) {
  const std::string row = std::to_string(lastRow);
  return Xlsx({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"" + row + "\"><c r=\"XFD" + row +
                   "\"><v>2</v></c></row>",
               "", {}});
}

// rows rows of 10 numbers.
TBytes XlsxZeros(int rows) {
  return Xlsx({Rows(rows, Repeat("<c s=\"1\"><v>7</v></c>", 10)), Styles({std::string(255, '0')}), {}});
}

TBytes XlsxSharedPart(int entries) { return Xlsx({Rows(1000, Repeat("<c><v>1</v></c>", 10)), "", {}, entries}); }

void AppendNumber(std::string& s, double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  s.append(text, r.ptr);
}

// A bank's export of rows rows: a header, then per row Date, Posted (dates),
// Description (mostly distinct), Category (of 24), Check (a number or
// nothing), Debit, Credit, Balance (amounts), Reference (distinct), Type;
// groups times these ten columns side by side (two accounts' exports).
TBytes XlsxStatement(int rows, int groups) {
  static const char* const kCategories[] = {"Groceries", "Dining", "Gas & Fuel", "Utilities", "Rent",
                                            "Income", "Transfer", "Shopping", "Travel", "Healthcare",
                                            "Insurance", "Entertainment", "Fees & Charges", "Education",
                                            "Gifts & Donations", "Home Improvement", "Auto & Transport",
                                            "Personal Care", "Pets", "Kids", "Taxes", "Investments",
                                            "Cash & ATM", "Uncategorized"};
  static const char* const kTypes[] = {"DEBIT", "CREDIT", "CHECK", "ATM", "ACH", "XFER"};
  std::unordered_map<std::string, int> index;
  std::vector<std::string> strings;
  auto ref = [&](const std::string& text) {
    const auto [at, added] = index.emplace(text, static_cast<int>(strings.size()));
    if (added) strings.push_back(bench::EscapeXml(text));
    return std::to_string(at->second);
  };
  std::string s;
  s.reserve(static_cast<size_t>(rows) * groups * 330);
  s += "<row r=\"1\">";
  for (int g = 0; g < groups; ++g)
    for (const char* h : {"Date", "Posted", "Description", "Category", "Check", "Debit", "Credit", "Balance",
                          "Reference", "Type"})
      s += "<c t=\"s\"><v>" + ref(h) + "</v></c>";
  s += "</row>";
  bench::TRealisticTexts texts;
  std::vector<double> balances(static_cast<size_t>(groups), 25000);
  auto group = [&](const bench::TRowDate& date, double& balance) {
    const bench::TRealisticTexts::TRow t = texts.Row(date.MonthDay());
    balance = std::round((balance + t.Amount) * 100) / 100;
    s += "<c s=\"1\"><v>" + std::to_string(date.Serial()) + "</v></c><c s=\"1\"><v>" +
         std::to_string(date.Serial() + texts.Below(3)) + "</v></c><c t=\"s\"><v>" + ref(t.Memo) +
         "</v></c><c t=\"s\"><v>" + ref(kCategories[texts.Below(24)]) + "</v></c>";
    if (!t.Check.empty()) s += "<c><v>" + t.Check + "</v></c>";
    else s += "<c/>";
    s += t.Amount < 0 ? "<c s=\"2\"><v>" : "<c/><c s=\"2\"><v>";
    AppendNumber(s, std::fabs(t.Amount));
    s += t.Amount < 0 ? "</v></c><c/>" : "</v></c>";
    s += "<c s=\"2\"><v>";
    AppendNumber(s, balance);
    s += "</v></c><c t=\"s\"><v>" + ref(texts.Ident(12)) + "</v></c><c t=\"s\"><v>" + ref(kTypes[texts.Below(6)]) +
         "</v></c>";
  };
  for (int row = 1; row <= rows; ++row) {
    const bench::TRowDate date = bench::TRowDate::Of(row, rows);
    s += "<row r=\"" + std::to_string(row + 1) + "\">";
    for (double& balance : balances) group(date, balance);
    s += "</row>";
  }
  return Xlsx({std::move(s), Styles({"mm/dd/yyyy", "#,##0.00"}), std::move(strings)});
}

// ---- .xls

// The SST record of one string of 8-bit characters, continued in CONTINUE
// records (each starting with its option byte).
void LongSst(BiffStreamBuilder& b, const std::string& text) {
  constexpr size_t kMax = 8224;
  Body first;
  first.D(1).D(1).W(static_cast<uint16_t>(text.size())).B(0);
  size_t at = std::min(text.size(), kMax - first.b.size());
  first.b.insert(first.b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at));
  b.Record(0x00FC, first);
  while (at < text.size()) {
    Body more;
    more.B(0);
    const size_t n = std::min(text.size() - at, kMax - 1);
    more.b.insert(more.b.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                  text.begin() + static_cast<std::ptrdiff_t>(at + n));
    b.Record(0x003C, more);
    at += n;
  }
}

TBytes XFBody(uint16_t format, bool style) {
  Body b;
  b.W(0).W(format).W(style ? 0xFFF5 : 0x0001);
  for (int i = 0; i < 14; ++i) b.B(0);
  return b;
}

// A BIFF8 workbook of one sheet; file XF 1 shows numbers and texts through
// format, when one is given.
TBytes Xls(const std::function<void(BiffStreamBuilder&)>& globals, const std::function<void(BiffStreamBuilder&)>& cells,
           const std::string& format = "") {
  BiffStreamBuilder b;
  b.Bof(5);
  Body font;
  font.W(200).W(0).W(0x7FFF).W(400).W(0).B(1).B(2).B(0).B(0).B(5).B(0);
  for (char c : std::string("Arial")) font.B(static_cast<uint8_t>(c));
  b.Record(0x0031, font);
  if (!format.empty()) {
    Body f;
    f.W(0xA4).W(static_cast<uint16_t>(format.size())).B(0);
    for (char c : format) f.B(static_cast<uint8_t>(c));
    b.Record(0x041E, f);
  }
  b.Record(0x00E0, XFBody(0, true));
  b.Record(0x00E0, XFBody(format.empty() ? 0 : 0xA4, false));
  b.Record(0x0293, Body().W(0x8000).B(0).B(0xFF));
  const size_t at = b.BoundSheet(u"Sheet1");
  if (globals) globals(b);
  b.Eof();
  b.PatchHere(at);
  b.Bof(0x10);
  cells(b);
  b.Eof();
  return testing::TCompoundBuilder().Stream(u"Workbook", b.Bytes).Build().bytes;
}

TBytes XlsAtFormat(int cells) {
  return Xls([](BiffStreamBuilder& b) { LongSst(b, std::string(32767, 'x')); },
             [cells](BiffStreamBuilder& b) {
               for (int r = 0; r < cells; ++r) b.Record(0x00FD, test::LabelSstBody(static_cast<uint16_t>(r), 0, 1, 0));
             },
             std::string(255, '@'));
}

// Cells at A1 and at column lastCol of row lastRow (from 0).
TBytes XlsCorners(int lastRow, uint16_t lastCol) {
  return Xls(nullptr, [lastRow, lastCol](BiffStreamBuilder& b) {
    b.Record(0x0203, test::NumberBody(0, 0, 1, 1));
    b.Record(0x0203, test::NumberBody(static_cast<uint16_t>(lastRow), lastCol, 1, 2));
  });
}

TBytes Xls5Corners(int lastRow) {
  test::biff5::Book5 book;
  book.Sheets.push_back({test::biff5::Bytes8("Corners"), [lastRow](BiffStreamBuilder& b) {
                           b.Record(test::biff5::Id::Number, test::biff5::Number(0, 0, 1, 1));
                           b.Record(test::biff5::Id::Number,
                                    test::biff5::Number(static_cast<uint16_t>(lastRow), 16383, 1, 2));
                         }});
  return testing::TCompoundBuilder().Stream(u"Book", book.Build()).Build().bytes;
}

// ---- the run

// What opening a file and saving its text made: 0 or XlsErr's code, and
// the text's size.
struct TSaved {
  int Code = 0;
  size_t Written = 0;
};

// Opens the workbook file and saves its active sheet as text into memory.
const bench::TJob<TSaved> kOpenAndSaveJob("open_and_save", [](const std::filesystem::path& file, bench::TJobClock&) {
  TSaved made;
  TXlsFile xls;
  TMemoryStream text;
  try {
    xls.Open(file.u16string());
    const Encoding utf8 = Encoding::UTF8NoBOM();
    xls.Save(text, TFileFormats::Text, u',', &utf8);
  } catch (const EDazaDudXlsAdapterException& e) {
    made.Code = e.ErrorCode;
  }
  made.Written = text.Memory().size();
  return made;
});

// Opens the file and saves its active sheet as text, in a fresh process.
bench::TSample OpenAndSave(const std::string& name, const TBytes& file) {
  bench::KeepForRuns(name, file);
  TSaved outcome;
  bench::TSample s = bench::SampleOfJob(kOpenAndSaveJob, file, outcome);
  s.Counters["outcome"] = outcome.Code;
  s.Counters["file_kb"] = static_cast<double>(file.size()) / 1024;
  s.Counters["text_mb"] = static_cast<double>(outcome.Written) / (1024 * 1024);
  return s;
}

// A case of n and 2n; a hostile one (hostile) is held to 2 s and 512 MB at
// the size named by at (n unless given).
void Case(const std::string& name, int64_t n, std::function<TBytes(int)> make, bool hostile = true, int64_t at = 0) {
  bench::GrowthForm(
      name, n,
      [name, make = std::move(make)](int64_t size) {
        return OpenAndSave(name + "_" + std::to_string(size), make(static_cast<int>(size)));
      },
      hostile ? bench::TFixedAims{2, 512, at == 0 ? n : at} : bench::TFixedAims{});
}

const int kRegistered = [] {
  Case("XlsAtFormat", 100, XlsAtFormat, true, 200);
  Case("XlsxAtFormat", 100, XlsxAtFormat, true, 200);
  // Rows from 0 (.xls) or 1 (.xlsx) to the last.
  Case("XlsCorners", 32767, [](int row) { return XlsCorners(row, 16383); }, true, 65534);
  Case("XlsCornersIn256Columns", 32767, [](int row) { return XlsCorners(row, 255); }, true, 65534);
  Case("Xls5Corners", 32767, Xls5Corners, true, 65534);
  Case("XlsxCorners", 524288, XlsxCorners, true, 1048576);
  Case("XlsxZeros1M", 100000, XlsxZeros);
  Case("XlsxZeros10M", 1000000, XlsxZeros);
  Case("XlsxSharedPart", 10000, XlsxSharedPart, true, 20000);
  Case("XlsxStatement1Mx10", 500000, [](int rows) { return XlsxStatement(rows, 1); }, false);
  Case("XlsxStatement1Mx20", 500000, [](int rows) { return XlsxStatement(rows, 2); }, false);
  return 0;
}();

}  // namespace
}  // namespace kestrow

// In a process started to run a job (bench/fresh_process.h), runs it and
// ends: every job of this program is registered above.
const int kRunsJob = kestrow::bench::RunJobIfAsked();
