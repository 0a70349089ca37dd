#include "app/controls.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrow {

TControl::TControl(TControlKind Kind, UString Name, TControl* Parent)
    : FKind(Kind), FName(std::move(Name)), FParent(Parent) {
  if (FParent) FParent->FChildren.push_back(this);
}

TControl::~TControl() {
  if (Detach) Detach();
  for (TControl* child : FChildren) child->FParent = nullptr;
  if (FParent) {
    // Controls made later usually go first (rows dropped last first): look
    // from the end, so that dropping many of them takes linear time.
    auto& siblings = FParent->FChildren;
    auto it = std::find(siblings.rbegin(), siblings.rend(), this);
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
  }
}

void TControl::Announce() {
  if (FParent && FParent->ChildAdded) FParent->ChildAdded(*this);
}

void TControl::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  NotifyChanged();
}

void TControl::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  NotifyChanged();
}

void TTextControl::SetText(const UString& v) {
  if (FText == v) return;
  FText = v;
  NotifyChanged();
}

void TEdit::SetText(const UString& v) {
  if (FText == v) return;
  FText = v;
  NotifyChanged();
  if (OnChange) OnChange();
}

void TCheckBox::SetChecked(bool v) {
  if (FChecked == v) return;
  FChecked = v;
  NotifyChanged();
  if (OnChange) OnChange();
}

TComboBox::TComboBox(UString Name, TControl* Parent, std::vector<UString> Items, int ItemIndex)
    : TControl(TControlKind::ComboBox, std::move(Name), Parent), FItems(std::move(Items)), FItemIndex(-1) {
  if (ItemIndex >= 0 && ItemIndex < static_cast<int>(FItems.size())) FItemIndex = ItemIndex;
}

void TComboBox::SetItems(std::vector<UString> Items) {
  FItems = std::move(Items);
  FItemIndex = -1;
  NotifyChanged();
}

void TComboBox::SetItemIndex(int v) {
  if (v < -1 || v >= static_cast<int>(FItems.size()) || v == FItemIndex) return;
  FItemIndex = v;
  NotifyChanged();
  if (OnChange) OnChange();
}

int TComboBox::IndexOfText(UStringView Text) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i], Text)) return static_cast<int>(i);
  return -1;
}

UString TComboBox::SelectedText() const {
  return FItemIndex >= 0 ? FItems[static_cast<size_t>(FItemIndex)] : UString();
}

void TSpinBox::SetMin(double v) {
  FMin = v;
  if (FMax < FMin) FMax = FMin;
  NotifyChanged();
  SetValue(FValue);
}

void TSpinBox::SetMax(double v) {
  FMax = v;
  if (FMin > FMax) FMin = FMax;
  NotifyChanged();
  SetValue(FValue);
}

void TSpinBox::SetValue(double v) {
  if (std::isnan(v)) return;
  v = std::clamp(v, FMin, FMax);
  if (v == FValue) return;
  FValue = v;
  NotifyChanged();
  if (OnChange) OnChange();
}

void TMemo::SetLines(std::vector<UString> v) {
  FLines = std::move(v);
  NotifyChanged();
}

void TGrid::AddColumn(TGridColumn c) {
  FColumns.push_back(std::move(c));
  NotifyChanged();
}

void TGrid::ClearColumns() {
  FColumns.clear();
  NotifyChanged();
}

void TGrid::SetRowCount(int v) {
  if (v < 0) v = 0;
  if (v == FRowCount) return;
  FRowCount = v;
  NotifyChanged();
}

void TGrid::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0) NotifyChanged();
}

UString TGrid::Value(int ACol, int ARow) const {
  if (!OnGetValue || ACol < 0 || ARow < 0 || ACol >= static_cast<int>(FColumns.size()) || ARow >= FRowCount)
    return UString();
  return OnGetValue(ACol, ARow);
}

}  // namespace kestrow
