// The cells and row records of one sheet. Rows are kept by index from 0;
// each row holds its cells sorted by column. While a sheet is filled, a
// cell that arrives before the row's last one is not shifted into place:
// the row becomes a few sorted runs, merged like the digits of a binary
// counter as cells come, and is put in one order when it is read. A row
// then costs about the same whatever order the file writes its cells in.
// A cell entry is 16 bytes: column and cell format, and either the cell's
// number (RK form, a double, a boolean or error code) held in place, or
// the record that holds the content. Rows are small slots in one array and
// the cells of rows that loading has finished live in blocks shared by many
// rows, so a sheet of numbers costs a little over 16 bytes a cell.
#pragma once

#include "platform/LargeBlocks.h"
#include "workbook/core/RowProgress.h"
#include "workbook/core/WorkbookLimits.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/CellRecords.h"
#include "workbook/model/RecordPool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace kestrow {

class IFontSource;
class TWorkbookGlobals;
class TVirtualReader;  // never active here: cells always go to the store

// What a cell record may ask of the store it lives in.
class ICellList {
 public:
  virtual ~ICellList() = default;
  virtual TWorkbookGlobals* Get_Globals() const = 0;
  // What turns the font indexes of formatting runs into fonts.
  virtual const IFontSource* Get_FontSource() const = 0;
};

// The sheet's DEFAULTROWHEIGHT height word, or -1 when the sheet has none.
class IDefaultRowHeightSource {
 public:
  virtual ~IDefaultRowHeightSource() = default;
  virtual int32_t DefaultRowHeightWord() const = 0;
};

// Whether a row holds a comment.
class INoteList {
 public:
  virtual ~INoteList() = default;
  virtual bool HasNotes(int32_t row) const = 0;
};

class TCell {
 public:
  TCell() : FColXF(0), FKind(kRecord), FRecord(nullptr) {}

  // Takes the record. RK, number, boolean and error records are folded into
  // the entry and released at once. A column outside 0..16383 raises
  // XlsErr 0x26 (and releases the record): a column never wraps.
  static TCell Create(int32_t col, int32_t xf, TCellRecord* record);
  static TCell CreateRK(int32_t col, int32_t xf, int32_t rk);
  static TCell CreateNumber(int32_t col, int32_t xf, double value) {
    TCell c;
    c.FColXF = ColXF(col, xf);
    // Held as the double itself: both forms take the same 16 bytes, and an
    // RK form would give back the same value. Negative zero reads as zero,
    // as it does through an RK form.
    c.FKind = kNumber;
    c.FNumber = value == 0 ? 0.0 : value;
    return c;
  }
  static TCell CreateBlank(int32_t col, int32_t xf);

  bool IsRK() const { return FKind == kRK; }
  // The content is held in the entry itself (RK, number, boolean, error).
  bool IsInline() const { return FKind != kRecord; }
  int32_t Get_Col() const { return static_cast<int32_t>((FColXF >> 16) & 0x3FFF); }
  int32_t Get_XF() const { return static_cast<int32_t>(FColXF & 0xFFFF); }
  int32_t RK() const { return FRK; }
  // The record, null for content held in the entry.
  TCellRecord* Get_AsCell() const { return FKind == kRecord ? FRecord : nullptr; }
  TCellRecord* Get_AsFormula() const;
  TCellRecord* Get_AsLabel() const;
  bool Get_IsCell() const { return FKind != kRecord || FRecord != nullptr; }
  bool Get_IsBlank() const { return FKind == kRecord && FRecord != nullptr && FRecord->CellType() == TCellType::Blank; }
  bool Get_IsEmpty() const { return FColXF == 0 && FKind == kRecord && FRecord == nullptr; }
  bool Get_HasValue() const { return FKind != kRecord || FRecord != nullptr; }
  bool Get_NullValue() const { return FKind == kRecord && FRecord == nullptr; }

  void GetValue(const ICellList* cellList, TFormulaArg* formulaArg, TCellValue& value) const;
  // A text cell's characters where its record keeps them (TCellRecord::
  // TextView); false for any other content.
  bool TextView(UStringView& text) const { return FKind == kRecord && FRecord != nullptr && FRecord->TextView(text); }
  double GetNumericValue(int32_t& kind, int32_t& errorCode) const;
  // Releases the record (nothing for content held in the entry).
  void FreeRec() const;
  void SetXF(int32_t xf) { FColXF = (FColXF & 0xFFFF0000u) | (static_cast<uint32_t>(xf) & 0xFFFFu); }

 private:
  enum Kind : uint32_t { kRecord = 0, kRK = 1, kNumber = 2, kBoolErr = 3 };
  static uint32_t ColXF(int32_t col, int32_t xf) {
    if (col < 0 || col > TDzdConsts::Get_Max_Columns()) BadColumn(col);
    return (static_cast<uint32_t>(col) << 16) | (static_cast<uint32_t>(xf) & 0xFFFFu);
  }
  [[noreturn]] static void BadColumn(int32_t col);
  uint32_t FColXF;
  uint32_t FKind;
  union {
    TCellRecord* FRecord;
    int32_t FRK;
    double FNumber;
    uint16_t FBoolErr;  // low byte the value, bit 8 the error flag
  };
};
static_assert(sizeof(TCell) == 16, "a cell entry is two words and a payload");

// A run of cells from one record (MULRK, MULBLANK).
class TMultipleValueRecord {
 public:
  virtual ~TMultipleValueRecord() = default;
  virtual bool Eof() const = 0;
  virtual TCell ExtractOneRecord() = 0;
};

// An allocator for a list that may grow large (a sheet's rows): from a
// quarter of a large page on, its storage is whole large pages (capacity
// costs memory only where it is written).
template <class T>
struct TLargePageAllocator {
  using value_type = T;
  TLargePageAllocator() = default;
  template <class U>
  TLargePageAllocator(const TLargePageAllocator<U>&) noexcept {}
  static size_t BlockBytes(size_t n) {
    const size_t bytes = n * sizeof(T);
    return bytes >= kLargePage / 4 && bytes < kLargePage ? kLargePage : bytes;
  }
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLargeBlock(BlockBytes(n)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, BlockBytes(n)); }
  template <class U>
  bool operator==(const TLargePageAllocator<U>&) const noexcept {
    return true;
  }
};

class TCellList;

// A row's cells taken out of a store (NilRecord), owned until added again.
class TDetachedRow {
 public:
  TDetachedRow() = default;
  TDetachedRow(TDetachedRow&&) noexcept = default;
  TDetachedRow& operator=(TDetachedRow&&) noexcept = default;
  ~TDetachedRow();
  std::vector<TCell> Cells;
  TRecordPtr<TRowRecord> RowRecord;
};

// One row of a store, seen through its list: the operations of a row list.
class TCellAndRowRecordList {
 public:
  TCellAndRowRecordList(TCellList& owner, int32_t row) : FOwner(&owner), FRow(row) {}
  int32_t Count() const;
  TCell Get_Item(int32_t index) const;  // outside 0..count-1: EArgumentOutOfRangeException
  void Set_Item(int32_t index, const TCell& cell) { Replace(index, cell); }
  bool Find(int32_t col, int32_t& index) const;
  void Add(const TCell& cell);
  void Insert(int32_t index, const TCell& cell);
  void Replace(int32_t index, const TCell& cell);
  void RemoveAt(int32_t index);
  void DeleteAndNotDestroy(int32_t index);
  void Clear();
  void FreeRecs();
  bool HasData() const;
  void TrimToSize();
  TRowRecord* RowRecord() const;
  void UpdateRow(TCellAndRowRecordList other);
  void UpdateCopy(TCellAndRowRecordList other, TSheetInfo* info, bool copyRow);
  void CopyFrom(TCellAndRowRecordList other, TSheetInfo* info);
  bool Get_CanJoinRecords() const { return true; }
  int32_t Get_rMinCol() const;
  void Set_rMinCol(int32_t value);
  int32_t Get_rMaxCol() const;
  void Set_rMaxCol(int32_t value);

 private:
  TCellList* FOwner;
  int32_t FRow;
};

class TCellList : public ICellList {
 public:
  // cellCount: the workbook's count of loaded cells, which every cell
  // added goes into (not owned; null: a count of this store's own).
  TCellList(TWorkbookGlobals* globals = nullptr, const IFontSource* fonts = nullptr,
            const IDefaultRowHeightSource* defRowHeightSource = nullptr, TCellCount* cellCount = nullptr);
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;
  ~TCellList() override;

  TWorkbookGlobals* Get_Globals() const override { return FGlobals; }
  const IFontSource* Get_FontSource() const override { return FFonts; }

  // Told every row that filling moves to (see TRowProgress); not owned,
  // null for none. It must outlive the filling.
  void SetRowProgress(const TRowProgress* progress) { FRowProgress = progress; }

  // Filling, rows and columns from 0. A row outside 0..1048575 raises
  // XlsErr 0x25 (and releases the cell's record). Every cell added counts
  // against the workbook's limit of loaded cells, also one that replaces a
  // cell before it: past it, XlsErr 0x64 (and the record is released).
  void AddRecord(const TCell& cell, int32_t row, TVirtualReader* reader = nullptr) {
    // The way files write cells: after the last one of the row being
    // filled, into room it has. Everything else takes the full path.
    if (row == FLastRow && static_cast<size_t>(row) < FRows.size()) {
      Row& r = FRows[static_cast<size_t>(row)];
      if (r.Count < r.Capacity && GrowsInPlace(r) && (r.UsedCols & kUnsorted) == 0 &&
          (r.Count == 0 || r.Cells[r.Count - 1].Get_Col() < cell.Get_Col())) {
        CountCell(cell);
        r.Cells[r.Count++] = cell;
        return;
      }
    }
    AddRecord(cell, row, false, reader);
  }
  void AddRecord(const TCell& cell, int32_t row, bool keepFormula, TVirtualReader* reader);
  // Adds every cell of the run to the row; the run is freed in any case.
  void AddMultipleCells(std::unique_ptr<TMultipleValueRecord> run, int32_t row, TVirtualReader* reader = nullptr);
  // Takes the row record; a row that has one keeps it and the new one is released.
  void AddRowRecord(int32_t row, TRowRecord* rowRecord);
  void AddRow(int32_t row);
  bool HasRow(int32_t row) const;
  TRowRecord* CreateDefaultRow() const;
  int32_t DefRowHeightVisual() const;
  // Moves every row of source, in order, to the end of this store.
  void MergeFromPxlCells(TCellList& source);

  // Records for cells of this sheet come from its pool.
  template <class T, class... Args>
  T* NewRecord(Args&&... args) {
    return FPool.New<T>(std::forward<Args>(args)...);
  }
  // Text for those records, kept as long as the pool.
  UStringView CopyText(UStringView text) { return FPool.CopyText(text); }

  // Reading.
  int32_t Get_Count() const { return static_cast<int32_t>(FRows.size()); }
  TCellAndRowRecordList Get_Item(int32_t row);
  TCellAndRowRecordList Cells(int32_t row) { return Get_Item(row); }
  // index -1 finds the cell by its column; else the index-th cell of the row.
  void GetValue(int32_t row, int32_t col, int32_t index, TCellValue& value, int32_t& xf,
                TFormulaArg* formulaArg = nullptr) const;
  // The index-th cell of the row, with its cell format: true with a view of
  // its text where it is a text cell whose record keeps the characters
  // (TCell::TextView), the view lasting while the cell does; else false with
  // its value, as GetValue gives it (value and xf alike), so that a reader
  // that wants either finds the cell once.
  bool GetTextOrValue(int32_t row, int32_t index, UStringView& text, TCellValue& value, int32_t& xf) const;
  int32_t Get_ColCount() const;
  void DeleteEmptyRowRecords(int32_t defaultHeight, int32_t defaultFlags, const INoteList* notes);

  // The list of rows.
  void Insert(int32_t index);  // an empty row; more than 1048576 rows raise XlsErr 0x31
  void RemoveAt(int32_t row);
  int32_t LastRowCapacity(int32_t row) const;
  void Clear();
  TDetachedRow NilRecord(int32_t row);
  void Add(TDetachedRow row);
  void AddRow(TDetachedRow row, int32_t index);

  // The cell at row, col, null when there is none. Unlike the readers of a
  // row it leaves the row's order as filling left it: for the loader's
  // questions about a cell it has just stored, between cells of that row.
  const TCell* CellAt(int32_t row, int32_t col) const;

  // Bytes held for cells and rows (not for the records cells refer to).
  size_t MemoryUsed() const;
  // The cell entries filling has copied, shifted or put in order so far:
  // a small multiple of the cells added, whatever order they came in.
  int64_t CellsMoved() const { return FCellsMoved; }
  // The cells loaded into the count this store adds to.
  int64_t CellsCounted() const { return FCellCount->Count(); }

 private:
  friend class TCellAndRowRecordList;
  struct Row {
    TCell* Cells = nullptr;
    TRowRecord* RowRecord = nullptr;
    uint16_t Count = 0;
    uint16_t Capacity = 0;
    uint32_t UsedCols = 0;  // bits 16-29 first used column, 0-13 last; bits 14-15, 30-31 storage state
  };
  static_assert(sizeof(Row) == 24);
  static constexpr uint32_t kInBlock = 1u << 31;   // cells live in a shared block
  static constexpr uint32_t kRevisited = 1u << 30;  // grew again after it was trimmed once
  // The row being filled, placed in a shared block with room for as many
  // cells as the row before it: it owns all Capacity slots and appends in
  // place until it is trimmed or outgrows them.
  static constexpr uint32_t kOpenInBlock = 1u << 15;
  // A cell came after others of higher columns: the entries are sorted
  // runs, one for each one bit of the count, the largest first. Settle
  // merges them into one.
  static constexpr uint32_t kUnsorted = 1u << 14;

  // The row, put in order first: every read of a row's cells goes through
  // these. Putting a row in order changes how it is held, not what it
  // holds, so the const readers may do it; loading ends with every row in
  // order (DeleteEmptyRowRecords), and readers after it change nothing.
  Row& RowAt(int32_t row);
  Row& RowAt(int32_t row) const;
  void GrowTo(int32_t row);  // rows up to row exist
  // Room for needed cells, growing by half; at most kMaxCellsInRow cells.
  void EnsureCapacity(Row& r, int32_t needed);
  void TrimRow(Row& r);
  // Whether the row's cells may grow in place up to its capacity.
  static bool GrowsInPlace(const Row& r) { return (r.UsedCols & kInBlock) == 0 || (r.UsedCols & kOpenInBlock) != 0; }
  // Gives the unused slots of an open row back when they end the block.
  void ReturnSpareSlots(const Row& r, int32_t keep);
  void FreeCells(Row& r);
  void ReleaseRow(Row& r);
  static bool FindIn(const Row& r, int32_t col, int32_t& index);
  // The cell GetValue reads (by column when index is -1), raising what it
  // raises for a row or column out of range; null for none.
  const TCell* CellAt(int32_t row, int32_t col, int32_t index) const;
  void InsertIn(Row& r, int32_t index, const TCell& cell);
  // Where col is in a row in order or in runs; false when it is not there
  // (then, in a row in order, index is where it would go).
  static bool FindEntry(const Row& r, int32_t col, int32_t& index);
  // Adds a cell of a column the row lacks, not after its last cell, as a
  // run of one merged with the runs it completes.
  void AddOutOfOrder(Row& r, const TCell& cell);
  // Merges a row's runs into one.
  void Settle(Row& r) const {
    if ((r.UsedCols & kUnsorted) != 0) MergeRowRuns(r);
  }
  void MergeRowRuns(Row& r) const;
  // A cell the file writes again at the place of existing, whose value only
  // it takes when existing is a formula (keepFormula).
  void SetRecordValue(TCell& existing, const TCell& cell);
  TCell* AllocateInBlock(int32_t count);
  void CountCell(const TCell& cell) {
    try {
      FCellCount->Add();
    } catch (...) {
      cell.FreeRec();
      throw;
    }
  }

  TWorkbookGlobals* FGlobals;
  const IFontSource* FFonts;
  const IDefaultRowHeightSource* FDefRowHeightSource;
  int32_t FLastRow = -1;
  const TRowProgress* FRowProgress = nullptr;
  TCellCount FOwnCount;
  TCellCount* FCellCount;
  TRecordPool FPool;  // declared before the rows: rows release pooled records first
  // Cells are plain data: their blocks are raw storage, filled as used.
  // The largest blocks are large pages of their own (see NewBlock).
  struct CellBlockDeleter {
    size_t LargeBytes = 0;  // the size of a large block, 0 for a heap one
    void operator()(TCell* p) const {
      if (LargeBytes != 0) FreeLargeBlock(p, LargeBytes);
      else ::operator delete(p);
    }
  };
  using CellBlock = std::unique_ptr<TCell, CellBlockDeleter>;
  static CellBlock NewCells(size_t count);
  // A block shared by rows; one of a large page or more is taken in whole
  // large pages.
  static CellBlock NewBlock(size_t count);
  std::vector<CellBlock> FBlocks;
  size_t FBlockUsed = 0;
  size_t FBlockSize = 0;
  size_t FBlockBytes = 0;
  size_t FHeapCellBytes = 0;
  mutable int64_t FCellsMoved = 0;
  mutable std::vector<TCell> FMergeBuffer;
  // The rows; a list of tens of thousands takes large pages, so that
  // growing it costs a few page faults instead of one per 4 KiB. Mutable
  // for the rows readers put in order (RowAt).
  mutable std::vector<Row, TLargePageAllocator<Row>> FRows;
};

}  // namespace kestrow
