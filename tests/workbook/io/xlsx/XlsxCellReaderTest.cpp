// Rows and cells of sheet parts: what each kind of c element becomes, where
// rows and columns land, and the inputs that must end in an error instead of
// an allocation, a wrap or a crash.
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "platform/NumberFormat.h"
#include "workbook/core/Convert.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/xlsx/SharedStringItems.h"
#include "workbook/io/xlsx/XlsxCellReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
  PinnedSettings pin("en_US");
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
      {R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve"> a  b </t></is></c>)", " a  b "},
      {R"(<c r="A1" t="inlineStr"><is><t>first</t></is></c>)", "first"},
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

// Everything of a sheet's rows and cells a load keeps: per row its record
// (height, options, format) and each cell's column, format and text.
std::string DumpRows(const TWorkbook& book) {
  TCellList& cells = book.Sheets().Get_Item(0).Cells();
  std::string out;
  for (int32_t row = 0; row < cells.Get_Count(); ++row) {
    TCellAndRowRecordList list = cells.Get_Item(row);
    const TRowRecord* r = list.RowRecord();
    out += "row " + std::to_string(row);
    if (r != nullptr)
      out += " h" + std::to_string(r->Get_Height()) + " o" + std::to_string(r->GetOptions()) + " x" +
             std::to_string(r->Get_XF()) + " f" + std::to_string(r->Get_ThickTop()) +
             std::to_string(r->Get_ThickBottom()) + std::to_string(r->Get_Phonetic());
    for (int32_t col = 0; col < 20; ++col) {
      int32_t index = 0;
      if (!list.Find(col, index)) continue;
      TCellValue value;
      int32_t xf = 0;
      cells.GetValue(row, col, -1, value, xf);
      out += " [" + std::to_string(col) + " x" + std::to_string(xf) + " " +
             ToUtf8(CellValueTypeName(value.ValueType())) + " " + ToUtf8(value.ToSimpleString()) + "]";
    }
    out += "\n";
  }
  return out;
}

// The same sheet data with a comment before every row and cell: each of
// them then takes the element steps instead of the fast lane.
std::string ThroughElementSteps(std::string sheetData) {
  std::string out;
  for (size_t i = 0; i < sheetData.size(); ++i) {
    if (sheetData.compare(i, 4, "<row") == 0 || sheetData.compare(i, 3, "<c ") == 0 ||
        sheetData.compare(i, 3, "<c>") == 0 || sheetData.compare(i, 3, "<c/") == 0)
      out += "<!---->";
    out += sheetData[i];
  }
  return out;
}

TEST(XlsxCellReader, FastLaneReadsRowsAsTheElementStepsDo) {
  const std::string sst = SstPart("<si><t>first</t></si><si><t>second</t></si>");
  const std::vector<std::string> cases = {
      R"(<row r="1"><c r="A1" s="1"><v>-4000.125</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>1e5</v></c></row>)",
      R"(<row r="2" spans="1:3" ht="20.25" customHeight="1" hidden="1" outlineLevel="2" collapsed="true"/>)",
      R"(<row r="3" s="1" customFormat="1" thickTop="1" thickBot="0" ph="1"></row><row><c><v>5</v></c></row>)",
      R"(<row r="9" ><c r = 'B9' t='b'><v>1</v></c><c/><c></c><c t="str"><v>a b</v></c><c t="e"><v>#REF!</v></c></row>)",
      R"(<row r="10"><c t="inlineStr"/><c t="inlineStr"></c><c t="n"><v> 7 </v></c><c><v>.5</v></c><c><v>-0</v></c></row>)",
      R"(<row r="11"><c r="A11"><v>0.1</v></c><c><v>123456789012345678</v></c><c><v>1.7976931348623157e308</v></c></row>)",
      R"(<row r="12"><c r="A12" t="d"><v>2020-01-01T00:00:00</v></c><c r="C12" s="70000"><v>2</v></c></row>)",
      "<row r=\"13\">\n  <c r=\"A13\"><v>1</v></c>\n  <c r=\"B13\"><v>2</v></c>\n</row>\n",
      // Shapes the lane leaves to the element steps, among plain ones.
      R"(<row r="14"><c r="A14"><v>1</v></c><c r="B14"><f>A1</f><v>2</v></c><c r="C14"><v>3</v></c></row>)",
      R"(<row r="15"><c r="A15" t="inlineStr"><is><t>in</t></is></c><c r="B15"><v>4</v></c></row><row r="16"><c><v>5</v></c></row>)",
      R"(<row r="17"><c r="A17" t="str"><v>a&amp;b_x0041_</v></c><x:c xmlns:x="urn:x"><v>6</v></x:c><c><v>7</v></c></row>)",
      R"(<row r="18" xmlns:y="urn:y"><c><v>8</v></c></row><y:row r="19"><c><v>9</v></c></y:row><row><c><v>10</v></c></row>)",
      R"(<other/><row r="21"><c><v>11</v></c></row><other><row r="30"/></other><row><c><v>12</v></c></row>)",
      // The first row element of a row gives its record; attributes the
      // record does not use, and empty ones, change nothing.
      R"(<row r="31" ht="30" customHeight="1" thickBot="1"/><row r="31" hidden="1" ht="12"><c><v>13</v></c></row>)",
      R"(<row r="32" x14ac:dyDescent="0.25" ht="" outlineLevel="" s="" customFormat="0"><c s=""><v>14</v></c></row>)",
      R"(<row r="33" thickTop="true" ph="false" collapsed="1" customFormat="1"><c r="A33"><v>15</v></c></row>)",
      // Formulas are passed over, whatever their text and attributes; a
      // prefixed attribute counts by its local name on either road.
      R"(<row r="40"><c r="A40"><f t="shared" ref="A40:A42" si="0">B1&amp;"x"&lt;2</f><v>3</v></c><c r="B40"><f t="shared" si="0"/><v>4</v></c><c r="C40" t="str"><f>"a"</f><v>a b</v></c><c r="D40"><f>1+1</f></c><c r="E40" t="b"><f>TRUE()</f><v>1</v></c></row>)",
      R"(<row r="41" x14ac:dyDescent="0.25" x:ht="30" customHeight="1"><c r="A41" x:s="1"><v>1</v></c><c r="B41"><f><x/></f><v>5</v></c><c r="C41"><f>A1</f> <v>6</v></c></row>)",
      // Inline strings: one plain t is read in place, whitespace kept;
      // escapes, several texts, phonetic runs take the element steps.
      R"(<row r="50"><c r="A50" t="inlineStr" s="1"><is><t xml:space="preserve"> a  b </t></is></c><c t="inlineStr"><is><t/></is></c><c t="inlineStr"><is><t></t></is></c><c t="inlineStr"><is><t>x_x0041_&amp;</t></is></c></row>)",
      R"(<row r="51"><c t="inlineStr"><is><t>a</t><t>b</t></is></c><c t="inlineStr"><is><t>p</t><rPh sb="0" eb="1"><t>z</t></rPh></is></c><c t="inlineStr"><v>1</v><is><t>w</t></is></c></row>)",
      R"(<row r="52"><c t="n"><v>3</v><is><t>9</t></is></c><c t="str"><f>A1</f><v>k</v><is><t>u</t></is></c><c t="s"><v>0</v><is><t>v</t></is></c><c t="inlineStr"><is/></c></row>)",
      // A row that makes another namespace its default is not the sheet's;
      // only an is of the main namespace is an inline string, also after it.
      R"(<row r="53" xmlns="urn:o"><c t="inlineStr"><is><t>x</t></is></c></row><row r="54"><c t="inlineStr"><is><t>y</t></is></c></row>)",
      R"(<row r="55" xmlns:o="urn:o"><c t="inlineStr"><is><t>x</t></is></c><c t="inlineStr"><o:is><t>y</t></o:is></c></row>)",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const std::string lane = DumpRows(*LoadSheet(c, "", sst));
    EXPECT_EQ(lane, DumpRows(*LoadSheet(ThroughElementSteps(c), "", sst)));
    EXPECT_NE(lane, "");
  }
  // Each road reads the namespaces alike; what they read is this.
  auto spaces = LoadSheet(cases[cases.size() - 2] + cases.back(), "", sst);
  EXPECT_EQ(CellText(*spaces, 0, 52, 0), "<none>");
  EXPECT_EQ(CellText(*spaces, 0, 53, 0), "y");
  EXPECT_EQ(CellText(*spaces, 0, 54, 0), "x");
  EXPECT_EQ(CellText(*spaces, 0, 54, 1), "");
  // All cases in one sheet, so that the lane goes on after the steps.
  std::string all;
  for (const std::string& c : cases) all += c;
  EXPECT_EQ(DumpRows(*LoadSheet(all, "", sst)), DumpRows(*LoadSheet(ThroughElementSteps(all), "", sst)));
}

// Rows cut by the end of the XML reader's buffer take the element steps;
// the rows on either side of the cut still load, whatever the cut.
TEST(XlsxCellReader, RowsAcrossBufferFillsLoadWhole) {
  std::string rows;
  for (int r = 1; r <= 1000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"0\"><v>" + n + ".25</v></c><c r=\"B" + n +
            "\" t=\"str\"><v>text " + n + "</v></c></row>";
  }
  for (int pad : {0, 7, 33}) {
    auto book = LoadSheet(rows, std::string(static_cast<size_t>(pad), ' ') + "<dimension ref=\"A1\"/>");
    EXPECT_EQ(DumpRows(*book), DumpRows(*LoadSheet(ThroughElementSteps(rows))));
    EXPECT_EQ(CellText(*book, 0, 999, 1), "text 1000");
  }
}

// Rows and cells of many attributes (more than the lane takes), of
// prefixed ones and of declarations take the element steps; what they keep
// comes from their attributes wherever these stand, later ones found by
// namespace and name, and loads as the plain rows of the same values do,
// wherever the end of the XML reader's buffer cuts them.
TEST(XlsxCellReader, AttributeHeavyRowsLoadAsTheirPlainForms) {
  const auto numbered = [](const std::string& prefix, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += " " + prefix + "u" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return out;
  };
  std::string declarations, uses;
  for (int i = 0; i < 16; ++i) {
    declarations += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    uses += " p" + std::to_string(i) + ":a=\"1\"";
  }
  const std::string heavy =
      "<row r=\"2\"" + numbered("", 14) + " ht=\"30\" customHeight=\"1\" hidden=\"1\"><c r=\"A2\" s=\"1\"><v>5</v></c></row>" +
      "<row r=\"3\"><c" + numbered("", 14) + " r=\"B3\" t=\"str\" s=\"1\"><v>x</v></c><c><v>6</v></c></row>" +
      "<row r=\"4\" xmlns:q=\"urn:q\"" + numbered("q:", 12) + " q:ht=\"99\" ht=\"12\" customHeight=\"1\"><c" + declarations +
      uses + " r=\"C4\" t=\"inlineStr\"><p0:is xmlns:p0=\"" + kMainNs +
      "\"><t xml:space=\"preserve\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:lang=\"en\"> y </t></p0:is></c></row>";
  const std::string plain =
      "<row r=\"2\" ht=\"30\" customHeight=\"1\" hidden=\"1\"><c r=\"A2\" s=\"1\"><v>5</v></c></row>"
      "<row r=\"3\"><c r=\"B3\" t=\"str\" s=\"1\"><v>x</v></c><c><v>6</v></c></row>"
      "<row r=\"4\" ht=\"12\" customHeight=\"1\"><c r=\"C4\" t=\"inlineStr\"><is><t> y </t></is></c></row>";
  const auto filler = [](size_t letters) {
    return "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + std::string(letters, 'f') + "</v></c></row>";
  };
  const std::string expected = DumpRows(*LoadSheet(filler(100) + plain));
  EXPECT_EQ(DumpRows(*LoadSheet(filler(100) + heavy)), expected);
  EXPECT_NE(expected.find("row 3 h240 o320 x0 f000 [2 x0 StringValue  y ]"), std::string::npos) << expected;
  // The buffer ends after its first 0x8300 bytes; the heavy rows start
  // that many characters before it and less, one character at a time.
  const size_t start = Worksheet("").find("<sheetData>") + 11 + filler(0).size();
  const size_t firstRows = heavy.find("</row><row r=\"4\"");
  for (size_t before = 1; before <= heavy.size() && before < static_cast<size_t>(TXmlStreamReader::BufferBytes) - start;
       before += before < firstRows ? 1 : 3) {
    SCOPED_TRACE(before);
    const size_t letters = static_cast<size_t>(TXmlStreamReader::BufferBytes) - start - before;
    EXPECT_EQ(DumpRows(*LoadSheet(filler(letters) + heavy)), DumpRows(*LoadSheet(filler(letters) + plain)));
  }
}

// The quick readings of numbers give the full conversions' values, bit for
// bit, or leave the text to them.
TEST(XlsxCellReader, PlainNumbersReadAsTheFullConversions) {
  const std::vector<std::u16string> doubles = {
      u"0", u"-0", u"1", u"-4000.125", u"0.1", u"0.29", u"1e5", u"1E-5", u"1e+22", u"1e23", u"123456789012345",
      u"1234567890123456", u"12345678901234567890", u"0.000000000000000000000001", u"9007199254740993",
      u"1.7976931348623157e308", u"4.9e-324", u"2.2250738585072014e-308", u"0.30000000000000004", u".5", u"5.",
      u"00012.50", u"1e400", u"1e-400", u"-1e-400", u"0e999999", u" 1", u"1 ", u"+1", u"1..2", u"-", u".", u"e5",
      u"-3986.7549999999997E0", u"1.2345678901234567E+300", u"-2.5E-3",
      u"1e", u"1e+", u"0x10", u"1,5", u"NaN", u"12345678901234567890123456789012345678901234567890"};
  for (const std::u16string& text : doubles) {
    SCOPED_TRACE(ToUtf8(text));
    double quick = 0;
    const bool plain = TryPlainDouble(text, quick);
    double full = 0;
    const bool converts = TryStrToFloat(text, full, SettingsOfCulture(0).Format());
    if (plain) {
      ASSERT_TRUE(converts);
      EXPECT_EQ(std::memcmp(&quick, &full, sizeof quick), 0) << quick << " " << full;
    }
  }
  // Random decimal texts of the shapes sheets hold.
  uint64_t seed = 12345;
  auto next = [&seed] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  for (int i = 0; i < 20000; ++i) {
    std::string s = (next() >> 60) % 3 == 0 ? "-" : "";
    s += std::to_string(next() % 1000000000000ull);
    const int places = static_cast<int>((next() >> 33) % 18);
    if (places > 0) s.insert(s.size() > static_cast<size_t>(places) ? s.size() - places : (s[0] == '-' ? 1 : 0), ".");
    if ((next() >> 40) % 5 == 0) s += "e" + std::to_string(static_cast<int>((next() >> 35) % 60) - 30);
    const UString text = FromUtf8(s);
    double quick = 0, full = 0;
    ASSERT_TRUE(TryStrToFloat(text, full, SettingsOfCulture(0).Format())) << s;
    if (TryPlainDouble(text, quick)) {
      EXPECT_EQ(std::memcmp(&quick, &full, sizeof quick), 0) << s;
    }
  }
  // Long mantissas, around 2^53 and up to 19 digits, where the quick
  // reading ends.
  for (int i = 0; i < 20000; ++i) {
    const uint64_t around = (uint64_t{1} << 53) - 1000 + next() % 2000;
    std::string s = (next() >> 61) % 2 == 0 ? "-" : "";
    s += std::to_string((next() >> 62) % 2 == 0 ? around : next() % 10000000000000000000ull);
    const int places = static_cast<int>((next() >> 33) % 24);
    if (places > 0 && static_cast<size_t>(places) < s.size()) s.insert(s.size() - places, ".");
    if ((next() >> 40) % 4 == 0) s += "E" + std::to_string(static_cast<int>((next() >> 35) % 50) - 25);
    const UString text = FromUtf8(s);
    double quick = 0, full = 0;
    ASSERT_TRUE(TryStrToFloat(text, full, SettingsOfCulture(0).Format())) << s;
    ASSERT_TRUE(TryPlainDouble(text, quick)) << s;
    EXPECT_EQ(std::memcmp(&quick, &full, sizeof quick), 0) << s;
  }
  struct IntCase {
    std::u16string text;
    bool plain;
  };
  const std::vector<IntCase> ints = {{u"0", true},       {u"7", true},        {u"1048576", true},
                                     {u"999999999999999999", true},            {u"9999999999999999999", false},
                                     {u"007", false},    {u"0x1F", false},    {u"$1F", false},
                                     {u"-3", false},     {u"+3", false},      {u" 3", false},
                                     {u"", false},       {u"3a", false}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(ToUtf8(c.text));
    int64_t quick = -1;
    EXPECT_EQ(TryPlainDecimal(c.text, quick), c.plain);
    if (c.plain) {
      EXPECT_EQ(quick, Convert::ToInt64(c.text));
    }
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

// The column of each form of reference, the quick readings and the full one.
TEST(XlsxCellReader, ReferencesGiveTheirColumns) {
  const struct {
    const char* ref;
    int col;
  } cases[] = {
      {"A1", 0},     {"Z7", 25},    {"AA1", 26},     {"AZ10", 51}, {"BA1", 52},   {"ZZ1", 701},
      {"AAA1", 702}, {"XFD1", 16383}, {"xfd1", 16383}, {"$B$2", 1},  {" C3 ", 2},   {"D", 3},
      {"AB12x", 27}, {"E1:F2", 4},  {"Gz1", 207},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    const std::string row = std::string("<row r=\"3\"><c r=\"") + c.ref + "\"><v>9</v></c></row>";
    for (const std::string& data : {row, ThroughElementSteps(row)}) {
      auto book = LoadSheet(data);
      EXPECT_EQ(CellText(*book, 0, 2, c.col), "9");
      EXPECT_EQ(book->Sheets().Get_Item(0).Cells().Get_Item(2).Count(), 1);
    }
  }
  for (const char* bad : {"XFE1", "ZZZ1", "AAAA1", "1A"}) {
    SCOPED_TRACE(bad);
    try {
      LoadSheet(std::string("<row r=\"1\"><c r=\"") + bad + "\"><v>1</v></c></row>");
      ADD_FAILURE() << "no error";
    } catch (const EDazaDudCoreException& e) {
      EXPECT_EQ(e.ErrorCode, 26) << ToUtf8(e.Message);
    }
  }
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

// Items of one plain text are read in place; each of them gives what the
// element steps give (a comment inside an item sends it to them), and equal
// texts share one entry whichever road read them.
TEST(XlsxCellReader, SharedStringsReadInPlaceAsTheElementStepsDo) {
  const std::vector<std::pair<std::string, std::string>> items = {
      {"<t>plain</t>", "plain"},
      {R"(<t xml:space="preserve">  a  </t>)", "  a  "},
      {"<t/>", ""},
      {"<t></t>", ""},
      {"<t>a&amp;b</t>", "a&b"},
      {"<t>x_x0041_</t>", "xA"},
      {"<t>dup</t>", "dup"},
      {"<r><t>d</t></r><r><t>up</t></r>", "dup"},
      {"<t>p</t><rPh sb=\"0\" eb=\"1\"><t>z</t></rPh>", "p"},
      {"\n  <t>spaced</t>\n", "spaced"},
      {"<t>dup</t>", "dup"},
      {"<t>\xc5\x81\xc3\xb3" "d\xc5\xba</t>", "\xc5\x81\xc3\xb3" "d\xc5\xba"},
  };
  std::string inPlace, steps, row = "<row r=\"1\">";
  for (size_t i = 0; i < items.size(); ++i) {
    inPlace += "<si>" + items[i].first + "</si>";
    steps += "<si><!---->" + items[i].first + "</si>";
    row += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
  }
  // An empty item, and one that is not an item at all, between the others.
  inPlace += "<si/><other><si><t>no</t></si></other><si><t>last</t></si>";
  steps += "<si/><other><si><t>no</t></si></other><si><!----><t>last</t></si>";
  row += "<c t=\"s\"><v>12</v></c><c t=\"s\"><v>13</v></c></row>";
  auto a = LoadSheet(row, "", SstPart(inPlace));
  auto b = LoadSheet(row, "", SstPart(steps));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(CellText(*a, 0, 0, static_cast<int32_t>(i)), items[i].second) << i;
    EXPECT_EQ(CellText(*b, 0, 0, static_cast<int32_t>(i)), items[i].second) << i;
  }
  EXPECT_EQ(CellText(*a, 0, 0, 12), "");
  EXPECT_EQ(CellText(*a, 0, 0, 13), "last");
  EXPECT_EQ(CellText(*b, 0, 0, 13), "last");
  EXPECT_EQ(a->Globals().SST().Count(), b->Globals().SST().Count());
  EXPECT_EQ(a->Globals().SST().Count(), 10);  // the three "dup" and the three empty texts are one entry each
}

// The count of distinct items the table announces is only a hint: wrong,
// huge or no number at all, the items read the same.
TEST(XlsxCellReader, TheAnnouncedItemCountIsOnlyAHint) {
  const std::string row = R"(<row r="1"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c></row>)";
  for (const char* count : {"3", "1", "0", "-4", "99999999999999999", "lots", ""}) {
    SCOPED_TRACE(count);
    const std::string items = "<si><t>a</t></si><si><t>b</t></si><si><t>a</t></si>";
    auto book = LoadSheet(row, "",
                          std::string("<sst xmlns=\"") + kMainNs + "\" uniqueCount=\"" + count + "\">" + items + "</sst>");
    EXPECT_EQ(CellText(*book, 0, 0, 0), "a");
    EXPECT_EQ(CellText(*book, 0, 0, 1), "b");
    EXPECT_EQ(CellText(*book, 0, 0, 2), "a");
    EXPECT_EQ(book->Globals().SST().Count(), 2);
  }
}

TEST(XlsxCellReader, ASheetsTextIsBoundedByTheExportNotTheLoad) {
  // Cells that repeat a large shared string, and two cells at opposite
  // corners of the grid, would export far more text than the file holds;
  // the export's budget stops them (WorkbookBudgetTest). The load keeps
  // them as they are, as it keeps a large real statement.
  const std::string big(1 << 20, 'x');
  std::string rows;
  for (int r = 1; r <= 300; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
  EXPECT_EQ(CellText(*LoadSheet(rows, "", SstPart("<si><t>" + big + "</t></si>")), 0, 299, 0), big);
  const auto corners = LoadSheet(R"(<row r="1"><c r="XFD1"><v>1</v></c></row><row r="1048576"><c r="A1"><v>2</v></c></row>)");
  EXPECT_EQ(CellText(*corners, 0, 0, 16383), "1");
  EXPECT_EQ(CellText(*corners, 0, 1048575, 0), "2");
}

TEST(XlsxCellReader, RunsPastTheirLimitKeepOnlyTheirText) {
  // A string of more formatted runs than a string keeps: every run's text
  // stays, only the first runs keep their places. A run without properties
  // never has one.
  const size_t limit = TXlsxStringItem::kMaxRuns;
  for (size_t runs : {limit - 1, limit, limit + 5}) {
    const std::string body = "<r><t>b</t></r>" + [&] {
      std::string r;
      for (size_t i = 0; i < runs; ++i) r += "<r><rPr><b/></rPr><t>a</t></r>";
      return r;
    }();
    const std::string text = "b" + std::string(runs, 'a');
    for (bool shared : {true, false}) {
      SCOPED_TRACE(::testing::Message() << runs << " runs, shared " << shared);
      auto book = shared ? LoadSheet(R"(<row r="1"><c t="s"><v>0</v></c></row>)", "", SstPart("<si>" + body + "</si>"))
                         : LoadSheet("<row r=\"1\"><c t=\"inlineStr\"><is>" + body + "</is></c></row>");
      TCellValue value;
      int32_t xf = 0;
      book->Sheets().Get_Item(0).Cells().GetValue(0, 0, -1, value, xf);
      EXPECT_EQ(ToUtf8(value.ToSimpleString()), text);
      EXPECT_EQ(value.RichText().RTFRunCount(), static_cast<int32_t>(std::min(runs, limit)));
    }
  }
}

TEST(XlsxCellReader, ABadValueOfMillionsOfCharactersIsQuotedByItsStart) {
  for (const char* type : {"", " t=\"n\"", " t=\"b\"", " t=\"s\"", " t=\"d\""}) {
    SCOPED_TRACE(type);
    const std::string cell = std::string("<row r=\"1\"><c") + type + "><v>" + std::string(2'000'000, '9') + "x</v></c></row>";
    try {
      LoadSheet(cell, "", SstPart("<si><t>a</t></si>"));
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_LT(e.Message.size(), 2000u);
    }
  }
}

}  // namespace
}  // namespace kestrow
