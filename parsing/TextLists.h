// Comma and delimited texts read into plain vectors of items, through the
// string list's reading.
#pragma once

#include <vector>

#include "platform/UString.h"

namespace kestrow {

// TStringList::SetDelimitedText with the given delimiter, quote character
// and strictness.
std::vector<UString> SplitDelimitedText(UStringView text, char16_t delimiter, char16_t quote,
                                        bool strict);

inline std::vector<UString> SplitCommaText(UStringView text) {
  return SplitDelimitedText(text, u',', u'"', false);
}

}  // namespace kestrow
