// The window with real widgets on Qt's offscreen platform: a statement with
// many accounts gets one account-mapping row each. Making the rows, laying
// them out and showing them must grow linearly with the accounts, and so
// must taking them away again. Only the rows near the view get widgets;
// paging through the rows makes the widgets of the rows that come near.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_helper.h"
#include "app/ui/MainWindow.h"
#include "app/messages_and_folders.h"
#include "model/StatementSet.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  // Headless unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "app_ui_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Settings and downloads in a folder of their own, never the user's.
class BenchFolders {
 public:
  BenchFolders() {
    root_ = fs::temp_directory_path() / ("kestrow-app-ui-bench-" + std::to_string(::getpid()));
    for (const char* d : {"config", "Downloads", "bin"}) fs::create_directories(root_ / d);
    folders_.ApplicationSupport = FromUtf8((root_ / "config").string());
    folders_.Downloads = FromUtf8((root_ / "Downloads").string());
    folders_.Executable = FromUtf8((root_ / "bin").string());
    SetFolders(&folders_);
  }
  ~BenchFolders() {
    try {
      Storage().ReleaseIni();
    } catch (...) {
    }
    SetFolders(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  fs::path root_;
  TSystemFolders folders_;
};

// A statement of one transaction per account, every account its own, in
// the window's statement set (which a clear of the list frees again).
void FillAccounts(TfmMain& form, int count) {
  for (int i = 0; i < count; ++i) {
    TParsedAccount* a = form.statements.Accounts.Create(u"bank.csv");
    a->AccountID = u"ACC-" + IntToStr(i);
    auto t = std::make_unique<TParsedTransaction>(a);
    t->SetRow(i + 1);
    form.transactions.Add(std::move(t));
  }
}

void AccountMappings(benchmark::State& state) {
  App();
  BenchFolders folders;
  const int count = static_cast<int>(state.range(0));
  ui::MainWindow window;
  window.show();
  Settle();
  TfmMain& form = window.Form();
  double making = 0, showing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillAccounts(form, count);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    form.UpdateAccountMapping();
    const auto made = std::chrono::steady_clock::now();
    Settle();  // laid out and shown
    const auto shown = std::chrono::steady_clock::now();
    making += std::chrono::duration<double, std::milli>(made - start).count();
    showing += std::chrono::duration<double, std::milli>(shown - made).count();
    state.PauseTiming();
    if (form.accountMappingLayouts.size() != static_cast<size_t>(count)) state.SkipWithError("rows missing");
    // The rows in view are shown with their widgets.
    auto* first = window.findChild<QLineEdit*>(QStringLiteral("edAccountMapping0"));
    if (!first || first->visibleRegion().isEmpty()) state.SkipWithError("first row not shown");
    form.ClearListView();
    Settle();
    state.ResumeTiming();
  }
  state.counters["accounts"] = count;
  // Where the time goes: making the rows, then laying them out and painting.
  state.counters["make_ms"] = benchmark::Counter(making, benchmark::Counter::kAvgIterations);
  state.counters["show_ms"] = benchmark::Counter(showing, benchmark::Counter::kAvgIterations);
  state.SetComplexityN(count);
}

// Paging through the rows a view at a time: the rows coming near the view
// get their widgets (page_ms: one page, laid out and shown).
void ScrollAccountMappings(benchmark::State& state) {
  App();
  BenchFolders folders;
  const int count = static_cast<int>(state.range(0));
  constexpr int kPages = 100;
  ui::MainWindow window;
  window.show();
  Settle();
  TfmMain& form = window.Form();
  QScrollArea* box = nullptr;
  double paging = 0;
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.ClearListView();
    Settle();
    FillAccounts(form, count);
    form.UpdateAccountMapping();
    Settle();
    if (!box) box = window.findChild<QScrollArea*>(QStringLiteral("ScrollboxMap"));
    if (!box) {
      state.SkipWithError("no scroll box");
      break;
    }
    QScrollBar* bar = box->verticalScrollBar();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int page = 0; page < kPages && bar->value() < bar->maximum(); ++page, ++pages) {
      bar->setValue(bar->value() + box->viewport()->height());
      Settle();
    }
    paging += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  form.ClearListView();
  Settle();
  state.counters["accounts"] = count;
  state.counters["page_ms"] = pages > 0 ? paging / pages : 0;
}

// The same rows in the window's logic alone, without widgets.
void AccountMappingsWithoutWidgets(benchmark::State& state) {
  BenchFolders folders;
  const int count = static_cast<int>(state.range(0));
  TfmMain form;
  form.FormCreate();
  for (auto _ : state) {
    state.PauseTiming();
    FillAccounts(form, count);
    state.ResumeTiming();
    form.UpdateAccountMapping();
    form.ClearListView();
  }
  state.counters["accounts"] = count;
  state.SetComplexityN(count);
}

// Taking the rows away again: the next statement's load starts with it.
void ClearAccountMappings(benchmark::State& state) {
  App();
  BenchFolders folders;
  const int count = static_cast<int>(state.range(0));
  ui::MainWindow window;
  window.show();
  Settle();
  TfmMain& form = window.Form();
  for (auto _ : state) {
    state.PauseTiming();
    FillAccounts(form, count);
    form.UpdateAccountMapping();
    Settle();
    state.ResumeTiming();
    form.ClearListView();
    Settle();
  }
  state.counters["accounts"] = count;
  state.SetComplexityN(count);
}

BENCHMARK(AccountMappings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ScrollAccountMappings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountMappingsWithoutWidgets)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ClearAccountMappings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kestrow
