// Delimited statements of many ordinary-looking rows that each carry a text
// of their own where a statement usually repeats a few: dates that read as
// no date, account or class names. Each row on its own costs what its bytes
// cost; together they defeat what a statement's repetition lets the reader
// keep.
#pragma once

#include <string>

#include "tests/support/HostileWorkbooks.h"

namespace kestrow::testing::hostile {

enum class DistinctRowForm {
  NonDates,  // Date,Description,Amount: every date is a date and a word of its own ("01/02/2024 x17")
  Classes,   // Date,Description,Class,Amount: every row a class of its own
};

// The number that makes row i's text its own: i, or with repeatEvery (the
// twin of a form, whose texts repeat) i modulo repeatEvery, written with as
// many digits as i, so that the twin's rows keep the length of the form's.
inline std::string ItemNumber(size_t i, size_t repeatEvery) {
  std::string digits = std::to_string(i);
  if (repeatEvery == 0) return digits;
  const std::string repeated = std::to_string(i % repeatEvery);
  return std::string(digits.size() - repeated.size(), '0') + repeated;
}

// The rows of a statement's text: its lines but the header.
inline size_t RowsOf(const std::string& text) {
  size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines == 0 ? 0 : lines - 1;
}

// Rows of the form up to about bytes bytes; with repeatEvery, their twin
// whose texts repeat (ItemNumber).
inline std::string DistinctRows(DistinctRowForm form, size_t bytes, size_t repeatEvery = 0) {
  std::string out;
  out.reserve(bytes + 64);
  switch (form) {
    case DistinctRowForm::NonDates:
      out = "Date,Description,Amount\r\n";
      for (size_t i = 0; out.size() < bytes; ++i)
        out += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024 x" + ItemNumber(i, repeatEvery) +
               ",ITEM " + std::to_string(i) + ",-" + std::to_string(1 + i % 500) + ".25\r\n";
      break;
    case DistinctRowForm::Classes:
      out = "Date,Description,Class,Amount\r\n";
      for (size_t i = 0; out.size() < bytes; ++i)
        out += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024,ITEM " + std::to_string(i) +
               ",Class" + ItemNumber(i, repeatEvery) + ",-" + std::to_string(1 + i % 500) + ".25\r\n";
      break;
  }
  return out;
}

}  // namespace kestrow::testing::hostile

namespace kestrow::testing::hostile {

// Rows whose Account column names an account of its own on every row
// ("Acct0", "Acct1", ...), up to about bytes bytes; with repeatEvery, their
// twin whose accounts repeat (ItemNumber).
inline std::string DistinctAccountRows(size_t bytes, size_t repeatEvery = 0) {
  std::string out = "Date,Description,Account,Amount\r\n";
  out.reserve(bytes + 64);
  for (size_t i = 0; out.size() < bytes; ++i)
    out += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024,ITEM " + std::to_string(i) +
           ",Acct" + ItemNumber(i, repeatEvery) + ",-" + std::to_string(1 + i % 500) + ".25\r\n";
  return out;
}

// One row whose Account column holds about bytes bytes of words, the last
// of them tail (a type word far past any prefix), between two plain rows.
inline std::string LongAccountNameRows(size_t bytes, const std::string& tail) {
  std::string out = "Date,Description,Account,Amount\r\n01/02/2024,x,Main,-1.00\r\n01/03/2024,y,";
  const size_t end = out.size() + bytes;
  while (out.size() < end) out += "acct word ";
  out += tail + ",-2.00\r\n01/04/2024,z,Main,-3.00\r\n";
  return out;
}

}  // namespace kestrow::testing::hostile

namespace kestrow::testing::hostile {

// The columns few statements fill: a brokerage export's security, a
// debit/credit flag, a ledger's transaction type and a class.
enum class LongColumn {
  Security,  // Date,Description,Security,Quantity,Price,Amount
  Type,      // Date,Description,Type,Amount
  TrnsType,  // Date,Description,trnstype,Amount
  Class,     // Date,Description,Class,Amount
};

// The column's name in the header and the ordinary values its rows take in
// turn.
inline const char* LongColumnName(LongColumn column) {
  switch (column) {
    case LongColumn::Security: return "Security";
    case LongColumn::Type: return "Type";
    case LongColumn::TrnsType: return "trnstype";
    case LongColumn::Class: return "Class";
  }
  return "";
}

inline std::string OrdinaryColumnValue(LongColumn column, size_t row) {
  static const char* const kValues[4][3] = {
      {"ACME CORP", "Globex Growth Fund", "INITECH ADR"},
      {"DEBIT", "CREDIT", "DR"},
      {"CHECK", "DEPOSIT", "GENERAL JOURNAL"},
      {"Office", "Travel", "Rent"},
  };
  return kValues[static_cast<size_t>(column)][row % 3];
}

// A statement of rows rows (one at least) under a header that names the
// column; the middle row's column holds LongText(length, piece), the other
// rows an ordinary value.
inline std::string LongColumnRows(LongColumn column, size_t length, size_t rows,
                                  const std::string& piece = "ABCDEFGHIJ ") {
  const bool security = column == LongColumn::Security;
  std::string out = std::string("Date,Description,") + LongColumnName(column) +
                    (security ? ",Quantity,Price,Amount\r\n" : ",Amount\r\n");
  out.reserve(out.size() + length + rows * 64);
  const size_t longRow = rows / 2;
  for (size_t i = 0; i < rows; ++i) {
    out += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024,ITEM " + std::to_string(i) + ",";
    if (i == longRow)
      out += LongText(length, piece);
    else
      out += OrdinaryColumnValue(column, i);
    if (security) out += "," + std::to_string(1 + i % 40) + ",12.50";
    out += ",-" + std::to_string(1 + i % 500) + ".25\r\n";
  }
  return out;
}

}  // namespace kestrow::testing::hostile
