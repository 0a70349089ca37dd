// The growth check of the hostile benchmarks: a form is measured at two
// sizes, n and 2n of what it repeats or lengthens (rows, names, formats,
// records, line ends, bytes of a long field), each in a fresh process of
// the program (SampleOfJob), and its time and peak memory at 2n are set
// against those at n.
// Work that follows the input's bytes about doubles; a step that costs
// more than its bytes (one that compares each item with the ones before
// it, a table that grows per item, a copy per repeat) grows past
// kGrowthAim long before the size at which it would be felt.
//
// Every form reports the same counters: s_n, s_2n, mb_n and mb_2n (wall
// time and peak memory at each size), growth_s and growth_mb (2n over n;
// small figures and misses are measured again, growth::kSteadySeconds),
// growth_aim and growth_met (1 when both growths are within the aim),
// growth_cpu (the processor time's growth, beside, for a busy machine),
// sys_s and faults (the system's processor time and the page faults of the
// run, beside: where the time's growth goes past the processor's, they
// tell the machine's pages from the program's work),
// ends_alike (0 when the form is refused at one size only: the two sizes
// then take different roads, and the growth says little); and where it has
// aims, aim_s and aim_mb (those at n, aim_s_2n and aim_mb_2n those at 2n)
// and aim_met (1 when each size is within the aims it has). Its own
// counters (file size, rows, outcome, ...) are those of its run at n, with
// "_2n" for the run at 2n. One line per form, on stderr so that a JSON
// report on stdout stays whole, says the same in words: grep "^growth" for
// the table. With KESTROW_GROWTH_ROUNDS set, each round's times go there
// too.
#pragma once

#include "bench/fresh_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrow::bench {

// With KESTROW_BUDGET_DIR set, writes a workbook's bytes there under the
// form's name ("/" made "_"), for whole-process runs of workbook_to_text.
inline void KeepForRuns(const std::string& name, const std::vector<uint8_t>& file) {
  if (const char* dir = std::getenv("KESTROW_BUDGET_DIR"); dir != nullptr && *dir != '\0') {
    const bool xlsx = file.size() > 2 && file[0] == 'P' && file[1] == 'K';
    std::string fileName = name;
    std::replace(fileName.begin(), fileName.end(), '/', '_');
    std::ofstream(std::string(dir) + "/" + fileName + (xlsx ? ".xlsx" : ".xls"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
}

// The most a form's time or peak memory may grow from n to 2n.
constexpr double kGrowthAim = 2.3;

// A form's measurement at one size: its wall time and peak memory, the
// aims it is held to at that size (0: none), and counters of its own.
// Error, when set, says why the measurement failed.
struct TSample {
  double Seconds = 0;
  double PeakMb = 0;
  double AimSeconds = 0;
  double AimMb = 0;
  benchmark::UserCounters Counters;
  std::string Error;
};

// Aims that hold at one size only: the size a form's aims were named for
// (at the other size only the growth is checked). A measured aim of the
// sample (against a twin, or from the file's size) takes precedence.
// TimeGrowth, where set, is the form's own aim for its time's growth, in
// place of kGrowthAim: only with a reason measured on the program beside it
// (instructions and cache misses that grow with the size, where the time
// grows more).
struct TFixedAims {
  double Seconds = 0;
  double Mb = 0;
  int64_t At = 0;
  double TimeGrowth = 0;
};

// Runs the job on the file at input in a fresh process
// (bench/fresh_process.h) and gives the job's own wall time, processor time
// (cpu_s) and peak memory; result takes what the job gave.
template <class Result>
TSample SampleOfJob(const TJob<Result>& job, const std::filesystem::path& input, Result& result) {
  TSample sample;
  TJobReport report;
  if (!job.Run(input, result, report)) {
    sample.Error = "the measuring process died";
    return sample;
  }
  sample.Seconds = report.Seconds;
  sample.PeakMb = report.PeakKiB / 1024;
  sample.Counters["cpu_s"] = report.CpuSeconds;
  sample.Counters["sys_s"] = report.SystemSeconds;
  sample.Counters["faults"] = report.PageFaults;
  return sample;
}

// The same on bytes (a string or a vector of bytes), written to a file for
// the run.
template <class Result, class Bytes>
TSample SampleOfJob(const TJob<Result>& job, const Bytes& input, Result& result) {
  const TScratchFile file(input.data(), input.size() * sizeof(input[0]));
  return SampleOfJob(job, file.Path(), result);
}

namespace growth {

// Measurements under this time are taken again: a busy machine adds tens
// of milliseconds at random. So are measurements that miss a time aim or
// the growth aim, by any width, so that a busy moment does not pass for a
// slow step: on a machine shared with other builds one form's growth came
// out 1.69, 2.48 and 3.95 in three runs while its instruction count grew
// 1.98x, so even a wide miss can be a busy moment; a slow step misses in
// every round. Of measurements taken again, the times and peaks are the
// fastest and lowest (as the aims' twins are), and the growth is the middle
// one of the rounds' own growths, each of n and 2n measured one after the
// other: the fastest n of one round beside the fastest 2n of another would
// set two lucky moments against each other.
constexpr double kSteadySeconds = 0.1;
constexpr int kRounds = 5;

inline bool WithinAims(const TSample& s) {
  return (s.AimSeconds <= 0 || s.Seconds <= s.AimSeconds) && (s.AimMb <= 0 || s.PeakMb <= s.AimMb);
}

inline bool HasAims(const TSample& s) { return s.AimSeconds > 0 || s.AimMb > 0; }

inline double Ratio(double at2n, double atN) { return at2n / std::max(atN, 1e-6); }

inline bool Missed(double value, double aim) { return aim > 0 && value > aim; }

// The middle one of values (the mean of the two in the middle of an even
// count).
inline double Middle(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Whether the measurements are worth taking again (see kSteadySeconds).
inline bool Unsteady(const TSample& atN, const TSample& at2n, double growth, double growthAim) {
  if (!atN.Error.empty() || !at2n.Error.empty()) return false;
  return atN.Seconds < kSteadySeconds || Missed(atN.Seconds, atN.AimSeconds) ||
         Missed(at2n.Seconds, at2n.AimSeconds) || Missed(growth, growthAim);
}

// Keeps in best the faster of best and again, the lower peak of the two,
// and the lower measured time aim (its twin, taken again, at its fastest).
inline void KeepFaster(TSample& best, TSample again) {
  if (!again.Error.empty()) return;
  const double peak = std::min(best.PeakMb, again.PeakMb);
  const double aim = std::min(best.AimSeconds, again.AimSeconds);
  if (again.Seconds < best.Seconds) best = std::move(again);
  best.PeakMb = peak;
  best.AimSeconds = aim;
}

// The fixed aims, where the sample has none of its own, at their size.
inline void Apply(const TFixedAims& aims, int64_t size, TSample& s) {
  if (aims.At != size) return;
  if (s.AimSeconds <= 0) s.AimSeconds = aims.Seconds;
  if (s.AimMb <= 0) s.AimMb = aims.Mb;
}

// The value of the sample's counter key, 0 when it has none.
inline double CounterOf(const TSample& s, const char* key) {
  const auto at = s.Counters.find(key);
  return at == s.Counters.end() ? 0.0 : static_cast<double>(at->second);
}

// The counters of the two measurements and the form's line; growthS and
// growthCpu are the growths of the wall and the processor time.
inline void Report(benchmark::State& state, const std::string& name, int64_t n, const TSample& atN,
                   const TSample& at2n, double growthS, double growthCpu, double timeGrowthAim) {
  for (const auto& [key, value] : atN.Counters) state.counters[key] = value;
  for (const auto& [key, value] : at2n.Counters) state.counters[key + "_2n"] = value;
  const double growthMb = Ratio(at2n.PeakMb, atN.PeakMb);
  const bool grew = growthS <= timeGrowthAim && growthMb <= kGrowthAim;
  // A form that is refused at one size and not at the other compares two
  // different roads: its line says so.
  const bool endsAlike = CounterOf(atN, "failed") == CounterOf(at2n, "failed") &&
                         CounterOf(atN, "outcome") == CounterOf(at2n, "outcome");
  state.counters["n"] = static_cast<double>(n);
  state.counters["s_n"] = atN.Seconds;
  state.counters["s_2n"] = at2n.Seconds;
  state.counters["mb_n"] = atN.PeakMb;
  state.counters["mb_2n"] = at2n.PeakMb;
  state.counters["growth_s"] = growthS;
  state.counters["growth_mb"] = growthMb;
  state.counters["growth_cpu"] = growthCpu;
  state.counters["growth_aim"] = timeGrowthAim;
  state.counters["growth_met"] = grew ? 1 : 0;
  state.counters["ends_alike"] = endsAlike ? 1 : 0;
  std::string aimText;
  if (HasAims(atN) || HasAims(at2n)) {
    const bool met = WithinAims(atN) && WithinAims(at2n);
    state.counters["aim_s"] = atN.AimSeconds;
    state.counters["aim_mb"] = atN.AimMb;
    state.counters["aim_s_2n"] = at2n.AimSeconds;
    state.counters["aim_mb_2n"] = at2n.AimMb;
    state.counters["aim_met"] = met ? 1 : 0;
    char text[160];
    std::snprintf(text, sizeof text, " | aims n %.3f s %.0f MB, 2n %.3f s %.0f MB: %s", atN.AimSeconds, atN.AimMb,
                  at2n.AimSeconds, at2n.AimMb, met ? "met" : "MISSED");
    aimText = text;
  }
  std::fprintf(stderr,
               "growth  %-72s n=%-10lld %8.3f s %7.1f MB | 2n %8.3f s %7.1f MB | x%.2f s x%.2f MB (cpu x%.2f): %s%s%s\n",
               name.c_str(), static_cast<long long>(n), atN.Seconds, atN.PeakMb, at2n.Seconds, at2n.PeakMb, growthS,
               growthMb, growthCpu, grew ? "met" : "MISSED", aimText.c_str(),
               endsAlike ? "" : " | ends differently at 2n");
}

}  // namespace growth

// The benchmark of one form: measure(size) at n and at 2n, the counters
// above, and the form's line.
inline void MeasureGrowth(benchmark::State& state, const std::string& name, int64_t n,
                          const std::function<TSample(int64_t)>& measure, TFixedAims aims = {}) {
  using namespace growth;
  const auto sample = [&](int64_t size) {
    TSample s = measure(size);
    Apply(aims, size, s);
    return s;
  };
  const double timeGrowthAim = aims.TimeGrowth > 0 ? aims.TimeGrowth : kGrowthAim;
  TSample atN, at2n;
  // Each round's growth of the wall time and of the processor time (which
  // page faults and waits for a core on a busy machine move less).
  std::vector<double> growths, cpuGrowths;
  for (auto _ : state) {
    for (int round = 0; round < kRounds && (round == 0 || Unsteady(atN, at2n, Middle(growths), timeGrowthAim)); ++round) {
      TSample againN = sample(n);
      TSample again2n = sample(2 * n);
      if (round > 0 && (!againN.Error.empty() || !again2n.Error.empty())) break;
      growths.push_back(Ratio(again2n.Seconds, againN.Seconds));
      if (std::getenv("KESTROW_GROWTH_ROUNDS") != nullptr)
        std::fprintf(stderr, "round %d  n %.3f s cpu %.3f sys %.3f | 2n %.3f s cpu %.3f sys %.3f faults %.0f/%.0f\n", round,
                     againN.Seconds, CounterOf(againN, "cpu_s"), CounterOf(againN, "sys_s"), again2n.Seconds,
                     CounterOf(again2n, "cpu_s"), CounterOf(again2n, "sys_s"), CounterOf(againN, "faults"),
                     CounterOf(again2n, "faults"));
      cpuGrowths.push_back(Ratio(CounterOf(again2n, "cpu_s"), CounterOf(againN, "cpu_s")));
      if (round == 0) {
        atN = std::move(againN);
        at2n = std::move(again2n);
      } else {
        KeepFaster(atN, std::move(againN));
        KeepFaster(at2n, std::move(again2n));
      }
    }
    state.SetIterationTime(std::max(atN.Seconds, 1e-9));
  }
  const std::string& error = atN.Error.empty() ? at2n.Error : atN.Error;
  if (!error.empty()) {
    std::fprintf(stderr, "growth  %-72s failed: %s\n", name.c_str(), error.c_str());
    state.SkipWithError(error.c_str());
    return;
  }
  Report(state, name, n, atN, at2n, Middle(growths), Middle(cpuGrowths), timeGrowthAim);
}

// Registers the form under name, measured at n and 2n.
inline benchmark::internal::Benchmark* GrowthForm(const std::string& name, int64_t n,
                                                  std::function<TSample(int64_t)> measure, TFixedAims aims = {}) {
  return benchmark::RegisterBenchmark(name.c_str(),
                                      [name, n, measure = std::move(measure), aims](benchmark::State& state) {
                                        MeasureGrowth(state, name, n, measure, aims);
                                      })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace kestrow::bench
