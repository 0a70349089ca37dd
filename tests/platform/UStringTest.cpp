/*
 * Checks the UString helpers: UTF-8 conversion, one-based Copy, Pos, Delete and Insert with
 * clamped positions, case mapping and case-ignoring search, replacement, trimming, integer parsing
 * and shortened quoting. Most tests compare a helper's result with a table of expected values. The
 * mapped-case test instead checks the unit-by-unit and comparing helpers against the copying ones,
 * for every pair of sample texts.
 */
#include "platform/UString.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

TEST(UString, Utf8RoundTrip) {
  const char* samples[] = {"", "plain", "Zürich €5", "日本語", "emoji 😀 here"};
  for (const char* s : samples) EXPECT_EQ(ToUtf8(FromUtf8(s)), s) << s;
  // Four UTF-8 bytes decode to a surrogate pair, so the result holds two units.
  EXPECT_EQ(FromUtf8("😀").size(), 2u);  // one supplementary character, two code units
  EXPECT_EQ(FromUtf8("a\xFF" "b"), u"a\uFFFDb");
  // A lead byte that lacks its continuation bytes gives a single replacement character, not one
  // per byte.
  EXPECT_EQ(FromUtf8("\xE2\x82"), u"\uFFFD");  // truncated sequence
}

TEST(UString, Utf8FromEveryCodeUnitForm) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  // The first BMP characters sit on either side of each UTF-8 length boundary; every unpaired
  // surrogate, lead or trail, gives the same replacement bytes; and the last case checks a long
  // text of 5000 copies of one three-byte character.
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                      // a surrogate pair, four bytes
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // a lone lead at the end
      {std::u16string{char16_t(0xDE00), u'x'}, "\xEF\xBF\xBDx"},  // a lone trail
      {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},  // a lead without its trail
      {std::u16string(5000, u'\u20AC'), [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\xE2\x82\xAC";
         return s;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.text), c.utf8) << c.utf8.size();
}

struct CopyCase { int index; int count; const char16_t* expected; };

TEST(UString, CopyClampsPositions) {
  // The index is one-based and raised to 1, so {-5,1} gives "a"; a count running past the end
  // stops there, so {4,10} gives "def"; an index past the end, or a count of zero or less, gives
  // empty.
  const CopyCase cases[] = {
      {1, 3, u"abc"}, {2, 2, u"bc"}, {0, 2, u"ab"}, {-5, 1, u"a"}, {4, 10, u"def"},
      {6, 1, u"f"}, {7, 1, u""}, {3, 0, u""}, {3, -1, u""}, {1, 1000000, u"abcdef"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Copy(u"abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
  EXPECT_EQ(CopyFrom(u"abcdef", 5), u"ef");
}

TEST(UString, PosIsOneBasedWithZeroForNotFound) {
  EXPECT_EQ(Pos(u"c", u"abcabc"), 3);
  // The offset is the one-based place where the search starts: from 4, the "c" at 3 is skipped and
  // the one at 6 is found; 7 lies past the end, and -3 acts as 1.
  EXPECT_EQ(Pos(u"c", u"abcabc", 4), 6);
  EXPECT_EQ(Pos(u"c", u"abcabc", 7), 0);
  EXPECT_EQ(Pos(u"c", u"abcabc", -3), 3);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(Pos(u"x", u""), 0);
  EXPECT_EQ(PosText(u"CA", u"abcabc"), 3);
}

TEST(UString, CaseIgnoringSearchOnAsciiAndOtherTexts) {
  struct Case { const char16_t* sub; const char16_t* s; int offset; int expected; };
  // In "autopay pay" a search from 6 passes the "pay" at 5 and finds the one at 9; here the Kelvin
  // sign and long s fold to ASCII letters, unlike in PosAsciiText.
  const Case cases[] = {
      {u"pay", u"AUTO PAYMENT", 1, 6}, {u"PAY", u"autopay pay", 6, 9}, {u"x", u"abc", 1, 0},
      {u"ÉTÉ", u"l'été", 1, 3}, {u"k", u"\u212A", 1, 1},  // Kelvin sign folds to k
      {u"s", u"\u017F", 1, 1}, {u"q", u"été", 1, 0}, {u"", u"abc", 1, 0}, {u"a", u"abc", 9, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PosText(c.sub, c.s, c.offset), c.expected) << ToUtf8(c.sub) << " in " << ToUtf8(c.s);
  EXPECT_EQ(PosAsciiText(u"REF", u"a ref 1"), 3);
  EXPECT_EQ(PosAsciiText(u"K", u"\u212A"), 0);  // only ASCII letters fold
  EXPECT_EQ(ReplaceAllText(u"Payment payments", u"PAYMENT", u"x"), u"x xs");
  // Folding goes unit for unit, so "straße" does not match "STRASSE".
  EXPECT_EQ(ReplaceAllText(u"Straße STRASSE", u"straße", u"-"), u"- STRASSE");
  EXPECT_EQ(ReplaceAllText(u"été ÉTÉ", u"Été", u"e"), u"e e");
}

TEST(UString, DeleteAndInsertClamp) {
  UString s = u"abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"adef");
  Delete(s, 3, 100);
  EXPECT_EQ(s, u"ad");
  Delete(s, 0, 1);
  Delete(s, 9, 1);
  EXPECT_EQ(s, u"ad");
  Insert(u"X", s, 2);
  EXPECT_EQ(s, u"aXd");
  Insert(u"<", s, -4);
  Insert(u">", s, 99);
  EXPECT_EQ(s, u"<aXd>");
}

TEST(UString, TrimRemovesControlsAndBlanksOnly) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a "), u"  a");
  EXPECT_EQ(Trim(u"\u00A0a\u00A0"), u"\u00A0a\u00A0");  // no-break space is not trimmed
  EXPECT_EQ(Trim(u"   "), u"");
}

TEST(UString, CaseMappingIsUnicodeAndOneToOne) {
  EXPECT_EQ(UpperCase(u"straße émile"), u"STRAßE ÉMILE");  // ß has no one-to-one upper case
  EXPECT_EQ(LowerCase(u"ÄÖÜ ABC"), u"äöü abc");
  EXPECT_EQ(UpperCaseAscii(u"abc é"), u"ABC é");
  EXPECT_TRUE(SameText(u"Émile", u"éMILE"));
  EXPECT_FALSE(SameText(u"a", u"ab"));
  EXPECT_LT(CompareText(u"apple", u"Banana"), 0);
  EXPECT_EQ(CompareText(u"ABC", u"abc"), 0);
  EXPECT_TRUE(StartsText(u"usd", u"USD 12"));
  EXPECT_TRUE(EndsText(u"CSV", u"x.csv"));
  EXPECT_FALSE(EndsText(u"long suffix", u"csv"));
}

// Texts whose mapped units need care: ASCII, letters outside ASCII that
// map into it (dotless i, the Kelvin sign), a letter without a one-to-one
// upper case, pairs that map (Deseret) and halves of pairs alone, first,
// last or reversed.
const UString kCaseTexts[] = {
    u"",           u"a",          u"Sheet1",           u"SHEET1",      u"stra\u00DFe",    u"\u0131\u212A\u00E9",
    u"IK\u00C9",  u"ik\u00E9",  u"\U00010400x",     u"\U00010428X", u"\xD801",         u"a\xDC00",
    u"\xDC00\xD801", u"\xD801\xD801\xDC00", u"\u03A3\u03C3\u03C2",
};

// For each mapping, MappedUnitAt at every index must equal that unit of the mapped copy, and
// SameMappedCase and MapsTo must answer as comparing copies would, across all pairs of kCaseTexts,
// lone and reversed surrogates included.
TEST(UString, MappedCaseReadsAsTheMappedCopy) {
  struct Map {
    TCaseMap map;
    UString (*copy)(UStringView);
  } maps[] = {{TCaseMap::Upper, UpperCase}, {TCaseMap::Lower, LowerCase}, {TCaseMap::UpperAscii, UpperCaseAscii}};
  for (const Map& m : maps) {
    for (const UString& a : kCaseTexts) {
      const UString mapped = m.copy(a);
      // Asserted first because the loop below reads mapped[i] at every index of a.
      ASSERT_EQ(mapped.size(), a.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(MappedUnitAt(a, i, m.map), mapped[i]) << ToUtf8(a) << " " << i;
      EXPECT_TRUE(MapsTo(a, mapped, m.map)) << ToUtf8(a);
      for (const UString& b : kCaseTexts) {
        EXPECT_EQ(SameMappedCase(a, b, m.map), mapped == m.copy(b)) << ToUtf8(a) << " " << ToUtf8(b);
        EXPECT_EQ(MapsTo(a, b, m.map), mapped == b) << ToUtf8(a) << " " << ToUtf8(b);
      }
    }
  }
}

TEST(UString, Replace) {
  EXPECT_EQ(ReplaceAll(u"a,b,,c", u",", u" /"), u"a /b / /c");
  // The first "aa" becomes "a" and scanning resumes after it, so the last "a" stays as it is.
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"a"), u"aa");  // no rescanning of replaced text
  EXPECT_EQ(ReplaceFirst(u"x.x.x", u".", u","), u"x,x.x");
  EXPECT_EQ(ReplaceAllText(u"Usd 1 USD", u"usd", u""), u" 1 ");
  EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
}

struct IntCase { const char16_t* text; bool ok; int32_t value; };

TEST(UString, IntegersAreSignedDecimalOnly) {
  // Leading blanks and a sign are accepted; trailing blanks, hex, a currency sign, fractions,
  // exponents and non-ASCII digits are not; values must fit int32_t exactly.
  const IntCase cases[] = {
      {u"0", true, 0}, {u"42", true, 42}, {u"-17", true, -17}, {u"+8", true, 8},
      {u"  12", true, 12}, {u"2147483647", true, 2147483647}, {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0}, {u"-2147483649", false, 0}, {u"99999999999999999999", false, 0},
      {u"0x190", false, 0}, {u"$190", false, 0}, {u"12 ", false, 0}, {u"1.5", false, 0},
      {u"", false, 0}, {u"-", false, 0}, {u"1e3", false, 0}, {u"١٢", false, 0},
  };
  for (const auto& c : cases) {
    // Preset so that a success which left v unset would show; after a failure v is not checked.
    int32_t v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << ToUtf8(c.text);
    }
  }
  int64_t big = 0;
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", big));
  EXPECT_EQ(big, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", big));
  EXPECT_EQ(StrToIntDef(u"x", 7), 7);
  EXPECT_EQ(IntToStr(-1234567890123LL), u"-1234567890123");
}

TEST(UString, QuotedStartKeepsShortTextsAndCutsLongOnesWhole) {
  const UString pair = u"\U0001F600";  // two code units
  struct Case {
    UString text;
    size_t max;
    UString quoted;
  };
  // Texts of up to max units are kept whole. Longer ones are cut to at most max units plus an
  // ellipsis, moving the cut back when it would split a pair: "abc" plus the pair is 5 units, so
  // the cut gives "abc" and the ellipsis.
  const std::vector<Case> cases = {
      {u"", 4, u""},
      {u"abcd", 4, u"abcd"},
      {u"abcde", 4, u"abcd\u2026"},
      {u"ab" + pair, 4, u"ab" + pair},
      {u"abc" + pair, 4, u"abc\u2026"},  // no half pair at the cut
      {u"ab" + pair + u"x", 4, u"ab" + pair + u"\u2026"},
      {UString(5000, u'9'), kMaxQuotedChars, UString(kMaxQuotedChars, u'9') + u"\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedStart(c.text, c.max), c.quoted) << ToUtf8(c.text);
}

}  // namespace
}  // namespace kestrow
