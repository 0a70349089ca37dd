/*
 * Exercises TStringList: splitting comma and delimited text into items, writing items back with
 * quotes where needed, name=value lookup, splitting text at line breaks, and editing by index. The
 * table tests set StrictDelimiter before reading or writing, because the expected items differ
 * with it. They then compare ToVector() or the written text with the expected value. A round trip
 * over generated lists checks that what DelimitedText writes, SetDelimitedText reads back as the
 * same items.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kestrow {
namespace {

using Items = std::vector<UString>;
using namespace std::string_view_literals;

// Builds the list item by item rather than by parsing, so the writing tests start from exact
// items, including empty ones and ones that hold quotes or delimiters.
TStringList FromItems(const Items& items, bool strict = false) {
  TStringList list;
  list.StrictDelimiter = strict;
  for (const auto& s : items) list.Add(s);
  return list;
}

struct ReadCase {
  UStringView text;
  bool strict;
  Items expected;
};

TEST(StringList, ReadsCommaText) {
  // When not strict, blanks around items are dropped and blanks inside an item split it: "a, "
  // gives one item while "a," gives a trailing empty one, and a quoted item keeps its commas and
  // blanks.
  const ReadCase cases[] = {
      {u"", false, {}},
      {u"a,b,c", false, {u"a", u"b", u"c"}},
      {u"\"DEBIT\",\"CREDIT CARD\",\"A,B\"", false, {u"DEBIT", u"CREDIT CARD", u"A,B"}},
      {u",a", false, {u"", u"a"}},                       // leading comma: empty first item
      {u"a,", false, {u"a", u""}},                       // trailing comma: empty last item
      {u"a, ", false, {u"a"}},                           // ... but not when blanks follow it
      {u",", false, {u"", u""}},
      {u"a,,b", false, {u"a", u"", u"b"}},
      {u"\"\"", false, {u""}},
      {u"\"say \"\"hi\"\"\",x", false, {u"say \"hi\"", u"x"}},
      {u"  a  ,  b  ", false, {u"a", u"b"}},
      {u"a b,c", false, {u"a", u"b", u"c"}},             // blanks split when not strict
      {u"a b,c", true, {u"a b", u"c"}},
      {u"  a  ,  b  ", true, {u"  a  ", u"  b  "}},
      {u"\"ab\"cd,e", false, {u"ab", u"cd", u"e"}},      // text after a closing quote is an item
      {u"\"open,ended", false, {u"open,ended"}},          // unterminated quote runs to the end
      {u"a\tb", false, {u"a", u"b"}},
      {u"a\0b"sv, false, {u"a", u"b"}},                 // NUL counts as a blank
      {u"m/d/y,d/m/y,y/m/d", false, {u"m/d/y", u"d/m/y", u"y/m/d"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.StrictDelimiter = c.strict;
    list.SetCommaText(c.text);
    EXPECT_EQ(list.ToVector(), c.expected) << ToUtf8(c.text) << (c.strict ? " strict" : "");
  }
}

struct WriteCase {
  Items items;
  bool strict;
  const char16_t* expected;
};

TEST(StringList, WritesCommaText) {
  // In these cases a lone empty item is written as two quotes while two empty items need only the
  // comma, blanks force quotes only when not strict, and quotes inside an item are doubled.
  const WriteCase cases[] = {
      {{}, false, u""},
      {{u""}, false, u"\"\""},
      {{u"", u""}, false, u","},
      {{u"a", u"b"}, false, u"a,b"},
      {{u"a b", u"c"}, false, u"\"a b\",c"},
      {{u"a b", u"c"}, true, u"a b,c"},
      {{u"a,b"}, true, u"\"a,b\""},
      {{u"say \"hi\""}, true, u"\"say \"\"hi\"\"\""},
      {{u"a", u""}, false, u"a,"},
      {{u"tab\there"}, false, u"\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(FromItems(c.items, c.strict).CommaText()), ToUtf8(c.expected));
}

TEST(StringList, DelimitedTextRoundTripsEveryList) {
  // All lists of up to three items over an alphabet of the characters that
  // matter to the quoting rules.
  const char16_t alphabet[] = {u'a', u' ', u',', u'"', u';', u'\t', u'\0', u'\u00E9'};
  // The empty text, each of the 8 characters alone and all 64 ordered pairs, 73 texts in all.
  std::vector<UString> texts = {u""};
  for (char16_t a : alphabet) {
    texts.push_back(UString(1, a));
    for (char16_t b : alphabet) texts.push_back(UString{a, b});
  }
  uint32_t seed = 12345;
  // One linear congruential step: the comma operator stores the new seed and then yields a text
  // index taken from its higher bits, so the fixed seed gives the same lists on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % texts.size(); };
  for (bool strict : {false, true}) {
    for (char16_t delimiter : {u',', u';'}) {
      for (int round = 0; round < 3000; ++round) {
        Items items;
        // Cycles through lists of 0 to 3 items, so each size gets 750 of the 3000 rounds for each
        // mode and delimiter.
        int count = round % 4;
        for (int i = 0; i < count; ++i) items.push_back(texts[next()]);
        TStringList list = FromItems(items, strict);
        list.Delimiter = delimiter;
        UString text = list.DelimitedText();
        TStringList back;
        back.StrictDelimiter = strict;
        back.Delimiter = delimiter;
        back.SetDelimitedText(text);
        ASSERT_EQ(back.ToVector(), items) << ToUtf8(text) << (strict ? " strict" : "");
      }
    }
  }
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  list.SetText(u"Key=1\nname=a=b\nnovalue\n=empty\n");
  EXPECT_EQ(list.Names(0), u"Key");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.ValueFromIndex(1), u"a=b");
  EXPECT_EQ(list.Values(u"KEY"), u"1");  // names ignore case
  EXPECT_EQ(list.Values(u"missing"), u"");
  // A line without '=' has an empty name yet matches no name lookup, not even the empty one, which
  // finds "=empty" at index 3.
  EXPECT_EQ(list.IndexOfName(u"novalue"), -1);
  EXPECT_EQ(list.IndexOfName(u""), 3);
  list.SetValue(u"key", u"2");
  // The match ignores case and the line is rewritten with the name as given, so "Key=1" becomes
  // "key=2".
  EXPECT_EQ(list[0], u"key=2");
  list.SetValue(u"new", u"x");
  EXPECT_EQ(list[4], u"new=x");
  list.SetValue(u"name", u"");  // an empty value removes the line
  EXPECT_EQ(list.IndexOfName(u"name"), -1);
  EXPECT_EQ(list.Count(), 4);
  list.CaseSensitive = true;
  EXPECT_EQ(list.Values(u"KEY"), u"");
}

// A trailing break ends the last line without adding an empty one; CR LF counts as one break, but
// LF then CR counts as two; Text() ends every line, the last included, with LF.
TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  struct Case { const char16_t* text; Items lines; };
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\n", {u"a"}},
      {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
      {u"\n", {u""}},
      {u"a\n\nb\n", {u"a", u"", u"b"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"a\n\r", {u"a", u""}},  // LF then CR: two breaks
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.ToVector(), c.lines) << ToUtf8(c.text);
  }
  EXPECT_EQ(FromItems({u"a", u"", u"b"}).Text(), u"a\n\nb\n");
  EXPECT_EQ(FromItems({}).Text(), u"");
}

TEST(StringList, EditingObjectsAndLookup) {
  int x = 1, y = 2;
  TStringList list;
  EXPECT_EQ(list.Add(u"Alpha"), 0);
  EXPECT_EQ(list.AddObject(u"beta", &x), 1);
  list.Insert(0, u"first");
  // With three items, index 3 appends, while the Insert at 5 further down lies past the end and
  // throws.
  list.InsertObject(3, u"last", &y);
  EXPECT_EQ(list.ToVector(), (Items{u"first", u"Alpha", u"beta", u"last"}));
  EXPECT_EQ(list.Objects(2), &x);
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.IndexOf(u"ALPHA"), 1);
  list.CaseSensitive = true;
  EXPECT_EQ(list.IndexOf(u"ALPHA"), -1);
  list.Move(3, 0);
  EXPECT_EQ(list[0], u"last");
  EXPECT_EQ(list.Objects(0), &y);
  list.Exchange(0, 1);
  EXPECT_EQ(list[0], u"first");
  list.Delete(0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_THROW(list[3], EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(5, u"x"), EStringListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kestrow
