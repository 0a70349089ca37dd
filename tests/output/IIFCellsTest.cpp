/*
 * Checks the IIF header lines of each layout and the cell helpers that quote, clean and flatten
 * values before a row is joined with tabs.
 */
#include "output/IIFWriter.h"

#include "IifChecker.h"
#include "OutputFixture.h"

namespace kestrow {
namespace {

using IIFTest = OutputTest;

TEST_F(IIFTest, HeaderLinesOfEachLayout) {
  TStringList glList;
  IIFTransactionsHeader(glList, IIFGeneralLedger);
  const std::vector<UString> gl = Lines(glList);
  ASSERT_EQ(gl.size(), 3u);
  EXPECT_EQ(gl[0], u"!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tAMOUNT\tMEMO");
  EXPECT_EQ(gl[1], u"!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tCLASS\tAMOUNT\tMEMO");
  EXPECT_EQ(gl[2], u"!ENDTRNS");
  EXPECT_TRUE(CheckIif(gl).empty());

  TStringList bill;
  IIFTransactionsHeader(bill, IIFBill);
  // The bill layout uses exactly the same header lines as the general ledger.
  EXPECT_EQ(Lines(bill), gl);

  TStringList cashList;
  IIFTransactionsHeader(cashList, IIFCashSale);
  const std::vector<UString> cash = Lines(cashList);
  ASSERT_EQ(cash.size(), 3u);
  // Tab counts stand for cell counts: 22 cells on the cash-sale TRNS header and 15 on its SPL
  // header.
  EXPECT_EQ(std::count(cash[0].begin(), cash[0].end(), u'\t'), 21);
  EXPECT_EQ(std::count(cash[1].begin(), cash[1].end(), u'\t'), 14);
  EXPECT_TRUE(cash[1].ends_with(u"\tPAYMETH\tTAXABLE\tEXTRA"));

  TStringList none;
  // A kind that names no layout appends no lines.
  IIFTransactionsHeader(none, 7);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(IIFTest, CellHelpers) {
  EXPECT_EQ(IIFQuote(u""), u"\"\"");
  EXPECT_EQ(IIFQuote(u"say \"hi\""), u"\"say \"hi\"\"");
  EXPECT_EQ(IIFClean(u"[a]b[[c"), u"-a-b--c");

  struct Case { const char16_t* in; const char16_t* out; };
  // TABs are dropped, while CR LF together, a lone CR and a lone LF each become one blank, so two
  // LFs give two blanks.
  const Case wraps[] = {
      {u"a\tb", u"ab"},        {u"\t\t", u""},            {u"line1\nline2", u"line1 line2"},
      {u"a\r\nb", u"a b"},     {u"a\rb", u"a b"},         {u"a\n\nb", u"a  b"},
      {u"end\r", u"end "},     {u"plain", u"plain"},
  };
  for (const auto& c : wraps) EXPECT_EQ(IIFWrap(c.in), c.out) << ToUtf8(c.in);
}

TEST_F(IIFTest, RowJoinsCellsWithSingleTabs) {
  TStringList list;
  list.Add(u"kept");
  // The TAB inside a cell is dropped and its LF blanked, so the row keeps its four cells.
  AddRowtoIIFLine({u"A", u"", u"b\tc", u"d\ne"}, list);
  AddRowtoIIFLine({}, list);
  AddRowtoIIFLine({u"only"}, list);
  const std::vector<UString> lines = Lines(list);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"kept");
  EXPECT_EQ(lines[1], u"A\t\tbc\td e");
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines[3], u"only");
}

}  // namespace
}  // namespace kestrow
