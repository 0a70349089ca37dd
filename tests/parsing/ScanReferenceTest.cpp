// The row scan and recognition against a plain reference: the line splitter,
// the line repair, the date reading and the column roles by content written
// the plain way, copying where the production code reads in place, and
// changed with the production rules since. Both must agree on every line
// and cell of the golden statements and on large sets of generated lines,
// cells and statements.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "model/TextHelpers.h"
#include "parsing/AmountHelper.h"
#include "parsing/LayoutSteps.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextLists.h"
#include "parsing/Vocabulary.h"
#include "platform/Encoding.h"
#include "platform/Latin1.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

using test::GermanSettings;
using test::UsSettings;

namespace ref {

// ---- the line splitter, the line repair and the column roles by content

// Trim that keeps a separator that is itself a blank or control character
// (TAB): an empty first or last cell must not disappear.
UString TrimKeeping(UStringView s, char16_t sep) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ' && s[b] != sep) ++b;
  while (e > b && s[e - 1] <= u' ' && s[e - 1] != sep) --e;
  return UString(s.substr(b, e - b));
}

// Takes off every pair of quotes enclosing the whole text, with the blanks
// inside each pair, in one pass: "" "" x "" "" reads as x.
void StripOuterQuotes(UString& f) {
  size_t b = 0, e = f.size();
  while (e - b > 2 && f[b] == u'"' && f[e - 1] == u'"') {
    ++b;
    --e;
    while (b < e && f[b] <= u' ') ++b;
    while (e > b && f[e - 1] <= u' ') --e;
  }
  if (b > 0 || e < f.size()) f = f.substr(b, e - b);
}

bool IsBlankInLine(char16_t c) { return c <= u' ' || c == u'\u00A0' || c == u'\uC2A0'; }

// Where a record stands after some of its text, read with the field rules of
// ParseCSVLine: a quote opens quoting at the start of a field (after blanks)
// or in a field that began with one, and inside quotes "" is one quote. A
// quote anywhere else is a character like any other.
struct RecordScan {
  explicit RecordScan(char16_t separator) : sep(separator) {}
  void Feed(UStringView s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const char16_t c = s[i];
      if (quoted) {
        if (c != u'"') continue;
        if (i + 1 < s.size() && s[i + 1] == u'"')
          ++i;
        else
          quoted = false;
      } else if (c == sep) {
        opened = false;
        text = false;
      } else if (c == u'"') {
        if (opened || !text) quoted = opened = true;
      } else if (!IsBlankInLine(c)) {
        text = true;
      }
    }
  }
  char16_t sep;
  bool quoted = false;
  bool opened = false;
  bool text = false;
};

// Whether s, opening with a quote, is one quoted cell: its first field does
// not close before the last character.
bool IsOneQuotedCell(UStringView s) {
  if (s.empty() || s.front() != u'"') return false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != u'"') continue;
    if (i + 1 < s.size() && s[i + 1] == u'"') {
      ++i;
      continue;
    }
    return i + 1 == s.size();
  }
  return true;
}

// A record broken over lines joins at most this many lines: a quote that
// does not close within them opened no field. Its length has no bound.
constexpr size_t kMaxRecordLines = 50;

void ParseCSVLine(UStringView line, std::vector<UString>& fields, char16_t sep) {
  fields.clear();
  const size_t total = line.size();  // positions beyond the trimmed text read as nothing
  UString s = FixSpace(TrimKeeping(line, sep));
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') {
    UStringView inner = UStringView(s).substr(1, s.size() - 2);
    if (inner.find(sep) != UStringView::npos && inner.find(u'"') == UStringView::npos)
      s = UString(inner);
  }
  UString field;
  bool quoted = false;
  bool opened = false;  // the field began with a quote
  bool text = false;    // the field holds a character other than a blank
  auto endField = [&] {
    UString f = Trim(field);
    StripOuterQuotes(f);
    fields.push_back(std::move(f));
    field.clear();
    opened = false;
    text = false;
  };
  for (size_t i = 0; i < total; ++i) {
    bool endsHere = false;
    if (i < s.size()) {
      char16_t c = s[i];
      if (c == u'"') {
        if (quoted) {
          if (i + 1 < s.size() && s[i + 1] == u'"') {
            field.push_back(u'"');
            ++i;
            if (i == total - 1) endField();
            continue;
          }
          quoted = false;
        } else if (opened || !text) {
          quoted = true;
          opened = true;
        } else {
          // A quote inside an unquoted field (12" PIZZA) is part of its text.
          field.push_back(c);
        }
      } else if (c == sep && !quoted) {
        endsHere = true;
      } else {
        field.push_back(c);
        if (c > u' ') text = true;
      }
    }
    if (endsHere || i == total - 1) endField();
  }
  if (total > 0 && total - 1 < s.size() && s[total - 1] == sep) fields.emplace_back();
}

UString DeQuote(UStringView s) {
  if (s.size() < 4 || s.front() != u'"' || s.substr(s.size() - 3) != u"\"\"\"" || !IsOneQuotedCell(s))
    return UString(s);
  UStringView inner = s.substr(1, s.size() - 2);
  UString out;
  out.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"') ++i;
  }
  return out;
}

void NormalizeLines(TLines& lines, char16_t sep) {
  // Each record start reads its own line and at most kMaxRecordLines
  // following ones, so a stray quote costs a bounded look ahead, not a pass
  // over the rest of the file.
  TLines out;
  out.reserve(lines.size());
  size_t i = 0;
  while (i < lines.size()) {
    UString cur = DeQuote(lines[i]);
    RecordScan scan(sep);
    scan.Feed(cur);
    size_t next = i + 1;
    if (scan.quoted && next < lines.size()) {
      UString joined = cur;
      size_t j = next;
      while (scan.quoted && j < lines.size() && j - i < kMaxRecordLines) {
        joined.push_back(u' ');
        joined += lines[j];
        scan.Feed(u" ");
        scan.Feed(lines[j]);
        ++j;
        if (joined.front() == u'"' && EndsStr(u"\"\"\"", joined)) {
          UString unquoted = DeQuote(joined);
          if (unquoted.size() != joined.size()) {
            joined = std::move(unquoted);
            scan = RecordScan(sep);
            scan.Feed(joined);
          }
        }
      }
      // A record still open at the end of the file keeps what it joined; one
      // that outgrows the bounds was no record, and its lines stay apart.
      if (!scan.quoted || j == lines.size()) {
        cur = std::move(joined);
        next = j;
      }
    }
    out.push_back(std::move(cur));
    i = next;
  }
  lines = std::move(out);
}

// The flag values: the row scan's debit and credit words that are no
// numbers, and DÉBIT, CRÉDIT, CHARGE, DEBET, K and H, T and J, TERHELÉS and
// JÓVÁÍRÁS, each as a whole word.
constexpr char16_t kDebitCreditWords[] =
    u",DIRECT DEBIT,DEBIT,DR,DB,D,AF,D\u017DBITO,D_BITO,DBITO,D\u00C9BITO,CHK,"
    u"CREDIT,CR,KREDIT,C,BIJ,CR\u017DDITO,CR_DITO,CRDITO,CR\u00C9DITO,DEP,D\u00C9BIT,CR\u00C9DIT,CHARGE,DEBET,K,H,"
    u"T,J,TERHEL\u00C9S,J\u00D3V\u00C1\u00CDR\u00C1S,";
constexpr char16_t kCurrencyCodes[] = u",EUR,GBP,CAD,AUD,USD,NZD,BRL,AED,";

bool IsDebitCreditWord(const UString& v) {
  return !v.empty() && UStringView(kDebitCreditWords).find(u"," + v + u",") != UStringView::npos;
}

bool IsCurrencyCode(const UString& v) {
  return v.size() == 3 && UStringView(kCurrencyCodes).find(u"," + v + u",") != UStringView::npos;
}

void RemoveName(std::vector<UString>& list, UStringView name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameText(*it, name)) {
      list.erase(it);
      return;
    }
}

bool GuessColumnsByContent(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  if (lines.empty()) return false;
  std::vector<UString> header;
  GetHeader(ctx, lines, header, config);
  const UString format = ctx.Dates.GetCurrentDateFormat();
  const size_t first = static_cast<size_t>(std::max(0, FirstBodyRow(config)));
  if (first >= lines.size()) return false;
  const char16_t dec = ctx.Settings().DecimalSeparator;

  struct Words {
    const char16_t* words;
    bool Match(UStringView v) const { return TMatchHelper::Match(v, words, false, false); }
  };
  const Words openingBalance{u"\"OPENING BALANCE\""};
  const Words typeWord{u"\"TYPE\""};
  const Words otherWords{u"\"FLAG\",\"AMOUNT\",\"DATE\""};
  std::vector<UString> used;
  GetConfigStrings(config, used);
  UString firstCandidate, secondCandidate;
  bool released = false;
  UString memoCandidate;
  size_t memoLength = 0;
  std::vector<UString> fields;

  // Only the date column tells whether a dot separates date fields: the
  // named one, or else the first free cell of a row that reads as a date.
  ctx.Dates.ConsiderDotAsSeparator(true);
  auto noteDate = [&](const UString& f) {
    if (f.find_first_of(u"/-") != UString::npos && ctx.Dates.LooksLikeDate(f))
      ctx.Dates.ConsiderDotAsSeparator(false);
  };
  // While no date column is known, an amount written with a decimal mark
  // ("3.25") is no date, though a dot may separate date fields.
  auto decimalAmount = [&](UStringView f) {
    return f.find_first_of(u".,") != UStringView::npos && ctx.Amounts.isThisAmount(f) &&
           !(f.find_first_of(u"/-") != UStringView::npos && ctx.Dates.LooksLikeDate(f));
  };
  for (size_t row = first; row < lines.size(); ++row) {
    if (openingBalance.Match(lines[row])) continue;
    ParseCSVLine(lines[row], fields, config.CFieldSeparator);
    if (fields.size() < header.size()) fields.resize(header.size());
    if (ctx.Dates.IsDotConsideredAsSeparator()) {
      if (!config.DateField.empty()) {
        // A date column the header lacks holds no dates to learn from.
        const int at = FindColumnName(header, config.DateField);
        if (at >= 0) noteDate(fields[static_cast<size_t>(at)]);
      } else {
        for (size_t col = 0; col < header.size(); ++col) {
          if (ContainsName(used, header[col]) || fields[col].empty() || decimalAmount(fields[col]) ||
              !ctx.Dates.LooksLikeDate(fields[col]))
            continue;
          noteDate(fields[col]);
          break;
        }
      }
    }
    bool rowTaken = false;
    // Cells beyond the header's names have no name and take no role.
    for (size_t col = 0; col < header.size(); ++col) {
      const UString v = UpperCaseAscii(Trim(fields[col]));
      if (v.empty()) continue;
      const UString& name = header[col];
      if (ContainsName(used, name) && name == config.ColumnTypeField && !IsDebitCreditWord(v) &&
          Pos(u"BAI", UpperCase(name)) == 0 && Pos(u"CODE", UpperCase(name)) == 0) {
        config.ColumnTypeField.clear();
        RemoveName(used, name);
        released = true;
      }
      if (ContainsName(used, name)) continue;
      const UString cleaned = TAmountHelper::AmountCleanup(v);
      double value = 0;
      const bool isAmount = ctx.Amounts.TryConvertAmount(cleaned, value, true);

      TDate date = 0;
      if (config.DateField.empty() ? !decimalAmount(v) && ctx.Dates.ConvertDate(v, date, format, 0)
                                   : ctx.Dates.LooksLikeDate(v)) {
        if (config.DateField.empty()) {
          config.DateField = name;
          used.push_back(name);
        }
        continue;
      }
      if (config.AmountField.empty() && config.AmountInField.empty() &&
          config.AmountOutField.empty() && isAmount &&
          (firstCandidate.empty() || secondCandidate.empty()) && !rowTaken) {
        const int third = Length(cleaned) - 2;
        const int dot = Pos(u".", cleaned);
        const int comma = Pos(u",", cleaned);
        const int decimal = Pos(UString(1, dec), cleaned);
        // An amount with decimals as the cell classifier reads it fits too
        // ("163.10 DR", "-7379,7").
        bool fits = (dot > 0 && dot == third) || (comma > 0 && comma == third) ||
                    (!firstCandidate.empty() && col >= 2 && header[col - 1] == firstCandidate) ||
                    (dec != u'.' && decimal > 0 && decimal == Length(v) - 2) || CellIsDecimalAmount(ctx, v);
        if (fits) {
          rowTaken = true;
          if (name != firstCandidate && name != secondCandidate) {
            if (firstCandidate.empty())
              firstCandidate = name;
            else
              secondCandidate = name;
          }
        }
        continue;
      }
      if (v == u"*" && config.ClearedField.empty()) {
        config.ClearedField = name;
        used.push_back(name);
        continue;
      }
      if (IsCurrencyCode(v) && config.CurrencyField.empty()) continue;
      const bool amountKnown = !config.AmountInField.empty() || !config.AmountOutField.empty() ||
                               !config.AmountField.empty() || !firstCandidate.empty() ||
                               !secondCandidate.empty();
      if (IsDebitCreditWord(v) && amountKnown && config.ColumnTypeField.empty() && !released) {
        config.ColumnTypeField = name;
        used.push_back(name);
        continue;
      }
      // The conversion above already tried every field order, so a value
      // that reaches this point is no date.
      if (isAmount || ctx.Amounts.isThisEAmount(v)) continue;
      if (!released && typeWord.Match(name)) continue;
      if (otherWords.Match(name)) continue;
      if (!config.MemoField.empty() || !config.NameField.empty()) continue;
      // Only words make a memo.
      if (ClassifyCell(ctx, v) != TCellClass::Word) continue;
      if (v.size() > memoLength) {
        memoCandidate = name;
        memoLength = v.size();
      }
    }
    // Every named column has a role: nothing more to learn from the rows.
    if (!header.empty() && used.size() >= header.size()) return true;
  }
  if (!firstCandidate.empty() && !secondCandidate.empty()) {
    config.AmountOutField = firstCandidate;
    config.AmountInField = secondCandidate;
    used.push_back(firstCandidate);
    used.push_back(secondCandidate);
  } else if (!firstCandidate.empty()) {
    config.AmountField = firstCandidate;
    used.push_back(firstCandidate);
  }
  if (config.MemoField.empty() && !memoCandidate.empty()) config.MemoField = memoCandidate;
  return false;
}

// ---- the date reading

const UString kEnglishLongMonths[12] = {u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",
                                        u"MAY",     u"JUNE",     u"JULY",      u"AUGUST",
                                        u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
const UString kEnglishShortMonths[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                         u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
const char16_t* const kEnglishShortDays[7] = {u"MON", u"TUE", u"WED", u"THU",
                                              u"FRI", u"SAT", u"SUN"};
const char16_t* const kEnglishLongDays[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                                             u"FRIDAY", u"SATURDAY", u"SUNDAY"};
const char16_t* const kTimeZones[] = {u"AST", u"EST", u"EDT",  u"CST",  u"CDT",  u"MST",
                                      u"MDT", u"PST", u"PDT",  u"AKST", u"AKDT", u"HST",
                                      u"HAST", u"HADT", u"SST", u"SDT", u"CHST"};
constexpr char16_t kMonthWords[] =
    u"\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\","
    u"\"DEC\"";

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

void DeleteAllChars(UString& s, char16_t what) {
  std::erase(s, what);
}

// The parts of a date text split at "/" as the string list reads delimited
// text; a text without quotes and control characters (every date after the
// clean-up) is split directly.
std::vector<UString> SplitDateParts(const UString& s) {
  if (std::any_of(s.begin(), s.end(), [](char16_t c) { return c == u'"' || c <= u' '; }))
    return SplitDelimitedText(s, u'/', u'"', false);
  std::vector<UString> parts;
  if (s.empty()) return parts;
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

// The date state a reading depends on, taken from a helper.
struct DateState {
  FormatSettings settings;
  bool dot = true;
  int currentYear = 0;
  int todayYear = 0;
  int defaultYear = 0;
  UString preferred;
  std::vector<UString> separators;
};

DateState StateOf(const TDateHelper& h, int todayYear) {
  return {h.Settings(), h.IsDotConsideredAsSeparator(), h.CurrentYear(), todayYear, h.DefaultYearToUse(),
          h.PreferredDateFormat(), h.GetDateSeparators()};
}

UString MonthToEnglish(UStringView s) {
  // The pairs are searched in a lower-cased copy kept beside the text, so the
  // text is not case-folded once per pair. Lower-casing and case folding find
  // the same places except for three characters; a text holding one of them
  // takes the folding search.
  struct LoweredPair {
    UString found, english;
    bool englishBeginsWithFound;
  };
  static const std::vector<LoweredPair> lowered = [] {
    std::vector<LoweredPair> v;
    for (const MonthPair& pair : kMonthPairs)
      v.push_back({LowerCase(pair.found), LowerCase(pair.english),
                   StartsText(pair.found, pair.english)});
    return v;
  }();
  UString r(s);
  // Every text to find begins with a letter: a text without any (a date
  // written in digits) has nothing to translate.
  const bool ascii = IsAsciiText(r);
  if (ascii && std::none_of(r.begin(), r.end(), [](char16_t c) { return IsAsciiLetter(c); }))
    return r;
  const bool exotic = r.find_first_of(u"\u017F\u212A\u0130") != UString::npos;
  UString low = exotic ? UString() : (ascii ? LowerCaseAscii(r) : LowerCase(r));
  // Every text to find begins with an ASCII letter; one the text lacks rules
  // its pairs out without a search.
  std::bitset<128> letters;
  for (char16_t c : low)
    if (c < 128) letters.set(c);
  for (size_t i = 0; i < std::size(kMonthPairs); ++i) {
    const MonthPair& pair = kMonthPairs[i];
    const LoweredPair& lp = lowered[i];
    size_t p = 0;
    if (!exotic && lp.found[0] < 128 && !letters.test(lp.found[0])) continue;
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
    }
  }
  return r;
}

int LocateMonth(const DateState& st, UStringView s) {
  UString t = Trim(UpperCase(MonthToEnglish(s)));
  if (t.size() < 3) return 0;
  const FormatSettings& fs = st.settings;
  for (int m = 0; m < 12; ++m) {
    if (StartsStr(t, kEnglishShortMonths[m]) || StartsStr(t, kEnglishLongMonths[m]) ||
        StartsStr(t, UpperCase(fs.ShortMonthNames[m])) ||
        StartsStr(t, UpperCase(fs.LongMonthNames[m])))
      return m + 1;
  }
  return 0;
}

bool IsMonthAbbreviation(UStringView s) {
  // Without a letter a text is no month name in any language of the table.
  if (IsAsciiText(s) && std::none_of(s.begin(), s.end(), [](char16_t c) { return IsAsciiLetter(c); }))
    return false;
  return TMatchHelper::Match(MonthToEnglish(s), kMonthWords, true, false);
}

bool ConvertDateUncached(const DateState& st, UStringView upper, TDate& aDate, const UString& format,
                         int yearToUse, UString& confirmed) {
  aDate = 0;
  // Upper-casing leaves the separators where they were.
  const UStringView original = upper;
  UString s(upper);
  const int yearNow = st.todayYear;

  if (Pos(u"BALANCE", s) > 0) return false;

  // A time of day after a blank or a "T" is cut, with everything after it.
  {
    int c = Pos(u":", s);
    int p = 0;
    int limit = c > 0 ? c : Length(s) + 1;
    for (int i = 1; i < limit; ++i)
      if (s[i - 1] == u' ' || s[i - 1] == u'T') p = i;
    if (p < c && c - p <= 3) s = Copy(s, 1, p - 1);
  }
  // A zone in brackets such as "(UTC+01:00)".
  {
    int sp = Pos(u" ", s);
    int br = Pos(u"(", s);
    int utc = Pos(u"UTC", s);
    if (sp > 0 && br > sp && utc > br) s = Copy(s, 1, sp - 1);
  }
  for (int d = 0; d < 7; ++d) {
    DeleteFirstUpper(s, kEnglishLongDays[d]);
    DeleteFirstUpper(s, kEnglishShortDays[d]);
  }
  s = Trim(s);
  // hh:mm:ss
  {
    int c = Pos(u":", s);
    if (c > 0 && Pos(u":", CopyFrom(s, c + 1)) == 3 && N(Copy(s, c - 2, 2), -1) >= 0 &&
        N(Copy(s, c + 1, 2), -1) >= 0 && N(Copy(s, c + 4, 2), -1) >= 0)
      s = Copy(s, 1, c - 3) + u" " + CopyFrom(s, c + 6);
  }
  for (const char16_t* zone : kTimeZones) ReplaceFirstInPlace(s, zone, u" ");

  DeleteAllChars(s, u'#');
  ReplaceFirstInPlace(s, u" - ", u"/");
  ReplaceFirstInPlace(s, u"-", u"/");
  ReplaceFirstInPlace(s, u"/ ", u"/");
  DeleteFirst(s, u"ST");
  s = ReplaceAll(s, u"DE C", u"DEC");
  DeleteFirst(s, u"DE ");
  DeleteFirst(s, u"ND");
  DeleteFirstUpper(s, u"RD");
  DeleteFirst(s, u"THURSDAY");
  DeleteFirst(s, u"THUR");
  DeleteFirst(s, u"THU");
  DeleteFirst(s, u"TH");
  ReplaceFirstInPlace(s, u"' ", u"/");
  ReplaceFirstInPlace(s, u"'", u"/");
  ReplaceFirstInPlace(s, u"'", u"/");
  DeleteAllChars(s, u'\u00C2');
  DeleteAllChars(s, u'\u00A0');
  DeleteAllChars(s, u'*');
  s = ReplaceAll(s, u", ", u",");

  const bool noSlashOrComma = [&] { return Pos(u"/", s) == 0 && Pos(u",", s) == 0; }();
  // Dots between the fields, as in "JAN.5.2024" or "3.14.24".
  {
    int p = Pos(u".", s);
    if (p > 1 && noSlashOrComma) {
      UString w = Copy(s, 1, p - 1);
      if (IsMonthAbbreviation(w) || (N(w, 99) < 13 && st.dot)) {
        if (N(Trim(CopyFrom(s, p + 2)), 0) < 32) ReplaceAllChars(s, u'.', u'/');
      }
    }
  }
  // Blanks between the fields.
  {
    int p = Pos(u" ", s);
    if (p > 1 && Pos(u"/", s) == 0 && Pos(u",", s) == 0) {
      UString r = CopyFrom(s, p + 1);
      int q = Pos(u" ", r);
      if (IsMonthAbbreviation(r) || N(r, 99) < 13) {
        if (q > 1)
          ReplaceAllChars(s, u' ', u'/');
        else if (N(Copy(s, 1, p - 1), 99) < 32)
          ReplaceAllChars(s, u' ', u'/');
      }
    }
  }
  {
    int p = Pos(u" ", s);
    if (p > 1) {
      UString w = Copy(s, 1, p - 1);
      UString r = CopyFrom(s, p + 1);
      int q = Pos(u" ", r);
      if ((IsMonthAbbreviation(w) || N(w, 99) < 13) && q > 0 && N(CopyFrom(r, q + 1), 0) > 0)
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  {
    int p = Pos(u" ", s);
    if (p > 1) {
      UString w = Copy(s, 1, p - 1);
      UString r = CopyFrom(s, p + 1);
      if ((IsMonthAbbreviation(w) || N(w, 99) < 13) && N(r, 99) < 32)
        ReplaceAllChars(s, u' ', u'/');
      else if ((IsMonthAbbreviation(r) || N(r, 99) < 13) && N(w, 99) < 32)
        ReplaceAllChars(s, u' ', u'/');
    }
  }
  DeleteAllChars(s, u' ');
  // "MAR/MAR 14" style repetitions.
  {
    int p = Pos(u"/", s);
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
  if (StartsStr(u"BALANCE", s)) return false;
  s = MonthToEnglish(s);
  // Letters and digits apart: "MAR14" is "MAR/14".
  {
    auto cls = [](char16_t c) {
      if (IsAsciiDigit(c)) return 1;
      if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 0;
      return 2;
    };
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
  if (Pos(u".", s) > 0 && !st.dot) return false;
  s = ReplaceAll(s, u", ", u"/");
  ReplaceAllChars(s, u',', u'/');
  for (const UString& sep : st.separators)
    if (sep != u"/") s = ReplaceAll(s, sep, u"/");
  if (Pos(u"/", s) == 0 && s.size() == 8 && N(Copy(s, 1, 4), -1) > 1900)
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

  const std::vector<UString>& formats = TDateHelper::GetDefaultDateFormats();
  int start = 0;
  for (size_t i = 0; i < formats.size(); ++i)
    if (SameText(formats[i], format)) {
      start = static_cast<int>(i);
      break;
    }
  const int count = static_cast<int>(formats.size());
  bool result = false;
  for (int k = 0; k < count && !result; ++k) {
    const UString& order = formats[(start + k) % count];
    std::vector<UString> letters = SplitDateParts(order);
    int di = -1, mi = -1, yi = -1;
    for (size_t i = 0; i < letters.size() && i < 3; ++i) {
      if (letters[i].empty()) continue;
      char16_t c = letters[i][0];
      if (c == u'd') di = static_cast<int>(i);
      if (c == u'm') mi = static_cast<int>(i);
      if (c == u'y') yi = static_cast<int>(i);
    }
    if (di < 0 || mi < 0 || yi < 0) continue;

    UString dayText = Trim(parts[di]);
    if (dayText.size() > 2) continue;
    int day = N(dayText, 0);
    if (day <= 0) continue;

    UString yearText = Trim(parts[yi]);
    if (yearText.empty() || yearText.size() > 4) continue;
    int y0 = N(yearText, -1);
    if (y0 >= 9999 || y0 < 0) continue;
    if (y0 <= 1901) {
      if (y0 < 70 ? !(2000 + y0 < st.currentYear + 30) : !(1900 + y0 < st.currentYear + 30))
        continue;
    }
    int year = y0;
    if (y0 < 50)
      year = 2000 + y0;
    else if (y0 < 100)
      year = 1900 + y0;

    UString monthText = Trim(parts[mi]);
    if (monthText.empty()) continue;
    bool monthByName = false;
    int32_t month = 0;
    if (!TryStrToInt(monthText, month)) {
      month = LocateMonth(st, monthText);
      monthByName = true;
    }
    if (month <= 0) continue;

    TDateTime value = 0;
    if (TryEncodeDate(year, month, day, value)) {
      aDate = value;
      result = true;
    } else if (day == 29 && month == 2) {
      result = true;  // 29 February of a year without it: a date without a value
    } else {
      continue;
    }

    if (day >= 13 && day <= 31 && N(s, 0) == 0 && !monthByName) {
      bool separated = original.find_first_of(u"/.-") != UStringView::npos;
      bool a = separated || (y0 > 2000 && y0 < yearNow + 100);
      bool b = y0 > 2000 || ((yearNow % 100) - 5 < y0 && y0 <= yearNow % 100);
      if (a && b) confirmed = order;
    }
  }
  if (aDate > 0) aDate = std::floor(aDate) + 780.0 / 1440.0;
  return result;
}

// TDateHelper::Convert without its cache, which only repeats answers:
// confirmed receives the order the reading confirmed, if any.
bool ConvertDate(const DateState& st, UStringView text, TDate& aDate, UStringView dateFormat, int yearToUse,
                 UString& confirmed) {
  aDate = 0;
  // Digits parted by one or two dots, and a dot after the last field.
  if (st.dot && text.size() >= 4 && text.back() == u'.' && IsAsciiDigit(text[text.size() - 2])) {
    const UStringView body = text.substr(0, text.size() - 1);
    const auto dots = std::count(body.begin(), body.end(), u'.');
    if ((dots == 1 || dots == 2) &&
        std::all_of(body.begin(), body.end(), [](char16_t c) { return c == u'.' || IsAsciiDigit(c); }))
      text = body;
  }
  if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; }))
    return false;
  // A day and month closed by a dot ("14.03.") is the day and month.
  if (IsDottedDayMonth(text) && EndsStr(u".", Trim(UString(text)))) text = TrimToView(text).substr(0, TrimToView(text).size() - 1);
  const UString upper = UpperCase(text);
  if (yearToUse == 0) yearToUse = st.defaultYear;
  UString format(dateFormat);
  if (format.empty()) format = st.preferred;
  return ConvertDateUncached(st, upper, aDate, format, yearToUse, confirmed);
}
}  // namespace ref

std::string Quoted(UStringView text) {
  std::string out = "\"" + ToUtf8(text) + "\" (";
  for (char16_t c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(c));
    out += hex;
  }
  return out + ")";
}

constexpr char16_t kSeparators[] = {u',', u';', u'\t', u'|'};

// The lines of every golden statement, read as UTF-8 and as Windows-1252.
const std::vector<TLines>& GoldenLines() {
  static const std::vector<TLines> all = [] {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kestrow::testing::StatementsFolder()))
      if (entry.path().extension() == ".csv" || entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<TLines> out;
    for (const fs::path& path : files) {
      const std::string bytes = kestrow::testing::ReadBytes(path);
      const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
      for (const Encoding& encoding : {Encoding::UTF8(), Encoding::ANSI(1252)}) {
        TLines lines;
        encoding.DecodeLines(raw.data(), raw.size(), lines);
        out.push_back(std::move(lines));
      }
    }
    return out;
  }();
  return all;
}

// Their lines and the cells of every line at every separator, each once.
const std::vector<UString>& GoldenTexts() {
  static const std::vector<UString> all = [] {
    std::vector<UString> out;
    std::vector<UString> fields;
    for (const TLines& lines : GoldenLines())
      for (const UString& line : lines) {
        out.push_back(line);
        for (char16_t sep : kSeparators) {
          ref::ParseCSVLine(line, fields, sep);
          out.insert(out.end(), fields.begin(), fields.end());
        }
      }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return all;
}

// Texts made of pieces drawn from a list, for lines, cells and dates.
class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}
  size_t Below(size_t n) { return static_cast<size_t>(rng_() % n); }
  template <size_t N>
  UString Join(const char16_t* const (&pieces)[N], size_t most) {
    UString s;
    const size_t count = Below(most + 1);
    for (size_t k = 0; k < count; ++k) s += pieces[Below(N)];
    return s;
  }
  UString Digits(size_t most) {
    UString s;
    const size_t n = 1 + Below(most);
    for (size_t k = 0; k < n; ++k) s += static_cast<char16_t>(u'0' + Below(10));
    return s;
  }

 private:
  std::mt19937 rng_;
};

// Lines rich in what the splitter decides on: quotes single and doubled,
// separators, blanks, TABs, no-break spaces and control characters.
UString MakeLine(Maker& m) {
  static const char16_t* const kPieces[] = {
      u"a", u"abc", u"12.50", u"-4.00", u"01/02/2024", u"\"", u"\"\"", u"\"\"\"", u",", u",", u";", u"\t",
      u"|", u" ", u"  ", u"\u00A0", u"\uC2A0", u"\x01", u"x\"y", u"\"q,r\"", u"12\" PIZZA", u"\" a \"",
      u"\u00B7", u"\r", u"\u00E9t\u00E9", u"\"\" \"\""};
  return m.Join(kPieces, 14);
}

// Cells as the date reading meets them: dates in every notation, times,
// zones, day and month names in the languages of the translation table,
// ordinals, currency marks, numbers and words.
UString MakeDateText(Maker& m) {
  static const char16_t* const kPieces[] = {
      u"/", u"/", u"-", u".", u" ", u" ", u",", u", ", u"'", u"' ", u":", u"#", u"*", u" - ", u"/ ", u"T",
      u"JAN", u"Mar", u"march", u"SEPT", u"Dec", u"DE C", u"DE ", u"MAY", u"Mei", u"Maart", u"janvier",
      u"f\u00E9vr", u"ao\u00FBt", u"d\u00E9c", u"Dezember", u"M\u00E4rz", u"MYE", u"dic", u"Januarie",
      u"ST", u"ND", u"RD", u"TH", u"th", u"MONDAY", u"Thu", u"THURSDAY", u"Sun", u"EST", u"PDT", u"CHST",
      u"(UTC+01:00)", u"UTC", u"(", u"BALANCE", u"$", u"+", u"\u00A3", u"\u00A0", u"\u00C2", u"AM", u"PM",
      u"10:22:05", u"9:05", u"123:45:67", u"12:3", u"ID", u"REF", u"x", u"\u017F", u"\u212A", u"\u0130",
      u"\"", u"\t", u"\x02", u"payment s"};
  UString s;
  const size_t parts = 1 + m.Below(7);
  for (size_t k = 0; k < parts; ++k) {
    if (m.Below(2) == 0)
      s += m.Digits(m.Below(4) == 0 ? 9 : 4);
    else
      s += kPieces[m.Below(std::size(kPieces))];
  }
  return s;
}

// Digits and the marks "/", "-", "." and ",": dates, amounts and numbers
// as the shortcut of the date reading takes them, and the near misses it
// must leave to the general reading.
UString MakeDigitDate(Maker& m) {
  static const char16_t* const kSeps[] = {u"/", u"-", u".", u",", u"//", u"", u" ", u"/-", u"'", u"+", u"a"};
  UString s;
  if (m.Below(6) == 0) s += kSeps[m.Below(4)];
  const size_t parts = 1 + m.Below(4);
  for (size_t k = 0; k < parts; ++k) {
    if (k > 0) s += kSeps[m.Below(m.Below(3) == 0 ? std::size(kSeps) : 4)];
    if (m.Below(12) != 0) s += m.Digits(m.Below(5) == 0 ? 12 : 4);
  }
  if (m.Below(6) == 0) s += kSeps[m.Below(4)];
  return s;
}

class ScanReference : public test::ParserTest {};

TEST_F(ScanReference, LineSplitter) {
  // One vector for every line, as the row scan keeps one: the fields it held
  // for the last line must not leak into the next.
  std::vector<UString> now;
  std::vector<UString> expected;
  auto same = [&](UStringView line) -> ::testing::AssertionResult {
    for (char16_t sep : kSeparators) {
      ref::ParseCSVLine(line, expected, sep);
      ParseCSVLine(line, now, sep);
      if (now != expected) return ::testing::AssertionFailure() << Quoted(line) << " at " << Quoted(UString(1, sep));
    }
    return ::testing::AssertionSuccess();
  };
  size_t lines = 0;
  for (const TLines& file : GoldenLines())
    for (const UString& line : file) {
      ASSERT_TRUE(same(line));
      ++lines;
    }
  Maker m(7);
  for (int k = 0; k < 50000; ++k) ASSERT_TRUE(same(MakeLine(m)));
  EXPECT_GT(lines, 200u);
}

// A line with no-break spaces is cut field by field where it lies, and
// copied only for the full reading: at every separator, a no-break space
// among them, it splits as the reference does.
TEST_F(ScanReference, LineSplitterReadsNoBreakSpacesWhereTheyLie) {
  std::vector<UString> now;
  std::vector<UString> expected;
  Maker m(11);
  for (int k = 0; k < 20000; ++k) {
    const UString line = MakeLine(m);
    for (char16_t sep : {u',', u';', u'\t', u'\u00A0', u'\uC2A0'}) {
      ref::ParseCSVLine(line, expected, sep);
      ParseCSVLine(line, now, sep);
      ASSERT_EQ(now, expected) << Quoted(line) << " at " << Quoted(UString(1, sep));
    }
  }
}

// A line held a byte a character splits where it lies, whatever its quoting
// and blanks, as the reference splits its text, and never through a wide
// copy of the whole line.
TEST_F(ScanReference, StoredByteLinesSplitWhereTheyLie) {
  std::vector<UString> now;
  std::vector<UString> expected;
  Maker m(13);
  int narrow = 0;
  for (int k = 0; k < 20000; ++k) {
    const UString line = MakeLine(m);
    if (!FitsLatin1(line)) continue;
    TLines store;
    store.push_back(line);
    ASSERT_TRUE(store.IsNarrow(0));
    ++narrow;
    for (char16_t sep : {u',', u';', u'\t', u'|', u'\u00A0'}) {
      ref::ParseCSVLine(line, expected, sep);
      UString scratch;
      SplitStoredLine(Ctx(), store, 0, now, sep, scratch, kEveryColumn);
      ASSERT_EQ(now, expected) << Quoted(line) << " at " << Quoted(UString(1, sep));
      ASSERT_EQ(scratch.capacity(), UString().capacity()) << Quoted(line);
    }
  }
  EXPECT_GT(narrow, 1000);
}

// The lines of a record quoted whole again and again, each quoting
// closing on a line of its own with three quotes or more: what is left
// once a quoting comes off is again one quoted cell still open, up to the
// record itself, which ends in a field whose quotes close and reopen.
std::vector<UString> QuotedOverAndOver(size_t times, const UString& memo) {
  UString tail = u"\"";
  for (size_t k = 0; k < times; ++k) tail += u"x\" ";
  tail += (times + 1) % 2 == 0 ? u"x\" x\"" : u"x\"";
  UString record = u"01/03/2024,-2.00," + memo + u"," + tail;
  std::vector<UString> lines;
  for (size_t k = 0; k < times; ++k) {
    const UString whole = u"\"" + ReplaceAll(record, u"\"", u"\"\"") + u"\"";
    const size_t cut = whole.rfind(u"\"\" ");
    lines.push_back(whole.substr(cut + 3));
    record = whole.substr(0, cut + 2);
  }
  lines.push_back(record);
  std::reverse(lines.begin(), lines.end());
  return lines;
}

TEST_F(ScanReference, LineRepair) {
  auto same = [](const TLines& lines) -> ::testing::AssertionResult {
    for (char16_t sep : {u',', u';', u'\t'}) {
      TLines expected = lines;
      TLines now = lines;
      ref::NormalizeLines(expected, sep);
      NormalizeQuotedLines(now, sep);
      if (now != expected)
        return ::testing::AssertionFailure() << "at " << Quoted(UString(1, sep)) << " from "
                                             << Quoted(lines.empty() ? UString() : lines.front());
    }
    return ::testing::AssertionSuccess();
  };
  for (const TLines& file : GoldenLines()) ASSERT_TRUE(same(file));
  Maker m(11);
  for (int k = 0; k < 3000; ++k) {
    TLines lines;
    for (size_t n = m.Below(12); n > 0; --n) lines.push_back(MakeLine(m));
    ASSERT_TRUE(same(lines));
  }
  // A quote that never closes, over more lines than a record may join, and
  // records longer than 64 KiB.
  TLines open = {u"Date,Memo,Amount", u"01/02/2024,\"open,1.00"};
  for (int k = 0; k < 60; ++k) open.push_back(u"01/03/2024,x,2.00");
  open.push_back(u"01/04/2024,\"" + UString(70000, u'y') + u",3.00");
  open.push_back(u"01/05/2024,\"\"\"z\"\"\",4.00");
  open.push_back(u"01/06/2024,\"" + UString(70000, u'w'));
  open.push_back(UString(70000, u'v') + u"\",5.00");
  ASSERT_TRUE(same(open));
  // Records quoted whole over and over, with 8-bit, wide and long memos,
  // between empty lines; closed, or left open by a last line that never
  // comes, over more lines than a record may join.
  for (const UString& memo : {UString(u"SHOP 12 CITY"), UString(u"\u65E5\u4ED8 SHOP"), UString(70000, u'y') + u" z"})
    for (size_t times = 1; times <= 7; ++times)
      for (const bool closed : {true, false}) {
        std::vector<UString> record = QuotedOverAndOver(times, memo);
        if (!closed) record.pop_back();
        TLines lines{u"Date,Amount,Memo,Ref", u"01/02/2024,-1.00,COFFEE,x"};
        lines.PushEmpty(3);
        for (const UString& line : record) lines.push_back(line);
        lines.PushEmpty(closed ? 2 : 60);
        lines.push_back(u"01/04/2024,-3.00,TEA,y");
        ASSERT_TRUE(same(lines)) << times << " " << closed;
      }
  // Files made of few kinds of line, each rich in quotes, so that records
  // open and close over many lines, quoted whole or not, and run past the
  // lines a record may join.
  static const char16_t* const kQuoted[] = {u"\"", u"\"\"", u"\"\"\"", u"a", u"b c", u",", u";", u"\t", u" ",
                                            u"\u0100", u""};
  for (int k = 0; k < 400; ++k) {
    std::vector<UString> kinds(1 + m.Below(5));
    for (UString& kind : kinds) kind = m.Join(kQuoted, 8);
    TLines lines;
    for (size_t count = m.Below(130); count > 0; --count) lines.push_back(kinds[m.Below(kinds.size())]);
    ASSERT_TRUE(same(lines));
  }
}

// The texts every date comparison runs over: the golden cells, generated
// date texts and plain digit dates.
const std::vector<UString>& DateTexts() {
  static const std::vector<UString> all = [] {
    std::vector<UString> out = GoldenTexts();
    // Words the clean-up only finds once an earlier step put a blank in.
    for (const char16_t* t : {u"5 DEEST 2024", u"12DEEST2024", u"3DEPDT2024", u"MAR 3 2024 THUEST", u"1STEST2",
                              u"14 DE CEST 2024", u"2/3/2024", u"13/1/99", u"29/2/2023", u"0/0/0", u"+5/1/2024",
                              u"5/1/+24", u"2024.13.01", u"1.2.3", u"2024.03.14.", u"14.03.", u"8.05-06.", u"1.2.3.4.", u"99999/1/1", u"1/1/99999", u"20240314", u"19000314",
                              u"140324", u"1/2/3/", u"-123,45", u"1.234,56", u"13/5", u"5/13", u"0001/13/05",
                              u"12345678901/1/1", u"1/99999999999/2024", u"14032024", u"31122024",
                              u"13012001", u"7C9HILHDOK", u"14MAR2024X", u"X14MAR2024", u"14MAR24", u"14'MAR'24",
                              u"14-MAR-24", u"1ST MAR 2024", u"MAR14TH2024", u"5#MAR#2024", u"14THU MAR2024",
                              u"7A9", u"1A2B3", u"12MON2024", u"1\u00C2MAR\u00C22024"})
      out.push_back(t);
    Maker m(3);
    for (int k = 0; k < 6000; ++k) out.push_back(MakeDateText(m));
    for (int k = 0; k < 6000; ++k) out.push_back(MakeDigitDate(m));
    return out;
  }();
  return all;
}

TEST_F(ScanReference, DateReading) {
  FormatSettings dashed = UsSettings();
  dashed.DateSeparator = u'-';
  FormatSettings digit = UsSettings();  // a separator the shortcut must not take
  digit.DateSeparator = u'1';
  const FormatSettings settings[] = {UsSettings(), GermanSettings(), dashed, digit};
  struct Reading {
    const char16_t* order;
    int year;
  };
  const Reading readings[] = {{u"", 0}, {u"m/d/y", 0}, {u"d/m/y", -1}, {u"y/m/d", 1999}, {u"D/M/Y", 7}};
  size_t compared = 0;
  for (const FormatSettings& fs : settings)
    for (bool dot : {true, false}) {
      TDateHelper dates(fs, 2025);
      dates.ConsiderDotAsSeparator(dot);
      const ref::DateState state = ref::StateOf(dates, 2025);
      for (const Reading& r : readings)
        for (const UString& text : DateTexts()) {
          UString confirmed;
          TDate expected = -1;
          const bool expectedResult = ref::ConvertDate(state, text, expected, r.order, r.year, confirmed);
          // Twice: the second answer comes from the kept answers.
          for (int round = 0; round < 2; ++round) {
            dates.SetConfirmedDateFormat(u"-");
            TDate now = -1;
            const bool result = dates.ConvertDate(text, now, r.order, r.year);
            ASSERT_EQ(result, expectedResult) << Quoted(text) << " " << ToUtf8(r.order) << " dot " << dot;
            ASSERT_EQ(now, expected) << Quoted(text) << " " << ToUtf8(r.order) << " dot " << dot;
            ASSERT_EQ(dates.ConfirmedDateFormat(), confirmed.empty() ? UString(u"-") : confirmed)
                << Quoted(text) << " " << ToUtf8(r.order) << " dot " << dot;
          }
          if (r.order[0] == 0 && r.year == 0) {
            dates.SetConfirmedDateFormat(u"-");
            ASSERT_EQ(dates.LooksLikeDate(text), expectedResult) << Quoted(text);
            ASSERT_EQ(dates.ConfirmedDateFormat(), u"-") << Quoted(text);
          }
          ++compared;
        }
    }
  EXPECT_GT(compared, 100000u);
}

TEST_F(ScanReference, MonthNames) {
  for (const FormatSettings& fs : {UsSettings(), GermanSettings()}) {
    const TDateHelper dates(fs, 2025);
    const ref::DateState state = ref::StateOf(dates, 2025);
    for (const UString& text : DateTexts()) {
      ASSERT_EQ(TDateHelper::MonthToEnglish(text), ref::MonthToEnglish(text)) << Quoted(text);
      ASSERT_EQ(dates.LocateMonth(text), ref::LocateMonth(state, text)) << Quoted(text);
    }
  }
}

TEST_F(ScanReference, WordMatchers) {
  const char16_t* const lists[] = {vocabulary::kHeaderWords, vocabulary::kMemoWords, vocabulary::kDateWords1,
                                   vocabulary::kAmountWords.data(),  u"\"OPENING BALANCE\"",   u"\"TYPE\"",
                                   u"\"FLAG\",\"AMOUNT\",\"DATE\"", u"\"PAYMENT_S\",\"A.B\"",
                                   u"\"\u00C9T\u00C9\",\"X\""};
  std::vector<UString> values = GoldenTexts();
  // The marked "payment s" and characters whose case folds onto ASCII.
  for (const char16_t* v : {u"payment s", u"Bill Payment s 12", u"PAYMENT_S", u"pay-ment s", u"opening  balance",
                            u"Opening Balance.", u"\u017Fign", u"type", u"\u00E9t\u00E9", u"A.B", u"ab", u""})
    values.push_back(v);
  Maker m(5);
  for (int k = 0; k < 4000; ++k) values.push_back(MakeDateText(m) + MakeLine(m));
  for (const char16_t* words : lists)
    for (bool exact : {false, true})
      for (bool startsWith : {false, true}) {
        const TWordMatcher matcher(words, exact, startsWith);
        for (const UString& v : values)
          ASSERT_EQ(matcher.Match(v), TMatchHelper::Match(v, words, exact, startsWith))
              << Quoted(v) << " in " << ToUtf8(words) << " exact " << exact << " startsWith " << startsWith;
      }
}

// A long value of any UTF-16 characters is read where it lies, each kept
// character upper-cased by itself: it matches as its normalised copy does,
// whatever it holds (letters that upper-case beyond 8 bits or onto ASCII,
// pairs and lone surrogates, dropped characters, a marked "payment s") and
// wherever a word stands in it.
TEST_F(ScanReference, WordMatchersReadLongWideValues) {
  static const char16_t* const kPieces[] = {
      u"caf\u00E9 ", u"\u20AC", u"12 ", u"\u0131", u"\u017F", u"\u00DF", u"\u00FF", u"\u03C3\u03C2", u"\U00010428",
      u"\xD801", u"\xDC28", u"-", u".", u"\u2122", u" ", u"pay", u"ment s", u"opening", u" balance",
      u"type", u"\u00E9t\u00E9", u"AMOUNT", u"a.b", u"x"};
  const char16_t* const lists[] = {vocabulary::kHeaderWords, vocabulary::kMemoWords, u"\"OPENING BALANCE\"",
                                   u"\"TYPE\"", u"\"FLAG\",\"AMOUNT\",\"DATE\"", u"\"PAYMENT_S\",\"A.B\"",
                                   u"\"\u00C9T\u00C9\",\"X\"", u"\"SIGN\",\"\u03A3\u03A3\""};
  Maker m(17);
  std::vector<UString> values;
  for (int k = 0; k < 300; ++k) {
    UString v;
    while (v.size() < 300 + m.Below(400)) v += kPieces[m.Below(std::size(kPieces))];
    if (k % 10 == 0) v.insert(m.Below(v.size()), u"payment s");
    values.push_back(v);
  }
  size_t matched = 0, missed = 0;
  for (const char16_t* words : lists) {
    const TWordMatcher matcher(words, false, false);
    for (const UString& v : values) {
      const bool expected = TMatchHelper::Match(v, words, false, false);
      ASSERT_EQ(matcher.Match(v), expected) << Quoted(v) << " in " << ToUtf8(words);
      ++(expected ? matched : missed);
    }
  }
  EXPECT_GT(matched, 300u);
  EXPECT_GT(missed, 300u);
}

// A statement of random columns: names the vocabularies know and names they
// do not, and cells of every kind the roles by content tell apart.
TLines MakeStatement(Maker& m, bool header) {
  static const char16_t* const kNames[] = {u"Date",   u"Amount", u"Description", u"Zork",     u"Ref ID",
                                           u"Type",   u"Flag",   u"BAI Code",    u"Memo",     u"Payee",
                                           u"Status", u"Debit",  u"Credit",      u"Currency", u"Notes",
                                           u"Card",   u"Posted", u"Value",       u"Balance",  u"X"};
  static const char16_t* const kWords[] = {u"DEBIT", u"credit", u"CR", u"DR", u"D", u"CHK", u"DEP", u"*",
                                           u"EUR", u"usd", u"GBP", u"POS", u"COFFEE SHOP", u"OPENING BALANCE",
                                           u"1E+30", u"N/A", u"TOTAL"};
  enum Kind { kDate, kAmount, kId, kWord, kText, kEmpty, kMixed };
  const size_t columns = 2 + m.Below(6);
  std::vector<Kind> kinds(columns);
  for (Kind& k : kinds) k = static_cast<Kind>(m.Below(7));
  auto cell = [&](auto& self, Kind kind) -> UString {
    switch (kind) {
      case kDate: return m.Below(6) == 0 ? MakeDateText(m) : MakeDigitDate(m);
      case kAmount: {
        UString a = (m.Below(3) == 0 ? u"-" : u"") + m.Digits(4);
        if (m.Below(4) != 0) a += (m.Below(3) == 0 ? u"," : u".") + m.Digits(2);
        return a;
      }
      case kId: return u"ID" + m.Digits(8);
      case kWord: return kWords[m.Below(std::size(kWords))];
      case kText: return UString(kWords[m.Below(std::size(kWords))]) + u" " + m.Digits(3) + u" " + MakeDateText(m);
      case kEmpty: return UString();
      default: return self(self, static_cast<Kind>(m.Below(6)));
    }
  };
  TLines lines;
  if (m.Below(4) == 0) lines.push_back(u"Account:,Everyday");
  if (header) {
    UString h;
    for (size_t c = 0; c < columns; ++c) h += (c ? u"," : u"") + UString(kNames[m.Below(std::size(kNames))]);
    lines.push_back(h);
  }
  const size_t rows = 1 + m.Below(30);
  for (size_t r = 0; r < rows; ++r) {
    UString line;
    for (size_t c = 0; c < columns; ++c) {
      UString v = cell(cell, kinds[c]);
      if (v.find(u',') != UString::npos) v = u"\"" + v + u"\"";
      line += (c ? u"," : u"") + v;
    }
    lines.push_back(line);
  }
  return lines;
}

// Runs recognition up to the roles by content in ctx, as DetectCSVConfig
// does.
// The layout as its steps make it up to the names; setAside, when given,
// receives the columns the names set aside (see GuessByNamesOfHeader).
TCSVConfig Prepared(TParseContext& ctx, const TLines& lines, UStringView order,
                    std::vector<size_t>* setAside = nullptr) {
  TCSVConfig c;
  ctx.Dates.ConsiderDotAsSeparator(true);
  GetNewCSVConfig(ctx, c);
  c.CDateFormat = UString(order);
  c.CFieldSeparator = GuessSeparator(ctx, lines, ctx.Settings().ListSeparator);
  c.StartLine = DetectBody(ctx, lines, c.CFieldSeparator) + 1;
  c.CHasHeader = isWithHeader(ctx, lines, c.CFieldSeparator, c.StartLine);
  if (c.CHasHeader) {
    std::vector<UString> header;
    TColumnProfile profile;
    std::vector<size_t> aside;
    GuessByNamesOfHeader(ctx, lines, c, nullptr, header, profile, aside);
    MoneyWrittenWhole(profile, header, aside, c);
    if (setAside) *setAside = aside;
  }
  return c;
}

// The separator guess counts an 8-bit line's plain fields without making
// them: it picks the separator, and learns about the dot in dates, as
// splitting every line at every candidate does.
TEST_F(ScanReference, SeparatorGuessCountsAsTheSplitDoes) {
  auto reference = [](TParseContext& ctx, const TLines& lines) {
    const std::vector<char16_t> candidates = SeparatorsWithCurrent(ctx.Separators, ctx.Settings().ListSeparator);
    std::vector<UString> fields;
    long long best = -1;
    char16_t result = ctx.Settings().ListSeparator;
    for (char16_t sep : candidates) {
      long long score = 0;
      for (size_t i = 0; i < std::min<size_t>(lines.size(), 20); ++i)
        score += static_cast<long long>(SplitLine(ctx, ReplaceAll(lines[i], u"; ; ; ; ,", u""), fields, sep));
      if (score > best) {
        best = score;
        result = sep;
      }
    }
    return result;
  };
  // A date among the first fields the split makes settles the dot rule,
  // one beyond them does not, whatever plain fields lie between the marks.
  for (const size_t at : {size_t{0}, size_t{1}, kMaxSplitFields - 2, kMaxSplitFields - 1, kMaxSplitFields,
                          kMaxSplitFields + 1})
    for (const UStringView field : {u" 01/02/2024 ", u"1-2", u"a/b-", u"31-12-2024"})
      for (const UStringView sep : {u",", u";", u"\t"}) {
        UString line;
        for (size_t f = 0; f < kMaxSplitFields + 3; ++f) {
          if (f) line += sep;
          line += f == at ? UString(field) : f % 7 == 3 ? UString(u"x-") : UString(u"ab");
        }
        TLines lines(std::vector<UString>{u"Date,Memo,Amount", line, u"1.2.2024,a,1"});
        for (const FormatSettings& fs : {UsSettings(), GermanSettings()}) {
          TParseContext refCtx(fs, 2025);
          TParseContext nowCtx(fs, 2025);
          ASSERT_EQ(GuessSeparator(nowCtx, lines, fs.ListSeparator), reference(refCtx, lines)) << at;
          ASSERT_EQ(nowCtx.Dates.IsDotConsideredAsSeparator(), refCtx.Dates.IsDotConsideredAsSeparator()) << at;
        }
      }
  // Separators are counted in vectors whose lanes are given over to the
  // counts every few thousand characters: long lines holding two candidates
  // about as often as each other, 8-bit and wide, tell a count one off.
  {
    std::mt19937 rng(41);
    for (int k = 0; k < 24; ++k) {
      const bool wide = k % 3 == 2;
      const size_t length = wide ? 600000 : 4080 * (2 + k % 4);
      // Runs of one character, as long as a lane counts, and single ones.
      UString line = wide ? u"\u2019" : u"";
      size_t commas = 0, semicolons = 0;
      while (line.size() < length) {
        const size_t r = rng() % 6;
        const char16_t c = r % 3 == 0 ? u',' : r % 3 == 1 ? u';' : u'x';
        const size_t run = r < 3 ? 1 + rng() % (wide ? 300000 : 6000) : 1;
        commas += c == u',' ? run : 0;
        semicolons += c == u';' ? run : 0;
        line.append(run, c);
      }
      // As many of each, or one semicolon more: the exact counts decide.
      for (; commas < semicolons; ++commas) line += u',';
      for (; semicolons < commas; ++semicolons) line += u';';
      if (k % 2 == 0) line += u';';
      const TLines lines(std::vector<UString>{line});
      TParseContext refCtx(UsSettings(), 2025);
      TParseContext nowCtx(UsSettings(), 2025);
      ASSERT_EQ(GuessSeparator(nowCtx, lines, u','), reference(refCtx, lines)) << k;
    }
  }
  Maker m(17);
  for (int k = 0; k < 3000; ++k) {
    TLines lines = MakeStatement(m, m.Below(3) != 0);
    if (k % 2 == 0) {
      TLines mixed;
      for (const UString& line : lines) mixed.push_back(m.Below(4) == 0 ? MakeLine(m) : line);
      lines = std::move(mixed);
    }
    if (k % 3 == 1) {
      // Wide lines, counted where they lie once the dot rule is settled:
      // a character beyond 8 bits somewhere in most lines.
      TLines wide;
      for (const UString& line : lines) {
        UString w = line;
        if (m.Below(4) != 0) w.insert(m.Below(w.size() + 1), u"\u2019");
        wide.push_back(w);
      }
      lines = std::move(wide);
    }
    const FormatSettings fs = k % 4 == 0 ? GermanSettings() : UsSettings();
    TParseContext refCtx(fs, 2025);
    TParseContext nowCtx(fs, 2025);
    ASSERT_EQ(GuessSeparator(nowCtx, lines, fs.ListSeparator), reference(refCtx, lines)) << Quoted(lines.front());
    ASSERT_EQ(nowCtx.Dates.IsDotConsideredAsSeparator(), refCtx.Dates.IsDotConsideredAsSeparator())
        << Quoted(lines.front());
  }
}

// Wide lines are counted where they lie once a date has settled the dot
// rule: a quoted field holding separators counts once, no-break spaces and
// blanks at a field's ends change nothing, and the guess is the one the
// split gives.
TEST_F(ScanReference, SeparatorGuessCountsWideLinesAsTheSplitDoes) {
  const struct {
    std::vector<UString> lines;
    char16_t expected;
  } cases[] = {
      {{u"Date,Memo,Amount", u"01/02/2024,A,1", u"\"x;y;z;w;v;u\u2019\",b", u"\"x;y;z;w;v;u\u2019\",b",
        u"\"x;y;z;w;v;u\u2019\",b", u"\"x;y;z;w;v;u\u2019\",b"},
       u','},
      {{u"Date;Memo;Amount", u"01/02/2024;A;1", u"x\u00A0;\u2019y, z;w", u"\u00A0x\u2019 ;y;z,", u"x\u2019;y;z"}, u';'},
      {{u"Date\tMemo\tAmount", u"01/02/2024\tA\t1", u"\tx\u2019, y\t", u"x\u2019\ty,z\t,"}, u'\t'},
  };
  for (const auto& c : cases) {
    TLines lines(c.lines);
    TParseContext ctx(UsSettings(), 2025);
    EXPECT_EQ(GuessSeparator(ctx, lines, u','), c.expected) << Quoted(lines[2]);
    EXPECT_FALSE(ctx.Dates.IsDotConsideredAsSeparator());
  }
}

// The layout detection reads the header's fields as the body detection
// split them, without splitting the header again: the layout, and what the
// context learnt about dates, are those of the steps taken one by one, for
// statements with a header, without one, and with a long header cell.
TEST_F(ScanReference, LayoutDetectionReadsTheHeaderAsItsStepsDo) {
  auto same = [](const TLines& lines, const FormatSettings& fs, UStringView order) -> ::testing::AssertionResult {
    TParseContext refCtx(fs, 2025);
    TParseContext nowCtx(fs, 2025);
    std::vector<size_t> setAside;
    TCSVConfig expected = Prepared(refCtx, lines, order, &setAside);
    bool ready = false;
    std::vector<UString> header;
    GetHeader(refCtx, lines, header, expected);
    const bool moneyNamed =
        !expected.AmountField.empty() || !expected.AmountInField.empty() || !expected.AmountOutField.empty();
    if (expected.CHasHeader) {
      ready = GuessByContent(refCtx, lines, header, expected, 0, setAside);
    } else {
      std::vector<UString> header;
      GetHeader(refCtx, lines, header, expected);
      MoneyWrittenWhole(ProfileColumns(refCtx, lines, expected, header.size(), 0), header, {}, expected);
      ready = GuessByContent(refCtx, lines, header, expected, 0, {});
    }
    // What the whole body shows settles the flag column and the marks, and
    // the sides a running balance moves of the money the names left to the
    // content rules.
    // A memo holding no words yields to a column of words.
    MemoOfWords(ProfileColumns(refCtx, lines, expected, header.size(), 0), header, expected);
    if (expected.CHasHeader || !expected.AmountOutField.empty() || !expected.AmountField.empty()) {
      const TColumnProfile profile = ProfileColumns(refCtx, lines, expected, header.size(), 0);
      if (!moneyNamed) {
        const bool settled = MoneyByUnnamedBalance(profile, header, expected);
        expected.SidesUndecided = !settled && ((expected.AmountField.empty() && !expected.AmountInField.empty() &&
                                                !expected.AmountOutField.empty() &&
                                                expected.AmountInField != expected.AmountOutField) ||
                                               SilentSideBeside(profile, header, expected));
      }
      FlagColumnByProfile(profile, header, expected);
      FlagSignsLoneSide(expected);
      CreditMarksByProfile(profile, header, expected);
    } else {
      FlagSignsLoneSide(expected);
    }
    expected.ReadyWithoutReview = (expected.CHasHeader || ready) && !expected.SidesUndecided;
    TCSVConfig now;
    DetectCSVConfig(nowCtx, lines, order, now);
    if (!(now == expected) || now.ReadyWithoutReview != expected.ReadyWithoutReview ||
        nowCtx.Dates.ConfirmedDateFormat() != refCtx.Dates.ConfirmedDateFormat() ||
        nowCtx.Dates.IsDotConsideredAsSeparator() != refCtx.Dates.IsDotConsideredAsSeparator())
      return ::testing::AssertionFailure() << "differs on " << Quoted(lines.front());
    return ::testing::AssertionSuccess();
  };
  for (const TLines& file : GoldenLines()) ASSERT_TRUE(same(file, UsSettings(), u"m/d/y"));
  Maker m(29);
  for (int k = 0; k < 800; ++k) {
    const TLines made = MakeStatement(m, m.Below(4) != 0);
    // A header cell longer than kLongText now and then, beside or before
    // long rows, and blank lines, which keep the body detection comparing
    // the types of neighbouring lines.
    const bool longCell = k % 25 == 0;
    TLines lines;
    for (size_t i = 0; i < made.size(); ++i) {
      lines.push_back(longCell && (i == 0 || (k % 2 == 0 && i == 2))
                          ? made[i] + u",Description " + UString(kLongText + 1, u'x')
                          : made[i]);
      if (m.Below(4) == 0) lines.push_back(m.Below(2) == 0 ? u"" : u" , ");
    }
    ASSERT_TRUE(same(lines, k % 4 == 0 ? GermanSettings() : UsSettings(), k % 3 == 1 ? u"d/m/y" : u"m/d/y")) << k;
  }
}

TEST_F(ScanReference, ColumnRolesByContent) {
  auto same = [](TLines lines, const FormatSettings& fs, UStringView order) -> ::testing::AssertionResult {
    TParseContext refCtx(fs, 2025);
    TParseContext nowCtx(fs, 2025);
    NormalizeLines(lines, GuessSeparator(nowCtx, lines, fs.ListSeparator));
    TrimStrings(lines);
    if (lines.empty()) return ::testing::AssertionSuccess();
    TCSVConfig expected = Prepared(refCtx, lines, order);
    TCSVConfig now = Prepared(nowCtx, lines, order);
    const bool expectedResult = ref::GuessColumnsByContent(refCtx, lines, expected);
    const bool result = GuessColumnsByContent(nowCtx, lines, now);
    if (result != expectedResult || !(now == expected) ||
        nowCtx.Dates.ConfirmedDateFormat() != refCtx.Dates.ConfirmedDateFormat() ||
        nowCtx.Dates.IsDotConsideredAsSeparator() != refCtx.Dates.IsDotConsideredAsSeparator())
      return ::testing::AssertionFailure() << "differs on " << Quoted(lines.front()) << " / "
                                           << Quoted(lines.size() > 1 ? lines[1] : UString());
    return ::testing::AssertionSuccess();
  };
  for (const TLines& file : GoldenLines())
    for (const FormatSettings& fs : {UsSettings(), GermanSettings()}) ASSERT_TRUE(same(file, fs, u"m/d/y"));
  Maker m(13);
  for (int k = 0; k < 2000; ++k) {
    const TLines lines = MakeStatement(m, m.Below(5) != 0);
    ASSERT_TRUE(same(lines, k % 4 == 0 ? GermanSettings() : UsSettings(), k % 3 == 0 ? u"d/m/y" : u"m/d/y"));
  }
  // Runs of empty lines, some longer than the runs of lines the threads
  // read, and lines of blanks, among the rows.
  for (int k = 0; k < 60; ++k) {
    const TLines made = MakeStatement(m, m.Below(5) != 0);
    TLines lines;
    for (size_t i = 0; i < made.size(); ++i) {
      lines.push_back(made[i]);
      if (m.Below(3) == 0) lines.PushEmpty(m.Below(8) == 0 ? 40000 : m.Below(70));
      if (m.Below(4) == 0) lines.push_back(u" \t ");
    }
    ASSERT_TRUE(same(lines, k % 4 == 0 ? GermanSettings() : UsSettings(), k % 3 == 0 ? u"d/m/y" : u"m/d/y")) << k;
  }
}

}  // namespace
}  // namespace kestrow
