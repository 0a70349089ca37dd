#include "parsing/CurrencyWords.h"

namespace kestrow::currency {

namespace {

// ISO codes of the currencies statements come in, in upper case; a code
// that is also a common English word or abbreviation ("ALL", "PEN", "TOP")
// is left out, so that a memo such as "PEN 12" stays words.
constexpr UStringView kCodes[] = {
    u"USD", u"EUR", u"GBP", u"CHF", u"JPY", u"CNY", u"RMB", u"CAD", u"AUD", u"NZD", u"SEK", u"NOK", u"DKK",
    u"ISK", u"PLN", u"CZK", u"HUF", u"RON", u"BGN", u"HRK", u"RSD", u"BAM", u"MKD", u"MDL", u"UAH", u"BYN",
    u"RUB", u"TRY", u"KZT", u"INR", u"IDR", u"MYR", u"SGD", u"HKD", u"TWD", u"KRW", u"THB", u"PHP", u"VND",
    u"PKR", u"LKR", u"BDT", u"BRL", u"MXN", u"ARS", u"CLP", u"ZAR", u"NGN", u"KES", u"EGP", u"AED", u"SAR",
    u"QAR", u"KWD", u"BHD", u"OMR", u"JOD", u"ILS",
};

// The local words banks write, in upper case, with the abbreviation's dot
// where they write one, and their ASCII spellings ("ZL" for "zł").
constexpr UStringView kLocalWords[] = {
    u"EURO", u"KR", u"KR.", u"Z\u0141", u"ZL", u"K\u010C", u"KC", u"FT", u"LEI", u"KN", u"DIN", u"DIN.",
    u"R", u"RS", u"RS.", u"RP", u"RM", u"TL", u"FR.", u"SFR", u"SFR.", u"LV",
    // Cyrillic: лв, руб, грн, дин, ден
    u"\u041B\u0412", u"\u041B\u0412.", u"\u0420\u0423\u0411", u"\u0420\u0423\u0411.", u"\u0413\u0420\u041D",
    u"\u0414\u0418\u041D", u"\u0414\u0415\u041D",
    // zł and лв as the Western code page reads their UTF-8 bytes
    u"Z\u00C5\u201A", u"\u00D0\u00BB\u00D0\u00B2",
};

constexpr bool LongestFits() {
  for (UStringView w : kCodes)
    if (w.size() != 3) return false;
  for (UStringView w : kLocalWords)
    if (w.size() > kLongestWord || w.empty()) return false;
  return true;
}
static_assert(LongestFits());

// The upper case of the letters the list holds: ASCII, Latin Extended-A
// (whose case pairs alternate) and Cyrillic.
char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0x100) return c;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & 1 ? static_cast<char16_t>(c - 1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c : static_cast<char16_t>(c - 1);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

bool SameWord(UStringView text, UStringView word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(text[i]) != word[i]) return false;
  return true;
}

}  // namespace

bool IsCurrencyCode(UStringView text) {
  if (text.size() != 3) return false;
  for (UStringView w : kCodes)
    if (SameWord(text, w)) return true;
  return false;
}

bool IsCurrencyWord(UStringView text) {
  if (text.size() > kLongestWord) return false;
  if (IsCurrencyCode(text)) return true;
  for (UStringView w : kLocalWords)
    if (SameWord(text, w)) return true;
  return false;
}

bool IsCurrencySign(char16_t c) {
  return c == u'$' || c == u'\u00A3' || c == u'\u00A4' || c == u'\u00A5' || c == u'\u0E3F' ||
         (c >= u'\u20A0' && c <= u'\u20C0');
}

}  // namespace kestrow::currency
