// Typographic characters that office software puts into exported statements
// and that accounting imports do not expect. Every text entering a transaction
// passes through CleanupText, and so does the payee clean-up of the parser.
#pragma once

#include "model/Text.h"
#include "platform/UString.h"

namespace kestrow {

// "·" and "•" become "-", "‘" becomes "'"; nothing else changes.
UString CleanupText(UStringView s);
// CleanupText of the characters where they lie.
void CleanTextInPlace(char16_t* chars, size_t size);
// to = CleanupText(s), in to's own memory (s may view to).
void AssignCleanText(UString& to, UStringView s);
// CleanupText as a shared text; a text that needs no cleaning stays the same
// block.
TText CleanText(UStringView s);
TText CleanText(const TText& s);
// The same, made in an arena.
TText CleanText(TTextArena& arena, UStringView s);

}  // namespace kestrow
