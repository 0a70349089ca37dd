// The review grid: its columns, its cell texts, and the commands beside it
// that change what it shows ("Show Dates as", the year box, "Change amount
// sign").
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/main_form.h"
#include "model/ParsedTransactionColumnNames.h"
#include "parsing/DateHelper.h"
#include "platform/DateTime.h"

namespace kestrow {

void TfmMain::ViewHeader(TStringList& Header) {
  Header.Clear();
  Header.AddStrings(View.Header());
}

void TfmMain::PopulateGridColumns() {
  grTransactions.ClearColumns();
  TParsedColumnAttributes attributes;
  for (int i = 0; i < ColumnNames.Count(); ++i) {
    // A name without a look of its own keeps the previous column's.
    GetParsedColumnAttributes(ColumnNames[i], attributes);
    grTransactions.AddColumn({ColumnNames[i], 13 * attributes.Width, attributes.RightAligned == 1});
  }
}

UString TfmMain::grTransactionsGetValue(int ACol, int ARow) {
  if (ARow < 0 || ARow >= transactions.Count()) return UString();
  return GetTransactionValue(ACol, *transactions[ARow], UString());
}

UString TfmMain::GetTransactionValue(int N, TParsedTransaction& T, const UString& AFormat) {
  ParsedColumn column{};
  if (!View.ColumnAt(N, column)) return UString();
  TColumnFormats formats;
  if (AFormat.empty()) {
    formats = {TDateHelper::NormalizeDateFormat(ShowDates.SelectedText()), u",0.00;-,0.00", u",0.000000;-,0.000000"};
  } else {
    formats = {AFormat, u"0.00;-0.00", u"0.000000;-0.000000"};
  }
  return ColumnText(T, column, TColumnTextUse::Grid, formats, Locale);
}

void TfmMain::ViewUpdate() {
  grTransactions.BeginUpdate();
  grTransactions.EndUpdate();
}

void TfmMain::ShowDatesChange() { ViewUpdate(); }

void TfmMain::edYearChange() {
  const double value = edYear.Value();
  if (!(value >= 1 && value <= 9999)) return;
  AdjustYear(static_cast<int>(std::trunc(value)));
}

void TfmMain::AdjustYear(int AYear) {
  if (Busy() || transactions.Count() == 0 || AYear < 1 || AYear > 9999) return;
  // Every new date is worked out before the first one is set, so the list
  // never ends half in the old year. A 29 February the new year lacks
  // becomes 28 February.
  std::vector<TDate> moved(static_cast<size_t>(transactions.Count()));
  for (int i = 0; i < transactions.Count(); ++i) {
    const TDate old = transactions[i]->Date();
    TDate& target = moved[static_cast<size_t>(i)];
    target = old;
    if (!std::isfinite(old)) continue;
    const double day = std::trunc(old);
    const double time = std::fabs(old - day);
    int year = 0, month = 0, dayOfMonth = 0;
    if (!TryDecodeDate(day, year, month, dayOfMonth)) continue;
    dayOfMonth = std::min(dayOfMonth, DaysInAMonth(AYear, month));
    TDateTime recoded = 0;
    if (TryEncodeDate(AYear, month, dayOfMonth, recoded)) target = recoded + time;
  }
  for (int i = 0; i < transactions.Count(); ++i) transactions[i]->SetDate(moved[static_cast<size_t>(i)]);
  SetDefaultYearToUse(AYear);
  ViewUpdate();
}

void TfmMain::btChangeAmountSignClick() {
  if (Busy()) return;
  grTransactions.BeginUpdate();
  for (const auto& T : transactions) {
    const double in = T->AmountIn();
    const double out = T->AmountOut();
    T->SetAmountIn(out);
    T->SetAmountOut(in);
    for (const auto& part : T->Split()) part->SetSplitAmount(-part->SplitAmount());
  }
  grTransactions.EndUpdate();
}

}  // namespace kestrow
