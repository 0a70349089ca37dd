// How a transaction is shown as a row of texts: the column list of the review
// grid, the position of each listed column, the view and output formats, and
// the texts of one transaction in column order.
//
// All state is program-wide (one view for the whole program); the class is
// never instantiated. Numbers and dates are formatted with the settings the
// caller passes, so nothing here depends on or changes a global locale.
#pragma once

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
  TParsedTransactionView() = delete;

  // The 29 columns of the view. The first call builds the list and stores each
  // column's position in its index variable; later calls return the same list.
  static const TStringList& Header();
  // Number of columns of the view (builds the list when needed).
  static int ColumnCount();
  // Forgets the column list, so that the next Header call builds it again
  // (program end, tests that reset the index variables).
  static void FreeHeader();

  // The text of the view column at position N for T, with the current formats
  // and the caller's number and date settings; empty for a position that is
  // no column's.
  static UString ColumnValue(const TParsedTransaction& T, int N, const FormatSettings& fs);
  // The view column at position N; false for a position that is no column's.
  static bool ColumnAt(int N, ParsedColumn& column);
  // The texts of all columns of T in header order, replacing row's contents.
  // Makes the output (true) or view (false) formats current, and they stay so.
  static void Row(const TParsedTransaction& T, bool output, TStringList& row, const FormatSettings& fs);

  // Right-aligned columns; the list lives until the next DateAmountColumns call.
  static const TStringList& RightColumns();
  // The right-aligned columns followed by the four date columns; rebuilt on every call.
  static const TStringList& DateAmountColumns();

  static void SetViewDateFormat(const UString& s);
  static void SetViewAmountFormat(const UString& s);
  static void SetViewPriceFormat(const UString& s);
  static void SetViewQuantityFormat(const UString& s);
  static void SetOutputDateFormat(const UString& s);
  static void SetOutputAmountFormat(const UString& s);
  static void SetOutputPriceFormat(const UString& s);
  static void SetOutputQuantityFormat(const UString& s);
  // Makes the output formats (true) or the view formats (false) current.
  static void SetFormats(bool output);

  static const UString& CurrentDateFormat();
  static const UString& CurrentAmountFormat();
  static const UString& CurrentPriceFormat();
  static const UString& CurrentQuantityFormat();
  static const UString& OutputDateFormat();
  static const UString& OutputAmountFormat();

  // Row layouts of personal-finance and accounting services: the column
  // titles, and the cells of T in the order of the titles. Cells are plain
  // texts (joining, quoting and saving are the caller's). The rows read the
  // output formats directly and leave the current formats alone; numbers
  // and dates are written with fs.
  static TStringList MintHeader();
  static TStringList MintRow(const TParsedTransaction& T, const FormatSettings& fs);
  static TStringList POSHHeader();
  static TStringList POSHRow(const TParsedTransaction& T, const FormatSettings& fs);
  static TStringList QBHeader();
  static TStringList QBRow(const TParsedTransaction& T, const FormatSettings& fs);
  static TStringList XeroHeader();
  static TStringList XeroRow(const TParsedTransaction& T, const FormatSettings& fs);
  // Accented letters the Mint import refuses, as plain letters ("Café Ñandú"
  // becomes "Cafe Nandu"); every other character stays.
  static UString MintCleanup(UStringView s);
};

}  // namespace kestrow
