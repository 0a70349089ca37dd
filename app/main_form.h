// The main window's logic: its controls (as plain objects, see controls.h),
// its fields and its event handlers. The Qt layer (app/ui) shows the
// controls and forwards the user's actions; everything here runs without a
// display, so tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "app/controls.h"
#include "app/desktop.h"
#include "conversion/file_names.h"
#include "conversion/statement_road.h"
#include "model/StatementSet.h"
#include "output/ParsedTransactionView.h"
#include "parsing/CSVParser.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// The built-in version shown in the caption.
inline constexpr char16_t kBaseVersion[] = u"3.8.7";

// The version text: "3.8.7", or "3.8.7-" + the first line of
// "../Resources/origin.txt" beside the executable (cut to 50 characters and
// trimmed) when that line is not empty. Read once per executable folder.
UString GetVersion();
// The same for a given executable folder, read every time.
UString ReadVersionText(const UString& ExecutableFolder);

// The window's size and place as the window layer reports and applies them.
struct TFormBounds {
  int Left = 200;
  int Top = 120;
  int Width = 812;   // client size
  int Height = 604;
  bool Maximized = false;
  bool Centered = false;  // set by FormCreate: centre on the screen instead of Left/Top
};

// A rectangle of the desktop, such as the part of a screen windows may use.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The smallest window the stored size opens as.
inline constexpr int kMinFormWidth = 200;
inline constexpr int kMinFormHeight = 150;

// The stored bounds made to fit the available area of the screen: the size
// at least the minimum and at most the area (an area smaller than the minimum
// counts as the minimum), the window moved so that it lies inside the area.
// A window meant to be centred, or stored where it would not touch the area
// at all, is centred in it. Maximized is kept.
TFormBounds FitFormBounds(const TFormBounds& Stored, const TScreenRect& Available);

// One row of the column mapping: the view column's name and a drop-down of
// the statement's source columns. The drop-down's Tag is the view column's
// position.
class TMappingRow : public TLayout {
 public:
  TMappingRow(TControl* Parent, int Position, const UString& Caption);
  TComboBox cbMapping;
  TLabel laMapping;
};

// One row of the account mapping: the account's label and an edit for the
// account's name in the IIF file. The edit's Tag is the account's position.
class TAccountMappingRow : public TLayout {
 public:
  TAccountMappingRow(TControl* Parent, int Index, const UString& AccountLabel);
  TLabel laAccount;
  TEdit edAccount;
};

// A statement file loaded by the last Browse: its lines after repair, its
// layout and its source columns. A re-scan goes over every one of them, so
// files loaded together keep all their rows.
using TLoadedStatement = TStatement;

class TfmMain {
 public:
  // Builds the controls as designed; nothing is read yet (see FormCreate).
  TfmMain();
  ~TfmMain();  // FormDestroy
  TfmMain(const TfmMain&) = delete;
  TfmMain& operator=(const TfmMain&) = delete;

  // ---- handlers of the window's life cycle ----
  void FormCreate();
  // The application's idle event; FormCreate sets IdleHandlerSet.
  void AppIdle();
  // Writes the settings; the window may always close.
  bool FormCloseQuery();
  void FormDestroy();
  UString Caption() const { return Form.Text(); }

  // ---- menu commands ----
  void MenuItem5Click();     // File > Browse
  void MenuItem6Click();     // File > Save
  void miExcelToIIFClick();  // File > Convert Excel with IIF layout to IIF format...
  void MenuItem2Click();     // Help > Online Help

  // ---- the statement's road (loading, grid, mapping, conversion) ----
  void btBrowseClick();
  void ClearListView();
  // A delimited statement (".csv" or, with its aligned columns, ".txt").
  void ShowCSVFile(const UString& FileName, TStatementKind Kind);
  void ShowExcelFile(const UString& FileName);
  // Takes a statement a load has scanned: its layout and header become the
  // window's, and with rows added the mapping lists are shown again.
  void KeepLoadedStatement(TLoadedStatement loaded, int added);
  bool LoadCSVRow(uint32_t RowNumber);
  // The row callback of a load: LoadCSVRow for every row.
  TCSVRowCallback ProgressCallback();
  // The same for the rows a workbook's open reads and its export writes.
  TRowProgress WorkbookProgress();
  void ReloadFile();
  void ReloadCSVFile();
  void PostParse();
  void PopulateGridColumns();
  UString grTransactionsGetValue(int ACol, int ARow);
  // The text of view column N for T; AFormat '' gives the grid's formats,
  // any other text is the date pattern of the output formats.
  UString GetTransactionValue(int N, TParsedTransaction& T, const UString& AFormat);
  void ViewUpdate();
  void ShowDatesChange();
  void edYearChange();
  void AdjustYear(int AYear);
  void btChangeAmountSignClick();
  void CreateMappingControls();
  void UpdateMappingDropDowns();
  void MappingChange(TComboBox& Sender);
  void UpdateAccountMapping();
  void AddAccountMapping(TParsedAccount* A);
  void edQIFAccountMappingChange(TEdit& Sender);
  void AccountTypeMappingChange(TComboBox& Sender);
  void btSaveClick();
  bool SaveIIFFile(const UString& FileName);
  void cbEncodingChange();
  void InputDateFormatChange();
  void PDFLibraryChange();
  void ckProcessAsIsClick();
  void DuplicatePayeeMemoChange();
  void DuplicateMemoPayeeChange();

  // ---- operations the window carries for the converter family ----
  std::vector<TParsedTransaction*> PrepareTransactionList(int ALimit);
  void PrepareTransactionView(TParsedTransaction& T, TStringList& List, bool IncludeRowNumber);
  UString PopulateTransactionLine(const UString& Separator, TParsedTransaction& T,
                                  const std::function<UString(const UString&)>& Transform);
  void TransactionColumns(TStringList& List);
  void PopulateMoreTransactionDetails();
  void UpdateProfileList();
  UString GetCurrentProfile();
  bool LoadingProgress();
  void ParseCallback();
  void SetStatusBar(const UString& Text);
  void CheckForIssues();
  UString grTransactions2GetCellData(int ACol, int ARow);
  void cbInputDateFormatChange();
  void btINTUBIDUSClick();
  void btINTUBIDCanadaClick();
  void ButtonLookupClick();
  void cbQIFTargetChange();

  // ---- fields ----
  uint32_t lasttick = 0;
  TStringList ColumnNames;             // entry i names grid column i
  // The view's column list, the position of each column and the output
  // formats, for the window's whole life.
  TParsedTransactionView View;
  TStringList CSVHeader;               // the statement's source columns
  std::vector<UString> CSVTargetUsed;  // kept sorted, without duplicates
  UString ProfilesFolder;
  bool FirstTime = false;
  // The loaded statements' transactions, accounts and securities.
  TStatementSet statements;
  TParsedTransactionList& transactions = statements.Transactions;
  std::vector<TParsedAccount*> mappedAccounts;  // not owned
  std::vector<std::unique_ptr<TLayout>> accountMappingLayouts;
  TStringList BL;
  TLines lines;  // the statement as the parser sees it
  TCSVConfig conf;
  std::vector<TLoadedStatement> loadedStatements;
  std::vector<std::unique_ptr<TMappingRow>> mappingRows;
  TLabel* AccountMappingLabel = nullptr;
  TScrollBox* ScrollboxMap = nullptr;

  // Number and date settings of the texts the grid shows: the machine's,
  // unless a test pins others.
  FormatSettings Locale = FormatSettings::Machine();
  // The width a label's text takes on screen; the window layer measures with
  // its font, without one an estimate is used.
  std::function<int(const UString&)> MeasureText;

  // ---- the window ----
  TTextControl Form;  // the client area; its text is the caption
  TFormBounds Bounds;
  bool IdleHandlerSet = false;
  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;
  TMenuItem MainMenu1{u"MainMenu1", u""};

  TLayout Panel1{u"Panel1", &Form};
  TButton btBrowse{u"btBrowse", &Panel1, u"Browse"};
  TEdit edFileName{u"edFileName", &Panel1};

  TLayout paBottomButtons{u"paBottomButtons", &Form};
  TButton btSave{u"btSave", &paBottomButtons, u"Convert"};
  TComboBox ShowDates{u"ShowDates", &paBottomButtons,
                      {u"MM/DD/YYYY", u"DD/MM/YYYY", u"YYYY-MM-DD", u"DD.MM.YYYY", u"DD-MM-YYYY"}, 0};
  TLabel laShowDates{u"laShowDates", &paBottomButtons, u"Show Dates as:"};
  TButton btChangeAmountSign{u"btChangeAmountSign", &paBottomButtons, u"Change amount sign"};
  TLabel laProgress{u"laProgress", &paBottomButtons, u""};

  TScrollBox Scrollbox1{u"Scrollbox1", &Form};
  TLayout paInputCSV{u"paInputCSV", &Scrollbox1};
  TCheckBox ckProcessAsIs{u"ckProcessAsIs", &paInputCSV, u"Process as is", false};
  TLayout paEncoding{u"paEncoding", &Scrollbox1};
  TLabel laEncoding{u"laEncoding", &paEncoding, u"Input Encoding:"};
  TComboBox cbEncoding{u"cbEncoding", &paEncoding,
                       {u"Western (ANSI)", u"UTF8", u"Unicode", u"Polish", u"Hebrew", u"Japanese"}, 0};
  TLayout paPDFLibrary{u"paPDFLibrary", &Scrollbox1};
  TLabel laPDFLibrary{u"laPDFLibrary", &paPDFLibrary, u"PDF Library:"};
  TComboBox PDFLibrary{u"PDFLibrary", &paPDFLibrary, {u"PDFium"}, 0};
  TLayout paInputDates{u"paInputDates", &Scrollbox1};
  TLabel laInputDates{u"laInputDates", &paInputDates, u"Input Dates:"};
  TComboBox InputDateFormat{u"InputDateFormat", &paInputDates, {u"M/D/Y", u"D/M/Y", u"Y/M/D"}, 0};
  TLabel laYear{u"laYear", &paInputDates, u"Year is:"};
  TSpinBox edYear{u"edYear", &paInputDates};
  TRadioGroup rgCSVTarget{u"rgCSVTarget", &Scrollbox1, {u"Regular CSV"}, 0};
  TLayout paCSVDateFormat{u"paCSVDateFormat", &Scrollbox1};
  TLabel laOutputDates{u"laOutputDates", &paCSVDateFormat, u"Output Dates:"};
  TComboBox cbOutputCSVDateFormat{u"cbOutputCSVDateFormat", &paCSVDateFormat,
                                  {u"MM/DD/YYYY", u"DD/MM/YYYY", u"YYYY-MM-DD", u"DD.MM.YYYY", u"YYYY/MM/DD"}, 0};

  TLayout paOUT{u"paOUT", &Form};
  TLayout paOpenAfterSave{u"paOpenAfterSave", &paOUT};
  TCheckBox ckOpenAfterSave{u"ckOpenAfterSave", &paOpenAfterSave, u"Open after save", true};
  TLayout paOFXEncoding{u"paOFXEncoding", &paOUT};
  TLabel laOFXEncoding{u"laOFXEncoding", &paOFXEncoding, u"Encoding:"};
  TComboBox cbOFXEncoding{u"cbOFXEncoding", &paOFXEncoding,
                          {u"Western (ANSI)", u"UTF8", u"Polish", u"Hebrew", u"Japanese"}, 0};
  TLayout paDuplicatePayeeMemo{u"paDuplicatePayeeMemo", &paOUT};
  TCheckBox DuplicatePayeeMemo{u"DuplicatePayeeMemo", &paDuplicatePayeeMemo, u"Get missing name from memo", true};
  TLayout paOFXBranchId{u"paOFXBranchId", &paOUT};
  TLabel laOFXBranchId{u"laOFXBranchId", &paOFXBranchId, u"Branch ID:"};
  TEdit OFXBranchID{u"OFXBranchID", &paOFXBranchId};
  TLayout paOFXBalance{u"paOFXBalance", &paOUT};
  TEdit edOFXBalance{u"edOFXBalance", &paOFXBalance};
  TLayout paDuplicateMemoPayee{u"paDuplicateMemoPayee", &paOUT};
  TCheckBox DuplicateMemoPayee{u"DuplicateMemoPayee", &paDuplicateMemoPayee, u"Get missing memo from name", false};
  TLayout paRegenerateReferences{u"paRegenerateReferences", &paOUT};
  TLayout paDeterministicReferences{u"paDeterministicReferences", &paOUT};
  TLayout paQIFTarget{u"paQIFTarget", &paOUT};
  TComboBox cbQIFTarget{u"cbQIFTarget", &paQIFTarget};
  TLayout paQIFOutputDates{u"paQIFOutputDates", &paOUT};
  TLayout paOFXVersion{u"paOFXVersion", &paOUT};
  TLayout paOFXBankID{u"paOFXBankID", &paOUT};
  TLayout paINTUBID{u"paINTUBID", &paOUT};
  TLabel laINTUBID{u"laINTUBID", &paINTUBID, u"Bank INTU.BID:"};
  TEdit edINTUBID{u"edINTUBID", &paINTUBID};
  TButton btINTUBIDUS{u"btINTUBIDUS", &paINTUBID, u"US"};
  TButton btINTUBIDCanada{u"btINTUBIDCanada", &paINTUBID, u"Canada"};
  TButton ButtonLookup{u"ButtonLookup", &paINTUBID, u"Lookup"};
  TLayout paCurrency{u"paCurrency", &paOUT};
  TComboBox cbCurrency{u"cbCurrency", &paCurrency};

  TTabControl tcMain{u"tcMain", &Form};
  TTabItem tsTransactions{u"tsTransactions", &tcMain, u"Transactions"};
  TGrid grTransactions{u"grTransactions", &tsTransactions};
  TTabItem tsSource{u"tsSource", &tcMain, u"Source"};
  TMemo meSource{u"meSource", &tsSource};
  TTabItem tsIssues{u"tsIssues", &tcMain, u"Issues"};
  TMemo meIssues{u"meIssues", &tsIssues};
  TTabItem tsLog{u"tsLog", &tcMain, u"Log"};
  TListBox LogList{u"LogList", &tsLog};

  // A load or scan that lets the window process events holds ScanDepth
  // above 0 (through TScanScope). Meanwhile the window layer refuses every
  // user command and closing, so the file being read and the lines, layout
  // and list being scanned stay as they are until it returns.
  int ScanDepth = 0;
  bool Busy() const { return ScanDepth > 0; }

  // The choices a load or re-scan reads with: the window's encoding, date
  // order, "Process as is", "Get missing name from memo", locale and year.
  TStatementOptions LoadOptions() const;
  // The year of dates written without one (the "Year is:" box).
  int DefaultYearToUse() const { return FDefaultYear; }

  // Every control in creation order, for finding one by its name.
  TControl* FindControl(UStringView Name) const;

 private:
  // The view's column list and the date recognition's year of dates without one.
  void ViewHeader(TStringList& Header);
  void SetDefaultYearToUse(int Year) { FDefaultYear = Year; }

  void ReadSettings();
  void WriteSettings();
  // Scans every loaded statement again with its lines and layout.
  int RescanLoaded();
  void ShowRowCount();
  // Drops the account rows, last first (see the .cpp).
  void ClearAccountMappingRows();
  bool FDestroyed = false;
  int FDefaultYear = 0;
  // The accounts of mappedAccounts, for telling a mapped one at once.
  std::unordered_set<const TParsedAccount*> FMappedSet;
  std::unique_ptr<TScrollBox> FScrollboxMap;
  std::unique_ptr<TLabel> FAccountMappingLabel;
};

// The progress text belongs to the load or scan that showed it: it is
// cleared when the outermost scope ends, however it ends.
class TScanScope {
 public:
  explicit TScanScope(TfmMain& Form) : FForm(Form) { ++FForm.ScanDepth; }
  ~TScanScope() {
    if (--FForm.ScanDepth == 0) FForm.laProgress.SetText(u"");
  }
  TScanScope(const TScanScope&) = delete;
  TScanScope& operator=(const TScanScope&) = delete;

 private:
  TfmMain& FForm;
};

}  // namespace kestrow
