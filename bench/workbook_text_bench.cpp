// A statement's worth of cells through the number-format renderer: a
// million values through ten typical statement formats (dates, amounts,
// currencies, percentages, times), with one renderer per export as the text
// export keeps it (its section cache parses each format once). Reports
// values per second; the fresh-parse variant shows what the cache saves.
#include "workbook/core/FormatSettings.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace kestrow {
namespace {

constexpr int kValues = 1000000;

const std::array<const char16_t*, 10> kFormats = {
    u"m/d/yyyy",          u"dd.mm.yyyy", u"d-mmm-yy", u"#,##0.00", u"$#,##0.00_);($#,##0.00)",
    u"[$€-407] #,##0.00", u"0.00",       u"General",  u"0%",       u"h:mm AM/PM",
};

// Serial dates of a few years for the date formats, amounts of both signs
// for the others, in a fixed pseudo-random order.
std::vector<TCellValue> Values() {
  std::vector<TCellValue> values;
  values.reserve(kValues);
  uint32_t seed = 12345;
  for (int i = 0; i < kValues; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const size_t format = i % kFormats.size();
    const bool date = format <= 2 || format == 9;
    if (date)
      values.emplace_back(40000.0 + (seed % 4000) + (seed % 1440) / 1440.0);
    else
      values.emplace_back((static_cast<int32_t>(seed % 2000000) - 500000) / 100.0);
  }
  return values;
}

class PinnedLocale {
 public:
  PinnedLocale() : FSettings(FormatSettings::FromLocale("en_US"), u"en_US") {
    TDazaDudFormatSettings::SetThreadOverride(&FSettings);
  }
  ~PinnedLocale() { TDazaDudFormatSettings::SetThreadOverride(nullptr); }

 private:
  TDazaDudFormatSettings FSettings;
};

void RenderWithCache(benchmark::State& state) {
  PinnedLocale pinned;
  const std::vector<TCellValue> values = Values();
  TNumberFormatWorkbookInfo workbook;
  for (auto _ : state) {
    TDzdNumberFormatter formatter(&workbook);
    size_t chars = 0;
    for (int i = 0; i < kValues; ++i) {
      TUIColor colour;
      chars += formatter.FormatValue(values[static_cast<size_t>(i)], kFormats[i % kFormats.size()], colour)
                   .Value()
                   .size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(kValues) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(RenderWithCache)->Unit(benchmark::kMillisecond);

void RenderParsingEachTime(benchmark::State& state) {
  PinnedLocale pinned;
  const std::vector<TCellValue> values = Values();
  TNumberFormatWorkbookInfo workbook;
  for (auto _ : state) {
    size_t chars = 0;
    for (int i = 0; i < kValues; ++i) {
      TUIColor colour;
      chars += TDzdNumberFormat::FormatValue(values[static_cast<size_t>(i)], kFormats[i % kFormats.size()], colour,
                                             &workbook)
                   .Value()
                   .size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(kValues) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(RenderParsingEachTime)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
