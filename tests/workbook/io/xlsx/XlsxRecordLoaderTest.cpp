// The Open XML reader and the workbook-wide parts: finding the workbook in
// either flavour, part names, markup-compatibility branches, sheet entries,
// views, the date system, styles, and the parts that are never read.
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/xlsx/XlsxCellReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow {
namespace {

using namespace xlsxtest;

TEST(OpenXmlReader, ResolvesTargetsAgainstTheSourcePart) {
  struct Case {
    const char16_t* source;
    const char16_t* target;
    const char16_t* part;
  };
  const std::vector<Case> cases = {
      {u"/xl/workbook.xml", u"worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml"},
      {u"/xl/worksheets/sheet1.xml", u"../media/image1.png", u"/xl/media/image1.png"},
      {u"/xl/workbook.xml", u"/xl/styles.xml", u"/xl/styles.xml"},
      {u"", u"xl/workbook.xml", u"/xl/workbook.xml"},
      {u"/xl/a/b.xml", u"../../../../c.xml", u"../c.xml"},
      {u"/xl/workbook.xml", u"./styles.xml", u"/xl/./styles.xml"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(TOpenXmlReader::ResolvePartUri(c.source, c.target)), ToUtf8(c.part)) << ToUtf8(c.target);
}

TEST(OpenXmlReader, FindsTheWorkbookOfEitherFlavour) {
  for (bool strict : {false, true}) {
    TBook b;
    b.Strict = strict;
    b.Sheets = {Worksheet(R"(<row r="1"><c><v>5</v></c></row>)", "", "", strict ? kStrictMainNs : kMainNs)};
    TOpenXmlReader reader(MakePackage(b), u"");
    EXPECT_EQ(reader.IsStrict(), strict);
    EXPECT_EQ(ToUtf8(reader.WorkbookUri()), "/xl/workbook.xml");
    TWorkbook book;
    Load(book, MakePackage(b));
    EXPECT_EQ(CellText(book, 0, 0, 0), "5") << strict;
  }
  // A package without an office-document relationship is no workbook.
  auto p = MakePackage(TBook{});
  p->Rels[u""].clear();
  EXPECT_EQ(XlsCode([&] { TOpenXmlReader reader(std::move(p), u""); }), 4);
}

TEST(OpenXmlReader, AStrictSheetInATransitionalPackageIsRead) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c><v>5</v></c></row>)", "", "", kStrictMainNs)};
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(CellText(book, 0, 0, 0), "5");
}

// Choice branches of the 2009/9 extensions are read inside sheets; in the
// workbook part only Fallback branches are.
TEST(OpenXmlReader, AlternateContentShowsTheBranchTheLevelAllows) {
  const std::string ac =
      R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
      R"( xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)";
  struct Case {
    const char* what;
    std::string rows;
    const char* a1;
  };
  const std::vector<Case> cases = {
      {"choice", ac + R"(<mc:Choice Requires="x14"><row r="1"><c><v>1</v></c></row></mc:Choice>)"
                      R"(<mc:Fallback><row r="1"><c><v>2</v></c></row></mc:Fallback></mc:AlternateContent>)",
       "1"},
      {"fallback first", ac + R"(<mc:Fallback><row r="1"><c><v>2</v></c></row></mc:Fallback>)"
                              R"(<mc:Choice Requires="x14"><row r="1"><c><v>1</v></c></row></mc:Choice></mc:AlternateContent>)",
       "2"},
      {"unsupported choice only",
       ac + R"(<mc:Choice Requires="mc"><row r="1"><c><v>1</v></c></row></mc:Choice></mc:AlternateContent>)"
            R"(<row r="2"><c><v>3</v></c></row>)",
       "<none>"},
      {"empty construct", ac + R"(</mc:AlternateContent><row r="1"><c><v>4</v></c></row>)", "4"},
      {"empty choice", ac + R"(<mc:Choice Requires="x14"/><mc:Fallback><row r="1"/></mc:Fallback></mc:AlternateContent>)"
                            R"(<row r="1"><c><v>6</v></c></row>)",
       "6"},
      {"inside a cell", R"(<row r="1"><c>)" + ac + R"(<mc:Choice Requires="x14"><v>7</v></mc:Choice><mc:Fallback><v>8</v></mc:Fallback></mc:AlternateContent></c></row>)",
       "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBook b;
    b.Sheets = {Worksheet(c.rows)};
    TWorkbook book;
    Load(book, MakePackage(b));
    EXPECT_EQ(CellText(book, 0, 0, 0), c.a1);
  }
  // In the workbook part the Fallback's date system counts.
  TBook b;
  b.Sheets = {Worksheet("")};
  b.WorkbookBody = ac + R"(<mc:Choice Requires="x14"><workbookPr date1904="1"/></mc:Choice>)"
                        R"(<mc:Fallback><workbookPr date1904="0"/></mc:Fallback></mc:AlternateContent>)" +
                   SheetList(1);
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_FALSE(book.Globals().Get_Dates1904());
}

TEST(OpenXmlReader, DeeplyNestedOrRepeatedAlternateContentIsBounded) {
  const std::string open =
      R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Fallback>)";
  std::string nested;
  for (int i = 0; i < 150; ++i) nested += open;
  TBook b;
  b.Sheets = {Worksheet(nested)};
  EXPECT_EQ(XlsCode([&] {
              TWorkbook book;
              Load(book, MakePackage(b));
            }),
            4);
  // A long run of empty constructs is passed one after the other.
  std::string many;
  for (int i = 0; i < 200000; ++i) many += R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"/>)";
  b.Sheets = {Worksheet(many + R"(<row r="1"><c><v>9</v></c></row>)")};
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(CellText(book, 0, 0, 0), "9");
}

TEST(XlsxRecordLoader, WorkbookPartSheetsViewsAndOptions) {
  TBook b;
  b.Sheets = {Worksheet(""), Worksheet(""), Worksheet("")};
  b.WorkbookBody = R"(<workbookPr date1904="true"/><bookViews><workbookView activeTab="2"/><workbookView activeTab="0"/></bookViews>)"
                   R"(<sheets><sheet name="A" sheetId="1" r:id="rId1"/><sheet name="B" sheetId="2" state="veryHidden" r:id="rId2"/>)"
                   R"(<sheet name="C" sheetId="3" state="hidden" r:id="rId3"/></sheets><calcPr fullCalcOnLoad="1"/>)";
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(book.Globals().Get_SheetCount(), 3);
  EXPECT_EQ(book.Sheets().Get_Count(), 3);
  EXPECT_EQ(book.ResolveActiveSheet(), 2);
  EXPECT_TRUE(book.Globals().Get_Dates1904());
  EXPECT_TRUE(book.Globals().Get_FullRecalcOnLoad());
  EXPECT_EQ(book.Globals().GetSheetVisible(1), TXlsSheetVisible::VeryHidden);
  EXPECT_EQ(book.Globals().GetSheetVisible(2), TXlsSheetVisible::Hidden);

  // An active tab past the sheets, or one that does not fit, shows the first.
  for (const char* tab : {"5", "65537", "-1"}) {
    TBook c;
    c.Sheets = {Worksheet(""), Worksheet("")};
    c.WorkbookBody = std::string(R"(<bookViews><workbookView activeTab=")") + tab + R"("/></bookViews>)" + SheetList(2);
    TWorkbook other;
    Load(other, MakePackage(c));
    EXPECT_EQ(other.ResolveActiveSheet(), 0) << tab;
  }
}

TEST(XlsxRecordLoader, SheetEntriesAlwaysGiveOneSheetEach) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c><v>1</v></c></row>)"),
              std::string("<chartsheet xmlns=\"") + kMainNs + "\"><sheetViews/></chartsheet>",
              Worksheet(R"(<row r="1"><c><v>3</v></c></row>)"), "<somethingElse><x/></somethingElse>", ""};
  b.WorkbookBody = R"(<sheets><sheet name="A" sheetId="1" r:id="rId1"/><sheet name="B" sheetId="2" r:id="rId2"/>)"
                   R"(<sheet name="NoPart" sheetId="9"/><sheet name="C" sheetId="3" r:id="rId3"/>)"
                   R"(<sheet name="D" sheetId="4" r:id="rId4"/><sheet name="E" sheetId="5" r:id="rId5"/></sheets>)";
  TWorkbook book;
  Load(book, MakePackage(b));
  ASSERT_EQ(book.Sheets().Get_Count(), 6);
  EXPECT_EQ(book.Sheets().Get_Item(1).Get_SheetType(), TSheet::kChart);
  EXPECT_EQ(book.Sheets().Get_Item(2).Get_SheetType(), TSheet::kWorksheet);
  EXPECT_EQ(book.Sheets().Get_Item(2).Cells().Get_Count(), 0);
  EXPECT_EQ(CellText(book, 3, 0, 0), "3");
  EXPECT_EQ(book.Sheets().Get_Item(4).Get_SheetType(), TSheet::kUnsupported);
  EXPECT_EQ(book.Sheets().Get_Item(5).Get_SheetType(), TSheet::kWorksheet);  // an empty part
}

// Every sheet is found through the workbook part's relationships, which
// are read from the package once however many sheets there are: a read per
// sheet made a workbook of many sheet entries cost their square.
TEST(XlsxRecordLoader, WorkbookRelationshipsAreReadOnce) {
  TBook b;
  for (int i = 1; i <= 40; ++i)
    b.Sheets.push_back(Worksheet("<row r=\"1\"><c><v>" + std::to_string(i) + "</v></c></row>"));
  b.Styles = StylesPart("");
  b.SST = SstPart("<si><t>x</t></si>");
  std::map<UString, int> reads;
  auto package = MakePackage(b);
  package->RelationshipReads = &reads;
  TWorkbook book;
  Load(book, std::move(package));
  ASSERT_EQ(book.Sheets().Get_Count(), 40);
  EXPECT_EQ(CellText(book, 39, 0, 0), "40");
  EXPECT_EQ(reads[u"/xl/workbook.xml"], 1);
}

TEST(XlsxRecordLoader, WorkbookPartErrors) {
  struct Case {
    const char* what;
    std::string body;
    int xlsErr;
  };
  const std::vector<Case> cases = {
      {"no sheets", "<bookViews/>", 4},
      {"duplicate sheet name", R"(<sheets><sheet name="A" sheetId="1" r:id="rId1"/><sheet name="a" sheetId="2" r:id="rId1"/></sheets>)", 0x23},
      {"workbookPr with a child", R"(<workbookPr><x/></workbookPr>)" + SheetList(1), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBook b;
    b.Sheets = {Worksheet("")};
    b.WorkbookBody = c.body;
    EXPECT_EQ(XlsCode([&] {
                TWorkbook book;
                Load(book, MakePackage(b));
              }),
              c.xlsErr);
  }
  // A sheet entry naming a relationship id the workbook part lacks.
  TBook unknown;
  unknown.Sheets = {Worksheet("")};
  unknown.WorkbookBody = R"(<sheets><sheet name="A" sheetId="1" r:id="rId9"/></sheets>)";
  ExpectThrowWith<Exception>(
      [&] {
        TWorkbook book;
        Load(book, MakePackage(unknown));
      },
      "Key not found in uDictionary");
  TBook b;
  b.Sheets = {Worksheet("")};
  b.WorkbookBody = R"(<sheets><sheet name="A" r:id="rId1"/></sheets>)";
  EXPECT_THROW(
      {
        TWorkbook book;
        Load(book, MakePackage(b));
      },
      EConvertError);
}

TEST(XlsxRecordLoader, StylesGiveNumberFormatsAndMissingStylesGiveGeneral) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c s="1"><v>1</v></c></row>)")};
  b.Styles = StylesPart(R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>)"
                        R"(<fonts><font><sz val="10"/><name val="Arial"/></font></fonts>)"
                        R"(<cellStyleXfs><xf numFmtId="0"/></cellStyleXfs>)"
                        R"(<cellXfs><xf numFmtId="0" xfId="0"/><xf numFmtId="164" xfId="0" applyNumberFormat="1"><alignment horizontal="left"/></xf></cellXfs>)"
                        R"(<cellStyles><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs><dxf/></dxfs>)");
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(ToUtf8(book.Globals().GetFormatString(1)), "0.000");
  EXPECT_EQ(ToUtf8(book.Globals().Fonts().Get(0).Name), "Arial");

  TBook bare;
  bare.Sheets = {Worksheet(R"(<row r="1"><c><v>1</v></c></row>)")};
  TWorkbook plain;
  Load(plain, MakePackage(bare));
  EXPECT_EQ(plain.Globals().CellXF().Get_Count(), 1);
  EXPECT_EQ(ToUtf8(plain.Globals().GetFormatString(0)), "");

  for (const char* numFmt : {R"(<numFmt formatCode="0"/>)", R"(<numFmt numFmtId="164"><x/></numFmt>)"}) {
    TBook bad;
    bad.Sheets = {Worksheet("")};
    bad.Styles = StylesPart(std::string("<numFmts>") + numFmt + "</numFmts>");
    EXPECT_NE(XlsCode([&] {
                TWorkbook book;
                Load(book, MakePackage(bad));
              }),
              -1)
        << numFmt;
  }
}

TEST(XlsxRecordLoader, FontsPastTheirLimitAreNotKept) {
  // A styles part of more fonts than a format can point at keeps the first
  // ones, and the formats after them still load.
  const int32_t limit = TXlsxRecordLoader::kMaxFonts;
  for (int32_t fonts : {limit - 1, limit, limit + 3}) {
    SCOPED_TRACE(fonts);
    std::string list = R"(<font><name val="First"/></font>)";
    for (int32_t i = 1; i < fonts; ++i) list += "<font/>";
    TBook b;
    b.Sheets = {Worksheet(R"(<row r="1"><c s="1"><v>1</v></c></row>)")};
    b.Styles = StylesPart("<fonts>" + list + R"(</fonts><cellXfs><xf numFmtId="0"/><xf numFmtId="10"/></cellXfs>)");
    TWorkbook book;
    Load(book, MakePackage(b));
    EXPECT_EQ(book.Globals().Fonts().Count(), std::min(fonts, limit));
    EXPECT_EQ(ToUtf8(book.Globals().Fonts().Get(0).Name), "First");
    EXPECT_EQ(book.Globals().CellXF().Get_Count(), 2);
  }
}

TEST(XlsxRecordLoader, SheetViewsColumnsAndDefaultRows) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c><v>0</v></c></row>)",
                        R"(<dimension ref="A1:Z100"/><sheetViews><sheetView showZeros="0"/></sheetViews>)"
                        R"(<sheetFormatPr defaultRowHeight="15" customHeight="1"/>)"
                        R"(<cols><col min="0" max="3" width="20"/><col min="2" max="4" width="NaN" hidden="1"/>)"
                        R"(<col min="6" max="6" width="1e300"/><col min="7" max="99999" width="9"/></cols>)"),
              Worksheet("", R"(<sheetViews><sheetView showZeros="0"/><sheetView/></sheetViews>)")};
  TWorkbook book;
  Load(book, MakePackage(b));
  TSheet& sheet = book.Sheets().Get_Item(0);
  EXPECT_TRUE(sheet.Get_HideZeroValues());
  EXPECT_FALSE(book.Sheets().Get_Item(1).Get_HideZeroValues());  // the last view decides
  EXPECT_EQ(sheet.Get_DefRowHeight(), 300);
  EXPECT_EQ(sheet.Get_DefRowFlags(), 1);
  EXPECT_EQ(sheet.Cells().Get_ColCount(), 1);  // the dimension is not the used range
  const TColInfo* hidden = sheet.Columns().Find(1);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->Get_Hidden());
  EXPECT_EQ(hidden->Width, TXlsxRecordLoader::ConvertWidth(8.43));  // a NaN width is not taken
  ASSERT_NE(sheet.Columns().Find(5), nullptr);
  EXPECT_EQ(sheet.Columns().Find(5)->Width, TXlsxRecordLoader::ConvertWidth(8.43));
  EXPECT_EQ(sheet.Columns().Find(0), nullptr);  // min 0 is ignored

  EXPECT_EQ(TXlsxRecordLoader::ConvertWidth(std::nan("")), -1);
  EXPECT_EQ(TXlsxRecordLoader::ConvertWidth(1e300), -1);
  EXPECT_EQ(TXlsxRecordLoader::ConvertWidth(-1), -1);
  EXPECT_EQ(TXlsxRecordLoader::ConvertWidth(8.43), 2158);
  EXPECT_EQ(TXlsxRecordLoader::GetDefColWidth(8, 7), 9.140625);  // what Excel writes as defaultColWidth
}

// Parts that never reach the text are not read: a missing or damaged
// drawing, comment, theme or printer-settings part does not fail the load.
TEST(XlsxRecordLoader, PartsOffTheTextAreNotRead) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c><v>1</v></c></row>)", R"(<sheetPr><tabColor rgb="FF0000"/></sheetPr>)",
                        R"(<drawing r:id="rId1"/><legacyDrawing r:id="rId2"/><tableParts count="1"><tablePart r:id="rId3"/></tableParts>)")};
  b.ExtraRels = {{"rIdTheme", "theme/theme1.xml", "theme"}, {"rIdGone", "missing.xml", "customXml"}};
  b.ExtraParts = {{"/xl/theme/theme1.xml", "<a:theme><<<not xml"}};
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(CellText(book, 0, 0, 0), "1");
}

TEST(XlsxRecordLoader, MacroEnabledWorkbookPartsAreTold) {
  for (bool macros : {false, true}) {
    TBook b;
    b.Sheets = {Worksheet("")};
    if (macros) b.WorkbookContentType = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    TWorkbook book;
    bool hasMacros = !macros;
    Load(book, MakePackage(b), &hasMacros);
    EXPECT_EQ(hasMacros, macros);
  }
}

// Namespace declarations in scope cost the rows under them nothing, on the
// row lane and on the element steps: were each row to walk them, these
// sheets would take 65,000 steps a row. A prefix declared again in one tag,
// a reserved prefix bound to another namespace, and a tag of more
// declarations than the reader takes are refused as soon as the tag is
// read.
TEST(OpenXmlReader, DeclarationsInScopeCostTheRowsNothing) {
  namespace hostile = testing::hostile;
  // "error: <message>", or the number of rows and the text of the first
  // and last cells of the first and last rows.
  const auto open = [](const TBytes& file) -> std::string {
    auto stream = TMemoryStream_Create(file);
    try {
      TWorkbook book;
      Load(book, std::make_unique<TXlsxZipPackage>(*stream));
      const int32_t rows = book.Sheets().Get_Item(0).Cells().Get_Count();
      return std::to_string(rows) + " " + CellText(book, 0, 0, 0) + " " + CellText(book, 0, rows - 1, 0) + " " +
             CellText(book, 0, rows - 1, 2);
    } catch (const Exception& e) {
      return "error: " + ToUtf8(e.Message);
    }
  };
  const std::string row = "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
  struct Case {
    const char* what;
    TBytes file;
    std::string outcome;
  } cases[] = {
      {"one prefix declared again and again", hostile::DeclaredRows(65000, false, true, 100),
       "error: Invalid XML file."},
      {"distinct prefixes on the root", hostile::DeclaredRows(65000, true, false, 200000), "200000 x x <none>"},
      {"100,000 distinct prefixes on the root", hostile::DeclaredRows(100000, true, false, 10),
       "error: Too many attributes and namespace declarations in one XML start tag (65537): The maximum number of "
       "attributes and namespace declarations in one XML start tag this program handles for one workbook is 65536."},
      {"a row that binds the xml prefix to another namespace",
       hostile::SheetPartXlsx("<worksheet xmlns=\"" + hostile::kMain + "\"><sheetData>", row, 100,
                              "<row xmlns:xml=\"urn:other\"/></sheetData></worksheet>"),
       "error: Invalid XML file."},
      {"rows that bind the xml prefix to its own namespace",
       hostile::SheetPartXlsx("<worksheet xmlns=\"" + hostile::kMain + "\"><sheetData>",
                              "<row xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:space=\"preserve\">" +
                                  row.substr(5),
                              100, "</sheetData></worksheet>"),
       "100 x x <none>"},
      {"distinct prefixes on the root and the sheet data", hostile::DeclaredRows(30000, true, true, 50000),
       "50000 x x <none>"},
      {"a statement under distinct prefixes", hostile::DeclaredStatement(65000, true, false, 10000),
       "10001 Date 4/4/2024 -500.25"},
      // Elements in a namespace of a million characters: children of the
      // root, and children of cells before their inline strings.
      {"elements of a long namespace", hostile::LongNamespaceElements(1 << 20, 20000), "1 ok ok <none>"},
      {"cells with a child of a long namespace", hostile::LongNamespaceCells(1 << 20, 20000), "20000 y y <none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(open(c.file), c.outcome);
  }
}

}  // namespace
}  // namespace kestrow
