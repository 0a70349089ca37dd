// The workbook object: format detection and its refusals, the state after a
// failed open, the reads of the active sheet, and the text save into a
// stream and into a file. Workbooks are built here as BIFF8 streams inside
// compound documents.
#include "workbook/text/XlsFile.h"

#include "platform/Files.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/biff/Biff5Bodies.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/biff/PxlBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/text/export/TextDelim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow {
namespace {


using test::BiffStreamBuilder;

namespace Rec {
constexpr uint16_t Font = 0x0031, XF = 0x00E0, Sst = 0x00FC, LabelSst = 0x00FD, Number = 0x0203, Row = 0x0208,
                   Window1 = 0x003D, Window2 = 0x023E, Style = 0x0293, Format = 0x041E;
}

TBytes Text8(const std::string& s) {
  Body b;
  b.W(static_cast<uint16_t>(s.size())).B(0);
  for (char c : s) b.B(static_cast<uint8_t>(c));
  return b;
}

TBytes Plus(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes XFBody(uint16_t format, bool style) {
  Body b;
  b.W(0).W(format).W(style ? 0xFFF5 : 0x0001);
  for (int i = 0; i < 14; ++i) b.B(0);
  return b;
}

// File XF 1 is General, file XF 2 the format "0.000".
constexpr uint16_t kGeneral = 1, kThreeDecimals = 2;

struct Sheet {
  std::u16string name;
  std::function<void(BiffStreamBuilder&)> cells;
  uint16_t window2 = 0x06B6;
};

// A BIFF8 workbook stream: the sheets, the shared strings, the active sheet.
TBytes WorkbookStream(const std::vector<Sheet>& sheets, const std::vector<std::string>& sst, uint16_t active = 0) {
  BiffStreamBuilder b;
  b.Bof(5);
  b.Record(Rec::Font, Plus(Body().W(200).W(0).W(0x7FFF).W(400).W(0).B(1).B(2).B(0).B(0), Body().B(5).B(0).B('A').B('r').B('i').B('a').B('l')));
  b.Record(Rec::Format, Plus(Body().W(0xA4), Text8("0.000")));
  b.Record(Rec::XF, XFBody(0, true));
  b.Record(Rec::XF, XFBody(0, false));
  b.Record(Rec::XF, XFBody(0xA4, false));
  b.Record(Rec::Style, Body().W(0x8000).B(0).B(0xFF));
  b.Record(Rec::Window1, test::Window1Body(active));
  std::vector<size_t> at;
  for (const Sheet& s : sheets) at.push_back(b.BoundSheet(s.name));
  if (!sst.empty()) b.Record(Rec::Sst, test::SstBody(sst));
  b.Eof();
  for (size_t i = 0; i < sheets.size(); ++i) {
    b.PatchHere(at[i]);
    b.Bof(0x10);
    if (sheets[i].cells) sheets[i].cells(b);
    b.Record(Rec::Window2, test::Window2Body(sheets[i].window2));
    b.Eof();
  }
  return b.Bytes;
}

TBytes Compound(const TBytes& stream, const std::u16string& name = u"Workbook") {
  return testing::TCompoundBuilder().Stream(name, stream).Build().bytes;
}

void Number(BiffStreamBuilder& b, uint16_t row, uint16_t col, uint16_t xf, double v) {
  b.Record(Rec::Number, test::NumberBody(row, col, xf, v));
}
void Label(BiffStreamBuilder& b, uint16_t row, uint16_t col, uint32_t sst) {
  b.Record(Rec::LabelSst, test::LabelSstBody(row, col, kGeneral, sst));
}

const std::vector<std::string> kStrings = {"a,b", "say \"hi\"", "tab\there", "line\nfeed", std::string(5000, '\xE9')};

// Sheet "Data" (three columns, five rows, row 4 empty), sheet "Empty" (no
// cells) and sheet "Long" (one text of 5000 "é").
TBytes DataWorkbook(uint16_t active = 0) {
  return Compound(WorkbookStream(
      {{u"Data",
        [](BiffStreamBuilder& b) {
          Label(b, 0, 0, 0);
          Label(b, 0, 1, 1);
          Number(b, 0, 2, kThreeDecimals, 1.5);
          Label(b, 1, 2, 2);
          Number(b, 2, 0, kGeneral, 2);
          Label(b, 4, 1, 3);
        }},
       {u"Empty", [](BiffStreamBuilder& b) { b.Record(Rec::Row, test::RowBody(3, 600)); }},
       {u"Long", [](BiffStreamBuilder& b) { Label(b, 0, 0, 4); }}},
      kStrings, active));
}

const std::string kDataText = "\"a,b\",\"say \"\"hi\"\"\",1.500\n,,tab\there\n2,,\n,,\n,\"line\nfeed\",\n";

template <class F>
int XlsCode(F&& f) {
  try {
    f();
  } catch (const EDazaDudXlsAdapterException& e) {
    return e.ErrorCode;
  } catch (...) {
    return -2;
  }
  return -1;
}

template <class F>
int DzdCode(F&& f) {
  try {
    f();
  } catch (const EDazaDudCoreException& e) {
    return e.ErrorCode;
  } catch (...) {
    return -2;
  }
  return -1;
}

void OpenBytes(TXlsFile& xls, const TBytes& bytes, TFileFormats format = TFileFormats::Automatic) {
  auto stream = TMemoryStream_Create(bytes);
  xls.Open(*stream, format, u'\t', 1, 1);
}

std::string SaveText(TXlsFile& xls, char16_t delimiter = u',', const Encoding& encoding = Encoding::UTF8()) {
  TMemoryStream stream;
  xls.Save(stream, TFileFormats::Text, delimiter, &encoding);
  return std::string(stream.Memory().begin(), stream.Memory().end());
}

class XlsFileTest : public ::testing::Test {
 protected:
  PinnedSettings us_{"en-US"};
};

// ---- opening

TEST_F(XlsFileTest, StreamsThatAreNoWorkbookAreRefused) {
  TBytes ole2Header = {0xD0, 0xCF, 0x11, 0xE0};
  struct Case {
    const char* what;
    TBytes bytes;
    TFileFormats format;
    int error;
  };
  const std::vector<Case> cases = {
      {"empty", {}, TFileFormats::Automatic, 0x54},
      {"text", TBytes{'d', 'a', 't', 'e', ',', '1', '\n'}, TFileFormats::Automatic, 0x41},
      {"four bytes", ole2Header, TFileFormats::Automatic, 0x41},
      // A zip signature is taken for a package: an archive that is not one
      // fails with the zip reader's error, not as an unknown format.
      {"zip signature without an archive", TBytes{0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0, 0, 0}, TFileFormats::Automatic,
       -2},
      {"compound document without a workbook", Compound(TBytes(100, 1), u"Other"), TFileFormats::Automatic, 0x41},
      // A format the caller forces whose reader refuses the stream.
      {"forced xls", TBytes{'t', 'e', 'x', 't'}, TFileFormats::Xls, 0x41},
      {"forced xlsx", DataWorkbook(), TFileFormats::Xlsx, 0x41},
      {"forced pxl", DataWorkbook(), TFileFormats::Pxl, 0x41},
      {"text import", DataWorkbook(), TFileFormats::Text, 0x41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXlsFile xls;
    EXPECT_EQ(XlsCode([&] { OpenBytes(xls, c.bytes, c.format); }), c.error);
    EXPECT_EQ(xls.Get_ActiveSheet(), 0);
  }

  TXlsFile xls;
  TMemoryStream atEnd;
  atEnd.Write(DataWorkbook().data(), 10);
  EXPECT_EQ(XlsCode([&] { xls.Open(atEnd); }), 0x55);
}

// An encrypted package's descriptor is read: one this program could never
// decrypt is refused as an unsupported method, a standard or agile one ends
// in the missing cryptographic provider; either way the object stays closed.
TEST_F(XlsFileTest, AnEncryptedPackageNeedsTheMissingCryptographicProvider) {
  const TBytes garbage = testing::TCompoundBuilder()
                             .Stream(u"EncryptionInfo", TBytes(64, 4))
                             .Stream(u"EncryptedPackage", TBytes(5000, 7))
                             .Build()
                             .bytes;
  TXlsFile xls;
  EXPECT_EQ(XlsCode([&] { OpenBytes(xls, garbage); }), 0x36);
  EXPECT_EQ(DzdCode([&] { xls.Get_RowCount(); }), 2);
  for (const char* file : {"example_password.xlsx", "standard_AES128_SHA1_ECB_pwd_password.xlsx"}) {
    SCOPED_TRACE(file);
    const TBytes bytes = ReadFileBytes(std::filesystem::path(KESTROW_TEST_DATA) / "workbooks" / "encrypted" / file);
    try {
      OpenBytes(xls, bytes);
      ADD_FAILURE();
    } catch (const EGeneralException& e) {
      EXPECT_EQ(e.Message, kNoEncryptionFactoryMessage);
    }
    EXPECT_EQ(DzdCode([&] { xls.Get_RowCount(); }), 2);
  }
}

TEST_F(XlsFileTest, ABookStreamStartingWithABiff8GlobalsBofLoadsAsBiff8) {
  TXlsFile xls;
  OpenBytes(xls, Compound(WorkbookStream({{u"S", [](BiffStreamBuilder& b) { Number(b, 0, 0, kGeneral, 7); }}}, {}), u"Book"));
  EXPECT_EQ(SaveText(xls, u',', Encoding::UTF8NoBOM()), "7\n");
  EXPECT_EQ(xls.Get_FileFormatWhenOpened(), TFileFormats::Xls);
}

TEST_F(XlsFileTest, PocketExcelFilesOpenAsTheThirdTryOrWhenAskedFor) {
  test::PxlBuilder b(2);
  b.Bof().Window1(1).Font(u"Tahoma").Format(u"0.000").XF(0, 0).XF(0, 233).XF(0, 3);
  b.BoundSheet(u"First").BoundSheet(u"Second").Eof();
  b.Bof(0x10).Label(0, 0, u"not active").Eof();
  b.Bof(0x10).Label(0, 0, u"Memo").Number(0, 1, 1.5, 1).Number(1, 1, 1234.5, 2).BoolErr(1, 0, 1, false).Number(2, 0, 0);
  b.Eof();
  for (TFileFormats format : {TFileFormats::Automatic, TFileFormats::Pxl}) {
    TXlsFile xls;
    OpenBytes(xls, b.Bytes, format);
    EXPECT_EQ(xls.Get_FileFormatWhenOpened(), TFileFormats::Pxl);
    EXPECT_EQ(xls.Get_SheetCount(), 2);
    EXPECT_EQ(xls.Get_ActiveSheet(), 2);
    EXPECT_FALSE(xls.Get_NeedsRecalc());
    EXPECT_EQ(SaveText(xls, u',', Encoding::UTF8NoBOM()), "Memo,1.500\nTRUE,\"1,234.50\"\n0,\n");
  }
  // A file of another format is not one for the Pocket Excel reader.
  TXlsFile xls;
  EXPECT_EQ(XlsCode([&] { OpenBytes(xls, DataWorkbook(), TFileFormats::Pxl); }), 0x41);
  // The Pocket Excel open replaces what was open before.
  OpenBytes(xls, DataWorkbook());
  OpenBytes(xls, b.Bytes);
  EXPECT_EQ(xls.Get_SheetCount(), 2);
  EXPECT_EQ(xls.Get_RowCount(), 3);
}

TEST_F(XlsFileTest, ABookStreamOfBiff5LoadsWithItsOwnLoader) {
  test::biff5::Book5 book;
  book.Active = 1;
  book.Sheets.push_back({test::biff5::Bytes8("First"), {}});
  book.Sheets.push_back({test::biff5::Bytes8("Second"), [](BiffStreamBuilder& b) {
                           b.Record(test::biff5::Id::Label, test::biff5::Label(0, 0, 1, {'C', 'a', 'f', 0xE9}));
                           b.Record(test::biff5::Id::Number, test::biff5::Number(0, 1, 2, 1.5));
                         }});
  TXlsFile xls;
  OpenBytes(xls, Compound(book.Build(), u"Book"));
  EXPECT_EQ(xls.Get_SheetCount(), 2);
  EXPECT_EQ(xls.Get_ActiveSheet(), 2);
  EXPECT_EQ(SaveText(xls, u',', Encoding::UTF8NoBOM()), "Caf\xC3\xA9,1.500\n");
  EXPECT_EQ(xls.Get_FileFormatWhenOpened(), TFileFormats::Xls);

  struct Case {
    const char* what;
    TBytes stream;
    int error;
  };
  BiffStreamBuilder encrypted;
  encrypted.Bof(5, 0x0500).Record(0x002F, Body().W(0x1234).W(0x5678)).Eof();
  const Case cases[] = {
      {"a Book stream shorter than its BOF", {9, 8, 4, 0}, 0xD},
      {"an encrypted BIFF5 book", encrypted.Bytes, 0x36},
      {"globals without sheets", BiffStreamBuilder().Bof(5, 0x0500).Eof().Bytes, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXlsFile failed;
    EXPECT_EQ(XlsCode([&] { OpenBytes(failed, Compound(c.stream, u"Book")); }), c.error);
    EXPECT_EQ(failed.Get_ActiveSheet(), 0);
  }
}

// A workbook whose globals name no sheet has no sheet to show, even when a
// sheet's records follow them: every record road refuses it at the open as
// an invalid file, as the package road refuses a workbook part without
// sheets, instead of opening and then failing the export.
TEST_F(XlsFileTest, AWorkbookWhoseGlobalsNameNoSheetIsRefusedAtTheOpen) {
  auto unnamedSheet = [](uint16_t version) {
    BiffStreamBuilder b;
    b.Bof(5, version).Eof().Bof(0x10, version).Record(Rec::Number, test::NumberBody(0, 0, 0, 7)).Eof();
    return b.Bytes;
  };
  test::PxlBuilder pxl(2);
  pxl.Bof().Font(u"Tahoma").XF(0, 0).Eof();
  pxl.Bof(0x10).Label(0, 0, u"unnamed").Eof();
  struct Case {
    const char* what;
    TBytes file;
  };
  const Case cases[] = {
      {"BIFF8 with a sheet's records", Compound(unnamedSheet(0x0600))},
      {"BIFF8 without", Compound(BiffStreamBuilder().Bof(5).Eof().Bytes)},
      {"BIFF5 with a sheet's records", Compound(unnamedSheet(0x0500), u"Book")},
      {"Pocket Excel with a sheet's records", pxl.Bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXlsFile xls;
    EXPECT_EQ(XlsCode([&] { OpenBytes(xls, c.file); }), 4);
    EXPECT_EQ(xls.Get_ActiveSheet(), 0);
    EXPECT_EQ(xls.Get_SheetCount(), 0);
    EXPECT_EQ(DzdCode([&] { SaveText(xls); }), 2);
  }
}

TEST_F(XlsFileTest, AFailedOpenLeavesTheObjectClosed) {
  BiffStreamBuilder cut;
  cut.Raw(WorkbookStream({{u"S", [](BiffStreamBuilder& b) { Number(b, 0, 0, kGeneral, 7); }}}, {}));
  cut.Bytes.resize(cut.Bytes.size() - 30);  // ends inside the sheet
  const std::vector<TBytes> failing = {Compound(cut.Bytes), TBytes{'x', 'y'},
                                       Compound(WorkbookStream({}, {}))};  // no sheet at all
  for (const TBytes& bytes : failing) {
    TXlsFile xls;
    OpenBytes(xls, DataWorkbook());
    ASSERT_EQ(xls.Get_RowCount(), 5);
    EXPECT_THROW(OpenBytes(xls, bytes), Exception);
    EXPECT_EQ(xls.Get_ActiveSheet(), 0);
    EXPECT_EQ(xls.Get_SheetCount(), 0);
    EXPECT_FALSE(xls.Get_HideZeroValues());
    EXPECT_EQ(DzdCode([&] { xls.Get_RowCount(); }), 2);
    EXPECT_EQ(DzdCode([&] { xls.ColCountInRow(1); }), 2);
    EXPECT_EQ(DzdCode([&] { SaveText(xls); }), 2);
    // A good file opens again afterwards.
    OpenBytes(xls, DataWorkbook());
    EXPECT_EQ(xls.Get_RowCount(), 5);
  }
}

TEST_F(XlsFileTest, TheActiveSheetIsTheWindowsOrTheFirst) {
  struct Case {
    uint16_t stored;
    int32_t active;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {2, 3}, {7, 1}, {0xFFFF, 1}}) {
    TXlsFile xls;
    OpenBytes(xls, DataWorkbook(c.stored));
    EXPECT_EQ(xls.Get_ActiveSheet(), c.active) << c.stored;
    EXPECT_EQ(xls.Get_SheetCount(), 3);
  }
}

// ---- reads

TEST_F(XlsFileTest, ReadsBeforeAnyOpen) {
  TXlsFile xls;
  EXPECT_EQ(xls.Get_ActiveSheet(), 0);
  EXPECT_EQ(xls.Get_SheetCount(), 0);
  EXPECT_FALSE(xls.Get_HideZeroValues());
  EXPECT_FALSE(xls.Get_OptionsDates1904());
  EXPECT_EQ(DzdCode([&] { xls.Get_RowCount(); }), 2);
  EXPECT_EQ(DzdCode([&] { xls.Recalc(); }), 2);
  EXPECT_THROW(xls.GetFormatString(0), EArgumentOutOfRangeException);
  EXPECT_THROW(xls.GetColCount(1, false), EArgumentOutOfRangeException);
}

TEST_F(XlsFileTest, IndexedCellAccessOfTheActiveSheet) {
  TXlsFile xls;
  OpenBytes(xls, DataWorkbook());
  EXPECT_EQ(xls.Get_RowCount(), 5);
  EXPECT_EQ(xls.GetColCount(1, false), 3);
  EXPECT_EQ(xls.ColCountInRow(1), 3);
  EXPECT_EQ(xls.ColCountInRow(4), 0);
  EXPECT_EQ(xls.ColCountInRow(99), 0);
  EXPECT_TRUE(xls.IsEmptyRow(4));
  EXPECT_FALSE(xls.IsEmptyRow(5));
  EXPECT_EQ(xls.ColToIndex(5, 1), 1);  // the next cell after column 1
  EXPECT_EQ(xls.ColToIndex(5, 2), 1);
  EXPECT_EQ(xls.ColToIndex(5, 3), 2);  // after the last: count + 1
  EXPECT_EQ(xls.ColToIndex(4, 1), 0);  // empty row
  EXPECT_EQ(xls.ColFromIndex(2, 1), 3);
  EXPECT_EQ(xls.ColFromIndex(2, 0), 0);
  EXPECT_EQ(xls.ColFromIndex(2, 2), 0);

  int32_t xf = -1;
  const TCellValue v = xls.GetCellValueIndexed(1, 3, xf);
  EXPECT_EQ(v.ValueType(), TCellValueType::Number);
  EXPECT_EQ(xls.GetFormatString(xf), u"0.000");
  // A cell format the workbook does not have is General.
  EXPECT_EQ(xls.GetFormatString(5000), u"");

  EXPECT_EQ(XlsCode([&] { xls.GetCellValueIndexed(1, 4, xf); }), 0x26);
  EXPECT_THROW(xls.GetCellValueIndexed(40, 1, xf), EArgumentOutOfRangeException);
  EXPECT_EQ(XlsCode([&] { xls.GetCellValueIndexed(4, 1, 1, xf); }), 0x22);
  EXPECT_EQ(DzdCode([&] { xls.ColCountInRow(0); }), 3);
  EXPECT_EQ(DzdCode([&] { xls.IsEmptyRow(1048577); }), 3);
  EXPECT_EQ(DzdCode([&] { xls.ColToIndex(1, 16385); }), 4);
  EXPECT_EQ(DzdCode([&] { xls.GetColHidden(0); }), 4);
  EXPECT_EQ(DzdCode([&] { xls.Set_ActiveSheet(4); }), 5);
  EXPECT_EQ(DzdCode([&] { xls.Set_RecalcMode(TRecalcMode::Forced); }), 0x3B);
}

TEST_F(XlsFileTest, RecalcKeepsTheStoredResultsAndClearsThePendingFlag) {
  TXlsFile xls;
  OpenBytes(xls, DataWorkbook());
  EXPECT_FALSE(xls.Get_NeedsRecalc());
  xls.Set_NeedsRecalc(true);
  xls.Recalc(false);
  EXPECT_FALSE(xls.Get_NeedsRecalc());
  EXPECT_FALSE(xls.Get_Recalculating());
}

TEST_F(XlsFileTest, ThePaletteIsTheStandardOne) {
  TXlsFile xls;
  EXPECT_EQ(xls.GetColorPalette(1), 0xFF000000u);   // black
  EXPECT_EQ(xls.GetColorPalette(3), 0xFFFF0000u);   // red
  EXPECT_EQ(xls.GetColorPalette(56), 0xFF333333u);  // the last grey
}

// ---- saving

TEST_F(XlsFileTest, TheActiveSheetSavesAsDelimitedText) {
  TXlsFile xls;
  OpenBytes(xls, DataWorkbook());
  EXPECT_EQ(SaveText(xls), "\xEF\xBB\xBF" + kDataText);
  EXPECT_EQ(SaveText(xls), "\xEF\xBB\xBF" + kDataText);  // twice the same
  // A TAB is quoted only when it is the delimiter.
  EXPECT_EQ(SaveText(xls, u'\t', Encoding::UTF8NoBOM()),
            "a,b\t\"say \"\"hi\"\"\"\t1.500\n\t\t\"tab\there\"\n2\t\t\n\t\t\n\t\"line\nfeed\"\t\n");

  TMemoryStream used;
  used.Write(reinterpret_cast<const uint8_t*>("xx"), 2);
  xls.Save(used, TFileFormats::Text, u',', nullptr);
  EXPECT_EQ(std::string(used.Memory().begin(), used.Memory().end()), "xx" + kDataText);

  xls.Set_ActiveSheet(2);  // row entries, no cell: only the preamble
  EXPECT_EQ(SaveText(xls), "\xEF\xBB\xBF");

  xls.Set_ActiveSheet(3);  // one text longer than the writer's buffer
  std::string e5000;
  for (int i = 0; i < 5000; ++i) e5000 += "\xC3\xA9";
  EXPECT_EQ(SaveText(xls, u',', Encoding::UTF8NoBOM()), e5000 + "\n");
  EXPECT_EQ(SaveText(xls, u',', Encoding::ANSI(1252)), std::string(5000, '\xE9') + "\n");

  TMemoryStream other;
  EXPECT_EQ(XlsCode([&] { xls.Save(other, TFileFormats::Xls, u',', nullptr); }), 0x41);
}

TEST_F(XlsFileTest, TheFormatOfASaveComesFromTheNameOnlyWhenNoneIsGiven) {
  TXlsFile xls;
  OpenBytes(xls, DataWorkbook());
  struct Case {
    const char16_t* name;
    TFileFormats asked;
    TFileFormats result;
    bool isTemplate;
  };
  const std::vector<Case> cases = {
      {u"out.IIF", TFileFormats::Text, TFileFormats::Text, false},
      {u"out.IIF", TFileFormats::Automatic, TFileFormats::Xls, false},
      {u"dir.x/out.CSV", TFileFormats::Automatic, TFileFormats::Text, false},
      {u"out.txt", TFileFormats::Automatic, TFileFormats::Text, false},
      {u"out.xltx", TFileFormats::Automatic, TFileFormats::Xlsx, true},
      {u"out.xlsm", TFileFormats::Automatic, TFileFormats::Xlsm, false},
      {u"", TFileFormats::Automatic, TFileFormats::Xls, false},
  };
  for (const Case& c : cases) {
    bool isTemplate = true;
    EXPECT_EQ(xls.GetFinalFileFormat(c.name, c.asked, isTemplate), c.result) << ToUtf8(c.name);
    EXPECT_EQ(isTemplate, c.isTemplate) << ToUtf8(c.name);
  }
}

class XlsFileSaveToFile : public XlsFileTest {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("xlsfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  UString Name(const char* file) const { return FromUtf8((dir_ / file).string()); }
  std::filesystem::path dir_;
};

TEST_F(XlsFileSaveToFile, AFileAppearsCompleteOrNotAtAll) {
  TXlsFile xls;
  OpenBytes(xls, DataWorkbook());
  const Encoding ansi = Encoding::ANSI(1252);
  xls.Save(Name("book.IIF"), TFileFormats::Text, u'\t', &ansi);
  const std::string text = SaveText(xls, u'\t', ansi);  // no byte-order mark
  EXPECT_EQ(text.substr(0, 4), "a,b\t");
  EXPECT_EQ(ReadFileBytes(dir_ / "book.IIF"), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(xls.Get_ActiveFileName(), Name("book.IIF"));

  // An existing file is refused and kept.
  EXPECT_THROW(xls.Save(Name("book.IIF"), TFileFormats::Text, u',', nullptr), Exception);
  EXPECT_EQ(ReadFileBytes(dir_ / "book.IIF"), std::vector<uint8_t>(text.begin(), text.end()));

  // A failure while writing leaves nothing.
  EXPECT_EQ(XlsCode([&] { xls.Save(Name("book.xlsx"), TFileFormats::Automatic, u',', nullptr); }), 0x41);
  EXPECT_EQ(EntryCount(), 1u);

  TXlsFile closed;
  EXPECT_EQ(DzdCode([&] { closed.Save(Name("none.csv"), TFileFormats::Text, u',', nullptr); }), 2);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(XlsFileSaveToFile, OpenByNameKeepsTheName) {
  const std::filesystem::path path = dir_ / "statement.xls";
  WriteFileAtomic(path, DataWorkbook());
  TXlsFile xls;
  xls.Open(FromUtf8(path.string()));
  EXPECT_EQ(xls.Get_ActiveFileName(), FromUtf8(path.string()));
  EXPECT_THROW(xls.Open(Name("missing.xls")), Exception);
  EXPECT_EQ(xls.Get_ActiveFileName(), u"");
  EXPECT_EQ(xls.Get_ActiveSheet(), 0);
}

// A worksheet of Excel 2 is its record stream alone; it becomes a workbook of
// one sheet named after the file.
TEST_F(XlsFileSaveToFile, AnExcel2WorksheetIsNamedAfterItsFile) {
  BiffStreamBuilder b;
  b.Record(0x0009, Body().W(2).W(0x10));
  b.Record(0x001E, Body().B(7).Bytes({'G', 'e', 'n', 'e', 'r', 'a', 'l'}));
  b.Record(0x001E, Body().B(4).Bytes({'0', '.', '0', '0'}));
  b.Record(0x0043, Body().B(0).B(0).B(1).B(0));
  b.Record(0x0002, Body().W(0).W(0).B(0).B(0).B(0).W(12));
  b.Eof();
  struct Case {
    const char* file;  // null: opened from a stream
    std::u16string sheet;
  };
  const std::vector<Case> cases = {{"March [2].xls", u"March _2_"}, {".xls", u"Sheet"}, {nullptr, u"Sheet"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "stream");
    TXlsFile xls;
    if (c.file != nullptr) {
      WriteFileAtomic(dir_ / c.file, b.Bytes);
      xls.Open(Name(c.file));
    } else {
      OpenBytes(xls, b.Bytes);
    }
    EXPECT_EQ(xls.Get_SheetCount(), 1);
    EXPECT_EQ(xls.Get_ActiveSheet(), 1);
    EXPECT_EQ(xls.Workbook().Globals().BoundSheets().GetSheetName(0), c.sheet);
    EXPECT_EQ(xls.Get_FileFormatWhenOpened(), TFileFormats::Xls);
    EXPECT_EQ(SaveText(xls, u',', Encoding::UTF8NoBOM()), "12.00\n");
  }
  // The same stream as a chart, or cut inside its first record, is refused.
  TBytes chart = b.Bytes;
  chart[6] = 0x20;
  TXlsFile xls;
  EXPECT_EQ(XlsCode([&] { OpenBytes(xls, chart); }), 0x41);
  EXPECT_EQ(XlsCode([&] { OpenBytes(xls, TBytes(b.Bytes.begin(), b.Bytes.begin() + 7)); }), 0x41);
}

// ---- the writer alone

TEST(TextDelimTest, QuotingAndWriterOverloads) {
  EXPECT_TRUE(TextDelim::ContainsDelims(u';', u"a;b"));
  EXPECT_TRUE(TextDelim::ContainsDelims(u',', u"a\rb"));
  EXPECT_FALSE(TextDelim::ContainsDelims(u',', u"a\tb"));
  EXPECT_FALSE(TextDelim::ContainsDelims(u',', u""));
  EXPECT_EQ(TextDelim::QuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");

  TMemoryStream stream;
  {
    TXmlStreamWriter w(stream, Encoding::UTF8NoBOM(), 16, true);
    w.Write(true);
    w.Write(u' ');
    w.Write(int64_t{-9223372036854775807 - 1});
    w.WriteLine(uint32_t{42});
    w.Write(UStringView(u"\U0001F600"));
  }  // the destructor flushes
  EXPECT_EQ(std::string(stream.Memory().begin(), stream.Memory().end()),
            "-1 -9223372036854775808" "42\n\xF0\x9F\x98\x80");
}

// Zip packages open through the package loader, .xlsm too; a style index
// the workbook lacks shows General, a package-level failure leaves nothing open.
TEST_F(XlsFileTest, ZipPackagesOpenAsWorkbooks) {
  using namespace xlsxtest;
  struct Case {
    const char* what;
    bool macros;
    bool strict;
    TFileFormats format;
  };
  for (const Case& c : {Case{"xlsx", false, false, TFileFormats::Xlsx}, Case{"xlsm", true, false, TFileFormats::Xlsm},
                        Case{"strict", false, true, TFileFormats::Xlsx}}) {
    SCOPED_TRACE(c.what);
    TBook b;
    b.Strict = c.strict;
    b.Sheets = {Worksheet(R"(<row r="1"><c s="1"><v>0.5</v></c><c s="9"><v>0.25</v></c><c t="inlineStr"><is><t>x</t></is></c></row>)",
                          "", "", c.strict ? kStrictMainNs : kMainNs)};
    if (!c.strict)
      b.Styles = StylesPart(R"(<numFmts><numFmt numFmtId="164" formatCode="0.000"/></numFmts><cellXfs><xf/><xf numFmtId="164"/></cellXfs>)");
    if (c.macros) b.WorkbookContentType = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    const std::string zip = ZipOf(*MakePackage(b));
    TXlsFile xls;
    OpenBytes(xls, TBytes(zip.begin(), zip.end()));
    EXPECT_EQ(xls.Get_FileFormatWhenOpened(), c.format);
    EXPECT_EQ(SaveText(xls), c.strict ? "\xEF\xBB\xBF" "0.5,0.25,x\n" : "\xEF\xBB\xBF" "0.500,0.25,x\n");
  }
  // A package whose sheet fails leaves the object closed.
  TBook bad;
  bad.Sheets = {Worksheet(R"(<row r="0"/>)")};
  const std::string zip = ZipOf(*MakePackage(bad));
  TXlsFile xls;
  EXPECT_EQ(XlsCode([&] { OpenBytes(xls, TBytes(zip.begin(), zip.end())); }), 0x25);
  EXPECT_EQ(xls.Get_ActiveSheet(), 0);
}

// The row progress hears every row an open reads, sheet by sheet in file
// order, and every row of the active sheet a save writes. A progress that
// raises ends the open, which leaves the object closed and able to open again.
TEST_F(XlsFileTest, OpenAndSaveTellTheRowsTheyReach) {
  using namespace xlsxtest;
  TBook book;
  book.Sheets = {Worksheet(R"(<row r="1"><c><v>1</v></c><c><v>2</v></c></row><row r="3"><c><v>3</v></c></row>)")};
  const std::string zip = ZipOf(*MakePackage(book));
  test::PxlBuilder pxl(2);
  pxl.Bof().Window1(1).Font(u"Tahoma").XF(0, 0).BoundSheet(u"First").BoundSheet(u"Second").Eof();
  pxl.Bof(0x10).Label(0, 0, u"not active").Eof();
  pxl.Bof(0x10).Label(0, 0, u"Memo").Number(0, 1, 1.5, 0).Number(1, 1, 2, 0).Number(1, 0, 3, 0).Number(2, 0, 4, 0);
  pxl.Eof();
  struct Case {
    const char* what;
    TBytes bytes;
    std::vector<int32_t> read;
    std::vector<int32_t> written;
  };
  const Case cases[] = {
      // Sheet "Data" fills rows 1, 2, 3 and 5, sheet "Long" row 1; "Data" is active.
      {"compound document", DataWorkbook(), {1, 2, 3, 5, 1}, {1, 2, 3, 4, 5}},
      {"package", TBytes(zip.begin(), zip.end()), {1, 3}, {1, 2, 3}},
      // A cell added to a row before it does not tell the row again.
      {"Pocket Excel", pxl.Bytes, {1, 1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> told;
    TXlsFile xls;
    xls.SetRowProgress([&](int32_t row) { told.push_back(row); });
    OpenBytes(xls, c.bytes);
    EXPECT_EQ(told, c.read);
    told.clear();
    SaveText(xls);
    EXPECT_EQ(told, c.written);
  }

  TXlsFile xls;
  int calls = 0;
  xls.SetRowProgress([&](int32_t) {
    if (++calls == 4) throw std::runtime_error("stopped");  // at the text cell of row 5
  });
  EXPECT_THROW(OpenBytes(xls, DataWorkbook()), std::runtime_error);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(xls.Get_ActiveSheet(), 0);
  xls.SetRowProgress({});
  OpenBytes(xls, DataWorkbook());
  EXPECT_EQ(SaveText(xls), "\xEF\xBB\xBF" + kDataText);
}

// Every part the loader reads comes through the package, which gives it a
// content type by its name or its extension or refuses it; a sheet entry
// names its part by a relationship id the workbook part must have.
TEST_F(XlsFileTest, PackagePartsNeedAContentTypeAndSheetsAKnownRelationship) {
  using namespace xlsxtest;
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c t="s" s="1"><v>0</v></c></row>)")};
  b.Styles = StylesPart(R"(<numFmts><numFmt numFmtId="164" formatCode="@"/></numFmts><cellXfs><xf/><xf numFmtId="164"/></cellXfs>)");
  b.SST = SstPart("<si><t>x</t></si>");
  const std::string xmlDefault = R"(<Default Extension="XML" ContentType="application/xml"/>)";
  struct Case {
    const char* what;
    std::vector<UString> untyped;
    std::string extraTypes;
    const char* outcome;  // the text saved, or the failure
  };
  const std::vector<Case> cases = {
      {"every part typed", {}, "", "x"},
      {"the workbook part by its extension", {u"/xl/workbook.xml"}, xmlDefault, "x"},
      {"every part by its extension",
       {u"/xl/workbook.xml", u"/xl/worksheets/sheet1.xml", u"/xl/styles.xml", u"/xl/sharedStrings.xml"}, xmlDefault, "x"},
      {"no type for the workbook part", {u"/xl/workbook.xml"}, "", "File doesn't have a valid content-type"},
      {"no type for the sheet part", {u"/xl/worksheets/sheet1.xml"}, "", "File doesn't have a valid content-type"},
      {"no type for the styles part", {u"/xl/styles.xml"}, "", "File doesn't have a valid content-type"},
      {"no type for the shared strings", {u"/xl/sharedStrings.xml"}, "", "File doesn't have a valid content-type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = ZipOf(*MakePackage(b), c.untyped, c.extraTypes);
    TXlsFile xls;
    std::string outcome;
    try {
      OpenBytes(xls, TBytes(zip.begin(), zip.end()));
      outcome = SaveText(xls).substr(3);  // after the byte order mark
      if (!outcome.empty() && outcome.back() == '\n') outcome.pop_back();
    } catch (const Exception& e) {
      outcome = ToUtf8(e.Message);
    }
    EXPECT_EQ(outcome, c.outcome);
  }

  // A sheet entry whose relationship id the workbook part lacks.
  TBook unknown = b;
  unknown.WorkbookBody = R"(<sheets><sheet name="A" sheetId="1" r:id="rId9"/></sheets>)";
  const std::string zip = ZipOf(*MakePackage(unknown));
  TXlsFile xls;
  ExpectThrowWith<Exception>([&] { OpenBytes(xls, TBytes(zip.begin(), zip.end())); }, "Key not found in uDictionary");
}

}  // namespace
}  // namespace kestrow
