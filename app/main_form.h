// The main window's logic: its fields and its event handlers over the
// controls its form describes (main_form_controls.h). The Qt layer (app/ui)
// shows the controls and forwards the user's actions; everything here runs
// without a display, so tests drive it directly.
//
// Its duties are parts of their own, each readable and testable apart: the
// loaded statements (statement_loading.h), the column mapping
// (column_mapping.h), the account mapping (account_mapping.h) and the
// conversion dialogs (iif_conversion.h); the files are read, scanned and
// written by the conversion road (conversion/). The handlers keep the names
// the window has always had and only call these and show what they give.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/account_mapping.h"
#include "app/column_mapping.h"
#include "app/controls.h"
#include "app/desktop.h"
#include "app/main_form_controls.h"
#include "app/statement_loading.h"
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

// A statement file loaded by the last Browse: its lines after repair, its
// layout and its source columns.
using TLoadedStatement = TStatement;

class TfmMain : public TfmMainControls {
 public:
  // Builds the controls as designed and wires their handlers; nothing is
  // read yet (see FormCreate).
  TfmMain();
  ~TfmMain();  // FormDestroy
  TfmMain(const TfmMain&) = delete;
  TfmMain& operator=(const TfmMain&) = delete;

  // ---- the window's life cycle (main_form.cpp) ----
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

  // ---- loading (main_form_loading.cpp) ----
  // Every chosen file goes to the load its kind takes, as the road tells it.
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
  // The choices a load or re-scan reads with: the window's encoding, date
  // order, "Process as is", "Get missing name from memo", locale and year.
  TStatementOptions LoadOptions() const;
  void cbEncodingChange();
  void InputDateFormatChange();
  void PDFLibraryChange();
  void ckProcessAsIsClick();
  void DuplicatePayeeMemoChange();
  void DuplicateMemoPayeeChange();

  // ---- review grid (main_form_review.cpp) ----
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
  // The year of dates written without one (the "Year is:" box).
  int DefaultYearToUse() const { return FDefaultYear; }

  // ---- column and account mapping (main_form_mapping.cpp) ----
  void CreateMappingControls();
  void UpdateMappingDropDowns();
  void MappingChange(TComboBox& Sender);
  void UpdateAccountMapping();
  void AddAccountMapping(TParsedAccount* A);
  void edQIFAccountMappingChange(TEdit& Sender);
  void AccountTypeMappingChange(TComboBox& Sender);

  // ---- conversion (main_form_conversion.cpp) ----
  void btSaveClick();
  bool SaveIIFFile(const UString& FileName);

  // ---- operations the window carries for the converter family
  //      (main_form_family.cpp) ----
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

  // ---- the parts ----
  // The view's column list, the position of each column and the output
  // formats, for the window's whole life.
  TParsedTransactionView View;
  TStatementLoading Loading;
  TColumnMapping ColumnMapping{Scrollbox1, View, [this](TComboBox& Sender) { MappingChange(Sender); }};
  TAccountMapping AccountMapping{paOUT, [this](TEdit& Sender) { edQIFAccountMappingChange(Sender); }};

  // ---- fields, under the names the window's logic has always used ----
  uint32_t lasttick = 0;
  TStringList ColumnNames;                 // entry i names grid column i
  TStringList& CSVHeader = Loading.Header;  // the statement's source columns
  std::vector<UString> CSVTargetUsed;      // kept sorted, without duplicates
  UString ProfilesFolder;
  bool FirstTime = false;
  // The loaded statements' transactions, accounts and securities.
  TStatementSet& statements = Loading.Set;
  TParsedTransactionList& transactions = statements.Transactions;
  std::vector<TParsedAccount*>& mappedAccounts = AccountMapping.Accounts;  // not owned
  std::vector<std::unique_ptr<TLayout>>& accountMappingLayouts = AccountMapping.Layouts;
  TStringList BL;
  TLines& lines = Loading.Lines;  // the statement as the parser sees it
  TCSVConfig& conf = Loading.Conf;
  std::vector<TLoadedStatement>& loadedStatements = Loading.Loaded;
  std::vector<std::unique_ptr<TMappingRow>>& mappingRows = ColumnMapping.Rows;
  TLabel* const& AccountMappingLabel = AccountMapping.Heading;
  TScrollBox* const& ScrollboxMap = AccountMapping.ScrollBox;

  // Number and date settings of the texts the grid shows: the machine's,
  // unless a test pins others.
  FormatSettings Locale = FormatSettings::Machine();
  // The width a label's text takes on screen; the window layer measures with
  // its font, without one an estimate is used.
  std::function<int(const UString&)> MeasureText;

  TFormBounds Bounds;
  bool IdleHandlerSet = false;

  // A load or scan that lets the window process events holds ScanDepth
  // above 0 (through TScanScope). Meanwhile the window layer refuses every
  // user command and closing, so the file being read and the lines, layout
  // and list being scanned stay as they are until it returns.
  int ScanDepth = 0;
  bool Busy() const { return ScanDepth > 0; }

 private:
  // The view's column list and the date recognition's year of dates without one.
  void ViewHeader(TStringList& Header);
  void SetDefaultYearToUse(int Year) { FDefaultYear = Year; }

  void ReadSettings();
  void WriteSettings();
  // Runs one scan of a load or re-scan with the window busy; when it fails,
  // says why and returns false.
  bool RunScan(const std::function<void()>& scan);
  // Scans every loaded statement again with its lines and layout.
  int RescanLoaded();
  void ShowRowCount();
  bool FDestroyed = false;
  int FDefaultYear = 0;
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
