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
#include "tests/support/HostileBiffRecords.h"
#include "tests/support/HostileFields.h"
#include "tests/support/HostileFormats.h"
#include "tests/support/HostileRecords.h"
#include "tests/support/HostileRows.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/HostileWords.h"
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

// With KESTROW_BUDGET_DIR set, writes file there under name.
void KeepForRuns(const std::string& name, const TBytes& file) {
  if (const char* dir = std::getenv("KESTROW_BUDGET_DIR"); dir != nullptr && *dir != '\0') {
    const bool xlsx = file.size() > 2 && file[0] == 'P' && file[1] == 'K';
    std::string file_name = name;
    std::replace(file_name.begin(), file_name.end(), '/', '_');
    std::ofstream(std::string(dir) + "/" + file_name + (xlsx ? ".xlsx" : ".xls"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
}

void OpenAndExport(benchmark::State& state, const std::string& name, const TBytes& file, double aimSeconds,
                   double aimMegabytes) {
  KeepForRuns(name, file);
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

// ---- Long number sections of an .xls FORMAT record (aims: 1 s each) ----
// 100,000 numbers through sections of some 8,000 characters whose
// rendering is short: each value must cost what it writes, not the length
// of its section.
const int kLongNumberSections = [] {
  const std::string hashes(8000, '#');
  auto rows = [](const std::string& name, const std::string& format, double value) {
    FormatCase("XlsLongSection/" + name, [format, value] { return hostile::NumbersXls(format, 10000, 10, value); });
  };
  rows("HashesThenExponent/1234.5", hashes + "0.0E+00", 1234.5);
  rows("HashesThenExponentMinus/25", hashes + "0.00e-0", 25);
  rows("FillThenHashes/1", "*x" + hashes, 1);
  rows("Hashes/1", hashes, 1);
  rows("PointThenHashes/3.25", "0." + hashes, 3.25);
  rows("GroupedDecimalsPercent/0.125", "#,##0." + hashes + "%", 0.125);
  rows("FractionOfHashes/5.75", std::string(4000, '#') + " ?/" + std::string(4000, '#'), 5.75);
  rows("ColourAndHashes/12.5", "[Red]" + std::string(7800, '#') + "0.00;[Blue]-" + std::string(200, '#') + "0.00", 12.5);
  rows("QuotedLettersThenHashes/7", "\"USD \"" + hashes + "0", 7);
  rows("EscapesAroundHashes/7", "\\[" + hashes + "0\\]", 7);
  rows("ScalingCommas/1e300", "0" + std::string(8000, ','), 1e300);
  rows("PercentSigns/1", "0" + std::string(8000, '%'), 1);
  // Sections with date or time tokens after a long stretch: the stretch
  // is a literal of the date run, read once per section, not per value.
  rows("HashesThenSeconds/1", hashes + " s", 1);
  rows("ZerosThenHours/45000.5", std::string(8000, '0') + " h", 45000.5);
  rows("QuotedLiteralThenYear/45000", "\"" + std::string(8000, 'q') + "\"yyyy", 45000);
  rows("EscapesThenYear/45000", hostile::Repeat("\\q", 4000) + "yyyy", 45000);
  rows("FillThenDate/45000", "*x" + hashes + "dd/mm/yyyy", 45000);
  rows("BracketsThenTime/45000.25", hostile::Repeat("[x]", 2700) + "h:mm", 45000.25);
  rows("BracketsAndEmptyQuotesThenDay/45000", hostile::Repeat("[x]\"\"", 1600) + "d", 45000);
  rows("PaddingThenBracketThenDay/45000", hostile::Repeat("_x", 4000) + "[x]d", 45000);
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

// Converts as many bytes of ordinary rows as a hostile form holds, in a
// child process, and gives their wall time, the measure of the form's aim.
// Ordinary rows are shared among threads and one long field is not, so
// their processor times (cpu_s, ordinary_cpu_s) compare the work itself.
double TimeOrdinaryRows(benchmark::State& state, size_t bytes) {
  TConverted ordinary;
  double seconds = 0;
  double cpuSeconds = 0;
  {
    const TStatementFile rows(hostile::OrdinaryRows(bytes), ".csv");
    ConvertInChild(rows.Path(), ordinary, seconds, cpuSeconds);
  }
  state.counters["ordinary_s"] = seconds;
  state.counters["ordinary_cpu_s"] = cpuSeconds;
  return seconds;
}

// The benchmark of a statement of one long field (a memo, a description,
// a column) whose rows rows are all to become transactions. The aim, as for
// the long lines below: twice the time of as many bytes of ordinary rows
// converted in the same run, and four times the file in memory.
void ConvertLongFieldStatement(benchmark::State& state, std::string bytes, size_t rows) {
  const double ordinarySeconds = TimeOrdinaryRows(state, bytes.size());
  const double mb = static_cast<double>(bytes.size()) / (1024 * 1024);
  const int made = ConvertStatementFile(state, std::move(bytes), ".csv");
  if (made >= 0 && made != static_cast<int>(rows)) state.SkipWithError("not every row became a transaction");
  state.counters["aim_s"] = 2 * ordinarySeconds;
  state.counters["aim_mb"] = 4 * mb;
}

void OrdinaryStatementRows(benchmark::State& state) {
  ConvertStatementText(state, hostile::OrdinaryRows(static_cast<size_t>(state.range(0))), 0, 0);
}

void LongStatementLine(benchmark::State& state, hostile::LongLineForm form, LineEncoding encoding) {
  // Beyond 8 bits in UTF-8, so that the line is held wide.
  const std::string piece = encoding == LineEncoding::Utf8 ? "CAF\xC3\x89 \xE2\x82\xAC 12 " : "ABCDEFGHIJ ";
  // The aim: twice the time of as many bytes in ordinary rows, converted
  // here first, and four times the file in memory.
  const double ordinarySeconds = TimeOrdinaryRows(state, static_cast<size_t>(state.range(0)));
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

// ---- Locale tags and many formats (aims: 1 s and 128 MB each) ----
// Locale tags ("[$-409]") cost a lookup once per section, not a locale
// record per tag and cell: 100,000 .xls numbers through a FORMAT record of
// some 1,150 tags in date, number, elapsed-time and currency forms, and
// 300,000 and 1,000,000 .xlsx dates through 36 tags and a day.
const int kLocaleTagFormats = [] {
  const std::string tags1150 = hostile::Repeat("[$-409]", 1150);
  FormatCase("LocaleTags/Xls/Date1150", [=] { return hostile::NumbersXls(tags1150 + "d", 10000, 10, 45000); });
  FormatCase("LocaleTags/Xls/Alternating1150", [] {
    return hostile::NumbersXls(hostile::Repeat("[$-409][$-40C]", 575) + "dddd mmmm", 10000, 10, 45000);
  });
  FormatCase("LocaleTags/Xls/Number1150", [=] { return hostile::NumbersXls(tags1150 + "#,##0.00", 10000, 10, 1234.5); });
  FormatCase("LocaleTags/Xls/Currency800", [] {
    return hostile::NumbersXls(hostile::Repeat("[$USD-409]", 800) + "d", 10000, 10, 45000);
  });
  FormatCase("LocaleTags/Xls/BetweenDates", [] {
    return hostile::NumbersXls(hostile::Repeat(hostile::Repeat("[$-407]", 55) + "d" + hostile::Repeat("[$-409]", 55) + "m", 10),
                               10000, 10, 45000);
  });
  FormatCase("LocaleTags/Xls/Elapsed1140", [] {
    return hostile::NumbersXls("[h]" + hostile::Repeat("[$-409]", 1140) + ":mm", 10000, 10, 45000.25);
  });
  const std::string tags36 = hostile::Repeat("[$-409]", 36) + "d";
  FormatCase("LocaleTags/Xlsx/Date36/300k", [=] { return hostile::FormattedXlsx(tags36, 30000, 10, "><v>45000</v>"); });
  FormatCase("LocaleTags/Xlsx/Date36/1M", [=] { return hostile::FormattedXlsx(tags36, 100000, 10, "><v>45000</v>"); });
  FormatCase("LocaleTags/Xlsx/Currency31/1M", [] {
    return hostile::FormattedXlsx(hostile::Repeat("[$\u20AC-407]", 31) + "d", 100000, 10, "><v>45000</v>");
  });
  // 1,000,000 numbers through 5,000 distinct formats of 250 characters in
  // turn cost at most 1.5 times the same numbers through one of them (the
  // first row): a format is prepared once, however many others there are.
  FormatCase("ManyFormats/1", [] {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(1, 250), 100000, 10, "1234.5");
  });
  // The same cells through 5,000 cell formats that all show one number
  // format: what the many cell formats cost the reader, apart from the
  // renderer.
  FormatCase("ManyFormats/5000CellFormatsOneFormat", [] {
    return hostile::ManyFormatsXlsx(std::vector<std::string>(5000, hostile::DistinctAmountFormats(1, 250)[0]), 100000,
                                    10, "1234.5");
  });
  FormatCase("ManyFormats/4500", [] {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(4500, 250), 100000, 10, "1234.5");
  });
  FormatCase("ManyFormats/5000", [] {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(5000, 250), 100000, 10, "1234.5");
  });
  // The 5,000 formats alone, shown by one cell: what reading the format
  // table costs, apart from rendering.
  FormatCase("ManyFormats/5000FormatsOneCell", [] {
    return hostile::ManyFormatsXlsx(hostile::DistinctAmountFormats(5000, 250), 1, 1, "1234.5");
  });
  // 5,000 formats whose number sections differ as well: each section's
  // plan is made once for the export's threads.
  FormatCase("ManyFormats/5000DistinctSections", [] {
    return hostile::ManyFormatsXlsx(hostile::DistinctSectionFormats(5000, 250), 100000, 10, "1234.5");
  });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ------------------------------------------------------------------ one long field to recognise

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// A statement whose one field (a column name, a date, an amount, a date
// and time, or a line of one word) is long text of piece, beside 25 MB of
// ordinary rows converted in the same run: the aim is twice their time and
// four times the file in memory.
void LongRecognisedField(benchmark::State& state, hostile::LongFieldForm form, std::string piece,
                         LineEncoding encoding) {
  const double ordinarySeconds = TimeOrdinaryRows(state, static_cast<size_t>(state.range(0)));
  std::string text = hostile::LongField(form, static_cast<size_t>(state.range(0)), piece);
  if (encoding != LineEncoding::Ansi) text = Encoded(text, encoding);
  ConvertStatementText(state, std::move(text), 2 * ordinarySeconds, 4);
}

using LFF = hostile::LongFieldForm;
constexpr int64_t kLongField = 25 * 1024 * 1024;
const std::string kWords = "ABCDEFGHIJ ";
const std::string kWide = "CAF\xC3\x89 \xE2\x82\xAC 12 ";

BENCHMARK_CAPTURE(LongRecognisedField, HeaderName, LFF::NamedHeader, kWords, LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, HeaderName1MB, LFF::NamedHeader, kWords, LineEncoding::Ansi)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, HeaderMonthNames, LFF::NamedHeader, std::string("January "), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, HeaderDates, LFF::NamedHeader, std::string("01/02/2003 "), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, HeaderNameUtf16, LFF::NamedHeader, kWords, LineEncoding::Utf16)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, HeaderNameUtf8Wide, LFF::NamedHeader, kWide, LineEncoding::Utf8)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, DateDigits, LFF::DateField, std::string("1"), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, DateRuns, LFF::DateField, std::string("01/02/2003 "), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, DateMonthNames, LFF::DateField, std::string("MAR 14 "), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, DateAndTime, LFF::TimedDate, kWords, LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, AmountGroups, LFF::AmountField, std::string("1,234"), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, OneWord, LFF::OneWord, std::string("A"), LineEncoding::Ansi)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongRecognisedField, OneWordUtf16, LFF::OneWord, std::string("A"), LineEncoding::Utf16)->Arg(kLongField)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ---- Start tags of many or long attributes ----
// Each file is opened and its active sheet exported as text, as the
// multiplying formats are (OpenAndExport); a start tag is to cost about
// its bytes, whatever its attributes and declarations. Aims: 1 s each, and
// a peak under 64 MB and 20 times the file.
namespace kestrow {
namespace {

void AttributeCase(const std::string& name, std::function<TBytes()> make, double aimSeconds = 1) {
  benchmark::RegisterBenchmark(("AttributeHeavyTag/" + name).c_str(), [name, make, aimSeconds](benchmark::State& state) {
    const TBytes file = make();
    OpenAndExport(state, name, file, aimSeconds, 64 + 20 * static_cast<double>(file.size()) / (1024 * 1024));
  })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const int kAttributeHeavyTags = [] {
  using hostile::ManyAttributes;
  // One cell of 25,000 attributes whose names are 4,000 characters long;
  // the same characters in the values instead; one value of the longest an
  // attribute may hold; 65,000 attributes of two or three characters.
  AttributeCase("Cell/LongNames", [] { return hostile::AttributeHeavyCell(ManyAttributes(25'000, 4'000, "1")); });
  AttributeCase("Cell/LongValues", [] { return hostile::AttributeHeavyCell(ManyAttributes(25'000, 8, std::string(4'000, 'v'))); });
  AttributeCase("Cell/OneLongestValue", [] {
    return hostile::AttributeHeavyCell(" v=\"" + std::string((1 << 24) - 1, 'v') + "\"");
  });
  AttributeCase("Cell/ManyShortNames", [] { return hostile::AttributeHeavyCell(ManyAttributes(65'000, 2, "1")); });
  // The same 100 million characters in the distinct namespaces of 25,000
  // declarations.
  AttributeCase("Cell/LongDeclarations", [] {
    std::string declarations;
    for (int i = 0; i < 25'000; ++i)
      declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::string(4'000, 'u') + std::to_string(i) + "\"";
    return hostile::AttributeHeavyCell(declarations);
  });
  // 32,000 attributes of one local name, each in a namespace of its own:
  // the check for a repeat must not compare them with each other.
  AttributeCase("Cell/OneNameManyNamespaces", [] {
    std::string declarations, attributes;
    for (int i = 0; i < 32'000; ++i) {
      declarations += " xmlns:q" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
      attributes += " q" + std::to_string(i) + ":a=\"1\"";
    }
    return hostile::AttributeHeavyCell(attributes, declarations);
  });
  // 20,000 rows of 1,000 attributes each; the same on cells; names under a
  // declared prefix; on elements the sheet reader passes over.
  AttributeCase("Rows/1000Attributes", [] { return hostile::AttributeHeavyRows(20'000, ManyAttributes(1'000, 4, "1")); });
  AttributeCase("Cells/1000Attributes", [] {
    return hostile::AttributeHeavyRows(20'000, ManyAttributes(1'000, 4, "1"), true);
  });
  AttributeCase("Rows/1000PrefixedAttributes", [] {
    return hostile::AttributeHeavyRows(20'000, ManyAttributes(1'000, 4, "1", "q:"), false, " xmlns:q=\"urn:q\"");
  });
  AttributeCase("Rows/100LongValues", [] {
    return hostile::AttributeHeavyRows(20'000, ManyAttributes(100, 4, std::string(100, 'v')));
  });
  AttributeCase("PassedElements/1000Attributes", [] {
    return hostile::SheetPartXlsx("<worksheet xmlns=\"" + hostile::kMain + "\"><sheetData><row><c t=\"inlineStr\"><is>",
                                  "<x" + ManyAttributes(1'000, 4, "1") + "/>", 20'000,
                                  "<t>x</t></is></c></row></sheetData></worksheet>");
  });
  // 200,000 cells that each declare 16 or 20 prefixes and use them in
  // attributes (each prefix its own namespace, or all one); in the
  // elements under the cell too.
  AttributeCase("DeclaringCells/16", [] { return hostile::DeclaringCells(200'000, 16, false); });
  AttributeCase("DeclaringCells/20", [] { return hostile::DeclaringCells(200'000, 20, false); });
  AttributeCase("DeclaringCells/20Shared", [] { return hostile::DeclaringCells(200'000, 20, true); });
  AttributeCase("DeclaringCells/20InChildren", [] { return hostile::DeclaringCells(200'000, 20, false, true); });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ------------------------------------------------------------------ records broken over lines

namespace kestrow {
namespace {

// A statement of records broken over lines against as many bytes of
// ordinary rows: the aim is twice their time and four times the file.
void BrokenStatementRecord(benchmark::State& state, hostile::BrokenRecordForm form) {
  const double ordinarySeconds = TimeOrdinaryRows(state, static_cast<size_t>(state.range(0)));
  ConvertStatementText(state, hostile::BrokenRecord(form, static_cast<size_t>(state.range(0))), 2 * ordinarySeconds,
                       4);
}

BENCHMARK_CAPTURE(BrokenStatementRecord, Whole, hostile::BrokenRecordForm::Whole)->Arg(25 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BrokenStatementRecord, EveryLineOpen, hostile::BrokenRecordForm::EveryLineOpen)->Arg(25 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ---- One stored text shown by many cells ----
// A shared string that every cell of a column shows through a format that
// writes little or none of it: an .xls string of 65,535 formatting runs,
// and an .xlsx string of a million characters. Each cell must cost what it
// writes, not a copy of the string and its runs. Opened and exported as
// workbook_to_text does; aims: 1 s, 64 MB + 20 times the file.
namespace kestrow {
namespace {

// Opens and exports the file as OpenAndExport does; an error of any kind is
// an outcome (1: the open or export refused the file).
void AimedExport(benchmark::State& state, const TBytes& file, double aimSeconds, double aimMegabytes) {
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
          } catch (const Exception&) {
            made.Code = 1;
          }
          made.Written = sink.Bytes;
          return made;
        },
        outcome);
  }
  if (peakKiB < 0) state.SkipWithError("the child process died");
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["peak_mb"] = peakKiB / 1024;
  state.counters["aim_s"] = aimSeconds;
  state.counters["aim_mb"] = aimMegabytes;
  state.counters["text_mb"] = static_cast<double>(outcome.Written) / (1024 * 1024);
  state.counters["outcome"] = outcome.Code;
}

// A file's case, opened and exported, with aims of 1 s and 64 MB + 20 times
// the file.
void AimedCase(const std::string& name, std::function<TBytes()> make) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [name, make](benchmark::State& state) {
                                 const TBytes file = make();
                                 AimedExport(state, file, 1, 64 + 20 * static_cast<double>(file.size()) / (1024 * 1024));
                               })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
void StoredTextCase(const std::string& name, std::function<TBytes()> make) { AimedCase("StoredText/" + name, make); }

const int kStoredTexts = [] {
  StoredTextCase("XlsRuns65535/60000cells/hidden",
                 [] { return hostile::RichSharedStringXls("a", 65535, 60'000, "0;0;0;\"x\""); });
  StoredTextCase("XlsRuns65535/60000cells/shown",
                 [] { return hostile::RichSharedStringXls("a", 65535, 60'000, "@"); });
  StoredTextCase("XlsxChars1000000/100000cells/hidden",
                 [] { return hostile::RepeatedTextXlsx(1'000'000, 100'000, "0;0;0;\"x\""); });
  StoredTextCase("XlsxChars4000000/100000cells/hidden",
                 [] { return hostile::RepeatedTextXlsx(4'000'000, 100'000, "0;0;0;\"x\""); });
  return 0;
}();

// Opens and exports the file in a child process: its peak in MB, -1 when
// the child died or (unless a failure is a result) the export failed.
double ExportInChild(const TBytes& file, double& seconds, bool failureIsResult = false) {
  const auto start = std::chrono::steady_clock::now();
  int64_t written = -1;
  const double peakKiB = bench::PeakOfChild(
      [&] {
        try {
          TCountingSink sink;
          ExportText(*TMemoryStream_Create(file), sink);
          return static_cast<int64_t>(sink.Bytes);
        } catch (const Exception&) {
          return int64_t{-1};
        }
      },
      written);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return peakKiB < 0 || (written < 0 && !failureIsResult) ? -1 : peakKiB / 1024;
}

// A value of 15 million characters that is no value of its type (a
// boolean, an error): the error quotes its start, and nothing copies the
// rest on the way. The reader holds such a value whole before it is
// judged, so the aim beside 1 s is 1.5 times the peak of a number cell of
// as many digits (the same error path, the number's own).
TBytes OneCellXlsx(const std::string& cell) {
  hostile::TXlsxParts p;
  p.sheetData = "<row r=\"1\">" + cell + "</row>";
  return hostile::Xlsx(p);
}
void QuotedValue(benchmark::State& state, const std::string& type, const std::string& lead, char fill) {
  const size_t chars = 15'000'000;
  double seconds = 0;
  const double referenceMb = ExportInChild(hostile::LongValue(chars), seconds, true);
  const TBytes file = OneCellXlsx("<c t=\"" + type + "\"><v>" + lead + std::string(chars, fill) + "</v></c>");
  AimedExport(state, file, 1, 1.5 * referenceMb);
  state.counters["number_mb"] = referenceMb;
}
BENCHMARK_CAPTURE(QuotedValue, Boolean15M, std::string("b"), std::string(), '1')
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(QuotedValue, Error15M, std::string("e"), std::string("#N/A"), 'A')
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Exports `many` against `one`, the same cells all in one format, which is
// exported first outside the timing: the time aim is 1.5 times that form's,
// the peak aim what peakAim makes of its peak.
void AgainstOneFormat(benchmark::State& state, const TBytes& many, const TBytes& one,
                      const std::function<double(double)>& peakAim) {
  double oneSeconds = 0;
  const double oneMb = ExportInChild(one, oneSeconds);
  if (oneMb < 0) {
    state.SkipWithError("the one-format form cannot be exported");
    return;
  }
  double peakMb = 0;
  for (auto _ : state) {
    double seconds = 0;
    peakMb = ExportInChild(many, seconds);
  }
  if (peakMb < 0) state.SkipWithError("the export failed");
  state.counters["file_bytes"] = static_cast<double>(many.size());
  state.counters["peak_mb"] = peakMb;
  state.counters["one_s"] = oneSeconds;
  state.counters["one_mb"] = oneMb;
  state.counters["aim_s"] = 1.5 * oneSeconds;
  state.counters["aim_mb"] = peakAim(oneMb);
}

// ---- Many cell formats, one number format ----
// 100,000 numbers in 60,000 cell formats that all show values through one
// number format (short, and of 8,000 characters), against the same file
// whose cells are all in the first of them, opened first outside the
// timing: the aims are 1.5 times that form's time and peak.
void ManyCellFormats(benchmark::State& state, const std::string& format) {
  const TBytes one = hostile::ManyCellFormatsXls(format, 60'000, 10'000, 10, 2.25, 1);
  const TBytes many = hostile::ManyCellFormatsXls(format, 60'000, 10'000, 10, 2.25);
  AgainstOneFormat(state, many, one, [](double oneMb) { return 1.5 * oneMb; });
}

BENCHMARK_CAPTURE(ManyCellFormats, Short, std::string("0.00"))->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(ManyCellFormats, Long8000, "0.0" + hostile::Repeat("\"\"", 4000))
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- Many distinct number formats ----
// 100,000 numbers over 20,000 to 60,000 distinct custom formats of 255
// characters (a package), or 5,000 to 10,000 of 8,000 (an ".xls"), taken in
// turn, by a stride or at random (tests/support/HostileFormats.h), against
// the same file whose cells all take the first format, opened first
// outside the timing: the aims are 1.5 times that form's time and 512 MB.
// Formats that write more than the cells justify end in a refusal: the aim
// is 2 s and 64 MB plus 20 times the file.
using FK = hostile::FormatKind;
using FO = hostile::FormatOrder;

TBytes DistinctFormatsFile(FK kind, size_t count, bool xls, FO order) {
  const size_t length = xls ? 8000 : 255;
  const std::vector<std::string> formats = hostile::DistinctFormats(kind, count, length);
  if (xls) return hostile::DistinctFormatsXls(formats, 10'000, 10, 45000.25, order);
  return hostile::DistinctFormatsXlsx(formats, 10'000, 10, "45000.25", order);
}

void DistinctFormats(benchmark::State& state, const std::string& name, FK kind, size_t count, bool xls, FO order) {
  const TBytes many = DistinctFormatsFile(kind, count, xls, order);
  if (kind == FK::Long) {
    OpenAndExport(state, name, many, 2, 64 + 20 * static_cast<double>(many.size()) / (1024 * 1024));
    return;
  }
  KeepForRuns(name, many);
  const TBytes one = DistinctFormatsFile(kind, count, xls, FO::First);
  KeepForRuns(name + "/one", one);
  AgainstOneFormat(state, many, one, [](double) { return 512.0; });
}

const int kDistinctFormats = [] {
  struct Kind {
    const char* name;
    FK kind;
  };
  struct Order {
    const char* name;
    FO order;
  };
  const Kind kinds[] = {{"Amount", FK::Amount}, {"Walk", FK::Walk},         {"Date", FK::Date},
                        {"Elapsed", FK::Elapsed}, {"Mixed", FK::Mixed}, {"Refused", FK::Long}};
  const Order orders[] = {{"RoundRobin", FO::RoundRobin}, {"Stride", FO::Stride}, {"Random", FO::Random}};
  auto add = [](const std::string& name, FK kind, size_t count, bool xls, FO order) {
    benchmark::RegisterBenchmark(("DistinctFormats/" + name).c_str(),
                                 [=](benchmark::State& state) { DistinctFormats(state, name, kind, count, xls, order); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  for (const Kind& k : kinds)
    for (const Order& o : orders)
      for (size_t count : {size_t{20'000}, size_t{60'000}})
        add(std::string("Xlsx255/") + k.name + "/" + std::to_string(count) + "/" + o.name, k.kind, count, false,
            o.order);
  for (const Kind& k : kinds)
    for (size_t count : {size_t{5'000}, size_t{10'000}})
      add(std::string("Xls8000/") + k.name + "/" + std::to_string(count) + "/RoundRobin", k.kind, count, true,
          FO::RoundRobin);
  return 0;
}();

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
  // Measured against as many bytes of ordinary rows: a memo in UTF-8 or
  // UTF-16 takes more bytes than its characters.
  ConvertLongFieldStatement(state, hostile::LongMemo(words, shape, encoding, length),
                            shape == hostile::MemoShape::OnlyRow ? 1 : 3);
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

// A statement whose one description is 25 MB of words the recognisers look
// for (tests/support/HostileWords.h): "grocery payment " in a statement of
// one, three or a thousand rows, with or without a header; one row of
// lower-case "x", unbroken or in words; written as it is, or (from UTF-8)
// in UTF-8 or UTF-16 with their byte-order marks. The aim, as for the long
// memos: twice the time of as many bytes of ordinary rows, and four times
// the file.
void LongWordsForm(benchmark::State& state, std::string piece, size_t rows, bool header,
                   LineEncoding encoding = LineEncoding::Ansi) {
  // Made in steps, so that no copy of the text stays behind while it converts.
  std::string text =
      hostile::LongWordsStatement(hostile::RepeatedTo(piece, static_cast<size_t>(state.range(0))), rows, header);
  if (encoding != LineEncoding::Ansi) text = Encoded(text, encoding);
  ConvertLongFieldStatement(state, std::move(text), rows);
}

#define KESTROW_LONG_WORDS(name, piece, rows, header) \
  BENCHMARK_CAPTURE(LongWordsForm, name, std::string(piece), rows, header)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1)

KESTROW_LONG_WORDS(PaymentWordsOnlyRow, "grocery payment ", 1, false);
KESTROW_LONG_WORDS(PaymentWords3Rows, "grocery payment ", 3, true);
KESTROW_LONG_WORDS(PaymentWords3RowsNoHeader, "grocery payment ", 3, false);
KESTROW_LONG_WORDS(PaymentWords1000Rows, "grocery payment ", 1000, true);
KESTROW_LONG_WORDS(PaymentWords1000RowsNoHeader, "grocery payment ", 1000, false);
KESTROW_LONG_WORDS(PaymentSWordsOnlyRow, "payment s ", 1, false);
KESTROW_LONG_WORDS(LowerXUnbroken, "x", 1, false);
KESTROW_LONG_WORDS(LowerXWords, "xxxxxxxxxxxxxxx ", 1, false);
KESTROW_LONG_WORDS(UpperQUnbroken, "Q", 1, false);

#undef KESTROW_LONG_WORDS

// The wide variants of the long words and the long columns: letters beyond
// ASCII (é, ß and the three-byte €) in words or as one unbroken word, each
// in UTF-8 and in UTF-16, fields the decoder widens and the recognisers
// read as characters.
struct TWidePiece {
  const char* name;
  const char* words;   // a description of payment words
  const char* column;  // a security, type, transaction type or class
};
constexpr TWidePiece kWidePieces[] = {
    {"Spaced", "grocery payment caf\xC3\xA9 stra\xC3\x9F" "e \xE2\x82\xAC ",
     "Caf\xC3\xA9 Stra\xC3\x9F" "e \xE2\x82\xAC 12 "},
    {"Unbroken", "grocerypaymentcaf\xC3\xA9stra\xC3\x9F" "e\xE2\x82\xAC",
     "Caf\xC3\xA9Stra\xC3\x9F" "e\xE2\x82\xAC" "12"},
};
struct TWideEncoding {
  const char* name;
  LineEncoding encoding;
};
constexpr TWideEncoding kWideEncodings[] = {{"Utf8", LineEncoding::Utf8}, {"Utf16", LineEncoding::Utf16}};

// The length of a long field of whole pieces, so that no character is cut
// at its end.
int64_t WholePieces(const std::string& piece) { return kLongLine - kLongLine % static_cast<int64_t>(piece.size()); }

void AddLongField(const std::string& name, int64_t length, std::function<void(benchmark::State&)> form) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(form))
      ->Arg(length)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

const int kWideLongWords = [] {
  for (const auto& e : kWideEncodings)
    for (const auto& p : kWidePieces)
      AddLongField(std::string("LongWordsForm/PaymentWords3Rows") + e.name + p.name, WholePieces(p.words),
                   [piece = std::string(p.words), encoding = e.encoding](benchmark::State& state) {
                     LongWordsForm(state, piece, 3, true, encoding);
                   });
  return 0;
}();

// ---- Long date sections of an .xls FORMAT record (aims: 1 s each) ----
// 100,000 numbers through date sections of some 8,000 characters whose runs
// the date formatter must read for each value (second fractions, month
// letters) or that mix padding, fills, tags and elapsed times: each value
// costs what it writes.
const int kLongDateSections = [] {
  auto rows = [](const std::string& name, const std::string& format, double value) {
    FormatCase("XlsLongDateSection/" + name, [format, value] { return hostile::NumbersXls(format, 10000, 10, value); });
  };
  rows("EscapesThenSecondFractions/45000.123", hostile::Repeat("\\q", 4000) + "ss.000", 45000.123);
  rows("EscapesThenMonthLetter/45000", hostile::Repeat("\\q", 4000) + "mmmmm", 45000);
  rows("PaddingAroundElapsedTime/45000.25", hostile::Repeat("_x", 2000) + "[h]:mm" + hostile::Repeat("*-", 2000), 45000.25);
  rows("TagsAndBracketsBetweenTokens/45000.75",
       hostile::Repeat(hostile::Repeat("[$-40C]", 30) + "mmmm" + hostile::Repeat("[x]", 40) + "h AM/PM ", 20), 45000.75);
  rows("NegativeInTheDateSystem/-45000", hostile::Repeat("_x", 4000) + "[x]d", -45000);
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- Many rows, each with a text of its own ----
// A statement repeats its dates and names; these rows each carry their own,
// so that nothing kept from one row serves the next. Aim: twice the time of
// as many bytes of ordinary rows, four times the file in memory.
namespace kestrow {
namespace {

void DistinctRowsForm(benchmark::State& state, hostile::DistinctRowForm form) {
  const double ordinarySeconds = TimeOrdinaryRows(state, static_cast<size_t>(state.range(0)));
  ConvertStatementText(state, hostile::DistinctRows(form, static_cast<size_t>(state.range(0))), 2 * ordinarySeconds, 4);
}

// Rows whose dates read as no date: each is listed and dropped again, and
// matched against the words of a total line on every scan thread.
BENCHMARK_CAPTURE(DistinctRowsForm, NonDates, hostile::DistinctRowForm::NonDates)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
// A class per row: each row keeps the one rarely used text it fills.
BENCHMARK_CAPTURE(DistinctRowsForm, Classes, hostile::DistinctRowForm::Classes)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ---- Runs of small records ----
// One record followed by millions of CONTINUE records, and millions of
// records of a few bytes, each kept as read; opened and exported as the
// stored texts are (AimedCase). Aims: 1 s and 64 MB + 20 times the file.
namespace kestrow {
namespace {

const int kSmallRecordRuns = [] {
  using hostile::ContinuedRecordXls;
  using hostile::kUnknownRecordId;
  using hostile::RecordRunsXls;
  AimedCase("SmallRecords/Continued/5M_empty", [] { return ContinuedRecordXls(5'000'000, 0); });
  AimedCase("SmallRecords/Continued/10M_empty", [] { return ContinuedRecordXls(10'000'000, 0); });
  AimedCase("SmallRecords/Continued/4M_1byte", [] { return ContinuedRecordXls(4'000'000, 1); });
  AimedCase("SmallRecords/Continued/5M_empty_globals", [] { return ContinuedRecordXls(5'000'000, 0, true); });
  AimedCase("SmallRecords/Unknown/5M_empty", [] { return RecordRunsXls({{kUnknownRecordId, 5'000'000, 0}}); });
  AimedCase("SmallRecords/Unknown/4M_1byte", [] { return RecordRunsXls({{kUnknownRecordId, 4'000'000, 1}}); });
  AimedCase("SmallRecords/Unknown/5M_empty_globals",
            [] { return RecordRunsXls({{kUnknownRecordId, 5'000'000, 0}}, true); });
  // An option read from its body alone and a note, each continued.
  AimedCase("SmallRecords/Continued/5M_empty_after_option", [] { return RecordRunsXls({{0x0200, 1, 14}, {0x003C, 5'000'000, 0}}); });
  AimedCase("SmallRecords/Continued/5M_empty_after_note", [] { return RecordRunsXls({{0x001C, 1, 12}, {0x003C, 5'000'000, 0}}); });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- Accounts named by the rows ----
// An account per row, and one account whose name is the whole file. Aim:
// twice the time of as many bytes of ordinary rows, four times the file in
// memory.
namespace kestrow {
namespace {

void AccountRowsForm(benchmark::State& state, bool longName) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const double ordinarySeconds = TimeOrdinaryRows(state, bytes);
  ConvertStatementText(state,
                       longName ? hostile::LongAccountNameRows(bytes, "savings") : hostile::DistinctAccountRows(bytes),
                       2 * ordinarySeconds, 4);
}

// Every row an account of its own: each costs its label once, in the index
// by its hash alone.
BENCHMARK_CAPTURE(AccountRowsForm, DistinctAccounts, false)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
// One name of the file's length: kept once as the account's name, its type
// read from upper-cased pieces.
BENCHMARK_CAPTURE(AccountRowsForm, LongName, true)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ---- One long text in a column few statements fill ----
// A security name, a debit/credit type, a transaction type or a class of
// 25 MB in a statement of 1, 3 or 1,000 rows (tests/support/HostileRows.h):
// the row keeps the one text of it, the security table shares the row's
// name. The text is pieces of piece, written as it is or (from UTF-8) in
// UTF-8 or UTF-16 with their byte-order marks. Aim, as for a long field:
// twice the time of as many bytes of ordinary rows converted in the same
// run, and four times the file in memory.
namespace kestrow {
namespace {

void LongColumnForm(benchmark::State& state, hostile::LongColumn column, size_t rows,
                    const std::string& piece = "ABCDEFGHIJ ", LineEncoding encoding = LineEncoding::Ansi) {
  // Made in steps, so that no copy of the text stays behind while it converts.
  std::string text = hostile::LongColumnRows(column, static_cast<size_t>(state.range(0)), rows, piece);
  if (encoding != LineEncoding::Ansi) text = Encoded(text, encoding);
  ConvertLongFieldStatement(state, std::move(text), rows);
}

// Each column in 1, 3 and 1,000 rows of 8-bit text, then in 3 rows of each
// wide variant.
const int kLongColumns = [] {
  using LC = hostile::LongColumn;
  const struct {
    const char* name;
    LC column;
  } columns[] = {{"Security", LC::Security}, {"Type", LC::Type}, {"TrnsType", LC::TrnsType}, {"Class", LC::Class}};
  const struct {
    const char* name;
    size_t rows;
  } counts[] = {{"OnlyRow", 1}, {"3Rows", 3}, {"1000Rows", 1000}};
  for (const auto& c : columns)
    for (const auto& n : counts)
      AddLongField(std::string("LongColumnForm/") + c.name + "/" + n.name, kLongLine,
                   [column = c.column, rows = n.rows](benchmark::State& state) {
                     LongColumnForm(state, column, rows);
                   });
  for (const auto& e : kWideEncodings)
    for (const auto& p : kWidePieces)
      for (const auto& c : columns)
        AddLongField(std::string("LongColumnForm/") + c.name + "/3Rows" + e.name + p.name, WholePieces(p.column),
                     [column = c.column, piece = std::string(p.column), encoding = e.encoding](
                         benchmark::State& state) { LongColumnForm(state, column, 3, piece, encoding); });
  return 0;
}();

}  // namespace
}  // namespace kestrow

// ---- Many long column names of one length ----
// A 25 MB header of some 6,000 names of 4,200 characters each, distinct
// (each ending in its own number) or all one name (each renamed with its
// index, the renamed forms again of one length): the repeated names are
// found through the hash of the whole name once a length has two, not by
// setting each name against every earlier one of its length. Aim, as for a
// long field: twice the time of as many bytes of ordinary rows converted in
// the same run, and four times the file in memory.
namespace kestrow {
namespace {

void LongNamesOfOneLengthForm(benchmark::State& state, bool distinct) {
  const auto bytes = static_cast<size_t>(state.range(0));
  const double ordinarySeconds = TimeOrdinaryRows(state, bytes);
  ConvertStatementText(state, hostile::LongNamesOfOneLength(bytes, 4200, distinct), 2 * ordinarySeconds, 4);
}

BENCHMARK_CAPTURE(LongNamesOfOneLengthForm, Distinct, true)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongNamesOfOneLengthForm, Equal, false)->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow

// ---- One long text written as IIF cells ----
// A transaction whose payee and memo are each a long text (25 MB of the
// memo words), written to a sink that only counts: the writer alone, its
// memo cell twice (TRNS and SPL) and its payee once, in the page given.
// Held a byte a character (Latin) or in UTF-16 (LatinControls). write_s:
// the fastest of five writes.
#include "output/IIFWriter.h"

namespace kestrow {
namespace {

void LongCellWrite(benchmark::State& state, hostile::MemoWords words, int page) {
  const auto length = static_cast<size_t>(state.range(0));
  TParsedTransaction t;
  t.SetDate(45000);
  t.SetAmount(-2);
  {
    // Only the transaction's texts are held while it is written.
    const UString text = hostile::MemoText(words, length);
    t.SetMemo(text);
    t.SetMappedPayee(text);
  }
  const Encoding ansi = Encoding::ANSI(page);
  const FormatSettings fs = IIFFormatSettings(FormatSettings::Invariant());
  struct Made {
    double seconds = 0;
    double bytes = 0;
  } made;
  double peakKiB = 0;
  for (auto _ : state) {
    peakKiB = bench::PeakOfChild(
        [&] {
          // The fastest of a few writes: the machine may be busy.
          Made best{1e9, 0};
          for (int round = 0; round < 5; ++round) {
            struct Counter : ByteSink {
              size_t bytes = 0;
              void Write(const uint8_t*, size_t size) override { bytes += size; }
            } sink;
            const auto start = std::chrono::steady_clock::now();
            IIFFileWriter writer(sink, ansi);
            writer.Header(IIFGeneralLedger);
            writer.Add(t, IIFGeneralLedger, fs);
            writer.Flush();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = Made{std::min(best.seconds, took.count()), static_cast<double>(sink.bytes)};
          }
          return best;
        },
        made);
  }
  state.counters["write_s"] = made.seconds;
  state.counters["iif_bytes"] = made.bytes;
  state.counters["peak_mb"] = peakKiB / 1024;
}

BENCHMARK_CAPTURE(LongCellWrite, Latin/1252, hostile::MemoWords::Latin, 1252)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongCellWrite, LatinControls/1252, hostile::MemoWords::LatinControls, 1252)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongCellWrite, Random/1252, hostile::MemoWords::Random, 1252)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongCellWrite, Latin/65001, hostile::MemoWords::Latin, 65001)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongCellWrite, LatinControls/65001, hostile::MemoWords::LatinControls, 65001)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LongCellWrite, LatinControls/932, hostile::MemoWords::LatinControls, 932)
    ->Arg(kLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrow
