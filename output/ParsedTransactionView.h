// How a transaction is shown as a row of texts: the column list of the review
// grid, the position of each listed column, the view and output formats, and
// the texts of one transaction in column order.
//
// A view is an object its holder owns (the window one for its life, a test
// one per case): its formats, column lists and column positions are its own,
// so two views never see each other's. Numbers and dates are formatted with
// the settings the caller passes, so nothing here depends on or changes a
// global locale.
#pragma once

#include <memory>
#include <vector>

#include "model/StatementSet.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// Where a column's text is shown: the review grid and the view differ in
// four columns only (category and payee as read or as mapped, the
// investment item, and the split parts past the fourth).
enum class TColumnTextUse { Grid, View };

// The formats a column's text is made with.
struct TColumnFormats {
  UString Date;
  UString Amount;
  UString Price;
};

// The text of one column for T: the one rule for every column, shared by the
// review grid and the view. Empty for a column without a text.
UString ColumnText(const TParsedTransaction& T, ParsedColumn column, TColumnTextUse use,
                   const TColumnFormats& formats, const FormatSettings& fs);

class TParsedTransactionView {
 public:
  // The view formats current; no column list yet (every index reads 255).
  TParsedTransactionView();
  TParsedTransactionView(const TParsedTransactionView&) = delete;
  TParsedTransactionView& operator=(const TParsedTransactionView&) = delete;
  TParsedTransactionView(TParsedTransactionView&&) = default;
  TParsedTransactionView& operator=(TParsedTransactionView&&) = default;

  // The 29 columns of the view. The first call builds the list and stores each
  // column's position in its index; later calls return the same list.
  const TStringList& Header();
  // Number of columns of the view (builds the list when needed).
  int ColumnCount();

  // Where each column stands in this view (255 for one it does not list).
  const TColumnIndexes& Indexes() const { return FIndexes; }
  TColumnIndexes& Indexes() { return FIndexes; }
  uint8_t ColumnIndex(ParsedColumn column) const { return FIndexes.Get(column); }

  // The text of the view column at position N for T, with the current formats
  // and the caller's number and date settings; empty for a position that is
  // no column's.
  UString ColumnValue(const TParsedTransaction& T, int N, const FormatSettings& fs) const;
  // The view column at position N; false for a position that is no column's.
  bool ColumnAt(int N, ParsedColumn& column) const;
  // The texts of all columns of T in header order, replacing row's contents.
  // Makes the output (true) or view (false) formats current, and they stay so.
  void Row(const TParsedTransaction& T, bool output, TStringList& row, const FormatSettings& fs);

  // Right-aligned columns; the list lives until the next DateAmountColumns call.
  const TStringList& RightColumns();
  // The right-aligned columns followed by the four date columns; rebuilt on every call.
  const TStringList& DateAmountColumns();

  void SetViewDateFormat(const UString& s) { FViewDate = s; }
  void SetViewAmountFormat(const UString& s) { FViewAmount = s; }
  void SetViewPriceFormat(const UString& s) { FViewPrice = s; }
  void SetViewQuantityFormat(const UString& s) { FViewQuantity = s; }
  void SetOutputDateFormat(const UString& s) { FOutputDate = s; }
  void SetOutputAmountFormat(const UString& s) { FOutputAmount = s; }
  void SetOutputPriceFormat(const UString& s) { FOutputPrice = s; }
  void SetOutputQuantityFormat(const UString& s) { FOutputQuantity = s; }
  // Makes the output formats (true) or the view formats (false) current.
  void SetFormats(bool output);

  const UString& CurrentDateFormat() const { return FCurrentDate; }
  const UString& CurrentAmountFormat() const { return FCurrentAmount; }
  const UString& CurrentPriceFormat() const { return FCurrentPrice; }
  const UString& CurrentQuantityFormat() const { return FCurrentQuantity; }
  const UString& OutputDateFormat() const { return FOutputDate; }
  const UString& OutputAmountFormat() const { return FOutputAmount; }

  // Row layouts of personal-finance and accounting services: the column
  // titles, and the cells of T in the order of the titles. Cells are plain
  // texts (joining, quoting and saving are the caller's). The rows read the
  // output formats directly and leave the current formats alone; numbers
  // and dates are written with fs.
  static TStringList MintHeader();
  TStringList MintRow(const TParsedTransaction& T, const FormatSettings& fs) const;
  static TStringList POSHHeader();
  static TStringList POSHRow(const TParsedTransaction& T, const FormatSettings& fs);
  static TStringList QBHeader();
  TStringList QBRow(const TParsedTransaction& T, const FormatSettings& fs) const;
  static TStringList XeroHeader();
  TStringList XeroRow(const TParsedTransaction& T, const FormatSettings& fs) const;
  // Accented letters the Mint import refuses, as plain letters ("Café Ñandú"
  // becomes "Cafe Nandu"); every other character stays.
  static UString MintCleanup(UStringView s);

 private:
  std::unique_ptr<TStringList> FHeader;
  std::unique_ptr<TStringList> FRight;
  std::unique_ptr<TStringList> FDateAmount;
  TColumnIndexes FIndexes;
  UString FViewDate, FViewAmount, FViewPrice, FViewQuantity;
  UString FOutputDate, FOutputAmount, FOutputPrice, FOutputQuantity;
  UString FCurrentDate, FCurrentAmount, FCurrentPrice, FCurrentQuantity;
};

}  // namespace kestrow
