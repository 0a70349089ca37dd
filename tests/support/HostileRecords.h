// Statements whose records a quoted field breaks over lines, for the
// benchmarks and tests of the line repair: records broken over many lines,
// millions of empty lines, and a record quoted over and over.
#pragma once

#include <string>
#include <vector>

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

namespace kestrow::testing::hostile {

// The line ends of a run of empty lines: all LF, all CR, or mixed: CR LF,
// LF, CR and blank lines of spaces in turn, or of spaces and TABs. (So many
// lines holding a TAB read as TAB-separated lines, and the file as no
// statement.)
enum class LineEndForm { Lf, Cr, Mixed, MixedTabs };

// A header and a row, count line ends of the form with nothing (or, mixed,
// only blanks) between them, and a last row.
inline std::string BareLineEnds(size_t count, LineEndForm form) {
  static const char* const kMixed[] = {"\r\n", "\n", "\r", " \r\n", "\n", "  \r"};
  static const char* const kMixedTabs[] = {"\r\n", "\n", "\r", " \r\n", "\t\n", " \t \r"};
  std::string out = "Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n";
  out.reserve(out.size() + 3 * count + 32);
  for (size_t i = 0; i < count; ++i) {
    switch (form) {
      case LineEndForm::Lf: out += '\n'; break;
      case LineEndForm::Cr: out += '\r'; break;
      case LineEndForm::Mixed: out += kMixed[i % 6]; break;
      case LineEndForm::MixedTabs: out += kMixedTabs[i % 6]; break;
    }
  }
  return out + "01/04/2024,TEA,-1.75\r\n";
}

// A row whose quoted description the record repair peels peels times: its
// record is whole-line quoted peels times over, and each quoting's last
// word stands on a line of its own, which ends in three quotes or more.
// Each line so ended takes one quoting off the record read so far and reads
// it again from its start, so the description (length characters of
// words, on the record's first line) is read once per peel. Every quoting
// doubles the quotes inside it: the record's quotes number about 2^(peels +
// 2) (four million for 20 peels), beside the description. Between a header
// and two rows of date, amount and description; the record, peeled, is the
// row 01/03/2024,-2.00,"<description> w2"" w3"" ... w<peels + 1>".
inline std::string PeeledCell(size_t length, size_t peels) {
  std::string record = "01/03/2024,-2.00,\"" + LongText(length);
  for (size_t word = 2; word <= peels + 1; ++word) record += " w" + std::to_string(word) + (word > peels ? "\"" : "\"\"");
  std::vector<std::string> lines(peels + 1);
  for (size_t peel = peels; peel > 0; --peel) {
    std::string quoted;
    quoted.reserve(record.size() + record.size() / 4 + 2);
    quoted += '"';
    for (char c : record) {
      quoted += c;
      if (c == '"') quoted += c;
    }
    quoted += '"';
    const size_t cut = quoted.rfind(' ');
    lines[peel] = quoted.substr(cut + 1);
    quoted.resize(cut);
    record = std::move(quoted);
  }
  lines[0] = std::move(record);
  std::string out = "Date,Amount,Description\r\n01/02/2024,-4.50,COFFEE\r\n";
  for (const std::string& line : lines) out += line + "\r\n";
  return out + "01/04/2024,-1.75,TEA\r\n";
}

}  // namespace kestrow::testing::hostile
