// A record loader for the workbook driver tests: it reads a BIFF8 record
// stream from bytes the way the real loader does (the next header is read
// with each record; after the last record the header is a made-up EOF) and
// stores the few records the tests use straight into the workbook, standing
// in for the record dispatcher. It logs the calls the driver makes.
#pragma once

#include "workbook/core/Messages.h"
#include "workbook/io/biff/FormatRecords.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/model/ByteAccess.h"

#include <string>
#include <vector>

namespace kestrow::test {

class ScriptedLoader : public TBinRecordLoader, public IRecordStreamEnd {
 public:
  // Makes the workbook's XF map first; markEnd false stands for a loader
  // that does not tell a made-up EOF header from a real one.
  ScriptedLoader(TWorkbook& book, TBytes stream, bool markEnd = true)
      : TBinRecordLoader(&book.Globals().SST(), nullptr, std::make_unique<TEncryptionData>(nullptr),
                         Map(book), {}),
        FBook(book),
        FData(std::move(stream)),
        FMarkEnd(markEnd) {}

  std::vector<std::string> Log;

  // ---- reading
  int32_t Get_GridSize() const override { return 1; }
  bool Get_Eof() override { return FData.size() - FPos < 4; }
  bool Get_HeaderPastEnd() const override { return FMarkEnd && FPastEnd; }

  void ReadHeader() override {
    if (FData.size() - FPos < 4) XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {4});
    for (int i = 0; i < 4; ++i) FRecordHeader.Data[i] = FData[FPos + i];
    FPos += 4;
    FPastEnd = false;
  }

  TRecordPtr<TBOFRecord> LoadBOFRecord() override {
    const uint16_t id = FRecordHeader.Get_Id();
    TBytes body = ReadRecord();
    if (id != BiffId::Bof) {
      Log.push_back("skip " + std::to_string(id));
      return nullptr;
    }
    TRecordPtr<TBOFRecord> bof(new TBOFRecord(id, std::move(body)));
    Log.push_back("bof " + std::to_string(bof->Get_BOFType()));
    return bof;
  }

  void MoveToSheet(int32_t index, TWorkbookGlobals* globals) override {
    Log.push_back("move " + std::to_string(index));
    const int64_t offset = globals->BoundSheets().Records().Get_Item(index).GetOffset();
    // The header at the current position has been read, not taken.
    const int64_t headerStart = FPastEnd ? static_cast<int64_t>(FPos) : static_cast<int64_t>(FPos) - 4;
    if (offset < headerStart || offset > static_cast<int64_t>(FData.size()))
      XlsMessages::ThrowException(XlsErr::ExcelInvalid);
    FPos = static_cast<size_t>(offset);
  }

  void LoadRecord(TRCX* rcx, bool inGlobals) override {
    const uint16_t id = FRecordHeader.Get_Id();
    TBytes body = ReadRecord();
    if (rcx != nullptr) *rcx = TRCX{body.size() > 2 ? BitOps::GetWord(body, 0) : 0, 0, 0};
    if (inGlobals) ToGlobals(id, body);
    else ToSheet(id, body, rcx);
  }

  void LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) override {
    const uint16_t id = FRecordHeader.Get_Id();
    TBytes body = ReadRecord();
    if (id == BiffId::Eof) --level;
    if (id == BiffId::Bof) ++level;
    records.emplace_back(new TxBaseRecord(id, std::move(body)));
  }

  void SkipRecord() override { ReadRecord(); }
  TRecordPtr<TBaseRecord> LoadChartRecord(TRCX*) override { return TRecordPtr<TBaseRecord>(LoadxBaseRecord().release()); }
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override {
    const uint16_t id = FRecordHeader.Get_Id();
    return TRecordPtr<TxBaseRecord>(new TxBaseRecord(id, ReadRecord()));
  }
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override { return nullptr; }

  // ---- what the dispatcher would be told
  void SetWorkbookLoader(TWorkbookLoader* loader) override {
    FWorkbookLoader = loader;
    Log.push_back(loader != nullptr ? "globals" : "globals done");
  }
  void PushCurrentSheet(TSheet* sheet) override {
    FStack.push_back(FSheet);
    FSheet = sheet;
    Log.push_back("push " + std::to_string(SheetIndex));
  }
  void PopCurrentSheet() override {
    FSheet = FStack.back();
    FStack.pop_back();
    Log.push_back("pop");
  }

 private:
  static TXFMap* Map(TWorkbook& book) {
    book.Globals().InitBiff8X();
    return book.Globals().Get_Biff8XFMap();
  }

  // The body of the current record; the next header follows, or the
  // made-up EOF header at the end of the stream.
  TBytes ReadRecord() {
    if (FPastEnd) return {};
    const size_t size = static_cast<size_t>(FRecordHeader.Get_Size());
    if (size > FData.size() - FPos)
      XlsMessages::ThrowException(XlsErr::EndOfStreamReached, {static_cast<int64_t>(size - (FData.size() - FPos))});
    TBytes body(FData.begin() + static_cast<std::ptrdiff_t>(FPos),
                FData.begin() + static_cast<std::ptrdiff_t>(FPos + size));
    FPos += size;
    if (Get_Eof()) {
      FRecordHeader.Set(BiffId::Eof, 0);
      FPastEnd = true;
    } else {
      ReadHeader();
    }
    return body;
  }

  void ToGlobals(uint16_t id, TBytes& body) {
    TWorkbookGlobals& globals = FBook.Globals();
    if (LoadOptionRecord(id, body, globals, nullptr, false)) return;
    TContinueRecord* chain = nullptr;
    switch (id) {
      case BiffId::Eof: globals.SetEOF(TRecordPtr<TBaseRecord>(new TEOFRecord())); return;
      case BiffId::BoundSheet:
        globals.AddBoundSheetFromFile(TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(id, body, chain)));
        return;
      case 0x00FC: globals.SST().Load(TxBaseRecord(id, body)); return;
      case TFormatRecord::kId: globals.Formats().SetBucket(TFormatRecordReader::FromBiff8(body)); return;
      case TXFRecord::kId: {
        TBiff8XFMap* map = globals.Get_Biff8XFMap();
        map->Add(TXFRecord::FromBiff8(body, globals.Borders(), globals.Patterns(), map));
        ++XFCount;
        return;
      }
      case 0x087C:  // XFCRC
        FWorkbookLoader->SetStatedXFs(BitOps::GetWord(body, 14), static_cast<uint32_t>(BitOps::GetCardinal(body, 16)));
        return;
      case 0x087D: FWorkbookLoader->AddXFExt(body); return;  // XFEXT
      default: globals.OtherRecords().emplace_back(new TxBaseRecord(id, body));
    }
  }

  void ToSheet(uint16_t id, TBytes& body, TRCX* rcx) {
    if (LoadOptionRecord(id, body, FBook.Globals(), FSheet, false)) return;
    TCellList& cells = FSheet->Cells();
    auto cellPosition = [&] {
      rcx->Col = BitOps::GetWord(body, 2);
      rcx->XF = FBook.Globals().Get_Biff8XFMap()->GetCellXF2007(BitOps::GetWord(body, 4));
    };
    switch (id) {
      case BiffId::Eof: FSheet->SetEOF(TRecordPtr<TBaseRecord>(new TEOFRecord())); return;
      case 0x0203:  // NUMBER
        cellPosition();
        cells.AddRecord(TCell::Create(rcx->Col, rcx->XF, TNumberRecord::Create(body)), rcx->Row);
        return;
      case 0x00FD:  // LABELSST
        cellPosition();
        cells.AddRecord(TCell::Create(rcx->Col, rcx->XF, Get_SST()->AttachToSST(BitOps::GetCardinal(body, 6))),
                        rcx->Row);
        return;
      case 0x0208:  // ROW
        cells.AddRowRecord(rcx->Row, TRowRecord::Create(body, Get_XFMap()));
        return;
      case TWindow2Record::Id: FSheet->Window().SetWindow2(TRecordPtr<TWindow2Record>(new TWindow2Record(id, body))); return;
      case 0x001C:  // NOTE
        FSheet->Notes().AddRecord(rcx->Row, BitOps::GetWord(body, 2), TRecordPtr<TBaseRecord>(new TxBaseRecord(id, body)), 0);
        return;
      default: FSheet->OtherRecords().emplace_back(new TxBaseRecord(id, body));
    }
  }

  TWorkbook& FBook;
  TBytes FData;
  size_t FPos = 0;
  bool FPastEnd = false;
  bool FMarkEnd;
  TSheet* FSheet = nullptr;
  std::vector<TSheet*> FStack;
  TWorkbookLoader* FWorkbookLoader = nullptr;
};

}  // namespace kestrow::test
