// Delimited statements whose one field is far longer than any real date,
// amount or column name, for the recognisers: each is a small statement of
// ordinary rows around the one long field. And headers of many names: long
// names alike but for a few characters, or thousands of short distinct ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// ------------------------------------------------------------------ headers of many names
namespace kestrow::testing::hostile {

// chars characters of piece repeated (UTF-8: a character is a lead byte and
// the continuation bytes after it), the last piece cut where they end.
inline std::string RepeatedChars(const std::string& piece, size_t chars) {
  std::string out;
  out.reserve(chars + chars / 2);
  size_t count = 0;
  for (size_t i = 0;; i = (i + 1) % piece.size()) {
    const bool lead = (static_cast<unsigned char>(piece[i]) & 0xC0) != 0x80;
    if (lead && count++ == chars) break;
    out += piece[i];
  }
  return out;
}

// The rows under the headers below: three of date, description and amount.
inline const std::string kThreeShortRows = "01/02/2024,x,-1.00\r\n01/02/2024,x,-1.00\r\n01/02/2024,x,-1.00\r\n";

// Where the names of a header of alike names differ from each other.
enum class NameDifference { Start, Middle, End };

// A header of count names of length characters each (length at least 12),
// all alike but for their 6 characters at the start, in the middle or at
// the end (the name's number, in capital letters); the rest pieces of piece
// (UTF-8). Quoted, each name is in quotes, so that piece may hold commas.
// Then three short rows.
inline std::string AlikeNames(size_t count, size_t length, NameDifference where, const std::string& piece,
                              bool quoted) {
  constexpr size_t kDistinct = 6;
  const size_t before = where == NameDifference::Start ? 0
                        : where == NameDifference::End ? length - kDistinct
                                                       : (length - kDistinct) / 2;
  const std::string head = RepeatedChars(piece, before);
  const std::string tail = RepeatedChars(piece, length - kDistinct - before);
  std::string out;
  out.reserve(count * (head.size() + tail.size() + kDistinct + 3) + kThreeShortRows.size());
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    if (quoted) out += '"';
    out += head;
    for (size_t k = kDistinct, number = i; k-- > 0; number /= 26) out += static_cast<char>('A' + number % 26);
    out += tail;
    if (quoted) out += '"';
  }
  return out + "\r\n" + kThreeShortRows;
}

// A header of count distinct names of length characters each, drawn by a
// seeded generator from the characters of alphabet (UTF-8: letters, digits,
// punctuation, blanks; never a separator or a quote). Quoted, each name is
// in quotes and a comma and a doubled quote are among its characters. Then
// three short rows.
inline std::string ManyNames(size_t count, size_t length, const std::string& alphabet, bool quoted) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < alphabet.size(); ++i) {
    if ((static_cast<unsigned char>(alphabet[i]) & 0xC0) != 0x80) chars.emplace_back();
    chars.back() += alphabet[i];
  }
  if (quoted) {
    chars.emplace_back(",");
    chars.emplace_back("\"\"");
  }
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string out;
  out.reserve(count * (length + 3) + kThreeShortRows.size());
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    if (quoted) out += '"';
    for (size_t k = 0; k < length; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      out += chars[(state >> 33) % chars.size()];
    }
    if (quoted) out += '"';
  }
  return out + "\r\n" + kThreeShortRows;
}

}  // namespace kestrow::testing::hostile
