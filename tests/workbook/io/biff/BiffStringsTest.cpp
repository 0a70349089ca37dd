#include "workbook/io/biff/BiffStrings.h"

#include "tests/workbook/io/biff/BiffTestUtil.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/io/biff/FormulaCells.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

constexpr int kReadError = 0xE;

// ---- Strings held in one body

struct SimpleCase {
  const char* Name;
  bool Length16;
  Bytes Data;
  int64_t Pos;
  bool UseExt;
  int64_t Ext;
  std::u16string Text;
  int64_t Size;
  bool StrLenFails;  // GetStrLen needs the header fields GetSimpleString may miss
};

const Bytes kRuns8(8, 0xAA);
const Bytes kFarEast5(5, 0xBB);

const SimpleCase kSimpleCases[] = {
    {"Abc8Bit", true, {3, 0, 0, 'a', 'b', 'c'}, 0, false, 0, u"abc", 6, false},
    {"Abc16Bit", true, {3, 0, 1, 'a', 0, 'b', 0, 'c', 0}, 0, false, 0, u"abc", 9, false},
    {"OneByteCount", false, {3, 0, 'a', 'b', 'c'}, 0, false, 0, u"abc", 5, false},
    {"AtOffset", true, {9, 9, 9, 2, 0, 0, 'h', 'i'}, 3, false, 0, u"hi", 5, false},
    {"RunsAndFarEast", true, Cat({{2, 0, 0x0C, 2, 0, 5, 0, 0, 0, 'a', 'b'}, kRuns8, kFarEast5}), 0, false, 0, u"ab",
     2 + 1 + 2 + 4 + 2 + 8 + 5, false},
    {"RunsAndFarEast16Bit", true, Cat({{1, 0, 0x0D, 2, 0, 5, 0, 0, 0, 0x3A, 0x04}, kRuns8, kFarEast5}), 0, false, 0,
     u"\u043A", 2 + 1 + 2 + 4 + 2 + 8 + 5, false},
    {"CountZeroEnds16", true, {0, 0}, 0, false, 0, u"", 2, true},
    {"CountZeroEnds8", false, {0}, 0, false, 0, u"", 1, true},
    {"CountThreeEndsData", true, {3, 0}, 0, false, 0, u"", 2, true},
    {"ExternalCount", true, {0, 'x', 'y', 'z'}, 0, true, 3, u"xyz", 4, false},
    {"ExternalCount16Bit", false, {1, 'x', 0}, 0, true, 1, u"x", 3, false},
    {"EightBitCutAtEnd", true, {5, 0, 0, 'a', 'b'}, 0, false, 0, u"ab", 8, false},
    {"RunCountCutAtEnd", true, {0, 0, 8, 1}, 0, false, 0, u"", 5, true},
    {"FarEastSizeCutAtEnd", true, {0, 0, 4, 1, 0}, 0, false, 0, u"", 7, true},
};

class SimpleStringTest : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleStringTest, TextAndSize) {
  const SimpleCase& c = GetParam();
  UString text = u"stale";
  int64_t size = -1;
  StrOps::GetSimpleString(c.Length16, c.Data, c.Pos, c.UseExt, c.Ext, text, size);
  EXPECT_EQ(text, c.Text);
  EXPECT_EQ(size, c.Size);
  if (c.StrLenFails) {
    EXPECT_EQ(XlsCode([&] { StrOps::GetStrLen(c.Length16, c.Data, c.Pos, c.UseExt, c.Ext); }), kReadError);
  } else {
    EXPECT_EQ(StrOps::GetStrLen(c.Length16, c.Data, c.Pos, c.UseExt, c.Ext), c.Size);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SimpleStringTest, ::testing::ValuesIn(kSimpleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SimpleStringErrors, FieldsOutsideTheDataAreReadErrors) {
  struct Case {
    const char* Name;
    bool Length16;
    Bytes Data;
    int64_t Pos;
    bool UseExt;
    int64_t Ext;
  };
  const Case cases[] = {
      {"SixteenBitCharsPastEnd", true, {3, 0, 1, 'a', 0, 'b'}, 0, false, 0},
      {"HalfACharacter", true, {1, 0, 1, 'a'}, 0, false, 0},
      {"CountPastEnd", true, {3}, 0, false, 0},
      {"PosPastEnd", false, {1, 0, 'a'}, 4, false, 0},
      {"NegativePos", false, {1, 0, 'a'}, -1, false, 0},
      {"NegativeExternalCount", true, {0, 'a'}, 0, true, -1},
      {"HugeExternalCount", true, {1, 'a', 0}, 0, true, int64_t{1} << 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UString text;
    int64_t size = 0;
    EXPECT_EQ(XlsCode([&] { StrOps::GetSimpleString(c.Length16, c.Data, c.Pos, c.UseExt, c.Ext, text, size); }),
              kReadError);
  }
}

// ---- Strings across CONTINUE records (a STRING record reads its text so)

struct ChainCase {
  const char* Name;
  std::vector<Bytes> Bodies;
  std::u16string Text;
};

const ChainCase kChainCases[] = {
    {"OneRecord", {{3, 0, 0, 'a', 'b', 'c'}}, u"abc"},
    {"EightThenSixteen", {{5, 0, 0, 'a', 'b'}, {1, 'c', 0, 0x3A, 0x04, 'e', 0}}, u"abc\u043Ae"},
    {"SixteenThenEight", {{3, 0, 1, 'a', 0}, {0, 'b', 0xE9}}, u"ab\u00E9"},
    {"SwitchTwice", {{3, 0, 0, 'a'}, {1, 'b', 0}, {0, 'c'}}, u"abc"},
    {"CharactersStartInNextRecord", {{2, 0, 1}, {1, 0x3A, 0x04, 0x3B, 0x04}}, u"\u043A\u043B"},
    {"CountSplitByBoundary", {{3}, {0, 0, 'a', 'b', 'c'}}, u"abc"},
    {"CountZeroEndsData", {{0, 0}}, u""},
    {"CountZeroWithOption", {{0, 0, 1}}, u""},
};

class ChainStringTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainStringTest, Text) {
  const ChainCase& c = GetParam();
  auto head = Chain(TStringRecord::kId, c.Bodies);
  TContinueRecord* chain = head->ReleaseContinue();
  TStringRecord record(TStringRecord::kId, head->Data(), chain);
  EXPECT_EQ(record.Value(), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Forms, ChainStringTest, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ChainStringErrors, TextPastTheChainIsAReadError) {
  const std::vector<std::vector<Bytes>> cases = {
      {{3, 0, 0, 'a'}},            // chain ends
      {{3, 0, 0, 'a'}, {}},        // a continuation without its option byte
      {{3, 0, 0, 'a'}, {1, 'b'}},  // half a 16-bit character at the end
      {{3}},                       // count cut by the end
  };
  for (const auto& bodies : cases) {
    auto head = Chain(TStringRecord::kId, bodies);
    TContinueRecord* chain = head->ReleaseContinue();
    TStringRecord record(TStringRecord::kId, head->Data(), chain);
    EXPECT_EQ(XlsCode([&] { record.Value(); }), kReadError);
  }
}

// ---- Byte strings of BIFF2-7

TEST(Biff5String, DecodesWithTheEncoding) {
  const Encoding cp1252 = BiffCodePageEncoding(1252);
  UString text;
  StrOps::GetBiff5String(false, Bytes{4, 0x43, 0x61, 0x66, 0xE9}, 0, &cp1252, text);
  EXPECT_EQ(text, u"Caf\u00E9");
  StrOps::GetBiff5String(true, Bytes{7, 4, 0, 0x43, 0x61, 0x66, 0xE9, 9}, 1, &cp1252, text);
  EXPECT_EQ(text, u"Caf\u00E9");
  StrOps::GetBiff5String(true, Bytes{0x43, 0x61, 0x66, 0xE9}, 1, 2, &cp1252, text);
  EXPECT_EQ(text, u"af");
  // Multi-byte code pages get the count as a byte count.
  const Encoding sjis = BiffCodePageEncoding(932);
  StrOps::GetBiff5String(false, Bytes{2, 0x82, 0xA0}, 0, &sjis, text);
  EXPECT_EQ(text, u"\u3042");
}

TEST(Biff5String, WithoutEncodingTheLayoutIsBiff8) {
  UString text;
  StrOps::GetBiff5String(true, Bytes{2, 0, 1, 0x3A, 0x04, 'b', 0}, 0, nullptr, text);
  EXPECT_EQ(text, u"\u043Ab");
  StrOps::GetBiff5String(true, Bytes{0, 'x', 'y'}, 0, 2, nullptr, text);
  EXPECT_EQ(text, u"xy");
}

TEST(Biff5String, CountPastTheDataIsAReadError) {
  const Encoding cp1252 = BiffDefaultEncoding();
  UString text;
  EXPECT_EQ(XlsCode([&] { StrOps::GetBiff5String(false, Bytes{5, 'a', 'b'}, 0, &cp1252, text); }), kReadError);
  EXPECT_EQ(XlsCode([&] { StrOps::GetBiff5String(true, Bytes{1}, 0, &cp1252, text); }), kReadError);
  EXPECT_EQ(XlsCode([&] { StrOps::GetBiff5String(true, Bytes{'a'}, 0, 2, &cp1252, text); }), kReadError);
  EXPECT_EQ(XlsCode([&] { StrOps::GetBiff5String(true, Bytes{'a'}, 0, -1, &cp1252, text); }), kReadError);
}

TEST(Biff8StringFromBiff5, RewritesTheString) {
  struct Case {
    const char* Name;
    bool Length16;
    Bytes Data;
    int64_t Prefix;
    int64_t StrPos;
    int CodePage;  // 0: no encoding
    Bytes Expected;
  };
  const Bytes prefix = {1, 0, 2, 0, 15, 0};
  const Case cases[] = {
      {"CafeIn1252", true, Cat({prefix, {4, 0, 0x43, 0x61, 0x66, 0xE9}}), 6, 6, 1252,
       Cat({prefix, {4, 0, 0, 0x43, 0x61, 0x66, 0xE9}})},
      {"CyrillicIn1251", true, Cat({prefix, {2, 0, 0xC0, 0xC1}}), 6, 6, 1251,
       Cat({prefix, {2, 0, 1, 0x10, 0x04, 0x11, 0x04}})},
      {"OneByteCountBecomesAWord", false, Cat({prefix, {0xAA}, {2, 'o', 'k'}}), 6, 7, 1252,
       Cat({prefix, {2, 0, 0, 'o', 'k'}})},
      {"TrailingBytesDropped", true, Cat({prefix, {1, 0, 'z', 7, 7, 7}}), 6, 6, 1252, Cat({prefix, {1, 0, 0, 'z'}})},
      {"EmptyText", true, Cat({prefix, {0, 0}}), 6, 6, 1252, Cat({prefix, {0, 0, 0}})},
      {"NoEncoding", true, {2, 0, 1, 'h', 0, 'i', 0}, 0, 0, 0, {2, 0, 0, 'h', 'i'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Encoding encoding = c.CodePage ? BiffCodePageEncoding(c.CodePage) : BiffDefaultEncoding();
    TBytes out = {0xEE};
    StrOps::GetBiff8StringFromBiff5(c.Length16, c.Data, c.Prefix, c.StrPos, c.CodePage ? &encoding : nullptr, out);
    EXPECT_EQ(out, c.Expected);
  }
}

TEST(Biff8StringFromBiff5, EmptyDataAndBadPrefix) {
  const Encoding cp1252 = BiffDefaultEncoding();
  TBytes out = {1, 2};
  StrOps::GetBiff8StringFromBiff5(true, Bytes{}, 6, &cp1252, out);
  EXPECT_TRUE(out.empty());
  // A prefix longer than the data.
  EXPECT_EQ(XlsCode([&] { StrOps::GetBiff8StringFromBiff5(false, Bytes{1, 'a'}, 5, 0, &cp1252, out); }), kReadError);
  // The same position for prefix and string.
  StrOps::GetBiff8StringFromBiff5(false, Bytes{9, 1, 'a'}, 1, &cp1252, out);
  EXPECT_EQ(out, (Bytes{9, 1, 0, 0, 'a'}));
}

TEST(CompressUnicode, WritesLowBytesUntilAWideCharacter) {
  TBytes dest(5, 0);
  EXPECT_TRUE(StrOps::CompressUnicode(u"ab\u00E9", dest, 1));
  EXPECT_EQ(dest, (Bytes{0, 'a', 'b', 0xE9, 0}));
  TBytes wide(3, 0);
  EXPECT_FALSE(StrOps::CompressUnicode(u"a\u043Ab", wide, 0));
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[2], 0);
  EXPECT_EQ(XlsCode([&] { StrOps::CompressUnicode(u"abc", wide, 1); }), kReadError);
}

TEST(AppendBiff8String, PicksTheNarrowestForm) {
  TBytes out;
  StrOps::AppendBiff8String(u"ab", out);
  StrOps::AppendBiff8String(u"\u043A", out);
  EXPECT_EQ(out, (Bytes{2, 0, 0, 'a', 'b', 1, 0, 1, 0x3A, 0x04}));
  EXPECT_EQ(XlsCode([&] { StrOps::AppendBiff8String(UString(70000, u'a'), out); }), 0xF);
}

// ---- Code pages

struct CodePageCase {
  int32_t Value;
  Bytes Data;
  std::u16string Text;
};

const CodePageCase kCodePages[] = {
    {1250, {0x8A}, u"\u0160"},        {1251, {0xC0, 0xC1}, u"\u0410\u0411"}, {1252, {0x80, 0xE9}, u"\u20AC\u00E9"},
    {1253, {0xC1}, u"\u0391"},        {1254, {0xD0}, u"\u011E"},             {1255, {0xE0}, u"\u05D0"},
    {1256, {0xC7}, u"\u0627"},        {1257, {0xC0}, u"\u0104"},             {1258, {0xC3}, u"\u0102"},
    {874, {0xA1}, u"\u0E01"},         {932, {0x82, 0xA0}, u"\u3042"},        {936, {0xC4, 0xE3}, u"\u4F60"},
    {949, {0xB0, 0xA1}, u"\uAC00"},   {950, {0xA4, 0x40}, u"\u4E00"},        {32768, {0x80, 0x8E}, u"\u00C4\u00E9"},
    {32769, {0x80}, u"\u20AC"},       {367, {0x41, 0x7A}, u"Az"},            {1200, {0x41, 0x00, 0x3A, 0x04}, u"A\u043A"},
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, DecodesItsBytes) {
  const CodePageCase& c = GetParam();
  EXPECT_EQ(BiffCodePageEncoding(c.Value).Decode(c.Data), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Values, CodePageTest, ::testing::ValuesIn(kCodePages),
                         [](const auto& info) { return std::to_string(info.param.Value); });

TEST(CodePage, DefaultIsWindows1252AndUnknownValuesFail) {
  EXPECT_EQ(BiffDefaultEncoding().CodePage(), 1252);
  EXPECT_EQ(BiffCodePageEncoding(32769).CodePage(), 1252);
  for (int32_t value : {0, 1, 99, -5}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(BiffCodePageEncoding(value), Exception);
  }
}

}  // namespace
}  // namespace kestrow
