// The window's road from a statement to the grid and on to an IIF file:
// reading and scanning statements, the grid's cell texts, the column and
// account mapping, and the conversion. The parser and the writers join here;
// until they do, these handlers keep the window's state consistent and
// change nothing else.
#include "app/fm_form_main.h"

#include "app/utils_fm.h"

namespace kestrow {

namespace {

// The year the parser gives dates written without one; owned by the date
// recognition once it joins.
int defaultYearToUse = 0;

}  // namespace

void TfmMain::ViewHeader(TStringList& Header) { Header.Clear(); }

void TfmMain::SetDefaultYearToUse(int Year) { defaultYearToUse = Year; }

int TfmMain::DefaultYearToUse() const { return defaultYearToUse; }

void TfmMain::ShowCSVFile(const UString&) {}

void TfmMain::ShowExcelFile(const UString&) {
  // No workbook reader yet: every workbook is one that cannot be opened.
  MesBox(u"Cannot open the file. If you have it opened in Excel, please close there and try again.", 0x40);
}

void TfmMain::ReloadFile() {}

void TfmMain::ReloadCSVFile() {}

void TfmMain::PostParse() {}

UString TfmMain::grTransactionsGetValue(int, int) { return UString(); }

void TfmMain::edYearChange() {}

void TfmMain::btChangeAmountSignClick() {}

void TfmMain::CreateMappingControls() {}

void TfmMain::btSaveClick() {}

void TfmMain::miExcelToIIFClick() {}

}  // namespace kestrow
