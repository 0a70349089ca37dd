/*
 * Exercises TWorkbookGlobals, the holder of workbook-wide records, through its public accessors.
 * The tests cover the minimum records EnsureRequiredRecords adds, the active sheet taken from the
 * first WINDOW1, sheet count and visibility from BOUNDSHEET entries, and the 1904 date flag. They
 * also cover format and font lookups with their fallbacks, the sharing of borders and fills by
 * MakeXFUnique, and the XFEXT checksum gate during a stream load. Most tests build the globals in
 * memory; the last one drives LoadFromStream through a ScriptedLoader over a stream made with
 * BiffStreamBuilder.
 */
#include "workbook/io/book/WorkbookGlobals.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/book/ScriptedLoader.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using test::BiffStreamBuilder;
using test::ScriptedLoader;

// Wraps a WINDOW1 record whose body test::Window1Body builds with the given active sheet, so a
// test can add several windows that name different sheets.
TRecordPtr<TWindow1Record> Window1(uint16_t active) {
  return TRecordPtr<TWindow1Record>(new TWindow1Record(TWindow1Record::Id, test::Window1Body(active)));
}

TEST(TWorkbookGlobals, EnsureRequiredRecordsGivesAnEmptyWorkbookWhatItNeeds) {
  // Both modes must add the same required records; only whether a BOF exists afterwards depends on
  // the flag.
  for (bool createBOF : {false, true}) {
    SCOPED_TRACE(createBOF);
    TWorkbookGlobals globals;
    // Until a WINDOW1 exists, asking for the active sheet throws instead of answering 0.
    EXPECT_THROW(globals.Get_ActiveSheet(), EArgumentOutOfRangeException);
    globals.EnsureRequiredRecords(createBOF);
    EXPECT_EQ(globals.Get_BOF() != nullptr, createBOF);
    if (createBOF) {
      // A created BOF has type 5, the type every globals section in these tests starts with.
      EXPECT_EQ(globals.Get_BOF()->Get_BOFType(), 5);
    }
    EXPECT_TRUE(globals.HasEOF());
    EXPECT_EQ(globals.Get_ActiveSheet(), 0);
    EXPECT_EQ(globals.CellXF().Get_Count(), 1);
    // GetStyle returns a non-negative index once the Normal style exists.
    EXPECT_GE(globals.Styles().GetStyle(u"Normal"), 0);
    EXPECT_GE(globals.Fonts().Count(), 1);
    // A second call adds nothing.
    globals.EnsureRequiredRecords(createBOF);
    EXPECT_EQ(globals.CellXF().Get_Count(), 1);
    EXPECT_EQ(globals.Window1().Count(), 1);
  }
}

TEST(TWorkbookGlobals, TheFirstWindowNamesTheActiveSheet) {
  TWorkbookGlobals globals;
  // Two windows that name different sheets; only the first one decides Get_ActiveSheet.
  globals.AddWindow1(Window1(3));
  globals.AddWindow1(Window1(1));
  // The active sheet stays 3 afterwards, so EnsureRequiredRecords keeps the existing windows in
  // place and does not put a default window in front of them.
  globals.EnsureRequiredRecords(false);
  EXPECT_EQ(globals.Get_ActiveSheet(), 3);
  globals.Set_ActiveSheet(2);
  EXPECT_EQ(globals.Get_ActiveSheet(), 2);
  // Set_ActiveSheet writes only the first window; the second still names sheet 1.
  EXPECT_EQ(globals.Window1().Item(1).Get_ActiveSheet(), 1);
  globals.SetFirstSheetVisible(4);
  // SetFirstSheetVisible also targets window 0.
  EXPECT_EQ(globals.Window1().Item(0).Get_FirstSheetVisible(), 4);
}

TEST(TWorkbookGlobals, SheetCountAndVisibilityComeFromTheSheetEntries) {
  struct Case {
    uint8_t options;
    TXlsSheetVisible visible;
  };
  // The cases expect the low two bits of options to pick the state: 0 visible, 1 hidden, 2 very
  // hidden, 3 back to visible. For 0xF1 the low bits are 01, so it reads as Hidden.
  const std::vector<Case> cases = {{0, TXlsSheetVisible::Visible},
                                   {1, TXlsSheetVisible::Hidden},
                                   {2, TXlsSheetVisible::VeryHidden},
                                   {3, TXlsSheetVisible::Visible},
                                   {0xF1, TXlsSheetVisible::Hidden}};
  TWorkbookGlobals globals;
  EXPECT_EQ(globals.Get_SheetCount(), 0);
  // Every entry carries the relationship id rId9, which SheetRelationshipId(2) reads back from the
  // third entry.
  for (size_t i = 0; i < cases.size(); ++i)
    globals.AddBoundSheetFromFile(static_cast<uint32_t>(i + 1),
                                  TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(
                                      cases[i].options, u"S" + FromUtf8(std::to_string(i)), u"rId9")));
  EXPECT_EQ(globals.Get_SheetCount(), static_cast<int32_t>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(globals.GetSheetVisible(static_cast<int32_t>(i)), cases[i].visible) << i;
  EXPECT_EQ(globals.SheetRelationshipId(2), u"rId9");
  // An index equal to the entry count is one past the last sheet and throws.
  EXPECT_THROW(globals.GetSheetVisible(static_cast<int32_t>(cases.size())), EArgumentOutOfRangeException);
}

TEST(TWorkbookGlobals, TheDateSystemFollowsTheDateModeRecord) {
  struct Case {
    TBytes body;
    bool dates1904;
  };
  // Only the body {1, 0} selects 1904 dates. A value of 2 is not taken as true, and a one-byte
  // body stays on 1900 dates even though its only byte is 1.
  for (const Case& c : std::vector<Case>{{{1, 0}, true}, {{0, 0}, false}, {{2, 0}, false}, {{1}, false}}) {
    TWorkbookGlobals globals;
    TBytes body = c.body;
    // LoadOptionRecord reports success for all four bodies, the one-byte body included.
    ASSERT_TRUE(LoadOptionRecord(kDateModeRecordId, body, globals, nullptr, false));
    EXPECT_EQ(globals.Get_Dates1904(), c.dates1904);
  }
}

// Cell format 0 is the standard one; 1 and 2 are made with number formats.
void AddFormats(TWorkbookGlobals& globals) {
  // Creates XF 0 first, so the two formats added below land at indexes 1 and 2.
  globals.EnsureRequiredRecords(false);
  TXFGlobals lists = globals.XFGlobals();
  // Each format starts from the standard 2007 format and changes only its number-format text.
  for (const char16_t* text : {u"0.000", u"0.00%"}) {
    TDzdFormat format = TDzdFormat::CreateStandard2007();
    format.Format = text;
    globals.CellXF().Add(TRecordPtr<TXFRecord>(new TXFRecord(format, lists, false, false)));
  }
}

TEST(TWorkbookGlobals, CellFormatsOutsideTheListAreFormatZero) {
  TWorkbookGlobals globals;
  AddFormats(globals);
  const int32_t custom = globals.CellXF().Get_Item(1).Get_FormatIndex();
  // "0.000" matches no built-in format, so it receives an id from the custom range.
  EXPECT_GE(custom, TFormatRecordList::kFirstCustomId);
  EXPECT_EQ(globals.CellXF().Get_Item(2).Get_FormatIndex(), 10);  // the built-in percent format
  // The text goes through the number-format table by id.
  globals.Formats().SetFormat(custom, u"#,##0.0");
  struct Case {
    int32_t xf;
    const char16_t* format;
  };
  // Index 3 is one past the three XFs, and -1 and 65535 are out of range as well; all three answer
  // with the empty text of XF 0.
  for (const Case& c : std::vector<Case>{{0, u""}, {1, u"#,##0.0"}, {2, u"0.00%"}, {3, u""}, {-1, u""}, {65535, u""}}) {
    SCOPED_TRACE(c.xf);
    EXPECT_EQ(globals.GetFormatString(c.xf), c.format);
    EXPECT_EQ(globals.GetCellFormat(c.xf).Format, c.format);
  }
  // An out-of-range index returns a format equal to that of XF 0, not a default-built one.
  EXPECT_EQ(globals.GetCellFormat(99), globals.GetCellFormat(0));
  // The style lookup also falls back for an unknown index, and its answer is still marked as a
  // style.
  EXPECT_TRUE(globals.GetStyleFormat(99).IsStyle);
}

TEST(TWorkbookGlobals, AnswersFontsByRecordStreamIndex) {
  TWorkbookGlobals globals;
  // With no fonts, GetFont yields an empty result instead of throwing.
  EXPECT_FALSE(globals.GetFont(0).HasValue());
  for (int32_t size : {100, 200, 300, 400, 500}) {
    TDzdFont f = TDzdFont::Create();
    f.Size20 = size;
    globals.Fonts().Add(f);
  }
  struct Case {
    int32_t index, size;
  };
  // Record-stream indexes skip 4: indexes 0 to 3 give the first four fonts, 4 also gives the
  // fourth (size 400) and 5 the fifth. An index past the end (6) or a negative one (-1) falls back
  // to font 0.
  for (const Case& c : std::vector<Case>{{0, 100}, {3, 400}, {4, 400}, {5, 500}, {6, 100}, {-1, 100}})
    EXPECT_EQ(globals.GetFont(c.index).Size20, c.size) << c.index;
}

TEST(TWorkbookGlobals, MakeXFUniqueSharesEqualBordersAndFills) {
  TWorkbookGlobals globals;
  globals.EnsureRequiredRecords(false);
  // Two separate border lists hold equal borders, so the new XFs point at distinct but equal
  // entries that the globals do not own.
  TBorderList foreignA, foreignB;
  TPatternList foreignFills;
  TDzdBorders thin;
  thin.Left.Style = 1;
  TDzdFillPattern solid;
  solid.Pattern = TDzdFillPattern::kSolid;
  for (TBorderList* list : {&foreignA, &foreignB}) {
    // Each new XF is a clone of XF 0 with its borders and fill replaced by entries from the
    // foreign lists.
    TRecordPtr<TXFRecord> format(static_cast<TXFRecord*>(globals.CellXF().Get_Item(0).MemberwiseClone()));
    format->Set_Borders(list->Add(thin));
    format->Set_Fill(foreignFills.Add(solid));
    globals.CellXF().Add(std::move(format));
  }
  // Precondition for the check below: before MakeXFUnique the two XFs refer to different border
  // entries.
  ASSERT_NE(globals.CellXF().Get_Item(1).Get_Borders(), globals.CellXF().Get_Item(2).Get_Borders());
  // Moves the borders and fills into the globals' own lists and merges equal entries, so both XFs
  // end up sharing one border entry.
  globals.MakeXFUnique();
  const TXFRecord& a = globals.CellXF().Get_Item(1);
  const TXFRecord& b = globals.CellXF().Get_Item(2);
  EXPECT_EQ(a.Get_Borders(), b.Get_Borders());
  EXPECT_TRUE(globals.Borders().Owns(a.Get_Borders()));
  EXPECT_TRUE(globals.Patterns().Owns(a.Get_Fill()));
  // The lookup of equal formats still finds them.
  int32_t found = -1;
  // FindFormat must still locate the format after its references were rewritten; either index
  // counts, because the two formats are equal.
  EXPECT_TRUE(globals.CellXF().FindFormat(b, found));
  EXPECT_TRUE(found == 1 || found == 2);
}

// XF 0 a style format, XF 1 and 2 cell formats; an XFEXT for file XF 2.
TBytes WithWordAt(size_t size, size_t offset, uint16_t value) {
  // Writes value little-endian at offset into a zeroed body; for example, 0xFFF4 at offset 4 puts
  // F4 and then FF there.
  TBytes b(size, 0);
  b[offset] = static_cast<uint8_t>(value);
  b[offset + 1] = static_cast<uint8_t>(value >> 8);
  return b;
}
// The word at offset 4 is the only field set, and it marks the style format; cell formats leave it
// zero.
TBytes XFBody(bool style) { return WithWordAt(20, 4, style ? 0xFFF4 : 0x0000); }
// Puts the file XF index the extension targets at the offset TBiff8XFMap defines for it.
TBytes XFExtBody(uint16_t fileXF) { return WithWordAt(20, TBiff8XFMap::kXFExtTargetOffset, fileXF); }
TBytes XFCRCBody(uint16_t count) { return WithWordAt(20, 14, count); }  // checksum 0 at 16

TEST(TWorkbookGlobals, ColourExtensionsApplyOnlyWhenTheXFChecksumMatches) {
  struct Case {
    const char* name;
    int32_t statedCount;  // -1: no XFCRC record
    int32_t loadOption;
    bool applied;
  };
  // The stream holds three XF records, so only a stated count of 3 matches, and 2 does not. With
  // load option 1 the extension stays unapplied even when the checksum matches.
  const std::vector<Case> cases = {{"matching XFCRC", 3, 0, true},
                                   {"XFCRC for other XF records", 2, 0, false},
                                   {"no XFCRC", -1, 0, false},
                                   {"load option 1", 3, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BiffStreamBuilder b;
    b.Bof(5).Record(TXFRecord::kId, XFBody(true)).Record(TXFRecord::kId, XFBody(false));
    // The XFEXT targets file XF 2, the second cell format in the stream.
    b.Record(TXFRecord::kId, XFBody(false)).Record(0x087D, XFExtBody(2));
    if (c.statedCount >= 0) b.Record(0x087C, XFCRCBody(static_cast<uint16_t>(c.statedCount)));
    b.Eof();
    TWorkbook book;
    book.Globals().Set_LoadOption(c.loadOption);
    ScriptedLoader loader(book, b.Bytes);
    loader.ReadHeader();
    TRecordPtr<TBOFRecord> bof = loader.LoadBOFRecord();
    book.Globals().LoadFromStream(loader, std::move(bof));
    // Only the two cell XF records land in CellXF and the style XF does not, so file XF 2 becomes
    // CellXF index 1.
    EXPECT_EQ(book.Globals().CellXF().Get_Count(), 2);
    EXPECT_EQ(book.Globals().CellXF().Get_Item(1).Extensions().size(), c.applied ? 1u : 0u);
    EXPECT_EQ(book.Globals().Get_BOF()->Get_BOFType(), 5);
    // The loader's log ends with the closing entry of the globals section.
    EXPECT_EQ(loader.Log.back(), "globals done");
  }
}

}  // namespace
}  // namespace kestrow
