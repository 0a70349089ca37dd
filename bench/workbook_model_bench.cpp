// The cell store on a sheet of a million rows of five cells: how long
// storing and reading back every cell takes, and how many bytes a cell
// costs with its share of the row.
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/SharedStrings.h"

#include <benchmark/benchmark.h>

namespace kestrow {
namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 5;

// Columns 0-1 numbers without an RK form, 2-3 RK numbers, 4 a shared string
// (mixed), or five numbers of both kinds (numeric).
void Fill(TCellList& list, TSST* sst, bool numeric) {
  for (int r = 0; r < kRows; ++r) {
    list.AddRecord(TCell::Create(0, 15, new TNumberRecord(r * 1.1)), r);
    list.AddRecord(TCell::Create(1, 15, new TNumberRecord(r / 3.0)), r);
    list.AddRecord(TCell::CreateRK(2, 15, (r << 2) | 2), r);
    list.AddRecord(TCell::CreateRK(3, 15, ((r % 1000) << 2) | 3), r);
    if (numeric) list.AddRecord(TCell::CreateNumber(4, 15, r + 0.5), r);
    else list.AddRecord(TCell::Create(4, 15, sst->AttachToSST(r % 1000)), r);
  }
}

std::unique_ptr<TSST> Strings() {
  auto sst = std::make_unique<TSST>();
  for (int i = 0; i < 1000; ++i) {
    std::string s = "PAYEE " + std::to_string(i);
    sst->LoadXml(UString(s.begin(), s.end()), {});
  }
  return sst;
}

void Store(benchmark::State& state) {
  const bool numeric = state.range(0) != 0;
  auto sst = Strings();
  size_t bytes = 0;
  for (auto _ : state) {
    TCellList list;
    Fill(list, sst.get(), numeric);
    bytes = list.MemoryUsed();
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
  }
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / (kRows * kCols);
  state.counters["cells"] = kRows * kCols;
}
BENCHMARK(Store)->Arg(0)->Arg(1)->ArgNames({"numeric"})->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadBack(benchmark::State& state) {
  auto sst = Strings();
  TCellList list;
  Fill(list, sst.get(), false);
  for (auto _ : state) {
    double sum = 0;
    size_t chars = 0;
    TCellValue v;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        int32_t xf;
        list.GetValue(r, -1, c, v, xf);
        if (v.IsNumber()) sum += v.Number();
        else chars += v.RichText().Value().size();
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  state.counters["cells_per_s"] = benchmark::Counter(kRows * kCols, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrow
