#include "parsing/DateHelper.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>


#include "parsing/MatchHelper.h"
#include "parsing/TextLists.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/CharScan.h"
#include "platform/KeyedHash.h"
#include "platform/Latin1.h"

namespace kestrow {

namespace {

const UString kEnglishLongMonths[12] = {u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",
                                        u"MAY",     u"JUNE",     u"JULY",      u"AUGUST",
                                        u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
const UString kEnglishShortMonths[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                         u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
constexpr UStringView kEnglishShortDays[7] = {u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT", u"SUN"};
constexpr UStringView kEnglishLongDays[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                             u"FRIDAY", u"SATURDAY", u"SUNDAY"};
constexpr UStringView kTimeZones[] = {u"AST", u"EST", u"EDT",  u"CST",  u"CDT",  u"MST",
                                      u"MDT", u"PST", u"PDT",  u"AKST", u"AKDT", u"HST",
                                      u"HAST", u"HADT", u"SST", u"SDT", u"CHST"};
constexpr char16_t kMonthWords[] =
    u"\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\","
    u"\"DEC\"";
constexpr char16_t kFindDateMonthWords[] =
    u"\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\","
    u"\"DEC\",\"DIC\"";

struct MonthPair {
  const char16_t* found;
  const char16_t* english;
};

const MonthPair kMonthPairs[] = {
    {u"Januarie", u"January"},  {u"Februarie", u"February"}, {u"Maart", u"March"},
    {u"Mei", u"May"},           {u"Junie", u"June"},         {u"Julie", u"July"},
    {u"Augustus", u"August"},   {u"Desember", u"December"},  {u"janeiro", u"January"},
    {u"fevereiro", u"February"}, {u"mar\u00E7o", u"March"},  {u"abril", u"April"},
    {u"maio", u"May"},          {u"junho", u"June"},         {u"julho", u"July"},
    {u"agosto", u"August"},     {u"setembro", u"September"}, {u"outubro", u"October"},
    {u"novembro", u"November"}, {u"dezembro", u"December"},  {u"enero", u"January"},
    {u"febrero", u"February"},  {u"marzo", u"March"},        {u"abril", u"April"},
    {u"mayo", u"May"},          {u"junio", u"June"},         {u"julio", u"July"},
    {u"agosto", u"August"},     {u"septiembre", u"September"}, {u"octubre", u"October"},
    {u"noviembre", u"November"}, {u"diciembre", u"December"}, {u"janvier", u"January"},
    {u"f\u00E9vrier", u"February"}, {u"mars", u"March"},     {u"avril", u"April"},
    {u"mai", u"May"},           {u"juin", u"June"},          {u"juillet", u"July"},
    {u"ao\u00FBt", u"August"},  {u"septembre", u"September"}, {u"octobre", u"October"},
    {u"novembre", u"November"}, {u"d\u00E9cembre", u"December"}, {u"f\u017Dvr", u"Feb"},
    {u"f\u00E9v", u"Feb"},      {u"fev", u"Feb"},            {u"avr", u"Apr"},
    {u"ao\u00FB", u"Aug"},      {u"ao\u017Et", u"Aug"},      {u"aou", u"Aug"},
    {u"ago", u"Aug"},           {u"d\u00E9c", u"Dec"},       {u"d\u017Dc", u"Dec"},
    {u"dic", u"Dec"},           {u"juin", u"Jun"},           {u"juil", u"Jul"},
    {u"abr", u"apr"},           {u"marzo", u"mar"},          {u"Januar", u"January"},
    {u"Februar", u"February"},  {u"M\u00E4rz", u"March"},    {u"MYE", u"May"},
    {u"Juni", u"June"},         {u"Juli", u"July"},          {u"Oktober", u"October"},
    {u"Dezember", u"December"},
};
static_assert(sizeof(kMonthPairs) / sizeof(kMonthPairs[0]) == 67);

// N(x, d) of the date rules: x as a signed decimal integer, or d.
int N(UStringView x, int fallback) {
  int32_t v = 0;
  return TryStrToInt(x, v) ? v : fallback;
}

void ReplaceFirstInPlace(UString& s, UStringView from, UStringView to) {
  int p = Pos(from, s);
  if (p > 0) {
    Delete(s, p, Length(from));
    Insert(to, s, p);
  }
}

void DeleteFirst(UString& s, UStringView what) { ReplaceFirstInPlace(s, what, u""); }

// The text is upper case already, so an exact search of an upper-case word
// finds what a search ignoring case would.
void DeleteFirstUpper(UString& s, UStringView what) {
  int p = Pos(what, s);
  if (p > 0) Delete(s, p, Length(what));
}

void ReplaceAllChars(UString& s, char16_t from, char16_t to) {
  for (char16_t& c : s)
    if (c == from) c = to;
}

// Pos of one character: its 1-based position in s, 0 when absent.
int At(UStringView s, char16_t c) {
  const size_t p = s.find(c);
  return p == UStringView::npos ? 0 : static_cast<int>(p) + 1;
}

void DeleteAllChars(UString& s, char16_t what) {
  std::erase(s, what);
}

// s = ReplaceAll(s, from, to), copying only when from occurs.
void ReplaceAllInPlace(UString& s, UStringView from, UStringView to) {
  if (s.find(from) != UString::npos) s = ReplaceAll(s, from, to);
}

// The parts of a date text split at "/" as the string list reads delimited
// text; a text without quotes and control characters (every date after the
// clean-up) is split directly.
std::vector<UString> SplitDateParts(const UString& s) {
  if (std::any_of(s.begin(), s.end(), [](char16_t c) { return c == u'"' || c <= u' '; }))
    return SplitDelimitedText(s, u'/', u'"', false);
  std::vector<UString> parts;
  if (s.empty()) return parts;
  parts.reserve(3);  // a date's fields, and the year a reading may add
  size_t start = 0;
  for (;;) {
    size_t p = s.find(u'/', start);
    if (p == UString::npos) {
      parts.push_back(s.substr(start));
      break;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
    if (start == s.size()) {
      parts.emplace_back();
      break;
    }
  }
  return parts;
}

// The ASCII characters a text may hold while the date clean-up works on it:
// those it started with and the blank and "/" that the clean-up puts in. A
// word with another character cannot occur in it, so its search is skipped.
class MayHold {
 public:
  explicit MayHold(UStringView s) {
    for (char16_t c : s)
      if (c < 128) chars_.set(c);
    chars_.set(u' ');
    chars_.set(u'/');
  }
  bool Word(UStringView w) const {
    for (char16_t c : w)
      if (c < 128 && !chars_.test(c)) return false;
    return true;
  }

 private:
  std::bitset<128> chars_;
};

// The fields of day, month and year in each default order, as the order's
// letters place them.
struct OrderFields {
  int day = -1, month = -1, year = -1;
};

const std::vector<OrderFields>& DefaultOrderFields() {
  static const std::vector<OrderFields> fields = [] {
    std::vector<OrderFields> v;
    for (const UString& order : TDateHelper::GetDefaultDateFormats()) {
      std::vector<UString> letters = SplitDateParts(order);
      OrderFields f;
      for (size_t i = 0; i < letters.size() && i < 3; ++i) {
        if (letters[i].empty()) continue;
        const char16_t c = letters[i][0];
        if (c == u'd') f.day = static_cast<int>(i);
        if (c == u'm') f.month = static_cast<int>(i);
        if (c == u'y') f.year = static_cast<int>(i);
      }
      v.push_back(f);
    }
    return v;
  }();
  return fields;
}

int YearOfToday() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Today(), y, m, d);
  return y;
}

}  // namespace

// ---------------------------------------------------------------- state

TDateHelper::TDateHelper(const FormatSettings& settings, int todayYear) : settings_(settings) {
  for (size_t m = 0; m < 12; ++m) {
    upperShortMonths_[m] = UpperCase(settings_.ShortMonthNames[m]);
    upperLongMonths_[m] = UpperCase(settings_.LongMonthNames[m]);
  }
  todayYear_ = todayYear > 0 ? todayYear : YearOfToday();
  currentYear_ = todayYear_;
  defaultYear_ = currentYear_;
  if (StartsStr(u"Y", UpperCase(settings_.ShortDateFormat)))
    SetPreferredDateFormat(u"M/D/Y");
  else
    SetPreferredDateFormat(settings_.ShortDateFormat);
  ConsiderDotAsSeparator(true);
}

const std::vector<UString>& TDateHelper::GetDefaultDateFormats() {
  static const std::vector<UString> formats = SplitCommaText(u"m/d/y,d/m/y,y/m/d");
  return formats;
}

UString TDateHelper::GetDateFormatByIndex(int i, const std::vector<UString>* list) {
  if (i < 0) i = 0;
  const std::vector<UString>& l = list ? *list : GetDefaultDateFormats();
  return static_cast<size_t>(i) < l.size() ? l[i] : UString();
}

int TDateHelper::GetDateFormatIndex(UStringView shortDateFormat) const {
  UString s(shortDateFormat);
  if (s.empty()) s = Trim(preferred_);
  if (s.empty()) return -1;
  char16_t first = LowCase(s[0]);
  const std::vector<UString>& formats = GetDefaultDateFormats();
  for (size_t i = 0; i < formats.size(); ++i)
    if (!formats[i].empty() && formats[i][0] == first) return static_cast<int>(i);
  return -1;
}

UString TDateHelper::GetCurrentDateFormat() const { return GetDateFormatByIndex(GetDateFormatIndex(u"")); }

void TDateHelper::SetPreferredDateFormat(UStringView s) {
  UString f = GetDateFormatByIndex(GetDateFormatIndex(s));
  preferred_ = f;
  confirmed_ = f;
}

bool TDateHelper::RescanNeeded() const {
  return GetDateFormatIndex(preferred_) != GetDateFormatIndex(confirmed_);
}

void TDateHelper::SetCurrentYear(int year) {
  currentYear_ = year;
  Changed();
}

void TDateHelper::SetDefaultYearToUse(int year) {
  defaultYear_ = year > 0 ? year : currentYear_;
  Changed();
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
  // The same state again: the separators and every kept answer stand.
  if (value == dot_ && !separators_.empty()) return;
  dot_ = value;
  Changed();
  separators_.clear();
  auto add = [&](UString s) {
    for (const UString& e : separators_)
      if (e == s) return;
    separators_.push_back(std::move(s));
  };
  add(UString(1, settings_.DateSeparator));
  add(u"/");
  add(u"-");
  if (dot_) add(u".");
  add(u"'");
}

UString TDateHelper::NormalizeDateFormat(UStringView s) {
  UString out;
  for (char16_t c : s) {
    if (c == u'"') continue;
    char16_t u = UpCase(c);
    if (u == u'D' || u == u'M' || u == u'Y') {
      out.push_back(c);
    } else {
      out.push_back(u'"');
      out.push_back(c);
      out.push_back(u'"');
    }
  }
  return out;
}

// ---------------------------------------------------------------- months

namespace {

// Character pairs are marked in a 64-bit mask by a hash: a text whose mask
// lacks the bit of a word's first two characters does not hold it.
uint64_t PairBit(char16_t a, char16_t b) { return uint64_t{1} << ((a * 7u + b) & 63u); }

uint64_t PairMask(const UString& t) {
  uint64_t mask = 0;
  for (size_t i = 1; i < t.size(); ++i) mask |= PairBit(t[i - 1], t[i]);
  return mask;
}

struct LoweredPair {
  UString found, english;
  bool englishBeginsWithFound;
  uint64_t startBit;  // of the first two characters of found
};

const std::vector<LoweredPair>& LoweredPairs() {
  static const std::vector<LoweredPair> lowered = [] {
    std::vector<LoweredPair> v;
    for (const MonthPair& pair : kMonthPairs) {
      UString found = LowerCase(pair.found);
      const uint64_t bit = found.size() >= 2 ? PairBit(found[0], found[1]) : ~uint64_t{0};
      v.push_back({std::move(found), LowerCase(pair.english), StartsText(pair.found, pair.english), bit});
    }
    return v;
  }();
  return lowered;
}

// The start bits of the words by their first character (an ASCII one), and
// those of words beginning with another character.
struct StartBits {
  uint64_t byFirst[128] = {};
  uint64_t others = 0;
};

const StartBits& WordStartBits() {
  static const StartBits bits = [] {
    StartBits b;
    for (const LoweredPair& lp : LoweredPairs()) {
      if (lp.found[0] < 128)
        b.byFirst[lp.found[0]] |= lp.startBit;
      else
        b.others |= lp.startBit;
    }
    return b;
  }();
  return bits;
}

// TDateHelper::MonthToEnglish in the text's own memory.
void TranslateMonths(UString& r) {
  // The pairs are searched in a lower-cased copy kept beside the text, so the
  // text is not case-folded once per pair. Lower-casing and case folding find
  // the same places except for three characters; a text holding one of them
  // takes the folding search.
  const std::vector<LoweredPair>& lowered = LoweredPairs();
  // Every text to find begins with a letter: a text without any (a date
  // written in digits) has nothing to translate.
  const bool ascii = IsAsciiText(r);
  if (ascii && std::none_of(r.begin(), r.end(), [](char16_t c) { return IsAsciiLetter(c); })) return;
  if (ascii) {
    // The tests of the search below, on the text as it is: a text that
    // passes them for no word is left as it is, and is not copied.
    // A word passes them when the text holds its first character and its
    // first two characters' bit: the bits of the words beginning with the
    // text's characters, with those of words beginning with a character
    // beyond ASCII, meet the text's pair bits.
    const StartBits& starts = WordStartBits();
    uint64_t pairs = 0;
    uint64_t wanted = starts.others;
    char16_t previous = 0;
    for (size_t i = 0; i < r.size(); ++i) {
      const char16_t c = r[i] >= u'A' && r[i] <= u'Z' ? static_cast<char16_t>(r[i] + 32) : r[i];
      wanted |= starts.byFirst[c];
      if (i > 0) pairs |= PairBit(previous, c);
      previous = c;
    }
    if ((wanted & pairs) == 0) return;
  }
  // The three characters are beyond ASCII.
  const bool exotic = !ascii && r.find_first_of(u"\u017F\u212A\u0130") != UString::npos;
  UString low = exotic ? UString() : (ascii ? LowerCaseAscii(r) : LowerCase(r));
  // Every text to find begins with an ASCII letter; one the text lacks rules
  // its pairs out without a search.
  std::bitset<128> letters;
  for (char16_t c : low)
    if (c < 128) letters.set(c);
  uint64_t pairs = exotic ? 0 : PairMask(low);
  for (size_t i = 0; i < std::size(kMonthPairs); ++i) {
    const MonthPair& pair = kMonthPairs[i];
    const LoweredPair& lp = lowered[i];
    size_t p = 0;
    if (!exotic && lp.found[0] < 128 && !letters.test(lp.found[0])) continue;
    if (!exotic && (pairs & lp.startBit) == 0) continue;
    if (exotic) {
      int pos = PosText(pair.found, r);
      if (pos == 0) continue;
      p = static_cast<size_t>(pos - 1);
    } else {
      p = low.find(lp.found);
      if (p == UString::npos) continue;
    }
    // "Januar" and "Februar" are also the beginnings of the English names;
    // a text that already spells the English name stays as it is.
    if (lp.englishBeginsWithFound && StartsText(pair.english, UStringView(r).substr(p))) continue;
    r.replace(p, lp.found.size(), pair.english);
    if (!exotic) {
      low.replace(p, lp.found.size(), lp.english);
      for (char16_t c : lp.english) letters.set(c);
      pairs = PairMask(low);
    }
  }
}

}  // namespace

UString TDateHelper::MonthToEnglish(UStringView s) {
  UString r(s);
  TranslateMonths(r);
  return r;
}

int TDateHelper::LocateMonth(UStringView s) const {
  UString t = Trim(UpperCase(MonthToEnglish(s)));
  if (t.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    if (StartsStr(t, kEnglishShortMonths[m]) || StartsStr(t, kEnglishLongMonths[m]) ||
        StartsStr(t, upperShortMonths_[m]) || StartsStr(t, upperLongMonths_[m]))
      return m + 1;
  }
  return 0;
}

bool TDateHelper::HasMonth(UStringView s) const {
  int m = LocateMonth(s);
  return m >= 1 && m <= 12;
}

bool TDateHelper::IsMonthAbbreviation(UStringView s) {
  static const TWordMatcher months(kMonthWords, true, false);
  // Without a letter a text is no month name in any language of the table.
  if (IsAsciiText(s) && std::none_of(s.begin(), s.end(), [](char16_t c) { return IsAsciiLetter(c); }))
    return false;
  return months.Match(MonthToEnglish(s));
}

// ---------------------------------------------------------------- reading

bool TDateHelper::IsDate(UStringView s) {
  TDate d = 0;
  return ConvertDate(s, d, 0);
}

bool TDateHelper::LooksLikeDate(UStringView s) {
  TDate d = 0;
  return Convert(s, d, u"", 0, false);
}

bool TDateHelper::ConvertDate(UStringView text, TDate& aDate, int yearToUse) {
  return ConvertDate(text, aDate, GetCurrentDateFormat(), yearToUse);
}

bool TDateHelper::ConvertDate(UStringView text, TDate& aDate, UStringView dateFormat, int yearToUse) {
  return Convert(text, aDate, dateFormat, yearToUse, true);
}

namespace {

// The texts the long reading reads: UTF-16 characters, or bytes that are
// each a character U+0000-U+00FF, read where they lie.
template <class Char>
using TextOf = std::basic_string_view<Char>;
inline char16_t UnitOf(char16_t c) { return c; }
inline char16_t UnitOf(char c) { return static_cast<uint8_t>(c); }

// The first place of the n characters at s holding a or b (c), or n; a
// and b (c) are ASCII.
size_t FindEither(const char16_t* s, size_t n, char16_t a, char16_t b) { return FindEitherUnit16(s, n, a, b); }
size_t FindEither(const char* s, size_t n, char16_t a, char16_t b) {
  const char set[2] = {static_cast<char>(a), static_cast<char>(b)};
  return FindAnyOf(s, n, 0, set);
}
size_t FindOne(const char16_t* s, size_t n, char16_t c) { return FindUnit16(s, n, c); }
size_t FindOne(const char* s, size_t n, char16_t c) {
  const void* at = std::memchr(s, c, n);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - s) : n;
}

// The first place where the upper-cased word (of ASCII letters that no other
// character upper-cases to) occurs in s, ignoring ASCII case: where it occurs
// in the upper-cased text.
template <class Char>
size_t FindIgnoringAsciiCase(TextOf<Char> s, UStringView word) {
  if (word.empty() || s.size() < word.size()) return word.empty() ? 0 : UStringView::npos;
  const char16_t first = word[0];
  for (size_t i = 0; i + word.size() <= s.size(); ++i) {
    if ((UnitOf(s[i]) & ~char16_t{0x20}) != first) continue;
    size_t k = 1;
    while (k < word.size() && (UnitOf(s[i + k]) & ~char16_t{0x20}) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return UStringView::npos;
}

// How much of a date text the general reading keeps once it has cut a time
// of day after a blank or a "T" ("... 10:30 ...", with everything after it)
// and a zone in brackets after the first blank ("... (UTC+01:00) ..."). s is
// the text, upper-cased or not: these characters and words read alike in
// both, and upper-casing keeps each character in its place.
template <class Char>
size_t KeptByCuts(TextOf<Char> s) {
  // A text may be long: its first colon and first bracket are found in one
  // reading of it, a vector at a time.
  constexpr size_t npos = UStringView::npos;
  size_t colon = npos, bracket = npos;
  const size_t first = FindEither(s.data(), s.size(), u':', u'(');
  if (first < s.size()) {
    const bool isColon = s[first] == Char(':');
    const size_t after = first + 1;
    const size_t other = after + FindOne(s.data() + after, s.size() - after, isColon ? u'(' : u':');
    (isColon ? colon : bracket) = first;
    if (other < s.size()) (isColon ? bracket : colon) = other;
  }
  if (colon != npos) {
    // The last blank or "T" before the colon, at most three places before
    // it: only those places are read. With none there, a colon within the
    // first three places cuts everything.
    const size_t from = colon >= 3 ? colon - 3 : 0;
    static constexpr Char kMarks[] = {Char(' '), Char('T'), Char('t'), Char(0)};
    const size_t mark = s.substr(from, colon - from).find_last_of(kMarks);
    if (mark != npos)
      s = s.substr(0, from + mark);
    else if (colon <= 2)
      s = s.substr(0, 0);
  }
  const size_t blank = FindOne(s.data(), s.size(), u' ');
  // The first bracket of what the colon kept, if it kept it.
  if (blank < s.size() && bracket < s.size() && bracket > blank) {
    const size_t zone = FindIgnoringAsciiCase(s, u"UTC");
    if (zone != npos && zone > bracket) s = s.substr(0, blank);
  }
  return s.size();
}

template <class Char>
bool HasSignificantDigit(TextOf<Char> s) {
  return std::any_of(s.begin(), s.end(), [](Char c) { return c >= Char('1') && c <= Char('9'); });
}

// The text of s, upper-cased: 8-bit characters are widened first.
UString UpperCaseOf(UStringView s) { return UpperCase(s); }
UString UpperCaseOf(std::string_view s) {
  UString wide;
  AssignWidened(wide, s);
  return UpperCase(wide);
}

}  // namespace

bool TDateHelper::LooksLikeDate(std::string_view latin1) {
  TDate d = 0;
  if (latin1.size() > kLongestDateText) return ConvertLong(latin1, d, u"", 0, false);
  // A short text is widened on the stack.
  char16_t wide[kLongestDateText];
  WidenLatin1(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size(), wide);
  return LooksLikeDate(UStringView(wide, latin1.size()));
}

template <class Char>
bool TDateHelper::ConvertLong(std::basic_string_view<Char> text, TDate& aDate, UStringView dateFormat,
                              int yearToUse, bool confirm) {
  // No date runs this long. A text reads as one only when the time of day
  // or the zone it begins with cuts it to a date's length; what is cut off
  // is looked at only where the whole text decides: a "BALANCE" anywhere,
  // and whether it holds a date mark. Nothing else of it is copied.
  // A time cuts a text at most three places before its first colon, a
  // zone at its first blank: a text whose start holds neither keeps more
  // than a date's length, which its start alone tells.
  // Without a colon there, only the first blank can cut it to a date's
  // length, and what comes before that blank is then all it keeps: without
  // a significant digit there it is no date, whatever follows.
  const TextOf<Char> start = text.substr(0, kLongestDateText + 4);
  if (start.find(Char(':')) == TextOf<Char>::npos) {
    const size_t blank = start.substr(0, kLongestDateText + 1).find(Char(' '));
    if (blank == TextOf<Char>::npos || !HasSignificantDigit(text.substr(0, blank))) return false;
  }
  const TextOf<Char> head = text.substr(0, KeptByCuts(text));
  if (head.size() > kLongestDateText || !HasSignificantDigit(head)) return false;
  if (FindIgnoringAsciiCase(text, u"BALANCE") != UStringView::npos) return false;
  const UStringView order = dateFormat.empty() ? UStringView(preferred_) : dateFormat;
  if (yearToUse == 0) yearToUse = defaultYear_;
  const UString upper = UpperCaseOf(head);
  copiedCharacters_ += upper.size();
  UString confirmed;
  static constexpr Char kDateMarks[] = {Char('/'), Char('.'), Char('-'), Char(0)};
  const bool result = ConvertDateUncached(upper, text.find_first_of(kDateMarks) != TextOf<Char>::npos, aDate,
                                          UString(order), yearToUse, confirmed);
  if (confirm && !confirmed.empty()) confirmed_ = confirmed;
  return result;
}

bool TDateHelper::Convert(UStringView text, TDate& aDate, UStringView dateFormat, int yearToUse,
                          bool confirm) {
  // Statements repeat their dates, and the recognisers look at one cell
  // several times (the line splitter, then the column roles), so recent
  // answers are kept. An answer depends only on the text, the resolved order
  // and year and the date state, whose every change starts a new generation;
  // a kept answer repeats the confirmation it made.
  aDate = 0;
  if (text.size() > kLongestDateText) return ConvertLong(text, aDate, dateFormat, yearToUse, confirm);
  // No step before the digit test adds a digit, so a text without any digit
  // 1 to 9 is no date; most cells of a statement end here cheaply.
  if (!HasSignificantDigit(text)) return false;
  const UStringView order = dateFormat.empty() ? UStringView(preferred_) : dateFormat;
  if (yearToUse == 0) yearToUse = defaultYear_;
  // Texts of digits and date marks (most dates and amounts) are read
  // directly, which costs less than looking up a kept answer.
  // A statement sorted by date gives the same date row after row: the last
  // reading is kept with everything it depends on.
  {
    const UString* confirmedOrder = nullptr;
    int numeric;
    NumericReading& last = lastNumeric_;
    if (last.generation == generation_ && last.year == yearToUse && last.text == text && last.order == order) {
      numeric = last.numeric;
      aDate = last.date;
      confirmedOrder = last.confirmed;
    } else {
      numeric = ReadNumericText(text, aDate, order, yearToUse, confirmedOrder);
      if (text.size() <= kNumericTextKept) {
        last.text.assign(text);
        last.order.assign(order);
        last.year = yearToUse;
        last.generation = generation_;
        last.numeric = numeric;
        last.date = aDate;
        last.confirmed = confirmedOrder;
      }
    }
    if (numeric >= 0) {
      if (confirm && confirmedOrder) confirmed_ = *confirmedOrder;
      return numeric == 1;
    }
  }
  // The reading starts from the upper-cased text, which is therefore also the
  // key: a cell and its upper-cased form share one answer. A text without
  // lower-case letters is its own upper-cased form.
  UString upperCopy;
  UStringView upper = text;
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return (c >= u'a' && c <= u'z') || c >= 0x80; })) {
    upperCopy = UpperCase(text);
    upper = upperCopy;
    copiedCharacters_ += upperCopy.size();
  }
  const UString format(order);
  // The answers start in a small table, which grows once texts keep
  // missing it: most statements convert only a few texts this way, and a
  // scan runs several date helpers.
  if (cache_.empty() || (cacheMisses_ > 2 * cache_.size() && cache_.size() < kLargestCache)) {
    std::vector<CacheEntry>(cache_.empty() ? kFirstCache : std::min(kLargestCache, cache_.size() * 4)).swap(cache_);
    cacheMisses_ = 0;
  }
  // Keyed, so that a statement cannot make its cells all meet in one slot.
  const size_t slot = TKeyedHasher().Add(upper).Add(UStringView(format)).Add(yearToUse).Finish() % cache_.size();
  CacheEntry& e = cache_[slot];
  if (e.valid && e.generation == generation_ && e.year == yearToUse && e.text == upper &&
      e.format == format) {
    aDate = e.date;
    if (confirm && !e.confirmed.empty()) confirmed_ = e.confirmed;
    return e.result;
  }
  ++cacheMisses_;
  UString confirmed;
  bool result = ConvertDateUncached(upper, upper.find_first_of(u"/.-") != UStringView::npos, aDate, format,
                                    yearToUse, confirmed);
  if (confirm && !confirmed.empty()) confirmed_ = confirmed;
  if (upper.size() <= 64) {
    e.text.assign(upper);
    e.format = format;
    e.year = yearToUse;
    e.generation = generation_;
    e.valid = true;
    e.result = result;
    e.date = aDate;
    e.confirmed = std::move(confirmed);
  }
  return result;
}

int TDateHelper::ReadNumericText(UStringView text, TDate& aDate, UStringView format, int yearToUse,
                                 const UString*& confirmed) const {
  // A digit separator would make digits marks; such settings take the
  // general reading.
  if (IsAsciiDigit(settings_.DateSeparator)) return -1;
  bool hasDot = false;
  size_t marks = 0;
  for (char16_t c : text) {
    if (IsAsciiDigit(c)) continue;
    if (c != u'/' && c != u'-' && c != u',' && c != u'.') return -1;
    hasDot = hasDot || c == u'.';
    ++marks;
  }
  // The general reading turns every mark into "/" ("-" and "," always, "."
  // while dots separate date fields) and finds nothing else to clean up: it
  // reads no blank, letter, quote or sign here.
  if (hasDot && !dot_) return 0;
  auto isMark = [](char16_t c) { return !IsAsciiDigit(c); };
  // The fields between the marks, as SplitDateParts gives them: views of
  // the text, whose digits they are. The text with its marks as "/" is an
  // integer (what N reads of it below) only without marks.
  UStringView parts[3];
  // Each field read as an integer once, as TryStrToInt reads it.
  int32_t number[3] = {0, 0, 0};
  bool integer[3] = {false, false, false};
  auto read = [&](size_t i) { integer[i] = TryStrToInt(parts[i], number[i]); };
  size_t count = 0;
  int whole = 0;  // N of the text as the general reading ends with it
  if (marks == 0 && text.size() == 8 && N(text.substr(0, 4), -1) > 1900) {
    // Eight digits beginning with a year after 1900 are y/m/d.
    parts[0] = text.substr(0, 4), parts[1] = text.substr(4, 2), parts[2] = text.substr(6, 2);
    for (size_t i = 0; i < 3; ++i) read(i);
    count = 3;
  } else {
    if (marks == 0) whole = N(text, 0);
    for (size_t start = 0;;) {
      size_t p = start;
      while (p < text.size() && !isMark(text[p])) ++p;
      if (count < 3) {
        // Up to nine digits make an integer of their own.
        parts[count] = text.substr(start, p - start);
        if (parts[count].size() <= 9) {
          integer[count] = !parts[count].empty();
          for (char16_t c : parts[count]) number[count] = number[count] * 10 + (c - u'0');
        } else {
          read(count);
        }
      }
      ++count;
      if (p == text.size()) break;
      start = p + 1;
    }
  }
  UString year;
  if (count == 2) {
    if (yearToUse <= 0) return 0;
    year = IntToStr(yearToUse);
    parts[2] = year;
    read(2);
    count = 3;
  }
  char16_t marked[8];
  if (count != 3) {
    // Fixed widths of the text with its marks as "/".
    if (text.size() != 6 && text.size() != 8) return 0;
    for (size_t i = 0; i < text.size(); ++i) marked[i] = isMark(text[i]) ? u'/' : text[i];
    const UStringView m(marked, text.size());
    parts[0] = m.substr(0, 2), parts[1] = m.substr(2, 2), parts[2] = m.substr(4, text.size() == 6 ? 2 : 4);
    for (size_t i = 0; i < 3; ++i) read(i);
  }

  const UString* found = nullptr;
  const bool result = ReadOrderedFields(parts, number, integer, format, whole,
                                        text.find_first_of(u"/.-") != UStringView::npos, aDate, found);
  if (found) confirmed = found;
  return result ? 1 : 0;
}

bool TDateHelper::ReadOrderedFields(const UStringView parts[3], const int32_t number[3], const bool integer[3],
                                    UStringView format, int whole, bool separated, TDate& aDate,
                                    const UString*& confirmed) const {
  auto n = [&](int field, int fallback) { return integer[field] ? number[field] : fallback; };
  const std::vector<UString>& formats = GetDefaultDateFormats();
  int start = 0;
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i] == format || SameText(formats[i], format)) {
      start = static_cast<int>(i);
      break;
    }
  const std::vector<OrderFields>& fields = DefaultOrderFields();
  const int count = static_cast<int>(formats.size());
  bool result = false;
  for (int k = 0; k < count && !result; ++k) {
    const size_t at = static_cast<size_t>((start + k) % count);
    const int di = fields[at].day, mi = fields[at].month, yi = fields[at].year;
    if (di < 0 || mi < 0 || yi < 0) continue;
    const UStringView dayText = parts[di];
    if (dayText.size() > 2) continue;
    const int day = n(di, 0);
    if (day <= 0) continue;
    const UStringView yearText = parts[yi];
    if (yearText.empty() || yearText.size() > 4) continue;
    const int y0 = n(yi, -1);
    if (y0 >= 9999 || y0 < 0) continue;
    if (y0 <= 1901) {
      if (y0 < 70 ? !(2000 + y0 < currentYear_ + 30) : !(1900 + y0 < currentYear_ + 30)) continue;
    }
    int y = y0;
    if (y0 < 50)
      y = 2000 + y0;
    else if (y0 < 100)
      y = 1900 + y0;
    const UStringView monthText = parts[mi];
    if (monthText.empty()) continue;
    bool monthByName = false;
    int32_t month = number[mi];
    if (!integer[mi]) {
      month = LocateMonth(monthText);
      monthByName = true;
    }
    if (month <= 0) continue;
    TDateTime value = 0;
    if (TryEncodeDate(y, month, day, value)) {
      aDate = value;
      result = true;
    } else if (day == 29 && month == 2) {
      result = true;  // 29 February of a year without it: a date without a value
    } else {
      continue;
    }
    if (day >= 13 && day <= 31 && whole == 0 && !monthByName) {
      const bool a = separated || (y0 > 2000 && y0 < todayYear_ + 100);
      const bool b = y0 > 2000 || ((todayYear_ % 100) - 5 < y0 && y0 <= todayYear_ % 100);
      if (a && b) confirmed = &formats[at];
    }
  }
  if (aDate > 0) aDate = std::floor(aDate) + 780.0 / 1440.0;
  return result;
}

bool TDateHelper::ConvertDateUncached(UStringView upper, bool separated, TDate& aDate, const UString& format,
                                      int yearToUse, UString& confirmed) const {
  using namespace std::string_view_literals;  // the words' lengths known when compiling
  aDate = 0;
  if (upper.find(u"BALANCE"sv) != UStringView::npos) return false;
  // A time of day after a blank or a "T" is cut, with everything after it,
  // then a zone in brackets such as "(UTC+01:00)"; only what they keep is
  // copied.
  UString s(upper.substr(0, KeptByCuts(upper)));
  copiedCharacters_ += s.size();
  // Until the month names are translated, the clean-up only deletes, and
  // puts in blanks and "/".
  const MayHold may(s);
  for (int d = 0; d < 7; ++d) {
    if (may.Word(kEnglishLongDays[d])) DeleteFirstUpper(s, kEnglishLongDays[d]);
    if (may.Word(kEnglishShortDays[d])) DeleteFirstUpper(s, kEnglishShortDays[d]);
  }
  TrimInPlace(s);
  // hh:mm:ss
  {
    int c = At(s, u':');
    if (c > 0 && Pos(u":", CopyFrom(s, c + 1)) == 3 && N(Copy(s, c - 2, 2), -1) >= 0 &&
        N(Copy(s, c + 1, 2), -1) >= 0 && N(Copy(s, c + 4, 2), -1) >= 0)
      s = Copy(s, 1, c - 3) + u" " + CopyFrom(s, c + 6);
  }
  for (const UStringView zone : kTimeZones)
    if (may.Word(zone)) ReplaceFirstInPlace(s, zone, u" "sv);

  DeleteAllChars(s, u'#');
  ReplaceFirstInPlace(s, u" - "sv, u"/"sv);
  ReplaceFirstInPlace(s, u"-"sv, u"/"sv);
  ReplaceFirstInPlace(s, u"/ "sv, u"/"sv);
  if (may.Word(u"ST"sv)) DeleteFirst(s, u"ST"sv);
  if (may.Word(u"DE C"sv)) ReplaceAllInPlace(s, u"DE C"sv, u"DEC"sv);
  if (may.Word(u"DE "sv)) DeleteFirst(s, u"DE "sv);
  if (may.Word(u"ND"sv)) DeleteFirst(s, u"ND"sv);
  if (may.Word(u"RD"sv)) DeleteFirstUpper(s, u"RD"sv);
  if (may.Word(u"TH"sv)) {
    DeleteFirst(s, u"THURSDAY"sv);
    DeleteFirst(s, u"THUR"sv);
    DeleteFirst(s, u"THU"sv);
    DeleteFirst(s, u"TH"sv);
  }
  ReplaceFirstInPlace(s, u"' "sv, u"/"sv);
  ReplaceFirstInPlace(s, u"'"sv, u"/"sv);
  ReplaceFirstInPlace(s, u"'"sv, u"/"sv);
  DeleteAllChars(s, u'\u00C2');
  DeleteAllChars(s, u'\u00A0');
  DeleteAllChars(s, u'*');
  ReplaceAllInPlace(s, u", "sv, u","sv);

  const bool noSlashOrComma = [&] { return At(s, u'/') == 0 && At(s, u',') == 0; }();
  // Dots between the fields, as in "JAN.5.2024" or "3.14.24".
  {
    int p = At(s, u'.');
    if (p > 1 && noSlashOrComma) {
      UString w = Copy(s, 1, p - 1);
      if (IsMonthAbbreviation(w) || (N(w, 99) < 13 && dot_)) {
        if (N(Trim(CopyFrom(s, p + 2)), 0) < 32) ReplaceAllChars(s, u'.', u'/');
      }
    }
  }
  // Blanks between the fields.
  {
    int p = At(s, u' ');
    if (p > 1 && At(s, u'/') == 0 && At(s, u',') == 0) {
      // The month-name tests are the costly ones, so they come last; every
      // test here is free of side effects.
      UString r = CopyFrom(s, p + 1);
      int q = At(r, u' ');
      if ((q > 1 || N(Copy(s, 1, p - 1), 99) < 32) && (N(r, 99) < 13 || IsMonthAbbreviation(r)))
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  {
    int p = At(s, u' ');
    if (p > 1) {
      UString w = Copy(s, 1, p - 1);
      UString r = CopyFrom(s, p + 1);
      int q = At(r, u' ');
      if (q > 0 && N(CopyFrom(r, q + 1), 0) > 0 && (N(w, 99) < 13 || IsMonthAbbreviation(w)))
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  {
    int p = At(s, u' ');
    if (p > 1) {
      UString w = Copy(s, 1, p - 1);
      UString r = CopyFrom(s, p + 1);
      if ((N(r, 99) < 32 && (N(w, 99) < 13 || IsMonthAbbreviation(w))) ||
          (N(w, 99) < 32 && (N(r, 99) < 13 || IsMonthAbbreviation(r))))
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  DeleteAllChars(s, u' ');
  // "MAR/MAR 14" style repetitions.
  {
    int p = At(s, u'/');
    if (p > 4 && p <= 7 && Copy(s, 1, 3) == Copy(s, p + 1, 3) && IsMonthAbbreviation(Copy(s, 1, 3)))
      s = Copy(s, 1, p - 1);
  }
  // A currency sign before the first significant digit makes it an amount.
  {
    bool digit = false;
    for (char16_t c : s) {
      if (c >= u'1' && c <= u'9') {
        digit = true;
        break;
      }
      if (c == u'$' || c == u'+' || c == u'\u0080' || c == u'\u00A3' || c == u'\u00A4' ||
          c == u'\u00A5')
        return false;
    }
    if (!digit) return false;
  }
  if (StartsStr(u"BALANCE"sv, s)) return false;
  TranslateMonths(s);
  // Letters and digits apart: "MAR14" is "MAR/14".
  {
    auto cls = [](char16_t c) {
      if (IsAsciiDigit(c)) return 1;
      if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 0;
      return 2;
    };
    auto apart = [&](size_t i) {
      const int a = cls(s[i - 1]), b = cls(s[i]);
      return (b == 1 && a == 2) || (b == 2 && a == 1);
    };
    size_t first = 1;
    while (first < s.size() && !apart(first)) ++first;
    if (first < s.size()) {
      UString out;
      out.reserve(s.size() + 4);
      int prev = -1;
      for (char16_t c : s) {
        int k = cls(c);
        if ((k == 1 && prev == 2) || (k == 2 && prev == 1)) out.push_back(u'/');
        out.push_back(c);
        prev = k;
      }
      s = std::move(out);
    }
  }
  if (At(s, u'.') > 0 && !dot_) return false;
  ReplaceAllInPlace(s, u", "sv, u"/"sv);
  ReplaceAllChars(s, u',', u'/');
  for (const UString& sep : GetDateSeparators())
    if (sep != u"/") ReplaceAllInPlace(s, sep, u"/"sv);
  if (At(s, u'/') == 0 && s.size() == 8 && N(UStringView(s).substr(0, 4), -1) > 1900)
    s = Copy(s, 1, 4) + u"/" + Copy(s, 5, 2) + u"/" + Copy(s, 7, 2);

  std::vector<UString> parts = SplitDateParts(s);
  if (parts.size() == 2) {
    if (yearToUse > 0)
      parts.push_back(IntToStr(yearToUse));
    else
      return false;
  }
  if (parts.size() != 3) {
    if (s.size() == 6)
      parts = {Copy(s, 1, 2), Copy(s, 3, 2), Copy(s, 5, 2)};
    else if (s.size() == 8)
      parts = {Copy(s, 1, 2), Copy(s, 3, 2), Copy(s, 5, 4)};
    else
      return false;
  }

  // The fields trimmed and each read as an integer once, as TryStrToInt
  // reads it.
  UStringView fieldTexts[3];
  int32_t number[3] = {0, 0, 0};
  bool integer[3] = {false, false, false};
  for (size_t i = 0; i < 3; ++i) {
    fieldTexts[i] = TrimToView(parts[i]);
    integer[i] = TryStrToInt(fieldTexts[i], number[i]);
  }
  const UString* found = nullptr;
  const bool result = ReadOrderedFields(fieldTexts, number, integer, format, N(s, 0), separated, aDate, found);
  if (found) confirmed = *found;
  return result;
}

// ---------------------------------------------------------------- searching

bool TDateHelper::FindDate(UStringView text, TDate& d1) {
  UString s(text);
  for (;;) {
    int p = Pos(u" ", s);
    if (p == 0) return ConvertDate(s, d1, -1);
    UString w = Copy(s, 1, p - 1);
    if ((!w.empty() && IsAsciiDigit(w[0])) ||
        TMatchHelper::Match(w, kFindDateMonthWords, false, true))
      return ConvertDate(s, d1, -1);
    s = CopyFrom(s, p + 1);
  }
}

bool TDateHelper::FindDateRange(UStringView text, TDate& d1, TDate& d2) {
  UString s = UpperCase(text);
  int from = Pos(u"FROM", s);
  if (from > 0) s = Trim(CopyFrom(s, from + 4));
  d1 = 0;
  d2 = 0;
  auto either = [&](int p, int skip) {
    FindDate(Copy(s, 1, p - 1), d1);
    FindDate(CopyFrom(s, p + skip), d2);
    if (d1 > 0 || d2 > 0) {
      if (d1 == 0) d1 = d2;
      if (d2 == 0) d2 = d1;
      return true;
    }
    return false;
  };
  int p = Pos(u"TO", s);
  if (p > 1) return either(p, 3);
  const std::pair<const char16_t*, int> keys[] = {{u"THROUGH", 8}, {u"THRU", 5}, {u"-", 1}};
  for (const auto& [key, skip] : keys) {
    p = Pos(key, s);
    if (p > 1) {
      FindDate(Copy(s, 1, p - 1), d1);
      FindDate(CopyFrom(s, p + skip), d2);
      return d1 > 0 && d2 > 0;
    }
  }
  p = Pos(u"AU", s);
  if (p > 1) return either(p, 3);
  return false;
}

bool TDateHelper::TwoDatesTogether(UStringView s, UString& d1, UString& d2) {
  std::vector<UString> parts = SplitDelimitedText(s, u' ', u'"', false);
  if (parts.size() != 4) return false;
  int32_t a = 0, b = 0;
  if (!TryStrToInt(parts[0], a) || a <= 0 || !TryStrToInt(parts[2], b) || b <= 0) return false;
  UString first = parts[0] + u" " + parts[1];
  UString second = parts[2] + u" " + parts[3];
  if (!IsDate(first) || !IsDate(second)) return false;
  d1 = first;
  d2 = second;
  return true;
}

}  // namespace kestrow
