// Money amounts as statements write them: "1.234,56", "1,234.56", "1'234.50",
// "(12.00)", "12.00 DR", "12.00-", "US$ 12", "€12,5", "-144,75 kr",
// "(8576.44 PLN)", "7’250.00".
//
// The decimal separator of the locale comes from the settings the helper is
// made with (the parse's own).
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

class TAmountHelper {
 public:
  // settings must outlive the helper.
  explicit TAmountHelper(const FormatSettings& settings) : settings_(&settings) {}

  // Largest amount; anything above it is not an amount.
  static constexpr double kMaxAmount = 999999999999.99;

  // Normalises an amount text: signs from brackets and debit/credit marks,
  // currency signs and codes removed, "1.234,56" turned into "1234.56".
  // Empty for a text no reading makes an amount of (",5.": a dot after the
  // decimal comma).
  static UString AmountCleanup(UStringView s);
  // The side a mark after the number (or a "CR" before it) gives an amount
  // text: -1 for a debit mark ("12.00 DR", "12.00DR"), 1 for a credit mark
  // ("12.00 CR", "CR 12.00"), 0 for none. The clean-up reads both as money
  // out; where a column marks both sides, the credit mark is money in.
  static int SideMark(UStringView s);
  // The longest text read as an amount.
  static constexpr size_t kLongestAmountText = 120;
  // Whether AmountCleanup may leave a text that TryConvertAmount reads: the
  // clean-up removes only blanks, signs, marks, currency texts and the
  // letters of those, and a few currency words at the ends, so a text
  // holding more than kLongestAmountText other characters besides those
  // words is none. Reads s only until that is known, without a copy.
  static bool MayCleanToAmount(UStringView s);
  // Whether s, not empty, is nothing but currency signs as AmountCleanup
  // removes them: "€", "£", and their UTF-8 bytes read with an ANSI code
  // page ("â‚¬", "Â£", "в‚¬", "竄ｬ").
  static bool IsCurrencySigns(UStringView s);
  // Strict: the whole text must be an amount. Lenient: leading and trailing
  // rubbish is skipped. On failure value is 0 and the result false.
  bool TryConvertAmount(UStringView s, double& value, bool strict) const;
  double ConvertAmount(UStringView s) const;
  bool isThisAmount(UStringView s) const;
  // A number in exponent form above the largest amount (a long identifier
  // that a spreadsheet showed in scientific notation).
  bool isThisEAmount(UStringView s) const;

  // Whether s writes a whole number with dots grouping its thousands and
  // no comma: "2.805", "-1.234.567", "(2.805 PLN)". Every dot stands
  // between digits, with three digits and then no digit after it.
  static bool DotGroupedWhole(UStringView s);
  // The same with commas and no dot: "7,580", "18,657,043", "¥144,140".
  static bool CommaGroupedWhole(UStringView s);
  // Whether the statement read groups thousands with dots and writes its
  // decimals with a comma: its DotGroupedWhole texts are then read as whole
  // numbers ("2.805" is 2805), which otherwise read as decimals (2.805).
  void SetDotsGroupThousands(bool on) { dotsGroupThousands_ = on; }
  bool DotsGroupThousands() const { return dotsGroupThousands_; }
  // Whether the statement read groups thousands with commas: its
  // CommaGroupedWhole texts are then read as whole numbers ("7,580" is
  // 7580) also where the settings write decimals with a comma.
  void SetCommasGroupThousands(bool on) { commasGroupThousands_ = on; }
  bool CommasGroupThousands() const { return commasGroupThousands_; }

 private:
  const FormatSettings* settings_;
  bool dotsGroupThousands_ = false;
  bool commasGroupThousands_ = false;
};

}  // namespace kestrow
