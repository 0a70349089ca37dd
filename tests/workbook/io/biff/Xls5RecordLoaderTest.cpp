// The BIFF5/7 loader driven by the workbook's record-stream driver: small
// BIFF5 streams built here, their byte strings in the workbook's and the
// fonts' code pages, the records it refuses, and the corpus workbooks from
// their compound documents.
#include "workbook/io/biff/Xls5RecordLoader.h"

#include "tests/support/TestFiles.h"
#include "tests/workbook/io/biff/Biff5Bodies.h"
#include "tests/workbook/io/biff/LoadedCells.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/ole/Ole2Stream.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using test::Describe;

using test::BiffStreamBuilder;
namespace b5 = test::biff5;
namespace Id = test::biff5::Id;

using Records = std::function<void(BiffStreamBuilder&)>;

struct Loaded {
  std::unique_ptr<TWorkbook> Book = std::make_unique<TWorkbook>();
  TSheet& Sheet(int32_t i = 0) const { return Book->Sheets().Get_Item(i); }
};

// Loads the stream; inspect (when given) sees the loader after the load and
// before AfterLoaded.
Loaded Load(const TBytes& bytes, const std::function<void(TXls5RecordLoader&)>& inspect = {}) {
  Loaded l;
  auto stream = TMemoryStream_Create(bytes);
  l.Book->Globals().InitBiff8X();
  {
    TXls5RecordLoader loader(*stream, l.Book->Globals(), nullptr);
    l.Book->LoadFromStream(loader, nullptr);
    loader.FinishLoading(&l.Book->Globals());
    if (inspect) inspect(loader);
    loader.AfterLoaded();
  }
  l.Book->Globals().DestroyBiff8X();
  return l;
}

TBytes OneSheet(const Records& cells, const Records& globals = {}, uint8_t fontCharSet = 0) {
  b5::Book5 book;
  book.Sheets.push_back({b5::Bytes8("Sheet1"), cells});
  book.GlobalsExtra = globals;
  book.FontCharSet = fontCharSet;
  return book.Build();
}

TCellValue ValueAt(const TSheet& sheet, int32_t row, int32_t col, int32_t* xf = nullptr) {
  TCellValue v;
  int32_t x = -1;
  if (row < sheet.Cells().Get_Count()) sheet.Cells().GetValue(row, col, -1, v, x);
  if (xf != nullptr) *xf = x;
  return v;
}

std::string CellAt(const TSheet& sheet, int32_t row, int32_t col, int32_t* xf = nullptr) {
  return Describe(ValueAt(sheet, row, col, xf));
}

int LoadError(const TBytes& bytes) {
  return XlsCode([&] { Load(bytes); });
}

// What LoadError gives for a stream that loads.
constexpr int kLoads = -1;

constexpr int32_t RK(int32_t integer) { return (integer << 2) | 2; }

// ---- cells

TEST(TXls5RecordLoader, EveryKindOfCellReachesTheSheetInItsBiff8Form) {
  struct Case {
    const char* name;
    Records records;                 // cells at row 0
    std::vector<std::string> cells;  // columns 0.. of row 0
    std::vector<int32_t> xfs;
  };
  const std::vector<Case> cases = {
      {"NUMBER", [](BiffStreamBuilder& b) { b.Record(Id::Number, b5::Number(0, 0, 2, 2.5)); }, {"2.5"}, {1}},
      {"RK", [](BiffStreamBuilder& b) { b.Record(Id::RK, b5::Join(b5::Cell(0, 1, 1), Body().D(RK(-7)))); },
       {"empty", "-7"}, {-1, 0}},
      {"BOOLERR and BLANK",
       [](BiffStreamBuilder& b) {
         b.Record(Id::BoolErr, b5::Join(b5::Cell(0, 0, 2), Body().B(1).B(0)));
         b.Record(Id::Blank, b5::Cell(0, 1, 2));
       },
       {"TRUE", "empty"}, {1, 1}},
      {"LABEL: a byte string with a 2-byte count",
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 2, b5::Bytes8("Caf\xE9"))); },
       {"'Café'"}, {1}},
      {"LABEL of no characters", [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 1, {})); },
       {"''"}, {0}},
      {"RSTRING", [](BiffStreamBuilder& b) { b.Record(Id::RString, b5::RString(0, 0, 1, b5::Bytes8("rich"), {{1, 5}})); },
       {"'rich'"}, {0}},
      {"FORMULA results: a number, a STRING text, a boolean",
       [](BiffStreamBuilder& b) {
         b.Record(Id::Formula, b5::Formula(0, 0, 2, Body().Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));
         b.Record(Id::Formula, b5::Formula(0, 1, 1, b5::TextResult()));
         b.Record(Id::Dimensions, Body().W(0).W(1).W(0).W(5).W(0));  // dropped, between FORMULA and STRING
         b.Record(Id::String, b5::Str16(b5::Bytes8("from STRING")));
         b.Record(Id::Formula, b5::Formula(0, 2, 1, Body().B(1).B(0).B(1).B(0).B(0).B(0).W(0xFFFF)));
       },
       {"=1", "='from STRING'", "=TRUE"}, {1, 0, 0}},
      {"MULRK", [](BiffStreamBuilder& b) { b.Record(0x00BD, Body().W(0).W(1).W(1).D(RK(0)).W(1).D(RK(2)).W(2).D(RK(3)).W(3)); },
       {"empty", "0", "2", "3"}, {-1, 0, 0, 1}},
      {"a SHRFMLA with BIFF5 tokens is kept, not checked",
       [](BiffStreamBuilder& b) {
         b.Record(Id::Formula, b5::Formula(0, 0, 1, Body().Bytes({0, 0, 0, 0, 0, 0, 0x14, 0x40})));
         b.Record(Id::ShrFmla, Body().W(0).W(0).B(0).B(0).B(0).B(1).W(0));
       },
       {"=5"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(OneSheet(c.records));
    ASSERT_EQ(l.Book->Sheets().Get_Count(), 1);
    EXPECT_EQ(ToUtf8(l.Book->Globals().BoundSheets().Records().Get_Item(0).Get_SheetName()), "Sheet1");
    for (size_t col = 0; col < c.cells.size(); ++col) {
      int32_t xf = -1;
      EXPECT_EQ(CellAt(l.Sheet(), 0, static_cast<int32_t>(col), &xf), c.cells[col]) << "column " << col;
      EXPECT_EQ(xf, c.xfs[col]) << "column " << col;
    }
  }
}

TEST(TXls5RecordLoader, RichStringsKeepTheirRuns) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> runs;
    std::vector<int32_t> firstChars;
  };
  const Case cases[] = {
      {"no runs", {}, {}},
      {"two runs: first characters and fonts as stored", {{1, 5}, {3, 0}}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(OneSheet([&](BiffStreamBuilder& b) {
      b.Record(Id::RString, b5::RString(0, 0, 1, b5::Bytes8("abcd"), c.runs));
    }));
    const TRichString text = ValueAt(l.Sheet(), 0, 0).RichText();
    EXPECT_EQ(ToUtf8(text.ToString()), "abcd");
    ASSERT_EQ(text.RTFRunCount(), static_cast<int32_t>(c.firstChars.size()));
    for (size_t i = 0; i < c.firstChars.size(); ++i)
      EXPECT_EQ(text.RTFRun(static_cast<int32_t>(i)).FirstChar, c.firstChars[i]);
    if (!c.firstChars.empty()) {
      EXPECT_EQ(ToUtf8(text.RTFRun(0).Font.Name), "Local");  // font 5
    }
  }
}

// ---- code pages

TEST(TXls5RecordLoader, ByteStringsTakeTheCodePageOfTheirFontOrOfTheWorkbook) {
  const TBytes cyrillic = {0xC0, 0xC1};
  struct Case {
    const char* name;
    uint8_t fontCharSet;  // of font 5, which file XF 3 uses
    Records globals;
    Records cells;
    std::string expected;
  };
  auto codePage = [](uint16_t cp) { return [cp](BiffStreamBuilder& b) { b.Record(Id::CodePage, Body().W(cp)); }; };
  const std::vector<Case> cases = {
      {"no CODEPAGE: Windows-1252", 0, {},
       [&](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 3, cyrillic)); }, "'ÀÁ'"},
      {"a Cyrillic font reads Windows-1251 whatever the workbook says", 204, {},
       [&](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 3, cyrillic)); }, "'АБ'"},
      {"a font of character set 0 reads the workbook's code page", 0, codePage(1251),
       [&](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 3, cyrillic)); }, "'АБ'"},
      {"a cell of another XF keeps the workbook's code page", 204, {},
       [&](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 1, cyrillic)); }, "'ÀÁ'"},
      {"an XF past the XF records reads the workbook's code page", 204, codePage(1251),
       [&](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 40, cyrillic)); }, "'АБ'"},
      {"RSTRING text follows the font too", 204, {},
       [&](BiffStreamBuilder& b) { b.Record(Id::RString, b5::RString(0, 0, 3, cyrillic, {{0, 5}})); }, "'АБ'"},
      {"CODEPAGE 32768 is Mac Roman", 0, codePage(32768),
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 1, {0x80, 0x8E})); }, "'Äé'"},
      {"CODEPAGE 32769 is Windows-1252", 0, codePage(32769),
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 1, {0x80, 0xE9})); }, "'€é'"},
      {"CODEPAGE 1253 is Greek", 0, codePage(1253),
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 1, {0xE1, 0xE2})); }, "'αβ'"},
      {"a STRING result keeps the workbook's code page in a Greek-font cell", 161, {},
       [](BiffStreamBuilder& b) {
         b.Record(Id::Formula, b5::Formula(0, 0, 3, b5::TextResult()));
         b.Record(Id::String, b5::Str16({0xE1}));
       },
       "='á'"},
      {"a multi-byte code page: Shift-JIS from a Japanese font", 128, {},
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Label(0, 0, 3, {0x82, 0xA0})); }, "'あ'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(OneSheet(c.cells, c.globals, c.fontCharSet));
    EXPECT_EQ(CellAt(l.Sheet(), 0, 0), c.expected);
  }
}

TEST(TXls5RecordLoader, NamesFormatsAndFontsTakeTheWorkbookCodePage) {
  b5::Book5 book;
  book.GlobalsExtra = [](BiffStreamBuilder& b) {
    b.Record(Id::CodePage, Body().W(1251));
    b.Record(Id::Format, b5::Format(0xA5, "0\xE4"));  // "0д"
    b.Record(Id::Style, b5::Join(Body().W(0x0000), b5::Str8({0xC0})));
  };
  book.Sheets.push_back({{0xCB, 0xE8, 0xF1, 0xF2}, [](BiffStreamBuilder& b) {
                           b.Record(Id::Number, b5::Number(0, 0, 2, 1.5));
                         }});
  const Loaded l = Load(book.Build());
  const TWorkbookGlobals& g = l.Book->Globals();
  EXPECT_EQ(ToUtf8(g.BoundSheets().Records().Get_Item(0).Get_SheetName()), "Лист");
  EXPECT_EQ(ToUtf8(g.Formats().Format(0xA5)), "0д");
  EXPECT_EQ(ToUtf8(g.Formats().Format(0xA4)), "0.000");
  EXPECT_EQ(ToUtf8(g.GetFormatString(1)), "0.000");  // file XF 2
  EXPECT_EQ(ToUtf8(g.GetFont(5).Name), "Local");
  EXPECT_GE(g.Styles().GetStyle(u"\u0410"), 0);
}

TEST(TXls5RecordLoader, ABiff8GlobalsBofSwitchesToTheBiff8StringLayout) {
  BiffStreamBuilder b;
  b.Bof(5, 0x0600);
  b.Record(Id::Font, b5::Join(Body().W(200).W(0).W(0x7FFF).W(400).W(0).B(0).B(0).B(0).B(0), Body().B(1).B(0).B('A')));
  b.Record(Id::XF, b5::Join(b5::XF(0, 0, true), Body().D(0)));
  b.Record(Id::XF, b5::Join(b5::XF(0, 0, false), Body().D(0)));
  const size_t at = b.Bytes.size() + 4;
  b.Record(Id::BoundSheet, Body().D(0).W(0).B(2).B(0).B('S').B('1'));
  b.Eof();
  b.PatchHere(at);
  b.Bof(0x10, 0x0600);
  b.Record(Id::Label, Body().W(0).W(0).W(1).W(2).B(1).W(0x0416).W(0x0436));  // 16-bit characters
  b.Eof();
  bool biff8Layout = false;
  const Loaded l = Load(b.Bytes, [&](TXls5RecordLoader& loader) { biff8Layout = loader.WorkbookEncoding() == nullptr; });
  EXPECT_TRUE(biff8Layout);
  EXPECT_EQ(ToUtf8(l.Book->Globals().BoundSheets().Records().Get_Item(0).Get_SheetName()), "S1");
  EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "'Жж'");
}

// ---- sections

TEST(TXls5RecordLoader, SectionsEndWhereTheFileSaysOrWhereTheStreamEnds) {
  // A sheet cut before its EOF ends cleanly with what it holds.
  b5::Book5 cut;
  cut.SheetEofs = false;
  cut.Sheets.push_back({b5::Bytes8("A"), [](BiffStreamBuilder& b) { b.Record(Id::Number, b5::Number(1, 0, 1, 3)); }});
  const Loaded l = Load(cut.Build());
  EXPECT_EQ(CellAt(l.Sheet(), 1, 0), "3");
  EXPECT_TRUE(l.Sheet().HasEOF());

  // A chart inside a sheet brings its own BOF and EOF; the cells after it
  // still belong to the sheet.
  const Loaded chart = Load(OneSheet([](BiffStreamBuilder& b) {
    b.Record(Id::Number, b5::Number(0, 0, 1, 1));
    b.Bof(0x20, 0x0500);
    b.Record(0x1001, Body().W(0));
    b.Eof();
    b.Record(Id::Number, b5::Number(1, 0, 1, 2));
  }));
  EXPECT_EQ(CellAt(chart.Sheet(), 1, 0), "2");
}

// An OBJ record of a chart comes right before the chart's substream: any
// other record after it makes the file invalid. Other objects stand alone.
TEST(TXls5RecordLoader, AChartObjectIsFollowedByItsChart) {
  constexpr uint16_t kObj = 0x005D;
  const auto obj = [](uint16_t type) { return b5::Join(Body().D(1).W(type).W(1).W(0), TBytes(16, 0)); };
  struct Case {
    const char* name;
    Records records;
    int error;  // kLoads: no error
  };
  const std::vector<Case> cases = {
      {"chart then its substream",
       [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)).Bof(0x20, 0x0500).Record(0x1001, Body().W(0)).Eof(); }, kLoads},
      {"chart then a cell", [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)).Record(Id::Number, b5::Number(2, 0, 1, 9)); }, 4},
      {"chart then its EOF", [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)).Eof(); }, 4},
      {"a rectangle then a cell", [&](BiffStreamBuilder& b) { b.Record(kObj, obj(2)).Record(Id::Number, b5::Number(2, 0, 1, 9)); }, kLoads},
      {"an object too short for its type", [&](BiffStreamBuilder& b) { b.Record(kObj, Body().D(1).B(5)); }, kLoads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBytes bytes = OneSheet([&](BiffStreamBuilder& b) {
      b.Record(Id::Number, b5::Number(0, 0, 1, 1));
      c.records(b);
      b.Record(Id::Number, b5::Number(1, 0, 1, 2));
    });
    EXPECT_EQ(LoadError(bytes), c.error);
    if (c.error == kLoads) {
      EXPECT_EQ(CellAt(Load(bytes).Sheet(), 1, 0), "2");
    }
  }
  // The chart object as the last record of a stream cut before the sheet's
  // EOF: no substream follows.
  b5::Book5 cut;
  cut.SheetEofs = false;
  cut.Sheets.push_back({b5::Bytes8("A"), [&](BiffStreamBuilder& b) { b.Record(kObj, obj(5)); }});
  TBytes bytes = cut.Build();
  bytes.resize(bytes.size() - 14);  // the WINDOW2 after it
  EXPECT_EQ(LoadError(bytes), 4);
}

TEST(TXls5RecordLoader, MovingToASheetTheListDoesNotHoldIsAnError) {
  b5::Book5 book;
  book.Sheets.push_back({b5::Bytes8("A"), {}});
  book.Sheets.push_back({b5::Bytes8("B"), {}});
  const TBytes bytes = book.Build();
  TWorkbook workbook;
  workbook.Globals().InitBiff8X();
  auto stream = TMemoryStream_Create(bytes);
  TXls5RecordLoader loader(*stream, workbook.Globals(), nullptr);
  loader.ReadHeader();
  workbook.Globals().LoadFromStream(loader, loader.LoadBOFRecord());
  ASSERT_EQ(workbook.Globals().Get_SheetCount(), 2);
  for (int32_t index : {2, 7, -1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(XlsCode([&] { loader.MoveToSheet(index, &workbook.Globals()); }), 4);
  }
  // Sheet 1 is where its BOUNDSHEET says.
  loader.MoveToSheet(1, &workbook.Globals());
  loader.ReadHeader();
  EXPECT_EQ(loader.Get_RecordHeader().Get_Id(), 0x0809);
}

TEST(TXls5RecordLoader, NotesAreKeptForTheirSheetsWithContinuedTexts) {
  const TBytes bytes = OneSheet([](BiffStreamBuilder& b) {
    b.Record(Id::Note, b5::Note(2, 1, b5::Bytes8("first ")));
    b.Record(Id::Note, b5::Note(0xFFFF, 0, b5::Bytes8("part")));
    b.Record(Id::Note, b5::Note(4, 0, {0xE9}));
    b.Record(Id::Number, b5::Number(0, 0, 1, 1));
    b.Record(Id::Note, b5::Note(0xFFFF, 0, b5::Bytes8("continues nothing")));
  });
  std::vector<std::string> pending;
  const Loaded l = Load(bytes, [&](TXls5RecordLoader& loader) {
    for (const auto& [sheet, notes] : loader.PendingNotes())
      for (const auto& n : notes)
        pending.push_back(std::to_string(sheet) + ":" + std::to_string(n.Row) + "," + std::to_string(n.Col) + " " +
                          ToUtf8(n.Text));
  });
  EXPECT_EQ(pending, (std::vector<std::string>{"0:2,1 first part", "0:4,0 é"}));
  EXPECT_EQ(l.Sheet().Notes().Count(), 2);
  EXPECT_TRUE(l.Sheet().Notes().HasNotes(4));
}

// ---- refused

TEST(TXls5RecordLoader, DamagedOrEncryptedStreamsFailWithTheirError) {
  struct Case {
    const char* name;
    Records cells;
    Records globals;
    int error;
  };
  const std::vector<Case> cases = {
      {"FILEPASS: BIFF5 files are not decrypted", {},
       [](BiffStreamBuilder& b) { b.Record(Id::FilePass, Body().W(0x1234).W(0x5678)); }, 0x36},
      {"LABEL count past the body",
       [](BiffStreamBuilder& b) { b.Record(Id::Label, b5::Join(b5::Cell(0, 0, 1), Body().W(9).B('a'))); }, {}, 0xE},
      {"RSTRING text past the body",
       [](BiffStreamBuilder& b) { b.Record(Id::RString, b5::Join(b5::Cell(0, 0, 1), Body().W(9).B('a'))); }, {}, 0xE},
      {"RSTRING without its run count",
       [](BiffStreamBuilder& b) { b.Record(Id::RString, b5::Label(0, 0, 1, b5::Bytes8("ab"))); }, {}, 0xE},
      {"RSTRING runs past the body",
       [](BiffStreamBuilder& b) {
         b.Record(Id::RString, b5::Join(b5::Label(0, 0, 1, b5::Bytes8("ab")), Body().B(3).B(0).B(0)));
       },
       {}, 0xE},
      {"a cell too short for its XF", [](BiffStreamBuilder& b) { b.Record(Id::Label, Body().W(0).W(0).B(1)); }, {}, 0xE},
      {"STRING count past the body", [](BiffStreamBuilder& b) {
         b.Record(Id::Formula, b5::Formula(0, 0, 1, b5::TextResult()));
         b.Record(Id::String, Body().W(5).B('a'));
       }, {}, 0xE},
      {"a STRING with no FORMULA before it",
       [](BiffStreamBuilder& b) { b.Record(Id::String, b5::Str16(b5::Bytes8("x"))); }, {}, 4},
      {"a BOUNDSHEET name past the body", {},
       [](BiffStreamBuilder& b) { b.Record(Id::BoundSheet, Body().D(0).W(0).B(8).B('x')); }, 0xE},
      {"a FONT name past the body", {},
       [](BiffStreamBuilder& b) { b.Record(Id::Font, b5::Join(Body().W(200).W(0).W(0).W(400).W(0).B(0).B(0).B(0).B(0), Body().B(6).B('A'))); },
       0xE},
      {"a short XF", {}, [](BiffStreamBuilder& b) { b.Record(Id::XF, Body().W(0).W(0).W(1)); }, 0xE},
      {"a short FORMAT", {}, [](BiffStreamBuilder& b) { b.Record(Id::Format, Body().W(0xA6).B(4).B('0')); }, 0xE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadError(OneSheet(c.cells, c.globals)), c.error);
  }
}

TEST(TXls5RecordLoader, RecordsThatBiff5DoesNotHaveAreAnInternalError) {
  const TBytes bytes = OneSheet({});
  TWorkbook workbook;
  workbook.Globals().InitBiff8X();
  auto stream = TMemoryStream_Create(bytes);
  TXls5RecordLoader loader(*stream, workbook.Globals(), nullptr);
  EXPECT_EQ(XlsCode([&] { loader.LoadxBaseRecord(); }), 0);
  EXPECT_EQ(XlsCode([&] { loader.LoadDrawingRecord(); }), 0);
  EXPECT_EQ(loader.Get_GridSize(), 0);
}

// ---- files

TEST(TXls5RecordLoader, CorpusWorkbooksLoadTheirCells) {
  struct Case {
    const char* file;
    int32_t row;
    int32_t col;
    std::string expected;
  };
  const Case cases[] = {
      {"biff5/CRLFX5_5.XLS", 0, 1, "'abc\ndef'"},
      {"biff5/CRLFX5_5.XLS", 1, 1, "='abc\r\ndef'"},  // a formula result keeps its CR
      {"biff5/Test_git_issue_231_NoCodePage.xls", 1, 0, "25250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = testing::ReadBytes(std::filesystem::path(KESTROW_TEST_DATA) / "workbooks" / c.file);
    auto file = TMemoryStream_Create(TBytes(bytes.begin(), bytes.end()));
    std::unique_ptr<TOle2File> ole = TOle2File::Create(*file, false);
    ASSERT_TRUE(ole->SelectStream(u"Book", true));
    TOle2Stream book(*ole);
    TWorkbook workbook;
    workbook.Globals().InitBiff8X();
    TXls5RecordLoader loader(book, workbook.Globals(), nullptr);
    workbook.LoadFromStream(loader, nullptr);
    ASSERT_GE(workbook.Sheets().Get_Count(), 1);
    EXPECT_EQ(CellAt(workbook.Sheets().Get_Item(0), c.row, c.col), c.expected);
  }
}

}  // namespace
}  // namespace kestrow
