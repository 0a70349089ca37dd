// Statements loaded through Browse, scanned again when an option changes, and
// converted to IIF files, with scripted dialogs, a fixed clock and pinned
// number settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ScriptedDesktop.h"
#include "StatementToIif.h"
#include "app/main_form.h"
#include "app/settings_helper.h"
#include "parsing/CSVParser.h"
#include "parsing/DateHelper.h"
#include "tests/workbook/core/Pinned.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::ScriptedDesktop;
using testing::TempFolders;

enum Col { Date = 1, Amount = 3, Deposit = 4, Withdrawal = 5, Name = 7, Memo = 9, AccountName = 11 };

const char16_t kCannotOpen[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

std::string Statement(const std::string& name) { return std::string(KESTROW_TEST_DATA) + "/statements/" + name; }

// A desktop that runs a probe whenever a scan lets events through, and
// another whenever a message box shows.
class ProbingDesktop : public ScriptedDesktop {
 public:
  std::function<void()> During;
  std::function<void()> AtMessage;
  void ProcessMessages() override {
    ScriptedDesktop::ProcessMessages();
    if (During) During();
  }
  int MessageDialog(const UString& Text, TMsgButtons Buttons) override {
    if (AtMessage) AtMessage();
    return ScriptedDesktop::MessageDialog(Text, Buttons);
  }
};

class LoadAndConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TfmMain>();
    form->FormCreate();
    form->Locale = FormatSettings::Invariant();
  }
  void TearDown() override {
    form.reset();
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }
  void Browse(const std::vector<std::string>& files) {
    std::vector<UString> answer;
    for (const auto& f : files) answer.push_back(FromUtf8(f));
    desktop.OpenAnswers.push_back(answer);
    form->btBrowse.Click();
  }
  UString Cell(int col, int row) const { return form->grTransactions.Value(col, row); }
  TMappingRow& MappingRow(int position) { return *form->mappingRows.at(static_cast<size_t>(position - 1)); }
  TAccountMappingRow& AccountRow(size_t i) { return static_cast<TAccountMappingRow&>(*form->accountMappingLayouts.at(i)); }
  std::string Convert(const std::string& name) {
    const std::string target = folders.Path(name);
    desktop.SaveAnswers.push_back(FromUtf8(target));
    form->btSave.Click();
    return target;
  }

  TempFolders folders;
  FixedClock clock;
  PinnedSettings pin{"en_US"};  // the texts of workbook cells
  ProbingDesktop desktop;
  std::unique_ptr<TfmMain> form;
};

TEST_F(LoadAndConvert, AStatementFillsTheGridTheSourceAndTheMapping) {
  Browse({Statement("debit_credit_balance.csv")});
  EXPECT_TRUE(desktop.Messages.empty());
  EXPECT_EQ(form->edFileName.Text(), FromUtf8(Statement("debit_credit_balance.csv")));
  ASSERT_EQ(form->grTransactions.RowCount(), 3);
  const std::tuple<int, int, const char16_t*> expected[] = {
      {0, 0, u"1"},
      {Date, 0, u"03/14/2024"},
      {Amount, 0, u"-45.10"},
      {Withdrawal, 0, u"45.10"},
      {Deposit, 0, u""},
      {Memo, 0, u"CARD PAYMENT TO TESCO STORES"},
      {Name, 0, u"TESCO STORES"},
      {AccountName, 0, u"Checking"},
      {Date, 1, u"03/15/2024"},
      {Amount, 1, u"2,100.00"},
      {Deposit, 1, u"2,100.00"},
      {Name, 2, u"BRITISH GAS"},
  };
  for (const auto& [col, row, text] : expected) EXPECT_EQ(Cell(col, row), text) << col << "," << row;
  form->Locale = FormatSettings::FromLocale("de_DE");
  EXPECT_EQ(Cell(Amount, 0), u"-45,10");
  EXPECT_EQ(Cell(Amount, 1), u"2.100,00");

  EXPECT_EQ(form->meSource.Lines().size(), 4u);
  EXPECT_EQ(form->meSource.Lines()[0], u"Date,Description,Debit,Credit,Balance");
  EXPECT_EQ(form->CSVHeader[0], u"Do not use");
  // The recognised mapping in the drop-downs.
  EXPECT_EQ(MappingRow(Date).cbMapping.SelectedText(), u"Date");
  EXPECT_EQ(MappingRow(Memo).cbMapping.SelectedText(), u"Description");
  EXPECT_EQ(MappingRow(Withdrawal).cbMapping.SelectedText(), u"Debit");
  EXPECT_EQ(MappingRow(Deposit).cbMapping.SelectedText(), u"Credit");
  EXPECT_EQ(MappingRow(Amount).cbMapping.SelectedText(), u"Do not use");
  EXPECT_EQ(MappingRow(Date).cbMapping.Items(),
            (std::vector<UString>{u"Do not use", u"Date", u"Description", u"Debit", u"Credit", u"Balance"}));
  ASSERT_EQ(form->accountMappingLayouts.size(), 1u);
  EXPECT_EQ(AccountRow(0).edAccount.Text(), u"Checking");
  // The progress text came once (the first row) and was cleared at the end.
  EXPECT_EQ(desktop.ProcessMessagesCalls, 1);
  EXPECT_EQ(form->laProgress.Text(), u"");

  // Cancelling the open dialog keeps what is loaded and clears the progress text.
  form->laProgress.SetText(u"Loading row: 2");
  desktop.OpenAnswers.push_back({});
  form->btBrowse.Click();
  EXPECT_EQ(form->grTransactions.RowCount(), 3);
  EXPECT_EQ(form->laProgress.Text(), u"");
}

TEST_F(LoadAndConvert, DateOrderProcessAsIsAndColumnMappingScanAgain) {
  Browse({Statement("debit_credit_balance.csv")});
  ASSERT_EQ(form->grTransactions.RowCount(), 3);
  // A re-scan builds the transactions anew from the lines: a changed sign is gone.
  auto rescanned = [&](const std::function<void()>& change) {
    form->btChangeAmountSign.Click();
    EXPECT_EQ(Cell(Amount, 0), u"45.10");
    change();
    return Cell(Amount, 0) == u"-45.10" && form->grTransactions.RowCount() == 3;
  };
  // A new input encoding scans the lines in memory again; the file is not read again.
  const std::vector<UString> source = form->meSource.Lines();
  EXPECT_TRUE(rescanned([&] { form->cbEncoding.SetItemIndex(5); }));
  EXPECT_EQ(form->meSource.Lines(), source);
  EXPECT_EQ(Cell(Memo, 0), u"CARD PAYMENT TO TESCO STORES");
  EXPECT_TRUE(rescanned([&] { form->InputDateFormat.SetItemIndex(1); }));
  EXPECT_EQ(Cell(Date, 0), u"03/14/2024");
  EXPECT_TRUE(rescanned([&] { form->ckProcessAsIs.SetChecked(true); }));
  EXPECT_TRUE(rescanned([&] { form->ckProcessAsIs.SetChecked(false); }));
  EXPECT_TRUE(rescanned([&] { MappingRow(Memo).cbMapping.SetItemIndex(0); }));
  EXPECT_EQ(form->conf.MemoField, u"");
  EXPECT_EQ(Cell(Memo, 0), u"");
  EXPECT_TRUE(rescanned([&] { MappingRow(Memo).cbMapping.SetItemIndex(2); }));
  EXPECT_EQ(Cell(Memo, 0), u"CARD PAYMENT TO TESCO STORES");
  // Without a date column every transaction takes today's date.
  MappingRow(Date).cbMapping.SetItemIndex(0);
  EXPECT_EQ(Cell(Date, 0), u"12/12/2026");
  EXPECT_EQ(Cell(Date, 2), u"12/12/2026");
  // The drop-downs are not refilled by a re-scan.
  EXPECT_EQ(MappingRow(Memo).cbMapping.SelectedText(), u"Description");
  // "Get missing name from memo" fills payees again without a scan.
  form->DuplicatePayeeMemo.SetChecked(false);
  EXPECT_EQ(Cell(Name, 0), u"TESCO STORES");
}

TEST_F(LoadAndConvert, FilesLoadedTogetherKeepAllTheirRowsWhenScannedAgain) {
  const std::string second = folders.Path("Downloads/april.csv");
  TempFolders::Put(second, "Date,Description,Debit,Credit,Balance\n02/04/2024,RENT,700.00,,100.00\n");
  Browse({Statement("debit_credit_balance.csv"), second});
  ASSERT_EQ(form->grTransactions.RowCount(), 4);
  EXPECT_EQ(Cell(Memo, 3), u"RENT");
  // Each file's rows sit in an account of their own, as loaded.
  auto accounts = [&] {
    std::vector<UString> v;
    for (size_t i = 0; i < form->accountMappingLayouts.size(); ++i) v.push_back(AccountRow(i).edAccount.Text());
    for (int r = 0; r < form->grTransactions.RowCount(); ++r) v.push_back(Cell(AccountName, r));
    return v;
  };
  const std::vector<UString> loaded = accounts();
  EXPECT_EQ(loaded, (std::vector<UString>{u"Checking", u"Checking1", u"Checking", u"Checking", u"Checking",
                                          u"Checking1"}));
  form->InputDateFormat.SetItemIndex(1);
  EXPECT_EQ(form->grTransactions.RowCount(), 4);
  EXPECT_EQ(accounts(), loaded);
  MappingRow(Memo).cbMapping.SetItemIndex(0);  // the same columns: both lose their memos
  ASSERT_EQ(form->grTransactions.RowCount(), 4);
  EXPECT_EQ(Cell(Memo, 0), u"");
  EXPECT_EQ(Cell(Memo, 3), u"");
  form->ckProcessAsIs.SetChecked(true);
  EXPECT_EQ(form->grTransactions.RowCount(), 4);
  // A re-scan keeps the files' accounts apart exactly as the load made them.
  EXPECT_EQ(accounts(), loaded);
}

// The window refuses what the test driver refuses: a picture renamed to
// ".csv" gives no rows dated today, but a message, and what was loaded
// before it stays.
TEST_F(LoadAndConvert, AFileThatIsNoStatementIsRefused) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 4000; ++i) png.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
  const std::string picture = folders.Path("Downloads/picture.csv");
  TempFolders::Put(picture, png);
  Browse({Statement("debit_credit_balance.csv"), picture});
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_NE(desktop.Messages[0].Text.find(u"no date or amount column"), UString::npos);
  EXPECT_EQ(form->grTransactions.RowCount(), 3);
  EXPECT_EQ(form->accountMappingLayouts.size(), 1u);
  form->InputDateFormat.SetItemIndex(1);  // a re-scan brings nothing of it back
  EXPECT_EQ(form->grTransactions.RowCount(), 3);
}

TEST_F(LoadAndConvert, AFailedReadDropsWhatItWouldHaveReplaced) {
  Browse({Statement("debit_credit_balance.csv"), folders.Path("Downloads/missing.csv")});
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, kCannotOpen);
  EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::OK);
  EXPECT_EQ(form->grTransactions.RowCount(), 3);  // the first file stays
  EXPECT_TRUE(form->lines.empty());
  EXPECT_EQ(form->CSVHeader.Count(), 0);
  EXPECT_TRUE(form->meSource.Lines().empty());
  form->InputDateFormat.SetItemIndex(2);
  EXPECT_EQ(form->grTransactions.RowCount(), 3);

  // Alone, a file that cannot be read leaves nothing a re-scan could bring back.
  Browse({folders.Path("Downloads/missing.csv")});
  EXPECT_EQ(desktop.Messages.size(), 2u);
  EXPECT_EQ(form->grTransactions.RowCount(), 0);
  form->ckProcessAsIs.SetChecked(true);
  form->InputDateFormat.SetItemIndex(0);
  EXPECT_EQ(form->grTransactions.RowCount(), 0);
  EXPECT_EQ(form->transactions.Count(), 0);
}

std::string Workbook(const std::string& relative) {
  return std::string(KESTROW_TEST_DATA) + "/workbooks/" + relative;
}

TEST_F(LoadAndConvert, AWorkbookStatementShowsItsRowsAndReplacesWhatCameBefore) {
  Browse({Statement("debit_credit_balance.xls")});
  EXPECT_TRUE(desktop.Messages.empty());
  EXPECT_EQ(form->edFileName.Text(), FromUtf8(Statement("debit_credit_balance.xls")));
  ASSERT_EQ(form->grTransactions.RowCount(), 3);
  EXPECT_EQ(Cell(Date, 0), u"03/14/2024");
  EXPECT_EQ(Cell(Amount, 0), u"-45.10");
  EXPECT_EQ(Cell(Deposit, 1), u"2,100.00");
  EXPECT_EQ(Cell(Name, 2), u"BRITISH GAS");
  // The sheet as text, the cells as the workbook shows them.
  ASSERT_EQ(form->meSource.Lines().size(), 4u);
  EXPECT_EQ(form->meSource.Lines()[1], u"14/03/2024,CARD PAYMENT TO TESCO STORES,45.1,,1954.9");
  EXPECT_EQ(MappingRow(Withdrawal).cbMapping.SelectedText(), u"Debit");
  EXPECT_EQ(form->accountMappingLayouts.size(), 1u);
  // The progress text came once (the clock stands still) and was cleared at the end.
  EXPECT_EQ(desktop.ProcessMessagesCalls, 1);
  EXPECT_EQ(form->laProgress.Text(), u"");
  // A re-scan goes over the workbook's lines.
  form->InputDateFormat.SetItemIndex(1);
  EXPECT_EQ(form->grTransactions.RowCount(), 3);

  // A workbook in a selection discards what the files before it loaded;
  // files after it add to it.
  struct Case {
    std::vector<std::string> files;
    int rows;
  } cases[] = {
      {{Statement("two_accounts.csv"), Statement("debit_credit_balance.xls")}, 3},
      {{Statement("debit_credit_balance.xls"), Statement("debit_credit_balance.csv")}, 6},
  };
  for (const Case& c : cases) {
    form->InputDateFormat.SetItemIndex(0);
    Browse(c.files);
    EXPECT_TRUE(desktop.Messages.empty());
    EXPECT_EQ(form->grTransactions.RowCount(), c.rows) << c.files[0];
    EXPECT_EQ(form->transactions.Count(), c.rows) << c.files[0];
    form->InputDateFormat.SetItemIndex(1);  // a re-scan brings back no discarded file
    EXPECT_EQ(form->transactions.Count(), c.rows) << c.files[0];
  }
}

// A workbook load shows its progress as a delimited one does, from the open
// on: its rows as they are read, then as they are exported, then as they are
// scanned, with the window busy all along. The text goes when the load ends,
// before any message about it.
TEST_F(LoadAndConvert, AWorkbookLoadShowsItsProgressFromTheOpenOn) {
  struct Shown {
    UString text;
    bool scanning;  // the lines were shown: the scan had begun
    bool busy;
  };
  std::vector<Shown> shown;
  desktop.During = [&] {
    shown.push_back({form->laProgress.Text(), !form->meSource.Lines().empty(), form->Busy()});
    clock.Ticks += 1001;  // every next row shows
  };
  std::vector<UString> atMessage;
  desktop.AtMessage = [&] { atMessage.push_back(form->laProgress.Text()); };
  const std::vector<UString> kRows = {u"Loading row: 1", u"Loading row: 2", u"Loading row: 3", u"Loading row: 4"};
  for (const char* name : {"debit_credit_balance.xls", "debit_credit_balance.xlsx"}) {
    SCOPED_TRACE(name);
    shown.clear();
    form->meSource.SetLines({});  // so that the lines show when the scan begins
    Browse({Statement(name)});
    ASSERT_TRUE(desktop.Messages.empty());
    EXPECT_EQ(form->grTransactions.RowCount(), 3);
    std::vector<UString> beforeScan;
    int scanned = 0;
    for (const Shown& s : shown) {
      EXPECT_TRUE(s.busy);
      if (s.scanning) ++scanned;
      else beforeScan.push_back(s.text);
    }
    std::vector<UString> openAndExport = kRows;
    openAndExport.insert(openAndExport.end(), kRows.begin(), kRows.end());
    EXPECT_EQ(beforeScan, openAndExport);
    EXPECT_EQ(scanned, 3);
    EXPECT_EQ(form->laProgress.Text(), u"");
    EXPECT_FALSE(form->Busy());
  }
  // A workbook that opens but holds no statement: the progress it showed is
  // gone when the message shows.
  shown.clear();
  Browse({Workbook("biff8/SampleSS.xls")});
  EXPECT_FALSE(shown.empty());
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, kCannotOpen);
  EXPECT_EQ(atMessage, std::vector<UString>{u""});
  EXPECT_EQ(form->laProgress.Text(), u"");
  // So is a delimited statement's, when its scan fails.
  atMessage.clear();
  shown.clear();
  const std::string wide = folders.Path("Downloads/wide.csv");
  TempFolders::Put(wide, "Date,Amount\n03/01/2024,1.00\n03/02/2024,2.00" + std::string(20000, ',') + "\n");
  Browse({wide});
  EXPECT_FALSE(shown.empty());
  ASSERT_EQ(atMessage.size(), 1u);
  EXPECT_EQ(atMessage[0], u"");
}

TEST_F(LoadAndConvert, AWorkbookThatFailsGivesTheOneMessage) {
  const std::string fake = folders.Path("Downloads/fake.xls");
  TempFolders::Put(fake, "Date,Amount\n03/01/2024,-1.00\n");
  const std::string cut = folders.Path("Downloads/cut.xlsx");
  TempFolders::Put(cut, TempFolders::Slurp(Statement("debit_credit_balance.xls")).substr(0, 700));
  // Truncated copies of package twins: the central directory, or only its
  // last byte, is gone.
  const std::string cutPackage = folders.Path("Downloads/cut-package.xlsx");
  const std::string xlsx = TempFolders::Slurp(Statement("debit_credit_balance.xlsx"));
  TempFolders::Put(cutPackage, xlsx.substr(0, xlsx.size() / 2));
  const std::string cutMacros = folders.Path("Downloads/cut-package.xlsm");
  const std::string xlsm = TempFolders::Slurp(Statement("debit_credit_balance.xlsm"));
  TempFolders::Put(cutMacros, xlsm.substr(0, xlsm.size() - 1));
  struct Case {
    std::string file;
    int rows;            // left in the grid
    size_t sourceLines;  // left in the source view
  } cases[] = {
      // Not opened: what the csv before it loaded stays.
      {fake, 3, 4},
      {cut, 3, 4},
      {cutPackage, 3, 4},
      {cutMacros, 3, 4},
      {folders.Path("Downloads/missing.xlsm"), 3, 4},
      {Workbook("hostile/too_small.xls"), 3, 4},
      // Opened, but no statement: the list was emptied before the scan.
      {Workbook("biff8/SampleSS.xls"), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    desktop.Messages.clear();
    Browse({Statement("debit_credit_balance.csv"), c.file});
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, kCannotOpen);
    EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::OK);
    EXPECT_EQ(form->grTransactions.RowCount(), c.rows);
    EXPECT_EQ(form->transactions.Count(), c.rows);
    EXPECT_EQ(form->edFileName.Text(), FromUtf8(c.file));
    if (c.sourceLines > 0) {
      EXPECT_EQ(form->meSource.Lines().size(), c.sourceLines);
    } else {
      EXPECT_FALSE(form->meSource.Lines().empty());  // the workbook's sheet
    }
  }
}

TEST_F(LoadAndConvert, AStatementTheScanRefusesLeavesNoRowsAndTheWindowGoesOn) {
  const std::string wide = folders.Path("Downloads/wide.csv");
  TempFolders::Put(wide, "Date,Amount\n03/01/2024,1.00" + std::string(20000, ',') + "\n03/02/2024,2.00\n");
  Browse({Statement("debit_credit_balance.csv"), wide});
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_FALSE(desktop.Messages[0].Text.empty());
  EXPECT_EQ(form->grTransactions.RowCount(), 3);
  EXPECT_EQ(form->transactions.Count(), 3);
  EXPECT_EQ(form->laProgress.Text(), u"");
}

TEST_F(LoadAndConvert, WhileAScanLetsEventsThroughCommandsAreRefused) {
  bool probed = false;
  desktop.During = [&] {
    probed = true;
    const int before = form->transactions.Count();
    form->btBrowse.Click();
    form->btSave.Click();
    form->btChangeAmountSign.Click();
    form->AdjustYear(2010);
    form->ReloadFile();
    form->ReloadCSVFile();
    MappingRow(Memo).cbMapping.SetItemIndex(0);
    form->miExcelToIIFClick();
    EXPECT_EQ(form->transactions.Count(), before);
  };
  Browse({Statement("debit_credit_balance.csv")});
  desktop.During = nullptr;
  EXPECT_TRUE(probed);
  EXPECT_EQ(desktop.OpenRequests.size(), 1u);
  EXPECT_TRUE(desktop.SaveRequests.empty());
  ASSERT_EQ(form->grTransactions.RowCount(), 3);
  EXPECT_EQ(Cell(Amount, 0), u"-45.10");
  EXPECT_EQ(Cell(Date, 0), u"03/14/2024");
}

TEST_F(LoadAndConvert, ConvertWritesTheBytesOfTheTestDriver) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> args;
    int encoding;   // item of "Input Encoding"
    int dateOrder;  // item of "Input Dates"
    bool asIs;
  };
  const Case cases[] = {
      {{"debit_credit_balance.csv"}, {}, 0, 0, false},
      {{"european_semicolon.csv"}, {"--encoding", "UTF8"}, 1, 0, false},
      {{"month_names_fr.csv"}, {"--encoding", "UTF8"}, 1, 0, false},
      {{"gross_fee_splits.csv"}, {"--date-order", "d/m/y"}, 0, 1, false},
      {{"tab_separated.txt"}, {}, 0, 0, false},
      {{"two_accounts.csv"}, {}, 0, 0, false},
      {{"signed_amount.csv", "iso_dates.csv"}, {"--process-as-is", "--date-order", "y/m/d"}, 0, 2, true},
      {{"ansi_statement.csv"}, {}, 0, 0, false},
      {{"debit_credit_balance.xls"}, {}, 0, 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0]);
    std::vector<std::string> args = c.args;
    for (const auto& f : c.files) args.push_back(Statement(f));
    std::vector<uint8_t> expected;
    std::string err;
    form.reset();  // the driver starts the program's parser state afresh
    ASSERT_EQ(RunStatementToIif(args, expected, err, FormatSettings::Invariant(), 2026), 0) << err;

    form = std::make_unique<TfmMain>();
    form->FormCreate();
    form->Locale = FormatSettings::Invariant();
    form->cbEncoding.SetItemIndex(c.encoding);
    form->InputDateFormat.SetItemIndex(c.dateOrder);
    form->ckProcessAsIs.SetChecked(c.asIs);
    std::vector<std::string> files;
    for (const auto& f : c.files) files.push_back(Statement(f));
    Browse(files);
    ASSERT_TRUE(desktop.Messages.empty());
    // The driver leaves nameless accounts unnamed, which the IIF file shows
    // as "Bank"; the window names them, so type the driver's name in.
    for (size_t i = 0; i < form->accountMappingLayouts.size(); ++i) {
      TEdit& edit = AccountRow(i).edAccount;
      const bool named = Pos(edit.Text(), AccountRow(i).laAccount.Text()) > 0;  // by the statement
      for (const char16_t* given : {u"Checking", u"CreditCard", u"Cash", u"Investments"})
        if (!named && edit.Text() == given + (i > 0 ? IntToStr(static_cast<int64_t>(i)) : UString()))
          edit.SetText(u"Bank");
    }
    const std::string target = Convert("out" + std::to_string(n++) + ".IIF");
    const std::string written = TempFolders::Slurp(target);
    EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
    EXPECT_FALSE(written.empty());
  }
}

TEST_F(LoadAndConvert, TypedAccountNameReachesTheIIFFileAndTheSettings) {
  Browse({Statement("debit_credit_balance.csv")});
  ASSERT_EQ(form->accountMappingLayouts.size(), 1u);
  AccountRow(0).edAccount.SetText(u"Joint Account ");
  // Typed as "result.txt": written as result.IIF.
  desktop.SaveAnswers.push_back(FromUtf8(folders.Path("result.txt")));
  form->btSave.Click();
  EXPECT_FALSE(fs::exists(folders.Path("result.txt")));
  const std::string iif = TempFolders::Slurp(folders.Path("result.IIF"));
  EXPECT_NE(iif.find("TRNS\t\"03/14/2024\"\t\"GENERAL LEDGER\"\t\"Joint Account\"\t"), std::string::npos) << iif;
  const std::string ini = TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini"));
  EXPECT_NE(ini.find("DefaultAccountName0=Joint Account \n"), std::string::npos) << ini;
  EXPECT_TRUE(desktop.Messages.empty());

  // Under a "," decimal locale the file still has decimal points; the grid keeps its commas.
  form->Locale = FormatSettings::FromLocale("de_DE");
  Convert("comma.IIF");
  EXPECT_NE(TempFolders::Slurp(folders.Path("comma.IIF")).find("\t-45.10\t"), std::string::npos);
  EXPECT_EQ(Cell(Amount, 0), u"-45,10");
}

TEST_F(LoadAndConvert, AFailedConvertKeepsWhatWasThereAndSaysSo) {
  Browse({Statement("debit_credit_balance.csv")});
  // A folder that does not exist.
  Convert("nowhere/out.IIF");
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Cannot save to this file");
  EXPECT_EQ(desktop.Messages[0].Buttons, TMsgButtons::OK);
  EXPECT_FALSE(fs::exists(folders.Path("nowhere")));
  // A name taken by a folder: it stays, and nothing is left beside it.
  fs::create_directories(folders.Path("taken.IIF/inside"));
  Convert("taken.IIF");
  EXPECT_EQ(desktop.Messages.size(), 2u);
  EXPECT_TRUE(fs::is_directory(folders.Path("taken.IIF/inside")));
  for (const auto& entry : fs::directory_iterator(folders.root))
    EXPECT_EQ(entry.path().filename().string().find("taken.IIF."), std::string::npos) << entry.path();
  // An existing file is replaced whole.
  TempFolders::Put(folders.Path("old.IIF"), "old contents");
  Convert("old.IIF");
  EXPECT_EQ(desktop.Messages.size(), 2u);
  EXPECT_EQ(TempFolders::Slurp(folders.Path("old.IIF")).rfind("!TRNS\t", 0), 0u);
  EXPECT_EQ(form->grTransactions.RowCount(), 3);
}

TEST_F(LoadAndConvert, ConvertWithNothingLoadedWritesTheHeaderOnly) {
  Convert("empty.IIF");
  const std::string iif = TempFolders::Slurp(folders.Path("empty.IIF"));
  EXPECT_EQ(iif,
            "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tAMOUNT\tMEMO\n"
            "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tCLASS\tAMOUNT\tMEMO\n"
            "!ENDTRNS\n");
}


// A statement whose column names are longer than a layout holds them: the
// layout holds them cut, the drop-downs still show each role's own column,
// one of two long names that begin alike among them, and a choice scans
// the other long column.
TEST_F(LoadAndConvert, LongColumnNamesMapTheirOwnColumns) {
  const std::string stem = "Description " + std::string(kHeldNameLength, 'w');
  const std::string file = folders.Path("Downloads/long.csv");
  TempFolders::Put(file, "Date,\"" + stem + " first\",\"" + stem + " second\",Amount\n03/01/2024,COFFEE,BEANS,-4.50\n");
  Browse({file});
  ASSERT_EQ(form->grTransactions.RowCount(), 1);
  const UString first = FromUtf8(stem + " first");
  EXPECT_EQ(form->conf.MemoField, HoldColumnName(first, 1));
  EXPECT_EQ(MappingRow(Memo).cbMapping.ItemIndex(), 2);
  EXPECT_EQ(MappingRow(Memo).cbMapping.SelectedText(), first);
  EXPECT_EQ(Cell(Memo, 0), u"COFFEE");
  MappingRow(Memo).cbMapping.SetItemIndex(3);
  EXPECT_EQ(Cell(Memo, 0), u"BEANS");
  EXPECT_EQ(Cell(Amount, 0), u"-4.50");
}

}  // namespace
}  // namespace kestrow
