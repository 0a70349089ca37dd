// The display names of the transaction columns, the record of where each
// stands in a view, and each column's look in the review grid.
//
// Code finds a column by comparing a view position with the column's index,
// never by its name; 255 means the column is not in the current view.
#pragma once

#include <array>
#include <cstdint>

#include "platform/UString.h"

namespace kestrow {

// The view columns, in the order of their names.
enum class ParsedColumn : uint8_t {
  RowNum, AccountType, AccountName, AccountNum, ParentAccName, ParentAccNum, Date, SettleDate, TradeDate,
  SellType, BuyType, Initiated, Payee, NameType, Memo, Description, OriginalDescription, EntryNo,
  IsAdjustment, Billable, In, Out, Debit, Credit, Amount, Withdrawal, Deposit, Notes, Balance, Currency,
  CheckNum, UniqueTransID, Reference, DebitCredit, BankID, BranchID, FileName, Cleared, Address, Address2,
  Category, Tags, Class, ParentClass, TransType, Reimburse, InvestmentAction, SecurityName, Price,
  Quantity, Commission, Transferred, FIOrg, FIId, IntuBID, InvItem, Ticker, SecurityID, Rate,
  Split1, Split2, Split3, Split4, Split5, Split6, Split7, Split8,
  SplitCategory1, SplitCategory2, SplitCategory3, SplitCategory4, SplitCategory5, SplitCategory6,
  SplitCategory7, SplitCategory8,
};

constexpr int kParsedColumnCount = 75;
constexpr uint8_t kNotInView = 255;

const UString& ColumnName(ParsedColumn column);
// The names of fields that no view shows (kept with the view names).
const std::array<UString, 33>& FurtherColumnNames();

// "Split n" and "Split Category n" for n from 1 to 8.
ParsedColumn SplitColumn(int n);
ParsedColumn SplitCategoryColumn(int n);

// Twelve view columns have no index: they always read 255.
bool HasColumnIndex(ParsedColumn column);

// The position of each view column in one view, or 255 for a column the view
// does not list. The view fills it when it builds its column list; whoever
// holds the view owns its indexes, so two views never see each other's.
class TColumnIndexes {
 public:
  TColumnIndexes() { Reset(); }
  uint8_t Get(ParsedColumn column) const { return FIndexes[static_cast<size_t>(column)]; }
  // Setting the index of a column without one does nothing.
  void Set(ParsedColumn column, uint8_t position) {
    if (HasColumnIndex(column)) FIndexes[static_cast<size_t>(column)] = position;
  }
  // Every index back to 255.
  void Reset() { FIndexes.fill(kNotInView); }

 private:
  std::array<uint8_t, kParsedColumnCount> FIndexes;
};

struct TParsedColumnAttributes {
  uint8_t RightAligned = 0;  // 1 = right-aligned
  int32_t Width = 0;         // in the grid's width units
};

TParsedColumnAttributes ParsedColumnAttributes(int32_t Width, uint8_t RightAligned);

// Fills attributes for the columns that have a look of their own (names
// compared exactly); for any other name the record stays as passed in, so a
// caller can carry the previous column's look over.
void GetParsedColumnAttributes(UStringView name, TParsedColumnAttributes& attributes);

}  // namespace kestrow
