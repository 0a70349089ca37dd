/*
 * Tests that split number format text into at most four sections and read each one. They check
 * each section's text and where that text lives in memory, condition positions, per-slot flags and
 * which sections may hold dates. They also cover how bracketed conditions evaluate, which section
 * a value selects, and that a cache returns one parsed object per format text. Every test builds
 * TFormatSections from a literal and compares the result against a table of expected outcomes.
 */
#include "workbook/text/numfmt/FormatSections.h"

#include "RenderTestUtil.h"
#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace kestrow {
namespace {

// Expected parse of one format: section count, then for slots 0 to 3 the text, the condition
// position and the Flag value.
struct Layout {
  const char16_t* format;
  int count;
  std::array<const char16_t*, 4> texts;
  // Index in the whole format just past the "[" of the section's condition, or 0 if it has none.
  // For "[>=100]0.0;[<0]-0.0;0", "[>=100]0.0;" takes indices 0 to 10, so the second "[" sits at 11
  // and slot 1 expects 12.
  std::array<int, 4> condPos;
  std::array<bool, 4> flags;
};

// Backslash, "_" and "*" each take the next character, so a ";" right after one of them splits
// nothing. Text past the fourth section is dropped. A lone "@" goes to slot 3 and makes the count
// 4.
TEST(FormatSections, Parsing) {
  const Layout cases[] = {
      {u"", 0, {u"", u"", u"", u""}, {0, 0, 0, 0}, {false, false, false, false}},
      {u"0;-0", 2, {u"0", u"-0", u"", u""}, {0, 0, 0, 0}, {true, true, false, false}},
      {u"[>=100]0.0;[<0]-0.0;0", 3, {u"[>=100]0.0", u"[<0]-0.0", u"0", u""}, {1, 12, 0, 0}, {true, true, true, false}},
      {u"[Red]0.00;[Blue]-0.00", 2, {u"[Red]0.00", u"[Blue]-0.00", u"", u""}, {0, 0, 0, 0}, {true, true, false, false}},
      {u"0\\;0", 1, {u"0\\;0", u"", u"", u""}, {0, 0, 0, 0}, {true, false, false, false}},
      {u"0_;0", 1, {u"0_;0", u"", u"", u""}, {0, 0, 0, 0}, {true, false, false, false}},
      {u"0*;0", 1, {u"0*;0", u"", u"", u""}, {0, 0, 0, 0}, {true, false, false, false}},
      {u"0\";\"0;x", 2, {u"0\";\"0", u"x", u"", u""}, {0, 0, 0, 0}, {true, true, false, false}},
      // Quotes hide brackets and semicolons; an unclosed one takes the rest.
      {u"\"[;\"0;\"\"1", 2, {u"\"[;\"0", u"\"\"1", u"", u""}, {0, 0, 0, 0}, {true, true, false, false}},
      {u"0\"a;b", 1, {u"0\"a;b", u"", u"", u""}, {0, 0, 0, 0}, {true, false, false, false}},
      {u"a;b;c;d;e", 4, {u"a", u"b", u"c", u"d"}, {0, 0, 0, 0}, {true, true, true, false}},
      {u"0;", 2, {u"0", u"", u"", u""}, {0, 0, 0, 0}, {true, true, false, false}},
      {u"General;@", 4, {u"General", u"", u"", u"@"}, {0, 0, 0, 0}, {true, false, false, true}},
      {u"0.00;@", 4, {u"0.00", u"", u"", u"@"}, {0, 0, 0, 0}, {true, false, false, true}},
      {u"@", 4, {u"", u"", u"", u"@"}, {0, 0, 0, 0}, {false, false, false, true}},
      {u"0;-0;0;@", 4, {u"0", u"-0", u"0", u"@"}, {0, 0, 0, 0}, {true, true, true, false}},
      {u"[<5]\"@\"0", 4, {u"", u"", u"", u"[<5]\"@\"0"}, {0, 0, 0, 1}, {false, false, false, true}},
      // A "[" without "]" takes the rest, semicolons included.
      {u"0[Red;0", 1, {u"0[Red;0", u"", u"", u""}, {0, 0, 0, 0}, {true, false, false, false}},
      // A later condition in the same section replaces an earlier one.
      {u"[>1][<9]0", 1, {u"[>1][<9]0", u"", u"", u""}, {5, 0, 0, 0}, {true, false, false, false}},
  };
  // Each layout as parsed from a text of its own, from a text kept in
  // place by the caller, and as copies of both whose originals are gone:
  // every section is a view of the text its sections hold or of the kept
  // one, never of a text that has gone.
  auto check = [](const TFormatSections& s, const Layout& c, UStringView text) {
    EXPECT_EQ(s.Format(), UStringView(c.format));
    EXPECT_EQ(s.Count(), c.count);
    for (int k = 0; k < 4; ++k) {
      const UStringView section = s.Section(k).Text;
      EXPECT_EQ(section, c.texts[static_cast<size_t>(k)]) << k;
      if (!section.empty()) {
        // Both bounds together prove the view points into the text given, not into a temporary
        // that has been freed.
        EXPECT_GE(section.data(), text.data()) << k;
        EXPECT_LE(section.data() + section.size(), text.data() + text.size()) << k;
      }
      EXPECT_EQ(s.Section(k).CondPos, c.condPos[static_cast<size_t>(k)]) << k;
      EXPECT_EQ(s.Flag(k), c.flags[static_cast<size_t>(k)]) << k;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.format));
    // Four ways to build the same layout: owning, viewing the caller's text, and a copy of each.
    const TFormatSections owned{UString(c.format)};
    check(owned, c, owned.Format());
    const UString kept(c.format);
    // With TKeptInPlace the sections view kept itself, so bounds are checked against kept.
    const TFormatSections borrowing(kept, TFormatSections::TKeptInPlace{});
    check(borrowing, c, kept);
    auto original = std::make_unique<TFormatSections>(UString(c.format));
    const TFormatSections copied(*original);
    // Destroying the original before the check means the copy's views must point into its own
    // text.
    original.reset();
    check(copied, c, copied.Format());
    // A copy of a borrowing object still views kept, which outlives it here.
    const TFormatSections copiedKept(borrowing);
    check(copiedKept, c, kept);
  }
}

// Whether a section may hold a date run: a letter that starts a date or
// time token in any case, or a bracket, wherever it lies; beyond ASCII as
// the section upper-cases (the long s upper-cases to "S").
TEST(FormatSections, MayHoldDates) {
  struct Case {
    const char16_t* format;
    std::array<bool, 4> dates;
  };
  const Case cases[] = {
      {u"#,##0.00;(0.00);0", {false, false, false, false}},
      {u"0.00 \"q\";d;[Red]0;@", {false, true, true, false}},
      {u"\"\"\"\"yy", {true, false, false, false}},
      {u"0 a;0 \"h\";0 x", {true, true, false, false}},
      {u"0 \u017F;0 \u00E9;\u00E9 m", {true, false, true, false}},
      {u"x\"d", {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.format));
    const TFormatSections sections{UString(c.format)};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sections.MayHoldDates(k), c.dates[static_cast<size_t>(k)]) << k;
  }
}

// EvalCondition reads from just after "[" and returns whether the bracket holds a comparison.
// "[=1,5]" is rejected but "[=1,500]" reads 1500. "[>50%]" compares against 0.5, so 0.6 holds and
// 0.5 does not.
TEST(FormatSections, EvalCondition) {
  struct Case {
    const char16_t* format;
    double value;
    bool isCondition, holds, impliedTrue, impliedFalse;
  };
  const Case cases[] = {
      {u"[=1.5]0", 1.5, true, true, true, false},   {u"[=1,5]0", 1.5, false, false, false, false},
      {u"[=1,500]0", 1500, true, true, true, false}, {u"[>50%]0", 0.6, true, true, false, false},
      {u"[>50%]0", 0.5, true, false, false, false},  {u"[>]0", 1, false, false, false, false},
      {u"0;[<", 1, false, false, false, false},      {u"[<=0]0", -1, true, true, true, true},
      {u"[<=5]0", 9, true, false, false, true},      {u"[<>3]0", 3, true, false, false, true},
      {u"[>=-2]0", -2, true, true, false, true},     {u"[<0]0", -1, true, true, true, true},
      {u"[Red]0", 1, false, false, false, false},    {u"[$-409]0", 1, false, false, false, false},
      {u"[h]:mm", 1, false, false, false, false},    {u"[=$1]0", 1, false, false, false, false},
      {u"[<10", 1, false, false, false, false},
  };
  for (const auto& c : cases) {
    TFormatSections s{UString(c.format)};
    int p = static_cast<int>(UString(c.format).find(u'[')) + 1;
    // Outputs start as true, so the all-false rows show the method clears them when there is no
    // condition.
    bool holds = true, it = true, iff = true;
    EXPECT_EQ(s.EvalCondition(p, c.value, holds, it, iff), c.isCondition) << ToUtf8(c.format);
    EXPECT_EQ(holds, c.holds) << ToUtf8(c.format);
    EXPECT_EQ(it, c.impliedTrue) << ToUtf8(c.format);
    EXPECT_EQ(iff, c.impliedFalse) << ToUtf8(c.format);
  }
}

// Expected true only where a literal goes with "@" or replaces the text section; "@" alone or with
// number sections stays false.
TEST(FormatSections, ConvertRichToString) {
  EXPECT_FALSE(TFormatSections(u"0.00").ConvertRichToString());
  EXPECT_FALSE(TFormatSections(u"@").ConvertRichToString());
  EXPECT_FALSE(TFormatSections(u"0;0;0;@").ConvertRichToString());
  EXPECT_TRUE(TFormatSections(u"@\" kg\"").ConvertRichToString());
  EXPECT_TRUE(TFormatSections(u"0;0;0;\"n/a\"").ConvertRichToString());
}

// An empty section still gets picked: "0;;0" sends -5 to slot 1. With "[>100]0.0" and 5 nothing
// matches, so Found is false. "@" alone puts numbers in slot 0 with General set.
TEST(FormatSections, SectionChoice) {
  struct Case {
    const char16_t* format;
    double x;
    bool found;
    int slot;
    bool implied, general;
  };
  const Case cases[] = {
      {u"0", -5, true, 0, false, false},
      {u"0.00;(0.00)", -5, true, 1, true, false},
      {u"0.00;(0.00)", 0, true, 0, false, false},
      {u"0;-0;\"zero\"", 0, true, 2, false, false},
      {u"0;-0;\"zero\"", -3, true, 1, true, false},
      {u"0;;0", -5, true, 1, true, false},
      {u"[>100]0.0;0", -5, true, 1, false, false},
      {u"[>100]0.0;0", 150, true, 0, false, false},
      {u"[<0]\"neg\";0", -5, true, 0, true, false},
      {u"[<0]\"neg\";0", 5, true, 1, true, false},
      {u"[>100]0.0", 5, false, -1, false, false},
      {u"[>=100]0.0;[<0]-0.0;0", 50, true, 2, false, false},
      {u"[>=100]0.0;[<0]-0.0;0", -1, true, 1, true, false},
      {u"@", 3.5, true, 0, false, true},
      {u"0.00;@", -5, true, 0, false, false},
      {u"", 1, false, -1, false, false},
  };
  for (const auto& c : cases) {
    TFormatSections s{UString(c.format)};
    TSectionChoice choice = s.GetSection(c.x);
    SCOPED_TRACE(ToUtf8(c.format) + " " + std::to_string(c.x));
    EXPECT_EQ(choice.Found, c.found);
    // Slot and the sign flags are only checked when a section was found.
    if (!c.found) continue;
    EXPECT_EQ(choice.Slot, c.slot);
    EXPECT_EQ(choice.ImpliedSign, c.implied);
    EXPECT_EQ(choice.General, c.general);
  }
}

TEST(FormatSectionsCache, ParsesOnceAndRendersAlike) {
  PinnedSettings en("en_US");
  TFormatSectionsCache cache;
  auto a = cache.Get(u"#,##0.00;[Red](#,##0.00)");
  auto b = cache.Get(u"#,##0.00;[Red](#,##0.00)");
  // A second lookup of the same text returns the same parsed object, not a new parse.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(cache.Size(), 1u);
  const double values[] = {1234.5, -1234.5, 0};
  for (double v : values) {
    TUIColor colour;
    TAdaptativeFormats adaptive;
    bool d = false, t = false;
    // Rendering through the cached sections must match rendering straight from the format text,
    // for positive, negative and zero values.
    UString cached = TDzdNumberRenderer::FormatNumberValue(*a, v, {}, false, colour, d, t, adaptive);
    EXPECT_EQ(cached, test::Render(u"#,##0.00;[Red](#,##0.00)", v));
  }
  // A full cache starts afresh instead of growing without bound; a held
  // entry stays valid.
  for (size_t i = 0; i < TFormatSectionsCache::kMaxEntries + 10; ++i) cache.Get(u"0." + UString(i % 50 + 1, u'0') + IntToStr(static_cast<int64_t>(i)));
  EXPECT_LE(cache.Size(), TFormatSectionsCache::kMaxEntries);
  // Entry a was fetched before the cache filled and started afresh, and it still reports its two
  // sections.
  EXPECT_EQ(a->Count(), 2);
}

}  // namespace
}  // namespace kestrow
