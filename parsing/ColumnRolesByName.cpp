// Column roles by header names: every role's word lists asked of the
// header's names, exact words first, then beginnings, then anywhere.
#include <optional>

#include "parsing/CSVParser.h"
#include "parsing/LayoutSteps.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"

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

// GuessColumnsByNames for a layout made new, with its header.
void GuessByNames(const std::vector<UString>& header, TCSVConfig& config) {
  using namespace vocabulary;
  const RoleStep steps[] = {
      {kExcludedWords, std::nullopt, nullptr, false},
      {nullptr, TColumnRole::Date, kMoneyWords, false},
      {kCreditWords, TColumnRole::AmountIn, nullptr, false},
      {kDebitWords, TColumnRole::AmountOut, nullptr, false},
      {kAmountWords, TColumnRole::Amount, nullptr, false},
      {kCheckWords, TColumnRole::Check, kAccountNumberWords, false},
      {kPayeeWords, TColumnRole::Name, nullptr, false},
      {kMemoWords, TColumnRole::Memo, nullptr, false},
      {kBalanceWords, TColumnRole::Balance, nullptr, false},
      {kCurrencyWords, TColumnRole::Currency, nullptr, false},
      {kAccountNameWords, TColumnRole::Account, nullptr, false},
      {kCategoryWords, TColumnRole::Category, kInvItemWords, true},
      {kClassWords, TColumnRole::Class, nullptr, false},
      {kIIFTypeWords, TColumnRole::IIFType, nullptr, false},
      {kAccountTypeWords, TColumnRole::AccountType, nullptr, false},
      {kAddressWords, TColumnRole::Address, nullptr, false},
      {kBankIDWords, TColumnRole::BankID, nullptr, false},
      {kGrossWords, TColumnRole::Split1, nullptr, false},
      {kFeeWords, TColumnRole::Split2, nullptr, false},
      {kFlagWords, TColumnRole::ColumnType, nullptr, false},
      {kClearedWords, TColumnRole::Cleared, nullptr, false},
      {kReferenceWords, TColumnRole::Reference, nullptr, false},
      {kReimbursedWords, TColumnRole::Reimbursed, nullptr, false},
      {kInvestmentActionWords, TColumnRole::InvestmentAction, nullptr, false},
      {kPriceWords, TColumnRole::Price, nullptr, false},
      {kSecurityNameWords, TColumnRole::SecurityName, nullptr, false},
      {kQuantityWords, TColumnRole::Quantity, nullptr, false},
      {kCommissionWords, TColumnRole::Commission, nullptr, false},
      {kTransferredWords, TColumnRole::AmountTransferred, nullptr, false},
      {kInvItemWords, TColumnRole::InvItem, nullptr, false},
      {kTickerWords, TColumnRole::Ticker, nullptr, false},
  };
  constexpr size_t kSteps = sizeof(steps) / sizeof(steps[0]);
  const char16_t* const dateWords[3] = {kDateWords1, kDateWords2, kDateWords3};

  // Every list asked below, so that a long name is read once for all.
  std::vector<UStringView> lists(std::begin(dateWords), std::end(dateWords));
  for (const RoleStep& step : steps) {
    if (step.words) lists.emplace_back(step.words);
    if (step.negative) lists.emplace_back(step.negative);
  }
  const std::vector<TMatchHelper::PreparedName> names = TMatchHelper::PrepareNames(header, lists);
  std::vector<int> column(kSteps, -1);
  std::vector<bool> excluded;
  auto has = [&](TColumnRole role) {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps[k].role == role) return column[k] >= 0;
    return false;
  };
  for (int pass = 0; pass < 3; ++pass) {
    const bool exact = pass == 0;
    const bool startsWith = pass == 1;
    for (size_t k = 0; k < kSteps; ++k) {
      const RoleStep& step = steps[k];
      if (step.role && column[k] >= 0) continue;
      if (step.role == TColumnRole::Amount &&
          (has(TColumnRole::AmountIn) || has(TColumnRole::AmountOut)))
        continue;
      const char16_t* words = step.words ? step.words : dateWords[pass];
      int found = TMatchHelper::MatchPreparedExcluding(names, words, exact, startsWith, excluded,
                                                       step.negative ? step.negative : u"", step.negativeStartsWith);
      if (step.role && found >= 0) column[k] = found;
    }
  }
  auto index = [&](TColumnRole role) -> int& {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps[k].role == role) return column[k];
    static int none = -1;
    return none;
  };
  int& credit = index(TColumnRole::AmountIn);
  int& debit = index(TColumnRole::AmountOut);
  int& amount = index(TColumnRole::Amount);
  if (amount < 0 && ((credit >= 0) != (debit >= 0))) {
    amount = credit >= 0 ? credit : debit;
    credit = -1;
    debit = -1;
  }
  // A long name is held cut (HoldColumnName): the header keeps the whole.
  for (size_t k = 0; k < kSteps; ++k) {
    if (!steps[k].role || column[k] < 0) continue;
    const auto at = static_cast<size_t>(column[k]);
    RoleField(config, *steps[k].role) = HoldColumnName(header[at], at);
  }
}

}  // namespace

void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header) {
  TCSVConfig old = config;
  GetNewCSVConfig(ctx, old, config);
  if (lines.empty()) return;
  MakeHeader(ctx, lines, header, config, headerLine);
  GuessByNames(header, config);
}

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  std::vector<UString> header;
  GuessByNamesOfHeader(ctx, lines, config, nullptr, header);
}

}  // namespace kestrow
