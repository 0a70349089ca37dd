#include "workbook/model/Records.h"

#include "workbook/core/Messages.h"
#include "workbook/core/Streams.h"
#include "workbook/model/ByteAccess.h"

namespace kestrow {

void TBaseRecord::ReleaseRecVirt() {
  if (FInPool) this->~TBaseRecord();
  else delete this;
}

void TBaseRecord::SaveToStream(TStream&) const {}
void TBaseRecord::SaveToPxl(TStream&) const {}
int TBaseRecord::CompareTo(const TBaseRecord&) const { return 0; }

TBaseRecord* TBaseRecord::Clone(const TBaseRecord* record, TSheetInfo* info) {
  return record == nullptr ? nullptr : record->DoCopyTo(info);
}

void TBaseRecord::ReleaseRec(TBaseRecord* record) {
  if (record != nullptr) record->ReleaseRecVirt();
}

TxBaseRecord::TxBaseRecord(int32_t id, TBytes data, TContinueRecord*& chain)
    : FId(id), FData(std::move(data)), FContinue(chain) {
  chain = nullptr;
}

TxBaseRecord::TxBaseRecord(int32_t id, TBytes data) : FId(id), FData(std::move(data)) {}

TxBaseRecord::~TxBaseRecord() {
  // A hostile file can chain a hundred thousand CONTINUE records: unlink
  // each before freeing it so no destructor recurses.
  TContinueRecord* next = FContinue;
  FContinue = nullptr;
  while (next != nullptr) {
    TContinueRecord* after = next->FContinue;
    next->FContinue = nullptr;
    delete next;
    next = after;
  }
}

TContinueRecord* TxBaseRecord::ReleaseContinue() {
  TContinueRecord* chain = FContinue;
  FContinue = nullptr;
  return chain;
}

void TxBaseRecord::CopyChainFrom(const TxBaseRecord& source, TSheetInfo*) {
  TxBaseRecord* last = this;
  for (const TContinueRecord* c = source.FContinue; c != nullptr; c = c->FContinue) {
    last->FContinue = new TContinueRecord(c->FId, c->FData);
    last = last->FContinue;
  }
}

TBaseRecord* TxBaseRecord::MemberwiseClone() const { return new TxBaseRecord(FId, FData); }

TBaseRecord* TxBaseRecord::DoCopyTo(TSheetInfo* info) const {
  auto* copy = static_cast<TxBaseRecord*>(MemberwiseClone());
  copy->CopyChainFrom(*this, info);
  return copy;
}

int64_t TxBaseRecord::TotalSizeNoHeaders() const {
  int64_t total = Get_DataSize();
  for (const TContinueRecord* c = FContinue; c != nullptr; c = c->Next()) total += c->Get_DataSize();
  return total;
}

int64_t TxBaseRecord::TotalSize() const {
  int64_t total = Get_DataSize() + 4;
  for (const TContinueRecord* c = FContinue; c != nullptr; c = c->Next()) total += c->Get_DataSize() + 4;
  return total;
}

void TxBaseRecord::SaveDataToStream(TStream& stream, const TBytes& data) const {
  const uint8_t header[4] = {static_cast<uint8_t>(FId), static_cast<uint8_t>(FId >> 8),
                             static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
  stream.Write(header, 4);
  if (!data.empty()) stream.Write(data.data(), static_cast<int64_t>(data.size()));
}

void TxBaseRecord::SaveToStream(TStream& stream) const {
  SaveDataToStream(stream, FData);
  for (const TContinueRecord* c = FContinue; c != nullptr; c = c->Next()) c->SaveDataToStream(stream, c->FData);
}

uint16_t TxBaseRecord::GetWord(int64_t offset) const { return BitOps::GetWord(FData, offset); }
int16_t TxBaseRecord::GetInt16(int64_t offset) const { return static_cast<int16_t>(GetWord(offset)); }
void TxBaseRecord::SetWord(int64_t offset, uint16_t value) { BitOps::SetWord(FData, offset, value); }
int64_t TxBaseRecord::GetCardinal(int64_t offset) const { return BitOps::GetCardinal(FData, offset); }
void TxBaseRecord::SetCardinal(int64_t offset, int64_t value) { BitOps::SetCardinal(FData, offset, value); }

void TxBaseRecord::GetArray(int64_t offset, int64_t count, TBytes& bytes) const {
  BitOps::CheckRange(FData.size(), offset, count);
  bytes.assign(FData.begin() + offset, FData.begin() + offset + count);
}

TBaseRecord* TContinueRecord::MemberwiseClone() const { return new TContinueRecord(FId, FData); }

TBaseRecord* TContinueRecord::DoCopyTo(TSheetInfo* info) const {
  auto* copy = static_cast<TContinueRecord*>(MemberwiseClone());
  copy->CopyChainFrom(*this, info);
  return copy;
}

void TContinueRecord::AddContinue(TxBaseRecord& record, std::unique_ptr<TContinueRecord> next) {
  if (record.FContinue != nullptr) TDzdMessages::ThrowException(DzdErr::InternalError);
  record.FContinue = next.release();
}

}  // namespace kestrow
