// Prepared number sections (TNumberSectionPlan): the same text, padding
// record and colour as the section walk, for sections of thousands of
// characters whose renderings are short, at a cost bounded by what a value
// writes (the plan's step count), never by the section's length.
#include "workbook/text/numfmt/DzdNumberFormat.h"
#include "workbook/text/numfmt/NumberRender.h"

#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrow {
namespace {

UString Times(UStringView piece, size_t count) {
  UString out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

UString Hashes(size_t count) { return UString(count, u'#'); }

struct LongSection {
  const char* name;
  UString section;
};

// Sections of an .xls FORMAT record's length, each mostly what shows
// nothing for most values: "#" above or below the digits, scaling commas,
// brackets, with fills, padding, quotes, escapes, colours, locale tags,
// exponents, fractions and percent around them.
std::vector<LongSection> LongSections() {
  return {
      {"hashes then exponent", Hashes(8000) + u"0.0E+00"},
      {"hashes then lower-case exponent without plus", Hashes(8000) + u"0.00e-0"},
      {"exponent of hashes", u"0.0E+" + Hashes(8000)},
      {"fill then hashes", u"*x" + Hashes(8000)},
      {"hashes", Hashes(8000)},
      {"zero then hashes", u"0" + Hashes(8000)},
      {"grouped hashes", u"#,##" + Hashes(8000)},
      {"grouping comma in the middle, padding", u"$" + Hashes(4000) + u"," + Hashes(4000) + u".00_)"},
      {"decimals of hashes", u"0." + Hashes(8000)},
      {"grouped decimals, percent", u"#,##0." + Hashes(8000) + u"%"},
      {"spaces between hash runs", Times(u"### ", 2000) + u"0"},
      {"fraction of hashes", Hashes(4000) + u" ?/" + Hashes(4000)},
      {"fraction with a fixed denominator", Hashes(8000) + u" #/16"},
      {"fraction then literal hashes", u"# ?/?" + Times(u" #", 4000)},
      {"quoted letters then hashes", u"\"USD \"" + Hashes(8000) + u"0"},
      {"escapes around hashes", u"\\[" + Hashes(8000) + u"0\\]"},
      {"colour then hashes", u"[Red]" + Hashes(7800) + u"0.00"},
      {"currency tag then hashes", u"[$\u20AC-407] " + Hashes(8000) + u"0.00"},
      {"locale tag then hashes", u"[$-409]" + Hashes(8000) + u"0.00"},
      {"scaling commas", u"0" + UString(8000, u',')},
      {"empty quotes between hashes", Times(u"#\"\"", 4000)},
      {"brackets then zero", Times(u"[x]", 2700) + u"0"},
      // The walk these are compared with asks its date hook from each
      // bracket to the letter at the end: a few hundred keep it quick.
      {"brackets only", Times(u"[x]", 2700)},
      {"brackets then a letter", Times(u"[x]", 500) + u"A"},
      {"brackets then a quoted date letter", Times(u"[x]", 500) + u"\"d\""},
      {"General after brackets", Times(u"[x]", 500) + u"General"},
      {"text slot after brackets", Times(u"[x]", 2700) + u"@"},
      {"percent signs", u"0" + UString(8000, u'%')},
      {"surrogate fill", u"*\U0001F600" + Hashes(8000) + u"0"},
      // Long literals, which a plan over a kept section reads where they
      // lie when they lie there verbatim, and copies otherwise.
      {"long quoted text then a number", u"\"" + UString(8000, u'q') + u"\"0.00"},
      {"long quoted texts between text slots", Times(u"\"abcdefghij\"@", 700) + u"0"},
      {"long escaped text", Times(u"\\a\\b\\c\\d", 2000) + u"0"},
      {"quoted text met first in escapes", u"\\q\\q\\q\\q\\q\\q\\q\\q\"qqqqqqqq\"@\"qqqqqqqq\"0"},
      {"quoted texts around padding", Times(u"\"abcdefghij\"_)\"klmnopqrstu\"", 300) + u"0"},
      // Rows of padding marks, which a plan holds as one range each, around
      // and inside number parts of every kind.
      {"a row of padding marks after a number", u"0.00" + Times(u"_)", 4000) + u"\"x\""},
      {"a row of padding marks before a number", Times(u"_(", 4000) + u"0.00"},
      {"padding marks of surrogate characters", u"0" + Times(u"_\U0001F600", 2000)},
      {"padding marks and literals in turn", Times(u"_)a", 2500) + u"0"},
      {"a fill among padding marks", u"0.00*x" + Times(u"_)", 4000)},
      {"a last padding mark without its character", u"0.00_)_"},
      {"a fraction then padding marks", u"# ?/?" + Times(u"_)", 4000) + u"\"x\""},
      {"a fixed denominator then padding marks", u"# ?/8" + Times(u"_)", 4000)},
      {"a fixed denominator after padding", u"?/_)_)16"},
      {"fractions in the trailing literals", u"# ?/? ?/? ?/?" + Times(u"_)", 100)},
      {"an exponent then padding marks", u"0.0E+00" + Times(u"_-", 4000)},
  };
}

TEST(SectionPlan, LongSectionsRenderAsTheWalkAtTheCostOfTheirText) {
  PinnedSettings pinned("de_DE");
  TTaggedLocaleCache locales;
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr, &locales);
  const FormatSettings& machine = TDazaDudFormatSettings::Current().Format();
  const double values[] = {0, 1, -1, 7, 1234.5, -0.02, 5.75, -12.5, 0.125, 1e300, -1e-300, 123456789.987, 0.5};
  for (const LongSection& c : LongSections()) {
    SCOPED_TRACE(c.name);
    const UString upper = UpperCase(c.section);
    // A plan that copies its literals, and one that reads them in the
    // section, which stays in place here.
    const std::unique_ptr<TNumberSectionPlan> plans[] = {TNumberSectionPlan::Build(hooks, c.section, upper, machine),
                                                         TNumberSectionPlan::Build(hooks, c.section, upper, machine,
                                                                                   true)};
    for (const double x : values) {
      for (const bool impliedSign : {false, true}) {
        SCOPED_TRACE(x);
        TUIColor colour;
        bool hasDate = false, hasTime = false;
        TAdaptativeFormats walked;
        const UString walk = TDzdNumberRenderer::FormatNumber(hooks, impliedSign, c.section, upper, x, false, colour,
                                                              hasDate, hasTime, walked);
        for (const auto& plan : plans) {
          SCOPED_TRACE(&plan == &plans[0] ? "copied" : "kept");
          ASSERT_TRUE(plan);
          UString text;
          TAdaptativeFormats adaptive;
          int64_t steps = -1;
          ASSERT_TRUE(plan->Render(impliedSign, x, text, adaptive, &steps));
          EXPECT_EQ(text, walk);
          EXPECT_EQ(adaptive.FillPosition, walked.FillPosition);
          EXPECT_EQ(adaptive.Separators, walked.Separators);
          EXPECT_EQ(plan->Colour(), colour);
          // The steps of a value: at most two per character written (a
          // lone "#" between literals is looked at).
          EXPECT_GE(steps, 0);
          EXPECT_LE(steps, 2 * static_cast<int64_t>(text.size()) + 40);
        }
      }
    }
  }
}

// Sections whose date hooks find a token, and system date tags, keep the
// walk; letters that are no token (quoted, escaped, "E", "General") do not.
TEST(SectionPlan, OnlySectionsWithoutDateTokensArePrepared) {
  PinnedSettings pinned("en_US");
  TTaggedLocaleCache locales;
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr, &locales);
  const FormatSettings& machine = TDazaDudFormatSettings::Current().Format();
  struct Case {
    UString section;
    bool prepared;
  };
  const Case cases[] = {
      {u"0.00 h", false},
      {u"[h]:mm", false},
      {u"[ss] 0", false},
      {u"# ?/? d", false},
      {u"mm:ss.00", false},
      {u"0 AM/PM", false},
      {u"[$-F800]#,##0", false},
      {u"[$-f400]0", false},
      {u"#,##0.00 \"USD\"", true},
      {u"0 \\d\\a\\y\\s", true},
      {u"0.0E+00", true},
      {u"[Red]General", true},
      {u"[$-409]#,##0.00", true},
      {u"0 _d *s", true},
      {u"\u017F0", false},  // the long s upper-cases to "S", a seconds token
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.section));
    EXPECT_EQ(TNumberSectionPlan::Build(hooks, c.section, UpperCase(c.section), machine) != nullptr, c.prepared);
  }
}

// Preparing a section walks it once: the date hook is asked only where a
// date run could find a token, not at each of thousands of brackets (the
// walk's first pass, before it knows no placeholder lies ahead, asks once
// more).
TEST(SectionPlan, PreparingAsksTheDateHookWhereATokenCouldStart) {
  PinnedSettings pinned("en_US");
  TTaggedLocaleCache locales;
  TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr, &locales);
  const auto dateRun = hooks.DateRun;
  int calls = 0;
  hooks.DateRun = [&](TNumberRenderContext& ctx, int& position) {
    ++calls;
    return dateRun(ctx, position);
  };
  const FormatSettings& machine = TDazaDudFormatSettings::Current().Format();
  struct Case {
    UString section;
    int maxCalls;
  };
  const Case cases[] = {
      {Times(u"[x]", 2700) + u"A", 3},
      {Times(u"[x]", 2700) + u"\"d\" 0", 3},
      // (A block inside a run does not end it: the run from the first "b"
      // reads to the end, the "S" quoted.)
      {Times(u"[x]b", 2000) + u"\"S\"", 3},
      {Times(u"[x]\"a\"", 1000), 1000},  // each quote could hide a token
  };
  for (const Case& c : cases) {
    calls = 0;
    EXPECT_TRUE(TNumberSectionPlan::Build(hooks, c.section, UpperCase(c.section), machine));
    EXPECT_LE(calls, c.maxCalls);
  }
}

// Through the renderer of an export: the prepared road gives the walk's
// text and colour for every kind of section of one long format.
TEST(SectionPlan, FormatterGivesTheWalksTextAndColour) {
  PinnedSettings pinned("en_US");
  const UString format = u"[Green][>=100]" + Hashes(3000) + u"0.00;[Color10][<0]\\-" + Hashes(3000) +
                         u"0.0E+00;[Blue]# ?/" + Hashes(1000) + u";\"t:\"@";
  TNumberFormatWorkbookInfo workbook;
  for (int i = 0; i < 56; ++i) workbook.Palette[static_cast<size_t>(i)] = 0xFF102030u + static_cast<uint32_t>(i);
  TDzdNumberFormatter formatter(&workbook, nullptr, 0);
  for (const double x : {150.0, -2.5, 0.0, 12.25, 1e20, -1e-20}) {
    SCOPED_TRACE(x);
    TUIColor prepared, walked;
    bool hasDate = false, hasTime = false;
    TAdaptativeFormats preparedAdaptive, walkedAdaptive;
    const UString text =
        formatter.FormatValue(TCellValue(x), format, prepared, hasDate, hasTime, preparedAdaptive).Value();
    const UString walk = TDzdNumberFormat::FormatValue(TCellValue(x), format, walked, &workbook, hasDate, hasTime,
                                                       walkedAdaptive)
                             .Value();
    EXPECT_EQ(text, walk);
    EXPECT_EQ(prepared, walked);
    EXPECT_FALSE(walked.IsEmpty());
    EXPECT_EQ(formatter.FormatPlain(TCellValue(x), format), walk);
  }
}

}  // namespace
}  // namespace kestrow
