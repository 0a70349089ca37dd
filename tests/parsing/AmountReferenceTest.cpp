// The amount clean-up and conversion against a plain reference: the
// straightforward implementation they had before they were made to skip work
// and allocations, kept here word for word. Both must agree on every cell of
// the golden statements and on a large set of generated texts, under a
// decimal point and a decimal comma, strict and lenient.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "parsing/AmountHelper.h"
#include "parsing/CurrencyWords.h"
#include "platform/Encoding.h"
#include "platform/NumberFormat.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

namespace ref {

// Each entry is erased wherever it occurs, in this order, by the loop over it in AmountCleanup:
// "--" goes before "+", so "--5" becomes "5", and the codes go whole, so "USD 5" loses "USD".
const char16_t* const kRemoved[] = {
    u"--",  u"+",   u"#",   u"(",   u")",   u"US$", u"USD",
    u"GBP", u"EUR", u"AED", u"CAD", u"AUD", u"NZD", u"\u00E2\u20AC\u2122",
};

// Control characters and the ASCII space count as blanks, as do four wider spaces; the same four
// are the ones AmountCleanup erases as digit grouping.
bool Blank(char16_t c) {
  return c <= u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009' || c == u'\u2007';
}

// The longest currency word at either end that stands apart from what is
// around it.
void DropCurrencyWords(UString& t) {
  // Trim runs only when a word was dropped, so text without one keeps its outer blanks.
  bool dropped = false;
  size_t i = 0;
  while (i < t.size() && (Blank(t[i]) || t[i] == u'-' || t[i] == u'+')) ++i;
  // Lengths are tried from 4 down to 1, so the longest word at the front wins. `after < t.size()`
  // means the word never ends the text, and it must be followed by a blank, a digit, or a "." or
  // "," with a digit after it: "KR5" or "KR .5" qualify, "KRONE" does not.
  for (size_t n = 4; n >= 1; --n) {
    const size_t after = i + n;
    if (after < t.size() && currency::IsCurrencyWord(t.substr(i, n)) &&
        (Blank(t[after]) || IsAsciiDigit(t[after]) ||
         ((t[after] == u'.' || t[after] == u',') && after + 1 < t.size() && IsAsciiDigit(t[after + 1])))) {
      t.erase(i, n);
      dropped = true;
      break;
    }
  }
  // Trailing blanks and minus signs are looked past, so a word before a debit "-" can still be
  // found. `n < end` demands a character before the word, which must be a blank or a digit.
  size_t end = t.size();
  while (end > 0 && (Blank(t[end - 1]) || t[end - 1] == u'-')) --end;
  for (size_t n = 4; n >= 1; --n) {
    if (n < end && currency::IsCurrencyWord(t.substr(end - n, n)) &&
        (Blank(t[end - n - 1]) || IsAsciiDigit(t[end - n - 1]))) {
      t.erase(end - n, n);
      dropped = true;
      break;
    }
  }
  if (dropped) t = Trim(t);
}

void ReplaceFirstInPlace(UString& s, UStringView from, UStringView to) {
  // Pos gives a 1-based place, 0 when absent, so `p > 0` means the text holds `from` anywhere, its
  // start included; only the first match is replaced.
  int p = Pos(from, s);
  if (p > 0) {
    Delete(s, p, Length(from));
    Insert(to, s, p);
  }
}

// 1-based like Pos, 0 when absent: "(5)" gives 1 for '('.
int CharPos(const UString& s, char16_t c) {
  size_t p = s.find(c);
  return p == UString::npos ? 0 : static_cast<int>(p) + 1;
}

char16_t ThirdFromEnd(const UString& s) { return s.size() >= 3 ? s[s.size() - 3] : 0; }

bool StandsBeforeDebitMark(char16_t c) { return IsAsciiDigit(c) || c == u'.' || c <= u' '; }

// The steps run in a fixed order, and later ones see what earlier ones left: codes and signs go
// before the debit and credit marks are read, and the marks before the blanks go.
UString AmountCleanup(UStringView s) {
  UString t = UpperCaseAscii(Trim(s));
  // Brackets anywhere make the amount negative: "(12.50)" becomes "-12.50".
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
    if (c == u'\u0096' || c == u'\u2013' || c == u'\u2212') c = u'-';
  DropCurrencyWords(t);
  for (const char16_t* r : kRemoved)
    if (t.find(r) != UString::npos) t = ReplaceAll(t, r, u"");
  // After an erase `i` stays put, so misread signs that follow one another all go.
  for (size_t i = 0; i < t.size();) {
    const size_t misread = currency::MisreadSignLength(UStringView(t).substr(i));
    if (misread > 0)
      t.erase(i, misread);
    else
      ++i;
  }
  std::erase_if(t, [](char16_t c) { return currency::IsCurrencySign(c) || c == u'\u00C2' || c == u'\u00A8'; });
  if (t.find(u"POS") != UString::npos) t = ReplaceAll(t, u"POS", u"");

  // ReplaceAll turns every " DR" into "-", not only the last one. The bare "DR" case needs a
  // digit, a '.' or a blank before it: "5DR" becomes "5-", "ADR" stays.
  if (EndsStr(u" DR", t)) {
    t = ReplaceAll(t, u" DR", u"-");
  } else if (EndsStr(u"DR", t) && t.size() > 2 && StandsBeforeDebitMark(t[t.size() - 3])) {
    t.resize(t.size() - 2);
    t.push_back(u'-');
  }
  if (EndsStr(u"OD", t)) t = ReplaceAll(t, u"OD", u"-");
  if (EndsStr(u" D", t)) t = ReplaceAll(t, u" D", u"-");
  // A trailing "D" becomes a leading sign: "5D" becomes "-5". Text already ending in "-" from the
  // steps above is not touched here.
  if (EndsStr(u"D", t)) {
    t.pop_back();
    t.insert(t.begin(), u'-');
  }
  if (EndsStr(u"C", t)) t.pop_back();
  ReplaceFirstInPlace(t, u" CR", u"-");
  ReplaceFirstInPlace(t, u"CR ", u"-");
  if (EndsStr(u"CR", t)) ReplaceFirstInPlace(t, u"CR", u"-");
  if (EndsStr(u"DB", t)) ReplaceFirstInPlace(t, u"DB", u"-");
  // A mark that became a trailing "-" may now stand right after a currency word, such as "5 KR-"
  // from "5 KR DR", so the words are looked for again.
  if (!t.empty() && t.back() == u'-') DropCurrencyWords(t);

  if (t.find(u"KT") != UString::npos) t = ReplaceAll(t, u"KT", u"");
  // Every blank a locale groups digits with.
  std::erase_if(t, [](char16_t c) {
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009' || c == u'\u2007';
  });
  std::erase(t, u'\'');
  std::erase(t, u'\u2019');

  // A comma third from the end is the decimal comma: "1.234,56" loses its dots and becomes
  // "1234.56". A dot after that comma, as in "1,23.4" shapes, gives empty text, which no
  // conversion accepts.
  if (ThirdFromEnd(t) == u',') {
    const size_t comma = t.size() - 3;
    if (t.find(u'.', comma) != UString::npos) return UString();
    std::erase(t, u'.');
    if (t.size() < 3 || t[t.size() - 3] != u',') return UString();
    t[t.size() - 3] = u'.';
  }
  return t;
}

bool TryConvertAmount(UStringView s, double& value, bool strict, const FormatSettings& fs) {
  // Zeroed first, so every failure leaves 0 in `value`.
  value = 0;
  // Raw length is checked before any trimming, so a text of 122 characters fails even if trimming
  // would make it shorter.
  if (s.size() > 120) return false;
  const char16_t dec = fs.DecimalSeparator;
  UString t = AmountCleanup(s);

  // With a dot third from the end, the first dot must be that one unless a comma lies at or past
  // it. "1.234.56" has last = 6 and dot = 2 with no comma, so it fails; "1,234.56" has dot = 6 and
  // passes.
  if (ThirdFromEnd(t) == u'.') {
    int last = Length(t) - 2;
    int comma = CharPos(t, u',');
    int dot = CharPos(t, u'.');
    if ((comma == 0 || comma < last) && dot < last) return false;
  }
  // A trailing debit sign moves to the front: "12.50-" becomes "-12.50".
  if (!t.empty() && t.size() < 120 && t.back() == u'-') {
    t.pop_back();
    t.insert(t.begin(), u'-');
  }
  // Lenient reading drops anything before the first digit, sign or separator: "AB12" becomes "12".
  if (!strict) {
    size_t i = 0;
    while (i < t.size() && !(IsAsciiDigit(t[i]) || t[i] == u'+' || t[i] == u',' ||
                             t[i] == u'-' || t[i] == u'.'))
      ++i;
    t.erase(0, i);
  }
  t = Trim(t);

  // With both separators present, the first is grouping: "1,234.5" and "1.234,5" both end as
  // "1234.5". A lone comma is decimal when 1, 2 or 4 characters follow it ("1,5" and "1,2345");
  // with 3 following, as in "1,234", it stays a comma.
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

  // The remaining text is put in the form of the settings: under a decimal comma "1234.5" becomes
  // "1234,5", and only the first dot is replaced.
  if (dec != u',') std::erase(t, u',');
  if (dec != u'.') {
    int p = CharPos(t, u'.');
    if (p > 0) t[p - 1] = dec;
  }
  // Lenient reading drops trailing characters until a digit, '-', 'E', 'e' or the separator; any E
  // left is then rejected below, so exponent forms never convert.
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
  // Only the upper bound is checked; negative values pass whatever their size.
  if (v > TAmountHelper::kMaxAmount) return false;
  value = v;
  return true;
}

}  // namespace ref

// Each UTF-16 unit is shown as four hex digits as well, so blanks, controls and lone surrogates
// that print alike can be told apart.
std::string Quoted(UStringView text) {
  std::string out = "\"" + ToUtf8(text) + "\" (";
  for (char16_t c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(c));
    out += hex;
  }
  return out + ")";
}

// Bit comparison tells -0 from 0 and counts a NaN as equal to itself, which == would not.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The clean-up, and the conversion strict and lenient under a decimal point
// and a decimal comma (and a separator that is neither), against the
// reference; the value bit for bit, so that a zero keeps its sign.
class AmountReferenceTest : public test::ParserTest {
 protected:
  ::testing::AssertionResult Same(UStringView text) {
    // The clean-up must match first; only then are all six conversions compared.
    const UString cleaned = TAmountHelper::AmountCleanup(text);
    const UString reference = ref::AmountCleanup(text);
    if (cleaned != reference)
      return ::testing::AssertionFailure() << "AmountCleanup of " << Quoted(text) << " gives " << Quoted(cleaned)
                                           << ", the reference " << Quoted(reference);
    for (size_t k = 0; k < std::size(settings_); ++k) {
      const TAmountHelper amounts(settings_[k]);
      for (bool strict : {true, false}) {
        // Both start at 7, so a path that leaves the value unwritten while the other writes it
        // shows up as a mismatch.
        double now = 7, then = 7;
        const bool ok = amounts.TryConvertAmount(text, now, strict);
        const bool refOk = ref::TryConvertAmount(text, then, strict, settings_[k]);
        if (ok != refOk || !SameDouble(now, then))
          return ::testing::AssertionFailure()
                 << "TryConvertAmount (" << (strict ? "strict" : "lenient") << ", decimal separator "
                 << ToUtf8(UString(1, settings_[k].DecimalSeparator)) << ") of " << Quoted(text) << " gives " << ok
                 << " " << now << ", the reference " << refOk << " " << then;
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  // A decimal separator that is neither point nor comma, built on the US settings.
  static FormatSettings Apostrophe() {
    FormatSettings fs = test::UsSettings();
    fs.DecimalSeparator = u'\'';
    return fs;
  }
  const FormatSettings settings_[3] = {test::UsSettings(), test::GermanSettings(), Apostrophe()};
};

// The cells of the golden statements, read as UTF-8 and as Windows-1252 and
// split at every separator a statement may use.
TEST_F(AmountReferenceTest, StatementCells) {
  namespace fs = std::filesystem;
  size_t texts = 0;
  // Every .csv and .txt file in the folder is read once, then decoded two ways.
  for (const auto& entry : fs::directory_iterator(kestrow::testing::StatementsFolder())) {
    const fs::path& path = entry.path();
    if (path.extension() != ".csv" && path.extension() != ".txt") continue;
    const std::string bytes = kestrow::testing::ReadBytes(path);
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    for (const Encoding& encoding : {Encoding::UTF8(), Encoding::ANSI(1252)}) {
      const UString text = encoding.Decode(raw);
      size_t begin = 0;
      // `<=` also visits the empty piece after a final newline.
      while (begin <= text.size()) {
        size_t end = text.find(u'\n', begin);
        if (end == UString::npos) end = text.size();
        UString line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        std::vector<UString> fields;
        // Each line is split at all four separators, so the same line yields different cells.
        for (char16_t sep : {u',', u';', u'\t', u'|'}) {
          ParseCSVLine(line, fields, sep);
          for (const UString& field : fields) {
            ASSERT_TRUE(Same(field));
            ++texts;
          }
        }
        begin = end + 1;
      }
    }
  }
  // Guards against an empty or missing folder passing with nothing checked.
  EXPECT_GT(texts, 1000u);
}

// Texts put together from digits, signs, separators, currency signs and
// codes, debit and credit marks, brackets, blanks and letters.
TEST_F(AmountReferenceTest, GeneratedTexts) {
  static constexpr UStringView kParts[] = {
      u"0", u"1", u"5", u"9", u"12", u"007", u"123456", u"999999999999", u"1000000000000", u"-", u"--", u"---",
      u"+", u"+-", u".", u",", u"'", u"..", u",,", u".5", u",5", u"5.", u"5,", u".05", u",05", u"1,234",
      u"1.234", u"1 234", u"E", u"e", u"E+5", u"e-3", u"(", u")", u"()", u"$", u"US$", u"USD", u"usd", u"GBP",
      u"EUR", u"eur", u"AED", u"CAD", u"cad", u"AUD", u"NZD", u"IDR", u"idr", u"POS", u"pos",
      u"\u00E2\u201A\u00AC", u"\u20AC", u"\u00A3", u"\u00A5", u"\u00C2", u"\u00A8", u"\u00A4", u"\u00AF$",
      u"_$", u"\u0096", u"#", u"DR", u"dr", u" DR", u"CR", u"cr", u" CR", u"CR ", u"D", u"d", u" D", u"C",
      u"c", u"OD", u"od", u"DB", u"db", u"KT", u"kt", u"R", u"K", u"T", u"O", u"B", u"A", u"X", u"x", u"abc",
      u" ", u"  ", u"\t", u"\u00A0", u"\r", UStringView(u"\0", 1), u"\u0661", u"\uFF11", u"\U0001F600",
      u"\xD800", u"KR", u"kr", u"PLN", u"z\u0142", u"K\u010D", u"lei", u"\u043B\u0432.", u"RS.", u"SEK",
      u"\u2019", u"\u2013", u"\u2212", u"\u20B9", u"\u0E3F", u"\u0432\u201A\u00AC", u"\u7AC4\uFF6C",
      u"\u0412\u0408", u"\u0432", u"\uFF6C", u"\u00E2\u20AC\u2122", u"\u2122",
  };
  // A fixed seed makes every run produce the same 300000 texts.
  std::mt19937 rng(20240521);
  auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int k = 0; k < 300000; ++k) {
    UString s;
    // Every third text is short (1 to 3 parts); the rest take 1 to 8.
    const size_t parts = 1 + below(k % 3 == 0 ? 3 : 8);
    for (size_t p = 0; p < parts; ++p) {
      // One part in three is a number of 1 to 9 digits, half the time with a '.' or ',' and 0 to 3
      // decimals, so "5." also occurs.
      if (below(3) == 0) {
        // A number as statements write them.
        const size_t digits = 1 + below(9);
        for (size_t d = 0; d < digits; ++d) s += static_cast<char16_t>(u'0' + below(10));
        if (below(2) == 0) {
          s += below(2) == 0 ? u'.' : u',';
          const size_t decimals = below(4);
          for (size_t d = 0; d < decimals; ++d) s += static_cast<char16_t>(u'0' + below(10));
        }
      } else {
        s += kParts[below(std::size(kParts))];
      }
    }
    ASSERT_TRUE(Same(s));
  }
  // Near the length limit.
  for (size_t n : {118, 119, 120, 121, 122}) {
    ASSERT_TRUE(Same(UString(n, u'1')));
    ASSERT_TRUE(Same(u"-" + UString(n - 4, u'1') + u".25"));
    ASSERT_TRUE(Same(UString(n - 3, u'1') + u"DR"));
    ASSERT_TRUE(Same(u"  " + UString(n - 2, u'9') + u"  "));
  }
}

}  // namespace
}  // namespace kestrow
