// Summary lines: the totals, balances and limits statements write among or
// below their transactions, which are no transactions themselves. Every
// reader that must tell such a line from a transaction asks here.
#pragma once

#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Whether a row the bank has not dated is a summary line: a word in its
// date cell ("Summe", "Money In") beside no description, a total, balance
// or limit phrase in its date cell or as its whole description ("Closing
// balance", "Total:"), no description at all, or no money cell holding an
// amount. Any other undated row ("Pending,NEW BALANCE ATHLETICS,-89.99")
// is a transaction.
bool IsSummaryRow(UStringView dateCell, UStringView description, bool holdsAmount);
// What the words alone say: IsSummaryRow of a row whose money cells hold an
// amount.
bool SummaryWords(UStringView dateCell, UStringView description);
// IsSummaryRow asking holdsAmount() only when the words leave it open.
template <class HoldsAmount>
bool IsSummaryRow(UStringView dateCell, UStringView description, HoldsAmount holdsAmount) {
  return SummaryWords(dateCell, description) || !holdsAmount();
}
// Whether the last line of a body below a title is its line of totals: a
// field holding "TOTAL:" in any letter case.
bool EndsBody(const std::vector<UString>& fields);
// Whether a line the body detection compares begins as a summary line: an
// opening balance, or "TOTAL" followed by a blank or a colon; the second
// form reads a line held a byte a character where it lies.
bool StartsAsSummaryLine(UStringView line);
bool StartsAsSummaryLine(std::string_view latin1);
// Whether a line the content rules would learn from carries an opening
// balance, anywhere in it; the second form reads a line held a byte a
// character where it lies.
bool IsOpeningBalanceLine(UStringView line);
bool IsOpeningBalanceLine(std::string_view latin1);

}  // namespace kestrow
