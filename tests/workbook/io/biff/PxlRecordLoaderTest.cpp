// The Pocket Excel loader: the header check, every record kind in both file
// versions, the layout conversions, the broken streams, and the merge of the
// loaded workbook into the receiving one.
#include "workbook/io/biff/PxlRecordLoader.h"

#include "tests/workbook/io/biff/PxlBuilder.h"
#include "tests/workbook/io/biff/LoadedCells.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/io/StreamReading.h"
#include "workbook/io/book/Workbook.h"
#include "workbook/model/ByteAccess.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using test::CellAt;
using test::Describe;

using test::PxlBuilder;

// A workbook loaded straight from the stream (no merge), as the open path
// loads its own Pocket Excel workbook.
struct Loaded {
  // Owned through a pointer, so a Loaded returned by value from Load carries the same workbook
  // that Sheet() and Globals() go on reading.
  std::unique_ptr<TWorkbook> Book = std::make_unique<TWorkbook>();
  // Copied from the loader after the load, because the loader is local to Load and is gone once it
  // returns; 0 until then.
  int32_t Version = 0;
  int32_t NextFormatId = 0;
  // Const, yet hands out a mutable sheet, since constness stops at the pointer to the workbook.
  TSheet& Sheet(int32_t i = 0) const { return Book->Sheets().Get_Item(i); }
  TWorkbookGlobals& Globals() const { return Book->Globals(); }
};

// Loads without a merge: xfOffset is added to each file XF index a cell names (file XF 5 with
// offset 21 becomes 26), and checkHeader false lets a test reach the loader with a first BOF the
// header check would refuse.
Loaded Load(const TBytes& bytes, int32_t xfOffset = 0, bool checkHeader = true) {
  Loaded l;
  auto stream = TMemoryStream_Create(bytes);
  TPxlRecordLoader loader(*stream, l.Book->Globals(), xfOffset, nullptr);
  // A refused header throws, so a test fails loudly instead of checking an empty workbook.
  if (checkHeader && !loader.CheckHeader()) throw std::runtime_error("header refused");
  l.Book->LoadFromStream(loader, nullptr);
  l.Version = loader.Get_Version();
  l.NextFormatId = loader.Get_NextFormatId();
  return l;
}

// Globals with a font and the given number of XF records, one sheet named
// "S" whose records body writes, then the sheet's EOF (unless eof is false).
TBytes Book(int version, const std::function<void(PxlBuilder&)>& body, int xfs = 3, bool eof = true) {
  // Globals BOF of type 5, font "Tahoma", xfs XF records all using font 0 and format 0 (so file XF
  // ids 0 to xfs-1 exist), one BoundSheet "S", the globals EOF, then the sheet BOF of type 0x10.
  PxlBuilder b(version);
  b.Bof().Font(u"Tahoma");
  for (int i = 0; i < xfs; ++i) b.XF(0, 0);
  b.BoundSheet(u"S").Eof().Bof(0x10);
  body(b);
  // eof false leaves the sheet open, which the missing-EOF test relies on.
  if (eof) b.Eof();
  return b.Bytes;
}

// ---- the header check

TEST(TPxlRecordLoader, TheHeaderCheckAcceptsOnlyAPocketExcelGlobalsBof) {
  struct Case {
    const char* what;
    TBytes bytes;
    int version;  // after the load; 0: refused
  };
  // The accepted headers are id 0x09, version word 0x0009, 0x010F or 0x010E, and type 5; a
  // worksheet type, another id, another word or a cut five-byte BOF are refused, while a BOF with
  // nothing after it is accepted.
  const std::vector<Case> cases = {
      {"version 1", {0x09, 0x09, 0x00, 0x05, 0x00, 0x0A}, 1},
      {"version 2 (0x10F)", {0x09, 0x0F, 0x01, 0x05, 0x00, 0x0A}, 2},
      {"version 2 (0x10E)", {0x09, 0x0E, 0x01, 0x05, 0x00, 0x0A}, 2},
      {"just the BOF", {0x09, 0x09, 0x00, 0x05, 0x00}, 1},
      {"a worksheet BOF", {0x09, 0x09, 0x00, 0x10, 0x00}, 0},
      {"another id", {0x0A, 0x09, 0x00, 0x05, 0x00}, 0},
      {"another version", {0x09, 0x00, 0x06, 0x05, 0x00}, 0},
      {"four bytes", {0x09, 0x09, 0x00, 0x05}, 0},
      {"a BIFF2 stream", {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, 0},
      {"a compound document", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, 0},
      {"a zip package", {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = TMemoryStream_Create(c.bytes);
    stream->SetPosition(0);
    TWorkbook book;
    TPxlRecordLoader loader(*stream, book.Globals(), 0, nullptr);
    const bool accepted = loader.CheckHeader();
    EXPECT_EQ(accepted, c.version != 0);
    if (!accepted) {
      // A refused check restores the position, so the stream can still be handed to another
      // reader.
      EXPECT_EQ(stream->Position(), 0);  // the stream is where it was
      continue;
    }
    book.LoadFromStream(loader, nullptr);
    EXPECT_EQ(loader.Get_Version(), c.version);
    // These streams hold globals only, so no sheet is created.
    EXPECT_EQ(book.Sheets().Get_Count(), 0);
  }
}

TEST(TPxlRecordLoader, TheHeaderCheckReadsFromTheStreamsPosition) {
  TBytes bytes = {0x41, 0x42};
  // The real book starts after two junk bytes; positioning the stream at 2 shows the check does
  // not seek to offset 0.
  const TBytes book = Book(2, [](PxlBuilder& b) { b.Number(0, 0, 7); });
  bytes.insert(bytes.end(), book.begin(), book.end());
  auto stream = TMemoryStream_Create(bytes);
  stream->SetPosition(2);
  TWorkbook loaded;
  TPxlRecordLoader loader(*stream, loaded.Globals(), 0, nullptr);
  ASSERT_TRUE(loader.CheckHeader());
  loaded.LoadFromStream(loader, nullptr);
  EXPECT_EQ(CellAt(loaded.Sheets().Get_Item(0), 0, 0), "7");
}

// ---- records

TEST(TPxlRecordLoader, EveryCellKindLoadsInBothVersions) {
  // Only the byte count matters here: the formula's token count word tells the loader how many
  // bytes to take, so the following Number record lands on its id.
  const TBytes tokens = {0x1E, 0x05, 0x00, 0x1E, 0x07, 0x00, 0x03};  // 7 bytes, consumed and kept
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    // The Blank uses XF 1, which exists because Book writes three XF records by default.
    const Loaded l = Load(Book(version, [&](PxlBuilder& b) {
      b.Label(0, 0, u"ABC")
          .Number(0, 1, 2.5)
          .BoolErr(0, 2, 1, false)
          .BoolErr(0, 3, 0, false)
          .BoolErr(0, 4, 7, true)
          .Blank(0, 5, 1)
          .Formula(1, 0, 12.25, tokens)
          .Number(1, 1, -3)
          .StringFormula(2, 0, {0x17})
          .String(u"text result")
          .Label(2, 255, u"far")
          .Label(3, 0, u"");
    }));
    TSheet& s = l.Sheet();
    struct Expect {
      int row, col;
      const char* value;
    };
    // CellAt's forms as shown: text in single quotes, a leading = for a formula with its cached
    // result, TRUE/FALSE for booleans, # and the code for errors, and "empty" for a blank.
    for (const Expect& e : std::vector<Expect>{{0, 0, "'ABC'"},
                                              {0, 1, "2.5"},
                                              {0, 2, "TRUE"},
                                              {0, 3, "FALSE"},
                                              {0, 4, "#7"},
                                              {0, 5, "empty"},
                                              {1, 0, "=12.25"},
                                              {1, 1, "-3"},
                                              {2, 0, "='text result'"},
                                              {2, 255, "'far'"},
                                              {3, 0, "''"}})
      EXPECT_EQ(CellAt(s, e.row, e.col), e.value) << e.row << "," << e.col;
    // Six cells in row 0, columns 0 to 5, so the blank record adds a cell rather than being
    // dropped.
    EXPECT_EQ(s.Cells().Get_Item(0).Count(), 6);  // the blank is a cell
  }
}

TEST(TPxlRecordLoader, VersionOneTextIsOneBytePerCharacterAndVersionTwoUtf16) {
  // The same label, written out by hand in each version's form.
  const TBytes v1 = Book(1, [](PxlBuilder& b) { b.B(0x04).Cell(0, 0, 0).W(3).Raw({0x41, 0x42, 0x43}).Number(0, 1, 1); });
  const TBytes v2 =
      Book(2, [](PxlBuilder& b) { b.B(0x04).Cell(0, 0, 0).W(3).Raw({0x41, 0, 0x42, 0, 0x43, 0}).Number(0, 1, 1); });
  for (const TBytes& bytes : {v1, v2}) {
    const Loaded l = Load(bytes);
    EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "'ABC'");
    // If the loader read the wrong number of character bytes, the Number record's id would be
    // misread and this cell would not hold 1.
    EXPECT_EQ(CellAt(l.Sheet(), 0, 1), "1");  // the next record starts right after the characters
  }
  // Version 2 keeps characters beyond Latin-1.
  const Loaded wide = Load(Book(2, [](PxlBuilder& b) { b.Label(0, 0, u"\u20AC \u4E2D"); }));
  // CellAt returns text as UTF-8, so the expected bytes are the UTF-8 form of the two wide
  // characters around the space.
  EXPECT_EQ(CellAt(wide.Sheet(), 0, 0), "'\xE2\x82\xAC \xE4\xB8\xAD'");
}

TEST(TPxlRecordLoader, AVersionOneStringRecordCountsWithItsFirstByteOnly) {
  const Loaded l = Load(Book(1, [](PxlBuilder& b) {
    // Version 1 STRING: count byte 2, then a byte that must be ignored (0x55 here), then 'o','k';
    // reading both bytes as a word would give a count of 0x5502 and run past the stream.
    b.StringFormula(0, 0, {}).B(0x07).B(2).B(0x55).Raw({'o', 'k'}).Number(0, 1, 4);
  }));
  EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "='ok'");
  EXPECT_EQ(CellAt(l.Sheet(), 0, 1), "4");
}

TEST(TPxlRecordLoader, RowsGetTheirHeightHiddenFlagAndFormat) {
  struct Case {
    int version;
    uint16_t height;
    bool hidden;
    int32_t twentieths;
  };
  // Version 1 heights are multiplied by 15 (20 becomes 300, 16 becomes 240); version 2 heights are
  // already in twentieths.
  for (const Case& c : std::vector<Case>{{1, 20, false, 300}, {2, 300, false, 300}, {1, 16, true, 240}}) {
    SCOPED_TRACE(c.version);
    // Row XF 2 plus the offset 10 gives the expected 12.
    const Loaded l = Load(Book(c.version, [&](PxlBuilder& b) { b.Row(0, c.height, c.hidden, 2).Number(0, 0, 1); }), 10);
    const TRowRecord* row = l.Sheet().Cells().Get_Item(0).RowRecord();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Get_Height(), c.twentieths);
    EXPECT_EQ(row->IsHidden(), c.hidden);
    // The row's format is shifted by the offset just like a cell's.
    EXPECT_EQ(row->Get_XF(), 12);
  }
}

TEST(TPxlRecordLoader, CellFormatsAreShiftedByTheOffsetAndUnknownOnesAreFormatZero) {
  struct Case {
    uint16_t fileXF;
    int32_t xfs;  // XF records in the file
    int32_t offset;
    int32_t expected;
  };
  // Cases as traced: XF 5 of 6 plus 21 is 26; XF 0 plus 21 is 21; XF 6 and 0xFFFF are past the
  // last file XF (5) and become 0; with no XF records any index is 0; with offset 0 the index is
  // kept.
  const std::vector<Case> cases = {
      {5, 6, 21, 26}, {0, 6, 21, 21}, {6, 6, 21, 0}, {0xFFFF, 6, 21, 0}, {0, 0, 1, 0}, {2, 3, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileXF);
    const Loaded l = Load(Book(2, [&](PxlBuilder& b) {
      // Number, Label and Formula each pass the same file XF, so the rule is checked for all three
      // record kinds.
      b.Number(0, 0, 1, c.fileXF).Label(0, 1, u"x", c.fileXF).Formula(0, 2, 1, {}, c.fileXF);
    }, c.xfs), c.offset);
    for (int col = 0; col < 3; ++col) {
      // Starts at -1 so a CellAt that never writes the index cannot pass for format 0.
      int32_t xf = -1;
      CellAt(l.Sheet(), 0, col, &xf);
      EXPECT_EQ(xf, c.expected) << col;
    }
  }
}

TEST(TPxlRecordLoader, TheGlobalsGetFontsFormatsXFsSheetsAndTheWindow) {
  PxlBuilder b(2);
  b.Bof().CodePage(1252).Country().Window1(1).Font(u"Tahoma", 200, 0x80, 700).Font(u"Arial", 160, 2);
  // The Name record is only read past here; nothing below checks it, but the records after it must
  // still line up.
  b.Format(u"0.000").Format(u"#,##0.0").XF(1, 233).XF(0, 3).Name(u"Total", {0x1E, 1, 0});
  b.BoundSheet(u"First").BoundSheet(u"Second").Eof();
  b.Bof(0x10).Window2(3, 4, 0x08, 0x01).Number(0, 0, 1).Eof();
  b.Bof(0x10).Window2().Eof();
  const Loaded l = Load(b.Bytes);
  const TWorkbookGlobals& g = l.Globals();

  // The two FORMAT records take ids 233 and 234, leaving 235 as the next free id.
  EXPECT_EQ(l.NextFormatId, 235);
  EXPECT_EQ(g.Formats().FormatFromPxl(233), u"0.000");
  EXPECT_EQ(g.Formats().FormatFromPxl(234), u"#,##0.0");
  ASSERT_EQ(g.CellXF().Get_Count(), 2);
  EXPECT_EQ(g.CellXF().Get_Item(0).Get_FormatIndex(), 233);  // resolved only at the merge
  EXPECT_EQ(g.CellXF().Get_Item(0).Get_FontIndex(), 1);

  ASSERT_GE(g.Fonts().Count(), 2);  // the Normal style may add its own after them
  EXPECT_EQ(g.Fonts().Get(0).Name, u"Tahoma");
  // Colour byte 0x80 maps through GetColor to 64, and 2 maps to 10, as the colour test lists.
  EXPECT_EQ(g.Fonts().Get(0).ColorIndex, 64);  // colour byte 0x80: automatic
  // Weight 700 sets bit 0 of the style; the second font's default weight 400 leaves it clear.
  EXPECT_EQ(g.Fonts().Get(0).Style & 1, 1);    // bold
  EXPECT_EQ(g.Fonts().Get(1).Name, u"Arial");
  EXPECT_EQ(g.Fonts().Get(1).ColorIndex, 10);

  ASSERT_EQ(g.Get_SheetCount(), 2);
  EXPECT_EQ(g.BoundSheets().GetSheetName(1), u"Second");
  // Taken from the Window1 record's second word, written as 1.
  EXPECT_EQ(g.Get_ActiveSheet(), 1);
  ASSERT_NE(g.Get_CodePage(), nullptr);

  const TWindow2Record* w = l.Sheet(0).Window().Get_Window2();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Get_FirstRow(), 3);
  EXPECT_EQ(w->Get_FirstCol(), 4);
  // Set from the bytes 0x08 and 0x01 given to this sheet's Window2; the second sheet's Window2
  // with default zeros is not frozen.
  EXPECT_TRUE(w->Get_IsFrozen());
  EXPECT_TRUE(w->Get_IsFrozenButNoSplit());
  EXPECT_FALSE(w->Get_HideZeroValues());  // a Pocket Excel sheet always shows zeros
  EXPECT_FALSE(l.Sheet(1).Window().Get_Window2()->Get_IsFrozen());
}

TEST(TPxlRecordLoader, SheetSettingsRecordsAreConsumedInBothVersions) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const Loaded l = Load(Book(version, [](PxlBuilder& b) {
      b.DefaultRowHeight(0, 17).DefColWidth(10).ColInfo().Selection().Pane().Window2(0, 0).Label(0, 0, u"after");
    }));
    EXPECT_EQ(CellAt(l.Sheet(), 0, 0), "'after'");
    // In version 1 the default row height ends at 255 whatever the record says; version 2 keeps
    // the record's 17.
    EXPECT_EQ(l.Sheet().Get_DefRowHeight(), version == 1 ? 255 : 17);
    // The column width 10 is stored times 256, giving 2560.
    EXPECT_EQ(l.Sheet().Columns().Get_DefColWidth(), 10 * 256);
  }
}

TEST(TPxlRecordLoader, ColoursBecomePaletteIndexes) {
  struct Case {
    uint8_t in, out;
  };
  // Traced from the cases: 0x80 and 0xFF are automatic (64); 0 to 0x77 gain 8 (0x77 becomes 0x7F);
  // 0x78 to 0x7F lose 0x78 (0x7F becomes 7).
  for (const Case& c : std::vector<Case>{{0x80, 64}, {0xFF, 64}, {0, 8}, {2, 10}, {0x77, 0x7F}, {0x78, 0}, {0x7F, 7}})
    EXPECT_EQ(TPxlRecordLoader::GetColor(c.in), c.out) << int(c.in);
}

TEST(TPxlRecordLoader, XFRecordsBecomeCellFormatsWithFillBordersAndAlignment) {
  PxlBuilder b(2);
  // No fill; solid fill of colour 2 with all four borders in colours 0..3;
  // right alignment (3), vertical value 2 (centre once converted).
  b.Bof().XF(0, 0).XF(0, 7, 0x23, 0x0F, 2, 0, 1, 2, 3).BoundSheet(u"S").Eof();
  PxlBuilder v1(1);
  // Version 1 XF with border flags 0x02 (left only) and no fill; version 1 has no border colour
  // bytes.
  v1.Bof().XF(0, 5, 0x20, 0x02, 0xFF).BoundSheet(u"S").Eof();
  const Loaded l = Load(b.Bytes);
  const TXFRecordList& xfs = l.Globals().CellXF();
  ASSERT_EQ(xfs.Get_Count(), 2);

  const TXFRecord& plain = xfs.Get_Item(0);
  EXPECT_EQ(plain.Get_Fill()->Pattern, TDzdFillPattern::kNone);
  EXPECT_EQ(plain.Get_Borders()->Top.Style, 0);
  EXPECT_TRUE(plain.Get_Locked());
  EXPECT_FALSE(plain.Get_IsStyle());

  const TXFRecord& styled = xfs.Get_Item(1);
  EXPECT_EQ(styled.Get_FormatIndex(), 7);
  EXPECT_EQ(styled.Get_Fill()->Pattern, TDzdFillPattern::kSolid);
  // Fill byte 2 goes through GetColor to palette index 10, and the background is 65.
  EXPECT_EQ(styled.Get_Fill()->FgColor, TExcelColor::FromBiff8ColorIndex(10));
  EXPECT_EQ(styled.Get_Fill()->BgColor, TExcelColor::FromBiff8ColorIndex(65));
  const TDzdBorders& borders = *styled.Get_Borders();
  for (const TDzdOneBorder* side : {&borders.Top, &borders.Left, &borders.Bottom, &borders.Right})
    EXPECT_EQ(side->Style, 1);  // thin
  // Border colour bytes 0 to 3 go through GetColor, becoming 8 to 11.
  EXPECT_EQ(borders.Top.Color, TExcelColor::FromBiff8ColorIndex(8));
  EXPECT_EQ(borders.Left.Color, TExcelColor::FromBiff8ColorIndex(9));
  EXPECT_EQ(borders.Bottom.Color, TExcelColor::FromBiff8ColorIndex(10));
  EXPECT_EQ(borders.Right.Color, TExcelColor::FromBiff8ColorIndex(11));
  EXPECT_EQ(styled.Get_HAlignment(), THFlxAlignment::right);
  EXPECT_EQ(styled.Get_VAlignment(), TVFlxAlignment::center);

  const Loaded l1 = Load(v1.Bytes);
  const TXFRecord& old = l1.Globals().CellXF().Get_Item(0);
  // Version 1 keeps the format id at byte 4 rather than byte 2, and it still reads back as 5.
  EXPECT_EQ(old.Get_FormatIndex(), 5);  // at offset 4 in version 1
  EXPECT_EQ(old.Get_Borders()->Left.Style, 1);
  EXPECT_EQ(old.Get_Borders()->Top.Style, 0);
  // With no colour bytes in version 1, the left border's colour stays automatic.
  EXPECT_TRUE(old.Get_Borders()->Left.Color.IsAutomatic());
}

TEST(TPxlRecordLoader, AStreamThatEndsWithoutEofStillClosesItsSections) {
  // The stream ends after the last Label with no EOF, yet the sheet is still added with both
  // cells.
  const Loaded sheet = Load(Book(2, [](PxlBuilder& b) { b.Number(0, 0, 1).Label(1, 0, u"last"); }, 3, false));
  ASSERT_EQ(sheet.Book->Sheets().Get_Count(), 1);
  EXPECT_EQ(CellAt(sheet.Sheet(), 1, 0), "'last'");

  PxlBuilder globalsOnly(2);
  globalsOnly.Bof().Font(u"A").BoundSheet(u"S");
  const Loaded g = Load(globalsOnly.Bytes);
  // A globals section with no EOF still counts its BoundSheet, but no sheet section followed, so
  // no sheet is loaded.
  EXPECT_EQ(g.Globals().Get_SheetCount(), 1);
  EXPECT_EQ(g.Book->Sheets().Get_Count(), 0);
}

TEST(TPxlRecordLoader, BrokenStreamsEndInTheirError) {
  struct Case {
    const char* what;
    TBytes bytes;
    int error;  // XlsErr, or -1 for the stream reader's error
  };
  auto sheet = [](const std::function<void(PxlBuilder&)>& body) { return Book(2, body); };
  TBytes cutLabel = sheet([](PxlBuilder& b) { b.Label(0, 0, u"abcdef"); });
  // Six characters in version 2 are 12 bytes; cutting 6 removes the 1-byte EOF and 5 text bytes,
  // so the read stops partway through a character.
  cutLabel.resize(cutLabel.size() - 6);  // the EOF and two and a half characters
  TBytes cutFixed = sheet([](PxlBuilder& b) { b.Number(0, 0, 1); });
  // A Number's fixed part is 13 bytes (row, column and XF take 5, the double 8); cutting 4 drops
  // the EOF and 3 of them.
  cutFixed.resize(cutFixed.size() - 4);  // the EOF and 3 bytes of the number
  TBytes onlyAnId = sheet([](PxlBuilder& b) { b.Number(0, 0, 1); });
  // Cutting 14 drops the EOF and all 13 fixed bytes, leaving only the 0x03 id at the end; that
  // gives 0x04, not the stream reader's error.
  onlyAnId.resize(onlyAnId.size() - 14);  // the EOF and the whole fixed part
  TBytes cutTokens = sheet([](PxlBuilder& b) { b.Formula(0, 0, 1, TBytes(40, 1)); });
  // Of the 40 token bytes, 9 are cut along with the EOF, so the token read comes up short.
  cutTokens.resize(cutTokens.size() - 10);
  PxlBuilder strayBetweenSections(2);
  // After the first sheet's EOF a Number record appears before the next BOF, so it belongs to no
  // section.
  strayBetweenSections.Bof().BoundSheet(u"A").BoundSheet(u"B").Eof().Bof(0x10).Eof().Number(0, 0, 1).Bof(0x10).Eof();

  const std::vector<Case> cases = {
      {"unknown id", sheet([](PxlBuilder& b) { b.B(0x02).Zeros(10); }), 0x3D},
      {"BOF inside a sheet", sheet([](PxlBuilder& b) { b.Bof(0x10); }), 0x3C},
      {"BOF inside the globals", PxlBuilder(2).Bof().Bof().Eof().Bytes, 0x3C},
      {"password protected", PxlBuilder(2).Bof().FilePass().Eof().Bytes, 0x05},
      {"a sheet of another kind", PxlBuilder(2).Bof().BoundSheet(u"A").Eof().Bof(0x100).Number(0, 0, 1).Eof().Bytes,
       0x04},
      {"a section without BOF", strayBetweenSections.Bytes, 0x04},
      {"a duplicate sheet name", PxlBuilder(2).Bof().BoundSheet(u"A").BoundSheet(u"a").Eof().Bytes, 0x23},
      {"STRING without formula", sheet([](PxlBuilder& b) { b.String(u"x"); }), 0x04},
      {"cut text", cutLabel, -1},
      {"cut fixed part", cutFixed, -1},
      {"an id that ends the stream", onlyAnId, 0x04},
      {"cut tokens", cutTokens, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error < 0) {
      EXPECT_THROW(Load(c.bytes), EReadError);
    } else {
      EXPECT_EQ(XlsCode([&] { Load(c.bytes); }), c.error);
    }
  }
  // The unknown id also has to name itself in the error text, written in hex as 0x2.
  try {
    Load(sheet([](PxlBuilder& b) { b.B(0x02); }));
    FAIL();
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_NE(ToUtf8(e.Message).find("Unknown Token: \"0x2\""), std::string::npos) << ToUtf8(e.Message);
  }
}

TEST(TPxlRecordLoader, AFirstBofWithAnotherVersionWordIsNotUnderstood) {
  // Only a load that skips the header check meets it.
  PxlBuilder b(2);
  // A first BOF with version word 0x0500; the header check would refuse it, so the load skips the
  // check to reach the loader's own refusal, 0x3C.
  b.BofWord(0x0500, 5).Eof();
  EXPECT_EQ(XlsCode([&] { Load(b.Bytes, 0, false); }), 0x3C);
}

TEST(TPxlRecordLoader, OperationsTheFormatHasNoRecordsForFail) {
  const TBytes bytes = Book(2, [](PxlBuilder& b) { b.Number(0, 0, 1); });
  auto stream = TMemoryStream_Create(bytes);
  TWorkbook book;
  TPxlRecordLoader loader(*stream, book.Globals(), 0, nullptr);
  ASSERT_TRUE(loader.CheckHeader());
  TLoadedRecordList records;
  int32_t level = 0;
  // The record kinds these calls serve have no Pocket Excel form, so each call fails with the code
  // shown here rather than reading the stream.
  EXPECT_EQ(XlsCode([&] { loader.LoadUnsupportedRecord(records, level); }), 0x04);
  EXPECT_EQ(XlsCode([&] { loader.SkipRecord(); }), 0x04);
  EXPECT_EQ(XlsCode([&] { loader.LoadChartRecord(nullptr); }), 0x3C);
  EXPECT_EQ(XlsCode([&] { loader.LoadxBaseRecord(); }), 0x00);
  EXPECT_EQ(XlsCode([&] { loader.LoadDrawingRecord(); }), 0x00);
  // A sheet has no stream position to move to, inside the sheet list or past it.
  book.LoadFromStream(loader, nullptr);
  // Every index fails, including -1 and ones past the two-sheet list, even after a full load.
  for (int32_t index : {0, 1, 5, -1})
    EXPECT_EQ(XlsCode([&] { loader.MoveToSheet(index, &book.Globals()); }), 0x04) << index;
}

TEST(TPxlRecordLoader, LayoutConversionsReadOnlyInsideTheirFixedPart) {
  // Two bytes is shorter than every layout listed, so each conversion fails with 0x0E instead of
  // reading past the buffer.
  const TBytes shortPart(2, 0);
  for (const auto& convert : std::vector<std::function<void()>>{
           [&] { TPxlRecordLoader::GetBofData(shortPart); },
           [&] { TPxlRecordLoader::GetXFData(shortPart, 2); },
           [&] { TPxlRecordLoader::GetRowData(shortPart, 2, 0); },
           [&] { TPxlRecordLoader::GetWindow1Data(shortPart); },
           [&] { TPxlRecordLoader::GetWindow2Data(shortPart); },
           [&] { TPxlRecordLoader::GetFontData(shortPart, u"x"); },
           [&] { TPxlRecordLoader::GetFormulaData(shortPart, 0, {}); },
       })
    EXPECT_EQ(XlsCode(convert), 0x0E);

  const TBytes bof = TPxlRecordLoader::GetBofData(TBytes{0x0F, 0x01, 0x10, 0x00});
  EXPECT_EQ(bof, (TBytes{0x00, 0x06, 0x10, 0x00, 0xD3, 0x18, 0xCD, 0x07, 0, 0, 0, 0, 0x06, 0x03, 0, 0}));
  const TBytes window1 = TPxlRecordLoader::GetWindow1Data(TBytes{9, 9, 2, 0});
  EXPECT_EQ(BitOps::GetWord(window1, 8), 0x38);
  // The Window1 input's third and fourth bytes (2, 0) come out as the word at offset 10.
  EXPECT_EQ(BitOps::GetWord(window1, 10), 2);
  EXPECT_EQ(BitOps::GetWord(window1, 16), 600);
  // The NAME fixed part is 5 bytes in version 1 (length byte and two words) and 7 in version 2,
  // where the builder adds a leading word.
  EXPECT_EQ(TPxlRecordLoader::GetLength(0x18, 1), 5);
  EXPECT_EQ(TPxlRecordLoader::GetLength(0x18, 2), 7);
  EXPECT_EQ(TPxlRecordLoader::GetId(0x1E), 0x41E);
}

// ---- the merge into the receiving workbook

TEST(TPxlRecordLoader, LoadIntoMergesFormatsFontsSheetsAndCells) {
  PxlBuilder b(2);
  b.Bof().Window1(1);
  for (const char16_t* font : {u"F0", u"F1", u"F2", u"F3", u"F4", u"F5"}) b.Font(font);
  b.Format(u"0.000");
  // Four file XFs, using font 1 with format 233, font 5 with format 3, and font 4 with format 20.
  b.XF(0, 0).XF(1, 233).XF(5, 3).XF(4, 20);
  b.BoundSheet(u"One").BoundSheet(u"Two").Eof();
  b.Bof(0x10).Label(0, 0, u"one").Eof();
  b.Bof(0x10).Number(0, 0, 1.5, 1).Number(0, 1, 2, 2).Number(1, 0, 3, 3).Label(1, 1, u"two", 9).Eof();

  TWorkbook target;
  auto stream = TMemoryStream_Create(b.Bytes);
  ASSERT_TRUE(TPxlRecordLoader::LoadInto(*stream, target, nullptr, nullptr));
  const TWorkbookGlobals& g = target.Globals();

  // The empty workbook's standard format comes first: file format k is k + 1.
  ASSERT_EQ(g.CellXF().Get_Count(), 5);
  EXPECT_EQ(g.GetFormatString(0), u"");
  EXPECT_EQ(g.GetFormatString(1), u"");
  // Format 233 was the file's own FORMAT record; formats 3 and 20 resolve to the strings below.
  EXPECT_EQ(g.GetFormatString(2), u"0.000");
  EXPECT_EQ(g.GetFormatString(3), u"#,##0.00");
  EXPECT_EQ(g.GetFormatString(4), u"d-mmm");
  // Font 0 is the file's; position k of the file is font index k (4 skipped).
  EXPECT_EQ(g.Fonts().Get(0).Name, u"F0");
  EXPECT_EQ(g.CellXF().Get_Item(2).Get_FontIndex(), 1);
  // File font 5 is looked up through GetFont; because index 4 is skipped, the raw index cannot be
  // used as a list position.
  EXPECT_EQ(g.GetFont(g.CellXF().Get_Item(3).Get_FontIndex()).Name, u"F5");
  EXPECT_EQ(g.GetFont(g.CellXF().Get_Item(4).Get_FontIndex()).Name, u"F4");

  ASSERT_EQ(target.Sheets().Get_Count(), 2);
  ASSERT_EQ(g.Get_SheetCount(), 2);
  EXPECT_EQ(g.BoundSheets().GetSheetName(0), u"One");
  EXPECT_EQ(target.ResolveActiveSheet(), 1);
  EXPECT_EQ(CellAt(target.Sheets().Get_Item(0), 0, 0), "'one'");
  const TSheet& two = target.Sheets().Get_Item(1);
  int32_t xf = -1;
  EXPECT_EQ(CellAt(two, 0, 0, &xf), "1.5");
  // File XF 1 shifted by one; file XF 3 becomes 4 below.
  EXPECT_EQ(xf, 2);
  EXPECT_EQ(CellAt(two, 1, 0, &xf), "3");
  EXPECT_EQ(xf, 4);
  EXPECT_EQ(CellAt(two, 1, 1, &xf), "'two'");
  // The file has four XFs, so 9 is out of range and falls back to format 0, with no shift.
  EXPECT_EQ(xf, 0);  // file format 9 does not exist
  EXPECT_EQ(two.Get_SheetType(), TSheet::kWorksheet);
}

TEST(TPxlRecordLoader, LoadIntoLeavesAForeignStreamAndTheTargetAlone) {
  TWorkbook target;
  target.NewFile(2);
  const TBytes text = {'d', 'a', 't', 'e', ',', '1', '\n'};
  auto stream = TMemoryStream_Create(text);
  stream->SetPosition(1);
  // Text bytes are refused, the stream is left at position 1, and the target keeps the two sheets
  // NewFile gave it.
  EXPECT_FALSE(TPxlRecordLoader::LoadInto(*stream, target, nullptr, nullptr));
  EXPECT_EQ(stream->Position(), 1);
  EXPECT_EQ(target.Sheets().Get_Count(), 2);

  // A file with globals only opens as the empty workbook's one sheet.
  PxlBuilder b(1);
  b.Bof().Eof();
  auto pxl = TMemoryStream_Create(b.Bytes);
  // A globals-only version 1 file replaces the target's contents: the two sheets go and one empty
  // sheet stays active.
  ASSERT_TRUE(TPxlRecordLoader::LoadInto(*pxl, target, nullptr, nullptr));
  EXPECT_EQ(target.Sheets().Get_Count(), 1);
  EXPECT_EQ(target.ResolveActiveSheet(), 0);
  EXPECT_EQ(target.Sheets().Get_Item(0).Cells().Get_Count(), 0);
}

}  // namespace
}  // namespace kestrow
