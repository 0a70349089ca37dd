// The window's column and account mapping handlers: the rows and what a
// choice changes live in ColumnMapping and AccountMapping; a column choice
// scans the loaded statements again.
#include <functional>

#include "app/main_form.h"

namespace kestrow {

namespace {

// Without a window layer to measure, a label's text is taken as 7 units a character.
int EstimateTextWidth(const UString& Text) { return 7 * static_cast<int>(Text.size()); }

}  // namespace

void TfmMain::CreateMappingControls() {
  ColumnMapping.Create(ColumnNames, MeasureText ? MeasureText : std::function<int(const UString&)>(EstimateTextWidth));
}

void TfmMain::UpdateMappingDropDowns() { ColumnMapping.Fill(CSVHeader, conf); }

void TfmMain::MappingChange(TComboBox& Sender) {
  if (Busy()) return;
  if (Sender.ItemIndex() >= 0) {
    // Files loaded together with the same columns share the correction.
    if (auto field = ColumnMapping.Field(Sender))
      Loading.MapColumn(field, Sender.ItemIndex() == 0 ? UString() : Sender.SelectedText());
  }
  ReloadCSVFile();
}

void TfmMain::UpdateAccountMapping() { AccountMapping.Update(transactions); }

void TfmMain::AddAccountMapping(TParsedAccount* A) { AccountMapping.Add(A); }

void TfmMain::edQIFAccountMappingChange(TEdit& Sender) { AccountMapping.NameChanged(Sender); }

void TfmMain::AccountTypeMappingChange(TComboBox& Sender) { AccountMapping.TypeChanged(Sender); }

}  // namespace kestrow
