// Workbooks built to flood the shared-string table: every shared string has
// the same 32-bit FNV-1a hash over its code units (tests/support/
// CollidingTexts.h; the files come from tests/support/HostileWorkbooks.h),
// once as the shared-strings part of an .xlsx and once as the SST record of
// an .xls (BIFF8 in a compound document). A table whose
// hash a file can aim at takes quadratic time on them; the Spread variants
// load as many strings that share nothing, for comparison.
//
// Each file has one sheet whose first cell shows the last string, so the
// open is the one a statement takes.
#include "workbook/text/XlsFile.h"

#include "tests/support/HostileWorkbooks.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// One open of range(0) shared strings (a power of two): an .xlsx or an
// .xls, colliding or spread.
void OpenStrings(benchmark::State& state, bool xlsx, bool colliding) {
  namespace hostile = testing::hostile;
  const auto texts = hostile::FloodTexts(static_cast<int>(std::log2(state.range(0))), colliding);
  const TBytes file = xlsx ? hostile::SharedStringsXlsx(texts) : hostile::SharedStringsXls(texts);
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
