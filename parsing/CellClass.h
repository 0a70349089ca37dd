// What one cell of a statement holds, told the same way wherever a column's
// content is asked about: the names' check of their money columns, the
// content rules, the column profile and the row scan's summary lines.
#pragma once

#include "parsing/ParseContext.h"
#include "platform/UString.h"

namespace kestrow {

enum class TCellClass : unsigned char {
  Empty,        // nothing or blanks
  Placeholder,  // stands for nothing: dashes, dots, "n/a", "x", "k.A.", "*"
  Decimal,      // an amount written with decimals: "3.25", "1.234,56", "CHF 12.50"
  Whole,        // an amount without decimals: "12", "1,234", "2100 kr"
  Date,         // a date: "03/14/2024", "14.03.2024", "2024-03-14"
  Code,         // an identifier of letters and digits: "R-1001", "****1234", "tx_0001"
  Word,         // text: "TESCO STORES", "Salary March 2024", "DR"
};
constexpr int kCellClasses = 7;

// The class of cell. A cell without a digit is never an amount, whatever
// its words; one is a placeholder when it has no run of two letters ("x",
// "n.a.", "-/-", a dash the wrong code page made "â€”") or is one of the
// few words written for nothing ("n/a", "NA", "nil", "none", "null").
TCellClass ClassifyCell(TParseContext& ctx, UStringView cell);
// ClassifyCell, giving an amount's value in amount (0 for other classes).
TCellClass ClassifyCell(TParseContext& ctx, UStringView cell, double& amount);

// Whether a cell of that class is an amount.
inline bool IsAmountClass(TCellClass c) { return c == TCellClass::Decimal || c == TCellClass::Whole; }
// Whether a cell of that class stands for no value at all.
inline bool IsNothingClass(TCellClass c) { return c == TCellClass::Empty || c == TCellClass::Placeholder; }

// The decimal mark of the amount written in t: its last "." or ","
// followed by one or two digits ("3.25", "1.234,5"); 0 for none ("1,234"
// and "1.234.567" group thousands).
char16_t DecimalMark(UStringView t);

// Whether t is a time of day written with a dot: one or two digits of an
// hour (0-23), a dot and two digits of minutes (0-59): "10.21", "7.05".
// padded tells whether its hour is written with two digits below ten
// ("07.00"), which no amount is.
bool IsDottedTime(UStringView t, bool& padded);

// Whether cell stands for nothing (empty or a placeholder): asked without
// reading amounts or dates.
bool CellStandsForNothing(UStringView cell);
// Whether cell is an amount (Decimal or Whole).
bool CellIsAmount(TParseContext& ctx, UStringView cell);
// Whether cell is an amount written with decimals: "3.25" is, "1,234" is not.
bool CellIsDecimalAmount(TParseContext& ctx, UStringView cell);

}  // namespace kestrow
