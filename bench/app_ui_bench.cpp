// The window with real widgets on Qt's offscreen platform: a statement with
// many accounts gets one account-mapping row each. Making the rows, laying
// them out and showing them must grow linearly with the accounts, and so
// must taking them away again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_helper.h"
#include "app/ui/MainWindow.h"
#include "app/messages_and_folders.h"
#include "model/ParsedTransaction.h"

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
BENCHMARK(AccountMappingsWithoutWidgets)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ClearAccountMappings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kestrow
