// Operations the window carries for the converter family's shared window:
// profiles, text rows of the view, security look-up, progress and status
// callbacks, and handlers of controls this window hides. Nothing on the
// window's own road calls them, unless said below.
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/main_form.h"
#include "model/TextHelpers.h"

namespace kestrow {

std::vector<TParsedTransaction*> TfmMain::PrepareTransactionList(int ALimit) {
  std::vector<TParsedTransaction*> list;
  for (const auto& T : transactions) {
    if (ALimit > 0 && static_cast<int>(list.size()) >= ALimit) break;
    list.push_back(T);
  }
  return list;
}

void TfmMain::PrepareTransactionView(TParsedTransaction& T, TStringList& List, bool IncludeRowNumber) {
  List.Clear();
  for (int i = IncludeRowNumber ? 0 : 1; i < ColumnNames.Count(); ++i) List.Add(GetTransactionValue(i, T, UString()));
}

UString TfmMain::PopulateTransactionLine(const UString& Separator, TParsedTransaction& T,
                                         const std::function<UString(const UString&)>& Transform) {
  TStringList texts;
  PrepareTransactionView(T, texts, true);
  return join(Separator, texts, Transform);
}

void TfmMain::TransactionColumns(TStringList& List) {
  List.Clear();
  for (const TGridColumn& c : grTransactions.Columns()) List.Add(c.Header);
}

void TfmMain::PopulateMoreTransactionDetails() {
  for (const auto& T : transactions)
    if ((!T->SecurityName().empty() || !T->SecurityID().empty()) && T->Ticker().empty())
      T->PopulateSecurityByName(statements.Securities);
}

void TfmMain::UpdateProfileList() {
  // Mapping profiles are the files "*.csvmap" of ProfilesFolder; their names
  // are gathered, and nothing shows them yet. There is no profile folder
  // here, and a folder that cannot be listed gives no names.
  if (ProfilesFolder.empty()) return;
  std::vector<UString> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(std::filesystem::path(ProfilesFolder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const UString file = it->path().filename().u16string();
    if (file.size() > 7 && SameText(UStringView(file).substr(file.size() - 7), u".csvmap"))
      names.push_back(file.substr(0, file.size() - 7));
  }
}

// No profile is ever chosen: this window keeps no mapping profiles.
UString TfmMain::GetCurrentProfile() { return UString(); }

// Loads here show their progress through LoadCSVRow; nothing is asked to stop.
bool TfmMain::LoadingProgress() { return true; }

void TfmMain::ParseCallback() { CurrentDesktop().ProcessMessages(); }

// The window has no status bar; its progress text is laProgress.
void TfmMain::SetStatusBar(const UString&) {}

// Called after every successful load; the "Issues" tab stays hidden, so there
// is nothing to check for.
void TfmMain::CheckForIssues() {}

UString TfmMain::grTransactions2GetCellData(int ACol, int ARow) {
  if (ARow < 0 || ARow >= transactions.Count()) return UString();
  return GetTransactionValue(ACol, *transactions[ARow], UString());
}

void TfmMain::cbInputDateFormatChange() { ReloadFile(); }

void TfmMain::btINTUBIDUSClick() {
  edINTUBID.SetText(u"3000");
  if (int i = cbCurrency.IndexOfText(u"USD"); i >= 0) cbCurrency.SetItemIndex(i);
}

void TfmMain::btINTUBIDCanadaClick() {
  edINTUBID.SetText(u"2");
  if (int i = cbCurrency.IndexOfText(u"CAD"); i >= 0) cbCurrency.SetItemIndex(i);
}

// The bank look-up belongs to the OFX writers' panel, which this window hides.
void TfmMain::ButtonLookupClick() {}

// The QIF target list is hidden here: only IIF files are written.
void TfmMain::cbQIFTargetChange() {}

}  // namespace kestrow
