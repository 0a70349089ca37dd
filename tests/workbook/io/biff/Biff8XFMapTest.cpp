#include "workbook/io/biff/Biff8XFMap.h"

#include "tests/workbook/io/biff/BiffTestUtil.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// A BIFF8 XF body whose font word names the file XF it was made for.
TBytes XFBody(int fileXF, bool style, int parent = 0) {
  TBytes body(20, 0);
  body[0] = static_cast<uint8_t>(fileXF);
  const uint16_t options = style ? 0xFFF5 : static_cast<uint16_t>(0x0001 | (parent << 4));
  body[4] = static_cast<uint8_t>(options);
  body[5] = static_cast<uint8_t>(options >> 8);
  return body;
}

TBytes XFExtBody(uint16_t target) {
  TBytes body(20, 0);
  body[0] = 0x7D;
  body[1] = 0x08;
  body[14] = static_cast<uint8_t>(target);
  body[15] = static_cast<uint8_t>(target >> 8);
  return body;
}

// File XFs 0-15 are styles, 16-20 cell formats (parent style 3 for 20).
class Biff8XFMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i)
      Map.Add(TXFRecord::FromBiff8(XFBody(i, i < 16, i == 20 ? 3 : 0), Borders, Fills, &Map));
  }
  TBorderList Borders;
  TPatternList Fills;
  TXFRecordList StyleXFs;
  TXFRecordList CellXFs;
  TBiff8XFMap Map{StyleXFs, CellXFs};
};

TEST_F(Biff8XFMapTest, FormatsGoToTheirListsInFileOrder) {
  ASSERT_EQ(StyleXFs.Count(), 16);
  ASSERT_EQ(CellXFs.Count(), 5);
  EXPECT_EQ(Map.Get_Count(), 21);
  EXPECT_EQ(Map.EntryCount(), 21);
  EXPECT_EQ(StyleXFs[3].Get_FontIndex(), 3);
  EXPECT_EQ(CellXFs[0].Get_FontIndex(), 16);
  EXPECT_EQ(CellXFs[4].Get_FontIndex(), 20);
  // A cell format's parent went through the map to the style list.
  EXPECT_EQ(CellXFs[4].Get_Parent(), 3);
}

TEST_F(Biff8XFMapTest, Lookups) {
  struct Case {
    int32_t FileXF;
    int32_t Cell;
    int32_t Style;
    int32_t Any;
    bool IsStyle;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},      // XF 0 is a style: cell format 0 all the same
      {3, 0, 3, 3, true},      {15, 0, 15, 15, true},  {16, 0, 0, 0, false},
      {18, 2, 0, 2, false},    {20, 4, 0, 4, false},   {21, 0, 0, 0, false},  // beyond the XFs read
      {4000, 0, 0, 0, false},  {-1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FileXF);
    EXPECT_EQ(Map.GetCellXF2007(c.FileXF), c.Cell);
    EXPECT_EQ(Map.GetStyleXF2007(c.FileXF), c.Style);
    bool isStyle = !c.IsStyle;
    EXPECT_EQ(Map.GetXF2007(c.FileXF, isStyle), c.Any);
    EXPECT_EQ(isStyle, c.IsStyle);
  }
  EXPECT_EQ(TBiff8XFMap::GetPxlCellXF2007(5, 21), 26);
}

TEST_F(Biff8XFMapTest, XFExtGoesToItsTargetAndOutOfRangeIsSkipped) {
  const std::vector<TBytes> bodies = {XFExtBody(18), XFExtBody(5), XFExtBody(21), XFExtBody(0xFFFF), TBytes(15, 0)};
  Map.AddExt(bodies);
  EXPECT_EQ(CellXFs[2].Extensions().size(), 1u);
  EXPECT_EQ(CellXFs[2].Extensions()[0], bodies[0]);
  EXPECT_EQ(StyleXFs[5].Extensions().size(), 1u);
  size_t total = 0;
  for (int i = 0; i < StyleXFs.Count(); ++i) total += StyleXFs[i].Extensions().size();
  for (int i = 0; i < CellXFs.Count(); ++i) total += CellXFs[i].Extensions().size();
  EXPECT_EQ(total, 2u);
}

TEST(Biff8XFMap, EmptyMapAnswersZero) {
  TXFRecordList styles, cells;
  TBiff8XFMap map(styles, cells);
  bool isStyle = true;
  EXPECT_EQ(map.GetCellXF2007(7), 0);
  EXPECT_EQ(map.GetStyleXF2007(0), 0);
  EXPECT_EQ(map.GetXF2007(0, isStyle), 0);
  EXPECT_FALSE(isStyle);
  map.AddExt(XFExtBody(0));
  EXPECT_EQ(map.Get_Count(), 0);
}

}  // namespace
}  // namespace kestrow
