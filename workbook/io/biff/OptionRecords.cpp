#include "workbook/io/biff/OptionRecords.h"

#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <cstring>

namespace kestrow {

bool TBoolRecord::Value(TByteView body) {
  return body.size() >= 2 && BitOps::GetWord(body.data(), body.size(), 0) == 1;
}

uint16_t TWordRecord::Value(TByteView body) {
  return body.size() >= 2 ? BitOps::GetWord(body.data(), body.size(), 0) : 0;
}

double TDoubleRecord::Value(TByteView body) {
  return body.size() >= 8 ? BitOps::GetDouble(body.data(), body.size(), 0) : 0.0;
}

uint16_t TFixedLayoutRecord::FieldWord(int64_t offset) const {
  const int64_t size = Get_DataSize();
  if (offset + 2 <= size) return GetWord(offset);
  return offset < size ? FData[static_cast<size_t>(offset)] : 0;
}

uint32_t TFixedLayoutRecord::FieldCardinal(int64_t offset) const {
  if (offset + 4 <= Get_DataSize()) return static_cast<uint32_t>(GetCardinal(offset));
  return static_cast<uint32_t>(FieldWord(offset)) | (static_cast<uint32_t>(FieldWord(offset + 2)) << 16);
}

void TFixedLayoutRecord::SetFieldWord(int64_t offset, uint16_t value) {
  if (Get_DataSize() < offset + 2) FData.resize(static_cast<size_t>(offset + 2), 0);
  SetWord(offset, value);
}

namespace {

TBytes DefaultWindow1Body() {
  return {0x00, 0x00, 0x00, 0x00, 0xF9, 0x51, 0x47, 0x31, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};
}

// A copy of a record's fields for MemberwiseClone.
template <class T>
T* CloneFixed(const TxBaseRecord& source) {
  return new T(source.Get_GetId(), source.Data());
}

}  // namespace

TWindow1Record::TWindow1Record() : TFixedLayoutRecord(Id, DefaultWindow1Body()) {}

TBaseRecord* TWindow1Record::MemberwiseClone() const {
  auto* copy = CloneFixed<TWindow1Record>(*this);
  copy->FFutureStorage = FFutureStorage;
  return copy;
}

void TWindow1Record::Set_ActiveSheet(uint16_t index) {
  SetFieldWord(10, index);
  SetFieldWord(12, 0);
  SetFieldWord(14, 1);
}

void TWindow1List::EnsureRequiredRecords() {
  if (FItems.empty()) FItems.emplace_back(new TWindow1Record());
}

int32_t TWindow1List::Get_ActiveSheet() const { return FItems.empty() ? 0 : FItems.front()->Get_ActiveSheet(); }

int32_t TWindow1List::ResolveActiveSheet(int32_t sheetCount) {
  EnsureRequiredRecords();
  if (sheetCount <= 0) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  TWindow1Record& first = *FItems.front();
  const int32_t active = first.Get_ActiveSheet();
  if (active < sheetCount) return active;
  first.Set_ActiveSheet(0);
  return 0;
}

TDefaultRowHeightRecord::TDefaultRowHeightRecord()
    : TFixedLayoutRecord(Id, TBytes{0, 0, static_cast<uint8_t>(DefaultHeight), 0}) {}

TBaseRecord* TDefaultRowHeightRecord::MemberwiseClone() const { return CloneFixed<TDefaultRowHeightRecord>(*this); }

TBaseRecord* TDimensionsRecord::MemberwiseClone() const { return CloneFixed<TDimensionsRecord>(*this); }

TBaseRecord* TCodePageRecord::MemberwiseClone() const { return CloneFixed<TCodePageRecord>(*this); }

bool LoadOptionRecord(int32_t id, TBytes& data, IWorkbookOptions& workbook, ISheetOptions* sheet,
                      bool singleSheetFile) {
  switch (id) {
    case TWindow1Record::Id: {
      TRecordPtr<TWindow1Record> record(new TWindow1Record(id, std::move(data)));
      if (sheet == nullptr || singleSheetFile) workbook.AddWindow1(std::move(record));
      return true;
    }
    case kDateModeRecordId: {
      // Only the value is kept.
      workbook.SetDates1904(TBoolRecord::Value(data));
      return true;
    }
    case TCodePageRecord::Id:
      workbook.SetCodePage(TRecordPtr<TCodePageRecord>(new TCodePageRecord(id, std::move(data))));
      return true;
    case TDefaultRowHeightRecord::Id: {
      TRecordPtr<TDefaultRowHeightRecord> record(new TDefaultRowHeightRecord(id, std::move(data)));
      if (sheet != nullptr) sheet->SetDefaultRowHeight(std::move(record));
      return true;
    }
    case TDimensionsRecord::Id: {
      TRecordPtr<TDimensionsRecord> record(new TDimensionsRecord(id, std::move(data)));
      if (sheet != nullptr) sheet->SetDimensions(std::move(record));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kestrow
