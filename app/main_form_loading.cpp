// The window's loading: Browse, the load of each chosen file and the scans
// again after an option changed. The loaded statements live in Loading; the
// files are read and scanned by the conversion road. What is here is what
// the window shows and says.
#include <functional>
#include <utility>
#include <vector>

#include "app/applog.h"
#include "app/main_form.h"
#include "app/messages_and_folders.h"
#include "platform/Clock.h"

namespace kestrow {

namespace {

constexpr char16_t kCannotOpenFile[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

}  // namespace

TStatementOptions TfmMain::LoadOptions() const {
  TStatementOptions o;
  // With no item selected the file is read as UTF-8.
  o.EncodingItem = cbEncoding.ItemIndex() >= 0 ? cbEncoding.SelectedText() : UString(u"UTF8");
  o.DateOrderIndex = InputDateFormat.ItemIndex();
  o.ProcessAsIs = ckProcessAsIs.IsChecked();
  o.GetMissingNameFromMemo = DuplicatePayeeMemo.IsChecked();
  // The parser reads amounts and dates with the window's own settings.
  o.Settings = Locale;
  o.DefaultYear = FDefaultYear;
  if (LogAttached()) o.Log = [](const UString& line) { log(line); };
  return o;
}

void TfmMain::btBrowseClick() {
  if (Busy()) return;
  if (CurrentDesktop().ExecuteOpenDialog(OpenDialog1)) {
    ClearListView();
    loadedStatements.clear();
    for (const UString& f : std::vector<UString>(OpenDialog1.Files)) {
      edFileName.SetText(f);
      switch (const TStatementKind kind = StatementKind(f)) {
        case TStatementKind::Workbook:
          ShowExcelFile(f);
          break;
        case TStatementKind::Delimited:
        case TStatementKind::Text:
          ShowCSVFile(f, kind);
          break;
        case TStatementKind::Other:
          break;  // nothing is loaded; the name shows
      }
    }
  }
  laProgress.SetText(u"");
}

void TfmMain::ClearListView() {
  AccountMapping.Clear();
  statements.Clear();
  grTransactions.SetRowCount(0);
}

void TfmMain::ShowCSVFile(const UString& FileName, TStatementKind Kind) {
  if (Busy()) return;
  const TStatementOptions options = LoadOptions();
  TLoadedStatement loaded;
  try {
    Loading.Read(FileName, Kind, options, loaded);
  } catch (const EUnknownEncoding&) {
    return;  // an item that names no encoding reads nothing
  } catch (...) {
    // What this file would have replaced goes too, so that a re-scan cannot
    // bring back the previous file's rows under this file's name.
    Loading.ForgetLast();
    meSource.SetLines({});
    MesBox(kCannotOpenFile, 0x40);
    return;
  }
  meSource.SetLines(lines.ToVector());

  int added = 0;
  if (!RunScan([&] { added = Loading.Scan(loaded, options, ProgressCallback()); })) {
    // The load took back the rows it had added.
    ShowRowCount();
    return;
  }
  KeepLoadedStatement(std::move(loaded), added);
  CheckForIssues();
}

void TfmMain::KeepLoadedStatement(TLoadedStatement loaded, int added) {
  if (!Loading.Keep(std::move(loaded), added)) return;
  ShowRowCount();
  UpdateMappingDropDowns();
  UpdateAccountMapping();
}

void TfmMain::ShowExcelFile(const UString& FileName) {
  if (Busy()) return;
  const TStatementOptions options = LoadOptions();
  // Unlike a delimited file, a workbook replaces whatever the same Browse
  // loaded before it, and every failure from the open to the end of the
  // scan ends in the one message; what had changed by then stays changed.
  // Its progress shows from the open on, since opening and exporting a
  // large workbook take longer than scanning its lines; so the window is
  // busy from the open on too.
  try {
    TLoadedStatement loaded;
    int added = 0;
    {
      TScanScope scan(*this);
      Loading.Read(FileName, TStatementKind::Workbook, options, loaded, WorkbookProgress());
      ClearListView();
      loadedStatements.clear();
      meSource.SetLines(lines.ToVector());
      added = Loading.Scan(loaded, options, ProgressCallback());
    }
    KeepLoadedStatement(std::move(loaded), added);
  } catch (...) {
    ShowRowCount();
    MesBox(kCannotOpenFile, 0x40);
  }
}

TCSVRowCallback TfmMain::ProgressCallback() {
  return [this](uint32_t row, const std::vector<UString>&, const std::vector<UString>&, const TCSVConfig&,
                const UString&) { return LoadCSVRow(row); };
}

TRowProgress TfmMain::WorkbookProgress() {
  return [this](int32_t row) { LoadCSVRow(static_cast<uint32_t>(row)); };
}

bool TfmMain::LoadCSVRow(uint32_t RowNumber) {
  const uint32_t now = GetTickCount();
  if (static_cast<uint32_t>(now - lasttick) > 1000) {
    lasttick = now;
    laProgress.SetText(u"Loading row: " + IntToStr(static_cast<int64_t>(RowNumber)));
    CurrentDesktop().ProcessMessages();
  }
  return true;
}

bool TfmMain::RunScan(const std::function<void()>& scan) {
  return RunGuarded([&] {
    TScanScope busy(*this);
    scan();
  });
}

int TfmMain::RescanLoaded() {
  // Each file's accounts are mapped right after its scan, as its first load
  // did, so files loaded together keep their rows and their accounts apart.
  return Loading.Rescan(
      LoadOptions(), [this](const std::function<void()>& scan) { return RunScan(scan); }, ProgressCallback(),
      [this] { UpdateAccountMapping(); });
}

void TfmMain::ShowRowCount() { grTransactions.SetRowCount(transactions.Count()); }

void TfmMain::ReloadFile() {
  if (Busy() || edFileName.Text().empty()) return;
  ClearListView();
  RescanLoaded();
  ShowRowCount();
}

void TfmMain::ReloadCSVFile() {
  if (Busy()) return;
  ClearListView();
  RescanLoaded();
  ShowRowCount();
}

void TfmMain::PostParse() {
  FillPayeesAndMemos(LoadOptions(), transactions, 0, DuplicatePayeeMemo.IsChecked());
}

void TfmMain::cbEncodingChange() { ReloadFile(); }
void TfmMain::InputDateFormatChange() { ReloadFile(); }
void TfmMain::PDFLibraryChange() { ReloadFile(); }
void TfmMain::ckProcessAsIsClick() { ReloadCSVFile(); }

void TfmMain::DuplicatePayeeMemoChange() {
  PostParse();
  ViewUpdate();
}

void TfmMain::DuplicateMemoPayeeChange() {
  PostParse();
  ViewUpdate();
}

}  // namespace kestrow
