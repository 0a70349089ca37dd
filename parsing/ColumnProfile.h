// What each column of a statement's body holds, read from every body row
// in one pass: the counts of each class of cell, whether its values vary,
// repeat one value, count up or share one length, and how its amounts move
// the other columns' (the running balance's judge). The names' steps, the
// content rules and the choice of the date column read it; no decision
// rests on a sample that leaves rows unseen.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "parsing/BalanceCheck.h"
#include "parsing/CSVParser.h"
#include "parsing/CellClass.h"

namespace kestrow {

struct TColumnStats {
  // Cells of each class (TCellClass as index).
  std::array<uint32_t, kCellClasses> classes{};
  // Cells that read as a date, those an amount reading shadows ("14.03")
  // included; of them, the eight digits of a date with its year
  // ("20240620").
  uint32_t dates = 0, digitDates = 0;
  // Amounts that are not zero; below zero.
  uint32_t nonZero = 0, negative = 0;
  // Amounts marked as money out ("12.00 DR") and as money in ("12.00 CR").
  uint32_t debitMarks = 0, creditMarks = 0;
  // The cells that are not empty take at most two values, each short, as a
  // debit/credit flag's do; the values, and whether one of them is a debit
  // flag ("D", "S", "DR", "Soll", "Dare").
  bool fewValues = true, debitFlag = false;
  uint8_t values = 0;
  UString flagValues[2];
  // Notes a cell that is not empty.
  void NoteValue(UStringView t);
  // Holds two different values (filled cells, as written).
  bool varies = false;
  // The magnitude of its first non-zero amount, and whether another
  // non-zero amount differs from it.
  double firstAmount = 0;
  bool amountsVary = false;
  // Every filled cell has one length: a whole number's is the count of its
  // digits, any other cell's that of its characters.
  bool oneLength = true;
  // The numbers of its whole-number and code cells rise (or fall) from
  // each one to the next; and by exactly one each time.
  bool monotone = true, byOne = true;
  uint32_t numbered = 0;
  // Date cells written with "/" or "-".
  uint32_t markedDates = 0;
  // Its date cells take two different values (as written); the first.
  bool datesVary = false;
  UString firstDate;
  // Whole numbers written with a mark ("80.300", "2,150") that the amount
  // reader reads as another value, or not at all: their grouping is open.
  uint32_t readOtherwise = 0;
  // Whole numbers written with more than digits (a group mark, a sign, a
  // currency: "279,690", "-1200", "¥143420"): money, which identifiers are
  // not written as.
  uint32_t markedWholes = 0;
  // Amounts that are also times of day written with a dot ("10.21"), and
  // those written with a two-digit hour below ten ("07.00").
  uint32_t dottedTimes = 0, paddedTimes = 0;
  // Amounts written with decimals after a dot ("12.50"), dates apart.
  uint32_t dotDecimals = 0;
  // The length of its filled cells when they share one.
  size_t width = 0;
  // What joins the profiles of runs of rows: the first filled value (its
  // start) and length, the first and last number counted and which way
  // they went (1 up, -1 down, 0 not yet known).
  UString firstValue;
  size_t firstLength = 0;
  uint64_t firstNumber = 0, lastNumber = 0;
  int direction = 0;

  uint32_t Count(TCellClass c) const { return classes[static_cast<size_t>(c)]; }
  // Cells that hold something: neither empty nor placeholders.
  uint32_t Filled() const;
  uint32_t Amounts() const { return Count(TCellClass::Decimal) + Count(TCellClass::Whole); }
  // Filled, never an amount: words, dates or codes.
  bool NoAmounts() const { return Filled() > 0 && Amounts() == 0; }
  // Holds no money: empty, placeholders or zeros throughout.
  bool Silent() const { return nonZero == 0; }
  // The same value in every filled cell, of several.
  bool RepeatsOneValue() const { return Filled() >= 3 && !varies; }
  // One date in nearly every filled cell (nine in ten), the same in each,
  // of several: a statement's, a cycle's or an export's date, whatever
  // words a total line beneath writes in it.
  bool RepeatsOneDate() const { return dates >= 3 && !datesVary && uint64_t{dates} * 10 >= uint64_t{Filled()} * 9; }
  // One whole number in every row that holds an amount, however the
  // cells are written ("1234", "Card 1234"): a reference, where the money
  // is written with decimals.
  bool RepeatsOneWholeAmount() const { return nonZero >= 2 && !amountsVary && Count(TCellClass::Decimal) == 0; }
  // Words in most of its filled cells: text, whatever digits some hold.
  bool HoldsText() const { return Count(TCellClass::Word) * 2 > Filled(); }
  // Holds money: amounts in most of its filled cells, and no identifiers.
  // One amount repeated in every row is money too (a monthly fee, a
  // standing order).
  bool HoldsMoney() const {
    return Amounts() * 2 > Filled() && !HoldsIdentifiers() && !HoldsTimes() && !HoldsDigitDates();
  }
  // A column of dates written in eight digits ("20240620"), not money:
  // most of its filled cells are such dates, whatever the others hold (a
  // year alone, "2024"). Money seldom reads as a date by chance.
  bool HoldsDigitDates() const { return digitDates * 2 > Filled(); }
  // A column of times of day, not money: every amount is a time written
  // with a dot, and some with a leading zero no amount is written with.
  bool HoldsTimes() const { return paddedTimes > 0 && dottedTimes == Amounts(); }
  // Marks both sides of its amounts ("12.00 DR", "12.00 CR"): a credit mark
  // is then money in.
  bool MarksBothSides() const { return debitMarks > 0 && creditMarks > 0; }
  // A debit/credit flag column: no amounts or dates, and at most two short
  // values, one of which flags a debit ("D" beside "A", "S" beside "H"). A
  // column that never flags a debit says nothing an amount's sign does not.
  bool HoldsFlags() const { return fewValues && debitFlag && Amounts() == 0 && dates == 0; }
  // A column of identifiers, not money: codes in most cells, or whole
  // numbers that count (by one, or over at least six rows) or share one
  // length of seven characters or more over at least three rows, each
  // written with digits alone.
  bool HoldsIdentifiers() const;
  // Whole numbers only, some written with a mark the amount reader reads
  // as decimals or not at all ("80.300" where nothing tells that dots group
  // thousands): their values are open, and no reading is given.
  bool ValuesOpen() const { return readOtherwise > 0 && Count(TCellClass::Decimal) == 0; }
  // Whole numbers that count (by one, or over at least six rows).
  bool Counts() const { return numbered >= 2 && monotone && (byOne || numbered >= 6); }
  // Whole numbers in most filled cells, that do not count and share one
  // length of seven digits or more: identifiers by their length alone,
  // unless a running balance shows them to be money (forints in millions).
  bool WholeOfOneLength() const {
    return Count(TCellClass::Decimal) == 0 && Filled() >= 3 && Count(TCellClass::Whole) * 2 > Filled() &&
           !Counts() && oneLength && varies && width >= 7;
  }
};

struct TColumnProfile {
  std::vector<TColumnStats> columns;
  uint32_t rows = 0;
  TBalanceCheck balance{0};
  // Rows where columns a and b (among the first TBalanceCheck::kColumns)
  // both hold a non-zero amount of one magnitude; both hold a date.
  uint32_t SameMoney(size_t a, size_t b) const { return Pair(sameMoney, a, b); }
  uint32_t BothDates(size_t a, size_t b) const { return Pair(bothDates, a, b); }
  // Rows where columns a and b both hold a non-zero amount, whatever its
  // magnitude: never, for the two sides of a debit/credit pair.
  uint32_t BothMoney(size_t a, size_t b) const { return Pair(bothMoney, a, b); }
  // Whether column a holds the money column s holds: a non-zero amount of
  // the same magnitude in every row where s holds one.
  bool HoldsSameMoney(size_t a, size_t s) const {
    return s < columns.size() && SameMoney(a, s) == columns[s].nonZero;
  }
  // Whether columns a and b hold money as the two sides of a pair do: one
  // of them in nearly every row (nine in ten), both in at most one, a
  // closing total line that sums each side, and each in some rows of its
  // own beyond it.
  bool Complementary(size_t a, size_t b) const;

  // Amounts written with decimals after a comma ("12,50") and whole numbers
  // grouped with dots ("2.805"), in every column: with the columns'
  // decimals after a dot, what tells whether the statement groups its
  // thousands with dots (DotsGroupThousands).
  uint32_t commaDecimals = 0, dotGroupedWholes = 0;
  // Those whole numbers grouped with dots that hold several groups
  // ("1.509.400"): no reading with decimals is left them. Whole numbers
  // grouped with commas ("7,580"), which settings that write decimals with
  // a comma read otherwise.
  uint32_t dotGroupedMany = 0, commaGroupedWholes = 0;

  size_t paired = 0;
  std::vector<uint32_t> sameMoney, bothDates, bothMoney;

 private:
  uint32_t Pair(const std::vector<uint32_t>& m, size_t a, size_t b) const {
    return a < paired && b < paired ? m[a * paired + b] : 0;
  }
};

// The columns (by index) that hold the statement's money written whole:
// forints, yen, credits "2100". Where no column holds amounts with
// decimals, the statement writes its money whole when its whole numbers
// show it: one column the running sum of others, which makes money of the
// columns that move it and of itself, whatever their numbers look like
// (forints in millions are seven digits each); or else some of them below
// zero, which no identifier or count is, a column of debit/credit flags
// beside them, or two columns of them that hold money as the sides of a
// pair do. Then each column of whole numbers that are no identifiers and
// do not repeat one value throughout holds money. Empty where the evidence
// is missing, or where the amount reader reads some of those numbers
// otherwise.
std::vector<size_t> WholeMoneyColumns(const TColumnProfile& p);
// Whether a statement of that profile groups its thousands with dots:
// whole numbers so written ("2.805") and no decimals after a dot but in a
// column of times ("07.00"); beside decimals after a comma, or, where no
// number holds decimals, with one of several groups ("1.509.400") and no
// whole number grouped with commas. "2.805" is then 2805, not 2.805.
bool DotsGroupThousands(const TColumnProfile& p);
// Whether a statement of that profile groups its thousands with commas
// whatever the settings' decimal mark: whole numbers so written ("7,580",
// "18,657,043"), no decimals after a comma and no whole number grouped
// with dots. A comma before three digits is then grouping, not decimals.
bool CommasGroupThousands(const TColumnProfile& p);

// The profile of the body rows of lines under config's layout (its first
// body row and separator), for the first columns columns. A long statement
// is read on up to threads threads (0: as many as its length is worth),
// with the profile one thread would make. The amount reader of ctx is set
// to read grouped thousands as the profile tells (DotsGroupThousands,
// CommasGroupThousands), and the profile holds the amounts so read.
TColumnProfile ProfileColumns(TParseContext& ctx, const TLines& lines, const TCSVConfig& config, size_t columns,
                              unsigned threads);

}  // namespace kestrow
