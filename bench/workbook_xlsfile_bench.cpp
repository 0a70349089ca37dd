// Opening an .xls workbook of 65,536 rows by 5 columns held in memory and
// saving its sheet as delimited text, as loading a workbook statement does.
// The record stream sits in a compound document. Two shapes:
//   repetitive  per row a NUMBER amount ("#,##0.00"), a date as RK number
//               (format 14), a payee as LABELSST into 5,000 shared strings,
//               an RK amount with cents and another NUMBER;
//   realistic   a header row, then a date as RK number ("mm/dd/yyyy", a
//               FORMAT record of its own), a mostly distinct memo and a
//               reference as LABELSST (about 131,000 shared strings over
//               many CONTINUE records), and the amount and balance with
//               cents ("#,##0.00" as FORMAT record) in one MULRK, as
//               spreadsheet programs store neighbouring numbers (an RK and
//               a NUMBER once the balance outgrows an RK value).
//
// XlrdReadAll times python3-xlrd reading every cell of the same file (through
// bench/peers/xlrd_read_all.py, interpreter start-up not counted); it is
// skipped when python3 or xlrd is missing. The ratio of the two times is the
// figure to watch.
#include "workbook/text/XlsFile.h"

#include "platform/Files.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "realistic_texts.h"

namespace kestrow {
namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 5;
constexpr int kStrings = 5000;

void Put16(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
void PutDouble(TBytes& b, double v) {
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
void Record(TBytes& out, uint16_t id, const TBytes& body) {
  Put16(out, id);
  Put16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}
TBytes Cell(int row, int col, int xf) {
  TBytes b;
  Put16(b, static_cast<uint16_t>(row));
  Put16(b, static_cast<uint16_t>(col));
  Put16(b, static_cast<uint16_t>(xf));
  return b;
}
TBytes XF(uint16_t format, bool style) {
  TBytes b;
  Put16(b, 0);
  Put16(b, format);
  Put16(b, style ? 0xFFF5 : 0x0001);
  b.resize(20, 0);
  return b;
}

enum Shape { kRepetitive, kRealistic, kShapes };

// A ROW record for a row of the sheet's five cells.
void RowRecord(TBytes& w, int row) {
  TBytes r = Cell(row, 0, kColumns);
  Put16(r, 255);
  r.resize(12, 0);
  Put32(r, 0x0100);
  Record(w, 0x0208, r);
}

// A BIFF8 FORMAT record: the format's number and its text.
TBytes Format(uint16_t number, const std::string& code) {
  TBytes b;
  Put16(b, number);
  Put16(b, static_cast<uint16_t>(code.size()));
  b.push_back(0);
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

// Whether a number with at most two decimals fits an RK value as its cents
// (30 signed bits), and that value, marked as divided by 100.
bool FitsRkCents(double v) { return std::fabs(v) * 100 < (1 << 29); }
uint32_t RkCents(double v) { return (static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 100))) << 2) | 3; }

// The cells of a sheet and the strings they refer to.
struct TSheetCells {
  std::vector<std::string> strings;
  TBytes records;
};

TSheetCells RepetitiveCells() {
  TSheetCells cells;
  for (int i = 0; i < kStrings; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "Payee number %05d", i);
    cells.strings.push_back(text);
  }
  TBytes& w = cells.records;
  for (int row = 0; row < kRows; ++row) {
    RowRecord(w, row);
    TBytes amount = Cell(row, 0, 3);
    PutDouble(amount, (row % 977) * 13.37 - 4000.125);
    Record(w, 0x0203, amount);
    TBytes date = Cell(row, 1, 2);
    Put32(date, static_cast<uint32_t>(((40000 + row / 20) << 2) | 2));
    Record(w, 0x027E, date);
    TBytes payee = Cell(row, 2, 1);
    Put32(payee, static_cast<uint32_t>(row % kStrings));
    Record(w, 0x00FD, payee);
    TBytes cents = Cell(row, 3, 3);
    Put32(cents, static_cast<uint32_t>(((row % 100000) << 2) | 3));
    Record(w, 0x027E, cents);
    TBytes balance = Cell(row, 4, 3);
    PutDouble(balance, row * 1.25);
    Record(w, 0x0203, balance);
  }
  return cells;
}

TSheetCells RealisticCells() {
  TSheetCells cells;
  TBytes& w = cells.records;
  auto label = [&](int row, int col, const std::string& text) {
    TBytes b = Cell(row, col, 1);
    Put32(b, static_cast<uint32_t>(cells.strings.size()));
    cells.strings.push_back(text);
    Record(w, 0x00FD, b);
  };
  bench::TRealisticTexts texts;
  double balance = 15000;
  for (int row = 0; row < kRows; ++row) {
    RowRecord(w, row);
    if (row == 0) {
      const char* const header[] = {"Date", "Description", "Reference", "Amount", "Balance"};
      for (int c = 0; c < kColumns; ++c) label(0, c, header[c]);
      continue;
    }
    const bench::TRowDate day = bench::TRowDate::Of(row, kRows);
    const bench::TRealisticTexts::TRow t = texts.Row(day.MonthDay());
    balance = std::round((balance + t.Amount) * 100) / 100;
    TBytes date = Cell(row, 0, 2);
    Put32(date, static_cast<uint32_t>(day.Serial() << 2) | 2);
    Record(w, 0x027E, date);
    label(row, 1, t.Memo);
    label(row, 2, texts.Ident(10 + 2 * texts.Below(4)));
    if (FitsRkCents(balance)) {
      TBytes numbers;  // MULRK: row, first column, (xf, rk) pairs, last column
      Put16(numbers, static_cast<uint16_t>(row));
      Put16(numbers, 3);
      Put16(numbers, 3);
      Put32(numbers, RkCents(t.Amount));
      Put16(numbers, 3);
      Put32(numbers, RkCents(balance));
      Put16(numbers, 4);
      Record(w, 0x00BD, numbers);
    } else {
      // As writers do for a number no RK value holds: RK, then NUMBER.
      TBytes amount = Cell(row, 3, 3);
      Put32(amount, RkCents(t.Amount));
      Record(w, 0x027E, amount);
      TBytes total = Cell(row, 4, 3);
      PutDouble(total, balance);
      Record(w, 0x0203, total);
    }
  }
  return cells;
}

TBytes WorkbookStream(Shape shape) {
  const TSheetCells cells = shape == kRepetitive ? RepetitiveCells() : RealisticCells();
  TBytes w;
  TBytes bof = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
  Record(w, 0x0809, bof);
  Record(w, 0x0031, {200, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 2, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  const bool custom = shape == kRealistic;
  if (custom) {
    Record(w, 0x041E, Format(164, "mm/dd/yyyy"));
    Record(w, 0x041E, Format(165, "#,##0.00"));
  }
  Record(w, 0x00E0, XF(0, true));
  Record(w, 0x00E0, XF(0, false));
  Record(w, 0x00E0, XF(custom ? 164 : 14, false));
  Record(w, 0x00E0, XF(custom ? 165 : 4, false));
  Record(w, 0x0293, {0x00, 0x80, 0x00, 0xFF});  // STYLE "Normal"
  Record(w, 0x003D, {0, 0, 0, 0, 0x20, 0x4E, 0x10, 0x27, 0x38, 0, 0, 0, 0, 0, 1, 0, 0x58, 0x02});  // WINDOW1
  const size_t sheetAt = w.size() + 4;
  Record(w, 0x0085, {0, 0, 0, 0, 0, 0, 6, 0, 'S', 'h', 'e', 'e', 't', '1'});
  // The SST, continued in CONTINUE records; no string is split across two.
  TBytes chunk;
  const uint32_t uses = shape == kRepetitive ? kRows : static_cast<uint32_t>(cells.strings.size());
  Put32(chunk, uses);
  Put32(chunk, static_cast<uint32_t>(cells.strings.size()));
  bool first = true;
  for (const std::string& text : cells.strings) {
    if (chunk.size() + 3 + text.size() > 8224) {
      Record(w, first ? 0x00FC : 0x003C, chunk);
      first = false;
      chunk.clear();
    }
    Put16(chunk, static_cast<uint16_t>(text.size()));
    chunk.push_back(0);
    chunk.insert(chunk.end(), text.begin(), text.end());
  }
  Record(w, first ? 0x00FC : 0x003C, chunk);
  Record(w, 0x000A, {});

  const uint32_t sheetPos = static_cast<uint32_t>(w.size());
  for (int i = 0; i < 4; ++i) w[sheetAt + i] = static_cast<uint8_t>(sheetPos >> (8 * i));
  bof[2] = 0x10;
  Record(w, 0x0809, bof);
  w.insert(w.end(), cells.records.begin(), cells.records.end());
  Record(w, 0x023E, {0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // WINDOW2
  Record(w, 0x000A, {});
  return w;
}

// Each shape's file, made on first use.
const TBytes& WorkbookFile(Shape shape) {
  static TBytes files[kShapes];
  if (files[shape].empty())
    files[shape] = testing::TCompoundBuilder().Stream(u"Workbook", WorkbookStream(shape)).Build().bytes;
  return files[shape];
}

void OpenAndSaveAsText(benchmark::State& state, Shape shape) {
  const TBytes& bytes = WorkbookFile(shape);
  auto file = TMemoryStream_Create(bytes);
  bench::ResetPeakMemory();
  size_t textBytes = 0;
  for (auto _ : state) {
    file->SetPosition(0);
    TXlsFile xls;
    xls.Open(*file);
    TMemoryStream text;
    xls.Save(text, TFileFormats::Text, u',', nullptr);
    textBytes = text.Memory().size();
    benchmark::DoNotOptimize(text.Memory().data());
  }
  // KESTROW_XLS_BENCH_FILE=PATH keeps each shape's file as PATH.SHAPE.xls.
  if (const char* keep = std::getenv("KESTROW_XLS_BENCH_FILE"))
    WriteFileAtomic(std::string(keep) + (shape == kRepetitive ? ".repetitive.xls" : ".realistic.xls"), bytes);
  state.counters["peak_rss_kb"] = bench::PeakMemoryKiB();
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["text_bytes"] = static_cast<double>(textBytes);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(OpenAndSaveAsText, repetitive, kRepetitive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndSaveAsText, realistic, kRealistic)->Unit(benchmark::kMillisecond);

// The open alone, for the share of the export in the figure above.
void OpenOnly(benchmark::State& state, Shape shape) {
  const TBytes& bytes = WorkbookFile(shape);
  auto file = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    file->SetPosition(0);
    TXlsFile xls;
    xls.Open(*file);
    benchmark::DoNotOptimize(xls.Get_RowCount());
  }
}
BENCHMARK_CAPTURE(OpenOnly, repetitive, kRepetitive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenOnly, realistic, kRealistic)->Unit(benchmark::kMillisecond);

void XlrdReadAll(benchmark::State& state, Shape shape) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kestrow_xlsfile_bench_" + std::to_string(::getpid()) + ".xls");
  WriteFileAtomic(path, WorkbookFile(shape));
  // The system's interpreter is the one apt installs python3-xlrd for.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = python + " " KESTROW_BENCH_PEERS "/xlrd_read_all.py '" + path.string() + "' 2>/dev/null";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    long cells = 0;
    if (pipe != nullptr) {
      if (std::fscanf(pipe, "%lf %ld", &seconds, &cells) != 2) seconds = -1;
      ::pclose(pipe);
    }
    if (seconds < 0 || cells != static_cast<long>(kRows) * kColumns) {
      state.SkipWithError("python3 with xlrd is not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(XlrdReadAll, repetitive, kRepetitive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XlrdReadAll, realistic, kRealistic)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
