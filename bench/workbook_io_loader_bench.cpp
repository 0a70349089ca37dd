// Loading a BIFF8 record stream of 65,536 rows by 5 columns held in memory
// through the BIFF8 loader into a workbook: per row a ROW record, a NUMBER
// amount, a date as an RK number with a date format, a payee as a LABELSST
// into 5,000 shared strings, an RK amount with cents and another NUMBER.
// Reports the time of one whole load and rows and cells per second.
#include "workbook/io/biff/XlsRecordLoader.h"
#include "workbook/io/book/Workbook.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kestrow {
namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 5;
constexpr int kStrings = 5000;

class Writer {
 public:
  TBytes Bytes;
  void Record(uint16_t id, const TBytes& body) {
    Word(id);
    Word(static_cast<uint16_t>(body.size()));
    Bytes.insert(Bytes.end(), body.begin(), body.end());
  }
  static void Put16(TBytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Put32(TBytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
  }
  static void PutDouble(TBytes& b, double v) {
    uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    b.insert(b.end(), raw, raw + 8);
  }

 private:
  void Word(uint16_t v) { Put16(Bytes, v); }
};

TBytes Cell(int row, int col, int xf) {
  TBytes b;
  Writer::Put16(b, static_cast<uint16_t>(row));
  Writer::Put16(b, static_cast<uint16_t>(col));
  Writer::Put16(b, static_cast<uint16_t>(xf));
  return b;
}

TBytes XF(uint16_t format, bool style) {
  TBytes b;
  Writer::Put16(b, 0);
  Writer::Put16(b, format);
  Writer::Put16(b, style ? 0xFFF5 : 0x0001);
  b.resize(20, 0);
  return b;
}

const TBytes& Stream() {
  static const TBytes bytes = [] {
    Writer w;
    TBytes bof = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
    w.Record(0x0809, bof);
    w.Record(0x0031, {200, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 2, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
    w.Record(0x00E0, XF(0, true));   // file XF 0: style
    w.Record(0x00E0, XF(0, false));  // 1: General
    w.Record(0x00E0, XF(14, false)); // 2: date
    w.Record(0x00E0, XF(4, false));  // 3: #,##0.00
    const size_t sheetAt = w.Bytes.size() + 4;
    w.Record(0x0085, {0, 0, 0, 0, 0, 0, 6, 0, 'S', 'h', 'e', 'e', 't', '1'});
    // The shared strings, cut into CONTINUE records between strings.
    TBytes chunk;
    Writer::Put32(chunk, kRows);
    Writer::Put32(chunk, kStrings);
    bool first = true;
    for (int i = 0; i < kStrings; ++i) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, "Payee number %05d", i);
      if (chunk.size() + 3 + static_cast<size_t>(n) > 8224) {
        w.Record(first ? 0x00FC : 0x003C, chunk);
        first = false;
        chunk.clear();
      }
      Writer::Put16(chunk, static_cast<uint16_t>(n));
      chunk.push_back(0);
      chunk.insert(chunk.end(), text, text + n);
    }
    w.Record(first ? 0x00FC : 0x003C, chunk);
    w.Record(0x000A, {});

    const uint32_t sheetPos = static_cast<uint32_t>(w.Bytes.size());
    for (int i = 0; i < 4; ++i) w.Bytes[sheetAt + i] = static_cast<uint8_t>(sheetPos >> (8 * i));
    bof[2] = 0x10;
    w.Record(0x0809, bof);
    for (int row = 0; row < kRows; ++row) {
      TBytes r = Cell(row, 0, kColumns);
      Writer::Put16(r, 255);
      r.resize(12, 0);
      Writer::Put32(r, 0x0100);
      w.Record(0x0208, r);
      TBytes amount = Cell(row, 0, 3);
      Writer::PutDouble(amount, (row % 977) * 13.37 - 4000.125);
      w.Record(0x0203, amount);
      TBytes date = Cell(row, 1, 2);
      Writer::Put32(date, static_cast<uint32_t>(((40000 + row / 20) << 2) | 2));
      w.Record(0x027E, date);
      TBytes payee = Cell(row, 2, 1);
      Writer::Put32(payee, static_cast<uint32_t>(row % kStrings));
      w.Record(0x00FD, payee);
      TBytes cents = Cell(row, 3, 3);
      Writer::Put32(cents, static_cast<uint32_t>(((row % 100000) << 2) | 3));
      w.Record(0x027E, cents);
      TBytes balance = Cell(row, 4, 3);
      Writer::PutDouble(balance, row * 1.25);
      w.Record(0x0203, balance);
    }
    w.Record(0x000A, {});
    return w.Bytes;
  }();
  return bytes;
}

void LoadBiff8Workbook(benchmark::State& state) {
  const TBytes& bytes = Stream();
  auto stream = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    stream->SetPosition(0);
    TWorkbook book;
    book.Globals().InitBiff8X();
    {
      TXlsRecordLoader loader(*stream, book.Globals(), nullptr);
      book.LoadFromStream(loader, nullptr);
    }
    book.Globals().DestroyBiff8X();
    if (book.Sheets().Get_Item(0).Cells().Get_Count() != kRows) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(&book);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kColumns, benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(LoadBiff8Workbook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
