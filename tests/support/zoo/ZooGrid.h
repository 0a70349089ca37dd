// The cells of a generated workbook. The workbook writers define them; until
// they are built here, the same shape stands below and no statement is drawn
// as a workbook (KESTROW_ZOO_WORKBOOKS is 0).
#pragma once

#if __has_include("tests/support/ZooWorkbooks.h")
#include "tests/support/ZooWorkbooks.h"
#define KESTROW_ZOO_WORKBOOKS 1
#else
#include <string>
#include <vector>

namespace kestrow::testing::zoo {
struct TZooCell {
  enum class Kind { Empty, Text, Number, Date };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0;
  std::string format;
};
using TZooGrid = std::vector<std::vector<TZooCell>>;
}  // namespace kestrow::testing::zoo
#define KESTROW_ZOO_WORKBOOKS 0
#endif
