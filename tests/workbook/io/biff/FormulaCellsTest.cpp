#include "workbook/io/biff/FormulaCells.h"

#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/biff/BiffTestUtil.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/model/CellStore.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

constexpr int kReadError = 0xE;

// FORMULA data: row 2, column 3, XF 15, the result bytes, options 0x0102,
// chain field 0x04030201, and the tokens (1 + 1 = a ptgInt pair and ptgAdd).
const Bytes kTokens = {0x1E, 1, 0, 0x1E, 1, 0, 0x03};
Bytes Formula(const Bytes& result, const Bytes& tokens = kTokens, const Bytes& extra = {}) {
  return Cat({{2, 0, 3, 0, 15, 0}, result, Word(0x0102), {1, 2, 3, 4}, Word(static_cast<uint16_t>(tokens.size())),
              tokens, extra});
}

struct ResultCase {
  const char* Name;
  Bytes Result;
  TFormulaValueType Kind;
  double Number;
  std::u16string Text;
  bool PendingString;
  int32_t NumericKind;
};

const ResultCase kResults[] = {
    {"NumberOne", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, TFormulaValueType::Number, 1, u"1", false, kNumericKindNumber},
    {"NegativeNumber", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, TFormulaValueType::Number, -2.5, u"-2.5", false,
     kNumericKindNumber},
    {"TextFromString", {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::StringValue, 0, u"", true,
     kNumericKindString},
    {"True", {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Boolean, 1, u"TRUE", false, kNumericKindBoolean},
    {"FalseForAnyOtherByte", {1, 0, 2, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Boolean, 0, u"FALSE", false,
     kNumericKindBoolean},
    {"ErrorDiv0", {2, 0, 7, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Error, 7, u"#DIV/0!", false, kNumericKindError},
    {"ErrorNA", {2, 0, 42, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Error, 42, u"#N/A", false, kNumericKindError},
    {"UnknownErrorIsEmpty", {2, 0, 8, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Empty, 0, u"", false,
     kNumericKindEmpty},
    {"EmptyText", {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::StringValue, 0, u"", false, kNumericKindString},
    {"UnknownTypeIsEmpty", {4, 0, 1, 0, 0, 0, 0xFF, 0xFF}, TFormulaValueType::Empty, 0, u"", false,
     kNumericKindEmpty},
};

class CachedResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(CachedResultTest, DecodedFromTheEightBytes) {
  PinnedSettings pin("en_US");
  const ResultCase& c = GetParam();
  TFormulaRecord formula(Formula(c.Result));
  EXPECT_TRUE(formula.IsFormula());
  EXPECT_EQ(formula.HasPendingString(), c.PendingString);
  TCellValue value;
  formula.GetValue(nullptr, nullptr, value);
  ASSERT_TRUE(value.IsFormula());
  EXPECT_EQ(value.FormulaResult().ValueType, c.Kind);
  if (c.Kind != TFormulaValueType::StringValue) {
    EXPECT_EQ(value.FormulaResult().Number, c.Number);
  }
  EXPECT_EQ(value.ToSimpleString(), c.Text);
  int32_t kind = -1, error = -1;
  formula.GetNumericValue(kind, error);
  EXPECT_EQ(kind, c.NumericKind);
  EXPECT_EQ(error, c.Kind == TFormulaValueType::Error ? static_cast<int32_t>(c.Number) : kNoErrorCode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CachedResultTest, ::testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormulaRecord, KeepsItsFieldsAndTokensOpaque) {
  const Bytes extra = {9, 8, 7};
  TFormulaRecord formula(Formula({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, kTokens, extra));
  EXPECT_EQ(formula.Row(), 2);
  EXPECT_EQ(formula.Col(), 3);
  EXPECT_EQ(formula.OptionFlags(), 0x0102);
  EXPECT_EQ(formula.ChainField(), 0x04030201u);
  EXPECT_EQ(formula.Flags(), 0);
  EXPECT_EQ(Bytes(formula.Tokens().begin(), formula.Tokens().end()), kTokens);
  EXPECT_EQ(Bytes(formula.ExtraData().begin(), formula.ExtraData().end()), extra);
  int32_t row = -1, col = -1;
  EXPECT_FALSE(formula.IsExp(row, col));

  TFormulaRecord shared(Formula({0, 0, 0, 0, 0, 0, 0, 0}, {0x01, 5, 0, 1, 0}));
  EXPECT_TRUE(shared.IsExp(row, col));
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 1);

  TRecordPtr<TFormulaRecord> copy(static_cast<TFormulaRecord*>(formula.MemberwiseClone()));
  EXPECT_EQ(copy->Row(), 2);
  EXPECT_EQ(copy->CachedResult(), formula.CachedResult());
  EXPECT_EQ(copy->ExtraData().size(), 3u);
}

TEST(FormulaRecord, TruncatedBodiesAreReadErrors) {
  const Bytes full = Formula({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  const std::vector<Bytes> cases = {
      {},
      Bytes(full.begin(), full.begin() + 13),  // inside the result
      Bytes(full.begin(), full.begin() + 21),  // half a token count
      Bytes(full.begin(), full.end() - 1),     // a token short
      Cat({Bytes(full.begin(), full.begin() + 20), Word(0xFFFF)}),  // a huge token count over no tokens
  };
  for (const Bytes& data : cases) {
    SCOPED_TRACE(data.size());
    EXPECT_EQ(XlsCode([&] { TFormulaRecord formula(data); }), kReadError);
  }
  // No tokens at all is a formula all the same.
  TFormulaRecord bare(Formula({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {}));
  EXPECT_TRUE(bare.Tokens().empty());
}

// ---- STRING after FORMULA

TStringRecord StringRecord(const std::vector<Bytes>& bodies) {
  auto head = Chain(TStringRecord::kId, bodies);
  TContinueRecord* chain = head->ReleaseContinue();
  return TStringRecord(TStringRecord::kId, head->Data(), chain);
}

const Bytes kTextResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// Stores a FORMULA cell as the loader does and makes it the last formula.
TFormulaRecord* StoreFormula(TCellList& cells, TLastFormula& last, int32_t row, int32_t col) {
  auto* formula = cells.NewRecord<TFormulaRecord>(TByteView(Formula(kTextResult)));
  cells.AddRecord(TCell::Create(col, 15, formula), row);
  last.Set(cells, row, col);
  return formula;
}

std::u16string CellText(const TCellList& cells, int32_t row, int32_t col) {
  TCellValue value;
  int32_t xf = 0;
  cells.GetValue(row, col, -1, value, xf);
  return value.ToSimpleString();
}

TEST(StringResult, EachStringGoesToTheFormulaBeforeIt) {
  TCellList cells;
  TLastFormula last;
  TFormulaRecord* first = StoreFormula(cells, last, 2, 3);
  EXPECT_TRUE(first->HasPendingString());
  EXPECT_EQ(last.Find(), first);
  last.TakeString(StringRecord({{2, 0, 0, 'o', 'k'}}));
  StoreFormula(cells, last, 3, 0);
  last.TakeString(StringRecord({{3, 0, 0, 'a'}, {1, 0x3A, 0x04, 'b', 0}}));
  EXPECT_FALSE(first->HasPendingString());
  EXPECT_EQ(CellText(cells, 2, 3), u"ok");
  EXPECT_EQ(CellText(cells, 3, 0), u"a\u043Ab");
  // Without its STRING record a text result exports as empty text.
  StoreFormula(cells, last, 4, 0);
  EXPECT_EQ(CellText(cells, 4, 0), u"");
}

TEST(StringResult, WithoutFormulaTheFileIsInvalid) {
  TCellList cells;
  TLastFormula last;
  EXPECT_EQ(XlsCode([&] { last.TakeString(StringRecord({{2, 0, 0, 'o', 'k'}})); }), 4);
  StoreFormula(cells, last, 0, 0);
  last.Clear();  // the sheet ended
  EXPECT_EQ(XlsCode([&] { last.TakeString(u"x"); }), 4);
  // A STRING text cut by its chain fails the load.
  StoreFormula(cells, last, 0, 0);
  EXPECT_EQ(XlsCode([&] { last.TakeString(StringRecord({{4, 0, 0, 'a'}})); }), kReadError);
}

TEST(StringResult, AFormulaReplacedBeforeItsStringIsNotTouched) {
  TCellList cells;
  TLastFormula last;
  StoreFormula(cells, last, 1, 1);
  // A second cell record for the same position frees the formula.
  cells.AddRecord(TCell::Create(1, 15, new TxLabelRecord(u"label")), 1);
  EXPECT_EQ(last.Find(), nullptr);
  last.TakeString(StringRecord({{2, 0, 0, 'o', 'k'}}));
  EXPECT_EQ(CellText(cells, 1, 1), u"label");
  // A position outside the rows read finds nothing either.
  last.Set(cells, 500, 0);
  EXPECT_EQ(last.Find(), nullptr);
  last.TakeString(u"x");
}

TEST(StringResult, EachStringFindsItsFormulaInARowFilledRightToLeft) {
  // FORMULA, a cell left of it, STRING, all the way to the row's first
  // column: each STRING looks its formula up while the row is still being
  // filled out of order, and that must not sort the row each time.
  TCellList cells;
  TLastFormula last;
  constexpr int kCols = 16383;
  for (int col = kCols; col >= 1; col -= 2) {
    StoreFormula(cells, last, 0, col);
    cells.AddRecord(TCell::CreateNumber(col - 1, 15, col - 1), 0);
    last.TakeString(u"f" + FromUtf8(std::to_string(col)));
  }
  EXPECT_LT(cells.CellsMoved(), int64_t{kCols} * 40);
  for (int col = kCols; col >= 1; col -= 2) {
    ASSERT_EQ(CellText(cells, 0, col), u"f" + FromUtf8(std::to_string(col))) << col;
    ASSERT_EQ(CellText(cells, 0, col - 1), FromUtf8(std::to_string(col - 1))) << col;
  }
}

TEST(StringResult, StringRecordFromText) {
  TRecordPtr<TStringRecord> narrow(TStringRecord::Create(u"caf\u00E9"));
  EXPECT_EQ(narrow->Data(), (Bytes{4, 0, 0, 'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(narrow->Value(), u"caf\u00E9");
  TRecordPtr<TStringRecord> wide(TStringRecord::Create(u"\u043A"));
  EXPECT_EQ(wide->Data(), (Bytes{1, 0, 1, 0x3A, 0x04}));
  EXPECT_EQ(wide->Value(), u"\u043A");
}

// ---- Results stored from values

TEST(FormulaResult, ValuesBecomeResults) {
  PinnedSettings pin("en_US");
  struct Case {
    const char* Name;
    TCellValue Value;
    TFormulaValueType Kind;
    std::u16string Text;
  };
  const Case cases[] = {
      {"EmptyIsZero", TCellValue(), TFormulaValueType::Number, u"0"},
      {"Number", TCellValue(2.5), TFormulaValueType::Number, u"2.5"},
      {"Text", TCellValue(u"hi"), TFormulaValueType::StringValue, u"hi"},
      {"Boolean", TCellValue(true), TFormulaValueType::Boolean, u"TRUE"},
      {"Error", TCellValue(TDzdFormulaErrorValue::ErrRef), TFormulaValueType::Error, u"#REF!"},
      {"FormulaIsZero", TCellValue(TFormula(u"=1", TSingleFormulaValue(5.0))), TFormulaValueType::Number, u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormulaRecord formula(4, 5, 0, TBytes{0x1E, 1, 0}, c.Value);
    EXPECT_EQ(formula.Flags(), TFormulaRecord::kRecalculated);
    EXPECT_EQ(formula.CachedResult().ValueType, c.Kind);
    TCellValue value;
    formula.GetValue(nullptr, nullptr, value);
    EXPECT_EQ(value.ToSimpleString(), c.Text);
  }
  TFormulaRecord formula(0, 0, 0, TBytes{}, TCellValue());
  formula.SetFormulaResult(TSingleFormulaValue(TAddress(u"", 1, 1)));
  EXPECT_EQ(formula.CachedResult(), TSingleFormulaValue(TDzdFormulaErrorValue::ErrNA));
  TSingleFormulaValue date(45000.0);
  date.ValueType = TFormulaValueType::DateTime;
  formula.SetFormulaResult(date);
  EXPECT_TRUE(formula.CachedResult().IsDateTime());
}

TEST(FormulaResult, AValueKeptOverAFormulaBecomesItsResult) {
  TCellList cells;
  auto* formula = cells.NewRecord<TFormulaRecord>(TByteView(Formula(kTextResult)));
  cells.AddRecord(TCell::Create(3, 15, formula), 2);
  cells.AddRecord(TCell::Create(3, 16, new TNumberRecord(7)), 2, true, nullptr);
  TCellValue value;
  int32_t xf = -1;
  cells.GetValue(2, 3, -1, value, xf);
  ASSERT_TRUE(value.IsFormula());
  EXPECT_EQ(value.FormulaResult(), TSingleFormulaValue(7.0));
  EXPECT_EQ(xf, 16);
  EXPECT_FALSE(formula->HasPendingString());
}

// ---- SHRFMLA

TEST(ShrFmlaBody, FieldsAndTruncation) {
  const Bytes body = Cat({Word(4), Word(9), {1, 3}, {0, 6}, Word(3), {0x1E, 1, 0}, {0xEE}});
  const TShrFmlaBody b = TShrFmlaBody::Read(body);
  EXPECT_EQ(b.FirstRow, 4);
  EXPECT_EQ(b.LastRow, 9);
  EXPECT_EQ(b.FirstCol, 1);
  EXPECT_EQ(b.LastCol, 3);
  EXPECT_EQ(b.UseCount, 6);
  EXPECT_EQ(b.Tokens.size(), 3u);
  EXPECT_EQ(b.ExtraData.size(), 1u);
  for (size_t cut : {size_t{0}, size_t{9}, size_t{12}}) {
    const Bytes part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(XlsCode([&] { TShrFmlaBody::Read(part); }), kReadError) << cut;
  }
}

}  // namespace
}  // namespace kestrow
