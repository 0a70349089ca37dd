// Case-ignoring search and replace with the results of PosText and
// ReplaceAllText, but without case-folding whole texts when both sides are
// plain ASCII (most statement cells): the recognisers run them per cell.
#pragma once

#include "platform/UString.h"

namespace kestrow {

bool IsAsciiText(UStringView s);
// As PosText(sub, s, offset).
int PosTextFast(UStringView sub, UStringView s, int offset = 1);
// As ReplaceAllText(s, from, to).
UString ReplaceAllTextFast(UStringView s, UStringView from, UStringView to);

}  // namespace kestrow
