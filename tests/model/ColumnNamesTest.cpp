#include "ModelFixture.h"
#include "model/ParsedTransactionColumnNames.h"

namespace kestrow {
namespace {

using ColumnNamesTest = ModelTest;

TEST_F(ColumnNamesTest, AttributesOfKnownColumns) {
  struct Case { const char16_t* name; int32_t width; uint8_t right; };
  const Case cases[] = {
      {u"Row #", 5, 1}, {u"Date", 7, 0}, {u"Split 5", 10, 1}, {u"Split 8", 10, 1}, {u"Name (Payee/r)", 11, 0},
      {u"Doc/Check #", 4, 0}, {u"Balance", 8, 1}, {u"Account #", 12, 0}, {u"DEBIT/CREDIT", 5, 0},
  };
  for (const auto& c : cases) {
    TParsedColumnAttributes a = ParsedColumnAttributes(99, 0);
    GetParsedColumnAttributes(c.name, a);
    EXPECT_EQ(a.Width, c.width) << ToUtf8(c.name);
    EXPECT_EQ(a.RightAligned, c.right) << ToUtf8(c.name);
  }
}

TEST_F(ColumnNamesTest, OtherNamesLeaveTheRecordAsPassed) {
  for (const char16_t* name : {u"Withdrawal", u"Split Category 1", u"row #", u"", u"Nonsense"}) {
    TParsedColumnAttributes a = ParsedColumnAttributes(33, 1);
    GetParsedColumnAttributes(name, a);
    EXPECT_EQ(a.Width, 33) << ToUtf8(name);
    EXPECT_EQ(a.RightAligned, 1) << ToUtf8(name);
  }
}

TEST_F(ColumnNamesTest, NamesAndIndexes) {
  EXPECT_EQ(ColumnName(ParsedColumn::RowNum), u"Row #");
  EXPECT_EQ(ColumnName(ParsedColumn::Rate), u"Rate");
  EXPECT_EQ(ColumnName(SplitColumn(1)), u"Split 1");
  EXPECT_EQ(ColumnName(SplitCategoryColumn(8)), u"Split Category 8");
  EXPECT_EQ(FurtherColumnNames().back(), u"Amortization: Original loan amount");

  TColumnIndexes indexes;
  int withIndex = 0;
  for (int i = 0; i < kParsedColumnCount; ++i) {
    auto c = static_cast<ParsedColumn>(i);
    EXPECT_EQ(indexes.Get(c), kNotInView);
    withIndex += HasColumnIndex(c);
  }
  EXPECT_EQ(withIndex, 63);
  indexes.Set(ParsedColumn::Date, 1);
  indexes.Set(ParsedColumn::Debit, 2);  // has no index: ignored
  EXPECT_EQ(indexes.Get(ParsedColumn::Date), 1);
  EXPECT_EQ(indexes.Get(ParsedColumn::Debit), kNotInView);
}

}  // namespace
}  // namespace kestrow
