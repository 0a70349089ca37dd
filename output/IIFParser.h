// The IIF writer: transactions as the tab-separated lines that desktop
// accounting software imports. Lines are appended to a list the caller owns;
// the writer keeps no state between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ParsedTransaction.h"
#include "platform/UString.h"

namespace kestrow {

using TIIFLines = std::vector<UString>;

// Layout kinds. The converter always writes the general-ledger layout.
inline constexpr uint8_t IIFGeneralLedger = 0;
inline constexpr uint8_t IIFBill = 1;
inline constexpr uint8_t IIFCashSale = 2;

// Month, day and year with literal slashes, whatever the date separator.
inline constexpr char16_t IIFDateFormat[] = u"MM\"/\"DD\"/\"YYYY";
inline constexpr char16_t IIFAmountFormat[] = u"0.00;-0.00";
inline constexpr char16_t IIFBankAccount[] = u"Bank";
inline constexpr char16_t IIFIncomeAccount[] = u"Income";
inline constexpr char16_t IIFExpenseAccount[] = u"Expenses";

// Appends the three header lines of the layout; nothing for an unknown kind.
void IIFTransactionsHeader(TIIFLines& lines, uint8_t kind);

// The text in double quotes (inner quotes are kept as they are).
UString IIFQuote(UStringView text);
// "[" and "]" become "-".
UString IIFClean(UStringView text);
// The text made safe as one cell: TABs removed, and every line break (CR, LF
// or CR LF) turned into one blank, so that no value can split a line or a cell.
UString IIFWrap(UStringView text);
// Joins the cells with single TABs (each cell through IIFWrap) and appends the line.
void AddRowtoIIFLine(const std::vector<UString>& cells, TIIFLines& lines);

}  // namespace kestrow
