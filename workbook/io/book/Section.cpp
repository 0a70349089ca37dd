#include "workbook/io/book/Section.h"

#include "workbook/core/Messages.h"
#include "workbook/core/Streams.h"

#include <cstring>
#include <new>

namespace kestrow {

TKeptRecord* TKeptRecord::Allocate(uint16_t id, TByteView body, TByteView continues) {
  if (body.size() > UINT16_MAX || continues.size() > UINT32_MAX) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  for (size_t at = 0; at < continues.size();) {
    if (continues.size() - at < 4) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    const size_t size = static_cast<size_t>(continues[at + 2] | (continues[at + 3] << 8));
    if (continues.size() - at - 4 < size) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    at += 4 + size;
  }
  static_assert(alignof(TKeptRecord) <= alignof(std::max_align_t));
  void* place = ::operator new(sizeof(TKeptRecord) + body.size() + continues.size());
  auto* record = new (place) TKeptRecord(id, static_cast<uint16_t>(body.size()), static_cast<uint32_t>(continues.size()));
  if (!body.empty()) std::memcpy(record->Bytes(), body.data(), body.size());
  if (!continues.empty()) std::memcpy(record->Bytes() + body.size(), continues.data(), continues.size());
  return record;
}

TRecordPtr<TKeptRecord> TKeptRecord::Make(uint16_t id, TByteView body, TByteView continues) {
  return TRecordPtr<TKeptRecord>(Allocate(id, body, continues));
}

TBaseRecord* TKeptRecord::DoCopyTo(TSheetInfo*) const { return Allocate(FId, Body(), ContinueBytes()); }
TBaseRecord* TKeptRecord::MemberwiseClone() const { return Allocate(FId, Body(), ContinueBytes()); }

int64_t TKeptRecord::TotalSizeNoHeaders() const {
  int64_t total = FBodySize;
  ForEachContinue([&total](uint16_t, TByteView body) { total += static_cast<int64_t>(body.size()); });
  return total;
}

void TKeptRecord::SaveToStream(TStream& stream) const {
  const uint8_t header[4] = {static_cast<uint8_t>(FId), static_cast<uint8_t>(FId >> 8), static_cast<uint8_t>(FBodySize),
                             static_cast<uint8_t>(FBodySize >> 8)};
  stream.Write(header, 4);
  if (FBodySize > 0) stream.Write(Bytes(), FBodySize);
  if (FContinueSize > 0) stream.Write(Bytes() + FBodySize, FContinueSize);
}

TBaseSection::TSectionReader::TSectionReader(TBinRecordLoader& loader)
    : FLoader(loader), FEnd(dynamic_cast<const IRecordStreamEnd*>(&loader)) {}

bool TBaseSection::TSectionReader::BeforeRecord() const {
  if (FEnd != nullptr && FEnd->Get_HeaderPastEnd()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // Fewer than 4 bytes after this header: nothing can follow it.
  const bool last = FLoader.Get_Eof();
  if (last && FLoader.Get_RecordHeader().Get_Id() != BiffId::Eof) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  return last;
}

void TBaseSection::TSectionReader::AfterLastRecord(bool ended) {
  if (!ended) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
}

}  // namespace kestrow
