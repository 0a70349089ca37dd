#include "workbook/io/biff/OptionRecords.h"

#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/model/ValueTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

template <class T>
TRecordPtr<T> FromFile(const TBytes& body) {
  return TRecordPtr<T>(new T(T::Id, body));
}

struct Window1Fields {
  int32_t xWin, yWin, dxWin, dyWin, options, active, firstVisible, selected, tabRatio;
};

void ExpectWindow1(const TWindow1Record& w, const Window1Fields& f) {
  EXPECT_EQ(w.Get_xWin(), f.xWin);
  EXPECT_EQ(w.Get_yWin(), f.yWin);
  EXPECT_EQ(w.Get_dxWin(), f.dxWin);
  EXPECT_EQ(w.Get_dyWin(), f.dyWin);
  EXPECT_EQ(w.Get_Options(), f.options);
  EXPECT_EQ(w.Get_ActiveSheet(), f.active);
  EXPECT_EQ(w.Get_FirstSheetVisible(), f.firstVisible);
  EXPECT_EQ(w.Get_SelectedTabs(), f.selected);
  EXPECT_EQ(w.Get_TabRatio(), f.tabRatio);
}

TEST(TWindow1Record, FieldsOfFileBodies) {
  const TBytes full = Body().W(0xFFF6).W(20).W(1000).W(800).W(0x38).W(2).W(1).W(1).W(600);
  struct Case {
    std::string name;
    TBytes body;
    Window1Fields fields;
  };
  const std::vector<Case> cases = {
      {"whole record", full, {-10, 20, 1000, 800, 0x38, 2, 1, 1, 600}},
      {"zero width and height read as 1", Body().W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0), {0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"longer body: extra bytes ignored", Body(Body{full}).W(0xBEEF), {-10, 20, 1000, 800, 0x38, 2, 1, 1, 600}},
      // Bytes past a short body read as 0; nothing is read beyond it.
      {"cut inside the active sheet", Body(Body{full}).Cut(11), {-10, 20, 1000, 800, 0x38, 2, 0, 0, 0}},
      {"cut after the options", Body(Body{full}).Cut(10), {-10, 20, 1000, 800, 0x38, 0, 0, 0, 0}},
      {"empty body", {}, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectWindow1(*FromFile<TWindow1Record>(c.body), c.fields);
  }
}

TEST(TWindow1Record, DefaultRecord) {
  const TWindow1Record w;
  EXPECT_EQ(w.Get_GetId(), 0x3D);
  EXPECT_EQ(w.Data(), (TBytes{0x00, 0x00, 0x00, 0x00, 0xF9, 0x51, 0x47, 0x31, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x01, 0x00, 0x58, 0x02}));
  ExpectWindow1(w, {0, 0, 20985, 12615, 0x38, 0, 0, 1, 600});
}

TEST(TWindow1Record, SettersStoreWordsAndGrowAShortBody) {
  TWindow1Record w;
  w.Set_ActiveSheet(2);
  EXPECT_EQ(TBytes(w.Data().begin() + 10, w.Data().begin() + 16), (TBytes{2, 0, 0, 0, 1, 0}));
  w.Set_xWin(-5);
  w.Set_dyWin(0);
  w.Set_TabRatio(300);
  ExpectWindow1(w, {-5, 0, 20985, 1, 0x38, 2, 0, 1, 300});

  auto shortOne = FromFile<TWindow1Record>(Body().W(1).W(2));
  shortOne->Set_ActiveSheet(3);
  EXPECT_EQ(shortOne->Get_DataSize(), 16);
  ExpectWindow1(*shortOne, {1, 2, 1, 1, 0, 3, 0, 1, 0});
}

TEST(TWindow1List, ActiveSheetOfTheWorkbook) {
  struct Case {
    std::string name;
    std::vector<uint16_t> windows;  // active sheet of each WINDOW1 in file order
    int32_t sheets;
    int32_t expected;
    int32_t windowCount;
  };
  const std::vector<Case> cases = {
      {"no window: the default one, sheet 0", {}, 2, 0, 1},
      {"active sheet inside the workbook", {1}, 2, 1, 1},
      {"active sheet past the last sheet", {3}, 2, 0, 1},
      {"active sheet equal to the sheet count", {2}, 2, 0, 1},
      {"the first of two windows decides", {1, 0}, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow1List list;
    for (uint16_t active : c.windows) {
      TRecordPtr<TWindow1Record> w(new TWindow1Record());
      w->Set_ActiveSheet(active);
      w->Set_FirstSheetVisible(active);
      list.Add(std::move(w));
    }
    EXPECT_EQ(list.ResolveActiveSheet(c.sheets), c.expected);
    ASSERT_EQ(list.Count(), c.windowCount);
    EXPECT_EQ(list.Get_ActiveSheet(), c.expected);
    if (c.windows.empty() || c.windows[0] >= c.sheets) {
      // The fallback leaves the first window naming sheet 0 as its only selection.
      EXPECT_EQ(list.Item(0).Get_FirstSheetVisible(), 0);
      EXPECT_EQ(list.Item(0).Get_SelectedTabs(), 1);
    }
  }
}

TEST(TWindow1List, AWorkbookWithoutSheetsHasNothingToExport) {
  TWindow1List list;
  EXPECT_EQ(XlsCode([&] { list.ResolveActiveSheet(0); }), 4);
}

TEST(TDefaultRowHeightRecord, FlagsAndHeight) {
  struct Case {
    std::string name;
    TBytes body;
    int32_t flags, height;
    bool hidden;
  };
  const std::vector<Case> cases = {
      {"height 300", Body().W(0).W(300), 0, 300, false},
      {"rows hidden", Body().W(2).W(255), 2, 255, true},
      {"other flags only", Body().W(0xFD).W(1), 0xFD, 1, false},
      {"no height word", Body().W(2), 2, 0, true},
      {"half a height word", Body().W(0).B(0xFF), 0, 255, false},
      {"empty body", {}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = FromFile<TDefaultRowHeightRecord>(c.body);
    EXPECT_EQ(r->Get_Flags(), c.flags);
    EXPECT_EQ(r->Get_Height(), c.height);
    EXPECT_EQ(r->Get_RowsHidden(), c.hidden);
  }
  TDefaultRowHeightRecord standard;
  EXPECT_EQ(standard.Get_GetId(), 0x225);
  EXPECT_EQ(standard.Get_Flags(), 0);
  EXPECT_EQ(standard.Get_Height(), 255);
  standard.Set_Height(400);
  standard.Set_Flags(2);
  EXPECT_EQ(standard.Data(), (TBytes{2, 0, 0x90, 0x01}));
}

TEST(TDimensionsRecord, UsedArea) {
  struct Case {
    std::string name;
    TBytes body;
    int64_t firstRow, lastRow;
    int32_t firstCol, lastCol;
  };
  const std::vector<Case> cases = {
      {"whole record", Body().D(1).D(0xFFFFFFFF).W(2).W(256).W(0), 1, 0xFFFFFFFF, 2, 256},
      {"no reserved word", Body().D(0).D(10).W(0).W(3), 0, 10, 0, 3},
      {"cut inside the last row", Body().D(7).W(9), 7, 9, 0, 0},
      {"empty body", {}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = FromFile<TDimensionsRecord>(c.body);
    EXPECT_EQ(r->FirstRow(), c.firstRow);
    EXPECT_EQ(r->LastRow(), c.lastRow);
    EXPECT_EQ(r->FirstCol(), c.firstCol);
    EXPECT_EQ(r->LastCol(), c.lastCol);
  }
}

TEST(OneValueRecords, ReadFromTheBody) {
  struct Case {
    TBytes body;
    bool asBool;
    uint16_t asWord;
  };
  const std::vector<Case> cases = {
      {{1, 0}, true, 1},   {{0, 0}, false, 0},     {{2, 0}, false, 2}, {{1, 1}, false, 0x101},
      {{1, 0, 7}, true, 1}, {{1}, false, 0},       {{}, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TBoolRecord::Value(c.body), c.asBool) << c.body.size();
    EXPECT_EQ(TWordRecord::Value(c.body), c.asWord) << c.body.size();
  }
  const TBytes one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(TDoubleRecord::Value(one), 1.0);
  EXPECT_EQ(TDoubleRecord::Value(TByteView(one).first(7)), 0.0);
  EXPECT_EQ(TBoolRecord::StandardSize(), 6);
}

// What the workbook globals and a sheet receive.
struct Sink : IWorkbookOptions, ISheetOptions {
  std::vector<TRecordPtr<TWindow1Record>> windows;
  int dates1904Calls = 0;
  bool dates1904 = false;
  TRecordPtr<TCodePageRecord> codePage;
  TRecordPtr<TDefaultRowHeightRecord> defaultRow;
  TRecordPtr<TDimensionsRecord> dimensions;
  void AddWindow1(TRecordPtr<TWindow1Record> r) override { windows.push_back(std::move(r)); }
  void SetDates1904(bool v) override { ++dates1904Calls; dates1904 = v; }
  void SetCodePage(TRecordPtr<TCodePageRecord> r) override { codePage = std::move(r); }
  void SetDefaultRowHeight(TRecordPtr<TDefaultRowHeightRecord> r) override { defaultRow = std::move(r); }
  void SetDimensions(TRecordPtr<TDimensionsRecord> r) override { dimensions = std::move(r); }
};

bool Load(int32_t id, TBytes data, Sink& workbook, Sink* sheet, bool singleSheet = false) {
  return LoadOptionRecord(id, data, workbook, sheet, singleSheet);
}

TEST(LoadOptionRecord, RecordsGoWhereTheyBelong) {
  Sink workbook, sheet;
  EXPECT_TRUE(Load(0x3D, Body().W(0).W(0).W(1).W(1).W(0).W(4), workbook, nullptr));
  ASSERT_EQ(workbook.windows.size(), 1u);
  EXPECT_EQ(workbook.windows[0]->Get_ActiveSheet(), 4);
  EXPECT_TRUE(Load(0x22, Body().W(1), workbook, nullptr));
  EXPECT_TRUE(workbook.dates1904);
  EXPECT_TRUE(Load(0x22, {}, workbook, nullptr));
  EXPECT_FALSE(workbook.dates1904);
  EXPECT_EQ(workbook.dates1904Calls, 2);
  EXPECT_TRUE(Load(0x42, Body().W(1252), workbook, nullptr));
  ASSERT_NE(workbook.codePage, nullptr);
  EXPECT_EQ(workbook.codePage->GetWord(0), 1252);

  EXPECT_TRUE(Load(0x225, Body().W(0).W(300), workbook, &sheet));
  ASSERT_NE(sheet.defaultRow, nullptr);
  EXPECT_EQ(sheet.defaultRow->Get_Height(), 300);
  EXPECT_TRUE(Load(0x200, Body().D(0).D(3).W(0).W(2).W(0), workbook, &sheet));
  ASSERT_NE(sheet.dimensions, nullptr);
  EXPECT_EQ(sheet.dimensions->LastRow(), 3);
}

TEST(LoadOptionRecord, SheetRecordsInTheGlobalsAreDropped) {
  Sink workbook;
  // No sheet is being read: the records are freed, nothing is dereferenced.
  EXPECT_TRUE(Load(0x225, Body().W(0).W(300), workbook, nullptr));
  EXPECT_TRUE(Load(0x200, Body().D(0).D(3), workbook, nullptr));
  EXPECT_EQ(workbook.defaultRow, nullptr);
  EXPECT_EQ(workbook.dimensions, nullptr);
  EXPECT_TRUE(workbook.windows.empty());
}

TEST(LoadOptionRecord, AWindowInASheetCountsOnlyInASingleSheetFile) {
  Sink workbook, sheet;
  EXPECT_TRUE(Load(0x3D, TBytes(18, 0), workbook, &sheet));
  EXPECT_TRUE(workbook.windows.empty());
  EXPECT_TRUE(Load(0x3D, TBytes(18, 0), workbook, &sheet, true));
  EXPECT_EQ(workbook.windows.size(), 1u);
}

TEST(LoadOptionRecord, OtherIdsAreLeftToTheCaller) {
  Sink workbook, sheet;
  TBytes data{1, 2, 3};
  for (int32_t id : {0x3E, 0x23E, 0x85, 0x0A}) {
    EXPECT_FALSE(LoadOptionRecord(id, data, workbook, &sheet, false)) << id;
    EXPECT_EQ(data.size(), 3u);
  }
}

}  // namespace
}  // namespace kestrow
