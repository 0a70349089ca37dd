// The window's two conversions to IIF files: Convert writes the loaded
// transactions, the workbook command a workbook's active sheet. The road
// writes the files; the window asks for the names and tells what happened.
#include <filesystem>

#include "app/iif_conversion.h"
#include "app/main_form.h"
#include "app/messages_and_folders.h"
#include "conversion/workbook_iif.h"
#include "parsing/DateHelper.h"

namespace kestrow {

void TfmMain::btSaveClick() {
  if (Busy()) return;
  if (cbOutputCSVDateFormat.ItemIndex() >= 0)
    View.SetOutputDateFormat(TDateHelper::NormalizeDateFormat(cbOutputCSVDateFormat.SelectedText()));
  PrepareIIFSaveDialog(SaveDialog1, edFileName.Text());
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
  PrepareWorkbookDialog(OpenDialog1, edFileName.Text());
  if (!CurrentDesktop().ExecuteOpenDialog(OpenDialog1)) return;
  const UString workbook = OpenDialog1.FileName;
  const UString target = IIFFileOfWorkbook(workbook);
  try {
    const TWorkbookIIFResult result = ConvertWorkbookToIIF(workbook, target, Locale.AnsiCodePage, [](const UString& existing) {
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
