// The window's loaded statements on their own, without a window: what a
// kept load leaves for the column mapping, how a mapping choice is shared
// among the files loaded together, and the re-scan of every loaded file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/statement_loading.h"
#include "parsing/DateHelper.h"
#include "platform/Errors.h"
#include "tests/support/PinnedSettings.h"

namespace kestrow {
namespace {

TStatementOptions Options() {
  TStatementOptions options;
  options.Settings = testing::UsSettings();
  options.TodayYear = 2025;
  return options;
}

// A statement read from text and scanned into loading, then kept.
int LoadText(TStatementLoading& loading, const std::string& name, const std::string& text) {
  TStatement statement;
  DecodeStatement(std::vector<uint8_t>(text.begin(), text.end()), FromUtf8(name), Options(), statement);
  const int added = loading.Scan(statement, Options());
  loading.Keep(std::move(statement), added);
  return added;
}

const char kDebitCredit[] = "Date,Description,Debit,Credit\n03/01/2024,COFFEE,4.50,\n03/02/2024,PAY,,100.00\n";
const char kSigned[] = "Posted,Memo,Amount\n03/05/2024,RENT,-700.00\n";

TEST(StatementLoading, AKeptLoadLeavesItsLayoutAndColumns) {
  TStatementLoading loading;
  EXPECT_EQ(LoadText(loading, "a.csv", kDebitCredit), 2);
  EXPECT_EQ(loading.Header.ToVector(),
            (std::vector<UString>{kDoNotUse, u"Date", u"Description", u"Debit", u"Credit"}));
  EXPECT_EQ(loading.Conf.AmountOutField, u"Debit");
  // A statement without rows: its columns, but no "Do not use" before them.
  EXPECT_EQ(LoadText(loading, "b.csv", "Posted,Memo,Amount\n"), 0);
  EXPECT_EQ(loading.Header.ToVector(), (std::vector<UString>{u"Posted", u"Memo", u"Amount"}));
  EXPECT_EQ(loading.Loaded.size(), 2u);
  EXPECT_EQ(loading.Set.Transactions.Count(), 2);
}

// A choice changes the field of the last file's layout and of every loaded
// file with the same columns; a file with other columns keeps its own.
TEST(StatementLoading, AMappingChoiceGoesToTheFilesWithTheSameColumns) {
  TStatementLoading loading;
  LoadText(loading, "a.csv", kDebitCredit);
  LoadText(loading, "b.csv", kSigned);
  LoadText(loading, "c.csv", kDebitCredit);
  loading.MapColumn(&TCSVConfig::MemoField, u"");
  EXPECT_EQ(loading.Conf.MemoField, u"");
  const UString memos[] = {loading.Loaded[0].Conf.MemoField, loading.Loaded[1].Conf.MemoField,
                           loading.Loaded[2].Conf.MemoField};
  EXPECT_EQ(memos[0], u"");
  EXPECT_EQ(memos[1], u"Memo");
  EXPECT_EQ(memos[2], u"");

  TStatementLoading empty;
  empty.MapColumn(&TCSVConfig::DateField, u"Posted");
  EXPECT_EQ(empty.Conf.DateField, u"Posted");
}

// A re-scan goes over every loaded file with its own layout; a file whose
// scan fails takes its rows back and the next one still scans. afterRows
// follows each file that gave rows, and only those.
TEST(StatementLoading, ARescanGoesOverEveryFileAndPastAFailedOne) {
  TStatementLoading loading;
  LoadText(loading, "a.csv", kDebitCredit);
  LoadText(loading, "empty.csv", "Posted,Memo,Amount\n");
  LoadText(loading, "wide.csv", kSigned);
  LoadText(loading, "b.csv", kSigned);
  // Too many columns for the scan, after a row it already took.
  loading.Loaded[2].Lines.push_back(u"03/06/2024,TOO WIDE,-1.00" + UString(20000, u','));
  loading.Set.Clear();

  TStatementOptions options = Options();
  options.DateOrderIndex = 1;
  std::vector<bool> scans;
  int afterRows = 0;
  const int added = loading.Rescan(
      options,
      [&](const std::function<void()>& scan) {
        try {
          scan();
          scans.push_back(true);
        } catch (const Exception&) {
          scans.push_back(false);
        }
        return scans.back();
      },
      {}, [&] { ++afterRows; });
  EXPECT_EQ(scans, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(added, 3);
  EXPECT_EQ(afterRows, 2);
  ASSERT_EQ(loading.Set.Transactions.Count(), 3);
  EXPECT_EQ(loading.Set.Transactions[2]->RawMemo(), u"RENT");
  // Each file was scanned with the date order chosen now.
  const UString dayFirst = TDateHelper::GetDateFormatByIndex(1);
  EXPECT_EQ(loading.Conf.CDateFormat, dayFirst);
  for (const TStatement& s : loading.Loaded) EXPECT_EQ(s.Conf.CDateFormat, dayFirst);
}

}  // namespace
}  // namespace kestrow
