/*
 * Keeps records that are held only for writing back, packing neighbouring ones into one buffer as
 * header, body and continuations stood in the stream. KeepRecord appends to the list's last entry
 * when that entry is a TKeptRecords, so a run shares one buffer. TKeptRecords::Add checks that
 * every continuation is whole before copying. TSectionReader is consulted before each record and
 * raises XlsErr 4 when a section is cut short.
 */
#include "workbook/io/book/Section.h"

#include "workbook/core/Messages.h"
#include "workbook/core/Streams.h"
#include "workbook/model/Records.h"

#include <cstring>
#include <typeinfo>

namespace kestrow {

TKeptRecords::TKeptRecords(const TReadRecord& record) { Add(record); }

void TKeptRecords::Add(const TReadRecord& record) {
  const TByteView continues = record.Continues;
  // Walks the continuations header by header; each needs 4 header bytes and then its stated size.
  // For example, 10 bytes holding a header of size 6 end exactly at 10, while a size of 7 throws.
  for (size_t at = 0; at < continues.size();) {
    if (continues.size() - at < 4) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    const size_t size = static_cast<size_t>(continues[at + 2] | (continues[at + 3] << 8));
    if (continues.size() - at - 4 < size) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    at += 4 + size;
  }
  const size_t added = 4 + record.Body.size() + continues.size();
  // Offsets are 32 bits: kept records never reach 4 GiB, the most a
  // workbook stream may hold.
  if (record.Body.size() > UINT16_MAX || FBytes.size() + added > UINT32_MAX)
    XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // The first record starts at 0 and is not listed; each later record stores where its header
  // begins.
  if (!FBytes.empty()) FStarts.push_back(static_cast<uint32_t>(FBytes.size()));
  const auto bodySize = static_cast<uint16_t>(record.Body.size());
  // The id and the size are written low byte first, as they stand in the stream.
  const uint8_t header[4] = {static_cast<uint8_t>(record.Id), static_cast<uint8_t>(record.Id >> 8),
                             static_cast<uint8_t>(bodySize), static_cast<uint8_t>(bodySize >> 8)};
  FBytes.insert(FBytes.end(), header, header + 4);
  FBytes.insert(FBytes.end(), record.Body.begin(), record.Body.end());
  FBytes.insert(FBytes.end(), continues.begin(), continues.end());
}

TBaseRecord* TKeptRecords::MemberwiseClone() const {
  auto* copy = new TKeptRecords();
  copy->FBytes = FBytes;
  copy->FStarts = FStarts;
  return copy;
}

TBaseRecord* TKeptRecords::DoCopyTo(TSheetInfo*) const { return MemberwiseClone(); }

int64_t TKeptRecords::TotalSizeNoHeaders() const {
  int64_t headers = 0;
  // Counts 4 bytes per record plus 4 per continuation. For example, one record with two
  // continuations in a 30-byte buffer gives 30 − 12 = 18.
  for (size_t i = 0; i < Count(); ++i) {
    headers += 4;
    ForEachContinue(i, [&headers](uint16_t, TByteView) { headers += 4; });
  }
  return TotalSize() - headers;
}

void TKeptRecords::SaveToStream(TStream& stream) const {
  if (!FBytes.empty()) stream.Write(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void KeepRecord(TRecordList& list, const TReadRecord& record) {
  // A body made here past 16 bits (a Pocket Excel NAME with its tokens)
  // has no record header to be kept under: it stays a record of its own.
  if (record.Body.size() > UINT16_MAX && record.Continues.empty()) {
    list.emplace_back(new TxBaseRecord(record.Id, TBytes(record.Body.begin(), record.Body.end())));
    return;
  }
  TBaseRecord* const last = list.empty() ? nullptr : list.back().get();
  // Only an exact TKeptRecords is appended to; any other record type starts a new entry.
  if (last != nullptr && typeid(*last) == typeid(TKeptRecords)) {
    static_cast<TKeptRecords&>(*last).Add(record);
    return;
  }
  list.emplace_back(new TKeptRecords(record));
}

TBaseSection::TSectionReader::TSectionReader(TBinRecordLoader& loader)
    : FLoader(loader), FEnd(dynamic_cast<const IRecordStreamEnd*>(&loader)) {}

bool TBaseSection::TSectionReader::BeforeRecord() const {
  // A made-up header means the stream ended inside the section.
  if (FEnd != nullptr && FEnd->Get_HeaderPastEnd()) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // Fewer than 4 bytes after this header: nothing can follow it.
  const bool last = FLoader.Get_Eof();
  // The stream's last record must be EOF, or the section can never close.
  if (last && FLoader.Get_RecordHeader().Get_Id() != BiffId::Eof) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  return last;
}

void TBaseSection::TSectionReader::AfterLastRecord(bool ended) {
  if (!ended) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
}

}  // namespace kestrow
