// Reading comma and delimited texts into lists of items, as the string list
// of the runtime reads its comma text and delimited text.
#pragma once

#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Items separated by delimiter; an item may be enclosed in quote characters
// (a doubled quote inside stands for one). Unless strict is set, blanks and
// control characters outside quotes also end an item and are skipped. An
// empty item between two delimiters stays, and a trailing delimiter adds an
// empty last item.
std::vector<UString> SplitDelimitedText(UStringView text, char16_t delimiter, char16_t quote,
                                        bool strict);

inline std::vector<UString> SplitCommaText(UStringView text) {
  return SplitDelimitedText(text, u',', u'"', false);
}

}  // namespace kestrow
