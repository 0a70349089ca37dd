// Statements that are no statements: the recognition gives a result or a
// clear error, never a crash or a hang.
#include <random>

#include "TestSupport.h"

namespace kestrow {
namespace {

class BadInputTest : public test::ParserTest {};

// Every role names a column of the header GetHeader builds, by its name
// or, for a long one, by the name held for it.
void ExpectRolesInHeader(const TLines& lines, const TCSVConfig& c) {
  std::vector<UString> header, used;
  GetHeader(Ctx(), lines, header, c);
  GetConfigStrings(c, used);
  for (const UString& name : used) {
    const int at = FindColumnName(header, name);
    ASSERT_GE(at, 0) << ToUtf8(name.substr(0, 100));
    EXPECT_EQ(name, HoldColumnName(header[static_cast<size_t>(at)], static_cast<size_t>(at)));
  }
}

TCSVConfig Recognise(TLines lines) {
  NormalizeLines(lines, GuessSeparator(Ctx(), lines, Ctx().Settings().ListSeparator));
  TrimStrings(lines);
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  ExpectRolesInHeader(lines, c);
  return c;
}

TEST_F(BadInputTest, EmptyAndTinyStatements) {
  TCSVConfig c = Recognise({});
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_FALSE(c.ReadyWithoutReview);

  c = Recognise({u"", u"  ", u""});
  EXPECT_FALSE(c.ReadyWithoutReview);

  c = Recognise({u"Date,Description,Amount"});
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_EQ(c.DateField, u"Date");

  c = Recognise({u"01/02/2024,COFFEE,-4.50"});
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(c.DateField, u"Field1");

  c = Recognise({u"\"", u"\"\"\"", u"\"\"\"\""});
  EXPECT_GE(c.StartLine, 0);
}

TEST_F(BadInputTest, BinaryBytes) {
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(4096, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    TLines lines;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i)
      if (i == bytes.size() || bytes[i] == '\n') {
        lines.push_back(FromUtf8(std::string_view(bytes).substr(start, i - start)));
        start = i + 1;
      }
    PinParser();
    Recognise(lines);
  }
}

TEST_F(BadInputTest, MegabyteLines) {
  // one huge cell
  TLines lines = {UString(1 << 20, u'x'), u"01/02/2024,COFFEE,-4.50"};
  Recognise(lines);
  // a huge header of ordinary width
  UString wide = u"Date,Description,Amount," + UString(1 << 20, u'y');
  Recognise({wide, u"01/02/2024,COFFEE,-4.50,x"});
  // more columns than any statement has: a clear error
  UString cells;
  for (int i = 0; i < 300000; ++i) cells += u"ab,";
  TCSVConfig c;
  try {
    DetectCSVConfig(Ctx(), {cells, u"1,2"}, u"m/d/y", c);
    FAIL() << "expected an error";
  } catch (const Exception& e) {
    EXPECT_NE(ToUtf8(e.Message).find("columns"), std::string::npos);
  }
}

TEST_F(BadInputTest, LinesOfUnequalWidth) {
  TCSVConfig c = Recognise({u"Date,Amount", u"01/02/2024", u"01/03/2024,-1.00,x,y,z,w,v",
                            u"", u",,,,,,,,,,,,,,,,,,", u"01/04/2024,-2.00,COFFEE,1,2,3,4,5,6,7,8,9"});
  EXPECT_EQ(c.DateField, u"Date");
  EXPECT_EQ(c.AmountField, u"Amount");
  c = Recognise({u"01/02/2024", u"01/03/2024,-1.00,SHOP,x,y,z,w,v", u"a"});
  EXPECT_EQ(c.DateField, u"Field1");
}

}  // namespace
}  // namespace kestrow
