#include "workbook/io/book/Sheet.h"

#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/book/WorkbookGlobals.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrow {
namespace {

// A new sheet's identifier is a random one of version 4, and each differs.
TEST(TSheet, NewGuidsAreRandomVersionFourIdentifiers) {
  const TSheetGuid a = TSheet::NewGuid();
  const TSheetGuid b = TSheet::NewGuid();
  EXPECT_NE(a, b);
  for (const TSheetGuid& g : {a, b}) {
    EXPECT_EQ(g[6] >> 4, 4);
    EXPECT_EQ(g[8] >> 6, 2);
  }
}

TEST(TWindow2Record, ReadsTenAndEighteenByteBodiesOnly) {
  struct Case {
    TBytes body;
    int error;  // -1: read
    int32_t normalZoom;
  };
  TBytes longBody = test::Window2Body(0x06B6);
  longBody[12] = 75;  // normal zoom
  const std::vector<Case> cases = {{longBody, -1, 75},
                                   {test::Window2Body(0x06B6, true), -1, 0},
                                   {TBytes{}, 4, 0},
                                   {TBytes{0xB6, 0x06}, 4, 0},
                                   {TBytes(9, 0), 4, 0},
                                   {TBytes(11, 0), 4, 0},
                                   {TBytes(17, 0), 4, 0},
                                   {TBytes(19, 0), 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    std::unique_ptr<TWindow2Record> w;
    EXPECT_EQ(XlsCode([&] { w = std::make_unique<TWindow2Record>(TWindow2Record::Id, c.body); }), c.error);
    if (c.error >= 0) continue;
    EXPECT_EQ(w->Get_Flags(), 0x06B6);
    EXPECT_EQ(w->Get_NormalZoom(), c.normalZoom);
    EXPECT_EQ(w->Get_DataSize(), static_cast<int32_t>(c.body.size()));
    EXPECT_EQ(w->TotalSize(), 4 + static_cast<int64_t>(c.body.size()));
    std::unique_ptr<TBaseRecord> copy(w->MemberwiseClone());
    EXPECT_EQ(static_cast<TWindow2Record&>(*copy).Get_Flags(), 0x06B6);
  }
}

TEST(TWindow2Record, ZeroValuesAreHiddenWhenBit4IsClear) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TWindow2Record>()> make;
    bool hideZeros;
  };
  const std::vector<Case> cases = {
      {"bit 4 clear", [] { return std::make_unique<TWindow2Record>(TWindow2Record::Id, test::Window2Body(0x06A6)); },
       true},
      {"bit 4 set", [] { return std::make_unique<TWindow2Record>(TWindow2Record::Id, test::Window2Body(0x0010)); },
       false},
      {"new window", [] { return std::make_unique<TWindow2Record>(); }, false},
      {"chart window with bit 4 clear",
       [] {
         auto w = std::make_unique<TWindow2Record>(TWindow2Record::Id, test::Window2Body(0x0200));
         w->Set_IsChartWindow(true);
         return w;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TWindow2Record> w = c.make();
    EXPECT_EQ(w->Get_HideZeroValues(), c.hideZeros);
    w->Set_HideZeroValues(!c.hideZeros);
    if (!w->Get_IsChartWindow()) {
      EXPECT_EQ(w->Get_HideZeroValues(), !c.hideZeros);
    }
  }
}

TEST(TWindow2Record, OptionBitsSelectionAndZoom) {
  TWindow2Record w;
  EXPECT_EQ(w.Get_Flags(), 0x00B6);
  EXPECT_EQ(w.Get_DataSize(), 18);
  EXPECT_EQ(TWindow2Record(true).Get_DataSize(), 10);
  EXPECT_TRUE(w.GetGridLinesColor().IsAutomatic());

  w.Set_Selected(true);
  EXPECT_EQ(w.Get_Flags() & 0x0600, 0x0600);
  w.Set_Selected(false);
  EXPECT_EQ(w.Get_Flags() & 0x0600, 0);

  w.Set_Options(0xFFFF);
  EXPECT_EQ(w.Get_Flags(), 0x08F7 | 0x00B6);
  EXPECT_EQ(w.Get_Options(), 0x08F7);
  w.Set_IsChartWindow(true);
  w.Set_Selected(true);
  EXPECT_EQ(w.Get_Flags(), 0x0210);
  w.Set_IsChartWindow(false);

  w.SetGridLinesColor(TExcelColor::FromRGB(0x123456));
  EXPECT_EQ(w.Get_Flags() & 0x20, 0);
  EXPECT_EQ(w.GetGridLinesColor(), TExcelColor::FromRGB(0x123456));

  struct Zoom {
    int32_t in, out;
  };
  for (const Zoom& z : std::vector<Zoom>{{0, 0}, {5, 10}, {10, 10}, {100, 100}, {400, 400}, {1000, 400}, {-3, 10}}) {
    w.Set_SheetZoomNormalView(z.in);
    w.Set_SheetZoomPageBreakPreview(z.in);
    EXPECT_EQ(w.Get_NormalZoom(), z.out) << z.in;
    EXPECT_EQ(w.Get_PageBreakZoom(), z.out) << z.in;
  }
}

struct SheetFixture : ::testing::Test {
  TWorkbookGlobals Globals;
};

TEST_F(SheetFixture, KindsAnswerTheirTypeAndGetTheirRequiredRecords) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSheet>(TWorkbookGlobals*)> make;
    int32_t type;
    int32_t bofType;
    int32_t windowSize;
  };
  const std::vector<Case> cases = {
      {"worksheet", [](TWorkbookGlobals* g) { return std::make_unique<TWorkSheet>(g, TSheet::NewGuid()); }, 0, 0x10, 18},
      {"dialog sheet",
       [](TWorkbookGlobals* g) {
         auto s = std::make_unique<TWorkSheet>(g, TSheet::NewGuid());
         s->SheetGlobals().Set_IsDialog(true);
         return s;
       },
       2, 0x10, 18},
      {"chart", [](TWorkbookGlobals* g) { return std::make_unique<TDzdChart>(g, TSheet::NewGuid()); }, 1, 0x20, 10},
      {"macro sheet", [](TWorkbookGlobals* g) { return std::make_unique<TMacroSheet>(g, TSheet::NewGuid()); }, 3, 0x40,
       18},
      {"unsupported",
       [](TWorkbookGlobals* g) { return std::make_unique<TDzdUnsupportedSheet>(g, TSheet::NewGuid()); }, 4, 0x05, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TSheet> sheet = c.make(&Globals);
    EXPECT_EQ(sheet->Get_SheetType(), c.type);
    EXPECT_EQ(sheet->Get_WorkbookGlobals(), &Globals);
    EXPECT_FALSE(sheet->Get_HideZeroValues());
    sheet->EnsureRequiredRecords();
    EXPECT_EQ(sheet->Get_BOF()->Get_BOFType(), c.bofType);
    EXPECT_TRUE(sheet->HasEOF());
    ASSERT_NE(sheet->Window().Get_Window2(), nullptr);
    EXPECT_EQ(sheet->Window().Get_Window2()->Get_DataSize(), c.windowSize);
    EXPECT_EQ(sheet->Window().Get_Window2()->Get_Flags(), 0x00B6);
    EXPECT_FALSE(sheet->Get_HideZeroValues());
    EXPECT_EQ(sheet->Get_DefRowHeight(), 255);
  }
  EXPECT_NE(TSheet::NewGuid(), TSheet::NewGuid());
}

TEST_F(SheetFixture, DefaultRowComesFromTheDefaultRowHeightRecord) {
  struct Case {
    TBytes body;  // empty: no record
    int32_t height, flags, word;
  };
  for (const Case& c : std::vector<Case>{{{}, 255, 0, -1}, {test::DefRowHeightBody(2, 300), 300, 2, 300}}) {
    TWorkSheet sheet(&Globals, TSheet::NewGuid());
    if (!c.body.empty()) {
      TBytes body = c.body;
      ASSERT_TRUE(LoadOptionRecord(TDefaultRowHeightRecord::Id, body, Globals, &sheet, false));
    }
    EXPECT_EQ(sheet.Get_DefRowHeight(), c.height);
    EXPECT_EQ(sheet.Get_DefRowFlags(), c.flags);
    EXPECT_EQ(sheet.DefaultRowHeightWord(), c.word);
    // Cells in a row without ROW record get a row of the default height.
    sheet.Cells().AddRecord(TCell::CreateNumber(0, 0, 1), 0);
    sheet.DeleteEmptyRowRecords();
    ASSERT_NE(sheet.Cells().Get_Item(0).RowRecord(), nullptr);
    EXPECT_FALSE(sheet.Cells().Get_Item(0).RowRecord()->IsModified(c.height, false));
  }
}

TEST_F(SheetFixture, HiddenRowsAndColumns) {
  TWorkSheet sheet(&Globals, TSheet::NewGuid());
  sheet.Cells().AddRowRecord(2, TRowRecord::Create(test::RowBody(2, 255, 0x0120), nullptr));
  sheet.Cells().AddRowRecord(3, TRowRecord::Create(test::RowBody(3, 255), nullptr));
  for (int32_t row : {-1, 0, 1, 3, 4, 1048575}) EXPECT_FALSE(sheet.GetRowHidden(row)) << row;
  EXPECT_TRUE(sheet.GetRowHidden(2));

  TColInfoList& columns = sheet.Columns();
  columns.AddCol(TColInfo::Create(2, 6, 3000, 0, 1, true));   // hidden
  columns.AddCol(TColInfo::Create(4, 4, 3000, 0, 0, true));   // splits the hidden run
  columns.AddCol(TColInfo::Create(9, 3, 3000, 0, 1, true));   // reversed: ignored
  columns.AddCol(TColInfo::Create(16380, 16384, 0, 0, 1, true));  // past the grid: ignored
  struct Case {
    int32_t col;
    bool hidden;
  };
  for (const Case& c : std::vector<Case>{{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true},
                                         {6, true}, {7, false}, {9, false}, {16383, false}})
    EXPECT_EQ(sheet.GetColHidden(c.col), c.hidden) << c.col;
  EXPECT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns.ColCount(), 7);
  EXPECT_EQ(TColInfo::Create(0, 0, 0, 0, 0, false).Options, 2);
  EXPECT_TRUE(columns.Get_IsWorksheet());
}

TEST_F(SheetFixture, SelectingASheetSetsItsWindowBits) {
  TWorkSheet sheet(&Globals, TSheet::NewGuid());
  sheet.Set_Selected(true);  // no window yet: nothing to select
  sheet.EnsureRequiredRecords();
  sheet.Set_Selected(true);
  EXPECT_EQ(sheet.Window().Get_Window2()->Get_Flags() & 0x0600, 0x0600);
  sheet.Set_Selected(false);
  EXPECT_EQ(sheet.Window().Get_Window2()->Get_Flags() & 0x0600, 0);
}

TEST(TSheetList, IndexesOutsideTheListRaise) {
  TWorkbookGlobals globals;
  TSheetList list;
  EXPECT_EQ(list.Add(std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid())), 0);
  EXPECT_EQ(list.Add(std::make_unique<TDzdChart>(&globals, TSheet::NewGuid())), 1);
  EXPECT_EQ(list.Get_Item(1).Get_SheetType(), 1);
  for (int32_t index : {-1, 2}) EXPECT_THROW(list.Get_Item(index), EArgumentOutOfRangeException) << index;
  list.Truncate(1);
  EXPECT_EQ(list.Get_Count(), 1);
  list.Truncate(5);
  EXPECT_EQ(list.Get_Count(), 1);
}

}  // namespace
}  // namespace kestrow
