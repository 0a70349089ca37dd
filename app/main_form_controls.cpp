#include "app/main_form_controls.h"

#include <initializer_list>
#include <vector>

namespace kestrow {

TfmMainControls::TfmMainControls() : Form(TControlKind::Layout, u"fmMain", nullptr) {
  // The form's design: docking order, sizes and captions.
  Form.SetText(u"Kestrow");
  Panel1.Align = TAlign::Top;
  Panel1.Height = 40;
  btBrowse.Align = TAlign::Right;
  btBrowse.Width = 90;
  edFileName.Align = TAlign::Client;

  paBottomButtons.Align = TAlign::Bottom;
  paBottomButtons.Height = 44;
  btSave.Align = TAlign::Right;
  btSave.Width = 110;
  btSave.Default = true;
  ShowDates.Align = TAlign::Right;
  ShowDates.Width = 130;
  laShowDates.Align = TAlign::Right;
  laShowDates.Width = 110;
  btChangeAmountSign.Align = TAlign::Left;
  btChangeAmountSign.Width = 160;
  laProgress.Align = TAlign::Client;

  Scrollbox1.Align = TAlign::Left;
  Scrollbox1.Width = 233;
  for (TLayout* pa : {&paInputCSV, &paEncoding, &paPDFLibrary, &paInputDates, &paCSVDateFormat}) pa->Align = TAlign::Top;
  rgCSVTarget.Align = TAlign::Top;
  for (TControl* c : std::initializer_list<TControl*>{&ckProcessAsIs, &laEncoding, &cbEncoding, &laPDFLibrary,
                                                      &PDFLibrary, &laInputDates, &InputDateFormat, &laYear, &edYear,
                                                      &laOutputDates, &cbOutputCSVDateFormat})
    c->Align = TAlign::Top;
  PDFLibrary.SetVisible(true);

  paOUT.Align = TAlign::Right;
  paOUT.Width = 238;
  for (TControl* pa : paOUT.Children()) pa->Align = TAlign::Top;
  for (TControl* c : std::initializer_list<TControl*>{
           &ckOpenAfterSave, &laOFXEncoding, &cbOFXEncoding, &DuplicatePayeeMemo, &laOFXBranchId, &OFXBranchID,
           &edOFXBalance, &DuplicateMemoPayee, &cbQIFTarget, &laINTUBID, &edINTUBID, &btINTUBIDUS,
           &btINTUBIDCanada, &ButtonLookup, &cbCurrency})
    c->Align = TAlign::Top;
  edOFXBalance.SetText(u"0.00");
  edINTUBID.SetText(u"3000");

  tcMain.Align = TAlign::Client;
  grTransactions.Align = TAlign::Client;
  grTransactions.RowHeight = 21;
  meSource.Align = TAlign::Client;
  meSource.FontFamily = u"Courier New";
  meIssues.Align = TAlign::Client;
  LogList.Align = TAlign::Client;

  OpenDialog1.Title = u"Please select a bank file to convert";
  OpenDialog1.MultiSelect = true;
  SaveDialog1.Title = u"Please select folder and filename to save";
  SaveDialog1.OverwritePrompt = true;
}

TControl* TfmMainControls::FindControl(UStringView Name) const {
  std::vector<const TControl*> pending{&Form};
  while (!pending.empty()) {
    const TControl* c = pending.back();
    pending.pop_back();
    if (c->Name() == Name) return const_cast<TControl*>(c);
    for (const TControl* child : c->Children()) pending.push_back(child);
  }
  return nullptr;
}

}  // namespace kestrow
