#include "workbook/model/CellStore.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <bit>
#include <cstring>


namespace kestrow {

namespace {
// Blocks start small, so a small sheet holds little, and double up to 2 MB:
// a sheet of millions of cells then fills huge pages, and its load spends
// less time in the system's page faults.
constexpr size_t kFirstBlockCells = 1024;
constexpr size_t kMaxBlockCells = (size_t{2} << 20) / sizeof(TCell);
constexpr int32_t kMaxCellsInRow = TDzdConsts::Get_MaxColCount();
// The most cells a cell written out of order shifts to take its place in a
// row in order (4 KB); past that it joins the row's runs.
constexpr int32_t kShortShift = 256;

// Merges the sorted runs [first, mid) and [mid, last) in place, through
// buffer, and gives the number of cells written; runs already in order
// cost one comparison.
int64_t MergeRuns(TCell* first, TCell* mid, TCell* last, std::vector<TCell>& buffer) {
  if (first == mid || mid == last || (mid - 1)->Get_Col() < mid->Get_Col()) return 0;
  buffer.assign(first, mid);
  if ((last - 1)->Get_Col() < first->Get_Col()) {
    // The right run goes wholly before the left one, as cells written right
    // to left come: three block copies.
    std::memmove(static_cast<void*>(first), mid, (last - mid) * sizeof(TCell));
    std::memcpy(static_cast<void*>(first + (last - mid)), buffer.data(), buffer.size() * sizeof(TCell));
    return (mid - first) + (last - first);
  }
  const TCell* left = buffer.data();
  const TCell* const leftEnd = left + buffer.size();
  const TCell* right = mid;
  TCell* out = first;
  // out stays behind right: it has written fewer cells than were read.
  while (left != leftEnd && right != last) *out++ = right->Get_Col() < left->Get_Col() ? *right++ : *left++;
  while (left != leftEnd) *out++ = *left++;
  return (mid - first) + (out - first);
}

// The position of col in the sorted entries [first, last), or of the first
// entry after it.
const TCell* LowerBound(const TCell* first, const TCell* last, int32_t col) {
  return std::lower_bound(first, last, col, [](const TCell& c, int32_t value) { return c.Get_Col() < value; });
}
}  // namespace

// ---- TCell

void TCell::BadColumn(int32_t col) { XlsMessages::ThrowException(XlsErr::InvalidCol, {col}); }

TCell TCell::Create(int32_t col, int32_t xf, TCellRecord* record) {
  if (col < 0 || col > TDzdConsts::Get_Max_Columns()) {
    TBaseRecord::ReleaseRec(record);
    XlsMessages::ThrowException(XlsErr::InvalidCol, {col});
  }
  TCell c;
  c.FColXF = ColXF(col, xf);
  if (record == nullptr) return c;
  const TCellType type = record->CellType();
  if (type == TCellType::RK) {
    c.FKind = kRK;
    c.FRK = static_cast<TRKRecord*>(record)->RK();
    TBaseRecord::ReleaseRec(record);
  } else if (type == TCellType::Number) {
    c.FKind = kNumber;
    c.FNumber = static_cast<TNumberRecord*>(record)->Value();
    TBaseRecord::ReleaseRec(record);
  } else if (type == TCellType::BoolErr) {
    auto* b = static_cast<TBoolErrRecord*>(record);
    c.FKind = kBoolErr;
    c.FBoolErr = static_cast<uint16_t>(b->Value() | (b->IsError() ? 0x100 : 0));
    TBaseRecord::ReleaseRec(record);
  } else {
    c.FRecord = record;
  }
  return c;
}

TCell TCell::CreateRK(int32_t col, int32_t xf, int32_t rk) {
  TCell c;
  c.FColXF = ColXF(col, xf);
  c.FKind = kRK;
  c.FRK = rk;
  return c;
}


TCell TCell::CreateBlank(int32_t col, int32_t xf) { return Create(col, xf, TBlankRecord::Instance()); }

TCellRecord* TCell::Get_AsFormula() const {
  return FKind == kRecord && FRecord != nullptr && FRecord->IsFormula() ? FRecord : nullptr;
}

TCellRecord* TCell::Get_AsLabel() const {
  return FKind == kRecord && FRecord != nullptr && FRecord->IsSharedString() ? FRecord : nullptr;
}

double TCell::GetNumericValue(int32_t& kind, int32_t& errorCode) const {
  switch (FKind) {
    case kRK:
      kind = kNumericKindNumber;
      errorCode = kNoErrorCode;
      return TRKRecord::GetValue(FRK);
    case kNumber:
      kind = kNumericKindNumber;
      errorCode = kNoErrorCode;
      return FNumber;
    case kBoolErr:
      return TBoolErrRecord(static_cast<uint8_t>(FBoolErr), (FBoolErr & 0x100) != 0).GetNumericValue(kind, errorCode);
    default:
      if (FRecord == nullptr) {
        kind = kNumericKindEmpty;
        errorCode = kNoErrorCode;
        return 0;
      }
      return FRecord->GetNumericValue(kind, errorCode);
  }
}

void TCell::FreeRec() const {
  if (FKind == kRecord && FRecord != nullptr) FRecord->FreeRec();
}

TDetachedRow::~TDetachedRow() {
  for (auto it = Cells.rbegin(); it != Cells.rend(); ++it) it->FreeRec();
}

// ---- TCellList: rows

TCellList::TCellList(TWorkbookGlobals* globals, const IFontSource* fonts,
                     const IDefaultRowHeightSource* defRowHeightSource, TCellCount* cellCount)
    : FGlobals(globals),
      FFonts(fonts),
      FDefRowHeightSource(defRowHeightSource),
      FCellCount(cellCount != nullptr ? cellCount : &FOwnCount) {}

TCellList::~TCellList() { Clear(); }

TCellList::CellBlock TCellList::NewCells(size_t count) {
  static_assert(std::is_trivially_copyable_v<TCell> && std::is_trivially_destructible_v<TCell>);
  return CellBlock(static_cast<TCell*>(::operator new(count * sizeof(TCell))));
}

TCellList::CellBlock TCellList::NewBlock(size_t count) {
  const size_t bytes = count * sizeof(TCell);
  if (bytes < kLargePage) return NewCells(count);
  return CellBlock(static_cast<TCell*>(AllocateLargeBlock(bytes)), CellBlockDeleter{bytes});
}

TCellList::Row& TCellList::RowAt(int32_t row) {
  return static_cast<const TCellList*>(this)->RowAt(row);
}

TCellList::Row& TCellList::RowAt(int32_t row) const {
  if (row < 0 || row >= Get_Count()) throw EArgumentOutOfRangeException();
  Row& r = FRows[static_cast<size_t>(row)];
  Settle(r);
  return r;
}

void TCellList::GrowTo(int32_t row) {
  if (row >= Get_Count()) FRows.resize(static_cast<size_t>(row) + 1);
}

TCell* TCellList::AllocateInBlock(int32_t count) {
  const auto n = static_cast<size_t>(count);
  if (FBlocks.empty() || FBlockUsed + n > FBlockSize) {
    const size_t next = FBlocks.empty() ? kFirstBlockCells : std::min(FBlockSize * 2, kMaxBlockCells);
    const size_t size = std::max(next, n);
    FBlocks.push_back(NewBlock(size));
    FBlockSize = size;
    FBlockUsed = 0;
    FBlockBytes += size * sizeof(TCell);
  }
  TCell* p = FBlocks.back().get() + FBlockUsed;
  FBlockUsed += n;
  return p;
}

void TCellList::FreeCells(Row& r) {
  if (r.Cells != nullptr && (r.UsedCols & kInBlock) == 0) {
    FHeapCellBytes -= static_cast<size_t>(r.Capacity) * sizeof(TCell);
    ::operator delete(r.Cells);
  }
  r.Cells = nullptr;
  r.Capacity = 0;
  r.UsedCols &= ~(kInBlock | kOpenInBlock);
}

void TCellList::ReturnSpareSlots(const Row& r, int32_t keep) {
  const auto spare = static_cast<size_t>(r.Capacity - keep);
  if (spare > 0 && !FBlocks.empty() && r.Cells + r.Capacity == FBlocks.back().get() + FBlockUsed) FBlockUsed -= spare;
}

void TCellList::EnsureCapacity(Row& r, int32_t needed) {
  const bool inBlock = (r.UsedCols & kInBlock) != 0;
  const bool open = (r.UsedCols & kOpenInBlock) != 0;
  if (GrowsInPlace(r) && r.Capacity >= needed) return;
  int32_t capacity = r.Capacity + r.Capacity / 2;
  if (capacity < 4) capacity = 4;
  if (capacity < needed) capacity = needed;
  if (capacity > kMaxCellsInRow) capacity = kMaxCellsInRow;
  TCell* cells = NewCells(static_cast<size_t>(capacity)).release();
  if (r.Count > 0) std::memcpy(static_cast<void*>(cells), r.Cells, r.Count * sizeof(TCell));
  FCellsMoved += r.Count;
  const uint16_t count = r.Count;
  if (open) ReturnSpareSlots(r, 0);
  FreeCells(r);
  r.Cells = cells;
  r.Count = count;
  r.Capacity = static_cast<uint16_t>(capacity);
  FHeapCellBytes += static_cast<size_t>(capacity) * sizeof(TCell);
  // A row that was moved into a shared block once and grows again keeps
  // its spare room from now on: moving it on every visit would cost time
  // and block space for each cell of a file that jumps between rows.
  if (inBlock && !open) r.UsedCols |= kRevisited;
}

void TCellList::TrimRow(Row& r) {
  if ((r.UsedCols & kOpenInBlock) != 0) {
    // Already in its block: only the room it did not use goes.
    ReturnSpareSlots(r, r.Count);
    r.Capacity = r.Count;
    r.UsedCols &= ~kOpenInBlock;
    if (r.Count == 0) {
      r.Cells = nullptr;
      r.UsedCols &= ~kInBlock;
    }
    return;
  }
  if ((r.UsedCols & (kInBlock | kRevisited)) != 0 || r.Cells == nullptr) return;
  if (r.Count == 0) {
    FreeCells(r);
    return;
  }
  TCell* cells = AllocateInBlock(r.Count);
  std::memcpy(static_cast<void*>(cells), r.Cells, r.Count * sizeof(TCell));
  FCellsMoved += r.Count;
  const uint16_t count = r.Count;
  FreeCells(r);
  r.Cells = cells;
  r.Count = count;
  r.Capacity = count;
  r.UsedCols |= kInBlock;
}

void TCellList::ReleaseRow(Row& r) {
  for (int32_t i = r.Count - 1; i >= 0; --i) r.Cells[i].FreeRec();
  r.Count = 0;
  r.UsedCols &= ~kUnsorted;
  FreeCells(r);
  TBaseRecord::ReleaseRec(r.RowRecord);
  r.RowRecord = nullptr;
}

bool TCellList::FindIn(const Row& r, int32_t col, int32_t& index) {
  // The first guesses are the column itself (in a dense row from column 0
  // the cell of column c sits at c), then jumps by the column difference;
  // in a sparse row those may each narrow the bounds by one cell only, so
  // after a few the search halves them instead.
  int32_t lo = 0, hi = r.Count - 1;
  index = col;
  for (int guesses = 0;; ++guesses) {
    if (guesses >= 3) index = lo + (hi - lo) / 2;
    if (index > hi) index = hi;
    if (index < lo) index = lo;
    if (lo > hi) return false;
    const int32_t c = r.Cells[index].Get_Col();
    if (c == col) return true;
    if (c > col) hi = index - 1;
    else lo = index + 1;
    index += col - c;
  }
}

void TCellList::InsertIn(Row& r, int32_t index, const TCell& cell) {
  EnsureCapacity(r, r.Count + 1);
  if (index < r.Count) {
    std::memmove(static_cast<void*>(r.Cells + index + 1), r.Cells + index, (r.Count - index) * sizeof(TCell));
    FCellsMoved += r.Count - index;
  }
  r.Cells[index] = cell;
  ++r.Count;
}

bool TCellList::FindEntry(const Row& r, int32_t col, int32_t& index) {
  if ((r.UsedCols & kUnsorted) == 0) return FindIn(r, col, index);
  // The runs, largest first, have the sizes of the bits of the count.
  int32_t start = 0;
  for (uint32_t bits = r.Count; bits != 0;) {
    const auto size = static_cast<int32_t>(std::bit_floor(bits));
    bits -= static_cast<uint32_t>(size);
    const TCell* first = r.Cells + start;
    start += size;
    if (col < first->Get_Col() || col > first[size - 1].Get_Col()) continue;
    const TCell* at = LowerBound(first, first + size, col);
    if (at->Get_Col() == col) {
      index = static_cast<int32_t>(at - r.Cells);
      return true;
    }
  }
  return false;
}

void TCellList::AddOutOfOrder(Row& r, const TCell& cell) {
  EnsureCapacity(r, r.Count + 1);
  // A sorted row is a valid layout of runs whatever its count: each piece
  // of it is sorted.
  r.UsedCols |= kUnsorted;
  const int32_t count = r.Count;
  r.Cells[r.Count++] = cell;
  // Adding one to the count carries over its lowest one bits: the runs of
  // those sizes at the end merge with the new cell into one run. Each
  // entry takes part in at most one merge per bit of the count.
  TCell* const end = r.Cells + r.Count;
  TCell* run = end - 1;
  for (int32_t size = 1; (count & size) != 0; size <<= 1) {
    FCellsMoved += MergeRuns(run - size, run, end, FMergeBuffer);
    run -= size;
  }
  if ((r.Count & (r.Count - 1)) == 0) r.UsedCols &= ~kUnsorted;  // one run: in order
}

void TCellList::MergeRowRuns(Row& r) const {
  // The runs merge from the smallest, at the end, to the largest.
  TCell* const end = r.Cells + r.Count;
  TCell* run = end;
  for (int32_t size = 1; size <= r.Count; size <<= 1) {
    if ((r.Count & size) == 0) continue;
    FCellsMoved += MergeRuns(run - size, run, end, FMergeBuffer);
    run -= size;
  }
  r.UsedCols &= ~kUnsorted;
}


void TCellList::AddRecord(const TCell& cell, int32_t row, bool keepFormula, TVirtualReader*) {
  if (row < 0 || row > TDzdConsts::Get_Max_Rows()) {
    cell.FreeRec();
    XlsMessages::ThrowException(XlsErr::InvalidRow, {row});
  }
  CountCell(cell);
  // The row filled before gets its final size first, so that its spare
  // room can go back to the block before this row takes room there.
  if (FLastRow != row) {
    if (FLastRow >= 0 && FLastRow < Get_Count()) TrimRow(FRows[static_cast<size_t>(FLastRow)]);
    FLastRow = row;
    if (FRowProgress != nullptr && *FRowProgress) {
      try {
        (*FRowProgress)(row + 1);
      } catch (...) {
        cell.FreeRec();
        throw;
      }
    }
  }
  const bool newRow = row >= Get_Count();
  GrowTo(row);
  Row& r = FRows[static_cast<size_t>(row)];
  if (newRow || r.Capacity == 0) {
    const int32_t hint = LastRowCapacity(row);
    if (hint > 0 && r.Cells == nullptr) {
      // Room for as many cells as the row before: files write rows of the
      // same shape one after another.
      r.Cells = AllocateInBlock(hint);
      r.Capacity = static_cast<uint16_t>(hint);
      r.UsedCols |= kInBlock | kOpenInBlock;
    }
  }
  int32_t index;
  const int32_t col = cell.Get_Col();
  if (r.Count == 0 || ((r.UsedCols & kUnsorted) == 0 && r.Cells[r.Count - 1].Get_Col() < col)) {
    // After the row's last cell, the way files write cells: no search,
    // nothing to shift.
    if (r.Count < r.Capacity && GrowsInPlace(r)) r.Cells[r.Count++] = cell;
    else InsertIn(r, r.Count, cell);
  } else if (FindEntry(r, col, index)) {
    if (keepFormula && cell.Get_HasValue()) {
      SetRecordValue(r.Cells[index], cell);
    } else {
      r.Cells[index].FreeRec();
      r.Cells[index] = cell;
    }
  } else if ((r.UsedCols & kUnsorted) == 0 && r.Count - index <= kShortShift) {
    // Near the row's end, or in a short row (a BIFF8 row has 256 columns):
    // shifting the few cells after its place costs less than runs do.
    InsertIn(r, index, cell);
  } else {
    // Before the row's last cell: it joins the row's sorted runs instead
    // of shifting every cell after its place.
    AddOutOfOrder(r, cell);
  }
}

const TCell* TCellList::CellAt(int32_t row, int32_t col) const {
  if (row < 0 || row >= Get_Count()) return nullptr;
  const Row& r = FRows[static_cast<size_t>(row)];
  int32_t index;
  return FindEntry(r, col, index) ? &r.Cells[index] : nullptr;
}

void TCellList::AddMultipleCells(std::unique_ptr<TMultipleValueRecord> run, int32_t row, TVirtualReader* reader) {
  while (!run->Eof()) AddRecord(run->ExtractOneRecord(), row, false, reader);
}

void TCellList::AddRowRecord(int32_t row, TRowRecord* rowRecord) {
  if (row < 0 || row > TDzdConsts::Get_Max_Rows()) {
    TBaseRecord::ReleaseRec(rowRecord);
    XlsMessages::ThrowException(XlsErr::InvalidRow, {row});
  }
  GrowTo(row);
  Row& r = FRows[static_cast<size_t>(row)];
  if (r.RowRecord == nullptr) r.RowRecord = rowRecord;
  else TBaseRecord::ReleaseRec(rowRecord);  // a second ROW record for a row: the first stays
}

void TCellList::AddRow(int32_t row) {
  if (!HasRow(row)) AddRowRecord(row, CreateDefaultRow());
}

bool TCellList::HasRow(int32_t row) const {
  return row >= 0 && row < Get_Count() && FRows[static_cast<size_t>(row)].RowRecord != nullptr;
}

TRowRecord* TCellList::CreateDefaultRow() const { return new TRowRecord(DefRowHeightVisual()); }

int32_t TCellList::DefRowHeightVisual() const {
  const int32_t word = FDefRowHeightSource != nullptr ? FDefRowHeightSource->DefaultRowHeightWord() : -1;
  return word < 0 ? 255 : word;
}

void TCellList::MergeFromPxlCells(TCellList& source) {
  if (&source == this) return;
  if (Get_Count() + source.Get_Count() > TDzdConsts::Get_MaxRowCount())
    XlsMessages::ThrowException(XlsErr::TooManyRows, {Get_Count() + source.Get_Count(), TDzdConsts::Get_MaxRowCount()});
  FPool.TakeOver(source.FPool);
  for (auto& b : source.FBlocks) FBlocks.push_back(std::move(b));
  // Blocks taken over are full as far as this list is concerned.
  if (!source.FBlocks.empty()) {
    FBlockUsed = FBlockSize;
  }
  FBlockBytes += source.FBlockBytes;
  FHeapCellBytes += source.FHeapCellBytes;
  source.FBlocks.clear();
  source.FBlockBytes = source.FHeapCellBytes = source.FBlockUsed = source.FBlockSize = 0;
  FRows.reserve(FRows.size() + source.FRows.size());
  for (Row& r : source.FRows) {
    FRows.push_back(r);
    r = Row();
  }
  source.FLastRow = -1;
}

// ---- TCellList: reading

TCellAndRowRecordList TCellList::Get_Item(int32_t row) {
  RowAt(row);
  return TCellAndRowRecordList(*this, row);
}

int32_t TCellList::Get_ColCount() const {
  int32_t result = 0;
  for (Row& r : FRows) {
    Settle(r);
    if (r.Count > 0) result = std::max(result, r.Cells[r.Count - 1].Get_Col() + 1);
  }
  return result;
}

void TCellList::DeleteEmptyRowRecords(int32_t defaultHeight, int32_t defaultFlags, const INoteList* notes) {
  const bool hiddenByDefault = (defaultFlags & 2) != 0;
  for (int32_t i = Get_Count() - 1; i >= 0; --i) {
    Row& r = FRows[static_cast<size_t>(i)];
    Settle(r);  // the sheet is loaded: every row is read in order from now on
    const bool last = i == Get_Count() - 1;
    if (r.Count > 0) {
      if (r.RowRecord == nullptr) r.RowRecord = CreateDefaultRow();
      continue;
    }
    const bool keep = r.RowRecord != nullptr && (r.RowRecord->IsModified(defaultHeight, hiddenByDefault) ||
                                                 (notes != nullptr && notes->HasNotes(i)));
    if (keep) continue;
    if (r.RowRecord == nullptr && !last) continue;  // an empty slot inside the sheet stays as it is
    if (r.RowRecord == nullptr && notes != nullptr && notes->HasNotes(i)) continue;
    if (last) {
      // The row count ends at the last row with a cell, a row record that
      // differs from the default, or a comment.
      ReleaseRow(r);
      FRows.pop_back();
      if (FLastRow >= Get_Count()) FLastRow = -1;
    } else {
      TBaseRecord::ReleaseRec(r.RowRecord);
      r.RowRecord = nullptr;
    }
  }
  std::vector<TCell>().swap(FMergeBuffer);  // no row is left to merge
}

// ---- TCellList: list of rows

void TCellList::Insert(int32_t index) {
  if (index < 0 || index > Get_Count()) throw EArgumentOutOfRangeException();
  if (Get_Count() + 1 > TDzdConsts::Get_MaxRowCount())
    XlsMessages::ThrowException(XlsErr::TooManyRows, {Get_Count() + 1, TDzdConsts::Get_MaxRowCount()});
  FRows.insert(FRows.begin() + index, Row());
  if (FLastRow >= index) ++FLastRow;
}

void TCellList::RemoveAt(int32_t row) {
  ReleaseRow(RowAt(row));
  FRows.erase(FRows.begin() + row);
  if (FLastRow == row) FLastRow = -1;
  else if (FLastRow > row) --FLastRow;
}

int32_t TCellList::LastRowCapacity(int32_t row) const {
  if (row <= 0 || row - 1 >= Get_Count()) return 0;
  return FRows[static_cast<size_t>(row - 1)].Count;
}

void TCellList::Clear() {
  for (auto it = FRows.rbegin(); it != FRows.rend(); ++it) ReleaseRow(*it);
  FRows.clear();
  FBlocks.clear();
  FBlockUsed = FBlockSize = FBlockBytes = 0;
  FLastRow = -1;
}

TDetachedRow TCellList::NilRecord(int32_t row) {
  Row& r = RowAt(row);
  TDetachedRow d;
  d.Cells.assign(r.Cells, r.Cells + r.Count);
  d.RowRecord.reset(r.RowRecord);
  r.RowRecord = nullptr;
  r.Count = 0;
  FreeCells(r);
  r.UsedCols = 0;
  return d;
}

void TCellList::Add(TDetachedRow row) { AddRow(std::move(row), Get_Count()); }

void TCellList::AddRow(TDetachedRow row, int32_t index) {
  if (index < 0) throw EArgumentOutOfRangeException();
  if (std::max(index, Get_Count()) + 1 > TDzdConsts::Get_MaxRowCount())
    XlsMessages::ThrowException(XlsErr::TooManyRows, {std::max(index, Get_Count()) + 1, TDzdConsts::Get_MaxRowCount()});
  while (Get_Count() < index) FRows.emplace_back();
  FRows.emplace_back();
  Row& r = FRows.back();
  if (!row.Cells.empty()) {
    EnsureCapacity(r, static_cast<int32_t>(row.Cells.size()));
    std::memcpy(static_cast<void*>(r.Cells), row.Cells.data(), row.Cells.size() * sizeof(TCell));
    r.Count = static_cast<uint16_t>(row.Cells.size());
    row.Cells.clear();  // the store owns their records now
  }
  r.RowRecord = row.RowRecord.release();
}

size_t TCellList::MemoryUsed() const {
  return FRows.capacity() * sizeof(Row) + FBlockBytes + FHeapCellBytes + FPool.BytesReserved();
}

// ---- one row seen as a list

int32_t TCellAndRowRecordList::Count() const { return FOwner->RowAt(FRow).Count; }

TCell TCellAndRowRecordList::Get_Item(int32_t index) const {
  const auto& r = FOwner->RowAt(FRow);
  if (index < 0 || index >= r.Count) throw EArgumentOutOfRangeException();
  return r.Cells[index];
}

bool TCellAndRowRecordList::Find(int32_t col, int32_t& index) const { return TCellList::FindIn(FOwner->RowAt(FRow), col, index); }

void TCellAndRowRecordList::Add(const TCell& cell) {
  int32_t index;
  if (Find(cell.Get_Col(), index)) Replace(index, cell);
  else Insert(index, cell);
}

void TCellAndRowRecordList::Insert(int32_t index, const TCell& cell) {
  auto& r = FOwner->RowAt(FRow);
  if (index < 0 || index > r.Count || r.Count >= kMaxCellsInRow) throw EArgumentOutOfRangeException();
  FOwner->InsertIn(r, index, cell);
}

void TCellAndRowRecordList::Replace(int32_t index, const TCell& cell) {
  auto& r = FOwner->RowAt(FRow);
  if (index < 0 || index >= r.Count) throw EArgumentOutOfRangeException();
  r.Cells[index].FreeRec();
  r.Cells[index] = cell;
}

void TCellAndRowRecordList::RemoveAt(int32_t index) {
  auto& r = FOwner->RowAt(FRow);
  if (index < 0 || index >= r.Count) throw EArgumentOutOfRangeException();
  r.Cells[index].FreeRec();
  DeleteAndNotDestroy(index);
}

void TCellAndRowRecordList::DeleteAndNotDestroy(int32_t index) {
  auto& r = FOwner->RowAt(FRow);
  if (index < 0 || index >= r.Count) throw EArgumentOutOfRangeException();
  std::memmove(static_cast<void*>(r.Cells + index), r.Cells + index + 1, (r.Count - index - 1) * sizeof(TCell));
  --r.Count;
}

void TCellAndRowRecordList::Clear() { FreeRecs(); }

void TCellAndRowRecordList::FreeRecs() {
  auto& r = FOwner->RowAt(FRow);
  for (int32_t i = r.Count - 1; i >= 0; --i) r.Cells[i].FreeRec();
  r.Count = 0;
}

bool TCellAndRowRecordList::HasData() const {
  const auto& r = FOwner->RowAt(FRow);
  return r.Count > 0 || r.RowRecord != nullptr;
}

void TCellAndRowRecordList::TrimToSize() { FOwner->TrimRow(FOwner->RowAt(FRow)); }

TRowRecord* TCellAndRowRecordList::RowRecord() const { return FOwner->RowAt(FRow).RowRecord; }

void TCellAndRowRecordList::UpdateRow(TCellAndRowRecordList other) {
  auto& mine = FOwner->RowAt(FRow);
  auto& theirs = other.FOwner->RowAt(other.FRow);
  if (&mine == &theirs) return;
  TBaseRecord::ReleaseRec(mine.RowRecord);
  mine.RowRecord = theirs.RowRecord;
  theirs.RowRecord = nullptr;
}

void TCellAndRowRecordList::UpdateCopy(TCellAndRowRecordList other, TSheetInfo* info, bool copyRow) {
  auto& mine = FOwner->RowAt(FRow);
  TRowRecord* source = other.RowRecord();
  TRowRecord* copy = copyRow && source != nullptr ? static_cast<TRowRecord*>(TBaseRecord::Clone(source, info)) : nullptr;
  TBaseRecord::ReleaseRec(mine.RowRecord);
  mine.RowRecord = copy;
}

void TCellAndRowRecordList::CopyFrom(TCellAndRowRecordList other, TSheetInfo* info) {
  if (other.FOwner == FOwner && other.FRow == FRow) return;
  FreeRecs();
  const int32_t n = other.Count();
  for (int32_t i = 0; i < n; ++i) {
    TCell c = other.Get_Item(i);
    if (TCellRecord* rec = c.Get_AsCell()) {
      auto* copy = static_cast<TCellRecord*>(TBaseRecord::Clone(rec, info));
      c = TCell::Create(c.Get_Col(), c.Get_XF(), copy);
    }
    auto& r = FOwner->RowAt(FRow);
    FOwner->InsertIn(r, r.Count, c);
  }
  UpdateCopy(other, info, true);
}

int32_t TCellAndRowRecordList::Get_rMinCol() const { return static_cast<int32_t>((FOwner->RowAt(FRow).UsedCols >> 16) & 0x3FFF); }

void TCellAndRowRecordList::Set_rMinCol(int32_t value) {
  auto& r = FOwner->RowAt(FRow);
  r.UsedCols = (r.UsedCols & ~(0x3FFFu << 16)) | ((static_cast<uint32_t>(value) & 0x3FFF) << 16);
}

int32_t TCellAndRowRecordList::Get_rMaxCol() const { return static_cast<int32_t>(FOwner->RowAt(FRow).UsedCols & 0x3FFF); }

void TCellAndRowRecordList::Set_rMaxCol(int32_t value) {
  auto& r = FOwner->RowAt(FRow);
  r.UsedCols = (r.UsedCols & ~0x3FFFu) | (static_cast<uint32_t>(value) & 0x3FFF);
}

}  // namespace kestrow
