// Column roles by header names: every role's word lists asked of the
// header's names, exact words first, then beginnings, then anywhere.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "parsing/AmountHelper.h"
#include "parsing/CSVParser.h"
#include "parsing/CellClass.h"
#include "parsing/ColumnProfile.h"
#include "parsing/DateHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/LineSplit.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"
#include "platform/FormatSettings.h"

namespace kestrow {

namespace {

struct RoleStep {
  const char16_t* words;              // nullptr: the date list of the pass
  std::optional<TColumnRole> role;    // none: excluded words
  const char16_t* negative;
  bool negativeStartsWith;
  // The list of the exact pass, where it holds more (names that stand for
  // the role only as the whole name); nullptr: words.
  const char16_t* exactWords = nullptr;
};

}  // namespace

namespace {

bool IsMoneyRole(const std::optional<TColumnRole>& role) {
  return role == TColumnRole::AmountIn || role == TColumnRole::AmountOut || role == TColumnRole::Amount;
}
// The roles whose column holds the row's words: the payee and the memo.
bool IsTextRole(const std::optional<TColumnRole>& role) {
  return role == TColumnRole::Name || role == TColumnRole::Memo;
}

// The column each role step of the header's names gives (-1 for none), and
// whether a lone credit or debit column was made the amount column.
struct NameRoles {
  std::vector<int> column;
  bool single = false;
};

// The columns, by index, that may not take a money role, the date role or
// the balance role from their names (an empty list bars none).
struct BarredColumns {
  std::vector<bool> money, date, text, balance;
};
const std::vector<bool> kNoBar;

class NameSteps {
 public:
  explicit NameSteps(const std::vector<UString>& header) : header_(header) {
    // Every list asked below, so that a long name is read once for all.
    std::vector<UStringView> lists(std::begin(dateWords_), std::end(dateWords_));
    for (const RoleStep& step : steps_) {
      if (step.words) lists.emplace_back(step.words);
      if (step.exactWords) lists.emplace_back(step.exactWords);
      if (step.negative) lists.emplace_back(step.negative);
    }
    names_ = TMatchHelper::PrepareNames(header, lists);
  }

  // The roles the names give. A column of barred.money (by index, may be
  // empty) takes no money role, one of barred.date no date role and one of
  // barred.balance no balance role, as if their names held no such word.
  // With kept, only the date and money roles, and the balance role where
  // kept gave it to a barred column, are sought again: every other role
  // stays in the column kept gave it, which none of those may take.
  NameRoles Guess(const BarredColumns& barred, const NameRoles* kept = nullptr) const {
    NameRoles r;
    r.column.assign(kSteps, -1);
    std::vector<bool> excluded(names_.size(), false);
    auto has = [&](TColumnRole role) { return r.column[Step(role)] >= 0; };
    // A column that lost the payee or memo may leave those roles to a
    // column of words another role's words took first ("Transaction
    // Details" holds ACTION), and one that lost the balance holds the
    // rows' words: every role is sought again.
    if (std::find(barred.text.begin(), barred.text.end(), true) != barred.text.end() ||
        std::find(barred.balance.begin(), barred.balance.end(), true) != barred.balance.end())
      kept = nullptr;
    auto sought = [&](const RoleStep& step) {
      return !kept || !step.role || IsMoneyRole(step.role) || step.role == TColumnRole::Date;
    };
    if (kept)
      for (size_t k = 0; k < kSteps; ++k)
        if (!sought(steps_[k]) && kept->column[k] >= 0) {
          r.column[k] = kept->column[k];
          excluded[names_[static_cast<size_t>(kept->column[k])].sameAs] = true;
        }
    for (int pass = 0; pass < 3; ++pass) {
      const bool exact = pass == 0;
      const bool startsWith = pass == 1;
      for (size_t k = 0; k < kSteps; ++k) {
        const RoleStep& step = steps_[k];
        if (!sought(step) || (step.role && r.column[k] >= 0)) continue;
        if (step.role == TColumnRole::Amount && (has(TColumnRole::AmountIn) || has(TColumnRole::AmountOut)))
          continue;
        const char16_t* words = !step.words ? dateWords_[pass] : exact && step.exactWords ? step.exactWords : step.words;
        const std::vector<bool>& bar = IsMoneyRole(step.role)              ? barred.money
                                       : step.role == TColumnRole::Date ? barred.date
                                       : IsTextRole(step.role)          ? barred.text
                                       : step.role == TColumnRole::Balance ? barred.balance
                                                                          : kNoBar;
        // A barred column is passed over as a taken one, for this step only.
        std::vector<size_t> lifted;
        for (size_t c = 0; c < bar.size(); ++c)
          if (bar[c] && !excluded[names_[c].sameAs]) {
            excluded[names_[c].sameAs] = true;
            lifted.push_back(names_[c].sameAs);
          }
        const int found = TMatchHelper::MatchPreparedExcluding(names_, words, exact, startsWith, excluded,
                                                               step.negative ? step.negative : u"",
                                                               step.negativeStartsWith);
        for (size_t c : lifted) excluded[c] = false;
        if (found >= 0 && !lifted.empty()) excluded[names_[static_cast<size_t>(found)].sameAs] = true;
        if (step.role && found >= 0) r.column[k] = found;
      }
    }
    int& credit = r.column[Step(TColumnRole::AmountIn)];
    int& debit = r.column[Step(TColumnRole::AmountOut)];
    int& amount = r.column[Step(TColumnRole::Amount)];
    if (amount < 0 && ((credit >= 0) != (debit >= 0))) {
      amount = credit >= 0 ? credit : debit;
      credit = -1;
      debit = -1;
      r.single = true;
    }
    return r;
  }

  // Writes the roles into config. A long name is held cut (HoldColumnName):
  // the header keeps the whole.
  void Write(const NameRoles& r, TCSVConfig& config) const {
    for (size_t k = 0; k < kSteps; ++k) {
      if (!steps_[k].role || r.column[k] < 0) continue;
      const auto at = static_cast<size_t>(r.column[k]);
      RoleField(config, *steps_[k].role) = HoldColumnName(header_[at], at);
    }
  }

  // Whether column col has a role in r.
  bool HasRole(const NameRoles& r, int col) const {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps_[k].role && r.column[k] == col) return true;
    return false;
  }

  // Whether every role column col has in r is one whose values are words
  // (an investment action, a security, a category), none of them a money,
  // date, memo, payee, balance or number role. A column of money holding
  // such a role got it from a word inside a longer name ("Transaction
  // Amount" holds "action").
  bool HoldsOnlyWordRoles(const NameRoles& r, int col) const {
    bool any = false;
    for (size_t k = 0; k < kSteps; ++k) {
      if (!steps_[k].role || r.column[k] != col) continue;
      any = true;
      switch (*steps_[k].role) {
        case TColumnRole::InvestmentAction: case TColumnRole::SecurityName: case TColumnRole::Ticker:
        case TColumnRole::InvItem: case TColumnRole::Category: case TColumnRole::Class:
        case TColumnRole::IIFType: case TColumnRole::AccountType: case TColumnRole::Address:
        case TColumnRole::Account: case TColumnRole::Currency: case TColumnRole::Cleared:
        case TColumnRole::Reimbursed:
          break;
        default:
          return false;
      }
    }
    return any;
  }
  // Takes every role but the money roles from column col.
  void DropWordRoles(NameRoles& r, int col) const {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps_[k].role && !IsMoneyRole(steps_[k].role) && r.column[k] == col) r.column[k] = -1;
  }

  static size_t Step(TColumnRole role) {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps_[k].role == role) return k;
    return 0;
  }

 private:
  static constexpr RoleStep steps_[] = {
      {vocabulary::kExcludedWords, std::nullopt, nullptr, false},
      {nullptr, TColumnRole::Date, vocabulary::kMoneyWords.data(), false},
      {vocabulary::kCreditWords, TColumnRole::AmountIn, nullptr, false, vocabulary::kCreditWholeNames.data()},
      {vocabulary::kDebitWords, TColumnRole::AmountOut, nullptr, false, vocabulary::kDebitWholeNames.data()},
      {vocabulary::kAmountWords.data(), TColumnRole::Amount, vocabulary::kAmountTextWords, false},
      {vocabulary::kCheckWords, TColumnRole::Check, vocabulary::kAccountNumberWords, false},
      {vocabulary::kPayeeWords, TColumnRole::Name, nullptr, false},
      {vocabulary::kMemoWords, TColumnRole::Memo, nullptr, false},
      {vocabulary::kBalanceWords, TColumnRole::Balance, nullptr, false},
      {vocabulary::kCurrencyWords, TColumnRole::Currency, nullptr, false},
      {vocabulary::kAccountNameWords, TColumnRole::Account, nullptr, false},
      {vocabulary::kCategoryWords, TColumnRole::Category, vocabulary::kInvItemWords, true},
      {vocabulary::kClassWords, TColumnRole::Class, nullptr, false},
      {vocabulary::kIIFTypeWords, TColumnRole::IIFType, nullptr, false},
      {vocabulary::kAccountTypeWords, TColumnRole::AccountType, nullptr, false},
      {vocabulary::kAddressWords, TColumnRole::Address, nullptr, false},
      {vocabulary::kBankIDWords, TColumnRole::BankID, nullptr, false},
      {vocabulary::kGrossWords, TColumnRole::Split1, nullptr, false},
      {vocabulary::kFeeWords, TColumnRole::Split2, nullptr, false},
      {vocabulary::kFlagWords, TColumnRole::ColumnType, nullptr, false},
      {vocabulary::kClearedWords, TColumnRole::Cleared, nullptr, false},
      {vocabulary::kReferenceWords, TColumnRole::Reference, nullptr, false},
      {vocabulary::kReimbursedWords, TColumnRole::Reimbursed, nullptr, false},
      {vocabulary::kInvestmentActionWords, TColumnRole::InvestmentAction, nullptr, false},
      {vocabulary::kPriceWords, TColumnRole::Price, nullptr, false},
      {vocabulary::kSecurityNameWords, TColumnRole::SecurityName, nullptr, false},
      {vocabulary::kQuantityWords, TColumnRole::Quantity, nullptr, false},
      {vocabulary::kCommissionWords, TColumnRole::Commission, nullptr, false},
      {vocabulary::kTransferredWords, TColumnRole::AmountTransferred, nullptr, false},
      {vocabulary::kInvItemWords, TColumnRole::InvItem, nullptr, false},
      {vocabulary::kTickerWords, TColumnRole::Ticker, nullptr, false},
  };
  static constexpr size_t kSteps = sizeof(steps_) / sizeof(steps_[0]);
  static constexpr const char16_t* dateWords_[3] = {vocabulary::kDateWords1, vocabulary::kDateWords2,
                                                    vocabulary::kDateWords3};
  const std::vector<UString>& header_;
  std::vector<TMatchHelper::PreparedName> names_;
};

// What the header's names say of each column: the money, balance and date
// words they hold.
struct NamedColumns {
  std::vector<bool> candidate, amountWord, creditWord, debitWord, balanceWord, dateNamed;

  explicit NamedColumns(const std::vector<UString>& header) {
    static const TWordMatcher amountWords(vocabulary::kAmountWords.data(), false, false);
    static const TWordMatcher creditWords(vocabulary::kCreditWords, false, false);
    static const TWordMatcher debitWords(vocabulary::kDebitWords, false, false);
    static const TWordMatcher creditAlone(vocabulary::kCreditNamesAlone, true, false);
    static const TWordMatcher debitAlone(vocabulary::kDebitNamesAlone, true, false);
    static const TWordMatcher balanceWords(vocabulary::kBalanceWords, false, false);
    // The three passes' date words in one list: a name holding any of them.
    static const UString dateList = UString(vocabulary::kDateWords1) + u"," + vocabulary::kDateWords2 + u"," +
                                    vocabulary::kDateWords3;
    static const TWordMatcher dateWords(dateList, false, false);
    const size_t n = header.size();
    for (auto* v : {&candidate, &amountWord, &creditWord, &debitWord, &balanceWord, &dateNamed}) v->assign(n, false);
    for (size_t c = 0; c < n; ++c) {
      const UString& name = header[c];
      amountWord[c] = amountWords.Match(name);
      creditWord[c] = creditWords.Match(name) || creditAlone.Match(name);
      debitWord[c] = debitWords.Match(name) || debitAlone.Match(name);
      balanceWord[c] = balanceWords.Match(name);
      candidate[c] = amountWord[c] || creditWord[c] || debitWord[c];
      dateNamed[c] = dateWords.Match(name);
    }
  }
};

// Body rows read to compare the date-named columns' dates with each other,
// and the cells read at most: a bounded sample whatever the statement's
// length or width.
constexpr size_t kSampleRows = 1000;
constexpr size_t kSampleCells = size_t{1} << 16;
// Date-named columns whose dates are compared with each other's.
constexpr size_t kComparedDateColumns = 8;

// Whether rows (ascending) holds every row of part (ascending) and more.
bool StrictlyCovers(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& part) {
  return rows.size() > part.size() && std::includes(rows.begin(), rows.end(), part.begin(), part.end());
}

// What a sample of the body rows shows of the date-named columns: where
// each holds a date, how often it changes, and how its dates stand beside
// the other columns' (see DateColumnsBarred).
std::vector<TDateColumnCells> SampleDateColumns(TParseContext& ctx, const TLines& lines, const NamedColumns& m,
                                                const TCSVConfig& config) {
  const size_t n = m.dateNamed.size();
  std::vector<TDateColumnCells> dates(n);
  std::vector<UString> lastDate(n);
  // The first date-named columns are compared row by row, each with the
  // others: a statement names a few at most.
  size_t compared = 0;
  for (size_t c = 0; c < n && compared < kComparedDateColumns; ++c)
    if (m.dateNamed[c]) {
      ++compared;
      dates[c].shared.assign(n, 0);
      dates[c].agreed.assign(n, 0);
      for (auto& counts : dates[c].notBefore) counts.assign(n, 0);
    }
  if (compared == 0) return dates;
  // The dates of the compared columns in the row being read.
  struct RowDate {
    size_t column;
    UStringView text;
    // The date's day read with each field order first.
    double day[3];
  };
  std::vector<RowDate> rowDates;
  const std::vector<UString>& orders = TDateHelper::GetDefaultDateFormats();
  // A date-named column's dates are read as dates, a dotted one too.
  TDateHelper& reader = ctx.Dates;
  const TDotAsDateSeparator dot(reader);
  const char16_t sep = config.CFieldSeparator;
  std::vector<UString> fields;
  UString scratch;
  uint32_t row = 0;
  size_t cells = 0;
  for (size_t i = static_cast<size_t>(std::max(0, FirstBodyRow(config)));
       i < lines.size() && row < kSampleRows && cells < kSampleCells; i = lines.NextHolding(i + 1)) {
    i = lines.NextHolding(i);
    if (i >= lines.size()) break;
    // A line of a long field is no row of dates, and is not copied for it.
    if (lines.Length(i) > kLongText || !lines.Holds(i, sep) || lines.IsBlank(i)) continue;
    SplitStoredLine(ctx, lines, i, fields, sep, scratch, kNoColumn);
    cells += std::min(fields.size(), n);
    rowDates.clear();
    for (size_t c = 0; c < n && c < fields.size(); ++c) {
      if (!m.dateNamed[c]) continue;
      const UString& cell = fields[c];
      if (IsNothingClass(ClassifyCell(ctx, cell))) continue;
      TDateColumnCells& d = dates[c];
      d.filled = true;
      if (!reader.LooksLikeDate(cell)) continue;
      const UStringView date = TrimToView(cell);
      if (!d.rows.empty() && lastDate[c] != date) ++d.changes;
      d.rows.push_back(row);
      lastDate[c].assign(date);
      if (d.shared.empty()) continue;
      RowDate r{c, date, {0, 0, 0}};
      for (size_t k = 0; k < 3; ++k) {
        TDate value = 0;
        reader.LooksLikeDate(cell, value, orders[k]);
        r.day[k] = std::floor(value);
      }
      rowDates.push_back(r);
    }
    for (const RowDate& a : rowDates)
      for (const RowDate& b : rowDates)
        if (a.column != b.column) {
          TDateColumnCells& d = dates[a.column];
          ++d.shared[b.column];
          if (a.text == b.text) ++d.agreed[b.column];
          for (size_t k = 0; k < 3; ++k)
            if (a.day[k] >= b.day[k]) ++d.notBefore[k][b.column];
        }
    ++row;
  }
  return dates;
}

// Whether columns a and b hold money as the two sides of a pair do: one
// of them in nearly every row (nine in ten), both in at most one, a
// closing total line that sums each side, and each in some rows of its
// own beyond it.
bool Complementary(const TColumnProfile& p, size_t a, size_t b) {
  const uint32_t both = p.BothMoney(a, b);
  const uint32_t na = p.columns[a].nonZero, nb = p.columns[b].nonZero;
  if (both > 1 || na <= both || nb <= both) return false;
  return (uint64_t{na} + nb - both) * 10 >= uint64_t{p.rows} * 9;
}

// The columns the profile shows to hold no money or no dates, for the roles
// their names would give them:
// - money: a column of words, dates or codes; a column of identifiers
//   (codes, counting numbers, long numbers of one length) or of dates
//   written in digits alone ("20240620"); a column of whole numbers whose
//   values the grouping leaves open ("80.300"); a column holding
//   no money beside another column its role's words name that holds money;
// - date: a date-named column without a date, or with dates in fewer rows
//   than another date-named column that holds one in every row where it
//   does.
// Whole numbers are money like any amount: a statement in forints or yen
// writes its money whole beside a balance in euros with decimals.
BarredColumns Barred(const TColumnProfile& p, const NamedColumns& m, const std::vector<TDateColumnCells>& dates,
                     const NameRoles& roles, const std::vector<bool>& hasRole) {
  const size_t n = m.candidate.size();
  BarredColumns b;
  b.money.assign(n, false);
  b.date.assign(n, false);
  auto stats = [&](size_t c) -> const TColumnStats& { return p.columns[c]; };
  // Whether a column without a role, other than except, that named's words
  // name holds money (and is not barred from it).
  auto holdsMoney = [&](const std::vector<bool>& named, size_t except) {
    for (size_t c = 0; c < n; ++c)
      if (c != except && named[c] && !hasRole[c] && !b.money[c] && !stats(c).Silent() && stats(c).HoldsMoney())
        return true;
    return false;
  };
  // Whether a column other than c holds varying money in nearly every row,
  // or two do as the sides of a pair.
  auto moneyElsewhere = [&](size_t c) {
    auto money = [&](size_t a) {
      const TColumnStats& s = stats(a);
      return a != c && !m.balanceWord[a] && s.HoldsMoney() && s.varies;
    };
    for (size_t a = 0; a < n; ++a) {
      if (!money(a)) continue;
      if (uint64_t{stats(a).Amounts()} * 10 >= uint64_t{p.rows} * 9) return true;
      // The pairs are judged among the first columns only.
      for (size_t b = a + 1; a < p.paired && b < p.paired && b < n; ++b)
        if (money(b) && Complementary(p, a, b)) return true;
    }
    return false;
  };
  // Whether a column other than c writes its money with decimals.
  auto decimalsElsewhere = [&](size_t c) {
    for (size_t a = 0; a < n; ++a)
      if (a != c && stats(a).HoldsMoney() && stats(a).Count(TCellClass::Decimal) * 2 > stats(a).Amounts()) return true;
    return false;
  };
  // Whether c, a column of long whole numbers of one length, is a side of
  // a pair beside another money-named column that holds money: it holds
  // money in the rows that one leaves (forints in millions), which account
  // numbers, written on every row, do not. Numbers that rise over many rows
  // stay identifiers (receipt numbers).
  auto sideOfPair = [&](size_t c) {
    if (!stats(c).WholeOfOneLength() || c >= p.paired) return false;
    for (size_t a = 0; a < n && a < p.paired; ++a)
      if (a != c && m.candidate[a] && !m.balanceWord[a] && stats(a).HoldsMoney() && Complementary(p, a, c))
        return true;
    return false;
  };
  for (size_t c = 0; c < n; ++c) {
    if (!m.candidate[c]) continue;
    const TColumnStats& s = stats(c);
    if (s.NoAmounts() || (s.HoldsIdentifiers() && !sideOfPair(c)) || s.HoldsDigitDates() || s.HoldsText() ||
        s.HoldsFlags() || s.ValuesOpen() || (s.RepeatsOneValue() && !s.Silent() && moneyElsewhere(c)) ||
        (s.RepeatsOneWholeAmount() && moneyElsewhere(c) && decimalsElsewhere(c)))
      b.money[c] = true;
  }
  const std::pair<TColumnRole, const std::vector<bool>*> moneyRoles[] = {
      {TColumnRole::AmountIn, &m.creditWord}, {TColumnRole::AmountOut, &m.debitWord},
      {TColumnRole::Amount, &m.amountWord}};
  for (const auto& [role, named] : moneyRoles) {
    const int c = roles.column[NameSteps::Step(role)];
    // The single column of a lone credit or debit name keeps its own words.
    const std::vector<bool>* words = named;
    if (role == TColumnRole::Amount && roles.single && c >= 0)
      words = m.creditWord[static_cast<size_t>(c)] ? &m.creditWord : &m.debitWord;
    if (c >= 0 && stats(static_cast<size_t>(c)).Silent() && holdsMoney(*words, static_cast<size_t>(c)))
      b.money[static_cast<size_t>(c)] = true;
  }
  // A money role's column that is no pair's side and holds no amount in
  // any row (placeholders, flag letters) yields when another column holds
  // varying money in nearly every row: an empty side of a pair is a side,
  // but a "Soll/Haben" column of letters beside the amount is none. So
  // does a money-named column of one amount repeated ("1234" under
  // "Payment ID") above.
  const int in = roles.column[NameSteps::Step(TColumnRole::AmountIn)];
  const int out = roles.column[NameSteps::Step(TColumnRole::AmountOut)];
  const bool pair = in >= 0 && out >= 0;
  for (const int c : {in, out, roles.column[NameSteps::Step(TColumnRole::Amount)]}) {
    if (c < 0 || (pair && (c == in || c == out))) continue;
    if (stats(static_cast<size_t>(c)).Amounts() == 0 && moneyElsewhere(static_cast<size_t>(c)))
      b.money[static_cast<size_t>(c)] = true;
  }
  if (p.rows > 0) {
    // Whether a column no date word names holds dates written with "/" or
    // "-".
    bool markedElsewhere = false;
    for (size_t c = 0; c < n; ++c) markedElsewhere = markedElsewhere || (!m.dateNamed[c] && stats(c).markedDates > 0);
    b.date = DateColumnsBarred(m.dateNamed, dates, markedElsewhere);
  }
  // The columns the date, the money and the balance hold: no payee's.
  std::vector<bool> otherRole(n, false);
  for (const TColumnRole role : {TColumnRole::Date, TColumnRole::AmountIn, TColumnRole::AmountOut,
                                 TColumnRole::Amount, TColumnRole::Balance}) {
    const int c = roles.column[NameSteps::Step(role)];
    if (c >= 0 && static_cast<size_t>(c) < n) otherRole[static_cast<size_t>(c)] = true;
  }
  // A balance-named column of words (a balance line read as the header,
  // "Saldo finale" over the merchants) holds no balance, nor does the
  // balance role's column where it holds no amount at all (dates under
  // "Opening balance").
  b.balance.assign(n, false);
  const int balance = roles.column[NameSteps::Step(TColumnRole::Balance)];
  for (size_t c = 0; c < n; ++c)
    b.balance[c] = m.balanceWord[c] && (stats(c).HoldsText() || (static_cast<int>(c) == balance && stats(c).NoAmounts()));
  b.text = TextColumnsBarred(p.columns, roles.column[NameSteps::Step(TColumnRole::Name)],
                             roles.column[NameSteps::Step(TColumnRole::Memo)], otherRole);
  return b;
}

}  // namespace

std::vector<bool> TextColumnsBarred(const std::vector<TColumnStats>& columns, int payee, int memo,
                                    const std::vector<bool>& otherRole) {
  const size_t n = columns.size();
  std::vector<bool> barred(n, false);
  auto words = [&](int c) { return c >= 0 && static_cast<size_t>(c) < n && columns[static_cast<size_t>(c)].HoldsText(); };
  // Dates, times or amounts in most filled cells: what no row's words are.
  auto numbers = [&](int c) {
    const TColumnStats& s = columns[static_cast<size_t>(c)];
    return uint64_t{s.Count(TCellClass::Date)} + s.Amounts() > s.Filled() / 2 || s.dates * 2 > s.Filled();
  };
  auto wordsElsewhere = [&](int c) {
    for (size_t o = 0; o < n; ++o)
      if (static_cast<int>(o) != c && (o >= otherRole.size() || !otherRole[o]) && columns[o].HoldsText()) return true;
    return false;
  };
  for (const int c : {payee, memo}) {
    if (c < 0 || static_cast<size_t>(c) >= n || columns[static_cast<size_t>(c)].Filled() == 0 || words(c) ||
        !wordsElsewhere(c))
      continue;
    // A memo of codes (references, card numbers) beside a payee of words
    // stays: the payee names the party.
    if (c == memo && c != payee && words(payee) && !numbers(c)) continue;
    barred[static_cast<size_t>(c)] = true;
  }
  return barred;
}

std::vector<bool> DateColumnsBarred(const std::vector<bool>& named, const std::vector<TDateColumnCells>& columns,
                                    bool datesMarkedElsewhere) {
  const size_t n = std::min(named.size(), columns.size());
  std::vector<bool> barred(named.size(), false);
  bool anyDates = datesMarkedElsewhere;
  for (size_t c = 0; c < n; ++c) anyDates = anyDates || (named[c] && !columns[c].rows.empty());
  // Whether p holds a period's dates beside column o: dates that change
  // less than half as often as o's (one date for many rows), differ from
  // o's on more than three rows in four that hold both, and come on or
  // after them on nine rows in ten, read in one of the field orders: a
  // period's dates close it (a cycle, statement, billing, export or due
  // date, a card's expiry). A booking date of busy days beside value dates
  // changes less often too, but comes before them. Columns never compared
  // are no period.
  auto period = [&](size_t p, size_t o) {
    const TDateColumnCells& col = columns[p];
    if (o >= col.shared.size() || col.shared[o] == 0) return false;
    if (2 * uint64_t{col.changes} >= columns[o].changes || 4 * uint64_t{col.agreed[o]} >= col.shared[o]) return false;
    return std::any_of(std::begin(col.notBefore), std::end(col.notBefore), [&](const std::vector<uint32_t>& after) {
      return o < after.size() && 10 * uint64_t{after[o]} >= 9 * uint64_t{col.shared[o]};
    });
  };
  for (size_t c = 0; c < n; ++c) {
    if (!named[c]) continue;
    const TDateColumnCells& col = columns[c];
    // A column of words where no column holds a date ("Pending" in every
    // row) stays the date column: its rows are undated transactions.
    if (col.rows.empty()) {
      barred[c] = !col.filled || anyDates;
      continue;
    }
    for (size_t o = 0; o < n && !barred[c]; ++o) {
      if (o == c || !named[o]) continue;
      // A period's dates are the statement's, not its transactions'.
      // A date on some rows only (a value date) yields to a column that has
      // a date on each of them and on more, unless that one holds a
      // period's dates.
      // One date repeated on every row that no row of this column shares
      // (a card's expiry "03/27") covers none of its changing dates.
      const bool repeated = columns[o].changes == 0 && col.changes > 0 && o < col.shared.size() &&
                            col.shared[o] > 0 && col.agreed[o] == 0;
      if (period(c, o) || (StrictlyCovers(columns[o].rows, col.rows) && !period(o, c) && !repeated))
        barred[c] = true;
    }
  }
  return barred;
}

namespace {

// Whether a role of roles stands in a column of barred.
bool StandsBarred(const NameRoles& roles, const std::vector<bool>& barred, std::initializer_list<size_t> steps) {
  for (size_t k : steps)
    if (roles.column[k] >= 0 && barred[static_cast<size_t>(roles.column[k])]) return true;
  return false;
}

// Whether column a holds money in nearly every row (nine in ten) and
// column s, a lone side that the names made the signed amount, in fewer
// than half as many: a column named with a payment word that holds a
// reference number now and then is no amount beside one that holds the
// amounts.
bool HoldsMoneyWhereAnother(const TColumnProfile& p, size_t a, size_t s) {
  const TColumnStats& big = p.columns[a];
  if (!big.HoldsMoney() || uint64_t{big.Amounts()} * 10 < uint64_t{p.rows} * 9) return false;
  if (uint64_t{p.columns[s].Amounts()} * 2 < big.Amounts()) return true;
  // Whole numbers of one length of four digits or more in every row
  // ("Receipt No" 40100, 40107, ...) beside amounts written with decimals
  // number the rows: the decimals are the money.
  const TColumnStats& side = p.columns[s];
  return side.Count(TCellClass::Decimal) == 0 && side.Filled() >= 3 && side.oneLength && side.width >= 4 &&
         big.Count(TCellClass::Decimal) * 2 > big.Amounts();
}

// Whether column a may hold the money of side s, a side of a pair named
// by the same words: its amounts vary, and where s writes decimals so does
// a in most of its amounts. One number repeated, or whole numbers beside
// decimals ("1234", "Card 1234" under "Additional Info" beside "12.50"),
// are references, not a side.
bool LikeSide(const TColumnStats& a, const TColumnStats& s) {
  if (!a.varies) return false;
  return s.Count(TCellClass::Decimal) == 0 || a.Count(TCellClass::Decimal) * 2 > a.Amounts();
}

// The money roles the running balance gives: where a balance column holds
// amounts, the money columns and their sides are those whose amounts move
// it from row to row. The candidates are the money roles' columns and the
// columns without a role that hold money. roles is changed only where the
// balance settles it; otherwise the names' roles stand.
void MoneyByBalance(const TColumnProfile& p, const NamedColumns& named, const NameSteps& steps, NameRoles& roles) {
  int balance = roles.column[NameSteps::Step(TColumnRole::Balance)];
  if (balance >= 0 && !p.columns[static_cast<size_t>(balance)].HoldsMoney() &&
      !p.columns[static_cast<size_t>(balance)].WholeOfOneLength())
    return;
  int& in = roles.column[NameSteps::Step(TColumnRole::AmountIn)];
  int& out = roles.column[NameSteps::Step(TColumnRole::AmountOut)];
  int& amount = roles.column[NameSteps::Step(TColumnRole::Amount)];
  if (in < 0 && out < 0 && amount < 0) return;
  // A column its name gives money whose whole numbers share one long
  // length (forints in millions) is judged too: only the balance tells
  // such money from account numbers.
  std::vector<int> candidates;
  for (size_t c = 0; c < p.columns.size(); ++c) {
    const int col = static_cast<int>(c);
    const bool money = col == in || col == out || col == amount;
    const TColumnStats& s = p.columns[c];
    if (col != balance &&
        (money || (!steps.HasRole(roles, col) && (s.HoldsMoney() || (named.candidate[c] && s.WholeOfOneLength())))))
      candidates.push_back(col);
  }
  TMoneyReading r;
  using Kind = TMoneyReading::Kind;
  if (balance >= 0) {
    r = p.balance.Judge(balance, candidates);
  } else {
    // A running balance no name announced ("Running Total EUR"): a column
    // without a role that the money columns move in nearly every row.
    balance = p.balance.FindBalance(candidates, &r);
    if (balance < 0 || balance == in || balance == out) return;
    if (balance == amount) {
      // The column named as the amount is the running sum of another's
      // amounts ("Summe EUR" beside "Umsatz", a card's "CAD$" total): that
      // one is the money and the named one the balance it moves.
      if (r.kind != Kind::Signed && r.kind != Kind::Unsigned && r.kind != Kind::Negated && r.kind != Kind::Pair)
        return;
      roles.column[NameSteps::Step(TColumnRole::Balance)] = balance;
      amount = -1;
      roles.single = false;
      if (r.kind == Kind::Pair) {
        out = r.out;
        in = r.in;
      } else if (r.kind == Kind::Negated && p.columns[static_cast<size_t>(r.amount)].negative == 0) {
        out = r.amount;
      } else {
        amount = r.amount;
      }
      return;
    }
  }
  // A pair the names gave both sides of stays as named: a balance may run
  // the other way (a card's balance owed, a balance marked CR).
  const bool namedPair = in >= 0 && out >= 0;
  switch (r.kind) {
    case Kind::Pair:
      if (namedPair && (r.out == in || r.in == out)) break;
      out = r.out;
      in = r.in;
      amount = -1;
      roles.single = false;
      break;
    case Kind::Signed:
    case Kind::Unsigned:
      // The signs a flag gives stand; the column is the amount. A side of a
      // named pair stays in the pair.
      if (namedPair && (r.amount == in || r.amount == out)) break;
      if (r.amount != amount) {
        amount = r.amount;
        in = out = -1;
        roles.single = false;
      }
      break;
    case Kind::Negated:
      if (r.amount == in && out >= 0) {
        // The money-in column lowers the balance: the pair is the other way,
        // unless the names said which side is which.
        if (!namedPair) std::swap(in, out);
      } else if (p.columns[static_cast<size_t>(r.amount)].negative == 0 && r.amount != out) {
        // Money out written without its minus: the column is the side that
        // lowers the balance. A column of both signs that runs against the
        // balance (a card's balance owed) stays as named.
        out = r.amount;
        in = amount = -1;
        roles.single = false;
      }
      break;
    default:
      break;
  }
}

// A lone credit or debit column made the amount, beside a column without a
// role that holds money in the rows it leaves (see
// TColumnProfile::Complementary): the two are the sides of a debit/credit pair whose other side's name no list
// holds ("Gutschrift" beside "Ausgabe"). Read as the signed amount, the
// named side would lose every row of the other side. A column named as the
// amount is no side, and a running balance that settled the money roles
// has the last word. Of several such columns the one holding money in most
// rows is the other side; a tie leaves the names' reading. So is a column
// of zeros written on nearly every row beside a side holding money on
// nearly every row, and the reverse: the pair of a statement whose other
// side no row fills.
void PairLoneSide(const TColumnProfile& p, const NamedColumns& named, const NameSteps& steps, NameRoles& roles) {
  int& amount = roles.column[NameSteps::Step(TColumnRole::Amount)];
  if (amount < 0) return;
  const auto s = static_cast<size_t>(amount);
  if (s >= p.paired || named.creditWord[s] == named.debitWord[s]) return;
  // A side written out as zeros in nearly every row, and one holding money
  // in nearly every row: the two sides of a pair of which one is never
  // filled (a statement of debits only).
  auto nearlyEvery = [&](uint32_t n) { return uint64_t{n} * 10 >= uint64_t{p.rows} * 9; };
  auto zeros = [&](const TColumnStats& col) { return col.Silent() && nearlyEvery(col.Amounts()); };
  auto money = [&](const TColumnStats& col) { return col.HoldsMoney() && nearlyEvery(col.nonZero); };
  const bool silent = p.columns[s].Silent();
  if (silent && !zeros(p.columns[s])) return;
  int other = -1;
  uint32_t best = 0;
  bool tie = false;
  for (size_t c = 0; c < p.columns.size() && c < p.paired; ++c) {
    const TColumnStats& col = p.columns[c];
    // Amounts of both signs are a signed amount, no side of a pair.
    const bool bothSigns = col.negative > 0 && col.negative < col.nonZero;
    if (c == s || steps.HasRole(roles, static_cast<int>(c)) || named.balanceWord[c] || named.amountWord[c] ||
        !col.HoldsMoney() || bothSigns)
      continue;
    const bool sides = silent ? money(col) : p.Complementary(c, s) || (zeros(col) && money(p.columns[s]));
    if (!sides) continue;
    // The column holding money in most rows, or written out in most.
    const uint32_t score = col.Silent() ? col.Amounts() : col.nonZero;
    if (other >= 0 && score == best) tie = true;
    if (other < 0 || score > best) {
      other = static_cast<int>(c);
      best = score;
      tie = false;
    }
  }
  if (other < 0 || tie) return;
  const bool credit = named.creditWord[s];
  roles.column[NameSteps::Step(credit ? TColumnRole::AmountIn : TColumnRole::AmountOut)] = amount;
  roles.column[NameSteps::Step(credit ? TColumnRole::AmountOut : TColumnRole::AmountIn)] = other;
  amount = -1;
  roles.single = false;
}

// GuessColumnsByNames for a layout made new, with its header and the
// profile of its columns. A money role goes only to a column that holds the
// statement's money, and the date role only to one that holds dates (see
// Barred); a lone credit or debit column that would be the signed amount
// yields to a column named by an amount word that holds the same money; and
// where a balance column holds amounts, the money roles are those that move
// it. A column that loses a role leaves every other role where it was.
void GuessByNames(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                  const TColumnProfile& profile,
                  std::vector<size_t>& setAside) {
  const NameSteps steps(header);
  const NameRoles first = steps.Guess({});
  NameRoles roles = first;
  const size_t money[3] = {NameSteps::Step(TColumnRole::AmountIn), NameSteps::Step(TColumnRole::AmountOut),
                           NameSteps::Step(TColumnRole::Amount)};
  const size_t date = NameSteps::Step(TColumnRole::Date);
  const size_t balance = NameSteps::Step(TColumnRole::Balance);
  bool anyRole = roles.column[date] >= 0 || roles.column[balance] >= 0;
  for (size_t k : money) anyRole = anyRole || roles.column[k] >= 0;
  // The columns of words a balance word named: no role of theirs was a
  // layout's, so the content rules read their words as any others'.
  std::vector<bool> wordsNamedBalance(header.size(), false);
  if (anyRole && profile.columns.size() == header.size()) {
    const NamedColumns named(header);
    std::vector<bool> hasRole(header.size(), false);
    for (size_t c = 0; c < header.size(); ++c) hasRole[c] = steps.HasRole(roles, static_cast<int>(c));
    BarredColumns barred = Barred(profile, named, SampleDateColumns(ctx, lines, named, config), roles, hasRole);
    if (StandsBarred(roles, barred.money, {money[0], money[1], money[2]}) ||
        StandsBarred(roles, barred.date, {date}) ||
        StandsBarred(roles, barred.text, {NameSteps::Step(TColumnRole::Name), NameSteps::Step(TColumnRole::Memo)}) ||
        StandsBarred(roles, barred.balance, {balance}))
      roles = steps.Guess(barred, &first);
    wordsNamedBalance = barred.balance;
    const int single = roles.column[money[2]];
    if (roles.single) {
      const auto s = static_cast<size_t>(single);
      for (size_t a = 0; a < header.size(); ++a) {
        // A column of money keeps no role whose values are words.
        const bool wordRoles = steps.HoldsOnlyWordRoles(roles, static_cast<int>(a)) && profile.columns[a].HoldsMoney();
        // A lone side that writes signs keeps them against a column of
        // the same magnitudes without (an original amount).
        const bool losesSigns = profile.columns[s].negative > 0 && profile.columns[a].negative == 0;
        if (!named.amountWord[a] || a == s || named.balanceWord[a] ||
            (steps.HasRole(roles, static_cast<int>(a)) && !wordRoles) || profile.columns[a].Silent() ||
            !(profile.HoldsSameMoney(a, s) || HoldsMoneyWhereAnother(profile, a, s)) || losesSigns)
          continue;
        barred.money[s] = true;
        roles = steps.Guess(barred, &first);
        steps.DropWordRoles(roles, static_cast<int>(a));
        // The amount-word column is the amount, whatever else the names
        // now give the money roles.
        roles.column[money[0]] = -1;
        roles.column[money[1]] = -1;
        roles.column[money[2]] = static_cast<int>(a);
        break;
      }
    }
    // Two columns named as the amount (CAD$ and USD$), or as one side of
    // a pair (Withdrawals and Charges), each holding the money of some
    // rows: the one holding it in more rows is that role's; a fee column
    // holds a few rows' money. A side's rival must look like money as the
    // side writes it (see LikeSide).
    const std::pair<size_t, const std::vector<bool>*> sameWords[] = {
        {money[2], &named.amountWord}, {money[1], &named.debitWord}, {money[0], &named.creditWord}};
    for (const auto& [k, words] : sameWords) {
      const int held = roles.column[k];
      if (held < 0 || (k == money[2] && roles.single)) continue;
      const auto c = static_cast<size_t>(held);
      // An empty side of a pair stays the side.
      if (k != money[2] && profile.columns[c].Silent()) continue;
      size_t best = c;
      for (size_t a = 0; a < header.size(); ++a)
        if (a != c && (*words)[a] && !named.balanceWord[a] && !steps.HasRole(roles, static_cast<int>(a)) &&
            profile.columns[a].HoldsMoney() && (k == money[2] || LikeSide(profile.columns[a], profile.columns[c])) &&
            profile.columns[a].nonZero > profile.columns[best].nonZero)
          best = a;
      roles.column[k] = static_cast<int>(best);
    }
    // The sides of a pair, one named, are a pair before the balance judges
    // it: read as one amount, the balance would take the named side's few
    // rows (a pending credit) for no money at all.
    if (roles.single) PairLoneSide(profile, named, steps, roles);
    MoneyByBalance(profile, named, steps, roles);
    if (roles.single) PairLoneSide(profile, named, steps, roles);
  }
  // The columns that lost the role their names gave them.
  for (size_t k = 0; k < first.column.size(); ++k) {
    const int c = first.column[k];
    if (c >= 0 && !steps.HasRole(roles, c) && !wordsNamedBalance[static_cast<size_t>(c)])
      setAside.push_back(static_cast<size_t>(c));
  }
  steps.Write(roles, config);
}

}  // namespace

void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header, TColumnProfile& profile,
                          std::vector<size_t>& setAside) {
  TCSVConfig old = config;
  GetNewCSVConfig(ctx, old, config);
  if (lines.empty()) return;
  MakeHeader(ctx, lines, header, config, headerLine);
  profile = ProfileColumns(ctx, lines, config, header.size(), 0);
  GuessByNames(ctx, lines, header, config, profile, setAside);
}

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  std::vector<UString> header;
  TColumnProfile profile;
  std::vector<size_t> setAside;
  GuessByNamesOfHeader(ctx, lines, config, nullptr, header, profile, setAside);
}

}  // namespace kestrow
