// The layout record: a fresh layout, the column roles it names, how it holds
// a long column name, and where its body starts.
#include "parsing/CSVParser.h"

#include "model/TextHelpers.h"

namespace kestrow {

void GetNewCSVConfig(const TParseContext& ctx, TCSVConfig& c) {
  TCSVConfig fresh;
  fresh.EntryField = c.EntryField;
  fresh.AdjustmentField = c.AdjustmentField;
  fresh.BillableField = c.BillableField;
  fresh.CHasHeader = true;
  fresh.StartLine = 1;
  fresh.CFieldSeparator = ctx.Settings().ListSeparator;
  fresh.CDateFormat = ctx.Dates.GetCurrentDateFormat();
  fresh.ReadyWithoutReview = false;
  c = std::move(fresh);
}

// The four settings are copied into locals before the reset because old may be c itself: the first
// overload overwrites c, so reading old afterwards would give the fresh values instead.
void GetNewCSVConfig(const TParseContext& ctx, const TCSVConfig& old, TCSVConfig& c) {
  const int32_t startLine = old.StartLine;
  const char16_t sep = old.CFieldSeparator;
  const bool hasHeader = old.CHasHeader;
  const UString dateFormat = old.CDateFormat;
  GetNewCSVConfig(ctx, c);
  c.StartLine = startLine;
  c.CFieldSeparator = sep;
  c.CHasHeader = hasHeader;
  c.CDateFormat = dateFormat;
}

bool CSVFieldByNameExists(UStringView name, const std::vector<UString>& header,
                          const std::vector<UString>& fields, UString& value) {
  // Cleared first, so a name that is not in the header leaves value empty.
  value.clear();
  // The first header entry that SameText matches wins when names repeat.
  for (size_t i = 0; i < header.size(); ++i) {
    if (SameText(header[i], name)) {
      // A row shorter than the header still answers true for a known name, with value left empty.
      if (i < fields.size()) value = Trim(fields[i]);
      return true;
    }
  }
  return false;
}

// An empty answer cannot tell a missing column from an empty field; use CSVFieldByNameExists where
// that matters.
UString CSVFieldByName(UStringView name, const std::vector<UString>& header,
                       const std::vector<UString>& fields) {
  UString value;
  CSVFieldByNameExists(name, header, fields, value);
  return value;
}

// Each entry pairs a role with its key name and the TCSVConfig member that holds its column.
// GetConfigStrings walks the entries in this order.
const TColumnRoleInfo kColumnRoles[kColumnRoleCount] = {
    {TColumnRole::Date, "DateField", &TCSVConfig::DateField},
    {TColumnRole::Memo, "MemoField", &TCSVConfig::MemoField},
    {TColumnRole::Check, "CheckField", &TCSVConfig::CheckField},
    {TColumnRole::Amount, "AmountField", &TCSVConfig::AmountField},
    {TColumnRole::AmountIn, "AmountInField", &TCSVConfig::AmountInField},
    {TColumnRole::AmountOut, "AmountOutField", &TCSVConfig::AmountOutField},
    {TColumnRole::Reference, "ReferenceField", &TCSVConfig::ReferenceField},
    {TColumnRole::Reference2, "Reference2Field", &TCSVConfig::Reference2Field},
    {TColumnRole::Account, "AccountField", &TCSVConfig::AccountField},
    {TColumnRole::AccountID, "AccountIDField", &TCSVConfig::AccountIDField},
    {TColumnRole::AccountType, "AccountTypeField", &TCSVConfig::AccountTypeField},
    {TColumnRole::Address, "AddressField", &TCSVConfig::AddressField},
    {TColumnRole::Category, "CategoryField", &TCSVConfig::CategoryField},
    {TColumnRole::Tag, "TagField", &TCSVConfig::TagField},
    {TColumnRole::Class, "ClassField", &TCSVConfig::ClassField},
    {TColumnRole::IIFType, "IIFTypeField", &TCSVConfig::IIFTypeField},
    {TColumnRole::Memo2, "Memo2Field", &TCSVConfig::Memo2Field},
    {TColumnRole::Cleared, "ClearedField", &TCSVConfig::ClearedField},
    {TColumnRole::Reimbursed, "ReimbursedField", &TCSVConfig::ReimbursedField},
    {TColumnRole::InvestmentAction, "InvestmentActionField", &TCSVConfig::InvestmentActionField},
    {TColumnRole::SecurityName, "SecurityNameField", &TCSVConfig::SecurityNameField},
    {TColumnRole::Price, "PriceField", &TCSVConfig::PriceField},
    {TColumnRole::Quantity, "QuantityField", &TCSVConfig::QuantityField},
    {TColumnRole::Commission, "CommissionField", &TCSVConfig::CommissionField},
    {TColumnRole::AmountTransferred, "AmountTransferredField", &TCSVConfig::AmountTransferredField},
    {TColumnRole::Currency, "CurrencyField", &TCSVConfig::CurrencyField},
    {TColumnRole::BankID, "BankIDField", &TCSVConfig::BankIDField},
    {TColumnRole::ColumnType, "ColumnTypeField", &TCSVConfig::ColumnTypeField},
    {TColumnRole::Split1, "Split1Field", &TCSVConfig::Split1Field},
    {TColumnRole::Split2, "Split2Field", &TCSVConfig::Split2Field},
    {TColumnRole::Split3, "Split3Field", &TCSVConfig::Split3Field},
    {TColumnRole::Split4, "Split4Field", &TCSVConfig::Split4Field},
    {TColumnRole::Split5, "Split5Field", &TCSVConfig::Split5Field},
    {TColumnRole::Split6, "Split6Field", &TCSVConfig::Split6Field},
    {TColumnRole::Split7, "Split7Field", &TCSVConfig::Split7Field},
    {TColumnRole::Split8, "Split8Field", &TCSVConfig::Split8Field},
    {TColumnRole::Balance, "BalanceField", &TCSVConfig::BalanceField},
    {TColumnRole::Name, "NameField", &TCSVConfig::NameField},
    {TColumnRole::NameType, "NameTypeField", &TCSVConfig::NameTypeField},
    {TColumnRole::Entry, "EntryField", &TCSVConfig::EntryField},
    {TColumnRole::Adjustment, "AdjustmentField", &TCSVConfig::AdjustmentField},
    {TColumnRole::Notes, "NotesField", &TCSVConfig::NotesField},
    {TColumnRole::Description, "DescriptionField", &TCSVConfig::DescriptionField},
    {TColumnRole::Billable, "BillableField", &TCSVConfig::BillableField},
    {TColumnRole::ParentAccountName, "ParentAccountNameField", &TCSVConfig::ParentAccountNameField},
    {TColumnRole::ParentAccountType, "ParentAccountTypeField", &TCSVConfig::ParentAccountTypeField},
    {TColumnRole::ParentAccountID, "ParentAccountIDField", &TCSVConfig::ParentAccountIDField},
    {TColumnRole::ParentClass, "ParentClassField", &TCSVConfig::ParentClassField},
    {TColumnRole::InvItem, "InvItemFIeld", &TCSVConfig::InvItemFIeld},
    {TColumnRole::Ticker, "TickerField", &TCSVConfig::TickerField},
};

UString HoldColumnName(UStringView name, size_t column) {
  // For example, a name of kHeldNameLength + 10 characters in column 3 becomes its first
  // kHeldNameLength characters, then kHeldNameMark, then "3". Names of kHeldNameLength or fewer
  // characters are kept whole.
  if (name.size() <= kHeldNameLength) return UString(name);
  UString held(name.substr(0, kHeldNameLength));
  held += kHeldNameMark;
  held += IntToStr(static_cast<int64_t>(column));
  return held;
}

bool IsHeldColumnName(UStringView text, size_t& column) {
  // The index of a column of a statement has at most five digits.
  constexpr size_t kMostDigits = 5;
  // Only the shape HoldColumnName makes passes: the mark at index kHeldNameLength, followed by one
  // to five characters. The prefix before the mark is not checked.
  if (text.size() <= kHeldNameLength + 1 || text.size() > kHeldNameLength + 1 + kMostDigits ||
      text[kHeldNameLength] != kHeldNameMark)
    return false;
  size_t at = 0;
  // Every character after the mark must be an ASCII digit. Five digits at most keep at below
  // 100000, so at * 10 cannot overflow. A suffix of "12" gives column 12.
  for (const char16_t c : text.substr(kHeldNameLength + 1)) {
    if (!IsAsciiDigit(c)) return false;
    at = at * 10 + static_cast<size_t>(c - u'0');
  }
  column = at;
  return true;
}

UStringView FullColumnName(const std::vector<UString>& names, const UString& name) {
  size_t held = 0;
  // A name that is not held is its own full name.
  if (!IsHeldColumnName(name, held)) return name;
  const int at = FindColumnName(names, name);
  // The view points into names or into name, so both must outlive it. When FindColumnName finds
  // nothing, the held text itself is answered.
  return at >= 0 ? UStringView(names[static_cast<size_t>(at)]) : UStringView(name);
}

void GetConfigStrings(const TCSVConfig& c, std::vector<UString>& list) {
  // Appends to list without clearing it, one entry per non-empty role column in table order. A
  // column named by two roles appears twice.
  for (const TColumnRoleInfo& role : kColumnRoles)
    if (!(c.*(role.Field)).empty()) list.push_back(c.*(role.Field));
}

int FirstBodyRow(const TCSVConfig& c) {
  const int hasHeader = c.CHasHeader ? 1 : 0;
  // StartLine 0 or 1 puts the body at row 0 without a header, or at row 1 with one.
  if (c.StartLine <= 1) return hasHeader;
  // Beyond that, for example, StartLine 3 gives row 3 with a header and row 2 without.
  return c.StartLine + hasHeader - 1;
}

}  // namespace kestrow
