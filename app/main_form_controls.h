// The main window's controls as its form describes them: their names,
// captions, items, docking order and sizes. Nothing here reacts to anything;
// the window logic (TfmMain) wires the handlers and fills the controls.
#pragma once

#include "app/controls.h"
#include "app/desktop.h"
#include "platform/UString.h"

namespace kestrow {

class TfmMainControls {
 public:
  // Builds the controls as designed.
  TfmMainControls();
  TfmMainControls(const TfmMainControls&) = delete;
  TfmMainControls& operator=(const TfmMainControls&) = delete;

  // Every control in creation order, for finding one by its name.
  TControl* FindControl(UStringView Name) const;

  TTextControl Form;  // the client area; its text is the caption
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
};

}  // namespace kestrow
