#include "workbook/io/biff/BiffStreamLoader.h"

#include "workbook/core/Messages.h"
#include "workbook/io/biff/MulCellRecords.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>

namespace kestrow {

namespace {

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

TBiff8XFMap* RequireXFMap(TWorkbookGlobals& globals) {
  TBiff8XFMap* map = globals.Get_Biff8XFMap();
  if (map == nullptr) XlsMessages::ThrowException(XlsErr::InternalError);
  return map;
}

}  // namespace

TBinRecordLoader::TDispatcherFactory RecordDispatcherFactory(TWorkbookGlobals& globals) {
  return [target = &globals](TBinRecordLoader& loader) -> std::unique_ptr<IRecordDispatcher> {
    return std::make_unique<RecordDispatcher>(*target, loader);
  };
}

std::unique_ptr<TEncryptionData> EncryptionOrDefault(std::unique_ptr<TEncryptionData> encryption) {
  return encryption ? std::move(encryption) : std::make_unique<TEncryptionData>(nullptr);
}

TBiffStreamLoader::TBiffStreamLoader(TStream& stream, TWorkbookGlobals& globals,
                                     std::unique_ptr<TEncryptionData> encryption, TExcelFile* xls,
                                     TContinuePredicate continues)
    : TBinRecordLoader(&globals.SST(), xls, EncryptionOrDefault(std::move(encryption)), RequireXFMap(globals),
                       RecordDispatcherFactory(globals)),
      FStream(stream),
      FReader(stream),
      FGlobals(globals),
      FXFMap(globals.Get_Biff8XFMap()),
      FDispatcher(static_cast<RecordDispatcher*>(Get_Dispatcher())),
      FMaxCol(TDzdConsts::Get_Max_Columns()),
      FContinues(continues) {}

TBiffStreamLoader::~TBiffStreamLoader() = default;

// ---- reading

void TBiffStreamLoader::SetHeader(uint16_t id) {
  // The reader takes the body size with the body; only the id is looked at
  // before that.
  FRecordHeader.Set(id, 0);
  FHeaderRead = true;
  FPastEnd = false;
}

void TBiffStreamLoader::ReadHeader() {
  uint16_t id = 0;
  if (!FReader.PeekId(id)) {
    const int64_t left = std::max<int64_t>(0, FStream.Size() - FReader.Position());
    XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {static_cast<int64_t>(4 - std::min<int64_t>(left, 4))});
  }
  SetHeader(id);
}

uint16_t TBiffStreamLoader::ReadRecord(bool joinContinues) {
  if (!FHeaderRead) ReadHeader();
  if (FPastEnd) {
    FBodyMadeUp = true;
    return BiffId::Eof;
  }
  FBodyMadeUp = false;
  if (!FReader.Next(joinContinues ? FContinues : nullptr))
    XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {static_cast<int64_t>(4 - FReader.TrailingBytes())});
  const uint16_t id = TakeRecord(FReader);

  uint16_t next = 0;
  if (FReader.PeekId(next)) {
    FRecordHeader.Set(next, 0);
  } else {
    // Every section ends with an EOF, also when the stream lacks its last one.
    FRecordHeader.Set(BiffId::Eof, 0);
    FPastEnd = true;
  }
  return id;
}

TByteView TBiffStreamLoader::Body() const { return FBodyMadeUp ? TByteView() : FReader.Body(); }

TBytes TBiffStreamLoader::CopyBody() const {
  const TByteView body = Body();
  return TBytes(body.begin(), body.end());
}

TContinueRecord* TBiffStreamLoader::CopyChain() const {
  return FBodyMadeUp ? nullptr : FReader.CopyContinues().release();
}

void TBiffStreamLoader::LoadRCX(TRCX* rcx, TByteView body) const {
  rcx->Col = BitOps::GetWord(body.data(), body.size(), 2);
  if (rcx->Col > FMaxCol) XlsMessages::ThrowException(XlsErr::InvalidCol, {rcx->Col});
  rcx->XF = FXFMap->GetCellXF2007(BitOps::GetWord(body.data(), body.size(), 4));
}

bool TBiffStreamLoader::DispatchSharedRecord(uint16_t id, TRCX* rcx, bool inSheet) {
  RecordDispatcher& d = *FDispatcher;
  const TByteView body = Body();
  switch (id) {
    case BiffId::Number:
      if (!d.AcceptsCells()) return true;
      LoadRCX(rcx, body);
      d.LoadNumberIntoSheet(*rcx, BitOps::GetDouble(body.data(), body.size(), 6));
      return true;
    case BiffId::RK:
      if (!d.AcceptsCells()) return true;
      LoadRCX(rcx, body);
      d.LoadRKIntoSheet(*rcx, static_cast<int32_t>(BitOps::GetCardinal(body.data(), body.size(), 6)));
      return true;
    case BiffId::Row:
      if (d.AcceptsCells()) {
        // Made in the sheet's record pool: a sheet of many rows is not an
        // allocation per row.
        BitOps::CheckRange(body.size(), 0, 16);
        TRowRecord* row = d.Cells()->NewRecord<TRowRecord>(0);
        row->LoadBody(body, FXFMap);
        d.LoadRowIntoSheet(*rcx, row);
      }
      return true;
    case BiffId::ColInfo:
      if (inSheet) d.LoadColInfoIntoSheet(body, FXFMap);
      return true;
    case BiffId::DefColWidth:
      if (inSheet) d.LoadDefColWidthIntoSheet(body);
      return true;
    case BiffId::WsBool:
      if (inSheet) d.LoadWsBoolIntoSheet(body);
      return true;
    case BiffId::Eof: {
      // Its continuations, if any, are passed over: nothing reads them.
      TContinueRecord* none = nullptr;
      d.LoadEOF(TRecordPtr<TBaseRecord>(new TEOFRecord(id, CopyBody(), none)));
      return true;
    }
    case BiffId::Continue:
      // A CONTINUE joins the record before it; one on its own continues nothing.
      FileInvalid();
    default:
      return false;
  }
}

std::unique_ptr<TMultipleValueRecordBase> TBiffStreamLoader::CheckedRun(std::unique_ptr<TMultipleValueRecordBase> run) const {
  // The whole run is refused before any of its cells is stored.
  const int32_t count = run->CellCount();
  if (count > 0 && run->FirstCol() + count - 1 > FMaxCol)
    XlsMessages::ThrowException(XlsErr::InvalidCol, {run->FirstCol() + count - 1});
  return run;
}

bool TBiffStreamLoader::DispatchBiff5SharedRecord(uint16_t id, TRCX* rcx, bool inSheet) {
  RecordDispatcher& d = *FDispatcher;
  const TByteView body = Body();
  switch (id) {
    case BiffId::MulRK:
      if (d.AcceptsCells()) d.LoadMulCellIntoSheet(*rcx, CheckedRun(std::make_unique<TMulRKRecord>(body, *FXFMap)));
      return true;
    case BiffId::MulBlank:
      if (d.AcceptsCells()) d.LoadMulCellIntoSheet(*rcx, CheckedRun(std::make_unique<TMulBlankRecord>(body, *FXFMap)));
      return true;
    case BiffId::Array:
    case BiffId::Array2:
    case BiffId::Table:
      if (d.AcceptsCells()) d.LoadFormulaPartIntoSheet(KeptRecord(id));
      return true;
    case BiffId::Window2:
      if (inSheet) d.LoadWindow2IntoSheet(TRecordPtr<TBaseRecord>(new TWindow2Record(id, body)));
      return true;
    default:
      return false;
  }
}

bool TBiffStreamLoader::DispatchOptionOrSubstream(uint16_t id, bool isOption, bool inSheet) {
  if (isOption) {
    // An option is read from its body alone; continuations after it are
    // passed over, not kept.
    TBytes data = CopyBody();
    FDispatcher->LoadOptionRecord(id, data);
    return true;
  }
  if (BiffId::IsBof(id) && inSheet) {
    SkipSubstream();
    return true;
  }
  return false;
}

void TBiffStreamLoader::SkipSubstream() {
  int32_t depth = 1;
  while (depth > 0) {
    if (FPastEnd) FileInvalid();
    const uint16_t id = ReadRecord();
    if (BiffId::IsBof(id)) ++depth;
    else if (id == BiffId::Eof) --depth;
  }
}

void TBiffStreamLoader::SeekToSheet(int64_t offset) {
  if (FPastEnd) FileInvalid();
  // The current header was only looked at: the reader still stands before it.
  FReader.SeekForward(offset);
  FHeaderRead = false;
  FPastEnd = false;
  FBodyMadeUp = false;
}

// ---- the frame's reading operations

void TBiffStreamLoader::LoadRecord(TRCX* rcx, bool inGlobals) {
  const uint16_t id = ReadRecord();
  TRCX local;
  TRCX* holder = rcx != nullptr ? rcx : &local;
  const TByteView body = Body();
  holder->Row = body.size() > 2 ? BitOps::GetWord(body.data(), body.size(), 0) : 0;
  holder->Col = 0;
  holder->XF = 0;
  Dispatch(id, holder, inGlobals);
  FDispatcher->SetLastId(id);
}

TRecordPtr<TBaseRecord> TBiffStreamLoader::LoadChartRecord(TRCX* rcx) {
  const uint16_t id = ReadRecord();
  const TByteView body = Body();
  if (rcx != nullptr) *rcx = TRCX{body.size() > 2 ? BitOps::GetWord(body.data(), body.size(), 0) : 0, 0, 0};
  return MakeStoredRecord(id);
}

}  // namespace kestrow
