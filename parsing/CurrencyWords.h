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

}  // namespace kestrow::currency
