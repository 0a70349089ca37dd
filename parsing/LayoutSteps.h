// The steps of the layout recognition that DetectCSVConfig runs over one
// statement, sharing what each has read so that a line (and a long field of
// it) is not split again for the next step.
#pragma once

#include <cstdint>
#include <vector>

#include "parsing/CSVParser.h"
#include "parsing/CellClass.h"
#include "parsing/ColumnProfile.h"

namespace kestrow {

// DetectBody, which leaves in kept (when given) the fields of the line it
// found the header in, as it split them, and that line in keptOf (or
// lines.size() when it keeps none): the header need not be split again. It
// keeps them beside no later line longer than kLongText that a split would
// not have held beside them anyway.
int DetectBodyKeeping(TParseContext& ctx, const TLines& lines, char16_t sep, std::vector<UString>* kept,
                      size_t& keptOf);
// isWithHeader, leaving the fields of the line it split (if it split one)
// in fields; alreadySplit: fields hold that line's fields already.
bool WithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine, std::vector<UString>& fields,
                bool& split, bool alreadySplit = false);
// GetHeader; headerLine, when given, holds the fields SplitStoredLine made
// of the header line at the layout's separator, which are taken over
// instead of splitting it again (a second split would note nothing more).
void MakeHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c,
                std::vector<UString>* headerLine);
// GuessColumnsByNames, which takes the header line's fields for the
// header's names when they were split before (headerLine), and leaves the
// header it made in header and the profile of its columns' content (read
// from every body row) in profile. setAside receives the columns that lost
// the role their names gave them because their cells hold no such thing.
void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header, TColumnProfile& profile,
                          std::vector<size_t>& setAside);
// Whether every field is blank: a line of them is no row and no header.
bool AllBlank(const std::vector<UString>& fields);
// What the body rows show of one column that a date word names.
struct TDateColumnCells {
  // Whether it holds a cell that is no placeholder.
  bool filled = false;
  // The rows (ascending) where it holds a date.
  std::vector<uint32_t> rows;
  // Its dated rows whose date differs from its date on the dated row before.
  uint32_t changes = 0;
  // By column: the rows where both it and that column hold a date, those
  // where the two dates are written alike, and, for each field order read
  // first (m/d/y, d/m/y, y/m/d), those where its date is on or after that
  // column's. Empty for a column not compared with the others.
  std::vector<uint32_t> shared, agreed;
  std::vector<uint32_t> notBefore[3];
};
// The columns named (by index) by a date word that may not take the date
// role for what they hold (columns: what each holds; datesMarkedElsewhere:
// a column no date word names holds dates written with "/" or "-"):
// - a column without a date, unless no column holds one anywhere (a column
//   of "Pending" then keeps the role: its rows are undated transactions);
// - a column of a period's dates beside another date-named column: dates
//   that change less than half as often as the other's, differ from them
//   on more than three rows in four holding both and come on or after them
//   on nine in ten, read in one field order (a cycle, statement, billing,
//   export or due date, a card's expiry);
// - a column with dates on some rows only (a value date) when another one
//   that holds no period's dates beside it, and no one date repeated that
//   none of its changing dates shares, has dates on each of those rows and
//   on more.
// A row of the chosen column without a date stays undated: the role does
// not move to another column for it.
std::vector<bool> DateColumnsBarred(const std::vector<bool>& named, const std::vector<TDateColumnCells>& columns,
                                    bool datesMarkedElsewhere);
// The columns (by index) that may not take the payee or memo role their
// names gave them (payee, memo: those columns, -1 for none) for what they
// hold (columns), where another column without a role but those
// (otherRole) holds words: a column of dates, times, amounts, codes or card
// numbers is no party's name and no description. A memo of codes beside a
// payee of words stays.
std::vector<bool> TextColumnsBarred(const std::vector<TColumnStats>& columns, int payee, int memo,
                                    const std::vector<bool>& otherRole);
// What a column's cells written as two numbers parted by a dot ("14.03",
// "10.21") show across the whole body: whether every filled cell is a day
// and month (day 1-31, then two digits of month 1-12) or a time of day
// (hour 0-23, then two digits of minutes 0-59), and whether they vary.
// Cells of another shape ("Total", "Ref 4471") are counted apart, as others.
struct TDottedColumnCells {
  size_t filled = 0, others = 0;
  bool dayMonth = true, time = true, varies = false;
  // Some time is written with a two-digit hour below ten ("07.00").
  bool padded = false;
  UString first;
  void Note(UStringView cell);
  // Every filled cell is a day and month, and they are not all one.
  bool DayMonths() const { return filled > 0 && others == 0 && dayMonth && varies; }
  bool Times() const { return filled > 0 && others == 0 && time; }
  // Times of day in most cells, one written "07.00": no amount is written
  // with a leading zero so, whatever the other cells hold.
  bool PaddedTimes() const { return filled > others && time && padded; }
};
// What the content rules take a column of dotted pairs for.
enum class TDottedColumnRole { None, Date, NoMoney };
// The roles of dotted-pair columns, given what each column holds (cells)
// over the body's rows, which hold dates no amount reading shadows (with a
// year, or closed by a dot: fullDates) and which
// hold amounts with a decimal mark that are no dotted pairs (amounts: a
// sign, a decimal comma, more digits):
// - a column of days and months is the date column when no column holds
//   dates with a year and another holds the amounts ("14.03;REWE;-12,50");
// - a column of times (or of days and months) on every row, beside a
//   column of dates with a year, holds no money when another column holds
//   the amounts ("10.21;14.03.2024;REWE;-22,59"); a side of a debit and
//   credit pair has rows without a cell;
// - a column of PaddedTimes holds no money when another column holds the
//   amounts, wherever it stands.
std::vector<TDottedColumnRole> DottedColumnRoles(const std::vector<TDottedColumnCells>& cells,
                                                 const std::vector<bool>& fullDates,
                                                 const std::vector<bool>& amounts, size_t rows);
// Whether cell is a value by which a flag column marks a debit ("D", "DR",
// "S", "Soll", "Débit", "Dare"), as the row scan reads it; a number (the
// scan's "0") is none here.
bool IsDebitFlag(UStringView cell);
// GuessColumnsByContent with the header GetHeader makes of lines.
// A column of setAside (by index) is the memo only when no other column
// holds text: it lost a role, and another column's text is the one the
// layout had beside it.
bool GuessByContent(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                    unsigned threads, const std::vector<size_t>& setAside);
// The sides of the money columns the content rules found, settled by a
// running balance: the column the header names the balance, or else a
// column of money without a role that the found columns' amounts move in
// nearly every row. Without one, the content rules' guess stands. True when
// a balance settled the sides of the found columns.
bool MoneyByUnnamedBalance(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);
// The money roles of a statement that writes its money whole (see
// WholeMoneyColumns), where neither the names nor an earlier step gave one:
// the reading of those columns that moves a running balance among them;
// without one, a lone column is the amount, two that are a pair's sides
// (money out first) the pair, or else the one column holding money in
// nearly every row the amount. Where the columns leave the reading open,
// no role is given.
void MoneyWrittenWhole(const TColumnProfile& profile, const std::vector<UString>& header,
                       const std::vector<size_t>& setAside, TCSVConfig& config);
// The date column the content rules found, when it holds one date in every
// row (a statement's, an export's or a cycle's date) and another column
// without a role holds dates that vary in most of those rows (a pending
// row or a fee has none): that column, of several the one with the most
// dates, then the left-most.
void DatesThatVary(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);
// The memo the content rules found (no column being the payee), when the
// whole body shows it holds no words in most of its cells (dates, times,
// amounts or codes, which a header or preamble line's words outnumbered in
// length): the column without a role holding words in most cells and in
// most rows, of several the one with the most, then the left-most.
void MemoOfWords(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);
// A debit/credit flag column beside a lone money side gives every row its
// sign: the side is the amount, whose sign the flag sets, rather than a
// side that makes every row money out (or in) whatever its flag says. A
// running balance that a first row's credit never moved must not turn the
// flagged credits into debits.
void FlagSignsLoneSide(TCSVConfig& config);
// The debit/credit flag column the profile shows (see HoldsFlags) beside
// the money, where no name or cell gave the flag role: a column without a
// role, the left-most of several.
void FlagColumnByProfile(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);
// A signed amount only the content rules found, without a minus or a mark
// on any row, beside a column without a role that holds nothing but blanks,
// placeholders or zeros: the two are the sides of a pair whose other side
// no row fills. The layout becomes that pair (the amount column the first
// side) and true is the answer: which side is money out, nothing tells.
bool SilentSideBeside(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);
// Whether a credit mark is money in (CreditMarkIsMoneyIn): where the one
// amount column marks both sides ("12.00 DR", "12.00 CR"), each mark says
// its side. A column of debit marks alone keeps the clean-up's reading.
void CreditMarksByProfile(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);

}  // namespace kestrow
