// Recognising the layout of a generated 100,000-row statement, beside the
// time of reading the same file's lines, for a US export ("," and m/d/y) and
// a European one (";", "1.234,56" and dd.mm.yyyy, where the dot stays a date
// separator for the whole file). One column of each ("Ref 17") takes no
// role, so the roles by content read every row. Beside them, the per-call
// time of reading one cell as a date, for cells of each kind the scan and
// recognition meet, each text new to the reader. Beside them, a statement with one field of
// 2,000,000 double quotes through repair, recognition and the row scan, which
// must stay linear in the field's length, and the per-call time of the payee
// clean-up and the check-number extraction on typical memo texts, and on the
// mostly distinct memos of a realistic statement, and the separator guess
// over the first lines of the statements and of long plain lines.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "parsing/CSVScan.h"
#include "parsing/DateHelper.h"
#include "parsing/ParseContext.h"
#include "parsing/PayeeCleanup.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "tests/support/PinnedSettings.h"
#include "realistic_texts.h"

namespace kestrow {
namespace {

constexpr int kRows = 100000;

std::filesystem::path Statement(bool european) {
  const auto path = std::filesystem::temp_directory_path() /
                    (european ? "kestrow_bench_eu.csv" : "kestrow_bench_us.csv");
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  const char* payees[] = {"AMAZON MKTP US*2K4", "SHELL OIL 5744", "PAYROLL ACME CORP",
                          "DEBIT CARD PURCHASE COFFEE \"BEANS\"", "ATM WITHDRAWAL 0042"};
  const char sep = european ? ';' : ',';
  out << "Account Name" << sep << "Everyday Checking\n\n";
  out << (european ? "Buchungsdatum;Empfaenger;Verwendungszweck;Betrag;Saldo\n"
                   : "Date,Description,Memo,Amount,Balance\n");
  for (int i = 0; i < kRows; ++i) {
    int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 2020 + (i / 336) % 5;
    char date[16];
    if (european)
      std::snprintf(date, sizeof date, "%02d.%02d.%04d", day, month, year);
    else
      std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
    const char* payee = payees[i % 5];
    long cents = (i % 7 == 0 ? 1 : -1) * (100 + (i * 7919L) % 250000);
    char amount[32], balance[32];
    if (european) {
      std::snprintf(amount, sizeof amount, "%ld,%02ld", cents / 100, std::labs(cents % 100));
      std::snprintf(balance, sizeof balance, "%d.%03d,%02d", 1 + i % 9, i % 1000, i % 100);
    } else {
      std::snprintf(amount, sizeof amount, "%ld.%02ld", cents / 100, std::labs(cents % 100));
      std::snprintf(balance, sizeof balance, "\"%d,%03d.%02d\"", 1 + i % 9, i % 1000, i % 100);
    }
    out << date << sep << '"' << payee << "\"" << sep << "Ref " << i << sep << amount << sep
        << balance << "\n";
  }
  return path;
}

TLines ReadLines(const std::filesystem::path& path) {
  TStringList list;
  list.LoadFromFile(path, Encoding::UTF8());
  return list.ToVector();
}

FormatSettings Pinned(bool european) {
  return european ? testing::GermanSettings() : FormatSettings::Invariant();
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ReadStatementLines(benchmark::State& state) {
  const auto path = Statement(state.range(0) != 0);
  for (auto _ : state) {
    TLines lines = ReadLines(path);
    benchmark::DoNotOptimize(&lines);
  }
  PeakMemory(state);
}

void RecogniseLayout(benchmark::State& state) {
  const bool european = state.range(0) != 0;
  const TLines original = ReadLines(Statement(european));
  for (auto _ : state) {
    state.PauseTiming();
    TLines lines = original;
    TParseContext ctx(Pinned(european), 2025);
    state.ResumeTiming();
    NormalizeLines(lines, GuessSeparator(ctx, lines, ctx.Settings().ListSeparator));
    TrimStrings(lines);
    TCSVConfig config;
    DetectCSVConfig(ctx, lines, ctx.Dates.GetCurrentDateFormat(), config);
    if (config.AmountField.empty()) state.SkipWithError("layout not recognised");
    benchmark::DoNotOptimize(config);
  }
  PeakMemory(state);
}

// The separator guess over a statement's first lines: those of the US and
// European statements above (in the European one the dot stays a date
// separator, so every line's marked fields are read as dates), and long
// plain lines of many short fields, some with a mark that is no date, so
// that every line is read to its end.
void GuessSeparatorOf(benchmark::State& state) {
  static const char* const kKinds[] = {"US statement", "European statement", "long plain lines"};
  const int kind = static_cast<int>(state.range(0));
  TLines lines;
  if (kind < 2) {
    const TLines all = ReadLines(Statement(kind == 1));
    for (size_t i = 0; i < 20; ++i) lines.push_back(all[i]);
  } else {
    for (int i = 0; i < 20; ++i) {
      UString line;
      for (int f = 0; f < 20000; ++f) line += f % 10 == 3 ? u"ab-" + IntToStr(f) + u"," : u"cd " + IntToStr(f % 97) + u",";
      lines.push_back(line);
    }
  }
  const FormatSettings settings = Pinned(kind == 1);
  for (auto _ : state) {
    TParseContext ctx(settings, 2025);
    benchmark::DoNotOptimize(GuessSeparator(ctx, lines, settings.ListSeparator));
  }
  state.SetLabel(kKinds[kind]);
}

void QuoteRunField(benchmark::State& state) {
  const size_t quotes = static_cast<size_t>(state.range(0));
  const TLines original = {u"Date,Description,Amount", u"01/02/2024,COFFEE,-4.50",
                           u"01/03/2024," + UString(quotes, u'"') + u",-2.00", u"01/04/2024,TEA,-1.75"};
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TLines lines = original;
    TParseContext ctx(Pinned(false), 2025);
    state.ResumeTiming();
    NormalizeLines(lines, GuessSeparator(ctx, lines, ctx.Settings().ListSeparator));
    TrimStrings(lines);
    TCSVConfig config;
    DetectCSVConfig(ctx, lines, ctx.Dates.GetCurrentDateFormat(), config);
    TStatementSet set;
    added = ScanCSV(ctx, lines, config, nullptr, &set, {}, {}, u"quotes.csv");
  }
  if (added != 3) state.SkipWithError("not every row became a transaction");
  state.SetComplexityN(state.range(0));
  PeakMemory(state);
}

// Memo texts as banks write them, for the per-call time of the payee
// clean-up and the check-number extraction (one text per call, in turn).
const std::vector<UString>& Memos() {
  static const std::vector<UString> memos = {
      u"POS PURCHASE 12/03 AMAZON MKTPLACE PMTS WA",
      u"CHECK # 1234",
      u"ACH DEBIT PAYROLL INC",
      u"DEBIT CARD PURCHASE 03/14 10:30A AT WALMART SUPERCENTER 1234",
      u"BILL PAYMENT TO CITY WATER DEPT 03/14/2024",
      u"VISA DDA PUR AUT 123456 SHELL OIL 5744 HOUSTON TX",
      u"ONLINE TRANSFER TO SAVINGS XXXXXX1234 REF #IB0ABC",
      u"Direct Debit to BRITISH GAS",
      u"CHK#1043",
      u"PAYPAL TRANSFER 1038765432 PAYPAL *NETFLIX",
      u"Caf\u00E9 M\u00FCller Stra\u00DFe 5",
      u"ATM WITHDRAWAL 0042 MAIN ST",
  };
  return memos;
}

UString PayeeOf(UStringView memo) {
  static TParseContext ctx(Pinned(false), 2025);
  return CleanupPayee(ctx.Dates, memo);
}

UString MemoForPayee(UStringView memo) {
  static TParseContext ctx(Pinned(false), 2025);
  return CleanupMemoForPayee(ctx.Dates, memo);
}

// F on each memo of the list in turn.
template <UString (*F)(UStringView), const std::vector<UString>& (*List)()>
void PerMemo(benchmark::State& state) {
  const std::vector<UString>& memos = List();
  size_t k = 0;
  for (auto _ : state) {
    UString r = F(memos[k]);
    benchmark::DoNotOptimize(r.data());
    if (++k == memos.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// Memos of a realistic statement, mostly distinct: what the payee fill meets
// once the repeated ones are answered from its table of recent texts.
const std::vector<UString>& RealisticMemos() {
  static const std::vector<UString> memos = [] {
    std::vector<UString> out;
    bench::TRealisticTexts texts;
    constexpr int kCount = 16384;
    for (int i = 0; i < kCount; ++i)
      out.push_back(FromUtf8(texts.Row(bench::TRowDate::Of(i, kCount).MonthDay()).Memo));
    return out;
  }();
  return memos;
}

// Distinct cells of one kind, more than the reader keeps answers for.
std::vector<UString> DateCells(int kind) {
  std::vector<UString> cells;
  for (int i = 0; i < 8192; ++i) {
    const int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 1990 + i % 40;
    char text[48];
    switch (kind) {
      case 0: std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year); break;
      case 1: std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year); break;
      case 2: std::snprintf(text, sizeof text, "%d-Mar-%02d", day, year % 100); break;
      case 3: std::snprintf(text, sizeof text, "-%d.%02d", 1 + i * 7 % 9000, i % 100); break;
      case 4: std::snprintf(text, sizeof text, "Ref %d", 100000 + i); break;
      default: std::snprintf(text, sizeof text, "ID%08d", 31 * i); break;
    }
    cells.push_back(FromUtf8(text));
  }
  return cells;
}

void DateCell(benchmark::State& state) {
  static const char* const kKinds[] = {"m/d/y", "d.m.y", "d-Mon-y", "amount", "word and number", "identifier"};
  const std::vector<UString> cells = DateCells(static_cast<int>(state.range(0)));
  TParseContext ctx(Pinned(false), 2025);
  size_t k = 0;
  for (auto _ : state) {
    TDate d = 0;
    benchmark::DoNotOptimize(ctx.Dates.ConvertDate(cells[k], d, u"m/d/y", 0));
    if (++k == cells.size()) k = 0;
  }
  state.SetLabel(kKinds[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(DateCell)->ArgName("kind")->DenseRange(0, 5);
BENCHMARK(PerMemo<PayeeOf, Memos>)->Name("CleanupPayee");
BENCHMARK(PerMemo<MemoForPayee, Memos>)->Name("CleanupMemoForPayee");
BENCHMARK(PerMemo<ExtractCheckFromMemo, Memos>)->Name("ExtractCheckFromMemo");
BENCHMARK(PerMemo<PayeeOf, RealisticMemos>)->Name("CleanupPayee/realistic");
BENCHMARK(PerMemo<MemoForPayee, RealisticMemos>)->Name("CleanupMemoForPayee/realistic");
BENCHMARK(PerMemo<ExtractCheckFromMemo, RealisticMemos>)->Name("ExtractCheckFromMemo/realistic");
BENCHMARK(ReadStatementLines)->ArgName("european")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RecogniseLayout)->ArgName("european")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GuessSeparatorOf)->Name("GuessSeparator")->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(QuoteRunField)->ArgName("quotes")->Arg(500000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kestrow
