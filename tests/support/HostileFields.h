// Delimited statements whose one field is far longer than any real date,
// amount or column name, for the recognisers: each is a small statement of
// ordinary rows around the one long field.
#pragma once

#include <string>

#include "tests/support/HostileWorkbooks.h"

namespace kestrow::testing::hostile {

enum class LongFieldForm {
  NamedHeader,  // Date,"Description <long>",Amount and three rows
  DateField,    // the middle row's date is the long text
  AmountField,  // the middle row's amount is the long text
  TimedDate,    // the middle row's date is "01/03/2024 10:30 " then the long text
  OneWord,      // a statement of one line: the long text alone
};

// A statement of the form whose long field is LongText(length, piece).
inline std::string LongField(LongFieldForm form, size_t length, const std::string& piece) {
  using F = LongFieldForm;
  const std::string text = LongText(length, piece);
  if (form == F::OneWord) return text + "\r\n";
  std::string header = "Date,Description,Amount";
  std::string middle = "01/03/2024,LUNCH,-2.00";
  switch (form) {
    case F::NamedHeader: header = "Date,\"Description " + text + "\",Amount"; break;
    case F::DateField: middle = "\"" + text + "\",LONG DATE,-2.00"; break;
    case F::AmountField: middle = "01/03/2024,LONG AMOUNT,\"" + text + "\""; break;
    case F::TimedDate: middle = "\"01/03/2024 10:30 " + text + "\",LUNCH,-2.00"; break;
    case F::OneWord: break;
  }
  return header + "\r\n01/02/2024,COFFEE,-4.50\r\n" + middle + "\r\n01/04/2024,TEA,-1.75\r\n";
}

// A statement whose header names, after Date, Amount and Description, as
// many long names of nameLength characters as about bytes bytes hold, all of
// one length: each LongText(nameLength, piece) ending in its own number
// (distinct), or all one name (equal); then three rows of the first three
// columns.
inline std::string LongNamesOfOneLength(size_t bytes, size_t nameLength, bool distinct,
                                        const std::string& piece = "ABCDEFGHIJ ") {
  const std::string stem = LongText(nameLength - 8, piece);
  std::string text = "Date,Amount,Description";
  text.reserve(bytes + 200);
  for (size_t i = 0; text.size() + nameLength + 1 <= bytes; ++i) {
    std::string number = std::to_string(distinct ? i : 0);
    text += ',';
    text += stem;
    text.append(8 - number.size(), '0');
    text += number;
  }
  return text + "\r\n01/02/2024,-4.50,COFFEE\r\n01/03/2024,-2.00,LUNCH\r\n01/04/2024,-1.75,TEA\r\n";
}

}  // namespace kestrow::testing::hostile
