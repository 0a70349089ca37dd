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

struct ViewState {
  std::unique_ptr<TStringList> header;
  std::unique_ptr<TStringList> right;
  std::unique_ptr<TStringList> dateAmount;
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

const TStringList& TParsedTransactionView::Header() {
  ViewState& s = State();
  if (!s.header) {
    auto list = std::make_unique<TStringList>();
    for (ParsedColumn column : kViewColumns) {
      SetColumnIndex(column, static_cast<uint8_t>(list->Add(ColumnName(column))));
    }
    s.header = std::move(list);
  }
  return *s.header;
}

int TParsedTransactionView::ColumnCount() { return Header().Count(); }

void TParsedTransactionView::FreeHeader() { State().header.reset(); }

UString TParsedTransactionView::ColumnValue(const TParsedTransaction& T, int N, const FormatSettings& fs) {
  // 255 marks a column outside the view, so it can never be a position.
  if (N < 0 || N >= kNotInView) return {};
  const ViewState& s = State();
  auto amount = [&](double v) { return FormatFloat(s.currentAmount, v, fs); };
  for (ParsedColumn column : kViewColumns) {
    if (ColumnIndex(column) != N) continue;
    switch (column) {
      case ParsedColumn::RowNum: return IntToStr(T.Row());
      case ParsedColumn::Date: return FormatDateTime(s.currentDate, T.Date(), fs);
      case ParsedColumn::TransType: return {};
      case ParsedColumn::Amount: return amount(T.Amount());
      case ParsedColumn::Deposit: return T.AmountIn() == 0 ? UString() : amount(T.AmountIn());
      case ParsedColumn::Withdrawal: return T.AmountOut() == 0 ? UString() : amount(T.AmountOut());
      case ParsedColumn::Category: return T.MappedCategory();
      case ParsedColumn::Payee: return T.MappedPayee();
      case ParsedColumn::InvItem: return T.InvItem();
      case ParsedColumn::Memo: return T.Memo();
      case ParsedColumn::CheckNum: return T.CheckNum();
      case ParsedColumn::AccountName: return T.AccountName();
      case ParsedColumn::Class: return T.RawClass();
      default: break;
    }
    const int split = static_cast<int>(column) - static_cast<int>(ParsedColumn::Split1);
    if (split >= 0 && split < 8) {
      const auto& parts = T.Split();
      return amount(static_cast<size_t>(split) < parts.size() ? parts[static_cast<size_t>(split)]->SplitAmount() : 0);
    }
    const int category = static_cast<int>(column) - static_cast<int>(ParsedColumn::SplitCategory1);
    if (category >= 0 && category < 8) {
      const auto& parts = T.Split();
      return static_cast<size_t>(category) < parts.size() ? parts[static_cast<size_t>(category)]->RawCategory()
                                                          : UString();
    }
    return {};
  }
  return {};
}

void TParsedTransactionView::Row(const TParsedTransaction& T, bool output, TStringList& row,
                                 const FormatSettings& fs) {
  row.Clear();
  const int count = ColumnCount();
  SetFormats(output);
  for (int n = 0; n < count; ++n) row.Add(ColumnValue(T, n, fs));
}

const TStringList& TParsedTransactionView::RightColumns() {
  ViewState& s = State();
  if (!s.right) {
    auto list = std::make_unique<TStringList>();
    for (ParsedColumn column : kRightColumns) list->Add(ColumnName(column));
    s.right = std::move(list);
  }
  return *s.right;
}

const TStringList& TParsedTransactionView::DateAmountColumns() {
  ViewState& s = State();
  s.dateAmount.reset();
  s.right.reset();
  auto list = std::make_unique<TStringList>(RightColumns());
  for (ParsedColumn column : kDateColumns) list->Add(ColumnName(column));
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
