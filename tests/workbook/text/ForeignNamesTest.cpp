// Names a spreadsheet does not use, read through a whole open and export:
// an element or value whose name only shares the hash of a name the reader
// knows, and elements of the reader's names in another namespace. Each is
// passed over (or refused) as an unknown name is, so a workbook exports
// what its control without it exports.
#include "tests/support/ExportedText.h"
#include "tests/support/ForeignElements.h"
#include "tests/support/MurmurTwins.h"
#include "tests/workbook/core/Pinned.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "workbook/model/NameSwitches.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace kestrow {
namespace {

using namespace xlsxtest;

const std::string kMc = ToUtf8(kMarkupCompatibilityNamespace);

// The exported text of the first sheet, or "error: " and the message.
std::string Export(const TBook& book) {
  const std::string zip = ZipOf(*MakePackage(book));
  try {
    return testing::ExportedText(TBytes(zip.begin(), zip.end()));
  } catch (const Exception& e) {
    return "error: " + ToUtf8(e.Message);
  }
}

// A worksheet of that body, declaring the namespace urn:q under the prefix
// q (ignorable) and the markup-compatibility one under mc.
std::string Sheet(const std::string& body) {
  return std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\" xmlns:mc=\"" + kMc +
         "\" xmlns:q=\"urn:q\" mc:Ignorable=\"q\">" + body + "</worksheet>";
}

std::string Sst(const std::string& items) {
  return std::string("<sst xmlns=\"") + kMainNs + "\" xmlns:q=\"urn:q\">" + items + "</sst>";
}

std::string Styles(const std::string& body) {
  return std::string("<styleSheet xmlns=\"") + kMainNs + "\" xmlns:q=\"urn:q\">" + body + "</styleSheet>";
}

const char* const kRow1 = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>RENT</t></is></c><c r="B1"><v>-4.50</v></c></row>)";
const char* const kPhantom =
    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>PHANTOM</t></is></c><c r="B2"><v>-999.99</v></c></row>)";

// A name that only shares a word's hash is no word: the workbook exports
// what its control, the same name with another last character, exports.
// Each name is "q" and letters, found from the word's hash.
TEST(ForeignNames, ANameWithAKnownNamesHashIsNotThatName) {
  PinnedSettings pin("en_US");
  const std::string fallback = kMc + ":Fallback";
  struct Case {
    const char* what;
    std::string word;         // the word whose hash the name takes
    std::string uriAndColon;  // what the reader hashes before the name: its namespace
    std::function<TBook(const std::string& name)> make;  // the workbook with the name in it
    std::string text;  // what both export; NAME stands for the name
  };
  auto sheet = [](const std::string& body) {
    TBook b;
    b.Sheets = {Sheet(body)};
    return b;
  };
  const std::vector<Case> cases = {
      {"a worksheet child as sheetData", "sheetData", "",
       [&](const std::string& n) {
         return sheet("<sheetData>" + std::string(kRow1) + "</sheetData><" + n + ">" + kPhantom + "</" + n + ">");
       },
       "RENT,-4.5\n"},
      {"a worksheet child of an ignorable namespace as sheetData", "sheetData", "urn:q:",
       [&](const std::string& n) {
         return sheet("<sheetData>" + std::string(kRow1) + "</sheetData><q:" + n + ">" + kPhantom + "</q:" + n + ">");
       },
       "RENT,-4.5\n"},
      {"an AlternateContent child of another namespace as Fallback", fallback, "urn:q:",
       [&](const std::string& n) {
         return sheet("<sheetData>" + std::string(kRow1) + "<mc:AlternateContent><q:" + n + ">" + kPhantom + "</q:" +
                      n + "></mc:AlternateContent></sheetData>");
       },
       "RENT,-4.5\n"},
      {"a shared-string child as an item", "si", "",
       [&](const std::string& n) {
         TBook b = sheet(R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row></sheetData>)");
         b.SST = Sst("<" + n + "><t>PHANTOM</t></" + n + "><si><t>RENT</t></si><si><t>SALARY</t></si>");
         return b;
       },
       "RENT,SALARY\n"},
      {"a boolean value as true", "true", "",
       [&](const std::string& n) {
         return sheet(R"(<sheetData><row r="1"><c r="A1" t="b"><v>)" + n + "</v></c></row></sheetData>");
       },
       "error: Invalid cell value: \"NAME\""},
      {"a formula's type as b", "b", "",
       [&](const std::string& n) {
         return sheet(R"(<sheetData><row r="1"><c r="A1" t=")" + n + R"("><f>B1</f><v>-4.50</v></c></row></sheetData>)");
       },
       "-4.5\n"},
      {"a styles child as numFmts", "numFmts", "",
       [&](const std::string& n) {
         TBook b = sheet(R"(<sheetData><row r="1"><c r="A1" s="1"><v>1.5</v></c></row></sheetData>)");
         b.Styles = Styles("<" + n + R"(><numFmt numFmtId="164" formatCode="0.000"/></)" + n +
                           R"(><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)");
         return b;
       },
       "1.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t hash = SwitchHash(FromUtf8(c.word));
    const UString twin = testing::AlnumHashTwin(FromUtf8(c.uriAndColon + "q"), hash);
    ASSERT_EQ(SwitchHash(twin), hash);
    ASSERT_NE(SwitchHash(testing::ChangedLast(twin)), hash);
    for (const UString& hashed : {twin, testing::ChangedLast(twin)}) {
      const std::string name = ToUtf8(hashed).substr(c.uriAndColon.size());
      SCOPED_TRACE(name);
      EXPECT_EQ(Export(c.make(name)), std::regex_replace(c.text, std::regex("NAME"), name));
    }
  }
}

// The elements the readers act on, in another namespace: prefixed, and
// unprefixed under a default namespace of their own. In each case the
// foreign element is marked {...} (see ForeignElements.h); the control is
// the same workbook without it, and all export the text given.
TEST(ForeignNames, ElementsOfAnotherNamespaceAreNotTheSpreadsheets) {
  PinnedSettings pin("en_US");
  struct Case {
    const char* what;
    std::string sheet;  // the worksheet's body
    std::string sst;    // shared-string items; none when empty
    std::string styles;  // the styles' body; none when empty
    std::string text;
  };
  const std::string amount = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>RENT</t></is></c><c r="B1">)";
  const std::string strings = R"(<si><t>RENT</t></si><si><t>SALARY</t></si>)";
  const std::vector<Case> cases = {
      {"a value after the value", "<sheetData>" + amount + "<v>-4.50</v>{<q:v>-9999.99</q:v>}</c></row></sheetData>", "",
       "", "RENT,-4.5\n"},
      {"a row", "<sheetData>" + std::string(kRow1) + "{<q:row r=\"2\"><c r=\"A2\"><v>-999.99</v></c></q:row>}</sheetData>",
       "", "", "RENT,-4.5\n"},
      {"a cell", "<sheetData>" + amount + "<v>-4.50</v></c>{<q:c r=\"C1\"><v>-999.99</v></q:c>}</row></sheetData>", "",
       "", "RENT,-4.5\n"},
      {"a cell that would take a column",
       R"(<sheetData><row r="1">{<q:c><v>-999.99</v></q:c>}<c><v>-4.50</v></c></row></sheetData>)", "", "", "-4.5\n"},
      {"a formula", R"(<sheetData><row r="1"><c r="A1" t="s">{<q:f>A2</q:f>}<v>1</v></c></row></sheetData>)", strings,
       "", "SALARY\n"},
      {"a text of an inline string",
       R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is>{<q:t>PHANTOM</q:t>}<t>RENT</t></is></c></row></sheetData>)",
       "", "", "RENT\n"},
      {"a run of an inline string",
       R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><r><t>RE</t></r>{<q:r><t>PHANTOM</t></q:r>}<r><t>NT</t></r></is></c></row></sheetData>)",
       "", "", "RENT\n"},
      {"sheet data", "<sheetData>" + std::string(kRow1) + "</sheetData>{<q:sheetData>" + kPhantom + "</q:sheetData>}", "",
       "", "RENT,-4.5\n"},
      {"an AlternateContent",
       "<sheetData>" + std::string(kRow1) + "{<q:AlternateContent><mc:Fallback>" + kPhantom +
           "</mc:Fallback></q:AlternateContent>}</sheetData>",
       "", "", "RENT,-4.5\n"},
      {"a shared-string item",
       R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row></sheetData>)",
       "{<q:si><t>PHANTOM</t></q:si>}" + strings, "", "RENT,SALARY\n"},
      {"a text and a run of a shared string",
       R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData>)",
       "<si>{<q:t>PHANTOM</q:t>}<t>RE</t>{<q:r><t>PHANTOM</t></q:r>}<r><t>NT</t></r></si>", "", "RENT\n"},
      {"a cell format", R"(<sheetData><row r="1"><c r="A1" s="1"><v>1.5</v></c></row></sheetData>)", "",
       R"(<cellXfs>{<q:xf numFmtId="0"/>}<xf numFmtId="0"/><xf numFmtId="2"/></cellXfs>)", "1.50\n"},
      {"a number format", R"(<sheetData><row r="1"><c r="A1" s="1"><v>1.5</v></c></row></sheetData>)", "",
       R"(<numFmts><numFmt numFmtId="164" formatCode="0.0"/>{<q:numFmt numFmtId="164" formatCode="0.000"/>}</numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)",
       "1.5\n"},
      {"the cell formats", R"(<sheetData><row r="1"><c r="A1" s="1"><v>1.5</v></c></row></sheetData>)", "",
       R"({<q:cellXfs><xf numFmtId="0"/></q:cellXfs>}<cellXfs><xf numFmtId="0"/><xf numFmtId="2"/></cellXfs>)",
       "1.50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto form : {testing::TForeignForm::Prefixed, testing::TForeignForm::DefaultNamespace,
                      testing::TForeignForm::Dropped}) {
      TBook b;
      b.Sheets = {Sheet(testing::ForeignForm(c.sheet, form))};
      if (!c.sst.empty()) b.SST = Sst(testing::ForeignForm(c.sst, form));
      if (!c.styles.empty()) b.Styles = Styles(testing::ForeignForm(c.styles, form));
      EXPECT_EQ(Export(b), c.text) << static_cast<int>(form);
    }
  }
}

// Unprefixed elements under a parent of the spreadsheet's namespace that
// makes another namespace the default are not the spreadsheet's, also
// where rows, cells and items are read in place in the reader's buffer;
// with the spreadsheet's namespace as the default they are read.
TEST(ForeignNames, ChildrenUnderAnotherDefaultNamespaceAreNotTheSpreadsheets) {
  PinnedSettings pin("en_US");
  const std::string main = std::string("xmlns:x=\"") + kMainNs + "\"";
  const std::string cells = R"(<c r="A1" t="inlineStr"><is><t>RENT</t></is></c><c r="B1" t="s"><v>0</v></c>)";
  struct Case {
    const char* what;
    std::string sheet;  // the worksheet's body; DEFAULT stands for the default namespace's declaration
    std::string sst;    // the shared-strings part
    std::string text, control;  // what the workbook exports, and with the spreadsheet's namespace as the default
  };
  const std::string items = "<si><t>SALARY</t></si>";
  const std::string sst = "<sst xmlns=\"" + std::string(kMainNs) + "\">" + items + "</sst>";
  const std::vector<Case> cases = {
      {"rows", "<x:sheetData " + main + " DEFAULT><row r=\"1\">" + cells + "</row></x:sheetData>", sst, "",
       "RENT,SALARY\n"},
      {"cells", "<sheetData><x:row r=\"1\" " + main + " DEFAULT>" + cells + "</x:row></sheetData>", sst, "",
       "RENT,SALARY\n"},
      {"shared-string items", "<sheetData><row r=\"1\">" + cells + "</row></sheetData>",
       "<x:sst " + main + " DEFAULT>" + items + "</x:sst>", "error: Error reading Excel records. File invalid",
       "RENT,SALARY\n"},
      {"the text of an item", "<sheetData><row r=\"1\">" + cells + "</row></sheetData>",
       "<x:sst " + main + "><x:si DEFAULT><t>SALARY</t></x:si></x:sst>", "RENT,\n", "RENT,SALARY\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool foreign : {true, false}) {
      const std::string declaration = std::string("xmlns=\"") + (foreign ? "urn:q" : kMainNs) + "\"";
      TBook b;
      b.Sheets = {Sheet(std::regex_replace(c.sheet, std::regex("DEFAULT"), declaration))};
      b.SST = std::regex_replace(c.sst, std::regex("DEFAULT"), declaration);
      EXPECT_EQ(Export(b), foreign ? c.text : c.control);
    }
  }
}

// A sheet entry of another namespace names no sheet: the first sheet is
// still the one listed.
TEST(ForeignNames, ASheetEntryOfAnotherNamespaceIsNoSheet) {
  PinnedSettings pin("en_US");
  for (auto form : {testing::TForeignForm::Prefixed, testing::TForeignForm::DefaultNamespace,
                    testing::TForeignForm::Dropped}) {
    TBook b;
    b.WorkbookBody = testing::ForeignForm(R"(<sheets xmlns:q="urn:q">{<q:sheet name="Other" sheetId="2" r:id="rId2"/>})"
                                          R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)",
                                          form);
    b.Sheets = {Sheet("<sheetData>" + std::string(kRow1) + "</sheetData>"),
                Sheet("<sheetData>" + std::string(kPhantom) + "</sheetData>")};
    EXPECT_EQ(Export(b), "RENT,-4.5\n") << static_cast<int>(form);
  }
}

// A sheet part is read as a worksheet when its root is one in the
// spreadsheet's namespace, or as a macro sheet when its root is Excel's
// own macrosheet; the same names in another namespace, and any other root
// of Excel's, make a sheet that shows nothing.
TEST(ForeignNames, ASheetPartsRootOfAnotherNamespaceIsNoWorksheet) {
  PinnedSettings pin("en_US");
  const std::string data = "<sheetData>" + std::string(kRow1) + "</sheetData>";
  const std::string excel = "http://schemas.microsoft.com/office/excel/2006/main";
  struct Case {
    std::string open, close;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::string("<worksheet xmlns=\"") + kMainNs + "\">", "</worksheet>", "RENT,-4.5\n"},
      {std::string("<macrosheet xmlns=\"") + kMainNs + "\">", "</macrosheet>", ""},
      {"<xm:macrosheet xmlns:xm=\"" + excel + "\" xmlns=\"" + kMainNs + "\">", "</xm:macrosheet>", "RENT,-4.5\n"},
      {"<xm:worksheet xmlns:xm=\"" + excel + "\" xmlns=\"" + kMainNs + "\">", "</xm:worksheet>", ""},
      {"<xm:sheetData xmlns:xm=\"" + excel + "\" xmlns=\"" + kMainNs + "\">", "</xm:sheetData>", ""},
      {std::string("<q:worksheet xmlns:q=\"urn:q\" xmlns=\"") + kMainNs + "\">", "</q:worksheet>", ""},
      {std::string("<q:macrosheet xmlns:q=\"urn:q\" xmlns=\"") + kMainNs + "\">", "</q:macrosheet>", ""},
      {"<worksheet xmlns=\"urn:q\">", "</worksheet>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    TBook b;
    b.Sheets = {c.open + data + c.close};
    EXPECT_EQ(Export(b), c.text);
  }
}

// An attribute the readers act on is the spreadsheet's only without a
// prefix (r:id: only in the relationships' namespace). The same local name
// in another namespace, marked {...} in each case, is passed over: before
// the real one and after it (where MORE stands), under a declared prefix
// (q, of urn:q) and an undeclared one (z), and in a tag of more attributes
// than the reader walks (MORE then stands for twelve more). Every form
// exports what the control without the foreign attribute exports.
TEST(ForeignNames, AttributesOfAnotherNamespaceAreNotTheSpreadsheets) {
  PinnedSettings pin("en_US");
  struct Case {
    const char* what;
    std::string sheet;          // the worksheet's body
    std::string workbook;       // the workbook's body; the sheet list of one sheet when empty
    std::string text;
  };
  const std::string styles = Styles(
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="0.00"/><numFmt numFmtId="165" formatCode="0.00;0.00"/></numFmts>)"
      R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)");
  const std::string rent = R"(<c r="A1" t="inlineStr"><is><t>RENT</t></is></c>)";
  const std::vector<Case> cases = {
      {"a cell's type", R"(<sheetData><row r="1"><c{ q:t="s"} r="A1"MORE><v>0</v></c></row></sheetData>)", "", "0\n"},
      {"a cell's reference", R"(<sheetData><row r="1"><c{ q:r="D9"} r="A1"MORE><v>-4.50</v></c></row></sheetData>)", "",
       "-4.5\n"},
      {"a cell's style",
       "<sheetData><row r=\"1\">" + rent + R"(<c{ q:s="2"} r="B1" s="1"MORE><v>-4.50</v></c></row></sheetData>)", "",
       "RENT,-4.50\n"},
      {"a cell's style where the cell has none",
       "<sheetData><row r=\"1\">" + rent + R"(<c{ q:s="2"} r="B1"MORE><v>-4.50</v></c></row></sheetData>)", "",
       "RENT,-4.5\n"},
      {"a row's number",
       "<sheetData><row r=\"1\">" + rent + R"(</row><row{ q:r="9"} r="2"MORE><c r="A2"><v>-4.50</v></c></row></sheetData>)",
       "", "RENT\n-4.5\n"},
      {"a sheet's relationship",
       "<sheetData><row r=\"1\">" + rent + "</row></sheetData>",
       R"(<sheets xmlns:q="urn:q"><sheet name="Sheet1" sheetId="1"{ q:id="rId2"} r:id="rId1"MORE/></sheets>)",
       "RENT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const testing::TForeignAttributes& f : testing::ForeignAttributeForms()) {
      TBook b;
      b.Sheets = {Sheet(testing::ForeignAttributeForm(c.sheet, f)), Sheet("<sheetData>" + std::string(kPhantom) + "</sheetData>")};
      b.WorkbookBody = c.workbook.empty() ? SheetList(1) : testing::ForeignAttributeForm(c.workbook, f);
      b.SST = Sst("<si><t>PHANTOM</t></si>");
      b.Styles = styles;
      EXPECT_EQ(Export(b), c.text) << testing::Described(f);
    }
  }
}

}  // namespace
}  // namespace kestrow
