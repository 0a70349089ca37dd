// Typographic characters that office software puts into exported statements
// and that accounting imports do not expect. Every text entering a transaction
// passes through CleanupText, and so does the payee clean-up of the parser.
#pragma once

#include "platform/UString.h"

namespace kestrow {

// "·" and "•" become "-", "‘" becomes "'"; nothing else changes.
UString CleanupText(UStringView s);
// to = CleanupText(s), in to's own memory (s may view to).
void AssignCleanText(UString& to, UStringView s);

}  // namespace kestrow
