#include "workbook/io/biff/MulCellRecords.h"

#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/XFMap.h"

namespace kestrow {

int32_t TMultipleValueRecordBase::CellCount() const {
  // Entries must end before the last-column word's final byte: a body of
  // 4 + n * size + 1 bytes or more holds n cells.
  const int64_t size = static_cast<int64_t>(FBody.size());
  return size <= 4 ? 0 : static_cast<int32_t>((size - 5) / FItemSize);
}

bool TMultipleValueRecordBase::Eof() const { return FIndex >= CellCount(); }

int32_t TMultipleValueRecordBase::Row() const {
  return FBody.size() >= 2 ? BitOps::GetWord(FBody.data(), FBody.size(), 0) : 0;
}

int32_t TMultipleValueRecordBase::FirstCol() const {
  return FBody.size() >= 4 ? BitOps::GetWord(FBody.data(), FBody.size(), 2) : 0;
}

int64_t TMultipleValueRecordBase::EntryOffset() const {
  if (Eof()) XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
  return 4 + static_cast<int64_t>(FIndex) * FItemSize;
}

TCell TMulRKRecord::ExtractOneRecord() {
  const int64_t at = EntryOffset();
  const uint16_t fileXF = BitOps::GetWord(FBody.data(), FBody.size(), at);
  const int32_t rk = BitOps::GetInt32(FBody.data(), FBody.size(), at + 2);
  const int32_t col = FirstCol() + FIndex;
  // The entry holds the RK value itself, as a one-cell RK record would end.
  const TCell cell = TCell::CreateRK(col, FXFMap->GetCellXF2007(fileXF), rk);
  ++FIndex;
  return cell;
}

std::unique_ptr<TMultipleValueRecordBase> TMulRKRecord::Clone() const {
  auto copy = std::make_unique<TMulRKRecord>(FBody, *FXFMap);
  copy->FIndex = FIndex;
  return copy;
}

TCell TMulBlankRecord::ExtractOneRecord() {
  const int64_t at = EntryOffset();
  const uint16_t fileXF = BitOps::GetWord(FBody.data(), FBody.size(), at);
  const TCell cell = TCell::CreateBlank(FirstCol() + FIndex, FXFMap->GetCellXF2007(fileXF));
  ++FIndex;
  return cell;
}

std::unique_ptr<TMultipleValueRecordBase> TMulBlankRecord::Clone() const {
  auto copy = std::make_unique<TMulBlankRecord>(FBody, *FXFMap);
  copy->FIndex = FIndex;
  return copy;
}

}  // namespace kestrow
