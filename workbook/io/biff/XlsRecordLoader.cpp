/*
 * Reads BIFF8 records one at a time and decrypts each with the loader's encryption object, then
 * routes each by id to the record dispatcher. The handlers shared with older formats get the first
 * chance, then the BIFF8 cell, globals and in-place sheet records, then option and substream
 * handling. Anything still left is kept as a plain record unless its id is dropped. Cell records
 * fill the position holder through LoadRCX before their cell object is built, and they are ignored
 * outside a section that accepts cells. The frame's other read operations each read one record and
 * return it as an object, or as null.
 */
#include "workbook/io/biff/XlsRecordLoader.h"

#include "workbook/core/Messages.h"
#include "workbook/io/biff/MulCellRecords.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/io/crypto/FilePass.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>

namespace kestrow {

namespace {

// Record ids of BIFF8 that the loader acts on: the shared ones and those
// only BIFF8 has.
namespace Id {
using namespace BiffId;
constexpr uint16_t Sst = 0x00FC;
constexpr uint16_t LabelSst = 0x00FD;
constexpr uint16_t TabId = 0x013D;
constexpr uint16_t Txo = 0x01B6;
}  // namespace Id

// Ids that carry nothing anything reads again (indexes of the stream,
// cached values of external references and the like): read and dropped.
bool IsDroppedId(uint16_t id) {
  // These ids answer true and every other id answers false, so an unlisted id falls through to
  // LoadBaseRecord and is kept.
  switch (id) {
    case 0x0059: case 0x005A: case 0x00D7: case 0x00ED: case 0x00EF: case 0x00FF:
    case 0x0161: case 0x01C2: case 0x020B: case 0x1060: case 0x1068:
      return true;
    default:
      return false;
  }
}

// These are the ids that Dispatch reports to DispatchOptionOrSubstream as option records: window,
// date mode, code page, default row height and dimensions.
bool IsOptionId(uint16_t id) {
  return id == TWindow1Record::Id || id == kDateModeRecordId || id == TCodePageRecord::Id ||
         id == TDefaultRowHeightRecord::Id || id == TDimensionsRecord::Id;
}

}  // namespace

TXlsRecordLoader::TXlsRecordLoader(TStream& stream, TWorkbookGlobals& globals,
                                   std::unique_ptr<TEncryptionData> encryption, TExcelFile* xls, int32_t loadOption)
    : TBiffStreamLoader(stream, globals, std::move(encryption), xls, BiffId::IsBiff8ContinueId) {
  // The option is set here, so it is in place before the first record is dispatched.
  globals.Set_LoadOption(loadOption);
  // A BIFF8 sheet has 256 columns; a cell record past them is malformed,
  // not a cell of a wider grid.
  FMaxCol = 255;
}

TXlsRecordLoader::~TXlsRecordLoader() = default;

// ---- reading

bool TXlsRecordLoader::Get_Eof() {
  // Once the read-ahead header is the made-up one, the stream has ended whatever the size
  // arithmetic says.
  if (PastEnd()) return true;
  // The header's 4 bytes are subtracted once it has been read. For example, with a size of 100 and
  // a position of 92 this leaves 4 and is not the end; at 93 it leaves 3 and is the end.
  const int64_t after = FStream.Size() - FReader.Position() - (HeaderRead() ? 4 : 0);
  return after < 4;
}

uint16_t TXlsRecordLoader::TakeRecord(TBiffRecordReader& reader) {
  // Each record is decrypted before its id is read back. Get_Encryption() is dereferenced, so it
  // has to return an object for every record.
  DecryptCurrentRecord(*Get_Encryption(), reader);
  return reader.Id();
}

void TXlsRecordLoader::MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) {
  // Seeks to the stream position that this sheet's BOUNDSHEET record stores.
  SeekToSheet(globals->BoundSheets().Records().Get_Item(sheetIndex).GetOffset());
}

// ---- the frame's reading operations

void TXlsRecordLoader::Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) {
  RecordDispatcher& d = *FDispatcher;
  // A sheet-only record needs both conditions: it is not in the globals and a sheet is being
  // filled. Otherwise the cases below break to the generic path.
  const bool inSheet = !inGlobals && d.CurrentSheet() != nullptr;
  const TByteView body = Body();

  // A true result means the record was consumed, so the switch only sees ids that the shared
  // handlers left.
  if (DispatchSharedRecord(id, rcx, inSheet) || DispatchBiff5SharedRecord(id, rcx, inSheet)) return;

  switch (id) {
    // ---- cells
    case Id::BoolErr:
    case Id::Blank:
    case Id::LabelSst: {
      // A cell record outside a section that accepts cells is consumed and dropped, not kept.
      if (!d.AcceptsCells()) return;
      // The holder is filled from the body before the cell object is made, so the dispatcher gets
      // the position along with the record.
      LoadRCX(rcx, body);
      TCellRecord* record = nullptr;
      switch (id) {
        case Id::BoolErr: record = TBoolErrRecord::Create(body); break;
        // BLANK carries only its position, so one shared instance serves every blank cell.
        case Id::Blank: record = TBlankRecord::Instance(); break;
        // LABELSST is attached to the string table read earlier, which is dereferenced here.
        default: record = TLabelSSTBody::Attach(*Get_SST(), body); break;
      }
      d.LoadCellIntoSheet(*rcx, record);
      return;
    }
    case Id::Formula:
    case Id::Formula4: {
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      // The formula record is created inside the current sheet's own cell store.
      d.LoadFormulaIntoSheet(*rcx, d.CurrentSheet()->Cells().NewRecord<TFormulaRecord>(body));
      return;
    }
    case Id::Label:
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      // LABEL and RSTRING take a copy of the body, so the record owns its bytes rather than
      // viewing the reader's buffer.
      d.LoadLabelIntoSheet(*rcx, TLabelRecord(CopyBody()));
      return;
    case Id::RString:
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      d.LoadRStringIntoSheet(*rcx, TRStringRecord(CopyBody()));
      return;
    case Id::String: {
      if (!d.AcceptsCells()) return;
      // STRING also keeps its CONTINUE chain; the guard holds the chain while the record is built
      // from it.
      TChainGuard guard{CopyChain()};
      d.LoadStringIntoSheet(TStringRecord(id, CopyBody(), guard.Chain));
      return;
    }
    case Id::ShrFmla:
      if (!d.AcceptsCells()) return;
      d.LoadShrFmlaIntoSheet(KeptRecord(id));
      return;
    case Id::Note:
      if (!inSheet) return;
      // Only the column is set, from the word at byte 2; the rest of rcx stays as the caller left
      // it.
      rcx->Col = BitOps::GetWord(body.data(), body.size(), 2);
      d.LoadNoteIntoSheet(*rcx, TRecordPtr<TBaseRecord>(new TKeptRecords(KeptRecord(id))));
      return;

    // ---- workbook globals
    case BiffId::FilePass:
      // Decryption set up here applies to the records that come after this one.
      LoadFilePass(*Get_Encryption(), body);
      return;
    case BiffId::BoundSheet:
      d.LoadBoundSheetIntoWorkbook(MakeChained<TBoundSheetRecord>(id));
      return;
    case Id::Sst: {
      // Read where the reader holds the chain: a table of megabytes is
      // never copied first.
      std::vector<TByteView> bodies{body};
      // The bodies are the first body followed by each CONTINUE body in order. For example, an SST
      // with two CONTINUE records reaches the dispatcher as three views.
      for (int32_t i = 0; i < FReader.ContinueCount(); ++i) bodies.push_back(FReader.ContinueBody(i));
      d.LoadSSTIntoWorkbook(bodies);
      return;
    }
    case Id::TabId: d.LoadTabIdIntoWorkbook(body); return;
    case Id::Format: d.LoadFormatIntoWorkbook(body); return;
    case Id::Font: d.LoadFontIntoWorkbook(body); return;
    case Id::XF: d.LoadXFIntoWorkbook(body); return;
    case Id::Style: d.LoadStyleIntoWorkbook(body); return;
    case Id::XFCRC: d.LoadXFCRCIntoWorkbook(body); return;
    case Id::XFExt: d.LoadXFExtIntoWorkbook(body); return;

    // ---- sheet records that must stand in their place
    case Id::CondFmt:
    case Id::CondFmt12:
    case Id::CFEx:
      // Outside a sheet these cases break rather than return, so they reach the fallback below and
      // are kept as base records.
      if (!inSheet) break;
      d.LoadCondFmtIntoSheet(KeptRecord(id));
      return;
    case Id::CF:
    case Id::CF12:
      if (!inSheet) break;
      d.LoadCFIntoSheet(KeptRecord(id));
      return;
    case Id::HLink:
      if (!inSheet) break;
      d.LoadHLinkIntoSheet(KeptRecord(id));
      return;
    case Id::ScreenTip:
      if (!inSheet) break;
      d.LoadScreenTipIntoSheet(KeptRecord(id));
      return;
    case Id::Chart:
      if (!inSheet) break;
      d.LoadChartIntoSheet(KeptRecord(id));
      return;

    default:
      break;
  }

  // Records that no case consumed go to option or substream handling, the listed ids are dropped,
  // and everything else is kept in stream order.
  if (DispatchOptionOrSubstream(id, IsOptionId(id), inSheet) || IsDroppedId(id)) return;
  d.LoadBaseRecord(KeptRecord(id));
}

void TXlsRecordLoader::LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) {
  const uint16_t id = ReadRecord(false);
  if (id == BiffId::Eof) {
    // An EOF entry carries no body; closing a BOF lowers the nesting level back.
    records.emplace_back(new TEOFRecord());
    --level;
  } else if (id == BiffId::Bof) {
    records.emplace_back(new TBOFRecord(id, CopyBody()));
    ++level;
  } else {
    // Each entry owns a copy of its body.
    records.emplace_back(new TxBaseRecord(id, CopyBody()));
  }
}

void TXlsRecordLoader::SkipRecord() { ReadRecord(false); }

TRecordPtr<TxBaseRecord> TXlsRecordLoader::LoadxBaseRecord() {
  const uint16_t id = ReadRecord();
  FDispatcher->SetLastId(id);
  return MakePlainRecord(id);
}

TRecordPtr<TBaseRecord> TXlsRecordLoader::LoadDrawingRecord() {
  const uint16_t id = ReadRecord();
  // Any other id has still been read, so the stream has moved past it even when null comes back.
  if (id != Id::Obj && id != Id::Txo) return nullptr;
  return MakeStoredRecord(id);
}

TRecordPtr<TBOFRecord> TXlsRecordLoader::LoadBOFRecord() {
  const uint16_t id = ReadRecord();
  FDispatcher->SetLastId(id);
  // A BOF with a made-up body, as happens past the stream's end, is refused just like any other
  // id.
  if (id != BiffId::Bof || BodyMadeUp()) return nullptr;
  return MakeChained<TBOFRecord>(id);
}

TRecordPtr<TBaseRecord> TXlsRecordLoader::LoadCellForChartRecord(TRCX* rcx) {
  const uint16_t id = ReadRecord();
  FDispatcher->SetLastId(id);
  const TByteView body = Body();
  TRCX local;
  // With no holder from the caller, the position goes into a local holder and is discarded.
  TRCX* holder = rcx != nullptr ? rcx : &local;
  *holder = TRCX{body.size() > 2 ? BitOps::GetWord(body.data(), body.size(), 0) : 0, 0, 0};
  switch (id) {
    case Id::Blank: LoadRCX(holder, body); return TRecordPtr<TBaseRecord>(TBlankRecord::Instance());
    case Id::Number: LoadRCX(holder, body); return TRecordPtr<TBaseRecord>(TNumberRecord::Create(body));
    case Id::Label: LoadRCX(holder, body); return TRecordPtr<TBaseRecord>(new TLabelRecord(CopyBody()));
    case Id::BoolErr: LoadRCX(holder, body); return TRecordPtr<TBaseRecord>(TBoolErrRecord::Create(body));
    default: return nullptr;
  }
}

}  // namespace kestrow
