// Statements whose records a quoted field breaks over lines, for the
// benchmarks and tests of the line repair.
#pragma once

#include <string>

#include "tests/support/HostileWorkbooks.h"

namespace kestrow::testing::hostile {

// The shapes: one record of about length characters broken over 40 lines
// (read whole); and lines of about 5,000 characters that each leave a field
// open whether read inside quotes or not, so that every record start looks
// ahead over the most lines a record may join before its quote is taken for
// no field.
enum class BrokenRecordForm { Whole, EveryLineOpen };

// A header, a first row, the form's lines of about length characters in
// all, and a last row (CR LF lines).
inline std::string BrokenRecord(BrokenRecordForm form, size_t length) {
  std::string out = "Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n";
  out.reserve(length + 256);
  if (form == BrokenRecordForm::Whole) {
    std::string text = LongText(length);
    const size_t step = text.size() / 40 + 1;
    for (size_t i = step / 2; i < text.size(); i += step) text.replace(i, 1, "\r\n");
    out += "01/03/2024,\"" + text + "\",-2.00\r\n";
  } else {
    const std::string line = "01/03/2024,PAY\"EE,\"" + LongText(5000) + "\r\n";
    for (size_t written = 0; written < length; written += line.size()) out += line;
  }
  return out + "01/04/2024,TEA,-1.75\r\n";
}

}  // namespace kestrow::testing::hostile
