// Opening an .xlsx workbook of 100,000 rows by 5 columns held in memory and
// saving its sheet as delimited text, as loading a workbook statement does.
// The parts are deflated, as a spreadsheet program writes them; rows and
// cells carry their r attributes. The package comes in four shapes:
//   repetitive  per row a number amount ("#,##0.00", built-in 4), a date
//               serial (built-in 14), a payee as a shared string out of
//               5,000, an amount with cents and a balance;
//   inline      as streaming writers make them: a header row, then a date
//               ("mm/dd/yyyy"), a mostly distinct memo and a reference as
//               inline strings (t="inlineStr"), an amount and a balance
//               ("#,##0.00"), the formats custom ones;
//   shared      the same cells with shared strings and built-in formats;
//   merchants   shared strings of 30 chains with a store number each
//               (mostly distinct texts) and custom formats.
//
// BareInflateAndScan is the floor of this road: zlib's raw inflate of the
// sheet entry and a scan that only counts tags. OrcusXlsx times the peer
// orcus-xlsx (Debian package liborcus-bin) converting the same file to CSV;
// it is skipped when the program is missing. The figures to watch are
// OpenAndSaveAsText against OrcusXlsx, and OpenOnly against the floor.
// The sheet inflates in a second thread while it is read, so the open's
// time is the time it takes; its CPU column counts both threads.
#include "workbook/text/XlsFile.h"

#include "platform/Files.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include "peak_memory.h"
#include "realistic_texts.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrow {
namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 5;
constexpr int kStrings = 5000;

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

void AppendNumber(std::string& s, double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  s.append(text, r.ptr);
}

enum Shape { kRepetitive, kInline, kShared, kMerchants, kShapes };

// The shared strings in order of first use.
struct TStrings {
  std::unordered_map<std::string, int> index;
  std::vector<std::string> order;
  int uses = 0;
  int Ref(const std::string& text) {
    ++uses;
    const auto [at, added] = index.emplace(text, static_cast<int>(order.size()));
    if (added) order.push_back(text);
    return at->second;
  }
};

std::string SheetXml(Shape shape, TStrings& strings) {
  std::string s = kXmlHead + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                  "\"><dimension ref=\"A1:E" + std::to_string(kRows) +
                  "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                  "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"5\" width=\"12.7109375\" "
                  "customWidth=\"1\"/></cols><sheetData>";
  s.reserve(static_cast<size_t>(kRows) * 200);
  if (shape == kRepetitive) {
    for (int row = 0; row < kRows; ++row) {
      const std::string r = std::to_string(row + 1);
      s += "<row r=\"" + r + "\" spans=\"1:5\">";
      s += "<c r=\"A" + r + "\" s=\"1\"><v>";
      AppendNumber(s, (row % 977) * 13.37 - 4000.125);
      s += "</v></c><c r=\"B" + r + "\" s=\"2\"><v>" + std::to_string(40000 + row / 20) + "</v></c>";
      char payee[32];
      std::snprintf(payee, sizeof payee, "Payee number %05d", row % kStrings);
      s += "<c r=\"C" + r + "\" t=\"s\"><v>" + std::to_string(strings.Ref(payee)) + "</v></c>";
      s += "<c r=\"D" + r + "\" s=\"1\"><v>";
      AppendNumber(s, (row % 100000) / 100.0);
      s += "</v></c><c r=\"E" + r + "\" s=\"1\"><v>";
      AppendNumber(s, row * 1.25);
      s += "</v></c></row>";
    }
  } else {
    // A string cell: inline, as streaming writers store it, or shared.
    auto text = [&](const char* col, const std::string& r, const std::string& value) {
      s += "<c r=\"" + (col + r) + "\"";
      if (shape == kInline) {
        s += " t=\"inlineStr\"><is><t>" + bench::EscapeXml(value) + "</t></is></c>";
      } else {
        s += " t=\"s\"><v>" + std::to_string(strings.Ref(value)) + "</v></c>";
      }
    };
    auto number = [&](const char* col, const std::string& r, int style, double v) {
      s += "<c r=\"" + (col + r) + "\" s=\"" + std::to_string(style) + "\"><v>";
      AppendNumber(s, v);
      s += "</v></c>";
    };
    s += "<row r=\"1\">";
    const char* const header[] = {"Date", "Description", "Reference", "Amount", "Balance"};
    for (int c = 0; c < kColumns; ++c) text(std::string(1, static_cast<char>('A' + c)).c_str(), "1", header[c]);
    s += "</row>";
    bench::TRealisticTexts texts;
    double balance = 15000;
    for (int row = 1; row < kRows; ++row) {
      const std::string r = std::to_string(row + 1);
      const bench::TRowDate date = bench::TRowDate::Of(row, kRows);
      bench::TRealisticTexts::TRow t;
      if (shape == kMerchants) {
        t.Memo = texts.Merchant();
        t.Amount = -texts.Amount(0.5, 900);
      } else {
        t = texts.Row(date.MonthDay());
      }
      balance = std::round((balance + t.Amount) * 100) / 100;
      s += "<row r=\"" + r + "\">";
      number("A", r, 2, date.Serial());
      text("B", r, t.Memo);
      text("C", r, texts.Ident(10 + 2 * texts.Below(4)));
      number("D", r, 1, t.Amount);
      number("E", r, 1, balance);
      s += "</row>";
    }
  }
  s += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
       "footer=\"0.3\"/></worksheet>";
  return s;
}

std::string SharedStringsXml(const TStrings& strings) {
  std::string s = kXmlHead + "<sst xmlns=\"" + kMain + "\" count=\"" + std::to_string(strings.uses) +
                  "\" uniqueCount=\"" + std::to_string(strings.order.size()) + "\">";
  for (const std::string& text : strings.order) s += "<si><t>" + bench::EscapeXml(text) + "</t></si>";
  return s + "</sst>";
}

// Cell formats 1 (amounts) and 2 (dates): built-in 4 and 14, or the custom
// "#,##0.00" and "mm/dd/yyyy" as numbers 165 and 164.
std::string StylesXml(bool custom) {
  const std::string amount = custom ? "165" : "4", date = custom ? "164" : "14";
  return kXmlHead + "<styleSheet xmlns=\"" + kMain + "\">" +
         (custom ? "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"mm/dd/yyyy\"/><numFmt "
                   "numFmtId=\"165\" formatCode=\"#,##0.00\"/></numFmts>"
                 : "") +
         "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
         "<scheme val=\"minor\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/>"
         "<top/><bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
         "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" "
         "fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"" + amount +
         "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"" + date +
         "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
}

std::string WorkbookXml() {
  return kXmlHead + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
         "\"><workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
         "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
         "r:id=\"rId1\"/></sheets><calcPr calcId=\"145621\"/></workbook>";
}

struct TGenerated {
  TBytes file;
  testing::Bytes sheet;  // the sheet entry as stored: raw DEFLATE data
  size_t sheetSize = 0;
};

TGenerated Generate(Shape shape) {
  const std::string types = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  TStrings strings;
  const std::string sheet = SheetXml(shape, strings);
  testing::TPackageBuilder package;
  package.Part("/xl/workbook.xml", WorkbookXml(), ct + "sheet.main+xml")
      .Part("/xl/worksheets/sheet1.xml", sheet, ct + "worksheet+xml")
      .Part("/xl/styles.xml", StylesXml(shape == kInline || shape == kMerchants), ct + "styles+xml")
      .Relationship("", "rId1", testing::kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId1", types + "worksheet", "worksheets/sheet1.xml")
      .Relationship("/xl/workbook.xml", "rId2", types + "styles", "styles.xml");
  if (shape != kInline) {
    package.Part("/xl/sharedStrings.xml", SharedStringsXml(strings), ct + "sharedStrings+xml")
        .Relationship("/xl/workbook.xml", "rId3", types + "sharedStrings", "sharedStrings.xml");
  }
  TGenerated g;
  g.file = package.Build(8);
  g.sheet = testing::DeflateRaw(testing::Text(sheet));
  g.sheetSize = sheet.size();
  return g;
}

// Each shape's package, made on first use.
const TGenerated& Generated(Shape shape) {
  static TGenerated generated[kShapes];
  static bool made[kShapes] = {};
  if (!made[shape]) {
    generated[shape] = Generate(shape);
    made[shape] = true;
  }
  return generated[shape];
}

// FNV-1a of the exported text, small enough to stay exact in a counter:
// the text must not change when the open gets faster.
double TextHash(const TBytes& text) {
  uint32_t h = 2166136261u;
  for (uint8_t b : text) h = (h ^ b) * 16777619u;
  return static_cast<double>(h);
}

void OpenAndSaveAsText(benchmark::State& state, Shape shape) {
  const TGenerated& g = Generated(shape);
  auto file = TMemoryStream_Create(g.file);
  bench::ResetPeakMemory();
  TBytes last;
  for (auto _ : state) {
    file->SetPosition(0);
    TXlsFile xls;
    xls.Open(*file);
    TMemoryStream text;
    xls.Save(text, TFileFormats::Text, u',', nullptr);
    benchmark::DoNotOptimize(text.Memory().data());
    last = text.Memory();
  }
  // The repetitive file and its text, for a look at them or for other programs.
  if (shape == kRepetitive) {
    if (const char* keep = std::getenv("KESTROW_XLSX_BENCH_FILE")) WriteFileAtomic(keep, g.file);
    if (const char* keep = std::getenv("KESTROW_XLSX_BENCH_TEXT")) WriteFileAtomic(keep, last);
  }
  state.counters["peak_rss_kb"] = bench::PeakMemoryKiB();
  state.counters["file_bytes"] = static_cast<double>(g.file.size());
  state.counters["text_bytes"] = static_cast<double>(last.size());
  state.counters["text_hash"] = TextHash(last);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
// Every benchmark below runs on each shape.
#define KESTROW_XLSX_SHAPES(name, ...)                             \
  BENCHMARK_CAPTURE(name, repetitive, kRepetitive)__VA_ARGS__;     \
  BENCHMARK_CAPTURE(name, inline, kInline)__VA_ARGS__;             \
  BENCHMARK_CAPTURE(name, shared, kShared)__VA_ARGS__;             \
  BENCHMARK_CAPTURE(name, merchants, kMerchants)__VA_ARGS__

KESTROW_XLSX_SHAPES(OpenAndSaveAsText, ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond));

// The open alone, for the share of the export in the figure above.
void OpenOnly(benchmark::State& state, Shape shape) {
  const TGenerated& g = Generated(shape);
  auto file = TMemoryStream_Create(g.file);
  for (auto _ : state) {
    file->SetPosition(0);
    TXlsFile xls;
    xls.Open(*file);
    benchmark::DoNotOptimize(xls.Get_RowCount());
  }
}
KESTROW_XLSX_SHAPES(OpenOnly, ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond));

// The least any reader of the sheet must do: inflate it and find its tags.
void BareInflateAndScan(benchmark::State& state, Shape shape) {
  const TGenerated& g = Generated(shape);
  std::vector<uint8_t> out(64 * 1024);
  size_t tags = 0;
  for (auto _ : state) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      state.SkipWithError("inflateInit2");
      break;
    }
    z.next_in = const_cast<Bytef*>(g.sheet.data());
    z.avail_in = static_cast<uInt>(g.sheet.size());
    tags = 0;
    int r = Z_OK;
    while (r == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      r = inflate(&z, Z_NO_FLUSH);
      const size_t got = out.size() - z.avail_out;
      for (size_t i = 0; i < got; ++i) tags += out[i] == '<';
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) {
      state.SkipWithError("inflate");
      break;
    }
    benchmark::DoNotOptimize(tags);
  }
  state.counters["tags"] = static_cast<double>(tags);
  state.counters["sheet_bytes"] = static_cast<double>(g.sheetSize);
}
KESTROW_XLSX_SHAPES(BareInflateAndScan, ->Unit(benchmark::kMillisecond));

// Lines of a text file; -1 when it cannot be read.
long CountLines(const std::filesystem::path& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  long lines = 0;
  char buffer[65536];
  char last = '\n';
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
    last = buffer[n - 1];
  }
  std::fclose(f);
  return lines + (last != '\n' ? 1 : 0);  // the last line may lack its line end
}

// orcus-xlsx reads every cell of the file and writes each sheet as CSV into
// a folder; the time of the whole program run is taken.
void OrcusXlsx(benchmark::State& state, Shape shape) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kestrow_xlsx_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "statement.xlsx";
  const std::filesystem::path out = dir / "out";
  WriteFileAtomic(path, Generated(shape).file);
  const bool present = std::system("command -v orcus-xlsx >/dev/null 2>&1") == 0;
  const std::string command =
      "orcus-xlsx -f csv -o '" + out.string() + "' '" + path.string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (!present) {
      state.SkipWithError("orcus-xlsx is not available (Debian package liborcus-bin)");
      break;
    }
    std::filesystem::remove_all(out);
    const auto start = std::chrono::steady_clock::now();
    // Its exit status says nothing (it is 1 on success too): the CSV must
    // hold every row.
    (void)std::system(command.c_str());
    const auto stop = std::chrono::steady_clock::now();
    const long lines = CountLines(out / "Sheet1.csv");
    if (lines != kRows) {
      state.SkipWithError("orcus-xlsx did not write the sheet's rows");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  std::filesystem::remove_all(dir);
}
KESTROW_XLSX_SHAPES(OrcusXlsx, ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond));

}  // namespace
}  // namespace kestrow
