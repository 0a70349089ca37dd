#include "workbook/io/biff/BiffFrame.h"

#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

int32_t TRecordHeader::Get_Size() const {
  const int32_t size = RawSize();
  if (size > kMaxBiffRecordSize) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  return size;
}

void TRecordHeader::Set(uint16_t id, uint16_t size) {
  Data[0] = static_cast<uint8_t>(id);
  Data[1] = static_cast<uint8_t>(id >> 8);
  Data[2] = static_cast<uint8_t>(size);
  Data[3] = static_cast<uint8_t>(size >> 8);
}

// ---- BOF and EOF

void TBOFRecord::CheckVersion(TByteView data) {
  if (BitOps::GetWord(data.data(), data.size(), 0) != kBiff8Version)
    XlsMessages::ThrowException(XlsErr::OldExcelVersion);
}

TBOFRecord::TBOFRecord(int32_t id, TBytes data, TContinueRecord*& chain) : TxBaseRecord(id, std::move(data), chain) {
  CheckVersion(FData);
}

TBOFRecord::TBOFRecord(int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) { CheckVersion(FData); }

TBOFRecord::TBOFRecord(Made, int32_t id, TBytes data) : TxBaseRecord(id, std::move(data)) {}

TBaseRecord* TBOFRecord::MemberwiseClone() const { return new TBOFRecord(Made{}, FId, FData); }

const TBytes& TBOFRecord::Template() {
  static const TBytes bytes = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07,
                               0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
  return bytes;
}

namespace {
TRecordPtr<TBOFRecord> WithType(uint16_t type) {
  TBytes data = TBOFRecord::Template();
  BitOps::SetWord(data, 2, type);
  return TRecordPtr<TBOFRecord>(new TBOFRecord(BiffId::Bof, std::move(data)));
}
}  // namespace

TRecordPtr<TBOFRecord> TBOFRecord::CreateFromBiff5(TByteView biff5Data) {
  const uint16_t type = BitOps::GetWord(biff5Data.data(), biff5Data.size(), 2);
  if (type == 5) return CreateEmptyWorkbook(4, -1);
  return WithType(type);
}

TRecordPtr<TBOFRecord> TBOFRecord::CreateSheetFromBiff2_4() { return WithType(0x0010); }

TRecordPtr<TBOFRecord> TBOFRecord::CreateEmptyWorkbook(int32_t excelVersion, int32_t build) {
  TBytes data = Template();
  if (build > 0) BitOps::SetWord(data, 4, static_cast<uint16_t>(build));
  if (excelVersion == 5) {
    data[13] = 6;
  } else if (excelVersion >= 6) {
    if (build >= 14420) {
      data[13] = 8;
      data[10] = 2;
      data[9] &= 0x3F;
    } else {
      data[13] = 7;
      data[10] = 1;
      data[9] |= 0xC0;
    }
  }
  return TRecordPtr<TBOFRecord>(new TBOFRecord(BiffId::Bof, std::move(data)));
}

TRecordPtr<TBOFRecord> TBOFRecord::CreateEmptyWorksheet(int32_t kind) {
  switch (kind) {
    case 0:
    case 2: return WithType(0x0010);
    case 1: return WithType(0x0020);
    case 3: return WithType(0x0040);
    default: return WithType(0x0005);
  }
}

// ---- loaders

TBaseRecordLoader::TBaseRecordLoader(TSST* sst, TExcelFile* xls, std::unique_ptr<TEncryptionData> encryption,
                                     TXFMap* xfMap)
    : FSST(sst), FXls(xls), FEncryption(std::move(encryption)), FXFMap(xfMap) {}

TRecordPtr<TBaseRecord> TBaseRecordLoader::LoadCellForChartRecord(TRCX*) {
  XlsMessages::ThrowException(XlsErr::InternalError);
}

TBinRecordLoader::TBinRecordLoader(TSST* sst, TExcelFile* xls, std::unique_ptr<TEncryptionData> encryption,
                                   TXFMap* xfMap, const TDispatcherFactory& makeDispatcher)
    : TBaseRecordLoader(sst, xls, std::move(encryption), xfMap) {
  if (makeDispatcher) FDispatcher = makeDispatcher(*this);
}

void TBinRecordLoader::SetWorkbookLoader(TWorkbookLoader* loader) {
  if (FDispatcher) FDispatcher->SetWorkbookLoader(loader);
}

void TBinRecordLoader::PushCurrentSheet(TSheet* sheet) {
  if (FDispatcher) FDispatcher->PushCurrentSheet(sheet);
}

void TBinRecordLoader::PopCurrentSheet() {
  if (FDispatcher) FDispatcher->PopCurrentSheet();
}

void TBinRecordLoader::EndReadingConditionalFormats() {
  if (FDispatcher) FDispatcher->EndReadingConditionalFormats();
}

// ---- reading across records

namespace {
[[noreturn]] void ReadError() { XlsMessages::ThrowException(XlsErr::ErrorReadingRecord); }

// Moves record to its continuation, fetching the stream's next record when
// the chain has ended; pos is where reading goes on.
void NextContinuation(TxBaseRecord*& record, int64_t& pos, TBaseRecordLoader* loader) {
  pos = 0;
  if (TContinueRecord* next = record->Continue()) {
    record = next;
    return;
  }
  if (loader == nullptr) ReadError();
  TRecordPtr<TxBaseRecord> read = loader->LoadxBaseRecord();
  if (!read) ReadError();
  const int32_t id = read->Get_GetId();
  if (id != record->Get_GetId()) ReadError();
  auto copy = std::make_unique<TContinueRecord>(id, std::move(read->Data()));
  TContinueRecord* raw = copy.get();
  TContinueRecord::AddContinue(*record, std::move(copy));
  record = raw;
  if (id == BiffId::HeaderImageGroup) pos = 14;
}
}  // namespace

void BitOpsXls::ReadMem(TxBaseRecord*& record, int64_t& pos, uint8_t* dest, int64_t count, int64_t destOffset,
                        TBaseRecordLoader* loader) {
  if (count < 0 || destOffset < 0) ReadError();
  while (count > 0) {
    int64_t remaining = record->Get_DataSize() - pos;
    if (remaining < 0 || pos < 0) ReadError();
    if (remaining == 0) {
      NextContinuation(record, pos, loader);
      continue;
    }
    const int64_t take = std::min(count, remaining);
    if (dest != nullptr) std::memcpy(dest + destOffset, record->Data().data() + pos, static_cast<size_t>(take));
    pos += take;
    destOffset += take;
    count -= take;
  }
}

void BitOpsXls::ReadMem(TxBaseRecord*& record, int64_t& pos, TBytes& dest, int64_t count, int64_t destOffset,
                        TBaseRecordLoader* loader) {
  BitOps::CheckRange(dest.size(), destOffset, count);
  ReadMem(record, pos, dest.data(), count, destOffset, loader);
}

void BitOpsXls::ReadMem(TxBaseRecord*& record, int64_t& pos, TBytes& dest) {
  ReadMem(record, pos, dest.data(), static_cast<int64_t>(dest.size()), 0, nullptr);
}

int32_t Biff8Utils::ExpandBiff8Row(int32_t row) { return row == 65535 ? TDzdConsts::Get_Max_Rows() : row; }
int32_t Biff8Utils::ExpandBiff8Col(int32_t col) { return col == 255 ? TDzdConsts::Get_Max_Columns() : col; }

}  // namespace kestrow
