#include "workbook/io/biff/MulCellRecords.h"

#include "workbook/model/CellValue.h"
#include "workbook/model/XFMap.h"

#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/model/ValueTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

// File XF n becomes 10 * n + 1, so an unmapped format shows.
struct TenfoldXFMap : TXFMap {
  int32_t GetCellXF2007(int32_t fileXF) const override { return fileXF * 10 + 1; }
  int32_t GetStyleXF2007(int32_t fileParent) const override { return fileParent; }
};

// RK forms: integer n is n << 2 | 2; the same divided by 100 adds 1.
constexpr int32_t RkInt(int32_t n) { return (n << 2) | 2; }
constexpr int32_t RkInt100(int32_t n) { return (n << 2) | 3; }

struct Expected {
  int32_t col;
  int32_t xf;
  double number;  // ignored for blanks
};

struct RunCase {
  std::string name;
  bool rk;  // MULRK, else MULBLANK
  TBytes body;
  std::vector<Expected> cells;
};

std::vector<RunCase> RunCases() {
  return {
      {"mulrk three entries", true,
       Body().W(5).W(2).W(0).D(RkInt(7)).W(3).D(RkInt100(1234)).W(1).D(0x3FF00000).W(4), {{2, 1, 7}, {3, 31, 12.34}, {4, 11, 1.0}}},
      {"mulrk one entry and one byte after", true, Body().W(5).W(2).W(2).D(RkInt(-3)).B(0), {{2, 21, -3}}},
      {"mulrk one entry", true, Body().W(0).W(0).W(0).D(RkInt(1)).W(0), {{0, 1, 1}}},
      {"mulrk no room for an entry", true, Body().W(5).W(2).W(0).D(RkInt(1)), {}},
      {"mulrk last column past the entries", true, Body().W(5).W(2).W(0).D(RkInt(1)).W(0).D(RkInt(2)).W(9), {{2, 1, 1}, {3, 1, 2}}},
      {"mulrk last column before the first", true, Body().W(5).W(5).W(0).D(RkInt(1)).W(0).D(RkInt(2)).W(1), {{5, 1, 1}, {6, 1, 2}}},
      {"mulrk last column past the grid", true, Body().W(5).W(1).W(0).D(RkInt(1)).W(0xFFFF), {{1, 1, 1}}},
      {"mulblank three entries", false, Body().W(5).W(7).W(0).W(1).W(2).W(9), {{7, 1, 0}, {8, 11, 0}, {9, 21, 0}}},
      {"mulblank two entries and half the last column", false, Body().W(5).W(7).W(0).W(1).B(8), {{7, 1, 0}, {8, 11, 0}}},
      {"mulblank last column before the first", false, Body().W(5).W(7).W(4).W(2), {{7, 41, 0}}},
      {"mulblank no room for an entry", false, Body().W(5).W(7).W(4), {}},
      {"mulrk empty body", true, {}, {}},
      {"mulblank three bytes", false, Body().Bytes({1, 2, 3}), {}},
      {"mulblank row and column only", false, Body().W(5).W(7), {}},
      {"mulblank column past the grid at the end", false, Body().W(5).W(16382).W(0).W(0).W(0), {{16382, 1, 0}, {16383, 1, 0}}},
  };
}

std::unique_ptr<TMultipleValueRecordBase> MakeRun(bool rk, const TBytes& body, const TXFMap& map) {
  if (rk) return std::make_unique<TMulRKRecord>(body, map);
  return std::make_unique<TMulBlankRecord>(body, map);
}

TEST(TMulCellRecords, RunsBecomeCellsOfTheRow) {
  const TenfoldXFMap map;
  for (const RunCase& c : RunCases()) {
    SCOPED_TRACE(c.name);
    auto run = MakeRun(c.rk, c.body, map);
    EXPECT_EQ(run->CellCount(), static_cast<int32_t>(c.cells.size()));
    TCellList list;
    list.AddMultipleCells(std::move(run), 5);
    if (c.cells.empty()) {
      EXPECT_EQ(list.Get_Count(), 0);
      continue;
    }
    ASSERT_EQ(list.Get_Count(), 6);
    ASSERT_EQ(list.Get_Item(5).Count(), static_cast<int32_t>(c.cells.size()));
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const TCell cell = list.Get_Item(5).Get_Item(static_cast<int32_t>(i));
      EXPECT_EQ(cell.Get_Col(), c.cells[i].col) << i;
      EXPECT_EQ(cell.Get_XF(), c.cells[i].xf) << i;
      TCellValue value;
      int32_t xf = 0;
      list.GetValue(5, c.cells[i].col, -1, value, xf);
      if (c.rk) {
        EXPECT_TRUE(cell.IsRK()) << i;
        ASSERT_TRUE(value.IsNumber()) << i;
        EXPECT_DOUBLE_EQ(value.AsNumber(), c.cells[i].number) << i;
      } else {
        EXPECT_TRUE(cell.Get_IsBlank()) << i;
        EXPECT_TRUE(value.IsEmpty()) << i;
      }
    }
  }
}

TEST(TMulCellRecords, RowAndFirstColumnOfTheBody) {
  const TenfoldXFMap map;
  const TBytes body = Body().W(0x1234).W(17).W(0).W(18);
  const TMulBlankRecord run(body, map);
  EXPECT_EQ(run.Row(), 0x1234);
  EXPECT_EQ(run.FirstCol(), 17);
  const TBytes tiny = Body().B(9);
  const TMulBlankRecord none(tiny, map);
  EXPECT_EQ(none.Row(), 0);
  EXPECT_EQ(none.FirstCol(), 0);
  EXPECT_TRUE(none.Eof());
}

TEST(TMulCellRecords, ACellPastTheGridStopsTheRunWithTheColumnError) {
  const TenfoldXFMap map;
  for (bool rk : {true, false}) {
    SCOPED_TRACE(rk ? "mulrk" : "mulblank");
    const TBytes body = rk ? TBytes(Body().W(3).W(16382).W(0).D(2).W(0).D(6).W(0).D(10).W(0))
                           : TBytes(Body().W(3).W(16382).W(0).W(0).W(0).W(0));
    TCellList list;
    EXPECT_EQ(XlsCode([&] { list.AddMultipleCells(MakeRun(rk, body, map), 3); }), 0x26);
    ASSERT_EQ(list.Get_Count(), 4);
    EXPECT_EQ(list.Get_Item(3).Count(), 2);  // 16382 and 16383 were stored
  }
}

TEST(TMulCellRecords, ExtractingPastTheLastCellIsAReadError) {
  const TenfoldXFMap map;
  const TBytes body = Body().W(0).W(0).W(0).D(2).W(0);
  for (bool rk : {true, false}) {
    auto run = MakeRun(rk, body, map);
    while (!run->Eof()) run->ExtractOneRecord();
    EXPECT_EQ(XlsCode([&] { run->ExtractOneRecord(); }), 0xE);
  }
}

TEST(TMulCellRecords, CloneGoesOnFromTheSamePosition) {
  const TenfoldXFMap map;
  const TBytes body = Body().W(0).W(4).W(1).D(RkInt(1)).W(2).D(RkInt(2)).W(5);
  TMulRKRecord run(body, map);
  run.ExtractOneRecord();
  auto copy = run.Clone();
  EXPECT_EQ(copy->Index(), 1);
  const TCell next = copy->ExtractOneRecord();
  EXPECT_EQ(next.Get_Col(), 5);
  EXPECT_EQ(next.Get_XF(), 21);
  EXPECT_TRUE(copy->Eof());
  EXPECT_FALSE(run.Eof());
}

}  // namespace
}  // namespace kestrow
