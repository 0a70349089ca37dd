#include "workbook/io/biff/Xls5RecordLoader.h"

#include "workbook/core/Messages.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/io/biff/FontRecord.h"
#include "workbook/io/biff/MulCellRecords.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>

namespace kestrow {

namespace {

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

// Record ids of BIFF5 that the loader acts on: all of them mean the same
// record in BIFF8.
namespace Id = BiffId;

// Records that nothing on the reading road reads but that a loaded workbook
// keeps (protection, printing, windows, names, pictures, charts). Any other
// id, DIMENSIONS among them, is dropped.
bool IsKeptId(uint16_t id) {
  switch (id) {
    case 0x000C: case 0x000D: case 0x000E: case 0x000F: case 0x0010: case 0x0011: case 0x0012:
    case 0x0013: case 0x0014: case 0x0015: case 0x0017: case 0x0018: case 0x0019: case 0x001A:
    case 0x001B: case 0x001D: case 0x0026: case 0x0027: case 0x0028: case 0x0029: case 0x002A:
    case 0x002B: case 0x0040: case 0x0041: case 0x005B: case 0x005C: case 0x005D: case 0x005F:
    case 0x0060: case 0x0061: case 0x0063: case 0x007F: case 0x0080: case 0x0082: case 0x0083:
    case 0x0084: case 0x0086: case 0x008C: case 0x008D: case 0x0092: case 0x0099: case 0x00A0:
    case 0x00A1: case 0x00AB: case 0x00DA: case 0x00DD: case 0x00E5: case 0x01AF: case 0x01B7:
    case 0x01BC: case 0x0892: case 0x1001:
      return true;
    default:
      return false;
  }
}

// Option records the dispatcher stores (DIMENSIONS has another layout in
// BIFF5 and is not among them).
bool IsOptionId(uint16_t id) {
  return id == TWindow1Record::Id || id == kDateModeRecordId || id == TCodePageRecord::Id ||
         id == TDefaultRowHeightRecord::Id;
}

uint16_t Word(TByteView body, int64_t at) { return BitOps::GetWord(body.data(), body.size(), at); }
uint8_t Byte(TByteView body, int64_t at) { return BitOps::GetByte(body.data(), body.size(), at); }

void PutWord(TBytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// NOTE: row, column, the length of the whole text, then this record's part
// of it. A row of 0xFFFF continues the text of the note before.
constexpr int64_t kNoteTextOffset = 6;
constexpr uint16_t kNoteContinues = 0xFFFF;

}  // namespace

// ---- TFontCodepageCache

TFontCodepageCache::TFontCodepageCache(const TBiff8XFMap& xfMap, const TWorkbookGlobals& globals)
    : FXFMap(xfMap), FGlobals(globals) {}

uint8_t TFontCodepageCache::GetCharSetFromXF(int32_t fileXF) {
  if (fileXF < 0 || fileXF >= FXFMap.EntryCount()) return 0;
  // XF records only come in the globals, but a damaged file may put one
  // after a cell: the table grows with the map.
  if (static_cast<size_t>(FXFMap.EntryCount()) > FCharSets.size())
    FCharSets.resize(static_cast<size_t>(FXFMap.EntryCount()), 0);
  int16_t& known = FCharSets[static_cast<size_t>(fileXF)];
  if (known == 0) {
    bool isStyle = false;
    const int32_t index = FXFMap.GetXF2007(fileXF, isStyle);
    const TXFRecordList& list = isStyle ? FGlobals.StyleXF() : FGlobals.CellXF();
    uint8_t charSet = 0;
    if (index >= 0 && index < list.Count()) charSet = FGlobals.GetFont(list.Get_Item(index).Get_FontIndex()).CharSet;
    known = static_cast<int16_t>(charSet + 1);
  }
  return static_cast<uint8_t>(known - 1);
}

int32_t TFontCodepageCache::CodePageOfCharSet(uint8_t charSet) {
  switch (charSet) {
    case 128: return 932;   // Japanese
    case 129: return 949;   // Korean
    case 134: return 936;   // Simplified Chinese
    case 136: return 950;   // Traditional Chinese
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 238: return 1250;  // Central European
    default: return 0;
  }
}

// ---- the loader

TXls5RecordLoader::TXls5RecordLoader(TStream& stream, TWorkbookGlobals& globals,
                                     std::unique_ptr<TEncryptionData> encryption, TExcelFile* xls,
                                     std::optional<Encoding> encoding)
    : TBiffStreamLoader(stream, globals, std::move(encryption), xls, BiffId::IsBiff8ContinueId),
      FEncoding(encoding ? std::move(encoding) : std::optional<Encoding>(BiffDefaultEncoding())),
      FEncodingFixed(encoding.has_value()),
      FCharSets(*FXFMap, globals) {}

TXls5RecordLoader::~TXls5RecordLoader() = default;

// ---- reading

bool TXls5RecordLoader::Get_Eof() {
  if (HeaderRead()) return PastEnd();
  return FStream.Size() - FReader.Position() < 4;
}

TBytes TXls5RecordLoader::JoinedBody() const {
  TBytes joined = CopyBody();
  if (BodyMadeUp()) return joined;
  for (int32_t i = 0; i < FReader.ContinueCount(); ++i) {
    const TByteView part = FReader.ContinueBody(i);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

void TXls5RecordLoader::MoveToSheet(int32_t sheetIndex, TWorkbookGlobals* globals) {
  const TBoundSheetList& sheets = globals->BoundSheets();
  // Only a sheet the globals list has an offset; any other index would send
  // the reading to bytes no BOUNDSHEET names.
  if (sheetIndex < 0 || sheetIndex >= sheets.Get_SheetCount()) FileInvalid();
  SeekToSheet(sheets.Records().Get_Item(sheetIndex).GetOffset());
}

// ---- code pages

void TXls5RecordLoader::SetCodePage(TByteView body) {
  if (FEncodingFixed) return;
  FEncoding = BiffCodePageEncoding(Word(body, 0));
}

const Encoding* TXls5RecordLoader::CellEncoding(TByteView body) {
  // Byte strings in the BIFF8 layout carry their own characters.
  if (!FEncoding || body.size() < 6) return WorkbookEncoding();
  const int32_t codePage = TFontCodepageCache::CodePageOfCharSet(FCharSets.GetCharSetFromXF(Word(body, 4)));
  if (codePage == 0) return WorkbookEncoding();
  auto known = FCodePages.find(codePage);
  if (known == FCodePages.end()) {
    Encoding encoding;
    // A code page the platform cannot convert reads as the workbook's.
    if (!Encoding::TryFromCodePage(codePage, encoding)) return WorkbookEncoding();
    known = FCodePages.emplace(codePage, std::move(encoding)).first;
  }
  return &known->second;
}

TBytes TXls5RecordLoader::Biff8RString(TByteView body) {
  // Row, column, XF; the text with a 2-byte count; a run count byte; runs
  // of two bytes (first character, font index).
  const Encoding* encoding = CellEncoding(body);
  if (encoding == nullptr) return TBytes(body.begin(), body.end());  // already BIFF8
  TBytes out;
  StrOps::GetBiff8StringFromBiff5(true, body, 6, 6, encoding, out);
  const int64_t count = Word(body, 6);
  const int64_t runsAt = 8 + count;
  const uint8_t runs = Byte(body, runsAt);
  BitOps::CheckRange(body.size(), runsAt + 1, 2 * static_cast<int64_t>(runs));
  PutWord(out, runs);
  for (int64_t i = 0; i < runs; ++i) {
    PutWord(out, Byte(body, runsAt + 1 + 2 * i));
    PutWord(out, Byte(body, runsAt + 2 + 2 * i));
  }
  return out;
}

void TXls5RecordLoader::LoadNote(TByteView body) {
  const uint16_t row = Word(body, 0);
  const uint16_t col = Word(body, 2);
  BitOps::CheckRange(body.size(), 0, kNoteTextOffset);
  // The text is the rest of the record; the length word counts the text of
  // every part.
  UString text;
  StrOps::GetBiff5String(false, body, kNoteTextOffset, static_cast<int64_t>(body.size()) - kNoteTextOffset,
                         WorkbookEncoding(), text);
  std::vector<TNote>& notes = FNotes[SheetIndex];
  if (row == kNoteContinues) {
    if (FNoteOpen && !notes.empty()) notes.back().Text += text;
    return;
  }
  notes.push_back(TNote{row, col, std::move(text)});
  FNoteOpen = true;
}

// ---- the frame's reading operations

void TXls5RecordLoader::Dispatch(uint16_t id, TRCX* rcx, bool inGlobals) {
  RecordDispatcher& d = *FDispatcher;
  const bool inSheet = !inGlobals && d.CurrentSheet() != nullptr;
  const TByteView body = Body();
  if (id != Id::Note) FNoteOpen = false;

  if (DispatchSharedRecord(id, rcx, inSheet) || DispatchBiff5SharedRecord(id, rcx, inSheet)) return;

  switch (id) {
    // ---- cells: the layouts of NUMBER, RK, BOOLERR, BLANK, MULRK, MULBLANK,
    // ROW and FORMULA are those of BIFF8.
    case Id::BoolErr:
    case Id::Blank: {
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      d.LoadCellIntoSheet(*rcx, id == Id::Blank ? static_cast<TCellRecord*>(TBlankRecord::Instance())
                                                : TBoolErrRecord::Create(body));
      return;
    }
    case Id::Formula:
    case Id::Formula4:
      // The tokens stay as they are; the cell shows the stored result.
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      d.LoadFormulaIntoSheet(*rcx, d.CurrentSheet()->Cells().NewRecord<TFormulaRecord>(body));
      return;
    case Id::Label: {
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      TBytes data;
      StrOps::GetBiff8StringFromBiff5(true, body, 6, 6, CellEncoding(body), data);
      d.LoadLabelIntoSheet(*rcx, TLabelRecord(std::move(data)));
      return;
    }
    case Id::RString:
      if (!d.AcceptsCells()) return;
      LoadRCX(rcx, body);
      d.LoadRStringIntoSheet(*rcx, TRStringRecord(Biff8RString(body)));
      return;
    case Id::String: {
      // The result text of the formula before: always the workbook's code
      // page, whatever the cell's font.
      if (!d.AcceptsCells()) return;
      const TBytes joined = JoinedBody();
      UString text;
      StrOps::GetBiff5String(true, joined, 0, WorkbookEncoding(), text);
      d.LoadStringIntoSheet(*std::unique_ptr<TStringRecord>(TStringRecord::Create(text)));
      return;
    }
    case Id::ShrFmla:
      // Kept as read: its BIFF5 tokens are not those the BIFF8 checks know.
      if (inSheet) d.LoadBaseRecord(KeptRecord(id));
      return;
    case Id::Note:
      if (inSheet && SheetIndex >= 0) LoadNote(body);
      return;

    // ---- workbook globals
    case Id::FilePass:
      XlsMessages::ThrowException(XlsErr::EncryptionNotSupported);
    case BiffId::BoundSheet: {
      if (!FEncoding) {
        d.LoadBoundSheetIntoWorkbook(MakeChained<TBoundSheetRecord>(id));
        return;
      }
      UString name;
      StrOps::GetBiff5String(false, body, 6, WorkbookEncoding(), name);
      d.LoadBoundSheetIntoWorkbook(TRecordPtr<TBoundSheetRecord>(
          new TBoundSheetRecord(Word(body, 4), std::move(name), static_cast<int64_t>(BitOps::GetCardinal(body.data(), body.size(), 0)))));
      return;
    }
    case Id::Format:
      if (!FEncoding) {
        d.LoadFormatIntoWorkbook(body);
      } else {
        UString text;
        StrOps::GetBiff5String(false, body, 2, WorkbookEncoding(), text);
        d.LoadFormatIntoWorkbook(Word(body, 0), text);
      }
      return;
    case Id::Font:
      d.LoadFontIntoWorkbook(TFontRecord::FromBiff5(body, WorkbookEncoding()));
      return;
    case Id::XF:
      if (!FEncoding) {
        d.LoadXFIntoWorkbook(body);
      } else {
        d.LoadXFIntoWorkbook(
            TXFRecord::FromBiff5(TBytes(body.begin(), body.end()), FGlobals.Borders(), FGlobals.Patterns(), FXFMap), body);
      }
      return;
    case Id::Style: {
      // A built-in style (bit 15) has the BIFF8 layout; a named one gets its
      // name rewritten.
      if (!FEncoding || (Word(body, 0) & 0x8000) != 0) {
        d.LoadStyleIntoWorkbook(body);
        return;
      }
      TBytes data;
      StrOps::GetBiff8StringFromBiff5(false, body, 2, 2, WorkbookEncoding(), data);
      d.LoadStyleIntoWorkbook(data);
      return;
    }
    case Id::XFCRC: d.LoadXFCRCIntoWorkbook(body); return;
    case Id::XFExt: d.LoadXFExtIntoWorkbook(body); return;
    case Id::CodePage:
      SetCodePage(body);
      break;  // and kept with the options
    case Id::Obj:
      if (!inSheet) break;
      d.LoadOldObjIntoSheet(KeptRecord(id));
      return;

    default:
      break;
  }

  if (DispatchOptionOrSubstream(id, IsOptionId(id), inSheet)) return;
  if (IsKeptId(id)) d.LoadBaseRecord(KeptRecord(id));
}

void TXls5RecordLoader::LoadUnsupportedRecord(TLoadedRecordList& records, int32_t& level) {
  const uint16_t id = ReadRecord(false);
  if (id == BiffId::Eof) {
    records.emplace_back(new TEOFRecord());
    --level;
  } else {
    // A BIFF5 BOF is kept as read (its version is not the BIFF8 one).
    records.emplace_back(new TxBaseRecord(id, CopyBody()));
    if (id == BiffId::Bof) ++level;
  }
}

void TXls5RecordLoader::SkipRecord() { ReadRecord(false); }

TRecordPtr<TxBaseRecord> TXls5RecordLoader::LoadxBaseRecord() { XlsMessages::ThrowException(XlsErr::InternalError); }

TRecordPtr<TBaseRecord> TXls5RecordLoader::LoadDrawingRecord() { XlsMessages::ThrowException(XlsErr::InternalError); }

TRecordPtr<TBOFRecord> TXls5RecordLoader::LoadBOFRecord() {
  const uint16_t id = ReadRecord();
  FDispatcher->SetLastId(id);
  if (id != BiffId::Bof || BodyMadeUp()) return nullptr;
  const TByteView body = Body();
  TRecordPtr<TBOFRecord> bof = TBOFRecord::CreateFromBiff5(body);
  // Globals that say BIFF8: their strings have the BIFF8 layout.
  if (!FEncodingFixed && Word(body, 0) == kBiff8Version && Word(body, 2) == 0x0005) FEncoding.reset();
  return bof;
}

void TXls5RecordLoader::PushCurrentSheet(TSheet* sheet) {
  FNoteSheets[SheetIndex] = sheet;
  FNoteOpen = false;
  TBinRecordLoader::PushCurrentSheet(sheet);
}

void TXls5RecordLoader::AfterLoaded() {
  for (auto& [index, notes] : FNotes) {
    const auto sheet = FNoteSheets.find(index);
    if (sheet == FNoteSheets.end() || sheet->second == nullptr) continue;
    for (TNote& note : notes) {
      TBytes text;
      StrOps::AppendBiff8String(UStringView(note.Text).substr(0, 0xFFFF), text);
      sheet->second->Notes().AddRecord(note.Row, note.Col, TRecordPtr<TBaseRecord>(new TxBaseRecord(Id::Note, std::move(text))), 0);
    }
  }
  FNotes.clear();
  FNoteSheets.clear();
}

}  // namespace kestrow
