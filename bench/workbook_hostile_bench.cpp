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

}  // namespace
}  // namespace kestrow

// ---- Cells in the order a file chooses ----
// rows x cols numbers written in a hostile order (tests/support/
// HostileWorkbooks.h, CellOrder), opened and exported whole as
// workbook_to_text does; an .xls row holds at most 256 cells. The same
// cells written left to right are opened first, outside the timing: the
// aim is 1.5 times their time and peak, the time scaled by how many more
// cell records the hostile form writes.
#include "platform/Encoding.h"

#include <chrono>

namespace kestrow {
namespace {

int64_t OpenAndExport(const TBytes& file) {
  auto stream = TMemoryStream_Create(file);
  TXlsFile xls;
  xls.Open(*stream);
  TMemoryStream text;
  const Encoding utf8 = Encoding::UTF8NoBOM();
  xls.Save(text, TFileFormats::Text, u',', &utf8);
  return text.Size();
}

// xls: as an .xls (with runs: adjacent cells in MULRK records), else an .xlsx.
void CellOrderForm(benchmark::State& state, hostile::CellOrder order, bool xls, bool runs = false) {
  const auto rows = static_cast<uint32_t>(state.range(0));
  const auto cols = static_cast<uint32_t>(state.range(1));
  const auto repeats = static_cast<uint32_t>(state.range(2));
  const auto build = [&](hostile::CellOrder o) {
    const auto writes = hostile::CellWrites(rows, cols, o, repeats);
    return std::pair(xls ? hostile::CellsXls(writes, runs) : hostile::CellsXlsx(writes), writes.size());
  };
  const auto [plain, plainWrites] = build(hostile::CellOrder::LeftToRight);
  const auto [file, writes] = build(order);

  // The left-to-right form's best of two, against a busy machine.
  int64_t expected = -1;
  double plainSeconds = 0;
  double plainMb = 0;
  for (int run = 0; run < 2; ++run) {
    bench::ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    try {
      expected = OpenAndExport(plain);
    } catch (const Exception& e) {
      state.SkipWithError(ToUtf8(e.Message).c_str());
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    plainSeconds = run == 0 ? seconds : std::min(plainSeconds, seconds);
    plainMb = bench::PeakMemoryKiB() / 1024;
  }

  bench::ResetPeakMemory();
  for (auto _ : state) {
    try {
      if (OpenAndExport(file) != expected) state.SkipWithError("the text differs from the left-to-right form's");
    } catch (const Exception& e) {
      state.SkipWithError(ToUtf8(e.Message).c_str());
    }
  }
  const double scale = static_cast<double>(writes) / static_cast<double>(plainWrites);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = bench::PeakMemoryKiB() / 1024;
  state.counters["ltr_s"] = plainSeconds;
  state.counters["ltr_mb"] = plainMb;
  state.counters["aim_s"] = 1.5 * plainSeconds * scale;
  state.counters["aim_mb"] = 1.5 * plainMb;
}

using hostile::CellOrder;
BENCHMARK_CAPTURE(CellOrderForm, XlsxLeftToRight, CellOrder::LeftToRight, false)->Args({100, 16384, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsxRightToLeft, CellOrder::RightToLeft, false)->Args({100, 16384, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsxColumnPasses, CellOrder::ColumnPasses, false)->Args({100, 16384, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsxScrambled, CellOrder::Scrambled, false)->Args({100, 16384, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsxRepeatedPair, CellOrder::RepeatedPair, false)->Args({1, 16384, 500'000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsLeftToRight, CellOrder::LeftToRight, true)->Args({4096, 256, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsRightToLeft, CellOrder::RightToLeft, true)->Args({4096, 256, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsRunsRightToLeft, CellOrder::RunsRightToLeft, true, true)->Args({4096, 256, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsColumnPasses, CellOrder::ColumnPasses, true)->Args({4096, 256, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsScrambled, CellOrder::Scrambled, true)->Args({4096, 256, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CellOrderForm, XlsRepeatedPair, CellOrder::RepeatedPair, true)->Args({1, 256, 500'000})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow
