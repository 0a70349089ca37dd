// The two conversions every workbook cell can go through: a number to its
// General text, and an ISO 8601 date text to a serial.
#include "workbook/core/Convert.h"
#include "workbook/core/DzdDateTime.h"
#include "workbook/core/FormatSettings.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

using namespace kestrow;

namespace {

// Builds a million seeded inputs once per benchmark, outside the timed loop, then times converting
// each number to General text and each ISO 8601 text to a date serial. Each benchmark reports
// items per value and the process's peak resident memory.
constexpr int kCount = 1000000;

// ru_maxrss is the whole process's peak (kilobytes on Linux, hence /1024 for MiB), so the second
// benchmark's figure includes whatever the first one held.
double PeakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The fixed seed gives every run the same values. kind draws 0..9 evenly, so about 70% are cents
// and 10% each are date serials, large numbers and tiny numbers.
std::vector<double> Amounts() {
  // Statement-like values: money amounts, dates as serials, a few large and
  // tiny numbers.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> money(-100000, 100000);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<double> values(kCount);
  for (double& v : values) {
    switch (kind(rng)) {
      case 0: v = std::round(money(rng)) + 40000; break;             // a date serial
      case 1: v = money(rng) * 1e9; break;                           // large
      case 2: v = money(rng) * 1e-9; break;                          // tiny
      default: v = std::round(money(rng) * 100) / 100; break;        // cents
    }
  }
  return values;
}

void BM_FloatToStrGeneral(benchmark::State& state) {
  const std::vector<double> values = Amounts();
  const FormatSettings& fs = TDazaDudFormatSettings::Invariant().Format();
  for (auto _ : state) {
    size_t chars = 0;
    for (double v : values) {
      double a = std::fabs(v);
      // Precision depends on magnitude: 5e10 gets 11, 2e11 gets 6, and anything below 1e10 gets
      // 10.
      int p = a >= 1e11 ? 6 : (a >= 1e10 ? 11 : 10);
      chars += DzdMath::FloatToStrGeneral(v, p, p, fs).size();
    }
    // Summing the text lengths and passing the sum here keeps the conversions from being optimised
    // away.
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_FloatToStrGeneral)->Unit(benchmark::kMillisecond);

// Seed 7; serials fall in 30000..50000 plus a fraction of a day, written evenly in five forms:
// date only, local time, UTC, milliseconds, or a +02:00 offset.
std::vector<UString> IsoTexts() {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> day(0, 20000), sec(0, 86399), form(0, 4);
  std::vector<UString> texts;
  texts.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    TDateTime dt = 30000 + day(rng) + sec(rng) / 86400.0;
    int y, m, d, h, mi, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, mi, s, ms);
    // The longest form, with the +02:00 offset, is 25 characters plus the terminator.
    char buf[40];
    switch (form(rng)) {
      case 0: snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); break;
      case 1: snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, mi, s); break;
      case 2: snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, m, d, h, mi, s); break;
      case 3: snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.250Z", y, m, d, h, mi, s); break;
      default: snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+02:00", y, m, d, h, mi, s); break;
    }
    texts.push_back(FromUtf8(buf));
  }
  return texts;
}

void BM_ParseIsoDates(benchmark::State& state) {
  const std::vector<UString> texts = IsoTexts();
  for (auto _ : state) {
    double sum = 0;
    // The serials are summed only so the parse results stay live.
    for (const UString& t : texts) sum += TDzdDateTime::FromISO8601Local(t, false);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_ParseIsoDates)->Unit(benchmark::kMillisecond);

}  // namespace
