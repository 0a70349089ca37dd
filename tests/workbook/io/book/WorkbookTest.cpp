/*
 * Tests how TWorkbook loads a whole workbook. It covers the walk over the globals and sheet
 * sections of a BIFF record stream, the xlsx path through an IPackageLoader, and how the active
 * sheet is resolved and selected. Streams are built with BiffStreamBuilder, whose BoundSheet
 * returns a slot that PatchHere or Patch later fills with a section's offset. ScriptedLoader
 * records each event (bof, globals, push, pop, move) in Log, where the checks count them. The
 * package tests use FakePackage, which logs each part it is asked to read and can fail after a
 * chosen sheet.
 */
#include "workbook/io/book/Workbook.h"

#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/book/ScriptedLoader.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/biff/RecordStream.h"
#include "workbook/model/CellValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kestrow {
namespace {

using test::BiffStreamBuilder;
using test::ScriptedLoader;

using Build = std::function<void(BiffStreamBuilder&)>;

// Record id used for numeric cells; test::NumberBody builds their bodies.
constexpr uint16_t kNumber = 0x0203;

// rfind(prefix, 0) == 0 is a starts-with test, so the prefix "push" also counts an entry such as
// "push 0".
int CountOf(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// BOF type of each sheet in list order, the value each WalkCase's bofTypes is compared with.
std::vector<int> BofTypes(const TWorkbook& book) {
  std::vector<int> types;
  for (int32_t i = 0; i < book.Sheets().Get_Count(); ++i) types.push_back(book.Sheets().Get_Item(i).Get_BOF()->Get_BOFType());
  return types;
}

// ---- the section walk

struct WalkCase {
  const char* name;
  Build build;
  int error;                   // -1: loads
  std::vector<int> bofTypes;   // of the sheets in the list afterwards (also after an error)
  int moves = 0;               // BOUNDSHEET-offset moves
  bool markEnd = true;
};

// Globals that name sheets A and B. s0 and s1 receive the slots of their BOUNDSHEET offsets, for
// the caller to patch once each sheet's position is known.
void TwoSheetGlobals(BiffStreamBuilder& b, size_t& s0, size_t& s1) {
  b.Bof(5);
  s0 = b.BoundSheet(u"A");
  s1 = b.BoundSheet(u"B");
  b.Eof();
}

TEST(TWorkbookLoadBinWorkbook, WalksTheSectionsOfARecordStream) {
  const std::vector<WalkCase> cases = {
      {"globals first, then the sheets in stream order, each of its kind",
       [](BiffStreamBuilder& b) {
         b.Bof(5);
         size_t s[4];
         // Sheets are named A to D, one character each, from u'A' + i.
         for (int i = 0; i < 4; ++i) s[i] = b.BoundSheet(std::u16string(1, static_cast<char16_t>(u'A' + i)));
         b.Eof();
         // Each PatchHere points a BOUNDSHEET at the current end of the stream, right where the
         // sheet's BOF is written next.
         b.PatchHere(s[0]);
         b.Bof(0x10).Record(kNumber, test::NumberBody(0, 0, 0, 1)).Eof();
         b.PatchHere(s[1]);
         b.Bof(0x20).Eof();
         b.PatchHere(s[2]);
         b.Bof(0x40).Eof();
         b.PatchHere(s[3]);
         b.Bof(0x10).Eof();
       },
       -1, {0x10, 0x20, 0x40, 0x10}},
      {"EOF records before the globals are passed over",
       [](BiffStreamBuilder& b) {
         b.Eof().Eof();
         b.Bof(5);
         const size_t s0 = b.BoundSheet(u"A");
         b.Eof();
         b.PatchHere(s0);
         b.Bof(0x10).Eof();
       },
       -1, {0x10}},
      {"an EOF between two sheets is passed over",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         b.Bof(0x10).Eof().Eof();
         b.PatchHere(s1);
         b.Bof(0x10).Eof();
       },
       -1, {0x10, 0x10}},
      {"another record before the globals is an invalid file",
       [](BiffStreamBuilder& b) { b.Record(kNumber, test::NumberBody(0, 0, 0, 1)).Bof(5).Eof(); }, 4, {}},
      {"stray bytes after a sheet: the next sheet is found at its BOUNDSHEET offset",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         // Three stray bytes follow the first sheet's EOF. They cannot be read as a record, so the
         // walker moves to the second BOUNDSHEET offset, which is logged as one move.
         b.Bof(0x10).Eof().Raw({0x01, 0x02, 0x03});
         b.PatchHere(s1);
         b.Bof(0x10).Record(kNumber, test::NumberBody(2, 0, 0, 1)).Eof();
       },
       -1, {0x10, 0x10}, 1},
      {"stray bytes and an offset behind them: invalid",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         b.Bof(0x10).Eof().Raw({0x01, 0x02, 0x03});
         // Offset 0 points back into the globals, behind the stray bytes. One move is still
         // logged, the load fails, and only the first sheet remains.
         b.Patch(s1, 0);
         b.Bof(0x10).Eof();
       },
       4, {0x10}, 1},
      {"no BOF at the BOUNDSHEET offset either: invalid",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         b.Bof(0x10).Eof();
         b.PatchHere(s1);
         // The record after the first sheet is not a BOF. The walker moves to the second offset,
         // but that offset holds this same record, so no sheet start is found.
         b.Record(0x0200, TBytes(14, 0)).Bof(0x10).Eof();
       },
       4, {0x10}, 1},
      {"stray bytes where the globals name no further sheet: invalid",
       [](BiffStreamBuilder& b) {
         b.Bof(5).Eof();
         // These globals have no BOUNDSHEET, so there is no offset to move to, and the stray bytes
         // fail the load.
         b.Bof(0x10).Eof().Raw({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
       },
       4, {0x10}},
      {"sections after the sheets the globals name are not read",
       [](BiffStreamBuilder& b) {
         b.Bof(5);
         const size_t s0 = b.BoundSheet(u"A");
         b.Eof();
         b.PatchHere(s0);
         b.Bof(0x10).Eof();
         // A second sheet beyond the one that is named is never read, so the cut header after it
         // causes no failure.
         b.Bof(0x10).Eof();
         b.Header(0x0203, 100);  // cut: reading it would fail
       },
       -1, {0x10}},
      {"globals that name no sheet: every section up to the end",
       [](BiffStreamBuilder& b) { b.Bof(5).Eof().Bof(0x10).Eof().Bof(0x20).Eof(); }, -1, {0x10, 0x20}},
      {"zero bytes after the last section end the walk",
       [](BiffStreamBuilder& b) { b.Bof(5).Eof().Bof(0x10).Eof().Raw(TBytes(16, 0)); }, -1, {0x10}},
      {"an unknown section type keeps its place in the sheet list",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         // The nested 0x0006 section closes at the first EOF. The NUMBER after it still belongs to
         // the 0x0100 section, which ends at the second EOF, and only the outer type appears in
         // the sheet list.
         b.Bof(0x0100).Record(0x0001, {1, 2}).Bof(0x0006).Eof().Record(kNumber, test::NumberBody(0, 0, 0, 1)).Eof();
         b.PatchHere(s1);
         b.Bof(0x10).Eof();
       },
       -1, {0x0100, 0x10}},
      {"a stream of EOF records holds no workbook", [](BiffStreamBuilder& b) { b.Eof().Eof(); }, 4, {}},
      {"an empty stream holds no workbook", [](BiffStreamBuilder&) {}, 4, {}},
      {"globals that end without EOF: invalid",
       [](BiffStreamBuilder& b) {
         b.Bof(5);
         // No EOF follows, so the globals section never closes.
         b.BoundSheet(u"A");
       },
       4, {}},
      {"a sheet that ends without EOF: invalid, and the sheets before it stay",
       [](BiffStreamBuilder& b) {
         size_t s0, s1;
         TwoSheetGlobals(b, s0, s1);
         b.PatchHere(s0);
         b.Bof(0x10).Eof();
         b.PatchHere(s1);
         // The second sheet has a cell but no EOF; it is dropped and the first sheet stays.
         b.Bof(0x10).Record(kNumber, test::NumberBody(0, 0, 0, 1));
       },
       4, {0x10}},
      {"a sheet whose last record is short and not EOF: invalid without the end mark",
       [](BiffStreamBuilder& b) { b.Bof(5).Eof().Bof(0x10).Record(0x0022, {0, 0}); }, 4, {}, 0, false},
      {"an unsupported section that ends on an inner EOF: invalid without the end mark",
       [](BiffStreamBuilder& b) { b.Bof(5).Eof().Bof(0x0100).Bof(0x20).Eof(); }, 4, {}, 0, false},
      {"an unsupported section whose nested sections do not close: invalid",
       [](BiffStreamBuilder& b) { b.Bof(5).Eof().Bof(0x0100).Bof(0x20).Record(0x0001, {1, 2, 3, 4}); }, 4, {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    BiffStreamBuilder b;
    c.build(b);
    TWorkbook book;
    ScriptedLoader loader(book, b.Bytes, c.markEnd);
    // XlsCode runs the load and yields the error code it threw, or -1 when the load returns
    // normally.
    EXPECT_EQ(XlsCode([&] { book.LoadFromStream(loader, nullptr); }), c.error);
    EXPECT_EQ(BofTypes(book), c.bofTypes);
    EXPECT_EQ(CountOf(loader.Log, "move"), c.moves);
    // Every sheet in the list is complete, and the loader holds no sheet.
    for (int32_t i = 0; i < book.Sheets().Get_Count(); ++i) EXPECT_TRUE(book.Sheets().Get_Item(i).HasEOF());
    EXPECT_EQ(CountOf(loader.Log, "push"), CountOf(loader.Log, "pop"));
    // Failed cases stop here, because the checks below need a complete load.
    if (c.error >= 0) continue;
    EXPECT_TRUE(book.Get_GlobalsLoaded());
    // The record walker of the stream reader sees the same sections.
    std::unique_ptr<TMemoryStream> stream = TMemoryStream_Create(b.Bytes);
    // WalkRecords reads the same bytes on its own; its list starts with the globals type 5,
    // followed by the sheet types.
    const TRecordWalk walk = WalkRecords(*stream);
    std::vector<int> walked(walk.SubstreamTypes.begin(), walk.SubstreamTypes.end());
    std::vector<int> expected = {5};
    expected.insert(expected.end(), c.bofTypes.begin(), c.bofTypes.end());
    EXPECT_EQ(walked, expected);
  }
}

TEST(TWorkbookLoadBinWorkbook, TellsTheLoaderTheSectionItReads) {
  BiffStreamBuilder b;
  size_t s0, s1;
  TwoSheetGlobals(b, s0, s1);
  b.PatchHere(s0);
  b.Bof(0x10).Eof();
  b.PatchHere(s1);
  // The second section has type 0x0100 and loads as an unsupported sheet.
  b.Bof(0x0100).Eof();
  TWorkbook book;
  ScriptedLoader loader(book, b.Bytes);
  book.LoadFromStream(loader, nullptr);
  // The unsupported section is read unread: the dispatcher never sees it.
  EXPECT_EQ(loader.Log, (std::vector<std::string>{"bof 5", "globals", "globals done", "bof 16", "push 0", "pop",
                                                  "bof 256"}));
  // The loader's sheet index is left at the second section, the last one read.
  EXPECT_EQ(loader.SheetIndex, 1);
  EXPECT_EQ(book.Sheets().Get_Item(1).Get_SheetType(), TSheet::kUnsupported);
}

TEST(TWorkbookLoadBinWorkbook, CellsReachTheSheetAndTheLoadingIndexGoesAtTheEnd) {
  BiffStreamBuilder b;
  // The SST holds two strings; the sheet's LABELSST below refers to index 1, "beta".
  b.Bof(5).Record(0x00FC, test::SstBody({"alpha", "beta"}));
  const size_t s0 = b.BoundSheet(u"A");
  b.Eof();
  b.PatchHere(s0);
  // A LABELSST at (0, 1) for string 1 and a NUMBER of 2.5 at (1, 0); GetValue below takes its
  // coordinates in the same order.
  b.Bof(0x10).Record(0x00FD, test::LabelSstBody(0, 1, 0, 1)).Record(kNumber, test::NumberBody(1, 0, 0, 2.5)).Eof();
  TWorkbook book;
  ScriptedLoader loader(book, b.Bytes);
  book.LoadFromStream(loader, nullptr);

  // The SST's lookup index is gone once loading finishes, while its two strings remain.
  EXPECT_FALSE(book.Globals().SST().HasIndexData());
  EXPECT_EQ(book.Globals().SST().Count(), 2);
  TCellList& cells = book.Sheets().Get_Item(0).Cells();
  TCellValue value;
  int32_t xf = -1;
  cells.GetValue(0, 1, -1, value, xf);
  ASSERT_TRUE(value.IsString());
  EXPECT_EQ(value.AsPlainString(), u"beta");
  cells.GetValue(1, 0, -1, value, xf);
  ASSERT_TRUE(value.IsNumber());
  EXPECT_EQ(value.AsNumber(), 2.5);
  // A file without WINDOW1 or formats still answers.
  EXPECT_EQ(book.ResolveActiveSheet(), 0);
  EXPECT_EQ(book.Globals().GetFormatString(xf), u"");
}

TEST(TWorkbookLoadBinWorkbook, TrailingDefaultRowsAreDroppedAsEachSheetIsRead) {
  struct Case {
    const char* name;
    std::vector<TBytes> sheetRecords;  // with their ids below
    std::vector<uint16_t> ids;
    int32_t rowCount;
  };
  // Get_Count is one past the last kept row. In the first case the cell is in row 1 and rows 2 and
  // 7 have the default height, which leaves 2. In the second case the hidden row 3 stays, which
  // gives 4.
  const std::vector<Case> cases = {
      {"rows of the default height after the last cell go",
       {test::NumberBody(1, 0, 0, 1), test::RowBody(1, 255), test::RowBody(2, 255), test::RowBody(7, 255)},
       {kNumber, 0x0208, 0x0208, 0x0208},
       2},
      {"a hidden row stays, and the rows before it",
       {test::NumberBody(0, 0, 0, 1), test::RowBody(3, 255, 0x0120), test::RowBody(5, 255)},
       {kNumber, 0x0208, 0x0208},
       4},
      {"the sheet's DEFAULTROWHEIGHT is the default: 300 goes, 255 stays",
       {test::DefRowHeightBody(0, 300), test::NumberBody(0, 0, 0, 1), test::RowBody(2, 255), test::RowBody(4, 300)},
       {0x0225, kNumber, 0x0208, 0x0208},
       3},
      {"a row with a comment stays",
       {test::NumberBody(0, 0, 0, 1), test::RowBody(3, 255), Body().W(3).W(1).W(0).W(1)},
       {kNumber, 0x0208, 0x001C},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BiffStreamBuilder b;
    // Globals without BOUNDSHEET entries, then one sheet holding the case's records in order.
    b.Bof(5).Eof().Bof(0x10);
    for (size_t i = 0; i < c.ids.size(); ++i) b.Record(c.ids[i], c.sheetRecords[i]);
    b.Eof();
    TWorkbook book;
    ScriptedLoader loader(book, b.Bytes);
    book.LoadFromStream(loader, nullptr);
    EXPECT_EQ(book.Sheets().Get_Item(0).Cells().Get_Count(), c.rowCount);
  }
}

TEST(TWorkbookLoadBinWorkbook, AFailedLoadKeepsOnlyCompleteSheets) {
  // The second sheet fails in its middle (a LABELSST past the strings).
  BiffStreamBuilder b;
  size_t s0, s1;
  TwoSheetGlobals(b, s0, s1);
  b.PatchHere(s0);
  b.Bof(0x10).Record(kNumber, test::NumberBody(0, 0, 0, 1)).Eof();
  b.PatchHere(s1);
  // The LABELSST refers to string 7, but these globals have no SST, so the second sheet fails
  // after its NUMBER has been read.
  b.Bof(0x10).Record(kNumber, test::NumberBody(0, 0, 0, 1)).Record(0x00FD, test::LabelSstBody(1, 0, 0, 7)).Eof();
  TWorkbook book;
  ScriptedLoader loader(book, b.Bytes);
  EXPECT_EQ(XlsCode([&] { book.LoadFromStream(loader, nullptr); }), 4);
  ASSERT_EQ(book.Sheets().Get_Count(), 1);
  EXPECT_EQ(book.Sheets().Get_Item(0).Cells().Get_Count(), 1);
  // The failing sheet's section was still popped, so the log ends with pop.
  EXPECT_EQ(loader.Log.back(), "pop");
  // The workbook can be emptied and loaded again.
  book.NewFile();
  EXPECT_EQ(book.Sheets().Get_Count(), 0);
  // NewFile also clears the BOUNDSHEET entries held in the globals.
  EXPECT_EQ(book.Globals().Get_SheetCount(), 0);
}

TEST(TWorkbookLoadBinWorkbook, ThePasswordThatOpenedAnEncryptedFileIsKept) {
  // An engine that accepts any password and returns the data unchanged, so the plain stream reads
  // the same whether or not an engine is set.
  class Engine : public TEncryptionEngine {
   public:
    bool CheckHash(const UString&) override { return true; }
    TBytes Decode(TByteView data, int64_t, int64_t, int64_t, int64_t) override {
      return TBytes(data.begin(), data.end());
    }
  };
  BiffStreamBuilder b;
  b.Bof(5).Eof();
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    TWorkbook book;
    TProtection protection(nullptr);
    ScriptedLoader loader(book, b.Bytes);
    loader.Get_Encryption()->Set_ReadPassword(u"secret");
    if (encrypted) loader.Get_Encryption()->SetEngine(std::make_unique<Engine>());
    book.LoadFromStream(loader, &protection);
    // The read password becomes the open password only when an engine is set; otherwise the open
    // password stays empty.
    EXPECT_EQ(protection.Get_OpenPassword(), encrypted ? u"secret" : u"");
  }
}

// ---- packages

class FakePackage : public IPackageLoader {
 public:
  // sheets is the number of BOUNDSHEET entries ReadWorkbook adds. failAt is the sheet-list index
  // after whose append ReadSheet throws, or -1 for never.
  explicit FakePackage(int32_t sheets, int32_t failAt = -1) : FSheets(sheets), FFailAt(failAt) {}
  std::vector<std::string> Log;
  void ReadTheme(TWorkbookGlobals&) override { Log.push_back("theme"); }
  // Adds one entry per sheet, with relationship ids rId0, rId1 and so on, and always reports
  // macros.
  void ReadWorkbook(TWorkbookGlobals& globals, bool& hasMacros) override {
    Log.push_back("workbook");
    for (int32_t i = 0; i < FSheets; ++i)
      globals.AddBoundSheetFromFile(TRecordPtr<TBoundSheetRecord>(
          new TBoundSheetRecord(0, u"S" + FromUtf8(std::to_string(i)), u"rId" + FromUtf8(std::to_string(i)))));
    hasMacros = true;
  }
  void ReadStyles(TWorkbookGlobals&) override { Log.push_back("styles"); }
  void ReadSST() override {
    Log.push_back("sst");
    FSST.LoadXml(u"x", {});
  }
  void SwitchSheets() override { Log.push_back("switch"); }
  void ReadSheet(const UString& rId, TSheetList& sheets, TWorkbookGlobals& globals) override {
    Log.push_back("sheet " + ToUtf8(rId));
    auto sheet = std::make_unique<TWorkSheet>(&globals, TSheet::NewGuid());
    sheet->InitXlsx();
    // A row record at row 4 with height 255. The workbook drops it as a trailing default row,
    // which leaves the sheet with no rows.
    sheet->Cells().AddRowRecord(4, new TRowRecord(255));
    sheets.Add(std::move(sheet));
    // A reader that fails after it appended its sheet.
    if (sheets.Get_Count() - 1 == FFailAt) XlsMessages::ThrowException(XlsErr::ErrorReadingRecord);
  }
  void ReadMacros() override { Log.push_back("macros"); }
  TEncryptionData* Get_Encryption() const override { return nullptr; }
  // FSST is mutable so that this const getter can hand out a non-const pointer.
  TSST* Get_SST() const override { return &FSST; }

 private:
  int32_t FSheets;
  int32_t FFailAt;
  mutable TSST FSST;
};

TEST(TWorkbookLoadXlsxWorkbook, ReadsThePartsInOrderAndFinishesEachSheet) {
  TWorkbook book;
  FakePackage package(2);
  bool hasMacros = false;
  book.LoadFromStream(package, nullptr, hasMacros);
  EXPECT_TRUE(hasMacros);
  // Theme, workbook, styles and SST come first, then a switch before each sheet, and macros last.
  EXPECT_EQ(package.Log, (std::vector<std::string>{"theme", "workbook", "styles", "sst", "switch", "sheet rId0",
                                                   "switch", "sheet rId1", "macros"}));
  ASSERT_EQ(book.Sheets().Get_Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TSheet& sheet = book.Sheets().Get_Item(i);
    // Each sheet has a WINDOW2 after loading, although the reader never made one.
    EXPECT_NE(sheet.Window().Get_Window2(), nullptr);
    EXPECT_EQ(sheet.Cells().Get_Count(), 0);  // the default row went
    EXPECT_TRUE(sheet.Get_FromPackage());
  }
  EXPECT_FALSE(package.Get_SST()->HasIndexData());
  // The workbook ends up with exactly one cell XF, although the fake styles reader added none.
  EXPECT_EQ(book.Globals().CellXF().Get_Count(), 1);
  EXPECT_EQ(book.ResolveActiveSheet(), 0);
}

TEST(TWorkbookLoadXlsxWorkbook, FailuresLeaveOnlyCompleteSheets) {
  {
    TWorkbook book;
    FakePackage package(0);
    bool hasMacros = false;
    // With no sheets in the workbook part, the load fails right after styles and before the SST is
    // read.
    EXPECT_EQ(XlsCode([&] { book.LoadFromStream(package, nullptr, hasMacros); }), 4);
    EXPECT_EQ(package.Log.back(), "styles");
  }
  {
    TWorkbook book;
    // The reader fails after appending the second sheet; the workbook keeps only the first,
    // complete sheet.
    FakePackage package(3, 1);
    bool hasMacros = false;
    EXPECT_EQ(XlsCode([&] { book.LoadFromStream(package, nullptr, hasMacros); }), 0xE);
    EXPECT_EQ(book.Sheets().Get_Count(), 1);
  }
}

// ---- active sheet

// A workbook of n worksheets whose first window names active.
void MakeBook(TWorkbook& book, int32_t n, int32_t active) {
  for (int32_t i = 0; i < n; ++i) {
    book.Globals().AddBoundSheetFromFile(
        TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(0, u"S" + FromUtf8(std::to_string(i)), int64_t{0})));
    auto sheet = std::make_unique<TWorkSheet>(&book.Globals(), TSheet::NewGuid());
    // Gives each sheet its required records, including the WINDOW2 whose selection flag the tests
    // read.
    sheet->EnsureRequiredRecords();
    book.Sheets().Add(std::move(sheet));
  }
  TBytes body = test::Window1Body(static_cast<uint16_t>(active));
  book.Globals().AddWindow1(TRecordPtr<TWindow1Record>(new TWindow1Record(TWindow1Record::Id, body)));
  // Runs after AddWindow1, so the added window stays first and names the active sheet.
  book.Globals().EnsureRequiredRecords(true);
}

TEST(TWorkbook, TheActiveSheetComesFromTheFirstWindowWithSheetZeroAsFallback) {
  struct Case {
    int32_t sheets, active, expected;
  };
  // An index equal to or past the sheet count falls back to 0: for example 3 with 3 sheets, or
  // 65535 with one sheet.
  for (const Case& c : std::vector<Case>{{3, 2, 2}, {3, 0, 0}, {3, 3, 0}, {1, 65535, 0}}) {
    SCOPED_TRACE(c.active);
    TWorkbook book;
    MakeBook(book, c.sheets, c.active);
    EXPECT_EQ(book.ResolveActiveSheet(), c.expected);
    EXPECT_EQ(book.Get_ActiveSheet(), c.expected);
  }
}

TEST(TWorkbook, SettingTheActiveSheetSelectsOnlyIt) {
  TWorkbook book;
  MakeBook(book, 3, 0);
  book.Sheets().Get_Item(0).Set_Selected(true);
  book.Sheets().Get_Item(1).Set_Selected(true);
  // Selecting sheet 2 clears the selection of the other sheets and leaves FirstSheetVisible at 0.
  book.Set_ActiveSheet(2);
  EXPECT_EQ(book.Get_ActiveSheet(), 2);
  EXPECT_EQ(book.Globals().Window1().Item(0).Get_FirstSheetVisible(), 0);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(book.Sheets().Get_Item(i).Window().Get_Window2()->Get_Selected(), i == 2) << i;
  // An out-of-range index throws and leaves both the previous active sheet and its selection
  // unchanged.
  EXPECT_THROW(book.Set_ActiveSheet(3), EArgumentOutOfRangeException);
  EXPECT_EQ(book.Get_ActiveSheet(), 2);
  EXPECT_TRUE(book.Sheets().Get_Item(2).Window().Get_Window2()->Get_Selected());
}

}  // namespace
}  // namespace kestrow
