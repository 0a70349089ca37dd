// Texts whose characters all fit in 8 bits (U+0000-U+00FF) kept a byte a
// character: testing a UTF-16 text for it, and turning one form into the
// other, a vector of characters at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/UString.h"

namespace kestrow {

// Whether every character of s is U+00FF or below.
bool FitsLatin1(UStringView s);
// s's characters, which must all fit, a byte each into out.
void NarrowLatin1(UStringView s, uint8_t* out);
// n bytes as n UTF-16 characters into out.
void WidenLatin1(const uint8_t* bytes, size_t n, char16_t* out);
// to = the bytes as UTF-16 characters, written once: widened a piece at a
// time into to's room, not into zeroed characters first.
void AssignWidened(UString& to, std::string_view bytes);
// Whether the s.size() bytes hold s's characters.
bool SameLatin1(const uint8_t* bytes, UStringView s);

}  // namespace kestrow
