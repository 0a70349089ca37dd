// The whole delimited road on a generated statement: reading the file,
// line repair, recognition, the row scan, payees and memos, and the IIF
// bytes. Time and peak memory must grow linearly with the rows.
//
// Peak memory is the process's resident high-water mark (ru_maxrss), so the
// sizes run from small to large and each figure is the peak up to that run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/statement_road.h"
#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// A bank export: account lines, a header, then rows with month-first dates,
// payees inside card-purchase memos, check numbers and signed amounts.
fs::path WriteStatement(int rows) {
  const fs::path path = fs::temp_directory_path() / ("kestrow_road_bench_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(rows) + ".csv");
  std::ofstream out(path, std::ios::binary);
  out << "Account Name:,Everyday Checking\r\nAccount Number:,XXXX1234\r\n\r\n";
  out << "Date,Description,Check Number,Amount,Balance\r\n";
  const char* memos[] = {"DEBIT CARD PURCHASE COFFEE HOUSE", "BILL PAYMENT TO CITY WATER", "PAYROLL ACME CORP",
                         "POS PURCHASE CORNER SHOP 1234", "CHECK", "ATM WITHDRAWAL"};
  double balance = 1000;
  for (int i = 0; i < rows; ++i) {
    const int month = 1 + (i / 28) % 12, day = 1 + i % 28;
    const int kind = i % 6;
    const double amount = kind == 2 ? 2500.0 + i % 100 : -(4.5 + (i % 997) * 0.37);
    balance += amount;
    char line[200];
    std::snprintf(line, sizeof line, "%02d/%02d/2024,%s %d,%s,%.2f,%.2f\r\n", month, day, memos[kind], i % 1000,
                  kind == 4 ? std::to_string(1000 + i % 9000).c_str() : "", amount, balance);
    out << line;
  }
  return path;
}

void Road(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path file = WriteStatement(rows);
  FormatSettings us = FormatSettings::Invariant();
  us.ShortDateFormat = u"M/d/yyyy";
  TStatementOptions options;
  options.Settings = us;
  options.TodayYear = 2025;
  size_t bytes = 0;
  int added = 0;
  for (auto _ : state) {
    {
      TStatementSet set;
      TStatement statement;
      added = LoadStatementFile(file, options, set, statement);
      bytes = IIFFileBytes(set.Transactions, us).size();
    }
  }
  std::error_code ec;
  fs::remove(file, ec);
  if (added != rows) state.SkipWithError("not every row became a transaction");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rows"] = rows;
  state.counters["iif_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(rows);
}

// The road's steps one by one on the same statement, so a change shows in
// the step it speeds up: decoding and line repair, recognition alone, the
// whole parse (recognition, row scan, payees and memos), and the IIF bytes.
enum Stage { kDecode, kRecognise, kParse, kWrite };

void RoadStage(benchmark::State& state) {
  const Stage stage = static_cast<Stage>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const fs::path file = WriteStatement(rows);
  FormatSettings us = FormatSettings::Invariant();
  us.ShortDateFormat = u"M/d/yyyy";
  TStatementOptions options;
  options.Settings = us;
  options.TodayYear = 2025;
  TStatement read;
  ReadStatement(file, options, read);
  for (auto _ : state) {
    state.PauseTiming();
    TStatement statement;
    statement.FileName = read.FileName;
    statement.Lines = read.Lines;
    TStatementSet set;
    if (stage == kWrite) ParseStatement(statement, options, true, set);
    state.ResumeTiming();
    switch (stage) {
      case kDecode: ReadStatement(file, options, statement); break;
      case kRecognise: {
        TParseContext ctx(options.Settings, options.TodayYear);
        InitParseContext(options, ctx);
        DetectCSVConfig(ctx, statement.Lines, TDateHelper::GetDateFormatByIndex(0), statement.Conf);
        break;
      }
      case kParse: ParseStatement(statement, options, true, set); break;
      case kWrite: benchmark::DoNotOptimize(IIFFileBytes(set.Transactions, us).size()); break;
    }
    state.PauseTiming();
    set.Clear();
    statement = TStatement();
    state.ResumeTiming();
  }
  std::error_code ec;
  fs::remove(file, ec);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(RoadStage)
    ->ArgNames({"stage", "rows"})
    ->Args({kDecode, 100000})
    ->Args({kRecognise, 100000})
    ->Args({kParse, 100000})
    ->Args({kWrite, 100000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(Road)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// The million-row figure: run with --benchmark_filter=RoadMillion.
BENCHMARK(Road)->Name("RoadMillion")->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
