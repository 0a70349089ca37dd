#include "workbook/io/biff/FormulaCells.h"

#include "workbook/core/Messages.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/RecordReading.h"
#include "workbook/model/SharedStrings.h"

namespace kestrow {

namespace {

uint16_t Word(TByteView data, int64_t pos) { return BitOps::GetWord(data.data(), data.size(), pos); }
uint8_t Byte(TByteView data, int64_t pos) { return BitOps::GetByte(data.data(), data.size(), pos); }

bool IsErrorCode(uint8_t code) {
  switch (code) {
    case 0: case 7: case 15: case 23: case 29: case 36: case 42: case 43: return true;
    default: return false;
  }
}

}  // namespace

// ---- TFormulaRecord

TFormulaRecord::TFormulaRecord(TByteView data) {
  FRow = Word(data, 0);
  FCol = Word(data, 2);
  FTokenCount = Word(data, 20);
  BitOps::CheckRange(data.size(), kTokenOffset, FTokenCount);
  FOptionFlags = Word(data, 14);
  FChain = static_cast<uint32_t>(BitOps::GetCardinal(data.data(), data.size(), 16));
  FTokens.assign(data.begin() + kTokenOffset, data.end());
  DecodeResult(data);
}

TFormulaRecord::TFormulaRecord(int32_t row, int32_t col, uint16_t optionFlags, TBytes tokens,
                               const TCellValue& result)
    : FTokens(std::move(tokens)), FRow(row), FCol(col), FOptionFlags(optionFlags), FFlags(kRecalculated) {
  if (FTokens.size() > 0xFFFF) XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
  FTokenCount = static_cast<uint16_t>(FTokens.size());
  SetFormulaResult(result);
}

TBaseRecord* TFormulaRecord::MemberwiseClone() const {
  auto* copy = new TFormulaRecord();
  copy->FResult = FResult;
  copy->FTokens = FTokens;
  copy->FRow = FRow;
  copy->FCol = FCol;
  copy->FChain = FChain;
  copy->FTokenCount = FTokenCount;
  copy->FOptionFlags = FOptionFlags;
  copy->FFlags = FFlags;
  copy->FPendingString = FPendingString;
  return copy;
}

void TFormulaRecord::DecodeResult(TByteView data) {
  // A number unless the last word of the eight result bytes is FFFF; then
  // the first byte tells the kind.
  if (Word(data, 12) != 0xFFFF) {
    FResult = TSingleFormulaValue(BitOps::GetDouble(data.data(), data.size(), 6));
    return;
  }
  FResult = TSingleFormulaValue();
  switch (Byte(data, 6)) {
    case 0:  // the STRING record that follows gives the text
      FResult = TSingleFormulaValue(UString());
      FPendingString = true;
      break;
    case 1: FResult = TSingleFormulaValue(Byte(data, 8) == 1); break;
    case 2:
      if (const uint8_t code = Byte(data, 8); IsErrorCode(code))
        FResult = TSingleFormulaValue(static_cast<TDzdFormulaErrorValue>(code));
      break;
    case 3: FResult = TSingleFormulaValue(UString()); break;
    default: break;
  }
}

void TFormulaRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const {
  value = TCellValue(TFormula(UString(), FResult, TFormulaSpan()));
}

double TFormulaRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  errorCode = kNoErrorCode;
  switch (FResult.ValueType) {
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime: kind = kNumericKindNumber; return FResult.Number;
    case TFormulaValueType::StringValue: kind = kNumericKindString; return FResult.Text.empty() ? 0 : 1;
    case TFormulaValueType::Boolean: kind = kNumericKindBoolean; return FResult.Number;
    case TFormulaValueType::Error:
      kind = kNumericKindError;
      errorCode = static_cast<int32_t>(FResult.Number);
      return 0;
    default: kind = kNumericKindEmpty; return 0;
  }
}

void TFormulaRecord::SetFormulaValue(UString text) {
  FResult = TSingleFormulaValue(std::move(text));
  FPendingString = false;
}

void TFormulaRecord::SetFormulaResult(const TSingleFormulaValue& value) {
  FPendingString = false;
  switch (value.ValueType) {
    case TFormulaValueType::Empty: FResult = TSingleFormulaValue(0.0); return;
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
    case TFormulaValueType::StringValue:
    case TFormulaValueType::Boolean:
    case TFormulaValueType::Error: FResult = value; return;
    default: FResult = TSingleFormulaValue(TDzdFormulaErrorValue::ErrNA); return;
  }
}

void TFormulaRecord::SetFormulaResult(const TCellValue& value) {
  switch (value.ValueType()) {
    case TCellValueType::Empty:
    case TCellValueType::Formula: SetFormulaResult(TSingleFormulaValue(0.0)); return;
    case TCellValueType::Number: SetFormulaResult(TSingleFormulaValue(value.Number())); return;
    case TCellValueType::DateTime: {
      TSingleFormulaValue v(value.Number());
      v.ValueType = TFormulaValueType::DateTime;
      SetFormulaResult(v);
      return;
    }
    case TCellValueType::StringValue: SetFormulaResult(TSingleFormulaValue(value.RichText().Value())); return;
    case TCellValueType::Boolean: SetFormulaResult(TSingleFormulaValue(value.Number() != 0)); return;
    case TCellValueType::Error: SetFormulaResult(TSingleFormulaValue(value.AsError())); return;
  }
  SetFormulaResult(TSingleFormulaValue(TDzdFormulaErrorValue::ErrNA));
}

bool TFormulaRecord::IsExp(int32_t& row, int32_t& col) const {
  row = col = 0;
  if (FTokenCount < 5 || FTokens[0] != 0x01) return false;
  row = FTokens[1] | (FTokens[2] << 8);
  col = FTokens[3] | (FTokens[4] << 8);
  return true;
}

// ---- TStringRecord

TStringRecord* TStringRecord::Create(UStringView text) {
  TBytes data;
  StrOps::AppendBiff8String(text, data);
  return new TStringRecord(kId, std::move(data));
}

UString TStringRecord::Value() const {
  if (Continue() == nullptr && Get_DataSize() == 2 && GetWord(0) == 0) return UString();
  TRecordCursor cursor(this, 0);
  return UString(TExcelString::Create(2, cursor, false).Text());
}

// ---- TLastFormula

TFormulaRecord* TLastFormula::Find() const {
  // The row may still be filling out of order: looked up as it is, not put
  // in order for each STRING or SHRFMLA record.
  const TCell* cell = FCells != nullptr ? FCells->CellAt(FRow, FCol) : nullptr;
  return cell != nullptr ? dynamic_cast<TFormulaRecord*>(cell->Get_AsFormula()) : nullptr;
}

void TLastFormula::TakeString(const TStringRecord& record) {
  if (FCells == nullptr) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // The text is read (and its errors raised) even when the formula is gone.
  UString text = record.Value();
  if (TFormulaRecord* formula = Find()) formula->SetFormulaValue(std::move(text));
}

void TLastFormula::TakeString(UString text) {
  if (FCells == nullptr) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  if (TFormulaRecord* formula = Find()) formula->SetFormulaValue(std::move(text));
}

// ---- TShrFmlaBody

TShrFmlaBody TShrFmlaBody::Read(TByteView data) {
  TShrFmlaBody b;
  b.FirstRow = Word(data, 0);
  b.LastRow = Word(data, 2);
  b.FirstCol = Byte(data, 4);
  b.LastCol = Byte(data, 5);
  b.UseCount = Byte(data, 7);
  const uint16_t count = Word(data, 8);
  BitOps::CheckRange(data.size(), 10, count);
  b.Tokens = data.subspan(10, count);
  b.ExtraData = data.subspan(10 + static_cast<size_t>(count));
  return b;
}

}  // namespace kestrow
