#include "output/ParsedTransactionView.h"

#include <array>
#include <memory>

#include "model/ParsedTransactionColumnNames.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// The view's columns in grid order.
constexpr std::array<ParsedColumn, 29> kViewColumns = {
    ParsedColumn::RowNum,         ParsedColumn::Date,           ParsedColumn::TransType,
    ParsedColumn::Amount,         ParsedColumn::Deposit,        ParsedColumn::Withdrawal,
    ParsedColumn::Category,       ParsedColumn::Payee,          ParsedColumn::InvItem,
    ParsedColumn::Memo,           ParsedColumn::CheckNum,       ParsedColumn::AccountName,
    ParsedColumn::Class,          ParsedColumn::Split1,         ParsedColumn::SplitCategory1,
    ParsedColumn::Split2,         ParsedColumn::SplitCategory2, ParsedColumn::Split3,
    ParsedColumn::SplitCategory3, ParsedColumn::Split4,         ParsedColumn::SplitCategory4,
    ParsedColumn::Split5,         ParsedColumn::SplitCategory5, ParsedColumn::Split6,
    ParsedColumn::SplitCategory6, ParsedColumn::Split7,         ParsedColumn::SplitCategory7,
    ParsedColumn::Split8,         ParsedColumn::SplitCategory8,
};

constexpr std::array<ParsedColumn, 19> kRightColumns = {
    ParsedColumn::RowNum,     ParsedColumn::Debit,    ParsedColumn::Credit,  ParsedColumn::Amount,
    ParsedColumn::Price,      ParsedColumn::Rate,     ParsedColumn::Quantity, ParsedColumn::Commission,
    ParsedColumn::Withdrawal, ParsedColumn::Deposit,  ParsedColumn::Balance, ParsedColumn::Split1,
    ParsedColumn::Split2,     ParsedColumn::Split3,   ParsedColumn::Split4,  ParsedColumn::Split5,
    ParsedColumn::Split6,     ParsedColumn::Split7,   ParsedColumn::Split8,
};

constexpr std::array<ParsedColumn, 4> kDateColumns = {
    ParsedColumn::Date, ParsedColumn::SettleDate, ParsedColumn::TradeDate, ParsedColumn::Initiated};

// Month, day and year with literal slashes, whatever the date separator.
const char16_t kDefaultDateFormat[] = u"MM\"/\"DD\"/\"YYYY";

}  // namespace

UString ColumnText(const TParsedTransaction& T, ParsedColumn column, TColumnTextUse use,
                   const TColumnFormats& formats, const FormatSettings& fs) {
  using C = ParsedColumn;
  const bool view = use == TColumnTextUse::View;
  auto date = [&](TDate d) { return FormatDateTime(formats.Date, d, fs); };
  auto amount = [&](double v) { return FormatFloat(formats.Amount, v, fs); };
  auto price = [&](double v) { return FormatFloat(formats.Price, v, fs); };
  auto yesNo = [](bool v) { return UString(v ? u"yes" : u"no"); };
  switch (column) {
    case C::RowNum: return IntToStr(T.Row());
    case C::Date: return date(T.Date());
    case C::EntryNo: return T.Entry();
    case C::IsAdjustment: return yesNo(T.IsAdjustment());
    case C::AccountName: return T.AccountName();
    case C::AccountNum: return T.AccountID();
    case C::AccountType: return T.AccountRawType();
    case C::Amount: return amount(T.Amount());
    case C::Withdrawal: return T.AmountOut() == 0 ? UString() : amount(T.AmountOut());
    case C::Deposit: return T.AmountIn() == 0 ? UString() : amount(T.AmountIn());
    case C::Memo: return T.Memo();
    case C::Description: return T.Description();
    case C::Notes: return T.Notes();
    case C::Payee: return view ? T.MappedPayee() : T.Payee();
    case C::NameType: return T.NameType();
    case C::Billable: return yesNo(T.Billable());
    case C::CheckNum: return T.CheckNum();
    case C::Reference: return T.Reference();
    case C::Currency: return T.Currency();
    case C::BankID: return T.BankID();
    case C::DebitCredit: return T.TransType();
    case C::Category: return view ? T.MappedCategory() : T.RawJustCategory();
    case C::InvItem: return view ? T.InvItem() : UString();
    case C::Tags: return T.RawTag();
    case C::Class: return T.RawClass();
    case C::Address: return T.Address();
    case C::Cleared: return T.Cleared();
    case C::Reimburse: return T.Reimbursed();
    case C::InvestmentAction: return T.InvestmentAction();
    case C::SecurityID: return T.SecurityID();
    case C::SecurityName: return T.SecurityName();
    case C::Ticker: return T.Ticker();
    case C::Price: return price(T.Price());
    case C::Quantity: return price(T.Quantity());
    case C::Commission: return amount(T.Commission());
    case C::Balance: return amount(T.Balance());
    case C::Initiated: return date(T.InitiatedDate());
    case C::SettleDate: return date(T.SettleDate());
    case C::TradeDate: return date(T.TradeDate());
    case C::ParentAccNum: return T.ParentAccountID();
    case C::ParentAccName: return T.ParentAccountName();
    case C::ParentClass: return T.ParentClass();
    default: break;
  }
  // The grid shows the first four split parts, the view all eight.
  const int parts = view ? 8 : 4;
  for (int part = 0; part < parts; ++part) {
    if (column == SplitColumn(part + 1)) return amount(T.GetSplitAmounts(part));
    if (column == SplitCategoryColumn(part + 1)) return T.GetSplitCategory(part);
  }
  return {};
}

TParsedTransactionView::TParsedTransactionView()
    : FViewDate(kDefaultDateFormat),
      FViewAmount(u",0.00;-,0.00"),
      FViewPrice(u",0.000000;-,0.000000"),
      FViewQuantity(u",0.000000;-,0.000000"),
      FOutputDate(kDefaultDateFormat),
      FOutputAmount(u"0.00;-0.00"),
      FOutputPrice(u"0.000000;-0.000000"),
      FOutputQuantity(u"0.000000;-0.000000") {
  SetFormats(false);
}

const TStringList& TParsedTransactionView::Header() {
  if (!FHeader) {
    auto list = std::make_unique<TStringList>();
    for (ParsedColumn column : kViewColumns) {
      FIndexes.Set(column, static_cast<uint8_t>(list->Add(ColumnName(column))));
    }
    FHeader = std::move(list);
  }
  return *FHeader;
}

int TParsedTransactionView::ColumnCount() { return Header().Count(); }

bool TParsedTransactionView::ColumnAt(int N, ParsedColumn& column) const {
  // 255 marks a column outside the view, so it can never be a position.
  if (N < 0 || N >= kNotInView) return false;
  for (ParsedColumn c : kViewColumns)
    if (FIndexes.Get(c) == N) {
      column = c;
      return true;
    }
  return false;
}

UString TParsedTransactionView::ColumnValue(const TParsedTransaction& T, int N, const FormatSettings& fs) const {
  ParsedColumn column{};
  if (!ColumnAt(N, column)) return {};
  return ColumnText(T, column, TColumnTextUse::View, {FCurrentDate, FCurrentAmount, FCurrentPrice}, fs);
}

void TParsedTransactionView::Row(const TParsedTransaction& T, bool output, TStringList& row,
                                 const FormatSettings& fs) {
  row.Clear();
  const int count = ColumnCount();
  SetFormats(output);
  for (int n = 0; n < count; ++n) row.Add(ColumnValue(T, n, fs));
}

const TStringList& TParsedTransactionView::RightColumns() {
  if (!FRight) {
    auto list = std::make_unique<TStringList>();
    for (ParsedColumn column : kRightColumns) list->Add(ColumnName(column));
    FRight = std::move(list);
  }
  return *FRight;
}

const TStringList& TParsedTransactionView::DateAmountColumns() {
  FDateAmount.reset();
  FRight.reset();
  auto list = std::make_unique<TStringList>(RightColumns());
  for (ParsedColumn column : kDateColumns) list->Add(ColumnName(column));
  FDateAmount = std::move(list);
  return *FDateAmount;
}

void TParsedTransactionView::SetFormats(bool output) {
  FCurrentDate = output ? FOutputDate : FViewDate;
  FCurrentAmount = output ? FOutputAmount : FViewAmount;
  FCurrentPrice = output ? FOutputPrice : FViewPrice;
  FCurrentQuantity = output ? FOutputQuantity : FViewQuantity;
}

}  // namespace kestrow
