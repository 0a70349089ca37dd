// Reading a compound document's workbook stream end to end: a 50 MB stream
// in sectors (chains laid out backwards, so every sector is a real link), in
// record-sized and in large pieces, and a 1 MB stream kept in the mini stream
// (cutoff raised) read in 64-byte pieces. Time must grow linearly with the
// stream; peak memory is the process's resident high-water mark, which holds
// the generated document itself.
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "workbook/io/ole/CompoundDocument.h"

#include <benchmark/benchmark.h>

#include <map>

#include <sys/resource.h>

using namespace kestrow;

namespace {

const TBytes& Document(int64_t size, uint32_t cutoff) {
  static std::map<std::pair<int64_t, uint32_t>, TBytes> cache;
  TBytes& doc = cache[{size, cutoff}];
  if (doc.empty()) {
    testing::TCompoundBuilder b;
    b.reverseChains = true;
    b.miniCutoff = cutoff;
    b.Stream(u"SummaryInformation", testing::Pattern(4096, 2)).Stream(u"Workbook", testing::Pattern(size));
    doc = b.Build().bytes;
  }
  return doc;
}

void ReadWorkbook(benchmark::State& state, int64_t size, uint32_t cutoff) {
  const int64_t piece = state.range(0);
  auto stream = TMemoryStream_Create(Document(size, cutoff));
  TBytes buffer(static_cast<size_t>(piece));
  uint64_t sum = 0;
  for (auto _ : state) {
    stream->SetPosition(0);
    TOle2File f(*stream);
    f.SelectStream(u"Workbook");
    while (f.Get_Position() < f.Get_Length()) {
      const int64_t n = std::min(piece, f.Get_Length() - f.Get_Position());
      f.Read(buffer.data(), n);
      sum += buffer[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * size);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadSectorStream50MB(benchmark::State& state) { ReadWorkbook(state, 50 << 20, 4096); }
void BM_ReadMiniStream1MB(benchmark::State& state) { ReadWorkbook(state, 1 << 20, (1 << 20) + 1); }

}  // namespace

BENCHMARK(BM_ReadSectorStream50MB)->Arg(100)->Arg(8224)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMiniStream1MB)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
