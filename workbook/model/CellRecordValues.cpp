// The values of cell records and cell entries, and the store's value
// look-up: the part of the records that needs the value types.
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/SharedStrings.h"

namespace kestrow {

// The base record gives an empty value; the cell list and formula argument are not used here.
void TCellRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const { value = TCellValue(); }

void TNumberRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const { value = TCellValue(FValue); }

void TRKRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const {
  // The stored RK word is decoded through the static TRKRecord::GetValue, so loaded and inline RK
  // cells give the same number.
  value = TCellValue(GetValue(FRK));
}

void TBoolErrRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const {
  // An error code goes through ErrCodeToDzdFormulaErrorValue, so codes outside its list come back
  // as ErrNA; for a boolean, any non-zero byte counts as true.
  if (FIsError) value = TCellValue(ErrCodeToDzdFormulaErrorValue(FValue));
  else value = TCellValue(FValue != 0);
}

void TxLabelRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const { value = TCellValue(FText); }

void TCellTextRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const {
  value = TCellValue(UString(FText));
}

void TSSTEntry::GetValue(const ICellList* cellList, TFormulaArg*, TCellValue& value) const {
  const TBytes& runs = Runs();
  // A rich string is built only when both the run size and the run bytes are non-empty; with no
  // cell list the font source passed on is null.
  if (FRunsSize > 0 && !runs.empty()) {
    const IFontSource* fonts = cellList != nullptr ? cellList->Get_FontSource() : nullptr;
    value = TCellValue(TRichString(UString(Text()), runs, fonts));
  } else {
    value = TCellValue(UString(Text()));
  }
}

void TCell::GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const {
  switch (FKind) {
    case kRK: value = TCellValue(TRKRecord::GetValue(FRK)); return;
    case kNumber: value = TCellValue(FNumber); return;
    case kBoolErr:
      // Bit 0x100 marks an error and the low byte holds the code or the boolean: 0x107 gives the
      // mapped error for code 7, while 0x001 gives true.
      if (FBoolErr & 0x100) value = TCellValue(TBoolErrRecord::ErrCodeToDzdFormulaErrorValue(FBoolErr & 0xFF));
      else value = TCellValue((FBoolErr & 0xFF) != 0);
      return;
    // Every other kind keeps its value in a separate record; a cell with no record reads as empty.
    default:
      if (FRecord == nullptr) value = TCellValue();
      else FRecord->GetValue(cellList, formulaArg, value);
  }
}

// With index below zero the column is looked up in the row; otherwise index must be below the
// row's count or InvalidCol is thrown. A row past the stored rows, or a column not found, gives
// null.
const TCell* TCellList::CellAt(int32_t row, int32_t col, int32_t index) const {
  if (row < 0 || row > TDzdConsts::Get_Max_Rows()) XlsMessages::ThrowException(XlsErr::InvalidRow, {row});
  if (index < 0) {
    if (col < 0 || col > TDzdConsts::Get_Max_Columns()) XlsMessages::ThrowException(XlsErr::InvalidCol, {col});
  } else if (RowAt(row).Count <= index) {
    XlsMessages::ThrowException(XlsErr::InvalidCol, {col});
  }
  if (row >= Get_Count()) return nullptr;
  Row& r = FRows[static_cast<size_t>(row)];
  // The row is settled before its cells are searched or indexed.
  Settle(r);
  if (index < 0 && !FindIn(r, col, index)) return nullptr;
  return &r.Cells[index];
}

void TCellList::GetValue(int32_t row, int32_t col, int32_t index, TCellValue& value, int32_t& xf,
                         TFormulaArg* formulaArg) const {
  const TCell* cell = CellAt(row, col, index);
  // The xf is -1 whenever no cell exists at the position.
  xf = -1;
  if (cell == nullptr) {
    value = TCellValue();
    return;
  }
  xf = cell->Get_XF();
  cell->GetValue(this, formulaArg, value);
}

bool TCellList::GetTextOrValue(int32_t row, int32_t index, UStringView& text, TCellValue& value, int32_t& xf) const {
  // The column is passed as -1, so a caller must give a non-negative index or CellAt throws
  // InvalidCol. Only one output is filled: text when the result is true, value when it is false.
  const TCell* cell = CellAt(row, -1, index);
  xf = -1;
  if (cell == nullptr) {
    value = TCellValue();
    return false;
  }
  xf = cell->Get_XF();
  if (cell->TextView(text)) return true;
  cell->GetValue(this, nullptr, value);
  return false;
}

void TCellList::SetRecordValue(TCell& existing, const TCell& cell) {
  if (TCellRecord* formula = existing.Get_AsFormula()) {
    // A cell of an array formula: the formula stays and takes the value as
    // its cached result.
    TCellValue v;
    // The incoming cell's record is read before it is freed, and its format is copied only when it
    // differs.
    cell.GetValue(this, nullptr, v);
    formula->SetCachedValue(v);
    if (existing.Get_XF() != cell.Get_XF()) existing.SetXF(cell.Get_XF());
    cell.FreeRec();
  } else {
    // The old record is freed before the assignment so it is not lost once existing is
    // overwritten.
    existing.FreeRec();
    existing = cell;
  }
}

}  // namespace kestrow
