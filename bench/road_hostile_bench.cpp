// The whole road (read, repair, recognise, scan, payees, IIF bytes) on
// statements built to hurt: a field of millions of double quotes, and a
// statement whose every row names an account of its own. Both must stay
// linear; the figures say how far from a second they are.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/statement_road.h"
#include "platform/FormatSettings.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

fs::path Scratch(const std::string& name) {
  return fs::temp_directory_path() / ("kestrow_hostile_" + std::to_string(::getpid()) + "_" + name);
}

void Convert(benchmark::State& state, const fs::path& file, int expectedRows) {
  TStatementOptions options;
  options.Settings = FormatSettings::Invariant();
  options.Settings.ShortDateFormat = u"M/d/yyyy";
  options.TodayYear = 2025;
  size_t bytes = 0;
  int added = 0;
  for (auto _ : state) {
    TStatementSet set;
    TStatement statement;
    added = LoadStatementFile(file, options, set, statement);
    bytes = IIFFileBytes(set.Transactions, options.Settings).size();
  }
  std::error_code ec;
  fs::remove(file, ec);
  if (added != expectedRows) state.SkipWithError("not every row became a transaction");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["iif_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void QuotesInOneField(benchmark::State& state) {
  const size_t quotes = static_cast<size_t>(state.range(0));
  const fs::path file = Scratch("quotes.csv");
  {
    std::ofstream out(file, std::ios::binary);
    out << "Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n01/03/2024,";
    out << std::string(quotes, '"');
    out << ",-2.00\r\n01/04/2024,TEA,-1.75\r\n";
  }
  Convert(state, file, 3);
  state.SetComplexityN(state.range(0));
}

void DistinctAccounts(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const fs::path file = Scratch("accounts.csv");
  {
    std::ofstream out(file, std::ios::binary);
    out << "Account Name,Date,Description,Amount\r\n";
    for (int i = 0; i < rows; ++i)
      out << "Account " << i << ',' << (1 + i % 12) << '/' << (1 + i % 28) << "/2024,PAYMENT " << i << ",-"
          << (1 + i % 500) << ".25\r\n";
  }
  Convert(state, file, rows);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(QuotesInOneField)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(DistinctAccounts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kestrow
