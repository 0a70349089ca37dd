// Column roles by header names: every role's word lists asked of the
// header's names, exact words first, then beginnings, then anywhere.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "parsing/AmountHelper.h"
#include "parsing/CSVParser.h"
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
};

}  // namespace

namespace {

bool IsMoneyRole(const std::optional<TColumnRole>& role) {
  return role == TColumnRole::AmountIn || role == TColumnRole::AmountOut || role == TColumnRole::Amount;
}

// The column each role step of the header's names gives (-1 for none), and
// whether a lone credit or debit column was made the amount column.
struct NameRoles {
  std::vector<int> column;
  bool single = false;
};

// The columns, by index, that may not take a money role or the date role
// from their names (an empty list bars none).
struct BarredColumns {
  std::vector<bool> money, date;
};
const std::vector<bool> kNoBar;

class NameSteps {
 public:
  explicit NameSteps(const std::vector<UString>& header) : header_(header) {
    // Every list asked below, so that a long name is read once for all.
    std::vector<UStringView> lists(std::begin(dateWords_), std::end(dateWords_));
    for (const RoleStep& step : steps_) {
      if (step.words) lists.emplace_back(step.words);
      if (step.negative) lists.emplace_back(step.negative);
    }
    names_ = TMatchHelper::PrepareNames(header, lists);
  }

  // The roles the names give. A column of barred.money (by index, may be
  // empty) takes no money role and one of barred.date no date role, as if
  // their names held no such word. With kept, only the date and money roles
  // are sought again: every other role stays in the column kept gave it,
  // which no date or money role may take.
  NameRoles Guess(const BarredColumns& barred, const NameRoles* kept = nullptr) const {
    NameRoles r;
    r.column.assign(kSteps, -1);
    std::vector<bool> excluded(names_.size(), false);
    auto has = [&](TColumnRole role) { return r.column[Step(role)] >= 0; };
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
        const char16_t* words = step.words ? step.words : dateWords_[pass];
        const std::vector<bool>& bar = IsMoneyRole(step.role)              ? barred.money
                                       : step.role == TColumnRole::Date ? barred.date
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

  static size_t Step(TColumnRole role) {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps_[k].role == role) return k;
    return 0;
  }

 private:
  static constexpr RoleStep steps_[] = {
      {vocabulary::kExcludedWords, std::nullopt, nullptr, false},
      {nullptr, TColumnRole::Date, vocabulary::kMoneyWords, false},
      {vocabulary::kCreditWords, TColumnRole::AmountIn, nullptr, false},
      {vocabulary::kDebitWords, TColumnRole::AmountOut, nullptr, false},
      {vocabulary::kAmountWords, TColumnRole::Amount, nullptr, false},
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

// Body rows read to learn which money- and date-named columns hold
// amounts and dates, and the cells read at most: a bounded sample whatever
// the statement's length or width.
constexpr size_t kSampleRows = 1000;
constexpr size_t kSampleCells = size_t{1} << 16;
// Date-named columns whose dates are compared with each other's.
constexpr size_t kComparedDateColumns = 8;

// Two amounts of one transaction written in two columns: equal to the cent.
bool SameMagnitude(double a, double b) { return std::fabs(std::fabs(a) - std::fabs(b)) < 0.005; }

// What a sample of the body rows shows of the columns whose names hold a
// money or a date word. Placeholders ("-", "n/a") count as empty cells.
struct SampledCells {
  std::vector<bool> candidate, amountWord, creditWord, debitWord, balanceWord, dateNamed;
  // A cell that is no placeholder; an amount written with a decimal mark.
  std::vector<bool> filled, decimals;
  // The sample rows (ascending) where a column holds an amount, where it
  // holds one that is not zero (with its value), and where it holds a date.
  std::vector<std::vector<uint32_t>> amountRows;
  // What each date-named column holds of dates, and its last date's text.
  std::vector<TDateColumnCells> dates;
  std::vector<UString> lastDate;
  std::vector<std::vector<std::pair<uint32_t, double>>> nonZero;
  uint32_t rows = 0;
  // Whether a column no date word names holds a date written with "/" or
  // "-".
  bool datesMarkedElsewhere = false;

  // A column whose cells are words, dates or codes: filled, never an amount.
  bool NoAmounts(size_t col) const { return filled[col] && amountRows[col].empty(); }
  // A column that holds no money: empty, placeholders or zeros throughout.
  bool Silent(size_t col) const { return nonZero[col].empty(); }
  // A column of whole numbers and codes only (references, receipt numbers):
  // filled, with no amount written with a decimal mark.
  bool Identifiers(size_t col) const { return filled[col] && !decimals[col]; }
};

SampledCells SampleCells(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header,
                         const TCSVConfig& config) {
  static const TWordMatcher amountWords(vocabulary::kAmountWords, false, false);
  static const TWordMatcher creditWords(vocabulary::kCreditWords, false, false);
  static const TWordMatcher debitWords(vocabulary::kDebitWords, false, false);
  static const TWordMatcher balanceWords(vocabulary::kBalanceWords, false, false);
  // The three passes' date words in one list: a name holding any of them.
  static const UString dateList = UString(vocabulary::kDateWords1) + u"," + vocabulary::kDateWords2 + u"," +
                                  vocabulary::kDateWords3;
  static const TWordMatcher dateWords(dateList, false, false);
  SampledCells m;
  const size_t n = header.size();
  for (auto* v : {&m.candidate, &m.amountWord, &m.creditWord, &m.debitWord, &m.balanceWord, &m.dateNamed,
                  &m.filled, &m.decimals})
    v->assign(n, false);
  m.amountRows.resize(n);
  m.dates.resize(n);
  m.lastDate.resize(n);
  m.nonZero.resize(n);
  bool any = false;
  for (size_t c = 0; c < n; ++c) {
    const UString& name = header[c];
    m.amountWord[c] = amountWords.Match(name);
    m.creditWord[c] = creditWords.Match(name);
    m.debitWord[c] = debitWords.Match(name);
    m.balanceWord[c] = balanceWords.Match(name);
    m.candidate[c] = m.amountWord[c] || m.creditWord[c] || m.debitWord[c];
    m.dateNamed[c] = dateWords.Match(name);
    any = any || m.candidate[c] || m.dateNamed[c];
  }
  if (!any) return m;
  // The first date-named columns are compared row by row, each with the
  // others: a statement names a few at most.
  std::vector<size_t> compared;
  for (size_t c = 0; c < n && compared.size() < kComparedDateColumns; ++c)
    if (m.dateNamed[c]) {
      compared.push_back(c);
      m.dates[c].shared.assign(n, 0);
      m.dates[c].agreed.assign(n, 0);
      for (auto& counts : m.dates[c].notBefore) counts.assign(n, 0);
    }
  // The dates of the compared columns in the row being read.
  struct RowDate {
    size_t column;
    UStringView text;
    // The date's day read with each field order first.
    double day[3];
  };
  std::vector<RowDate> rowDates;
  const std::vector<UString>& orders = TDateHelper::GetDefaultDateFormats();
  // A date-named column's dates are read as dates, a dotted one too: what
  // the lines taught so far about the dot came from every field, and the
  // date column alone tells it later.
  TDateHelper& dates = ctx.Dates;
  const bool dot = dates.IsDotConsideredAsSeparator();
  dates.ConsiderDotAsSeparator(true);
  struct Restore {
    TDateHelper& dates;
    bool dot;
    ~Restore() { dates.ConsiderDotAsSeparator(dot); }
  } restore{dates, dot};
  const char16_t sep = config.CFieldSeparator;
  std::vector<UString> fields;
  UString scratch;
  uint32_t& row = m.rows;
  size_t cells = 0;
  for (size_t i = static_cast<size_t>(std::max(0, FirstBodyRow(config)));
       i < lines.size() && row < kSampleRows && cells < kSampleCells; i = lines.NextHolding(i + 1)) {
    i = lines.NextHolding(i);
    if (i >= lines.size()) break;
    // A line of a long field holds no amount there, and is not copied to
    // learn it.
    if (lines.Length(i) > kLongText || !lines.Holds(i, sep) || lines.IsBlank(i)) continue;
    SplitStoredLine(ctx, lines, i, fields, sep, scratch, kNoColumn);
    cells += std::min(fields.size(), n);
    rowDates.clear();
    for (size_t c = 0; c < n && c < fields.size(); ++c) {
      const UString& cell = fields[c];
      // Whether dates stand elsewhere is learnt from the first marked one.
      if (!m.datesMarkedElsewhere && !m.dateNamed[c] && cell.size() <= TDateHelper::kLongestDateText &&
          HoldsDateMarks(cell) && ctx.Dates.LooksLikeDate(cell))
        m.datesMarkedElsewhere = true;
      if (!m.candidate[c] && !m.dateNamed[c]) continue;
      if (IsPlaceholderCell(cell)) continue;
      m.filled[c] = true;
      if (m.dateNamed[c]) {
        m.dates[c].filled = true;
        if (ctx.Dates.LooksLikeDate(cell)) {
          TDateColumnCells& d = m.dates[c];
          const UStringView date = TrimToView(cell);
          if (!d.rows.empty() && m.lastDate[c] != date) ++d.changes;
          d.rows.push_back(row);
          m.lastDate[c].assign(date);
          if (!d.shared.empty()) {
            RowDate r{c, date, {0, 0, 0}};
            for (size_t k = 0; k < 3; ++k) {
              TDate value = 0;
              ctx.Dates.LooksLikeDate(cell, value, orders[k]);
              r.day[k] = std::floor(value);
            }
            rowDates.push_back(r);
          }
        }
      }
      if (!m.candidate[c] || !CellHoldsAmount(ctx, cell)) continue;
      m.amountRows[c].push_back(row);
      if (cell.find_first_of(u".,") != UString::npos) m.decimals[c] = true;
      if (const double v = ctx.Amounts.ConvertAmount(cell); v != 0) m.nonZero[c].emplace_back(row, v);
    }
    for (const RowDate& a : rowDates)
      for (const RowDate& b : rowDates)
        if (a.column != b.column) {
          TDateColumnCells& d = m.dates[a.column];
          ++d.shared[b.column];
          if (a.text == b.text) ++d.agreed[b.column];
          for (size_t k = 0; k < 3; ++k)
            if (a.day[k] >= b.day[k]) ++d.notBefore[k][b.column];
        }
    ++row;
  }
  return m;
}

// Whether column a holds the money lone column s holds: a non-zero amount
// of the same magnitude in every sample row where s holds one.
bool HoldsSameMoney(const SampledCells& m, size_t a, size_t s) {
  const auto& big = m.nonZero[a];
  size_t j = 0;
  for (const auto& [row, value] : m.nonZero[s]) {
    while (j < big.size() && big[j].first < row) ++j;
    if (j == big.size() || big[j].first != row || !SameMagnitude(big[j].second, value)) return false;
  }
  return true;
}

// Whether rows (ascending) holds every row of part (ascending) and more.
bool StrictlyCovers(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& part) {
  return rows.size() > part.size() && std::includes(rows.begin(), rows.end(), part.begin(), part.end());
}

// The columns the sample shows to hold no money or no dates, for the roles
// their names would give them:
// - money: a column of words or codes; a column of whole numbers and codes
//   (identifiers) beside an amount-word column of amounts with decimals;
//   a column holding no money beside another column its role's words name
//   that does;
// - date: a date-named column without a date in the sample, or with dates
//   in fewer rows than another date-named column that holds one in every
//   row where it does.
BarredColumns Barred(const SampledCells& m, const NameRoles& roles, const std::vector<bool>& hasRole) {
  const size_t n = m.candidate.size();
  BarredColumns b;
  b.money.assign(n, false);
  b.date.assign(n, false);
  bool decimalAmounts = false;
  for (size_t c = 0; c < n; ++c) decimalAmounts = decimalAmounts || (m.amountWord[c] && m.decimals[c]);
  // Whether a column without a role, other than except, that named's words
  // name holds money.
  auto holdsMoney = [&](const std::vector<bool>& named, size_t except) {
    for (size_t c = 0; c < n; ++c)
      if (c != except && named[c] && !hasRole[c] && !m.Silent(c) && !m.NoAmounts(c)) return true;
    return false;
  };
  for (size_t c = 0; c < n; ++c) {
    if (!m.candidate[c]) continue;
    if (m.NoAmounts(c) || (!m.amountWord[c] && decimalAmounts && m.Identifiers(c))) b.money[c] = true;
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
    if (c >= 0 && m.Silent(static_cast<size_t>(c)) && holdsMoney(*words, static_cast<size_t>(c)))
      b.money[static_cast<size_t>(c)] = true;
  }
  if (m.rows > 0) b.date = DateColumnsBarred(m.dateNamed, m.dates, m.datesMarkedElsewhere);
  return b;
}

}  // namespace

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
      if (period(c, o) || (StrictlyCovers(columns[o].rows, col.rows) && !period(o, c))) barred[c] = true;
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

// GuessColumnsByNames for a layout made new, with its header. A money role
// goes only to a column that holds the statement's money, and the date role
// only to one that holds dates (see Barred); a lone credit or debit column
// that would be the signed amount yields to a column named by an amount
// word that holds the same money. A column that loses a role leaves every
// other role where it was.
void GuessByNames(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                  std::vector<size_t>* setAside) {
  const NameSteps steps(header);
  const NameRoles first = steps.Guess({});
  NameRoles roles = first;
  const size_t money[3] = {NameSteps::Step(TColumnRole::AmountIn), NameSteps::Step(TColumnRole::AmountOut),
                           NameSteps::Step(TColumnRole::Amount)};
  const size_t date = NameSteps::Step(TColumnRole::Date);
  bool anyRole = roles.column[date] >= 0;
  for (size_t k : money) anyRole = anyRole || roles.column[k] >= 0;
  if (anyRole) {
    const SampledCells cells = SampleCells(ctx, lines, header, config);
    std::vector<bool> hasRole(header.size(), false);
    for (size_t c = 0; c < header.size(); ++c) hasRole[c] = steps.HasRole(roles, static_cast<int>(c));
    BarredColumns barred = Barred(cells, roles, hasRole);
    if (StandsBarred(roles, barred.money, {money[0], money[1], money[2]}) ||
        StandsBarred(roles, barred.date, {date}))
      roles = steps.Guess(barred, &first);
    const int single = roles.column[money[2]];
    if (roles.single) {
      const auto s = static_cast<size_t>(single);
      for (size_t a = 0; a < header.size(); ++a) {
        if (!cells.amountWord[a] || a == s || cells.balanceWord[a] || steps.HasRole(roles, static_cast<int>(a)) ||
            cells.Silent(a) || !HoldsSameMoney(cells, a, s))
          continue;
        barred.money[s] = true;
        roles = steps.Guess(barred, &first);
        // The amount-word column is the amount, whatever else the names
        // now give the money roles.
        roles.column[money[0]] = -1;
        roles.column[money[1]] = -1;
        roles.column[money[2]] = static_cast<int>(a);
        break;
      }
    }
  }
  // The columns that lost the role their names gave them.
  if (setAside)
    for (size_t k = 0; k < first.column.size(); ++k) {
      const int c = first.column[k];
      if (c >= 0 && !steps.HasRole(roles, c)) setAside->push_back(static_cast<size_t>(c));
    }
  steps.Write(roles, config);
}

}  // namespace

namespace {

// What a number is written with: digits, signs, parentheses, separators and
// blanks. Anything else beside it is a word, a mark or a code.
bool NumberCharacter(char16_t c) {
  return IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u'.' || c == u',' ||
         c == u'\'' || IsBlankLike(c);
}

// The longest currency word taken at either end of a number: ISO codes
// ("CHF"), local marks ("zł", "kr", "Kč", "руб."), and a sign the wrong code
// page turned into a few characters ("â‚¬"). A longer word is a word.
constexpr size_t kCurrencyWordLength = 4;

}  // namespace

bool IsPlaceholderCell(UStringView cell) {
  const UStringView t = TrimToView(cell);
  if (t.empty()) return true;
  // Dashes of every kind (hyphen, figure and en and em dashes, the minus
  // sign), dots and the ellipsis, alone or repeated.
  if (std::all_of(t.begin(), t.end(), [](char16_t c) {
        return c == u'-' || (c >= u'\u2010' && c <= u'\u2015') || c == u'\u2212' || c == u'.' || c == u'\u2026';
      }))
    return true;
  return SameText(t, u"n/a") || SameText(t, u"nil") || SameText(t, u"none");
}

bool CellHoldsAmount(TParseContext& ctx, UStringView cell) {
  if (IsPlaceholderCell(cell)) return false;
  if (ctx.Amounts.isThisAmount(cell)) {
    // A minus sign before the digits is no date mark ("-5.25").
    UStringView marks = TrimToView(cell);
    if (!marks.empty() && marks[0] == u'-') marks.remove_prefix(1);
    return !(HoldsDateMarks(marks) && ctx.Dates.LooksLikeDate(cell));
  }
  // A number beside a short currency word the amount reader does not list
  // ("CHF 12.50", "1 234,56 zł", "12.50 kr") is an amount too, so that such
  // a column keeps its role; digits among longer words ("Salary March
  // 2024") are none.
  UStringView t = TrimToView(cell);
  // A word's own closing dot ("руб.") is no decimal point.
  if (t.size() > 1 && t.back() == u'.' && !IsAsciiDigit(t[t.size() - 2])) t.remove_suffix(1);
  size_t from = 0, to = t.size();
  while (from < to && !NumberCharacter(t[from])) ++from;
  while (to > from && !NumberCharacter(t[to - 1])) --to;
  if ((from == 0 && to == t.size()) || from > kCurrencyWordLength || t.size() - to > kCurrencyWordLength)
    return false;
  const UStringView number = t.substr(from, to - from);
  return ctx.Amounts.isThisAmount(number) && !ctx.Dates.LooksLikeDate(t);
}

bool CellHoldsDecimalAmount(TParseContext& ctx, UStringView cell) {
  return cell.find_first_of(u".,") != UStringView::npos && CellHoldsAmount(ctx, cell);
}

void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header,
                          std::vector<size_t>* setAside) {
  TCSVConfig old = config;
  GetNewCSVConfig(ctx, old, config);
  if (lines.empty()) return;
  MakeHeader(ctx, lines, header, config, headerLine);
  GuessByNames(ctx, lines, header, config, setAside);
}

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  std::vector<UString> header;
  GuessByNamesOfHeader(ctx, lines, config, nullptr, header);
}

}  // namespace kestrow
