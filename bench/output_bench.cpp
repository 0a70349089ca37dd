// Writing IIF lines and IIF file bytes must grow linearly with the number of
// transactions.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/StatementSet.h"
#include "tests/support/TestSet.h"
#include "output/IIFWriter.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

// n transactions of a checking account, one in ten split in two.
void MakeList(TParsedTransactionList& list, int n) {
  TParsedAccount* account = Accounts().Create(u"statement.csv");
  account->AccountName = u"Checking";
  for (int i = 0; i < n; ++i) {
    auto t = std::make_unique<TParsedTransaction>(account);
    t->SetDate(45000 + i % 400);
    t->SetAmount(i % 2 ? -12.5 - i : 40.25 + i);
    t->SetMappedPayee(u"Payee [store] 1234");
    t->SetMemo(u"Card purchase\twith a tab");
    if (i % 10 == 0) {
      for (double part : {10.0, t->Amount() - 10.0}) {
        auto s = std::make_unique<TParsedTransaction>();
        s->SetSplitAmount(part);
        s->SetMappedCategory(u"Groceries");
        t->AddSplitTransaction(std::move(s));
      }
    }
    list.Add(std::move(t));
  }
}

// The lines as texts.
void WriteIIF(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TParsedTransactionList list;
  MakeList(list, n);
  const FormatSettings fs = IIFFormatSettings(FormatSettings::Invariant());
  for (auto _ : state) {
    TStringList lines;
    IIFTransactionsHeader(lines, IIFGeneralLedger);
    for (const auto& t : list) IIFTransactionsAdd(lines, *t, IIFGeneralLedger, fs);
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetComplexityN(n);
  list.Clear();
  Accounts().Clear();
}

// The bytes of the file, streamed into a sink that only counts them.
void WriteIIFBytes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TParsedTransactionList list;
  MakeList(list, n);
  const FormatSettings fs = IIFFormatSettings(FormatSettings::Invariant());
  struct Counter : ByteSink {
    size_t bytes = 0;
    void Write(const uint8_t*, size_t size) override { bytes += size; }
  };
  size_t bytes = 0;
  for (auto _ : state) {
    Counter sink;
    IIFFileWriter writer(sink, Encoding::ANSI(1252));
    writer.Header(IIFGeneralLedger);
    for (const auto& t : list) writer.Add(*t, IIFGeneralLedger, fs);
    writer.Flush();
    bytes = sink.bytes;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.SetComplexityN(n);
  list.Clear();
  Accounts().Clear();
}

BENCHMARK(WriteIIF)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(WriteIIFBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace kestrow
