// The BIFF8 loader and the record dispatcher behind it, driven by the
// workbook's record-stream driver: small streams built here, the generated
// encrypted streams, and the real workbooks from their compound document.
#include "workbook/io/biff/XlsRecordLoader.h"

#include "tests/support/TestFiles.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/biff/LoadedCells.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/biff/FontRecord.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/io/ole/Ole2Stream.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using test::CellAt;
using test::Describe;

using test::BiffStreamBuilder;

namespace Rec {
// Record identifiers the builders below write. Ids that a test needs only as records the loader
// keeps without reading, such as 0x0877 and 0x0860, are written as bare numbers instead.
constexpr uint16_t Formula = 0x0006, Note = 0x001C, Font = 0x0031, Obj = 0x005D, MulRK = 0x00BD, MulBlank = 0x00BE,
                   RString = 0x00D6, XF = 0x00E0, MsoDrawing = 0x00EC, Sst = 0x00FC, LabelSst = 0x00FD,
                   Txo = 0x01B6, Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, String = 0x0207,
                   Row = 0x0208, Window2 = 0x023E, RK = 0x027E, Style = 0x0293, Format = 0x041E, DateMode = 0x0022,
                   Chart = 0x1002, Continue = 0x003C, ContinueFrt = 0x0812, CondFmt = 0x01B0, CF = 0x01B1,
                   HLink = 0x01B8, ScreenTip = 0x0800, CondFmt12 = 0x0879, CF12 = 0x087A, CFEx = 0x087B;
}  // namespace Rec

// ---- bodies

TBytes Text8(const std::string& s, bool count16) {
  // Builds a BIFF8 string: the character count, one option byte, then the characters. Example:
  // Text8("me", true) gives 02 00 00 'm' 'e'. With count16 false the count is a single byte: 02 00
  // 'm' 'e'.
  Body b;
  // The count is cast down, so the caller keeps text within 255 characters for the one-byte count
  // and within 65535 for the two-byte one.
  if (count16) b.W(static_cast<uint16_t>(s.size()));
  else b.B(static_cast<uint8_t>(s.size()));
  // Option byte 0 marks the characters as one byte each, which is why the loop below writes each
  // char as a single byte.
  b.B(0);
  for (char c : s) b.B(static_cast<uint8_t>(c));
  return b;
}

// The six-byte row, column and XF prefix that every cell body here starts with. The XF is the
// file's index, before the loader maps it to a cell format.
TBytes Cell(uint16_t row, uint16_t col, uint16_t xf) { return Body().W(row).W(col).W(xf); }

// Takes a by value, so the result is a fresh vector with b appended. Nested Plus calls join three
// or more pieces from left to right.
TBytes Plus(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies the double's eight bytes as they lie in memory, for use as a FORMULA's cached numeric
// result.
TBytes Double(double v) {
  TBytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

// 20-byte XF: font, format, type word (style bit 2, parent in bits 4-15).
TBytes XFBody(uint16_t format, bool style) {
  Body b;
  // The cell type word 0x0001 leaves bit 2 clear and names parent 0, the style XF written first.
  // The style word 0xFFF5 sets bit 2 and fills bits 4-15 with 0xFFF.
  b.W(0).W(format).W(style ? 0xFFF5 : 0x0001);
  // Fourteen zero bytes after the three words bring the body to its 20 bytes.
  for (int i = 0; i < 14; ++i) b.B(0);
  return b;
}

TBytes FontBody(uint16_t height, uint16_t options, uint16_t weight, const std::string& name) {
  // After height and options come a colour word, the weight and a zero word. Next come four bytes
  // that the globals test reads back as underline 1, family 2 and charset 0, then the name with a
  // one-byte count. The fixed part is 14 bytes, which is why the cut to 13 below fails.
  return Plus(Body().W(height).W(options).W(0x7FFF).W(weight).W(0).B(1).B(2).B(0).B(0), Text8(name, false));
}

// FORMULA with a cached result of 8 bytes and no tokens.
TBytes FormulaBody(uint16_t row, uint16_t col, uint16_t xf, const TBytes& result) {
  // Layout: the cell prefix (6 bytes), the result (8), an option word, a zero double word and a
  // token length of 0, 22 bytes in all.
  return Plus(Plus(Cell(row, col, xf), result), Body().W(0).D(0).W(0));
}
// An 8-byte non-numeric result: the kind in byte 0, the value in byte 2 and 0xFFFF in the last two
// bytes. The cases trace kind 0 to text from the following STRING, 1 to a boolean, 2 to an error
// (0x2A shows as #42) and 3 to an empty string.
TBytes SpecialResult(uint8_t kind, uint8_t value) { return Body().B(kind).B(0).B(value).B(0).B(0).B(0).W(0xFFFF); }

// RK integer form: the value sits in bits 2-31, bit 1 flags an integer and a clear bit 0 means no
// division by 100. Example: RK(3) = 12 | 2 = 14, and RK(-7) = -28 | 2 = -26.
constexpr int32_t RK(int32_t integer) { return (integer << 2) | 2; }

// File XFs: 0 a style format, 1 and 2 cell formats (2 with format 14).
// Mapped, file XF 1 is cell format 0 and file XF 2 cell format 1.
void Globals(BiffStreamBuilder& b, const std::vector<std::string>& sst, std::vector<size_t>& sheets,
             const std::vector<std::u16string>& names, const std::function<void(BiffStreamBuilder&)>& extra = {}) {
  // Writes the globals in a fixed order: BOF, font, one custom format, three XFs, the style and
  // WINDOW1, then the extra records, the BOUNDSHEETs and the SST. Records added through extra
  // therefore land after WINDOW1 and before the sheet list.
  b.Bof(5);
  b.Record(Rec::Font, FontBody(200, 0x02, 700, "Arial"));
  b.Record(Rec::Format, Plus(Body().W(0xA4), Text8("0.000", true)));
  b.Record(Rec::XF, XFBody(0, true));
  b.Record(Rec::XF, XFBody(0, false));
  b.Record(Rec::XF, XFBody(14, false));
  // A built-in style (bit 15) over XF 0 with built-in id 0. The globals test finds it under the
  // name Normal at index 0.
  b.Record(Rec::Style, Body().W(0x8000).B(0).B(0xFF));
  b.Record(TWindow1Record::Id, test::Window1Body(0));
  if (extra) extra(b);
  // BoundSheet leaves each sheet's stream offset open and returns where that offset lies. The
  // caller must call PatchHere with each entry, in the same order, right before writing that
  // sheet's BOF.
  for (const std::u16string& n : names) sheets.push_back(b.BoundSheet(n));
  // No SST is written when sst is empty, so a LABELSST in such a stream has no strings to index.
  if (!sst.empty()) b.Record(Rec::Sst, test::SstBody(sst));
  b.Eof();
}

// A workbook of one worksheet whose records body writes.
TBytes OneSheet(const std::function<void(BiffStreamBuilder&)>& body, const std::vector<std::string>& sst = {"one", "two"},
                const std::function<void(BiffStreamBuilder&)>& globalsExtra = {}) {
  BiffStreamBuilder b;
  std::vector<size_t> sheets;
  Globals(b, sst, sheets, {u"Sheet1"}, globalsExtra);
  // Points the only BOUNDSHEET at the worksheet BOF written next.
  b.PatchHere(sheets[0]);
  b.Bof(0x10);
  // The caller's records come after the worksheet BOF and before WINDOW2 and EOF, so every test's
  // records sit inside the sheet's body.
  body(b);
  b.Record(Rec::Window2, test::Window2Body(0x06B6));
  b.Eof();
  return b.Bytes;
}

struct Loaded {
  // Held through a pointer so that Loaded can move out of Load. It also lets Sheet hand back a
  // mutable sheet from a const Loaded.
  std::unique_ptr<TWorkbook> Book = std::make_unique<TWorkbook>();
  TSheet& Sheet(int32_t i = 0) const { return Book->Sheets().Get_Item(i); }
};

void LoadInto(TWorkbook& book, TStream& stream, std::unique_ptr<TEncryptionData> encryption = nullptr) {
  // Runs one load in the order each test needs: InitBiff8X before the loader exists, FinishLoading
  // after LoadFromStream, and DestroyBiff8X only after the loader's block has closed and destroyed
  // it.
  book.Globals().InitBiff8X();
  {
    // The loader reads records from stream into the globals. encryption is null for plain streams;
    // otherwise it moves into the loader.
    TXlsRecordLoader loader(stream, book.Globals(), std::move(encryption));
    book.LoadFromStream(loader, nullptr);
    loader.FinishLoading(&book.Globals());
  }
  book.Globals().DestroyBiff8X();
}

Loaded Load(const TBytes& bytes, std::unique_ptr<TEncryptionData> encryption = nullptr) {
  Loaded l;
  // The memory stream is local and is gone once Load returns, so tests query only the returned
  // workbook.
  auto stream = TMemoryStream_Create(bytes);
  LoadInto(*l.Book, *stream, std::move(encryption));
  return l;
}

int LoadError(const TBytes& bytes) {
  // XlsCode runs the load and gives the error code it ended with, or kLoads when it finished. The
  // loaded workbook is discarded.
  return XlsCode([&] { Load(bytes); });
}

// What LoadError gives for a stream that loads.
constexpr int kLoads = -1;

// ---- cells

TEST(TXlsRecordLoader, EveryKindOfCellReachesTheSheetWithItsMappedFormat) {
  // One test stream per case. cells holds CellAt's text for columns 0 onward of row 0, and xfs
  // holds the mapped cell format of each column, -1 where there is no cell.
  struct Case {
    const char* name;
    std::function<void(BiffStreamBuilder&)> records;  // cells at row 0
    std::vector<std::string> cells;                   // columns 0.. of row 0
    std::vector<int32_t> xfs;
  };
  const std::vector<Case> cases = {
      {"NUMBER", [](BiffStreamBuilder& b) { b.Record(Rec::Number, test::NumberBody(0, 0, 2, 2.5)); }, {"2.5"}, {1}},
      {"RK", [](BiffStreamBuilder& b) { b.Record(Rec::RK, Plus(Cell(0, 1, 1), Body().D(RK(-7)))); }, {"empty", "-7"}, {-1, 0}},
      {"BOOLERR boolean and error",
       [](BiffStreamBuilder& b) {
         // BOOLERR ends with a value byte, then a kind byte. 1 then 0 is the boolean TRUE; 0x07
         // then 1 is the error shown as #7.
         b.Record(Rec::BoolErr, Plus(Cell(0, 0, 2), Body().B(1).B(0)));
         b.Record(Rec::BoolErr, Plus(Cell(0, 1, 1), Body().B(0x07).B(1)));
       },
       {"TRUE", "#7"}, {1, 0}},
      {"BLANK keeps its format", [](BiffStreamBuilder& b) { b.Record(Rec::Blank, Cell(0, 0, 2)); }, {"empty"}, {1}},
      {"LABELSST takes its index at offset 6",
       [](BiffStreamBuilder& b) {
         // The arguments are row, column, file XF and string index. Index 1 gives 'two', and file
         // XF 1 maps to cell format 0.
         b.Record(Rec::LabelSst, test::LabelSstBody(0, 0, 1, 1));
         b.Record(Rec::LabelSst, test::LabelSstBody(0, 1, 2, 0));
       },
       {"'two'", "'one'"}, {0, 1}},
      {"LABEL and RSTRING become shared strings",
       [](BiffStreamBuilder& b) {
         b.Record(Rec::Label, Plus(Cell(0, 0, 2), Text8("plain", true)));
         // RSTRING's run count 1 and its one run follow the text; the cell keeps only 'rich'.
         b.Record(Rec::RString, Plus(Plus(Cell(0, 1, 1), Text8("rich", true)), Body().W(1).W(2).W(0)));
       },
       {"'plain'", "'rich'"}, {1, 0}},
      {"FORMULA results: number, STRING text, boolean, error, empty",
       [](BiffStreamBuilder& b) {
         // File XF 2 maps to cell format 1, the 1 in xfs. The other formulas use file XF 1, which
         // maps to format 0.
         b.Record(Rec::Formula, FormulaBody(0, 0, 2, Double(42.25)));
         b.Record(Rec::Formula, FormulaBody(0, 1, 1, SpecialResult(0, 0)));
         // STRING is still matched to the last FORMULA with a text result, even with another
         // record between them.
         b.Record(TDimensionsRecord::Id, Body().D(0).D(1).W(0).W(5).W(0));  // between FORMULA and STRING
         b.Record(Rec::String, Text8("from STRING", true));
         // Booleans and errors show with a leading = like other formula results, and the error
         // value 0x2A prints as #42.
         b.Record(Rec::Formula, FormulaBody(0, 2, 1, SpecialResult(1, 1)));
         b.Record(Rec::Formula, FormulaBody(0, 3, 1, SpecialResult(2, 0x2A)));
         b.Record(Rec::Formula, FormulaBody(0, 4, 1, SpecialResult(3, 0)));
       },
       {"=42.25", "='from STRING'", "=TRUE", "=#42", "=''"}, {1, 0, 0, 0, 0}},
      {"MULRK: one number cell per entry, each with its format",
       [](BiffStreamBuilder& b) {
         // Row 0 and first column 1, then a file XF and an RK per cell, then last column 3.
         // Traced: (2, RK 1), (1, RK 2) and (2, RK 3) give columns 1 to 3 the values 1, 2 and 3
         // with mapped formats 1, 0 and 1. Column 0 stays empty with -1.
         b.Record(Rec::MulRK, Body().W(0).W(1).W(2).D(RK(1)).W(1).D(RK(2)).W(2).D(RK(3)).W(3));
       },
       {"empty", "1", "2", "3"}, {-1, 1, 0, 1}},
      {"MULBLANK: blank cells with their formats",
       [](BiffStreamBuilder& b) {
         b.Record(Rec::Number, test::NumberBody(0, 0, 1, 9));
         // Row 0, columns 1 to 2, file XFs 2 and 1, which map to 1 and 0. The NUMBER at column 0
         // is untouched.
         b.Record(Rec::MulBlank, Body().W(0).W(1).W(2).W(1).W(2));
       },
       {"9", "empty", "empty"}, {0, 1, 0}},
      {"a later record for the same cell replaces the earlier one",
       [](BiffStreamBuilder& b) {
         b.Record(Rec::Number, test::NumberBody(0, 0, 1, 5));
         // The LABEL at A1 replaces the NUMBER and brings its own file XF 2, which maps to 1.
         b.Record(Rec::Label, Plus(Cell(0, 0, 2), Text8("after", true)));
       },
       {"'after'"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = Load(OneSheet(c.records));
    ASSERT_EQ(l.Book->Sheets().Get_Count(), 1);
    for (size_t col = 0; col < c.cells.size(); ++col) {
      // Starts at -1 so that a column with no cell expects -1, as the empty RK column does.
      int32_t xf = -1;
      EXPECT_EQ(CellAt(l.Sheet(), 0, static_cast<int32_t>(col), &xf), c.cells[col]) << "column " << col;
      EXPECT_EQ(xf, c.xfs[col]) << "column " << col;
    }
  }
}

TEST(TXlsRecordLoader, LabelsWithTheSameTextShareOneString) {
  // Two LABELs and a LABELSST all give "same", with an SST that already holds it.
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) {
    b.Record(Rec::Label, Plus(Cell(0, 0, 1), Text8("same", true)));
    b.Record(Rec::Label, Plus(Cell(1, 0, 1), Text8("same", true)));
    b.Record(Rec::LabelSst, test::LabelSstBody(2, 0, 1, 0));
  }, {"same"}));
  // One entry means each LABEL's text was matched to the SST entry already there rather than added
  // again.
  EXPECT_EQ(l.Book->Globals().SST().Count(), 1);
  for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(CellAt(l.Sheet(), row, 0), "'same'");
}

TEST(TXlsRecordLoader, RowRecordsGiveTheirRowsHeightAndHiddenFlag) {
  // Row 2 has a ROW record but no cell; row 3 has a cell but no ROW record.
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) {
    b.Record(Rec::Row, test::RowBody(0, 300));
    // 0x0120 is the option word, which the test expects to hide row 2.
    b.Record(Rec::Row, test::RowBody(2, 255, 0x0120));
    b.Record(Rec::Number, test::NumberBody(0, 0, 1, 1));
    b.Record(Rec::Number, test::NumberBody(3, 0, 1, 2));
  }));
  const TSheet& sheet = l.Sheet();
  EXPECT_FALSE(sheet.GetRowHidden(0));
  EXPECT_TRUE(sheet.GetRowHidden(2));
  // Row 0's height is read through the ROW record held by its cell row, reached through const_cast
  // from the const sheet.
  EXPECT_EQ(const_cast<TCellList&>(sheet.Cells()).Get_Item(0).RowRecord()->Get_Height(), 300);
  // Row 3 loads although no ROW record names it.
  EXPECT_EQ(CellAt(sheet, 3, 0), "2");
}

// ---- what no reader of the text reads

TEST(TXlsRecordLoader, DrawingsCommentsAndEmbeddedChartsAreKeptOrPassedOver) {
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) {
    // A1 comes before the drawing and comment records and row 1 after them, so both ends show the
    // sheet kept reading.
    b.Record(Rec::Number, test::NumberBody(0, 0, 1, 1));
    // A chart on the sheet: drawing, object, then its own substream with a
    // cell of its own and an EOF that must not end the sheet.
    b.Record(Rec::MsoDrawing, Body().D(0xF004000F).D(8).D(0).D(0));
    b.Record(Rec::Obj, Body().W(0x15).W(0x12).W(5).W(1).W(0).W(0));
    // The embedded chart's own substream: everything up to its matching EOF belongs to the chart,
    // not the sheet.
    b.Bof(0x20);
    b.Record(Rec::Chart, Body().D(0).D(0).D(0).D(0));
    // Lands at B1 inside the chart; the test asserts that B1 of the sheet stays empty.
    b.Record(Rec::Number, test::NumberBody(0, 1, 1, 99));
    // A BOF/EOF pair inside the chart. This inner EOF must not end the chart, and the chart's EOF
    // must not end the sheet.
    b.Bof(0x20).Eof();  // nested deeper
    // Ends the chart substream. The sheet's own EOF is written later by OneSheet, after WINDOW2.
    b.Eof();
    // A comment: drawing, object, text box with its text and runs in
    // CONTINUE records, and the NOTE.
    b.Record(Rec::MsoDrawing, Body().D(0xF004000F).D(0));
    // The comment's OBJ, with object id 2, which the NOTE below names.
    b.Record(Rec::Obj, Body().W(0x15).W(0x12).W(0x19).W(2).W(0).W(0));
    // The text length 4 and run size 16 match the two CONTINUE records after it: an option byte
    // with four one-byte characters, then 16 bytes of runs.
    b.Record(Rec::Txo, Body().W(0x212).W(0).W(0).W(0).W(0).W(4).W(16).W(0).W(0));
    b.Record(Rec::Continue, Plus(Body().B(0), {'n', 'o', 't', 'e'}));
    b.Record(Rec::Continue, Body().W(0).W(0).D(0).W(4).W(0).D(0));
    // NOTE at row 1, column 2, for object 2, with author "me".
    b.Record(Rec::Note, Plus(Body().W(1).W(2).W(0).W(2), Text8("me", true)));
    b.Record(Rec::Number, test::NumberBody(1, 0, 1, 2));
  }));
  const TSheet& sheet = l.Sheet();
  EXPECT_EQ(CellAt(sheet, 0, 0), "1");
  EXPECT_EQ(CellAt(sheet, 0, 1), "empty");  // the chart's cell is not the sheet's
  EXPECT_EQ(CellAt(sheet, 1, 0), "2");
  EXPECT_EQ(sheet.Notes().Count(), 1);
  EXPECT_TRUE(sheet.Notes().HasNotes(1));
  // The sheet still has its own EOF record, so none of the chart's EOFs took its place.
  ASSERT_NE(sheet.Get_EOF(), nullptr);
}

TEST(TXlsRecordLoader, ChartSheetsShowNoCellsAndSheetsOfOtherKindsAreHeldAsRead) {
  BiffStreamBuilder b;
  std::vector<size_t> sheets;
  // Three BOUNDSHEETs, each patched in turn right before its sheet's BOF.
  Globals(b, {}, sheets, {u"Chart1", u"Module1", u"Data"});
  b.PatchHere(sheets[0]);
  // Chart sheet: a chart BOF with a CHART and a NUMBER. The NUMBER must not become a cell.
  b.Bof(0x20).Record(Rec::Chart, Body().D(0).D(0).D(0).D(0)).Record(Rec::Number, test::NumberBody(0, 0, 1, 5));
  // WINDOW2 with the chart-window flag set, which is asserted below.
  b.Record(Rec::Window2, test::Window2Body(0, true)).Eof();
  b.PatchHere(sheets[1]);
  // A section of a kind reading does not know, with a CONTINUE and a nested
  // substream: its records arrive one by one until its own EOF.
  b.Bof(0x06).Record(0x0877, Body().W(1)).Record(Rec::Continue, Body().W(2)).Bof(0x20).Eof().Eof();
  b.PatchHere(sheets[2]);
  // The worksheet after the held section; loading resumes normally at its BOF.
  b.Bof(0x10).Record(Rec::Number, test::NumberBody(0, 0, 1, 6)).Eof();
  const Loaded l = Load(b.Bytes);
  ASSERT_EQ(l.Book->Sheets().Get_Count(), 3);
  EXPECT_EQ(l.Sheet(0).Get_SheetType(), TSheet::kChart);
  EXPECT_EQ(l.Sheet(0).Cells().Get_Count(), 0);
  ASSERT_NE(l.Sheet(0).Window().Get_Window2(), nullptr);
  EXPECT_TRUE(l.Sheet(0).Window().Get_Window2()->Get_IsChartWindow());
  // The section of unknown kind loads as a TDzdUnsupportedSheet, whose Records list keeps each
  // record after its BOF in read order.
  const auto& held = static_cast<const TDzdUnsupportedSheet&>(l.Sheet(1)).Records();
  std::vector<int32_t> ids;
  for (const auto& r : held) ids.push_back(r->Get_GetId());
  // 0x0809 and 0x000A here are the nested BOF and the two EOFs the builder wrote. The section's
  // own EOF is held while its opening BOF is not. The CONTINUE stays a record of its own instead
  // of joining 0x0877.
  EXPECT_EQ(ids, (std::vector<int32_t>{0x0877, Rec::Continue, 0x0809, 0x000A, 0x000A}));
  EXPECT_EQ(CellAt(l.Sheet(2), 0, 0), "6");
}

TEST(TXlsRecordLoader, ContinueRecordsOfEveryKindJoinTheRecordBeforeThem) {
  // An unknown record followed by three continuations of both kinds, then a cell.
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) {
    b.Record(0x0877, Body().W(1));
    b.Record(Rec::Continue, Body().W(2));
    b.Record(Rec::ContinueFrt, Body().W(3));
    b.Record(Rec::Continue, Body().W(4));
    b.Record(Rec::Number, test::NumberBody(0, 0, 1, 7));
  }));
  TSheet& sheet = l.Sheet();
  const TKeptRecords* kept = nullptr;
  size_t at = 0;
  // Scans every kept run for the entry with id 0x0877; a later match would replace an earlier one.
  for (auto& r : sheet.OtherRecords())
    if (const auto* run = dynamic_cast<const TKeptRecords*>(r.get()))
      for (size_t i = 0; i < run->Count(); ++i)
        if (run->Id(i) == 0x0877) kept = run, at = i;
  ASSERT_NE(kept, nullptr);
  // The body holds only the record's own two bytes; the continuations are reached separately.
  EXPECT_EQ(kept->Body(at).size(), 2u);
  std::vector<int32_t> chain;
  std::vector<uint16_t> words;
  // Each continuation arrives with its id and body. The first body word is read little-endian, so
  // 2, 3 and 4 confirm both the order and the contents.
  kept->ForEachContinue(at, [&](uint16_t id, TByteView body) {
    chain.push_back(id);
    words.push_back(static_cast<uint16_t>(body[0] | (body[1] << 8)));
  });
  EXPECT_EQ(chain, (std::vector<int32_t>{Rec::Continue, Rec::ContinueFrt, Rec::Continue}));
  EXPECT_EQ(words, (std::vector<uint16_t>{2, 3, 4}));
  EXPECT_EQ(CellAt(sheet, 0, 0), "7");
}

// An option record is read from its body alone: the CONTINUE records after
// it are passed over, neither joined to the record nor kept as records of
// their own, in the globals and in a sheet, and the records after them load.
TEST(TXlsRecordLoader, OptionRecordsKeepNoContinuationsAfterThem) {
  // Three continuations of both kinds after each option record, the last with an empty body.
  const auto continues = [](BiffStreamBuilder& b) {
    b.Record(Rec::Continue, Body().W(7)).Record(Rec::ContinueFrt, Body().W(8)).Record(Rec::Continue, {});
  };
  const Loaded l = Load(OneSheet(
      [&](BiffStreamBuilder& b) {
        // DEFAULTROWHEIGHT with option word 0 and height 300.
        b.Record(TDefaultRowHeightRecord::Id, Body().W(0).W(300));
        continues(b);
        // DIMENSIONS, read back below as LastRow 3.
        b.Record(TDimensionsRecord::Id, Body().D(0).D(3).W(0).W(2).W(0));
        continues(b);
        b.Record(Rec::Number, test::NumberBody(0, 0, 1, 7));
      },
      {"a"},
      [&](BiffStreamBuilder& b) {
        // DATEMODE 1 switches the workbook to 1904 dates, checked through Get_Dates1904.
        b.Record(Rec::DateMode, Body().W(1));
        continues(b);
        b.Record(TCodePageRecord::Id, Body().W(1252));
        continues(b);
        // A second WINDOW1 after the one Globals writes.
        b.Record(TWindow1Record::Id, test::Window1Body(0));
        continues(b);
      }));
  TWorkbookGlobals& globals = l.Book->Globals();
  auto& sheet = dynamic_cast<TWorkSheet&>(l.Sheet());
  EXPECT_TRUE(globals.Get_Dates1904());
  EXPECT_EQ(CellAt(sheet, 0, 0), "7");
  const TSheetGlobals& options = sheet.SheetGlobals();
  ASSERT_NE(options.Get_DefRowHeight(), nullptr);
  EXPECT_EQ(options.Get_DefRowHeight()->Get_Height(), 300);
  ASSERT_NE(options.Get_Dimensions(), nullptr);
  EXPECT_EQ(options.Get_Dimensions()->LastRow(), 3);
  ASSERT_NE(globals.Get_CodePage(), nullptr);
  // Two WINDOW1 records: the one from Globals and the one added by the hook.
  ASSERT_EQ(globals.Window1().Count(), 2);
  const TxBaseRecord* records[] = {options.Get_DefRowHeight(), options.Get_Dimensions(), globals.Get_CodePage(),
                                   &globals.Window1().Item(0), &globals.Window1().Item(1)};
  for (const TxBaseRecord* r : records) {
    SCOPED_TRACE(r->Get_GetId());
    EXPECT_EQ(r->Continue(), nullptr);
    // TotalSize is the 4-byte header plus the record's own body, so no continuation bytes were
    // joined to it.
    EXPECT_EQ(r->TotalSize(), 4 + r->Get_DataSize());
  }
  // Nor is a continuation kept elsewhere.
  const auto isContinue = [](int32_t id) { return id == Rec::Continue || id == Rec::ContinueFrt; };
  // Checks the globals' list, the sheet's list and the sheet-globals list, including every id and
  // continuation chain inside kept runs.
  for (TRecordList* list : {&globals.OtherRecords(), &sheet.OtherRecords(), &sheet.SheetGlobals().OtherRecords()})
    for (const auto& r : *list) {
      EXPECT_FALSE(isContinue(r->Get_GetId()));
      if (const auto* run = dynamic_cast<const TKeptRecords*>(r.get()))
        for (size_t i = 0; i < run->Count(); ++i) {
          EXPECT_FALSE(isContinue(run->Id(i)));
          // Any continuation found fails the test with the owning id and the continuation's id.
          run->ForEachContinue(i, [&](uint16_t id, TByteView) { ADD_FAILURE() << "a continuation of " << run->Id(i) << ": " << id; });
        }
    }
}

// Records kept next to each other, in the sheet and in the globals, share
// one entry of the list that keeps them, and it writes them back as they
// stood in the stream (continuations and empty bodies included).
TEST(TXlsRecordLoader, KeptRecordsShareOneEntryAndWriteBackAsRead) {
  // One record to write. Kept pieces make up the bytes that the kept list must write back; the
  // others are read as usual.
  struct Piece {
    uint16_t id;
    TBytes body;
    bool kept;  // else read, and not kept
  };
  using P = std::vector<Piece>;
  const struct {
    const char* name;
    P pieces;
  } cases[] = {
      {"unknown records", P{{0x0877, {1}, true}, {0x0877, {}, true}, {0x0860, {2, 3}, true}}},
      {"continued ones", P{{0x0877, {1, 2}, true}, {Rec::Continue, {}, true}, {Rec::ContinueFrt, {3}, true},
                           {0x0860, {}, true}, {Rec::Continue, {4, 5}, true}}},
      {"cells between", P{{0x0877, {1}, true}, {Rec::Number, test::NumberBody(0, 0, 1, 7), false},
                          {0x0860, {}, true}, {Rec::Continue, {}, true}}},
      {"a conditional format", P{{Rec::CondFmt, TBytes(12, 1), true}, {Rec::CF, TBytes(6, 2), true},
                                 {Rec::Continue, {9}, true}, {0x0877, {}, true}}},
      {"many empty continuations", [] {
         // One unknown record followed by 5000 empty CONTINUEs, so the run must write back 5 +
         // 5000 × 4 = 20005 bytes.
         P p{{0x0860, {1}, true}};
         for (int i = 0; i < 5000; ++i) p.push_back({Rec::Continue, {}, true});
         return p;
       }()},
  };
  // Appends each record to the stream. For a kept piece it also copies the header and body,
  // exactly as the builder wrote them, into kept, the expected output.
  auto write = [](BiffStreamBuilder& b, const P& pieces, TBytes& kept) {
    for (const Piece& piece : pieces) {
      const size_t from = b.Bytes.size();
      b.Record(piece.id, piece.body);
      if (piece.kept) kept.insert(kept.end(), b.Bytes.begin() + static_cast<ptrdiff_t>(from), b.Bytes.end());
    }
  };
  // Writes every entry of a list through SaveToStream into one memory stream and returns the
  // bytes.
  auto written = [](TRecordList& list) {
    TMemoryStream out;
    for (auto& r : list) r->SaveToStream(out);
    return TBytes(out.Memory().begin(), out.Memory().end());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes inSheet;
    const Loaded sheet = Load(OneSheet([&](BiffStreamBuilder& b) { write(b, c.pieces, inSheet); }));
    // All kept pieces form a single entry, even when a NUMBER sits between them, because the cell
    // itself is not kept.
    EXPECT_EQ(sheet.Sheet().OtherRecords().size(), 1u);
    EXPECT_EQ(written(sheet.Sheet().OtherRecords()), inSheet);
    // The entry's TotalSize counts every header and body it writes, so it equals the expected byte
    // count.
    EXPECT_EQ(sheet.Sheet().OtherRecords()[0]->TotalSize(), static_cast<int64_t>(inSheet.size()));

    TBytes inGlobals;
    P globalsPieces;
    // Conditional formats belong to sheets: left out with their continuations.
    bool dropped = false;
    for (const Piece& piece : c.pieces) {
      const bool continues = piece.id == Rec::Continue || piece.id == Rec::ContinueFrt;
      if (!continues) dropped = !piece.kept || piece.id == Rec::CondFmt || piece.id == Rec::CF;
      if (!dropped) globalsPieces.push_back(piece);
    }
    // An empty sheet and a one-string SST; the pieces go into the globals through the extra hook.
    const Loaded globals = Load(OneSheet([](BiffStreamBuilder&) {}, {"one"}, [&](BiffStreamBuilder& b) {
      write(b, globalsPieces, inGlobals);
    }));
    TRecordList& list = globals.Book->Globals().OtherRecords();
    // The globals keep no other records here, so the list writes exactly the expected bytes.
    EXPECT_EQ(written(list), inGlobals);
  }
}

// A body made by a loader past 16 bits (a Pocket Excel NAME of many tokens)
// is kept whole as a record of its own; records beside it still share one
// entry.
TEST(TXlsRecordLoader, AKeptBodyPast16BitsIsKeptWhole) {
  // Records are added straight through KeepRecord, with no stream involved.
  TRecordList list;
  const TBytes small{1, 2, 3};
  // 70000 bytes exceed what a 16-bit size field can hold.
  const TBytes large(70000, 7);
  KeepRecord(list, TReadRecord{0x0018, small, {}});
  KeepRecord(list, TReadRecord{0x0018, large, {}});
  KeepRecord(list, TReadRecord{0x0018, small, {}});
  // Three entries: the large body stands alone, so the small records before and after it cannot
  // share one entry across it.
  ASSERT_EQ(list.size(), 3u);
  auto* whole = dynamic_cast<TxBaseRecord*>(list[1].get());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Data(), large);
  // The first entry writes a 4-byte header and its three bytes.
  EXPECT_EQ(list[0]->TotalSize(), 4 + 3);
}

// ---- the globals

TEST(TXlsRecordLoader, TheGlobalsReceiveFontsFormatsStylesAndOptions) {
  PinnedSettings pin("en_US");  // built-in format 14 is the locale's short date
  // DATEMODE 1 added to the globals through the extra hook.
  const Loaded l = Load(OneSheet([](BiffStreamBuilder&) {}, {"a"},
                                 [](BiffStreamBuilder& b) { b.Record(Rec::DateMode, Body().W(1)); }));
  const TWorkbookGlobals& g = l.Book->Globals();
  ASSERT_GE(g.Fonts().Count(), 1);
  // The single FONT record written by Globals.
  const TDzdFont& font = g.Fonts().Get(0);
  EXPECT_EQ(ToUtf8(font.Name), "Arial");
  EXPECT_EQ(font.Size20, 200);
  EXPECT_EQ(font.Style, 0x03);  // bold by weight, italic by option
  EXPECT_EQ(font.CharSet, 0);
  EXPECT_EQ(font.Family, 2);
  EXPECT_EQ(font.Underline, 1);
  EXPECT_EQ(ToUtf8(g.GetFormatString(1)), "m/d/yyyy");  // cell format 1 has built-in format 14
  EXPECT_EQ(ToUtf8(g.Formats().Format(0xA4)), "0.000");
  EXPECT_EQ(g.Styles().GetStyle(u"Normal"), 0);
  EXPECT_TRUE(g.Get_Dates1904());
  // File XFs 1 and 2 become the two cell formats, and XF 0, with the style bit, becomes the one
  // style format.
  EXPECT_EQ(g.CellXF().Get_Count(), 2);
  EXPECT_EQ(g.StyleXF().Get_Count(), 1);
}

TEST(TXlsRecordLoader, AFontBodyIsReadWithinItsBounds) {
  // The name is read to its full length, space included.
  EXPECT_EQ(ToUtf8(TFontRecord::FromBiff8(FontBody(240, 0x08, 400, "Courier New")).Name), "Courier New");
  // With weight 400 and option 0x08 only, the style is 0x04, with no bold bit.
  EXPECT_EQ(TFontRecord::FromBiff8(FontBody(240, 0x08, 400, "x")).Style, 0x04);
  TBytes cut = FontBody(240, 0, 400, "Arial");
  // The fixed fields take 14 bytes, so cutting to 13 ends the body inside them, before the name.
  cut.resize(13);
  // Reading past the body gives code 0xE, the same code as the short NUMBER in the broken-stream
  // cases.
  EXPECT_EQ(XlsCode([&] { TFontRecord::FromBiff8(cut); }), 0xE);
}

TEST(TXlsRecordLoader, TheXFChecksumIsTheOfficeCrcOverTheXFBodies) {
  // Over one byte 0x01 from 0 the checksum is the polynomial itself, and
  // folding is the same over the bodies one by one as over them joined.
  EXPECT_EQ(TXFCRCRecord::UpdateCRC(TBytes{0x01}, 0), 0xAFu);
  // An empty input leaves any starting value unchanged.
  EXPECT_EQ(TXFCRCRecord::UpdateCRC(TBytes{}, 0x1234u), 0x1234u);
  const TBytes both = Plus(XFBody(0, true), XFBody(14, false));
  // So a checksum can be carried from one XF body to the next instead of joining the bodies first.
  EXPECT_EQ(TXFCRCRecord::UpdateCRC(both, 0),
            TXFCRCRecord::UpdateCRC(XFBody(14, false), TXFCRCRecord::UpdateCRC(XFBody(0, true), 0)));
}

// ---- broken streams

TEST(TXlsRecordLoader, BrokenStreamsEndInTheirError) {
  struct Case {
    const char* name;
    std::function<TBytes()> bytes;
    int error;
  };
  const std::vector<Case> cases = {
      {"a sheet that ends without its EOF",
       [] {
         TBytes s = OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::Number, test::NumberBody(0, 0, 1, 1)); });
         // The sheet's last record is its EOF with an empty body, so dropping four bytes removes
         // exactly that record.
         s.resize(s.size() - 4);
         return s;
       },
       4},
      {"a sheet cut inside an embedded chart",
       [] {
         BiffStreamBuilder b;
         std::vector<size_t> sheets;
         Globals(b, {}, sheets, {u"S"});
         b.PatchHere(sheets[0]);
         // The chart's EOF closes only the chart; the worksheet's EOF never comes.
         b.Bof(0x10).Bof(0x20).Record(Rec::Chart, TBytes(16, 0)).Eof();
         return b.Bytes;
       },
       4},
      {"STRING with no FORMULA before it",
       [] { return OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::String, Text8("x", true)); }); }, 4},
      {"a cell record too short for its format", [] { return OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::Number, Body().W(0).W(0)); }); }, 0xE},
      {"a LABELSST index past the shared strings",
       [] { return OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::LabelSst, test::LabelSstBody(0, 0, 1, 2)); }); }, 4},
      {"a record size past the BIFF8 limit",
       [] {
         // The header claims 8234 bytes and the body really has them, so the failure comes from
         // the size alone, which is above the BIFF8 limit of 8224.
         return OneSheet([](BiffStreamBuilder& b) { b.Header(0x0877, 8234).Raw(TBytes(8234, 0)); });
       },
       4},
      {"a body the stream cuts short",
       [] {
         BiffStreamBuilder b;
         std::vector<size_t> sheets;
         Globals(b, {}, sheets, {u"S"});
         b.PatchHere(sheets[0]);
         // The header promises 14 bytes, but the stream ends after 10. This gives code 0xD, not
         // the 0xE of a body too short for its record.
         b.Bof(0x10).Header(Rec::Number, 14).Raw(TBytes(10, 0));
         return b.Bytes;
       },
       0xD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadError(c.bytes()), c.error);
  }
}

// Records that belong to the record before them in the sheet: a rule of a
// conditional format after the format, a hyperlink's tip right after the
// hyperlink, and a chart's CHART only in a chart sheet.
TEST(TXlsRecordLoader, RecordsOutOfTheirPlaceMakeTheFileInvalid) {
  const TBytes rule(12, 0);
  const TBytes link(32, 0);
  // A SCREENTIP body that starts with its own id word, then zero words and one character; only
  // where it stands matters here.
  const TBytes tip = Body().W(0x0800).W(0).W(0).W(0).W(0).W('t').W(0);
  struct Case {
    const char* name;
    std::function<void(BiffStreamBuilder&)> records;
    int error;  // kLoads: no error
  };
  const std::vector<Case> cases = {
      {"CF with no CONDFMT", [&](BiffStreamBuilder& b) { b.Record(Rec::CF, rule); }, 0x21},
      {"CF12 with no CONDFMT", [&](BiffStreamBuilder& b) { b.Record(Rec::CF12, rule); }, 0x21},
      {"CF after its CONDFMT, other records between",
       [&](BiffStreamBuilder& b) {
         // Another record between the CONDFMT's rules does not break their link to it.
         b.Record(Rec::CondFmt, rule).Record(Rec::CF, rule).Record(Rec::Number, test::NumberBody(1, 0, 1, 2));
         b.Record(Rec::CF, rule);
       },
       kLoads},
      {"CF12 after a CONDFMT12", [&](BiffStreamBuilder& b) { b.Record(Rec::CondFmt12, rule).Record(Rec::CF12, rule); }, kLoads},
      {"CF after a CFEX", [&](BiffStreamBuilder& b) { b.Record(Rec::CFEx, rule).Record(Rec::CF, rule); }, kLoads},
      {"CFEX alone", [&](BiffStreamBuilder& b) { b.Record(Rec::CFEx, rule); }, kLoads},
      {"SCREENTIP with no HLINK", [&](BiffStreamBuilder& b) { b.Record(Rec::ScreenTip, tip); }, 4},
      {"SCREENTIP right after its HLINK", [&](BiffStreamBuilder& b) { b.Record(Rec::HLink, link).Record(Rec::ScreenTip, tip); }, kLoads},
      {"SCREENTIP with a record between it and the HLINK",
       [&](BiffStreamBuilder& b) {
         b.Record(Rec::HLink, link).Record(Rec::Number, test::NumberBody(1, 0, 1, 2)).Record(Rec::ScreenTip, tip);
       },
       4},
      {"a second SCREENTIP for one HLINK",
       [&](BiffStreamBuilder& b) { b.Record(Rec::HLink, link).Record(Rec::ScreenTip, tip).Record(Rec::ScreenTip, tip); }, 4},
      {"CHART in a worksheet", [&](BiffStreamBuilder& b) { b.Record(Rec::Chart, TBytes(16, 0)); }, 4},
      {"CHART of a chart on the worksheet",
       [&](BiffStreamBuilder& b) { b.Bof(0x20).Record(Rec::Chart, TBytes(16, 0)).Eof(); }, kLoads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's records follow a NUMBER at A1.
    const TBytes bytes = OneSheet([&](BiffStreamBuilder& b) {
      b.Record(Rec::Number, test::NumberBody(0, 0, 1, 1));
      c.records(b);
    });
    EXPECT_EQ(LoadError(bytes), c.error);
    // For cases that load, a second load confirms that A1 kept its value.
    if (c.error == kLoads) {
      EXPECT_EQ(CellAt(Load(bytes).Sheet(), 0, 0), "1");
    }
  }
}

TEST(TXlsRecordLoader, PlacesAreCheckedPerSheetAndNotInTheGlobals) {
  const TBytes rule(12, 0);
  const TBytes tip = Body().W(0x0800).W(0).W(0).W(0).W(0).W(0);
  // A conditional format or hyperlink of one sheet is not the next sheet's.
  for (const auto& [opener, follower] : {std::pair{Rec::CondFmt, Rec::CF}, std::pair{Rec::HLink, Rec::ScreenTip}}) {
    BiffStreamBuilder b;
    std::vector<size_t> sheets;
    Globals(b, {}, sheets, {u"A", u"B"});
    b.PatchHere(sheets[0]);
    // TBytes(32, 0) serves as the body of both a CONDFMT and an HLINK.
    b.Bof(0x10).Record(opener, TBytes(32, 0)).Eof();
    b.PatchHere(sheets[1]);
    b.Bof(0x10).Record(follower, follower == Rec::CF ? rule : tip).Eof();
    // The follower fails as it would with no opener at all: 0x21 for CF and 4 for SCREENTIP, the
    // codes the previous test gives.
    EXPECT_EQ(LoadError(b.Bytes), follower == Rec::CF ? 0x21 : 4) << follower;
  }
  // In the globals, where no sheet is read, they are kept as they come.
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::Number, test::NumberBody(0, 0, 1, 3)); }, {"a"},
                                 [&](BiffStreamBuilder& b) {
                                   // CF, SCREENTIP and CHART in the globals, each out of place in
                                   // a sheet, load without error.
                                   b.Record(Rec::CF, rule).Record(Rec::ScreenTip, tip).Record(Rec::Chart, TBytes(16, 0));
                                 }));
  EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "3");
}

TEST(TXlsRecordLoader, SheetRecordsInTheGlobalsAreDropped) {
  const Loaded l = Load(OneSheet([](BiffStreamBuilder& b) { b.Record(Rec::Number, test::NumberBody(0, 0, 1, 3)); }, {"a"},
                                 [](BiffStreamBuilder& b) {
                                   b.Record(Rec::Number, test::NumberBody(5, 0, 1, 1));
                                   // SST index 99 against an SST of one string, and a STRING below
                                   // it with no FORMULA. Either one ends the load in a sheet, but
                                   // here they pass, so these records are dropped before being
                                   // read.
                                   b.Record(Rec::LabelSst, test::LabelSstBody(5, 1, 1, 99));
                                   b.Record(Rec::String, Text8("x", true));
                                   b.Record(Rec::Row, test::RowBody(5, 300));
                                   b.Record(Rec::Note, Body().W(5).W(0));
                                   b.Record(Rec::MulRK, Body().W(5).W(0).W(1).D(RK(1)).W(0));
                                   b.Record(Rec::Window2, Body().W(0));
                                   b.Record(Rec::Formula, FormulaBody(5, 0, 1, Double(1)));
                                 }));
  ASSERT_EQ(l.Book->Sheets().Get_Count(), 1);
  // Only the worksheet's A1 exists; none of the globals' cell records reached the sheet.
  EXPECT_EQ(l.Sheet().Cells().Get_Count(), 1);
  EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "3");
}

// ---- encrypted streams

std::filesystem::path Workbooks() { return std::filesystem::path(KESTROW_TEST_DATA) / "workbooks"; }

TBytes FileBytes(const std::filesystem::path& path) {
  // Reads the whole file through testing::ReadBytes and copies its bytes.
  const std::string s = testing::ReadBytes(path);
  return TBytes(s.begin(), s.end());
}

TEST(TXlsRecordLoader, GeneratedEncryptedStreamsLoadWithTheDefaultPassword) {
  struct Case {
    const char* file;
    int error;
  };
  // error -1 marks a stream that loads. The "secret" streams fail with 0x34 when only the default
  // password is tried.
  const Case cases[] = {
      {"xor-default.bin", -1}, {"rc4-default.bin", -1},
      {"xor-secret.bin", 0x34}, {"rc4-secret.bin", 0x34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TBytes bytes = FileBytes(Workbooks() / "encrypted-generated" / c.file);
    if (c.error >= 0) {
      EXPECT_EQ(LoadError(bytes), c.error);
      continue;
    }
    const Loaded l = Load(bytes);
    ASSERT_EQ(l.Book->Sheets().Get_Count(), 2);
    EXPECT_EQ(ToUtf8(l.Book->Globals().BoundSheets().GetSheetName(1)), "Beta");
    for (int32_t sheet = 0; sheet < 2; ++sheet) {
      // Each sheet's A1 holds its own number: 000 for the first sheet and 001 for the second.
      EXPECT_EQ(CellAt(l.Sheet(sheet), 0, 0), "'Text number 00" + std::to_string(sheet) + " of the table'");
      EXPECT_EQ(CellAt(l.Sheet(sheet), 1, 0), sheet == 0 ? "1.5" : "2.5");
    }
  }
}

TEST(TXlsRecordLoader, AnEncryptedStreamOpensWithThePasswordOfItsData) {
  TProtection protection(nullptr);
  protection.Set_OpenPassword(u"secret");
  // TEncryptionData gets the address of protection, which stays in scope until the test ends.
  auto data = std::make_unique<TEncryptionData>(&protection);
  const Loaded l = Load(FileBytes(Workbooks() / "encrypted-generated" / "rc4-secret.bin"), std::move(data));
  // The second sheet reads back as it does in the default-password streams.
  EXPECT_EQ(CellAt(l.Sheet(1), 0, 0), "'Text number 001 of the table'");
}

// ---- real workbooks

struct CorpusCell {
  int32_t row;
  int32_t col;
  std::string value;
};

TEST(TXlsRecordLoader, RealWorkbooksLoadFromTheirCompoundDocument) {
  struct Case {
    const char* file;
    int32_t sheets;
    std::u16string active;
    std::vector<CorpusCell> cells;  // of the active sheet, as the expected text shows them
  };
  const std::vector<Case> cases = {
      {"biff8/1904DateWindowing.xls", 3, u"Sheet1", {{0, 0, "35064"}, {0, 1, "35064"}}},  // 1/1/2000 in 1904 dates
      {"biff8/Formate.xls", 4, u"Blätt1",
       {{0, 0, "'Huber'"}, {0, 1, "2741"}, {1, 0, "'Äcker'"}, {3, 1, "0.273611111111111"}, {9, 0, "'wenig'"}}},
      {"biff8/SampleSS.xls", 3, u"Sheet Number 2",
       {{0, 0, "'Start of 2nd sheet'"}, {5, 3, "'cb=sum'"}, {6, 0, "1"}, {6, 1, "10"}, {6, 3, "=13"}}},
      // The text shows the numbers rounded by their formats.
      {"biff8/Test_git_issue_158.xls", 1, u"CETOP",
       {{0, 0, "'Budapest Stock Exchange Historical data download'"}, {3, 2, "42623"}, {6, 2, "1599.16191414219"}}},
      // The formula's cached text keeps the CR LF that the file holds.
      {"biff8/crlf.xls", 1, u"Sheet1", {{0, 1, "'abc\ndef'"}, {1, 1, "='abc\r\ndef'"}, {2, 0, "'Test'"}}},
      {"biff8/number_format.xls", 5, u"SSF", {{0, 0, "'General'"}, {0, 2, "-1.2"}, {1, 0, "'##0.0E+0'"}}},
      {"biff8/sst_continue.xls", 1, u"Sheet1",
       {{0, 0, "'This is a long string with a serial number at the end 0001'"}}},
      // Its dates are in the 1904 system: 41331 is 2/27/2017.
      {"biff8/types.xls", 7, u"guess_me",
       {{1, 1, "TRUE"}, {1, 2, "41331"}, {1, 4, "'hello'"}, {4, 1, "=TRUE"}, {4, 4, "='HELLO'"}, {5, 3, "=6"}}},
      {"hostile/OOM_alloc.xls", 10, u"Weekly Report", {{7, 0, "'Principal Projects / Deals:'"}, {7, 8, "'New Deals'"}}},
      {"hostile/phpexcel_bad_cfb_dir.xls", 1, u"Sayfa1", {{0, 0, "'Kategori No'"}, {0, 1, "'Dükkan No'"}}},
      {"encrypted/protectedsheet-xxx.xls", 1, u"Sheet1", {{0, 0, "'x'"}, {1, 0, "1.4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file bytes are opened as a compound document and the "Workbook" stream is selected;
    // TOle2Stream then serves that stream's bytes to the loader.
    auto file = TMemoryStream_Create(FileBytes(Workbooks() / c.file));
    TOle2File ole(*file);
    ole.SelectStream(u"Workbook");
    TOle2Stream stream(ole);
    TWorkbook book;
    LoadInto(book, stream);
    ASSERT_EQ(book.Sheets().Get_Count(), c.sheets);
    // The active sheet is resolved from the loaded workbook, and its cells are the ones checked.
    const int32_t active = book.ResolveActiveSheet();
    EXPECT_EQ(book.Globals().BoundSheets().GetSheetName(active), c.active);
    for (const CorpusCell& cell : c.cells)
      EXPECT_EQ(CellAt(book.Sheets().Get_Item(active), cell.row, cell.col), cell.value)
          << "row " << cell.row << " column " << cell.col;
  }
}

// Loads the "Workbook" stream of a corpus file with an open password
// (empty: the default one only).
Loaded LoadCorpus(const char* name, const std::u16string& password) {
  auto file = TMemoryStream_Create(FileBytes(Workbooks() / name));
  TOle2File ole(*file);
  ole.SelectStream(u"Workbook");
  TOle2Stream stream(ole);
  TProtection protection(nullptr);
  // The password is set even when empty. In the cases below, an empty one opens only the fuzzer
  // file.
  protection.Set_OpenPassword(password);
  Loaded l;
  LoadInto(*l.Book, stream, std::make_unique<TEncryptionData>(&protection));
  return l;
}

TEST(TXlsRecordLoader, EncryptedWorkbooksOpenOnlyWithTheirPassword) {
  struct Case {
    const char* file;
    std::u16string password;
    int error;          // -1: loads
    std::string first;  // A1 of the first sheet when it loads
  };
  const std::vector<Case> cases = {
      {"encrypted/xor-encryption-abc.xls", u"", 0x34, ""},
      {"encrypted/xor-encryption-abc.xls", u"abc", -1, "1"},
      {"encrypted/xor_password_123456789012345.xls", u"", 0x34, ""},
      {"encrypted/xor_password_123456789012345.xls", u"123456789012345", -1, "1"},
      {"encrypted/password.xls", u"", 0x34, ""},
      {"encrypted/password.xls", u"password", -1, "empty"},
      // The default password opens it; its stream then runs into a sector
      // another chain holds too.
      {"hostile/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls", u"", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + ToUtf8(c.password));
    if (c.error >= 0) {
      EXPECT_EQ(XlsCode([&] { LoadCorpus(c.file, c.password); }), c.error);
      continue;
    }
    const Loaded l = LoadCorpus(c.file, c.password);
    ASSERT_GE(l.Book->Sheets().Get_Count(), 1);
    EXPECT_EQ(CellAt(l.Sheet(0), 0, 0), c.first);
  }
  // RC4 CryptoAPI needs the cryptographic provider, which this program lacks.
  EXPECT_THROW(LoadCorpus("encrypted/rc4cryptoapi_password.xls", u"password"), EGeneralException);
}

TEST(TXlsRecordLoader, TheFirstWorkbookUsesThe1904DateSystem) {
  auto file = TMemoryStream_Create(FileBytes(Workbooks() / "biff8/1904DateWindowing.xls"));
  TOle2File ole(*file);
  ole.SelectStream(u"Workbook");
  TOle2Stream stream(ole);
  TWorkbook book;
  LoadInto(book, stream);
  // This file's DATEMODE sets 1904 dates, which the corpus cell 35064 for 1/1/2000 relies on.
  EXPECT_TRUE(book.Globals().Get_Dates1904());
}

}  // namespace
}  // namespace kestrow
