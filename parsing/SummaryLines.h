// Summary lines: the totals, balances and limits statements write among or
// below their transactions, which are no transactions themselves. Every
// reader that must tell such a line from a transaction asks here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

class TParsedTransactionList;

// What the money of the whole statement says about one row, once the rows
// are read: its sums, its running balance and its place.
struct TSummaryArithmetic {
  // Whether the facts below were read; while they are not, only the words
  // of a row decide.
  bool Known = false;
  // The most rows whose sum the amount equals (in cents, ignoring the
  // sign): all rows since the start or since the last summary line, or
  // the debits or the credits among them; 0 when it equals none.
  int SumOf = 0;
  // The most rows whose sum the amount equals sign and all: all rows since
  // the start or since the last summary line; 0 when it equals neither. A
  // payment that settles the rows above has the other sign.
  int TotalOf = 0;
  // The amount equals a balance: the row's own running balance, the one
  // before it, or the balance a summary line above carried forward.
  bool EqualsBalance = false;
  // A running balance beside the amounts shows the row moving it by its
  // amount, or shows it moving nothing (a zero amount moves nothing).
  bool MovesBalance = false;
  bool KeepsBalance = false;
  // No later row has anything in its date cell: the row stands below the
  // body. AtEdge: the first or the last row of a statement without a
  // running balance whose first and last rows both say a phrase alone, or
  // the first row of a running balance, whose amount equals its balance.
  // Such a row is a summary line only when the phrase is all it says.
  bool AfterBody = false;
  bool AtEdge = false;
  // The first or the last dated row, where a statement states the balance
  // it opens with (the earlier of the two dates) or closes with (the
  // later); where both dates are the same, either.
  bool OpensBody = false;
  bool ClosesBody = false;
  // The row and the other end of the statement frame its rows: the first
  // row's amount and the rows between come to the last row's amount
  // (opening balance + transactions = closing balance, in file order or
  // newest first).
  bool Frames = false;
};

// One row as the summary-line rule reads it.
struct TSummaryRow {
  UStringView DateCell;
  // Whether the date cell gave the row a date.
  bool Dated = false;
  UStringView Description;
  // Whether a money cell holds an amount.
  bool HoldsAmount = true;
  TSummaryArithmetic Sums;
};

// Whether a row is a summary line, not a transaction.
// - An undated row without an amount is one.
// - A total or balance word in the date cell ("Summe", "Totals", "Closing
//   balance") makes an undated row one.
// - With an empty date cell, a description that begins with a total or
//   balance phrase ("Closing balance as at 31/03", "TOTAL INTEREST FOR THIS
//   PERIOD", "Subtotal page 1") makes the row one.
// - A word in the date cell ("Pending") keeps a purchase whatever its name
//   ("TOTAL", "NEW BALANCE ATHLETICS"), unless the description is a phrase
//   alone ending in a colon, or a phrase alone whose amount is a sum or a
//   balance of the statement.
// - An undated row in no known words, with an empty date cell, is a total
//   when its amount is the sum of two or more rows above it or a balance;
//   one without a description also when it stands below the body. A row
//   whose amount moves the running balance stays a transaction.
// - A dated row is one when its description begins with a total or
//   balance phrase and its money says so: it moves no running balance, it
//   equals a balance or the sum of two or more rows of its period; the
//   phrase alone also when it sums one row or, without a running balance,
//   stands on the first and last rows ("Opening balance" ... "Closing
//   balance"). On the first or the last dated row, a balance phrase said
//   as a label (alone, before a colon, or before its date: "Saldo final",
//   "Eindsaldo:", "Closing balance as at 31/03/2024") is one where it
//   stands at its end of the statement in time (an opening balance first,
//   a closing one last) and moves no running balance: the balance it
//   states would count twice. In words no list holds, a dated row is one
//   when it moves no running balance and its amount is the total of three
//   or more rows above it, sign and all.
// - A first and a last row whose amounts frame the rows between (opening
//   balance + transactions = closing balance) are both summary lines,
//   whatever their words, unless they move the running balance.
bool IsSummaryLine(const TSummaryRow& row);

// A summary line the row scan dropped: its place in the list (the index of
// the transaction that followed it) and its amount.
struct TDroppedSummary {
  int At = 0;
  double Amount = 0;
};

// A row the scan kept whose payee and memo are empty but which holds words
// in a column no role reads ("Saldo vom:" beside an empty name): its place
// in the list and the beginning of those words, which describe the row to
// the summary-line rule and nowhere else.
struct TWordsBeside {
  int At = 0;
  UString Words;
};

// The beginning of the words a row holds beside its roles, kept for the
// summary-line rule where they begin with a total, balance or limit phrase
// (only such words can make a row one); empty otherwise.
UString SummaryWordsOf(UStringView words);

// The rows from..end of list that are summary lines by the arithmetic of the
// statement, ascending: each row the scan kept asked again with its sums,
// balances and place. dropped lists the summary lines the scan dropped
// among them, ascending; beside the words of the rows without a description,
// ascending; balances tells whether the rows carry a running balance, and
// sidesByFlags whether their sides come from the words of a flag column (a
// row without a flag then has no known sign). Costs a few passes over the
// rows.
std::vector<int> SummaryRowsByArithmetic(const TParsedTransactionList& list, int from, int end,
                                         const std::vector<TDroppedSummary>& dropped,
                                         const std::vector<TWordsBeside>& beside, bool balances,
                                         bool sidesByFlags);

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
