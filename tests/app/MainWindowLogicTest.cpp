/*
 * Tests of the main window's logic apart from loading statements: the caption built from a version
 * file beside the executable, the state a first start shows, the settings file written on close
 * and read by the next window, the reports for settings files that cannot be read or written, the
 * menu and the routing of chosen files. Each fixture test works in temporary folders with a fixed
 * clock and a scripted desktop that records messages, dialog requests and opened URLs and answers
 * dialogs from queued answers. TearDown releases the shared settings storage, so the next test's
 * window reads its settings afresh. Two free tests at the end check how stored window bounds are
 * fitted to a screen area and how grid columns take their look from column names.
 */
#include "app/main_form.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScriptedDesktop.h"
#include "app/settings_helper.h"
#include "app/help_page.h"
#include "platform/IniFile.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::ScriptedDesktop;
using testing::TempFolders;

class MainWindowLogic : public ::testing::Test {
 protected:
  // Any exception from releasing the settings storage is swallowed, so that tests whose settings
  // file was unreadable or unwritable can still tear down.
  void TearDown() override {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }
  // The settings file sits under the temporary config folder; a first start creates it there.
  std::string SettingsFile() const { return folders.Path("config/Tevarrin/Kestrow.ini"); }
  // ReadVersionText is given the executable's folder and reads this file from its Resources
  // folder.
  void PutVersionFile(const std::string& bytes) { TempFolders::Put(folders.Path("bin/Resources/origin.txt"), bytes); }

  TempFolders folders;
  FixedClock clock;
  ScriptedDesktop desktop;
};

TEST_F(MainWindowLogic, CaptionCarriesTheVersionFile) {
  // The version text is the file's first line, trimmed, with a leading UTF-8 byte order mark
  // dropped, and held to 50 UTF-16 units. For example, 45 'a's, 5 spaces and 10 'b's are cut to
  // the first 50 units and trimmed to the 45 'a's. With 49 'a's and an emoji, which takes two
  // units, the pair would be split at 50, so it is dropped whole. Empty or blank text gives the
  // bare version.
  const std::pair<std::string, const char16_t*> cases[] = {
      {"", u"3.8.7"},
      {"xyz\nsecond line", u"3.8.7-xyz"},
      {"  build 12  \r\nx", u"3.8.7-build 12"},
      {"   \t  \n", u"3.8.7"},
      {"\xEF\xBB\xBF" "abc", u"3.8.7-abc"},
      {std::string(45, 'a') + "     " + "bbbbbbbbbb", u"3.8.7-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {std::string(49, 'a') + "\xF0\x9F\x98\x80", u"3.8.7-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {std::string(200000, 'z'), nullptr},
  };
  // With no file at all, the caption text is the bare version.
  EXPECT_EQ(ReadVersionText(folders.folders.Executable), u"3.8.7");  // no file
  for (const auto& [content, expected] : cases) {
    PutVersionFile(content);
    const UString version = ReadVersionText(folders.folders.Executable);
    // A null expectation marks the 200000-'z' case, which is too long to write as a literal: only
    // 50 'z's are kept.
    if (expected) {
      EXPECT_EQ(version, expected) << content.substr(0, 60);
    } else {
      EXPECT_EQ(version, u"3.8.7-" + UString(50, u'z'));
    }
  }

  // The window puts the version text inside "Kestrow (…)" when it is created.
  PutVersionFile("xyz\n");
  TfmMain form;
  form.FormCreate();
  EXPECT_EQ(form.Caption(), u"Kestrow (3.8.7-xyz)");
}

TEST_F(MainWindowLogic, CaptionWithoutVersionFile) {
  TfmMain form;
  form.FormCreate();
  EXPECT_EQ(form.Caption(), u"Kestrow (3.8.7)");
}

// FormCreate alone writes the settings file; nothing has to be closed first.
TEST_F(MainWindowLogic, FirstStartShowsTheDesignedStateAndCreatesTheSettingsFile) {
  TfmMain form;
  form.FormCreate();
  EXPECT_TRUE(fs::is_regular_file(SettingsFile()));

  EXPECT_EQ(form.InputDateFormat.SelectedText(), u"M/D/Y");
  EXPECT_EQ(form.ShowDates.SelectedText(), u"MM/DD/YYYY");
  EXPECT_EQ(form.cbEncoding.SelectedText(), u"Western (ANSI)");
  EXPECT_EQ(form.cbOFXEncoding.SelectedText(), u"Western (ANSI)");
  EXPECT_EQ(form.cbOutputCSVDateFormat.SelectedText(), u"MM/DD/YYYY");
  EXPECT_TRUE(form.DuplicatePayeeMemo.IsChecked());
  EXPECT_TRUE(form.ckOpenAfterSave.IsChecked());
  EXPECT_FALSE(form.ckProcessAsIs.IsChecked());
  EXPECT_EQ(form.OpenDialog1.InitialDir, folders.folders.Downloads);
  EXPECT_EQ(form.OpenDialog1.FileName, u"");
  EXPECT_TRUE(form.Bounds.Centered);
  EXPECT_FALSE(form.Bounds.Maximized);
  EXPECT_EQ(form.Bounds.Width, 812);
  EXPECT_EQ(form.Bounds.Height, 604);

  // The year box offers this year and the twenty before it.
  EXPECT_EQ(form.edYear.Max(), 2026);
  // Twenty years back from the fixed clock's 2026.
  EXPECT_EQ(form.edYear.Min(), 2006);
  EXPECT_EQ(form.edYear.Value(), 2026);
  EXPECT_EQ(form.edYear.DecimalDigits, 0);

  // The open dialog waits for the idle handler, so a fresh window has shown nothing yet.
  EXPECT_TRUE(form.FirstTime);
  EXPECT_TRUE(form.IdleHandlerSet);
  EXPECT_EQ(form.grTransactions.RowCount(), 0);
  EXPECT_TRUE(desktop.Messages.empty());
  EXPECT_TRUE(desktop.OpenRequests.empty());  // not before the first idle moment
}

// Each control in the first list exists and can be found by name but stays hidden; the second list
// only has to exist.
TEST_F(MainWindowLogic, HiddenControlsExistAndStayHidden) {
  TfmMain form;
  form.FormCreate();
  for (const char16_t* name :
       {u"tsIssues", u"tsLog", u"rgCSVTarget", u"paCSVDateFormat", u"paOFXBalance", u"paDuplicateMemoPayee",
        u"paRegenerateReferences", u"paDeterministicReferences", u"paQIFTarget", u"paQIFOutputDates",
        u"paOFXVersion", u"paOFXBankID", u"paINTUBID", u"paCurrency"}) {
    TControl* c = form.FindControl(name);
    ASSERT_NE(c, nullptr) << ToUtf8(name);
    EXPECT_FALSE(c->Visible()) << ToUtf8(name);
  }
  for (const char16_t* name :
       {u"Panel1", u"edFileName", u"btBrowse", u"Scrollbox1", u"paInputCSV", u"ckProcessAsIs", u"paEncoding",
        u"cbEncoding", u"paPDFLibrary", u"PDFLibrary", u"paInputDates", u"InputDateFormat", u"edYear", u"tcMain",
        u"tsTransactions", u"tsSource", u"grTransactions", u"meSource", u"paOUT", u"paOpenAfterSave",
        u"ckOpenAfterSave", u"paOFXEncoding", u"cbOFXEncoding", u"paDuplicatePayeeMemo", u"DuplicatePayeeMemo",
        u"paOFXBranchId", u"OFXBranchID", u"paBottomButtons", u"btSave", u"btChangeAmountSign", u"laProgress",
        u"ShowDates", u"meIssues", u"LogList", u"edOFXBalance", u"edINTUBID", u"cbOutputCSVDateFormat"}) {
    TControl* c = form.FindControl(name);
    ASSERT_NE(c, nullptr) << ToUtf8(name);
  }
  // Hidden controls still keep their defaults.
  EXPECT_EQ(form.edOFXBalance.Text(), u"0.00");
  EXPECT_EQ(form.edINTUBID.Text(), u"3000");
  EXPECT_EQ(form.rgCSVTarget.Items, std::vector<UString>{u"Regular CSV"});
  EXPECT_FALSE(form.DuplicateMemoPayee.IsChecked());
}

// Only the first idle call opens the dialog, because it clears FirstTime; the two later calls open
// nothing.
TEST_F(MainWindowLogic, OpenDialogRunsOnceAtTheFirstIdleMoment) {
  TfmMain form;
  form.FormCreate();
  form.AppIdle();
  form.AppIdle();
  form.AppIdle();
  ASSERT_EQ(desktop.OpenRequests.size(), 1u);
  const TFileDialog& d = desktop.OpenRequests[0];
  EXPECT_EQ(d.Title, u"Please select a bank file to convert");
  EXPECT_EQ(d.Filter, u"(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
  EXPECT_EQ(d.FilterIndex, 1);
  EXPECT_EQ(d.InitialDir, folders.folders.Downloads);
  EXPECT_TRUE(d.MultiSelect);
  EXPECT_FALSE(form.FirstTime);
  // Cancelled: the window stays empty.
  EXPECT_EQ(form.edFileName.Text(), u"");
  EXPECT_EQ(form.laProgress.Text(), u"");
}

// FormCloseQuery writes every setting in a fixed key order and still lets the window close.
TEST_F(MainWindowLogic, SettingsAreWrittenOnCloseInOrderAndRestoredInTheNextWindow) {
  {
    TfmMain form;
    form.FormCreate();
    form.InputDateFormat.SetItemIndex(1);
    form.ShowDates.SetItemIndex(2);
    form.cbEncoding.SetItemIndex(5);
    form.DuplicatePayeeMemo.SetChecked(false);
    form.ckOpenAfterSave.SetChecked(false);
    form.ckProcessAsIs.SetChecked(true);
    form.OpenDialog1.FileName = u"/data/bank/jan 2026.csv";
    form.SaveDialog1.FileName = u"/data/out/jan.IIF";
    form.Bounds = {30, 40, 1000, 700, true, false};
    EXPECT_TRUE(form.FormCloseQuery());
  }
  // Each item index is stored as its text: showdates item 2 as YYYY-MM-DD, encoding item 5 as
  // Japanese and input date item 1 as D/M/Y. The process-as-is box is stored under
  // nobodydetection.
  EXPECT_EQ(TempFolders::Slurp(SettingsFile()),
            "[main]\n"
            "loadpath=/data/bank/jan 2026.csv\n"
            "savepath=/data/out/jan.IIF\n"
            "payeememoduplicate=0\n"
            "showdates=YYYY-MM-DD\n"
            "formleft=30\n"
            "formtop=40\n"
            "formwidth=1000\n"
            "formheight=700\n"
            "Maximized=1\n"
            "OpenAfterSave=0\n"
            "nobodydetection=1\n"
            "encoding=Japanese\n"
            "inputdateformat=D/M/Y\n");

  TfmMain next;
  next.FormCreate();
  EXPECT_EQ(next.InputDateFormat.SelectedText(), u"D/M/Y");
  EXPECT_EQ(next.ShowDates.SelectedText(), u"YYYY-MM-DD");
  EXPECT_EQ(next.cbEncoding.SelectedText(), u"Japanese");
  EXPECT_FALSE(next.DuplicatePayeeMemo.IsChecked());
  EXPECT_FALSE(next.ckOpenAfterSave.IsChecked());
  EXPECT_TRUE(next.ckProcessAsIs.IsChecked());
  // Each stored path is split into a folder with its trailing slash and a bare file name.
  EXPECT_EQ(next.OpenDialog1.InitialDir, u"/data/bank/");
  EXPECT_EQ(next.OpenDialog1.FileName, u"jan 2026.csv");
  EXPECT_EQ(next.SaveDialog1.InitialDir, u"/data/out/");
  EXPECT_EQ(next.SaveDialog1.FileName, u"jan.IIF");
  EXPECT_FALSE(next.Bounds.Centered);
  EXPECT_EQ(next.Bounds.Left, 30);
  EXPECT_EQ(next.Bounds.Top, 40);
  EXPECT_EQ(next.Bounds.Width, 1000);
  EXPECT_EQ(next.Bounds.Height, 700);
  EXPECT_TRUE(next.Bounds.Maximized);

  // The first idle moment of the next window opens the dialog at the stored file.
  next.AppIdle();
  ASSERT_EQ(desktop.OpenRequests.size(), 1u);
  EXPECT_EQ(desktop.OpenRequests[0].InitialDir, u"/data/bank/");
  EXPECT_EQ(desktop.OpenRequests[0].FileName, u"jan 2026.csv");
}

// The section, the keys and the stored texts are all matched without regard to case. An unknown
// text such as Klingon selects the first item.
TEST_F(MainWindowLogic, StoredTextsAreMatchedIgnoringCaseElseTheFirstItem) {
  TempFolders::Put(SettingsFile(),
                   "[MAIN]\nINPUTDATEFORMAT=y/m/d\nshowdates=dd.mm.yyyy\nencoding=Klingon\n"
                   "formwidth=0\nformleft=500\nformheight=10\n");
  TfmMain form;
  form.FormCreate();
  EXPECT_EQ(form.InputDateFormat.SelectedText(), u"Y/M/D");
  EXPECT_EQ(form.ShowDates.SelectedText(), u"DD.MM.YYYY");
  EXPECT_EQ(form.cbEncoding.SelectedText(), u"Western (ANSI)");
  // Width 0 centres the window; the other geometry keys are not read.
  EXPECT_TRUE(form.Bounds.Centered);
  // The stored left of 500 and height of 10 were not taken, because a width of 0 centres the
  // window.
  EXPECT_EQ(form.Bounds.Left, 200);
  EXPECT_EQ(form.Bounds.Height, 604);
}

// A file-size limit of 16 bytes makes writing the settings fail.
TEST_F(MainWindowLogic, ASettingsFileThatCannotBeWrittenIsReportedAndTheWindowStillWorks) {
  TfmMain form;
  form.FormCreate();
  const std::string before = TempFolders::Slurp(SettingsFile());
  // A long path makes the new settings text differ from what is on disk and exceed the limit.
  form.OpenDialog1.FileName = u"/a/long/path/that/does/not/fit/under/the/limit.csv";

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the test
  // process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the signal handler are restored before any assertion, so that a failure cannot
  // leave them in place for later tests.
  const bool mayClose = form.FormCloseQuery();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(mayClose);
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Cannot save to this file");
  // The failed write left the earlier file as it was.
  EXPECT_EQ(TempFolders::Slurp(SettingsFile()), before);
}

// A settings file the window cannot read: a folder, a FIFO (which must not
// keep the window from appearing by waiting for a writer) or a file too
// large to be one.
class UnreadableSettingsFile : public MainWindowLogic, public ::testing::WithParamInterface<const char*> {};

// Each parameter puts something other than a usable file at the path the window reads.
TEST_P(UnreadableSettingsFile, IsReportedAndDefaultsAreUsed) {
  const std::string path = folders.Path("config/Kestrow.ini");
  const std::string kind = GetParam();
  if (kind == "folder") {
    fs::create_directories(path + "/x");
  } else if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    // The filler alone is kMaxFileSize bytes, so with the section and key around it the file
    // exceeds the limit.
    TempFolders::Put(path, "[main]\nencoding=UTF8\nfiller=" + std::string(TIniFile::kMaxFileSize, 'x') + "\n");
  }
  ::alarm(20);  // a read that waits ends the test program instead of hanging it
  TfmMain form;
  form.FormCreate();
  ::alarm(0);
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_NE(desktop.Messages[0].Text.find(u"Kestrow.ini"), UString::npos);
  // A file that is too big gets its own reason; a folder and a FIFO both get the
  // not-a-regular-file reason.
  const char16_t* reason = kind == "big" ? u"The file is larger than 1 MB." : u"The file is not a regular file.";
  EXPECT_NE(desktop.Messages[0].Text.find(reason), UString::npos) << ToUtf8(desktop.Messages[0].Text);
  EXPECT_EQ(form.cbEncoding.SelectedText(), u"Western (ANSI)");
  EXPECT_TRUE(form.Bounds.Centered);
  EXPECT_EQ(form.Caption(), u"Kestrow (3.8.7)");
  EXPECT_TRUE(form.FirstTime);
  // After a failed read, closing neither writes the settings nor shows a second message.
  EXPECT_TRUE(form.FormCloseQuery());  // nothing to write to, nothing shown
  EXPECT_EQ(desktop.Messages.size(), 1u);
  // The object at the path is still of the kind the test made.
  EXPECT_EQ(fs::status(path).type(), kind == "folder" ? fs::file_type::directory
                                     : kind == "fifo" ? fs::file_type::fifo
                                                      : fs::file_type::regular);
}

// Runs the test once for each of the three kinds.
INSTANTIATE_TEST_SUITE_P(MainWindowLogic, UnreadableSettingsFile, ::testing::Values("folder", "fifo", "big"));

// The menu has two top items, File and Help; Help opens the support page, and Browse asks for the
// open dialog.
TEST_F(MainWindowLogic, MenuCommands) {
  TfmMain form;
  form.FormCreate();
  ASSERT_EQ(form.MainMenu1.Items.size(), 2u);
  const TMenuItem& file = *form.MainMenu1.Items[0];
  const TMenuItem& help = *form.MainMenu1.Items[1];
  EXPECT_EQ(file.Text, u"File");
  ASSERT_EQ(file.Items.size(), 3u);
  EXPECT_EQ(file.Items[0]->Text, u"Browse");
  EXPECT_EQ(file.Items[1]->Text, u"Save");
  EXPECT_EQ(file.Items[2]->Text, u"Convert Excel with IIF layout to IIF format...");
  EXPECT_EQ(help.Text, u"Help");
  ASSERT_EQ(help.Items.size(), 1u);
  EXPECT_EQ(help.Items[0]->Text, u"Online Help");

  help.Items[0]->Click();
  EXPECT_EQ(desktop.OpenedURLs, std::vector<UString>{kSupportPageURL});
  file.Items[0]->Click();  // Browse: the open dialog
  EXPECT_EQ(desktop.OpenRequests.size(), 1u);
}

// The files are routed by extension without regard to case, so "a.CSV" goes the delimited way.
// Each file that fails gives its own message.
TEST_F(MainWindowLogic, BrowseSendsEachChosenFileItsWay) {
  TfmMain form;
  form.FormCreate();
  form.laProgress.SetText(u"Loading row: 5");
  desktop.OpenAnswers = {{u"/d/a.CSV", u"/d/b.xlsx", u"/d/c.ofx"}};
  form.btBrowse.Click();
  // a.CSV does not exist, and the workbook reader is not there yet: both end
  // in the same message; the OFX file loads nothing.
  ASSERT_EQ(desktop.Messages.size(), 2u);
  for (const auto& m : desktop.Messages)
    EXPECT_EQ(m.Text, u"Cannot open the file. If you have it opened in Excel, please close there and try again.");
  // The file name box shows the last file chosen, while the open dialog keeps the first file.
  EXPECT_EQ(form.edFileName.Text(), u"/d/c.ofx");  // the last one, loaded or not
  EXPECT_EQ(form.OpenDialog1.FileName, u"/d/a.CSV");
  EXPECT_EQ(form.laProgress.Text(), u"");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// Stored window bounds against a screen whose free area starts at (0, 24)
// and is 1280 x 776 (a panel at the top).
TEST(FormBounds, StoredSizeAndPlaceFitTheScreen) {
  // Bottom edge: 24 + 776 = 800. Size is clipped to the area first and place second. For example,
  // 1200 + 800 = 2000 passes the right edge, so left becomes 1280 − 800 = 480, and 700 + 600 =
  // 1300 passes the bottom, so top becomes 800 − 600 = 200. "Far away" and "centred" are placed at
  // the middle of the area: (1280 − 800) / 2 = 240 and 24 + (776 − 600) / 2 = 112.
  const TScreenRect area{0, 24, 1280, 776};
  struct Case {
    const char* name;
    TFormBounds stored;
    TFormBounds fitted;
  };
  const Case cases[] = {
      {"fits as stored", {30, 40, 1000, 700, false, false}, {30, 40, 1000, 700, false, false}},
      {"maximized is kept", {30, 40, 1000, 700, true, false}, {30, 40, 1000, 700, true, false}},
      {"whole area", {0, 24, 1280, 776, false, false}, {0, 24, 1280, 776, false, false}},
      {"huge size", {10, 30, 100000, 100000, false, false}, {0, 24, 1280, 776, false, false}},
      {"too wide only", {100, 100, 20000, 500, false, false}, {0, 100, 1280, 500, false, false}},
      {"tiny size", {100, 100, 5, -40, false, false}, {100, 100, kMinFormWidth, kMinFormHeight, false, false}},
      {"over the right and bottom edges", {1200, 700, 800, 600, false, false}, {480, 200, 800, 600, false, false}},
      {"over the left and top edges", {-300, 0, 800, 600, false, false}, {0, 24, 800, 600, false, false}},
      {"far away", {100000, 100000, 800, 600, false, false}, {240, 112, 800, 600, false, false}},
      {"far away, beyond int", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, false, false},
       {0, 24, 1280, 776, false, false}},
      {"centred", {5, 5, 812, 604, false, true}, {234, 110, 812, 604, false, true}},
  };
  for (const Case& c : cases) {
    // Each case compares every field in one tuple, so a mismatch shows all of them together with
    // the case name.
    const TFormBounds f = FitFormBounds(c.stored, area);
    EXPECT_EQ((std::tuple{f.Left, f.Top, f.Width, f.Height, f.Maximized, f.Centered}),
              (std::tuple{c.fitted.Left, c.fitted.Top, c.fitted.Width, c.fitted.Height, c.fitted.Maximized,
                          c.fitted.Centered}))
        << c.name;
  }
  // A screen area smaller than the smallest window: the window keeps its
  // minimum size and starts at the area's corner.
  const TFormBounds small = FitFormBounds({50, 50, 1000, 700, false, false}, {10, 20, 100, 80});
  EXPECT_EQ((std::tuple{small.Left, small.Top, small.Width, small.Height}),
            (std::tuple{10, 20, kMinFormWidth, kMinFormHeight}));
}

// Known names get their own width and alignment. An unknown name copies the column before it, so
// "No Such Column" takes Amount's width of 91 and right alignment.
TEST(GridColumns, TakeTheirLookFromTheColumnNamesAndCarryItOverForUnknownNames) {
  TfmMain form;
  for (const char16_t* name : {u"Row #", u"Date", u"Amount", u"No Such Column", u"Memo"}) form.ColumnNames.Add(name);
  form.PopulateGridColumns();
  const auto& columns = form.grTransactions.Columns();
  ASSERT_EQ(columns.size(), 5u);
  const std::tuple<const char16_t*, int, bool> expected[] = {
      {u"Row #", 65, true}, {u"Date", 91, false}, {u"Amount", 91, true}, {u"No Such Column", 91, true},
      {u"Memo", 156, false}};
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].Header, std::get<0>(expected[i]));
    EXPECT_EQ(columns[i].Width, std::get<1>(expected[i])) << i;
    EXPECT_EQ(columns[i].RightAligned, std::get<2>(expected[i])) << i;
  }
}

}  // namespace
}  // namespace kestrow
