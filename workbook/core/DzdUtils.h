// Small helpers shared by the workbook code.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Strings.h"

namespace kestrow {

struct DzdUtils {
  // The text without its surrounding quotes; a doubled quote inside stands
  // for one. Text after the closing quote is kept; without a closing quote
  // the last character is taken for it.
  static UString UnQuote(UStringView text, char16_t quote);
  static bool CompareMem(const TBytes& a, const TBytes& b);
  // False when either range reaches past its array (or starts outside it).
  static bool CompareMem(const TBytes& a, int aStart, const TBytes& b, int bStart, int count);
  // -1, 0 or 1: the shorter array first, then the first differing element.
  static int CompareArray(const TBytes& a, const TBytes& b);
  static int CompareArray(const TStringArray& a, const TStringArray& b);
  // The remainder with the sign of the divisor, as in spreadsheet formulas.
  static double MathMod(double a, double b);
  // Rounded to 8 decimals, so values differing only beyond compare equal.
  static double RoundForCompare(double x);
};

}  // namespace kestrow
