#include "workbook/model/CellStore.h"

#include "workbook/core/RuntimeErrors.h"
#include "workbook/model/CellValue.h"

#include "ValueTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrow {
namespace {

TCellValue ValueAt(const TCellList& list, int row, int col, int32_t* xf = nullptr) {
  TCellValue v;
  int32_t x = 0;
  list.GetValue(row, col, -1, v, x);
  if (xf) *xf = x;
  return v;
}

TEST(TCell, PacksColumnFormatAndContent) {
  static_assert(sizeof(TCell) <= 16);
  const TCell rk = TCell::Create(16383, 0xFFFF, new TRKRecord(0x3FF00000));
  EXPECT_TRUE(rk.IsRK());
  EXPECT_EQ(rk.Get_Col(), 16383);
  EXPECT_EQ(rk.Get_XF(), 0xFFFF);
  EXPECT_EQ(rk.Get_AsCell(), nullptr);
  const TCell blank = TCell::CreateBlank(3, 1);
  EXPECT_TRUE(blank.Get_IsBlank());
  EXPECT_TRUE(blank.Get_HasValue());
  EXPECT_TRUE(TCell().Get_IsEmpty());
  EXPECT_TRUE(TCell().Get_NullValue());
  const TCell number = TCell::Create(2, 0, new TNumberRecord(1.1));
  int32_t kind, error;
  EXPECT_EQ(number.GetNumericValue(kind, error), 1.1);
  EXPECT_FALSE(number.Get_IsBlank());
}

TEST(TCell, AColumnOutsideTheGridNeverWraps) {
  for (int col : {-1, 16384, 16384 + 5, 1 << 30}) {
    EXPECT_EQ(XlsCode([&] { TCell::Create(col, 0, new TxLabelRecord(u"x")); }), 0x26) << col;
    EXPECT_EQ(XlsCode([&] { TCell::CreateRK(col, 0, 2); }), 0x26) << col;
  }
}

TEST(TCell, NumbersKeepTheirExactValue) {
  // Whatever form a number is held in, it reads back bit for bit; a
  // negative zero reads as zero.
  const struct {
    double In;
    double Out;
  } cases[] = {
      {0.0, 0.0}, {-0.0, 0.0}, {1.5, 1.5}, {-4000.125, -4000.125}, {0.1 + 0.2, 0.1 + 0.2},
      {40000, 40000}, {536870912.0, 536870912.0}, {1e308, 1e308}, {-1e-310, -1e-310},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    const TCell cell = TCell::CreateNumber(3, 1, c.In);
    int32_t kind = -1, error = -1;
    const double got = cell.GetNumericValue(kind, error);
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.Out)) << c.In;
    EXPECT_EQ(kind, kNumericKindNumber);
    EXPECT_EQ(cell.Get_Col(), 3);
    EXPECT_EQ(cell.Get_XF(), 1);
    EXPECT_EQ(cell.Get_AsCell(), nullptr);
  }
  int32_t kind = -1, error = -1;
  EXPECT_TRUE(std::isnan(TCell::CreateNumber(0, 0, std::nan("")).GetNumericValue(kind, error)));
}

TEST(TCellList, CellsInAnyOrderEndSortedByColumn) {
  // Appends after a row's last cell, inserts before it and replacements,
  // in a row being filled and in rows already moved to shared blocks.
  const struct {
    int Row;
    int Col;
    double Value;
  } adds[] = {
      {0, 0, 1}, {0, 1, 2}, {0, 5, 3}, {0, 3, 4}, {0, 5, 5},  // row 0: append, insert, replace the last
      {1, 2, 6}, {1, 7, 7},                                     // row 0 leaves for a block
      {0, 9, 8}, {0, 2, 9},                                     // back to row 0: append and insert
      {2, 4, 10}, {1, 8, 11}, {1, 0, 12}, {2, 4, 13},
  };
  TCellList list;
  for (const auto& a : adds) list.AddRecord(TCell::CreateNumber(a.Col, 0, a.Value), a.Row);
  const std::vector<std::vector<std::pair<int, double>>> expected = {
      {{0, 1}, {1, 2}, {2, 9}, {3, 4}, {5, 5}, {9, 8}},
      {{0, 12}, {2, 6}, {7, 7}, {8, 11}},
      {{4, 13}},
  };
  ASSERT_EQ(list.Get_Count(), 3);
  for (int r = 0; r < 3; ++r) {
    const auto row = list.Get_Item(r);
    ASSERT_EQ(row.Count(), static_cast<int>(expected[r].size())) << r;
    for (int i = 0; i < row.Count(); ++i) {
      EXPECT_EQ(row.Get_Item(i).Get_Col(), expected[r][i].first) << r << "," << i;
      EXPECT_EQ(ValueAt(list, r, expected[r][i].first).AsNumber(), expected[r][i].second) << r << "," << i;
    }
  }
}

TEST(TCellList, EmptySheet) {
  TCellList list;
  EXPECT_EQ(list.Get_Count(), 0);
  EXPECT_EQ(list.Get_ColCount(), 0);
  int32_t xf = 0;
  EXPECT_TRUE(ValueAt(list, 7, 3, &xf).IsEmpty());
  EXPECT_EQ(xf, -1);
}

TEST(TCellList, SparseAndDenseRows) {
  TCellList list;
  list.AddRecord(TCell::CreateRK(2, 5, 6), 5);  // only row 5: rows 0-4 are empty slots
  EXPECT_EQ(list.Get_Count(), 6);
  EXPECT_EQ(list.Get_Item(3).Count(), 0);
  for (int c = 0; c < 100; ++c) list.AddRecord(TCell::CreateNumber(c, c, c + 0.25), 6);
  for (int c = 99; c >= 0; c -= 3) list.AddRecord(TCell::CreateNumber(c * 10, 1, c), 7);  // out of order
  list.AddRecord(TCell::CreateNumber(1, 0, 1), 8);
  int32_t xf = 0;
  EXPECT_EQ(ValueAt(list, 5, 2, &xf).AsNumber(), 1.0);
  EXPECT_EQ(xf, 5);
  for (int c = 0; c < 100; ++c) EXPECT_EQ(ValueAt(list, 6, c).AsNumber(), c + 0.25);
  EXPECT_EQ(ValueAt(list, 7, 990).AsNumber(), 99);
  EXPECT_TRUE(ValueAt(list, 7, 991).IsEmpty());
  const auto row7 = list.Get_Item(7);
  for (int i = 1; i < row7.Count(); ++i) EXPECT_LT(row7.Get_Item(i - 1).Get_Col(), row7.Get_Item(i).Get_Col());
  EXPECT_EQ(list.Get_ColCount(), 991);
}

TEST(TCellList, ALaterCellInAColumnReplacesTheEarlier) {
  TCellList list;
  list.AddRecord(TCell::Create(1, 0, new TxLabelRecord(u"first")), 0);
  list.AddRecord(TCell::Create(1, 3, new TxLabelRecord(u"second")), 0);
  int32_t xf;
  EXPECT_EQ(ToUtf8(ValueAt(list, 0, 1, &xf).ToSimpleString()), "second");
  EXPECT_EQ(xf, 3);
  EXPECT_EQ(list.Get_Item(0).Count(), 1);
}

TEST(TCellList, IndexedReading) {
  TCellList list;
  list.AddRecord(TCell::CreateNumber(4, 2, 7), 0);
  TCellValue v;
  int32_t xf = 0;
  list.GetValue(0, -1, 0, v, xf);
  EXPECT_EQ(v.AsNumber(), 7);
  EXPECT_EQ(xf, 2);
  try {
    list.GetValue(0, -1, 1, v, xf);
    FAIL();
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode, 0x26);
    EXPECT_EQ(ToUtf8(e.Message), "Invalid Column (-1)");
  }
  EXPECT_THROW(list.GetValue(1, -1, 0, v, xf), EArgumentOutOfRangeException);
}

TEST(TCellList, PositionsOutsideTheGridAreRefused) {
  TCellList list;
  TCellValue v;
  int32_t xf;
  EXPECT_EQ(XlsCode([&] { list.GetValue(-1, 0, -1, v, xf); }), 0x25);
  EXPECT_EQ(XlsCode([&] { list.GetValue(1048576, 0, -1, v, xf); }), 0x25);
  EXPECT_EQ(XlsCode([&] { list.GetValue(0, 16384, -1, v, xf); }), 0x26);
  EXPECT_EQ(XlsCode([&] { list.GetValue(0, -1, -1, v, xf); }), 0x26);
  // Adding: nothing grows to a hostile row, and the cell's record is released.
  EXPECT_EQ(XlsCode([&] { list.AddRecord(TCell::Create(0, 0, new TxLabelRecord(u"x")), -1); }), 0x25);
  EXPECT_EQ(XlsCode([&] { list.AddRecord(TCell::Create(0, 0, new TxLabelRecord(u"x")), 1048576); }), 0x25);
  EXPECT_EQ(XlsCode([&] { list.AddRowRecord(1 << 30, new TRowRecord(255)); }), 0x25);
  EXPECT_EQ(list.Get_Count(), 0);
  list.AddRecord(TCell::CreateRK(16383, 0, 6), 1048575);
  EXPECT_EQ(list.Get_Count(), 1048576);
  EXPECT_EQ(ValueAt(list, 1048575, 16383).AsNumber(), 1);
  EXPECT_EQ(XlsCode([&] { list.Insert(0); }), 0x31);
}

TEST(TCellList, RowRecordsAndTrailingRows) {
  struct DefaultHeight : IDefaultRowHeightSource {
    int32_t DefaultRowHeightWord() const override { return 300; }
  } source;
  TCellList list(nullptr, nullptr, &source);
  EXPECT_EQ(list.DefRowHeightVisual(), 300);
  list.AddRecord(TCell::CreateBlank(10, 1), 0);
  list.AddRecord(TCell::CreateRK(0, 0, 6), 2);
  auto row = [](int height, bool hidden) {
    return TRowRecord::Create(0, false, height, false, false, hidden, 0, false, false, false);
  };
  list.AddRowRecord(1, row(255, false));  // default: loses its record, stays a slot
  list.AddRowRecord(3, row(400, false));  // modified, kept
  list.AddRowRecord(3, row(255, false));  // a second record for a row: the first stays
  list.AddRowRecord(4, row(255, false));  // default after the last cell: dropped
  list.AddRowRecord(5, row(255, false));
  EXPECT_EQ(list.Get_Count(), 6);
  list.DeleteEmptyRowRecords(255, 0, nullptr);
  EXPECT_EQ(list.Get_Count(), 4);
  EXPECT_EQ(list.Get_Item(3).RowRecord()->Get_Height(), 400);
  EXPECT_EQ(list.Get_Item(1).RowRecord(), nullptr);
  ASSERT_NE(list.Get_Item(0).RowRecord(), nullptr);  // rows with cells get a default one
  EXPECT_EQ(list.Get_Item(0).RowRecord()->Get_Height(), 300);
  EXPECT_EQ(list.Get_ColCount(), 11);  // the blank formatted cell counts

  TCellList hidden;
  hidden.AddRecord(TCell::CreateRK(0, 0, 6), 0);
  hidden.AddRowRecord(2, row(255, true));
  hidden.DeleteEmptyRowRecords(255, 2, nullptr);  // rows hidden by default: a hidden row is no change
  EXPECT_EQ(hidden.Get_Count(), 1);

  struct Notes : INoteList {
    bool HasNotes(int32_t row) const override { return row == 2; }
  } notes;
  TCellList withNote;
  withNote.AddRecord(TCell::CreateRK(0, 0, 6), 0);
  withNote.AddRowRecord(2, row(255, false));
  withNote.DeleteEmptyRowRecords(255, 0, &notes);
  EXPECT_EQ(withNote.Get_Count(), 3);
}

TEST(TCellList, KeptRowsAndAddedRows) {
  TCellList list;
  list.AddRow(2);
  EXPECT_TRUE(list.HasRow(2));
  EXPECT_FALSE(list.HasRow(1));
  EXPECT_EQ(list.Get_Item(2).RowRecord()->Get_Height(), 255);
  EXPECT_EQ(list.LastRowCapacity(0), 0);
}

struct CellRun : TMultipleValueRecord {
  int next = 0, last = 0;
  bool failAt3 = false;
  bool* freed;
  explicit CellRun(int n, bool* f) : last(n), freed(f) {}
  ~CellRun() override { *freed = true; }
  bool Eof() const override { return next >= last; }
  TCell ExtractOneRecord() override {
    if (failAt3 && next == 3) throw EArgumentOutOfRangeException();
    return TCell::CreateRK(next++, 0, 6);
  }
};

TEST(TCellList, RunsOfCellsAreAddedAndFreed) {
  TCellList list;
  bool freed = false;
  list.AddMultipleCells(std::make_unique<CellRun>(5, &freed), 4);
  EXPECT_TRUE(freed);
  EXPECT_EQ(list.Get_Item(4).Count(), 5);
  freed = false;
  auto failing = std::make_unique<CellRun>(5, &freed);
  failing->failAt3 = true;
  EXPECT_THROW(list.AddMultipleCells(std::move(failing), 5), EArgumentOutOfRangeException);
  EXPECT_TRUE(freed);
}

TEST(TCellList, RowOperations) {
  TCellList list;
  for (int c = 0; c < 4; ++c) list.AddRecord(TCell::CreateRK(c * 2, 0, 6), 0);
  list.AddRecord(TCell::CreateRK(0, 0, 6), 1);  // moves row 0 into a shared block
  auto row = list.Get_Item(0);
  int32_t index = -1;
  EXPECT_TRUE(row.Find(4, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(row.Find(5, index));
  EXPECT_EQ(index, 3);
  row.Add(TCell::CreateRK(5, 0, 10));  // grows a row that sits in a shared block
  EXPECT_EQ(row.Count(), 5);
  EXPECT_EQ(list.Get_Item(1).Count(), 1);  // the neighbour is untouched
  row.RemoveAt(0);
  EXPECT_EQ(row.Get_Item(0).Get_Col(), 2);
  EXPECT_THROW(row.Get_Item(4), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Get_Item(2), EArgumentOutOfRangeException);
  row.Set_rMinCol(3);
  row.Set_rMaxCol(20000);
  EXPECT_EQ(row.Get_rMinCol(), 3);
  EXPECT_EQ(row.Get_rMaxCol(), 20000 & 0x3FFF);
  EXPECT_EQ(row.Count(), 4);  // the used-column fields leave the storage alone

  TDetachedRow detached = list.NilRecord(0);
  EXPECT_EQ(detached.Cells.size(), 4u);
  EXPECT_EQ(list.Get_Item(0).Count(), 0);
  list.AddRow(std::move(detached), 3);
  EXPECT_EQ(list.Get_Count(), 4);
  EXPECT_EQ(list.Get_Item(3).Count(), 4);
  list.RemoveAt(1);
  EXPECT_EQ(list.Get_Count(), 3);
  EXPECT_EQ(list.Get_Item(2).Count(), 4);
}

TEST(TCellList, MergesRowsOfAnotherStore) {
  TCellList target, source;
  target.AddRecord(TCell::CreateRK(0, 0, 6), 0);
  for (int r = 0; r < 3; ++r) {
    source.AddRecord(TCell::Create(0, 0, source.NewRecord<TxLabelRecord>(u"pooled")), r);
    source.AddRecord(TCell::CreateNumber(1, 0, r), r);
  }
  target.MergeFromPxlCells(source);
  EXPECT_EQ(target.Get_Count(), 4);
  EXPECT_EQ(source.Get_Count(), 3);
  EXPECT_EQ(source.Get_Item(0).Count(), 0);
  EXPECT_EQ(ToUtf8(ValueAt(target, 3, 0).ToSimpleString()), "pooled");
  EXPECT_EQ(ValueAt(target, 3, 1).AsNumber(), 2);
}

TEST(TCellList, PooledRecordsAreReleasedWithTheirCells) {
  struct Counted : TCellRecord {
    int* alive;
    explicit Counted(int* a) : alive(a) { ++*alive; }
    ~Counted() override { --*alive; }
    TBaseRecord* MemberwiseClone() const override { return new Counted(alive); }
    int32_t Get_GetId() const override { return 0; }
    int32_t GetPxlId() const override { return 0; }
    double GetNumericValue(int32_t& k, int32_t& e) const override { k = 0; e = 255; return 0; }
  };
  int alive = 0;
  {
    TCellList list;
    for (int i = 0; i < 1000; ++i) list.AddRecord(TCell::Create(i % 7, 0, list.NewRecord<Counted>(&alive)), i % 5);
    EXPECT_EQ(alive, 35);  // the replaced ones were released at once
    list.Get_Item(0).RemoveAt(0);
    EXPECT_EQ(alive, 34);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TCellList, RowsLongerOrShorterThanTheOneBeforeKeepEveryCell) {
  // Each row starts with room for as many cells as the row before it: rows
  // that outgrow it, rows that leave some of it unused, empty rows and rows
  // visited again must all keep their own cells.
  const std::vector<int> lengths = {3, 5, 2, 0, 4, 4, 1, 6, 6, 6, 2};
  TCellList list;
  for (size_t r = 0; r < lengths.size(); ++r) {
    if (lengths[r] == 0) list.AddRow(static_cast<int32_t>(r));
    for (int c = 0; c < lengths[r]; ++c)
      list.AddRecord(TCell::CreateNumber(c * 2, 0, r * 100.0 + c), static_cast<int32_t>(r));
  }
  // Back to earlier rows: a cell after the last, one between, one replaced.
  list.AddRecord(TCell::CreateNumber(20, 0, 1020), 1);
  list.AddRecord(TCell::CreateNumber(1, 0, 1001), 1);
  list.AddRecord(TCell::CreateNumber(0, 0, 1000), 2);
  list.AddRecord(TCell::CreateNumber(3, 0, 703), 7);
  for (size_t r = 0; r < lengths.size(); ++r) {
    std::vector<std::pair<int, double>> expected;
    for (int c = 0; c < lengths[r]; ++c) expected.push_back({c * 2, r * 100.0 + c});
    if (r == 1) expected.insert(expected.begin() + 1, {1, 1001}), expected.push_back({20, 1020});
    if (r == 2) expected[0].second = 1000;
    if (r == 7) expected.insert(expected.begin() + 2, {3, 703});
    const auto row = list.Get_Item(static_cast<int32_t>(r));
    ASSERT_EQ(row.Count(), static_cast<int>(expected.size())) << r;
    for (int i = 0; i < row.Count(); ++i) {
      EXPECT_EQ(row.Get_Item(i).Get_Col(), expected[i].first) << r << "," << i;
      EXPECT_EQ(ValueAt(list, static_cast<int32_t>(r), expected[i].first).AsNumber(), expected[i].second) << r;
    }
  }
}

TEST(TCellList, RowsShorterThanTheOneBeforeGiveBackTheirRoom) {
  // Rows of five and one cell in turn: a short row's unused room goes back
  // to the shared block, so the cells cost their 16 bytes and little more.
  TCellList list;
  constexpr int kRows = 200000;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < (r % 2 == 0 ? 5 : 1); ++c) list.AddRecord(TCell::CreateNumber(c, 0, r + c * 0.5), r);
  EXPECT_EQ(ValueAt(list, kRows - 2, 4).AsNumber(), kRows - 2 + 2.0);
  EXPECT_EQ(list.Get_Item(kRows - 1).Count(), 1);
  const size_t cells = size_t{kRows} / 2 * 6 * 16;
  const size_t rows = size_t{1} << 18;  // the row slots' capacity, 24 bytes each
  EXPECT_LT(list.MemoryUsed(), cells + rows * 24 + 1100 * 1024);
}

TEST(TCellList, JumpingBetweenRowsStaysLinear) {
  // A file that alternates between two full rows must not copy a row on
  // every visit: the rows keep their room once they were revisited.
  TCellList list;
  for (int c = 0; c < 16384; ++c) {
    list.AddRecord(TCell::CreateRK(c, 0, 6), 0);
    list.AddRecord(TCell::CreateRK(c, 0, 6), 1);
  }
  EXPECT_EQ(list.Get_Item(0).Count(), 16384);
  EXPECT_LT(list.MemoryUsed(), 4u * 16384 * 16 + 2 * 1024 * 1024);
}

// ---- Cells in the order a file chooses

// A record that says which write made it and counts the live ones.
struct WriteRecord : TCellRecord {
  int* alive;
  int write;
  WriteRecord(int* a, int w) : alive(a), write(w) { ++*alive; }
  ~WriteRecord() override { --*alive; }
  TBaseRecord* MemberwiseClone() const override { return new WriteRecord(alive, write); }
  int32_t Get_GetId() const override { return 0; }
  int32_t GetPxlId() const override { return 0; }
  double GetNumericValue(int32_t& k, int32_t& e) const override { k = 0; e = 255; return 0; }
};

struct Write {
  int Row;
  int Col;
};

// Which write a cell came from: its number, or its record's.
int WriteOf(const TCell& cell) {
  if (const TCellRecord* record = cell.Get_AsCell()) return static_cast<const WriteRecord*>(record)->write;
  int32_t kind = 0, error = 0;
  return static_cast<int>(cell.GetNumericValue(kind, error));
}

// Stores the writes (even ones as numbers, odd ones as records) and checks
// along the way and at the end that every cell holds its last write, that
// replaced records went at once and that nothing was shifted cell by cell.
void FillAndCheck(const std::vector<Write>& writes) {
  int alive = 0;
  TCellList list;
  std::map<std::pair<int, int>, int> last;
  for (int i = 0; i < static_cast<int>(writes.size()); ++i) {
    const Write& w = writes[i];
    list.AddRecord(i % 2 == 0 ? TCell::CreateNumber(w.Col, 0, i) : TCell::Create(w.Col, 0, list.NewRecord<WriteRecord>(&alive, i)),
                   w.Row);
    last[{w.Row, w.Col}] = i;
    if (i % 97 == 0) {
      // A look-up while rows are still filling, as a loader makes.
      const TCell* cell = list.CellAt(w.Row, w.Col);
      ASSERT_NE(cell, nullptr) << i;
      EXPECT_EQ(WriteOf(*cell), i);
      const Write& earlier = writes[i / 2];
      ASSERT_NE(list.CellAt(earlier.Row, earlier.Col), nullptr);
      const int expected = last[{earlier.Row, earlier.Col}];
      EXPECT_EQ(WriteOf(*list.CellAt(earlier.Row, earlier.Col)), expected) << i;
      const bool missing = last.count({w.Row, 16383 - w.Col % 2}) == 0;
      EXPECT_EQ(list.CellAt(w.Row, 16383 - w.Col % 2) == nullptr, missing) << i;
    }
  }
  int records = 0;
  for (const auto& [place, write] : last) records += write % 2;
  EXPECT_EQ(alive, records);  // each replaced record was released when its cell was
  EXPECT_LT(list.CellsMoved(), static_cast<int64_t>(writes.size()) * 40);

  std::map<int, std::vector<std::pair<int, int>>> rows;
  for (const auto& [place, write] : last) rows[place.first].push_back({place.second, write});
  for (const auto& [r, cells] : rows) {
    const auto row = list.Get_Item(r);
    ASSERT_EQ(row.Count(), static_cast<int>(cells.size())) << r;
    for (int i = 0; i < row.Count(); ++i) {
      ASSERT_EQ(row.Get_Item(i).Get_Col(), cells[i].first) << r << "," << i;
      ASSERT_EQ(WriteOf(row.Get_Item(i)), cells[i].second) << r << "," << i;
    }
  }
  list.Clear();
  EXPECT_EQ(alive, 0);
}

TEST(TCellList, RowsFilledInAnyOrderHoldEachCellsLastWrite) {
  // Each order writes full or long rows: shifting cells into place would
  // move thousands of times as many cells as there are writes.
  const auto orders = std::vector<std::pair<const char*, std::function<std::vector<Write>()>>>{
      {"right to left", [] {
         std::vector<Write> w;
         for (int c = 16383; c >= 0; --c) w.push_back({0, c});
         return w;
       }},
      {"runs of 16, the last first", [] {
         std::vector<Write> w;
         for (int start = 16368; start >= 0; start -= 16)
           for (int c = start; c < start + 16; ++c) w.push_back({2, c});
         return w;
       }},
      {"columns descending, rows interleaved", [] {
         std::vector<Write> w;
         for (int c = 6000; c >= 0; --c)
           for (int r = 0; r < 3; ++r) w.push_back({r, c});
         return w;
       }},
      {"left to right, then every cell again right to left", [] {
         std::vector<Write> w;
         for (int c = 0; c < 8000; ++c) w.push_back({1, c});
         for (int c = 7999; c >= 0; --c) w.push_back({1, c});
         return w;
       }},
      {"scrambled with repeats", [] {
         std::vector<Write> w;
         uint32_t x = 12345;
         for (int i = 0; i < 40000; ++i) {
           x = x * 1664525u + 1013904223u;
           w.push_back({static_cast<int>(x >> 31), static_cast<int>((x >> 8) % 9000)});
         }
         return w;
       }},
      {"two cells rewritten in turn after a row right to left", [] {
         std::vector<Write> w;
         for (int c = 3000; c >= 0; --c) w.push_back({0, c});
         for (int i = 0; i < 50000; ++i) w.push_back({0, 1 + i % 2 * 1000});
         return w;
       }},
  };
  for (const auto& [what, make] : orders) {
    SCOPED_TRACE(what);
    FillAndCheck(make());
  }
}

TEST(TCellList, ARowFilledOutOfOrderWorksThroughEveryOperation) {
  // Even columns right to left, then odd ones: far more than a short shift
  // can take, so the row is in runs when the operations come.
  TCellList list;
  std::map<int, double> cells;
  const auto add = [&](int col) {
    list.AddRecord(TCell::CreateNumber(col, 0, col * 10), 0);
    cells[col] = col * 10;
  };
  for (int c = 1998; c >= 0; c -= 2) add(c);
  for (int c = 1; c < 1000; c += 4) add(c);
  add(500);
  list.AddRecord(TCell::CreateNumber(2, 0, 20), 1);
  list.AddRecord(TCell::CreateNumber(0, 0, 0), 1);
  EXPECT_EQ(list.Get_ColCount(), 1999);  // a const reader
  EXPECT_EQ(ValueAt(list, 0, 501).AsNumber(), 5010);
  TCellValue v;
  int32_t xf = 0;
  list.GetValue(1, -1, 1, v, xf);  // by index: in column order
  EXPECT_EQ(v.AsNumber(), 20);
  auto row = list.Get_Item(0);
  ASSERT_EQ(row.Count(), static_cast<int>(cells.size()));
  int i = 0;
  for (const auto& [col, value] : cells) EXPECT_EQ(row.Get_Item(i++).Get_Col(), col);
  int32_t index = -1;
  EXPECT_TRUE(row.Find(8, index));
  EXPECT_EQ(index, 6);  // 0 1 2 4 5 6 8
  EXPECT_FALSE(row.Find(7, index));
  EXPECT_EQ(index, 6);
  row.Insert(index, TCell::CreateNumber(7, 0, 70));
  row.Replace(0, TCell::CreateNumber(0, 0, 1));
  row.RemoveAt(1);
  EXPECT_EQ(ValueAt(list, 0, 7).AsNumber(), 70);
  EXPECT_EQ(ValueAt(list, 0, 0).AsNumber(), 1);
  EXPECT_TRUE(ValueAt(list, 0, 1).IsEmpty());
  cells[7] = 70;
  cells.erase(1);
  // Filling goes on after the reads, out of order again.
  for (int c = 1003; c > 0; c -= 4) add(c);
  const TDetachedRow detached = list.NilRecord(0);
  ASSERT_EQ(detached.Cells.size(), cells.size());
  i = 0;
  for (const auto& [col, value] : cells) EXPECT_EQ(detached.Cells[i++].Get_Col(), col);
}

TEST(TCellList, FindingAColumnInASparseRow) {
  // Rows whose columns sit far from their index: every column of the grid
  // is found where it is, or reported missing with its place.
  const std::vector<std::vector<int>> rows = {
      {0, 10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007},
      {1, 2, 3, 4, 5, 6, 7, 8, 16383},
      {0, 2, 4, 6, 8, 5000, 5002, 12000, 16382},
  };
  for (const auto& cols : rows) {
    TCellList list;
    for (int c : cols) list.AddRecord(TCell::CreateRK(c, 0, 6), 0);
    const auto row = list.Get_Item(0);
    for (int col = 0; col < 16384; ++col) {
      int32_t index = -1;
      const auto at = std::lower_bound(cols.begin(), cols.end(), col);
      ASSERT_EQ(row.Find(col, index), at != cols.end() && *at == col) << col;
      ASSERT_EQ(index, at - cols.begin()) << col;
    }
  }
}

}  // namespace
}  // namespace kestrow
