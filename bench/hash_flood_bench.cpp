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

void Put16(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
void Record(TBytes& out, uint16_t id, const TBytes& body) {
  Put16(out, id);
  Put16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// The SST record and its CONTINUE records; every string of 8-bit
// characters starts in the record that holds it whole.
void Sst(TBytes& out, const std::vector<std::string>& texts) {
  constexpr size_t kMaxBody = 8224;
  TBytes body;
  Put32(body, static_cast<uint32_t>(texts.size()));
  Put32(body, static_cast<uint32_t>(texts.size()));
  uint16_t id = 0x00FC;
  for (const std::string& t : texts) {
    if (body.size() + 3 + t.size() > kMaxBody) {
      Record(out, id, body);
      body.clear();
      id = 0x003C;
    }
    Put16(body, static_cast<uint16_t>(t.size()));
    body.push_back(0);
    body.insert(body.end(), t.begin(), t.end());
  }
  Record(out, id, body);
}

TBytes Xls(const std::vector<std::string>& texts) {
  TBytes w;
  TBytes bof = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
  Record(w, 0x0809, bof);
  const size_t sheetAt = w.size() + 4;
  Record(w, 0x0085, {0, 0, 0, 0, 0, 0, 6, 0, 'S', 'h', 'e', 'e', 't', '1'});
  Sst(w, texts);
  Record(w, 0x000A, {});
  const uint32_t sheetStart = static_cast<uint32_t>(w.size());
  for (int i = 0; i < 4; ++i) w[sheetAt + i] = static_cast<uint8_t>(sheetStart >> (8 * i));
  bof[2] = 0x10;
  Record(w, 0x0809, bof);
  TBytes label;
  for (uint16_t v : {0, 0, 0}) Put16(label, v);
  Put32(label, static_cast<uint32_t>(texts.size() - 1));
  Record(w, 0x00FD, label);  // LABELSST
  Record(w, 0x000A, {});
  return testing::TCompoundBuilder().Stream(u"Workbook", w).Build().bytes;
}

void Open(benchmark::State& state, const TBytes& file, size_t strings) {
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
  state.counters["strings"] = static_cast<double>(strings);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

int Places(const benchmark::State& state) { return static_cast<int>(std::log2(state.range(0))); }

void XlsxColliding(benchmark::State& state) {
  const auto texts = Texts(Places(state), true);
  Open(state, Xlsx(texts), texts.size());
}
void XlsxSpread(benchmark::State& state) {
  const auto texts = Texts(Places(state), false);
  Open(state, Xlsx(texts), texts.size());
}
void XlsColliding(benchmark::State& state) {
  const auto texts = Texts(Places(state), true);
  Open(state, Xls(texts), texts.size());
}
void XlsSpread(benchmark::State& state) {
  const auto texts = Texts(Places(state), false);
  Open(state, Xls(texts), texts.size());
}

}  // namespace

BENCHMARK(XlsxColliding)->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsxSpread)->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsColliding)->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsSpread)->RangeMultiplier(2)->Range(16384, 65536)->Unit(benchmark::kMillisecond);

}  // namespace kestrow
