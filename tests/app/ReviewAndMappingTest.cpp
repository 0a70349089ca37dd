// The review grid, the year box, the amount sign, the column and account
// mapping and the window's side operations, on transactions made by hand.
#include <gtest/gtest.h>

#include "ScriptedDesktop.h"
#include "app/main_form.h"
#include "app/settings_helper.h"
#include "parsing/DateHelper.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"

namespace kestrow {
namespace {

using testing::FixedClock;
using testing::ScriptedDesktop;
using testing::TempFolders;

// Grid positions of the view's columns.
enum Col {
  // Each value is the grid column index and also the 1-based position passed to MappingRow, so
  // Date picks mapping row 1; each split takes two columns, amount then category, which puts
  // Split5 at 21 and SplitCategory5 at 22.
  RowNum = 0, Date = 1, TransType = 2, Amount = 3, Deposit = 4, Withdrawal = 5, Category = 6, Name = 7,
  InvItem = 8, Memo = 9, Check = 10, AccountName = 11, Class = 12, Split1 = 13, SplitCategory1 = 14,
  Split2 = 15, SplitCategory2 = 16, Split5 = 21, SplitCategory5 = 22
};

// Fixture with a fresh form per test; folders, clock and desktop are declared before form, so they
// are built first and destroyed after it.
class ReviewAndMapping : public ::testing::Test {
 protected:
  // FormCreate runs first; the invariant locale then fixes the texts the tests expect, such as
  // "1,234.50" and the month-first date "03/05/2024".
  void SetUp() override {
    form.FormCreate();
    form.Locale = FormatSettings::Invariant();
  }
  // ReleaseIni is wrapped in a try block so that an error there, for example after a test has
  // removed the settings folder, does not fail the teardown.
  void TearDown() override {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }

  // Each call creates a new account in the form's statements for "bank.csv"; an empty id and type
  // 0 give a nameless account, which the mapping tests expect to be proposed as "Checking".
  TParsedAccount* NewAccount(const UString& id = UString(), uint8_t type = 0) {
    TParsedAccount* a = form.statements.Accounts.Create(u"bank.csv");
    a->AccountID = id;
    a->AccountType = type;
    return a;
  }
  // Row numbers are 1-based from the current count, and the grid's row count is updated after each
  // add so that Cell can read the new row; the returned pointer stays owned by form.transactions.
  TParsedTransaction* Add(TParsedAccount* account, TDate date, double in, double out) {
    auto t = std::make_unique<TParsedTransaction>(account);
    t->SetRow(form.transactions.Count() + 1);
    t->SetDate(date);
    t->SetAmountIn(in);
    t->SetAmountOut(out);
    TParsedTransaction* added = form.transactions.Add(std::move(t));
    form.grTransactions.SetRowCount(form.transactions.Count());
    return added;
  }
  // The row argument is 0-based: row 0 is the transaction whose row number is 1.
  UString Cell(int col, int row) const { return form.grTransactions.Value(col, row); }
  // Position is 1-based and matches the Col values; at() throws for position 0 (RowNum), which has
  // no mapping row.
  TMappingRow& MappingRow(int position) { return *form.mappingRows.at(static_cast<size_t>(position - 1)); }

  TempFolders folders;
  FixedClock clock;
  ScriptedDesktop desktop;
  TfmMain form;
};

// One debit with all text fields set and one credit with a single split part of -20, checked cell
// by cell.
TEST_F(ReviewAndMapping, GridCellTextsFollowTheLocaleAndTheChosenDateFormat) {
  TParsedAccount* account = NewAccount();
  TParsedTransaction* debit = Add(account, EncodeDate(2024, 3, 5), 0, 12.5);
  debit->SetPayee(u"Corner Cafe");
  debit->SetMemo(u"Card 1234");
  debit->SetRawCategory(u"Food");
  debit->SetCheckNum(u"101");
  debit->SetRawClass(u"Home");
  TParsedTransaction* credit = Add(account, EncodeDate(2024, 12, 31), 1234.5, 0);
  auto part = std::make_unique<TParsedTransaction>();
  part->SetSplitPart(true);
  part->SetSplitAmount(-20);
  part->SetRawCategory(u"Fees");
  credit->AddSplitTransaction(std::move(part));
  account->AccountName = u"Everyday";

  // The debit is stored as out 12.5, so Amount shows "-12.50" and only Withdrawal is filled; the
  // credit of 1234.5 shows with a thousands separator; columns 28 and 29 lie beyond the named ones
  // and read empty.
  const std::tuple<int, int, const char16_t*> expected[] = {
      {RowNum, 0, u"1"},          {Date, 0, u"03/05/2024"},     {TransType, 0, u""},
      {Amount, 0, u"-12.50"},     {Deposit, 0, u""},            {Withdrawal, 0, u"12.50"},
      {Category, 0, u"Food"},     {Name, 0, u"Corner Cafe"},    {InvItem, 0, u""},
      {Memo, 0, u"Card 1234"},    {Check, 0, u"101"},           {AccountName, 0, u"Everyday"},
      {Class, 0, u"Home"},        {Split1, 0, u"0.00"},         {SplitCategory1, 0, u""},
      {RowNum, 1, u"2"},          {Amount, 1, u"1,234.50"},     {Deposit, 1, u"1,234.50"},
      {Withdrawal, 1, u""},       {Split1, 1, u"-20.00"},       {SplitCategory1, 1, u"Fees /"},
      {Split2, 1, u"0.00"},       {SplitCategory2, 1, u""},     {Split5, 1, u""},
      {SplitCategory5, 1, u""},   {28, 1, u""},                 {29, 1, u""},
  };
  // On failure the column and row are streamed, so the failing cell can be told apart.
  for (const auto& [col, row, text] : expected) EXPECT_EQ(Cell(col, row), text) << col << "," << row;

  // A "," decimal locale: the grid's amounts follow it.
  form.Locale = FormatSettings::FromLocale("de_DE");
  // Under de_DE the separators swap: 1234.5 becomes "1.234,50", and -12.5 becomes "-12,50".
  EXPECT_EQ(Cell(Amount, 0), u"-12,50");
  EXPECT_EQ(Cell(Deposit, 1), u"1.234,50");

  // The date format redraws at once; no scan happens.
  int redraws = 0;
  // The lambda captures the local counter by reference, so it is cleared after the loop and no
  // later change can call into the dead local.
  form.grTransactions.Changed = [&] { ++redraws; };
  // Each item is chosen by its shown text; the last one, MM/DD/YYYY, puts back the month-first
  // order the other tests expect.
  const std::pair<const char16_t*, const char16_t*> dates[] = {
      {u"DD/MM/YYYY", u"31/12/2024"}, {u"YYYY-MM-DD", u"2024-12-31"}, {u"DD.MM.YYYY", u"31.12.2024"},
      {u"DD-MM-YYYY", u"31-12-2024"}, {u"MM/DD/YYYY", u"12/31/2024"}};
  for (const auto& [item, text] : dates) {
    const int before = redraws;
    // Setting the index must raise Changed at least once and show the new text right away.
    form.ShowDates.SetItemIndex(form.ShowDates.IndexOfText(item));
    EXPECT_GT(redraws, before) << ToUtf8(item);
    EXPECT_EQ(Cell(Date, 1), text) << ToUtf8(item);
  }
  form.grTransactions.Changed = nullptr;

  // Rows outside the list give nothing rather than reading past it.
  EXPECT_EQ(form.grTransactionsGetValue(Amount, 2), u"");
  EXPECT_EQ(form.grTransactionsGetValue(Amount, -1), u"");
}

TEST_F(ReviewAndMapping, YearBoxMovesEveryDateAndTurnsTheLeapDayIntoTheLastOfFebruary) {
  // With nothing loaded the year box changes nothing, the default year included.
  form.edYear.SetValue(2019);
  EXPECT_EQ(form.DefaultYearToUse(), 2026);

  TParsedAccount* account = NewAccount();
  // The 0.25 is a quarter of a day of time; after the year change it must still be there.
  Add(account, EncodeDate(2024, 1, 31) + 0.25, 0, 1);
  // 2023 has no 29 February, so this date becomes 28 February 2023 and not 1 March.
  Add(account, EncodeDate(2024, 2, 29), 0, 2);
  Add(account, EncodeDate(2024, 3, 1), 0, 3);
  form.edYear.SetValue(2023);
  EXPECT_EQ(form.transactions[0]->Date(), EncodeDate(2023, 1, 31) + 0.25);  // the time stays
  EXPECT_EQ(form.transactions[1]->Date(), EncodeDate(2023, 2, 28));
  EXPECT_EQ(form.transactions[2]->Date(), EncodeDate(2023, 3, 1));
  EXPECT_EQ(form.DefaultYearToUse(), 2023);
  // The account's minimum date is derived from its transactions and follows the moved dates.
  EXPECT_EQ(account->MinDate(), EncodeDate(2023, 1, 31) + 0.25);
  EXPECT_TRUE(desktop.Messages.empty());

  // The box offers this year and the twenty before it, no more.
  form.edYear.SetValue(2030);
  EXPECT_EQ(form.edYear.Value(), 2026);
  EXPECT_EQ(form.transactions[1]->Date(), EncodeDate(2026, 2, 28));

  // While a scan runs, the list it fills is left alone.
  {
    // The scope marks a scan as running until the closing brace; AdjustYear(2020) inside it must
    // leave the dates and the default year at 2026.
    TScanScope scan(form);
    form.AdjustYear(2020);
  }
  EXPECT_EQ(form.transactions[2]->Date(), EncodeDate(2026, 3, 1));
  EXPECT_EQ(form.DefaultYearToUse(), 2026);
}

// One plain debit and one credit of 30 with split parts of 10 and -40.
TEST_F(ReviewAndMapping, ChangeAmountSignTwiceRestoresTheAmounts) {
  TParsedAccount* account = NewAccount();
  Add(account, EncodeDate(2024, 1, 2), 0, 12.5);
  TParsedTransaction* parent = Add(account, EncodeDate(2024, 1, 3), 30, 0);
  for (double amount : {10.0, -40.0}) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitPart(true);
    part->SetSplitAmount(amount);
    parent->AddSplitTransaction(std::move(part));
  }
  // The first click negates every amount: the debit becomes a deposit of 12.50, the credit becomes
  // -30.00, and each split part flips its sign.
  form.btChangeAmountSign.Click();
  EXPECT_EQ(Cell(Amount, 0), u"12.50");
  EXPECT_EQ(Cell(Deposit, 0), u"12.50");
  EXPECT_EQ(Cell(Withdrawal, 0), u"");
  EXPECT_EQ(Cell(Amount, 1), u"-30.00");
  EXPECT_EQ(Cell(Split1, 1), u"-10.00");
  EXPECT_EQ(Cell(Split2, 1), u"40.00");
  // The second click must give back the stored values exactly, with in and out back in their own
  // fields and the split amounts read again by 0-based index.
  form.btChangeAmountSign.Click();
  EXPECT_EQ(form.transactions[0]->AmountIn(), 0);
  EXPECT_EQ(form.transactions[0]->AmountOut(), 12.5);
  EXPECT_EQ(form.transactions[1]->AmountIn(), 30);
  EXPECT_EQ(form.transactions[1]->AmountOut(), 0);
  EXPECT_EQ(parent->GetSplitAmounts(0), 10);
  EXPECT_EQ(parent->GetSplitAmounts(1), -40);
}

// There is one mapping row for each view column after the row number: 28 in all, indices 1 to 28.
TEST_F(ReviewAndMapping, ColumnMappingRowsFollowTheViewColumns) {
  // Checked with ASSERT because the loop below reads rows 1 to 28 through at(), which would throw
  // on a shorter list.
  ASSERT_EQ(form.mappingRows.size(), 28u);
  int width = 0;
  for (int i = 1; i <= 28; ++i) {
    TMappingRow& row = MappingRow(i);
    EXPECT_EQ(row.Parent(), &form.Scrollbox1);
    EXPECT_EQ(row.laMapping.Text(), form.ColumnNames[i]);
    // The Tag holds the column index, which the choice handler uses to know which field of the
    // layout a drop-down sets.
    EXPECT_EQ(row.cbMapping.Tag, i);
    // Before any header is loaded, "Do not use" is the only item in each list, and it is selected.
    EXPECT_EQ(row.cbMapping.Items(), std::vector<UString>{u"Do not use"});
    EXPECT_EQ(row.cbMapping.ItemIndex(), 0);
    EXPECT_EQ(row.cbMapping.DropDownCount, 20);
    EXPECT_EQ(row.laMapping.TextAlign, TTextAlign::Trailing);
    // The first row's width is the reference; every other label must match it.
    if (i == 1) width = row.laMapping.Width;
    EXPECT_EQ(row.laMapping.Width, width);  // one width for all: the widest name's
  }
  // Below the designed option panels.
  const auto& children = form.Scrollbox1.Children();
  EXPECT_EQ(children.front(), &form.paInputCSV);
  EXPECT_EQ(children.back(), form.mappingRows.back().get());
}

TEST_F(ReviewAndMapping, DropDownsShowTheRecognisedColumnsAndAChoiceEditsTheLayout) {
  // CSVHeader starts with "Do not use" and then holds the statement's columns; each drop-down gets
  // this same list, which gives 5 items.
  for (const char16_t* h : {u"Do not use", u"Posted", u"Description", u"Debit", u"Credit"}) form.CSVHeader.Add(h);
  form.conf.DateField = u"posted";  // letter case ignored
  form.conf.MemoField = u"Description";
  form.conf.AmountOutField = u"Debit";
  form.conf.AmountInField = u"Credit";
  form.conf.CategoryField = u"Gone";  // a name the statement lacks
  // Names are matched against the header list; an empty field selects item 0, and a name that is
  // not in the list selects nothing (-1).
  form.UpdateMappingDropDowns();
  EXPECT_EQ(MappingRow(Date).cbMapping.SelectedText(), u"Posted");
  EXPECT_EQ(MappingRow(Memo).cbMapping.SelectedText(), u"Description");
  EXPECT_EQ(MappingRow(Withdrawal).cbMapping.SelectedText(), u"Debit");
  EXPECT_EQ(MappingRow(Deposit).cbMapping.SelectedText(), u"Credit");
  EXPECT_EQ(MappingRow(Amount).cbMapping.SelectedText(), u"Do not use");
  EXPECT_EQ(MappingRow(Category).cbMapping.ItemIndex(), -1);
  EXPECT_EQ(MappingRow(Date).cbMapping.Items().size(), 5u);

  // Item 3 is "Debit", and choosing it writes the column name into the Amount field of the layout.
  MappingRow(Amount).cbMapping.SetItemIndex(3);
  EXPECT_EQ(form.conf.AmountField, u"Debit");
  // Item 0, "Do not use", clears the field to empty text rather than storing the item's text.
  MappingRow(Date).cbMapping.SetItemIndex(0);
  EXPECT_EQ(form.conf.DateField, u"");
  // This copy is taken after the two edits above, so the comparison checks only the two choices
  // that follow, for columns with no layout field behind them.
  const TCSVConfig before = form.conf;
  MappingRow(SplitCategory2).cbMapping.SetItemIndex(2);  // no field behind it
  MappingRow(TransType).cbMapping.SetItemIndex(2);
  EXPECT_EQ(form.conf, before);
  // Split2 does have a field, so item 4 writes "Credit" into Split2Field.
  MappingRow(Split2).cbMapping.SetItemIndex(4);
  EXPECT_EQ(form.conf.Split2Field, u"Credit");
}

// A checking account (type 0) and a card account (type 2), both without names, each with one
// transaction.
TEST_F(ReviewAndMapping, AccountRowsNameNamelessAccountsAndRememberTypedNames) {
  TParsedAccount* checking = NewAccount(u"1111");
  TParsedAccount* card = NewAccount(u"2222", 2);
  Add(checking, EncodeDate(2024, 1, 2), 0, 1);
  Add(card, EncodeDate(2024, 1, 3), 0, 2);
  // One row is built per distinct account; the scroll box is created under paOUT with a heading
  // label.
  form.UpdateAccountMapping();
  ASSERT_EQ(form.accountMappingLayouts.size(), 2u);
  ASSERT_NE(form.ScrollboxMap, nullptr);
  EXPECT_EQ(form.ScrollboxMap->Parent(), &form.paOUT);
  EXPECT_EQ(form.AccountMappingLabel->Text(), u"Map Account Names:");
  auto& first = static_cast<TAccountMappingRow&>(*form.accountMappingLayouts[0]);
  auto& second = static_cast<TAccountMappingRow&>(*form.accountMappingLayouts[1]);
  // The proposed names depend on the account type: type 0 gives "Checking", and type 2 gives
  // "CreditCard1".
  EXPECT_EQ(first.edAccount.Text(), u"Checking");
  EXPECT_EQ(second.edAccount.Text(), u"CreditCard1");
  // Each edit's Tag is its account's index in mappedAccounts; the change handler uses it to find
  // the account.
  EXPECT_EQ(first.edAccount.Tag, 0);
  EXPECT_EQ(second.edAccount.Tag, 1);
  EXPECT_EQ(checking->TargetAccountName, u"Checking");
  EXPECT_EQ(card->AccountName, u"CreditCard1");
  EXPECT_EQ(first.laAccount.Text(), TParsedAccount::GetAccountLabel(u"", u"1111", u""));
  // Making the rows wrote nothing.
  EXPECT_FALSE(Storage().ValueStored(u"DefaultAccountName0"));

  // The account's target name is stored trimmed, while the settings file keeps the typed text with
  // its trailing space.
  first.edAccount.SetText(u"Joint ");
  EXPECT_EQ(checking->TargetAccountName, u"Joint");
  // The settings file is read straight from disk to prove the value was written at once, under key
  // index 0 for the first row.
  const std::string ini = TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini"));
  EXPECT_NE(ini.find("DefaultAccountName0=Joint \n"), std::string::npos) << ini;

  // The next statement's first nameless account starts with the stored name.
  form.ClearListView();
  EXPECT_TRUE(form.accountMappingLayouts.empty());
  EXPECT_TRUE(form.mappedAccounts.empty());
  TParsedAccount* next = NewAccount(u"3333");
  Add(next, EncodeDate(2024, 2, 1), 0, 1);
  form.UpdateAccountMapping();
  ASSERT_EQ(form.accountMappingLayouts.size(), 1u);
  // The stored "Joint " is used untrimmed, both in the edit and as the new account's name.
  EXPECT_EQ(static_cast<TAccountMappingRow&>(*form.accountMappingLayouts[0]).edAccount.Text(), u"Joint ");
  EXPECT_EQ(next->AccountName, u"Joint ");
  // The heading label is reused rather than created again, and it stays first in the scroll box.
  EXPECT_EQ(form.ScrollboxMap->Children().front(), form.AccountMappingLabel);  // heading stays
}

// The typed name must reach the account even when storing it fails.
TEST_F(ReviewAndMapping, AnAccountNameThatCannotBeStoredIsStillUsedAndTheFailureShown) {
  TParsedAccount* account = NewAccount(u"4444");
  Add(account, EncodeDate(2024, 1, 2), 0, 1);
  form.UpdateAccountMapping();
  ASSERT_EQ(form.accountMappingLayouts.size(), 1u);
  // The settings folder went away: the settings file cannot be written.
  std::filesystem::remove_all(folders.Path("config/Tevarrin"));
  TEdit& edit = static_cast<TAccountMappingRow&>(*form.accountMappingLayouts[0]).edAccount;
  // The window layer runs every handler guarded, as here.
  EXPECT_FALSE(RunGuarded([&] { edit.SetText(u"Savings"); }));
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Cannot save to this file");
  // The target name is set before the failing write, so it survives; the folder is not created
  // again by the attempt.
  EXPECT_EQ(account->TargetAccountName, u"Savings");
  EXPECT_FALSE(std::filesystem::exists(folders.Path("config/Tevarrin")));
}

TEST_F(ReviewAndMapping, ProgressTextChangesAtMostOnceASecond) {
  // Each step is ticks, row, expected text and total ProcessMessages calls. The text and the call
  // count change only when the row text is updated: at 5000; not at 5999, 999 ms later; at 6001,
  // 1001 ms after 5000; not at 6500; and again at 100, where the count went backwards.
  const std::tuple<uint32_t, uint32_t, const char16_t*, int> steps[] = {
      {5000, 7, u"Loading row: 7", 1},
      {5999, 8, u"Loading row: 7", 1},
      {6001, 9, u"Loading row: 9", 2},
      {6500, 10, u"Loading row: 9", 2},
      {100, 11, u"Loading row: 11", 3},  // the tick count wrapped
  };
  for (const auto& [ticks, row, text, calls] : steps) {
    clock.Ticks = ticks;
    form.LoadCSVRow(row);
    EXPECT_EQ(form.laProgress.Text(), text) << ticks;
    EXPECT_EQ(desktop.ProcessMessagesCalls, calls) << ticks;
  }
}

// "ACC-1" and "acc-1" give the same label when case is ignored, so one row serves both.
TEST_F(ReviewAndMapping, AccountsWithTheSameLabelUpToCaseBecomeOne) {
  TParsedAccount* a = NewAccount(u"ACC-1");
  TParsedAccount* b = NewAccount(u"acc-1");
  TParsedTransaction* t1 = Add(a, EncodeDate(2024, 1, 2), 0, 1);
  TParsedTransaction* t2 = Add(b, EncodeDate(2024, 1, 3), 0, 2);
  form.UpdateAccountMapping();
  EXPECT_EQ(form.accountMappingLayouts.size(), 1u);
  // The second account's transaction is moved to the first account, which now counts both.
  EXPECT_EQ(t1->Account(), a);
  EXPECT_EQ(t2->Account(), a);
  EXPECT_EQ(a->TransactionCount(), 2);
}

TEST_F(ReviewAndMapping, AccountRowsFollowTheOrderLabelsFirstAppearIn) {
  TParsedAccount* b = NewAccount(u"B-2");
  TParsedAccount* a = NewAccount(u"a-1");
  TParsedAccount* upperA = NewAccount(u"A-1");
  TParsedAccount* c = NewAccount(u"C-3");
  TParsedAccount* lowerB = NewAccount(u"b-2");
  // Labels appear in the order B-2, a-1, A-1, C-3, b-2, a-1; ignoring case, the first appearances
  // are B-2, a-1 and C-3.
  for (TParsedAccount* account : {b, a, upperA, c, lowerB, a}) Add(account, EncodeDate(2024, 1, 2), 0, 1);
  form.UpdateAccountMapping();
  ASSERT_EQ(form.mappedAccounts, (std::vector<TParsedAccount*>{b, a, c}));
  ASSERT_EQ(form.accountMappingLayouts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto& row = static_cast<TAccountMappingRow&>(*form.accountMappingLayouts[static_cast<size_t>(i)]);
    EXPECT_EQ(row.edAccount.Tag, i);
    // Each label keeps the letter case of the account that appeared first.
    EXPECT_EQ(row.laAccount.Text(), (std::vector<UString>{u"B-2", u"a-1", u"C-3"}[static_cast<size_t>(i)]));
  }
  // Transaction 2 belonged to A-1 and transaction 4 to b-2; both move to the account whose label
  // came first.
  EXPECT_EQ(form.transactions[2]->Account(), a);
  EXPECT_EQ(form.transactions[4]->Account(), b);
  // Adding a mapped account again adds no row, also after the list was
  // emptied behind the window's back.
  form.AddAccountMapping(a);
  EXPECT_EQ(form.accountMappingLayouts.size(), 3u);
  // The duplicate check reads mappedAccounts: once it is cleared, a counts as new again.
  form.mappedAccounts.clear();
  form.AddAccountMapping(a);
  EXPECT_EQ(form.mappedAccounts, std::vector<TParsedAccount*>{a});
}

TEST_F(ReviewAndMapping, AccountNameEditsBeyondTheListChangeNothing) {
  // The edit has no parent, and Tag 5 points past the mapped accounts (there are none), so the
  // handler must store nothing.
  TEdit stray(u"stray", nullptr);
  stray.Tag = 5;
  stray.SetText(u"x");
  form.edQIFAccountMappingChange(stray);
  EXPECT_FALSE(Storage().ValueStored(u"DefaultAccountName5"));
}

TEST_F(ReviewAndMapping, SideOperationsOfTheWindow) {
  TParsedAccount* account = NewAccount();
  // Five transactions on 1 to 5 January, each with an incoming amount equal to its 0-based index
  // (0 to 4).
  for (int i = 0; i < 5; ++i) Add(account, EncodeDate(2024, 1, i + 1), i, 0);
  // A positive count takes that many transactions from the start; 0 takes all of them.
  EXPECT_EQ(form.PrepareTransactionList(2), (std::vector<TParsedTransaction*>{form.transactions[0], form.transactions[1]}));
  EXPECT_EQ(form.PrepareTransactionList(0).size(), 5u);
  EXPECT_EQ(form.PrepareTransactionList(0)[4], form.transactions[4]);

  TStringList with, without;
  // The flag decides whether the row number comes first: with it, there is one entry per column
  // name, and without it the list is one shorter and starts at the date.
  form.PrepareTransactionView(*form.transactions[1], with, true);
  form.PrepareTransactionView(*form.transactions[1], without, false);
  EXPECT_EQ(with.Count(), form.ColumnNames.Count());
  EXPECT_EQ(without.Count(), form.ColumnNames.Count() - 1);
  EXPECT_EQ(with[0], u"2");
  EXPECT_EQ(without[0], u"01/02/2024");
  // The line joins the view texts with the separator: row 2, date 01/02/2024, an empty type, then
  // amount and deposit of 1.00 each.
  const UString line = form.PopulateTransactionLine(u"|", *form.transactions[1], nullptr);
  EXPECT_EQ(line.substr(0, 24), u"2|01/02/2024||1.00|1.00|");

  TStringList columns;
  form.TransactionColumns(columns);
  // The list has 29 names, which matches the grid's columns 0 to 28.
  EXPECT_EQ(columns.Count(), 29);
  EXPECT_EQ(columns[7], u"Name (Payee/r)");
  // Row 4 is the fifth transaction, whose incoming amount is 4.
  EXPECT_EQ(form.grTransactions2GetCellData(Amount, 4), u"4.00");

  // Each button writes its own fixed value into the edit, and the later one replaces the earlier.
  form.btINTUBIDCanadaClick();
  EXPECT_EQ(form.edINTUBID.Text(), u"2");
  form.btINTUBIDUSClick();
  EXPECT_EQ(form.edINTUBID.Text(), u"3000");
  // With nothing chosen, no currency is selected and the profile name is empty.
  EXPECT_EQ(form.cbCurrency.ItemIndex(), -1);
  EXPECT_EQ(form.GetCurrentProfile(), u"");
  EXPECT_TRUE(form.LoadingProgress());

  // A transaction that already carries a ticker is left as it is.
  form.transactions[0]->SetSecurityName(u"Acme Corp");
  form.transactions[0]->SetTicker(u"ACM");
  form.PopulateMoreTransactionDetails();
  EXPECT_EQ(form.transactions[0]->Ticker(), u"ACM");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// There is no form member here; each test builds its own TfmMain, after the pinned settings and
// the desktop exist.
class SaveNames : public ::testing::Test {
 protected:
  void TearDown() override {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }
  TempFolders folders;
  FixedClock clock;
  // The locale is pinned to en_US, which fixes how workbook cells are turned into text.
  PinnedSettings pin{"en_US"};  // the texts of workbook cells
  ScriptedDesktop desktop;
};

TEST_F(SaveNames, ConvertProposesTheStatementsNameWithTheIIFExtension) {
  TfmMain form;
  form.FormCreate();
  const UString downloads = folders.folders.Downloads + u"/";
  // Each case is the statement path, the folder the dialog should start in, and the proposed file
  // name. An .iif source gets "-new" added in any letter case; the name is cut at its first dot,
  // as in jan.2024.csv giving "jan"; a dot in the folder does not count; an empty path gives
  // ".IIF" and an empty folder.
  const std::tuple<UString, UString, UString> cases[] = {
      {downloads + u"bank.csv", downloads, u"bank.IIF"},
      {u"/data/export.iif", u"/data/", u"export-new.IIF"},
      {u"/data/EXPORT.Iif", u"/data/", u"EXPORT-new.IIF"},
      {u"/data/jan.2024.csv", u"/data/", u"jan.IIF"},
      {u"/data/noextension", u"/data/", u"noextension.IIF"},
      {u"/data.d/statement", u"/data.d/", u"statement.IIF"},
      {u"", u"", u".IIF"},
  };
  for (const auto& [statement, folder, proposal] : cases) {
    form.edFileName.SetText(statement);
    // Requests are cleared before each click, so exactly one must come from this click.
    desktop.SaveRequests.clear();
    form.btSave.Click();  // cancelled: nothing is written
    ASSERT_EQ(desktop.SaveRequests.size(), 1u);
    const TFileDialog& d = desktop.SaveRequests[0];
    EXPECT_EQ(d.InitialDir, folder) << ToUtf8(statement);
    EXPECT_EQ(d.FileName, proposal) << ToUtf8(statement);
    EXPECT_EQ(d.Filter, u"(*.IIF)|*.IIF");
    EXPECT_EQ(d.Title, u"Please select folder and filename to save");
    EXPECT_TRUE(d.OverwritePrompt);
  }
  EXPECT_TRUE(desktop.Messages.empty());
}

TEST_F(SaveNames, WorkbookToIIFWithAWorkbookThatCannotBeOpened) {
  TfmMain form;
  form.FormCreate();
  // With InitialDir cleared, the open dialog is expected to start in the Downloads folder and to
  // propose only the name part of edFileName.
  form.OpenDialog1.InitialDir.clear();
  form.edFileName.SetText(u"/no/such/folder/ledger.xlsx");
  // The scripted answer picks a path whose folder does not exist, so opening fails and the single
  // OK message is shown.
  desktop.OpenAnswers = {{u"/no/such/folder/ledger.xlsx"}};
  form.miExcelToIIFClick();
  ASSERT_EQ(desktop.OpenRequests.size(), 1u);
  EXPECT_EQ(desktop.OpenRequests[0].InitialDir, folders.folders.Downloads);
  EXPECT_EQ(desktop.OpenRequests[0].FileName, u"ledger.xlsx");
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text,
            u"It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
            u"otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
            u"clipboard here.");
  EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::OK);
  // No answer is queued this time, so the dialog counts as cancelled and nothing new is shown.
  form.miExcelToIIFClick();  // cancelled: nothing more
  EXPECT_EQ(desktop.Messages.size(), 1u);
}

TEST_F(SaveNames, WorkbookToIIFWritesTheSheetTabSeparated) {
  TfmMain form;
  form.FormCreate();
  const std::string workbook = folders.Path("Downloads/ledger.xls");
  const std::string target = folders.Path("Downloads/ledger.IIF");
  // The workbook is a copy of a stored test statement placed in Downloads, so the target is
  // written beside it.
  TempFolders::Put(workbook,
                   TempFolders::Slurp(std::string(KESTROW_TEST_DATA) + "/statements/debit_credit_balance.xls"));
  // The expected output is one tab-separated line per sheet row: dates as text, numbers without
  // trailing zeros, and empty cells as nothing between tabs.
  const std::string sheet =
      "Date\tDescription\tDebit\tCredit\tBalance\n"
      "14/03/2024\tCARD PAYMENT TO TESCO STORES\t45.1\t\t1954.9\n"
      "15/03/2024\tSALARY ACME LTD\t\t2100\t4054.9\n"
      "18/03/2024\tDIRECT DEBIT BRITISH GAS\t60\t\t3994.9\n";
  const UString created = FromUtf8(target) + u" is created.";
  const UString question = u"File " + FromUtf8(target) + u" exists. Overwrite?";
  // The form's own transaction list is counted first, to show that the conversion does not touch
  // it.
  const int loaded = form.transactions.Count();

  desktop.OpenAnswers = {{FromUtf8(workbook)}};
  form.miExcelToIIFClick();
  EXPECT_EQ(TempFolders::Slurp(target), sheet);
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, created);
  EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::OK);

  // An existing target: No keeps it and says nothing more; Yes replaces it.
  struct Case {
    int answer;
    const char* after;
  } cases[] = {{mrNo, "old"}, {mrYes, nullptr}};
  for (const Case& c : cases) {
    // Before each case the target is reset to "old" and the messages are cleared, so each case
    // starts from an existing file.
    TempFolders::Put(target, "old");
    desktop.Messages.clear();
    desktop.OpenAnswers = {{FromUtf8(workbook)}};
    desktop.MessageAnswers = {c.answer};
    form.miExcelToIIFClick();
    ASSERT_GE(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, question);
    EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(TempFolders::Slurp(target), c.after ? std::string(c.after) : sheet);
    ASSERT_EQ(desktop.Messages.size(), c.after ? 1u : 2u);
    if (!c.after) {
      EXPECT_EQ(desktop.Messages[1].Text, created);
    }
  }
  EXPECT_EQ(form.transactions.Count(), loaded);  // the loaded statement is not touched

  // A broken workbook writes nothing.
  const std::string broken = folders.Path("Downloads/broken.xlsx");
  // The first 600 bytes of the workbook, saved under an .xlsx name, cannot be opened.
  TempFolders::Put(broken, TempFolders::Slurp(workbook).substr(0, 600));
  desktop.Messages.clear();
  desktop.OpenAnswers = {{FromUtf8(broken)}};
  form.miExcelToIIFClick();
  ASSERT_EQ(desktop.Messages.size(), 1u);
  // rfind with position 0 succeeds only at the start, so this checks that the message begins with
  // the fixed text.
  EXPECT_EQ(desktop.Messages[0].Text.rfind(u"It looks like I cannot open this excel file.", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folders.Path("Downloads/broken.IIF")));
}

// The sheet's text is written in the machine's ANSI code page: each page
// keeps the letters it has, "?" for the others.
TEST_F(SaveNames, WorkbookToIIFWritesTheMachinesAnsiCodePage) {
  using namespace xlsxtest;
  // The book has one sheet with one row of three inline-string cells in different scripts.
  TBook book;
  book.Sheets = {Worksheet(R"(<row r="1"><c t="inlineStr"><is><t>Жук</t></is></c><c t="inlineStr"><is><t>Łódź</t></is></c>)"
                           R"(<c t="inlineStr"><is><t>Café</t></is></c></row>)")};
  const std::string workbook = folders.Path("Downloads/letters.xlsx");
  const std::string target = folders.Path("Downloads/letters.IIF");
  TempFolders::Put(workbook, ZipOf(*MakePackage(book)));
  // Each case pairs a code page with the exact bytes expected for that page.
  const std::pair<int, std::string> cases[] = {
      {1252, "???\t?\xF3" "d?\tCaf\xE9\n"},
      {1250, "???\t\xA3\xF3\x64\x9F\tCaf\xE9\n"},
      {1251, "\xC6\xF3\xEA\t??d?\tCaf?\n"},
  };
  for (const auto& [page, expected] : cases) {
    // A new form is built for each case, because the code page is set on that form's Locale.
    TfmMain form;
    form.FormCreate();
    form.Locale = FormatSettings::Invariant();
    form.Locale.AnsiCodePage = page;
    // The earlier case's file is removed so that no overwrite question comes up, since no answer
    // for it is queued.
    std::filesystem::remove(target);
    desktop.OpenAnswers = {{FromUtf8(workbook)}};
    form.miExcelToIIFClick();
    EXPECT_EQ(TempFolders::Slurp(target), expected) << page;
  }
}


// A layout holds a long column name cut, with its column's index: each
// drop-down still shows its own column, also one of two long names that
// begin alike, behind "Do not use" or without it; a choice keeps the whole
// name, which selects the same column.
TEST_F(ReviewAndMapping, DropDownsShowLongColumnNamesHeldByTheLayout) {
  // Both long names share a stem longer than kHeldNameLength, so once they are cut they look alike
  // and only the held index tells them apart.
  const UString stem = u"Description " + UString(kHeldNameLength, u'w');
  const UString first = stem + u" first", second = stem + u" second";
  for (const UString& h : {UString(u"Do not use"), UString(u"Posted"), first, second, UString(u"Debit")})
    form.CSVHeader.Add(h);
  form.conf.DateField = u"Posted";
  // The held index counts the statement's columns without "Do not use": Posted is 0, first is 1
  // and second is 2, so in a list led by "Do not use" they sit at items 2 and 3.
  form.conf.MemoField = HoldColumnName(second, 2);
  form.conf.AmountOutField = HoldColumnName(first, 1);
  form.UpdateMappingDropDowns();
  EXPECT_EQ(MappingRow(Date).cbMapping.ItemIndex(), 1);
  EXPECT_EQ(MappingRow(Memo).cbMapping.ItemIndex(), 3);
  EXPECT_EQ(MappingRow(Withdrawal).cbMapping.ItemIndex(), 2);

  // Choosing item 2 stores the whole first name rather than the cut one, and showing the lists
  // again selects that same item.
  MappingRow(Memo).cbMapping.SetItemIndex(2);
  EXPECT_EQ(form.conf.MemoField, first);
  form.UpdateMappingDropDowns();
  EXPECT_EQ(MappingRow(Memo).cbMapping.ItemIndex(), 2);

  // A list without "Do not use": the columns from the first item on.
  TStringList plain;
  for (const UString& h : {UString(u"Posted"), first, second}) plain.Add(h);
  // Without "Do not use" the held index is the item itself: second gives 2 and first gives 1;
  // "posted" matches item 0 with letter case ignored, and "Gone" matches nothing (-1).
  EXPECT_EQ(MappedItem(plain, HoldColumnName(second, 2)), 2);
  EXPECT_EQ(MappedItem(plain, HoldColumnName(first, 1)), 1);
  EXPECT_EQ(MappedItem(plain, u"posted"), 0);
  EXPECT_EQ(MappedItem(plain, u"Gone"), -1);
}

}  // namespace
}  // namespace kestrow
