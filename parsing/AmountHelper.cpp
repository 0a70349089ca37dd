#include "parsing/AmountHelper.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "parsing/CurrencyWords.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// Currency texts and stray characters that carry no part of the value,
// removed wherever they stand; the currency signs go with them. The euro
// sign and the Swiss typographic apostrophe also stand here as the Western
// code page reads their UTF-8 bytes, a whole sequence at a time. The
// three-letter codes are removed before the end markers are read, so that
// the final "D" of "CAD" is not taken for a debit mark.
const char16_t* const kRemoved[] = {
    u"--",  u"+",   u"#",   u"(",   u")",   u"US$", u"USD",
    u"GBP", u"EUR", u"AED", u"CAD", u"AUD", u"NZD", u"\u00E2\u20AC\u2122",
};

// Stray characters a wrong code page leaves beside a currency sign.
bool IsStrayMark(char16_t c) { return c == u'\u00C2' || c == u'\u00A8'; }

// Takes away every currency sign a wrong code page made of its UTF-8 bytes
// ("â‚¬", "в‚¬", "竄ｬ"); the text holds no ASCII character it reads.
void DropMisreadSigns(UString& t) {
  size_t out = 0;
  for (size_t in = 0; in < t.size();) {
    const size_t n = currency::MisreadSignLength(UStringView(t).substr(in));
    if (n > 0) {
      in += n;
      continue;
    }
    t[out++] = t[in++];
  }
  t.resize(out);
}

void ReplaceFirstInPlace(UString& s, UStringView from, UStringView to) {
  int p = Pos(from, s);
  if (p > 0) {
    Delete(s, p, Length(from));
    Insert(to, s, p);
  }
}

// ReplaceAll(s, from, to) in place, for a replacement no longer than what it
// replaces: the same non-overlapping matches from left to right.
void ReplaceAllInPlace(UString& s, UStringView from, UStringView to) {
  size_t p = s.find(from);
  if (p == UString::npos) return;
  size_t out = p;
  size_t in = p;
  while (p != UString::npos) {
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(in), s.begin() + static_cast<std::ptrdiff_t>(p),
              s.begin() + static_cast<std::ptrdiff_t>(out));
    out += p - in;
    std::copy(to.begin(), to.end(), s.begin() + static_cast<std::ptrdiff_t>(out));
    out += to.size();
    in = p + from.size();
    p = s.find(from, in);
  }
  std::copy(s.begin() + static_cast<std::ptrdiff_t>(in), s.end(), s.begin() + static_cast<std::ptrdiff_t>(out));
  s.resize(out + (s.size() - in));
}

// 1-based position of c in s, 0 when absent.
int CharPos(const UString& s, char16_t c) {
  size_t p = s.find(c);
  return p == UString::npos ? 0 : static_cast<int>(p) + 1;
}

char16_t ThirdFromEnd(const UString& s) { return s.size() >= 3 ? s[s.size() - 3] : 0; }

// A "DR" written without a blank is a debit mark only after the number
// itself: a digit or the decimal point.
bool StandsBeforeDebitMark(char16_t c) { return IsAsciiDigit(c) || c == u'.' || c <= u' '; }

// The characters a text holds, for telling quickly that a search cannot
// succeed: the ASCII ones one by one, all others together.
class CharSet {
 public:
  explicit CharSet(UStringView s) {
    for (char16_t c : s) {
      if (c < 128)
        ascii_[c >> 6] |= uint64_t{1} << (c & 63);
      else
        other_ = true;
    }
  }
  bool MayHold(char16_t c) const { return c < 128 ? (ascii_[c >> 6] >> (c & 63)) & 1 : other_; }

 private:
  uint64_t ascii_[2] = {0, 0};
  bool other_ = false;
};

// Digits, points, commas and minus signs, no two minus signs together: no
// clean-up step but the decimal comma's touches such a text.
bool OnlyNumberCharacters(UStringView s) {
  char16_t before = 0;
  for (char16_t c : s) {
    if (!(IsAsciiDigit(c) || c == u'.' || c == u',' || (c == u'-' && before != u'-'))) return false;
    before = c;
  }
  return true;
}

// "1.234,56": the comma before the last two characters is the decimal mark
// and the dots before it group the thousands. A dot after that comma (",5.",
// ",.5") leaves no reading of the text as an amount: false.
bool ReadDecimalComma(UString& t) {
  if (ThirdFromEnd(t) != u',') return true;
  const size_t comma = t.size() - 3;
  if (t.find(u'.', comma) != UString::npos) return false;
  std::erase(t, u'.');
  if (t.size() < 3 || t[t.size() - 3] != u',') return false;
  t[t.size() - 3] = u'.';
  return true;
}

// A blank or a control character: what stands between words.
bool Blank(char16_t c) { return c <= u' ' || IsBlankLike(c); }

// Takes away the longest currency word ("KR", "PLN", "Z\u0141") at either
// end of the number that stands as a whole token: after the leading signs
// and blanks and followed by a blank or the number's first digit ("KR 12",
// "-KR12", "R.5"), or before the trailing signs and blanks after a blank or
// the number's last digit ("-144,75 KR", "12.42 PLN-", "12KR"). Only a word
// of the list, and only where it stands apart: "12 PCS" keeps its letters,
// and a code joined to its number by a hyphen ("R-1001") is a code, not a
// currency.
void DropCurrencyWords(UString& t) {
  // No word begins with a digit, a blank or a sign: most candidates are told
  // by their first character.
  auto mayBeWord = [](char16_t first) {
    return !(IsAsciiDigit(first) || Blank(first) || first == u'-' || first == u'.' || first == u',');
  };
  bool dropped = false;
  size_t i = 0;
  while (i < t.size() && (Blank(t[i]) || t[i] == u'-' || t[i] == u'+')) ++i;
  if (i < t.size() && mayBeWord(t[i])) {
    for (size_t n = currency::kLongestWord; n > 0; --n) {
      const size_t after = i + n;
      if (after >= t.size()) continue;
      const char16_t next = t[after];
      const bool apart = Blank(next) || IsAsciiDigit(next) ||
                         ((next == u'.' || next == u',') && after + 1 < t.size() && IsAsciiDigit(t[after + 1]));
      if (apart && currency::IsCurrencyWord(UStringView(t).substr(i, n))) {
        t.erase(i, n);
        dropped = true;
        break;
      }
    }
  }
  size_t end = t.size();
  while (end > 0 && (Blank(t[end - 1]) || t[end - 1] == u'-')) --end;
  for (size_t n = currency::kLongestWord; n > 0; --n) {
    if (n >= end) continue;
    const size_t at = end - n;
    if ((Blank(t[at - 1]) || IsAsciiDigit(t[at - 1])) && mayBeWord(t[at]) &&
        currency::IsCurrencyWord(UStringView(t).substr(at, n))) {
      t.erase(at, n);
      dropped = true;
      break;
    }
  }
  // The blanks that stood beside the word.
  if (dropped) TrimInPlace(t);
}

enum class Plain { No, Amount, TooLarge };

// The usual amount texts, "-1234.56", "12", "0.5", "1,234.56" (blanks
// around): a minus sign at most, digits, and a point and digits at most;
// commas between the digits before a point group thousands. No clean-up step
// touches such a text, and every separator the settings may name reads it
// alike: its value is that of the digits. (Without a point, "1,234" is read
// by the decimal separator: not plain.)
Plain PlainAmount(UStringView s, double& value) {
  s = TrimToView(s);
  const bool negative = !s.empty() && s[0] == u'-';
  size_t i = negative ? 1 : 0;
  char digits[128];
  size_t n = 0;
  bool grouped = false;
  for (;;) {
    const size_t first = i;
    while (i < s.size() && IsAsciiDigit(s[i])) digits[n++] = static_cast<char>(s[i++]);
    if (i == first) return Plain::No;  // no digit, or none after a comma
    if (i == s.size() || s[i] != u',') break;
    grouped = true;
    ++i;
  }
  if (i < s.size() && s[i] == u'.') {
    digits[n++] = '.';
    const size_t fraction = ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) digits[n++] = static_cast<char>(s[i++]);
    if (i == fraction) return Plain::No;
  } else if (grouped) {
    return Plain::No;
  }
  if (i != s.size()) return Plain::No;
  double v = 0;
  const auto res = std::from_chars(digits, digits + n, v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != digits + n) return Plain::No;
  if (negative) v = -v;
  if (v > TAmountHelper::kMaxAmount) return Plain::TooLarge;
  value = v;
  return Plain::Amount;
}

}  // namespace

UString TAmountHelper::AmountCleanup(UStringView s) {
  const UStringView trimmed = TrimToView(s);
  if (OnlyNumberCharacters(trimmed)) {
    UString t(trimmed);
    return ReadDecimalComma(t) ? t : UString();
  }
  UString t(trimmed);
  for (char16_t& c : t)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if (CharPos(t, u'(') > 0 && CharPos(t, u')') > 0) {
    Delete(t, CharPos(t, u')'), 1);
    Delete(t, CharPos(t, u'('), 1);
    t.insert(t.begin(), u'-');
  }
  if (t.find(u'$') != UString::npos) {
    ReplaceAllInPlace(t, u"\u00AF$", u"-");
    ReplaceAllInPlace(t, u"_$", u"-");
  }
  // The en dash and the minus sign are minus signs, as U+0096 (the Western
  // code page's en dash read as Latin-1) is.
  for (char16_t& c : t)
    if (c == u'\u0096' || c == u'\u2013' || c == u'\u2212') c = u'-';
  DropCurrencyWords(t);
  // Removing only takes characters away: what the text held before still
  // tells which removed texts cannot be in it.
  const CharSet held(t);
  for (const char16_t* r : kRemoved)
    if (held.MayHold(r[0])) ReplaceAllInPlace(t, r, u"");
  // "$" and the other signs, all beyond ASCII, read right or misread.
  if (held.MayHold(u'\u20AC')) DropMisreadSigns(t);
  if (held.MayHold(u'$') || held.MayHold(u'\u20AC'))
    std::erase_if(t, [](char16_t c) { return currency::IsCurrencySign(c) || IsStrayMark(c); });
  if (held.MayHold(u'P')) ReplaceAllInPlace(t, u"POS", u"");

  if (EndsStr(u" DR", t)) {
    ReplaceAllInPlace(t, u" DR", u"-");
  } else if (EndsStr(u"DR", t) && t.size() > 2 && StandsBeforeDebitMark(t[t.size() - 3])) {
    // A debit mark written straight after the number is still a debit; the
    // end of a longer word such as the currency code "IDR" is not.
    t.resize(t.size() - 2);
    t.push_back(u'-');
  }
  if (EndsStr(u"OD", t)) ReplaceAllInPlace(t, u"OD", u"-");
  if (EndsStr(u" D", t)) ReplaceAllInPlace(t, u" D", u"-");
  if (EndsStr(u"D", t)) {
    t.pop_back();
    t.insert(t.begin(), u'-');
  }
  if (EndsStr(u"C", t)) t.pop_back();
  ReplaceFirstInPlace(t, u" CR", u"-");
  ReplaceFirstInPlace(t, u"CR ", u"-");
  if (EndsStr(u"CR", t)) ReplaceFirstInPlace(t, u"CR", u"-");
  if (EndsStr(u"DB", t)) ReplaceFirstInPlace(t, u"DB", u"-");
  // A currency written before a debit or credit mark ("12.00 SEK DR"): the
  // mark has become the trailing minus.
  if (!t.empty() && t.back() == u'-') DropCurrencyWords(t);

  ReplaceAllInPlace(t, u"KT", u"");
  // Locales group digits with other blanks too ("2\u202F100,00"), and the
  // Swiss with the typographic apostrophe as well ("7\u2019250.00").
  std::erase_if(t, [](char16_t c) { return IsBlankLike(c) || c == u'\'' || c == u'\u2019'; });

  return ReadDecimalComma(t) ? t : UString();
}

int TAmountHelper::SideMark(UStringView s) {
  const UStringView t = TrimToView(s);
  if (t.size() < 3) return 0;
  auto mark = [&](size_t at, char16_t a, char16_t b) {
    return (t[at] | 0x20) == (a | 0x20) && (t[at + 1] | 0x20) == (b | 0x20);
  };
  const size_t end = t.size() - 2;
  if (StandsBeforeDebitMark(t[end - 1])) {
    if (mark(end, u'D', u'R')) return -1;
    if (mark(end, u'C', u'R')) return 1;
  }
  return mark(0, u'C', u'R') && t[2] == u' ' ? 1 : 0;
}

bool TAmountHelper::MayCleanToAmount(UStringView s) {
  // Every character some step of the clean-up removes (or turns into a
  // removed one), ASCII letters in either case: the ASCII ones told by a
  // table, so that a long cell costs a table read a character.
  static constexpr auto kRemovableAscii = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
      const char16_t u = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
      table[c] = c <= u' ' || UStringView(u"'()+#-$._USDGBPEACNZORKT").find(u) != UStringView::npos;
    }
    return table;
  }();
  auto removable = [](char16_t c) {
    if (c < 128) return kRemovableAscii[c];
    return IsBlankLike(c) || currency::IsCurrencySign(c) ||
           UStringView(u"\u00AF\u0096\u2013\u2212\u2019\u00E2\u201A\u00AC\u00C2\u00A8\u20AC\u2122").find(c) !=
               UStringView::npos;
  };
  // Besides, each of the two passes for currency words may take one word
  // from either end.
  constexpr size_t kWordsTaken = 4 * currency::kLongestWord;
  size_t kept = 0;
  for (const char16_t c : s)
    if (!removable(c) && ++kept > kLongestAmountText + kWordsTaken) return false;
  return true;
}

namespace {

// Whether s writes a whole number with mark grouping its thousands and
// without the other mark ("." or ","): every mark stands between digits,
// one to three digits before the first, three digits and then no digit
// after each.
bool GroupedWhole(UStringView s, char16_t mark) {
  const char16_t other = mark == u'.' ? u',' : u'.';
  bool marked = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == other) return false;
    if (s[i] != mark) continue;
    if (i == 0 || !IsAsciiDigit(s[i - 1])) return false;
    if (!marked) {
      size_t before = 0;
      while (before < i && IsAsciiDigit(s[i - 1 - before])) ++before;
      if (before > 3) return false;
    }
    size_t digits = 0;
    while (i + 1 + digits < s.size() && IsAsciiDigit(s[i + 1 + digits])) ++digits;
    if (digits != 3) return false;
    marked = true;
  }
  return marked;
}

}  // namespace

bool TAmountHelper::DotGroupedWhole(UStringView s) { return GroupedWhole(s, u'.'); }

bool TAmountHelper::CommaGroupedWhole(UStringView s) { return GroupedWhole(s, u','); }

bool TAmountHelper::TryConvertAmount(UStringView s, double& value, bool strict) const {
  value = 0;
  if (s.size() > kLongestAmountText) return false;
  const char16_t grouping = dotsGroupThousands_ && DotGroupedWhole(s)       ? u'.'
                            : commasGroupThousands_ && CommaGroupedWhole(s) ? u','
                                                                            : 0;
  if (grouping != 0) {
    UString whole(s);
    std::erase(whole, grouping);
    return TryConvertAmount(whole, value, strict);
  }
  const FormatSettings& fs = *settings_;
  const char16_t dec = fs.DecimalSeparator;
  if (dec == u'.' || dec == u',') {
    switch (PlainAmount(s, value)) {
      case Plain::Amount: return true;
      case Plain::TooLarge: return false;
      case Plain::No: break;
    }
  }
  UString t = AmountCleanup(s);

  if (ThirdFromEnd(t) == u'.') {
    int last = Length(t) - 2;
    int comma = CharPos(t, u',');
    int dot = CharPos(t, u'.');
    if ((comma == 0 || comma < last) && dot < last) return false;
  }
  if (!t.empty() && t.size() < 120 && t.back() == u'-') {
    t.pop_back();
    t.insert(t.begin(), u'-');
  }
  if (!strict) {
    size_t i = 0;
    while (i < t.size() && !(IsAsciiDigit(t[i]) || t[i] == u'+' || t[i] == u',' ||
                             t[i] == u'-' || t[i] == u'.'))
      ++i;
    t.erase(0, i);
  }
  TrimInPlace(t);

  int comma = CharPos(t, u',');
  int dot = CharPos(t, u'.');
  if (comma > 0 && dot > 0) {
    if (comma < dot) {
      std::erase(t, u',');
    } else {
      std::erase(t, u'.');
      for (char16_t& c : t)
        if (c == u',') c = u'.';
    }
  } else if (comma > 0) {
    size_t after = t.size() - static_cast<size_t>(comma);
    if (after == 1 || after == 2 || after == 4)
      for (char16_t& c : t)
        if (c == u',') c = u'.';
  }

  if (dec != u',') std::erase(t, u',');
  if (dec != u'.') {
    int p = CharPos(t, u'.');
    if (p > 0) t[p - 1] = dec;
  }
  if (!strict) {
    while (!t.empty()) {
      char16_t c = t.back();
      if (IsAsciiDigit(c) || c == u'-' || c == u'E' || c == u'e' || c == dec) break;
      t.pop_back();
    }
  }
  if (t.empty() || (t.size() == 1 && t[0] == dec)) return false;
  if (t.find_first_of(u"Ee") != UString::npos) return false;
  double v = 0;
  if (!TryStrToFloat(t, v, fs)) return false;
  if (v > kMaxAmount) return false;
  value = v;
  return true;
}

bool TAmountHelper::IsCurrencySigns(UStringView s) {
  if (s.empty()) return false;
  while (!s.empty()) {
    if (const size_t misread = currency::MisreadSignLength(s); misread > 0) {
      s.remove_prefix(misread);
    } else if (currency::IsCurrencySign(s[0]) || IsStrayMark(s[0])) {
      s.remove_prefix(1);
    } else {
      return false;
    }
  }
  return true;
}

double TAmountHelper::ConvertAmount(UStringView s) const {
  double v = 0;
  return TryConvertAmount(s, v, false) ? v : 0;
}

bool TAmountHelper::isThisAmount(UStringView s) const {
  if (s.empty()) return false;
  double v = 0;
  return TryConvertAmount(s, v, true);
}

bool TAmountHelper::isThisEAmount(UStringView s) const {
  if (s.find_first_of(u"Ee") == UStringView::npos) return false;
  double v = 0;
  if (!TryStrToFloat(s, v, *settings_)) return false;
  return v > kMaxAmount;
}

}  // namespace kestrow
