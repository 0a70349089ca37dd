// Header names built to hurt, at two sizes each, whose cost must grow with
// their bytes alone: many long names alike but for one unit (at their start,
// in their middle or at their end, ASCII or beyond), whose hashes and
// comparisons must read every unit; and many names of random characters,
// each matched against every list and read as a date. Such headers taken
// down the whole road, beside ordinary rows, are the hostile benchmark's
// AlikeHeaderNames and ManyHeaderNames forms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"
#include "platform/FormatSettings.h"

namespace kestrow {
namespace {

// Where the names differ.
enum class Where { Start, Middle, End };

// count names of length units of filler, numbered in six digits placed at
// the start, the middle or the end.
std::vector<UString> AlikeNames(size_t count, size_t length, Where where, char16_t filler) {
  std::vector<UString> names;
  for (size_t i = 0; i < count; ++i) {
    UString number = IntToStr(static_cast<int64_t>(1000000 + i)).substr(1);
    UString name(length - number.size(), filler);
    const size_t at = where == Where::Start ? 0 : where == Where::Middle ? name.size() / 2 : name.size();
    name.insert(at, number);
    names.push_back(std::move(name));
  }
  return names;
}

// The lists a role guess asks, and a few more.
const std::vector<UStringView>& Lists() {
  using namespace vocabulary;
  static const std::vector<UStringView> lists = {kDateWords1, kDateWords2, kDateWords3, kMoneyWords.data(), kCreditWords,
                                                 kDebitWords, kAmountWords.data(), kCheckWords, kAccountNumberWords,
                                                 kPayeeWords, kMemoWords, kBalanceWords, kCategoryWords};
  return lists;
}

// The names prepared (hashed and set against their equals) and matched
// against every list in each pass, and numbered where they repeat: what a
// header's names cost the role guess.
void ReadNames(benchmark::State& state, const std::vector<UString>& names) {
  size_t bytes = 0;
  for (const UString& n : names) bytes += n.size() * sizeof(char16_t);
  for (auto _ : state) {
    const auto prepared = TMatchHelper::PrepareNames(names, Lists());
    std::vector<bool> excluded;
    int found = 0;
    for (int pass = 0; pass < 3; ++pass)
      for (const UStringView list : Lists())
        found += TMatchHelper::MatchPreparedExcluding(prepared, list, pass == 0, pass == 1, excluded, u"", false);
    std::vector<UString> numbered = names;
    NumberRepeatedNames(numbered);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["names"] = static_cast<double>(names.size());
  state.SetComplexityN(static_cast<int64_t>(bytes));
}

void Alike(benchmark::State& state, Where where, char16_t filler) {
  ReadNames(state, AlikeNames(static_cast<size_t>(state.range(0)), 16500, where, filler));
}

// count names of 256 random letters, digits and marks (no separator).
std::vector<UString> RandomNames(size_t count) {
  static const char16_t kUnits[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!%^&*+<>?~.-_ ";
  std::mt19937 random(17);
  std::vector<UString> names(count);
  for (UString& name : names)
    for (size_t k = 0; k < 256; ++k) name.push_back(kUnits[random() % (std::size(kUnits) - 1)]);
  return names;
}

void RandomNamesMatched(benchmark::State& state) { ReadNames(state, RandomNames(static_cast<size_t>(state.range(0)))); }

// The same names read as dates, as the layout's recognisers read each cell.
void RandomNamesAsDates(benchmark::State& state) {
  const std::vector<UString> names = RandomNames(static_cast<size_t>(state.range(0)));
  FormatSettings settings = FormatSettings::Invariant();
  settings.ShortDateFormat = u"M/d/yyyy";
  for (auto _ : state) {
    TDateHelper dates(settings, 2025);
    int dated = 0;
    for (const UString& name : names) {
      TDate d = 0;
      dated += dates.LooksLikeDate(name) + dates.IsDate(name) + dates.ConvertDate(name, d, u"d/m/y", 0);
    }
    benchmark::DoNotOptimize(dated);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * names.size() * 256 * sizeof(char16_t)));
  state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b, int64_t n) {
  b->Arg(n)->Arg(2 * n)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK_CAPTURE(Alike, AtTheStart, Where::Start, u'N')->Apply([](auto* b) { Sizes(b, 250); });
BENCHMARK_CAPTURE(Alike, InTheMiddle, Where::Middle, u'N')->Apply([](auto* b) { Sizes(b, 250); });
BENCHMARK_CAPTURE(Alike, AtTheEnd, Where::End, u'N')->Apply([](auto* b) { Sizes(b, 250); });
BENCHMARK_CAPTURE(Alike, AtTheEndBeyondAscii, Where::End, u'\u0416')->Apply([](auto* b) { Sizes(b, 250); });
BENCHMARK(RandomNamesMatched)->Apply([](auto* b) { Sizes(b, 8000); });
BENCHMARK(RandomNamesAsDates)->Apply([](auto* b) { Sizes(b, 8000); });

}  // namespace kestrow
