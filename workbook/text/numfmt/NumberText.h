// Numbers written as text inside number formats: the value of a condition
// such as "[>=1,000]" or "[<50%]". A percent sign at either end divides by
// 100 and thousands separators in thousands position are dropped; everything
// else is the plain locale-aware conversion.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"

namespace kestrow {

// What kind of number text the reader saw. Only HasPercent changes a value;
// the other two are kept for callers that want to know.
struct TNumberFormat {
  bool HasPercent = false;
  bool HasCurrency = false;
  bool HasExponent = false;

  // Fills the shape of text and gives the text without its percent sign (the
  // trimmed text without the sign when there is one, else text as given).
  static TNumberFormat Create(UStringView text, const FormatSettings& settings, UString& cleaned);
};

// True when text is a number, read with the machine's settings when
// useMachineSettings is set, else with the invariant ones ("." and ",").
// Never raises.
bool ConvertToNumber(UStringView text, bool useMachineSettings, double& value);
bool ConvertToNumber(UStringView text, bool useMachineSettings, double& value, TNumberFormat& shape);

}  // namespace kestrow
