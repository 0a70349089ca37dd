// Adding transactions to accounts and freeing them must grow linearly.
#include <benchmark/benchmark.h>

#include "model/StatementSet.h"
#include "tests/support/TestSet.h"
#include "platform/UString.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

void AddToAccountsAndClear(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const UString labels[] = {u"Default", u"Chequing:1", u"Visa:2"};
  for (auto _ : state) {
    TParsedTransactionList list;
    for (int i = 0; i < n; ++i) {
      auto t = std::make_unique<TParsedTransaction>();
      t->SetDate(45000 + i % 400);
      t->SetAmount(i % 2 ? -12.5 : 40);
      t->SetPayee(u"Payee");
      TParsedAccount* a = t->AssignAccount(Accounts(), labels[i % 3], u"statement.csv");
      if (a->AccountLabel() == DefaultAccountLabel && i % 3) {
        a->AccountName = i % 3 == 1 ? u"Chequing" : u"Visa";
        a->AccountID = i % 3 == 1 ? u"1" : u"2";
      }
      list.Add(std::move(t));
    }
    list.Clear();  // every removal recomputes the remaining date range
    Accounts().Clear();
  }
  state.SetComplexityN(n);
}

BENCHMARK(AddToAccountsAndClear)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A statement whose account column holds a different value on every row:
// freeing n accounts, each with one transaction, must stay linear. Only the
// freeing is timed.
void ClearDistinctAccounts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TParsedTransactionList list;
    for (int i = 0; i < n; ++i) {
      TParsedAccount* a = Accounts().Create(u"statement.csv");
      a->AccountName = u"Account " + IntToStr(i);
      auto t = std::make_unique<TParsedTransaction>(a);
      t->SetDate(45000 + i % 400);
      t->SetAmount(i % 2 ? -12.5 : 40);
      list.Add(std::move(t));
    }
    state.ResumeTiming();
    Accounts().Clear();  // detaches every transaction
    state.PauseTiming();
    list.Clear();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

BENCHMARK(ClearDistinctAccounts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace kestrow
