// The steps of a number part's scan that are read from a position on: where
// a fixed denominator's run of digits ends and where an exponent's sign
// stands. The scan of a number part (NumberRender.cpp) takes them forward;
// PlaceholdersAhead, which answers for every position of a long section at
// once, reads the same steps from the end into tables (TNumberScanTables),
// which must agree with the forward steps at every position.
#pragma once

#include "platform/UString.h"
#include "workbook/text/numfmt/FormatBlocks.h"
#include "workbook/text/numfmt/FormatTokens.h"

#include <vector>

namespace kestrow {

// The end of the run of digits of a fixed denominator starting at i:
// blocks that write nothing between its digits pass over as elsewhere
// ("?/1[Red]6" is "?/16"); the run ends after its last digit. digits, when
// given, gets the run's digits without the blocks.
int FixedDenEnd(UStringView text, int i, UString* digits = nullptr);

// Whether the token after an exponent's "E" (past the blocks that write
// nothing) is taken as its sign and not copied. A "-" asks for no "+"; any
// other character just goes, as it always has, both halves of a surrogate
// pair. A token of more than its character (an escape, a quote, a fill, a
// padding mark, a block that writes something) is not taken: taking its
// first character would leave the rest of it to be read as something else
// ("E\[" would show the "[").
bool TakenAsExponentSign(const TFormatToken& token);

// Where the sign of the "E" at e stands: after the blocks that write
// nothing (the length of the text when a "[" without "]" takes the rest).
// Whether it is taken as one is TakenAsExponentSign's question.
int ExponentSignAt(UStringView text, int e);

// What the scan steps give from every position of a section (and its
// end), read from the end in time linear in the section.
struct TNumberScanTables {
  std::vector<TTokenKind> Kind;  // the token at each position
  std::vector<int> TokenEnd;     // and where it ends
  // PassBlocksWritingNothing from each position.
  std::vector<int> PassNothing;
  // ExponentSignAt of an "E" standing just before each position.
  std::vector<int> SignAt;
  // FixedDenEnd from each position that holds a digit.
  std::vector<int> DigitsEnd;

  // index is an index of section.
  TNumberScanTables(UStringView section, const TTokenIndex& index);
};

// For each position of section, whether a number scan starting there finds a
// digit placeholder.
std::vector<bool> PlaceholdersAhead(UStringView section);

}  // namespace kestrow
