// A statement converted as statement_to_iif does, for the growth check of
// the hostile benchmarks (bench/growth.h): loaded from its file in one pass
// that gives its lines back, then written as IIF bytes, streamed to a sink
// that only counts them, in a fresh process of its own. A delimited
// statement is held to the delimited aim: twice the time of as many bytes of
// ordinary rows converted just before it, and four times the file in memory.
#pragma once

#include "bench/growth.h"
#include "conversion/statement_road.h"
#include "platform/FormatSettings.h"

#include "tests/support/CountedAllocations.h"
#include "tests/support/HostileRows.h"
#include "tests/support/HostileWorkbooks.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace kestrow::bench {

using testing::TCountingSink;

// A statement's bytes as a file of its own while it is converted; the
// bytes are not held meanwhile.
class TStatementFile : public TScratchFile {
 public:
  TStatementFile(const std::string& bytes, const std::string& extension)
      : TScratchFile(bytes.data(), bytes.size(), extension) {}
};

// What converting a statement made.
struct TConverted {
  bool Failed = false;
  int Rows = 0;
  size_t IifBytes = 0;
};

// Converts the statement file, as statement_to_iif does.
inline const TJob<TConverted> kConvertJob("convert", [](const std::filesystem::path& file, TJobClock&) {
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  options.KeepLines = false;
  TConverted made;
  try {
    TStatementSet set;
    TStatement statement;
    made.Rows = LoadStatementFile(file, options, set, statement);
    TCountingSink sink;
    WriteIIF(sink, set.Transactions, options.Settings);
    made.IifBytes = sink.bytes;
  } catch (const Exception&) {
    made.Failed = true;
  }
  return made;
});

// Converts the file in a fresh process. Counters: its size, the rows that
// became transactions, the IIF bytes, and whether it was refused.
inline TSample ConvertSample(const TStatementFile& file) {
  TConverted outcome;
  TSample s = SampleOfJob(kConvertJob, file.Path(), outcome);
  s.Counters["file_bytes"] = static_cast<double>(file.Bytes());
  s.Counters["rows"] = outcome.Rows;
  s.Counters["iif_bytes"] = static_cast<double>(outcome.IifBytes);
  s.Counters["failed"] = outcome.Failed ? 1 : 0;
  return s;
}

inline TSample ConvertSample(std::string bytes, const std::string& extension) {
  const TStatementFile file(bytes, extension);
  bytes = std::string();
  return ConvertSample(file);
}

// A delimited statement against as many bytes of ordinary rows, converted
// first: the aims are twice their time and four times the file beside what
// the program holds for any statement (base_mb: the peak of a statement of
// three rows, converted too; some 12 MB, which would otherwise be most of
// the aim of a small file). With
// rows given, a statement that is not refused must make that many
// transactions. heldPerByte is what the program holds of a byte of the file
// beside a byte of ordinary text, more than 1 only where the form says why
// (a page of one byte a character whose text goes beyond Latin-1, the Euro
// sign or curly quotes, is held in UTF-16 where a Latin-1 line keeps one
// byte a character). Ordinary rows share their work among threads and one long
// field does not, so the processor times (cpu_s, ordinary_cpu_s) compare
// the work itself.
//
// The statement is converted first, just after it is made, and the ordinary
// rows after it: a conversion that follows a larger one's freeing of its
// memory runs slower, and would make the form at 2n (after ordinary rows
// of 2n) seem to grow faster than it does.
inline TSample DelimitedSample(std::string text, int rows = -1, double heldPerByte = 1, double timesOrdinary = 2) {
  const TStatementFile file(text, ".csv");
  text = std::string();
  const TStatementFile ordinaryFile(testing::hostile::OrdinaryRows(file.Bytes()), ".csv");
  const TStatementFile baseFile(testing::hostile::OrdinaryRows(100), ".csv");
  TSample s = ConvertSample(file);
  const TSample base = ConvertSample(baseFile);
  const TSample ordinary = ConvertSample(ordinaryFile);
  if (s.Error.empty()) s.Error = ordinary.Error.empty() ? base.Error : ordinary.Error;
  if (s.Error.empty() && rows >= 0 && s.Counters["failed"] == 0 && s.Counters["rows"] != rows)
    s.Error = "not every row became a transaction";
  const double mb = static_cast<double>(file.Bytes()) / (1024 * 1024);
  s.AimSeconds = timesOrdinary * ordinary.Seconds;
  s.AimMb = 4 * heldPerByte * mb + base.PeakMb;
  s.Counters["base_mb"] = base.PeakMb;
  s.Counters["ordinary_s"] = ordinary.Seconds;
  s.Counters["ordinary_cpu_s"] = ordinary.Counters.at("cpu_s");
  return s;
}

// Registers a delimited statement of size as a form (DelimitedSample).
inline benchmark::internal::Benchmark* DelimitedForm(const std::string& name, int64_t n,
                                                     std::function<std::string(size_t)> make, int rows = -1,
                                                     double heldPerByte = 1) {
  return GrowthForm(name, n, [make = std::move(make), rows, heldPerByte](int64_t size) {
    return DelimitedSample(make(static_cast<size_t>(size)), rows, heldPerByte);
  });
}

// A delimited statement whose rows name items distinct items (accounts,
// classes, texts that read as no date), against its twin: the same rows with
// a few items repeated, converted after it. Many short rows hold more than
// four times their bytes whatever they name, so the memory aim is the
// twin's peak and bytesPerItem for each distinct item, what the conversion
// keeps for one; the time aim is timesOrdinary times the ordinary rows'
// (the delimited aim's 2 unless the form says why it costs more). With everyRow, each row
// must become a transaction; the twin must make as many as the statement.
// Counters: items, twin_mb, and bytes_per_item, what each distinct item took
// beyond the twin.
inline TSample DistinctItemsSample(std::string text, std::string twin, size_t items, double bytesPerItem,
                                   bool everyRow, double timesOrdinary = 2) {
  const TStatementFile twinFile(twin, ".csv");
  twin = std::string();
  TSample s = DelimitedSample(std::move(text), everyRow ? static_cast<int>(items) : -1, 1, timesOrdinary);
  const TSample t = ConvertSample(twinFile);
  if (s.Error.empty()) s.Error = t.Error;
  if (s.Error.empty() && t.Counters.at("rows") != s.Counters.at("rows"))
    s.Error = "the twin makes another count of transactions";
  constexpr double kMiB = 1024 * 1024;
  const auto count = static_cast<double>(items);
  s.AimMb = t.PeakMb + bytesPerItem * count / kMiB;
  s.Counters["items"] = count;
  s.Counters["twin_mb"] = t.PeakMb;
  s.Counters["bytes_per_item"] = (s.PeakMb - t.PeakMb) * kMiB / std::max(count, 1.0);
  return s;
}

// What an account of its own keeps beyond a row of a repeated account:
// measured 448-455 bytes (320,000 and 630,000 accounts "Acct<n>") and 492
// (50,000 and 100,000 "Account <n>"): the account itself (344), its name,
// its place in the list and in the label index.
constexpr double kAccountBytes = 576;

// Registers a statement of distinct items as a form (DistinctItemsSample):
// make(size, 0) gives the statement of a distinct item a row, make(size, k)
// its twin whose items repeat every k rows.
inline benchmark::internal::Benchmark* DistinctItemsForm(const std::string& name, int64_t n,
                                                         std::function<std::string(size_t, size_t)> make,
                                                         double bytesPerItem, bool everyRow,
                                                         double timesOrdinary = 2) {
  return GrowthForm(name, n, [make = std::move(make), bytesPerItem, everyRow, timesOrdinary](int64_t size) {
    std::string text = make(static_cast<size_t>(size), 0);
    const size_t items = testing::hostile::RowsOf(text);
    return DistinctItemsSample(std::move(text), make(static_cast<size_t>(size), 16), items, bytesPerItem, everyRow,
                               timesOrdinary);
  });
}

}  // namespace kestrow::bench
