#include "workbook/core/Strings.h"

#include "Pinned.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

constexpr StringComparison kKinds[] = {
    StringComparison::CurrentCulture, StringComparison::CurrentCultureIgnoreCase,
    StringComparison::InvariantCulture, StringComparison::InvariantCultureIgnoreCase,
    StringComparison::Ordinal, StringComparison::OrdinalIgnoreCase,
};

// The C/POSIX locales (en_US_POSIX) order case as a primary difference in
// ICU; ignoring case must fold it there as well.
const char* const kLocales[] = {"en_US", "en_US_POSIX", "C", "POSIX"};

TEST(Strings, EqualsByKind) {
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    PinnedSettings pin(locale);
    // Expected result per kind 0..5.
    struct Case {
      const char16_t* a;
      const char16_t* b;
      bool expected[6];
    };
    const Case cases[] = {
        {u"a", u"A", {false, true, false, true, false, true}},
        {u"\t", u"\t", {true, true, true, true, true, true}},
        {u"\x01", u"\x02", {false, false, false, false, false, false}},
        {u"abc", u"abc", {true, true, true, true, true, true}},
        {u"\u00e9", u"\u00c9", {false, false, false, true, false, false}},  // only the locale folds beyond A-Z
        {u"Sheet1", u"SHEET1", {false, true, false, true, false, true}},
    };
    for (const auto& c : cases)
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(String_Equals(c.a, c.b, kKinds[k]), c.expected[k]) << ToUtf8(c.a) << " kind " << k;
    EXPECT_FALSE(String_Equals(u"a", u"a", StringComparison{9}));
    EXPECT_EQ(String_Compare(u"a", u"b", StringComparison{9}), 0);
  }
}

// No settings pinned: the machine's own locale. ctest runs this once more
// under LC_ALL=C.UTF-8.
TEST(Strings, MachineLocaleFoldsCaseWhenIgnoringIt) {
  EXPECT_TRUE(String_Equals(u"a", u"A", StringComparison::InvariantCultureIgnoreCase))
      << ToUtf8(TDazaDudFormatSettings::Current().LocaleName());
  EXPECT_EQ(String_Compare(u"abc", u"ABC", StringComparison::InvariantCultureIgnoreCase), 0);
  EXPECT_GT(String_Compare(u"B", u"a", StringComparison::InvariantCulture), 0);
}

TEST(Strings, CompareByKind) {
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    PinnedSettings pin(locale);
    EXPECT_LT(String_Compare(u"a", u"b", StringComparison::Ordinal), 0);
    EXPECT_GT(String_Compare(u"b", u"a", StringComparison::CurrentCulture), 0);
    EXPECT_LT(String_Compare(u"a", u"ab", StringComparison::Ordinal), 0);
    // Ordinal: "B" (0x42) before "a" (0x61); the locale puts a before B.
    EXPECT_LT(String_Compare(u"B", u"a", StringComparison::Ordinal), 0);
    EXPECT_GT(String_Compare(u"B", u"a", StringComparison::InvariantCulture), 0);
    // A-Z folding compares as upper case: "_" (0x5F) sorts after letters.
    EXPECT_LT(String_Compare(u"a", u"_", StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_EQ(String_Compare(u"abc", u"ABC", StringComparison::CurrentCultureIgnoreCase), 0);
    EXPECT_EQ(String_Compare(u"\u00e9", u"\u00c9", StringComparison::InvariantCultureIgnoreCase), 0);
    EXPECT_EQ(String_Compare(u"xabcx", 1, u"yABCy", 1, 3, StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_NE(String_Compare(u"xabcx", 1, u"yABCy", 1, 4, StringComparison::OrdinalIgnoreCase), 0);
  }
}

TEST(Strings, IndexOfIsZeroBased) {
  EXPECT_EQ(IndexOf0(u"abcabc", u"c", StringComparison::Ordinal), 2);
  EXPECT_EQ(IndexOf0(u"abcabc", u"x", StringComparison::Ordinal), -1);
  EXPECT_EQ(IndexOf0(u"abc", u"", StringComparison::Ordinal), 0);
  EXPECT_EQ(IndexOf0(u"abc", u"", 2, StringComparison::Ordinal), 2);
  EXPECT_EQ(IndexOf0(u"abcabc", u"c", 3, StringComparison::Ordinal), 5);
  EXPECT_EQ(IndexOf0(u"abcabc", u"c", 3, 2, StringComparison::Ordinal), -1);  // found at start + count
  EXPECT_EQ(IndexOf0(u"abcabc", u"c", 3, 3, StringComparison::Ordinal), 5);
  EXPECT_EQ(IndexOf0(u"abc", u"c", 99, StringComparison::Ordinal), -1);      // clamped start
  EXPECT_EQ(IndexOf0(u"abc", u"a", -5, StringComparison::Ordinal), 0);
  EXPECT_EQ(IndexOf0(u"ABC", u"b", StringComparison::CurrentCultureIgnoreCase), 1);
  EXPECT_EQ(IndexOf0(u"ABC", u"b", StringComparison::CurrentCulture), -1);
  // Kind 5 folds A-Z only: the sharp s is no "SS".
  EXPECT_EQ(IndexOf0(u"stra\u00dfe", u"STRASSE", StringComparison::OrdinalIgnoreCase), -1);
  EXPECT_EQ(IndexOf0(u"\u00c9t\u00e9", u"\u00c9T\u00c9", StringComparison::OrdinalIgnoreCase), -1);
  EXPECT_EQ(IndexOf0(u"\u00c9t\u00e9", u"\u00c9T\u00c9", StringComparison::InvariantCultureIgnoreCase), 0);
  EXPECT_EQ(IndexOf0Invariant(u"abc", u""), 0);
  EXPECT_EQ(IndexOf0(u"a;b", u';'), 1);
}

TEST(Strings, LastIndexOfAndAny) {
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"bc", StringComparison::Ordinal), 4);
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"bc", 4, StringComparison::Ordinal), 1);  // must end at or before start
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"bc", 5, StringComparison::Ordinal), 4);
  EXPECT_EQ(LastIndexOf0(u"abcabc", u"BC", StringComparison::OrdinalIgnoreCase), 4);
  EXPECT_EQ(LastIndexOf0(u"abc", u"x", StringComparison::Ordinal), -1);
  EXPECT_EQ(LastIndexOf0(u"", u"x", StringComparison::Ordinal), -1);
  EXPECT_EQ(IndexOfAny0(u"a,b;c", u";,"), 1);
  EXPECT_EQ(IndexOfAny0(u"a,b;c", u";,", 2), 3);
  EXPECT_EQ(IndexOfAny0(u"abc", u";,"), -1);
  EXPECT_EQ(LastIndexOfAny0(u"a,b;c", u";,", -1), 3);
  EXPECT_EQ(LastIndexOfAny0(u"a,b;c", u";,", 2), 1);
}

TEST(Strings, PrefixSuffixAndEdits) {
  EXPECT_TRUE(StartsWith(u"Sheet1", u"Sheet"));
  EXPECT_FALSE(StartsWith(u"Sheet1", u"sheet"));
  EXPECT_TRUE(StartsWith(u"Sheet1", u"sheet", StringComparison::OrdinalIgnoreCase));
  EXPECT_FALSE(StartsWith(u"Sheet1", u"sheet", StringComparison::InvariantCulture));
  EXPECT_TRUE(EndsWith(u"book.XML", u".xml", StringComparison::CurrentCultureIgnoreCase));
  EXPECT_FALSE(EndsWith(u"book.XML", u".xml"));
  EXPECT_TRUE(EndsWith(u"a", u"a", StringComparison{42}));
  EXPECT_EQ(PadLeft(u"7", 3, u'0'), u"007");
  EXPECT_EQ(PadLeft(u"1234", 3, u'0'), u"1234");
  EXPECT_EQ(String_Replace(u"a-b-c", u"-", u"--"), u"a--b--c");
  EXPECT_EQ(String_Remove(u"abcdef", 1, 2), u"adef");
  EXPECT_EQ(String_Remove(u"abcdef", 4), u"abcd");
  EXPECT_EQ(String_Remove(u"abc", 2, 99), u"ab");
  EXPECT_EQ(String_Insert(u"abc", 1, u"XY"), u"aXYbc");
  EXPECT_EQ(String_Insert(u"abc", 9, u"!"), u"abc!");
  EXPECT_EQ(Substring0(u"abcdef", 2), u"cdef");
  EXPECT_EQ(Substring0(u"abcdef", 2, 2), u"cd");
  EXPECT_EQ(Substring0(u"abc", 5, 2), u"");
  EXPECT_TRUE(String_IsNullOrEmpty(u""));
  EXPECT_EQ(String_ToUpperInvariant(u"stra\u00dfe \u00e9"), u"STRA\u00dfE \u00e9");
  EXPECT_EQ(String_ToUpper(u"\u00e9a", nullptr), u"\u00e9A");
  EXPECT_EQ(String_ToUpper(u"\u00e9a", &TDazaDudFormatSettings::Invariant()), u"\u00c9A");
  EXPECT_EQ(String_ToLowerInvariant(u"ABC\u00c9"), u"abc\u00c9");
  EXPECT_EQ(ToUpper(u"\u00e9a", 0), u"\u00e9A");
  EXPECT_EQ(ToUpper(u"\u00e9a", 1), u"\u00c9A");
  EXPECT_EQ(DzdboolToStr(true), u"TRUE");
  EXPECT_EQ(DzdboolToStr(false), u"FALSE");
}

TEST(Strings, Characters) {
  UString smile = u"a\U0001F600b";
  EXPECT_TRUE(Char_IsSurrogatePair0(smile, 1));
  EXPECT_FALSE(Char_IsSurrogatePair0(smile, 2));
  EXPECT_FALSE(Char_IsSurrogatePair0(smile, 3));
  EXPECT_EQ(Char_ConvertToUtf32(smile, 1), 0x1F600);
  EXPECT_EQ(Char_ConvertToUtf32(smile, 0), u'a');
  EXPECT_EQ(Char_ConvertFromUtf32(0x1F600), u"\U0001F600");
  EXPECT_EQ(Char_ConvertFromUtf32(0x41), u"A");
  EXPECT_EQ(Char_ConvertFromUtf32(0xD800), u"\uFFFD");
  EXPECT_TRUE(Char_IsDigit(u'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(Char_IsLetter(u'\u00e9'));
  EXPECT_TRUE(Char_IsWhitespace(u'\u00a0') || Char_IsWhitespace(u' '));
  EXPECT_TRUE(Char_IsLetterOrDigit(u"x1", 1));
  EXPECT_FALSE(Char_IsLetter(u"x", 5));
  EXPECT_EQ(Char_ToUpper(u'\u00e9'), u'\u00c9');
  EXPECT_EQ(Char_ToLowerInvariant(u'A'), u'a');
}

TEST(Strings, Split) {
  using V = TStringArray;
  EXPECT_EQ(StrSplit(u"a,,b", u","), (V{u"a", u"", u"b"}));
  EXPECT_EQ(StrSplit(u"a,,b", u",", true), (V{u"a", u"b"}));
  EXPECT_EQ(StrSplit(u"", u","), (V{u""}));
  EXPECT_EQ(StrSplit(u"a;b,c", u",;"), (V{u"a", u"b", u"c"}));
  EXPECT_EQ(StrSplit(u"a,b", u""), (V{u"a,b"}));
  EXPECT_EQ(StrSplit(u"  two   words ", u"", true), (V{u"two", u"words"}));
  EXPECT_EQ(StrSplit(u",a,", u","), (V{u"", u"a", u""}));
  EXPECT_EQ(StrSplit(u",,", u",", true), V{});
}

TEST(Strings, ByteValuesAreLittleEndian) {
  TBytes b = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BitConverter::ToUInt16(b, 0), 0x1234);
  EXPECT_EQ(BitConverter::ToInt16(b, 2), -1);
  EXPECT_EQ(BitConverter::ToInt32(b, 2), 0x7FFFFFFF);
  EXPECT_EQ(BitConverter::ToUInt32(b, 0), 0xFFFF1234u);
  EXPECT_THROW(BitConverter::ToUInt16(b, 11), ERangeError);
  EXPECT_THROW(BitConverter::ToInt64(b, 5), ERangeError);
  EXPECT_THROW(BitConverter::ToInt32(b, -1), ERangeError);
  EXPECT_EQ(BitConverter::ToDouble(BitConverter::GetBytes(1.5), 0), 1.5);
  EXPECT_EQ(BitConverter::ToInt64(BitConverter::GetBytes(int64_t{-2}), 0), -2);
  EXPECT_EQ(BitConverter::GetBytes(uint16_t{0x1234}), (TBytes{0x34, 0x12}));
  EXPECT_EQ(BitConverter::GetBytes(int32_t{1}), (TBytes{1, 0, 0, 0}));
  EXPECT_EQ(BitConverter::ToSingle(BitConverter::GetBytes(uint32_t{0x3FC00000}), 0), 1.5f);

  TBytes dest(4, 0);
  ValueArray_Copy(TBytes{1, 2, 3}, 1, dest, 2, 2);
  EXPECT_EQ(dest, (TBytes{0, 0, 2, 3}));
  ValueArray_Copy(TBytes{9}, 0, dest, 4, 0);  // nothing to copy, nothing checked
  EXPECT_THROW(ValueArray_Copy(TBytes{1, 2, 3}, 2, dest, 0, 2), ERangeError);
  EXPECT_THROW(ValueArray_Copy(TBytes{1, 2, 3}, 0, dest, 3, 2), ERangeError);
  TBytes eight(10, 0);
  ValueArray_Copy(2.0, eight, 2);
  EXPECT_EQ(BitConverter::ToDouble(eight, 2), 2.0);
  EXPECT_THROW(ValueArray_Copy(2.0, eight, 3), ERangeError);
  EXPECT_TRUE(SameBytes({}, {}));
  EXPECT_FALSE(SameBytes({1}, {1, 0}));
  const uint8_t raw[] = {5, 6, 7};
  EXPECT_EQ(MakeDynArray(raw, 1), (TBytes{5, 6}));
}

TEST(Strings, CompareToValues) {
  EXPECT_EQ(CompareToValues(1, 2), -1);
  EXPECT_EQ(CompareToValues(uint8_t{3}, uint8_t{3}), 0);
  EXPECT_EQ(CompareToValues(uint16_t{9}, uint16_t{3}), 1);
  EXPECT_EQ(CompareToValues(1.0, 1.0 + 1e-15), 0);
  EXPECT_EQ(CompareToValues(1.0, 1.0001), -1);
  EXPECT_EQ(CompareToValues(1e20, 1e20 * (1 + 1e-13)), 0);
}

TEST(Strings, WebNames) {
  EXPECT_EQ(WebNameOfCodePage(1252), u"Windows-1252");
  EXPECT_EQ(WebNameOfCodePage(65001), u"utf-8");
  EXPECT_EQ(WebNameOfCodePage(437), u"IBM437");
  EXPECT_EQ(WebNameOfCodePage(50222), u"iso-2022-jp");
  EXPECT_EQ(WebNameOfCodePage(12345), u"");
  EXPECT_EQ(TDzdEncoding::WebName(Encoding::ANSI(1252)), u"Windows-1252");
  EXPECT_EQ(TDzdEncoding::WebName(Encoding::UTF8()), u"utf-8");
}

TEST(Strings, EncodingCountsOverPartsOfABuffer) {
  const uint8_t utf8[] = {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, 'b'};
  Encoding enc = Encoding::UTF8();
  EXPECT_EQ(TDzdEncoding::GetCharCountX(enc, utf8, 7), 4);  // the mark counts as a character
  EXPECT_EQ(TDzdEncoding::GetCharCountX(enc, utf8 + 3, 4), 3);
  char16_t out[8] = {};
  EXPECT_EQ(TDzdEncoding::GetCharsX(enc, utf8 + 3, 4, out, 8), 3);
  EXPECT_EQ(UString(out, 3), u"a\u00e9b");
  EXPECT_THROW(TDzdEncoding::GetCharsX(enc, utf8 + 3, 4, out, 2), ERangeError);
  EXPECT_EQ(TDzdEncoding::GetByteCountX(enc, u"a\u00e9b", 3), 4);
  EXPECT_EQ(TDzdEncoding::GetByteCountX(Encoding::Unicode(), u"ab", 2), 4);
  const uint8_t utf16[] = {'x', 0, 0xFF, 0xFE, 'y', 0};
  EXPECT_EQ(TDzdEncoding::GetCharCountX(Encoding::Unicode(), utf16, 6), 3);
  EXPECT_EQ(TDzdEncoding::GetCharCountX(Encoding::ANSI(1252), utf8, 0), 0);
}

}  // namespace
}  // namespace kestrow
