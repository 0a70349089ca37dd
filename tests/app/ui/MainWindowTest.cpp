// The window with real widgets on Qt's offscreen platform, its dialogs and
// message boxes answered by a script.
#include "app/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "../ScriptedDesktop.h"
#include "app/settings_helper.h"
#include "app/help_page.h"
#include "app/ui/QtDesktop.h"
#include "tests/workbook/core/Pinned.h"

// The system's font configuration keeps a cache for the process's lifetime;
// the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kestrow {
namespace {

using testing::FixedClock;
using testing::ScriptedDesktop;
using testing::TempFolders;
using ui::MainWindow;
using ui::ToQ;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  void TearDown() override {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
  }
  template <class W>
  static W* Find(MainWindow& w, const char* name) {
    W* found = w.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static QStringList Items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }

  TempFolders folders;
  FixedClock clock;
  PinnedSettings pin{"en_US"};  // the texts of workbook cells
  ScriptedDesktop desktop;
};

TEST_F(MainWindowTest, ControlsCarryTheirNamesCaptionsItemsAndVisibility) {
  MainWindow w;
  w.show();
  Settle();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrow (3.8.7)"));

  EXPECT_EQ(Find<QPushButton>(w, "btBrowse")->text(), QStringLiteral("Browse"));
  EXPECT_EQ(Find<QPushButton>(w, "btSave")->text(), QStringLiteral("Convert"));
  EXPECT_EQ(Find<QPushButton>(w, "btChangeAmountSign")->text(), QStringLiteral("Change amount sign"));
  EXPECT_EQ(Find<QCheckBox>(w, "ckProcessAsIs")->text(), QStringLiteral("Process as is"));
  EXPECT_FALSE(Find<QCheckBox>(w, "ckProcessAsIs")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(w, "ckOpenAfterSave")->isChecked());
  EXPECT_EQ(Find<QCheckBox>(w, "DuplicatePayeeMemo")->text(), QStringLiteral("Get missing name from memo"));
  EXPECT_TRUE(Find<QCheckBox>(w, "DuplicatePayeeMemo")->isChecked());
  EXPECT_EQ(Items(Find<QComboBox>(w, "cbEncoding")),
            (QStringList{"Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"}));
  EXPECT_EQ(Items(Find<QComboBox>(w, "cbOFXEncoding")),
            (QStringList{"Western (ANSI)", "UTF8", "Polish", "Hebrew", "Japanese"}));
  EXPECT_EQ(Items(Find<QComboBox>(w, "InputDateFormat")), (QStringList{"M/D/Y", "D/M/Y", "Y/M/D"}));
  EXPECT_EQ(Items(Find<QComboBox>(w, "ShowDates")),
            (QStringList{"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY", "DD-MM-YYYY"}));
  EXPECT_EQ(Items(Find<QComboBox>(w, "PDFLibrary")), QStringList{"PDFium"});
  EXPECT_EQ(Find<QComboBox>(w, "InputDateFormat")->currentIndex(), 0);
  auto* year = Find<QSpinBox>(w, "edYear");
  EXPECT_EQ(year->minimum(), 2006);
  EXPECT_EQ(year->maximum(), 2026);
  EXPECT_EQ(year->value(), 2026);
  EXPECT_EQ(Find<QScrollArea>(w, "Scrollbox1")->width(), 233);
  EXPECT_EQ(Find<QWidget>(w, "paOUT")->width(), 238);
  EXPECT_EQ(Find<QPlainTextEdit>(w, "meSource")->font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(Find<QTableView>(w, "grTransactions")->model()->rowCount(), 0);

  for (const char* label : {"Input Encoding:", "PDF Library:", "Input Dates:", "Year is:", "Encoding:",
                            "Branch ID:", "Show Dates as:"}) {
    bool found = false;
    for (QLabel* l : w.findChildren<QLabel*>())
      if (l->text() == QString::fromLatin1(label) && l->isVisible()) found = true;
    EXPECT_TRUE(found) << label;
  }

  auto* tabs = Find<QTabWidget>(w, "tcMain");
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Transactions"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Source"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Issues"));
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("Log"));
  EXPECT_TRUE(tabs->isTabVisible(0));
  EXPECT_TRUE(tabs->isTabVisible(1));
  EXPECT_FALSE(tabs->isTabVisible(2));
  EXPECT_FALSE(tabs->isTabVisible(3));

  for (const char* name : {"rgCSVTarget", "paCSVDateFormat", "paOFXBalance", "paDuplicateMemoPayee",
                           "paRegenerateReferences", "paDeterministicReferences", "paQIFTarget", "paQIFOutputDates",
                           "paOFXVersion", "paOFXBankID", "paINTUBID", "paCurrency"}) {
    QWidget* hidden = Find<QWidget>(w, name);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible()) << name;
  }
  for (const char* name : {"Panel1", "edFileName", "paInputCSV", "paEncoding", "paPDFLibrary", "paInputDates",
                           "paOpenAfterSave", "paOFXEncoding", "paDuplicatePayeeMemo", "paOFXBranchId",
                           "paBottomButtons", "laProgress", "grTransactions"})
    EXPECT_TRUE(Find<QWidget>(w, name)->isVisible()) << name;

  // Left column, grid, right column, top to bottom as designed.
  EXPECT_LT(Find<QWidget>(w, "Scrollbox1")->mapTo(&w, QPoint()).x(), Find<QWidget>(w, "tcMain")->mapTo(&w, QPoint()).x());
  EXPECT_LT(Find<QWidget>(w, "tcMain")->mapTo(&w, QPoint()).x(), Find<QWidget>(w, "paOUT")->mapTo(&w, QPoint()).x());
  EXPECT_LT(Find<QWidget>(w, "Panel1")->mapTo(&w, QPoint()).y(), Find<QWidget>(w, "tcMain")->mapTo(&w, QPoint()).y());
  EXPECT_GT(Find<QWidget>(w, "paBottomButtons")->mapTo(&w, QPoint()).y(), Find<QWidget>(w, "tcMain")->mapTo(&w, QPoint()).y());
  EXPECT_LT(Find<QWidget>(w, "paEncoding")->mapTo(&w, QPoint()).y(), Find<QWidget>(w, "paInputDates")->mapTo(&w, QPoint()).y());

  QStringList menus;
  for (QAction* a : w.menuBar()->actions()) {
    menus << a->text();
    for (QAction* sub : a->menu()->actions()) menus << sub->objectName() + "=" + sub->text();
  }
  EXPECT_EQ(menus, (QStringList{"File", "MenuItem5=Browse", "MenuItem6=Save",
                                "miExcelToIIF=Convert Excel with IIF layout to IIF format...", "Help",
                                "MenuItem2=Online Help"}));
  w.close();
}

TEST_F(MainWindowTest, TheOpenDialogOpensOnceAtTheFirstIdleMoment) {
  MainWindow w;
  EXPECT_TRUE(desktop.OpenRequests.empty());  // not while the window is being made
  w.show();
  Settle();
  ASSERT_EQ(desktop.OpenRequests.size(), 1u);
  const TFileDialog& d = desktop.OpenRequests[0];
  EXPECT_EQ(d.Title, u"Please select a bank file to convert");
  EXPECT_EQ(d.Filter, u"(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
  EXPECT_EQ(d.FilterIndex, 1);
  EXPECT_EQ(d.InitialDir, folders.folders.Downloads);
  EXPECT_TRUE(d.MultiSelect);
  EXPECT_EQ(ui::QtNameFilters(d.Filter),
            (QStringList{"(CSV/Excel files) (*.[xX][lL][sS] *.[xX][lL][sS][xX] *.[cC][sS][vV] *.[tT][xX][tT] "
                         "*.[xX][lL][sS][mM])",
                         "(All Files) *.* (*)"}));
  Settle();
  Find<QWidget>(w, "edFileName")->setFocus();
  Settle();
  EXPECT_EQ(desktop.OpenRequests.size(), 1u);  // later idle moments do nothing

  Find<QPushButton>(w, "btBrowse")->click();
  EXPECT_EQ(desktop.OpenRequests.size(), 2u);
  w.close();
}

TEST_F(MainWindowTest, SettingsAreWrittenOnCloseAndRestoredInASecondWindow) {
  {
    MainWindow w;
    w.show();
    Settle();
    auto* dates = Find<QComboBox>(w, "InputDateFormat");
    dates->setCurrentIndex(2);
    emit dates->activated(2);
    auto* show = Find<QComboBox>(w, "ShowDates");
    show->setCurrentIndex(3);
    emit show->activated(3);
    auto* enc = Find<QComboBox>(w, "cbEncoding");
    enc->setCurrentIndex(1);
    emit enc->activated(1);
    Find<QCheckBox>(w, "ckProcessAsIs")->click();
    Find<QCheckBox>(w, "DuplicatePayeeMemo")->click();
    EXPECT_TRUE(w.Form().ckProcessAsIs.IsChecked());
    EXPECT_FALSE(w.Form().DuplicatePayeeMemo.IsChecked());
    EXPECT_EQ(w.Form().InputDateFormat.SelectedText(), u"Y/M/D");
    w.move(40, 50);
    w.resize(700, 550);
    Settle();
    w.close();
  }
  const std::string ini = TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini"));
  EXPECT_NE(ini.find("showdates=DD.MM.YYYY\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("formwidth=700\nformheight=550\nMaximized=0\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("nobodydetection=1\nencoding=UTF8\ninputdateformat=Y/M/D\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("payeememoduplicate=0\n"), std::string::npos) << ini;

  MainWindow second;
  second.show();
  Settle();
  EXPECT_EQ(Find<QComboBox>(second, "InputDateFormat")->currentText(), QStringLiteral("Y/M/D"));
  EXPECT_EQ(Find<QComboBox>(second, "ShowDates")->currentText(), QStringLiteral("DD.MM.YYYY"));
  EXPECT_EQ(Find<QComboBox>(second, "cbEncoding")->currentText(), QStringLiteral("UTF8"));
  EXPECT_TRUE(Find<QCheckBox>(second, "ckProcessAsIs")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(second, "DuplicatePayeeMemo")->isChecked());
  EXPECT_EQ(second.size(), QSize(700, 550));
  EXPECT_EQ(second.pos(), QPoint(40, 50));
  second.close();
}

TEST_F(MainWindowTest, AStoredSizeBeyondTheScreenOpensWithinIt) {
  TempFolders::Put(folders.Path("config/Tevarrin/Kestrow.ini"),
                   "[main]\nformleft=50\nformtop=60\nformwidth=100000\nformheight=100000\n");
  MainWindow w;
  w.show();
  Settle();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_FALSE(available.isEmpty());
  EXPECT_TRUE(available.contains(w.frameGeometry()));
  EXPECT_LE(w.width(), available.width());
  EXPECT_LE(w.height(), available.height());
  EXPECT_GE(w.width(), available.width() - 20);  // all of the screen but the frame;
  EXPECT_FALSE(w.isMaximized());
  w.close();
  // What is written back is what the window was.
  const std::string ini = TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini"));
  EXPECT_NE(ini.find("formwidth=" + std::to_string(w.width()) + "\nformheight=" + std::to_string(w.height()) + "\n"),
            std::string::npos)
      << ini;
}

TEST_F(MainWindowTest, AMaximizedWindowReopensMaximized) {
  {
    MainWindow w;
    w.showMaximized();
    Settle();
    ASSERT_TRUE(w.isMaximized());
    w.close();
  }
  EXPECT_NE(TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini")).find("Maximized=1\n"), std::string::npos);
  MainWindow second;
  second.show();
  Settle();
  EXPECT_TRUE(second.isMaximized());
  second.close();
}

TEST_F(MainWindowTest, ErrorsInHandlersAreShownAndTheWindowGoesOn) {
  MainWindow w;
  w.show();
  Settle();
  w.Form().btChangeAmountSign.OnClick = [] { throw std::runtime_error("Amounts are on fire"); };
  w.Form().grTransactions.AddColumn({u"Row #", 65, true});
  w.Form().grTransactions.SetRowCount(3);
  w.Form().grTransactions.OnGetValue = [](int, int row) -> UString {
    if (row == 1) throw std::out_of_range("no such row");
    return u"ok";
  };
  Find<QPushButton>(w, "btChangeAmountSign")->click();
  auto* grid = Find<QTableView>(w, "grTransactions");
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("ok"));
  EXPECT_FALSE(grid->model()->data(grid->model()->index(1, 0)).isValid());
  EXPECT_FALSE(grid->model()->data(grid->model()->index(1, 0)).isValid());
  Settle();
  ASSERT_EQ(desktop.Messages.size(), 2u);
  EXPECT_EQ(desktop.Messages[0].Text, u"Amounts are on fire");
  EXPECT_EQ(desktop.Messages[1].Text, u"no such row");  // once, after drawing
  EXPECT_TRUE(w.isVisible());
  w.close();
}

TEST_F(MainWindowTest, WhileAScanRunsUserCommandsAndClosingAreRefused) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  int clicks = 0;
  f.btSave.OnClick = [&] { ++clicks; };
  {
    TScanScope scan(f);
    Find<QPushButton>(w, "btSave")->click();
    Find<QPushButton>(w, "btBrowse")->click();
    w.findChild<QAction*>(QStringLiteral("MenuItem5"))->trigger();
    auto* encoding = Find<QComboBox>(w, "cbEncoding");
    encoding->setCurrentIndex(3);
    emit encoding->activated(3);
    Find<QCheckBox>(w, "ckProcessAsIs")->click();
    auto* year = Find<QSpinBox>(w, "edYear");
    year->setValue(2010);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // Nothing reached the window's state, and the widgets show it unchanged.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(desktop.OpenRequests.size(), 1u);  // only the one of the first idle moment
    EXPECT_EQ(f.cbEncoding.ItemIndex(), 0);
    EXPECT_EQ(encoding->currentIndex(), 0);
    EXPECT_FALSE(f.ckProcessAsIs.IsChecked());
    EXPECT_FALSE(Find<QCheckBox>(w, "ckProcessAsIs")->isChecked());
    EXPECT_EQ(f.edYear.Value(), 2026);
    EXPECT_EQ(year->value(), 2026);
  }
  Find<QPushButton>(w, "btSave")->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(w.close());
}

// A close asked for in the middle of a load (the load lets events through)
// is not lost: the window closes when the load has ended.
TEST_F(MainWindowTest, ACloseDuringALoadTakesEffectWhenItEnds) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  bool stillOpenAfterClose = false;
  f.btSave.OnClick = [&] {
    TScanScope scan(f);
    w.close();
    QApplication::processEvents();
    stillOpenAfterClose = w.isVisible();
  };
  Find<QPushButton>(w, "btSave")->click();
  EXPECT_TRUE(stillOpenAfterClose);
  Settle();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, CaptionFromTheVersionFileAndTheHelpPage) {
  TempFolders::Put(folders.Path("bin/Resources/origin.txt"), "  nightly-42  \nmore\n");
  MainWindow w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrow (3.8.7-nightly-42)"));
  QAction* help = w.findChild<QAction*>(QStringLiteral("MenuItem2"));
  ASSERT_NE(help, nullptr);
  help->trigger();
  EXPECT_EQ(desktop.OpenedURLs, std::vector<UString>{kSupportPageURL});
  w.close();
}

TEST_F(MainWindowTest, ModelChangesReachTheWidgets) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  f.edFileName.SetText(u"/d/bank.csv");
  f.laProgress.SetText(u"Loading row: 1200");
  f.meSource.SetLines({u"a;b", u"1;2"});
  f.cbEncoding.SetItemIndex(4);
  EXPECT_EQ(Find<QLineEdit>(w, "edFileName")->text(), QStringLiteral("/d/bank.csv"));
  EXPECT_EQ(Find<QLabel>(w, "laProgress")->text(), QStringLiteral("Loading row: 1200"));
  EXPECT_EQ(Find<QPlainTextEdit>(w, "meSource")->toPlainText(), QStringLiteral("a;b\n1;2"));
  EXPECT_EQ(Find<QComboBox>(w, "cbEncoding")->currentText(), QStringLiteral("Hebrew"));
  // A row made after the window was built appears in its container.
  auto row = std::make_unique<TLabel>(u"laLater", &f.paOUT, u"Map Account Names:");
  row->Align = TAlign::Top;
  row->Announce();
  Settle();
  QLabel* later = Find<QLabel>(w, "laLater");
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(later->isVisible());
  row.reset();
  Settle();
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("laLater")), nullptr);
  w.close();
}

// One account per label, each with a transaction, as a statement brings
// them; the window then maps them.
void MapAccounts(TfmMain& f, const std::vector<UString>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) {
    TParsedAccount* account = f.statements.Accounts.Create(u"bank.csv");
    account->AccountID = ids[i];
    auto t = std::make_unique<TParsedTransaction>(account);
    t->SetRow(static_cast<int>(i) + 1);
    f.transactions.Add(std::move(t));
  }
  f.UpdateAccountMapping();
}

std::vector<UString> NumberedAccounts(int count) {
  std::vector<UString> ids;
  for (int i = 0; i < count; ++i) ids.push_back(u"ACC-" + IntToStr(i));
  return ids;
}

// A widget in the scroll box, scrolling down a view at a time until it is
// there: the rows' widgets are made once they come near the view.
template <class W>
W* ScrollTo(QScrollArea* box, const QString& name) {
  QScrollBar* bar = box->verticalScrollBar();
  for (;;) {
    if (W* found = box->widget()->findChild<W*>(name)) return found;
    if (bar->value() >= bar->maximum()) return nullptr;
    bar->setValue(bar->value() + box->viewport()->height());
    Settle();
  }
}

void PressTab(QWidget& window, bool back) {
  QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(window.focusWidget(), &press);
  Settle();
}

// Only the rows near the view have widgets; scrolling brings the others, in
// order, each with its room, and the rows go again as a whole.
TEST_F(MainWindowTest, ManyAccountRowsAppearInOrderAndGoAgain) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  constexpr int kRows = 500;
  MapAccounts(f, NumberedAccounts(kRows));
  Settle();
  ASSERT_EQ(f.accountMappingLayouts.size(), static_cast<size_t>(kRows));

  auto* box = Find<QScrollArea>(w, "ScrollboxMap");
  ASSERT_NE(box, nullptr);
  QWidget* inner = box->widget();
  const qsizetype made = inner->findChildren<QLineEdit*>().size();
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 100);
  // The box is as large as with every row's widgets made.
  const QSize hint = inner->sizeHint(), minimum = inner->minimumSizeHint();
  EXPECT_GT(minimum.height(), kRows * 40);

  auto* heading = Find<QLabel>(w, "AccountMappingLabel");
  EXPECT_EQ(heading->text(), QStringLiteral("Map Account Names:"));
  int above = heading->y() + heading->height();
  QLineEdit* last = nullptr;
  for (int i = 0; i < kRows; ++i) {
    const QString n = QString::number(i);
    auto* row = ScrollTo<QWidget>(box, "paAccountMapping" + n);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->parentWidget(), inner);
    auto* label = row->findChild<QLabel*>("laAccountMapping" + n);
    auto* edit = row->findChild<QLineEdit*>("edAccountMapping" + n);
    ASSERT_TRUE(label && edit) << i;
    EXPECT_EQ(label->text(), "ACC-" + n);
    EXPECT_EQ(edit->text(), i == 0 ? QStringLiteral("Checking") : "Checking" + n);
    // Each row right below the one before, with room for its label over its edit.
    EXPECT_EQ(row->y(), above + 3) << i;
    EXPECT_GT(row->height(), 0) << i;
    EXPECT_LT(label->y(), edit->y()) << i;
    EXPECT_GT(edit->height(), 0) << i;
    above = row->y() + row->height();
    last = edit;
  }
  // Nothing moved as the widgets came; the scroll box ends below the last
  // row (by the spacing the dock layout counts after each item, and its margin).
  EXPECT_EQ(inner->sizeHint(), hint);
  EXPECT_EQ(inner->minimumSizeHint(), minimum);
  EXPECT_EQ(minimum.height(), above + 3 + 2);
  EXPECT_EQ(inner->height(), minimum.height());
  box->ensureWidgetVisible(last);
  Settle();
  EXPECT_FALSE(last->visibleRegion().isEmpty());

  f.ClearListView();
  Settle();
  EXPECT_EQ(inner->findChildren<QLineEdit*>().size(), 0);
  EXPECT_EQ(heading, w.findChild<QLabel*>(QStringLiteral("AccountMappingLabel")));
  w.close();
}

// A row measured before its widgets exist takes the room they take, whatever
// its text, also when its controls change meanwhile; a hidden row takes none.
TEST_F(MainWindowTest, RowsWaitingForWidgetsTakeTheRoomTheirWidgetsTake) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  std::vector<UString> ids = NumberedAccounts(60);
  const std::vector<UString> odd = {
      u"Kids College Fund 529 Plan (joint) with a rather long account name beyond the box",
      u"two\nlines", u"tab\tstop", u"\u05D7\u05E9\u05D1\u05D5\u05DF \u05E2\u05D5\u05F4\u05E9",
      u"\u666E\u901A\u9810\u91D1",
      u"\U0001F4B0 Savings", u"R&D", u"  spaced  ", u"x"};
  ids.insert(ids.end(), odd.begin(), odd.end());
  MapAccounts(f, ids);
  Settle();
  auto* box = Find<QScrollArea>(w, "ScrollboxMap");
  ASSERT_NE(box, nullptr);
  QWidget* inner = box->widget();
  auto row = [&](int i) -> TAccountMappingRow& {
    return static_cast<TAccountMappingRow&>(*f.accountMappingLayouts[static_cast<size_t>(i)]);
  };
  ASSERT_EQ(inner->findChild<QWidget*>(QStringLiteral("paAccountMapping55")), nullptr);  // not made yet
  row(54).laAccount.SetText(u"");
  row(55).laAccount.SetText(u"grew a\nsecond line");
  row(56).SetVisible(false);
  row(57).edAccount.SetText(u"Renamed");
  row(58).laAccount.SetText(u"A label that grew much longer than any other label in the box, longer than all by far");
  Settle();
  // Another font: the rows are measured in it.
  QFont larger = w.font();
  larger.setPointSize(larger.pointSize() + 5);
  w.setFont(larger);
  Settle();
  const QSize hint = inner->sizeHint(), minimum = inner->minimumSizeHint();

  int above = -1;
  for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
    if (i == 56) continue;
    auto* widget = ScrollTo<QWidget>(box, "paAccountMapping" + QString::number(i));
    ASSERT_NE(widget, nullptr) << i;
    if (above >= 0) {
      EXPECT_EQ(widget->y(), above + 3) << i;
    }
    above = widget->y() + widget->height();
  }
  EXPECT_EQ(inner->sizeHint(), hint);
  EXPECT_EQ(inner->minimumSizeHint(), minimum);
  EXPECT_EQ(inner->findChild<QWidget*>(QStringLiteral("paAccountMapping56")), nullptr);
  EXPECT_EQ(inner->findChild<QLineEdit*>(QStringLiteral("edAccountMapping57"))->text(), QStringLiteral("Renamed"));
  EXPECT_EQ(inner->findChild<QLabel*>(QStringLiteral("laAccountMapping54"))->text(), QString());
  EXPECT_EQ(inner->findChild<QLabel*>(QStringLiteral("laAccountMapping55"))->text(),
            QStringLiteral("grew a\nsecond line"));

  // Shown again, the hidden row gets its widgets and its room back.
  row(56).SetVisible(true);
  Settle();
  auto* shown = inner->findChild<QWidget*>(QStringLiteral("paAccountMapping56"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->y(), inner->findChild<QWidget*>(QStringLiteral("paAccountMapping55"))->geometry().bottom() + 4);
  EXPECT_EQ(inner->findChild<QWidget*>(QStringLiteral("paAccountMapping57"))->y(), shown->geometry().bottom() + 4);
  w.close();
}

// Rows made as the user goes take Tab and Shift+Tab in the rows' order, the
// box following the focus; what is typed into them reaches the settings.
TEST_F(MainWindowTest, RowsMadeByScrollingTakeTabsAndTyping) {
  MainWindow w;
  w.show();
  Settle();
  TfmMain& f = w.Form();
  constexpr int kRows = 300;
  MapAccounts(f, NumberedAccounts(kRows));
  Settle();
  auto* box = Find<QScrollArea>(w, "ScrollboxMap");
  ASSERT_NE(box, nullptr);
  QWidget* inner = box->widget();
  auto edit = [&](int i) { return inner->findChild<QLineEdit*>("edAccountMapping" + QString::number(i)); };

  // Straight to the middle: the rows between get no widgets.
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
  Settle();
  int middle = -1;
  for (int i = 0; i < kRows && middle < 0; ++i)
    if (i > 0 && edit(i) && !edit(i - 1)) middle = i;
  ASSERT_GT(middle, 100);
  ASSERT_EQ(edit(middle - 20), nullptr);

  edit(middle + 10)->setFocus();
  for (int i = middle + 9; i >= middle - 30; --i) {
    PressTab(w, true);
    ASSERT_EQ(w.focusWidget(), edit(i)) << i;
    EXPECT_FALSE(edit(i)->visibleRegion().isEmpty()) << i;
  }
  for (int i = middle - 29; i <= middle + 40; ++i) {
    PressTab(w, false);
    ASSERT_EQ(w.focusWidget(), edit(i)) << i;
    EXPECT_FALSE(edit(i)->visibleRegion().isEmpty()) << i;
  }

  // The made rows are the inner widget's children in the rows' order.
  std::vector<int> order;
  for (QObject* child : inner->children())
    if (child->objectName().startsWith(QStringLiteral("paAccountMapping")))
      order.push_back(child->objectName().mid(16).toInt());
  EXPECT_GT(order.size(), 60u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

  QLineEdit* typed = edit(middle + 40);
  typed->setText(QStringLiteral("Travel"));
  emit typed->textEdited(QStringLiteral("Travel"));
  EXPECT_EQ(f.mappedAccounts[static_cast<size_t>(middle + 40)]->TargetAccountName, u"Travel");
  EXPECT_NE(TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini"))
                .find("DefaultAccountName" + std::to_string(middle + 40) + "=Travel\n"),
            std::string::npos);
  w.close();
}

// The workbook twins of the delimited statement below (saved by spreadsheet
// programs: an Excel 97 book, Office Open XML packages with shared or inline
// strings, a macro-enabled one) show the same rows through the real widgets,
// whether chosen in the first open dialog or later through Browse. The source
// pane shows each one's own cell texts (45.1 or 45.10), so a stale grid can't
// pass for the next file's.
TEST_F(MainWindowTest, AWorkbookStatementLoadsIntoTheWidgets) {
  const struct {
    const char* name;
    const char* firstRow;
  } twins[] = {{"debit_credit_balance.xls", "14/03/2024,CARD PAYMENT TO TESCO STORES,45.1,,1954.9"},
               {"debit_credit_balance.xlsx", "14/03/2024,CARD PAYMENT TO TESCO STORES,45.1,,1954.9"},
               {"debit_credit_balance_sheetjs.xlsx", "14/03/2024,CARD PAYMENT TO TESCO STORES,45.10,,1954.90"},
               {"debit_credit_balance.xlsm", "14/03/2024,CARD PAYMENT TO TESCO STORES,45.1,,1954.9"}};
  auto path = [](const char* name) { return std::string(KESTROW_TEST_DATA) + "/statements/" + name; };
  desktop.OpenAnswers = {{FromUtf8(path(twins[0].name))}};
  MainWindow w;
  w.Form().Locale = FormatSettings::Invariant();
  w.show();
  Settle();
  for (const auto& t : twins) {
    SCOPED_TRACE(t.name);
    if (&t != &twins[0]) {
      desktop.OpenAnswers = {{FromUtf8(path(t.name))}};
      Find<QPushButton>(w, "btBrowse")->click();
      Settle();
    }
    EXPECT_TRUE(desktop.OpenAnswers.empty());
    EXPECT_TRUE(desktop.Messages.empty());
    EXPECT_EQ(Find<QLineEdit>(w, "edFileName")->text(), QString::fromStdString(path(t.name)));
    EXPECT_NE(Find<QPlainTextEdit>(w, "meSource")->toPlainText().indexOf(QString::fromUtf8(t.firstRow)), -1);
    QAbstractItemModel* model = Find<QTableView>(w, "grTransactions")->model();
    auto cell = [&](int row, int col) { return model->data(model->index(row, col)).toString(); };
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("03/14/2024"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("-45.10"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("2,100.00"));
    EXPECT_EQ(cell(2, 9), QStringLiteral("DIRECT DEBIT BRITISH GAS"));
    EXPECT_EQ(Find<QComboBox>(w, "cbMapping1")->currentText(), QStringLiteral("Date"));
  }
  EXPECT_EQ(desktop.OpenRequests.size(), 4u);
  w.close();
}

// A workbook load shows its progress in the window from the open on and
// lets the window handle its events meanwhile; the text goes with the load.
TEST_F(MainWindowTest, AWorkbookLoadShowsItsProgressAndLeavesNoneBehind) {
  class WatchingDesktop : public ScriptedDesktop {
   public:
    std::function<void()> During;
    void ProcessMessages() override {
      ScriptedDesktop::ProcessMessages();
      QApplication::processEvents();
      if (During) During();
    }
  } watching;
  MainWindow w;
  w.Form().Locale = FormatSettings::Invariant();
  w.show();
  Settle();
  auto* label = Find<QLabel>(w, "laProgress");
  std::vector<QString> shown;
  watching.During = [&] {
    shown.push_back(label->text());
    clock.Ticks += 1001;  // every next row shows
  };
  watching.OpenAnswers = {{FromUtf8(std::string(KESTROW_TEST_DATA) + "/statements/debit_credit_balance.xlsx")}};
  Find<QPushButton>(w, "btBrowse")->click();
  Settle();
  EXPECT_TRUE(watching.Messages.empty());
  EXPECT_EQ(Find<QTableView>(w, "grTransactions")->model()->rowCount(), 3);
  // Four rows read, four exported, three scanned.
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown.front(), QStringLiteral("Loading row: 1"));
  EXPECT_EQ(label->text(), QString());
  w.close();
}

// The menu command writes the workbook's active sheet beside it as an IIF
// file, asks before it replaces one, and says what it did.
TEST_F(MainWindowTest, TheWorkbookToIIFCommandWritesBesideTheWorkbook) {
  const std::string source = std::string(KESTROW_TEST_DATA) + "/statements/debit_credit_balance.xls";
  const std::string workbook = folders.Path("Downloads/ledger.xls");
  TempFolders::Put(workbook, TempFolders::Slurp(source));
  const std::string target = folders.Path("Downloads/ledger.IIF");
  MainWindow w;
  w.show();
  Settle();
  desktop.Messages.clear();
  desktop.OpenAnswers = {{FromUtf8(workbook)}, {FromUtf8(workbook)}};
  w.findChild<QAction*>(QStringLiteral("miExcelToIIF"))->trigger();
  Settle();
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, FromUtf8(target) + u" is created.");
  const std::string written = TempFolders::Slurp(target);
  EXPECT_NE(written.find("SALARY ACME LTD"), std::string::npos);
  EXPECT_NE(written.find('\t'), std::string::npos);
  // A second run asks first; "No" keeps the file as it is.
  TempFolders::Put(target, "kept");
  desktop.Messages.clear();
  w.findChild<QAction*>(QStringLiteral("miExcelToIIF"))->trigger();
  Settle();
  ASSERT_EQ(desktop.Messages.size(), 1u);
  EXPECT_EQ(desktop.Messages[0].Text, u"File " + FromUtf8(target) + u" exists. Overwrite?");
  EXPECT_EQ(TempFolders::Slurp(target), "kept");
  w.close();
}

TEST_F(MainWindowTest, AStatementLoadsIntoTheWidgetsAndConverts) {
  const std::string statement = std::string(KESTROW_TEST_DATA) + "/statements/debit_credit_balance.csv";
  desktop.OpenAnswers = {{FromUtf8(statement)}};
  MainWindow w;
  w.Form().Locale = FormatSettings::Invariant();
  w.show();
  Settle();
  ASSERT_EQ(desktop.OpenRequests.size(), 1u);
  EXPECT_TRUE(desktop.Messages.empty());
  EXPECT_EQ(Find<QLineEdit>(w, "edFileName")->text(), QString::fromStdString(statement));
  auto* grid = Find<QTableView>(w, "grTransactions");
  QAbstractItemModel* model = grid->model();
  auto cell = [&](int row, int col) { return model->data(model->index(row, col)).toString(); };
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->columnCount(), 29);
  EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Name (Payee/r)"));
  EXPECT_EQ(cell(0, 1), QStringLiteral("03/14/2024"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("-45.10"));
  EXPECT_EQ(cell(1, 4), QStringLiteral("2,100.00"));
  EXPECT_EQ(cell(2, 9), QStringLiteral("DIRECT DEBIT BRITISH GAS"));
  EXPECT_EQ(model->data(model->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);
  w.Form().Locale = FormatSettings::FromLocale("de_DE");
  EXPECT_EQ(cell(1, 4), QStringLiteral("2.100,00"));
  w.Form().Locale = FormatSettings::Invariant();
  EXPECT_NE(Find<QPlainTextEdit>(w, "meSource")->toPlainText().indexOf(QStringLiteral("SALARY ACME LTD")), -1);

  // The recognised mapping in the drop-downs, the account row with its name.
  auto* dateMapping = Find<QComboBox>(w, "cbMapping1");
  EXPECT_EQ(dateMapping->currentText(), QStringLiteral("Date"));
  EXPECT_EQ(Find<QComboBox>(w, "cbMapping9")->currentText(), QStringLiteral("Description"));
  EXPECT_EQ(Find<QComboBox>(w, "cbMapping3")->currentText(), QStringLiteral("Do not use"));
  EXPECT_EQ(Find<QLabel>(w, "laMapping1")->text(), QStringLiteral("Date"));
  EXPECT_EQ(Find<QLabel>(w, "AccountMappingLabel")->text(), QStringLiteral("Map Account Names:"));
  auto* account = Find<QLineEdit>(w, "edAccountMapping0");
  EXPECT_EQ(account->text(), QStringLiteral("Checking"));
  EXPECT_TRUE(account->isVisible());

  // Change amount sign twice restores the amounts.
  auto* sign = Find<QPushButton>(w, "btChangeAmountSign");
  sign->click();
  EXPECT_EQ(cell(0, 3), QStringLiteral("45.10"));
  sign->click();
  EXPECT_EQ(cell(0, 3), QStringLiteral("-45.10"));

  // The year box moves the dates.
  auto* year = Find<QSpinBox>(w, "edYear");
  year->setValue(2023);
  EXPECT_EQ(cell(0, 1), QStringLiteral("03/14/2023"));

  // A new input date order scans again: the moved year and a changed sign are gone.
  sign->click();
  auto* order = Find<QComboBox>(w, "InputDateFormat");
  order->setCurrentIndex(1);
  emit order->activated(1);
  EXPECT_EQ(cell(0, 1), QStringLiteral("03/14/2024"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("-45.10"));
  // So does a column mapping.
  sign->click();
  dateMapping->setCurrentIndex(0);
  emit dateMapping->activated(0);
  EXPECT_EQ(cell(0, 1), QStringLiteral("12/12/2026"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("-45.10"));
  Settle();
  // The account rows were made again; type a name into the new one.
  account = Find<QLineEdit>(w, "edAccountMapping0");
  ASSERT_NE(account, nullptr);
  account->setText(QStringLiteral("Household "));
  emit account->textEdited(QStringLiteral("Household "));
  EXPECT_NE(TempFolders::Slurp(folders.Path("config/Tevarrin/Kestrow.ini")).find("DefaultAccountName0=Household \n"),
            std::string::npos);

  desktop.SaveAnswers = {FromUtf8(folders.Path("out.IIF"))};
  Find<QPushButton>(w, "btSave")->click();
  ASSERT_EQ(desktop.SaveRequests.size(), 1u);
  EXPECT_EQ(desktop.SaveRequests[0].FileName, u"debit_credit_balance.IIF");
  const std::string iif = TempFolders::Slurp(folders.Path("out.IIF"));
  EXPECT_NE(iif.find("\t\"Household\"\t"), std::string::npos) << iif;
  EXPECT_TRUE(desktop.Messages.empty());
  w.close();
}

}  // namespace
}  // namespace kestrow
