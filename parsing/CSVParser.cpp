#include "parsing/CSVParser.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "platform/CharScan.h"
#include "model/TextHelpers.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/Vocabulary.h"
#include "platform/Errors.h"
#include "platform/KeyedHash.h"
#include "platform/LargeBlocks.h"
#include "platform/Latin1.h"
#include "platform/OrderedWork.h"

namespace kestrow {

namespace {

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
  if (e < f.size()) f.erase(e);
  if (b > 0) f.erase(0, b);
}

bool IsBlankInLine(char16_t c) { return c <= u' ' || c == u'\u00A0' || c == u'\uC2A0'; }

// Where the next quote stands in the n characters from s, from i on, or n.
size_t NextQuote(const uint8_t* s, size_t i, size_t n) {
  const void* q = std::memchr(s + i, '"', n - i);
  return q ? static_cast<size_t>(static_cast<const uint8_t*>(q) - s) : n;
}
size_t NextQuote(const char16_t* s, size_t i, size_t n) { return i + FindUnit16(s + i, n - i, u'"'); }

// Where a record stands after some of its text, read with the field rules of
// ParseCSVLine: a quote opens quoting at the start of a field (after blanks)
// or in a field that began with one, and inside quotes "" is one quote. A
// quote anywhere else is a character like any other.
struct RecordScan {
  explicit RecordScan(char16_t separator) : sep(separator) {}
  void Feed(UStringView s) { Feed(s.data(), s.size()); }
  // 8-bit text, a character a byte.
  void Feed(std::string_view s) { Feed(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  template <typename Char>
  void Feed(const Char* s, size_t n) {
    closedLast = false;
    for (size_t i = 0; i < n; ++i) {
      if (quoted) {
        // Inside quotes only the next quote counts, found a vector at a time.
        i = NextQuote(s, i, n);
        if (i == n) break;
        if (i + 1 < n && s[i + 1] == u'"') {
          ++i;
        } else {
          quoted = false;
          ++closes;
          closedLast = i + 1 == n;
        }
        continue;
      }
      const char16_t c = s[i];
      if (c == sep) {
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
  // How often quoting closed, and whether the last character fed closed it.
  size_t closes = 0;
  bool closedLast = false;
};

// Whether s, opening with a quote, is one quoted cell: its first field does
// not close before the last character.
template <typename Char>
bool IsOneQuotedCell(const Char* s, size_t n) {
  if (n == 0 || s[0] != u'"') return false;
  for (size_t i = 1; i < n; ++i) {
    if (s[i] != u'"') continue;
    if (i + 1 < n && s[i + 1] == u'"') {
      ++i;
      continue;
    }
    return i + 1 == n;
  }
  return true;
}

// Whether s ends in three quotes.
template <typename Char>
bool EndsInThreeQuotes(const Char* s, size_t n) {
  return n >= 3 && s[n - 1] == u'"' && s[n - 2] == u'"' && s[n - 3] == u'"';
}

// A record broken over lines joins at most this many lines: a quote that
// does not close within them opened no field. Its length is bound only by
// what a line may hold.
constexpr size_t kMaxRecordLines = 50;

bool AllBlank(const std::vector<UString>& fields) {
  for (const UString& f : fields)
    if (!IsBlankText(f)) return false;
  return true;
}

UString ColumnName(size_t index) { return u"Field" + IntToStr(static_cast<int64_t>(index) + 1); }

}  // namespace

// ------------------------------------------------------------------ lines

std::vector<char16_t> SeparatorsWithCurrent(const std::vector<char16_t>& list, char16_t c) {
  std::vector<char16_t> out{c};
  for (char16_t s : list)
    if (s != c) out.push_back(s);
  return out;
}

namespace {

// The fields SplitStoredLine makes of an 8-bit line without quotes and
// no-break spaces, counted, with what they say about dates noted as it
// notes it, without making them: a field is widened (into scratch) only
// when it may be a date that settles the dot rule. False for any other
// line (quotedOrNoBreak: the line holds a quote or a no-break space;
// separators: how many times it holds sep, which blanks at its ends never
// are).
bool CountPlainLatin1(TParseContext& ctx, std::string_view line, char16_t sep, size_t& count, UString& scratch,
                      bool quotedOrNoBreak, size_t separators) {
  if (sep > 0xFF || quotedOrNoBreak) return false;
  const char sepByte = static_cast<char>(sep);
  size_t b = 0, e = line.size();
  while (b < e && static_cast<uint8_t>(line[b]) <= ' ' && line[b] != sepByte) ++b;
  while (e > b && static_cast<uint8_t>(line[e - 1]) <= ' ' && line[e - 1] != sepByte) --e;
  const std::string_view s = line.substr(b, e - b);
  count = 0;
  if (line.empty()) return true;
  // A field per separator, plus one; only a field with a date mark among the
  // first kMaxSplitFields, read while the dot rule is open, says anything
  // about dates, so the fields between marks are counted, not walked.
  count = separators + 1;
  constexpr size_t npos = std::string_view::npos;
  // The next "/" and "-" from where the reading stands (a separator is no
  // mark within a field).
  size_t slash = sepByte == '/' ? npos : s.find('/');
  size_t dash = sepByte == '-' ? npos : s.find('-');
  size_t from = 0;
  size_t field = 0;  // the number of the field that starts at from
  while (ctx.Dates.IsDotConsideredAsSeparator()) {
    if (slash != npos && slash < from) slash = s.find('/', from);
    if (dash != npos && dash < from) dash = s.find('-', from);
    const size_t mark = std::min(slash, dash);
    if (mark == npos) break;
    const std::string_view before = s.substr(from, mark - from);
    field += static_cast<size_t>(std::count(before.begin(), before.end(), sepByte));
    if (field >= kMaxSplitFields) break;
    const size_t lastSep = before.rfind(sepByte);
    const size_t start = lastSep == npos ? from : from + lastSep + 1;
    const size_t to = std::min(s.find(sepByte, mark), s.size());
    std::string_view f = s.substr(start, to - start);
    while (!f.empty() && static_cast<uint8_t>(f.front()) <= ' ') f.remove_prefix(1);
    while (!f.empty() && static_cast<uint8_t>(f.back()) <= ' ') f.remove_suffix(1);
    AssignWidened(scratch, f);
    if (ctx.Dates.LooksLikeDate(scratch)) ctx.Dates.ConsiderDotAsSeparator(false);
    if (to == s.size()) break;
    from = to + 1;
    ++field;
  }
  return true;
}

template <typename Char>
std::basic_string_view<Char> TrimKeeping(std::basic_string_view<Char> s, char16_t sep);
char16_t Unit(char16_t c);
char16_t Unit(char c);
template <typename Char>
size_t FindUnit(std::basic_string_view<Char> s, char16_t c, size_t from);

// ParseCSVLine's count of a line without quotes, read where it lies, once
// the dot rule is settled or when the line is unmarked (holds no "/" or
// "-"): its fields then say nothing more about dates. A field per
// separator, plus one, blanks and no-break spaces at their ends or not.
// False for any other line or separator, and while the dot rule is open
// for a marked line.
bool CountPlainWide(const TParseContext& ctx, UStringView line, char16_t sep, size_t& count, bool unmarked,
                    bool quoted, size_t separators) {
  if ((ctx.Dates.IsDotConsideredAsSeparator() && !unmarked) || sep == u'\u00A0' || sep == u'\uC2A0' || quoted)
    return false;
  // Blanks at the ends, which TrimKeeping would cut, are never sep.
  count = line.empty() ? 0 : separators + 1;
  return true;
}

// Whether a line holds "/" or "-": without either, none of its fields
// tells anything about dates, at any separator.
template <typename Char>
bool HoldsDateMarks(std::basic_string_view<Char> line) {
  if constexpr (std::is_same_v<Char, char>)
    return line.find('/') != line.npos || line.find('-') != line.npos;
  else
    return FindEitherUnit16(line.data(), line.size(), u'/', u'-') != line.size();
}

// The fields SplitStoredLine makes of a line that holds quotes but no
// no-break space, counted without making them, for a line whose fields say
// nothing about dates: as SplitLatin1 reads an 8-bit line, and as
// ParseCSVLine's cut of plain and quoted fields reads a wide one. False for
// a line the general reading takes (counted by splitting it).
template <typename Char>
bool CountQuotedFields(std::basic_string_view<Char> line, char16_t sep, size_t& count, bool noBreak) {
  using View = std::basic_string_view<Char>;
  constexpr bool narrow = std::is_same_v<Char, char>;
  if (narrow && sep > 0xFF) return false;
  if (line.empty()) {
    count = 0;
    return true;
  }
  if (noBreak) return false;
  View s = TrimKeeping(line, sep);
  if (s.size() >= 2 && Unit(s.front()) == u'"' && Unit(s.back()) == u'"') {
    const View inner = s.substr(1, s.size() - 2);
    if (FindUnit(inner, sep, 0) != View::npos && FindUnit(inner, u'"', 0) == View::npos) s = inner;
  }
  const size_t n = s.size();
  size_t at = 0;
  count = 0;
  for (;;) {
    if (narrow && count == kMaxSplitFields) return false;
    size_t p = at;
    while (p < n && Unit(s[p]) <= u' ' && Unit(s[p]) != sep) ++p;
    size_t end = n;
    if (p < n && Unit(s[p]) == u'"') {
      size_t close = p + 1;
      for (;;) {
        close = FindUnit(s, u'"', close);
        if (close == View::npos) return false;
        // An 8-bit line's quoted field holds "" for a quote; a wide one's
        // goes to the general reading.
        if (close + 1 < n && Unit(s[close + 1]) == u'"') {
          if (!narrow) return false;
          close += 2;
          continue;
        }
        break;
      }
      end = close + 1;
      while (end < n && Unit(s[end]) <= u' ' && Unit(s[end]) != sep) ++end;
      if (end < n && Unit(s[end]) != sep) return false;
    } else {
      end = std::min(FindUnit(s, sep, at), n);
      // A quote in a wide line's plain field takes the general reading.
      if (!narrow && FindUnit(s.substr(at, end - at), u'"', 0) != View::npos) return false;
    }
    ++count;
    if (end == n) return true;
    at = end + 1;
  }
}

}  // namespace

namespace {

// What the separator guess asks of a line at every candidate, found in one
// reading of it: which candidates it holds (bit k for candidate k, of the
// first kFactCandidates) and how many times each, and whether it holds a
// quote, a no-break space (U+00A0, or U+C2A0 in a wide line) or a date mark
// ("/" or "-").
constexpr size_t kFactCandidates = 8;
struct LineFacts {
  uint32_t holds = 0;
  size_t counts[kFactCandidates] = {};
  bool quote = false;
  bool noBreak = false;
  bool marked = false;
};

template <typename Char>
LineFacts ReadLineFacts(std::basic_string_view<Char> line, const std::vector<char16_t>& candidates) {
  constexpr bool narrow = std::is_same_v<Char, char>;
  constexpr size_t kLanes = 16 / sizeof(Char);
  auto splat = [](char16_t c) {
    if constexpr (narrow)
      return _mm_set1_epi8(static_cast<char>(c));
    else
      return _mm_set1_epi16(static_cast<short>(c));
  };
  auto same = [](__m128i a, __m128i b) {
    if constexpr (narrow)
      return _mm_cmpeq_epi8(a, b);
    else
      return _mm_cmpeq_epi16(a, b);
  };
  // A candidate an 8-bit line cannot hold is looked for as a character it
  // holds anyway (the quote), and its bit is left out.
  const size_t wanted = std::min(candidates.size(), kFactCandidates);
  __m128i sought[kFactCandidates];
  // Of each candidate, its count so far in each lane (a match, all ones,
  // is taken away), given over to counts before a lane can wrap.
  __m128i seen[kFactCandidates];
  LineFacts facts;
  for (size_t k = 0; k < wanted; ++k) {
    sought[k] = splat(narrow && candidates[k] > 0xFF ? u'"' : candidates[k]);
    seen[k] = _mm_setzero_si128();
  }
  auto subtract = [](__m128i a, __m128i b) {
    if constexpr (narrow)
      return _mm_sub_epi8(a, b);
    else
      return _mm_sub_epi16(a, b);
  };
  auto giveOver = [&] {
    for (size_t k = 0; k < wanted; ++k) {
      const __m128i counted = seen[k];
      if constexpr (narrow) {
        const __m128i sums = _mm_sad_epu8(counted, _mm_setzero_si128());
        facts.counts[k] += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                           static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
      } else {
        __m128i sums = _mm_madd_epi16(counted, _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
        facts.counts[k] += static_cast<size_t>(_mm_cvtsi128_si32(sums));
      }
      seen[k] = _mm_setzero_si128();
    }
  };
  // A lane of bytes counts to 255 at most, one of 16 bits far more.
  constexpr size_t kStepsBetween = narrow ? 255 : 32767;
  size_t steps = 0;
  const __m128i quote = splat(u'"'), noBreak = splat(u'\u00A0'), wideNoBreak = splat(narrow ? u'\u00A0' : u'\uC2A0');
  const __m128i slash = splat(u'/'), dash = splat(u'-');
  __m128i quotes = _mm_setzero_si128(), noBreaks = _mm_setzero_si128(), marks = _mm_setzero_si128();
  const Char* p = line.data();
  const size_t n = line.size();
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    for (size_t k = 0; k < wanted; ++k) seen[k] = subtract(seen[k], same(v, sought[k]));
    if (++steps == kStepsBetween) {
      giveOver();
      steps = 0;
    }
    quotes = _mm_or_si128(quotes, same(v, quote));
    noBreaks = _mm_or_si128(noBreaks, _mm_or_si128(same(v, noBreak), same(v, wideNoBreak)));
    marks = _mm_or_si128(marks, _mm_or_si128(same(v, slash), same(v, dash)));
  }
  giveOver();
  for (size_t k = 0; k < wanted; ++k) {
    if (narrow && candidates[k] > 0xFF) facts.counts[k] = 0;
    if (facts.counts[k] != 0) facts.holds |= 1u << k;
  }
  facts.quote = _mm_movemask_epi8(quotes) != 0;
  facts.noBreak = _mm_movemask_epi8(noBreaks) != 0;
  facts.marked = _mm_movemask_epi8(marks) != 0;
  for (; i < n; ++i) {
    const char16_t c = Unit(p[i]);
    for (size_t k = 0; k < wanted; ++k)
      if (c == candidates[k]) {
        facts.holds |= 1u << k;
        ++facts.counts[k];
      }
    facts.quote |= c == u'"';
    facts.noBreak |= c == u'\u00A0' || (!narrow && c == u'\uC2A0');
    facts.marked |= c == u'/' || c == u'-';
  }
  return facts;
}

// Whether a wide line holds "; ; ; ; ,", its semicolons found eight units
// at a time.
bool HoldsWideRun(UStringView line) {
  constexpr UStringView kRun = u"; ; ; ; ,";
  for (size_t at = 0; line.size() - at >= kRun.size();) {
    const size_t semicolon = at + FindUnit16(line.data() + at, line.size() - at, u';');
    if (line.size() - semicolon < kRun.size()) return false;
    if (line.substr(semicolon, kRun.size()) == kRun) return true;
    at = semicolon + 1;
  }
  return false;
}

}  // namespace

char16_t GuessSeparator(TParseContext& ctx, const TLines& lines, char16_t defaultSeparator) {
  if (lines.empty()) return defaultSeparator;
  const std::vector<char16_t> candidates = SeparatorsWithCurrent(ctx.Separators, defaultSeparator);
  const size_t count = std::min<size_t>(lines.size(), 20);
  // Only a line holding the run below is read in a copy without it; the
  // others are read where they lie, so a long line is never copied whole.
  static constexpr std::string_view kRun = "; ; ; ; ,";
  std::vector<UString> without(count);
  std::vector<char> copied(count, 0);
  UString scratch;
  for (size_t i = 0; i < count; ++i) {
    const bool holds = lines.IsNarrow(i) ? lines.Latin1(i).find(kRun) != std::string_view::npos
                                         : HoldsWideRun(lines.View(i, scratch));
    if (!holds) continue;
    without[i] = ReplaceAll(lines[i], u"; ; ; ; ,", u"");
    copied[i] = 1;
  }
  // A line splits alike at every candidate it does not hold (a separator
  // only ends fields and keeps blanks at the ends, where it stands), and
  // what the split notes about dates is noted alike again: a line is split
  // once for all of them.
  // Each line is read once for what every candidate asks of it.
  std::vector<LineFacts> facts(count);
  for (size_t i = 0; i < count; ++i)
    if (!copied[i])
      facts[i] = lines.IsNarrow(i) ? ReadLineFacts(lines.Latin1(i), candidates)
                                   : ReadLineFacts(lines.View(i, scratch), candidates);
  auto holds = [&](size_t i, size_t k) {
    if (copied[i]) return without[i].find(candidates[k]) != UString::npos;
    if (k < kFactCandidates) return (facts[i].holds >> k & 1u) != 0;
    return lines.Holds(i, candidates[k]);
  };
  std::vector<long long> withoutAny(count, -1);
  UString dateScratch;
  // Lines whose fields say nothing about dates at any separator: only
  // their fields' count matters. Such a line is one field at every
  // separator it does not hold. Once the dot rule is settled, every line is
  // such a line.
  std::vector<char> unmarked(count, 0);
  for (size_t i = 0; i < count; ++i)
    if (!copied[i]) unmarked[i] = !facts[i].marked;
  auto quiet = [&](size_t i) { return unmarked[i] || (!copied[i] && !ctx.Dates.IsDotConsideredAsSeparator()); };
  // The count of a line without quotes, or of a quiet one, without making
  // its fields.
  auto countWithoutFields = [&](size_t i, size_t k, size_t& fields) {
    const char16_t sep = candidates[k];
    if (lines.IsNarrow(i)) {
      const std::string_view line = lines.Latin1(i);
      const size_t separators =
          k < kFactCandidates ? facts[i].counts[k]
          : sep > 0xFF        ? 0
                              : static_cast<size_t>(std::count(line.begin(), line.end(), static_cast<char>(sep)));
      return CountPlainLatin1(ctx, line, sep, fields, dateScratch, facts[i].quote || facts[i].noBreak, separators) ||
             (quiet(i) && CountQuotedFields(line, sep, fields, facts[i].noBreak));
    }
    const UStringView line = lines.View(i, scratch);
    const size_t separators = k < kFactCandidates ? facts[i].counts[k]
                                                  : static_cast<size_t>(std::count(line.begin(), line.end(), sep));
    return CountPlainWide(ctx, line, sep, fields, unmarked[i] != 0, facts[i].quote, separators) ||
           (quiet(i) && CountQuotedFields(line, sep, fields, facts[i].noBreak));
  };
  long long best = -1;
  char16_t result = defaultSeparator;
  std::vector<UString> fields;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const char16_t sep = candidates[k];
    long long score = 0;
    for (size_t i = 0; i < count; ++i) {
      const bool absent = !holds(i, k);
      if (absent && withoutAny[i] < 0 && quiet(i)) withoutAny[i] = lines.Length(i) == 0 ? 0 : 1;
      if (absent && withoutAny[i] >= 0) {
        score += withoutAny[i];
        continue;
      }
      // Only the fields' count and what they say about dates count here: a
      // plain line (8-bit, or wide once the dot rule is settled) is not made
      // into fields.
      size_t plainCount = 0;
      const auto fieldCount = static_cast<long long>(
          copied[i]                           ? SplitLine(ctx, without[i], fields, sep)
          : countWithoutFields(i, k, plainCount) ? plainCount
                                              : SplitStoredLine(ctx, lines, i, fields, sep, scratch));
      if (absent) withoutAny[i] = fieldCount;
      score += fieldCount;
      // A long field is given back at once, so that the next line's long
      // field is not made beside it.
      for (UString& f : fields) ReleaseIfLong(f);
    }
    if (score > best) {
      best = score;
      result = sep;
    }
  }
  return result;
}

namespace {

// A line's characters as ParseCSVLine reads them: UTF-16 units, or bytes
// that are each one character U+0000-U+00FF (a line the store holds a byte a
// character), read where they lie so that such a line is never widened
// whole to be split.
char16_t Unit(char16_t c) { return c; }
char16_t Unit(char c) { return static_cast<uint8_t>(c); }

void AssignChars(UString& to, UStringView s) { to.assign(s); }
void AssignChars(UString& to, std::string_view s) { AssignWidened(to, s); }
void AppendChars(UString& to, UStringView s) { to.append(s); }
void AppendChars(UString& to, std::string_view s) {
  const size_t before = to.size();
  to.resize(before + s.size());
  WidenLatin1(reinterpret_cast<const uint8_t*>(s.data()), s.size(), to.data() + before);
}

template <typename Char>
size_t FindUnit(std::basic_string_view<Char> s, char16_t c, size_t from) {
  if constexpr (std::is_same_v<Char, char>) {
    // An 8-bit line holds a character of one byte at most.
    if (c > 0xFF || from >= s.size()) return std::string_view::npos;
    return s.find(static_cast<char>(c), from);
  } else {
    if (from >= s.size()) return UStringView::npos;
    const size_t at = FindUnit16(s.data() + from, s.size() - from, c);
    return at == s.size() - from ? UStringView::npos : from + at;
  }
}

// The first place from `from` on holding a quote or, when inQuotes is
// false, the separator; s.size() when none does. A long quoted field is
// crossed a vector at a time instead of a character at a time.
template <typename Char>
size_t FindQuoteOrSep(std::basic_string_view<Char> s, char16_t sep, bool inQuotes, size_t from) {
  if (from >= s.size()) return s.size();
  const char16_t other = inQuotes ? u'"' : sep;
  if constexpr (std::is_same_v<Char, char>) {
    // An 8-bit line holds a character of one byte at most.
    const char set[2] = {'"', other > 0xFF ? '"' : static_cast<char>(other)};
    return FindAnyOf(s.data(), s.size(), from, set);
  } else {
    return from + FindEitherUnit16(s.data() + from, s.size() - from, u'"', other);
  }
}

template <typename Char>
std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> s) {
  size_t b = 0, e = s.size();
  while (b < e && Unit(s[b]) <= u' ') ++b;
  while (e > b && Unit(s[e - 1]) <= u' ') --e;
  return s.substr(b, e - b);
}

// Trim that keeps a separator that is itself a blank or control character
// (TAB): an empty first or last cell must not disappear.
template <typename Char>
std::basic_string_view<Char> TrimKeeping(std::basic_string_view<Char> s, char16_t sep) {
  size_t b = 0, e = s.size();
  while (b < e && Unit(s[b]) <= u' ' && Unit(s[b]) != sep) ++b;
  while (e > b && Unit(s[e - 1]) <= u' ' && Unit(s[e - 1]) != sep) --e;
  return s.substr(b, e - b);
}

// Makes every no-break space of the n units from p a blank.
void NoBreakToBlank(char16_t* p, size_t n) {
  static constexpr char16_t kNoBreaks[] = {u'\u00A0', u'\uC2A0'};
  ReplaceAnyOf(p, n, kNoBreaks, u' ');
}

template <typename Char>
std::basic_string<Char> NoBreakAsBlanks(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out)
    if (Unit(c) == u'\u00A0' || Unit(c) == u'\uC2A0') c = static_cast<Char>(u' ');
  return out;
}

// A line whose characters are done with once a split has passed them: the
// split tells how far it has read, and the owner gives that front back,
// so that a long field is made while the line it comes from goes.
struct LinePassed {
  const void* begin = nullptr;
  const void* end = nullptr;
  size_t charSize = sizeof(char16_t);
  std::function<void(size_t chars)> upTo;
  // The characters before at (a place in the line; a place elsewhere, as in
  // a copy of the line, tells nothing).
  void Passed(const void* at) const {
    const auto* p = static_cast<const char*>(at);
    if (p < static_cast<const char*>(begin) || p > static_cast<const char*>(end)) return;
    upTo(static_cast<size_t>(p - static_cast<const char*>(begin)) / charSize);
  }
};

// A long part is copied a piece at a time, each piece's front of the line
// given back after it, so that the line and the field never both stand
// whole.
constexpr size_t kPassedPiece = size_t{1} << 20;

template <typename Char>
void AppendPassing(UString& to, std::basic_string_view<Char> part, const LinePassed* passed) {
  if (!passed || part.size() <= kPassedPiece) {
    AppendChars(to, part);
    return;
  }
  for (size_t at = 0; at < part.size(); at += kPassedPiece) {
    const size_t n = std::min(kPassedPiece, part.size() - at);
    AppendChars(to, part.substr(at, n));
    passed->Passed(part.data() + at + n);
  }
}

template <typename Char>
void AssignPassing(UString& to, std::basic_string_view<Char> part, const LinePassed* passed) {
  if (!passed || part.size() <= kPassedPiece) {
    AssignChars(to, part);
    return;
  }
  to.clear();
  to.reserve(part.size());
  AppendPassing(to, part, passed);
}

// Fields a split leaves unmade: every field of more than kLongText
// characters is left empty and its index listed (a field listed may be
// shorter), for a reader that may not need them.
struct UnmadeFields {
  std::vector<size_t> at;
};

template <typename Char>
size_t ParseLine(std::basic_string_view<Char> line, std::vector<UString>& fields, char16_t sep,
                 const LinePassed* passed = nullptr, UnmadeFields* unmade = nullptr) {
  using View = std::basic_string_view<Char>;
  // The fields are written into the strings the vector already holds, so a
  // caller that splits line after line into one vector reuses their memory.
  // Past kMaxSplitFields they are only counted: each is read into one
  // scratch string and dropped, so a line of millions of separators costs
  // one pass over it, not millions of strings.
  size_t filled = 0;
  size_t counted = 0;
  UString dropped;
  auto next = [&]() -> UString& {
    ++counted;
    if (filled == kMaxSplitFields) {
      dropped.clear();
      return dropped;
    }
    if (filled < fields.size()) {
      UString& f = fields[filled++];
      f.clear();
      return f;
    }
    ++filled;
    return fields.emplace_back();
  };
  // Lists f (the field just taken) as unmade.
  auto leave = [&](UString& f) {
    if (&f != &dropped) unmade->at.push_back(static_cast<size_t>(&f - fields.data()));
  };
  const size_t total = line.size();  // positions beyond the trimmed text read as nothing
  View s = TrimKeeping(line, sep);
  // A line without quotes and no-break spaces (most lines) is its text cut
  // at every separator, each field trimmed: what the reading below gives it.
  if (std::none_of(s.begin(), s.end(), [](Char c) { return Unit(c) == u'"' || Unit(c) == u'\u00A0' || Unit(c) == u'\uC2A0'; })) {
    if (total == 0) {
      fields.clear();
      return 0;
    }
    size_t from = 0;
    for (;;) {
      const size_t to = std::min(FindUnit(s, sep, from), s.size());
      const View part = TrimBlanks(s.substr(from, to - from));
      if (unmade && part.size() > kLongText)
        leave(next());
      else
        AssignPassing(next(), part, passed);
      if (to == s.size()) break;
      from = to + 1;
      if (filled == kMaxSplitFields) {
        // The fields left are the separators left, plus one.
        counted += static_cast<size_t>(std::count_if(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                                                     [sep](Char c) { return Unit(c) == sep; })) +
                   1;
        break;
      }
    }
    fields.resize(filled);
    return counted;
  }
  // No-break spaces read as blanks. A line cut field by field below reads
  // them so where it lies, and only its fields are made blank; a line that
  // takes the reading further below is copied with them made blank first.
  // (A separator that is itself a no-break space is read from the copy.)
  const bool noBreak =
      std::any_of(s.begin(), s.end(), [](Char c) { return Unit(c) == u'\u00A0' || Unit(c) == u'\uC2A0'; });
  std::basic_string<Char> fixed;
  if (noBreak && (sep == u'\u00A0' || sep == u'\uC2A0')) {
    fixed = NoBreakAsBlanks(s);
    s = fixed;
  }
  auto blank = [](Char ch) {
    const char16_t c = Unit(ch);
    return c <= u' ' || c == u'\u00A0' || c == u'\uC2A0';
  };
  if (s.size() >= 2 && Unit(s.front()) == u'"' && Unit(s.back()) == u'"') {
    View inner = s.substr(1, s.size() - 2);
    if (FindUnit(inner, sep, 0) != View::npos && FindUnit(inner, u'"', 0) == View::npos) s = inner;
  }
  // A line of plain fields and quoted ones (blanks, a quote, text without
  // quotes, a quote, blanks), as most quoting exports write them, is cut
  // field by field: what the reading below gives it. At the first field of
  // any other shape the line goes to the reading below from its start.
  // A line given back as it is read is first walked without making
  // anything: once it has been given back, it cannot be read again from its
  // start.
  auto byField = [&](bool make) -> bool {
    const size_t n = s.size();
    size_t at = 0;
    for (;;) {
      size_t b = at;
      while (b < n && blank(s[b]) && Unit(s[b]) != sep) ++b;
      size_t end = n;
      View content;
      if (b < n && Unit(s[b]) == u'"') {
        const size_t close = FindUnit(s, u'"', b + 1);
        if (close == View::npos) return false;
        end = close + 1;
        while (end < n && blank(s[end]) && Unit(s[end]) != sep) ++end;
        if (end < n && Unit(s[end]) != sep) return false;
        content = s.substr(b + 1, close - b - 1);
      } else {
        end = std::min(FindUnit(s, sep, at), n);
        content = s.substr(at, end - at);
        if (FindUnit(content, u'"', 0) != View::npos) return false;
      }
      if (!make) {
      } else if (unmade && content.size() > kLongText) {
        leave(next());
      } else if (noBreak) {
        size_t from = 0, to = content.size();
        while (from < to && blank(content[from])) ++from;
        while (to > from && blank(content[to - 1])) --to;
        UString& f = next();
        AssignPassing(f, content.substr(from, to - from), passed);
        std::replace_if(f.begin(), f.end(), [](char16_t c) { return c == u'\u00A0' || c == u'\uC2A0'; }, u' ');
      } else {
        AssignPassing(next(), TrimBlanks(content), passed);
      }
      if (end == n) return true;
      at = end + 1;
    }
  };
  if ((!passed || byField(false)) && byField(true)) {
    fields.resize(filled);
    return counted;
  }
  filled = 0;
  counted = 0;
  if (unmade) unmade->at.clear();
  // No-break spaces are read as blanks where they lie: only the characters
  // a field takes are made blank, so the line is never copied whole. At a
  // blank separator a no-break space made blank ends a field too: such a
  // line is read from the copy.
  if (noBreak && fixed.empty() && sep == u' ') {
    fixed = NoBreakAsBlanks(s);
    s = fixed;
  }
  const bool mapNoBreak = noBreak && fixed.empty();
  UString* field = nullptr;  // the field being read, taken on its first character
  bool unmadeField = false;  // the field being read is left unmade
  bool quoted = false;
  bool opened = false;  // the field began with a quote
  bool text = false;    // the field holds a character other than a blank
  // A field taken at i of a line that could hold a long one is given the
  // room of its text up to where it ends (its quotes included), found as
  // the reading below finds it, so that a long field is never moved to a
  // place twice its length while it grows; each field's room stays within
  // its part of the line.
  auto take = [&](size_t i) {
    field = &next();
    if (s.size() - i <= kLongText) return;
    bool q = quoted, o = opened, t = text;
    size_t j = i;
    for (; j < s.size(); ++j) {
      // Inside quotes only a quote changes anything; past the field's first
      // text (outside quotes) only a quote or the separator does.
      if (q || t) {
        j = FindQuoteOrSep(s, sep, q, j);
        if (j == s.size()) break;
      }
      const char16_t c = Unit(s[j]);
      if (c == u'"') {
        if (q) {
          if (j + 1 < s.size() && Unit(s[j + 1]) == u'"')
            ++j;
          else
            q = false;
        } else if (o || !t) {
          q = o = true;
        }
      } else if (c == sep && !q) {
        break;
      } else if (!blank(s[j])) {
        t = true;
      }
    }
    if (j - i <= kLongText) return;
    if (unmade) {
      unmadeField = true;
      leave(*field);
    } else {
      field->reserve(field->size() + (j - i));
    }
  };
  auto append = [&](auto part, size_t i) {
    if (!field) take(i);
    if (!unmadeField) AppendPassing(*field, part, passed);
  };
  auto endField = [&] {
    unmadeField = false;
    if (!field) field = &next();
    TrimInPlace(*field);
    StripOuterQuotes(*field);
    field = nullptr;
    opened = false;
    text = false;
  };
  // Short runs (between doubled quotes) give the line back too, a piece at a
  // time.
  size_t nextPassed = kPassedPiece;
  for (size_t i = 0; i < total; ++i) {
    if (passed && i >= nextPassed && i < s.size()) {
      passed->Passed(s.data() + i);
      nextPassed = i + kPassedPiece;
    }
    bool endsHere = false;
    if (i < s.size()) {
      const char16_t c = Unit(s[i]);
      if (c == u'"') {
        if (quoted) {
          if (i + 1 < s.size() && Unit(s[i + 1]) == u'"') {
            append(UStringView(u"\""), i);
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
          append(UStringView(u"\""), i);
        }
      } else if (c == sep && !quoted) {
        endsHere = true;
      } else {
        // The run of characters up to the next quote or separator that
        // ends the field joins it at once; only its last position can be
        // the line's last.
        const size_t j = FindQuoteOrSep(s, sep, quoted, i + 1);
        const View run = s.substr(i, j - i);
        if (!field) take(i);
        const size_t before = field->size();
        append(run, i);
        if (mapNoBreak) NoBreakToBlank(field->data() + before, field->size() - before);
        if (!text)
          for (Char r : run)
            if (!blank(r)) {
              text = true;
              break;
            }
        i = j - 1;
      }
    }
    if (endsHere || i == total - 1) endField();
  }
  if (total > 0 && total - 1 < s.size() && Unit(s[total - 1]) == sep) next();
  fields.resize(filled);
  return counted;
}

}  // namespace

size_t ParseCSVLine(UStringView line, std::vector<UString>& fields, char16_t sep) {
  return ParseLine(line, fields, sep);
}

size_t SplitLeavingLongFields(UStringView line, std::vector<UString>& fields, char16_t sep,
                              std::vector<size_t>& unmade) {
  UnmadeFields left;
  left.at.swap(unmade);
  left.at.clear();
  const size_t count = ParseLine(line, fields, sep, nullptr, &left);
  unmade.swap(left.at);
  return count;
}

namespace {

bool IsTrimmedByte(uint8_t c) { return c <= ' '; }

std::string_view TrimLatin1(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmedByte(static_cast<uint8_t>(s[b]))) ++b;
  while (e > b && IsTrimmedByte(static_cast<uint8_t>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// to = the text with every "" as one quote, widened a piece at a time.
void AssignUndoubled(UString& to, std::string_view text) {
  to.clear();
  to.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t quote = text.find("\"\"", at);
    if (quote == std::string_view::npos) quote = text.size();
    if (quote > at) {
      const size_t before = to.size();
      to.resize(before + (quote - at));
      WidenLatin1(reinterpret_cast<const uint8_t*>(text.data() + at), quote - at, to.data() + before);
    }
    if (quote == text.size()) break;
    to.push_back(u'"');
    at = quote + 2;
  }
}

// ParseCSVLine for a line held a byte a character, read where it lies: only
// its fields are made, never a wide copy of the whole line. It reads lines
// without quotes, and lines whose every field is plain text (a quote after
// its first character is text) or quoted whole (with "" inside for a quote,
// and only blanks after); each such field reads as the general reading of
// ParseCSVLine reads it. False for any other line (no-break spaces, text
// after a closing quote, a quote left open, a separator beyond 8 bits),
// which ParseCSVLine then reads from its start.
bool SplitLatin1(std::string_view line, std::vector<UString>& fields, char16_t sep, size_t& count) {
  if (sep > 0xFF) return false;
  const char sepByte = static_cast<char>(sep);
  // As ParseCSVLine trims: a blank separator (TAB) is kept at either end.
  size_t b = 0, e = line.size();
  while (b < e && IsTrimmedByte(static_cast<uint8_t>(line[b])) && line[b] != sepByte) ++b;
  while (e > b && IsTrimmedByte(static_cast<uint8_t>(line[e - 1])) && line[e - 1] != sepByte) --e;
  std::string_view s = line.substr(b, e - b);
  if (s.find('\xA0') != std::string_view::npos) return false;
  size_t filled = 0;
  auto next = [&]() -> UString& {
    if (filled < fields.size()) return fields[filled++];
    ++filled;
    return fields.emplace_back();
  };
  auto finish = [&] {
    fields.resize(filled);
    count = filled;
    return true;
  };
  if (s.find('"') == std::string_view::npos) {
    if (line.empty()) {
      fields.clear();
      count = 0;
      return true;
    }
    // As many fields as separators, plus one: past the limit they are only
    // counted.
    size_t from = 0;
    for (;;) {
      const size_t to = std::min(s.find(sepByte, from), s.size());
      AssignWidened(next(), TrimLatin1(s.substr(from, to - from)));
      if (to == s.size()) return finish();
      from = to + 1;
      if (filled == kMaxSplitFields) {
        finish();
        count += static_cast<size_t>(std::count(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), sepByte)) + 1;
        return true;
      }
    }
  }
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    const std::string_view inner = s.substr(1, s.size() - 2);
    if (inner.find(sepByte) != std::string_view::npos && inner.find('"') == std::string_view::npos) {
      s = inner;
    }
  }
  // Past the limit on fields the general reading counts the rest.
  const size_t n = s.size();
  size_t at = 0;
  for (;;) {
    if (filled == kMaxSplitFields) return false;
    size_t p = at;
    while (p < n && IsTrimmedByte(static_cast<uint8_t>(s[p])) && s[p] != sepByte) ++p;
    size_t end = n;
    if (p < n && s[p] == '"') {
      // A quoted field: inside it "" is one quote; only blanks may follow
      // its closing quote.
      size_t close = p + 1;
      bool doubled = false;
      for (;;) {
        close = s.find('"', close);
        if (close == std::string_view::npos) return false;
        if (close + 1 < n && s[close + 1] == '"') {
          doubled = true;
          close += 2;
          continue;
        }
        break;
      }
      end = close + 1;
      while (end < n && IsTrimmedByte(static_cast<uint8_t>(s[end])) && s[end] != sepByte) ++end;
      if (end < n && s[end] != sepByte) return false;
      const std::string_view content = s.substr(p + 1, close - p - 1);
      if (doubled) {
        // The field reads as the general reading ends it: trimmed, and
        // without the quotes that then enclose it whole.
        UString& field = next();
        AssignUndoubled(field, content);
        TrimInPlace(field);
        StripOuterQuotes(field);
      } else {
        AssignWidened(next(), TrimLatin1(content));
      }
    } else {
      // A field that starts with other text: a quote in it is a character
      // like any other.
      end = std::min(s.find(sepByte, at), n);
      AssignWidened(next(), TrimLatin1(s.substr(at, end - at)));
    }
    if (end == n) return finish();
    at = end + 1;
  }
}

}  // namespace

size_t SplitStoredLine(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields, char16_t sep,
                       UString& scratch) {
  size_t count = 0;
  if (!lines.IsNarrow(i))
    count = ParseCSVLine(lines.View(i, scratch), fields, sep);
  else if (!SplitLatin1(lines.Latin1(i), fields, sep, count))
    count = ParseLine(lines.Latin1(i), fields, sep);
  NoteDateSeparators(ctx, fields);
  return count;
}

namespace {

[[noreturn]] void TooManyColumns() {
  throw Exception(u"The statement has more than " + IntToStr(kMaxColumns) + u" columns in a line.");
}

}  // namespace

void SplitStoredLineWithinLimit(TParseContext& ctx, const TLines& lines, size_t i, std::vector<UString>& fields,
                                char16_t sep, UString& scratch) {
  if (SplitStoredLine(ctx, lines, i, fields, sep, scratch) > static_cast<size_t>(kMaxColumns)) TooManyColumns();
}

void SplitLastReadingWithinLimit(TParseContext& ctx, TLines& lines, size_t i, std::vector<UString>& fields,
                                 char16_t sep, UString& scratch) {
  if (lines.IsNarrow(i)) {
    SplitStoredLineWithinLimit(ctx, lines, i, fields, sep, scratch);
    return;
  }
  const UStringView line = lines.View(i, scratch);
  LinePassed passed;
  passed.begin = line.data();
  passed.end = line.data() + line.size();
  passed.upTo = [&](size_t chars) { lines.ReleaseLineFront(i, chars); };
  const size_t count = ParseLine(line, fields, sep, &passed);
  NoteDateSeparators(ctx, fields);
  if (count > static_cast<size_t>(kMaxColumns)) TooManyColumns();
}

void ReleaseIfLong(UString& text) {
  if (text.capacity() <= kLongText) return;
  // Given back before it is freed: an allocator that keeps freed blocks in
  // its heap would keep the pages resident.
  ReleasePages(text.data(), text.capacity() * sizeof(char16_t));
  UString().swap(text);
}

namespace {

// NoteDateSeparators for fields [from, to).
void NoteDateSeparatorsIn(TParseContext& ctx, const std::vector<UString>& fields, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k) {
    const UString& f = fields[k];
    if (!ctx.Dates.IsDotConsideredAsSeparator()) return;
    // A field longer than a date is searched for a mark before it is read
    // as a date, which costs more; the two tests have no side effects.
    const bool isLong = f.size() > TDateHelper::kLongestDateText;
    const bool marked = HoldsDateMarks(UStringView(f));
    if (isLong && (!marked || !ctx.Dates.LooksLikeDate(f))) continue;
    if (marked && (isLong || ctx.Dates.LooksLikeDate(f)))
      ctx.Dates.ConsiderDotAsSeparator(false);
  }
}

}  // namespace

void NoteDateSeparators(TParseContext& ctx, const std::vector<UString>& fields) {
  NoteDateSeparatorsIn(ctx, fields, 0, fields.size());
}

size_t SplitLine(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep) {
  const size_t count = ParseCSVLine(line, fields, sep);
  NoteDateSeparators(ctx, fields);
  return count;
}

void SplitLineWithinLimit(TParseContext& ctx, UStringView line, std::vector<UString>& fields, char16_t sep) {
  if (SplitLine(ctx, line, fields, sep) > static_cast<size_t>(kMaxColumns))
    throw Exception(u"The statement has more than " + IntToStr(kMaxColumns) + u" columns in a line.");
}

namespace {

// Whether DeQuote changes s.
template <typename Char>
bool IsQuotedLine(const Char* s, size_t n) {
  return n >= 4 && s[0] == u'"' && EndsInThreeQuotes(s, n) && IsOneQuotedCell(s, n);
}

template <typename Char>
UString DeQuote(const Char* s, size_t n) {
  if (!IsQuotedLine(s, n)) return UString(s, s + n);
  const Char* inner = s + 1;
  const size_t size = n - 2;
  UString out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(inner[i]);
    if (inner[i] == u'"' && i + 1 < size && inner[i + 1] == u'"') ++i;
  }
  return out;
}

// Whether the n characters from s hold a quote, searched for a vector at a
// time.
bool HoldsQuote(const uint8_t* s, size_t n) { return std::memchr(s, '"', n) != nullptr; }
bool HoldsQuote(const char16_t* s, size_t n) { return FindUnit16(s, n, u'"') != n; }

// A line of the store where it lies: its bytes while it is 8-bit, its UTF-16
// otherwise, so that reading it widens nothing.
struct StoredText {
  StoredText(const TLines& lines, size_t i) : narrow(lines.IsNarrow(i)) {
    if (narrow) {
      bytes = lines.Latin1(i);
    } else {
      UString unused;  // a wide line is viewed where it lies
      wide = lines.View(i, unused);
    }
  }
  explicit StoredText(UStringView s) : narrow(false), wide(s) {}
  template <typename F>
  auto Visit(F&& f) const {
    return narrow ? f(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) : f(wide.data(), wide.size());
  }
  size_t size() const { return narrow ? bytes.size() : wide.size(); }
  char16_t front() const { return narrow ? static_cast<uint8_t>(bytes.front()) : wide.front(); }
  bool narrow;
  std::string_view bytes;
  UStringView wide;
};

// How a line reads when a quoted field is open as it starts, as every line
// after the first of a record starts (the blank that stands for the break
// is text inside the quotes, and quoting reopens in a field that opened
// with it). The answer depends on nothing before the line.
enum TInQuotes : uint8_t {
  kInQuotesUnread = 0,
  kStaysOpen = 1,    // never closes them (only doubled quotes)
  kClosesAtEnd = 2,  // closes them once, with its last character
  kOpenAtEnd = 3,    // closes them and leaves a field open again
  kClosed = 4,       // closes them otherwise
  kHowMask = 7,
  kThreeQuotesAtEnd = 8,
};

}  // namespace

UString DeQuote(UStringView s) { return DeQuote(s.data(), s.size()); }

bool TakeAnotherLine(UStringView s, char16_t sep) {
  RecordScan scan(sep);
  scan.Feed(s);
  return scan.quoted;
}

void NormalizeLines(TLines& lines, char16_t sep, size_t* charsRead) {
  size_t read = 0;
  if (charsRead) *charsRead = 0;
  // Each record start reads its own line and at most kMaxRecordLines
  // following ones, so a stray quote costs a bounded look ahead, not a pass
  // over the rest of the file.
  // The records are moved down over the lines they absorbed, so the lines
  // are neither copied nor held twice.
  // Only a quote opens quoting or quotes a whole line: without one in any
  // line, every line is a record of its own and the lines stay as they are.
  size_t firstQuoted = 0;
  while (firstQuoted < lines.size() && !lines.Holds(firstQuoted, u'"')) ++firstQuoted;
  if (firstQuoted == lines.size()) return;
  // Nor does a line change that is no quoted line and leaves no quote open
  // before a next line: up to the first line that may change, every line is
  // a record of its own, and when none may, the lines stay as they are.
  // Each line answers alone, so a long file is searched by several threads
  // in runs of lines, and the first run holding such a line gives it.
  // A line is read where it lies, an 8-bit one a byte a character.
  auto mayChange = [&](size_t i) {
    return StoredText(lines, i).Visit([&](const auto* s, size_t size) {
      if (IsQuotedLine(s, size)) return true;
      if (i + 1 == lines.size() || !HoldsQuote(s, size)) return false;
      RecordScan scan(sep);
      scan.Feed(s, size);
      return scan.quoted;
    });
  };
  constexpr size_t kRun = 16384;
  const size_t runs = (lines.size() - firstQuoted + kRun - 1) / kRun;
  std::vector<size_t> firstIn(runs, lines.size());
  std::atomic<size_t> earliest{runs};  // the first run known to hold one
  size_t firstChange = lines.size();
  RunOrdered(
      runs, ThreadsFor(lines.size() - firstQuoted, kRun), runs,
      [&](unsigned, size_t r) {
        // A run after one that holds such a line need not be read.
        if (earliest.load() < r) return;
        const size_t end = std::min(lines.size(), firstQuoted + (r + 1) * kRun);
        for (size_t i = firstQuoted + r * kRun; i < end; ++i)
          if (mayChange(i)) {
            firstIn[r] = i;
            KeepLowest(earliest, r);
            return;
          }
      },
      [&](size_t r) { firstChange = std::min(firstChange, firstIn[r]); });
  if (firstChange == lines.size()) return;
  const size_t n = lines.size();
  UString scratch;
  // Otherwise the records are written to new lines, the lines before that
  // one as they are.
  TLines out;
  // Records take the characters of their lines and a blank for each break
  // they join, so the room reserved is never outgrown (which would copy
  // every record written so far).
  out.reserve(n, lines.Chars() + n);
  for (size_t k = 0; k < firstChange; ++k) out.push_back(lines.View(k, scratch));

  // Each line is read inside quotes once, however many records look ahead
  // over it: a record's look ahead then costs a step a line, whatever the
  // lines' lengths.
  std::vector<uint8_t> inQuotes(n - firstChange, kInQuotesUnread);
  auto readInQuotes = [&](size_t j) {
    uint8_t& how = inQuotes[j - firstChange];
    if (how == kInQuotesUnread) {
      RecordScan scan(sep);
      scan.quoted = scan.opened = true;
      const StoredText line(lines, j);
      read += line.size();
      line.Visit([&](const auto* s, size_t size) {
        scan.Feed(s, size);
        how = scan.closes == 0                         ? kStaysOpen
              : scan.closes == 1 && scan.closedLast ? kClosesAtEnd
              : scan.quoted                          ? kOpenAtEnd
                                                     : kClosed;
        if (EndsInThreeQuotes(s, size)) how |= kThreeQuotesAtEnd;
      });
    }
    return how;
  };

  // Appends lines [from, to) to s, a blank before each.
  auto appendLines = [&](UString& s, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      s.push_back(' ');
      StoredText(lines, k).Visit([&](const auto* t, size_t size) { s.append(t, t + size); });
    }
  };
  // Writes the record of head and lines [from, to) once, a byte a character
  // while all its text is 8-bit.
  auto writeRecord = [&](const StoredText& head, size_t from, size_t to) {
    size_t chars = head.size();
    bool narrow = head.narrow;
    for (size_t k = from; k < to; ++k) {
      chars += 1 + lines.Length(k);
      narrow = narrow && lines.IsNarrow(k);
    }
    read += chars;
    if (narrow) {
      char* at = out.PushNarrowRoom(chars);
      at = std::copy(head.bytes.begin(), head.bytes.end(), at);
      for (size_t k = from; k < to; ++k) {
        *at++ = ' ';
        const std::string_view bytes = lines.Latin1(k);
        at = std::copy(bytes.begin(), bytes.end(), at);
      }
    } else {
      UString record;
      record.reserve(chars);
      head.Visit([&](const auto* t, size_t size) { record.append(t, t + size); });
      appendLines(record, from, to);
      out.push_back(record);
    }
  };

  size_t i = firstChange;
  while (i < n) {
    const StoredText line(lines, i);
    // The line's own reading for its quoting, and its writing out.
    read += 2 * line.size();
    UString dequoted;
    const bool quotedLine = line.Visit([](const auto* s, size_t size) { return IsQuotedLine(s, size); });
    if (quotedLine) dequoted = line.Visit([](const auto* s, size_t size) { return DeQuote(s, size); });
    const StoredText first = quotedLine ? StoredText(dequoted) : line;
    RecordScan scan(sep);
    // Only a quote opens quoting: a line without one is a record of its own.
    first.Visit([&](const auto* s, size_t size) {
      if (std::find(s, s + size, u'"') != s + size) scan.Feed(s, size);
    });
    size_t next = i + 1;
    if (scan.quoted && next < n) {
      // The record read so far is head and the lines from `from` up to j.
      // While it is one quoted cell still open, a line that ends in three
      // quotes and closes nothing before its end makes it a whole-line
      // quoting: the quoting comes off, and what is left is read again from
      // its start (only then is the record written out to be read).
      StoredText head = first;
      UString unquoted;
      size_t from = next;
      bool oneCell = first.front() == u'"' && scan.closes == 0;
      bool open = true;
      size_t j = next;
      while (open && j < n && j - i < kMaxRecordLines) {
        const uint8_t how = readInQuotes(j);
        const uint8_t closing = how & kHowMask;
        ++j;
        if (oneCell && (how & kThreeQuotesAtEnd) && (closing == kStaysOpen || closing == kClosesAtEnd)) {
          UString whole;
          head.Visit([&](const auto* t, size_t size) { whole.assign(t, t + size); });
          appendLines(whole, from, j);
          unquoted = DeQuote(whole);
          read += whole.size() + unquoted.size();
          head = StoredText(unquoted);
          from = j;
          RecordScan again(sep);
          again.Feed(unquoted);
          open = again.quoted;
          oneCell = !unquoted.empty() && unquoted.front() == u'"' && again.closes == 0;
          continue;
        }
        oneCell = oneCell && closing == kStaysOpen;
        open = closing == kStaysOpen || closing == kOpenAtEnd;
      }
      // A record still open at the end of the file keeps what it joined; one
      // that outgrows the bounds was no record, and its lines stay apart.
      if (!open || j == n) {
        writeRecord(head, from, j);
        i = j;
        continue;
      }
    }
    if (quotedLine)
      out.push_back(dequoted);
    else if (line.narrow)
      out.PushNarrow(line.bytes);
    else
      out.push_back(line.wide);
    i = next;
  }
  lines = std::move(out);
  if (charsRead) *charsRead = read;
}

void TrimStrings(TLines& lines) {
  size_t n = 0;
  while (n < lines.size() && lines.IsBlank(n)) ++n;
  lines.EraseFront(n);
}

// ------------------------------------------------------------------ record

void GetNewCSVConfig(const TParseContext& ctx, TCSVConfig& c) {
  TCSVConfig fresh;
  fresh.EntryField = c.EntryField;
  fresh.AdjustmentField = c.AdjustmentField;
  fresh.BillableField = c.BillableField;
  fresh.CHasHeader = true;
  fresh.StartLine = 1;
  fresh.CFieldSeparator = ctx.Settings().ListSeparator;
  fresh.CDateFormat = ctx.Dates.GetCurrentDateFormat();
  fresh.ReadyWithoutReview = false;
  c = std::move(fresh);
}

void GetNewCSVConfig(const TParseContext& ctx, const TCSVConfig& old, TCSVConfig& c) {
  const int32_t startLine = old.StartLine;
  const char16_t sep = old.CFieldSeparator;
  const bool hasHeader = old.CHasHeader;
  const UString dateFormat = old.CDateFormat;
  GetNewCSVConfig(ctx, c);
  c.StartLine = startLine;
  c.CFieldSeparator = sep;
  c.CHasHeader = hasHeader;
  c.CDateFormat = dateFormat;
}

bool CSVFieldByNameExists(UStringView name, const std::vector<UString>& header,
                          const std::vector<UString>& fields, UString& value) {
  value.clear();
  for (size_t i = 0; i < header.size(); ++i) {
    if (SameText(header[i], name)) {
      if (i < fields.size()) value = Trim(fields[i]);
      return true;
    }
  }
  return false;
}

UString CSVFieldByName(UStringView name, const std::vector<UString>& header,
                       const std::vector<UString>& fields) {
  UString value;
  CSVFieldByNameExists(name, header, fields, value);
  return value;
}

const TColumnRoleInfo kColumnRoles[kColumnRoleCount] = {
    {TColumnRole::Date, "DateField", &TCSVConfig::DateField},
    {TColumnRole::Memo, "MemoField", &TCSVConfig::MemoField},
    {TColumnRole::Check, "CheckField", &TCSVConfig::CheckField},
    {TColumnRole::Amount, "AmountField", &TCSVConfig::AmountField},
    {TColumnRole::AmountIn, "AmountInField", &TCSVConfig::AmountInField},
    {TColumnRole::AmountOut, "AmountOutField", &TCSVConfig::AmountOutField},
    {TColumnRole::Reference, "ReferenceField", &TCSVConfig::ReferenceField},
    {TColumnRole::Reference2, "Reference2Field", &TCSVConfig::Reference2Field},
    {TColumnRole::Account, "AccountField", &TCSVConfig::AccountField},
    {TColumnRole::AccountID, "AccountIDField", &TCSVConfig::AccountIDField},
    {TColumnRole::AccountType, "AccountTypeField", &TCSVConfig::AccountTypeField},
    {TColumnRole::Address, "AddressField", &TCSVConfig::AddressField},
    {TColumnRole::Category, "CategoryField", &TCSVConfig::CategoryField},
    {TColumnRole::Tag, "TagField", &TCSVConfig::TagField},
    {TColumnRole::Class, "ClassField", &TCSVConfig::ClassField},
    {TColumnRole::IIFType, "IIFTypeField", &TCSVConfig::IIFTypeField},
    {TColumnRole::Memo2, "Memo2Field", &TCSVConfig::Memo2Field},
    {TColumnRole::Cleared, "ClearedField", &TCSVConfig::ClearedField},
    {TColumnRole::Reimbursed, "ReimbursedField", &TCSVConfig::ReimbursedField},
    {TColumnRole::InvestmentAction, "InvestmentActionField", &TCSVConfig::InvestmentActionField},
    {TColumnRole::SecurityName, "SecurityNameField", &TCSVConfig::SecurityNameField},
    {TColumnRole::Price, "PriceField", &TCSVConfig::PriceField},
    {TColumnRole::Quantity, "QuantityField", &TCSVConfig::QuantityField},
    {TColumnRole::Commission, "CommissionField", &TCSVConfig::CommissionField},
    {TColumnRole::AmountTransferred, "AmountTransferredField", &TCSVConfig::AmountTransferredField},
    {TColumnRole::Currency, "CurrencyField", &TCSVConfig::CurrencyField},
    {TColumnRole::BankID, "BankIDField", &TCSVConfig::BankIDField},
    {TColumnRole::ColumnType, "ColumnTypeField", &TCSVConfig::ColumnTypeField},
    {TColumnRole::Split1, "Split1Field", &TCSVConfig::Split1Field},
    {TColumnRole::Split2, "Split2Field", &TCSVConfig::Split2Field},
    {TColumnRole::Split3, "Split3Field", &TCSVConfig::Split3Field},
    {TColumnRole::Split4, "Split4Field", &TCSVConfig::Split4Field},
    {TColumnRole::Split5, "Split5Field", &TCSVConfig::Split5Field},
    {TColumnRole::Split6, "Split6Field", &TCSVConfig::Split6Field},
    {TColumnRole::Split7, "Split7Field", &TCSVConfig::Split7Field},
    {TColumnRole::Split8, "Split8Field", &TCSVConfig::Split8Field},
    {TColumnRole::Balance, "BalanceField", &TCSVConfig::BalanceField},
    {TColumnRole::Name, "NameField", &TCSVConfig::NameField},
    {TColumnRole::NameType, "NameTypeField", &TCSVConfig::NameTypeField},
    {TColumnRole::Entry, "EntryField", &TCSVConfig::EntryField},
    {TColumnRole::Adjustment, "AdjustmentField", &TCSVConfig::AdjustmentField},
    {TColumnRole::Notes, "NotesField", &TCSVConfig::NotesField},
    {TColumnRole::Description, "DescriptionField", &TCSVConfig::DescriptionField},
    {TColumnRole::Billable, "BillableField", &TCSVConfig::BillableField},
    {TColumnRole::ParentAccountName, "ParentAccountNameField", &TCSVConfig::ParentAccountNameField},
    {TColumnRole::ParentAccountType, "ParentAccountTypeField", &TCSVConfig::ParentAccountTypeField},
    {TColumnRole::ParentAccountID, "ParentAccountIDField", &TCSVConfig::ParentAccountIDField},
    {TColumnRole::ParentClass, "ParentClassField", &TCSVConfig::ParentClassField},
    {TColumnRole::InvItem, "InvItemFIeld", &TCSVConfig::InvItemFIeld},
    {TColumnRole::Ticker, "TickerField", &TCSVConfig::TickerField},
};

UString HoldColumnName(UStringView name, size_t column) {
  if (name.size() <= kHeldNameLength) return UString(name);
  UString held(name.substr(0, kHeldNameLength));
  held += kHeldNameMark;
  held += IntToStr(static_cast<int64_t>(column));
  return held;
}

bool IsHeldColumnName(UStringView text, size_t& column) {
  // The index of a column of a statement has at most five digits.
  constexpr size_t kMostDigits = 5;
  if (text.size() <= kHeldNameLength + 1 || text.size() > kHeldNameLength + 1 + kMostDigits ||
      text[kHeldNameLength] != kHeldNameMark)
    return false;
  size_t at = 0;
  for (const char16_t c : text.substr(kHeldNameLength + 1)) {
    if (!IsAsciiDigit(c)) return false;
    at = at * 10 + static_cast<size_t>(c - u'0');
  }
  column = at;
  return true;
}

UStringView FullColumnName(const std::vector<UString>& names, const UString& name) {
  size_t held = 0;
  if (!IsHeldColumnName(name, held)) return name;
  const int at = FindColumnName(names, name);
  return at >= 0 ? UStringView(names[static_cast<size_t>(at)]) : UStringView(name);
}

void GetConfigStrings(const TCSVConfig& c, std::vector<UString>& list) {
  for (const TColumnRoleInfo& role : kColumnRoles)
    if (!(c.*(role.Field)).empty()) list.push_back(c.*(role.Field));
}

void ParseTypes(TParseContext& ctx, const std::vector<UString>& fields, UStringView emptyMark,
                UString& signature) {
  signature.clear();
  const char16_t dec = ctx.Settings().DecimalSeparator;
  const UString format = ctx.Dates.GetCurrentDateFormat();
  for (const UString& raw : fields) {
    const UStringView f = TrimToView(raw);
    if (f.empty()) {
      signature += emptyMark;
      continue;
    }
    TDate d = 0;
    if (ctx.Dates.ConvertDate(f, d, format, 0)) {
      signature += u'D';
      continue;
    }
    double v = 0;
    if (ctx.Amounts.TryConvertAmount(f, v, true)) {
      bool fraction = v != std::trunc(v) || f.find(u'.') != UStringView::npos ||
                      (dec != u'.' && f.find(dec) != UStringView::npos);
      signature += fraction ? u'F' : u'N';
      continue;
    }
    signature += u'S';
  }
}

namespace {

// DetectBody, which leaves in kept (when given) the fields of the line it
// found the header in, as it split them, and that line in keptOf (or
// lines.size() when it keeps none): the header need not be split again. It
// keeps them beside no later line longer than kLongText that a split would
// not have held beside them anyway.
int DetectBodyKeeping(TParseContext& ctx, const TLines& lines, char16_t sep, std::vector<UString>* kept,
                      size_t& keptOf) {
  keptOf = lines.size();
  if (ctx.NoBodyDetection) return 0;
  auto dropKept = [&] {
    keptOf = lines.size();
    std::vector<UString>().swap(*kept);
  };
  static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, true);
  static const TWordMatcher total(u"\"TOTAL\"", false, true);
  static const TWordMatcher headerWords(vocabulary::kHeaderWords, false, false);
  int best = 0;
  int bestScore = 0;
  bool typeCheck = true;
  std::vector<UString> fields, previous;
  // The line whose fields `fields` holds.
  size_t fieldsOf = lines.size();
  UString scratch;
  // The fields of line fieldsOf left unmade, ascending.
  UnmadeFields unmade;
  auto isUnmade = [&](size_t k) { return std::binary_search(unmade.at.begin(), unmade.at.end(), k); };
  // Makes them, splitting the line again (its dates are noted already).
  auto makeAll = [&] {
    if (unmade.at.empty()) return;
    ParseLine(lines.View(fieldsOf, scratch), fields, sep);
    unmade.at.clear();
  };
  for (size_t idx = 0; idx < lines.size(); ++idx) {
    // Kept fields stay beside a long line only as the line before's fields
    // would.
    if (keptOf < lines.size() && !(typeCheck && keptOf + 1 == idx) &&
        (lines.Length(idx) > kLongText || (idx > 0 && typeCheck && lines.Length(idx - 1) > kLongText)))
      dropKept();
    // An 8-bit line is read where it lies.
    if (lines.IsNarrow(idx)) {
      const std::string_view line = lines.Latin1(idx);
      if (openingBalance.Match(line)) continue;
      if (total.Match(line) && line.size() > 5 && (line[5] == ' ' || line[5] == ':')) continue;
    } else {
      const UStringView line = lines.View(idx, scratch);
      if (openingBalance.Match(line)) continue;
      if (total.Match(line) && line.size() > 5 && (line[5] == u' ' || line[5] == u':')) continue;
    }
    // The line before is split again only when it was not split just
    // now: its fields then hold no copy of a long cell beside this line's.
    // A split notes only what its fields say about dates, which a second
    // split would note alike. Kept fields are read where they are.
    const std::vector<UString>* before = &previous;
    if (idx > 0 && typeCheck) {
      if (fieldsOf == idx - 1)
        previous.swap(fields);
      else if (keptOf == idx - 1)
        before = kept;
      else
        SplitStoredLine(ctx, lines, idx - 1, previous, sep, scratch);
    }
    // Past the type check a long wide line's long fields are made only when
    // read: the scoring below mostly stops at a date or amount before them,
    // and the line and such a field would stand whole together. A field
    // left unmade is made, with the rest of the line, where it is read; the
    // fields before it are the same either way.
    unmade.at.clear();
    if (!typeCheck && !lines.IsNarrow(idx) && lines.Length(idx) > kLongText) {
      fieldsOf = idx;
      SplitLeavingLongFields(lines.View(idx, scratch), fields, sep, unmade.at);
      const size_t firstUnmade = unmade.at.empty() ? fields.size() : unmade.at.front();
      NoteDateSeparatorsIn(ctx, fields, 0, firstUnmade);
      if (firstUnmade < fields.size() && ctx.Dates.IsDotConsideredAsSeparator()) {
        makeAll();
        NoteDateSeparatorsIn(ctx, fields, firstUnmade, fields.size());
      }
    } else {
      SplitStoredLine(ctx, lines, idx, fields, sep, scratch);
    }
    fieldsOf = idx;
    if (idx > 0 && typeCheck) {
      UString typesBefore, here;
      ParseTypes(ctx, *before, u"E", typesBefore);
      ParseTypes(ctx, fields, u"E", here);
      typeCheck = fields.empty() && before->empty();
      // Read no more: a long cell's memory goes now.
      if (!typeCheck) previous = {};
      if ((StartsStr(u"ND", typesBefore) || StartsStr(u"SD", typesBefore)) && StartsStr(u"D", here)) {
        best = static_cast<int>(idx);
        if (kept) dropKept();
        continue;
      }
    }
    if (!unmade.at.empty() && AllBlank(fields)) makeAll();
    if (AllBlank(fields)) continue;
    // A line wider than any statement can be no header; scoring its cells
    // one by one would only cost time.
    if (fields.size() > static_cast<size_t>(kMaxColumns)) continue;
    int score = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
      if (isUnmade(k)) makeAll();
      const UString& f = fields[k];
      if (f.empty()) continue;
      if (ctx.Dates.IsDate(f) || ctx.Amounts.isThisAmount(f)) {
        score = -1000;
        break;
      }
      const size_t colon = f.find(u':');
      if (colon != UString::npos) {
        const UStringView after = TrimToView(UStringView(f).substr(colon + 1));
        if (ctx.Dates.IsDate(after) || ctx.Amounts.isThisAmount(after)) {
          score = -1000;
          break;
        }
      }
      if (headerWords.Match(f)) ++score;
    }
    if (score > 2 && score > bestScore) {
      best = static_cast<int>(idx);
      bestScore = score;
      if (kept) {
        // The fields move to kept; the ones kept before go now.
        kept->swap(fields);
        fields.clear();
        keptOf = idx;
        fieldsOf = lines.size();
      }
    }
    if (idx > 1000) break;
  }
  return best;
}

}  // namespace

int DetectBody(TParseContext& ctx, const TLines& lines, char16_t sep) {
  size_t keptOf = 0;
  return DetectBodyKeeping(ctx, lines, sep, nullptr, keptOf);
}

namespace {

// isWithHeader, leaving the fields of the line it split (if it split one)
// in fields.
bool WithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine, std::vector<UString>& fields,
                bool& split, bool alreadySplit = false) {
  split = false;
  if (startLine < 1 || lines.size() < static_cast<size_t>(startLine)) return false;
  const size_t at = static_cast<size_t>(startLine - 1);
  // A line of separators and blanks only is no header.
  UString scratch;
  bool empty = true;
  if (lines.IsNarrow(at)) {
    for (const char c : lines.Latin1(at)) {
      const auto b = static_cast<uint8_t>(c);
      if (b != sep && b > ' ') {
        empty = false;
        break;
      }
    }
  } else {
    for (const char16_t c : lines.View(at, scratch)) {
      if (c != sep && c > u' ') {
        empty = false;
        break;
      }
    }
  }
  if (empty) return false;
  // Fields split before (by the body detection, with this separator and
  // context) noted then what they say about dates, as a split now would.
  if (!alreadySplit) SplitStoredLine(ctx, lines, at, fields, sep, scratch);
  split = true;
  auto startsData = [](char16_t c) { return c == u'(' || c == u'-' || IsAsciiDigit(c); };
  auto endsData = [](char16_t c) { return c == u'(' || c == u')' || c == u'-' || IsAsciiDigit(c); };
  for (const UString& f : fields) {
    if (f.empty()) continue;
    if (startsData(UpCase(f.front())) && endsData(f.back())) return false;
  }
  return true;
}

}  // namespace

bool isWithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine) {
  std::vector<UString> fields;
  bool split = false;
  return WithHeader(ctx, lines, sep, startLine, fields, split);
}

int FirstBodyRow(const TCSVConfig& c) {
  const int hasHeader = c.CHasHeader ? 1 : 0;
  if (c.StartLine <= 1) return hasHeader;
  return c.StartLine + hasHeader - 1;
}

void NumberRepeatedNames(std::vector<UString>& names, THeaderNameWork* work) {
  // Names are looked up by the hash of their upper-cased form so that wide
  // lines stay fast, and compared upper-cased a piece at a time, so that a
  // long name is not copied for it. The hash is keyed: the names are the
  // file's, which must not be able to aim them at one bucket.
  struct Seen {
    size_t first;                 // the first name of this form, as it stays
    std::vector<size_t> indexes;  // every name of this form, ascending
  };
  std::unordered_map<uint64_t, std::vector<Seen>> seen;
  // Names of one upper-cased form have one length, so the first long name
  // of a length is kept by its length alone, unread: a long name alone in
  // its length is never read whole. The second name of a length has both
  // hashed, and from then on the length's names go by their hash (an empty
  // entry) like short ones, so that many long names of one length are not
  // each set against every earlier one.
  TNumberMap<size_t, std::optional<Seen>> longByLength;
  THeaderNameWork count;
  auto hashOf = [&](UStringView key) {
    count.charactersRead += key.size();
    return UpperCaseHash(key);
  };
  // The names of key's form, or none; hash receives key's hash, or none for
  // a long name that is the first of its length.
  auto find = [&](UStringView key, std::optional<uint64_t>& hash) -> Seen* {
    ++count.lookups;
    hash.reset();
    if (key.size() > kHeldNameLength) {
      const auto lone = longByLength.find(key.size());
      if (lone == longByLength.end()) return nullptr;
      if (lone->second) {
        Seen& first = *lone->second;
        seen[hashOf(TrimToView(names[first.first]))].push_back(std::move(first));
        lone->second.reset();
      }
    }
    hash = hashOf(key);
    const auto it = seen.find(*hash);
    if (it == seen.end()) return nullptr;
    for (Seen& s : it->second) {
      ++count.setAgainst;
      const UStringView name = TrimToView(names[s.first]);
      if (name.size() == key.size()) count.charactersRead += key.size();
      if (SameUpperCase(name, key)) return &s;
    }
    return nullptr;
  };
  // Each form of a name is hashed once, and found once more only when it
  // changes.
  for (size_t j = 0; j < names.size(); ++j) {
    size_t cursor = 0;
    UStringView key = TrimToView(names[j]);
    std::optional<uint64_t> hash;
    Seen* same = find(key, hash);
    while (same) {
      auto pos = std::lower_bound(same->indexes.begin(), same->indexes.end(), cursor);
      if (pos == same->indexes.end()) break;
      cursor = *pos + 1;
      // Made anew at its length: appending to a name that fills its room
      // would double the room, and a header of long names with it.
      const UString number = IntToStr(static_cast<int64_t>(j));
      UString renamed;
      renamed.reserve(names[j].size() + number.size());
      renamed.append(names[j]).append(number);
      names[j].swap(renamed);
      key = TrimToView(names[j]);
      same = find(key, hash);
    }
    if (same)
      same->indexes.push_back(j);
    else if (hash)
      seen[*hash].push_back({j, {j}});
    else
      longByLength.emplace(key.size(), Seen{j, {j}});
  }
  if (work) *work = count;
}

namespace {

// GetHeader; headerLine, when given, holds the fields SplitStoredLine made
// of the header line at the layout's separator, which are taken over
// instead of splitting it again (a second split would note nothing more).
void MakeHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c,
                std::vector<UString>* headerLine) {
  header.clear();
  if (c.StartLine > 0 && lines.size() < static_cast<size_t>(c.StartLine)) return;
  UString scratch;
  if (c.StartLine > 0 && headerLine) {
    header = std::move(*headerLine);
    // The split makes one field past the limit when the line goes past it.
    if (header.size() > static_cast<size_t>(kMaxColumns)) TooManyColumns();
  } else if (c.StartLine > 0) {
    SplitStoredLineWithinLimit(ctx, lines, static_cast<size_t>(c.StartLine - 1), header, c.CFieldSeparator, scratch);
  }
  for (size_t i = 0; i < header.size(); ++i)
    if (!c.CHasHeader || header[i].empty()) {
      // Swapped in, so that the memory of a long field of a line that is
      // no header goes with it (a short name would be copied into it).
      UString name = ColumnName(i);
      header[i].swap(name);
    }
  const size_t start = c.StartLine > 0 ? static_cast<size_t>(c.StartLine) : 0;
  if (lines.size() > start + 1) {
    std::vector<UString> fields;
    SplitStoredLineWithinLimit(ctx, lines, start, fields, c.CFieldSeparator, scratch);
    while (header.size() < fields.size()) header.push_back(ColumnName(header.size()));
  }
  NumberRepeatedNames(header);
}

}  // namespace

void GetHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c) {
  MakeHeader(ctx, lines, header, c, nullptr);
}

// ------------------------------------------------------------------ roles by names

namespace {

struct RoleStep {
  const char16_t* words;              // nullptr: the date list of the pass
  std::optional<TColumnRole> role;    // none: excluded words
  const char16_t* negative;
  bool negativeStartsWith;
};

}  // namespace

namespace {

// GuessColumnsByNames for a layout made new, with its header.
void GuessByNames(const std::vector<UString>& header, TCSVConfig& config) {
  using namespace vocabulary;
  const RoleStep steps[] = {
      {kExcludedWords, std::nullopt, nullptr, false},
      {nullptr, TColumnRole::Date, kMoneyWords, false},
      {kCreditWords, TColumnRole::AmountIn, nullptr, false},
      {kDebitWords, TColumnRole::AmountOut, nullptr, false},
      {kAmountWords, TColumnRole::Amount, nullptr, false},
      {kCheckWords, TColumnRole::Check, kAccountNumberWords, false},
      {kPayeeWords, TColumnRole::Name, nullptr, false},
      {kMemoWords, TColumnRole::Memo, nullptr, false},
      {kBalanceWords, TColumnRole::Balance, nullptr, false},
      {kCurrencyWords, TColumnRole::Currency, nullptr, false},
      {kAccountNameWords, TColumnRole::Account, nullptr, false},
      {kCategoryWords, TColumnRole::Category, kInvItemWords, true},
      {kClassWords, TColumnRole::Class, nullptr, false},
      {kIIFTypeWords, TColumnRole::IIFType, nullptr, false},
      {kAccountTypeWords, TColumnRole::AccountType, nullptr, false},
      {kAddressWords, TColumnRole::Address, nullptr, false},
      {kBankIDWords, TColumnRole::BankID, nullptr, false},
      {kGrossWords, TColumnRole::Split1, nullptr, false},
      {kFeeWords, TColumnRole::Split2, nullptr, false},
      {kFlagWords, TColumnRole::ColumnType, nullptr, false},
      {kClearedWords, TColumnRole::Cleared, nullptr, false},
      {kReferenceWords, TColumnRole::Reference, nullptr, false},
      {kReimbursedWords, TColumnRole::Reimbursed, nullptr, false},
      {kInvestmentActionWords, TColumnRole::InvestmentAction, nullptr, false},
      {kPriceWords, TColumnRole::Price, nullptr, false},
      {kSecurityNameWords, TColumnRole::SecurityName, nullptr, false},
      {kQuantityWords, TColumnRole::Quantity, nullptr, false},
      {kCommissionWords, TColumnRole::Commission, nullptr, false},
      {kTransferredWords, TColumnRole::AmountTransferred, nullptr, false},
      {kInvItemWords, TColumnRole::InvItem, nullptr, false},
      {kTickerWords, TColumnRole::Ticker, nullptr, false},
  };
  constexpr size_t kSteps = sizeof(steps) / sizeof(steps[0]);
  const char16_t* const dateWords[3] = {kDateWords1, kDateWords2, kDateWords3};

  // Every list asked below, so that a long name is read once for all.
  std::vector<UStringView> lists(std::begin(dateWords), std::end(dateWords));
  for (const RoleStep& step : steps) {
    if (step.words) lists.emplace_back(step.words);
    if (step.negative) lists.emplace_back(step.negative);
  }
  const std::vector<TMatchHelper::PreparedName> names = TMatchHelper::PrepareNames(header, lists);
  std::vector<int> column(kSteps, -1);
  std::vector<bool> excluded;
  auto has = [&](TColumnRole role) {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps[k].role == role) return column[k] >= 0;
    return false;
  };
  for (int pass = 0; pass < 3; ++pass) {
    const bool exact = pass == 0;
    const bool startsWith = pass == 1;
    for (size_t k = 0; k < kSteps; ++k) {
      const RoleStep& step = steps[k];
      if (step.role && column[k] >= 0) continue;
      if (step.role == TColumnRole::Amount &&
          (has(TColumnRole::AmountIn) || has(TColumnRole::AmountOut)))
        continue;
      const char16_t* words = step.words ? step.words : dateWords[pass];
      int found = TMatchHelper::MatchPreparedExcluding(names, words, exact, startsWith, excluded,
                                                       step.negative ? step.negative : u"", step.negativeStartsWith);
      if (step.role && found >= 0) column[k] = found;
    }
  }
  auto index = [&](TColumnRole role) -> int& {
    for (size_t k = 0; k < kSteps; ++k)
      if (steps[k].role == role) return column[k];
    static int none = -1;
    return none;
  };
  int& credit = index(TColumnRole::AmountIn);
  int& debit = index(TColumnRole::AmountOut);
  int& amount = index(TColumnRole::Amount);
  if (amount < 0 && ((credit >= 0) != (debit >= 0))) {
    amount = credit >= 0 ? credit : debit;
    credit = -1;
    debit = -1;
  }
  // A long name is held cut (HoldColumnName): the header keeps the whole.
  for (size_t k = 0; k < kSteps; ++k) {
    if (!steps[k].role || column[k] < 0) continue;
    const auto at = static_cast<size_t>(column[k]);
    RoleField(config, *steps[k].role) = HoldColumnName(header[at], at);
  }
}

}  // namespace

namespace {

// GuessColumnsByNames, which takes the header line's fields for the
// header's names when they were split before (headerLine), and leaves the
// header it made in header.
void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header) {
  TCSVConfig old = config;
  GetNewCSVConfig(ctx, old, config);
  if (lines.empty()) return;
  MakeHeader(ctx, lines, header, config, headerLine);
  GuessByNames(header, config);
}

}  // namespace

void GuessColumnsByNames(TParseContext& ctx, const TLines& lines, TCSVConfig& config) {
  std::vector<UString> header;
  GuessByNamesOfHeader(ctx, lines, config, nullptr, header);
}

// ------------------------------------------------------------------ roles by content

namespace {

// Views, so that the cells they are asked of do not measure them each time.
constexpr UStringView kDebitCreditWords =
    u"CRDITO,DBITO,CR\u017DDITO,D\u017DBITO,D\u00C9BIT,CR\u00C9DIT,DEBIT,CREDIT,CHARGE,CR,DR,"
    u"KREDIT,D,BIJ,AF,CR\u00C9DITO,D\u00C9BITO,CHK,DEP,";
constexpr UStringView kCurrencyCodes = u"EUR,USD,CAD,AUD,GBP,";

// Whether v followed by a comma occurs in words; probe is the caller's
// buffer for that text. The lists hold no digit, so a cell that starts
// with one (most cells of a numeric column) is told at once.
bool InWordList(UStringView words, UStringView v, UString& probe) {
  if (v.size() >= words.size()) return false;
  if (!v.empty() && v[0] >= u'0' && v[0] <= u'9') return false;
  probe.assign(v);
  probe.push_back(u',');
  return words.find(probe) != UStringView::npos;
}

bool IsDebitCreditWord(UStringView v, UString& probe) { return InWordList(kDebitCreditWords, v, probe); }

bool IsCurrencyCode(UStringView v, UString& probe) {
  return v.size() == 3 && InWordList(kCurrencyCodes, v, probe);
}

// Longest text TAmountHelper::TryConvertAmount reads as an amount.
constexpr size_t kMaxAmountText = 120;

// to = UpperCaseAscii(Trim(from)), made in from's memory; from is left
// with to's old memory and no meaning.
void TakeTrimmedUpperAscii(UString& to, UString& from) {
  to.swap(from);
  TrimInPlace(to);
  // Eight units at a time: a long cell is upper-cased at the speed of a copy.
  char16_t* p = to.data();
  const size_t n = to.size();
  size_t i = 0;
  const __m128i beforeA = _mm_set1_epi16(u'a' - 1), afterZ = _mm_set1_epi16(u'z' + 1), step = _mm_set1_epi16(32);
  for (; i + 8 <= n; i += 8) {
    auto* at = reinterpret_cast<__m128i*>(p + i);
    const __m128i v = _mm_loadu_si128(at);
    // Units past 0x7FFF compare as negative, below "a".
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmpgt_epi16(afterZ, v));
    _mm_storeu_si128(at, _mm_sub_epi16(v, _mm_and_si128(lower, step)));
  }
  for (; i < n; ++i)
    if (p[i] >= u'a' && p[i] <= u'z') p[i] = static_cast<char16_t>(p[i] - 32);
}

// A name of a role: the header's own text when it names a column (most
// do), so that a long name is not held twice; its own copy otherwise.
struct UsedName {
  const UString* column = nullptr;
  UString own;
  UStringView View() const { return column ? UStringView(*column) : UStringView(own); }
};

void RemoveName(std::vector<UsedName>& list, UStringView name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameText(it->View(), name)) {
      list.erase(it);
      return;
    }
}

// Whether UpperCase(s) holds word (upper-case ASCII). A long s is read
// upper-cased a piece at a time, never copied whole.
bool UpperCaseHolds(UStringView s, UStringView word) {
  if (s.size() <= kHeldNameLength) return Pos(word, UpperCase(s)) != 0;
  bool found = false;
  UString window;
  ForEachUpperPiece(s, [&](UStringView piece) {
    if (found) return;
    window += piece;
    found = window.find(word) != UString::npos;
    window.erase(0, window.size() - std::min(window.size(), word.size() - 1));
  });
  return found;
}

}  // namespace

namespace {

// What the rows of a statement teach about its columns, one row after the
// other. Everything a row may change is here, and every change is counted,
// so that a run of rows read from a copy can tell whether it changed nothing.
// Columns are told apart by index (the header's names are distinct), and the
// layout takes a column's name as HoldColumnName holds it.
class ContentGuess {
 public:
  ContentGuess(const TParseContext& ctx, const std::vector<UString>& header, TCSVConfig config)
      : config(std::move(config)), header_(&header), format_(ctx.Dates.GetCurrentDateFormat()),
        dec_(ctx.Settings().DecimalSeparator) {
    // The configuration's names, as GetConfigStrings lists them, without
    // copies.
    for (const TColumnRoleInfo& role : kColumnRoles)
      if (!(this->config.*(role.Field)).empty()) AddUsed(this->config.*(role.Field));
    typeColumn_ = ColumnOf(this->config.ColumnTypeField);
    usedColumn_.resize(header.size());
    typeNamed_.assign(header.size(), kUnknown);
    otherNamed_.assign(header.size(), kUnknown);
    RenewUsed();
  }

  // Reads body line i with ctx (scratch holds a wide copy of the line when
  // it needs one); true once every named column has a role, when no later
  // row can teach more.
  bool Row(TParseContext& ctx, const TLines& lines, size_t i, UString& scratch) {
    static const TWordMatcher openingBalance(u"\"OPENING BALANCE\"", false, false);
    static const TWordMatcher typeWord(u"\"TYPE\"", false, false);
    static const TWordMatcher otherWords(u"\"FLAG\",\"AMOUNT\",\"DATE\"", false, false);
    if (lines.IsNarrow(i) ? openingBalance.Match(lines.Latin1(i)) : openingBalance.Match(lines.View(i, scratch)))
      return false;
    SplitStoredLine(ctx, lines, i, fields_, config.CFieldSeparator, scratch);
    if (fields_.size() < header_->size()) fields_.resize(header_->size());
    bool rowTaken = false;
    // Cells beyond the header's names have no name and take no role.
    for (size_t col = 0; col < header_->size(); ++col) {
      const UString& name = (*header_)[col];
      const bool typeColumn = static_cast<int>(col) == typeColumn_;
      // A used column tells nothing more, unless it is the type column.
      if (usedColumn_[col] && !typeColumn) continue;
      // The row's own field becomes the cell read, without a copy.
      TakeTrimmedUpperAscii(v_, fields_[col]);
      if (v_.empty()) continue;
      if (typeColumn && usedColumn_[col] && !IsDebitCreditWord(v_, probe_) && !UpperCaseHolds(name, u"BAI") &&
          !UpperCaseHolds(name, u"CODE")) {
        config.ColumnTypeField.clear();
        typeColumn_ = -1;
        RemoveName(used_, name);
        RenewUsed();
        released_ = true;
      }
      if (usedColumn_[col]) continue;
      // Whether the cell reads as an amount is asked only where the answer
      // matters; reading it has no side effects.
      UString cleaned;
      bool isAmount = false;
      bool amountRead = false;
      auto readAmount = [&] {
        // No amount is read from more than 120 characters, and the clean-up
        // removes only some: a cell of more characters it keeps is none,
        // which its start mostly tells, and a long cell is not copied to
        // learn it.
        if (!amountRead && v_.size() > kMaxAmountText && !TAmountHelper::MayCleanToAmount(v_)) {
          amountRead = true;
          isAmount = false;
        }
        if (!amountRead) {
          cleaned = TAmountHelper::AmountCleanup(v_);
          double value = 0;
          isAmount = ctx.Amounts.TryConvertAmount(cleaned, value, true);
          amountRead = true;
        }
        return isAmount;
      };

      TDate date = 0;
      if (ctx.Dates.ConvertDate(v_, date, format_, 0)) {
        if (config.DateField.empty()) {
          config.DateField = HoldColumnName(name, col);
          Use(col);
        }
        continue;
      }
      const int column = static_cast<int>(col);
      if (config.AmountField.empty() && config.AmountInField.empty() && config.AmountOutField.empty() &&
          (firstCandidate_ < 0 || secondCandidate_ < 0) && !rowTaken && readAmount()) {
        const int third = Length(cleaned) - 2;
        const int dot = Pos(u".", cleaned);
        const int comma = Pos(u",", cleaned);
        const int decimal = Pos(UString(1, dec_), cleaned);
        bool fits = (dot > 0 && dot == third) || (comma > 0 && comma == third) ||
                    (firstCandidate_ >= 0 && col >= 2 && column - 1 == firstCandidate_) ||
                    (dec_ != u'.' && decimal > 0 && decimal == Length(v_) - 2);
        if (fits) {
          rowTaken = true;
          if (column != firstCandidate_ && column != secondCandidate_) {
            ++changes;
            if (firstCandidate_ < 0)
              firstCandidate_ = column;
            else
              secondCandidate_ = column;
          }
        }
        continue;
      }
      if (v_ == u"*" && config.ClearedField.empty()) {
        config.ClearedField = HoldColumnName(name, col);
        Use(col);
        continue;
      }
      if (config.CurrencyField.empty() && IsCurrencyCode(v_, probe_)) continue;
      const bool amountKnown = !config.AmountInField.empty() || !config.AmountOutField.empty() ||
                               !config.AmountField.empty() || firstCandidate_ >= 0 || secondCandidate_ >= 0;
      if (amountKnown && config.ColumnTypeField.empty() && !released_ && IsDebitCreditWord(v_, probe_)) {
        config.ColumnTypeField = HoldColumnName(name, col);
        typeColumn_ = column;
        Use(col);
        continue;
      }
      // What follows only picks a memo column, which a layout with a memo
      // or payee column does not take; its tests have no side effects.
      if (!config.MemoField.empty() || !config.NameField.empty()) continue;
      // The conversion above already tried every field order, so a value
      // that reaches this point is no date.
      if (readAmount() || ctx.Amounts.isThisEAmount(v_)) continue;
      // What a name says is learnt once per column, not read again per row.
      if (!released_ && Named(typeNamed_, col, typeWord)) continue;
      if (Named(otherNamed_, col, otherWords)) continue;
      if (v_.size() > memoLength_) {
        ++changes;
        memoCandidate_ = column;
        memoLength_ = v_.size();
      }
    }
    // Every named column has a role: nothing more to learn from the rows.
    return !header_->empty() && used_.size() >= header_->size();
  }

  // The roles the amounts and the longest texts earned over all the rows.
  void Finish() {
    auto name = [&](int col) { return HoldColumnName((*header_)[static_cast<size_t>(col)], static_cast<size_t>(col)); };
    if (firstCandidate_ >= 0 && secondCandidate_ >= 0) {
      config.AmountOutField = name(firstCandidate_);
      config.AmountInField = name(secondCandidate_);
      AddUsed(static_cast<size_t>(firstCandidate_));
      AddUsed(static_cast<size_t>(secondCandidate_));
    } else if (firstCandidate_ >= 0) {
      config.AmountField = name(firstCandidate_);
      AddUsed(static_cast<size_t>(firstCandidate_));
    }
    if (config.MemoField.empty() && memoCandidate_ >= 0) config.MemoField = name(memoCandidate_);
  }

  TCSVConfig config;
  // Changes made so far.
  size_t changes = 0;

 private:
  static constexpr char kUnknown = -1;

  // Whether the name of column col holds a word of words, learnt once.
  bool Named(std::vector<char>& known, size_t col, const TWordMatcher& words) {
    if (known[col] == kUnknown) known[col] = words.Match((*header_)[col]) ? 1 : 0;
    return known[col] == 1;
  }
  // The column whose name is name as it is (names differ, so there is at
  // most one), or the column a held name was cut from; -1 for none.
  int ColumnOf(const UString& name) const {
    if (name.empty()) return -1;
    size_t held = 0;
    if (IsHeldColumnName(name, held)) return FindColumnName(*header_, name);
    for (size_t col = 0; col < header_->size(); ++col)
      if ((*header_)[col] == name) return static_cast<int>(col);
    return -1;
  }
  void Use(size_t col) {
    AddUsed(col);
    RenewUsed();
  }
  void AddUsed(size_t col) { used_.push_back({&(*header_)[col], {}}); }
  // Adds a name of the layout to the used ones, as the header's text when
  // it names a column.
  void AddUsed(const UString& name) {
    const int col = ColumnOf(name);
    if (col >= 0)
      AddUsed(static_cast<size_t>(col));
    else
      used_.push_back({nullptr, name});
  }
  // Whether each column's name is among the used ones, renewed whenever
  // they change (a few times per statement), so a cell costs no search.
  void RenewUsed() {
    ++changes;
    for (size_t col = 0; col < header_->size(); ++col) {
      const UString& name = (*header_)[col];
      usedColumn_[col] = std::any_of(used_.begin(), used_.end(), [&](const UsedName& used) {
        return used.column == &name || SameText(used.View(), name);
      });
    }
  }

  // The header outlives every guess made from it, and is not changed.
  const std::vector<UString>* header_;
  UString format_;
  char16_t dec_;
  std::vector<UsedName> used_;
  std::vector<char> usedColumn_;
  // Whether each column's name holds the type word, and the other words.
  std::vector<char> typeNamed_, otherNamed_;
  // The column of the layout's type field; -1 for none.
  int typeColumn_ = -1;
  bool released_ = false;
  // Columns of the amounts and of the longest texts; -1 for none.
  int firstCandidate_ = -1, secondCandidate_ = -1, memoCandidate_ = -1;
  size_t memoLength_ = 0;
  std::vector<UString> fields_;
  UString v_;      // the cell being read: trimmed, ASCII letters upper-cased
  UString probe_;  // for the word lists
};

// Lines read per run when a long statement's rows are read by several
// threads.
constexpr size_t kGuessRun = 16384;

// GuessColumnsByContent with the header GetHeader makes of lines.
bool GuessByContent(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                    unsigned threads) {
  const size_t first = static_cast<size_t>(std::max(0, FirstBodyRow(config)));
  if (first >= lines.size()) return false;
  ContentGuess guess(ctx, header, std::move(config));
  auto done = [&](bool allUsed) {
    if (!allUsed) guess.Finish();
    config = std::move(guess.config);
    return allUsed;
  };
  UString scratch;
  // The first run on this thread: most statements have taught all they
  // will by its end. One thread reads every line so.
  size_t row = first;
  for (const size_t end = threads == 1 ? lines.size() : std::min(lines.size(), first + kGuessRun); row < end; ++row)
    if (guess.Row(ctx, lines, row, scratch)) return done(true);

  // The rest in rounds: threads read runs of lines from copies of what the
  // rows taught so far, and the runs are taken in order as long as each
  // changed nothing (so the next one started from what it assumed). The run
  // that changes something is taken too, and a new round starts after it.
  while (row < lines.size()) {
    struct Run {
      std::optional<ContentGuess> guess;
      size_t end = 0;
      bool allUsed = false;
      bool dotAfter = true;
      UString confirmed;  // the last order its dates confirmed
    };
    const size_t runs = (lines.size() - row + kGuessRun - 1) / kGuessRun;
    const unsigned workers = threads > 0 ? threads : ThreadsFor(lines.size() - row, kGuessRun);
    std::vector<Run> made(runs);
    std::vector<std::unique_ptr<TParseContext>> contexts;
    for (unsigned w = 0; w < workers; ++w) contexts.push_back(ctx.CopyForThread());
    const bool dotBefore = ctx.Dates.IsDotConsideredAsSeparator();
    const size_t from = row;
    // What every run of the round starts from, none of its changes counted;
    // guess changes as runs are taken.
    ContentGuess start = guess;
    start.changes = 0;
    // The first run that changed something: those after it read in vain.
    std::atomic<size_t> firstChanged{runs};
    bool over = false;
    bool allUsed = false;
    RunOrdered(
        runs, workers, workers,
        [&](unsigned w, size_t r) {
          if (firstChanged.load() < r) return;
          Run& run = made[r];
          TParseContext& own = *contexts[w];
          own.Dates.ConsiderDotAsSeparator(dotBefore);
          own.Dates.SetConfirmedDateFormat(u"");
          run.guess.emplace(start);
          run.end = std::min(lines.size(), from + (r + 1) * kGuessRun);
          UString text;
          for (size_t i = from + r * kGuessRun; i < run.end && !run.allUsed; ++i)
            run.allUsed = run.guess->Row(own, lines, i, text);
          run.dotAfter = own.Dates.IsDotConsideredAsSeparator();
          run.confirmed = own.Dates.ConfirmedDateFormat();
          if (run.allUsed || run.guess->changes > 0 || run.dotAfter != dotBefore) KeepLowest(firstChanged, r);
        },
        [&](size_t r) {
          if (over) return;
          Run& run = made[r];
          guess = std::move(*run.guess);
          run.guess.reset();
          row = run.end;
          ctx.Dates.ConsiderDotAsSeparator(run.dotAfter);
          if (!run.confirmed.empty()) ctx.Dates.SetConfirmedDateFormat(run.confirmed);
          allUsed = run.allUsed;
          over = allUsed || guess.changes > 0 || run.dotAfter != dotBefore;
        });
    if (allUsed) return done(true);
  }
  return done(false);
}

}  // namespace

bool GuessColumnsByContent(TParseContext& ctx, const TLines& lines, TCSVConfig& config, unsigned threads) {
  if (lines.empty()) return false;
  std::vector<UString> header;
  GetHeader(ctx, lines, header, config);
  return GuessByContent(ctx, lines, header, config, threads);
}

// ------------------------------------------------------------------ recognition

void DetectCSVConfig(TParseContext& ctx, const TLines& lines, UStringView dateFormat, TCSVConfig& config) {
  // What the splitting learns about date separators belongs to this statement.
  ctx.Dates.ConsiderDotAsSeparator(true);
  GetNewCSVConfig(ctx, config);
  config.CDateFormat = UString(dateFormat);
  config.CFieldSeparator = GuessSeparator(ctx, lines, ctx.Settings().ListSeparator);
  // The header line's fields, as the body detection or the test for a
  // header split them, become the header's names.
  std::vector<UString> headerLine;
  size_t keptOf = lines.size();
  config.StartLine =
      ctx.NoBodyDetection ? 0 : DetectBodyKeeping(ctx, lines, config.CFieldSeparator, &headerLine, keptOf) + 1;
  const bool keptHeader = config.StartLine > 0 && keptOf == static_cast<size_t>(config.StartLine - 1);
  if (!keptHeader) std::vector<UString>().swap(headerLine);
  bool split = false;
  config.CHasHeader =
      config.StartLine > 0
          ? WithHeader(ctx, lines, config.CFieldSeparator, config.StartLine, headerLine, split, keptHeader)
          : false;
  if (config.CHasHeader) {
    // GuessColumnsByNames then GuessColumnsByContent, over one header: the
    // names keep the layout's lines, separator and header, so the header
    // would be made again alike.
    std::vector<UString> header;
    GuessByNamesOfHeader(ctx, lines, config, split ? &headerLine : nullptr, header);
    if (!lines.empty()) GuessByContent(ctx, lines, header, config, 0);
    config.ReadyWithoutReview = true;
  } else {
    // A first line that is no header is split again as a row: its fields,
    // which may be a long memo, go now.
    std::vector<UString>().swap(headerLine);
    config.ReadyWithoutReview = GuessColumnsByContent(ctx, lines, config);
  }
}

}  // namespace kestrow
