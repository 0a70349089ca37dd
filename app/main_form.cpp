#include "app/main_form.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "app/settings_helper.h"
#include "app/help_page.h"
#include "app/messages_and_folders.h"
#include "app/control_helpers.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

namespace kestrow {

namespace {

// The year of a date; 0 for a value that is no date.
int YearOf(TDateTime date) {
  int year = 0, month = 0, day = 0;
  return TryDecodeDate(date, year, month, day) ? year : 0;
}

constexpr char16_t kOpenFilter[] = u"(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*";
constexpr char16_t kAppName[] = u"Kestrow";

}  // namespace

// ---------------------------------------------------------------- version

UString ReadVersionText(const UString& ExecutableFolder) {
  UString text = kBaseVersion;
  try {
    UString folder = ExecutableFolder;
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    std::ifstream in(ToUtf8(folder + u"../Resources/origin.txt"), std::ios::binary);
    if (!in) return text;
    // Only the start of the first line matters; a huge file is not read whole.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.rfind("\xEF\xBB\xBF", 0) == 0) head.erase(0, 3);
    head = head.substr(0, head.find_first_of("\r\n"));
    UString line = Copy(FromUtf8(head), 1, 50);
    // Cutting must not leave half of a character behind.
    if (!line.empty() && line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
    line = Trim(line);
    if (!line.empty()) text += u"-" + line;
  } catch (...) {
    return kBaseVersion;
  }
  return text;
}

UString GetVersion() {
  static std::mutex guard;
  static UString folder;
  static UString version;
  std::lock_guard lock(guard);
  const UString& current = CurrentFolders().Executable;
  if (version.empty() || folder != current) {
    folder = current;
    version = ReadVersionText(current);
  }
  return version;
}

// ---------------------------------------------------------------- window

TFormBounds FitFormBounds(const TFormBounds& Stored, const TScreenRect& Available) {
  // Stored numbers may be anything a settings file holds: work in 64 bits.
  const int64_t areaWidth = std::max(Available.Width, kMinFormWidth);
  const int64_t areaHeight = std::max(Available.Height, kMinFormHeight);
  const int64_t width = std::clamp<int64_t>(Stored.Width, kMinFormWidth, areaWidth);
  const int64_t height = std::clamp<int64_t>(Stored.Height, kMinFormHeight, areaHeight);
  const int64_t areaLeft = Available.Left, areaTop = Available.Top;
  const int64_t left = Stored.Left, top = Stored.Top;
  const bool touches = left < areaLeft + areaWidth && left + width > areaLeft && top < areaTop + areaHeight &&
                       top + height > areaTop;

  TFormBounds fitted = Stored;
  fitted.Width = static_cast<int>(width);
  fitted.Height = static_cast<int>(height);
  if (Stored.Centered || !touches) {
    // A window stored where no screen is any more would open out of sight.
    fitted.Left = static_cast<int>(areaLeft + (areaWidth - width) / 2);
    fitted.Top = static_cast<int>(areaTop + (areaHeight - height) / 2);
  } else {
    fitted.Left = static_cast<int>(std::clamp(left, areaLeft, areaLeft + areaWidth - width));
    fitted.Top = static_cast<int>(std::clamp(top, areaTop, areaTop + areaHeight - height));
  }
  return fitted;
}

TfmMain::TfmMain() {
  // The handlers of the designed controls and the menu.
  TMenuItem& file = MainMenu1.Add(u"miFile", u"File");
  file.Add(u"MenuItem5", u"Browse").OnClick = [this] { MenuItem5Click(); };
  file.Add(u"MenuItem6", u"Save").OnClick = [this] { MenuItem6Click(); };
  file.Add(u"miExcelToIIF", u"Convert Excel with IIF layout to IIF format...").OnClick = [this] {
    miExcelToIIFClick();
  };
  TMenuItem& help = MainMenu1.Add(u"miHelp", u"Help");
  help.Add(u"MenuItem2", u"Online Help").OnClick = [this] { MenuItem2Click(); };

  btBrowse.OnClick = [this] { btBrowseClick(); };
  btSave.OnClick = [this] { btSaveClick(); };
  btChangeAmountSign.OnClick = [this] { btChangeAmountSignClick(); };
  ShowDates.OnChange = [this] { ShowDatesChange(); };
  cbEncoding.OnChange = [this] { cbEncodingChange(); };
  cbOFXEncoding.OnChange = [this] { cbEncodingChange(); };
  InputDateFormat.OnChange = [this] { InputDateFormatChange(); };
  PDFLibrary.OnChange = [this] { PDFLibraryChange(); };
  ckProcessAsIs.OnChange = [this] { ckProcessAsIsClick(); };
  DuplicatePayeeMemo.OnChange = [this] { DuplicatePayeeMemoChange(); };
  DuplicateMemoPayee.OnChange = [this] { DuplicateMemoPayeeChange(); };
  grTransactions.OnGetValue = [this](int ACol, int ARow) { return grTransactionsGetValue(ACol, ARow); };
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::FormCreate() {
  lasttick = 0;
  FirstTime = false;
  edYear.OnChange = nullptr;

  const int year = YearOf(Today());
  edYear.SetMax(year);
  edYear.SetMin(year - 20);
  SetDefaultYearToUse(year);
  edYear.SetValue(DefaultYearToUse());

  lines.clear();
  CSVHeader.Clear();
  CSVTargetUsed.clear();

  ViewHeader(ColumnNames);
  PopulateGridColumns();

  // A settings file that cannot be read or written must not keep the window
  // from opening: say why and go on with the designed values.
  RunGuarded([] { InitStorage(kAppName); });

  Form.SetText(UString(kAppName) + u" (" + GetVersion() + u")");

  tsLog.SetVisible(false);
  tsIssues.SetVisible(false);
  for (TControl* c : std::initializer_list<TControl*>{&rgCSVTarget, &paCSVDateFormat, &paOFXBalance,
                                                      &paDuplicateMemoPayee, &paRegenerateReferences,
                                                      &paDeterministicReferences})
    c->SetVisible(false);

  AccountMapping.Clear();
  statements.Clear();
  grTransactions.SetRowCount(0);
  OpenDialog1.Filter = kOpenFilter;
  OpenDialog1.FilterIndex = 1;
  BL.Clear();

  CreateMappingControls();
  paInputCSV.SetVisible(true);

  ReadSettings();

  FirstTime = true;
  edYear.OnChange = [this] { edYearChange(); };
  IdleHandlerSet = true;
}

void TfmMain::ReadSettings() {
  TStorage& st = Storage();
  const UString dateOrder = st.ReadString(u"inputdateformat", u"");
  TKitUI::SetComboBox(InputDateFormat, dateOrder);
  {
    const int i = InputDateFormat.IndexOfText(dateOrder);
    InputDateFormat.SetItemIndex(i >= 0 ? i : 0);
  }

  for (TControl* c : std::initializer_list<TControl*>{&paQIFTarget, &paQIFOutputDates, &paOFXVersion, &paOFXBankID,
                                                      &paINTUBID, &paCurrency})
    c->SetVisible(false);

  DuplicatePayeeMemo.SetChecked(st.ReadBoolean(u"payeememoduplicate", DuplicatePayeeMemo.IsChecked()));

  {
    const int i = ShowDates.IndexOfText(st.ReadString(u"showdates", u""));
    ShowDates.SetItemIndex(i >= 0 ? i : 0);
  }

  const UString loadPath = st.ReadString(u"loadpath", u"");
  if (loadPath.empty()) {
    OpenDialog1.InitialDir = GetDownloadsFolder();
  } else {
    OpenDialog1.InitialDir = ExtractFilePath(loadPath);
    OpenDialog1.FileName = ExtractFileName(loadPath);
  }
  const UString savePath = st.ReadString(u"savepath", u"");
  SaveDialog1.InitialDir = ExtractFilePath(savePath);
  SaveDialog1.FileName = ExtractFileName(savePath);

  ckOpenAfterSave.SetChecked(st.ReadBoolean(u"OpenAfterSave", ckOpenAfterSave.IsChecked()));
  ckProcessAsIs.SetChecked(st.ReadBoolean(u"nobodydetection", ckProcessAsIs.IsChecked()));

  {
    const int i = cbEncoding.IndexOfText(st.ReadString(u"encoding", u""));
    cbEncoding.SetItemIndex(i >= 0 ? i : 0);
  }

  const int width = st.ReadInteger(u"formwidth", 0);
  if (width == 0) {
    Bounds.Centered = true;
  } else {
    Bounds.Centered = false;
    Bounds.Width = width;
    Bounds.Height = st.ReadInteger(u"formheight", Bounds.Height);
    Bounds.Left = st.ReadInteger(u"formleft", Bounds.Left);
    Bounds.Top = st.ReadInteger(u"formtop", Bounds.Top);
  }
  if (st.ReadBoolean(u"Maximized", Bounds.Maximized)) Bounds.Maximized = true;
}

void TfmMain::AppIdle() {
  if (!FirstTime) return;
  FirstTime = false;
  btBrowseClick();
}

bool TfmMain::FormCloseQuery() {
  // Closing is never refused; a settings file that cannot be written is
  // reported once ("Cannot save to this file") and the old file stays.
  RunGuarded([this] { WriteSettings(); });
  return true;
}

void TfmMain::WriteSettings() {
  TStorage& st = Storage();
  st.WriteString(u"loadpath", OpenDialog1.FileName);
  st.WriteString(u"savepath", SaveDialog1.FileName);
  st.WriteBoolean(u"payeememoduplicate", DuplicatePayeeMemo.IsChecked());
  if (ShowDates.ItemIndex() >= 0) st.WriteString(u"showdates", ShowDates.SelectedText());
  st.WriteInteger(u"formleft", Bounds.Left);
  st.WriteInteger(u"formtop", Bounds.Top);
  st.WriteInteger(u"formwidth", Bounds.Width);
  st.WriteInteger(u"formheight", Bounds.Height);
  st.WriteBoolean(u"Maximized", Bounds.Maximized);
  st.WriteBoolean(u"OpenAfterSave", ckOpenAfterSave.IsChecked());
  st.WriteBoolean(u"nobodydetection", ckProcessAsIs.IsChecked());
  if (cbEncoding.ItemIndex() >= 0) st.WriteString(u"encoding", cbEncoding.SelectedText());
  if (InputDateFormat.ItemIndex() >= 0) st.WriteString(u"inputdateformat", InputDateFormat.SelectedText());
  st.Flush();
}

void TfmMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  AccountMapping.Clear();
  statements.Clear();
  BL.Clear();
  lines.clear();
  CSVHeader.Clear();
  CSVTargetUsed.clear();
  ColumnNames.Clear();
}

void TfmMain::MenuItem5Click() { btBrowseClick(); }
void TfmMain::MenuItem6Click() { btSaveClick(); }
void TfmMain::MenuItem2Click() { BrowseURL(kSupportPageURL); }

}  // namespace kestrow
