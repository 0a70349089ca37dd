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
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "workbook/text/XlsFile.h"

#include "bench/peak_memory.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/HostileWorkbooks.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// Each benchmark's work runs in a child process of its own (PeakOfChild),
// so that its peak memory is its own.
void Open(benchmark::State& state, const TBytes& file) {
  auto stream = TMemoryStream_Create(file);
  struct Outcome {
    bool Failed = false;
    bool LongError = false;
  } outcome;
  double peakKiB = 0;
  for (auto _ : state) {
    peakKiB = bench::PeakOfChild(
        [&] {
          Outcome made;
          try {
            TXlsFile xls;
            xls.Open(*stream);
            int32_t xf = 0;
            benchmark::DoNotOptimize(xls.GetCellValueIndexed(1, 1, xf));
          } catch (const Exception& e) {
            made.Failed = true;
            made.LongError = e.Message.size() > 4096;
          }
          return made;
        },
        outcome);
  }
  if (peakKiB < 0) state.SkipWithError("the child process died");
  if (outcome.LongError) state.SkipWithError("the error quotes too much of the file");
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = peakKiB / 1024;
  state.counters["failed"] = outcome.Failed ? 1 : 0;
}

// Counts the bytes written instead of keeping them, as the converter
// streams its output to a file.
class TCountingSink final : public ByteSink {
 public:
  void Write(const uint8_t*, size_t size) override { Bytes += size; }
  size_t Bytes = 0;
};

// Opens the workbook in stream and exports its active sheet as
// workbook_to_text does, the text counted into sink and dropped.
void ExportText(TStream& stream, TCountingSink& sink) {
  TXlsFile xls;
  xls.Open(stream);
  TSinkStream text(sink);
  const Encoding utf8 = Encoding::UTF8NoBOM();
  xls.Save(text, TFileFormats::Text, u',', &utf8);
}

// How a statement's conversion ended: refused, or its rows and IIF bytes.
struct TConverted {
  bool Failed = false;
  int Rows = 0;
  size_t IifBytes = 0;
};

// A statement's bytes as a file of its own while the benchmark runs.
class TStatementFile {
 public:
  TStatementFile(std::string bytes, const std::string& extension)
      : FPath(std::filesystem::temp_directory_path() / ("kestrow_hostile_" + std::to_string(::getpid()) + extension)),
        FBytes(bytes.size()) {
    std::ofstream out(FPath, std::ios::binary);
    out << bytes;
  }
  ~TStatementFile() {
    std::error_code ec;
    std::filesystem::remove(FPath, ec);
  }
  TStatementFile(const TStatementFile&) = delete;
  TStatementFile& operator=(const TStatementFile&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  size_t Bytes() const { return FBytes; }

 private:
  std::filesystem::path FPath;
  size_t FBytes;
};

// Converts a statement file as statement_to_iif does, in a child process
// (PeakOfChild): loaded in one pass that gives its lines back, then written
// as IIF bytes, streamed. Gives its peak memory in KiB (-1 when the child
// died), its wall time and its processor time over all threads.
double ConvertInChild(const std::filesystem::path& file, TConverted& outcome, double& seconds, double& cpuSeconds) {
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  options.KeepLines = false;
  const auto start = std::chrono::steady_clock::now();
  const double peakKiB = bench::PeakOfChild(
      [&] {
        TConverted made;
        try {
          TStatementSet set;
          TStatement statement;
          made.Rows = LoadStatementFile(file, options, set, statement);
          TCountingSink sink;
          WriteIIF(sink, set.Transactions, options.Settings);
          made.IifBytes = sink.Bytes;
        } catch (const Exception&) {
          made.Failed = true;
        }
        return made;
      },
      outcome, &cpuSeconds);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return peakKiB;
}

// The benchmark of one statement file of these bytes. Counters: its size,
// peak memory, rows and IIF bytes, and whether it was refused. Gives the
// rows that became transactions, -1 when it was refused.
int ConvertStatementFile(benchmark::State& state, std::string bytes, const std::string& extension) {
  const TStatementFile file(std::move(bytes), extension);
  TConverted outcome;
  double peakKiB = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  for (auto _ : state) peakKiB = ConvertInChild(file.Path(), outcome, seconds, cpuSeconds);
  if (peakKiB < 0) state.SkipWithError("the child process died");
  state.counters["file_bytes"] = static_cast<double>(file.Bytes());
  state.counters["peak_mb"] = peakKiB / 1024;
  state.counters["cpu_s"] = cpuSeconds;
  state.counters["rows"] = outcome.Rows;
  state.counters["iif_bytes"] = static_cast<double>(outcome.IifBytes);
  state.counters["failed"] = outcome.Failed ? 1 : 0;
  return outcome.Failed ? -1 : outcome.Rows;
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
  ConvertStatementFile(state, hostile::CommaLine(static_cast<size_t>(state.range(0))), ".csv");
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

// ---- Formats that multiply what a cell shows ----
// Each file is opened and its active sheet exported as text (as
// workbook_to_text does, the text counted and dropped as it is made); the
// export either writes the text whole or refuses it with XlsErr 0x64.
// Counters: aim_s and aim_mb beside the time and peak_mb, the text written
// (text_mb) and the outcome (0 written, else the error code). With
// KESTROW_BUDGET_DIR set each file is also written there, for whole-process
// runs of workbook_to_text.

void OpenAndExport(benchmark::State& state, const std::string& name, const TBytes& file, double aimSeconds,
                   double aimMegabytes) {
  if (const char* dir = std::getenv("KESTROW_BUDGET_DIR"); dir != nullptr && *dir != '\0') {
    const bool xlsx = file.size() > 2 && file[0] == 'P' && file[1] == 'K';
    std::string file_name = name;
    std::replace(file_name.begin(), file_name.end(), '/', '_');
    std::ofstream(std::string(dir) + "/" + file_name + (xlsx ? ".xlsx" : ".xls"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  auto stream = TMemoryStream_Create(file);
  struct Outcome {
    int Code = 0;
    size_t Written = 0;
  } outcome;
  double peakKiB = 0;
  for (auto _ : state) {
    peakKiB = bench::PeakOfChild(
        [&] {
          Outcome made;
          TCountingSink sink;
          try {
            ExportText(*stream, sink);
          } catch (const EDazaDudXlsAdapterException& e) {
            made.Code = e.ErrorCode;
          }
          made.Written = sink.Bytes;
          return made;
        },
        outcome);
  }
  if (peakKiB < 0) state.SkipWithError("the child process died");
  const int outcomeCode = outcome.Code;
  const size_t written = outcome.Written;
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = peakKiB / 1024;
  state.counters["aim_s"] = aimSeconds;
  state.counters["aim_mb"] = aimMegabytes;
  state.counters["text_mb"] = static_cast<double>(written) / (1024 * 1024);
  state.counters["outcome"] = outcomeCode;
}

// A format's case: the file and its aim.
void FormatCase(const std::string& name, std::function<TBytes()> make, double aimSeconds = 1, double aimMegabytes = 128) {
  benchmark::RegisterBenchmark(("MultiplyingFormat/" + name).c_str(),
                               [name, make, aimSeconds, aimMegabytes](benchmark::State& state) {
                                 OpenAndExport(state, name, make(), aimSeconds, aimMegabytes);
                               })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// 20,000 rows of 10 numbers shown through a format of 255 characters or
// so (the most a package's format may hold) that repeats one thing.
TBytes NumbersThrough(const std::string& format, const std::string& value) {
  return hostile::FormattedXlsx(format, 20000, 10, "><v>" + value + "</v>");
}

const int kMultiplyingFormats = [] {
  // A 1,000,000-character string shown 255 times: refused before the
  // field is made.
  FormatCase("AtTimes255/1cell", [] { return hostile::RepeatedTextXlsx(1'000'000, 1, std::string(255, '@')); });
  FormatCase("AtTimes255/8cells", [] { return hostile::RepeatedTextXlsx(1'000'000, 8, std::string(255, '@')); });
  // The longest string an .xls holds, 65,535 characters, shown 8,000 times
  // by a FORMAT record of 8,000 "@" (524 million characters): refused.
  FormatCase("XlsAtTimes8000/8cells", [] { return hostile::RepeatedTextXls(65535, 8, std::string(8000, '@')); });
  // Within the budget: 16 copies of 1,000,000 characters, written whole.
  FormatCase("AtTimes16Fits/1cell", [] { return hostile::RepeatedTextXlsx(1'000'000, 1, std::string(16, '@')); });
  // Quotes in the text and the literals: each copy's quotes are doubled.
  FormatCase("QuotedAtTimes200/1cell", [] {
    return hostile::FormattedXlsx("\"\"\"\"" + std::string(200, '@'), 1, 1, " t=\"s\"><v>0</v>",
                                  {std::string(1'000'000, 'a') + "&quot;"});
  });
  // Numbers: what a format repeats is bounded by its own length.
  FormatCase("Zeros255/1e308", [] { return NumbersThrough(std::string(255, '0'), "1e308"); });
  FormatCase("Padding127/1e308", [] { return NumbersThrough("#,##0" + hostile::Repeat("_x", 125), "1e308"); });
  FormatCase("Fill127/1e308", [] { return NumbersThrough("0" + hostile::Repeat("*x", 127), "1e308"); });
  FormatCase("Escaped127", [] { return NumbersThrough("0" + hostile::Repeat("\\q", 127), "1"); });
  FormatCase("QuotedLiteral252", [] { return NumbersThrough("0\"" + std::string(252, 'q') + "\"", "1"); });
  FormatCase("Exponent100Decimals/1e308", [] { return NumbersThrough("0." + std::string(100, '0') + "E+00", "1e308"); });
  FormatCase("Fraction120Digits", [] { return NumbersThrough("# " + std::string(120, '?') + "/" + std::string(120, '?'), "123456.789"); });
  FormatCase("DayNames63", [] { return NumbersThrough(hostile::Repeat("dddd", 63), "45000"); });
  FormatCase("MonthNames63", [] { return NumbersThrough(hostile::Repeat("mmmm", 63), "45000"); });
  FormatCase("ElapsedHours85/9999-12-31", [] { return NumbersThrough(hostile::Repeat("[h]", 85), "2958465"); });
  FormatCase("General36", [] { return NumbersThrough(hostile::Repeat("General", 36), "1.23456789012345e-300"); });
  FormatCase("EmptyBrackets85", [] { return NumbersThrough(hostile::Repeat("[x]", 85), "1"); });
  // An .xls FORMAT record holds some 8,200 characters: 100,000 numbers
  // through 8,000 placeholders, padding or literals.
  FormatCase("Xls/Hashes8000/zeros", [] { return hostile::NumbersXls(std::string(8000, '#'), 10000, 10, 0); });
  FormatCase("Xls/Zeros8000/1e308", [] { return hostile::NumbersXls(std::string(8000, '0'), 10000, 10, 1e308); });
  FormatCase("Xls/Padding4000/1e308", [] { return hostile::NumbersXls("#,##0" + hostile::Repeat("_x", 4000), 10000, 10, 1e308); });
  FormatCase("Xls/EmptyBrackets2700", [] { return hostile::NumbersXls(hostile::Repeat("[x]", 2700), 10000, 10, 1); });
  FormatCase("Xls/GroupedHashes8000/1", [] { return hostile::NumbersXls("#,##" + std::string(8000, '#'), 10000, 10, 1); });
  return 0;
}();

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
  const TBytes bytes = hostile::DeclaredStatement(65'000, distinct, both, static_cast<size_t>(state.range(0)));
  const int rows = ConvertStatementFile(state, std::string(bytes.begin(), bytes.end()), ".xlsx");
  if (rows >= 0 && rows != state.range(0)) state.SkipWithError("not every row became a transaction");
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

// ---- Cells in the order a file chooses ----
// rows x cols numbers written in a hostile order (tests/support/
// HostileWorkbooks.h, CellOrder), opened and exported whole as
// workbook_to_text does; an .xls row holds at most 256 cells. The same
// cells written left to right are opened first, outside the timing: the
// aim is 1.5 times their time and peak, the time scaled by how many more
// cell records the hostile form writes.
namespace kestrow {
namespace {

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

  // Each open in a child process, for its own peak: the exported text's
  // size (-1 when the open failed), its time and its peak.
  const auto openOnce = [](const TBytes& bytes, double& seconds, double& mb) {
    int64_t size = -1;
    const auto start = std::chrono::steady_clock::now();
    const double peakKiB = bench::PeakOfChild(
        [&] {
          try {
            TCountingSink sink;
            ExportText(*TMemoryStream_Create(bytes), sink);
            return static_cast<int64_t>(sink.Bytes);
          } catch (const Exception&) {
            return int64_t{-1};
          }
        },
        size);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mb = peakKiB / 1024;
    return peakKiB < 0 ? int64_t{-1} : size;
  };
  // The left-to-right form's best of two, against a busy machine.
  int64_t expected = -1;
  double plainSeconds = 0;
  double plainMb = 0;
  for (int run = 0; run < 2; ++run) {
    double seconds = 0;
    expected = openOnce(plain, seconds, plainMb);
    plainSeconds = run == 0 ? seconds : std::min(plainSeconds, seconds);
  }
  if (expected < 0) {
    state.SkipWithError("the left-to-right form cannot be opened");
    return;
  }

  double peakMb = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (openOnce(file, seconds, peakMb) != expected) state.SkipWithError("the text differs from the left-to-right form's");
  }
  const double scale = static_cast<double>(writes) / static_cast<double>(plainWrites);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = peakMb;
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

// ------------------------------------------------------------------ one long statement line
namespace kestrow {
namespace {

namespace hostile = testing::hostile;

enum class LineEncoding { Ansi, Utf8, Utf16 };

// The statement's text in the encoding, with a byte-order mark for the two
// Unicode ones.
std::string Encoded(const std::string& utf8, LineEncoding encoding) {
  if (encoding == LineEncoding::Ansi) return utf8;
  if (encoding == LineEncoding::Utf8) return "\xEF\xBB\xBF" + utf8;
  const UString text = FromUtf8(utf8);
  std::string out = "\xFF\xFE";
  out.reserve(2 + 2 * text.size());
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A statement as a text: written to a file and converted; aimSeconds and
// aimFileTimes are the time and the peak memory (times the file) the form
// is to stay within, 0 for none.
void ConvertStatementText(benchmark::State& state, std::string text, double aimSeconds, double aimFileTimes) {
  const double mb = static_cast<double>(text.size()) / (1024 * 1024);
  ConvertStatementFile(state, std::move(text), ".csv");
  state.counters["aim_s"] = aimSeconds;
  state.counters["aim_mb"] = aimFileTimes * mb;
}

void OrdinaryStatementRows(benchmark::State& state) {
  ConvertStatementText(state, hostile::OrdinaryRows(static_cast<size_t>(state.range(0))), 0, 0);
}

void LongStatementLine(benchmark::State& state, hostile::LongLineForm form, LineEncoding encoding) {
  // Beyond 8 bits in UTF-8, so that the line is held wide.
  const std::string piece = encoding == LineEncoding::Utf8 ? "CAF\xC3\x89 \xE2\x82\xAC 12 " : "ABCDEFGHIJ ";
  // The aim: twice the time of as many bytes in ordinary rows, converted
  // here first, and four times the file in memory. Ordinary rows are shared
  // among threads and one line is not, so their processor times (cpu_s,
  // ordinary_cpu_s) compare the work itself.
  TConverted ordinary;
  double ordinarySeconds = 0;
  double ordinaryCpuSeconds = 0;
  {
    const TStatementFile rows(hostile::OrdinaryRows(static_cast<size_t>(state.range(0))), ".csv");
    ConvertInChild(rows.Path(), ordinary, ordinarySeconds, ordinaryCpuSeconds);
  }
  state.counters["ordinary_s"] = ordinarySeconds;
  state.counters["ordinary_cpu_s"] = ordinaryCpuSeconds;
  // Made in steps, so that no copy of the text stays behind while it converts.
  std::string text = hostile::LongLine(form, static_cast<size_t>(state.range(0)), piece);
  if (encoding != LineEncoding::Ansi) text = Encoded(text, encoding);
  ConvertStatementText(state, std::move(text), 2 * ordinarySeconds, 4);
}

constexpr int64_t kLongLine = 25 * 1024 * 1024;
using LF = hostile::LongLineForm;

BENCHMARK(OrdinaryStatementRows)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Plain, LF::Plain, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Quoted, LF::Quoted, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, DoubledQuotes, LF::DoubledQuotes, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, BrokenOverLines, LF::BrokenOverLines, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Separators, LF::Separators, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Amount, LF::Amount, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Date, LF::Date, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Header, LF::Header, LineEncoding::Ansi)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Utf16, LF::Plain, LineEncoding::Utf16)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongStatementLine, Utf8Wide, LF::Plain, LineEncoding::Utf8)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ------------------------------------------------------------------ one long memo
// A statement whose one memo is as long as a whole statement (tests/support/
// HostileMemos.h): letters beyond ASCII, with the page's punctuation and
// no-break spaces, random words, one unbroken word; plain, quoted with
// doubled quotes or the statement's only row; in Windows-1252, UTF-8 or
// UTF-16. The aim, as for the long lines above: twice the time of as many
// bytes of ordinary rows converted in the same run, and four times the file.
namespace kestrow {
namespace {

namespace hostile = testing::hostile;

void LongMemoForm(benchmark::State& state, hostile::MemoWords words, hostile::MemoShape shape,
                  hostile::MemoEncoding encoding) {
  const auto length = static_cast<size_t>(state.range(0));
  TConverted ordinary;
  double ordinarySeconds = 0;
  double ordinaryCpuSeconds = 0;
  {
    const TStatementFile rows(hostile::OrdinaryRows(length), ".csv");
    ConvertInChild(rows.Path(), ordinary, ordinarySeconds, ordinaryCpuSeconds);
  }
  state.counters["ordinary_s"] = ordinarySeconds;
  state.counters["ordinary_cpu_s"] = ordinaryCpuSeconds;
  std::string bytes = hostile::LongMemo(words, shape, encoding, length);
  const double mb = static_cast<double>(bytes.size()) / (1024 * 1024);
  const int rows = ConvertStatementFile(state, std::move(bytes), ".csv");
  const int expected = shape == hostile::MemoShape::OnlyRow ? 1 : 3;
  if (rows >= 0 && rows != expected) state.SkipWithError("not every row became a transaction");
  state.counters["aim_s"] = 2 * ordinarySeconds;
  state.counters["aim_mb"] = 4 * mb;
}

using MW = hostile::MemoWords;
using MS = hostile::MemoShape;
using ME = hostile::MemoEncoding;

#define KESTROW_LONG_MEMO(name, words, shape, encoding, length) \
  BENCHMARK_CAPTURE(LongMemoForm, name, words, shape, encoding)->Arg(length)->Unit(benchmark::kMillisecond)->Iterations(1)

KESTROW_LONG_MEMO(Latin, MW::Latin, MS::Plain, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(LatinControls, MW::LatinControls, MS::Plain, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(Random, MW::Random, MS::Plain, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(Random100MB, MW::Random, MS::Plain, ME::Cp1252, 4 * kLongLine);
KESTROW_LONG_MEMO(Unbroken, MW::Unbroken, MS::Plain, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(LatinDoubledQuotes, MW::Latin, MS::DoubledQuotes, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(RandomDoubledQuotes, MW::Random, MS::DoubledQuotes, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(LatinOnlyRow, MW::Latin, MS::OnlyRow, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(RandomOnlyRow, MW::Random, MS::OnlyRow, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(UnbrokenOnlyRow, MW::Unbroken, MS::OnlyRow, ME::Cp1252, kLongLine);
KESTROW_LONG_MEMO(LatinUtf8, MW::Latin, MS::Plain, ME::Utf8, kLongLine);
KESTROW_LONG_MEMO(LatinControlsUtf8, MW::LatinControls, MS::Plain, ME::Utf8, kLongLine);
KESTROW_LONG_MEMO(LatinControlsUtf8DoubledQuotes, MW::LatinControls, MS::DoubledQuotes, ME::Utf8, kLongLine);
KESTROW_LONG_MEMO(LatinUtf16, MW::Latin, MS::Plain, ME::Utf16, kLongLine);
KESTROW_LONG_MEMO(LatinControlsUtf16, MW::LatinControls, MS::Plain, ME::Utf16, kLongLine);
KESTROW_LONG_MEMO(RandomUtf16OnlyRow, MW::Random, MS::OnlyRow, ME::Utf16, kLongLine);

#undef KESTROW_LONG_MEMO

}  // namespace
}  // namespace kestrow
