/*
 * Covers locale tags: the id-to-name table, the tag step of the section walk, quoting a tag's
 * currency into a pattern, what applying an id changes, and whole tagged date sections. Each test
 * builds a TWorkingFormatSettings over a machine's FormatSettings; a tag changes the working copy,
 * and the machine's own record stays as it was. Tagged sections are rendered through the date walk
 * against a chosen machine locale, so the output shows which parts come from the tag and which
 * from the machine.
 */
#include "workbook/text/numfmt/LocaleTags.h"

#include "workbook/text/numfmt/DzdNumberFormat.h"
#include "workbook/text/numfmt/NumberRender.h"

#include "tests/workbook/text/numfmt/DateWalk.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrow {
namespace {

// Built once on first use and shared by every test that asks for it.
const FormatSettings& Us() {
  static const FormatSettings fs = FormatSettings::FromLocale("en_US");
  return fs;
}
const FormatSettings& German() {
  static const FormatSettings fs = FormatSettings::FromLocale("de_DE");
  return fs;
}

TEST(LocaleTags, LocaleTable) {
  struct Entry {
    int32_t id;
    const char* name;
  };
  // Two ids may share a name (0x040A and 0x0C0A are both es-ES); zero, negative, above 16 bits or
  // absent ids give an empty name.
  const Entry entries[] = {
      {0x0401, "ar-SA"},      {0x0407, "de-DE"},  {0x0409, "en-US"},       {0x040A, "es-ES"}, {0x0C0A, "es-ES"},
      {0x0428, "tg-Cyrl-TJ"}, {0x0804, "zh-CN"},  {0x2409, "en-029"},      {0x540A, "es-US"}, {0x048C, "prs-AF"},
      {0x0000, ""},           {0x0400, ""},       {0x9999, ""},            {0xF800, ""},      {0x10409, ""},
      {-1, ""},               {0x0455, ""},       {0x0C09, "en-AU"},
  };
  for (const auto& e : entries)
    EXPECT_EQ(ToUtf8(TDzdLocaleTags::GetLocaleNameFromLCID(e.id)), e.name) << std::hex << e.id;

  // Walks every 16-bit id: 193 have names but only 192 names differ, so the es-ES pair above is
  // the single repeat.
  int count = 0;
  std::set<UString> names;
  for (int32_t id = 0; id <= 0xFFFF; ++id) {
    UStringView name = TDzdLocaleTags::GetLocaleNameFromLCID(id);
    if (name.empty()) continue;
    ++count;
    names.emplace(name);
  }
  EXPECT_EQ(count, 193);
  EXPECT_EQ(names.size(), 192u);
}

// start is where the tag step begins reading; written is what it appends to the output.
struct TagCase {
  const char* section;
  int start;
  int end;               // position afterwards
  const char* written;   // plain output
  const char* january;   // the long name of January afterwards
};

TEST(LocaleTags, ReadingTags) {
  const TagCase cases[] = {
      {"[$-409]mmmm d, yyyy", 0, 7, "", "January"},
      {"[$-407]mmmm", 0, 7, "", "Januar"},
      {"[$\u20ac-407] #,##0.00", 0, 8, "\u20ac", "Januar"},
      {"[$USD] 0.00", 0, 6, "USD", "January"},
      {"[$-1010409]dd", 0, 11, "", "January"},  // calendar bytes above the id
      {"[$-0C0A]mmmm", 0, 8, "", "enero"},
      {"[$-040A]mmmm", 0, 8, "", "enero"},
      {"[$-407", 0, 6, "", "January"},             // no "]": to the end, no change
      {"[$EUR-407", 0, 9, "EUR", "January"},       // currency written, then the end
      {"[$USD", 0, 5, "", "January"},              // section ends in the currency
      {"[$-xyz]dd", 0, 7, "", "January"},
      {"[$-9999]dd", 0, 8, "", "January"},
      {"[$-]dd", 0, 4, "", "January"},
      {"[$-047A]dd", 0, 8, "", "January"},  // in the table, unknown to the locale data
      {"[$$-409]0", 0, 8, "$", "January"},
      {"0[$]", 1, 1, "", "January"},        // within the last three characters: no tag
      {"[$-4]", 0, 5, "", "January"},       // no such id
      {"[$]", 0, 0, "", "January"},         // too short to be a tag
      {"dd[$-407]", 2, 9, "", "Januar"},
      {"[Red]", 0, 0, "", "January"},
  };
  // The tag step of the section walk, with the hooks of the renderer.
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr);
  // Fresh working settings over the US machine for each case, so one case's tag never reaches the
  // next; January's long name shows whether an id was applied. For "[$-407]mmmm" the position goes
  // from 0 to 7, just past "]", and January becomes "Januar".
  for (const auto& c : cases) {
    const UString section = FromUtf8(c.section);
    TWorkingFormatSettings working(Us());
    int position = c.start;
    UString out;
    TDzdNumberRenderer::CheckRegionalSettings(hooks, section, working, position, out);
    EXPECT_EQ(position, c.end) << c.section;
    EXPECT_EQ(ToUtf8(out), c.written) << c.section;
    EXPECT_EQ(ToUtf8(working.Get().LongMonthNames[0]), c.january) << c.section;
  }
}

TEST(LocaleTags, QuotedCurrency) {
  struct Quoted {
    const char* section;
    const char* written;
  };
  // The currency is wrapped in quotes; a quote inside it closes the run, is written escaped and
  // reopens it, so a"b gives "a"\""b". With no currency nothing is written.
  const Quoted cases[] = {
      {"[$USD-409]", "\"USD\""},
      {"[$a\"b-409]", "\"a\"\\\"\"b\""},
      {"[$-409]", ""},
  };
  for (const auto& c : cases) {
    const UString section = FromUtf8(c.section);
    TWorkingFormatSettings working(Us());
    // TakeTag is given only a block already read as a tag.
    const TFormatBlock tag = ReadFormatBlock(section, 0);
    ASSERT_EQ(tag.Kind, TBlockKind::Tag) << c.section;
    UString pattern;
    TDzdLocaleTags::TakeTag(tag, working, pattern);
    EXPECT_EQ(ToUtf8(pattern), c.written) << c.section;
  }
}

// A tag takes names, designators and patterns, never separators or the
// currency settings.
TEST(LocaleTags, SeparatorsAndCurrencyStayTheMachines) {
  TWorkingFormatSettings working(German());
  EXPECT_FALSE(working.Changed());
  // Applying a known id reports true and marks the copy changed; an unknown id such as 0x9999
  // reports false and leaves it unchanged.
  ASSERT_TRUE(TDzdLocaleTags::ApplyLocaleId(working, 0x0409));
  EXPECT_TRUE(working.Changed());
  const FormatSettings& fs = working.Get();
  const FormatSettings& de = German();
  EXPECT_EQ(fs.DecimalSeparator, de.DecimalSeparator);
  EXPECT_EQ(fs.ThousandSeparator, de.ThousandSeparator);
  EXPECT_EQ(fs.DateSeparator, de.DateSeparator);
  EXPECT_EQ(fs.TimeSeparator, de.TimeSeparator);
  EXPECT_EQ(fs.CurrencyString, de.CurrencyString);
  EXPECT_EQ(fs.CurrencyFormat, de.CurrencyFormat);
  EXPECT_EQ(fs.NegCurrFormat, de.NegCurrFormat);
  EXPECT_EQ(fs.CurrencyDecimals, de.CurrencyDecimals);
  // Date and time patterns, day names and designators come from the tag's locale instead.
  EXPECT_EQ(fs.ShortDateFormat, Us().ShortDateFormat);
  EXPECT_EQ(fs.LongTimeFormat, Us().LongTimeFormat);
  EXPECT_EQ(fs.LongDayNames, Us().LongDayNames);
  EXPECT_EQ(fs.TimeAMString, Us().TimeAMString);
  // The machine's record is untouched.
  EXPECT_EQ(ToUtf8(German().LongMonthNames[0]), "Januar");

  TWorkingFormatSettings unknown(German());
  EXPECT_FALSE(TDzdLocaleTags::ApplyLocaleId(unknown, 0x9999));
  EXPECT_FALSE(unknown.Changed());
}

TEST(LocaleTags, TaggedDateSections) {
  struct Tagged {
    const char* format;
    double x;
    const FormatSettings* machine;
    const char* expected;
  };
  // Serial 45292 renders as 1 January 2024 and 0.75 of a day as 18:00. The "/" in the second case
  // still writes the German machine's date separator, since a tag never takes separators.
  const Tagged cases[] = {
      {"[$-409]mmmm d, yyyy", 45292, &German(), "January 1, 2024"},
      {"[$-409]dd/mm/yyyy", 45292, &German(), "01.01.2024"},
      {"[$-407]mmmm", 45292, &Us(), "Januar"},
      {"[$-407]dddd", 45292, &Us(), "Montag"},
      {"[$-0C0A]h:mm AM/PM", 0.75, &Us(), "6:00 pm"},  // the Spanish designators are lower case
      {"[$-40C]mmm yyyy", 45352, &Us(), "mars 2024"},
      {"[$-411]yyyy mmmm", 45352, &Us(), "2024 3\u6708"},
      {"[$USD-409] dd", 45292, &German(), "USD 01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(testing::WalkDateSection(FromUtf8(c.format), c.x, false, *c.machine).text), c.expected)
        << c.format;
}

}  // namespace
}  // namespace kestrow
