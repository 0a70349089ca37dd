#include "workbook/io/biff/StringCells.h"

#include "tests/workbook/io/biff/BiffTestUtil.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

constexpr int kReadError = 0xE;
const Bytes kCell = {1, 0, 2, 0, 15, 0};  // row 1, column 2, XF 15

struct TextCase {
  const char* Name;
  Bytes Data;
  std::u16string Text;
};

const TextCase kLabels[] = {
    {"CountZeroAndNothingElse", Cat({kCell, {0, 0}}), u""},
    {"CountZeroWithOption", Cat({kCell, {0, 0, 0}}), u""},
    {"EightBit", Cat({kCell, {3, 0, 0, 'a', 'b', 'c'}}), u"abc"},
    {"SixteenBit", Cat({kCell, {3, 0, 1, 'a', 0, 'b', 0, 'c', 0}}), u"abc"},
    {"Wide", Cat({kCell, {2, 0, 1, 0x3A, 0x04, 0xAC, 0x20}}), u"\u043A\u20AC"},
    {"LowBytesAreLatin1", Cat({kCell, {2, 0, 0, 0xE9, 0x80}}), u"\u00E9\u0080"},
};

class LabelTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(LabelTest, ValueIsThePlainText) {
  TLabelRecord label(GetParam().Data);
  TCellValue value;
  label.GetValue(nullptr, nullptr, value);
  ASSERT_TRUE(value.IsString());
  EXPECT_EQ(value.AsPlainString(), GetParam().Text);
  EXPECT_EQ(value.RichText().RTFRunCount(), 0);
  int32_t kind = -1, error = -1;
  EXPECT_EQ(label.GetNumericValue(kind, error), GetParam().Text.empty() ? 0 : 1);
  EXPECT_EQ(kind, kNumericKindString);
}

INSTANTIATE_TEST_SUITE_P(Forms, LabelTest, ::testing::ValuesIn(kLabels),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LabelRecord, TruncatedTextIsAReadError) {
  const Bytes cases[] = {
      Cat({kCell, {5, 0, 0, 'a', 'b', 'c'}}),  // characters past the body
      Cat({kCell, {2, 0, 1, 'a', 0, 'b'}}),    // half a 16-bit character
      Cat({kCell, {1}}),                       // count cut by the end
      kCell,                                   // no text at all
      Bytes{1, 0, 2},                          // not even the cell fields
  };
  for (const Bytes& data : cases) {
    TLabelRecord label(data);
    TCellValue value;
    EXPECT_EQ(XlsCode([&] { label.GetValue(nullptr, nullptr, value); }), kReadError);
  }
}

TEST(LabelRecord, CloneKeepsTheData) {
  TLabelRecord label(Cat({kCell, {2, 0, 0, 'o', 'k'}}));
  TRecordPtr<TLabelRecord> copy(static_cast<TLabelRecord*>(label.MemberwiseClone()));
  EXPECT_EQ(copy->Text(), u"ok");
  EXPECT_EQ(copy->Get_GetId(), 0x204);
  EXPECT_EQ(copy->TotalSizeNoHeaders(), 11);
}

// ---- RSTRING

// Fonts 0-3 and 5 of a workbook (index 4 does not exist): positions 0-4.
struct Fonts {
  TFontList List;
  Fonts() {
    for (int i = 0; i < 5; ++i) {
      TDzdFont f = TDzdFont::Create();
      f.Size20 = 200 + i;
      List.Add(f);
    }
  }
  TDzdFont At(int position) const { return List.Get(position); }
};

struct FontCells : ICellList {
  explicit FontCells(const IFontSource* fonts) : FontSource(fonts) {}
  const IFontSource* FontSource;
  TWorkbookGlobals* Get_Globals() const override { return nullptr; }
  const IFontSource* Get_FontSource() const override { return FontSource; }
};

TEST(RStringRecord, RunCountZeroIsTheLabelText) {
  const Bytes text = {3, 0, 0, 'a', 'b', 'c'};
  TRStringRecord rstring(Cat({kCell, text, Word(0)}));
  TLabelRecord label(Cat({kCell, text}));
  TCellValue rich, plain;
  rstring.GetValue(nullptr, nullptr, rich);
  label.GetValue(nullptr, nullptr, plain);
  ASSERT_TRUE(rich.IsString());
  EXPECT_EQ(rich.RichText().RTFRunCount(), 0);
  EXPECT_EQ(rich.ToSimpleString(), plain.ToSimpleString());
}

TEST(RStringRecord, RunsTakeTheirFontsAndMissingFontsFallBackToFontZero) {
  Fonts fonts;
  TBiffFontSource source(fonts.List);
  FontCells cells(&source);
  // Runs at 0 with font 1, 1 with font 5 (position 4), 2 with font 4 (none),
  // 3 with font 9 (past the list).
  TRStringRecord rstring(Cat({kCell, {4, 0, 0, 'w', 'x', 'y', 'z'}, Word(4), Word(0), Word(1), Word(1), Word(5),
                              Word(2), Word(4), Word(3), Word(9)}));
  TCellValue value;
  rstring.GetValue(&cells, nullptr, value);
  const TRichString& rich = value.RichText();
  EXPECT_EQ(rich.Value(), u"wxyz");
  ASSERT_EQ(rich.RTFRunCount(), 4);
  const TDzdFont expected[] = {fonts.At(1), fonts.At(4), fonts.At(0), fonts.At(0)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rich.RTFRun(i).FirstChar, i);
    EXPECT_EQ(rich.RTFRun(i).Font, expected[i]) << "run " << i;
  }
}

TEST(RStringRecord, FontSourceEdges) {
  TFontList empty;
  TBiffFontSource none(empty);
  EXPECT_EQ(none.GetFont(0), TDzdFont::Create());
  EXPECT_EQ(none.GetFont(-3), TDzdFont::Create());
  // Without a font source the runs keep their positions with null fonts.
  TRStringRecord rstring(Cat({kCell, {1, 0, 0, 'a'}, Word(1), Word(0), Word(7)}));
  const TRichString rich = rstring.Value(nullptr);
  ASSERT_EQ(rich.RTFRunCount(), 1);
  EXPECT_FALSE(rich.RTFRun(0).Font.HasValue());
}

TEST(RStringRecord, TruncatedRunsAreReadErrors) {
  const Bytes text = {2, 0, 0, 'a', 'b'};
  const Bytes cases[] = {
      Cat({kCell, text}),                              // no run count
      Cat({kCell, text, {1}}),                         // half a run count
      Cat({kCell, text, Word(2), Word(0), Word(1)}),   // one run of two
      Cat({kCell, text, Word(0xFFFF)}),                // a huge count over no data
  };
  for (const Bytes& data : cases) {
    TRStringRecord rstring(data);
    TCellValue value;
    EXPECT_EQ(XlsCode([&] { rstring.GetValue(nullptr, nullptr, value); }), kReadError);
  }
}

// ---- SST and LABELSST

TEST(SSTRecord, CountAndTheTableReadsEveryStoredString) {
  // The header says 1 unique string; three are stored, one across a CONTINUE.
  auto parts = Chain(TSSTRecord::kId, {Cat({{3, 0, 0, 0, 1, 0, 0, 0}, {2, 0, 0, 'o', 'n'}, {3, 0, 0, 't', 'w'}}),
                                       Cat({{1, 'o', 0}, {2, 0, 0, 'o', 'n'}})});
  TContinueRecord* chain = parts->ReleaseContinue();
  TSSTRecord sst(TSSTRecord::kId, parts->Data(), chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(sst.Get_Count(), 1u);
  TSST table;
  table.Load(sst);
  ASSERT_EQ(table.IndexCount(), 3);
  EXPECT_EQ(table.Count(), 2);  // "on" twice is one entry
  TSSTEntry* second = TLabelSSTBody::Attach(table, Cat({kCell, {1, 0, 0, 0}}));
  EXPECT_EQ(second->String().Text(), u"two");
  EXPECT_EQ(second->RefCount(), 1);
  second->ReleaseRef();
  TRecordPtr<TSSTRecord> copy(static_cast<TSSTRecord*>(sst.DoCopyTo(nullptr)));
  EXPECT_NE(copy->Continue(), nullptr);
  EXPECT_EQ(copy->Get_Count(), 1u);
}

TEST(SSTRecord, ShortBodiesAndBadIndexes) {
  TSSTRecord shortSst(TSSTRecord::kId, Bytes{0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(XlsCode([&] { shortSst.Get_Count(); }), kReadError);

  TSST table;
  table.Load(TSSTRecord(TSSTRecord::kId, Cat({{1, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 'x'}})));
  EXPECT_EQ(XlsCode([&] { TLabelSSTBody::StringIndex(Cat({kCell, {0, 0, 0}})); }), kReadError);
  EXPECT_EQ(XlsCode([&] { TLabelSSTBody::Attach(table, Bytes{}); }), kReadError);
  EXPECT_EQ(XlsCode([&] { TLabelSSTBody::Attach(table, Cat({kCell, {1, 0, 0, 0}})); }), 4);
  EXPECT_EQ(XlsCode([&] { TLabelSSTBody::Attach(table, Cat({kCell, {0xFF, 0xFF, 0xFF, 0xFF}})); }), 4);
  EXPECT_EQ(TLabelSSTBody::StringIndex(Cat({kCell, {0xFF, 0xFF, 0xFF, 0xFF}})), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kestrow
