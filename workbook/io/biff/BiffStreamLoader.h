// What the loaders of record streams whose headers carry an id and a body
// size share (BIFF2 to BIFF8): the record reader, the header of the next
// record read ahead, the made-up EOF that stands after the last record, and
// the copies of the current record that the record classes take.
//
// A loader says which records continue the record before them, and may
// look at each record before its id is taken (TakeRecord: the BIFF8 loader
// decrypts there). When the stream ends after a record, the next header is
// a made-up EOF: reading it gives EOF with an empty body, so that a section
// the stream cuts short is seen to end.
#pragma once

#include "workbook/core/Streams.h"
#include "workbook/io/biff/RecordDispatcher.h"
#include "workbook/io/biff/RecordStream.h"
#include "workbook/io/book/Section.h"

#include <cstdint>
#include <memory>

namespace kestrow {

class TBiff8XFMap;
class TMultipleValueRecordBase;
class TWorkbookGlobals;

// Makes the record dispatcher that stores a loader's records in globals.
TBinRecordLoader::TDispatcherFactory RecordDispatcherFactory(TWorkbookGlobals& globals);
// encryption, or password data with the default password only when null.
std::unique_ptr<TEncryptionData> EncryptionOrDefault(std::unique_ptr<TEncryptionData> encryption);

// A continuation chain handed to a record constructor that may not take it
// is freed here.
struct TChainGuard {
  TContinueRecord* Chain;
  ~TChainGuard() { TBaseRecord::ReleaseRec(Chain); }
};

class TBiffStreamLoader : public TBinRecordLoader {
 public:
  ~TBiffStreamLoader() override;

  // ---- the frame
  using TBinRecordLoader::LoadRecord;
  // Reads one record, fills the holder's row from its body (column and
  // format 0) and hands it to Dispatch.
  void LoadRecord(TRCX* rcx, bool inGlobals) override;
  // At the end of the stream raises XlsErr 0xD with the number of header
  // bytes missing.
  void ReadHeader() override;
  // The record as read, kept plain; the holder gets its row.
  TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;

  RecordDispatcher& Dispatcher() const { return *FDispatcher; }

 protected:
  // Reads stream from its current position; positions in BOUNDSHEET records
  // are positions of this stream. The stream is not owned and must outlive
  // the loader. The globals must have their XF map (InitBiff8X; none raises
  // XlsErr 0). encryption null: the default password only. continues: the
  // ids of the records that continue the record before them.
  TBiffStreamLoader(TStream& stream, TWorkbookGlobals& globals, std::unique_ptr<TEncryptionData> encryption,
                    TExcelFile* xls, TContinuePredicate continues);

  // Reads the record whose header is current (with its continuations when
  // joinContinues) and the header after it. Answers the id TakeRecord gives;
  // after the end of the stream the made-up EOF, with no body. A record the
  // stream cuts short raises XlsErr 0xD.
  uint16_t ReadRecord(bool joinContinues = true);
  // The record just read stands in the reader: answers its id.
  virtual uint16_t TakeRecord(TBiffRecordReader& reader) { return reader.Id(); }
  // Hands the record just read on; rcx is never null.
  virtual void Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) = 0;

  // id is the header now current (not yet read).
  void SetHeader(uint16_t id);
  bool HeaderRead() const { return FHeaderRead; }
  // The current header is the made-up EOF.
  bool PastEnd() const { return FPastEnd; }
  // The record just read is the made-up EOF.
  bool BodyMadeUp() const { return FBodyMadeUp; }

  TByteView Body() const;
  TBytes CopyBody() const;
  // The current record's continuations as a chain the caller owns.
  TContinueRecord* CopyChain() const;
  // The current record as a record of class R, made from id, body and
  // chain.
  template <class R>
  TRecordPtr<R> MakeChained(uint16_t id) const {
    TChainGuard guard{CopyChain()};
    return TRecordPtr<R>(new R(id, CopyBody(), guard.Chain));
  }
  TRecordPtr<TxBaseRecord> MakePlainRecord(uint16_t id) const { return MakeChained<TxBaseRecord>(id); }
  // The same, as the record the dispatcher's routines store.
  TRecordPtr<TBaseRecord> MakeStoredRecord(uint16_t id) const {
    return TRecordPtr<TBaseRecord>(MakePlainRecord(id).release());
  }

  // The current record under id, for keeping as read (views into the
  // reader, valid until the next record is read).
  TReadRecord KeptRecord(uint16_t id) const {
    return TReadRecord{id, Body(), FBodyMadeUp ? TByteView() : FReader.ContinueBytes()};
  }

  // The records whose layout is the same from BIFF2 on and that every
  // version hands on alike (NUMBER, RK, ROW, COLINFO, DEFCOLWIDTH, WSBOOL,
  // EOF): handed on, true; any other id: false, nothing read. A CONTINUE
  // that continues nothing raises XlsErr 4.
  bool DispatchSharedRecord(uint16_t id, TRCX* rcx, bool inSheet);
  // The same for the records BIFF5 and later share (MULRK, MULBLANK, ARRAY,
  // TABLE, WINDOW2), which BIFF2-4 lay out otherwise or do not have.
  bool DispatchBiff5SharedRecord(uint16_t id, TRCX* rcx, bool inSheet);
  // A MULRK or MULBLANK run, unless it reaches past FMaxCol: XlsErr 0x26.
  std::unique_ptr<TMultipleValueRecordBase> CheckedRun(std::unique_ptr<TMultipleValueRecordBase> run) const;
  // What the BIFF5 and BIFF8 loaders do last with a record: one the
  // dispatcher keeps among the workbook's options (isOption) is handed on
  // with its continuations; a BOF inside a sheet, a chart drawn on the
  // worksheet, has its substream passed over, so that its EOF does not end
  // the sheet. True when the record was one of these.
  bool DispatchOptionOrSubstream(uint16_t id, bool isOption, bool inSheet);
  // Column and mapped XF of a cell record (column word at 2, XF word at 4)
  // into the holder; a column past FMaxCol raises XlsErr 0x26.
  void LoadRCX(TRCX* rcx, TByteView body) const;
  // Passes over a substream nested in a sheet whose BOF was just read: up
  // to and including its own EOF. A stream that ends first raises XlsErr 4.
  void SkipSubstream();
  // Moves forward to a sheet's BOF at offset; the header read last (not yet
  // taken) may be passed over. After the end of the stream, or to an offset
  // before that header, raises XlsErr 4.
  void SeekToSheet(int64_t offset);

  TStream& FStream;
  TBiffRecordReader FReader;
  TWorkbookGlobals& FGlobals;
  TBiff8XFMap* FXFMap;
  RecordDispatcher* FDispatcher;  // owned by the frame
  // The last column a cell record may name, from 0; past it XlsErr 0x26.
  // The grid's by default; a format with a narrower grid sets its own.
  int32_t FMaxCol;

 private:
  TContinuePredicate FContinues;
  bool FHeaderRead = false;  // a header is current
  bool FPastEnd = false;     // the current header is the made-up EOF
  bool FBodyMadeUp = false;  // the record just read is the made-up EOF
};

}  // namespace kestrow
