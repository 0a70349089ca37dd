#include <memory>

#include "OutputFixture.h"
#include "tests/support/TestSet.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

class ViewValuesTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    view.Header();
    account = Accounts().Create(u"bank.csv");
    account->AccountName = u"Checking";
    account->TargetAccountName = u"Mapped";  // the view shows the account's own name
  }
  UString Value(const TParsedTransaction& t, ParsedColumn c, const FormatSettings& fs = CommaThousandsSettings()) {
    return view.ColumnValue(t, view.ColumnIndex(c), fs);
  }
  TParsedAccount* account = nullptr;
};

// The grid and the view share one rule per column and differ in four
// columns only.
TEST_F(ViewValuesTest, GridAndViewDifferOnlyWhereMeant) {
  TParsedTransaction t(account);
  t.SetRawCategory(u"Groceries");
  t.SetMappedCategory(u"Food");
  t.SetPayee(u"SHOP 12");
  t.SetMappedPayee(u"Shop");
  t.SetInvItem(u"Item");
  t.SetMemo(u"memo");
  for (int k = 0; k < 6; ++k) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitAmount(k + 1);
    part->SetRawCategory(u"C" + IntToStr(k + 1));
    t.AddSplitTransaction(std::move(part));
  }
  const TColumnFormats formats{u"MM\"/\"DD\"/\"YYYY", u"0.00;-0.00", u"0.000000;-0.000000"};
  struct Case { ParsedColumn column; const char16_t* grid; const char16_t* view; };
  const Case cases[] = {
      {ParsedColumn::Category, u"Groceries", u"Food"}, {ParsedColumn::Payee, u"SHOP 12", u"Shop"},
      {ParsedColumn::InvItem, u"", u"Item"},           {ParsedColumn::Split4, u"4.00", u"4.00"},
      {ParsedColumn::Split5, u"", u"5.00"},            {ParsedColumn::SplitCategory6, u"", u"C6 /"},
      {ParsedColumn::Memo, u"memo", u"memo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(ColumnName(c.column)));
    EXPECT_EQ(ColumnText(t, c.column, TColumnTextUse::Grid, formats, CommaThousandsSettings()), c.grid);
    EXPECT_EQ(ColumnText(t, c.column, TColumnTextUse::View, formats, CommaThousandsSettings()), c.view);
  }
}

TEST_F(ViewValuesTest, ColumnTexts) {
  TParsedTransaction t(account);
  t.SetRow(42);
  t.SetDate(45358);  // 7 March 2024
  t.SetAmountOut(12.5);
  t.SetMappedCategory(u"Food");
  t.SetMappedPayee(u"Shop");
  t.SetInvItem(u"Item");
  t.SetMemo(u"memo");
  t.SetCheckNum(u"101");
  t.SetRawClass(u"Cls");
  t.SetTransType(u"DEBIT");
  t.SetIIFType(u"CHECK");

  struct Case { ParsedColumn column; const char16_t* text; };
  const Case cases[] = {
      {ParsedColumn::RowNum, u"42"},         {ParsedColumn::Date, u"03/07/2024"},
      {ParsedColumn::TransType, u""},        {ParsedColumn::Amount, u"-12.50"},
      {ParsedColumn::Deposit, u""},          {ParsedColumn::Withdrawal, u"12.50"},
      {ParsedColumn::Category, u"Food"},     {ParsedColumn::Payee, u"Shop"},
      {ParsedColumn::InvItem, u"Item"},      {ParsedColumn::Memo, u"memo"},
      {ParsedColumn::CheckNum, u"101"},      {ParsedColumn::AccountName, u"Checking"},
      {ParsedColumn::Class, u"Cls"},         {ParsedColumn::Split1, u"0.00"},
      {ParsedColumn::SplitCategory1, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(t, c.column), c.text) << ToUtf8(ColumnName(c.column));

  t.SetAmountIn(1234.5);
  t.SetAmountOut(0);
  EXPECT_EQ(Value(t, ParsedColumn::Deposit), u"1,234.50");
  EXPECT_EQ(Value(t, ParsedColumn::Withdrawal), u"");
  EXPECT_EQ(Value(t, ParsedColumn::Amount), u"1,234.50");

  TParsedTransaction loose;
  EXPECT_EQ(Value(loose, ParsedColumn::AccountName), u"");
}

TEST_F(ViewValuesTest, SplitColumns) {
  TParsedTransaction t(account);
  t.SetAmount(100);
  for (auto [amount, category] : {std::pair{60.0, u"Rent"}, std::pair{-40.0, u"Fees"}}) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitAmount(amount);
    part->SetRawCategory(category);
    t.AddSplitTransaction(std::move(part));
  }
  EXPECT_EQ(Value(t, SplitColumn(1)), u"60.00");
  // The part's raw category, as the model composes it from category and tag.
  EXPECT_EQ(Value(t, SplitCategoryColumn(1)), t.Split()[0]->RawCategory());
  EXPECT_TRUE(Value(t, SplitCategoryColumn(1)).starts_with(u"Rent"));
  EXPECT_EQ(Value(t, SplitColumn(2)), u"-40.00");
  EXPECT_EQ(Value(t, SplitCategoryColumn(2)), t.Split()[1]->RawCategory());
  for (int n = 3; n <= 8; ++n) {
    EXPECT_EQ(Value(t, SplitColumn(n)), u"0.00") << n;
    EXPECT_EQ(Value(t, SplitCategoryColumn(n)), u"") << n;
  }
}

TEST_F(ViewValuesTest, PositionsOutsideTheView) {
  TParsedTransaction t(account);
  t.SetRow(1);
  for (int n : {-1, 29, 200, 255, 256, 100000})
    EXPECT_EQ(view.ColumnValue(t, n, CommaThousandsSettings()), u"") << n;
  // Before a view builds its list, no position reads a column, not even one
  // marked "not in view".
  const TParsedTransactionView unbuilt;
  for (int n : {0, 1, 255}) EXPECT_EQ(unbuilt.ColumnValue(t, n, CommaThousandsSettings()), u"") << n;
}

// Each view keeps its own formats, column list and positions: two views in
// one process never see each other's settings.
TEST_F(ViewValuesTest, TwoViewsKeepTheirOwnFormatsAndPositions) {
  TParsedTransaction t(account);
  t.SetDate(45358);  // 7 March 2024
  t.SetAmount(-1234.5);
  const FormatSettings fs = CommaThousandsSettings();

  TParsedTransactionView other;
  other.SetViewDateFormat(u"yyyy-mm-dd");
  other.SetViewAmountFormat(u"0.0;(0.0)");
  other.SetOutputDateFormat(u"DD/MM/YYYY");
  other.SetOutputAmountFormat(u"0.000;-0.000");
  other.SetFormats(false);
  // The first view's list gives the second no positions.
  EXPECT_EQ(other.ColumnIndex(ParsedColumn::Date), kNotInView);
  EXPECT_EQ(other.ColumnValue(t, view.ColumnIndex(ParsedColumn::Date), fs), u"");
  other.Header();

  const ParsedColumn date = ParsedColumn::Date, amount = ParsedColumn::Amount;
  EXPECT_EQ(other.ColumnValue(t, other.ColumnIndex(date), fs), u"2024-03-07");
  EXPECT_EQ(other.ColumnValue(t, other.ColumnIndex(amount), fs), u"(1234.5)");
  EXPECT_EQ(Value(t, date), u"03/07/2024");
  EXPECT_EQ(Value(t, amount), u"-1,234.50");

  // Switching one view to its output formats leaves the other's current.
  TStringList first, second;
  other.Row(t, true, second, fs);
  EXPECT_EQ(Value(t, date), u"03/07/2024");
  EXPECT_EQ(Value(t, amount), u"-1,234.50");
  view.Row(t, true, first, fs);
  EXPECT_EQ((std::pair{first[1], first[3]}), (std::pair<UString, UString>{u"03/07/2024", u"-1234.50"}));
  EXPECT_EQ((std::pair{second[1], second[3]}), (std::pair<UString, UString>{u"07/03/2024", u"-1234.500"}));
  EXPECT_EQ(view.XeroRow(t, fs)[0], u"03/07/2024");
  EXPECT_EQ(other.XeroRow(t, fs)[0], u"07/03/2024");

  // Moving a column in one view leaves the other's position alone.
  other.Indexes().Set(date, 200);
  EXPECT_EQ(view.ColumnIndex(date), 1);
  EXPECT_EQ(Value(t, date), u"03/07/2024");
}

TEST_F(ViewValuesTest, RowSwitchesFormats) {
  TParsedTransaction t(account);
  t.SetDate(45358);
  t.SetAmount(-1234.5);
  view.SetOutputDateFormat(u"DD/MM/YYYY");

  TStringList list;
  list.Add(u"old");
  view.Row(t, true, list, CommaThousandsSettings());
  std::vector<UString> row = Lines(list);
  ASSERT_EQ(row.size(), 29u);
  EXPECT_EQ(row[1], u"07/03/2024");
  EXPECT_EQ(row[3], u"-1234.50");
  EXPECT_EQ(view.CurrentAmountFormat(), u"0.00;-0.00");  // stays switched

  view.Row(t, false, list, CommaThousandsSettings());
  row = Lines(list);
  ASSERT_EQ(row.size(), 29u);
  EXPECT_EQ(row[1], u"03/07/2024");
  EXPECT_EQ(row[3], u"-1,234.50");
  EXPECT_EQ(row[2], u"");
}

TEST_F(ViewValuesTest, NumbersFollowTheCallersSettings) {
  TParsedTransaction t(account);
  t.SetDate(45358);
  t.SetAmount(-1234.5);
  const FormatSettings european = CommaSettings();
  EXPECT_EQ(Value(t, ParsedColumn::Amount, european), u"-1.234,50");
  // The view's date pattern has literal slashes.
  EXPECT_EQ(Value(t, ParsedColumn::Date, european), u"03/07/2024");
  view.SetViewDateFormat(u"DD/MM/YYYY");
  view.SetFormats(false);
  EXPECT_EQ(Value(t, ParsedColumn::Date, european), u"07.03.2024");
}

}  // namespace
}  // namespace kestrow
