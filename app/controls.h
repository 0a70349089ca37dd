// The window's controls as plain objects: the state the logic reads and
// writes (texts, items, selections, check marks, visibility) without any
// widget toolkit. The Qt layer shows each control as a widget of the same
// name and keeps the two in step:
//  - a change made here calls the control's Changed hook, so the widget follows;
//  - a change the user makes goes through the same setters, so the logic's
//    handlers run exactly as for a change made in code.
// Setters run the control's change handler only when the value really changes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

enum class TAlign { None, Top, Bottom, Left, Right, Client };

enum class TControlKind {
  Layout, ScrollBox, Label, Button, Edit, CheckBox, ComboBox, SpinBox, TabControl, TabItem, Grid, Memo,
  ListBox, RadioGroup
};

using TNotifyEvent = std::function<void()>;

class TControl {
 public:
  TControl(TControlKind Kind, UString Name, TControl* Parent);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TControlKind Kind() const { return FKind; }
  const UString& Name() const { return FName; }
  TControl* Parent() const { return FParent; }
  // Children in creation order, which is also their docking order.
  const std::vector<TControl*>& Children() const { return FChildren; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);

  // Designed placement inside the parent.
  TAlign Align = TAlign::None;
  int Width = 0;   // 0: as the widget likes
  int Height = 0;  // 0: as the widget likes
  int Tag = 0;

  // Set by the window layer: Changed after every change of the state;
  // ChildAdded when a child was made after the window was built; Detach when
  // the control goes away.
  std::function<void()> Changed;
  std::function<void(TControl&)> ChildAdded;
  std::function<void()> Detach;

  // Tells the window layer about a control made after the window was built;
  // call it once the control is complete.
  void Announce();

 protected:
  void NotifyChanged() const {
    if (Changed) Changed();
  }

 private:
  TControlKind FKind;
  UString FName;
  TControl* FParent;
  std::vector<TControl*> FChildren;
  bool FVisible = true;
  bool FEnabled = true;
};

// A control with a caption or text.
class TTextControl : public TControl {
 public:
  using TControl::TControl;
  const UString& Text() const { return FText; }
  virtual void SetText(const UString& v);

 protected:
  UString FText;
};

class TLayout : public TControl {
 public:
  TLayout(UString Name, TControl* Parent) : TControl(TControlKind::Layout, std::move(Name), Parent) {}
};

class TScrollBox : public TControl {
 public:
  TScrollBox(UString Name, TControl* Parent) : TControl(TControlKind::ScrollBox, std::move(Name), Parent) {}
};

class TLabel : public TTextControl {
 public:
  TLabel(UString Name, TControl* Parent, const UString& Text) : TTextControl(TControlKind::Label, std::move(Name), Parent) {
    FText = Text;
  }
};

class TButton : public TTextControl {
 public:
  TButton(UString Name, TControl* Parent, const UString& Text) : TTextControl(TControlKind::Button, std::move(Name), Parent) {
    FText = Text;
  }
  bool Default = false;  // the window's default button (Enter)
  TNotifyEvent OnClick;
  void Click() {
    if (OnClick) OnClick();
  }
};

class TEdit : public TTextControl {
 public:
  TEdit(UString Name, TControl* Parent) : TTextControl(TControlKind::Edit, std::move(Name), Parent) {}
  TNotifyEvent OnChange;
  void SetText(const UString& v) override;
};

class TCheckBox : public TTextControl {
 public:
  TCheckBox(UString Name, TControl* Parent, const UString& Text, bool Checked)
      : TTextControl(TControlKind::CheckBox, std::move(Name), Parent), FChecked(Checked) {
    FText = Text;
  }
  bool IsChecked() const { return FChecked; }
  void SetChecked(bool v);
  TNotifyEvent OnChange;

 private:
  bool FChecked;
};

class TComboBox : public TControl {
 public:
  TComboBox(UString Name, TControl* Parent, std::vector<UString> Items = {}, int ItemIndex = -1);
  const std::vector<UString>& Items() const { return FItems; }
  // New items select nothing (and run no change handler).
  void SetItems(std::vector<UString> Items);
  int ItemIndex() const { return FItemIndex; }
  // -1 selects nothing; an index outside the items is ignored.
  void SetItemIndex(int v);
  // Index of the item with this text, letter case ignored; -1 when none.
  int IndexOfText(UStringView Text) const;
  // Text of the selected item; '' when none is selected.
  UString SelectedText() const;
  int DropDownCount = 8;
  TNotifyEvent OnChange;

 private:
  std::vector<UString> FItems;
  int FItemIndex;
};

class TSpinBox : public TControl {
 public:
  TSpinBox(UString Name, TControl* Parent) : TControl(TControlKind::SpinBox, std::move(Name), Parent) {}
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double Value() const { return FValue; }
  void SetMin(double v);
  void SetMax(double v);
  // Clamped to Min .. Max.
  void SetValue(double v);
  int DecimalDigits = 0;
  TNotifyEvent OnChange;

 private:
  double FMin = 0;
  double FMax = 100;
  double FValue = 0;
};

class TTabControl : public TControl {
 public:
  TTabControl(UString Name, TControl* Parent) : TControl(TControlKind::TabControl, std::move(Name), Parent) {}
};

class TTabItem : public TTextControl {
 public:
  TTabItem(UString Name, TControl* Parent, const UString& Text) : TTextControl(TControlKind::TabItem, std::move(Name), Parent) {
    FText = Text;
  }
};

class TMemo : public TControl {
 public:
  TMemo(UString Name, TControl* Parent) : TControl(TControlKind::Memo, std::move(Name), Parent) {}
  const std::vector<UString>& Lines() const { return FLines; }
  void SetLines(std::vector<UString> v);
  UString FontFamily;

 private:
  std::vector<UString> FLines;
};

class TListBox : public TControl {
 public:
  TListBox(UString Name, TControl* Parent) : TControl(TControlKind::ListBox, std::move(Name), Parent) {}
  std::vector<UString> Items;
};

class TRadioGroup : public TTextControl {
 public:
  TRadioGroup(UString Name, TControl* Parent, std::vector<UString> Items, int ItemIndex)
      : TTextControl(TControlKind::RadioGroup, std::move(Name), Parent), Items(std::move(Items)), ItemIndex(ItemIndex) {}
  std::vector<UString> Items;
  int ItemIndex;
};

struct TGridColumn {
  UString Header;
  int Width = 0;
  bool RightAligned = false;
};

// A grid that holds no data: it asks OnGetValue for each cell it shows.
class TGrid : public TControl {
 public:
  TGrid(UString Name, TControl* Parent) : TControl(TControlKind::Grid, std::move(Name), Parent) {}
  const std::vector<TGridColumn>& Columns() const { return FColumns; }
  void AddColumn(TGridColumn c);
  void ClearColumns();
  int RowCount() const { return FRowCount; }
  void SetRowCount(int v);
  // The cells are drawn again when the outermost EndUpdate runs.
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  int RowHeight = 21;
  bool AlternatingRows = true;
  bool RowSelect = true;
  std::function<UString(int ACol, int ARow)> OnGetValue;
  // The text of one cell; '' without a handler or outside the grid.
  UString Value(int ACol, int ARow) const;

 private:
  std::vector<TGridColumn> FColumns;
  int FRowCount = 0;
  int FUpdating = 0;
};

class TMenuItem {
 public:
  TMenuItem(UString Name, UString Text) : Name(std::move(Name)), Text(std::move(Text)) {}
  UString Name;
  UString Text;
  TNotifyEvent OnClick;
  std::vector<std::unique_ptr<TMenuItem>> Items;
  TMenuItem& Add(UString ItemName, UString ItemText) {
    Items.push_back(std::make_unique<TMenuItem>(std::move(ItemName), std::move(ItemText)));
    return *Items.back();
  }
  void Click() {
    if (OnClick) OnClick();
  }
};

}  // namespace kestrow
