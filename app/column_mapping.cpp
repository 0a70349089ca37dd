#include "app/column_mapping.h"

#include <algorithm>

#include "app/statement_loading.h"
#include "model/ParsedTransactionColumnNames.h"

namespace kestrow {

namespace {

using C = ParsedColumn;

// The layout field a column drop-down edits: its view column is looked up in
// this order, and the first column at the drop-down's position decides.
// Columns the view does not list sit at 255 and never match.
struct TMappedField {
  ParsedColumn Column;
  TColumnRole Role;
};
constexpr TMappedField kMappedFields[] = {
    {C::Date, TColumnRole::Date},
    {C::Memo, TColumnRole::Memo},
    {C::Amount, TColumnRole::Amount},
    {C::Withdrawal, TColumnRole::AmountOut},
    {C::Deposit, TColumnRole::AmountIn},
    {C::Payee, TColumnRole::Name},
    {C::CheckNum, TColumnRole::Check},
    {C::Reference, TColumnRole::Reference},
    {C::AccountName, TColumnRole::Account},
    {C::AccountType, TColumnRole::AccountType},
    {C::AccountNum, TColumnRole::AccountID},
    {C::Address, TColumnRole::Address},
    {C::Category, TColumnRole::Category},
    {C::Tags, TColumnRole::Tag},
    {C::Class, TColumnRole::Class},
    {C::Cleared, TColumnRole::Cleared},
    {C::Reimburse, TColumnRole::Reimbursed},
    {C::InvestmentAction, TColumnRole::InvestmentAction},
    {C::SecurityName, TColumnRole::SecurityName},
    {C::Price, TColumnRole::Price},
    {C::Quantity, TColumnRole::Quantity},
    {C::Commission, TColumnRole::Commission},
    {C::Transferred, TColumnRole::AmountTransferred},
    {C::Currency, TColumnRole::Currency},
    {C::BankID, TColumnRole::BankID},
    {C::DebitCredit, TColumnRole::ColumnType},
    {C::Split1, TColumnRole::Split1},
    {C::Split2, TColumnRole::Split2},
    {C::Split3, TColumnRole::Split3},
    {C::Split4, TColumnRole::Split4},
    {C::ParentAccName, TColumnRole::ParentAccountName},
    {C::ParentAccNum, TColumnRole::ParentAccountID},
    {C::ParentClass, TColumnRole::ParentClass},
    {C::EntryNo, TColumnRole::Entry},
    {C::IsAdjustment, TColumnRole::Adjustment},
    {C::NameType, TColumnRole::NameType},
    {C::Billable, TColumnRole::Billable},
};

}  // namespace

UString TCSVConfig::*MappedField(const TColumnIndexes& Indexes, int Position) {
  if (Position < 0 || Position >= kNotInView) return nullptr;
  for (const TMappedField& m : kMappedFields)
    if (Indexes.Get(m.Column) == Position) return kColumnRoles[static_cast<size_t>(m.Role)].Field;
  return nullptr;
}

TMappingRow::TMappingRow(TControl* Parent, int Position, const UString& Caption)
    : TLayout(u"paMapping" + IntToStr(Position), Parent),
      cbMapping(u"cbMapping" + IntToStr(Position), this, {kDoNotUse}, 0),
      laMapping(u"laMapping" + IntToStr(Position), this, Caption) {
  Align = TAlign::Top;
  cbMapping.Align = TAlign::Client;
  cbMapping.DropDownCount = 20;
  cbMapping.Tag = Position;
  laMapping.Align = TAlign::Left;
  laMapping.TextAlign = TTextAlign::Trailing;
}

TColumnMapping::TColumnMapping(TControl& Parent, const TParsedTransactionView& View,
                               std::function<void(TComboBox&)> OnChange)
    : FParent(Parent), FView(View), FOnChange(std::move(OnChange)) {}

void TColumnMapping::Create(const TStringList& ColumnNames, const std::function<int(const UString&)>& Measure) {
  Rows.clear();
  int widest = 0;
  for (int i = 1; i < ColumnNames.Count(); ++i) widest = std::max(widest, Measure(ColumnNames[i]));
  for (int i = 1; i < ColumnNames.Count(); ++i) {
    auto row = std::make_unique<TMappingRow>(&FParent, i, ColumnNames[i]);
    row->laMapping.Width = widest + 20;
    row->Announce();
    Rows.push_back(std::move(row));
  }
}

int MappedItem(const TStringList& Header, const UString& Name) {
  // The source columns follow "Do not use" when it leads the list.
  const size_t first = Header.Count() > 0 && Header[0] == kDoNotUse ? 1 : 0;
  return FindColumnName(
      static_cast<size_t>(Header.Count()), [&](size_t i) -> UStringView { return Header[static_cast<int>(i)]; }, Name,
      first);
}

void TColumnMapping::Fill(const TStringList& Header, const TCSVConfig& Conf) {
  for (const auto& row : Rows) {
    TComboBox& combo = row->cbMapping;
    combo.OnChange = nullptr;
    combo.SetItems(Header.ToVector());
    combo.SetItemIndex(0);
    if (auto field = Field(combo); field && !(Conf.*field).empty()) combo.SetItemIndex(MappedItem(Header, Conf.*field));
    combo.OnChange = [this, &combo] {
      if (FOnChange) FOnChange(combo);
    };
  }
}

UString TCSVConfig::*TColumnMapping::Field(const TComboBox& Combo) const {
  return MappedField(FView.Indexes(), Combo.Tag);
}

}  // namespace kestrow
