// The loader of Excel 2 to 4 worksheet files, driven by the workbook's
// record-stream driver over small streams built here: the acceptance of the
// first record, every kind of cell, the cell formats with their two leading
// BIFF2 entries and the IXFE escape, the numbering of the number formats,
// the code page of the texts, and the errors of broken streams.
#include "workbook/io/biff/Xls4RecordLoader.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/ByteBuilder.h"
#include "tests/workbook/io/biff/LoadedCells.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using test::Describe;

using test::BiffStreamBuilder;
using Records = std::function<void(BiffStreamBuilder&)>;

// ---- streams

TBytes Bof(uint16_t id, uint16_t type = 0x10) {
  return id == 0x0009 ? TBytes(Body().W(2).W(type)) : TBytes(Body().W(0).W(type).W(0));
}

// A worksheet: the BOF of the version, the records, an EOF unless noEof.
TBytes Sheet(uint16_t bofId, const Records& records, bool noEof = false) {
  BiffStreamBuilder b;
  b.Record(bofId, Bof(bofId));
  records(b);
  if (!noEof) b.Eof();
  return b.Bytes;
}
TBytes Biff2(const Records& records) { return Sheet(0x0009, records); }

// Row, column and the three attribute bytes of a BIFF2 cell.
Body Cell2(uint16_t row, uint16_t col, uint8_t xf) { return std::move(Body().W(row).W(col).B(xf).B(0).B(0)); }
Body Cell3(uint16_t row, uint16_t col, uint16_t xf) { return std::move(Body().W(row).W(col).W(xf)); }
Body& Double(Body& b, double v) {
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  for (uint8_t x : raw) b.B(x);
  return b;
}
Body Bytes8(const std::string& s, bool count16) {
  Body b;
  if (count16) b.W(static_cast<uint16_t>(s.size()));
  else b.B(static_cast<uint8_t>(s.size()));
  for (char c : s) b.B(static_cast<uint8_t>(c));
  return b;
}
TBytes Plus(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// BIFF2 XF: font, reserved, format index (6 bits) with the protection bits,
// alignment and border bits.
TBytes XF2(uint8_t format) { return Body().B(0).B(0).B(format).B(0); }

// ---- loading

struct Loaded {
  std::unique_ptr<TWorkbook> Book = std::make_unique<TWorkbook>();
  int32_t Version = 0;
  TSheet& Sheet() const { return Book->Sheets().Get_Item(0); }
  TWorkbookGlobals& Globals() const { return Book->Globals(); }
};

Loaded Load(const TBytes& bytes, const Encoding* fixed = nullptr) {
  Loaded l;
  auto stream = TMemoryStream_Create(bytes);
  TWorkbookGlobals& g = l.Globals();
  g.AddBoundSheetFromFile(TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(0, u"Sheet", 0)));
  g.InitBiff8X();
  {
    TXls2_4RecordLoader loader(*stream, g);
    loader.Prepare(fixed);
    l.Book->LoadFromStream(loader, nullptr);
    loader.FinishLoading(&g);
    l.Version = loader.Get_Version();
  }
  g.DestroyBiff8X();
  return l;
}

int LoadError(const TBytes& bytes) {
  return XlsCode([&] { Load(bytes); });
}

std::string CellAt(const Loaded& l, int32_t row, int32_t col, int32_t* xf = nullptr) {
  const TSheet& sheet = l.Sheet();
  if (row >= sheet.Cells().Get_Count()) return "none";
  return test::CellAt(sheet, row, col, xf);
}

// The number-format text of the cell's format.
std::string FormatOf(const Loaded& l, int32_t row, int32_t col) {
  int32_t xf = -1;
  CellAt(l, row, col, &xf);
  return ToUtf8(l.Globals().GetFormatString(xf));
}

// ---- the first record

TEST(TXls2_4RecordLoader, OnlyTheBofOfAWorksheetOfVersion2To4IsAccepted) {
  struct Case {
    TBytes bytes;
    bool accepted;
    int32_t version;
  };
  const std::vector<Case> cases = {
      {{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, true, 2},
      {{0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, true, 3},
      {{0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, true, 4},
      {{0x09, 0x08, 0x06, 0x00, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00}, true, 0x500},
      {{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x20, 0x00}, false, 0},        // chart
      {{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x01}, false, 0},        // workbook
      {{0x09, 0x04, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0, 0, 0, 0}, false, 0},  // size 8
      {{0x09, 0x06, 0x04, 0x00, 0x00, 0x00, 0x10, 0x00}, false, 0},        // no such version
      {{0x0A, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, false, 0},        // no BOF
      {{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10}, false, 0},              // 7 bytes
      {{0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}, false, 0},        // body cut short
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // From a position inside the stream, which is put back.
    TBytes bytes = Plus({0xEE, 0xEE}, cases[i].bytes);
    auto stream = TMemoryStream_Create(bytes);
    stream->SetPosition(2);
    int32_t version = 0;
    EXPECT_EQ(TXls2_4RecordLoader::CheckHeader(*stream, &version), cases[i].accepted);
    EXPECT_EQ(stream->Position(), 2);
    if (cases[i].accepted) {
      EXPECT_EQ(version, cases[i].version);
    }
  }
}

// ---- cells

TEST(TXls2_4RecordLoader, EveryKindOfCellReachesTheSheet) {
  struct Case {
    const char* name;
    uint16_t bofId;
    Records records;
    std::string expected;  // of cell (1, 2)
  };
  const std::vector<Case> cases = {
      {"BIFF2 INTEGER", 0x0009, [](BiffStreamBuilder& b) { b.Record(0x02, Cell2(1, 2, 0).W(65535)); }, "65535"},
      {"BIFF2 NUMBER", 0x0009, [](BiffStreamBuilder& b) { Body c = Cell2(1, 2, 0); b.Record(0x03, Double(c, -2.5)); },
       "-2.5"},
      {"BIFF2 LABEL", 0x0009, [](BiffStreamBuilder& b) { b.Record(0x04, Plus(Cell2(1, 2, 0), Bytes8("ABC", false))); },
       "'ABC'"},
      {"BIFF2 BOOLERR", 0x0009, [](BiffStreamBuilder& b) { b.Record(0x05, Cell2(1, 2, 0).B(1).B(0)); }, "TRUE"},
      {"BIFF2 error", 0x0009, [](BiffStreamBuilder& b) { b.Record(0x05, Cell2(1, 2, 0).B(7).B(1)); }, "#7"},
      {"BIFF2 BLANK", 0x0009, [](BiffStreamBuilder& b) { b.Record(0x01, Cell2(1, 2, 0)); }, "empty"},
      {"BIFF2 FORMULA with a number", 0x0009,
       [](BiffStreamBuilder& b) {
         Body f = Cell2(1, 2, 0);
         Double(f, 4.25).B(0).B(3).B(0x1E).B(2).B(0);  // tokens kept as they are
         b.Record(0x06, f);
       },
       "=4.25"},
      {"BIFF2 FORMULA with a text in STRING", 0x0009,
       [](BiffStreamBuilder& b) {
         b.Record(0x06, Cell2(1, 2, 0).B(0).B(0).B(0).B(0).B(0).B(0).W(0xFFFF).B(0).B(0));
         b.Record(0x07, Bytes8("ab\r\ncd", false));
       },
       "='ab\r\ncd'"},
      {"BIFF3 NUMBER", 0x0209, [](BiffStreamBuilder& b) { Body c = Cell3(1, 2, 0); b.Record(0x203, Double(c, 1e100)); },
       "1e+100"},
      {"BIFF3 RK", 0x0209, [](BiffStreamBuilder& b) { b.Record(0x27E, Cell3(1, 2, 0).D((12345u << 2) | 2)); }, "12345"},
      {"BIFF3 LABEL", 0x0209, [](BiffStreamBuilder& b) { b.Record(0x204, Plus(Cell3(1, 2, 0), Bytes8("xyz", true))); },
       "'xyz'"},
      {"BIFF3 BOOLERR", 0x0209, [](BiffStreamBuilder& b) { b.Record(0x205, Cell3(1, 2, 0).B(0).B(0)); }, "FALSE"},
      {"BIFF4 FORMULA with a text", 0x0409,
       [](BiffStreamBuilder& b) {
         b.Record(0x406, Cell3(1, 2, 0).B(0).B(0).B(0).B(0).B(0).B(0).W(0xFFFF).W(0).W(1).B(0x17));
         b.Record(0x207, Bytes8("res", true));
       },
       "='res'"},
      {"BIFF3 FORMULA with a number", 0x0209,
       [](BiffStreamBuilder& b) { Body f = Cell3(1, 2, 0); b.Record(0x206, Double(f, 7).W(0).W(0)); }, "=7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(Sheet(c.bofId, c.records));
    EXPECT_EQ(CellAt(l, 1, 2), c.expected);
    EXPECT_EQ(l.Book->Sheets().Get_Count(), 1);
    EXPECT_EQ(l.Version, c.bofId == 0x0009 ? 2 : (c.bofId >> 8) / 2 + 2);
  }
}

TEST(TXls2_4RecordLoader, AStreamWithoutEofEndsItsSheetAfterTheLastRecord) {
  const Loaded l = Load(Sheet(0x0009, [](BiffStreamBuilder& b) { b.Record(0x02, Cell2(0, 0, 0).W(3)); }, true));
  EXPECT_EQ(CellAt(l, 0, 0), "3");
  // One to three bytes after the last record are no record.
  TBytes trailing = Sheet(0x0009, [](BiffStreamBuilder& b) { b.Record(0x02, Cell2(0, 0, 0).W(4)); }, true);
  trailing.push_back(0);
  EXPECT_EQ(CellAt(Load(trailing), 0, 0), "4");
}

// From BIFF3 on, an OBJ record of a chart stands right before the chart's
// substream, which is passed over; any other record after it makes the file
// invalid. BIFF2 has no objects, and other objects stand alone.
TEST(TXls2_4RecordLoader, AChartObjectIsFollowedByItsChart) {
  constexpr uint16_t kObj = 0x005D;
  constexpr int kLoads = -1;
  const auto obj = [](uint16_t type) { return Body().D(1).W(type).W(1).W(0).D(0).D(0).D(0).D(0); };
  const auto number = [](BiffStreamBuilder& b, uint16_t row, double v) {
    Body c = Cell3(row, 0, 0);
    b.Record(0x203, Double(c, v));
  };
  struct Case {
    const char* name;
    uint16_t bofId;
    Records records;
    int error;  // kLoads: no error
  };
  const std::vector<Case> cases = {
      {"BIFF3 chart then its substream", 0x0209,
       [&](BiffStreamBuilder& b) {
         b.Record(kObj, obj(5)).Record(0x0209, Bof(0x0209, 0x20)).Record(0x1001, Body().W(0));
         number(b, 5, 7);  // inside the chart: not a cell of the sheet
         b.Eof();
       },
       kLoads},
      {"BIFF4 chart then its substream", 0x0409,
       [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)).Record(0x0409, Bof(0x0409, 0x20)).Eof(); }, kLoads},
      {"BIFF3 chart then a cell", 0x0209, [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)); number(b, 2, 9); }, 4},
      {"BIFF4 chart then its EOF", 0x0409, [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)).Eof(); }, 4},
      {"BIFF4 chart then a cell", 0x0409, [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)); number(b, 2, 9); }, 4},
      {"BIFF4 rectangle then a cell", 0x0409, [&](BiffStreamBuilder& b) { b.Record(kObj, obj(2)); number(b, 2, 9); }, kLoads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBytes bytes = Sheet(c.bofId, [&](BiffStreamBuilder& b) {
      number(b, 0, 1);
      c.records(b);
      number(b, 1, 2);
    });
    EXPECT_EQ(LoadError(bytes), c.error);
    if (c.error == kLoads) {
      const Loaded l = Load(bytes);
      EXPECT_EQ(CellAt(l, 1, 0), "2");
      EXPECT_EQ(CellAt(l, 5, 0), "none");
    }
  }
  // A BIFF2 stream holds no objects: the record is kept and nothing follows from it.
  const Loaded biff2 = Load(Biff2([&](BiffStreamBuilder& b) {
    b.Record(kObj, obj(5));
    b.Record(0x02, Cell2(1, 0, 0).W(2));
  }));
  EXPECT_EQ(CellAt(biff2, 1, 0), "2");
}

// ---- cell formats

// BIFF2 XF k has number format k + 1; the file lists 40 formats.
Records ManyFormats(const Records& cells) {
  return [cells](BiffStreamBuilder& b) {
    for (int i = 0; i < 40; ++i) b.Record(0x1E, Bytes8("f" + std::to_string(i), false));
    for (uint8_t k = 0; k < 30; ++k) b.Record(0x43, XF2(k + 1));
    cells(b);
  };
}

TEST(TXls2_4RecordLoader, Biff2CellsNameTheirFormatInTheAttributeOrThroughIxfe) {
  struct Case {
    const char* name;
    Records cells;
    std::string format;  // of cell (0, 0)
  };
  auto number = [](uint8_t xf) {
    Body c = Cell2(0, 0, xf);
    return TBytes(Double(c, 1));
  };
  const std::vector<Case> cases = {
      {"attribute XF 5", [&](BiffStreamBuilder& b) { b.Record(0x03, number(5)); }, "f6"},
      {"attribute XF 0", [&](BiffStreamBuilder& b) { b.Record(0x03, number(0)); }, "f1"},
      {"63 after IXFE 20", [&](BiffStreamBuilder& b) { b.Record(0x44, Body().W(20)).Record(0x03, number(63)); }, "f21"},
      {"IXFE stays in force",
       [&](BiffStreamBuilder& b) {
         b.Record(0x44, Body().W(21)).Record(0x03, number(63 | 0x40)).Record(0x03, number(1));
         b.Record(0x03, number(63));
       },
       "f22"},
      {"the last IXFE counts",
       [&](BiffStreamBuilder& b) { b.Record(0x44, Body().W(3)).Record(0x44, Body().W(25)).Record(0x03, number(63)); },
       "f26"},
      // Without IXFE, 63 names file format 63, which this file lacks: the
      // cell gets the default cell format, whose number format is format 0.
      {"63 without IXFE", [&](BiffStreamBuilder& b) { b.Record(0x03, number(63)); }, "f0"},
      {"IXFE past the formats", [&](BiffStreamBuilder& b) { b.Record(0x44, Body().W(200)).Record(0x03, number(63)); },
       "f0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(Biff2(ManyFormats(c.cells)));
    EXPECT_EQ(CellAt(l, 0, 0), "1");
    EXPECT_EQ(FormatOf(l, 0, 0), c.format);
  }
}

TEST(TXls2_4RecordLoader, TheFirstBiff2FormatBringsAStyleAndADefaultCellFormat) {
  const Loaded l = Load(Biff2([](BiffStreamBuilder& b) {
    b.Record(0x43, XF2(2)).Record(0x43, XF2(3));
  }));
  // Style format 0, then cell formats: the default one (General) and the file's.
  ASSERT_GE(l.Globals().StyleXF().Get_Count(), 1);
  ASSERT_EQ(l.Globals().CellXF().Get_Count(), 3);
  EXPECT_EQ(l.Globals().CellXF().Get_Item(0).Get_FormatIndex(), 0);
  EXPECT_EQ(l.Globals().CellXF().Get_Item(1).Get_FormatIndex(), 2);
  EXPECT_EQ(l.Globals().CellXF().Get_Item(2).Get_FormatIndex(), 3);
  EXPECT_TRUE(l.Globals().StyleXF().Get_Item(0).Get_IsStyle());
}

TEST(TXls2_4RecordLoader, Biff3And4FormatsKeepTheirNumberFormatAndParent) {
  struct Case {
    uint16_t id;
    TBytes body;  // of the cell format XF 1
  };
  // Font, format 7, then type/protection and parent as each version has them.
  const std::vector<Case> cases = {
      {0x243, Body().B(0).B(7).B(0x01).B(0xFC).W(0x0000).W(0).D(0)},
      {0x443, Body().B(0).B(7).W(0x0001).B(0x20).B(0xFC).W(0).D(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const uint16_t bofId = c.id == 0x243 ? 0x0209 : 0x0409;
    const TBytes styleXF = c.id == 0x243 ? TBytes(Body().B(0).B(0).B(0xF5).B(0).W(0xFFF0).W(0).D(0))
                                          : TBytes(Body().B(0).B(0).W(0xFFF5).B(0x20).B(0).W(0).D(0));
    const Loaded l = Load(Sheet(bofId, [&](BiffStreamBuilder& b) {
      for (int i = 0; i < 8; ++i) b.Record(0x41E, Plus(Body().W(164), Bytes8("g" + std::to_string(i), false)));
      b.Record(c.id, styleXF).Record(c.id, c.body);
      b.Record(0x203, Double(*std::make_unique<Body>(Cell3(0, 0, 1)), 2));
    }));
    EXPECT_EQ(FormatOf(l, 0, 0), "g7");
    ASSERT_GE(l.Globals().StyleXF().Get_Count(), 1);
    EXPECT_TRUE(l.Globals().StyleXF().Get_Item(0).Get_IsStyle());
    EXPECT_EQ(l.Globals().CellXF().Get_Item(0).Get_Parent(), 0);
  }
}

TEST(TXls2_4RecordLoader, FormatsAreNumberedInTheOrderOfTheirRecords) {
  // The index word of a BIFF4 FORMAT record is not what cells refer to.
  const Loaded l = Load(Sheet(0x0409, [](BiffStreamBuilder& b) {
    b.Record(0x41E, Plus(Body().W(0), Bytes8("General", false)));
    b.Record(0x41E, Plus(Body().W(0), Bytes8("0", false)));
    b.Record(0x41E, Plus(Body().W(164), Bytes8("0.000", false)));
  }));
  EXPECT_EQ(ToUtf8(l.Globals().Formats().Format(2)), "0.000");
  EXPECT_FALSE(l.Globals().Formats().Contains(164));
}

// ---- texts

TEST(TXls2_4RecordLoader, TextsAreReadInTheCodePageOfTheWorkbook) {
  struct Case {
    const char* name;
    int codePage;  // of a CODEPAGE record before the cell; 0 none
    const Encoding* fixed;
    TBytes text;
    std::u16string expected;
  };
  static const Encoding greek = Encoding::FromCodePage(1253);
  const std::vector<Case> cases = {
      {"no CODEPAGE: Windows-1252", 0, nullptr, {0xC0, 0xC1}, u"\u00C0\u00C1"},
      {"Cyrillic", 1251, nullptr, {0xC0, 0xC1}, u"\u0410\u0411"},
      {"32769 is Windows-1252", 32769, nullptr, {0xC0, 0xC1}, u"\u00C0\u00C1"},
      {"32768 is Mac Roman", 32768, nullptr, {0x80, 0x8A}, u"\u00C4\u00E4"},
      {"367 is ASCII", 367, nullptr, {0x41}, u"A"},
      {"1200 is UTF-16", 1200, nullptr, {0x3A, 0x04, 0x41, 0x00}, u"\u043AA"},
      {"Shift-JIS", 932, nullptr, {0x82, 0xA0}, u"\u3042"},
      {"a given code page wins", 1251, &greek, {0xC1}, u"\u0391"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = [&](bool count16) {
      Body b;
      if (count16) b.W(static_cast<uint16_t>(c.text.size()));
      else b.B(static_cast<uint8_t>(c.text.size()));
      for (uint8_t x : c.text) b.B(x);
      return TBytes(b);
    };
    const Loaded l = Load(Biff2([&](BiffStreamBuilder& b) {
      if (c.codePage != 0) b.Record(0x42, Body().W(static_cast<uint16_t>(c.codePage)));
      b.Record(0x04, Plus(Cell2(0, 0, 0), text(false)));
      b.Record(0x1E, text(false));
      b.Record(0x31, Plus(Body().W(200).W(0), text(false)));
    }), c.fixed);
    EXPECT_EQ(CellAt(l, 0, 0), "'" + ToUtf8(c.expected) + "'");
    EXPECT_EQ(l.Globals().Formats().Format(0), c.expected);
    EXPECT_EQ(l.Globals().Fonts().Get(0).Name, c.expected);
  }
}

// ---- sheet and workbook records

TEST(TXls2_4RecordLoader, OldLayoutsOfWindowRowAndFontRecordsAreRead) {
  const Loaded l = Load(Biff2([](BiffStreamBuilder& b) {
    b.Record(0x25, Body().W(0x80FF));
    b.Record(0x3E, Body().B(0).B(1).B(1).B(0).B(0).W(0).W(0));  // zero values not shown
    b.Record(0x31, Plus(Body().W(240).W(0x0001 | 0x0002 | 0x0004), Bytes8("Arial", false)));
    b.Record(0x45, Body().W(10));
    b.Record(0x31, Plus(Body().W(200).W(0), Bytes8("Times", false)));
    b.Record(0x08, Body().W(3).W(0).W(1).W(400).W(0).B(0).W(0));  // 13-byte BIFF2 ROW
    b.Record(0x02, Cell2(3, 0, 0).W(1));
  }));
  EXPECT_EQ(l.Sheet().Get_DefRowHeight(), 0xFF);
  EXPECT_TRUE(l.Sheet().Get_HideZeroValues());
  const TDzdFont& arial = l.Globals().Fonts().Get(0);
  EXPECT_EQ(ToUtf8(arial.Name), "Arial");
  EXPECT_EQ(arial.Size20, 240);
  EXPECT_EQ(arial.Weight, 700);
  EXPECT_EQ(arial.Underline, 1);
  EXPECT_EQ(arial.Style & 0x02, 0x02);
  EXPECT_EQ(arial.ColorIndex, 10);  // from FONTCOLOR
  EXPECT_EQ(l.Globals().Fonts().Get(1).ColorIndex, 8);
  ASSERT_NE(l.Sheet().Cells().Get_Item(3).RowRecord(), nullptr);
  EXPECT_EQ(l.Sheet().Cells().Get_Item(3).RowRecord()->Get_Height(), 400);
}

// ---- broken streams

TEST(TXls2_4RecordLoader, BrokenStreamsEndInTheirError) {
  struct Case {
    const char* name;
    TBytes bytes;
    int code;
  };
  auto biff2 = [](uint16_t id, const TBytes& body) {
    return Biff2([=](BiffStreamBuilder& b) { b.Record(id, body); });
  };
  const std::vector<Case> cases = {
      {"FILEPASS", biff2(0x2F, Body().W(0)), 0x36},
      {"a record the stream cuts short", Plus(Sheet(0x0009, [](BiffStreamBuilder&) {}, true), Body().W(0x02).W(20).W(0)),
       0xD},
      // Every fixed field is read within its record.
      {"short INTEGER", biff2(0x02, Cell2(0, 0, 0).B(1)), 0xE},
      {"short NUMBER", biff2(0x03, Cell2(0, 0, 0).D(0)), 0xE},
      {"short BIFF2 cell", biff2(0x01, Body().W(0).W(0)), 0xE},
      {"short BOOLERR", biff2(0x05, Cell2(0, 0, 0).B(1)), 0xE},
      {"short LABEL", biff2(0x04, Cell2(0, 0, 0).B(5).B('a')), 0xE},
      {"short BIFF2 FORMULA", biff2(0x06, Cell2(0, 0, 0).D(0).D(0).B(0).B(4).B(1)), 0xE},
      {"short ROW", biff2(0x08, Body().W(0).W(0).W(1)), 0xE},
      {"short WINDOW2", biff2(0x3E, Body().B(0).B(1).B(1).B(0).B(0).W(0)), 0xE},
      {"short XF", biff2(0x43, Body().B(0).B(0).B(0)), 0xE},
      {"short FONT", biff2(0x31, Body().W(200).W(0).B(9).B('A')), 0xE},
      {"short IXFE", biff2(0x44, Body().B(1)), 0xE},
      {"short FORMAT", biff2(0x1E, Body().B(4).B('0')), 0xE},
      {"short STRING", Biff2([](BiffStreamBuilder& b) {
         b.Record(0x06, Cell2(0, 0, 0).B(0).B(0).B(0).B(0).B(0).B(0).W(0xFFFF).B(0).B(0));
         b.Record(0x07, Body().B(3).B('a'));
       }), 0xE},
      {"short BIFF3 XF", Sheet(0x0209, [](BiffStreamBuilder& b) { b.Record(0x243, Body().D(0).D(0)); }), 0xE},
      {"short BIFF4 XF", Sheet(0x0409, [](BiffStreamBuilder& b) { b.Record(0x443, Body().D(0).D(0)); }), 0xE},
      {"short BIFF3 FORMULA", Sheet(0x0209, [](BiffStreamBuilder& b) {
         b.Record(0x206, Cell3(0, 0, 0).D(0).D(0).W(0).W(9).B(1));
       }), 0xE},
      {"short BIFF3 WINDOW2", Sheet(0x0209, [](BiffStreamBuilder& b) { b.Record(0x23E, Body().W(0).W(0)); }), 0xE},
      {"short BIFF3 FONT", Sheet(0x0209, [](BiffStreamBuilder& b) { b.Record(0x231, Body().W(0).W(0).W(0)); }), 0xE},
      {"short CODEPAGE", biff2(0x42, Body().B(1)), 0xE},
      {"short WINDOW1", biff2(0x3D, Body().W(0).W(0)), 0xE},
      {"a column past the grid", biff2(0x03, Double(*std::make_unique<Body>(Cell2(0, 20000, 0)), 1)), 0x26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadError(c.bytes), c.code);
  }
}

}  // namespace
}  // namespace kestrow
