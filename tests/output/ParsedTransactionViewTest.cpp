#include "OutputFixture.h"

namespace kestrow {
namespace {

using ViewTest = OutputTest;

TEST_F(ViewTest, HeaderListsTheColumnsAndSetsTheirPositions) {
  const std::vector<UString> header = Lines(view.Header());
  ASSERT_EQ(header.size(), 29u);
  EXPECT_EQ(view.ColumnCount(), 29);
  const std::pair<int, const char16_t*> expected[] = {
      {0, u"Row #"},  {1, u"Date"},           {2, u"TransType"},      {3, u"Amount"},
      {4, u"Deposit"}, {5, u"Withdrawal"},    {6, u"Category"},       {7, u"Name (Payee/r)"},
      {8, u"Inv.Item"}, {9, u"Memo"},         {10, u"Doc/Check #"},   {11, u"Account Name"},
      {12, u"Class"}, {13, u"Split 1"},       {14, u"Split Category 1"}, {27, u"Split 8"},
      {28, u"Split Category 8"},
  };
  for (const auto& [pos, name] : expected) EXPECT_EQ(header[static_cast<size_t>(pos)], name) << pos;

  EXPECT_EQ(view.ColumnIndex(ParsedColumn::RowNum), 0);
  EXPECT_EQ(view.ColumnIndex(ParsedColumn::Payee), 7);
  EXPECT_EQ(view.ColumnIndex(ParsedColumn::AccountName), 11);
  EXPECT_EQ(view.ColumnIndex(SplitColumn(3)), 17);
  EXPECT_EQ(view.ColumnIndex(SplitCategoryColumn(8)), 28);
  // Columns outside the view keep "not in view".
  for (ParsedColumn c : {ParsedColumn::Balance, ParsedColumn::Reference, ParsedColumn::Price, ParsedColumn::Notes})
    EXPECT_EQ(view.ColumnIndex(c), kNotInView);

  int inView = 0;
  for (int i = 0; i < kParsedColumnCount; ++i) inView += view.ColumnIndex(static_cast<ParsedColumn>(i)) != kNotInView;
  EXPECT_EQ(inView, 29);
}

TEST_F(ViewTest, SecondHeaderCallReturnsTheSameListAndLeavesIndexesAlone) {
  const TStringList* first = &view.Header();
  view.Indexes().Set(ParsedColumn::Date, 200);
  EXPECT_EQ(&view.Header(), first);
  EXPECT_EQ(view.ColumnIndex(ParsedColumn::Date), 200);
}

TEST_F(ViewTest, ColumnCountBuildsTheListWhenNeeded) {
  EXPECT_EQ(view.ColumnCount(), 29);
  EXPECT_EQ(view.ColumnIndex(ParsedColumn::Memo), 9);
}

TEST_F(ViewTest, RightAndDateAmountColumns) {
  const std::vector<UString> right = Lines(view.RightColumns());
  ASSERT_EQ(right.size(), 19u);
  EXPECT_EQ(right.front(), u"Row #");
  EXPECT_EQ(right[6], u"Quantity of Shares");
  EXPECT_EQ(right.back(), u"Split 8");

  const std::vector<UString> both = Lines(view.DateAmountColumns());
  ASSERT_EQ(both.size(), 23u);
  EXPECT_TRUE(std::equal(right.begin(), right.end(), both.begin()));
  EXPECT_EQ(both[19], u"Date");
  EXPECT_EQ(both[22], u"Initiated");
  // Rebuilt on every call, never growing.
  EXPECT_EQ(view.DateAmountColumns().Count(), 23);
}

TEST_F(ViewTest, SetFormatsSwitchesAllFourFormats) {
  EXPECT_EQ(view.CurrentAmountFormat(), u",0.00;-,0.00");
  EXPECT_EQ(view.CurrentDateFormat(), u"MM\"/\"DD\"/\"YYYY");
  view.SetFormats(true);
  EXPECT_EQ(view.CurrentAmountFormat(), u"0.00;-0.00");
  EXPECT_EQ(view.CurrentPriceFormat(), u"0.000000;-0.000000");
  EXPECT_EQ(view.CurrentQuantityFormat(), u"0.000000;-0.000000");

  // A setter stores the format without touching the current ones.
  view.SetOutputDateFormat(u"DD/MM/YYYY");
  EXPECT_EQ(view.CurrentDateFormat(), u"MM\"/\"DD\"/\"YYYY");
  view.SetFormats(true);
  EXPECT_EQ(view.CurrentDateFormat(), u"DD/MM/YYYY");
  view.SetFormats(false);
  EXPECT_EQ(view.CurrentPriceFormat(), u",0.000000;-,0.000000");
}

}  // namespace
}  // namespace kestrow
