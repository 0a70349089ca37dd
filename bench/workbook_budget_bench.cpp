// Small workbooks that would make the export write gigabytes, generated
// here, each opened and saved as text once as loading a statement does; and
// a realistic statement of 1,000,000 rows by 10 columns that must still
// export. Every hostile case must end, in success or XlsErr 0x64 (or a
// refusal of the file), within 2 s and 512 MB:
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
// Counters: outcome (0 saved, else the error code), the file's size, the
// text written, and the peak resident memory of the open and save
// (bench/peak_memory.h). With KESTROW_BUDGET_DIR set, each generated file is
// also written there, for whole-process runs of workbook_to_text.
#include "workbook/text/XlsFile.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/Biff5Bodies.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <benchmark/benchmark.h>

#include "peak_memory.h"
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

TBytes XlsxAtFormat() {
  return Xlsx({Rows(200, "<c s=\"1\" t=\"s\"><v>0</v></c>"), Styles({std::string(255, '@')}),
               {std::string(32767, 'x')}});
}

TBytes XlsxCorners() {
  return Xlsx({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>", "", {}});
}

TBytes XlsxZeros(int millions) {
  return Xlsx({Rows(millions * 100000, Repeat("<c s=\"1\"><v>7</v></c>", 10)), Styles({std::string(255, '0')}), {}});
}

TBytes XlsxSharedPart() { return Xlsx({Rows(1000, Repeat("<c><v>1</v></c>", 10)), "", {}, 20000}); }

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

TBytes XlsAtFormat() {
  return Xls([](BiffStreamBuilder& b) { LongSst(b, std::string(32767, 'x')); },
             [](BiffStreamBuilder& b) {
               for (uint16_t r = 0; r < 200; ++r) b.Record(0x00FD, test::LabelSstBody(r, 0, 1, 0));
             },
             std::string(255, '@'));
}

TBytes XlsCorners(uint16_t lastCol) {
  return Xls(nullptr, [lastCol](BiffStreamBuilder& b) {
    b.Record(0x0203, test::NumberBody(0, 0, 1, 1));
    b.Record(0x0203, test::NumberBody(65535, lastCol, 1, 2));
  });
}

TBytes Xls5Corners() {
  test::biff5::Book5 book;
  book.Sheets.push_back({test::biff5::Bytes8("Corners"), [](BiffStreamBuilder& b) {
                           b.Record(test::biff5::Id::Number, test::biff5::Number(0, 0, 1, 1));
                           b.Record(test::biff5::Id::Number, test::biff5::Number(65535, 16383, 1, 2));
                         }});
  return testing::TCompoundBuilder().Stream(u"Book", book.Build()).Build().bytes;
}

// ---- the run

void OpenAndSave(benchmark::State& state, const std::string& name, const std::function<TBytes()>& make) {
  TBytes file = make();
  if (const char* dir = std::getenv("KESTROW_BUDGET_DIR"); dir != nullptr && *dir != '\0') {
    const bool xlsx = file.size() > 2 && file[0] == 'P' && file[1] == 'K';
    std::ofstream(std::string(dir) + "/" + name + (xlsx ? ".xlsx" : ".xls"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  double peakKiB = 0, written = 0;
  int outcome = 0;
  for (auto _ : state) {
    bench::ResetPeakMemory();
    outcome = 0;
    {
      auto stream = TMemoryStream_Create(file);
      TXlsFile xls;
      TMemoryStream text;
      try {
        xls.Open(*stream);
        const Encoding utf8 = Encoding::UTF8NoBOM();
        xls.Save(text, TFileFormats::Text, u',', &utf8);
      } catch (const EDazaDudXlsAdapterException& e) {
        outcome = e.ErrorCode;
      }
      written = static_cast<double>(text.Memory().size());
    }
    peakKiB = bench::PeakMemoryKiB();
  }
  state.counters["outcome"] = outcome;
  state.counters["file_kb"] = static_cast<double>(file.size()) / 1024;
  state.counters["text_mb"] = written / (1024 * 1024);
  state.counters["peak_mb"] = peakKiB / 1024;
}

void Case(const char* name, std::function<TBytes()> make) {
  benchmark::RegisterBenchmark(name, [name, make](benchmark::State& state) { OpenAndSave(state, name, make); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const int kRegistered = [] {
  Case("XlsAtFormat", XlsAtFormat);
  Case("XlsxAtFormat", XlsxAtFormat);
  Case("XlsCorners", [] { return XlsCorners(16383); });
  Case("XlsCornersIn256Columns", [] { return XlsCorners(255); });
  Case("Xls5Corners", Xls5Corners);
  Case("XlsxCorners", XlsxCorners);
  Case("XlsxZeros1M", [] { return XlsxZeros(1); });
  Case("XlsxZeros10M", [] { return XlsxZeros(10); });
  Case("XlsxSharedPart", XlsxSharedPart);
  Case("XlsxStatement1Mx10", [] { return XlsxStatement(1000000, 1); });
  Case("XlsxStatement1Mx20", [] { return XlsxStatement(1000000, 2); });
  return 0;
}();

}  // namespace
}  // namespace kestrow
