#include "parsing/DateHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <unicode/uchar.h>


#include "parsing/MatchHelper.h"
#include "parsing/TextLists.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/AsciiCase.h"
#include "platform/CharScan.h"
#include "platform/KeyedHash.h"
#include "platform/KeywordAutomaton.h"
#include "platform/Latin1.h"
#include "platform/UnitCount.h"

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

void ReplaceAllChars(UString& s, char16_t from, char16_t to) {
  for (char16_t& c : s)
    if (c == from) c = to;
}

// Copy and CopyFrom of s (a 1-based index, clamped as they clamp it) as
// views of s.
UStringView Part(UStringView s, int index, int count) {
  if (count <= 0) return {};
  if (index < 1) index = 1;
  if (index > Length(s)) return {};
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}
UStringView PartFrom(UStringView s, int index) { return Part(s, index, Length(s)); }

// Pos of one character: its 1-based position in s, 0 when absent.
int At(UStringView s, char16_t c) {
  const size_t p = FindUnit16(s.data(), s.size(), c);
  return p == s.size() ? 0 : static_cast<int>(p) + 1;
}

// Deletes every what, answering whether there was one. The characters
// deleted are few in a date text and its stretches between them long: each
// stretch is found a vector at a time and moved down whole.
bool DeleteAllChars(UString& s, char16_t what) {
  const size_t n = s.size();
  size_t w = FindUnit16(s.data(), n, what);
  if (w == n) return false;
  char16_t* t = s.data();
  for (size_t from = w + 1; from < n;) {
    const size_t to = from + FindUnit16(t + from, n - from, what);
    std::memmove(t + w, t + from, (to - from) * sizeof(char16_t));
    w += to - from;
    from = to + 1;
  }
  s.resize(w);
  return true;
}

// The first place of a text in s, from its first unit's places.
size_t FindText(UStringView s, UStringView what) {
  for (size_t at = 0; at + what.size() <= s.size(); ++at) {
    at += FindUnit16(s.data() + at, s.size() - at, what[0]);
    if (at + what.size() > s.size()) break;
    if (s.substr(at, what.size()) == what) return at;
  }
  return UStringView::npos;
}

// s = ReplaceAll(s, from, to), copying only when from occurs.
void ReplaceAllInPlace(UString& s, UStringView from, UStringView to) {
  if (FindText(s, from) != UStringView::npos) s = ReplaceAll(s, from, to);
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

// The words the clean-up of a date text deletes or replaces, by number:
// the long and short day names, the time zones, then the marks and word
// pieces in the order the clean-up takes them.
enum : size_t {
  kLongDay = 0,
  kShortDay = kLongDay + 7,
  kZone = kShortDay + 7,
  kBlankDashBlank = kZone + std::size(kTimeZones),
  kDash,
  kSlashBlank,
  kST,
  kDEBlankC,
  kDEBlank,
  kND,
  kRD,
  kTHURSDAY,
  kTHUR,
  kTHU,
  kTH,
  kQuoteBlank,
  kQuote,
  kCleanupWords
};

UStringView CleanupWord(size_t k) {
  static constexpr UStringView kMarks[] = {u" - ", u"-", u"/ ", u"ST", u"DE C", u"DE ", u"ND", u"RD",
                                           u"THURSDAY", u"THUR", u"THU", u"TH", u"' ", u"'"};
  static_assert(std::size(kMarks) == kCleanupWords - kBlankDashBlank);
  if (k < kShortDay) return kEnglishLongDays[k - kLongDay];
  if (k < kZone) return kEnglishShortDays[k - kShortDay];
  if (k < kBlankDashBlank) return kTimeZones[k - kZone];
  return kMarks[k - kBlankDashBlank];
}

// Which of the clean-up's words a date text (upper-cased) may hold: the
// words a walk of it through their keyword automaton found, with those a
// walk found around each change since (a change makes a word only where
// it joins the text, within a word's length of it). Words the changes took
// out stay counted: a word not counted is one the text does not hold.
class TCleanupWords {
 public:
  // What the clean-up reads of a text before it changes it.
  struct TStart {
    UString upper;  // the text upper-cased
    // How many of its units are marks that part a date's fields, and
    // whether it holds a colon, or a quote or a control character (which a
    // text is split differently with).
    size_t marks = 0;
    bool colon = false;
    bool plain = true;
  };
  // Walks text, and gives it upper-cased into start with what is read of
  // it; marks are the units counted as marks (at most kMostCountedUnits).
  TCleanupWords(UStringView text, const std::vector<char16_t>& marks, TStart& start)
      : held_(FindKeywords(Automaton(), text.data(), text.size())) {
    const char16_t* t = text.data();
    const size_t n = text.size();
    if (FindInRange(t, n, 0, 0x80, 0xFFFF) == n) {
      start.upper.assign(text);
      UpperAsciiInPlace(start.upper.data(), n);
    } else {
      start.upper = UpperCase(text);
    }
    size_t counts[kMostCountedUnits] = {};
    const char16_t sought[] = {u':', u'"'};
    const uint32_t found = CountAndFindUnits(t, n, marks.data(), marks.size(), counts, sought, 2);
    for (size_t k = 0; k < marks.size(); ++k) start.marks += counts[k];
    start.colon = (found & 1) != 0;
    start.plain = (found & 2) == 0 && FindInRange(t, n, 0, 0, u' ' - 1) == n;
  }
  bool May(size_t k) const { return held_.Has(k); }
  // s changed at [at, at + inserted).
  void Changed(const UString& s, size_t at, size_t inserted) {
    const size_t reach = Automaton().Longest() - 1;
    Walk(s, at > reach ? at - reach : 0, std::min(s.size(), at + inserted + reach));
  }
  void ChangedAll(const UString& s) { held_ = FindKeywords(Automaton(), s.data(), s.size()); }

 private:
  // The words over a text upper-cased a unit at a time as UpperCase maps it
  // (no word holds a surrogate): the text and its upper case lead through
  // the same rows.
  static const TKeywordAutomaton& Automaton() {
    static_assert(kCleanupWords <= TKeywordAutomaton::kMaxTags);
    static const TKeywordAutomaton automaton = [] {
      std::vector<UString> words;
      std::vector<uint8_t> tags;
      for (size_t k = 0; k < kCleanupWords; ++k) {
        words.emplace_back(CleanupWord(k));
        tags.push_back(static_cast<uint8_t>(k));
      }
      return TKeywordAutomaton(words, tags, [upper = UpperCaseUnits()](char16_t c) -> int32_t { return upper[c]; });
    }();
    return automaton;
  }
  void Walk(const UString& s, size_t from, size_t to) {
    const TKeywordAutomaton& a = Automaton();
    TKeywordWalk(a).Along(s.data(), from, to, [&](TKeywordAutomaton::Row row, size_t) {
      if (a.Reports(row)) held_.Add(a.Holds(row));
    });
  }
  TKeywordSet held_;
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

// Whether s holds a significant digit before any currency sign: a text
// whose first significant digit follows a currency sign is an amount, and
// one without a significant digit no date.
bool SignificantDigitFirst(UStringView s) {
  for (char16_t c : s) {
    if (c >= u'1' && c <= u'9') return true;
    if (c == u'$' || c == u'+' || c == u'\u0080' || c == u'\u00A3' || c == u'\u00A4' || c == u'\u00A5')
      return false;
  }
  return false;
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
  // The marks that part a date's fields for the clean-up: "/", ",", "-",
  // "'", the dot while dots part fields, and the date separator when
  // nothing of the clean-up takes it out (a letter, a digit, a blank, a
  // control character, "#", "*", "+", ":" or a character beyond ASCII may
  // be taken out).
  dateMarks_ = {u'/', u',', u'-', u'\''};
  if (dot_) dateMarks_.push_back(u'.');
  const char16_t separator = settings_.DateSeparator;
  if (separator > u' ' && separator < 128 && !IsAsciiLetter(separator) && !IsAsciiDigit(separator) &&
      UStringView(u"#*+:\"").find(separator) == UStringView::npos &&
      std::find(dateMarks_.begin(), dateMarks_.end(), separator) == dateMarks_.end())
    dateMarks_.push_back(separator);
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

constexpr size_t kPairs = std::size(kMonthPairs);

// The words of the month pairs as one keyword automaton, word k being pair
// k's, over a text folded a unit at a time. A text is searched as the
// pairs' words are found in it lower-cased, unless it holds one of the
// three characters that lower-casing and case folding tell apart (the long
// s, the Kelvin sign and the capital I with a dot, all beyond ASCII): such
// a text is searched as PosText searches it, case-folded. Either maps the
// units of the words one by one, and a surrogate pair, which no word holds,
// onto units of no word.
struct TMonthWords {
  TMonthWords(bool folding)
      : automaton(Words(folding), Tags(), [folding](char16_t c) -> int32_t { return folding ? FoldUnit(c) : LowCase(c); }) {
    for (size_t k = 0; k < kPairs; ++k) {
      lengths[k] = std::char_traits<char16_t>::length(kMonthPairs[k].found);
      englishBeginsWithFound[k] = StartsText(kMonthPairs[k].found, kMonthPairs[k].english);
    }
  }
  static char16_t FoldUnit(char16_t c) {
    const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
  }
  // Each made when a text first needs it.
  static const TMonthWords& Lowered() {
    static const TMonthWords words(false);
    return words;
  }
  static const TMonthWords& Folded() {
    static const TMonthWords words(true);
    return words;
  }
  static std::vector<UString> Words(bool folding) {
    std::vector<UString> words;
    for (const MonthPair& pair : kMonthPairs) {
      UString w = pair.found;
      for (char16_t& c : w) c = folding ? FoldUnit(c) : LowCase(c);
      words.push_back(std::move(w));
    }
    return words;
  }
  static std::vector<uint8_t> Tags() {
    std::vector<uint8_t> tags(kPairs);
    for (size_t k = 0; k < kPairs; ++k) tags[k] = static_cast<uint8_t>(k);
    return tags;
  }
  static_assert(kPairs <= TKeywordAutomaton::kMaxTags);

  // The first place of every pair's word in r, npos for none, in one walk.
  void FirstPlaces(UStringView r, size_t (&first)[kPairs]) const {
    std::fill(std::begin(first), std::end(first), UStringView::npos);
    TKeywordSet met;
    TKeywordWalk(automaton).Along(r.data(), 0, r.size(), [&](TKeywordAutomaton::Row row, size_t i) {
      if (!automaton.Reports(row)) [[likely]]
        return;
      const TKeywordSet& held = automaton.Holds(row);
      for (size_t w = 0; w < 2; ++w)
        for (uint64_t bits = held.bits[w] & ~met.bits[w]; bits != 0; bits &= bits - 1) {
          const size_t k = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          first[k] = i + 1 - lengths[k];
          met.Set(k);
        }
    });
  }

  TKeywordAutomaton automaton;
  size_t lengths[kPairs] = {};
  // "Januar" and "Februar" are also the beginnings of the English names.
  bool englishBeginsWithFound[kPairs] = {};
};

// TDateHelper::MonthToEnglish in the text's own memory: each pair in turn
// has the first place of its word replaced by the English name, unless the
// text spells the English name there already. A walk finds the first place
// of every word at once; after a replacement the text is walked again for
// the pairs after it. A text holding none of the words is walked once.
void TranslateMonths(UString& r) {
  const bool exotic = !IsAsciiText(r) && r.find_first_of(u"\u017F\u212A\u0130") != UString::npos;
  const TMonthWords& words = exotic ? TMonthWords::Folded() : TMonthWords::Lowered();
  size_t first[kPairs];
  for (size_t k = 0; k < kPairs;) {
    words.FirstPlaces(r, first);
    for (; k < kPairs; ++k) {
      const size_t p = first[k];
      if (p == UStringView::npos) continue;
      const MonthPair& pair = kMonthPairs[k];
      if (words.englishBeginsWithFound[k] && StartsText(pair.english, UStringView(r).substr(p))) continue;
      r.replace(p, words.lengths[k], pair.english);
      ++k;
      break;
    }
  }
}


// How the reading tells the characters of a date's fields apart: 1 a
// digit, 0 a blank, ",", "-", "." or "/", 2 anything else (a letter, as a
// rule). It parts fields where a 1 meets a 2 ("MAR14" is "MAR/14").
inline int FieldClass(char16_t c) {
  if (IsAsciiDigit(c)) return 1;
  if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 0;
  return 2;
}
inline bool PartedBetween(int a, int b) { return (a == 1 && b == 2) || (a == 2 && b == 1); }

// How many "/" the general reading's last steps make in s (cleaned up, with
// no blank left) at least: one for each place where it parts fields, and
// one for each mark it turns into "/" ("/", ",", "-", "'" and the dot,
// which it either turns or rejects). Translating month names, between,
// changes letters into letters, and so neither.
size_t FieldMarksToCome(UStringView s) {
  size_t marks = 0;
  int before = 0;
  for (const char16_t c : s) {
    const int now = FieldClass(c);
    if (c == u'/' || c == u',' || c == u'-' || c == u'\'' || c == u'.') ++marks;
    if (PartedBetween(before, now)) ++marks;
    before = now;
  }
  return marks;
}

// How many units translating month names takes out of a text at most: each
// pair's word is replaced once at most.
size_t MostShortenedByMonths() {
  static const size_t most = [] {
    size_t n = 0;
    for (const MonthPair& pair : kMonthPairs) {
      const size_t found = std::char_traits<char16_t>::length(pair.found);
      const size_t english = std::char_traits<char16_t>::length(pair.english);
      n += found > english ? found - english : 0;
    }
    return n;
  }();
  return most;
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
  // A month's abbreviation normalises to three letters. Letters and digits
  // all stay in the normalised text, and translating the month names takes
  // out MostShortenedByMonths of them at most: a text of more is none, and
  // is read only that far.
  size_t kept = 0;
  for (const char16_t c : s)
    if ((IsAsciiLetter(c) || IsAsciiDigit(c)) && ++kept > 3 + MostShortenedByMonths()) return false;
  return months.Match(MonthToEnglish(s));
}

// ---------------------------------------------------------------- reading

namespace {

// A date of digits parted by dots may end with a dot of its own
// ("2025.03.13.", "14.03."), as Hungarian and German write it: the dot
// closes the last field and is taken off.
UStringView WithoutClosingDot(UStringView s) {
  if (s.size() < 4 || s.back() != u'.' || !IsAsciiDigit(s[s.size() - 2])) return s;
  const UStringView body = s.substr(0, s.size() - 1);
  size_t dots = 0;
  for (char16_t c : body) {
    if (c == u'.')
      ++dots;
    else if (!IsAsciiDigit(c))
      return s;
  }
  return dots == 1 || dots == 2 ? body : s;
}

}  // namespace

bool TDateHelper::IsDate(UStringView s) {
  TDate d = 0;
  return ConvertDate(s, d, 0);
}

bool TDateHelper::LooksLikeDate(UStringView s) {
  TDate d = 0;
  return Convert(s, d, u"", 0, false);
}

bool TDateHelper::LooksLikeDate(UStringView s, TDate& date, UStringView order) {
  return Convert(s, date, order, 0, false);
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
    // The places of the first letter in either case, found a stretch at a
    // time.
    i += FindEither(s.data() + i, s.size() - i, first, static_cast<char16_t>(first | 0x20));
    if (i + word.size() > s.size()) break;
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

}  // namespace

size_t TDateHelper::DatePartLength(UStringView s) { return KeptByCuts(s); }
size_t TDateHelper::DatePartLength(std::string_view latin1) { return KeptByCuts(latin1); }

namespace {

template <class Char>
bool HasSignificantDigit(TextOf<Char> s) {
  return std::any_of(s.begin(), s.end(), [](Char c) { return c >= Char('1') && c <= Char('9'); });
}

// The characters of s as UTF-16: 8-bit ones are widened into room, which
// holds s.size() characters.
UStringView WideOf(UStringView s, char16_t*) { return s; }
UStringView WideOf(std::string_view s, char16_t* room) {
  WidenLatin1(reinterpret_cast<const uint8_t*>(s.data()), s.size(), room);
  return UStringView(room, s.size());
}

}  // namespace

bool TDateHelper::LooksLikeDate(std::string_view latin1) {
  TDate d = 0;
  if (latin1.size() > kLongestDateText) return ConvertLong(latin1, d, u"", 0, false);
  // A short text is widened on the stack.
  char16_t wide[kLongestDateText];
  return LooksLikeDate(WideOf(latin1, wide));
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
  // What the cuts keep is no longer than a date: 8-bit characters are
  // widened on the stack.
  char16_t room[kLongestDateText];
  UString confirmed;
  static constexpr Char kDateMarks[] = {Char('/'), Char('.'), Char('-'), Char(0)};
  const bool separated = text.find_first_of(kDateMarks) != TextOf<Char>::npos;
  const bool result =
      ConvertDateUncached(WideOf(head, room), separated, aDate, UString(order), yearToUse, confirmed);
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
  if (dot_) text = WithoutClosingDot(text);
  if (text.size() > kLongestDateText) return ConvertLong(text, aDate, dateFormat, yearToUse, confirm);
  // No step before the digit test adds a digit, so a text without any digit
  // 1 to 9 is no date; most cells of a statement end here cheaply.
  if (!HasSignificantDigit(text)) return false;
  // A day and month closed by a dot, as German writes them ("14.03."), is
  // the day and month.
  if (const UStringView t = TrimToView(text); t.size() > 1 && t.back() == u'.' && IsDottedDayMonth(t))
    text = t.substr(0, t.size() - 1);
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
  // The statement's own order is read where it lies; another is copied
  // once, as the reading and the kept answers hold it as a string.
  UString asked;
  const UString& format = dateFormat.empty() ? preferred_ : (asked.assign(order), asked);
  // Only texts of a few dozen units are kept: a longer one is read without a
  // look at the kept answers.
  if (text.size() > kKeptText) {
    UString confirmed;
    const bool result = ConvertDateUncached(text, text.find_first_of(u"/.-") != UStringView::npos, aDate, format,
                                            yearToUse, confirmed);
    if (confirm && !confirmed.empty()) confirmed_ = confirmed;
    return result;
  }
  // The reading works on the upper-cased text, which is therefore also the
  // key: a cell and its upper-cased form share one answer. A text without
  // lower-case letters is its own upper-cased form.
  UString upperCopy;
  UStringView upper = text;
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return (c >= u'a' && c <= u'z') || c >= 0x80; })) {
    upperCopy = UpperCase(text);
    upper = upperCopy;
    copiedCharacters_ += upperCopy.size();
  }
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
  {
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
  // The year of a text without one is its third field, written out on the
  // stack: a day and month is tried on every short amount such as "20.63".
  char16_t year[10];
  if (count == 2) {
    if (yearToUse <= 0) return 0;
    size_t at = std::size(year);
    for (int y = yearToUse; y > 0; y /= 10) year[--at] = static_cast<char16_t>(u'0' + y % 10);
    parts[2] = UStringView(year + at, std::size(year) - at);
    number[2] = yearToUse;
    integer[2] = true;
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

bool TDateHelper::ConvertDateUncached(UStringView text, bool separated, TDate& aDate, const UString& format,
                                      int yearToUse, UString& confirmed) const {
  using namespace std::string_view_literals;  // the words' lengths known when compiling
  aDate = 0;
  // What the clean-up below keeps of a text holds a first stretch of its
  // significant digits and currency signs, in their order: upper-casing
  // and the clean-up's words and marks never add, move or take out one,
  // and its cuts keep a text's start, but for the cut of a time of day
  // that a colon starts. A text without a colon whose first of them is no
  // digit therefore meets the currency test after the clean-up as no
  // date, and is told so before it is walked and copied.
  if (FindUnit16(text.data(), text.size(), u':') == text.size() && !SignificantDigitFirst(text)) return false;
  // No character beyond ASCII upper-cases to a letter of the word.
  if (FindIgnoringAsciiCase(text, u"BALANCE") != UStringView::npos) return false;
  // A time of day after a blank or a "T" is cut, with everything after it,
  // then a zone in brackets such as "(UTC+01:00)"; only what they keep is
  // copied, upper-cased (upper-casing maps each code point alone, and no
  // cut falls inside a surrogate pair).
  // Which of the words the clean-up deletes or replaces the text may hold is
  // read in one walk, and a word it does not hold is not searched for. A
  // change can make a word only where it joins the text, so after each
  // change only the places around it are walked again. The copy counts the
  // marks that part fields (the date separator among them when nothing of
  // the clean-up takes it out; the dot while dots part fields).
  TCleanupWords::TStart start;
  TCleanupWords words(text.substr(0, KeptByCuts(text)), dateMarks_, start);
  UString& s = start.upper;
  copiedCharacters_ += s.size();
  // The first occurrence of word k replaced by to.
  auto replaceFirst = [&](size_t k, UStringView to) {
    if (!words.May(k)) return;
    const UStringView from = CleanupWord(k);
    const size_t p = FindText(s, from);
    if (p == UString::npos) return;
    s.replace(p, from.size(), to);
    words.Changed(s, p, to.size());
  };
  for (size_t d = 0; d < 7; ++d) {
    replaceFirst(kLongDay + d, u""sv);
    replaceFirst(kShortDay + d, u""sv);
  }
  // Blanks cut off the ends make no word.
  TrimInPlace(s);
  // hh:mm:ss
  {
    int c = At(s, u':');
    if (c > 0 && s.find(u':', static_cast<size_t>(c)) == static_cast<size_t>(c) + 2 &&
        N(Copy(s, c - 2, 2), -1) >= 0 && N(Copy(s, c + 1, 2), -1) >= 0 && N(Copy(s, c + 4, 2), -1) >= 0) {
      s = Copy(s, 1, c - 3) + u" " + CopyFrom(s, c + 6);
      words.ChangedAll(s);
    }
  }
  for (size_t z = 0; z < std::size(kTimeZones); ++z) replaceFirst(kZone + z, u" "sv);

  if (DeleteAllChars(s, u'#')) words.ChangedAll(s);
  replaceFirst(kBlankDashBlank, u"/"sv);
  replaceFirst(kDash, u"/"sv);
  replaceFirst(kSlashBlank, u"/"sv);
  replaceFirst(kST, u""sv);
  if (words.May(kDEBlankC)) {
    ReplaceAllInPlace(s, u"DE C"sv, u"DEC"sv);
    words.ChangedAll(s);
  }
  replaceFirst(kDEBlank, u""sv);
  replaceFirst(kND, u""sv);
  replaceFirst(kRD, u""sv);
  replaceFirst(kTHURSDAY, u""sv);
  replaceFirst(kTHUR, u""sv);
  replaceFirst(kTHU, u""sv);
  replaceFirst(kTH, u""sv);
  replaceFirst(kQuoteBlank, u"/"sv);
  replaceFirst(kQuote, u"/"sv);
  replaceFirst(kQuote, u"/"sv);
  DeleteAllChars(s, u'\u00C2');
  DeleteAllChars(s, u'\u00A0');
  DeleteAllChars(s, u'*');
  ReplaceAllInPlace(s, u", "sv, u","sv);

  const bool noSlashOrComma = [&] { return At(s, u'/') == 0 && At(s, u',') == 0; }();
  // Dots between the fields, as in "JAN.5.2024" or "3.14.24". The fields are
  // read where they lie in the text, which nothing here changes before they
  // are read.
  {
    int p = At(s, u'.');
    if (p > 1 && noSlashOrComma) {
      const UStringView w = Part(s, 1, p - 1);
      if (IsMonthAbbreviation(w) || (N(w, 99) < 13 && dot_)) {
        if (N(TrimToView(PartFrom(s, p + 2)), 0) < 32) ReplaceAllChars(s, u'.', u'/');
      }
    }
  }
  // Blanks between the fields.
  {
    int p = At(s, u' ');
    if (p > 1 && At(s, u'/') == 0 && At(s, u',') == 0) {
      // The month-name tests are the costly ones, so they come last; every
      // test here is free of side effects.
      const UStringView r = PartFrom(s, p + 1);
      int q = At(r, u' ');
      if ((q > 1 || N(Part(s, 1, p - 1), 99) < 32) && (N(r, 99) < 13 || IsMonthAbbreviation(r)))
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  {
    int p = At(s, u' ');
    if (p > 1) {
      const UStringView w = Part(s, 1, p - 1);
      const UStringView r = PartFrom(s, p + 1);
      int q = At(r, u' ');
      if (q > 0 && N(PartFrom(r, q + 1), 0) > 0 && (N(w, 99) < 13 || IsMonthAbbreviation(w)))
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  {
    int p = At(s, u' ');
    if (p > 1) {
      const UStringView w = Part(s, 1, p - 1);
      const UStringView r = PartFrom(s, p + 1);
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
  if (!SignificantDigitFirst(s)) return false;
  if (StartsStr(u"BALANCE"sv, s)) return false;
  // What is left reads as a date only in two or three fields, or in a fixed
  // width of 6 or 8 units. From here on, every mark that parts fields stays
  // and more are put in (month names are letters, translated to letters),
  // and a text of no quote and no control character is parted at each: with
  // three marks it reads in fixed width only, which translating the month
  // names shortens by so much at most. A longer text is no date, and is not
  // translated and parted for nothing.
  // The marks were counted before the clean-up: it keeps every one (it
  // turns some into "/") but for three at most in a time of day it takes
  // out ("-0:-0:-0"), and the cut of a repeated month name, which leaves too
  // short a text to be rejected here.
  if (start.plain && start.marks >= 3 + (start.colon ? 3 : 0) && s.size() > 8 + MostShortenedByMonths())
    return false;
  // Nor does a plain text that the parting below gives three "/" or more,
  // as the marks and the places where letters and digits meet tell now
  // ("7C9HILHDOK" is "7/C/9/HILHDOK"): it splits into four fields or more,
  // and a fixed width's fields, each read as a number, hold no "/".
  if (start.plain && FieldMarksToCome(s) >= 3) return false;
  TranslateMonths(s);
  // Letters and digits apart: "MAR14" is "MAR/14".
  {
    size_t first = 1;
    while (first < s.size() && !PartedBetween(FieldClass(s[first - 1]), FieldClass(s[first]))) ++first;
    if (first < s.size()) {
      UString out;
      out.reserve(s.size() + 4);
      int before = 0;
      for (char16_t c : s) {
        const int now = FieldClass(c);
        if (PartedBetween(before, now)) out.push_back(u'/');
        out.push_back(c);
        before = now;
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

// ---------------------------------------------------------------- order

bool IsDottedWithFullYear(UStringView s) {
  s = TrimToView(s);
  // A time of day after the date ("10.12.2025 21:19") leaves the date's
  // notation as it is.
  if (const size_t blank = s.find(u' '); blank != UStringView::npos) s = s.substr(0, blank);
  size_t at = 0;
  auto digits = [&](size_t least, size_t most) {
    size_t n = 0;
    while (at < s.size() && IsAsciiDigit(s[at]) && n < most) ++at, ++n;
    return n >= least && (at == s.size() || !IsAsciiDigit(s[at]));
  };
  auto dot = [&] { return at < s.size() && s[at++] == u'.'; };
  return digits(1, 2) && dot() && digits(1, 2) && dot() && digits(4, 4) && at == s.size();
}

bool IsDottedDayMonth(UStringView s) {
  s = TrimToView(s);
  if (!s.empty() && s.back() == u'.') s.remove_suffix(1);
  const size_t dot = s.find(u'.');
  if (dot == UStringView::npos || dot == 0 || dot > 2 || s.size() != dot + 3) return false;
  return std::all_of(s.begin(), s.end(), [&](char16_t c) { return IsAsciiDigit(c) || c == u'.'; }) &&
         s.find(u'.', dot + 1) == UStringView::npos;
}

UString DateOrderFromEvidence(const TDateOrderEvidence& evidence, UStringView choice) {
  if (!evidence.Stated.empty()) return evidence.Stated;
  if (!evidence.Confirmed.empty()) return evidence.Confirmed;
  if (evidence.Dates > 0 && evidence.DottedDayFirst == evidence.Dates)
    return TDateHelper::GetDateFormatByIndex(1);
  return UString(choice);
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
