#include "model/ParsedTransactionColumnNames.h"

namespace kestrow {

namespace {

const std::array<UString, kParsedColumnCount>& Names() {
  static const std::array<UString, kParsedColumnCount> names = {
      u"Row #", u"Account Type", u"Account Name", u"Account #", u"Parent Acc. Name", u"Parent Acc. #",
      u"Date", u"Settle Date", u"Trade Date", u"Sell Type", u"Buy Type", u"Initiated", u"Name (Payee/r)",
      u"Name Type", u"Memo", u"Description", u"Original Description", u"Entry No.", u"Is adjustment?",
      u"Billable?", u"In", u"Out", u"Debit", u"Credit", u"Amount", u"Withdrawal", u"Deposit", u"Notes",
      u"Balance", u"Currency", u"Doc/Check #", u"Unique Trans. ID", u"Reference", u"DEBIT/CREDIT",
      u"Bank ID", u"Branch ID", u"FileName", u"Cleared", u"Address", u"Address2", u"Category", u"Tags",
      u"Class", u"Parent Class", u"TransType", u"Reimburse", u"Investment Action", u"Security Name",
      u"Price", u"Quantity of Shares", u"Commission", u"Transferred", u"FI_ORG", u"FI_ID", u"Intu_BID",
      u"Inv.Item", u"Ticker", u"Security ID", u"Rate",
      u"Split 1", u"Split 2", u"Split 3", u"Split 4", u"Split 5", u"Split 6", u"Split 7", u"Split 8",
      u"Split Category 1", u"Split Category 2", u"Split Category 3", u"Split Category 4",
      u"Split Category 5", u"Split Category 6", u"Split Category 7", u"Split Category 8",
  };
  return names;
}

}  // namespace

const UString& ColumnName(ParsedColumn column) { return Names()[static_cast<size_t>(column)]; }

const std::array<UString, 33>& FurtherColumnNames() {
  static const std::array<UString, 33> names = {
      u"Split", u"Split In", u"Split Out", u"Row", u"Name", u"Description", u"Type", u"Budget", u"Tax",
      u"Tax Schedule", u"Row", u"Date", u"Settle Date", u"Trade Date", u"Type", u"Amount", u"Split",
      u"Split In", u"Split Out", u"Cleared status", u"Payee", u"Memo", u"Address", u"Address2",
      u"Category or Transfer/Class", u"Dollar amount of split", u"Amortization: First payment date",
      u"Amortization: Total years for loan", u"Amortization: Number of payments already made",
      u"Amortization: Number of periods per year", u"Amortization: Interest rate",
      u"Amortization: Current loan balance", u"Amortization: Original loan amount",
  };
  return names;
}

ParsedColumn SplitColumn(int n) { return static_cast<ParsedColumn>(static_cast<int>(ParsedColumn::Split1) + n - 1); }

ParsedColumn SplitCategoryColumn(int n) {
  return static_cast<ParsedColumn>(static_cast<int>(ParsedColumn::SplitCategory1) + n - 1);
}

bool HasColumnIndex(ParsedColumn column) {
  switch (column) {
    case ParsedColumn::SellType:
    case ParsedColumn::BuyType:
    case ParsedColumn::OriginalDescription:
    case ParsedColumn::In:
    case ParsedColumn::Out:
    case ParsedColumn::Debit:
    case ParsedColumn::Credit:
    case ParsedColumn::BranchID:
    case ParsedColumn::FileName:
    case ParsedColumn::FIOrg:
    case ParsedColumn::FIId:
    case ParsedColumn::IntuBID:
      return false;
    default:
      return true;
  }
}

TParsedColumnAttributes ParsedColumnAttributes(int32_t Width, uint8_t RightAligned) {
  TParsedColumnAttributes a;
  a.RightAligned = RightAligned;
  a.Width = Width;
  return a;
}

void GetParsedColumnAttributes(UStringView name, TParsedColumnAttributes& attributes) {
  struct Look {
    ParsedColumn column;
    int32_t width;
    uint8_t right;
  };
  using C = ParsedColumn;
  static const Look kLooks[] = {
      {C::RowNum, 5, 1},       {C::Date, 7, 0},          {C::Amount, 7, 1},        {C::Debit, 7, 1},
      {C::Credit, 7, 1},       {C::Payee, 11, 0},        {C::NameType, 11, 0},     {C::Memo, 12, 0},
      {C::Notes, 12, 0},       {C::Description, 12, 0},  {C::CheckNum, 4, 0},      {C::Balance, 8, 1},
      {C::UniqueTransID, 8, 0}, {C::Address, 10, 0},     {C::Address2, 10, 0},     {C::Category, 6, 0},
      {C::Cleared, 4, 0},      {C::Reimburse, 4, 0},     {C::InvestmentAction, 4, 0}, {C::SecurityID, 4, 0},
      {C::SecurityName, 4, 0}, {C::Ticker, 4, 0},        {C::Price, 6, 1},         {C::Rate, 6, 1},
      {C::Quantity, 10, 1},    {C::Commission, 10, 1},   {C::Initiated, 6, 0},     {C::SettleDate, 6, 0},
      {C::TradeDate, 6, 0},    {C::Currency, 7, 0},      {C::BankID, 6, 0},        {C::DebitCredit, 5, 0},
      {C::AccountName, 12, 0}, {C::AccountType, 12, 0},  {C::AccountNum, 12, 0},
      {C::Split1, 10, 1},      {C::Split2, 10, 1},       {C::Split3, 10, 1},       {C::Split4, 10, 1},
      {C::Split5, 10, 1},      {C::Split6, 10, 1},       {C::Split7, 10, 1},       {C::Split8, 10, 1},
  };
  for (const Look& look : kLooks) {
    if (ColumnName(look.column) == name) {
      attributes = ParsedColumnAttributes(look.width, look.right);
      return;
    }
  }
}

}  // namespace kestrow
