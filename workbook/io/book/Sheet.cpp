/*
 * Implements the sheet model that the loaders fill: the WINDOW2 record parsed from a 10- or
 * 18-byte body, the window and settings holders, a sorted map of disjoint column ranges, a by-row
 * index of comments and the owning sheet list. TSheet::LoadFromStream keeps the sheet pushed on
 * the loader while every record of the section goes to it, stops once the sheet holds its EOF, and
 * then ensures that a BOF, an EOF, a DEFAULTROWHEIGHT and a WINDOW2 exist. The merge methods take
 * records from a Pocket Excel sheet into this one. Unsupported sections keep their records raw and
 * follow the nesting of BOF and EOF records instead.
 */
#include "workbook/io/book/Sheet.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/book/ExcelFile.h"
#include "workbook/io/book/WorkbookGlobals.h"
#include "workbook/model/ByteAccess.h"
#include "platform/KeyedHash.h"

#include <iterator>

namespace kestrow {

// ---- TWindow2Record

TWindow2Record::TWindow2Record(bool chartSheet)
    : FGridLinesColor(TExcelColor::Automatic(kAutomaticGridColorIndex)), FDataSize(chartSheet ? 10 : 18) {}

TWindow2Record::TWindow2Record(int32_t id, TByteView data) : FId(id) {
  // The length decides which fields exist, so it is checked before any of
  // them is read.
  const size_t size = data.size();
  if (size != 10 && size != 18) XlsMessages::ThrowException(XlsErr::ExcelInvalid);
  // The option word is at offset 0, the first row at 2, the first column at 4 and the grid colour
  // index at 6; bytes 8..9 are not read.
  FOptions = BitOps::GetWord(data.data(), size, 0);
  FFirstRow = BitOps::GetWord(data.data(), size, 2);
  FFirstCol = BitOps::GetWord(data.data(), size, 4);
  FGridLinesColor = TExcelColor::FromBiff8ColorIndex(BitOps::GetWord(data.data(), size, 6));
  if (size > 10) {
    FPageBreakZoom = BitOps::GetWord(data.data(), size, 10);
    FNormalZoom = BitOps::GetWord(data.data(), size, 12);
    FReserved = BitOps::GetWord(data.data(), size, 14);
  }
  // TotalSize answers the length as read, so an 18-byte body gives 22.
  FDataSize = static_cast<int32_t>(size);
}

TWindow2Record::TWindow2Record(CopyTag, const TWindow2Record& source)
    : FId(source.FId),
      FOptions(source.FOptions),
      FFirstRow(source.FFirstRow),
      FFirstCol(source.FFirstCol),
      FGridLinesColor(source.FGridLinesColor),
      FPageBreakZoom(source.FPageBreakZoom),
      FNormalZoom(source.FNormalZoom),
      FReserved(source.FReserved),
      FDataSize(source.FDataSize),
      FChartWindow(source.FChartWindow) {}

TBaseRecord* TWindow2Record::MemberwiseClone() const { return new TWindow2Record(CopyTag{}, *this); }

int32_t TWindow2Record::Get_Flags() const {
  // For a chart window all bits but the selected one read as off, and zeros as shown: options
  // 0x06B6 answer (0x06B6 & 0x0200) | 0x10 = 0x0210.
  if (FChartWindow) return (FOptions & kSelected) | kShowZeros;
  return FOptions;
}

// The mask 0x08F7 leaves out the frozen, frozen-no-split, selected and active bits, so these keep
// their values: with options 0x06B6, a value of 0 gives 0x0600.
void TWindow2Record::Set_Options(int32_t value) { FOptions = (FOptions & ~kOptionMask) | (value & kOptionMask); }

TExcelColor TWindow2Record::GetGridLinesColor() const {
  // The stored colour is ignored while the automatic bit is set; SetGridLinesColor clears that
  // bit, so the stored colour is answered from then on.
  if ((FOptions & kAutomaticGridColor) != 0) return TExcelColor::Automatic(kAutomaticGridColorIndex);
  return FGridLinesColor;
}

void TWindow2Record::SetGridLinesColor(const TExcelColor& color) {
  FGridLinesColor = color;
  FOptions &= ~kAutomaticGridColor;
}

int32_t TWindow2Record::ClampZoom(int32_t value) {
  // Zero means the default zoom. Every other value is clamped, negative ones included: -3 and 5
  // give 10, and 500 gives 400.
  if (value == 0) return 0;
  if (value < 10) return 10;
  if (value > 400) return 400;
  return value;
}

// ---- window, sheet globals, columns, notes

void TWindow::EnsureRequiredRecords(bool chartSheet) {
  // The record is only created when none was read, so a record from the file is kept.
  if (!FWindow2) FWindow2.reset(new TWindow2Record(chartSheet));
}

void TWindow::Set_Selected(bool value) {
  if (FWindow2) FWindow2->Set_Selected(value);
}

void TWindow::MergeFrom(TWindow& source) {
  // Merging a window with itself would move its record onto itself.
  if (&source == this) return;
  if (source.FWindow2) FWindow2 = std::move(source.FWindow2);
  // Swapping, not appending, leaves this window's former pane and selection records in source.
  std::swap(FOtherRecords, source.FOtherRecords);
}

void TSheetGlobals::MergeFrom(TSheetGlobals& source) {
  if (&source == this) return;
  if (source.FDefRowHeight) FDefRowHeight = std::move(source.FDefRowHeight);
  if (source.FDimensions) FDimensions = std::move(source.FDimensions);
  // Unlike the two records, the dialog flag is always taken from source.
  FIsDialog = source.FIsDialog;
  // Source's records go after this sheet's own. The moved-from slots are then cleared from source.
  for (auto& record : source.FOtherRecords) FOtherRecords.push_back(std::move(record));
  source.FOtherRecords.clear();
}

void TSheetGlobals::EnsureRequiredRecords() {
  if (!FDefRowHeight) FDefRowHeight.reset(new TDefaultRowHeightRecord());
}

TColInfo TColInfo::Create(int32_t first, int32_t last, int32_t width, int32_t xf, uint16_t options, bool widthGiven) {
  TColInfo c;
  c.First = first;
  c.Last = last;
  c.Width = width;
  c.XF = xf;
  // The flag is only added, never removed: options 1 with no width give 3, and with a width bit 1
  // stays as the caller passed it.
  c.Options = widthGiven ? options : static_cast<uint16_t>(options | 2);
  return c;
}

void TColInfoList::AddCol(const TColInfo& entry) {
  // Ranges with a negative start, reversed ends or a last column past Get_Max_Columns are dropped
  // without notice.
  if (entry.First < 0 || entry.First > entry.Last || entry.Last > TDzdConsts::Get_Max_Columns()) return;
  // Entries are disjoint and sorted, so those that overlap the new one are
  // the run just before the first entry that starts after it.
  std::vector<TColInfo> remainders;
  // Walking back from the first entry that starts after entry.Last reaches every entry that starts
  // at or before it. Because entries are disjoint and sorted, the first one that ends before
  // entry.First ends the walk.
  auto it = FEntries.upper_bound(entry.Last);
  while (it != FEntries.begin()) {
    auto previous = std::prev(it);
    const TColInfo old = previous->second;
    if (old.Last < entry.First) break;
    FEntries.erase(previous);
    // An old entry 2..9 cut by a new entry 4..6 leaves a left part 2..3 and a right part 7..9. An
    // old entry inside the new range leaves nothing.
    if (old.First < entry.First) {
      TColInfo left = old;
      left.Last = entry.First - 1;
      remainders.push_back(left);
    }
    if (old.Last > entry.Last) {
      TColInfo right = old;
      right.First = entry.Last + 1;
      remainders.push_back(right);
    }
  }
  // The remainders go in after the walk, so the walk only sees entries that were already there.
  for (const TColInfo& r : remainders) FEntries[r.First] = r;
  FEntries[entry.First] = entry;
}

const TColInfo* TColInfoList::Find(int32_t col) const {
  // Steps back to the last entry that starts at or before col. With entries 2..5 and 8..8, column
  // 6 finds 2..5, and its Last of 5 < 6 gives null.
  auto it = FEntries.upper_bound(col);
  if (it == FEntries.begin()) return nullptr;
  --it;
  return it->second.Last >= col ? &it->second : nullptr;
}

// Since entries are disjoint, the entry with the highest first column also has the highest last
// column: entries 2..5 and 8..10 give 11.
int32_t TColInfoList::ColCount() const { return FEntries.empty() ? 0 : FEntries.rbegin()->second.Last + 1; }

void TNoteList::AddRecord(int32_t row, int32_t col, TRecordPtr<TBaseRecord> note, int32_t xf) {
  // The count includes every note, while HasNotes only asks whether a row has a list; several
  // notes in one row share that list.
  FRows[row].push_back(Entry{col, xf, std::move(note)});
  ++FCount;
}

// ---- TSheet

TSheet::TSheet(TWorkbookGlobals* globals, const TSheetGuid& guid)
    : FWorkbookGlobals(globals), FGuid(guid), FCells(globals, globals, this, globals != nullptr ? &globals->CellCount() : nullptr) {
  // The workbook object outlives its sheets, so its progress can be told
  // from the cell store as the sheet's rows are read.
  if (globals != nullptr && globals->Get_XlsFile() != nullptr) FCells.SetRowProgress(&globals->Get_XlsFile()->RowProgress());
}

TSheet::~TSheet() = default;

TSheetGuid TSheet::NewGuid() {
  TSheetGuid guid{};
  // The 16 bytes are random except the version and variant bits set below.
  FillRandom(guid.data(), guid.size());
  guid[6] = static_cast<uint8_t>((guid[6] & 0x0F) | 0x40);  // version 4
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return guid;
}

namespace {
// Pops the sheet from the loader when the section is left, also by an
// exception: the loader must not point at a sheet that may be freed.
class TSheetPush {
 public:
  // The push happens in the constructor, so no path leaves the sheet pushed without an object that
  // pops it.
  TSheetPush(TBinRecordLoader& loader, TSheet* sheet) : FLoader(loader) { FLoader.PushCurrentSheet(sheet); }
  TSheetPush(const TSheetPush&) = delete;
  TSheetPush& operator=(const TSheetPush&) = delete;
  // The destructor may run while an exception unwinds, where a second exception would end the
  // program, so errors from popping are dropped here.
  ~TSheetPush() {
    if (!FPopped) {
      try {
        FLoader.PopCurrentSheet();
      } catch (...) {
      }
    }
  }
  void Pop() {
    // The flag is set first, so the destructor does not pop again if this pop throws.
    FPopped = true;
    FLoader.PopCurrentSheet();
  }

 private:
  TBinRecordLoader& FLoader;
  bool FPopped = false;
};
}  // namespace

void TSheet::LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof) {
  TSheetPush push(loader, this);
  TRCX rcx;
  const TSectionReader reader(loader);
  // Each record loaded may be this sheet's EOF, which ends the loop.
  while (!HasEOF()) {
    // The reader tells whether this is the stream's last record. If so, AfterLastRecord is told
    // whether the EOF arrived with it.
    const bool last = reader.BeforeRecord();
    loader.LoadRecord(&rcx, false);
    if (last) TSectionReader::AfterLastRecord(HasEOF());
  }
  // This still runs while the sheet is pushed as the current one.
  loader.EndReadingConditionalFormats();
  // The caller's BOF replaces any BOF set while reading. EnsureRequiredRecords only creates one
  // when neither exists.
  if (bof) SetBOF(std::move(bof));
  EnsureRequiredRecords();
  // An explicit pop lets a failure to pop reach the caller instead of being dropped by the
  // destructor.
  push.Pop();
}

void TSheet::EnsureRequiredRecords() {
  // The BOF takes its type from Get_SheetType, which for a worksheet depends on the dialog flag
  // already read.
  if (Get_BOF() == nullptr) SetBOF(TBOFRecord::CreateEmptyWorksheet(Get_SheetType()));
  if (!HasEOF()) SetEOF(TRecordPtr<TBaseRecord>(new TEOFRecord()));
  FSheetGlobals.EnsureRequiredRecords();
  FWindow.EnsureRequiredRecords(Get_SheetType() == kChart);
}

void TSheet::MergeFromPxlSheet(TSheet& source) {
  if (&source == this) return;
  FSheetGlobals.MergeFrom(source.FSheetGlobals);
  // The column entries are replaced as a whole, not merged.
  FColumns = source.FColumns;
  FCells.MergeFromPxlCells(source.FCells);
  FWindow.MergeFrom(source.FWindow);
  for (auto& record : source.FOtherRecords) FOtherRecords.push_back(std::move(record));
  source.FOtherRecords.clear();
  // The BOF is cloned, so source keeps its own.
  if (source.Get_BOF() != nullptr) SetBOF(TRecordPtr<TBOFRecord>(static_cast<TBOFRecord*>(source.Get_BOF()->MemberwiseClone())));
  // A fresh EOF is created, and only when this sheet has none.
  if (source.HasEOF() && !HasEOF()) SetEOF(TRecordPtr<TBaseRecord>(new TEOFRecord()));
}

// The notes are passed so that rows holding a comment are kept.
void TSheet::DeleteEmptyRowRecords() { FCells.DeleteEmptyRowRecords(Get_DefRowHeight(), Get_DefRowFlags(), &FNotes); }

int32_t TSheet::Get_DefRowHeight() const {
  const TDefaultRowHeightRecord* r = FSheetGlobals.Get_DefRowHeight();
  return r != nullptr ? r->Get_Height() : TDefaultRowHeightRecord::DefaultHeight;
}

int32_t TSheet::Get_DefRowFlags() const {
  const TDefaultRowHeightRecord* r = FSheetGlobals.Get_DefRowHeight();
  return r != nullptr ? r->Get_Flags() : 0;
}

int32_t TSheet::DefaultRowHeightWord() const {
  const TDefaultRowHeightRecord* r = FSheetGlobals.Get_DefRowHeight();
  // Unlike Get_DefRowHeight, this answers -1 without the record, so a missing record differs from
  // one holding the default height.
  return r != nullptr ? r->Get_Height() : -1;
}

bool TSheet::GetRowHidden(int32_t row) const {
  // Rows the store lacks answer false without asking the store for an item.
  if (!FCells.HasRow(row)) return false;
  // Reading a row's record changes nothing in the store.
  const TRowRecord* record = const_cast<TCellList&>(FCells).Get_Item(row).RowRecord();
  return record != nullptr && record->IsHidden();
}

bool TSheet::GetColHidden(int32_t col) const {
  const TColInfo* entry = FColumns.Find(col);
  return entry != nullptr && entry->Get_Hidden();
}

bool TSheet::Get_HideZeroValues() const {
  const TWindow2Record* w = FWindow.Get_Window2();
  return w != nullptr && w->Get_HideZeroValues();
}

TWorkSheet::TWorkSheet(TWorkbookGlobals* globals, const TSheetGuid& guid) : TSheet(globals, guid) {
  // Worksheets and macro sheets mark their columns as worksheet columns; chart and unsupported
  // sheets leave the flag false.
  Columns().Set_IsWorksheet(true);
}

TMacroSheet::TMacroSheet(TWorkbookGlobals* globals, const TSheetGuid& guid) : TSheet(globals, guid) {
  Columns().Set_IsWorksheet(true);
}

void TDzdUnsupportedSheet::LoadFromStream(TBinRecordLoader& loader, TRecordPtr<TBOFRecord> bof) {
  // The level starts at 1 for the BOF already read. It ends at 0 when the EOF matching that BOF
  // has been read.
  int32_t level = 1;
  const TSectionReader reader(loader);
  while (level > 0) {
    const bool last = reader.BeforeRecord();
    loader.LoadUnsupportedRecord(FRecords, level);
    if (last) TSectionReader::AfterLastRecord(level <= 0);
  }
  if (bof) SetBOF(std::move(bof));
  // No sheet is pushed on the loader here, unlike TSheet::LoadFromStream.
  EnsureRequiredRecords();
}

// ---- TSheetList

int32_t TSheetList::Add(std::unique_ptr<TSheet> sheet) {
  FItems.push_back(std::move(sheet));
  return Get_Count() - 1;
}

TSheet& TSheetList::Get_Item(int32_t index) const {
  if (index < 0 || index >= Get_Count()) throw EArgumentOutOfRangeException();
  return *FItems[static_cast<size_t>(index)];
}

void TSheetList::Truncate(int32_t count) {
  // Nothing happens for a negative count or one not below the size. Otherwise the sheets from
  // count on are destroyed.
  if (count >= 0 && count < Get_Count()) FItems.resize(static_cast<size_t>(count));
}

}  // namespace kestrow
