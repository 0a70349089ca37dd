// Sections with date or time tokens and anything else around them
// (literals, quotes, escapes, fills, padding, brackets, colours, locale tags,
// elapsed times, second fractions) are prepared once by an export's
// renderer: a value then takes a few steps per piece it writes, never one
// per character of the section, and gets the walk's text, flags, colour and
// padding record.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../core/Pinned.h"
#include "workbook/text/numfmt/DzdNumberFormat.h"

namespace kestrow {
namespace {

UString Repeat(UStringView piece, size_t count) {
  UString out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out.append(piece);
  return out;
}

struct TForm {
  const char* what;
  UString format;
  // Steps a value may take through the prepared section, at most, beside
  // four per character it writes; -1: the section is left to the walk.
  int64_t steps;
};

std::vector<TForm> Forms() {
  return {
      {"padding, a bracket, a day", Repeat(u"_x", 4000) + u"[x]d", 8},
      {"escapes then a year", Repeat(u"\\q", 4000) + u"yyyy", 8},
      {"a quoted literal then a year", u"\"" + Repeat(u"q", 8000) + u"\"yyyy", 8},
      {"a fill, hashes, a date", u"*x" + Repeat(u"#", 8000) + u"dd/mm/yyyy", 8},
      {"brackets then a time", Repeat(u"[x]", 2700) + u"h:mm", 8},
      {"brackets and empty quotes then a day", Repeat(u"[x]\"\"", 1600) + u"d", 8},
      {"hashes then seconds", Repeat(u"#", 8000) + u" s", 8},
      {"zeros then hours", Repeat(u"0", 8000) + u" h", 8},
      {"locale tags then a day", Repeat(u"[$-409]", 1150) + u"d", 8},
      {"two locales in turn", Repeat(u"[$-409][$-40C]", 575) + u"dddd mmmm", 8},
      {"currency tags then a day", Repeat(u"[$USD-409]", 800) + u"d", 8},
      {"tags between tokens", Repeat(Repeat(u"[$-407]", 55) + u"d" + Repeat(u"[$-409]", 55) + u"m", 10), 48},
      {"tags in an elapsed time", u"[h]" + Repeat(u"[$-409]", 1140) + u":mm", 8},
      {"elapsed hours", Repeat(u"[h]", 85), 200},
      // The date formatter reads the run's 252 letters for each value.
      {"day names", Repeat(u"dddd", 63), 260},
      {"colour, padding, fractions, designators",
       u"[Blue]" + Repeat(u"_)", 500) + u"h:mm:ss.000 AM/PM" + Repeat(u"*-", 300), 16},
      {"month letters and a hours bracket", u"[hh]:mm" + Repeat(u"\" \"", 700) + u"mmmmm", 16},
      {"an elapsed hours bracket then padding marks", u"[h]" + Repeat(u"_)", 4000) + u"\"x\"", 8},
      {"elapsed hours, minutes and seconds then padding", u"[h]:mm:ss" + Repeat(u"_)", 4000), 8},
      {"a date then padding marks and a quote", u"d mmm yyyy" + Repeat(u"_)", 4000) + u"\"x\"", 8},
      {"runs cut by points", u"dd.mm.yyyy hh.mm", 8},
      // One run over and over, kept once by the plan: between elapsed
      // counts, with second fractions that round the value the next count
      // gets, with month letters, under two locales in turn.
      {"elapsed hours each with its minutes", Repeat(u"[h]m", 12), 8},
      {"elapsed counts whose fractions differ in turn", Repeat(u"[h] mm:ss.0 [h] mm:ss.00 [s] ss.000 ", 3), 16},
      {"a run with month letters and fractions", Repeat(u"[mm]:ss.0 mmmmm ", 6), 16},
      {"one run under two locales in turn", Repeat(u"[$-407]mmmm [$-40C]mmmm ", 6), 16},
      // Rows of one character about the length a compiled run keeps as the
      // character and its count, beside designators and other runs.
      {"rows of one character of many lengths",
       u"yyyy" + Repeat(u"\\-", 15) + u"mm" + Repeat(u"\\-", 16) + u"dd\"" + Repeat(u"=", 17) + u"\" h AM/PM" +
           Repeat(u"_)", 40) + u"ss" + Repeat(u"\\\U0001F600", 20),
       8},
      {"a row kept as a count, then rows joined across runs",
       u"yyyy\"" + Repeat(u"-", 20) + u"\"" + Repeat(u".", 18) + u"mm", 8},
      {"runs of two locales", u"[$-407]dddd \"x\" [$-40C]mmmm", 8},
      {"sections of their own",
       Repeat(u"\\-", 500) + u"yyyy;" + Repeat(u"[x]", 500) + u"[mm]:ss;" + Repeat(u"_x", 500) + u"d", 8},
      // Sections that write the value as a number or a text: the walk.
      // (A block is passed over and ends no run: the point after the day
      // ends it.)
      {"a text placeholder", Repeat(u"-", 100) + u"d.[x]@", -1},
      {"General after a day", u"d.[x]General", -1},
      {"a number after designators", u"AM/PM 0.00", -1},
      {"a system date tag", Repeat(u"_x", 100) + u"[$-F800]", -1},
  };
}

// Numbers and date-times of both systems: negative ones, second fractions
// that round into the next day, the last date and values past it.
std::vector<TCellValue> Values() {
  std::vector<TCellValue> values;
  for (double x : {45322.75, 0.25, 1.5, 45322.999994, -1.25, -45000.5, 2958465.5, 2958466.0, 1e300, 61.5, 0.0})
    values.emplace_back(x);
  values.push_back(TCellValue::FromDateTime(45292.5));
  values.push_back(TCellValue::FromDateTime(-3.75));
  return values;
}

TEST(DateWalkPlan, EachValueCostsWhatItWritesAndGetsTheWalksText) {
  const std::vector<TCellValue> values = Values();
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedSettings pinned(locale);
    for (const bool dates1904 : {false, true}) {
      for (const TForm& form : Forms()) {
        SCOPED_TRACE(std::string(locale) + (dates1904 ? " 1904 " : " ") + form.what);
        TNumberFormatWorkbookInfo workbook;
        workbook.Dates1904 = dates1904;
        // Planned from the first number on.
        TDzdNumberFormatter formatter(&workbook, nullptr, 0);
        // The first round prepares the sections; the second reads nothing
        // of them again.
        int64_t runs = 0;
        for (int round = 0; round < 2; ++round) {
          if (round == 1) runs = formatter.DateRunsRead();
          for (const TCellValue& value : values) {
            const std::string shown = ToUtf8(value.ToSimpleString());
            TUIColor colour, walkColour;
            bool hasDate = false, hasTime = false, walkDate = false, walkTime = false;
            TAdaptativeFormats adaptive, walkAdaptive;
            const UString text = formatter.FormatValue(value, form.format, colour, hasDate, hasTime, adaptive).Value();
            const UString walk = TDzdNumberFormat::FormatValue(value, form.format, walkColour, &workbook, walkDate,
                                                               walkTime, walkAdaptive)
                                     .Value();
            ASSERT_EQ(ToUtf8(text), ToUtf8(walk)) << shown;
            EXPECT_EQ(hasDate, walkDate) << shown;
            EXPECT_EQ(hasTime, walkTime) << shown;
            EXPECT_TRUE(colour == walkColour) << shown;
            EXPECT_EQ(adaptive.FillPosition, walkAdaptive.FillPosition) << shown;
            EXPECT_TRUE(adaptive.Separators == walkAdaptive.Separators) << shown;
            // The plain text drops the padding record: the steps are those
            // of the pieces and the slots.
            UString plain;
            formatter.FormatPlain(value, form.format, plain);
            ASSERT_EQ(ToUtf8(plain), ToUtf8(walk)) << shown;
            const int64_t steps = formatter.LastDateSteps();
            const bool dateValue = value.ValueType() == TCellValueType::DateTime && value.Number() < 0;
            if (form.steps < 0) {
              EXPECT_EQ(steps, -1) << shown;
            } else if (!dateValue && !(workbook.HideZeroValues && value.Number() == 0)) {
              EXPECT_GE(steps, 0) << shown;
              EXPECT_LE(steps, form.steps + 4 * static_cast<int64_t>(plain.size())) << shown;
            }
          }
        }
        // Nothing of the section is read again.
        if (form.steps >= 0) { EXPECT_EQ(formatter.DateRunsRead(), runs); }
      }
    }
  }
}

// A section whose pieces are long and whose slots write little: a value
// takes a handful of steps, however long the section.
TEST(DateWalkPlan, LongPiecesCostOneStepEach) {
  PinnedSettings pinned("en_US");
  TDzdNumberFormatter formatter(nullptr, nullptr, 0);
  for (const UString& format : {Repeat(u"[x]", 2700) + u"h:mm", Repeat(u"[$-409]", 1150) + u"d",
                                Repeat(u"_x", 4000) + u"[x]d", u"[h]" + Repeat(u"[$-409]", 1140) + u":mm"}) {
    for (double x : {45000.25, 1.5, 2958465.75}) {
      formatter.FormatPlain(TCellValue(x), format);
      EXPECT_GE(formatter.LastDateSteps(), 1);
      EXPECT_LE(formatter.LastDateSteps(), 12) << ToUtf8(format.substr(0, 12)) << " " << x;
    }
  }
}

// The plans of an export's date sections lie on its shelf, made by the
// first renderer that renders a number through them, and serve the
// renderers of all its threads at once: they keep nothing of the renderer
// that made them (its locale cache and date runs are gone once it is), and
// every thread renders what a renderer of its own renders.
TEST(DateWalkPlan, TheThreadsOfAnExportShareThePlansOfItsShelf) {
  const TDazaDudFormatSettings machine(FormatSettings::FromLocale("de_DE"), u"de_DE");
  const std::vector<TCellValue> values = Values();
  std::vector<UString> formats;
  for (const TForm& form : Forms()) formats.push_back(form.format);
  const unsigned threads = 4;
  TFormatShelf shelf(0);
  auto render = [&](unsigned t, std::vector<UString>& texts) {
    TDazaDudFormatSettings::SetThreadOverride(&machine);
    {
      TDzdNumberFormatter formatter(nullptr, &shelf);
      // Each thread starts at its own place, so threads meet the formats
      // in different orders and at the same time.
      for (size_t i = 0; i < formats.size(); ++i) {
        const UString& format = formats[(i + t * formats.size() / threads) % formats.size()];
        for (const TCellValue& value : values) texts.push_back(formatter.FormatPlain(value, format));
      }
    }
    TDazaDudFormatSettings::SetThreadOverride(nullptr);
  };
  // A renderer makes the plans and goes; then the threads render at once.
  std::vector<UString> first;
  std::thread(render, 0, std::ref(first)).join();
  const int64_t built = shelf.PlansBuilt();
  EXPECT_GT(built, 0);
  std::vector<std::vector<UString>> texts(threads);
  std::vector<std::thread> others;
  for (unsigned t = 0; t < threads; ++t) others.emplace_back(render, t, std::ref(texts[t]));
  for (std::thread& other : others) other.join();
  EXPECT_EQ(shelf.PlansBuilt(), built);
  TDazaDudFormatSettings::SetThreadOverride(&machine);
  for (unsigned t = 0; t < threads; ++t) {
    size_t i = 0;
    for (size_t j = 0; j < formats.size(); ++j) {
      const UString& format = formats[(j + t * formats.size() / threads) % formats.size()];
      for (const TCellValue& value : values) {
        TUIColor colour;
        bool hasDate = false, hasTime = false;
        TAdaptativeFormats adaptive;
        const UString walk =
            TDzdNumberFormat::FormatValue(value, format, colour, nullptr, hasDate, hasTime, adaptive).Value();
        ASSERT_EQ(ToUtf8(texts[t][i++]), ToUtf8(walk)) << ToUtf8(format.substr(0, 40));
      }
    }
  }
  TDazaDudFormatSettings::SetThreadOverride(nullptr);
}

}  // namespace
}  // namespace kestrow
