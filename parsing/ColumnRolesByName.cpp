// Column roles by header names: every role's word lists asked of the
// header's names, exact words first, then beginnings, then anywhere.
#include <algorithm>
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

  // The roles the names give; a column of barred (by index, may be empty)
  // takes no money role, as if its name held no money word.
  NameRoles Guess(const std::vector<bool>& barred) const {
    NameRoles r;
    r.column.assign(kSteps, -1);
    std::vector<bool> excluded;
    auto has = [&](TColumnRole role) { return r.column[Step(role)] >= 0; };
    for (int pass = 0; pass < 3; ++pass) {
      const bool exact = pass == 0;
      const bool startsWith = pass == 1;
      for (size_t k = 0; k < kSteps; ++k) {
        const RoleStep& step = steps_[k];
        if (step.role && r.column[k] >= 0) continue;
        if (step.role == TColumnRole::Amount && (has(TColumnRole::AmountIn) || has(TColumnRole::AmountOut)))
          continue;
        const char16_t* words = step.words ? step.words : dateWords_[pass];
        // A barred column is passed over as a taken one, for this step only.
        std::vector<size_t> lifted;
        if (IsMoneyRole(step.role) && !barred.empty()) {
          excluded.resize(names_.size(), false);
          for (size_t c = 0; c < barred.size(); ++c)
            if (barred[c] && !excluded[names_[c].sameAs]) {
              excluded[names_[c].sameAs] = true;
              lifted.push_back(names_[c].sameAs);
            }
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

// Body rows read to learn which money-named columns hold amounts, and the
// cells read at most: a bounded sample whatever the statement's length or
// width.
constexpr size_t kSampleRows = 1000;
constexpr size_t kSampleCells = size_t{1} << 16;

// What a sample of the body rows shows of the columns whose names hold a
// money word: which of them hold a non-empty cell, and in which sample rows
// they hold an amount (ascending).
struct MoneyCells {
  std::vector<bool> candidate, amountWord, filled;
  std::vector<std::vector<uint32_t>> amountRows;

  // A column whose cells are words, dates or codes: filled, never an amount.
  bool NoAmounts(size_t col) const { return filled[col] && amountRows[col].empty(); }
};

MoneyCells SampleMoneyCells(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header,
                            const TCSVConfig& config) {
  static const TWordMatcher amountWords(vocabulary::kAmountWords, false, false);
  static const TWordMatcher creditWords(vocabulary::kCreditWords, false, false);
  static const TWordMatcher debitWords(vocabulary::kDebitWords, false, false);
  MoneyCells m;
  const size_t n = header.size();
  m.candidate.assign(n, false);
  m.amountWord.assign(n, false);
  m.filled.assign(n, false);
  m.amountRows.resize(n);
  bool any = false;
  for (size_t c = 0; c < n; ++c) {
    m.amountWord[c] = amountWords.Match(header[c]);
    m.candidate[c] = m.amountWord[c] || creditWords.Match(header[c]) || debitWords.Match(header[c]);
    any = any || m.candidate[c];
  }
  if (!any) return m;
  const char16_t sep = config.CFieldSeparator;
  std::vector<UString> fields;
  UString scratch;
  uint32_t row = 0;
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
    for (size_t c = 0; c < n && c < fields.size(); ++c) {
      if (!m.candidate[c] || fields[c].empty()) continue;
      m.filled[c] = true;
      if (CellHoldsAmount(ctx, fields[c])) m.amountRows[c].push_back(row);
    }
    ++row;
  }
  return m;
}

// Whether column a holds an amount in every sample row where column s
// holds one, and in more rows besides.
bool AmountsCover(const MoneyCells& m, size_t a, size_t s) {
  const std::vector<uint32_t>& big = m.amountRows[a];
  const std::vector<uint32_t>& small = m.amountRows[s];
  return big.size() > small.size() && std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// GuessColumnsByNames for a layout made new, with its header. A money role
// goes only to a column that holds amounts: a column whose cells are words
// or dates takes none from its name, and a lone credit or debit column that
// would be the signed amount yields to a column named by an amount word
// that holds amounts wherever it does and in more rows.
void GuessByNames(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config) {
  const NameSteps steps(header);
  NameRoles roles = steps.Guess({});
  const size_t money[3] = {NameSteps::Step(TColumnRole::AmountIn), NameSteps::Step(TColumnRole::AmountOut),
                           NameSteps::Step(TColumnRole::Amount)};
  bool anyMoney = false;
  for (size_t k : money) anyMoney = anyMoney || roles.column[k] >= 0;
  if (anyMoney) {
    const MoneyCells cells = SampleMoneyCells(ctx, lines, header, config);
    std::vector<bool> barred(header.size(), false);
    bool again = false;
    for (size_t c = 0; c < header.size(); ++c) barred[c] = cells.candidate[c] && cells.NoAmounts(c);
    for (size_t k : money)
      if (roles.column[k] >= 0 && barred[static_cast<size_t>(roles.column[k])]) again = true;
    if (again) roles = steps.Guess(barred);
    const int single = roles.column[NameSteps::Step(TColumnRole::Amount)];
    if (roles.single) {
      for (size_t a = 0; a < header.size(); ++a) {
        if (!cells.amountWord[a] || static_cast<int>(a) == single || steps.HasRole(roles, static_cast<int>(a)) ||
            !AmountsCover(cells, a, static_cast<size_t>(single)))
          continue;
        barred[static_cast<size_t>(single)] = true;
        roles = steps.Guess(barred);
        // The amount-word column is the amount, whatever else the names
        // now give the money roles.
        const int amountColumn = static_cast<int>(a);
        for (size_t k : money)
          if (roles.column[k] == amountColumn) roles.column[k] = -1;
        roles.column[NameSteps::Step(TColumnRole::AmountIn)] = -1;
        roles.column[NameSteps::Step(TColumnRole::AmountOut)] = -1;
        roles.column[NameSteps::Step(TColumnRole::Amount)] = amountColumn;
        break;
      }
    }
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

bool CellHoldsAmount(TParseContext& ctx, UStringView cell) {
  if (ctx.Amounts.isThisAmount(cell)) return !(HoldsDateMarks(cell) && ctx.Dates.LooksLikeDate(cell));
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

void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header) {
  TCSVConfig old = config;
  GetNewCSVConfig(ctx, old, config);
  if (lines.empty()) return;
  MakeHeader(ctx, lines, header, config, headerLine);
  GuessByNames(ctx, lines, header, config);
}

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  std::vector<UString> header;
  GuessByNamesOfHeader(ctx, lines, config, nullptr, header);
}

}  // namespace kestrow
