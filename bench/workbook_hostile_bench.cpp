// Files built to cost a reader far more than their size (tests/support/
// HostileWorkbooks.h): compound documents whose entries claim sizes their
// sectors do not hold, packages whose parts repeat one small element
// millions of times, shared strings that all share one hash, and a
// statement line of millions of commas. Each is opened once per iteration
// the way a statement is (open, then the first cell of the active sheet);
// an open that ends in an error is a result as good as a load. Each must
// end within 2 s and under 512 MB; the counters give its file size, its
// peak memory and how it ended.
#include "conversion/statement_road.h"
#include "platform/FormatSettings.h"
#include "workbook/text/XlsFile.h"

#include "bench/peak_memory.h"
#include "tests/support/HostileWorkbooks.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

void Open(benchmark::State& state, const TBytes& file) {
  auto stream = TMemoryStream_Create(file);
  bench::ResetPeakMemory();
  bool failed = false;
  for (auto _ : state) {
    stream->SetPosition(0);
    try {
      TXlsFile xls;
      xls.Open(*stream);
      int32_t xf = 0;
      benchmark::DoNotOptimize(xls.GetCellValueIndexed(1, 1, xf));
    } catch (const Exception& e) {
      failed = true;
      if (e.Message.size() > 4096) state.SkipWithError("the error quotes too much of the file");
    }
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = bench::PeakMemoryKiB() / 1024;
  state.counters["failed"] = failed ? 1 : 0;
}

void ClaimedAgileInfo(benchmark::State& state) { Open(state, hostile::ClaimedAgileInfo(0xFFFFFFF0)); }
void ClaimedStandardHeader(benchmark::State& state) { Open(state, hostile::ClaimedStandardHeader(0xC0000000, 0xFFFFFFF0)); }
void FontFlood(benchmark::State& state) { Open(state, hostile::FontFlood(static_cast<size_t>(state.range(0)))); }
void RelationshipFlood(benchmark::State& state) {
  Open(state, hostile::RelationshipFlood(static_cast<size_t>(state.range(0))));
}
void SharedRunFlood(benchmark::State& state) { Open(state, hostile::RunFlood(static_cast<size_t>(state.range(0)), false)); }
void InlineRunFlood(benchmark::State& state) { Open(state, hostile::RunFlood(static_cast<size_t>(state.range(0)), true)); }
void EmptyItemFlood(benchmark::State& state) { Open(state, hostile::EmptyItemFlood(static_cast<size_t>(state.range(0)))); }
void LongValue(benchmark::State& state) { Open(state, hostile::LongValue(static_cast<size_t>(state.range(0)))); }
// A sheet whose data is followed by range(0) MiB of piece repeated: past the
// package's unpacking allowance the open fails before inflating the part;
// just under it, the whole part is walked.
void FilledSheet(benchmark::State& state, const std::string& piece) {
  Open(state, hostile::FilledSheet(static_cast<size_t>(state.range(0)), piece));
}
void ManySheets(benchmark::State& state, bool xlsx) {
  const auto count = static_cast<size_t>(state.range(0));
  Open(state, xlsx ? hostile::ManySheetsXlsx(count) : hostile::ManySheetsXls(count));
}
void ManyContinues(benchmark::State& state, bool empty) {
  Open(state, hostile::ManyContinues(static_cast<size_t>(state.range(0)), empty));
}
void SharedSheetData(benchmark::State& state) {
  Open(state, hostile::SharedSheetData(static_cast<size_t>(state.range(0)), 10'000'000));
}
void LongSharedString(benchmark::State& state) {
  Open(state, hostile::LongSharedString(static_cast<size_t>(state.range(0))));
}
void CollidingStrings(benchmark::State& state, bool xlsx) {
  const auto texts = hostile::FloodTexts(16, true);
  Open(state, xlsx ? hostile::SharedStringsXlsx(texts) : hostile::SharedStringsXls(texts));
}

void CommaLine(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("kestrow_commas_" + std::to_string(::getpid()) + ".csv");
  {
    std::ofstream out(file, std::ios::binary);
    out << hostile::CommaLine(static_cast<size_t>(state.range(0)));
  }
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  bench::ResetPeakMemory();
  bool failed = false;
  for (auto _ : state) {
    try {
      TStatementSet set;
      TStatement statement;
      LoadStatementFile(file, options, set, statement);
      benchmark::DoNotOptimize(IIFFileBytes(set.Transactions, options.Settings).size());
    } catch (const Exception&) {
      failed = true;
    }
  }
  std::error_code ec;
  fs::remove(file, ec);
  state.counters["file_bytes"] = static_cast<double>(state.range(0));
  state.counters["peak_mb"] = bench::PeakMemoryKiB() / 1024;
  state.counters["failed"] = failed ? 1 : 0;
}

BENCHMARK(ClaimedAgileInfo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ClaimedStandardHeader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FontFlood)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RelationshipFlood)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SharedRunFlood)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(InlineRunFlood)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmptyItemFlood)->Arg(20'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LongValue)->Arg(50'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(FilledSheet, Blanks, std::string(" "))->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(FilledSheet, Comments, std::string("<!-- x -->"))->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(FilledSheet, EmptyRows, std::string("<row/>"))->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(FilledSheet, EmptyCells, std::string("<c/>"))->Arg(1000)->Arg(125)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ManySheets, Xls, false)->Arg(60'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ManySheets, Xlsx, true)->Arg(60'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ManyContinues, Empty, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ManyContinues, OneStringEach, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LongSharedString)->Arg(60'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SharedSheetData)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CollidingStrings, Xlsx, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CollidingStrings, Xls, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CommaLine)->Arg(4'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Namespace declarations in scope (aims: 1 s each, under 512 MB) ----
// One prefix declared 65,000 times on the worksheet root and on
// <sheetData> (refused as soon as the root is read), 65,000 distinct
// prefixes on the root, then rows of one inline string; a statement under
// the same declarations, opened and taken down the whole road to IIF bytes;
// children of the root, and of cells, in a namespace of a million
// characters.

void Aims(benchmark::State& state, double seconds, double megabytes) {
  state.counters["aim_s"] = seconds;
  state.counters["aim_mb"] = megabytes;
}

void DeclaredRows(benchmark::State& state, bool distinct, bool both) {
  Open(state, hostile::DeclaredRows(65'000, distinct, both, static_cast<size_t>(state.range(0))));
  Aims(state, 1, 512);
}

void DeclaredStatement(benchmark::State& state, bool distinct, bool both) {
  Open(state, hostile::DeclaredStatement(65'000, distinct, both, static_cast<size_t>(state.range(0))));
  Aims(state, 1, 512);
}

// The statement as statement_to_iif takes it: loaded from its file, then
// written as IIF.
void DeclaredStatementRoad(benchmark::State& state, bool distinct, bool both) {
  namespace fs = std::filesystem;
  const TBytes bytes = hostile::DeclaredStatement(65'000, distinct, both, static_cast<size_t>(state.range(0)));
  const fs::path file = fs::temp_directory_path() / ("kestrow_declared_" + std::to_string(::getpid()) + ".xlsx");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  bench::ResetPeakMemory();
  bool failed = false;
  int added = 0;
  for (auto _ : state) {
    try {
      TStatementSet set;
      TStatement statement;
      added = LoadStatementFile(file, options, set, statement);
      benchmark::DoNotOptimize(IIFFileBytes(set.Transactions, options.Settings).size());
    } catch (const Exception&) {
      failed = true;
    }
  }
  std::error_code ec;
  fs::remove(file, ec);
  if (!failed && added != state.range(0)) state.SkipWithError("not every row became a transaction");
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["peak_mb"] = bench::PeakMemoryKiB() / 1024;
  state.counters["failed"] = failed ? 1 : 0;
  Aims(state, 1, 512);
}

void LongNamespaceElements(benchmark::State& state) {
  Open(state, hostile::LongNamespaceElements(1 << 20, static_cast<size_t>(state.range(0))));
  Aims(state, 1, 512);
}

BENCHMARK_CAPTURE(DeclaredRows, OnePrefixRepeated, false, true)
    ->Arg(100'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredRows, DistinctPrefixes, true, false)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredRows, DistinctPrefixesTwice, true, true)
    ->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredStatement, OnePrefixRepeated, false, true)
    ->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredStatement, DistinctPrefixes, true, false)
    ->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredStatementRoad, OnePrefixRepeated, false, true)
    ->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DeclaredStatementRoad, DistinctPrefixes, true, false)
    ->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);
void LongNamespaceCells(benchmark::State& state) {
  Open(state, hostile::LongNamespaceCells(1 << 20, static_cast<size_t>(state.range(0))));
  Aims(state, 1, 512);
}

BENCHMARK(LongNamespaceElements)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LongNamespaceCells)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow
