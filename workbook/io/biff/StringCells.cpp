#include "workbook/io/biff/StringCells.h"

#include "workbook/model/ByteAccess.h"
#include "workbook/model/CellStore.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/RecordReading.h"

namespace kestrow {

namespace {

constexpr int64_t kTextOffset = 6;  // after row, column and XF

// Reads the text at offset 6; the cursor ends after the characters.
UString ReadCellText(TRecordCursor& cursor) {
  return UString(TExcelString::Create(2, cursor, false).Text());
}

}  // namespace

uint32_t TLabelSSTBody::StringIndex(TByteView data) {
  return static_cast<uint32_t>(BitOps::GetCardinal(data.data(), data.size(), 6));
}

TSSTEntry* TLabelSSTBody::Attach(TSST& sst, TByteView data) { return sst.AttachToSST(StringIndex(data)); }

// ---- TLabelRecord

UString TLabelRecord::Text() const {
  TRecordCursor cursor(&FRecord, kTextOffset);
  return ReadCellText(cursor);
}

void TLabelRecord::GetValue(const ICellList*, TFormulaArg*, TCellValue& value) const { value = TCellValue(Text()); }

double TLabelRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindString;
  errorCode = kNoErrorCode;
  return Text().empty() ? 0 : 1;
}

// ---- TRStringRecord

TRichString TRStringRecord::Value(const IFontSource* fonts) const {
  TRecordCursor cursor(&FRecord, kTextOffset);
  UString text = ReadCellText(cursor);
  const int64_t runCount = BitOpsXls::ReadWord(cursor);
  TBytes runs(static_cast<size_t>(std::min<int64_t>(runCount * 4, cursor.BytesLeft())));
  BitOpsXls::ReadMem(cursor, runs.data(), runCount * 4);
  if (runs.empty()) return TRichString(std::move(text));
  return TRichString(std::move(text), runs, fonts);
}

void TRStringRecord::GetValue(const ICellList* cellList, TFormulaArg*, TCellValue& value) const {
  value = TCellValue(Value(cellList != nullptr ? cellList->Get_FontSource() : nullptr));
}

double TRStringRecord::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  kind = kNumericKindString;
  errorCode = kNoErrorCode;
  TRecordCursor cursor(&FRecord, kTextOffset);
  return ReadCellText(cursor).empty() ? 0 : 1;
}

// ---- TBiffFontSource

TDzdFont TBiffFontSource::GetFont(int32_t fontIndex) const {
  const int32_t position = fontIndex < 4 ? fontIndex : fontIndex - 1;
  if (fontIndex == 4 || position < 0 || position >= FFonts.Count())
    return FFonts.Count() > 0 ? FFonts.Get(0) : TDzdFont::Create();
  return FFonts.Get(position);
}

}  // namespace kestrow
