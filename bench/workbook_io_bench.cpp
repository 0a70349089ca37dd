// Walking a 50 MB BIFF8 record stream held in memory: globals with ten
// sheets, then ten sheets of cell records of the sizes real workbooks have
// (RK, LABELSST, NUMBER, ROW, FORMULA with a STRING), with a few records
// that run on into CONTINUE records. Reports MB/s of the walk itself and of
// reading every record through the reader alone.
#include "workbook/io/biff/RecordStream.h"

#include <benchmark/benchmark.h>

#include <string>

namespace kestrow {
namespace {

constexpr size_t kTarget = 50u * 1024 * 1024;
constexpr int kSheets = 10;

class Writer {
 public:
  TBytes Bytes;
  void Record(uint16_t id, size_t size, uint8_t fill = 0) {
    Word(id);
    Word(static_cast<uint16_t>(size));
    Bytes.insert(Bytes.end(), size, fill);
  }
  void Bof(uint16_t type) {
    const size_t at = Bytes.size();
    Record(0x0809, 16);
    Bytes[at + 5] = 0x06;
    Bytes[at + 6] = static_cast<uint8_t>(type);
  }
  size_t BoundSheet(const std::string& name) {
    Word(0x0085);
    Word(static_cast<uint16_t>(8 + name.size()));
    const size_t at = Bytes.size();
    Bytes.insert(Bytes.end(), {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(name.size()), 0});
    Bytes.insert(Bytes.end(), name.begin(), name.end());
    return at;
  }
  void PatchHere(size_t at) {
    const auto v = static_cast<uint32_t>(Bytes.size());
    for (int i = 0; i < 4; ++i) Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  void Word(uint16_t v) {
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
};

const TBytes& Stream() {
  static const TBytes bytes = [] {
    Writer w;
    w.Bytes.reserve(kTarget + 65536);
    w.Bof(0x0005);
    std::vector<size_t> offsets;
    for (int s = 0; s < kSheets; ++s) offsets.push_back(w.BoundSheet("Sheet" + std::to_string(s + 1)));
    w.Record(0x00FC, 8224);
    w.Record(0x003C, 8224);
    w.Record(0x003C, 1000);
    w.Record(0x000A, 0);
    const size_t perSheet = (kTarget - w.Bytes.size()) / kSheets;
    for (int s = 0; s < kSheets; ++s) {
      w.PatchHere(offsets[s]);
      const size_t end = w.Bytes.size() + perSheet;
      w.Bof(0x0010);
      int row = 0;
      while (w.Bytes.size() < end) {
        w.Record(0x0208, 16);  // ROW
        w.Record(0x027E, 10);  // RK
        w.Record(0x00FD, 10);  // LABELSST
        w.Record(0x0203, 14);  // NUMBER
        w.Record(0x027E, 10);
        if (++row % 50 == 0) {
          w.Record(0x0006, 30);  // FORMULA and its STRING
          w.Record(0x0207, 12);
        }
        if (row % 2000 == 0) {
          w.Record(0x00EC, 8224);  // a drawing run on into a CONTINUE
          w.Record(0x003C, 3000);
        }
      }
      w.Record(0x000A, 0);
    }
    return w.Bytes;
  }();
  return bytes;
}

void Walk(benchmark::State& state) {
  const TBytes& bytes = Stream();
  auto stream = TMemoryStream_Create(bytes);
  int64_t records = 0;
  for (auto _ : state) {
    stream->SetPosition(0);
    const TRecordWalk walk = WalkRecords(*stream);
    records = walk.Records;
    benchmark::DoNotOptimize(walk.Sheets.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(Walk)->Unit(benchmark::kMillisecond);

void ReadEveryRecord(benchmark::State& state) {
  const TBytes& bytes = Stream();
  auto stream = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    stream->SetPosition(0);
    TBiffRecordReader reader(*stream);
    uint64_t sum = 0;
    while (reader.Next(IsContinueRecordId)) sum += reader.Id() + reader.Body().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(ReadEveryRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
