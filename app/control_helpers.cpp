#include "app/control_helpers.h"

#include "app/desktop.h"

namespace kestrow {

void TKitUI::SetComboBox(TComboBox& Combo, const UString& Value) {
  const int index = Combo.IndexOfText(Value);
  if (index >= 0)
    Combo.SetItemIndex(index);
  else if (!Combo.Items().empty())
    Combo.SetItemIndex(0);
}

void TKitUI::OpenFile(const UString& FileName) { CurrentDesktop().OpenDocument(FileName); }

void TKitUI::ShowMessage(const UString& Msg) { CurrentDesktop().MessageDialog(Msg, TMsgButtons::OK); }

}  // namespace kestrow
