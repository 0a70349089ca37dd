#include "parsing/SummaryLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <array>

#include "model/Transaction.h"
#include "parsing/DateHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"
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
    u"\"NET AMOUNT ACTIVITY\",\"NET AMOUNT OF MONTHLY\",\"\u00D6SSZESEN\",\"\u5408\u8A08\",\"\u5C0F\u8A08\"";
// Balances brought and carried: the balance a statement opens with, the
// one it closes with, and balances at a date that may stand at either end.
constexpr UStringView kOpeningBalancePhrases =
    u"\"START BALANCE\",\"OPENING BALANCE\",\"BEGINNING BALANCE\",\"OPEN BALANCE\",\"BALANCE BROUGHT FORWARD\","
    u"\"BALANCE FORWARD\",\"BROUGHT FORWARD\",\"PREVIOUS BALANCE\",\"SALDO AWAL\",\"SALDO OORGEBRING\","
    u"\"SALDO ANTERIOR\",\"SALDO INICIAL\",\"SALDO INIZIALE\",\"SALDO PRECEDENTE\",\"ALTER SALDO\",\"ANFANGSSALDO\","
    u"\"SALDO VOM\",\"BEGINSALDO\",\"OPENINGSALDO\",\"VORIG SALDO\",\"VOTRE ANCIEN SOLDE\",\"ANCIEN SOLDE\","
    u"\"SOLDE PR\u00C9C\u00C9DENT\",\"SOLDE INITIAL\",\"PO\u010C\u00C1TE\u010CN\u00CD Z\u016ESTATEK\",\"ALGSALDO\","
    u"\"S\u0100KUMA ATLIKUMS\",\"PRADINIS LIKUTIS\",\"ING\u00C5ENDE SALDO\",\"SALDO F\u00D6REG\u00C5ENDE\","
    u"\"SALDO POCZ\u0104TKOWE\",\"SALDO POPRZEDNIE\",\"NYIT\u00D3 EGYENLEG\",\"\u524D\u56DE\u6B8B\u9AD8\","
    u"\"\u524D\u6708\u7E70\u8D8A\"";
constexpr UStringView kClosingBalancePhrases =
    u"\"ENDING BALANCE\",\"CLOSING BALANCE\",\"NEW BALANCE\",\"CLOSE BALANCE\",\"BALANCE CARRIED FORWARD\","
    u"\"CARRIED FORWARD\",\"CURRENT BALANCE\",\"SALDO AKHIR\",\"SALDO FINAL\",\"SALDO FINALE\",\"SALDO ACTUAL\","
    u"\"SALDO ATUAL\",\"SALDO DO DIA\",\"SALDO CONTABILE FINALE\",\"NEUER SALDO\",\"ENDSALDO\",\"SCHLUSSSALDO\","
    u"\"EINDSALDO\",\"AFSLUITINGSALDO\",\"NIEUW SALDO\",\"VOTRE NOUVEAU SOLDE\",\"NOUVEAU SOLDE\",\"SOLDE FINAL\","
    u"\"KONE\u010CN\u00DD Z\u016ESTATEK\",\"L\u00D5PPSALDO\",\"BEIGU ATLIKUMS\",\"GALUTINIS LIKUTIS\",\"UTG\u00C5ENDE SALDO\","
    u"\"SALDO KO\u0143COWE\",\"Z\u00C1R\u00D3 EGYENLEG\",\"\u4ECA\u56DE\u6B8B\u9AD8\",\"\u6B21\u6708\u7E70\u8D8A\"";
constexpr UStringView kBalanceAtPhrases =
    u"\"BALANCE AS AT\",\"BALANCE AS OF\",\"STATEMENT BALANCE\",\"AVAILABLE BALANCE\",\"AVERAGE CREDIT BALANCE\","
    u"\"Z\u016ESTATEK\"";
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

// Which end of a statement a balance phrase stands at.
enum class BalanceEnd : unsigned char { kNone, kOpening, kClosing, kEither };

// The phrases a row may begin with, and those it must say whole; of the
// first, those that name a balance, by the end they stand at, and those
// that name a sum of rows or a card's dues; and the words that lead from a
// balance phrase to its date.
struct Phrases {
  Phrases() {
    for (UStringView list :
         {kTotalPhrases, kOpeningBalancePhrases, kClosingBalancePhrases, kBalanceAtPhrases, kLimitPhrases})
      AddPhrases(list, leading);
    AddPhrases(kTotalPhrases, totals);
    AddPhrases(kLimitPhrases, limits);
    AddPhrases(kWholeOnlyPhrases, wholeOnly);
    AddPhrases(kOpeningBalancePhrases, opening);
    AddPhrases(kClosingBalancePhrases, closing);
    AddPhrases(kBalanceAtPhrases, either);
    AddPhrases(vocabulary::kBalanceDateWords, balanceDateWords);
  }
  BalanceEnd End(UStringView key) const {
    if (opening.find(key) != opening.end()) return BalanceEnd::kOpening;
    if (closing.find(key) != closing.end()) return BalanceEnd::kClosing;
    if (either.find(key) != either.end()) return BalanceEnd::kEither;
    return BalanceEnd::kNone;
  }
  TTextSet leading, totals, limits, wholeOnly, opening, closing, either, balanceDateWords;
};

const Phrases& SummaryPhrases() {
  static const Phrases phrases;
  return phrases;
}

enum class PhraseAt { kNone, kLeading, kWhole };

// The phrase a text begins with: whether it is all of the text, where in
// the text it ends, whether it names a balance, and whether it names a sum
// of rows or a card's dues ("Total", "Minimum due").
struct PhraseMatch {
  PhraseAt at = PhraseAt::kNone;
  size_t end = 0;
  BalanceEnd balance = BalanceEnd::kNone;
  bool total = false;  // a sum of rows
  bool limit = false;  // a card's dues
};

// Whether text begins with a phrase, and whether the phrase is all of it.
// Every undated row asks: its first words are joined upper-cased on the
// stack and looked up as they stand.
PhraseMatch MatchPhrase(UStringView text) {
  const bool cut = text.size() > kPhraseRoom;
  const UStringView head = text.substr(0, std::min(text.size(), kPhraseRoom));
  // Each unit is upper-cased by itself, a surrogate as its own: no phrase
  // holds one.
  const char16_t* upperUnits = UpperCaseUnits();
  auto upperAt = [&](size_t i) { return upperUnits[head[i]]; };
  // The first words, and where each ends.
  char16_t joined[kPhraseRoom + kPhraseWords];
  size_t ends[kPhraseWords], textEnds[kPhraseWords];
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
    if (i == head.size() && cut) return {};
    textEnds[words] = i;
    ends[words++] = size;
  }
  const Phrases& phrases = SummaryPhrases();
  for (size_t n = words; n > 0; --n) {
    const UStringView key(joined, ends[n - 1]);
    const bool all = n == words && !more;
    if (phrases.leading.find(key) != phrases.leading.end())
      return {all ? PhraseAt::kWhole : PhraseAt::kLeading, textEnds[n - 1], phrases.End(key),
              phrases.totals.find(key) != phrases.totals.end(), phrases.limits.find(key) != phrases.limits.end()};
    if (all && phrases.wholeOnly.find(key) != phrases.wholeOnly.end()) return {PhraseAt::kWhole, textEnds[n - 1]};
  }
  return {};
}

PhraseAt FindPhrase(UStringView text) { return MatchPhrase(text).at; }

// Whether a word is written as a date: digits with separators between
// them ("31/03/2024", "2024-10-10", "04.05.23", "2025年8月29日") or a run
// of six or eight digits ("20240702").
bool DateShaped(UStringView word) {
  size_t digits = 0, marks = 0;
  for (char16_t c : word) {
    if (IsAsciiDigit(c))
      ++digits;
    else if (c == u'.' || c == u'/' || c == u'-' || c == 0x5E74 || c == 0x6708 || c == 0x65E5)
      ++marks;
    else
      return false;
  }
  if (digits == 0 || !IsAsciiDigit(word.front())) return false;
  return marks > 0 ? digits >= 3 : digits == 6 || digits == 8;
}

// Whether words are a date written with a month's name: "13 May 2024",
// "Feb 22, 2025": a day or a year, and the month.
bool DateInWords(UStringView text) {
  bool month = false, number = false;
  size_t words = 0;
  while (!text.empty()) {
    const size_t blank = text.find(u' ');
    UStringView word = text.substr(0, blank);
    text = blank == UStringView::npos ? UStringView() : TrimToView(text.substr(blank));
    if (++words > 3) return false;
    if (!word.empty() && (word.back() == u',' || word.back() == u'.')) word.remove_suffix(1);
    if (word.empty()) return false;
    if (word.size() <= 4 && std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiDigit(c); }))
      number = true;
    else if (!month && TDateHelper::IsMonthAbbreviation(word))
      month = true;
    else
      return false;
  }
  return month && number;
}

// The end of a statement at which text is the label of a balance line, if
// it is one: a balance phrase alone, before a colon, or before the date the
// balance is given at, with the words that lead to it ("Closing balance as
// at 31/03/2024", "Zůstatek ke dni:"). A shop named with a phrase ("NEW
// BALANCE ATHLETICS") goes on in words of its own.
BalanceEnd BalanceLabel(UStringView text) {
  const PhraseMatch m = MatchPhrase(text);
  if (m.at == PhraseAt::kNone || m.balance == BalanceEnd::kNone) return BalanceEnd::kNone;
  if (m.at == PhraseAt::kWhole) return m.balance;
  const Phrases& phrases = SummaryPhrases();
  UStringView rest = TrimToView(text.substr(m.end));
  if (!rest.empty() && rest.front() == u':') rest = TrimToView(rest.substr(1));
  if (!rest.empty() && rest.back() == u':') rest = TrimToView(rest.substr(0, rest.size() - 1));
  // The words that lead to the date, then the date, which ends the text.
  for (size_t words = 0; words <= kPhraseWords; ++words) {
    if (rest.empty() || DateShaped(rest) || DateInWords(rest)) return m.balance;
    const size_t blank = rest.find_first_of(u" \t\u00A0");
    if (phrases.balanceDateWords.count(UpperCase(rest.substr(0, blank))) == 0) return BalanceEnd::kNone;
    rest = blank == UStringView::npos ? UStringView() : TrimToView(rest.substr(blank));
  }
  return BalanceEnd::kNone;
}

// Whether a balance line labelled so stands where s places its row.
bool LabelInPlace(BalanceEnd label, const TSummaryArithmetic& s) {
  switch (label) {
    case BalanceEnd::kOpening: return s.OpensBody;
    case BalanceEnd::kClosing: return s.ClosesBody;
    case BalanceEnd::kEither: return s.OpensBody || s.ClosesBody;
    default: return false;
  }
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

// Whether a dated row's words are read at all: its money leaves it open to
// be a summary line, or it stands where a balance line stands.
bool DatedRowAsked(const TSummaryArithmetic& s) {
  return DatedMoneyMaySum(s) || (s.Known && !s.MovesBalance && (s.OpensBody || s.ClosesBody || s.Frames));
}

}  // namespace

bool IsSummaryLine(const TSummaryRow& row) {
  const TSummaryArithmetic& s = row.Sums;
  const UStringView date = TrimToView(row.DateCell);
  const UStringView text = TrimToView(row.Description);
  if (row.Dated) {
    // The money is read first: most dated rows move their balance, and
    // their words are then not read at all.
    if (!DatedRowAsked(s)) return false;
    // The total of the rows above ("Totali", "Gesamt", "Součet") needs no
    // words: too many rows for a purchase to cost their sum by chance.
    if (DatedMoneyMaySum(s) && s.TotalOf >= kDatedTotalRows) return true;
    if (text.empty()) return false;
    if (s.Frames) return true;
    if (LabelInPlace(BalanceLabel(text), s)) return true;
    if (!DatedMoneyMaySum(s)) return false;
    const PhraseMatch m = MatchPhrase(text);
    const PhraseAt at = m.at;
    if (at == PhraseAt::kNone) return false;
    // A total sums rows above it: where a statement opens there are none,
    // and a shop named TOTAL is a purchase.
    if (m.total && s.AtEdge && !s.KeepsBalance && !s.EqualsBalance && s.SumOf == 0) return false;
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
  if (date.empty()) return at != PhraseAt::kNone || (byMoney && (s.EqualsBalance || s.SumOf >= 2 || s.Frames));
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

// A row's amount and balance in cents (0 where unknown): the balance is
// known only where it is one and not zero.
struct RowMoney {
  bool known = false, balanceKnown = false;
  int64_t cents = 0, balance = 0;
};

RowMoney MoneyOf(const TParsedTransaction& t, bool balances) {
  RowMoney m;
  m.known = ToCents(t.Amount(), m.cents);
  if (balances) m.balanceKnown = ToCents(t.Balance(), m.balance) && m.balance != 0;
  return m;
}

// The rows' money is read from their transactions as it is needed, not
// copied out first: a long statement's copy would cost fresh memory for
// each of its rows.
template <class Money>
BalanceOrder FindBalanceOrder(size_t n, const Money& money) {
  int counts[4] = {0, 0, 0, 0};
  int pairs = 0;
  RowMoney before = n > 0 ? money(0) : RowMoney();
  for (size_t i = 1; i < n; ++i) {
    const RowMoney row = money(i);
    if (row.balanceKnown && before.balanceKnown) {
      ++pairs;
      counts[0] += before.balance + row.cents == row.balance;
      counts[1] += before.balance - row.cents == row.balance;
      counts[2] += row.balance + before.cents == before.balance;
      counts[3] += row.balance - before.cents == before.balance;
    }
    before = row;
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

// The beginning of the description a row is read by, as far as the
// phrases are looked for: its memo, or its payee where it has none, or
// where both are empty the words it holds beside its roles.
UStringView DescriptionOf(const TParsedTransaction& t, int at, const std::vector<TWordsBeside>& beside,
                          char16_t* room) {
  const TText& memo = t.RawMemo();
  const UStringView d = Beginning(memo.empty() ? t.RawName() : memo, room);
  if (beside.empty() || !IsBlankText(d)) return d;
  const auto it = std::lower_bound(beside.begin(), beside.end(), at,
                                   [](const TWordsBeside& w, int a) { return w.At < a; });
  return it != beside.end() && it->At == at ? UStringView(it->Words) : d;
}

// The fewest rows a first and a last row must frame for their amounts to
// tell an opening and a closing balance: with fewer, one amount may equal
// another plus the rows between by chance.
constexpr size_t kFramedRows = 3;

// The rows at one end of the body (firsts holds the places that may be the
// first, lasts those that may be the last) whose amount and the rows between
// come to the amount at the other end: opening + transactions = closing. The
// end that opens the statement in time must say it is a balance
// (labelled(first, last)): a closing balance of an account that opened at
// nothing is the total of every row above it, the first one a transaction.
// One pass over the rows' money, which is read, not copied.
struct FramedEnds {
  std::array<size_t, 4> rows{};
  size_t count = 0;
  bool Holds(size_t i) const { return std::find(rows.begin(), rows.begin() + count, i) != rows.begin() + count; }
  void Add(size_t i) {
    if (!Holds(i) && count < rows.size()) rows[count++] = i;
  }
};

template <class Money, class Labelled>
FramedEnds FramingRows(size_t n, const Money& money, std::array<size_t, 2> firsts, std::array<size_t, 2> lasts,
                       Labelled labelled) {
  FramedEnds framed;
  if (n < kFramedRows + 2) return framed;
  // The sums from the start (and the rows of unknown amount before) at the
  // few places asked for: just after each first, and at each last.
  std::array<size_t, 4> at = {firsts[0] + 1, firsts[1] + 1, lasts[0], lasts[1]};
  std::array<int64_t, 4> sumAt{};
  std::array<size_t, 4> unknownAt{};
  std::array<RowMoney, 4> endMoney{};  // firsts then lasts
  int64_t sum = 0;
  size_t unknown = 0;
  for (size_t i = 0; i <= n; ++i) {
    for (size_t k = 0; k < at.size(); ++k)
      if (at[k] == i) {
        sumAt[k] = sum;
        unknownAt[k] = unknown;
      }
    if (i == n) break;
    const RowMoney m = money(i);
    for (size_t k = 0; k < 2; ++k) {
      if (firsts[k] == i) endMoney[k] = m;
      if (lasts[k] == i) endMoney[2 + k] = m;
    }
    if (m.known) sum += m.cents;
    else ++unknown;
  }
  for (size_t fa = 0; fa < 2; ++fa)
    for (size_t lb = 0; lb < 2; ++lb) {
      const size_t a = firsts[fa], b = lasts[lb];
      if (a >= n || b >= n || b <= a || b - a - 1 < kFramedRows) continue;
      const RowMoney& ma = endMoney[fa];
      const RowMoney& mb = endMoney[2 + lb];
      if (!ma.known || !mb.known || ma.cents == 0 || mb.cents == 0) continue;
      if (unknownAt[2 + lb] != unknownAt[fa]) continue;
      const int64_t between = sumAt[2 + lb] - sumAt[fa];
      if (between == 0) continue;
      if (ma.cents + between != mb.cents && ma.cents - between != mb.cents) continue;
      if (labelled(a, b)) {
        framed.Add(a);
        framed.Add(b);
      }
    }
  return framed;
}

// Whether the last of n rows is a line of totals below the body: dated, its
// amount the total of the rows above it once the balance lines at the ends
// of the body are left out (labelled(i): row i, the first row or the one
// just above, is labelled as a balance), sign and all or, where no flag
// gave its side (sideUnknown), either sign. At least one balance line is
// left out: a total of every row is read as one where the rows are judged.
// Below such a line the balance lines stand at their end of the statement,
// not the line of totals. One pass over the rows' money.
template <class Money, class Labelled>
bool TotalsBelowBalances(size_t n, const Money& money, Labelled labelled, bool sideUnknown) {
  if (n < static_cast<size_t>(kDatedTotalRows) + 2) return false;
  const RowMoney last = money(n - 1);
  if (!last.known || last.cents == 0) return false;
  const bool firstOut = labelled(size_t{0}), aboveOut = labelled(n - 2);
  if (!firstOut && !aboveOut) return false;
  int64_t sum = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const RowMoney m = money(i);
    if (!m.known) return false;
    sum += m.cents;
  }
  const int64_t first = money(0).cents, above = money(n - 2).cents;
  for (int leave = 1; leave < 4; ++leave) {
    const bool f = (leave & 1) != 0, a = (leave & 2) != 0;
    if ((f && !firstOut) || (a && !aboveOut)) continue;
    if (n - 1 - f - a < static_cast<size_t>(kDatedTotalRows)) continue;
    const int64_t total = sum - (f ? first : 0) - (a ? above : 0);
    if (total == last.cents || (sideUnknown && total == -last.cents)) return true;
  }
  return false;
}

}  // namespace

std::vector<int> SummaryRowsByArithmetic(const TParsedTransactionList& list, int from, int end,
                                         const std::vector<TDroppedSummary>& dropped,
                                         const std::vector<TWordsBeside>& beside, bool balances,
                                         bool sidesByFlags) {
  std::vector<int> found;
  if (from >= end) return found;
  const size_t n = static_cast<size_t>(end - from);
  auto money = [&](size_t i) { return MoneyOf(*list[from + static_cast<int>(i)], balances); };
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
  const BalanceOrder order = balances ? FindBalanceOrder(n, money) : BalanceOrder();
  auto describe = [&](size_t i, char16_t* room) {
    const int at = from + static_cast<int>(i);
    return TrimToView(DescriptionOf(*list[at], at, beside, room));
  };
  // Without a running balance, a first and a last row that are each a
  // balance phrase alone ("Opening balance" ... "Closing balance") frame the
  // rows; a total ("TOTAL" ... "Total") sums rows and opens none, and a
  // shop so named may stand first.
  auto wholePhrase = [&](size_t i) {
    if (list[from + static_cast<int>(i)]->Date() == 0) return false;
    char16_t room[kPhraseRoom + 1];
    const PhraseMatch m = MatchPhrase(describe(i, room));
    return m.at == PhraseAt::kWhole && !m.total && !m.limit;
  };
  const bool framed = !order.usable && n >= 2 && wholePhrase(0) && wholePhrase(n - 1);
  // Where the rows' sides come from flags, a row without one ("Gesamt" below
  // rows flagged D and C) has no known sign.
  auto sideUnknown = [&](size_t i) { return sidesByFlags && list[from + static_cast<int>(i)]->TransType().empty(); };
  // A last row that totals the rows between the balance lines above it.
  auto balanceLabelled = [&](size_t i) {
    char16_t room[kPhraseRoom + 1];
    return list[from + static_cast<int>(i)]->Date() != 0 && BalanceLabel(describe(i, room)) != BalanceEnd::kNone;
  };
  const size_t totalsBelow =
      n > 0 && list[from + static_cast<int>(n - 1)]->Date() != 0 &&
              TotalsBelowBalances(n, money, balanceLabelled, sideUnknown(n - 1))
          ? n - 1
          : n;
  // A dated row that begins with a total or a limit phrase ("Summe",
  // "Minimum due"), or totals the rows below the balance lines, stands
  // among the summary lines at an end, not among the transactions.
  auto datedBodyRow = [&](size_t i) {
    if (i == totalsBelow || list[from + static_cast<int>(i)]->Date() == 0) return false;
    char16_t room[kPhraseRoom + 1];
    const PhraseMatch m = MatchPhrase(describe(i, room));
    return m.at == PhraseAt::kNone || m.balance != BalanceEnd::kNone;
  };
  // The first and the last dated rows of the body, and which of them opens
  // the statement in time: both where their dates are the same.
  size_t firstDated = n, lastDated = n;
  for (size_t i = 0; i < n && firstDated == n; ++i)
    if (datedBodyRow(i)) firstDated = i;
  for (size_t i = n; i-- > firstDated && lastDated == n;)
    if (datedBodyRow(i)) lastDated = i;
  size_t opens = n, closes = n, opensToo = n, closesToo = n;
  int timeOrder = 0;  // 1 oldest first, -1 newest first, 0 not known
  if (lastDated < n) {
    const TDate first = list[from + static_cast<int>(firstDated)]->Date();
    const TDate last = list[from + static_cast<int>(lastDated)]->Date();
    timeOrder = first < last ? 1 : first > last ? -1 : 0;
    opens = first <= last ? firstDated : lastDated;
    closes = first <= last ? lastDated : firstDated;
    if (first == last) {
      opensToo = closes;
      closesToo = opens;
    }
  }
  // Only where the dates tell which end opens the statement.
  auto opensWithLabel = [&](size_t a, size_t b) {
    if (timeOrder == 0) return false;
    char16_t room[kPhraseRoom + 1];
    const BalanceEnd label = BalanceLabel(describe(timeOrder > 0 ? a : b, room));
    return label == BalanceEnd::kOpening || label == BalanceEnd::kEither;
  };
  const FramedEnds frames = FramingRows(n, money, {size_t{0}, firstDated}, {n - 1, lastDated}, opensWithLabel);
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
    const RowMoney m = MoneyOf(t, balances);
    TSummaryArithmetic s;
    s.Known = m.known;
    if (s.Known) {
      s.SumOf = sums.SumOf(m.cents);
      s.TotalOf = sums.TotalOf(m.cents);
      if (sideUnknown(i)) s.TotalOf = std::max(s.TotalOf, sums.TotalOf(-m.cents));
      s.OpensBody = i == opens || i == opensToo;
      s.ClosesBody = i == closes || i == closesToo;
      s.Frames = frames.Holds(i);
      s.AfterBody = lastDateCell == n || i > lastDateCell;
      if (order.usable) {
        const bool hasNeighbour = order.forward ? i > 0 : i + 1 < n;
        const RowMoney o = hasNeighbour ? money(order.forward ? i - 1 : i + 1) : RowMoney();
        const bool neighbour = hasNeighbour && o.balanceKnown;
        if (m.cents == 0) {
          s.KeepsBalance = true;
        } else if (neighbour && m.balanceKnown) {
          s.MovesBalance = o.balance + order.sign * m.cents == m.balance;
          s.KeepsBalance = !s.MovesBalance && o.balance == m.balance;
        }
        const int64_t a = std::llabs(m.cents);
        const bool ownBalance = a != 0 && m.balanceKnown && std::llabs(m.balance) == a;
        // The first row of a balance that starts at nothing equals its own
        // balance: there the amount tells nothing, and only the phrase alone
        // makes the row a summary line.
        s.EqualsBalance = neighbour && (ownBalance || (a != 0 && std::llabs(o.balance) == a));
        s.AtEdge = !neighbour && ownBalance;
      } else {
        s.EqualsBalance = sums.EqualsCarried(m.cents);
        s.AtEdge = framed && (i == 0 || i + 1 == n);
        s.KeepsBalance = m.cents == 0 && t.Date() != 0;
      }
    }
    TSummaryRow row;
    row.Sums = s;
    row.Dated = t.Date() != 0;
    // Most dated rows are transactions by their money alone: their words
    // are not read.
    if (row.Dated && !DatedRowAsked(s)) {
      sums.Transaction(m.known, m.cents);
      continue;
    }
    row.HoldsAmount = true;
    row.DateCell = Beginning(t.RawDate(), dateRoom);
    row.Description = DescriptionOf(t, at, beside, textRoom);
    if (IsSummaryLine(row)) {
      found.push_back(at);
      sums.Summary(m.known, m.cents);
    } else {
      sums.Transaction(m.known, m.cents);
    }
  }
  return found;
}

UString SummaryWordsOf(UStringView words) {
  const UStringView text = TrimToView(words);
  if (FindPhrase(text) == PhraseAt::kNone) return {};
  return UString(text.substr(0, std::min(text.size(), kPhraseRoom + 1)));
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
