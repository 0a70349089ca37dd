/*
 * Runs zoo statements through the converter and judges each result against the statement's truth.
 * ConvertAndCheck decodes and parses with options pinned from the statement and turns the
 * library's Exception into a refusal. Otherwise it compares rows in order (amount, then date, then
 * the merchant's words), stops at the first difference and names what differs. RunZoo draws seeds
 * on several threads, each tallying into its own TZooRun, and merges the runs afterwards. ZooTable
 * prints the merged tallies by dimension, and the known-failures file is written and read as seed,
 * tab, reason lines.
 */
#include "tests/support/zoo/ZooRoad.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "conversion/statement_road.h"
#include "model/StatementSet.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow::testing::zoo {

namespace {

// Today's year is pinned to kZooTodayYear, so two-digit years and yearless dates read the same on
// whatever day the zoo runs.
TStatementOptions RoadOptions(const TZooOptions& zoo) {
  TStatementOptions options;
  options.EncodingItem = FromUtf8(zoo.encodingItem);
  options.DateOrderIndex = zoo.dateOrderIndex;
  options.Settings = zoo.locale == TZooLocale::Us ? UsSettings() : GermanSettings();
  options.DefaultYear = zoo.defaultYear;
  options.TodayYear = kZooTodayYear;
  options.KeepLines = false;
  // The zoo runs statements side by side; each converts on its own thread.
  options.Workers = 1;
  return options;
}

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// The merchant's words the payee check looks for.
std::vector<std::string> MerchantWords(const std::string& merchant) {
  std::vector<std::string> words;
  std::string word;
  bool letter = false;
  auto flush = [&] {
    if (word.size() >= 2 && letter) words.push_back(Upper(word));
    word.clear();
    letter = false;
  };
  // Any byte that is not an ASCII letter or digit ends a word, and a word is kept only with two or
  // more bytes and at least one letter. "Café 24/7 Shop" gives CAF (the UTF-8 é splits it) and
  // SHOP, while 24 and 7 are dropped.
  for (char c : merchant) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alpha || (c >= '0' && c <= '9')) {
      word += c;
      letter = letter || alpha;
    } else {
      flush();
    }
  }
  flush();
  return words;
}

std::string DateText(const TZooDate& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

// The number is formatted from its magnitude so the sign is written once: -5 gives "-0.05" and
// 123456 gives "1234.56".
std::string CentsText(int64_t cents) {
  const int64_t a = cents < 0 ? -cents : cents;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return buffer;
}

// The date starts at TZooDate's default of 1899-12-30. A row whose date does not decode therefore
// compares equal to truth dated by the undated-rows exception.
struct TGot {
  TZooDate date;
  int64_t cents = 0;
  std::string payee;
  std::string memo;
};

std::string Describe(const TZooTransaction& t) {
  return DateText(t.date) + " " + CentsText(t.cents) + " \"" + t.merchant + "\"";
}
std::string Describe(const TGot& g) {
  return DateText(g.date) + " " + CentsText(g.cents) + " payee \"" + g.payee + "\" memo \"" + g.memo + "\"";
}

}  // namespace

TZooVerdict ConvertAndCheck(const TZooStatement& zoo) {
  TZooVerdict verdict;
  const TStatementOptions options = RoadOptions(zoo.options);
  std::vector<TGot> got;
  try {
    TStatement statement;
    TStatementSet set;
    DecodeStatement(zoo.bytes, FromUtf8(zoo.fileName), options, statement);
    ParseStatement(statement, options, true, set);
    for (int i = 0; i < set.Transactions.Count(); ++i) {
      const TParsedTransaction& t = *set.Transactions[i];
      TGot g;
      int y = 0, m = 0, d = 0;
      if (TryDecodeDate(t.Date(), y, m, d)) g.date = TZooDate{y, m, d};
      // Rounding to the nearest cent absorbs binary error: an amount held as 12.339999... gives
      // 1234, where truncation would give 1233.
      g.cents = std::llround(t.Amount() * 100);
      g.payee = ToUtf8(t.Payee().Str());
      g.memo = ToUtf8(t.Memo().Str());
      got.push_back(std::move(g));
    }
  } catch (const Exception& e) {
    verdict.kind = TZooVerdict::Kind::Refused;
    verdict.message = e.what();
    return verdict;
  } catch (const std::exception& e) {
    verdict.kind = TZooVerdict::Kind::Wrong;
    verdict.what = "exception";
    verdict.message = std::string("an exception that is no refusal: ") + e.what();
    return verdict;
  }
  const std::vector<TZooTransaction>& truth = zoo.truth;
  auto wrong = [&](const std::string& what, const std::string& message) {
    verdict.kind = TZooVerdict::Kind::Wrong;
    verdict.what = what;
    verdict.message = message;
    return verdict;
  };
  // What a different count of rows is: a line that is no transaction kept
  // as one (its label or phrase in the payee or memo), or rows lost.
  auto rowsWhat = [&]() -> std::string {
    // Every row made is first searched, ASCII case-insensitively, for the phrase of a line that is
    // no transaction. Only when none is found do the counts decide between more and fewer.
    for (const TGot& g : got)
      for (const auto& [kind, text] : zoo.notTransactions) {
        const std::string phrase = Upper(text);
        if (Upper(g.payee).find(phrase) != std::string::npos || Upper(g.memo).find(phrase) != std::string::npos)
          return "rows: " + kind + " line kept";
      }
    return got.size() > truth.size() ? "rows: more" : "rows: fewer";
  };
  // Rows are compared position by position over the shorter list, so one lost or extra row shows
  // up as a difference at the row where the lists part.
  const size_t common = std::min(truth.size(), got.size());
  for (size_t i = 0; i < common; ++i) {
    const TZooTransaction& want = truth[i];
    const TGot& have = got[i];
    const std::string where = "transaction " + std::to_string(i + 1) + ": expected " + Describe(want) + ", got " +
                              Describe(have);
    if (have.cents != want.cents) {
      // When the counts also differ, a mismatched amount is taken as rows out of step, and
      // rowsWhat names why. Otherwise an exactly negated amount, such as 1250 against -1250, is a
      // sign error, and anything else is an amount error.
      if (truth.size() != got.size())
        return wrong(rowsWhat(), std::to_string(truth.size()) + " transactions expected, " + std::to_string(got.size()) +
                                 " made; first difference at " + where);
      return wrong(have.cents == -want.cents ? "sign" : "amount", where);
    }
    if (!(have.date == want.date)) return wrong("date", where);
    // With a payee column the merchant must be in the payee alone; without one it may be in the
    // payee or the memo.
    const std::string haystack = Upper(have.payee) + (zoo.payeeColumn ? "" : "\n" + Upper(have.memo));
    // An unchecked payee skips only the word check, since amount and date were already compared
    // above.
    if (zoo.payeeUnchecked) continue;
    // Every merchant word must occur as a substring. A merchant that yields no words always
    // passes.
    for (const std::string& word : MerchantWords(want.merchant))
      if (haystack.find(word) == std::string::npos) return wrong("payee", where + " (\"" + word + "\" missing)");
  }
  // The longer list has an entry at index common: with 3 expected and 4 made, got[3] is the first
  // extra row.
  if (truth.size() != got.size()) {
    const std::string extra = got.size() > truth.size() ? "first extra: " + Describe(got[common])
                                                         : "first missing: " + Describe(truth[common]);
    return wrong(rowsWhat(), std::to_string(truth.size()) + " transactions expected, " + std::to_string(got.size()) +
                             " made; " + extra);
  }
  return verdict;
}

// Writes a header line with the seed and options, one line per drawn dimension, and a verdict line
// only when refused or wrong. The statement text follows between markers.
std::string DescribeZooStatement(const TZooStatement& zoo, const TZooVerdict& verdict) {
  std::ostringstream out;
  out << "seed " << zoo.seed << " (" << zoo.fileName << ", encoding item \"" << zoo.options.encodingItem
      << "\", date option " << zoo.options.dateOrderIndex << ", year " << zoo.options.defaultYear << ", locale "
      << (zoo.options.locale == TZooLocale::Us ? "US" : "German") << ")\n";
  for (const auto& [name, value] : zoo.dimensions) out << "  " << name << ": " << value << "\n";
  if (verdict.kind == TZooVerdict::Kind::Refused) out << "refused: " << verdict.message << "\n";
  if (verdict.kind == TZooVerdict::Kind::Wrong) out << "WRONG (" << verdict.what << "): " << verdict.message << "\n";
  out << "---- statement ----\n" << zoo.text << "---- end ----\n";
  return out.str();
}

// Builds the reason written beside a seed in the known-failures file. When a dimension was drawn
// more than once the last value wins, and one never drawn leaves its part empty.
std::string KnownFailureReason(const TZooStatement& zoo, const TZooVerdict& verdict) {
  std::string convention, money;
  for (const auto& [name, value] : zoo.dimensions) {
    if (name == "convention") convention = value;
    if (name == "money") money = value;
  }
  return verdict.what + ": " + convention + ", " + money;
}

void Tally(TZooRun& run, const TZooStatement& zoo, const TZooVerdict& verdict) {
  ++run.statements;
  const bool refused = verdict.kind == TZooVerdict::Kind::Refused;
  const bool wrong = verdict.kind == TZooVerdict::Kind::Wrong;
  run.refused += refused;
  run.wrong += wrong;
  if (refused) run.refusedSeeds[zoo.seed] = verdict.message;
  if (wrong) {
    run.wrongSeeds[zoo.seed] = verdict;
    run.wrongReasons[zoo.seed] = KnownFailureReason(zoo, verdict);
  }
  // A dimension drawn twice with one value counts once.
  std::vector<std::pair<std::string, std::string>> dims = zoo.dimensions;
  // What differs is tallied as a dimension of its own, so the table also groups failures by it.
  if (wrong) dims.emplace_back("what differs", verdict.what);
  // unique removes only adjacent repeats, so the sort must come first.
  std::sort(dims.begin(), dims.end());
  dims.erase(std::unique(dims.begin(), dims.end()), dims.end());
  for (const auto& dim : dims) {
    TZooTally& t = run.byDimension[dim];
    ++t.statements;
    t.refused += refused;
    t.wrong += wrong;
    if (wrong && t.wrongSeeds.size() < 5) t.wrongSeeds.push_back(zoo.seed);
  }
}

TZooRun RunZoo(uint64_t first, uint64_t count, unsigned threads, const TZooSwitches& switches,
               const TZooFilter& where) {
  // Zero threads means one per core, and at least one when the core count is unknown (reported as
  // 0).
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Workers take seed offsets from one atomic counter, so each offset is converted exactly once.
  // Each worker writes only its own runs[w], which needs no lock.
  std::atomic<uint64_t> next{0};
  std::vector<TZooRun> runs(threads);
  auto work = [&](unsigned w) {
    for (uint64_t i = next++; i < count; i = next++) {
      const TZooStatement zoo = MakeZooStatement(first + i, switches);
      // A statement the filter rejects is not tallied at all, not even in the statement count.
      if (where && !where(zoo)) continue;
      Tally(runs[w], zoo, ConvertAndCheck(zoo));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < threads; ++w) pool.emplace_back(work, w);
  work(0);
  for (auto& t : pool) t.join();
  TZooRun all;
  for (TZooRun& r : runs) {
    all.statements += r.statements;
    all.refused += r.refused;
    all.wrong += r.wrong;
    // Each seed was handled by one worker, so the per-thread maps share no keys and merge moves
    // every entry across.
    all.wrongSeeds.merge(r.wrongSeeds);
    all.wrongReasons.merge(r.wrongReasons);
    all.refusedSeeds.merge(r.refusedSeeds);
    for (auto& [dim, tally] : r.byDimension) {
      TZooTally& t = all.byDimension[dim];
      t.statements += tally.statements;
      t.refused += tally.refused;
      t.wrong += tally.wrong;
      t.wrongSeeds.insert(t.wrongSeeds.end(), tally.wrongSeeds.begin(), tally.wrongSeeds.end());
      // Each thread drew its seeds in rising order, so its first five wrong seeds are its five
      // smallest. Sorting the union and keeping five therefore gives the five smallest wrong seeds
      // overall.
      std::sort(t.wrongSeeds.begin(), t.wrongSeeds.end());
      if (t.wrongSeeds.size() > 5) t.wrongSeeds.resize(5);
    }
  }
  return all;
}

// In refusal mode the wrong column prints 0, the percentage is of refusals, rows without a refusal
// are left out and no seeds are listed. Names longer than 16 characters or values longer than 48
// are cut to fit.
std::string ZooTable(const TZooRun& run, bool onlyRefused) {
  std::ostringstream out;
  char line[512];
  std::snprintf(line, sizeof line, "%-16s %-48s %9s %8s %8s %7s  %s\n", "dimension", "value", "statements",
                "refused", "wrong", onlyRefused ? "refused%" : "wrong%", onlyRefused ? "" : "first wrong seeds");
  out << line;
  for (const auto& [dim, t] : run.byDimension) {
    if (onlyRefused && t.refused == 0) continue;
    std::string seeds;
    if (!onlyRefused)
      for (uint64_t s : t.wrongSeeds) seeds += std::to_string(s) + " ";
    std::snprintf(line, sizeof line, "%-16.16s %-48.48s %9d %8d %8d %6.1f%%  %s\n", dim.first.c_str(),
                  dim.second.c_str(), t.statements, t.refused, onlyRefused ? 0 : t.wrong,
                  t.statements ? 100.0 * (onlyRefused ? t.refused : t.wrong) / t.statements : 0.0, seeds.c_str());
    out << line;
  }
  std::snprintf(line, sizeof line, "%-16s %-48s %9d %8d %8d %6.1f%%\n", "all", "", run.statements, run.refused,
                onlyRefused ? 0 : run.wrong,
                run.statements ? 100.0 * (onlyRefused ? run.refused : run.wrong) / run.statements : 0.0);
  out << line;
  return out.str();
}

// A missing file reads as no known failures, and blank and # lines are skipped. The seed is the
// text before the first tab and the reason is the rest (empty without a tab); a seed listed twice
// keeps its last reason.
std::map<uint64_t, std::string> ReadKnownFailures(const std::filesystem::path& file) {
  std::map<uint64_t, std::string> known;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    known[std::stoull(line.substr(0, tab))] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return known;
}

void WriteKnownFailures(const std::filesystem::path& file, const TZooRun& run, uint64_t first, uint64_t count) {
  // Binary mode keeps "\n" line ends on every platform. The header lines start with #, so
  // ReadKnownFailures skips them, and the failures follow in seed order, one per line.
  std::ofstream out(file, std::ios::binary);
  out << "# Seeds of the statement zoo's fixed set (" << first << " to " << first + count - 1
      << ") that convert wrong today: seed, TAB, what differs, convention, money columns.\n"
      << "# Delete a line once its seed converts right (the test says which). Regenerate with\n"
      << "#   KESTROW_ZOO_WRITE_KNOWN=tests/data/zoo/known_failures.txt conversion_tests "
         "--gtest_filter='StatementZoo.WriteKnownFailures'\n"
      << "# or statement_zoo --first " << first << " --count " << count << " --write-known FILE.\n";
  for (const auto& [seed, reason] : run.wrongReasons) out << seed << "\t" << reason << "\n";
}

}  // namespace kestrow::testing::zoo
