#include "workbook/text/numfmt/DateRendering.h"

#include "platform/AsciiCase.h"

#include "workbook/model/NumberFormatList.h"

#include "workbook/core/DzdDateTime.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/text/numfmt/FormatBlocks.h"
#include "workbook/text/numfmt/FormatTokens.h"
#include "workbook/text/numfmt/LocaleTags.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrow {

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The decimal digits of value (0 for a negative one), zero-padded to
// width, appended to out.
void AppendDigits(UString& out, int64_t value, int width) {
  char16_t digits[20];
  size_t at = sizeof digits / sizeof digits[0];
  auto v = static_cast<uint64_t>(value < 0 ? 0 : value);
  do {
    digits[--at] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0 && at > 0);
  const size_t n = sizeof digits / sizeof digits[0] - at;
  if (static_cast<int64_t>(n) < width) out.append(static_cast<size_t>(width) - n, u'0');
  out.append(digits + at, n);
}

// The letters of a section as the token tests see them: the caller's upper
// section when it matches the section character for character, else an
// ASCII upper case of the section.
class Letters {
 public:
  Letters(UStringView section, UStringView upper)
      : FSection(section), FUpper(upper.size() == section.size() ? upper : UStringView()) {}
  int Length() const { return static_cast<int>(FSection.size()); }
  char16_t Upper(int i) const {
    size_t k = static_cast<size_t>(i);
    return FUpper.empty() ? AsciiUpper(FSection[k]) : FUpper[k];
  }
  char16_t Raw(int i) const { return FSection[static_cast<size_t>(i)]; }
  // The position after upperText read from i (the letters in the upper
  // case), blocks a run passes over standing between its characters; -1
  // when they do not stand there. written gets them as the section has
  // them.
  int TokenAcrossBlocks(int i, UStringView upperText, UString& written) const {
    written.clear();
    for (size_t k = 0; k < upperText.size(); ++k) {
      if (k > 0) i = PassedInRun(i);
      if (i >= Length() || Upper(i) != upperText[k]) return -1;
      written.push_back(Raw(i++));
    }
    return i;
  }
  bool StartsWith(int i, UStringView upperText) const {
    if (i < 0 || Length() - i < static_cast<int>(upperText.size())) return false;
    for (size_t k = 0; k < upperText.size(); ++k)
      if (Upper(i + static_cast<int>(k)) != upperText[k]) return false;
    return true;
  }
  UStringView Section() const { return FSection; }
  // The bracketed block at i, its elapsed letters read as these letters.
  TFormatBlock Block(int i, const TTokenIndex* index = nullptr) const {
    return ReadFormatBlock(FSection, static_cast<size_t>(i), FUpper, index);
  }
  // The token at i, its letters read as these letters.
  [[gnu::always_inline]] TFormatToken Token(int i, const TTokenIndex* index = nullptr) const {
    return ReadFormatToken(FSection, static_cast<size_t>(i), FUpper, index);
  }
  // The position after the blocks a run passes over where it stands from
  // i on (TFormatBlock::PassedInRun); i itself when none starts there.
  int PassedInRun(int i) const {
    return static_cast<int>(PassBlocksWritingNothing(FSection, static_cast<size_t>(i), FUpper, true));
  }

 private:
  UStringView FSection;
  UStringView FUpper;
};

// The end of the elapsed-time bracket at i ("[h]", "[mm]", "[SSS]": one of
// "H", "M" or "S" repeated, in the upper case), the position after its
// "]"; -1 for anything else.
int ElapsedBracketEnd(const Letters& s, int i) {
  if (i < 0 || i >= s.Length() || s.Raw(i) != u'[') return -1;
  const TFormatBlock block = s.Block(i);
  return block.Kind == TBlockKind::Elapsed ? static_cast<int>(block.End) : -1;
}

// Whether an "m" run of runLength letters ending before position is
// minutes because a seconds token follows it.
bool NextIsSecondIn(const Letters& s, int position, int runLength) {
  if (runLength > 2) return false;
  const int length = s.Length();
  for (int i = position; i < length;) {
    const TFormatToken token = s.Token(i);
    switch (token.Kind) {
      case TTokenKind::DateLetter: {
        const char16_t c = s.Upper(i);
        if (c == u'S') return true;
        if (c == u'D' || c == u'M' || c == u'Y' || c == u'H') return false;
        break;
      }
      case TTokenKind::Block:
        // A block hides nothing of what follows it, a tag with a currency
        // text no more than a quoted text; an elapsed time and a "[" without
        // "]" end the look.
        if (!token.Closed || token.BlockKind == TBlockKind::Elapsed) return false;
        break;
      case TTokenKind::Literal:
        if (s.Upper(i) == u']') return false;
        break;
      default:
        // Quoted text and the character of an escape, a fill or a padding
        // mark are no letters: passed over whole.
        break;
    }
    i = static_cast<int>(token.End);
  }
  return false;
}

void ReplaceWithOverflow(UString& result) { result.assign(kDateOverflowText); }

// Whole counts of elapsed time beyond this have no exact integer text.
constexpr double kMaxElapsedCount = 1e15;

}  // namespace

// The settings the date formatter renders with: empty designators read
// "AM" and "PM".
// scratch is filled only when the settings lack a designator.
const FormatSettings& TDzdDateFormat::WithDesignators(const FormatSettings& settings, std::optional<FormatSettings>& scratch) {
  if (!settings.TimeAMString.empty() && !settings.TimePMString.empty()) return settings;
  scratch = settings;
  if (scratch->TimeAMString.empty()) scratch->TimeAMString = TDzdMessages::GetString(DzdMessage::AM);
  if (scratch->TimePMString.empty()) scratch->TimePMString = TDzdMessages::GetString(DzdMessage::PM);
  return *scratch;
}

namespace {

// value with its time of day rounded to whole 1/10^digits seconds, half to
// even, a full day carried into the date. Values are positive here: every
// date the runs render lies after 31 December 1899.
bool RoundToSecondFraction(TDateTime value, int digits, TDateTime& rounded) {
  if (!(value >= 0)) return false;
  double scale = 86400.0 * std::pow(10.0, digits);
  double day = std::floor(value);
  double units = std::nearbyint((value - day) * scale);
  if (units >= scale) {
    day += 1;
    units = 0;
  }
  rounded = day + units / scale;
  return rounded < TDzdDateTime::MaxDate;
}

// The second fraction of a value RoundToSecondFraction rounded, taken from
// its whole units: the seconds computed back from the value may fall a hair
// below the whole second the time fields show (36.99999 for 37.0), whose
// fraction would then read "10".
UString RoundedFractionDigits(TDateTime value, int digits) {
  digits = std::min(digits, 9);
  const double power = std::pow(10.0, digits);
  const double units = std::nearbyint((value - std::floor(value)) * 86400.0 * power);
  const auto fraction = static_cast<int64_t>(std::fmod(units, power));
  std::string text = std::to_string(fraction);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return UString(text.begin(), text.end());
}

// One step of the search for the second fraction digits a date run shows
// from a position on: the "0" characters after the first "." (at most
// three), as CheckDate takes them once a time token has been met, blocks a
// run passes over standing before and between them. Quoted text, escaped
// characters, the character after "_" and "*", and bracketed blocks are
// passed over. At i: Digits, where the search ends there; else -1 and
// Next, where it goes on.
struct TFractionStep {
  int Digits = -1;
  int Next = 0;
};

// The "0"s of second fractions after a "." that stands before from, blocks
// a run passes over standing before and between them, passed(j) telling
// where those from j on end (Letters::PassedInRun): each(gap, zero) for
// each one, gap the position after the one before it (from for the first);
// a false answer stops there. Answers the position after the last "0"
// taken, from when none is.
template <class Passed, class TEach>
int PassFractionZeros(const Letters& s, int from, const Passed& passed, TEach&& each) {
  for (int next = passed(from); next < s.Length() && s.Raw(next) == u'0'; next = passed(from)) {
    const bool more = each(from, next);
    from = next + 1;
    if (!more) break;
  }
  return from;
}
template <class TEach>
int PassFractionZeros(const Letters& s, int from, TEach&& each) {
  return PassFractionZeros(s, from, [&s](int j) { return s.PassedInRun(j); }, std::forward<TEach>(each));
}

// The step at token, passed(j) where the blocks a run passes over from j
// on end (Letters::PassedInRun).
template <class Passed>
TFractionStep FractionStep(const Letters& s, const TFormatToken& token, const Passed& passed) {
  const int i = static_cast<int>(token.Begin);
  switch (token.Kind) {
    case TTokenKind::Quoted:
    case TTokenKind::Block:
      // One without its closing quote or "]" takes the rest.
      return token.Closed ? TFractionStep{-1, static_cast<int>(token.End)} : TFractionStep{0, 0};
    case TTokenKind::NumberMark:
      if (s.Raw(i) == u'.') break;
      [[fallthrough]];
    default:
      return {-1, static_cast<int>(token.End)};
  }
  int digits = 0;
  PassFractionZeros(s, i + 1, passed, [&digits](int, int) { return ++digits < 3; });
  return {digits, 0};
}

int ShownFractionDigits(const Letters& s, int position) {
  // A search from one place stops at the first ".": each block on its way
  // is read once.
  const auto passed = [&s](int j) { return s.PassedInRun(j); };
  for (int i = position; i < s.Length();) {
    const TFractionStep step = FractionStep(s, s.Token(i), passed);
    if (step.Digits >= 0) return step.Digits;
    i = step.Next;
  }
  return 0;
}

// ShownFractionDigits from every position of the section and its end, read
// at once from the end: the search from a position goes on as the search
// from the next position it reaches. A section of many elapsed-time
// brackets is then read once, not once a bracket. Where the blocks a run
// passes over end is read from the end too, through the token index:
// every "." of the section asks it, and many may stand before one long
// block or one row of blocks.
std::vector<int8_t> ShownFractionTable(const Letters& s) {
  const int n = s.Length();
  const TTokenIndex index(s.Section());
  std::vector<int8_t> table(static_cast<size_t>(n) + 1, 0);
  std::vector<int> passedFrom(static_cast<size_t>(n) + 1, n);
  const auto passed = [&passedFrom, n](int j) { return j >= n ? j : passedFrom[static_cast<size_t>(j)]; };
  for (int i = n - 1; i >= 0; --i) {
    const auto k = static_cast<size_t>(i);
    const TFormatToken token = s.Token(i, &index);
    const bool passedInRun = token.Kind == TTokenKind::Block && s.Block(i, &index).PassedInRun();
    passedFrom[k] = passedInRun ? passed(static_cast<int>(token.End)) : i;
    const TFractionStep step = FractionStep(s, token, passed);
    table[k] = static_cast<int8_t>(step.Digits >= 0 ? step.Digits
                                   : step.Next >= n ? 0
                                                    : table[static_cast<size_t>(step.Next)]);
  }
  return table;
}

// Appends the first character of text (both halves of a surrogate pair).
void AppendFirstCharacter(UString& out, UStringView text) {
  if (!text.empty()) out.append(text.substr(0, FormatCharacterWidth(text, 0)));
}

bool ContainsIgnoringCase(UStringView text, UStringView upperNeedle) {
  if (text.size() < upperNeedle.size()) return false;
  for (size_t i = 0; i + upperNeedle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < upperNeedle.size() && AsciiUpper(text[i + k]) == upperNeedle[k]) ++k;
    if (k == upperNeedle.size()) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Elapsed time

TDateRunOutcome TDzdDateFormat::CheckEllapsedTime(UStringView section, UStringView upper, int& position,
                                                  UString& result, int& hoursEnd, bool& hasTime, bool& /*hasDate*/,
                                                  bool dates1904, double x, double* shown,
                                                  TDateRunMemo* memo, TShownFractions* fractions) {
  Letters s(section, upper);
  const int end = ElapsedBracketEnd(s, position);
  if (end < 0) return TDateRunOutcome::None;
  const char16_t letter = s.Upper(position + 1);
  const int letters = end - position - 2;

  hasTime = true;
  position = end;
  const int fractionDigits = memo && memo->Find(section) ? memo->FractionDigits(section, upper, position)
                             : fractions ? ShownFractionDigits(*fractions, section, upper, position)
                                         : ::kestrow::ShownFractionDigits(s, position);
  const TDateRunOutcome outcome = RenderEllapsed(letter, letters, fractionDigits, result, dates1904, x, shown);
  if (outcome == TDateRunOutcome::Written && letter == u'H') hoursEnd = position;
  return outcome;
}

TDateRunOutcome TDzdDateFormat::RenderEllapsed(char16_t letter, int letters, int fractionDigits, UString& result,
                                               bool dates1904, double x, double* shown) {
  const double perDay = letter == u'H' ? 24.0 : letter == u'M' ? 1440.0 : 86400.0;
  double v = x * perDay;
  if (!std::isfinite(v)) {
    ReplaceWithOverflow(result);
    return TDateRunOutcome::Overflow;
  }

  double count = 0;
  double shownValue = x;
  if (fractionDigits > 0) {
    // With second fractions after it the section shows the value rounded
    // to them, and the count is taken from that value in whole fraction
    // units: 1:59:59.96 shown to tenths is 2 hours, as its minutes and
    // seconds read 00:00.0. The runs after the bracket get the same value.
    const double unitsPerDay = 86400.0 * std::pow(10.0, fractionDigits);
    const double magnitude = std::fabs(x);
    const double days = std::floor(magnitude);
    const double units = std::nearbyint((magnitude - days) * unitsPerDay);  // up to a whole day
    count = days * perDay + std::floor(units / (unitsPerDay / perDay));
    shownValue = std::copysign(days + units / unitsPerDay, x);
  } else {
    // A count a hair below a whole hour or minute shows as the next one
    // when the minutes (or seconds) that follow it read "00": the time
    // tokens read the value rounded to the millisecond.
    if (letter != u'S') {
      double magnitude = std::fabs(v);
      double nudged = magnitude + 1.0 / 86400.0;
      if (std::floor(nudged) != std::floor(magnitude)) {
        TDateTime asDate = 0;
        if (!TDzdDateTime::TryFromOADate(false, x, asDate)) {
          ReplaceWithOverflow(result);
          return TDateRunOutcome::Overflow;
        }
        int hour = 0, min = 0, sec = 0, msec = 0;
        if (!TryDecodeTime(asDate, hour, min, sec, msec)) {
          ReplaceWithOverflow(result);
          return TDateRunOutcome::Overflow;
        }
        if ((letter == u'H' ? min : sec) == 0) v = v < 0 ? -nudged : nudged;
      }
    }
    count = std::floor(std::fabs(v));
  }
  if (!(count < kMaxElapsedCount)) {
    ReplaceWithOverflow(result);
    return TDateRunOutcome::Overflow;
  }
  // In the 1904 system the sign rule of the caller writes the minus.
  bool negative = !dates1904 && x < 0 && count > 0;
  if (negative) result.push_back(u'-');
  AppendDigits(result, static_cast<int64_t>(count), letters);
  if (shown != nullptr) *shown = shownValue;
  return TDateRunOutcome::Written;
}

int TDzdDateFormat::ShownFractionDigits(UStringView section, UStringView upper, int position) {
  return ::kestrow::ShownFractionDigits(Letters(section, upper), position);
}

int TDzdDateFormat::ShownFractionDigits(TShownFractions& kept, UStringView section, UStringView upper,
                                        int position) {
  const size_t n = section.size();
  if (kept.LastPoint == -2) {
    const size_t point = section.rfind(u'.');
    kept.LastPoint = point == UStringView::npos ? -1 : static_cast<int>(point);
  }
  if (position > kept.LastPoint) return 0;
  // The first two questions are answered by a search from their place, as
  // most sections hold one or two brackets (each search reads a token at
  // most once, and stops at the first "."); a third one reads the whole
  // section.
  constexpr int kSearches = 2;
  const Letters letters(section, upper);
  if (kept.Table.size() != n + 1) {
    if (kept.Searches < kSearches) {
      ++kept.Searches;
      return ::kestrow::ShownFractionDigits(letters, position);
    }
    kept.Table = ShownFractionTable(letters);
  }
  return position >= 0 && static_cast<size_t>(position) <= n ? kept.Table[static_cast<size_t>(position)] : 0;
}

// ---------------------------------------------------------------------------
// Date runs

TDateRunOutcome TDzdDateFormat::CheckDate(const FormatSettings& settings, UStringView section, UStringView upper,
                                          bool& hasTime, bool& hasDate, bool afterHour, UString& result,
                                          int& position, bool dates1904, double x, int* scanEnd,
                                          TTaggedLocaleCache* locales, TLastDateRun* last) {
  if (position < 0 || position >= static_cast<int>(section.size())) return TDateRunOutcome::None;
  TWorkingFormatSettings working(settings);
  const TDateRunScan run = ScanDate(working, section, upper, hasTime, hasDate, afterHour, position, locales);
  if (!run.Token) {
    if (scanEnd) *scanEnd = run.End;
    return TDateRunOutcome::None;
  }
  hasDate = run.HasDate;
  hasTime = run.HasTime;
  position = run.End;
  std::optional<FormatSettings> scratch;
  const FormatSettings& fs = WithDesignators(working.Get(), scratch);
  // A record of this call's own (a copy, or one with designators filled)
  // is no record of the walk's.
  return RenderDate(run, fs, result, dates1904, x, working.Owns() || scratch ? nullptr : last);
}

namespace {

// Whether pattern holds a "'", read from read on (what was read before holds
// none), read then moving to the end; once one is found, read stays put
// and the answer is true.
bool ApostropheIn(const UString& pattern, size_t& read) {
  if (read > pattern.size()) return true;
  if (pattern.find(u'\'', read) != UString::npos) {
    read = UString::npos;
    return true;
  }
  read = pattern.size();
  return false;
}

}  // namespace

TDateRunScan TDzdDateFormat::ScanDate(TWorkingFormatSettings& working, UStringView section, UStringView upper,
                                      bool hasTimeIn, bool hasDateIn, bool afterHour, int position,
                                      TTaggedLocaleCache* locales) {
  TDateRunScan scan;
  scan.HasDate = hasDateIn;
  scan.HasTime = hasTimeIn;
  scan.End = position;
  Letters s(section, upper);
  const int length = s.Length();
  if (position < 0 || position >= length) return scan;
  bool& hasDate = scan.HasDate;
  bool& hasTime = scan.HasTime;
  UString& pattern = scan.Pattern;
  // Pattern offsets where the first letter of the month goes ("mmmmm"); it
  // is known once the value is.
  std::vector<size_t>& monthLetters = scan.MonthLetters;
  bool& token = scan.Token;
  int& fractionDigits = scan.FractionDigits;
  int p = position;
  // Where the last empty quotes of the pattern end (npos: none yet), and how
  // much of the pattern is known to hold no "'".
  size_t emptyQuotesEnd = UString::npos;
  size_t apostropheRead = 0;

  while (p < length) {
    const char16_t c = s.Upper(p);
    if (c == u'D' || c == u'Y' || (c == u'M' && !afterHour)) hasDate = true;
    if (c == u'H' || c == u'S' || (c == u'M' && afterHour)) hasTime = true;

    if (c == u'[') {
      const TFormatBlock block = s.Block(p);
      if (block.Kind == TBlockKind::Tag) {
        TDzdLocaleTags::TakeTag(block, working, pattern, locales);
        p = static_cast<int>(block.End);
        continue;
      }
      // A block inside the run is passed over, as the walk passes it, and
      // the run goes on ("h[Red]:mm" is "h:mm"). An elapsed time, a "["
      // without "]", or a bracket where the run would begin ends it: the
      // walk takes it from here.
      if (p == position || !block.PassedInRun()) break;
      p = static_cast<int>(block.End);
      continue;
    }
    // The blocks a run of letters passes over between its letters: a
    // tag's locale is taken as where it stands outside the run.
    auto takeTags = [&](int from, int to) {
      for (int k = from; k < to;) {
        if (s.Raw(k) != u'[') {
          ++k;
          continue;
        }
        const TFormatBlock block = s.Block(k);
        if (block.Kind == TBlockKind::Tag)
          TDzdLocaleTags::TakeTag(block, working, pattern, locales);
        k = static_cast<int>(block.End);
      }
    };
    if (c == u'M') {
      // One run of "M", blocks that write nothing passed over between its
      // letters ("m[Red]m" is "mm").
      int n = 1;
      ++p;
      for (int next = s.PassedInRun(p); next < length && s.Upper(next) == u'M'; next = s.PassedInRun(p)) {
        takeTags(p, next);
        ++n;
        p = next + 1;
      }
      token = true;
      if (afterHour || NextIsSecondIn(s, p, n)) {
        pattern.append(static_cast<size_t>(n), u'n');
        afterHour = false;
      } else if (n == 5) {
        pattern.push_back(u'"');
        monthLetters.push_back(pattern.size());
        pattern.push_back(u'"');
      } else {
        pattern.append(static_cast<size_t>(n), u'm');
      }
      continue;
    }
    if (c == u'A') {
      // "AM/PM" or "A/P", blocks that write nothing passed over between its
      // characters; the token as written, without them.
      UString written;
      int end = s.TokenAcrossBlocks(p, u"AM/PM", written);
      if (end < 0) end = s.TokenAcrossBlocks(p, u"A/P", written);
      if (end >= 0) {
        takeTags(p, end);
        const FormatSettings& fs = working.Get();
        pattern += GetAmPmCase(written, fs.TimeAMString, fs.TimePMString);
        token = true;
        p = end;
        continue;
      }
    }
    switch (c) {
      case u'H':
        pattern.push_back(u'H');
        afterHour = true;
        token = true;
        ++p;
        continue;
      case u'F':
      case u'Z':
      case u'T':
      case u'G':
        pattern.push_back(u'"');
        pattern.push_back(s.Raw(p));
        pattern.push_back(u'"');
        ++p;
        continue;
      case u'\\':
      case u'*': {
        // The escaped character, and a fill's, as a quoted one: no letter
        // of the pattern. An escaped quote writes nothing.
        const TFormatToken mark = s.Token(p);
        if (!mark.Text.empty() && mark.Text[0] != u'"') {
          pattern.push_back(u'"');
          pattern.append(mark.Text);
          pattern.push_back(u'"');
        }
        p = static_cast<int>(mark.End);
        continue;
      }
      case u'D':
      case u'Y':
      case u'S':
        pattern.push_back(AsciiLower(c));
        token = true;
        ++p;
        continue;
      case u'"': {
        const TFormatToken quoted = s.Token(p);
        const auto emptyQuotes = [](const TFormatToken& t) { return t.Closed && t.Text.empty(); };
        // Empty quotes write nothing and only part the letters around them:
        // a row of them reads as the first one, so a run of many costs the
        // date formatter nothing more. Not where a "'" of the pattern may
        // have begun a text, which holds the quotes as they are.
        const bool empty = emptyQuotes(quoted);
        if (empty && !ApostropheIn(pattern, apostropheRead)) {
          if (emptyQuotesEnd != pattern.size()) {
            pattern.append(u"\"\"");
            emptyQuotesEnd = pattern.size();
          }
          // The rest of the row at once.
          p = static_cast<int>(quoted.End);
          while (p < length && s.Raw(p) == u'"') {
            const TFormatToken next = s.Token(p);
            if (!emptyQuotes(next)) break;
            p = static_cast<int>(next.End);
          }
          continue;
        }
        pattern.append(section.substr(static_cast<size_t>(p), quoted.End - static_cast<size_t>(p)));
        if (empty) emptyQuotesEnd = pattern.size();
        p = static_cast<int>(quoted.End);
        continue;
      }
      case u'_':
        // A padding mark pads with a space the width of its character.
        pattern.push_back(u' ');
        p = static_cast<int>(s.Token(p).End);
        continue;
      default:
        break;
    }
    if (c == u'.' && (hasDate || hasTime)) {
      token = true;
      ++p;
      // The digits, blocks that write nothing passed over before and
      // between them ("ss.[Red]00" is "ss.00"): with them the point is the
      // decimal separator.
      bool digits = false;
      p = PassFractionZeros(s, p, [&](int gap, int zero) {
        if (!digits) {
          pattern.push_back(u'"');
          pattern.push_back(working.Get().DecimalSeparator);
          pattern.push_back(u'"');
          digits = true;
        }
        takeTags(gap, zero);
        if (fractionDigits < 3) ++fractionDigits;
        return true;
      });
      if (!digits) pattern += u"\".\"";
      break;
    }
    pattern.push_back(s.Raw(p));
    ++p;
  }

  scan.End = p;
  if (!token) {
    scan.HasDate = hasDateIn;
    scan.HasTime = hasTimeIn;
    scan.Pattern.clear();
    scan.MonthLetters.clear();
    scan.FractionDigits = 0;
  }
  return scan;
}

namespace {

// RenderDate's text of run, appended to result (replaced by the overflow
// text).
TDateRunOutcome RenderScannedRun(const TDateRunScan& run, const FormatSettings& fs, UString& result, bool dates1904,
                                 double x) {
  TDateTime value = 0;
  if (!TDzdDateFormat::GetDateValue(dates1904, result, value, x)) return TDateRunOutcome::Overflow;
  const int fractionDigits = run.FractionDigits;
  if (run.Pattern.empty() && fractionDigits == 0) return TDateRunOutcome::Written;

  // With fraction digits the whole run shows the time rounded to them, so
  // 59.96 seconds with one digit reads "00.0" of the next minute.
  if (fractionDigits > 0 && !RoundToSecondFraction(value, fractionDigits, value)) {
    ReplaceWithOverflow(result);
    return TDateRunOutcome::Overflow;
  }

  // Room for the month letters (a character or a surrogate pair each) and
  // the space, so the copy is made once.
  UString pattern;
  pattern.reserve(run.Pattern.size() + 2 * run.MonthLetters.size() + 1);
  pattern = run.Pattern;
  if (!run.MonthLetters.empty()) {
    int year = 0, month = 0, day = 0;
    if (!TryDecodeDate(value, year, month, day)) {
      ReplaceWithOverflow(result);
      return TDateRunOutcome::Overflow;
    }
    for (auto it = run.MonthLetters.rbegin(); it != run.MonthLetters.rend(); ++it) {
      UString letter;
      AppendFirstCharacter(letter, fs.LongMonthNames[static_cast<size_t>(month - 1)]);
      pattern.insert(*it, letter);
    }
  }

  UString text;
  pattern.push_back(u' ');
  try {
    text = FormatDateTime(pattern, value, fs);
  } catch (const std::exception&) {
    // Only a value the formatter cannot place fails it.
    ReplaceWithOverflow(result);
    return TDateRunOutcome::Overflow;
  }
  if (!text.empty()) text.pop_back();
  result += text;
  if (fractionDigits > 0) result += RoundedFractionDigits(value, fractionDigits);
  return TDateRunOutcome::Written;
}

}  // namespace

TDateRunOutcome TDzdDateFormat::RenderDate(const TDateRunScan& run, const FormatSettings& fs, UString& result,
                                           bool dates1904, double x, TLastDateRun* last) {
  const auto bits = std::bit_cast<uint64_t>(x);
  if (last && last->Kept && last->Settings == &fs && last->Value == bits && last->Dates1904 == dates1904 &&
      last->FractionDigits == run.FractionDigits && last->Pattern == run.Pattern &&
      last->MonthLetters == run.MonthLetters) {
    result += last->Text;
    return TDateRunOutcome::Written;
  }
  const size_t before = result.size();
  const TDateRunOutcome outcome = RenderScannedRun(run, fs, result, dates1904, x);
  if (last) {
    last->Kept = outcome == TDateRunOutcome::Written;
    if (last->Kept) {
      last->Settings = &fs;
      last->Value = bits;
      last->Dates1904 = dates1904;
      last->FractionDigits = run.FractionDigits;
      last->Pattern = run.Pattern;
      last->MonthLetters = run.MonthLetters;
      last->Text.assign(result, before);
    }
  }
  return outcome;
}

UString TDzdDateFormat::GetAmPmCase(UStringView token, UStringView am, UStringView pm) {
  UString out(token);
  if (am.empty() || pm.empty()) {
    for (char16_t& c : out) c = AsciiUpper(c);
    return out;
  }
  enum Case { Unchanged, Upper, Lower };
  auto caseOf = [](UStringView designator, char16_t lower) {
    for (char16_t c : designator) {
      if (c == lower) return Lower;
      if (c == AsciiUpper(lower)) return Upper;
    }
    return Unchanged;
  };
  const Case amCase = caseOf(am, u'a');
  const Case pmCase = caseOf(pm, u'p');
  auto apply = [](char16_t c, Case k) { return k == Upper ? AsciiUpper(c) : k == Lower ? AsciiLower(c) : c; };
  bool afterP = false;
  for (char16_t& c : out) {
    char16_t u = AsciiUpper(c);
    if (u == u'A') afterP = false;
    if (u == u'P') afterP = true;
    c = apply(c, afterP ? pmCase : amCase);
  }
  return out;
}

UString TDzdDateFormat::GetMillisecs(int digits, TDateTime value) {
  if (digits <= 0 || !std::isfinite(value)) return {};
  digits = std::min(digits, 9);
  double day = std::trunc(value);
  double seconds = std::fabs(value - day) * 86400.0;
  double fraction = seconds - std::floor(seconds);
  double scaled = std::nearbyint(fraction * std::pow(10.0, digits));
  std::string text = std::to_string(static_cast<int64_t>(scaled));
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return UString(text.begin(), text.end());
}

bool TDzdDateFormat::GetDateValue(bool dates1904, UString& result, TDateTime& value, double x) {
  value = 0;
  bool ok = false;
  if (x < 0 && dates1904)
    ok = TDzdDateTime::TryFromOADate(true, -x, value);
  else if (!(x < 0))
    ok = TDzdDateTime::TryFromOADate(dates1904, x, value);
  if (!ok) ReplaceWithOverflow(result);
  return ok;
}

// ---------------------------------------------------------------------------
// System date and time

int TDzdDateFormat::GetLocalDateTime(UStringView section, bool& hasDate, bool& hasTime) {
  // The date tag wins wherever the time tag stands; both begin with "[$-",
  // which has no letter case, so the section is searched for that once.
  bool time = false;
  for (size_t at = section.find(u"[$-"); at != UStringView::npos; at = section.find(u"[$-", at + 1)) {
    const UStringView tag = section.substr(at);
    if (ContainsIgnoringCase(tag.substr(0, 8), u"[$-F800]")) {
      hasDate = true;
      return 1;
    }
    if (ContainsIgnoringCase(tag.substr(0, 8), u"[$-F400]")) time = true;
  }
  if (time) hasTime = true;
  return time ? 2 : 0;
}

UString TDzdDateFormat::GetLocalDateTime(int kind, TDateTime value) {
  return GetLocalDateTime(kind, value, TDazaDudFormatSettings::Current().Format());
}

UString TDzdDateFormat::GetLocalDateTime(int kind, TDateTime value, const FormatSettings& settings) {
  if (kind != 1 && kind != 2) return {};
  std::optional<FormatSettings> scratch;
  const FormatSettings& fs = WithDesignators(settings, scratch);
  try {
    return FormatDateTime(kind == 1 ? fs.LongDateFormat : fs.LongTimeFormat, value, fs);
  } catch (const std::exception&) {
    return UString(kDateOverflowText);
  }
}

// ---------------------------------------------------------------------------
// Regional patterns

UString TDzdDateFormat::GetDateSeparator(UStringView pattern) {
  size_t i = 0;
  while (i < pattern.size() && !IsWindowsDateChar(AsciiLower(pattern[i]))) ++i;
  while (i < pattern.size() && IsWindowsDateChar(AsciiLower(pattern[i]))) ++i;
  if (i >= pattern.size() || pattern[i] == u'/') return u"/";
  UString separator(u"\\");
  separator.push_back(pattern[i]);
  return separator;
}

UString TDzdDateFormat::GetTimeSeparator(UStringView pattern) {
  size_t i = 0;
  while (i < pattern.size() && AsciiLower(pattern[i]) != u'h') ++i;
  if (i >= pattern.size()) return {};
  while (i < pattern.size() && AsciiLower(pattern[i]) == u'h') ++i;
  if (i >= pattern.size()) return {};
  char16_t next = AsciiLower(pattern[i]);
  // "n" is how the settings' patterns write minutes.
  if (IsWindowsTimeChar(next) || next == u'n') return {};
  if (next == u':') return u":";
  UString separator(u"\\");
  separator.push_back(pattern[i]);
  return separator;
}

bool TDzdDateFormat::DoubleDigitHour(UStringView pattern) {
  size_t i = 0;
  while (i < pattern.size() && AsciiLower(pattern[i]) != u'h') ++i;
  if (i >= pattern.size()) return true;
  if (i + 1 >= pattern.size()) return false;
  return AsciiLower(pattern[i + 1]) == u'h';
}

// The texts of format ids 14 and 22 are the number-format table's: one
// reading of the regional patterns for both.
UString TDzdDateFormat::RegionalDateString(const FormatSettings& settings) {
  return TFormatRecordList::RegionalDateString(settings);
}

UString TDzdDateFormat::RegionalDateTimeString(const FormatSettings& settings) {
  return TFormatRecordList::RegionalDateTimeString(settings);
}

UString TDzdDateFormat::Get_RegionalDateString() {
  return RegionalDateString(TDazaDudFormatSettings::Current().Format());
}

UString TDzdDateFormat::Get_RegionalDateTimeString() {
  return RegionalDateTimeString(TDazaDudFormatSettings::Current().Format());
}

}  // namespace kestrow

namespace kestrow {

// ---------------------------------------------------------------------------
// Prepared date sections

namespace {

using TToken = TDateTokens::TToken;

}  // namespace

void LastDateTokenPlaces(UStringView upper, int& lastLetter, int& lastPoint) {
  // Read from the end: the last token letter of a long section of
  // literals is near it. The letters are ASCII: a table answers for each
  // character below 128.
  static constexpr std::array<bool, 128> kStarts = [] {
    std::array<bool, 128> starts{};
    for (char16_t c = 0; c < 128; ++c) starts[c] = StartsDateToken(c);
    return starts;
  }();
  lastLetter = -1;
  for (size_t i = upper.size(); i-- > 0;) {
    const char16_t c = upper[i];
    if (c < 128 && kStarts[c]) {
      lastLetter = static_cast<int>(i);
      break;
    }
  }
  const size_t point = upper.rfind(u'.');
  lastPoint = point == UStringView::npos ? -1 : static_cast<int>(point);
}

namespace {

using TTokens = TDateTokens;

// A literal joins the one before it; the last token's text always ends
// the texts.
void AddLiteral(TTokens& tokens, UStringView text) {
  if (text.empty()) return;
  if (tokens.Items.empty() || tokens.Items.back().Kind != TToken::Literal) {
    TToken token;
    token.TextFrom = static_cast<uint32_t>(tokens.Texts.size());
    tokens.Items.push_back(token);
  }
  tokens.Texts.append(text);
  tokens.Items.back().TextLength += static_cast<uint32_t>(text.size());
}

void AddField(TTokens& tokens, TToken::TKind kind, int width = 1) {
  TToken token;
  token.Kind = kind;
  token.Width = static_cast<uint8_t>(width);
  tokens.Items.push_back(token);
}

void AddAmPm(TTokens& tokens, UStringView am, UStringView pm) {
  TToken token;
  token.Kind = TToken::AmPm;
  token.TextFrom = static_cast<uint32_t>(tokens.Texts.size());
  token.TextLength = static_cast<uint32_t>(am.size());
  token.PmLength = static_cast<uint32_t>(pm.size());
  tokens.Texts.append(am);
  tokens.Texts.append(pm);
  tokens.Items.push_back(token);
}

// Token of from put at the end of tokens, with its texts; a literal joins
// the one before it.
void AddToken(TTokens& tokens, const TTokens& from, const TToken& token) {
  if (token.Kind == TToken::Literal) {
    AddLiteral(tokens, from.Text(token));
    return;
  }
  TToken copy = token;
  copy.TextFrom = static_cast<uint32_t>(tokens.Texts.size());
  if (token.Kind == TToken::Repeat) {
    tokens.Texts.push_back(from.Texts[token.TextFrom]);  // its count is no length of text
  } else {
    tokens.Texts.append(from.Text(token));
    tokens.Texts.append(from.PmText(token));
  }
  tokens.Items.push_back(copy);
}

// The tokens made, without the room they grew into: a row of one
// character in a literal (the spaces of padding marks, which a run holds
// as it found them) is kept as the character and its count.
void Trim(TTokens& tokens) {
  constexpr uint32_t kLongestRow = 16;
  auto rowAt = [](UStringView text, size_t at) {
    size_t end = at + 1;
    while (end < text.size() && text[end] == text[at]) ++end;
    return end - at;
  };
  auto rows = [&](UStringView text) {
    for (size_t at = 0; at < text.size();) {
      const size_t row = rowAt(text, at);
      if (row >= kLongestRow && !(text[at] >= 0xD800 && text[at] <= 0xDFFF)) return true;
      at += row;
    }
    return false;
  };
  bool any = false;
  for (const TToken& token : tokens.Items)
    any = any || (token.Kind == TToken::Literal && token.TextLength >= kLongestRow && rows(tokens.Text(token)));
  if (any) {
    TTokens kept;
    for (const TToken& token : tokens.Items) {
      if (token.Kind != TToken::Literal) {
        AddToken(kept, tokens, token);
        continue;
      }
      const UStringView text = tokens.Text(token);
      for (size_t at = 0; at < text.size();) {
        const size_t row = rowAt(text, at);
        if (row >= kLongestRow && !(text[at] >= 0xD800 && text[at] <= 0xDFFF)) {
          TToken repeat;
          repeat.Kind = TToken::Repeat;
          repeat.TextFrom = static_cast<uint32_t>(kept.Texts.size());
          repeat.TextLength = static_cast<uint32_t>(row);
          kept.Texts.push_back(text[at]);
          kept.Items.push_back(repeat);
        } else {
          AddLiteral(kept, text.substr(at, row));
        }
        at += row;
      }
    }
    tokens = std::move(kept);
  }
  tokens.Items.shrink_to_fit();
  tokens.Texts.shrink_to_fit();
}

// Whether the hour token ending at from is a 12-hour one, as the date
// formatter decides it on the pattern: the first "a" after it, outside
// quotes and before another hour, starts a designator.
bool Uses12Hour(UStringView f, size_t from) {
  for (size_t i = from; i < f.size(); ++i) {
    const char16_t c = f[i];
    if (c == u'"') {
      const size_t end = f.find(c, i + 1);
      if (end == UStringView::npos) return false;
      i = end;
      continue;
    }
    const char16_t u = AsciiUpper(c);
    if (u == u'H') return false;
    if (u == u'A') {
      const Letters l(f.substr(i), UStringView());
      return l.StartsWith(0, u"AM/PM") || l.StartsWith(0, u"A/P") || l.StartsWith(0, u"AMPM");
    }
  }
  return false;
}

// The tokens the date formatter reads in pattern (the notation CheckDate
// builds), as it reads them at its top level; false for a pattern element
// a prepared section does not take.
bool CompilePattern(UStringView f, const FormatSettings& settings, TTokens& tokens) {
  char16_t lastToken = 0;
  char16_t previous = 0;
  size_t i = 0;
  while (i < f.size()) {
    const char16_t c = f[i];
    const char16_t u = AsciiUpper(c);
    if (c == u'"' || c == u'\'') {
      size_t end = f.find(c, i + 1);
      if (end == UStringView::npos) end = f.size();
      AddLiteral(tokens, f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (IsAsciiLetter(c)) {
      previous = lastToken;
      lastToken = u;
    }
    if (u == u'A') {
      const Letters l(f.substr(i), UStringView());
      if (l.StartsWith(0, u"AM/PM")) {
        AddAmPm(tokens, f.substr(i, 2), f.substr(i + 3, 2));
        i += 5;
      } else if (l.StartsWith(0, u"A/P")) {
        AddAmPm(tokens, f.substr(i, 1), f.substr(i + 2, 1));
        i += 3;
      } else {
        return false;
      }
      continue;
    }
    if (c == u'/' || c == u':') {
      const char16_t separator = c == u'/' ? settings.DateSeparator : settings.TimeSeparator;
      if (separator != 0) AddLiteral(tokens, UStringView(&separator, 1));
      ++i;
      continue;
    }
    if (u != u'Y' && u != u'M' && u != u'D' && u != u'H' && u != u'N' && u != u'S') {
      if (IsAsciiLetter(c)) return false;
      AddLiteral(tokens, f.substr(i, 1));
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && AsciiUpper(f[i + n]) == u) ++n;
    const size_t next = i + n;
    const int width = n >= 2 ? 2 : 1;
    switch (u) {
      case u'Y':
        AddField(tokens, n <= 2 ? TToken::Year2 : TToken::Year4, n <= 2 ? 2 : 4);
        break;
      case u'M':
        if (previous == u'H')
          AddField(tokens, TToken::Minute, width);
        else if (n <= 2)
          AddField(tokens, TToken::Month, static_cast<int>(n));
        else
          AddField(tokens, n == 3 ? TToken::MonthShort : TToken::MonthLong);
        break;
      case u'D':
        if (n <= 2)
          AddField(tokens, TToken::Day, static_cast<int>(n));
        else if (n <= 4)
          AddField(tokens, n == 3 ? TToken::DayShort : TToken::DayLong);
        else
          return false;  // the short and long date patterns
        break;
      case u'H':
        AddField(tokens, Uses12Hour(f, next) ? TToken::Hour12 : TToken::Hour, width);
        break;
      case u'N':
        AddField(tokens, TToken::Minute, width);
        break;
      default:  // S
        AddField(tokens, TToken::Second, width);
        break;
    }
    i = next;
  }
  return true;
}

// Whether tokens read fields of the date, of the time of day.
void FieldsRead(const TTokens& tokens, bool& readsDate, bool& readsTime) {
  for (const TToken& token : tokens.Items) {
    switch (token.Kind) {
      case TToken::Literal:
      case TToken::Repeat:
        break;
      case TToken::Hour: case TToken::Hour12: case TToken::Minute: case TToken::Second: case TToken::AmPm:
        readsTime = true;
        break;
      default:
        readsDate = true;
    }
  }
}

}  // namespace

namespace {

// The tokens' text for value, appended to text; false, with text
// unchanged, for a value that is no date the formatter can place.
bool RenderTokens(const TTokens& tokens, bool readsDate, bool readsTime, const FormatSettings& fs,
                  TDateTime value, UString& text) {
  // Either decoding tells whether the value is a date the formatter can
  // place; the fields no token reads are not decoded.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  if ((readsDate || !readsTime) && !TryDecodeDate(value, year, month, day)) return false;
  if (readsTime && !TryDecodeTime(value, hour, minute, second, msec)) return false;
  int dayOfWeek = 0;
  for (const TToken& token : tokens.Items) {
    switch (token.Kind) {
      case TToken::Literal:
        text += tokens.Text(token);
        break;
      case TToken::Repeat: {
        // The row doubles from what it has written: a few copies, not a
        // character at a time.
        const size_t start = text.size();
        const size_t end = start + token.TextLength;
        text.reserve(end);
        text.push_back(tokens.Texts[token.TextFrom]);
        while (text.size() < end) text.append(text, start, std::min(text.size() - start, end - text.size()));
        break;
      }
      case TToken::Year2:
        AppendDigits(text, year % 100, 2);
        break;
      case TToken::Year4:
        AppendDigits(text, year, 4);
        break;
      case TToken::Month:
        AppendDigits(text, month, token.Width);
        break;
      case TToken::MonthShort:
        text += fs.ShortMonthNames[static_cast<size_t>(month - 1)];
        break;
      case TToken::MonthLong:
        text += fs.LongMonthNames[static_cast<size_t>(month - 1)];
        break;
      case TToken::Day:
        AppendDigits(text, day, token.Width);
        break;
      case TToken::DayShort:
      case TToken::DayLong:
        if (dayOfWeek == 0) dayOfWeek = DayOfWeek(value);
        text += (token.Kind == TToken::DayShort ? fs.ShortDayNames : fs.LongDayNames)[static_cast<size_t>(dayOfWeek - 1)];
        break;
      case TToken::Hour:
        AppendDigits(text, hour, token.Width);
        break;
      case TToken::Hour12:
        AppendDigits(text, hour % 12 == 0 ? 12 : hour % 12, token.Width);
        break;
      case TToken::Minute:
        AppendDigits(text, minute, token.Width);
        break;
      case TToken::Second:
        AppendDigits(text, second, token.Width);
        break;
      case TToken::AmPm:
        text += hour < 12 ? tokens.Text(token) : tokens.PmText(token);
        break;
    }
  }
  return true;
}

}  // namespace

bool TCompiledDateRun::Compile(const TDateRunScan& run, TCompiledDateRun& compiled, const FormatSettings* settings) {
  compiled = TCompiledDateRun{};
  if (!settings) settings = run.Settings;
  // Month letters and second fractions are put in by RenderDate; text in
  // single quotes is read by rules of its own when an hour looks ahead.
  if (!settings || !run.MonthLetters.empty() || run.FractionDigits > 0 || run.Pattern.find(u'\'') != UString::npos)
    return false;
  // RenderDate formats the pattern and a space, which it then drops.
  UString pattern;
  pattern.reserve(run.Pattern.size() + 1);
  pattern.append(run.Pattern).push_back(u' ');
  TTokens& tokens = compiled.Tokens;
  // Room for the tokens and texts of most runs at once; Trim fits them.
  tokens.Items.reserve(std::min<size_t>(pattern.size(), 16));
  tokens.Texts.reserve(pattern.size());
  if (!CompilePattern(pattern, *settings, tokens) || tokens.Items.empty()) return false;
  // The last token's text ends the texts.
  TToken& last = tokens.Items.back();
  if (last.Kind != TToken::Literal || last.TextLength == 0 || tokens.Texts.back() != u' ') return false;
  --last.TextLength;
  tokens.Texts.pop_back();
  if (last.TextLength == 0) tokens.Items.pop_back();
  FieldsRead(tokens, compiled.ReadsDate, compiled.ReadsTime);
  Trim(tokens);
  return true;
}

void TCompiledDateRun::Append(UStringView literal) { AddLiteral(Tokens, literal); }

void TCompiledDateRun::Append(const TCompiledDateRun& next) {
  for (const TToken& token : next.Tokens.Items) AddToken(Tokens, next.Tokens, token);
  ReadsDate = ReadsDate || next.ReadsDate;
  ReadsTime = ReadsTime || next.ReadsTime;
}

void TCompiledDateRun::Fit() { Trim(Tokens); }

TDateRunOutcome TCompiledDateRun::Render(const FormatSettings& fs, UString& result, bool dates1904, double x) const {
  TDateTime value = 0;
  if (!TDzdDateFormat::GetDateValue(dates1904, result, value, x)) return TDateRunOutcome::Overflow;
  return RenderValue(fs, result, value);
}

TDateRunOutcome TCompiledDateRun::RenderValue(const FormatSettings& fs, UString& result, TDateTime value) const {
  if (Tokens.Items.empty()) return TDateRunOutcome::Written;
  if (!RenderTokens(Tokens, ReadsDate, ReadsTime, fs, value, result)) {
    ReplaceWithOverflow(result);
    return TDateRunOutcome::Overflow;
  }
  return TDateRunOutcome::Written;
}

// ---------------------------------------------------------------------------
// Records with their designators, for many plans

const FormatSettings& TPlanRecords::Designated(int32_t id, const FormatSettings& record) {
  std::lock_guard<std::mutex> lock(FLock);
  std::unique_ptr<const FormatSettings>& kept = FRecords[id];
  if (!kept) {
    std::optional<FormatSettings> scratch;
    kept = std::make_unique<const FormatSettings>(TDzdDateFormat::WithDesignators(record, scratch));
  }
  return *kept;
}

// ---------------------------------------------------------------------------
// Runs read once

struct TDateRunMemo::TSection {
  size_t Size = 0;
  // By position, the flags (date, time, after an hour) and the record the
  // run starts from.
  using TKey = std::tuple<int, int, const FormatSettings*>;
  struct THashKey {
    size_t operator()(const TKey& key) const {
      // Positions and flags apart, the few records mixed in.
      const auto place = static_cast<uint64_t>(std::get<0>(key)) << 3 | static_cast<uint64_t>(std::get<1>(key));
      const auto record = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(std::get<2>(key)));
      return std::hash<uint64_t>{}(place ^ (record * 0x9E3779B97F4A7C15ull));
    }
  };
  // Looked up at every run of every walk of the section.
  std::unordered_map<TKey, std::unique_ptr<TDateRunScan>, THashKey> Runs;
  TShownFractions Fractions;  // ShownFractionDigits, read as the brackets ask
  // The answers the searches before the table gave, by position: a walk of
  // each value asks at the same brackets.
  std::vector<std::pair<int, int8_t>> Searched;
  int LocalKind = -1;  // GetLocalDateTime's kind, -1 until read
  int64_t Room = 0;  // bytes of runs still allowed
  // The last positions that can start a token (TokenLetterAhead): a token
  // letter, and a "." once a token has been met; -2 until read.
  int LastLetter = -2;
  int LastPoint = -1;
};

TDateRunMemo::TDateRunMemo() = default;
TDateRunMemo::~TDateRunMemo() = default;

namespace {

// The bytes a kept section's runs may take. Every run a walk meets ends
// where the next one may start, so a walk's runs hold about the section's
// characters, each run a record of about 200 bytes besides; a section of
// many short runs keeps the first ones and reads the others for each value
// (each costs about what it writes). The memo of a section then stays about
// as large as its prepared format.
int64_t RoomFor(size_t sectionChars) { return 16 * static_cast<int64_t>(sectionChars) + 4096; }

// What one kept run takes.
int64_t RunBytes(const TDateRunScan& run) {
  return static_cast<int64_t>(sizeof(TDateRunScan) + 64 + run.Pattern.size() * sizeof(char16_t) +
                              run.MonthLetters.size() * sizeof(size_t));
}

}  // namespace

void TDateRunMemo::Keep(UStringView section) {
  if (section.empty()) return;
  auto kept = std::make_unique<TSection>();
  kept->Size = section.size();
  kept->Room = RoomFor(section.size());
  FSections[section.data()] = std::move(kept);
}

TDateRunMemo::TSection* TDateRunMemo::Find(UStringView section) {
  if (section.empty()) return nullptr;
  auto it = FSections.find(section.data());
  if (it == FSections.end() || it->second->Size != section.size()) return nullptr;
  return it->second.get();
}

void TDateRunMemo::Follow(const TTaggedLocaleCache& locales) {
  if (FGeneration == locales.Generation()) return;
  FGeneration = locales.Generation();
  for (auto& [data, kept] : FSections) {
    kept->Runs.clear();
    kept->Room = RoomFor(kept->Size);
  }
  FRecords.clear();
}

const FormatSettings* TDateRunMemo::Keeping(const FormatSettings& settings, const TTaggedLocaleCache* locales) {
  if (!settings.TimeAMString.empty() && !settings.TimePMString.empty()) return &settings;
  if (FShared && locales) {
    const int32_t id = &settings == locales->Machine() ? TPlanRecords::kMachine : locales->IdOf(&settings);
    if (id != TPlanRecords::kMachine || &settings == locales->Machine()) return &FShared->Designated(id, settings);
  }
  auto it = FRecords.find(&settings);
  if (it != FRecords.end()) return it->second.get();
  std::optional<FormatSettings> scratch;
  auto copy = std::make_unique<const FormatSettings>(TDzdDateFormat::WithDesignators(settings, scratch));
  return FRecords.emplace(&settings, std::move(copy)).first->second.get();
}

const TDateRunScan* TDateRunMemo::Run(TSection& kept, UStringView section, UStringView upper, int position,
                                      bool hasDate, bool hasTime, bool afterHour, const FormatSettings& settings,
                                      TTaggedLocaleCache* locales) {
  const int flags = (hasDate ? 1 : 0) | (hasTime ? 2 : 0) | (afterHour ? 4 : 0);
  const auto key = std::make_tuple(position, flags, &settings);
  auto it = kept.Runs.find(key);
  if (it != kept.Runs.end()) return it->second.get();
  TWorkingFormatSettings working(settings);
  std::unique_ptr<TDateRunScan> run;
  if (kept.LastLetter == -2) LastDateTokenPlaces(upper, kept.LastLetter, kept.LastPoint);
  // TokenLetterAhead from position, without reading the rest of the
  // section for each run.
  const bool ahead = position <= kept.LastLetter || ((hasDate || hasTime) && position <= kept.LastPoint);
  if (upper.size() == section.size() && !ahead) {
    // Nothing ahead can start a token: no run from anywhere up to the end.
    run = std::make_unique<TDateRunScan>();
    run->HasDate = hasDate;
    run->HasTime = hasTime;
    run->End = static_cast<int>(section.size());
  } else {
    run = std::make_unique<TDateRunScan>(
        TDzdDateFormat::ScanDate(working, section, upper, hasTime, hasDate, afterHour, position, locales));
  }
  ++FScans;
  const FormatSettings* left = &working.Get();
  run->Left = working.Owns() ? nullptr : left;
  // The record the run left stays in place when it is the one it started
  // from or one of the cache's; the copies made for a record that does not
  // are the spare run's own.
  const bool inPlace = left == &settings || (locales && locales->Holds(left));
  const int64_t cost = RunBytes(*run);
  if (!inPlace || cost > kept.Room) {
    if (inPlace) {
      run->Settings = Keeping(*left, locales);
    } else {
      std::optional<FormatSettings> scratch;
      FSpareRecord = std::make_unique<FormatSettings>(TDzdDateFormat::WithDesignators(*left, scratch));
      run->Settings = FSpareRecord.get();
    }
    FSpare = std::move(run);
    return FSpare.get();
  }
  // A record's copy is made only for one without designators, once.
  if (run->Token) run->Settings = Keeping(*left, locales);
  kept.Room -= cost;
  return kept.Runs.emplace(key, std::move(run)).first->second.get();
}

int TDateRunMemo::FractionDigits(UStringView section, UStringView upper, int position) {
  TSection* kept = Find(section);
  if (!kept) return TDzdDateFormat::ShownFractionDigits(section, upper, position);
  for (const auto& [at, digits] : kept->Searched)
    if (at == position) return digits;
  TShownFractions& fractions = kept->Fractions;
  const int searches = fractions.Searches;
  const bool read = !fractions.Table.empty();
  const int digits = TDzdDateFormat::ShownFractionDigits(fractions, section, upper, position);
  // A byte a character once the section is read whole.
  if (!read && !fractions.Table.empty()) kept->Room -= static_cast<int64_t>(section.size()) + 1;
  if (fractions.Searches != searches) kept->Searched.emplace_back(position, static_cast<int8_t>(digits));
  return digits;
}

int TDateRunMemo::LocalDateTime(UStringView section, bool& hasDate, bool& hasTime) {
  TSection* kept = Find(section);
  if (!kept) return TDzdDateFormat::GetLocalDateTime(section, hasDate, hasTime);
  if (kept->LocalKind < 0) {
    bool date = false, time = false;
    kept->LocalKind = TDzdDateFormat::GetLocalDateTime(section, date, time);
  }
  if (kept->LocalKind == 1) hasDate = true;
  if (kept->LocalKind == 2) hasTime = true;
  return kept->LocalKind;
}

}  // namespace kestrow
