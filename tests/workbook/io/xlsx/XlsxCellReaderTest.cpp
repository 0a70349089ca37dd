// Rows and cells of sheet parts: what each kind of c element becomes, where
// rows and columns land, and the inputs that must end in an error instead of
// an allocation, a wrap or a crash.
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/xlsx/XlsxCellReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrow {
namespace {

using namespace xlsxtest;

std::unique_ptr<TWorkbook> LoadSheet(const std::string& sheetData, const std::string& before = "",
                                     std::optional<std::string> sst = std::nullopt, std::string workbookExtra = "") {
  TBook b;
  b.Sheets = {Worksheet(sheetData, before)};
  b.SST = std::move(sst);
  if (!workbookExtra.empty()) b.WorkbookBody = workbookExtra + SheetList(1);
  auto book = std::make_unique<TWorkbook>();
  Load(*book, MakePackage(b));
  return book;
}

TEST(XlsxCellReader, CellKindsGiveTheirValues) {
  struct Case {
    const char* cell;
    const char* text;  // the cell's plain text
  };
  const std::vector<Case> cases = {
      {R"(<c r="A1"><v>1.5</v></c>)", "1.5"},
      {R"(<c r="A1" t="n"><v>123456789</v></c>)", "123456789"},
      {R"(<c r="A1"><v>0.29</v></c>)", "0.29"},
      {R"(<c r="A1"><v>-0</v></c>)", "0"},
      {R"(<c r="A1" t="b"><v>true</v></c>)", "TRUE"},
      {R"(<c r="A1" t="b"><v>0</v></c>)", "FALSE"},
      {R"(<c r="A1" t="e"><v>#N/A</v></c>)", "#N/A"},
      {R"(<c r="A1" t="e"><v>#DIV/0!</v></c>)", "#DIV/0!"},
      {R"(<c r="A1" t="d"><v>2020-01-01T00:00:00</v></c>)", "43831"},
      {R"(<c r="A1" t="s"><v>1</v></c>)", "second"},
      {R"(<c r="A1" t="inlineStr"><is><t>x_x000D_y</t></is></c>)", "x\ry"},
      {R"(<c r="A1" t="inlineStr"><is><r><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r></is></c>)", "abcd"},
      {R"(<c r="A1" t="inlineStr"/>)", ""},
      {R"(<c r="A1" t="inlineStr"><v>ignored</v></c>)", ""},
      {R"(<c r="A1" t="str"><v>plain</v></c>)", "plain"},
      {R"(<c r="A1" t="str"><f>A2</f><v>abc</v></c>)", "abc"},
      {R"(<c r="A1"><f>1+1</f><v>2</v></c>)", "2"},
      {R"(<c r="A1" t="b"><f>TRUE()</f><v>1</v></c>)", "TRUE"},
      {R"(<c r="A1" t="e"><f>1/0</f><v>#DIV/0!</v></c>)", "#DIV/0!"},
      {R"(<c r="A1"><f>A2</f></c>)", "0"},  // no stored result: the cell model keeps 0
      {R"(<c r="A1" s="0"/>)", ""},
      {R"(<c r="A1" t="s"><v></v></c>)", ""},
      {R"(<c r="A1"><v>7</v><extLst><ext/></extLst></c>)", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    auto book = LoadSheet(std::string("<row r=\"1\">") + c.cell + "</row>", "", SstPart("<si><t>first</t></si><si><t>second</t></si>"));
    EXPECT_EQ(CellText(*book, 0, 0, 0), c.text);
  }
}

TEST(XlsxCellReader, RowsAndColumnsComeFromReferencesOrFollowOn) {
  auto book = LoadSheet(R"(<row r="4"><c r="B4"><v>1</v></c></row>)"
                        R"(<row><c><v>2</v></c><c><v>3</v></c></row>)"
                        R"(<row r="7"><c r="C99" t="n"><v>4</v></c><c r="$e$1"><v>5</v></c><c><v>6</v></c></row>)"
                        R"(<row r="8"><c r="  "><v>8</v></c></row>)");
  EXPECT_EQ(CellText(*book, 0, 3, 1), "1");
  EXPECT_EQ(CellText(*book, 0, 4, 0), "2");  // the row after row 4, columns A and B
  EXPECT_EQ(CellText(*book, 0, 4, 1), "3");
  EXPECT_EQ(CellText(*book, 0, 6, 2), "4");  // the row digits of r are not used
  EXPECT_EQ(CellText(*book, 0, 6, 4), "5");
  EXPECT_EQ(CellText(*book, 0, 6, 5), "6");
  EXPECT_EQ(CellText(*book, 0, 7, 0), "8");  // a blank r counts as none
}

TEST(XlsxCellReader, CellsWithoutReferencesInASheetWithoutRowNumbers) {
  auto book = LoadSheet("<row><c><v>1</v></c></row><row><c/><c><v>2</v></c></row>");
  EXPECT_EQ(CellText(*book, 0, 0, 0), "1");
  EXPECT_EQ(CellText(*book, 0, 1, 1), "2");
}

TEST(XlsxCellReader, LimitsOfTheGridAndBadValuesAreErrors) {
  std::string lastColumn = "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>";
  struct Case {
    const char* what;
    std::string sheetData;
    int xlsErr;      // expected XlsErr, or -1
    int dzdErr;      // expected DzdErr, or -1
  };
  const std::vector<Case> cases = {
      {"row 0", R"(<row r="0"><c><v>1</v></c></row>)", 0x25, -1},
      {"row past the grid", R"(<row r="2000000000"><c><v>1</v></c></row>)", 0x25, -1},
      {"negative row", R"(<row r="-2147483648"/>)", 0x25, -1},
      {"row after the last one", R"(<row r="1048576"/><row/>)", 0x25, -1},
      {"column past XFD", R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)", -1, 26},
      {"column without letters", R"(<row r="1"><c r="12"><v>1</v></c></row>)", -1, 26},
      {"implicit column 16385", lastColumn, 0x26, -1},
      {"boolean text", R"(<row r="1"><c t="b"><v>yes</v></c></row>)", -1, 1},
      {"error text", R"(<row r="1"><c t="e"><v>#WHAT</v></c></row>)", -1, 104},
      {"shared string past the table", R"(<row r="1"><c t="s"><v>5</v></c></row>)", 4, -1},
      {"formula with a shared-string result", R"(<row r="1"><c t="s"><f>A2</f><v>0</v></c></row>)", 4, -1},
      {"part ends inside a cell", R"(<row r="1"><c r="A1">)", 4, -1},
      {"wrong end tag", R"(<row r="1"><c r="A1"><v>1</v></x></row>)", 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadSheet(c.sheetData);
      ADD_FAILURE() << "no error";
    } catch (const EDazaDudXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode, c.xlsErr) << ToUtf8(e.Message);
    } catch (const EDazaDudCoreException& e) {
      EXPECT_EQ(e.ErrorCode, c.dzdErr) << ToUtf8(e.Message);
    } catch (const Exception& e) {
      ADD_FAILURE() << ToUtf8(e.Message);
    }
  }
  // Texts that are no numbers fail with the conversion error.
  EXPECT_THROW(LoadSheet(R"(<row r="1"><c><v>abc</v></c></row>)"), EConvertError);
  EXPECT_THROW(LoadSheet(R"(<row r="x"/>)"), EConvertError);
}

TEST(XlsxCellReader, StyleIndexesTheWorkbookLacksNameNoFormat) {
  TBook b;
  b.Sheets = {Worksheet(R"(<row r="1"><c s="1"><v>1</v></c><c s="2"><v>2</v></c><c s="70000"><v>3</v></c>)"
                        R"(<c s="-1"><v>4</v></c></row>)")};
  b.Styles = StylesPart(R"(<numFmts><numFmt numFmtId="164" formatCode="0.000"/></numFmts>)"
                        R"(<cellXfs><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>)");
  TWorkbook book;
  Load(book, MakePackage(b));
  EXPECT_EQ(CellXF(book, 0, 0, 0), 1);
  EXPECT_EQ(ToUtf8(book.Globals().Formats().Format(book.Globals().CellXF().Get_Item(1).Get_FormatIndex())), "0.000");
  for (int col : {1, 2, 3}) EXPECT_EQ(CellXF(book, 0, 0, col), TXlsxCellReader::kNoCellXF) << col;
  EXPECT_LT(book.Globals().CellXF().Get_Count(), TXlsxCellReader::kNoCellXF);
}

TEST(XlsxCellReader, RowHeightsAreRangeChecked) {
  auto book = LoadSheet(R"(<row r="1" ht="15.75" customHeight="1"/><row r="2" ht="0.125"/>)"
                        R"(<row r="3" ht="1e300"/><row r="4" ht="-5"/><row r="5" ht="NaN"/><row r="6"/>)"
                        R"(<row r="7"><c><v>1</v></c></row>)",
                        R"(<sheetFormatPr defaultRowHeight="15"/>)");
  TSheet& sheet = book->Sheets().Get_Item(0);
  // A row equal to the default row may have dropped its record.
  auto height = [&](int32_t row) {
    const TRowRecord* r = sheet.Cells().Get_Item(row).RowRecord();
    return r != nullptr ? r->Get_Height() : sheet.Get_DefRowHeight();
  };
  EXPECT_EQ(height(0), 315);
  EXPECT_EQ(height(1), 2);  // 2.5 rounds to even
  for (int row : {2, 3, 4, 5}) EXPECT_EQ(height(row), 300) << row;
}

TEST(XlsxCellReader, DatesFollowTheWorkbooksDateSystem) {
  auto book = LoadSheet(R"(<row r="1"><c t="d"><v>2020-01-01T00:00:00</v></c></row>)", "", std::nullopt,
                        R"(<workbookPr date1904="1"/>)");
  EXPECT_TRUE(book->Globals().Get_Dates1904());
  EXPECT_EQ(CellText(*book, 0, 0, 0), "42369");
}

TEST(XlsxCellReader, SharedStringsWithRunsAndPhoneticText) {
  auto book = LoadSheet(R"(<row r="1"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)",
                        "",
                        SstPart(R"(<si><r><t>ab</t></r><r><rPr><b/><sz val="12"/></rPr><t>cd</t></r></si>)"
                                R"(<si><t xml:space="preserve">  a  </t></si>)"
                                "<si><t>\xe6\xbc\xa2\xe5\xad\x97</t><rPh sb=\"0\" eb=\"2\"><t>\xe3\x82\xab</t></rPh><phoneticPr fontId=\"1\"/></si>"
                                R"(<si/>)"));
  EXPECT_EQ(CellText(*book, 0, 0, 0), "abcd");
  EXPECT_EQ(CellText(*book, 0, 0, 1), "  a  ");
  EXPECT_EQ(CellText(*book, 0, 0, 2), "\xe6\xbc\xa2\xe5\xad\x97");
  EXPECT_EQ(CellText(*book, 0, 0, 3), "");
}

TEST(XlsxCellReader, ASheetsTextIsBounded) {
  // Cells that repeat a large shared string, and two cells at opposite
  // corners of the grid, would export far more text than the file holds.
  const std::string big(1 << 20, 'x');
  std::string rows;
  for (int r = 1; r <= 300; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
  EXPECT_EQ(XlsCode([&] { LoadSheet(rows, "", SstPart("<si><t>" + big + "</t></si>")); }), 4);
  EXPECT_EQ(XlsCode([&] { LoadSheet(R"(<row r="1"><c r="XFD1"/></row><row r="1048576"><c r="A1"/></row>)"); }), 4);
  // What a large but real statement holds stays well inside.
  EXPECT_EQ(XlsCode([&] { LoadSheet(rows, "", SstPart("<si><t>" + big.substr(0, 1000) + "</t></si>")); }), -1);
}

}  // namespace
}  // namespace kestrow
