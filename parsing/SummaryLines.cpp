#include "parsing/SummaryLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/Transaction.h"
#include "parsing/LayoutSteps.h"
#include "parsing/MatchHelper.h"
#include "platform/AsciiCase.h"
#include "platform/KeyedHash.h"

namespace kestrow {

namespace {

// The phrases a summary line begins with, in parts, each in one list: the
// words of a phrase are separated by single blanks and compared upper-cased,
// word by word, so that "TOTAL" starts "Total: 12.00" and "TOTAL INTEREST
// FOR THIS PERIOD" but not "TOTALSPORTS" or "Saldo-Korrektur".
// Totals and turnovers.
constexpr UStringView kTotalPhrases =
    u"\"TOTAL\",\"TOTALS\",\"TOTAAL\",\"TOTALE\",\"SUBTOTAL\",\"GRAND TOTAL\",\"CLOSING TOTAL\","
    u"\"CLOSING TOTALS\",\"RESULTS TOTAL\",\"SUMME\",\"SUM\",\"SUMA\",\"SUMMA\",\"CELKEM\",\"I ALT\","
    u"\"YHTEENS\u00C4\",\"TOPLAM\",\"TURNOVER\",\"APGROZ\u012AJUMS\",\"APYVARTA\",\"K\u00C4IVE\","
    u"\"NET AMOUNT ACTIVITY\",\"NET AMOUNT OF MONTHLY\"";
// Balances brought and carried.
constexpr UStringView kBalancePhrases =
    u"\"START BALANCE\",\"OPENING BALANCE\",\"BEGINNING BALANCE\",\"ENDING BALANCE\",\"CLOSING BALANCE\",\"NEW BALANCE\",\"OPEN BALANCE\","
    u"\"CLOSE BALANCE\",\"BALANCE BROUGHT FORWARD\",\"BALANCE FORWARD\",\"BALANCE CARRIED FORWARD\","
    u"\"BROUGHT FORWARD\",\"CARRIED FORWARD\",\"BALANCE AS AT\",\"BALANCE AS OF\",\"STATEMENT BALANCE\","
    u"\"CURRENT BALANCE\",\"PREVIOUS BALANCE\",\"AVAILABLE BALANCE\",\"AVERAGE CREDIT BALANCE\","
    u"\"SALDO AWAL\",\"SALDO AKHIR\",\"SALDO OORGEBRING\",\"SALDO ANTERIOR\",\"SALDO INICIAL\","
    u"\"SALDO FINAL\",\"SALDO FINALE\",\"SALDO INIZIALE\",\"NEUER SALDO\",\"ALTER SALDO\",\"ENDSALDO\","
    u"\"ANFANGSSALDO\",\"EINDSALDO\",\"BEGINSALDO\",\"OPENINGSALDO\",\"AFSLUITINGSALDO\","
    u"\"VOTRE ANCIEN SOLDE\",\"VOTRE NOUVEAU SOLDE\",\"ANCIEN SOLDE\",\"NOUVEAU SOLDE\","
    u"\"Z\u016ESTATEK\",\"PO\u010C\u00C1TE\u010CN\u00CD Z\u016ESTATEK\",\"KONE\u010CN\u00DD Z\u016ESTATEK\",\"SALDO VOM\",\"ALGSALDO\",\"L\u00D5PPSALDO\",\"S\u0100KUMA ATLIKUMS\",\"BEIGU ATLIKUMS\","
    u"\"PRADINIS LIKUTIS\",\"GALUTINIS LIKUTIS\"";
// A card's dues and limits.
constexpr UStringView kLimitPhrases =
    u"\"MINIMUM DUE\",\"MINIMUM PAYMENT\",\"PLEASE PAY AT LEAST\",\"TOTAL DUE\",\"CREDIT LIMIT\","
    u"\"AVAILABLE CREDIT\",\"CASH LIMIT\",\"AVAILABLE CASH\"";
// Words that mark a summary line only when they are all it says: as the
// start of a description they name purchases ("Paid in cash", "Saldo
// shop").
constexpr UStringView kWholeOnlyPhrases =
    u"\"BALANCE\",\"SALDO\",\"SOLDE\",\"MONEY IN\",\"MONEY OUT\",\"PAID IN\",\"PAID OUT\"";

// The words of a date cell that make its row a summary line wherever they
// stand in it ("Grand total", "Account balance").
constexpr UStringView kDateCellWords = u"\"TOTAL\",\"BALANCE\"";

// The characters of a text's beginning that the phrases are looked for in,
// and the most words a phrase has.
constexpr size_t kPhraseRoom = 96;
constexpr size_t kPhraseWords = 4;

// Letters and digits of any script, and the marks inside a word.
bool WordChar(char16_t c) {
  if (c < 128) return IsAsciiDigit(c) || IsAsciiLetter(c) || c == u'-' || c == u'\'';
  return c != 0xA0 && c != 0x2013 && c != 0x2014 && c != 0x2026;
}

void AddPhrases(UStringView list, TTextSet& into) {
  size_t at = 0;
  while (at < list.size()) {
    const size_t open = list.find(u'"', at);
    if (open == UStringView::npos) break;
    const size_t close = list.find(u'"', open + 1);
    into.insert(UpperCase(list.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
}

// The phrases a row may begin with, and those it must say whole.
struct Phrases {
  Phrases() {
    for (UStringView list : {kTotalPhrases, kBalancePhrases, kLimitPhrases}) AddPhrases(list, leading);
    AddPhrases(kWholeOnlyPhrases, wholeOnly);
  }
  TTextSet leading, wholeOnly;
};

const Phrases& SummaryPhrases() {
  static const Phrases phrases;
  return phrases;
}

enum class PhraseAt { kNone, kLeading, kWhole };

// Whether text begins with a phrase, and whether the phrase is all of it.
// Every undated row asks: its first words are joined upper-cased on the
// stack and looked up as they stand.
PhraseAt FindPhrase(UStringView text) {
  const bool cut = text.size() > kPhraseRoom;
  const UStringView head = text.substr(0, std::min(text.size(), kPhraseRoom));
  // Each unit is upper-cased by itself, a surrogate as its own: no phrase
  // holds one.
  const char16_t* upperUnits = UpperCaseUnits();
  auto upperAt = [&](size_t i) { return upperUnits[head[i]]; };
  // The first words, and where each ends.
  char16_t joined[kPhraseRoom + kPhraseWords];
  size_t ends[kPhraseWords];
  size_t words = 0, i = 0, size = 0;
  bool more = cut;
  while (i < head.size()) {
    while (i < head.size() && !WordChar(head[i])) ++i;
    if (i == head.size()) break;
    if (words == kPhraseWords) {
      more = true;
      break;
    }
    if (words > 0) joined[size++] = u' ';
    while (i < head.size() && WordChar(head[i])) joined[size++] = upperAt(i++);
    // A word cut by the room may go on past it.
    if (i == head.size() && cut) return PhraseAt::kNone;
    ends[words++] = size;
  }
  const Phrases& phrases = SummaryPhrases();
  for (size_t n = words; n > 0; --n) {
    const UStringView key(joined, ends[n - 1]);
    const bool all = n == words && !more;
    if (phrases.leading.find(key) != phrases.leading.end()) return all ? PhraseAt::kWhole : PhraseAt::kLeading;
    if (all && phrases.wholeOnly.find(key) != phrases.wholeOnly.end()) return PhraseAt::kWhole;
  }
  return PhraseAt::kNone;
}

bool HasDigit(UStringView s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return IsAsciiDigit(c); });
}

bool EndsInColon(UStringView s) {
  const UStringView t = TrimToView(s);
  return !t.empty() && t.back() == u':';
}

// Whether a date cell holds words that make its row a summary line.
bool SummaryDateCell(UStringView date) {
  static const TWordMatcher inside(kDateCellWords, false, false);
  return inside.Match(date) || FindPhrase(date) != PhraseAt::kNone;
}

// The fewest rows whose total makes a dated row a summary line whatever
// its words.
constexpr int kDatedTotalRows = 3;

// Whether the money of a dated row leaves it open to be a summary line.
bool DatedMoneyMaySum(const TSummaryArithmetic& s) {
  return s.Known && !s.MovesBalance && (s.KeepsBalance || s.EqualsBalance || s.SumOf >= 1 || s.AtEdge);
}

}  // namespace

bool IsSummaryLine(const TSummaryRow& row) {
  const TSummaryArithmetic& s = row.Sums;
  const UStringView date = TrimToView(row.DateCell);
  const UStringView text = TrimToView(row.Description);
  if (row.Dated) {
    // The money is read first: most dated rows move their balance, and
    // their words are then not read at all.
    if (!DatedMoneyMaySum(s)) return false;
    // The total of the rows above ("Totali", "Gesamt", "Součet") needs no
    // words: too many rows for a purchase to cost their sum by chance.
    if (s.TotalOf >= kDatedTotalRows) return true;
    if (text.empty()) return false;
    const PhraseAt at = FindPhrase(text);
    if (at == PhraseAt::kNone) return false;
    // A sum of one row, or the place alone, stands only behind the phrase
    // alone: a purchase at TOTAL WINE may cost what the one before did.
    return s.KeepsBalance || s.EqualsBalance || s.SumOf >= 2 || at == PhraseAt::kWhole;
  }
  if (!row.HoldsAmount) return true;
  if (!date.empty() && SummaryDateCell(date)) return true;
  // A row whose amount moves the running balance is a transaction.
  const bool byMoney = s.Known && !s.MovesBalance;
  if (text.empty()) {
    // A date the reader could not read stands in the body.
    if (!byMoney || HasDigit(date)) return false;
    return s.AfterBody || s.EqualsBalance || s.SumOf >= 2;
  }
  const PhraseAt at = FindPhrase(text);
  if (date.empty()) return at != PhraseAt::kNone || (byMoney && (s.EqualsBalance || s.SumOf >= 2));
  // A word in the date cell ("Pending") keeps a purchase named like a
  // phrase; the phrase alone is a summary line when it ends as a label
  // does or its amount is the statement's.
  if (at != PhraseAt::kWhole) return false;
  return EndsInColon(text) || (byMoney && (s.EqualsBalance || s.SumOf >= 2));
}

namespace {

// Amounts in cents, exact; an amount too large for sums of a million rows
// to stay exact leaves the sums unread.
constexpr double kLargestCents = 1e13;

bool ToCents(double amount, int64_t& cents) {
  const double c = std::round(amount * 100);
  if (!(std::fabs(c) < kLargestCents)) return false;
  cents = static_cast<int64_t>(c);
  return true;
}

// Running sums of rows, all of them and each side.
struct Sums {
  int64_t all = 0, debits = 0, credits = 0;
  int nAll = 0, nDebits = 0, nCredits = 0;
  void Add(int64_t c) {
    all += c;
    ++nAll;
    if (c < 0) {
      debits += c;
      ++nDebits;
    } else if (c > 0) {
      credits += c;
      ++nCredits;
    }
  }
  // The rows whose sum is cents, sign and all; 0 for none.
  int Totalling(int64_t cents) const { return cents != 0 && all == cents ? nAll : 0; }
  // The most rows whose sum is cents, ignoring signs; 0 for none.
  int Matching(int64_t cents) const {
    const int64_t a = std::llabs(cents);
    int most = 0;
    if (a == 0) return 0;
    if (nAll > 0 && std::llabs(all) == a) most = std::max(most, nAll);
    if (nDebits > 0 && -debits == a) most = std::max(most, nDebits);
    if (nCredits > 0 && credits == a) most = std::max(most, nCredits);
    return most;
  }
};

// The sums of the statement so far: since its start and since the last
// summary line, and the balance a summary line carried, moved by the rows
// since.
class RunningSums {
 public:
  int SumOf(int64_t cents) const { return usable_ ? std::max(start_.Matching(cents), section_.Matching(cents)) : 0; }
  int TotalOf(int64_t cents) const {
    return usable_ ? std::max(start_.Totalling(cents), section_.Totalling(cents)) : 0;
  }
  bool EqualsCarried(int64_t cents) const { return usable_ && carried_ && std::llabs(cents) == std::llabs(balance_); }
  void Transaction(bool known, int64_t cents) {
    if (!known) {
      usable_ = false;
      return;
    }
    start_.Add(cents);
    section_.Add(cents);
    balance_ += cents;
  }
  // A summary line ends a section; one that is no sum of rows carries a
  // balance.
  void Summary(bool known, int64_t cents) {
    if (known && SumOf(cents) == 0) {
      carried_ = true;
      balance_ = cents;
    }
    section_ = Sums();
  }

 private:
  Sums start_, section_;
  bool usable_ = true;
  bool carried_ = false;
  int64_t balance_ = 0;
};

// How a running balance follows the amounts: each row's balance is the one
// before it (in file order, or in reverse) plus or minus its amount.
struct BalanceOrder {
  bool usable = false;
  bool forward = true;
  int sign = 1;
};

BalanceOrder FindBalanceOrder(const std::vector<int64_t>& amounts, const std::vector<int64_t>& balances,
                              const std::vector<bool>& known) {
  int counts[4] = {0, 0, 0, 0};
  int pairs = 0;
  for (size_t i = 1; i < amounts.size(); ++i) {
    if (!known[i] || !known[i - 1] || balances[i] == 0 || balances[i - 1] == 0) continue;
    ++pairs;
    counts[0] += balances[i - 1] + amounts[i] == balances[i];
    counts[1] += balances[i - 1] - amounts[i] == balances[i];
    counts[2] += balances[i] + amounts[i - 1] == balances[i - 1];
    counts[3] += balances[i] - amounts[i - 1] == balances[i - 1];
  }
  const int best = static_cast<int>(std::max_element(counts, counts + 4) - counts);
  BalanceOrder order;
  order.usable = counts[best] >= 2 && 2 * counts[best] >= pairs;
  order.forward = best < 2;
  order.sign = best % 2 == 0 ? 1 : -1;
  return order;
}

// The first characters of a text, where the phrases are looked for.
UStringView Beginning(const TText& text, char16_t* room) {
  const size_t n = std::min(text.size(), kPhraseRoom + 1);
  for (size_t i = 0; i < n; ++i) room[i] = text[i];
  return UStringView(room, n);
}

}  // namespace

std::vector<int> SummaryRowsByArithmetic(const TParsedTransactionList& list, int from, int end,
                                         const std::vector<TDroppedSummary>& dropped, bool balances) {
  std::vector<int> found;
  if (from >= end) return found;
  const size_t n = static_cast<size_t>(end - from);
  std::vector<int64_t> cents(n), balance(balances ? n : 0);
  std::vector<bool> known(n), balanceKnown(balances ? n : 0);
  for (size_t i = 0; i < n; ++i) {
    const TParsedTransaction& t = *list[from + static_cast<int>(i)];
    known[i] = ToCents(t.Amount(), cents[i]);
    if (balances) balanceKnown[i] = ToCents(t.Balance(), balance[i]) && balance[i] != 0;
  }
  // The last row with anything in its date cell (a cell of blanks is
  // empty), looked for from the end: mostly the last row.
  size_t lastDateCell = n;
  for (size_t i = n; i-- > 0;) {
    char16_t room[kPhraseRoom + 1];
    const TText& date = list[from + static_cast<int>(i)]->RawDate();
    if (!date.empty() && !IsBlankText(Beginning(date, room))) {
      lastDateCell = i;
      break;
    }
  }
  const BalanceOrder order = balances ? FindBalanceOrder(cents, balance, balanceKnown) : BalanceOrder();
  // Without a running balance, a first and a last row that are each a
  // phrase alone ("Opening balance" ... "Closing balance") frame the rows.
  auto wholePhrase = [&](size_t i) {
    const TParsedTransaction& t = *list[from + static_cast<int>(i)];
    const TText& memo = t.RawMemo();
    char16_t room[kPhraseRoom + 1];
    return t.Date() != 0 && FindPhrase(TrimToView(Beginning(memo.empty() ? t.RawName() : memo, room))) == PhraseAt::kWhole;
  };
  const bool framed = !order.usable && n >= 2 && wholePhrase(0) && wholePhrase(n - 1);
  RunningSums sums;
  size_t next = 0;
  char16_t dateRoom[kPhraseRoom + 1], textRoom[kPhraseRoom + 1];
  for (size_t i = 0; i < n; ++i) {
    const int at = from + static_cast<int>(i);
    for (; next < dropped.size() && dropped[next].At <= at; ++next) {
      int64_t c = 0;
      const bool k = ToCents(dropped[next].Amount, c);
      sums.Summary(k && c != 0, c);
    }
    const TParsedTransaction& t = *list[at];
    TSummaryArithmetic s;
    s.Known = known[i];
    if (s.Known) {
      s.SumOf = sums.SumOf(cents[i]);
      s.TotalOf = sums.TotalOf(cents[i]);
      s.AfterBody = lastDateCell == n || i > lastDateCell;
      if (order.usable) {
        const size_t j = order.forward ? i - 1 : i + 1;
        const bool neighbour = (order.forward ? i > 0 : i + 1 < n) && balanceKnown[j];
        if (cents[i] == 0) {
          s.KeepsBalance = true;
        } else if (neighbour && balanceKnown[i]) {
          s.MovesBalance = balance[j] + order.sign * cents[i] == balance[i];
          s.KeepsBalance = !s.MovesBalance && balance[j] == balance[i];
        }
        const int64_t a = std::llabs(cents[i]);
        const bool ownBalance = a != 0 && balanceKnown[i] && std::llabs(balance[i]) == a;
        // The first row of a balance that starts at nothing equals its own
        // balance: there the amount tells nothing, and only the phrase alone
        // makes the row a summary line.
        s.EqualsBalance = neighbour && (ownBalance || (a != 0 && std::llabs(balance[j]) == a));
        s.AtEdge = !neighbour && ownBalance;
      } else {
        s.EqualsBalance = sums.EqualsCarried(cents[i]);
        s.AtEdge = framed && (i == 0 || i + 1 == n);
        s.KeepsBalance = cents[i] == 0 && t.Date() != 0;
      }
    }
    TSummaryRow row;
    row.Sums = s;
    row.Dated = t.Date() != 0;
    // Most dated rows are transactions by their money alone: their words
    // are not read.
    if (row.Dated && !DatedMoneyMaySum(s)) {
      sums.Transaction(known[i], cents[i]);
      continue;
    }
    row.HoldsAmount = true;
    row.DateCell = Beginning(t.RawDate(), dateRoom);
    const TText& memo = t.RawMemo();
    row.Description = Beginning(memo.empty() ? t.RawName() : memo, textRoom);
    if (IsSummaryLine(row)) {
      found.push_back(at);
      sums.Summary(known[i], cents[i]);
    } else {
      sums.Transaction(known[i], cents[i]);
    }
  }
  return found;
}

bool EndsBody(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (UpperCase(f).find(u"TOTAL:") != UString::npos) return true;
  return false;
}

namespace {

template <class Text>
bool StartsAsSummary(Text line) {
  static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, true);
  static const TWordMatcher total(u"\"TOTAL\"", false, true);
  if (openingBalance.Match(line)) return true;
  return total.Match(line) && line.size() > 5 && (line[5] == ' ' || line[5] == ':');
}

template <class Text>
bool OpeningBalanceIn(Text line) {
  static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, false);
  return openingBalance.Match(line);
}

}  // namespace

bool StartsAsSummaryLine(UStringView line) { return StartsAsSummary(line); }
bool StartsAsSummaryLine(std::string_view latin1) { return StartsAsSummary(latin1); }

bool IsOpeningBalanceLine(UStringView line) { return OpeningBalanceIn(line); }
bool IsOpeningBalanceLine(std::string_view latin1) { return OpeningBalanceIn(latin1); }

}  // namespace kestrow
