// Workbooks of many formats alike but for a five-digit literal
// (tests/support/HostileFormats.h): each cell shows its own format,
// whatever formats alike come before it, in a package and in an ".xls";
// formats declared but shown by no cell change nothing.
#include "workbook/text/XlsFile.h"

#include "tests/support/ExportedText.h"
#include "tests/support/HostileFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

namespace hostile = testing::hostile;
using NS = hostile::NumberedShape;
using FO = hostile::FormatOrder;

using testing::ExportedText;

// rows rows of three cells of 1234.5, cell i in formats[of(i)].
TBytes Cells(const std::vector<std::string>& formats, size_t rows, bool xls, FO order) {
  return xls ? hostile::DistinctFormatsXls(formats, rows, 3, 1234.5, order)
             : hostile::DistinctFormatsXlsx(formats, rows, 3, "1234.5", order);
}

// What 1234.5 shows through the numbered format k of the shape: padding
// marks are blanks the width of a parenthesis, empty literals nothing.
std::string Shown(NS shape, size_t k, size_t length) {
  const std::string format = hostile::NumberedFormat(shape, k, length);
  std::string digits = std::to_string(k);
  digits.insert(0, 5 - digits.size(), '0');
  if (shape == NS::EmptyQuotes) return digits + "1234.50";
  const size_t marks = (format.size() - 4 - 7) / 2;
  return "1234.50" + std::string(marks, ' ') + digits;
}

TEST(NumberedFormats, EachCellShowsItsOwnFormat) {
  constexpr size_t kFormats = 7;
  for (const NS shape : {NS::Padding, NS::EmptyQuotes}) {
    for (const size_t length : {size_t{40}, size_t{255}}) {
      const std::vector<std::string> formats = hostile::NumberedFormats(shape, kFormats, length);
      std::string expected;
      for (size_t i = 0; i < 3 * kFormats; ++i)
        expected += Shown(shape, i % kFormats, length) + (i % 3 == 2 ? "\n" : ",");
      for (const bool xls : {false, true}) {
        SCOPED_TRACE(formats.front() + (xls ? " in an .xls" : " in a package"));
        EXPECT_EQ(ExportedText(Cells(formats, kFormats, xls, FO::RoundRobin)), expected);
      }
    }
  }
}

TEST(NumberedFormats, FormatsNoCellShowsChangeNothing) {
  for (const NS shape : {NS::Padding, NS::EmptyQuotes}) {
    const std::vector<std::string> formats = hostile::NumberedFormats(shape, 50, 255);
    for (const bool xls : {false, true}) {
      SCOPED_TRACE(formats.front() + (xls ? " in an .xls" : " in a package"));
      EXPECT_EQ(ExportedText(Cells(formats, 20, xls, FO::First)),
                ExportedText(Cells({formats.front()}, 20, xls, FO::First)));
    }
  }
}

}  // namespace
}  // namespace kestrow
