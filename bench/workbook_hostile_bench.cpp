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
#include <malloc.h>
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

// ------------------------------------------------------------------ one long statement line
namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// Counts the IIF bytes instead of keeping them, as the converter streams
// them to its file.
class CountingSink final : public ByteSink {
 public:
  void Write(const uint8_t*, size_t size) override { bytes += size; }
  size_t bytes = 0;
};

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

// Converts the statement as the converter does, the IIF bytes streamed.
// The peak is the whole process's since the conversion began: memory that
// the benchmarks before left to the allocator counts too, so each form's own
// figure comes from running it alone (--benchmark_filter).
// aimSeconds and aimFileTimes: the time and the peak memory (times the file)
// the form is to stay within; 0 for none.
void ConvertStatementText(benchmark::State& state, std::string text, double aimSeconds, double aimFileTimes) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("kestrow_longline_" + std::to_string(::getpid()) + ".csv");
  const size_t fileBytes = text.size();
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  std::string().swap(text);
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  // A one-shot conversion, as the converter runs one: the scan gives the
  // lines back as it passes them.
  options.KeepLines = false;
  // What the benchmarks before left free goes back to the system, so that
  // the peak is this conversion's.
  malloc_trim(0);
  bench::ResetPeakMemory();
  bool failed = false;
  int rows = 0;
  size_t iifBytes = 0;
  for (auto _ : state) {
    try {
      TStatementSet set;
      TStatement statement;
      rows = LoadStatementFile(file, options, set, statement);
      CountingSink sink;
      WriteIIF(sink, set.Transactions, options.Settings);
      iifBytes = sink.bytes;
    } catch (const Exception&) {
      failed = true;
    }
  }
  std::error_code ec;
  fs::remove(file, ec);
  const double mb = static_cast<double>(fileBytes) / (1024 * 1024);
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
  state.counters["peak_mb"] = bench::PeakMemoryKiB() / 1024;
  state.counters["aim_s"] = aimSeconds;
  state.counters["aim_mb"] = aimFileTimes * mb;
  state.counters["rows"] = rows;
  state.counters["iif_bytes"] = static_cast<double>(iifBytes);
  state.counters["failed"] = failed ? 1 : 0;
}

// The figure for 25 MB of ordinary rows: the long line may take
// twice that time, and four times its file in memory.
constexpr double kOrdinarySeconds = 0.47;

void OrdinaryStatementRows(benchmark::State& state) {
  ConvertStatementText(state, hostile::OrdinaryRows(static_cast<size_t>(state.range(0))), 0, 0);
}

void LongStatementLine(benchmark::State& state, hostile::LongLineForm form, LineEncoding encoding) {
  // Beyond 8 bits in UTF-8, so that the line is held wide.
  const std::string piece = encoding == LineEncoding::Utf8 ? "CAF\xC3\x89 \xE2\x82\xAC 12 " : "ABCDEFGHIJ ";
  ConvertStatementText(state, Encoded(hostile::LongLine(form, static_cast<size_t>(state.range(0)), piece), encoding),
                       2 * kOrdinarySeconds, 4);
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
