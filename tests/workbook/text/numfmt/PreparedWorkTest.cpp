// What one export's renderer does once and what it does per cell: a locale
// tag builds its locale's record once, a date run is read once per section
// (however many tags and literals it holds), and a format is parsed once
// however many other formats the export meets. The renderings stay those
// of the walk, which reads everything for every value.
#include "workbook/text/numfmt/DzdNumberFormat.h"

#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrow {
namespace {

UString Repeat(UStringView piece, size_t count) {
  UString out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out.append(piece);
  return out;
}

// The values a cell may hold: dates and times of both systems, negative
// ones (which the 1904 system shows with a minus), values with second
// fractions, and a few that are no dates at all.
std::vector<TCellValue> Values() {
  std::vector<TCellValue> values;
  for (double x : {0.0, 0.25, 1.5, 45322.75, 45322.999994, 45322.0000001, 36526.5, -1.25, -45000.5, 2958465.5, 2958466.0,
                   1e300, 61.5, 0.99999999})
    values.emplace_back(x);
  values.push_back(TCellValue::FromDateTime(45292.5));
  values.push_back(TCellValue(u"text"));
  return values;
}

struct TTaggedForm {
  const char* what;
  UString format;
  int64_t locales;  // the locale records the format may build, at most
};

std::vector<TTaggedForm> TaggedForms() {
  return {
      {"1,150 tags before a day", Repeat(u"[$-409]", 1150) + u"d", 1},
      {"two ids in turn", Repeat(u"[$-409][$-40C]", 300) + u"dddd mmmm", 2},
      {"tags before a number", Repeat(u"[$-407]", 600) + u"#,##0.00", 1},
      {"currency tags", Repeat(u"[$€-407]", 120) + u"d mmm", 1},
      {"tags between tokens", Repeat(Repeat(u"[$-407]", 20) + u"d" + Repeat(u"[$-40C]", 20) + u"mmmm ", 6), 2},
      {"tags in an elapsed time", u"[h]" + Repeat(u"[$-409]", 300) + u":mm:ss.00", 1},
      {"hours bracket, then tags", u"[hh]:" + Repeat(u"[$-411]", 100) + u"mm AM/PM", 1},
      {"tags in every section", Repeat(u"[$-419]", 50) + u"mmmm;" + Repeat(u"[$-412]", 50) + u"dddd;" +
                                    Repeat(u"[$-41E]", 50) + u"yyyy;@" + Repeat(u"[$-409]", 50),
       4},
      {"month letters and designators", Repeat(u"[$-804]", 80) + u"mmmmm h AM/PM", 1},
      {"unknown and long ids", Repeat(u"[$-9999][$-1010409][$-xyz]", 100) + u"d-mmm", 2},
  };
}

// Each tagged form gives the walk's text for every value on two machines
// and in both date systems, builds each tagged locale's record once, and
// reads its date runs once: rendering the values again reads nothing more.
TEST(PreparedWork, LocaleTagsAreReadOncePerSection) {
  const std::vector<TCellValue> values = Values();
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedSettings pinned(locale);
    for (const bool dates1904 : {false, true}) {
      for (const TTaggedForm& form : TaggedForms()) {
        SCOPED_TRACE(std::string(locale) + (dates1904 ? " 1904 " : " ") + form.what);
        TNumberFormatWorkbookInfo workbook;
        workbook.Dates1904 = dates1904;
        TDzdNumberFormatter formatter(&workbook);
        std::vector<UString> first;
        for (const TCellValue& value : values) {
          TUIColor colour;
          bool hasDate = false, hasTime = false;
          TAdaptativeFormats adaptive;
          first.push_back(formatter.FormatValue(value, form.format, colour, hasDate, hasTime, adaptive).Value());
          TUIColor walkColour;
          bool walkDate = false, walkTime = false;
          TAdaptativeFormats walkAdaptive;
          const UString walk =
              TDzdNumberFormat::FormatValue(value, form.format, walkColour, &workbook, walkDate, walkTime, walkAdaptive)
                  .Value();
          EXPECT_EQ(ToUtf8(first.back()), ToUtf8(walk)) << ToUtf8(value.ToSimpleString());
          EXPECT_EQ(hasDate, walkDate);
          EXPECT_EQ(hasTime, walkTime);
        }
        const int64_t runs = formatter.DateRunsRead();
        const int64_t built = formatter.LocalesBuilt();
        EXPECT_LE(built, form.locales);
        // A few runs per section, not one per tag.
        EXPECT_LE(runs, 16);
        for (int round = 0; round < 20; ++round) {
          for (size_t i = 0; i < values.size(); ++i) {
            UString text;
            formatter.FormatPlain(values[i], form.format, text);
            ASSERT_EQ(ToUtf8(text), ToUtf8(first[i]));
          }
        }
        EXPECT_EQ(formatter.DateRunsRead(), runs);
        EXPECT_EQ(formatter.LocalesBuilt(), built);
      }
    }
  }
}

// A section of more short runs than its memo keeps: the runs beyond its
// room are read for each value, each costing about what it writes, and the
// text stays the walk's.
TEST(PreparedWork, RunsBeyondASectionsRoomStayTheWalks) {
  PinnedSettings pinned("en_US");
  for (const UString& format : {Repeat(u"d[x]", 2000), Repeat(u"[$-40C]mmm[x]", 700), Repeat(u"h:mm AM/PM[x]", 600)}) {
    TDzdNumberFormatter formatter;
    for (double x : {45322.75, 1.5, 45000.25}) {
      UString text;
      formatter.FormatPlain(TCellValue(x), format, text);
      const UString walk = TDzdNumberFormat::FormatValue(TCellValue(x), format, nullptr);
      ASSERT_TRUE(text == walk) << ToUtf8(format.substr(0, 20)) << " " << x;
    }
    const int64_t before = formatter.DateRunsRead();
    UString text;
    formatter.FormatPlain(TCellValue(2.25), format, text);
    EXPECT_LE(formatter.DateRunsRead() - before, 2000);
    EXPECT_LE(formatter.LocalesBuilt(), 1);
  }
}

// A renderer that meets more formats than any cache of a fixed size would
// hold parses each once: cycling through 5,000 of them three times parses
// 5,000, and a prepared format stays where it is for the renderer's life.
TEST(PreparedWork, EachFormatIsParsedOnceHoweverManyThereAre) {
  PinnedSettings pinned("en_US");
  TDzdNumberFormatter formatter;
  std::vector<UString> formats;
  for (int k = 0; k < 5000; ++k)
    formats.push_back(u"#,##0.00_);(#,##0.00);0.00;\"" + FromUtf8(std::to_string(k)) + u" \"@");
  std::vector<TDzdNumberFormatter::TPreparedFormat*> prepared;
  for (const UString& format : formats) prepared.push_back(&formatter.Prepare(format));
  for (int round = 0; round < 3; ++round) {
    for (size_t k = 0; k < formats.size(); ++k) {
      UString text;
      formatter.FormatPlain(TCellValue(-1234.5), formats[k], text);
      ASSERT_EQ(text, u"(1,234.50)");
      ASSERT_EQ(&formatter.Prepare(formats[k]), prepared[k]);
      formatter.FormatPlain(TCellValue(u"x"), *prepared[k], text);
      ASSERT_EQ(text, FromUtf8(std::to_string(k)) + u" x");
    }
  }
  EXPECT_EQ(formatter.FormatsParsed(), 5000);
  EXPECT_EQ(formatter.FormatCount(), 5000u);
}

// The renderers of one export's threads share one shelf: each format is
// parsed once for all of them, and each renders what a renderer of its own
// renders, walks included (which keep their notes in a copy of their own).
TEST(PreparedWork, ThreadsShareTheParsedFormats) {
  std::vector<UString> formats;
  for (int k = 0; k < 400; ++k) {
    const UString n = FromUtf8(std::to_string(k));
    formats.push_back(u"#,##0.00_);(#,##0.00);0.00;\"" + n + u" \"@");
    formats.push_back(u"0.00E+00\"" + n + u"\"");
    formats.push_back(u"# ?/" + n + u";[Red]-0.0");
    formats.push_back(Repeat(u"[$-407]", 20) + u"dddd d mmmm yyyy\"" + n + u"\"");
    formats.push_back(u"[h]:mm:ss.0\"" + n + u"\";@");
  }
  const std::vector<double> numbers = {0.0, -1234.5, 45322.75, 0.3333, 1e10, 61.04};
  TFormatShelf shelf;
  std::vector<std::vector<UString>> texts(2);
  std::vector<int64_t> parsed(2);
  auto render = [&](size_t t) {
    PinnedSettings pinned("en_US");
    TDzdNumberFormatter formatter(nullptr, &shelf);
    for (int round = 0; round < 2; ++round)
      for (const UString& format : formats)
        for (double x : numbers) {
          UString text;
          formatter.FormatPlain(TCellValue(x), format, text);
          if (round == 1) texts[t].push_back(text);
        }
    parsed[t] = formatter.FormatsParsed();
  };
  std::thread other(render, 1);
  render(0);
  other.join();
  EXPECT_EQ(parsed[0] + parsed[1], static_cast<int64_t>(formats.size()));
  PinnedSettings pinned("en_US");
  TDzdNumberFormatter alone;
  size_t i = 0;
  for (const UString& format : formats)
    for (double x : numbers) {
      const UString expected = alone.FormatPlain(TCellValue(x), format);
      ASSERT_EQ(ToUtf8(texts[0][i]), ToUtf8(expected)) << ToUtf8(format);
      ASSERT_EQ(ToUtf8(texts[1][i]), ToUtf8(expected)) << ToUtf8(format);
      ++i;
    }
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// Sections with date or time tokens after a long row of brackets that
// write nothing, of literals or of tags: the walk passes a row of brackets
// at once and keeps where it ends, so a value costs a few passes, not one
// per bracket, and writes what the walk that asks every bracket writes.
TEST(PreparedWork, RowsOfBracketsArePassedAtOnce) {
  PinnedSettings pinned("en_US");
  struct Form {
    const char* what;
    UString section;
    int64_t passes;  // per value once the row is known, at most
  };
  const std::vector<Form> forms = {
      {"brackets then a time", Repeat(u"[x]", 2700) + u"h:mm", 4},
      {"brackets then a date, in any case", Repeat(u"[X][]", 1300) + u"dd/mm/yyyy", 4},
      {"brackets between tokens", u"h" + Repeat(u"[x]", 2000) + u":mm" + Repeat(u"[ab]", 1000) + u"s", 8},
      {"brackets then a number", Repeat(u"[x]", 2000) + u"#,##0.00", 4},
      {"brackets around an elapsed time", Repeat(u"[x]", 1000) + u"[h]" + Repeat(u"[q]", 1000) + u":mm", 8},
      {"brackets, a tag, brackets", Repeat(u"[x]", 1000) + u"[$-40C]" + Repeat(u"[y]", 1000) + u"mmmm", 8},
      {"brackets then a literal then a day", Repeat(u"[x]", 1000) + u"q" + Repeat(u"[x]", 1000) + u"d", 8},
      {"brackets then second fractions", u"ss" + Repeat(u"[x]", 1000) + u".00", 8},
      {"an unclosed bracket at the end", Repeat(u"[x]", 1000) + u"d[", 8},
      {"brackets and empty quotes", Repeat(u"[x]\"\"", 1600) + u"d", 4},
      // A pass takes one literal: two empty quotes after a bracket are two passes.
      {"brackets and two empty quotes", Repeat(u"[x]\"\"\"\"", 100) + u"yy", 210},
      {"brackets and quotes that write", Repeat(u"[x]\"q\"", 100) + u"d", 110},
  };
  TDateRunMemo runs;
  TTaggedLocaleCache locales;
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr, &locales, &runs);
  TNumberFormatHooks asking = hooks;
  asking.PlainBracketsInert = false;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    const UString upper = [&] {
      UString u = form.section;
      for (char16_t& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      return u;
    }();
    TFormatSections::TRendererNotes notes;
    for (double x : {45322.75, 0.0, 1.5, 45000.25, -3.5, 1234.5678, 2958466.0}) {
      auto render = [&](const TNumberFormatHooks& h, TFormatSections::TRendererNotes* n) {
        TUIColor colour;
        bool hasDate = false, hasTime = false;
        TAdaptativeFormats adaptive;
        UString text =
            TDzdNumberRenderer::FormatNumber(h, false, form.section, upper, x, false, colour, hasDate, hasTime, adaptive, n);
        return ToUtf8(text) + (hasDate ? " date" : "") + (hasTime ? " time" : "");
      };
      const std::string expected = render(asking, nullptr);
      render(hooks, &notes);
      const int64_t before = notes.Passes;
      EXPECT_EQ(render(hooks, &notes), expected) << x;
      EXPECT_LE(notes.Passes - before, form.passes) << x;
      EXPECT_EQ(render(hooks, nullptr), expected) << x;
    }
  }
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// Formats whose number sections take prepared plans of every kind (plain
// amounts, fractions, exponents, padding and fills, General, "@", colours
// and tags), each made distinct by a literal: count of them, and the
// number sections they hold (each distinct), by text.
struct TPlannedForms {
  std::vector<UString> Formats;
  size_t NumberSections = 0;
};

TPlannedForms PlannedForms(int count) {
  TPlannedForms forms;
  for (int k = 0; k < count; ++k) {
    const UString n = FromUtf8(std::to_string(k));
    forms.Formats.push_back(u"#,##0.00\"" + n + u"\"_);[Red](#,##0.00\"" + n + u"\");0\"" + n + u"\";@\" " + n + u"\"");
    forms.Formats.push_back(u"# ?\?/??\"" + n + u"\";-# ?/8\"" + n + u"\"");
    forms.Formats.push_back(u"[$€-407]0.00E+00\"" + n + u"\"*x;General\"" + n + u"\"");
    forms.Formats.push_back(u"[Color12][$-411]0.0%\"" + n + u"\";@\"" + n + u"\"");
    forms.NumberSections += 3 + 2 + 2 + 1;
  }
  return forms;
}

const std::vector<double> kPlannedNumbers = {0.0, -1234.5, 45322.75, 0.3333, 1e10, 61.04, -0.007, 1e-300, 7.5};

// The renderers of an export's threads share one shelf and one machine
// record: each section's plan is made once for all of them, however many
// threads render through it, and every thread renders what a renderer of
// its own renders. Plans are read by all threads at once (fractions,
// General and padded sections included), so they must change nothing
// while they render.
TEST(PreparedWork, ThreadsShareThePlans) {
  const TPlannedForms forms = PlannedForms(150);
  const TDazaDudFormatSettings machine(FormatSettings::FromLocale("en_US"), u"en_US");
  // Slots planned from their first number, and slots walked first: then a
  // thread may walk a slot while another plans it.
  for (const int walks : {0, TFormatShelf::kWalksBeforePlans}) {
    for (const unsigned threads : {1u, 2u, 8u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << walks << " walks");
      TFormatShelf shelf(walks);
      std::vector<std::vector<UString>> texts(threads);
      std::vector<int64_t> parsed(threads);
      auto render = [&](unsigned t) {
        TDazaDudFormatSettings::SetThreadOverride(&machine);
        TDzdNumberFormatter formatter(nullptr, &shelf);
        // Each thread starts at its own place, so threads meet the formats
        // in different orders and at the same time.
        const size_t count = forms.Formats.size();
        for (size_t i = 0; i < count; ++i) {
          const UString& format = forms.Formats[(i + t * count / threads) % count];
          for (double x : kPlannedNumbers) texts[t].push_back(formatter.FormatPlain(TCellValue(x), format));
          texts[t].push_back(formatter.FormatPlain(TCellValue(u"t"), format));
        }
        parsed[t] = formatter.FormatsParsed();
        TDazaDudFormatSettings::SetThreadOverride(nullptr);
      };
      std::vector<std::thread> others;
      for (unsigned t = 1; t < threads; ++t) others.emplace_back(render, t);
      render(0);
      for (std::thread& other : others) other.join();
      int64_t parsedAll = 0;
      for (int64_t p : parsed) parsedAll += p;
      EXPECT_EQ(parsedAll, static_cast<int64_t>(forms.Formats.size()));
      EXPECT_EQ(shelf.Count(), forms.Formats.size());
      if (walks == 0) {
        EXPECT_EQ(shelf.PlansBuilt(), static_cast<int64_t>(forms.NumberSections));
      } else {
        EXPECT_LE(shelf.PlansBuilt(), static_cast<int64_t>(forms.NumberSections));
      }
      TDazaDudFormatSettings::SetThreadOverride(&machine);
      TDzdNumberFormatter alone;
      const size_t count = forms.Formats.size();
      for (unsigned t = 0; t < threads; ++t) {
        size_t i = 0;
        for (size_t j = 0; j < count; ++j) {
          const UString& format = forms.Formats[(j + t * count / threads) % count];
          for (double x : kPlannedNumbers)
            ASSERT_EQ(ToUtf8(texts[t][i++]), ToUtf8(alone.FormatPlain(TCellValue(x), format))) << ToUtf8(format);
          ASSERT_EQ(ToUtf8(texts[t][i++]), ToUtf8(alone.FormatPlain(TCellValue(u"t"), format))) << ToUtf8(format);
        }
      }
      TDazaDudFormatSettings::SetThreadOverride(nullptr);
    }
  }
}

// A shelf's plans are made for one machine record: a renderer that renders
// with another (a thread whose settings are pinned elsewhere) walks its
// sections and writes its own separators, never those of the plans.
TEST(PreparedWork, PlansServeOnlyTheirMachineRecord) {
  const TPlannedForms forms = PlannedForms(20);
  TFormatShelf shelf(0);
  std::vector<std::vector<UString>> texts(2);
  const std::vector<const char*> locales = {"en_US", "de_DE"};
  auto render = [&](size_t t) {
    PinnedSettings pinned(locales[t]);
    TDzdNumberFormatter formatter(nullptr, &shelf);
    for (const UString& format : forms.Formats)
      for (double x : kPlannedNumbers) texts[t].push_back(formatter.FormatPlain(TCellValue(x), format));
  };
  // One after the other, so the plans are surely those of the first.
  render(0);
  std::thread(render, 1).join();
  EXPECT_EQ(shelf.PlansBuilt(), static_cast<int64_t>(forms.NumberSections));
  for (size_t t = 0; t < 2; ++t) {
    PinnedSettings pinned(locales[t]);
    TDzdNumberFormatter alone;
    size_t i = 0;
    for (const UString& format : forms.Formats)
      for (double x : kPlannedNumbers)
        ASSERT_EQ(ToUtf8(texts[t][i++]), ToUtf8(alone.FormatPlain(TCellValue(x), format)))
            << locales[t] << " " << ToUtf8(format);
  }
  // "#,##0.00\"0\"_)" and its negative section, for -1234.5 in German.
  EXPECT_EQ(ToUtf8(texts[1][1]), "(1.234,500)");
}

// Planning a slot costs a few walks: a slot is walked for its first numbers,
// planned once more come, and each slot counts its own. Every number gets
// the walk's text either way.
TEST(PreparedWork, ASlotIsWalkedForItsFirstNumbersThenPlanned) {
  PinnedSettings pinned("en_US");
  struct Form {
    const char* what;
    UString format;
  };
  const std::vector<Form> forms = {
      {"plain amounts", u"#,##0.00_);[Red](#,##0.00)"},
      {"amounts after empty quotes", u"[k]" + Repeat(u"\"\"", 100) + u"#,##0.00;(#,##0.00)"},
      {"plain dates", u"d mmm yyyy h:mm;d mmm yyyy"},
      {"tagged dates after empty quotes", u"[$-409][k]" + Repeat(u"\"\"", 100) + u"d mmm yyyy h:mm;mmmm d"},
      {"fractions", u"# ?/8;-# ?\?/??"},
  };
  const int walks = TFormatShelf::kWalksBeforePlans;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    TFormatShelf shelf;
    TDzdNumberFormatter formatter(nullptr, &shelf);
    for (const double x : {45322.75, -45322.75}) {
      SCOPED_TRACE(x);
      const int64_t before = shelf.PlansBuilt();
      const std::string walk = ToUtf8(TDzdNumberFormat::FormatValue(TCellValue(x), form.format, nullptr));
      for (int n = 0; n < walks; ++n) {
        EXPECT_EQ(ToUtf8(formatter.FormatPlain(TCellValue(x), form.format)), walk);
        EXPECT_EQ(formatter.LastDateSteps(), -1);
      }
      EXPECT_EQ(shelf.PlansBuilt(), before);
      EXPECT_EQ(ToUtf8(formatter.FormatPlain(TCellValue(x), form.format)), walk);
      EXPECT_EQ(shelf.PlansBuilt(), before + 1);
      EXPECT_EQ(ToUtf8(formatter.FormatPlain(TCellValue(x), form.format)), walk);
    }
  }
}

}  // namespace
}  // namespace kestrow
