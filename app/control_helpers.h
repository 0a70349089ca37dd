// Small helpers over the window's controls and the desktop.
#pragma once

#include "app/controls.h"
#include "platform/UString.h"

namespace kestrow {

class TKitUI {
 public:
  TKitUI() = delete;
  // Selects the item whose text equals Value (letter case ignored); when no
  // item does, the first item; an empty combo stays as it is.
  static void SetComboBox(TComboBox& Combo, const UString& Value);
  // Opens a file with the desktop's default application.
  static void OpenFile(const UString& FileName);
  // A plain message box with OK.
  static void ShowMessage(const UString& Msg);
};

}  // namespace kestrow
