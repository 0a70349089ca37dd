// Workbooks built to flood the shared-string table: every shared string has
// the same 32-bit FNV-1a hash over its code units (tests/support/
// CollidingTexts.h), once as the shared-strings part of an .xlsx and once as
// the SST record of an .xls (BIFF8 in a compound document). A table whose
// hash a file can aim at takes quadratic time on them; the Spread variants
// load as many strings that share nothing, for comparison.
//
// Each file has one sheet whose first cell shows the last string, so the
// open is the one a statement takes.
#include "workbook/text/XlsFile.h"

#include "tests/support/CollidingTexts.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// 2^places texts of 4 * places letters: all colliding, or all different in
// their first characters and so spread.
std::vector<std::string> Texts(int places, bool colliding) {
  std::vector<std::string> texts;
  if (colliding) {
    for (const UString& t : testing::CollidingTexts(places)) texts.push_back(ToUtf8(t));
  } else {
    for (uint32_t i = 0; i < (uint32_t{1} << places); ++i) {
      std::string t = "S" + std::to_string(i);
      t.resize(4 * static_cast<size_t>(places), 'x');
      texts.push_back(t);
    }
  }
  return texts;
}

TBytes Xlsx(const std::vector<std::string>& texts) {
  std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                    "spreadsheetml/2006/main\" count=\"" + std::to_string(texts.size()) + "\" uniqueCount=\"" +
                    std::to_string(texts.size()) + "\">";
  for (const std::string& t : texts) sst += "<si><t>" + t + "</t></si>";
  sst += "</sst>";
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string sheet = "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>" +
                            std::to_string(texts.size() - 1) + "</v></c></row></sheetData></worksheet>";
  const std::string workbook = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  testing::TPackageBuilder package;
  package.Part("/xl/workbook.xml", workbook, ct + "sheet.main+xml")
      .Part("/xl/worksheets/sheet1.xml", sheet, ct + "worksheet+xml")
      .Part("/xl/sharedStrings.xml", sst, ct + "sharedStrings+xml")
      .Relationship("", "rId1", testing::kOfficeDocumentType, "xl/workbook.xml")
      .Relationship("/xl/workbook.xml", "rId1", rel + "/worksheet", "worksheets/sheet1.xml")
      .Relationship("/xl/workbook.xml", "rId2", rel + "/sharedStrings", "sharedStrings.xml");
  return package.Build(8);
}

// The SST record and its CONTINUE records; every string of 8-bit
// characters starts in the record that holds it whole.
void Sst(test::BiffStreamBuilder& out, const std::vector<std::string>& texts) {
  constexpr size_t kMaxBody = 8224;
  Body body;
  body.D(static_cast<uint32_t>(texts.size())).D(static_cast<uint32_t>(texts.size()));
  uint16_t id = 0x00FC;
  for (const std::string& t : texts) {
    if (body.b.size() + 3 + t.size() > kMaxBody) {
      out.Record(id, body);
      body = Body();
      id = 0x003C;
    }
    body.W(static_cast<uint16_t>(t.size())).B(0);
    body.b.insert(body.b.end(), t.begin(), t.end());
  }
  out.Record(id, body);
}

TBytes Xls(const std::vector<std::string>& texts) {
  test::BiffStreamBuilder w;
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  Sst(w, texts);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  w.Record(0x00FD, test::LabelSstBody(0, 0, 0, static_cast<uint32_t>(texts.size() - 1)));
  w.Eof();
  return testing::TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// One open of range(0) shared strings (a power of two): an .xlsx or an
// .xls, colliding or spread.
void OpenStrings(benchmark::State& state, bool xlsx, bool colliding) {
  const auto texts = Texts(static_cast<int>(std::log2(state.range(0))), colliding);
  const TBytes file = xlsx ? Xlsx(texts) : Xls(texts);
  auto stream = TMemoryStream_Create(file);
  for (auto _ : state) {
    stream->SetPosition(0);
    TXlsFile xls;
    xls.Open(*stream);
    int32_t xf = 0;
    if (xls.GetCellValueIndexed(1, 1, xf).ToSimpleString().empty()) state.SkipWithError("the cell lost its text");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["strings"] = static_cast<double>(texts.size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void Sizes(benchmark::internal::Benchmark* b) { b->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond); }

}  // namespace

BENCHMARK_CAPTURE(OpenStrings, XlsxColliding, true, true)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsxSpread, true, false)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsColliding, false, true)->Apply(Sizes);
BENCHMARK_CAPTURE(OpenStrings, XlsSpread, false, false)->Apply(Sizes);

}  // namespace kestrow
