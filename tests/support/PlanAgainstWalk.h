// Every prepared plan of a format's sections against the section walk of
// FormatNumber, the one interpreter they stand in for: a number plan and a
// date walk plan are built for each section as the shelf of an export
// builds them, and each value a plan renders must come out with
// the walk's text, padding record, colour and date and time flags; and no
// walk shows a "[" the format does not quote or escape. Used by
// a unit test over a seeded table of random formats and by a fuzz target.
// Random formats are put together from the pieces of the format language
// (RandomFormat), so that most of them hold several kinds of token.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/UString.h"
#include "workbook/core/FormatSettings.h"
#include "workbook/text/numfmt/DateRendering.h"
#include "workbook/text/numfmt/DateWalkPlan.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"
#include "workbook/text/numfmt/FormatSections.h"
#include "workbook/text/numfmt/LocaleTags.h"
#include "workbook/text/numfmt/NumberRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrow::testing {

// The pieces of random formats: placeholders and the number part's marks,
// date and time tokens, elapsed brackets, colours, conditions, locale and
// currency tags, quotes, escapes, fills, padding, "@", "General", section
// separators and plain literals.
inline constexpr const char16_t* kFormatPieces[] = {
    u"0", u"#", u"?", u".", u",", u"%", u"E+", u"e-", u"/", u"0.00", u"#,##0", u"# ?/?", u"16",
    u"d", u"dd", u"ddd", u"dddd", u"m", u"mm", u"mmm", u"mmmm", u"mmmmm", u"yy", u"yyyy", u"h", u"hh", u"s",
    u"ss", u".00", u".0", u"AM/PM", u"A/P", u"am/pm", u":", u"[h]", u"[mm]", u"[ss]", u"[hh]", u"[Red]",
    u"[Blue]", u"[Color12]", u"[>100]", u"[<=-5]", u"[=0]", u"[$-409]", u"[$-407]", u"[$-40C]", u"[$\u20AC-407]",
    u"[$USD]", u"[$-F800]", u"[$-F400]", u"\"lit\"", u"\"\"", u"\"d\"", u"\\x", u"\\d", u"*-", u"* ", u"_)",
    u"_(", u"@", u"General", u";", u";", u" ", u"-", u"(", u")", u"[x]", u"[", u"]", u"B1", u"e", u"g", u"\u00E9",
    u"\U0001F600", u"$", u"'", u"\"", u"\\",
};
inline constexpr size_t kFormatPieceCount = sizeof(kFormatPieces) / sizeof(kFormatPieces[0]);

// Pieces that put a block inside a run of every kind, or where one may
// join a run of the pieces around it: month and minute letters, other date
// letters, "AM/PM" and "A/P", second fractions, elapsed counts, fraction
// placeholders and fixed denominators, exponents and their signs; blocks
// that write nothing, tags with and without a currency text, elapsed times
// and a "[" without "]".
inline constexpr const char16_t* kRunBlockPieces[] = {
    u"m[Red]m", u"mm[$-409]:ss", u"mm[$USD-409]:ss", u"h:m[x]m", u"m[$-407]mmm", u"d[Blue]d", u"y[x]yy",
    u"h[>0]h", u"s[x]s", u"AM[Red]/PM", u"A[x]/P", u"a[$-409]m/pm", u"ss.[Red]00", u".[x]0[x]0", u"[h].[x]0",
    u"?[Red]?", u"#[x]?/?[x]?", u"/1[Red]6", u"?/1234567[x]8", u"/2[$-409]5", u"/3[$x]1", u"E[Red]+",
    u"E+0[x]0", u"E[$-409]-", u"e[$x]+", u"0[x]0", u"[Red]", u"[$-409]", u"[$€]", u"[h]", u"[x", u"m", u"s",
    u"0", u"?", u"/", u"E+", u":", u"h", u".0",
};
inline constexpr size_t kRunBlockPieceCount = sizeof(kRunBlockPieces) / sizeof(kRunBlockPieces[0]);

// Values that reach every kind of slot: zero, signs, fractions, dates of
// both systems, the last date and past it, large and tiny numbers.
inline constexpr double kPlanValues[] = {0,       1,         -1,      0.5,     -0.02,    1234.5678, -1234.5,
                                         45000.25, 45000.999999, 60,      1,       2958465.9, 2958466.5, 1e10,
                                         -1e-5,   1e300,     123456789.987, 0.125, 7.75};

// Whether format may show a "[" of its own: one it quotes, escapes ("\\["),
// repeats as a fill ("*["), or holds in the currency text of a locale tag
// ("[$a[b]"). Any other "[" opens a bracketed block, which shows nothing of
// itself wherever it stands. Any "[" after a double quote may be quoted,
// an escaped quote too: which quotes pair depends on what takes the
// characters before them (a run, a literal, a number part). An "E" takes
// as its sign only a token of one character after it, never an escape, so
// an escape after it keeps its character.
inline bool MayShowBracket(UStringView format) {
  const size_t n = format.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = format[i];
    if (c == u'"' || ((c == u'\\' || c == u'*' || c == u'_') && i + 1 < n && format[i + 1] == u'"')) {
      return format.find(u'[', i + 1) != UStringView::npos;
    } else if (c == u'\\' || c == u'*' || c == u'_') {
      if (c != u'_' && i + 1 < n && format[i + 1] == u'[') return true;
      i += 2;
    } else if (c == u'[') {
      const size_t close = format.find(u']', i + 1);
      const size_t end = close == UStringView::npos ? n : close;
      if (i + 1 < n && format[i + 1] == u'$' && format.substr(i + 2, end - std::min(end, i + 2)).find(u'[') != UStringView::npos)
        return true;
      i = end + 1;
    } else {
      ++i;
    }
  }
  return false;
}

// What went wrong, empty when every plan agreed.
struct TPlanMismatch {
  std::string What;
  explicit operator bool() const { return !What.empty(); }
};

// The plans of every section of format, each rendering x (with both sign
// rules) against the walk, on the machine record in force
// (TDazaDudFormatSettings::Current). workbook gives the palette.
inline TPlanMismatch CheckPlansAgainstWalk(UStringView format, const double* values, size_t valueCount,
                                           const INumberFormatWorkbook* workbook) {
  const FormatSettings& machine = TDazaDudFormatSettings::Current().Format();
  TTaggedLocaleCache locales;
  TPlanRecords records;
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(workbook, &locales);
  // The walk has hooks of its own, as a fresh rendering has.
  TTaggedLocaleCache walkLocales;
  const TNumberFormatHooks walkHooks = TDzdNumberFormat::Hooks(workbook, &walkLocales);
  const TFormatSections sections{UString(format)};
  const bool showsBracket = MayShowBracket(format);
  // Each section's plans are built twice: by walks that read its date runs
  // afresh, and, as the shelf builds them, by walks that share them
  // through a memo; both must come out the same.
  for (int built = 0; built < 2 * sections.Count(); ++built) {
    const int slot = built / 2;
    if (!sections.Flag(slot)) continue;
    const UStringView section = sections.Section(slot).Text;
    const UString& upper = sections.UpperText(slot);
    TDateRunMemo runs;
    runs.Keep(section);
    const bool shared = built % 2 == 1;
    const TNumberFormatHooks planHooks = shared ? TDzdNumberFormat::WithRuns(hooks, &locales, &runs) : hooks;
    // The sections stay in place while the plans live, as the shelf's do.
    const auto number = TNumberSectionPlan::Build(planHooks, section, upper, machine, true);
    const auto walkPlan = number || !sections.MayHoldDates(slot)
                              ? nullptr
                              : TDateWalkPlan::Build(planHooks, section, upper, machine, locales, records,
                                                     shared ? &runs : nullptr);
    if (shared) {
      // The same plans either way.
      const auto alone = TNumberSectionPlan::Build(hooks, section, upper, machine);
      const auto aloneWalk = alone || !sections.MayHoldDates(slot)
                                 ? nullptr
                                 : TDateWalkPlan::Build(hooks, section, upper, machine, locales, records);
      if (!alone != !number || !aloneWalk != !walkPlan)
        return {"plans of section " + std::to_string(slot) + " \"" + ToUtf8(section) +
                "\" differ when the walks share its date runs"};
    }
    for (size_t v = 0; v < valueCount; ++v) {
      const double x = values[v];
      // The renderer hands plans finite values only; the walk writes
      // "#NUM!" for the others.
      if (!std::isfinite(x)) continue;
      for (const bool dates1904 : {false, true}) {
        for (const bool impliedSign : {false, true}) {
          TUIColor colour;
          bool hasDate = false, hasTime = false;
          TAdaptativeFormats walked;
          const UString walk = TDzdNumberRenderer::FormatNumber(walkHooks, impliedSign, section, upper, x, dates1904,
                                                                colour, hasDate, hasTime, walked);
          if (!showsBracket && walk.find(u'[') != UString::npos)
            return {"section " + std::to_string(slot) + " \"" + ToUtf8(section) + "\" of \"" + ToUtf8(format) +
                    "\" shows a bracket for " + std::to_string(x) + ": \"" + ToUtf8(walk) + "\""};
          if (!number && !walkPlan) continue;
          UString text;
          TAdaptativeFormats adaptive;
          bool planDate = false, planTime = false;
          TUIColor planColour;
          const char* kind = "";
          if (number) {
            kind = "number";
            if (!number->Render(impliedSign, x, text, adaptive)) continue;
            planColour = number->Colour();
          } else {
            kind = "date walk";
            walkPlan->Render(impliedSign, x, dates1904, text, adaptive, planDate, planTime);
            planColour = walkPlan->Colour();
          }
          const bool same = text == walk && adaptive.FillPosition == walked.FillPosition &&
                            adaptive.Separators == walked.Separators && planColour == colour &&
                            planDate == hasDate && planTime == hasTime;
          if (!same) {
            return {std::string(kind) + " plan of section " + std::to_string(slot) + " \"" + ToUtf8(section) +
                    "\" for " + std::to_string(x) + (dates1904 ? " (1904)" : "") +
                    (impliedSign ? " (implied sign)" : "") + ": \"" + ToUtf8(text) + "\", the walk \"" +
                    ToUtf8(walk) + "\""};
          }
        }
      }
    }
  }
  return {};
}

// A format of pieces pieces drawn by next (any source of random numbers).
template <class Next>
UString RandomFormat(Next&& next, size_t pieces) {
  UString format;
  for (size_t i = 0; i < pieces; ++i) format += kFormatPieces[next() % kFormatPieceCount];
  return format;
}

// The piece of number k of the pieces of the language and then of those
// with blocks inside runs, one after the other.
inline const char16_t* RunBlockPiece(size_t k) {
  k %= kFormatPieceCount + kRunBlockPieceCount;
  return k < kFormatPieceCount ? kFormatPieces[k] : kRunBlockPieces[k - kFormatPieceCount];
}

// A format of pieces pieces of either kind, drawn by next.
template <class Next>
UString RandomRunBlockFormat(Next&& next, size_t pieces) {
  UString format;
  for (size_t i = 0; i < pieces; ++i) format += RunBlockPiece(next());
  return format;
}

}  // namespace kestrow::testing
