// The number renderer against a table made by an independent implementation
// of spreadsheet number formats (tests/data/numfmt/expected.tsv, built by
// make_expected.mjs beside it with the npm package numfmt, en-US).
//
// Where we differ on purpose (kDifferences below holds our texts; the test
// also checks that numfmt still says what this table says it does):
//
// | value    | format      | numfmt       | ours         | why                                                       |
// |----------|-------------|--------------|--------------|-----------------------------------------------------------|
// | 1.005    | 0.00E+00    | "1.00E+00"   | "1.01E+00"   | rounding works on the 15-digit decimal form of the value |
// | 1.005    | 0.00;(0.00) | "1.00"       | "1.01"       |   (1.00500000000000), half away from zero, as            |
// | 1.005    | 00.00       | "01.00"      | "01.01"      |   spreadsheets show it                                    |
// | 1        | # ?/?       | "1    "      | "1  "        | a whole number writes no "/" and no denominator, and no   |
// | 1.005    | # ?/?       | "1    "      | "1  "        |   padding in their place: only the integer format and the |
// | -1       | # ??/??     | "-1      "   | "-1   "      |   numerator's "?" leave spaces                            |
// | -1       | # ???/???   | "-1        " | "-1    "     |                                                           |
// | 0.000123 | # ??/??     | "0      "    | "   "        | the integer part writes "0" only for the value 0; a       |
// | 0.000123 | # ???/???   | "0        "  | "    "       |   fraction that comes out as 0/1 writes nothing           |
// | -0.001   | # ?/8       | "-0    "     | "  "         |   (and without a nonzero digit there is no minus)         |
// | 9.999    | # ??/??     | "10  1/1 "   | "9  1/1 "    | the integer part is split off before the fraction search |
// | 9.999    | # ???/???   | "10   1/1  " | "9   1/1  "  |   and is not carried when the fraction reaches 1/1       |
// | 0        | ?/?         | "0/1"        | " 0/1"       | the numerator "?" writes a space for 0, and a fraction    |
// |          |             |              |              |   without integer part then adds its "0"                  |
// | 1.005    | ?/?         | "0/1"        | "1/1"        | 1/1 is the nearest fraction; numfmt drops the whole part  |
#include "RenderTestUtil.h"

#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kestrow {
namespace {

using test::Render;

struct Row {
  std::string valueText;
  double value;
  UString format;
  UString expected;
};

std::vector<Row> LoadRows() {
  std::ifstream in(std::string(KESTROW_TEST_DATA) + "/numfmt/expected.tsv", std::ios::binary);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    size_t a = line.find('\t');
    size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    rows.push_back({line.substr(0, a), std::stod(line.substr(0, a)), FromUtf8(line.substr(a + 1, b - a - 1)), FromUtf8(line.substr(b + 1))});
  }
  return rows;
}

struct Difference {
  const char* value;  // as the table writes it
  const char16_t* format;
  const char16_t* numfmt;
  const char16_t* ours;
};

const Difference kDifferences[] = {
    {"1.005", u"0.00E+00", u"1.00E+00", u"1.01E+00"},
    {"1.005", u"0.00;(0.00)", u"1.00", u"1.01"},
    {"1.005", u"00.00", u"01.00", u"01.01"},
    {"1", u"# ?/?", u"1    ", u"1  "},
    {"1.005", u"# ?/?", u"1    ", u"1  "},
    {"-1", u"# ?\?/??", u"-1      ", u"-1   "},
    {"-1", u"# ??\?/???", u"-1        ", u"-1    "},
    {"0.000123", u"# ?\?/??", u"0      ", u"   "},
    {"0.000123", u"# ??\?/???", u"0        ", u"    "},
    {"-0.001", u"# ?/8", u"-0    ", u"  "},
    {"9.999", u"# ?\?/??", u"10  1/1 ", u"9  1/1 "},
    {"9.999", u"# ??\?/???", u"10   1/1  ", u"9   1/1  "},
    {"0", u"?/?", u"0/1", u" 0/1"},
    {"1.005", u"?/?", u"0/1", u"1/1"},
};

TEST(NumfmtTable, MatchesIndependentRendering) {
  PinnedSettings en("en_US");
  std::vector<Row> rows = LoadRows();
  ASSERT_GE(rows.size(), 100u);
  size_t differencesMet = 0;
  for (const Row& row : rows) {
    UString expected = row.expected;
    for (const Difference& d : kDifferences) {
      if (row.valueText == d.value && row.format == d.format) {
        EXPECT_EQ(ToUtf8(row.expected), ToUtf8(d.numfmt)) << "the table changed for " << d.value;
        expected = d.ours;
        ++differencesMet;
      }
    }
    UString ours = Render(row.format, row.value);
    EXPECT_EQ(ToUtf8(ours), ToUtf8(expected)) << row.valueText << " with " << ToUtf8(row.format);
  }
  EXPECT_EQ(differencesMet, std::size(kDifferences));
}

}  // namespace
}  // namespace kestrow
