// Small forms of the hostile statements (tests/support/Hostile*.h) convert
// as plainer statements of the same rows: a header of names alike but for
// six characters, or of a thousand short names, as the header of its first
// three names; runs of empty lines as none; a record quoted over and over
// as the record it was first. And a memo of one long word comes out whole.
// However their cost is bounded, what they convert to stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/statement_road.h"
#include "output/IIFWriter.h"
#include "tests/support/HostileFields.h"
#include "tests/support/HostileRecords.h"
#include "tests/support/HostileWords.h"
#include "tests/support/PinnedSettings.h"
#include "tests/workbook/io/xlsx/XlsxTestPackage.h"
#include "tests/workbook/core/Pinned.h"

namespace kestrow {
namespace {

namespace hostile = testing::hostile;

// The IIF bytes of a statement file of these bytes, or why it was refused.
std::string Converted(const std::string& bytes) {
  TStatementOptions options;
  options.Settings = testing::UsSettings();
  options.TodayYear = 2025;
  try {
    TStatement statement;
    TStatementSet set;
    DecodeStatement(std::vector<uint8_t>(bytes.begin(), bytes.end()), u"shape.csv", options, statement);
    ParseStatement(statement, options, true, set);
    const std::vector<uint8_t> iif = IIFFileBytes(set.Transactions, options.Settings);
    return std::string(iif.begin(), iif.end());
  } catch (const Exception& e) {
    return "refused: " + ToUtf8(e.Message);
  }
}

// The text in UTF-16 with its byte-order mark.
std::string Utf16(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t c : FromUtf8(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(HostileShapes, ConvertAsTheirPlainTwins) {
  using ND = hostile::NameDifference;
  using LEF = hostile::LineEndForm;
  // Letters that spell no word a column's role is read from, so that no
  // name past the rows' cells gives a column the rows lack a role.
  const std::string words = "XKCD QWZ ";
  const std::string wide = "XKCD \xC3\x9F\xC3\xB1\xC3\xA7 \xE2\x82\xAC ";
  const std::string letters = "QXZJKVWqxzjkvw0123456789.-#/*&'!?:()+=_@$%";
  // The peeled record's first form: the row it is written as, once peeled.
  auto peeled = [](size_t peels) {
    std::string row = "01/03/2024,-2.00,\"" + hostile::LongText(300);
    for (size_t word = 2; word <= peels + 1; ++word) row += " w" + std::to_string(word) + (word > peels ? "\"" : "\"\"");
    return "Date,Amount,Description\r\n01/02/2024,-4.50,COFFEE\r\n" + row + "\r\n01/04/2024,-1.75,TEA\r\n";
  };
  // Each header converts as the header of its first three names.
  auto alike = [](size_t count, ND where, const std::string& piece, bool quoted) {
    return hostile::AlikeNames(count, 400, where, piece, quoted);
  };
  const struct {
    std::string what;
    std::string hostile;
    std::string plain;
  } cases[] = {
      {"alike names, differing at the end", alike(40, ND::End, words, false), alike(3, ND::End, words, false)},
      {"alike names, differing at the start", alike(40, ND::Start, "XKCDQWZ", false),
       alike(3, ND::Start, "XKCDQWZ", false)},
      {"alike names, differing in the middle, quoted", alike(40, ND::Middle, "XKC, DQWZ ", true),
       alike(3, ND::Middle, "XKC, DQWZ ", true)},
      {"alike names beyond ASCII", "\xEF\xBB\xBF" + alike(40, ND::End, wide, false),
       "\xEF\xBB\xBF" + alike(3, ND::End, wide, false)},
      {"alike names in UTF-16", Utf16(alike(40, ND::End, words, false)), alike(3, ND::End, words, false)},
      {"many short names", hostile::ManyNames(1000, 256, letters, false), hostile::ManyNames(3, 256, letters, false)},
      {"many short names, quoted", hostile::ManyNames(1000, 256, letters + " ", true),
       hostile::ManyNames(3, 256, letters + " ", true)},
      {"empty lines of LF", hostile::BareLineEnds(3000, LEF::Lf), hostile::BareLineEnds(0, LEF::Lf)},
      {"empty lines of CR", hostile::BareLineEnds(3000, LEF::Cr), hostile::BareLineEnds(0, LEF::Lf)},
      {"empty and blank lines of mixed ends", hostile::BareLineEnds(3000, LEF::Mixed), hostile::BareLineEnds(0, LEF::Lf)},
      {"empty lines of CR in UTF-16", Utf16(hostile::BareLineEnds(3000, LEF::Cr)), hostile::BareLineEnds(0, LEF::Lf)},
      {"a record peeled once", hostile::PeeledCell(300, 1), peeled(1)},
      {"a record peeled three times", hostile::PeeledCell(300, 3), peeled(3)},
      {"a record peeled ten times", hostile::PeeledCell(300, 10), peeled(10)},
      {"a record peeled ten times, in UTF-16", Utf16(hostile::PeeledCell(300, 10)), peeled(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string plain = Converted(c.plain);
    ASSERT_EQ(plain.rfind("refused", 0), std::string::npos) << plain;
    EXPECT_EQ(Converted(c.hostile), plain);
  }
}

// A workbook statement whose amount cells carry a style attribute of
// another namespace (an extension's q:s, naming a format that drops the
// sign) converts as the same statement without it: the amounts keep
// their signs.
TEST(HostileShapes, AForeignStyleOnAnAmountKeepsTheAmounts) {
  PinnedSettings pin("en_US");  // the reader shows cells in the settings in force
  auto converted = [](const std::string& foreign) {
    using namespace xlsxtest;
    auto row = [&](int r, const std::string& date, const std::string& memo, const std::string& amount) {
      const std::string n = std::to_string(r);
      return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + date + "</t></is></c><c r=\"B" + n +
             "\" t=\"inlineStr\"><is><t>" + memo + "</t></is></c><c r=\"C" + n + "\"" + foreign + " s=\"1\"><v>" +
             amount + "</v></c></row>";
    };
    TBook book;
    book.Sheets = {std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:q=\"urn:q\">"
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>Description</t></is></c>"
                   "<c r=\"C1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>" +
                   row(2, "03/14/2024", "RENT", "-4.5") + row(3, "03/15/2024", "SALARY", "1200") +
                   row(4, "03/16/2024", "GROCERIES", "-37.25") + "</sheetData></worksheet>"};
    book.Styles = StylesPart(
        R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="0.00"/><numFmt numFmtId="165" formatCode="0.00;0.00"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)");
    const std::string zip = ZipOf(*MakePackage(book));
    TStatementOptions options;
    options.Settings = testing::UsSettings();
    options.TodayYear = 2025;
    TStatement statement;
    TStatementSet set;
    DecodeStatement(std::vector<uint8_t>(zip.begin(), zip.end()), u"statement.xlsx", options, statement);
    std::string amounts;
    if (ParseStatement(statement, options, true, set) > 0)
      for (const TParsedTransaction* t : set.Transactions) amounts += std::to_string(t->Amount()) + " ";
    const std::vector<uint8_t> iif = IIFFileBytes(set.Transactions, options.Settings);
    return std::make_pair(amounts, std::string(iif.begin(), iif.end()));
  };
  const auto control = converted("");
  EXPECT_EQ(control.first, "-4.500000 1200.000000 -37.250000 ");
  for (const char* foreign : {" q:s=\"2\"", " z:s=\"2\""}) {
    SCOPED_TRACE(foreign);
    EXPECT_EQ(converted(foreign), control);
  }
}

TEST(HostileShapes, AMemoOfOneLongWordComesOutWhole) {
  using OWS = hostile::OneWordShape;
  for (const OWS shape : {OWS::ThenShortWord, OWS::Alone, OWS::AfterShortWord}) {
    for (const std::string piece : {"abcdefghij", "caf\xC3\xA9stra\xC3\x9F" "e"}) {
      // Past the long texts' mark, so that the word takes the long texts' way.
      const size_t length = ((size_t{1} << 20) / piece.size() + 300) * piece.size();
      const std::string memo = hostile::OneWordMemo(piece, length, shape);
      SCOPED_TRACE(memo.substr(0, 40));
      const std::string iif = Converted("\xEF\xBB\xBF" + hostile::LongWordsStatement(memo, 3, true));
      // The memo is written in the ANSI page: letters beyond ASCII as
      // Windows-1252 bytes.
      std::string cell;
      for (char16_t c : FromUtf8(memo)) cell += static_cast<char>(c);
      EXPECT_NE(iif.find("\t-2.00\t\"" + cell + "\"\n"), std::string::npos) << iif.substr(0, 400);
    }
  }
}

}  // namespace
}  // namespace kestrow
