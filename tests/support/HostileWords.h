// Statements whose one description is a long run of words that the
// recognisers look for: "grocery payment " repeated (a header word, and the
// "payment s" the comparisons mark), in a statement of one, three or a
// thousand rows, with or without a header; or one row of lower-case "x"
// (which keeps the bank phrases "XXXX" and "XXXXXX" in partial matches, as
// masked card numbers do), unbroken or in words. And a memo that is one
// long word with a short word after it, before it, or none.
#pragma once

#include <cstddef>
#include <string>

namespace kestrow::testing::hostile {

// length bytes of piece repeated (the last one cut).
inline std::string RepeatedTo(const std::string& piece, size_t length) {
  std::string out;
  out.reserve(length);
  while (out.size() + piece.size() <= length) out += piece;
  out.append(piece, 0, length - out.size());
  return out;
}

// A statement of rows rows (1, 3 or more) whose middle row's description
// is the long text, under a header or not.
inline std::string LongWordsStatement(const std::string& text, size_t rows, bool header) {
  std::string out = header ? "Date,Description,Amount\r\n" : "";
  const size_t middle = rows / 2;
  for (size_t i = 0; i < rows; ++i) {
    if (i == middle) {
      out += "01/03/2024," + text + ",-2.00\r\n";
      continue;
    }
    out += "01/" + std::to_string(10 + i % 18) + "/2024,COFFEE SHOP " + std::to_string(i) + ",-" +
           std::to_string(1 + i % 90) + ".50\r\n";
  }
  return out;
}

}  // namespace kestrow::testing::hostile

namespace kestrow::testing::hostile {

// A memo that is one long word of piece repeated: then a blank and a short
// word, alone, or after a short word and a blank.
enum class OneWordShape { ThenShortWord, Alone, AfterShortWord };

// The memo of the shape whose long word is length bytes of piece.
inline std::string OneWordMemo(const std::string& piece, size_t length, OneWordShape shape) {
  switch (shape) {
    case OneWordShape::ThenShortWord: return RepeatedTo(piece, length) + " fee";
    case OneWordShape::Alone: return RepeatedTo(piece, length);
    case OneWordShape::AfterShortWord: return "fee " + RepeatedTo(piece, length);
  }
  return "";
}

}  // namespace kestrow::testing::hostile
