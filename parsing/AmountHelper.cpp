#include "parsing/AmountHelper.h"

#include "platform/NumberFormat.h"

namespace kestrow {

namespace {

// Currency texts and stray characters that carry no part of the value. The
// three-letter codes are removed before the end markers are read, so that
// the final "D" of "CAD" is not taken for a debit mark.
const char16_t* const kRemoved[] = {
    u"--",  u"+",   u"#",   u"(",   u")",   u"US$", u"USD",
    u"GBP", u"EUR", u"AED", u"CAD", u"AUD", u"NZD", u"\u00E2\u201A\u00AC",
    u"$",   u"\u20AC", u"\u00A3", u"\u00A5", u"\u00C2", u"\u00A8", u"\u00A4",
    u"POS",
};

void ReplaceFirstInPlace(UString& s, UStringView from, UStringView to) {
  int p = Pos(from, s);
  if (p > 0) {
    Delete(s, p, Length(from));
    Insert(to, s, p);
  }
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

}  // namespace

UString TAmountHelper::AmountCleanup(UStringView s) {
  UString t = UpperCaseAscii(Trim(s));
  if (CharPos(t, u'(') > 0 && CharPos(t, u')') > 0) {
    Delete(t, CharPos(t, u')'), 1);
    Delete(t, CharPos(t, u'('), 1);
    t.insert(t.begin(), u'-');
  }
  if (t.find(u'$') != UString::npos) {
    t = ReplaceAll(t, u"\u00AF$", u"-");
    t = ReplaceAll(t, u"_$", u"-");
  }
  for (char16_t& c : t)
    if (c == u'\u0096') c = u'-';
  for (const char16_t* r : kRemoved)
    if (t.find(r) != UString::npos) t = ReplaceAll(t, r, u"");

  if (EndsStr(u" DR", t)) {
    t = ReplaceAll(t, u" DR", u"-");
  } else if (EndsStr(u"DR", t) && t.size() > 2 && StandsBeforeDebitMark(t[t.size() - 3])) {
    // A debit mark written straight after the number is still a debit; the
    // end of a longer word such as the currency code "IDR" is not.
    t.resize(t.size() - 2);
    t.push_back(u'-');
  }
  if (EndsStr(u"OD", t)) t = ReplaceAll(t, u"OD", u"-");
  if (EndsStr(u" D", t)) t = ReplaceAll(t, u" D", u"-");
  if (EndsStr(u"D", t)) {
    t.pop_back();
    t.insert(t.begin(), u'-');
  }
  if (EndsStr(u"C", t)) t.pop_back();
  ReplaceFirstInPlace(t, u" CR", u"-");
  ReplaceFirstInPlace(t, u"CR ", u"-");
  if (EndsStr(u"CR", t)) ReplaceFirstInPlace(t, u"CR", u"-");
  if (EndsStr(u"DB", t)) ReplaceFirstInPlace(t, u"DB", u"-");

  std::erase(t, u'R');
  if (t.find(u"KT") != UString::npos) t = ReplaceAll(t, u"KT", u"");
  std::erase(t, u' ');
  std::erase(t, u'\'');

  // "1.234,56": the comma before the last two characters is the decimal
  // mark and the dots before it group the thousands. A dot after that comma
  // (",5.", ",.5") leaves no reading of the text as an amount.
  if (ThirdFromEnd(t) == u',') {
    const size_t comma = t.size() - 3;
    if (t.find(u'.', comma) != UString::npos) return UString();
    std::erase(t, u'.');
    if (t.size() < 3 || t[t.size() - 3] != u',') return UString();
    t[t.size() - 3] = u'.';
  }
  return t;
}

bool TAmountHelper::TryConvertAmount(UStringView s, double& value, bool strict) const {
  value = 0;
  if (s.size() > 120) return false;
  const FormatSettings& fs = *settings_;
  const char16_t dec = fs.DecimalSeparator;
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
  t = Trim(t);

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
