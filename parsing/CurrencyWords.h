// The currencies statements write beside their amounts: the words ("PLN",
// "kr", "zł", "лв.") that count only as a whole token next to the number,
// and the signs ("€", "₹") that carry no part of the value wherever they
// stand. One list for every reader of amounts and of currency columns.
#pragma once

#include <cstddef>

#include "platform/UString.h"

namespace kestrow::currency {

// The longest word of the list, in UTF-16 units.
inline constexpr size_t kLongestWord = 4;

// Whether text, whole, is the ISO code of a currency of the list, in any
// letter case ("EUR", "pln"): what a currency column holds.
bool IsCurrencyCode(UStringView text);

// Whether text, whole, is a currency word of the list, a code or a local
// word, in any letter case ("EUR", "eur", "Kč", "ZŁ", "kr.").
bool IsCurrencyWord(UStringView text);

// Whether c is a currency sign ("$", "€", "£", "¥", "₹", "₽", "円", ...).
bool IsCurrencySign(char16_t c);

// The length of the misread currency sign t starts with, 0 for none: the
// UTF-8 bytes of a sign as an ANSI code page reads them, which a statement
// saved in UTF-8 and read as "ANSI" shows ("â‚¬" with the Western page,
// "в‚¬" with the Cyrillic, "竄ｬ" with the Japanese, "ВЈ" for "£"). Only
// readings of two characters or more that hold no ASCII are such signs.
size_t MisreadSignLength(UStringView t);

}  // namespace kestrow::currency
