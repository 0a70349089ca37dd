/*
 * Routes the records a loader reads into the workbook globals or the current sheet. The current
 * sheet is FSheet, with its cell list cached in FCells (null for a chart sheet or no sheet) and
 * its FLoaderInfo, which tracks the last formula, an open conditional format and a stored
 * hyperlink. PushCurrentSheet and PopCurrentSheet save and restore all three, so their calls must
 * pair. Cell methods release records that have no cell list to go to, and order checks raise when
 * a record arrives without the one it depends on. XF records also update the loader's count and a
 * running checksum computed here from a byte table.
 */
#include "workbook/io/biff/RecordDispatcher.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/biff/BiffRecordIds.h"
#include "workbook/io/biff/BiffStrings.h"
#include "workbook/io/biff/FontRecord.h"
#include "workbook/io/biff/FormatRecords.h"
#include "workbook/io/biff/OptionRecords.h"
#include "workbook/io/biff/SheetList.h"
#include "workbook/io/book/Sheet.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrow {

namespace {

[[noreturn]] void FileInvalid() { XlsMessages::ThrowException(XlsErr::ExcelInvalid); }

// Each entry is its index moved into the top byte and run through eight shift-and-xor steps, so
// UpdateCRC handles a whole byte with one lookup, most significant bit first.
std::array<uint32_t, 256> MakeCrcCache() {
  std::array<uint32_t, 256> cache{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0xAFu : value << 1;
    cache[i] = value;
  }
  return cache;
}

uint16_t Word(TByteView body, int64_t at) { return BitOps::GetWord(body.data(), body.size(), at); }

}  // namespace

uint32_t TXFCRCRecord::UpdateCRC(TByteView data, uint32_t checksum) {
  // The function-local static builds the table once, on the first call.
  static const std::array<uint32_t, 256> cache = MakeCrcCache();
  // The top byte of the running value xor the data byte picks the entry; the result carries over,
  // so bodies can be chained as LoadXFIntoWorkbook does.
  for (uint8_t byte : data) checksum = (checksum << 8) ^ cache[((checksum >> 24) ^ byte) & 0xFF];
  return checksum;
}

RecordDispatcher::RecordDispatcher(TWorkbookGlobals& globals, TBaseRecordLoader& loader)
    : FGlobals(globals), FLoader(loader) {}

void RecordDispatcher::PushCurrentSheet(TSheet* sheet) {
  // The outer sheet's state is saved and the inner section starts with a fresh TLoaderInfo, so a
  // formula or conditional format open in one section is not seen by another.
  FSheetStack.push_back(FSheet);
  FLoaderInfoStack.push_back(std::move(FLoaderInfo));
  FSheet = sheet;
  FCells = CellsOf(sheet);
  FLoaderInfo = TLoaderInfo();
}

void RecordDispatcher::PopCurrentSheet() {
  // Popping more than was pushed raises instead of reading an empty stack.
  if (FSheetStack.empty() || FLoaderInfoStack.empty()) throw EArgumentOutOfRangeException();
  FSheet = FSheetStack.back();
  // FCells is derived again, so it always matches the restored sheet.
  FCells = CellsOf(FSheet);
  FSheetStack.pop_back();
  FLoaderInfo = std::move(FLoaderInfoStack.back());
  FLoaderInfoStack.pop_back();
}

bool RecordDispatcher::InChartSheet() const { return FSheet != nullptr && FSheet->Get_SheetType() == TSheet::kChart; }

TCellList* RecordDispatcher::CellsOf(TSheet* sheet) {
  // A chart sheet shows no cells: the cached series values some writers put
  // in it are kept out of the cell list.
  if (sheet == nullptr || sheet->Get_SheetType() == TSheet::kChart) return nullptr;
  return &sheet->Cells();
}

// ---- cells

void RecordDispatcher::LoadCellIntoSheet(const TRCX& rcx, TCellRecord* record) {
  TCellList* cells = Cells();
  // With no cell list the record is added nowhere, so it is released here.
  if (cells == nullptr) {
    TBaseRecord::ReleaseRec(record);
    return;
  }
  cells->AddRecord(TCell::Create(rcx.Col, rcx.XF, record), rcx.Row);
}

void RecordDispatcher::LoadNumberIntoSheet(const TRCX& rcx, double value) {
  if (FCells == nullptr) return;
  // Number and RK check the column here, raising InvalidCol with the column when it exceeds
  // Get_Max_Columns.
  if (rcx.Col > TDzdConsts::Get_Max_Columns()) XlsMessages::ThrowException(XlsErr::InvalidCol, {rcx.Col});
  FCells->AddRecord(TCell::CreateNumber(rcx.Col, rcx.XF, value), rcx.Row);
}

void RecordDispatcher::LoadRKIntoSheet(const TRCX& rcx, int32_t rk) {
  if (FCells == nullptr) return;
  if (rcx.Col > TDzdConsts::Get_Max_Columns()) XlsMessages::ThrowException(XlsErr::InvalidCol, {rcx.Col});
  FCells->AddRecord(TCell::CreateRK(rcx.Col, rcx.XF, rk), rcx.Row);
}

void RecordDispatcher::LoadFormulaIntoSheet(const TRCX& rcx, TFormulaRecord* record) {
  TCellList* cells = Cells();
  if (cells == nullptr) {
    TBaseRecord::ReleaseRec(record);
    return;
  }
  cells->AddRecord(TCell::Create(rcx.Col, rcx.XF, record), rcx.Row);
  // The position is remembered so a following STRING or formula-part record can find this formula.
  FLoaderInfo.LastFormula.Set(*cells, rcx.Row, rcx.Col);
}

void RecordDispatcher::LoadStringIntoSheet(const TStringRecord& record) {
  if (Cells() == nullptr) return;
  FLoaderInfo.LastFormula.TakeString(record);
}

void RecordDispatcher::LoadFormulaPartIntoSheet(const TReadRecord& record) {
  if (Cells() == nullptr) return;
  // A formula part arriving before any formula in this section makes the file invalid.
  if (!FLoaderInfo.LastFormula.HasFormula()) FileInvalid();
  KeepRecord(FSheet->OtherRecords(), record);
}

void RecordDispatcher::LoadShrFmlaIntoSheet(const TReadRecord& record) {
  if (Cells() == nullptr) return;
  (void)TShrFmlaBody::Read(record.Body);
  if (!FLoaderInfo.LastFormula.HasFormula()) FileInvalid();
  // A formula a later cell replaced can no longer say what it refers to.
  if (const TFormulaRecord* formula = FLoaderInfo.LastFormula.Find()) {
    int32_t row = 0;
    int32_t col = 0;
    // The remembered formula must report an expression reference through IsExp, or the file is
    // invalid.
    if (!formula->IsExp(row, col)) FileInvalid();
  }
  KeepRecord(FSheet->OtherRecords(), record);
}

void RecordDispatcher::LoadLabelIntoSheet(const TRCX& rcx, const TLabelRecord& record) {
  TCellList* cells = Cells();
  if (cells == nullptr) return;
  // Plain text goes to the shared string table with no runs, and the cell refers to its entry.
  TSSTEntry* entry = FGlobals.SST().AddString(record.Text(), TBytes());
  cells->AddRecord(TCell::Create(rcx.Col, rcx.XF, entry), rcx.Row);
}

void RecordDispatcher::LoadRStringIntoSheet(const TRCX& rcx, const TRStringRecord& record) {
  TCellList* cells = Cells();
  if (cells == nullptr) return;
  TFontList& fonts = FGlobals.Fonts();
  const TBiffFontSource source(fonts);
  const TRichString text = record.Value(&source);
  // The rich text's fonts are read through the workbook's font list and each run's font is added
  // back to it, so the entry refers to fonts in that list.
  TSSTEntry* entry = FGlobals.SST().AddString(text, [&fonts](const TDzdFont& font) { return fonts.AddFont(font); });
  cells->AddRecord(TCell::Create(rcx.Col, rcx.XF, entry), rcx.Row);
}

void RecordDispatcher::LoadMulCellIntoSheet(const TRCX& rcx, std::unique_ptr<TMultipleValueRecord> run) {
  TCellList* cells = Cells();
  if (cells == nullptr) return;
  cells->AddMultipleCells(std::move(run), rcx.Row);
}

void RecordDispatcher::LoadRowIntoSheet(const TRCX& rcx, TRowRecord* record) {
  TCellList* cells = Cells();
  if (cells == nullptr) {
    TBaseRecord::ReleaseRec(record);
    return;
  }
  cells->AddRowRecord(rcx.Row, record);
}

void RecordDispatcher::LoadNoteIntoSheet(const TRCX& rcx, TRecordPtr<TBaseRecord> record) {
  // Notes need a sheet but not a cell list, so a chart sheet keeps them.
  if (FSheet == nullptr) return;
  FSheet->Notes().AddRecord(rcx.Row, rcx.Col, std::move(record), 0);
}

// ---- records in their place

void RecordDispatcher::StoreInSheet(const TReadRecord& record) {
  // Without a current sheet the record is dropped.
  if (FSheet != nullptr) KeepRecord(FSheet->OtherRecords(), record);
}

void RecordDispatcher::LoadCondFmtIntoSheet(const TReadRecord& record) {
  FLoaderInfo.CondFmtOpen = true;
  StoreInSheet(record);
}

void RecordDispatcher::LoadCFIntoSheet(const TReadRecord& record) {
  // A CF record needs a CONDFMT earlier in the same section; otherwise InvalidConditionalFormat is
  // raised.
  if (!FLoaderInfo.CondFmtOpen) XlsMessages::ThrowException(XlsErr::InvalidConditionalFormat);
  StoreInSheet(record);
}

void RecordDispatcher::LoadHLinkIntoSheet(const TReadRecord& record) {
  FLoaderInfo.HLinkStored = true;
  StoreInSheet(record);
}

void RecordDispatcher::LoadScreenTipIntoSheet(const TReadRecord& record) {
  // SCREENTIP must come right after a stored HLINK: LastId is the id the loader passed to
  // SetLastId for the previous record.
  if (FLoaderInfo.LastId != BiffId::HLink || !FLoaderInfo.HLinkStored) FileInvalid();
  StoreInSheet(record);
}

void RecordDispatcher::LoadChartIntoSheet(const TReadRecord& record) {
  if (!InChartSheet()) FileInvalid();
  StoreInSheet(record);
}

void RecordDispatcher::LoadOldObjIntoSheet(const TReadRecord& record) {
  const TByteView body = record.Body;
  constexpr uint16_t kChartObject = 5;
  // A body of at least 6 bytes with object kind 5 at offset 4 counts as a chart.
  const bool chart = body.size() >= 6 && Word(body, 4) == kChartObject;
  // BIFF3 and BIFF4 charts open with the BOF of their own version.
  if (chart && !BiffId::IsBof(FLoader.Get_RecordHeader().Get_Id())) FileInvalid();
  StoreInSheet(record);
}

// ---- sheet settings

void RecordDispatcher::LoadWindow2IntoSheet(TRecordPtr<TBaseRecord> window2) {
  if (FSheet == nullptr) return;
  // The record is taken out of its base pointer and owned again as TWindow2Record, so callers must
  // pass one of that type.
  auto* record = static_cast<TWindow2Record*>(window2.release());
  TRecordPtr<TWindow2Record> owned(record);
  owned->Set_IsChartWindow(InChartSheet());
  FSheet->Window().SetWindow2(std::move(owned));
}

void RecordDispatcher::LoadColInfoIntoSheet(TByteView body, const TXFMap* xfMap) {
  if (FSheet == nullptr) return;
  // A body under 10 bytes is kept as read under id 0x7D instead of becoming a column range.
  if (body.size() < 10) {
    KeepRecord(FSheet->OtherRecords(), TReadRecord{0x7D, body, {}});
    return;
  }
  const int32_t first = Word(body, 0);
  // The last column is expanded from its BIFF8 form and clamped to the largest column.
  const int32_t last = std::min(Biff8Utils::ExpandBiff8Col(Word(body, 2)), TDzdConsts::Get_Max_Columns());
  // Without a map the XF word is used as stored.
  const int32_t xf = xfMap != nullptr ? xfMap->GetCellXF2007(Word(body, 6)) : Word(body, 6);
  FSheet->Columns().AddCol(TColInfo::Create(first, last, Word(body, 4), xf, Word(body, 8), true));
}

void RecordDispatcher::LoadDefColWidthIntoSheet(TByteView body) {
  if (FSheet == nullptr) return;
  // The record gives whole characters; the list keeps 1/256 of one.
  FSheet->Columns().Set_DefColWidth(TWordRecord::Value(body) * 256);
}

void RecordDispatcher::LoadWsBoolIntoSheet(TByteView body) {
  if (FSheet == nullptr) return;
  constexpr uint16_t kDialogSheet = 0x0010;
  FSheet->SheetGlobals().Set_IsDialog((TWordRecord::Value(body) & kDialogSheet) != 0);
}

// ---- workbook globals

void RecordDispatcher::LoadSSTIntoWorkbook(const TxBaseRecord& sst) { FGlobals.SST().Load(sst); }
void RecordDispatcher::LoadSSTIntoWorkbook(std::span<const TByteView> bodies) { FGlobals.SST().Load(bodies); }

void RecordDispatcher::LoadBoundSheetIntoWorkbook(TRecordPtr<TBoundSheetRecord> record) {
  FGlobals.AddBoundSheetFromFile(std::move(record));
}

void RecordDispatcher::LoadTabIdIntoWorkbook(TByteView body) { FGlobals.BoundSheets().AddTabIdFromFile(body); }

void RecordDispatcher::LoadFormatIntoWorkbook(TByteView body) {
  FGlobals.Formats().SetBucket(TFormatRecordReader::FromBiff8(body));
}

void RecordDispatcher::LoadFontIntoWorkbook(TByteView body) { FGlobals.Fonts().Add(TFontRecord::FromBiff8(body)); }

void RecordDispatcher::LoadFontIntoWorkbook(const TDzdFont& font) { FGlobals.Fonts().Add(font); }

void RecordDispatcher::LoadFormatIntoWorkbook(int64_t id, UStringView text) { FGlobals.Formats().SetFormat(id, text); }

void RecordDispatcher::LoadXFIntoWorkbook(TByteView body) {
  TBiff8XFMap* map = FGlobals.Get_Biff8XFMap();
  // Without a BIFF8 XF map the record cannot be added, so InternalError is raised.
  if (map == nullptr) XlsMessages::ThrowException(XlsErr::InternalError);
  LoadXFIntoWorkbook(TXFRecord::FromBiff8(TBytes(body.begin(), body.end()), FGlobals.Borders(), FGlobals.Patterns(), map),
                     body);
}

void RecordDispatcher::LoadXFIntoWorkbook(TRecordPtr<TXFRecord> xf, TByteView body) {
  TBiff8XFMap* map = FGlobals.Get_Biff8XFMap();
  if (map == nullptr) XlsMessages::ThrowException(XlsErr::InternalError);
  map->Add(std::move(xf));
  // Each XF raises the loader's count and folds its body into XFCRC in file order, so the final
  // value depends on the records' order.
  ++FLoader.XFCount;
  FLoader.XFCRC = TXFCRCRecord::UpdateCRC(body, FLoader.XFCRC);
}

void RecordDispatcher::LoadStyleIntoWorkbook(TByteView body) {
  // The low 12 bits name the XF, the top bit marks a built-in style.
  const uint16_t xfWord = Word(body, 0);
  const int32_t styleXF =
      FGlobals.Get_Biff8XFMap() != nullptr ? FGlobals.Get_Biff8XFMap()->GetStyleXF2007(xfWord & 0x0FFF) : xfWord & 0x0FFF;
  UString name;
  if (xfWord & 0x8000) {
    // A built-in style: its id, and the outline level of the row and column
    // level styles.
    const int32_t id = BitOps::GetByte(body.data(), body.size(), 2);
    name = TStyleRecordList::BuiltInStyleName(id);
    // Styles 1 and 2 get their level plus one appended: id 1 with level byte 0 is
    // BuiltInStyleName(1) followed by "1".
    if (id == 1 || id == 2) name += FromUtf8(std::to_string(BitOps::GetByte(body.data(), body.size(), 3) + 1));
  } else {
    int64_t size = 0;
    StrOps::GetSimpleString(true, body, 2, false, 0, name, size);
  }
  // A style without a name is not stored.
  if (!name.empty()) FGlobals.Styles().SetStyle(name, styleXF);
}

void RecordDispatcher::LoadXFCRCIntoWorkbook(TByteView body) {
  // Needs a workbook loader and 20 bytes: the stated XF count word is at 14 and the checksum at
  // 16.
  if (FWorkbookLoader == nullptr || body.size() < 20) return;
  FWorkbookLoader->SetStatedXFs(Word(body, 14), static_cast<uint32_t>(BitOps::GetCardinal(body.data(), body.size(), 16)));
}

void RecordDispatcher::LoadXFExtIntoWorkbook(TByteView body) {
  if (FWorkbookLoader == nullptr) return;
  FWorkbookLoader->AddXFExt(TBytes(body.begin(), body.end()));
}

// ---- either place

bool RecordDispatcher::LoadOptionRecord(int32_t id, TBytes& data) {
  // The shared LoadOptionRecord decides where the record goes, told whether the loader has more
  // than one sheet.
  return ::kestrow::LoadOptionRecord(id, data, FGlobals, FSheet, !FLoader.HasMultipleSheets());
}

void RecordDispatcher::LoadEOF(TRecordPtr<TBaseRecord> record) {
  if (FSheet != nullptr) FSheet->SetEOF(std::move(record));
  else FGlobals.SetEOF(std::move(record));
}

void RecordDispatcher::LoadBaseRecord(const TReadRecord& record) {
  // Records without a handler of their own go to the current sheet, or to the globals when none is
  // current.
  KeepRecord(FSheet != nullptr ? FSheet->OtherRecords() : FGlobals.OtherRecords(), record);
}

}  // namespace kestrow
