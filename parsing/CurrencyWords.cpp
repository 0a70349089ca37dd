#include "parsing/CurrencyWords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/Encoding.h"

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
// where they write one, and their ASCII spellings ("ZL" for "zł"); the
// Latin "DIN" is left out for the standards' numbers ("DIN 476").
constexpr UStringView kLocalWords[] = {
    u"EURO", u"KR", u"KR.", u"Z\u0141", u"ZL", u"K\u010C", u"KC", u"FT", u"LEI", u"KN",
    u"R", u"RS", u"RS.", u"RP", u"RM", u"TL", u"FR.", u"SFR", u"SFR.", u"LV",
    // dollars and reais with the country's letters
    u"R$", u"A$", u"C$", u"NZ$", u"HK$", u"S$", u"NT$",
    // Cyrillic: лв, руб, грн, дин, ден
    u"\u041B\u0412", u"\u041B\u0412.", u"\u0420\u0423\u0411", u"\u0420\u0423\u0411.", u"\u0413\u0420\u041D",
    u"\u0414\u0418\u041D", u"\u0414\u0415\u041D",
    // zł, Kč and лв as the Western code page reads their UTF-8 bytes (a byte
    // it has no character for becomes U+FFFD)
    u"Z\u00C5\u201A", u"Z\u00C5\uFFFD", u"K\u00C4\uFFFD", u"K\u00C4\u0152", u"\u00D0\u00BB\u00D0\u00B2",
};

// The upper case of the letters the list holds: ASCII, Latin Extended-A
// (whose case pairs alternate) and Cyrillic.
constexpr char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0x100) return c;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & 1 ? static_cast<char16_t>(c - 1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c : static_cast<char16_t>(c - 1);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// A word of at most four characters, none of them NUL, packed into a number
// that tells it from every other such word: the lists are searched by it.
constexpr uint64_t Key(UStringView word) {
  uint64_t key = 0;
  for (char16_t c : word) key = key << 16 | Upper(c);
  return key;
}

template <size_t N>
constexpr std::array<uint64_t, N> SortedKeys(const UStringView (&words)[N]) {
  std::array<uint64_t, N> keys{};
  for (size_t i = 0; i < N; ++i) keys[i] = Key(words[i]);
  std::sort(keys.begin(), keys.end());
  return keys;
}

constexpr auto kCodeKeys = SortedKeys(kCodes);
constexpr auto kLocalKeys = SortedKeys(kLocalWords);

template <size_t N>
constexpr bool WellFormed(const UStringView (&words)[N], size_t longest) {
  for (UStringView w : words) {
    if (w.empty() || w.size() > longest) return false;
    for (char16_t c : w)
      if (c == 0 || Upper(c) != c) return false;
  }
  return true;
}
static_assert(WellFormed(kCodes, 3) && WellFormed(kLocalWords, kLongestWord));

// The key of text read in any letter case; false for a text no word of
// the lists can be.
bool KeyOf(UStringView text, uint64_t& key) {
  if (text.empty() || text.size() > kLongestWord) return false;
  key = 0;
  for (char16_t c : text) {
    if (c == 0) return false;
    key = key << 16 | Upper(c);
  }
  return true;
}

template <size_t N>
bool Holds(const std::array<uint64_t, N>& keys, uint64_t key) {
  return std::binary_search(keys.begin(), keys.end(), key);
}

// Every sign's UTF-8 bytes as each ANSI code page reads them, sorted, with
// the lengths of the shortest and the longest. A reading is kept only when
// the page reads the bytes apart from what follows them (a digit after
// them stays a digit), and it holds no ASCII and is not made of
// replacement characters alone ("\uFFFD\uFFFD\uFFFD" stands for any broken
// text); a reading of one character (a Chinese page's "拢" for "£") is a
// letter of that script, not a misread sign.
struct MisreadSigns {
  std::vector<UString> readings;
  size_t shortest = 0, longest = 0;
};

MisreadSigns MakeMisreadSigns() {
  MisreadSigns m;
  std::vector<char16_t> signs;
  // Every sign IsCurrencySign names beyond ASCII, those written after the
  // number ("円") included.
  for (char32_t c = 0x80; c <= 0xFFFF; ++c)
    if (IsCurrencySign(static_cast<char16_t>(c))) signs.push_back(static_cast<char16_t>(c));
  for (const int page : kAnsiCodePages) {
    Encoding encoding;
    if (!Encoding::TryFromCodePage(page, encoding)) continue;
    for (const char16_t sign : signs) {
      std::string bytes = ToUtf8(UString(1, sign));
      bytes += '0';
      UString r = encoding.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (r.size() < 3 || r.back() != u'0') continue;
      r.pop_back();
      const bool ascii = std::any_of(r.begin(), r.end(), [](char16_t c) { return c < 0x80; });
      const bool broken = std::all_of(r.begin(), r.end(), [](char16_t c) { return c == u'\uFFFD'; });
      if (ascii || broken) continue;
      m.readings.push_back(std::move(r));
    }
  }
  std::sort(m.readings.begin(), m.readings.end());
  m.readings.erase(std::unique(m.readings.begin(), m.readings.end()), m.readings.end());
  for (const UString& r : m.readings) {
    m.shortest = m.shortest == 0 ? r.size() : std::min(m.shortest, r.size());
    m.longest = std::max(m.longest, r.size());
  }
  return m;
}

}  // namespace

bool IsCurrencyCode(UStringView text) {
  uint64_t key = 0;
  return text.size() == 3 && KeyOf(text, key) && Holds(kCodeKeys, key);
}

bool IsCurrencyWord(UStringView text) {
  uint64_t key = 0;
  return KeyOf(text, key) && (Holds(kCodeKeys, key) || Holds(kLocalKeys, key));
}

bool IsCurrencySign(char16_t c) {
  // Yen, yuan and won are written as a character glued to the number
  // ("18370円", "100元", "12000원"), which stands for the currency as a sign
  // does; the full-width yen sign is a sign too.
  return c == u'$' || c == u'\u00A3' || c == u'\u00A4' || c == u'\u00A5' || c == u'\u0E3F' ||
         (c >= u'\u20A0' && c <= u'\u20C0') || c == u'\u5186' || c == u'\u5143' ||
         c == u'\uC6D0' || c == u'\uFFE5';
}

size_t MisreadSignLength(UStringView t) {
  // No reading starts with ASCII: most texts are told by their first character.
  if (t.empty() || t[0] < 0x80) return 0;
  static const MisreadSigns m = MakeMisreadSigns();
  for (size_t n = std::min(m.longest, t.size()); n >= m.shortest && n > 0; --n)
    if (std::binary_search(m.readings.begin(), m.readings.end(), t.substr(0, n))) return n;
  return 0;
}

}  // namespace kestrow::currency
