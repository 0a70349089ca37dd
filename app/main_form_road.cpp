// The window's road from a statement to the grid and on to an IIF file:
// loading and re-scanning statements through the shared statement road, the
// grid's cell texts, the year box, the amount sign, the column and account
// mapping, the conversion, and the operations the window carries for the
// converter family.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/main_form.h"
#include "app/applog.h"
#include "app/settings_helper.h"
#include "conversion/statement_road.h"
#include "conversion/workbook_iif.h"
#include "app/messages_and_folders.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/TextHelpers.h"
#include "output/ParsedTransactionView.h"
#include "parsing/DateHelper.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"

namespace kestrow {

namespace {

using C = ParsedColumn;

constexpr char16_t kDoNotUse[] = u"Do not use";
constexpr char16_t kCannotOpenFile[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

// The layout field a column drop-down edits: its view column is looked up in
// this order, and the first column at the drop-down's position decides.
// Columns the view does not list sit at 255 and never match.
struct TMappedField {
  ParsedColumn Column;
  TColumnRole Role;
};
constexpr TMappedField kMappedFields[] = {
    {C::Date, TColumnRole::Date},
    {C::Memo, TColumnRole::Memo},
    {C::Amount, TColumnRole::Amount},
    {C::Withdrawal, TColumnRole::AmountOut},
    {C::Deposit, TColumnRole::AmountIn},
    {C::Payee, TColumnRole::Name},
    {C::CheckNum, TColumnRole::Check},
    {C::Reference, TColumnRole::Reference},
    {C::AccountName, TColumnRole::Account},
    {C::AccountType, TColumnRole::AccountType},
    {C::AccountNum, TColumnRole::AccountID},
    {C::Address, TColumnRole::Address},
    {C::Category, TColumnRole::Category},
    {C::Tags, TColumnRole::Tag},
    {C::Class, TColumnRole::Class},
    {C::Cleared, TColumnRole::Cleared},
    {C::Reimburse, TColumnRole::Reimbursed},
    {C::InvestmentAction, TColumnRole::InvestmentAction},
    {C::SecurityName, TColumnRole::SecurityName},
    {C::Price, TColumnRole::Price},
    {C::Quantity, TColumnRole::Quantity},
    {C::Commission, TColumnRole::Commission},
    {C::Transferred, TColumnRole::AmountTransferred},
    {C::Currency, TColumnRole::Currency},
    {C::BankID, TColumnRole::BankID},
    {C::DebitCredit, TColumnRole::ColumnType},
    {C::Split1, TColumnRole::Split1},
    {C::Split2, TColumnRole::Split2},
    {C::Split3, TColumnRole::Split3},
    {C::Split4, TColumnRole::Split4},
    {C::ParentAccName, TColumnRole::ParentAccountName},
    {C::ParentAccNum, TColumnRole::ParentAccountID},
    {C::ParentClass, TColumnRole::ParentClass},
    {C::EntryNo, TColumnRole::Entry},
    {C::IsAdjustment, TColumnRole::Adjustment},
    {C::NameType, TColumnRole::NameType},
    {C::Billable, TColumnRole::Billable},
};

UString TCSVConfig::*MappedField(const TColumnIndexes& Indexes, int Position) {
  if (Position < 0 || Position >= kNotInView) return nullptr;
  for (const TMappedField& m : kMappedFields)
    if (Indexes.Get(m.Column) == Position) return kColumnRoles[static_cast<size_t>(m.Role)].Field;
  return nullptr;
}

// Without a window layer to measure, a label's text is taken as 7 units a character.
int EstimateTextWidth(const UString& Text) { return 7 * static_cast<int>(Text.size()); }

}  // namespace

// ---------------------------------------------------------------- mapping rows

TMappingRow::TMappingRow(TControl* Parent, int Position, const UString& Caption)
    : TLayout(u"paMapping" + IntToStr(Position), Parent),
      cbMapping(u"cbMapping" + IntToStr(Position), this, {kDoNotUse}, 0),
      laMapping(u"laMapping" + IntToStr(Position), this, Caption) {
  Align = TAlign::Top;
  cbMapping.Align = TAlign::Client;
  cbMapping.DropDownCount = 20;
  cbMapping.Tag = Position;
  laMapping.Align = TAlign::Left;
  laMapping.TextAlign = TTextAlign::Trailing;
}

TAccountMappingRow::TAccountMappingRow(TControl* Parent, int Index, const UString& AccountLabel)
    : TLayout(u"paAccountMapping" + IntToStr(Index), Parent),
      laAccount(u"laAccountMapping" + IntToStr(Index), this, AccountLabel),
      edAccount(u"edAccountMapping" + IntToStr(Index), this) {
  Align = TAlign::Top;
  laAccount.Align = TAlign::Top;
  edAccount.Align = TAlign::Bottom;
  edAccount.Tag = Index;
}

// ---------------------------------------------------------------- plug points

void TfmMain::ViewHeader(TStringList& Header) {
  Header.Clear();
  Header.AddStrings(View.Header());
}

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

// ---------------------------------------------------------------- review grid

UString TfmMain::grTransactionsGetValue(int ACol, int ARow) {
  if (ARow < 0 || ARow >= transactions.Count()) return UString();
  return GetTransactionValue(ACol, *transactions[ARow], UString());
}

UString TfmMain::GetTransactionValue(int N, TParsedTransaction& T, const UString& AFormat) {
  ParsedColumn column{};
  if (!View.ColumnAt(N, column)) return UString();
  TColumnFormats formats;
  if (AFormat.empty()) {
    formats = {TDateHelper::NormalizeDateFormat(ShowDates.SelectedText()), u",0.00;-,0.00", u",0.000000;-,0.000000"};
  } else {
    formats = {AFormat, u"0.00;-0.00", u"0.000000;-0.000000"};
  }
  return ColumnText(T, column, TColumnTextUse::Grid, formats, Locale);
}

void TfmMain::edYearChange() {
  const double value = edYear.Value();
  if (!(value >= 1 && value <= 9999)) return;
  AdjustYear(static_cast<int>(std::trunc(value)));
}

void TfmMain::AdjustYear(int AYear) {
  if (Busy() || transactions.Count() == 0 || AYear < 1 || AYear > 9999) return;
  // Every new date is worked out before the first one is set, so the list
  // never ends half in the old year. A 29 February the new year lacks
  // becomes 28 February.
  std::vector<TDate> moved(static_cast<size_t>(transactions.Count()));
  for (int i = 0; i < transactions.Count(); ++i) {
    const TDate old = transactions[i]->Date();
    TDate& target = moved[static_cast<size_t>(i)];
    target = old;
    if (!std::isfinite(old)) continue;
    const double day = std::trunc(old);
    const double time = std::fabs(old - day);
    int year = 0, month = 0, dayOfMonth = 0;
    if (!TryDecodeDate(day, year, month, dayOfMonth)) continue;
    dayOfMonth = std::min(dayOfMonth, DaysInAMonth(AYear, month));
    TDateTime recoded = 0;
    if (TryEncodeDate(AYear, month, dayOfMonth, recoded)) target = recoded + time;
  }
  for (int i = 0; i < transactions.Count(); ++i) transactions[i]->SetDate(moved[static_cast<size_t>(i)]);
  SetDefaultYearToUse(AYear);
  ViewUpdate();
}

void TfmMain::btChangeAmountSignClick() {
  if (Busy()) return;
  grTransactions.BeginUpdate();
  for (const auto& T : transactions) {
    const double in = T->AmountIn();
    const double out = T->AmountOut();
    T->SetAmountIn(out);
    T->SetAmountOut(in);
    for (const auto& part : T->Split()) part->SetSplitAmount(-part->SplitAmount());
  }
  grTransactions.EndUpdate();
}

// ---------------------------------------------------------------- column mapping

void TfmMain::CreateMappingControls() {
  mappingRows.clear();
  const auto measure = MeasureText ? MeasureText : std::function<int(const UString&)>(EstimateTextWidth);
  int widest = 0;
  for (int i = 1; i < ColumnNames.Count(); ++i) widest = std::max(widest, measure(ColumnNames[i]));
  for (int i = 1; i < ColumnNames.Count(); ++i) {
    auto row = std::make_unique<TMappingRow>(&Scrollbox1, i, ColumnNames[i]);
    row->laMapping.Width = widest + 20;
    row->Announce();
    mappingRows.push_back(std::move(row));
  }
}

void TfmMain::UpdateMappingDropDowns() {
  for (const auto& row : mappingRows) {
    TComboBox& combo = row->cbMapping;
    combo.OnChange = nullptr;
    combo.SetItems(CSVHeader.ToVector());
    combo.SetItemIndex(0);
    if (auto field = MappedField(View.Indexes(), combo.Tag); field && !(conf.*field).empty())
      combo.SetItemIndex(CSVHeader.IndexOf(conf.*field));
    combo.OnChange = [this, &combo] { MappingChange(combo); };
  }
}

void TfmMain::MappingChange(TComboBox& Sender) {
  if (Busy()) return;
  if (Sender.ItemIndex() >= 0) {
    const UString value = Sender.ItemIndex() == 0 ? UString() : Sender.SelectedText();
    if (auto field = MappedField(View.Indexes(), Sender.Tag)) {
      conf.*field = value;
      // Files loaded together with the same columns share the correction;
      // a file with other columns keeps its own layout.
      if (!loadedStatements.empty()) {
        const std::vector<UString> shown = loadedStatements.back().Header;
        for (TLoadedStatement& s : loadedStatements)
          if (s.Header == shown) s.Conf.*field = value;
      }
    }
  }
  ReloadCSVFile();
}

// ---------------------------------------------------------------- account mapping

void TfmMain::UpdateAccountMapping() {
  // One account per label, letter case ignored; the accounts in the order
  // their labels first appear. Looked up in a sorted index, so a statement
  // with thousands of accounts takes no time quadratic in them.
  struct CaseLess {
    bool operator()(const UString& a, const UString& b) const { return CompareText(a, b) < 0; }
  };
  std::map<UString, TParsedAccount*, CaseLess> byLabel;
  std::vector<TParsedAccount*> accounts;
  for (const auto& T : transactions) {
    TParsedAccount* account = T->Account();
    if (!account) continue;
    auto [same, added] = byLabel.try_emplace(account->AccountLabel(), account);
    if (added)
      accounts.push_back(account);
    else if (same->second != account)
      T->SwitchAccount(same->second);
  }
  for (TParsedAccount* account : accounts) AddAccountMapping(account);
}

void TfmMain::ClearAccountMappingRows() {
  mappedAccounts.clear();
  FMappedSet.clear();
  // Last first: each row then leaves the end of its parent's children (and
  // of the window layer's layout), so clearing many rows takes linear time.
  while (!accountMappingLayouts.empty()) accountMappingLayouts.pop_back();
}

void TfmMain::AddAccountMapping(TParsedAccount* A) {
  if (!A) return;
  // mappedAccounts is open to the callers; the index follows it when they
  // changed it behind its back.
  if (FMappedSet.size() != mappedAccounts.size()) FMappedSet = {mappedAccounts.begin(), mappedAccounts.end()};
  if (!FMappedSet.insert(A).second) return;
  const int Idx = static_cast<int>(mappedAccounts.size());
  mappedAccounts.push_back(A);

  if (!FScrollboxMap) {
    FScrollboxMap = std::make_unique<TScrollBox>(u"ScrollboxMap", &paOUT);
    FScrollboxMap->Align = TAlign::Client;
    FAccountMappingLabel = std::make_unique<TLabel>(u"AccountMappingLabel", FScrollboxMap.get(), u"Map Account Names:");
    FAccountMappingLabel->Align = TAlign::Top;
    FAccountMappingLabel->TextAlign = TTextAlign::Center;
    ScrollboxMap = FScrollboxMap.get();
    AccountMappingLabel = FAccountMappingLabel.get();
    FScrollboxMap->Announce();
  }

  auto row = std::make_unique<TAccountMappingRow>(ScrollboxMap, Idx, A->AccountLabel());
  TEdit& edit = row->edAccount;
  if (A->AccountName.empty()) A->AccountName = Storage().ReadString(u"DefaultAccountName" + IntToStr(Idx), u"");
  if (A->AccountName.empty()) {
    UString name;
    switch (A->AccountType) {
      case 2: name = u"CreditCard"; break;
      case 3: name = u"Cash"; break;
      case 4: name = u"Investments"; break;
      default: name = u"Checking"; break;
    }
    if (Idx > 0) name += IntToStr(Idx);
    edit.SetText(name);
    A->AccountName = edit.Text();
    A->TargetAccountName = edit.Text();
  } else {
    edit.SetText(A->AccountName);
  }
  edit.OnChange = [this, &edit] { edQIFAccountMappingChange(edit); };
  row->Announce();
  accountMappingLayouts.push_back(std::move(row));
}

void TfmMain::edQIFAccountMappingChange(TEdit& Sender) {
  if (Sender.Tag < 0 || Sender.Tag >= static_cast<int>(mappedAccounts.size())) return;
  mappedAccounts[static_cast<size_t>(Sender.Tag)]->TargetAccountName = Trim(Sender.Text());
  Storage().WriteString(u"DefaultAccountName" + IntToStr(Sender.Tag), Sender.Text());
}

void TfmMain::AccountTypeMappingChange(TComboBox& Sender) {
  if (Sender.Tag < 0 || Sender.Tag >= static_cast<int>(mappedAccounts.size())) return;
  mappedAccounts[static_cast<size_t>(Sender.Tag)]->TargetAccountRawType = Trim(Sender.SelectedText());
  if (Sender.ItemIndex() >= 0)
    Storage().WriteString(u"DefaultAccountType" + IntToStr(Sender.Tag), Sender.SelectedText());
}

// ---------------------------------------------------------------- outside the main road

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
    if ((!T->SecurityName().empty() || !T->SecurityID().empty()) && T->Ticker().empty()) T->PopulateSecurityByName(statements.Securities);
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

UString TfmMain::GetCurrentProfile() { return UString(); }

bool TfmMain::LoadingProgress() { return true; }

void TfmMain::ParseCallback() { CurrentDesktop().ProcessMessages(); }

void TfmMain::SetStatusBar(const UString&) {}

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

void TfmMain::ButtonLookupClick() {}

void TfmMain::cbQIFTargetChange() {}

// ---------------------------------------------------------------- loading

void TfmMain::ShowCSVFile(const UString& FileName, TStatementKind Kind) {
  if (Busy()) return;
  const TStatementOptions options = LoadOptions();
  TLoadedStatement loaded;
  try {
    ReadStatement(std::filesystem::path(FileName), Kind, options, loaded);
  } catch (const EUnknownEncoding&) {
    return;  // an item that names no encoding reads nothing
  } catch (...) {
    // What this file would have replaced goes too, so that a re-scan cannot
    // bring back the previous file's rows under this file's name.
    lines.clear();
    CSVHeader.Clear();
    meSource.SetLines({});
    MesBox(kCannotOpenFile, 0x40);
    return;
  }
  lines = loaded.Lines;
  meSource.SetLines(lines.ToVector());

  int added = 0;
  const bool scanned = RunGuarded([&] {
    TScanScope scan(*this);
    added = ParseStatement(loaded, options, true, statements, ProgressCallback());
  });
  if (!scanned) {
    // The load took back the rows it had added.
    ShowRowCount();
    return;
  }
  KeepLoadedStatement(std::move(loaded), added);
  CheckForIssues();
}

void TfmMain::KeepLoadedStatement(TLoadedStatement loaded, int added) {
  conf = loaded.Conf;
  CSVHeader.Clear();
  for (const UString& name : loaded.Header) CSVHeader.Add(name);
  loadedStatements.push_back(std::move(loaded));
  if (added > 0) {
    CSVHeader.Insert(0, kDoNotUse);
    ShowRowCount();
    UpdateMappingDropDowns();
    UpdateAccountMapping();
  }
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
      ReadStatement(std::filesystem::path(FileName), TStatementKind::Workbook, options, loaded, WorkbookProgress());
      ClearListView();
      loadedStatements.clear();
      lines = loaded.Lines;
      meSource.SetLines(lines.ToVector());
      added = ParseStatement(loaded, options, true, statements, ProgressCallback());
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

int TfmMain::RescanLoaded() {
  // Every file of the last Browse again, each with its own lines and layout
  // and the choices made now. Each file's accounts are mapped right after
  // its scan, as its first load did, so files loaded together keep their
  // rows and their accounts apart.
  const TStatementOptions options = LoadOptions();
  conf.CDateFormat = TDateHelper::GetDateFormatByIndex(options.DateOrderIndex);
  int total = 0;
  for (TLoadedStatement& s : loadedStatements) {
    int added = 0;
    const bool scanned = RunGuarded([&] {
      TScanScope scan(*this);
      added = ParseStatement(s, options, false, statements, ProgressCallback());
    });
    if (!scanned || added == 0) continue;
    total += added;
    UpdateAccountMapping();
  }
  return total;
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

// ---------------------------------------------------------------- conversion

void TfmMain::btSaveClick() {
  if (Busy()) return;
  if (cbOutputCSVDateFormat.ItemIndex() >= 0)
    View.SetOutputDateFormat(TDateHelper::NormalizeDateFormat(cbOutputCSVDateFormat.SelectedText()));
  const UString statement = edFileName.Text();
  SaveDialog1.InitialDir = ExtractFilePath(statement);
  SaveDialog1.FileName = ProposedIIFFileName(statement);
  SaveDialog1.Filter = UString(u"(*") + kIIFExtension + u")|*" + kIIFExtension;
  SaveDialog1.FilterIndex = 1;
  if (!CurrentDesktop().ExecuteSaveDialog(SaveDialog1)) return;
  SaveIIFFile(ChangeFileExt(SaveDialog1.FileName, kIIFExtension));
}

bool TfmMain::SaveIIFFile(const UString& FileName) {
  // The file is written beside and renamed over the target, with "." and
  // "/" whatever the machine's settings: a failed write keeps the old file.
  try {
    WriteIIFFile(std::filesystem::path(FileName), transactions, Locale);
    return true;
  } catch (...) {
    MesBox(u"Cannot save to this file", 0x40);
    return false;
  }
}

void TfmMain::miExcelToIIFClick() {
  if (Busy()) return;
  const UString current = Trim(edFileName.Text());
  if (!current.empty()) {
    if (OpenDialog1.InitialDir.empty()) {
      const UString folder = ExtractFilePath(current);
      std::error_code ec;
      OpenDialog1.InitialDir =
          !folder.empty() && std::filesystem::is_directory(std::filesystem::path(folder), ec) ? folder
                                                                                              : GetDownloadsFolder();
    }
    OpenDialog1.FileName = ExtractFileName(current);
  } else if (OpenDialog1.InitialDir.empty()) {
    OpenDialog1.InitialDir = GetDownloadsFolder();
  }
  if (!CurrentDesktop().ExecuteOpenDialog(OpenDialog1)) return;
  const UString workbook = OpenDialog1.FileName;
  const UString target = IIFFileOfWorkbook(workbook);
  try {
    const TWorkbookIIFResult result = ConvertWorkbookToIIF(workbook, target, [](const UString& existing) {
      return MesBox(u"File " + existing + u" exists. Overwrite?", 4) == mrYes;
    });
    if (result == TWorkbookIIFResult::Written) MesBox(target + u" is created.", 0x40);
  } catch (...) {
    MesBox(u"It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
           u"otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
           u"clipboard here.",
           0x40);
  }
}

}  // namespace kestrow
