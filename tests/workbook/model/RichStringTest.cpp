#include "workbook/model/RichString.h"

#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <utility>

namespace kestrow {
namespace {

// Font n is named "F<n>".
TDzdFont F(int n) {
  TDzdFont f = TDzdFont::Create();
  f.Name = u"F" + IntToStr(n);
  return f;
}

class NumberedFonts : public IFontSource {
 public:
  TDzdFont GetFont(int32_t fontIndex) const override { return F(fontIndex); }
};

// Runs as (first character, font number) pairs.
using Runs = std::vector<std::pair<int, int>>;

TRTFRunList MakeRuns(const Runs& runs) {
  TRTFRunList list;
  for (auto [first, font] : runs) list.emplace_back(first, F(font));
  return list;
}

TRichString RS(const char* text, const Runs& runs) { return TRichString(U8(text), MakeRuns(runs)); }

void ExpectRich(const TRichString& s, const char* text, const Runs& runs) {
  EXPECT_EQ(ToUtf8(s.Value()), text);
  EXPECT_EQ(s.GetRuns(), MakeRuns(runs)) << text;
}

TEST(TRTFRun, DecodesRunBytes) {
  const NumberedFonts fonts;
  struct Case {
    TBytes bytes;
    Runs runs;
  };
  const Case cases[] = {
      {{}, {}},
      {{0x03, 0x00, 0x05, 0x00}, {{3, 5}}},
      {{0x03, 0x00, 0x05, 0x00, 0x09, 0x09, 0x09}, {{3, 5}}},  // a remainder is ignored
      {{0x00, 0x00, 0x01, 0x00, 0x0A, 0x01, 0xFF, 0xFF}, {{0, 1}, {266, 65535}}},
      {{0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00}, {{4, 1}, {2, 2}}},  // file order kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TRTFRun::ToRTFRunArray(c.bytes, &fonts), MakeRuns(c.runs));
    ExpectRich(TRichString(u"text", c.bytes, &fonts), "text", c.runs);
  }
  const auto noSource = TRTFRun::ToRTFRunArray(TBytes{1, 0, 2, 0}, nullptr);
  ASSERT_EQ(noSource.size(), 1u);
  EXPECT_FALSE(noSource[0].Font.HasValue());
}

TEST(TRTFRun, EncodesSortedRunsKeepingTheLastOfEqualStarts) {
  int32_t count = -1;
  const TRTFRunList runs = MakeRuns({{5, 1}, {0, 2}, {5, 3}, {300, 4}});
  TBytes bytes = TRTFRun::ToRawByteArray(
      [](const TDzdFont& font) { return font.Name == u"F3" ? 0x102 : 7; }, runs, count);
  EXPECT_EQ(bytes, (TBytes{0, 0, 7, 0, 5, 0, 0x02, 0x01, 0x2C, 0x01, 7, 0}));
  EXPECT_EQ(count, 12);
  EXPECT_TRUE(TRTFRun::ToRawByteArray(nullptr, {}, count).empty());
  EXPECT_EQ(count, 0);
}

TEST(TRTFRun, EqualityAndOrder) {
  EXPECT_EQ(TRTFRun::Create(), TRTFRun(0, TDzdFont()));
  EXPECT_EQ(TRTFRun(2, F(1)), TRTFRun::Create(2, F(1)));
  EXPECT_NE(TRTFRun(2, F(1)), TRTFRun(2, F(2)));
  EXPECT_NE(TRTFRun(2, F(1)), TRTFRun(3, F(1)));
  EXPECT_EQ(RTFFirstCharComparer::Compare(TRTFRun(1, F(9)), TRTFRun(2, F(0))), -1);
  EXPECT_EQ(RTFFirstCharComparer::Compare(TRTFRun(2, F(9)), TRTFRun(2, F(0))), 0);
  EXPECT_EQ(RTFFirstCharComparer::Compare(TRTFRun(3, F(9)), TRTFRun(2, F(0))), 1);
}

TEST(TRichString, Construction) {
  ExpectRich(TRichString(), "", {});
  ExpectRich(TRichString(u"abc"), "abc", {});
  ExpectRich(TRichString::Create(u"abc", nullptr), "abc", {});
  const TRTFRunList list = MakeRuns({{0, 1}, {2, 2}});
  ExpectRich(TRichString::Create(u"abc", &list), "abc", {{0, 1}, {2, 2}});

  auto shared = std::make_shared<const TRTFRunList>(list);
  const TRichString withoutCopy = TRichString::CreateWithoutCopy(u"abc", shared);
  EXPECT_EQ(&withoutCopy.GetRuns(), shared.get());
  const TRichString copy = withoutCopy;
  EXPECT_EQ(&copy.GetRuns(), shared.get());
  const TRichString clone = withoutCopy.Clone();
  EXPECT_NE(&clone.GetRuns(), shared.get());
  EXPECT_EQ(clone, withoutCopy);

  EXPECT_EQ(withoutCopy.Length(), 3);
  EXPECT_EQ(withoutCopy.RTFRunCount(), 2);
  EXPECT_EQ(withoutCopy.RTFRun(1), TRTFRun(2, F(2)));
  EXPECT_THROW(withoutCopy.RTFRun(2), EArgumentOutOfRangeException);
  EXPECT_THROW(withoutCopy.RTFRun(-1), EArgumentOutOfRangeException);
}

TEST(TRichString, EmptinessAndClear) {
  EXPECT_TRUE(TRichString().IsEmpty());
  EXPECT_FALSE(TRichString(u"a").IsEmpty());
  EXPECT_FALSE(RS("", {{0, 1}}).IsEmpty());
  TRichString s = RS("ab", {{0, 1}});
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(TRichString, PartOfAString) {
  const TRichString source = RS("abcdefgh", {{0, 1}, {4, 2}});
  struct Case {
    TRichString source;
    const char* part;
    int start;
    Runs runs;
  };
  const Case cases[] = {
      {source, "cde", 2, {{0, 1}, {2, 2}}},
      {source, "abc", 0, {{0, 1}}},
      {source, "ef", 4, {{0, 2}}},     // the run in force starts at the part
      {source, "fgh", 5, {{0, 2}}},
      {source, "bcd", 1, {{0, 1}}},    // a run right after the part stays out
      {RS("abcd", {{0, 1}, {0, 2}, {3, 3}}), "bc", 1, {{0, 1}}},  // of equal starts the first
      {RS("abcd", {}), "bc", 1, {}},
      {RS("abcd", {{2, 1}}), "ab", 0, {}},
  };
  for (const Case& c : cases) ExpectRich(TRichString(U8(c.part), c.source, c.start), c.part, c.runs);
}

TEST(TRichString, Concatenation) {
  struct Case {
    TRichString a, b;
    const char* text;
    Runs runs;
  };
  const Case cases[] = {
      {RS("ab", {{0, 1}}), RS("cd", {{1, 2}}), "abcd", {{0, 1}, {3, 2}}},
      {RS("", {{0, 1}}), RS("cd", {{1, 2}}), "cd", {{1, 2}}},
      {RS("ab", {{0, 1}}), RS("", {{0, 2}}), "ab", {{0, 1}}},
      {RS("ab", {}), RS("cd", {{0, 2}}), "abcd", {{2, 2}}},
      {RS("ab", {{1, 1}}), RS("cd", {}), "abcd", {{1, 1}}},
  };
  for (const Case& c : cases) ExpectRich(c.a + c.b, c.text, c.runs);
}

TEST(TRichString, ReplaceKeepsRunsInPlace) {
  struct Case {
    TRichString source;
    const char* from;
    const char* to;
    bool ignoreCase;
    const char* text;
    Runs runs;
  };
  const Case cases[] = {
      {RS("abab", {{0, 1}, {2, 2}}), "ab", "xyz", false, "xyzxyz", {{0, 1}, {3, 2}}},
      {RS("abcd", {{0, 1}, {2, 2}, {3, 3}}), "bc", "X", false, "aXd", {{0, 1}, {2, 3}}},  // a run inside the match goes
      {RS("aab", {{0, 1}, {1, 2}}), "a", "", false, "b", {{0, 2}}},  // runs meeting at one place: the later wins
      {RS("ABab", {{0, 1}}), "ab", "x", false, "ABx", {{0, 1}}},
      {RS("ABab", {{0, 1}, {2, 2}}), "ab", "x", true, "xx", {{0, 1}, {1, 2}}},
      {RS("none", {{1, 1}}), "zz", "y", false, "none", {{1, 1}}},
      {RS("", {{0, 1}}), "a", "b", false, "", {}},
      {RS("abc", {{1, 1}}), "", "b", false, "abc", {{1, 1}}},
  };
  for (const Case& c : cases) ExpectRich(c.source.Replace(U8(c.from), U8(c.to), c.ignoreCase), c.text, c.runs);
  ExpectRich(RS("aA", {}).Replace(u"a", u"b"), "bA", {});
}

TEST(TRichString, Equality) {
  struct Case {
    TRichString a, b;
    bool equal;
  };
  const Case cases[] = {
      {RS("ab", {{0, 1}, {1, 2}}), RS("ab", {{0, 1}, {1, 2}}), true},
      {RS("ab", {{0, 1}, {1, 2}}), RS("ab", {{1, 2}, {0, 1}}), false},
      {RS("ab", {{0, 1}}), RS("ab", {{0, 2}}), false},
      {RS("ab", {{0, 1}}), RS("ab", {}), false},
      {RS("ab", {}), RS("AB", {}), false},
      {TRichString(u"ab"), RS("ab", {}), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
    EXPECT_EQ(cases[i].b.Equals(cases[i].a), cases[i].equal) << i;
  }
}

}  // namespace
}  // namespace kestrow
