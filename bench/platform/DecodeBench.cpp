// Decoding and splitting a statement must stay linear in its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/NumberFormat.h"
#include "platform/StringList.h"

namespace kestrow {
namespace {

// Statement-like lines; multi-byte pages get their double-byte characters.
std::vector<uint8_t> Statement(size_t size, const Encoding& encoding) {
  const UString line = FromUtf8("01/15/2024,-12.50,\"Café Müller 日付\",1234.56\r\n");
  UString text;
  while (text.size() < size) text += line;
  return encoding.Encode(text);
}

void Decode(benchmark::State& state, const Encoding& encoding) {
  std::vector<uint8_t> bytes = Statement(static_cast<size_t>(state.range(0)), encoding);
  for (auto _ : state) {
    TStringList lines;
    lines.LoadFromBytes(bytes, encoding);
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.SetComplexityN(state.range(0));
}

void BM_LoadUtf8(benchmark::State& s) { Decode(s, Encoding::UTF8()); }
void BM_LoadAnsi(benchmark::State& s) { Decode(s, Encoding::ANSI(1252)); }
void BM_LoadCp932(benchmark::State& s) { Decode(s, Encoding::FromCodePage(932)); }
void BM_LoadUtf16(benchmark::State& s) { Decode(s, Encoding::Unicode()); }

BENCHMARK(BM_LoadUtf8)->RangeMultiplier(8)->Range(1 << 17, 1 << 26)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadAnsi)->RangeMultiplier(8)->Range(1 << 17, 1 << 26)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadCp932)->RangeMultiplier(8)->Range(1 << 17, 1 << 26)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadUtf16)->RangeMultiplier(8)->Range(1 << 17, 1 << 26)->Complexity(benchmark::oN);

void BM_FormatAmount(benchmark::State& state) {
  FormatSettings fs = FormatSettings::Invariant();
  double v = -1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFloat(u"0.00;-0.00", v, fs));
    v += 0.01;
  }
}
BENCHMARK(BM_FormatAmount);

}  // namespace
}  // namespace kestrow
