// The whole delimited road on a generated statement: reading the file,
// line repair, recognition, the row scan, payees and memos, and the IIF
// bytes. Time and peak memory must grow linearly with the rows.
//
// Peak memory is the process's resident high-water mark, reset before each
// benchmark where the system allows it (see peak_memory.h).
//
// The statement comes in three shapes: the repetitive one (six memo texts
// times 1,000 numbers over one year) and two shaped like real exports, whose
// memos are mostly distinct and whose dates run over six years: a bank's
// Date,Description,Debit,Credit,Balance, and an export quoting every field,
// with ISO dates, commas inside the descriptions and a reference column.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/statement_road.h"
#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "peak_memory.h"
#include "realistic_texts.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

enum Shape { kRepetitive, kBank, kQuoted };

// A bank export: account lines, a header, then rows with month-first dates,
// payees inside card-purchase memos, check numbers and signed amounts.
void WriteRepetitive(std::ofstream& out, int rows) {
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
}

// Realistic rows: a bank's debit and credit columns, or every field quoted
// with ISO dates, "MERCHANT, CITY ST" descriptions and a reference.
void WriteRealistic(std::ofstream& out, int rows, Shape shape) {
  bench::TRealisticTexts texts;
  out << (shape == kBank ? "Date,Description,Debit,Credit,Balance\r\n"
                         : "\"Posting Date\",\"Description\",\"Reference\",\"Amount\",\"Balance\"\r\n");
  double balance = 15000;
  std::string line;
  char number[64];
  for (int i = 0; i < rows; ++i) {
    const bench::TRowDate date = bench::TRowDate::Of(i, rows);
    bench::TRealisticTexts::TRow row = texts.Row(date.MonthDay());
    balance += row.Amount;
    if (shape == kBank) {
      std::snprintf(number, sizeof number, "%02d/%02d/%d,", date.Month, date.Day, date.Year);
      line = number + (row.Check.empty() ? row.Memo : "CHECK # " + row.Check) + ",";
      std::snprintf(number, sizeof number, row.Amount < 0 ? "%.2f,,%.2f\r\n" : ",%.2f,%.2f\r\n", std::fabs(row.Amount),
                    balance);
      line += number;
    } else {
      std::snprintf(number, sizeof number, "\"%d-%02d-%02d\",\"", date.Year, date.Month, date.Day);
      line = number;
      const size_t space = row.Memo.rfind(' ');
      if (space != std::string::npos && i % 3 != 0) row.Memo.insert(space, ",");
      line += row.Memo + "\",\"" + (row.Check.empty() ? texts.Ident(12) : row.Check);
      std::snprintf(number, sizeof number, "\",\"%.2f\",\"%.2f\"\r\n", row.Amount, balance);
      line += number;
    }
    out << line;
  }
}

fs::path WriteStatement(int rows, Shape shape = kRepetitive) {
  const fs::path path = fs::temp_directory_path() / ("kestrow_road_bench_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(shape) + "_" + std::to_string(rows) + ".csv");
  std::ofstream out(path, std::ios::binary);
  if (shape == kRepetitive) {
    WriteRepetitive(out, rows);
  } else {
    WriteRealistic(out, rows, shape);
  }
  return path;
}

TStatementOptions Options(Shape shape) {
  FormatSettings us = FormatSettings::Invariant();
  us.ShortDateFormat = u"M/d/yyyy";
  TStatementOptions options;
  options.Settings = us;
  options.TodayYear = 2025;
  if (shape == kQuoted) options.DateOrderIndex = 2;  // year first
  return options;
}

void RoadOf(benchmark::State& state, Shape shape) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path file = WriteStatement(rows, shape);
  const TStatementOptions options = Options(shape);
  const FormatSettings& us = options.Settings;
  bench::ResetPeakMemory();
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
  const auto file_bytes = fs::file_size(file, ec);
  fs::remove(file, ec);
  if (added != rows) state.SkipWithError("not every row became a transaction");
  state.counters["rows"] = rows;
  state.counters["file_bytes"] = static_cast<double>(file_bytes);
  state.counters["iif_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_kb"] = bench::PeakMemoryKiB();
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(rows);
}

// The road's steps one by one on the same statement, so a change shows in
// the step it speeds up: decoding and line repair, recognition alone, the
// whole parse (recognition, row scan, payees and memos), and the IIF bytes.
enum Stage { kDecode, kRecognise, kParse, kWrite };

void RoadStageOf(benchmark::State& state, Shape shape) {
  const Stage stage = static_cast<Stage>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const fs::path file = WriteStatement(rows, shape);
  const TStatementOptions options = Options(shape);
  const FormatSettings& us = options.Settings;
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

void Road(benchmark::State& state) { RoadOf(state, kRepetitive); }
void RoadStage(benchmark::State& state) { RoadStageOf(state, kRepetitive); }

void EveryStage(benchmark::internal::Benchmark* b) {
  b->ArgNames({"stage", "rows"})->Unit(benchmark::kMillisecond);
  for (Stage stage : {kDecode, kRecognise, kParse, kWrite}) b->Args({stage, 100000});
}

BENCHMARK(RoadStage)->Apply(EveryStage);
BENCHMARK_CAPTURE(RoadStageOf, bank, kBank)->Apply(EveryStage);
BENCHMARK_CAPTURE(RoadStageOf, quoted, kQuoted)->Apply(EveryStage);

BENCHMARK(Road)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(RoadOf, bank, kBank)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoadOf, quoted, kQuoted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The million-row figures: run with --benchmark_filter=Million.
BENCHMARK(Road)->Name("RoadMillion")->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoadOf, bank, kBank)
    ->Name("RoadMillion/bank")
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
