#include "output/ParsedTransactionView.h"

#include <array>
#include <memory>

#include "model/ParsedTransactionColumnNames.h"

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

struct ViewState {
  std::unique_ptr<TViewStrings> header;
  std::unique_ptr<TViewStrings> right;
  std::unique_ptr<TViewStrings> dateAmount;
  UString viewDate, viewAmount, viewPrice, viewQuantity;
  UString outputDate, outputAmount, outputPrice, outputQuantity;
  UString currentDate, currentAmount, currentPrice, currentQuantity;

  ViewState() {
    viewDate = kDefaultDateFormat;
    viewAmount = u",0.00;-,0.00";
    viewPrice = u",0.000000;-,0.000000";
    viewQuantity = u",0.000000;-,0.000000";
    outputDate = kDefaultDateFormat;
    outputAmount = u"0.00;-0.00";
    outputPrice = u"0.000000;-0.000000";
    outputQuantity = u"0.000000;-0.000000";
    Switch(false);
  }

  void Switch(bool output) {
    currentDate = output ? outputDate : viewDate;
    currentAmount = output ? outputAmount : viewAmount;
    currentPrice = output ? outputPrice : viewPrice;
    currentQuantity = output ? outputQuantity : viewQuantity;
  }
};

ViewState& State() {
  static ViewState state;
  return state;
}

}  // namespace

const TViewStrings& TParsedTransactionView::Header() {
  ViewState& s = State();
  if (!s.header) {
    auto list = std::make_unique<TViewStrings>();
    list->reserve(kViewColumns.size());
    for (ParsedColumn column : kViewColumns) {
      SetColumnIndex(column, static_cast<uint8_t>(list->size()));
      list->push_back(ColumnName(column));
    }
    s.header = std::move(list);
  }
  return *s.header;
}

int TParsedTransactionView::ColumnCount() { return static_cast<int>(Header().size()); }

void TParsedTransactionView::FreeHeader() { State().header.reset(); }

const TViewStrings& TParsedTransactionView::RightColumns() {
  ViewState& s = State();
  if (!s.right) {
    auto list = std::make_unique<TViewStrings>();
    for (ParsedColumn column : kRightColumns) list->push_back(ColumnName(column));
    s.right = std::move(list);
  }
  return *s.right;
}

const TViewStrings& TParsedTransactionView::DateAmountColumns() {
  ViewState& s = State();
  s.dateAmount.reset();
  s.right.reset();
  auto list = std::make_unique<TViewStrings>(RightColumns());
  for (ParsedColumn column : kDateColumns) list->push_back(ColumnName(column));
  s.dateAmount = std::move(list);
  return *s.dateAmount;
}

void TParsedTransactionView::SetViewDateFormat(const UString& s) { State().viewDate = s; }
void TParsedTransactionView::SetViewAmountFormat(const UString& s) { State().viewAmount = s; }
void TParsedTransactionView::SetViewPriceFormat(const UString& s) { State().viewPrice = s; }
void TParsedTransactionView::SetViewQuantityFormat(const UString& s) { State().viewQuantity = s; }
void TParsedTransactionView::SetOutputDateFormat(const UString& s) { State().outputDate = s; }
void TParsedTransactionView::SetOutputAmountFormat(const UString& s) { State().outputAmount = s; }
void TParsedTransactionView::SetOutputPriceFormat(const UString& s) { State().outputPrice = s; }
void TParsedTransactionView::SetOutputQuantityFormat(const UString& s) { State().outputQuantity = s; }
void TParsedTransactionView::SetFormats(bool output) { State().Switch(output); }

const UString& TParsedTransactionView::CurrentDateFormat() { return State().currentDate; }
const UString& TParsedTransactionView::CurrentAmountFormat() { return State().currentAmount; }
const UString& TParsedTransactionView::CurrentPriceFormat() { return State().currentPrice; }
const UString& TParsedTransactionView::CurrentQuantityFormat() { return State().currentQuantity; }
const UString& TParsedTransactionView::OutputDateFormat() { return State().outputDate; }

}  // namespace kestrow
