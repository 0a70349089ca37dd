/*
 * Tests CheckIif through SplitIifLines, mostly by appending a body to a fixed three-line header,
 * so body lines are numbered from 4. Sound files must give no problems. Each faulty body in a
 * table must give its expected message as the first problem.
 */
#include "IifChecker.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// TRNS and SPL lines need 8 fields, with DATE at index 1 and AMOUNT at 6; ENDTRNS lines may hold
// only the kind.
const char kHeader[] =
    "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tAMOUNT\tMEMO\n"
    "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tCLASS\tAMOUNT\tMEMO\n"
    "!ENDTRNS\n";

std::vector<std::string> Check(const std::string& body) { return CheckIif(SplitIifLines(kHeader + body)); }

TEST(IifChecker, SoundFiles) {
  // A header-only file passes because all three required headers exist.
  EXPECT_TRUE(CheckIif(SplitIifLines(kHeader)).empty());
  EXPECT_TRUE(Check("TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t\"\"\t\"Shop\"\t-12.50\t\"\"\n"
                    "SPL\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Expenses\"\t\"\"\t\"\"\t12.50\t\"\"\n"
                    "ENDTRNS\n")
                  .empty());
  // Split parts adding up; CR LF line ends; a zero block with a negative zero.
  EXPECT_TRUE(Check("TRNS\t\"02/29/2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t100.00\t\"\"\r\n"
                    "SPL\t\"02/29/2024\"\t\"\"\t\"x\"\t\"\"\t\"\"\t-60.01\t\"\"\r\n"
                    "SPL\t\"02/29/2024\"\t\"\"\t\"y\"\t\"\"\t\"\"\t-39.99\t\"\"\r\n"
                    "ENDTRNS\r\n"
                    "TRNS\t\"12/30/1899\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-0.00\t\"\"\r\n"
                    "SPL\t\"12/30/1899\"\t\"\"\t\"x\"\t\"\"\t\"\"\t0.00\t\"\"\r\n"
                    "ENDTRNS\r\n")
                  .empty());
}

TEST(IifChecker, FindsEachKindOfFault) {
  // Only the first problem is compared, so a body may cause more. For "field missing", index 6
  // holds "\"\"", which also fails as an amount, but the count message comes first.
  struct Case { const char* what; std::string body; const char* expected; };
  const std::string trns = "TRNS\t\"03/07/2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-1.00\t\"\"\n";
  const std::string spl = "SPL\t\"03/07/2024\"\t\"\"\t\"E\"\t\"\"\t\"\"\t1.00\t\"\"\n";
  const Case cases[] = {
      {"unbalanced", trns + "SPL\t\"03/07/2024\"\t\"\"\t\"E\"\t\"\"\t\"\"\t0.99\t\"\"\nENDTRNS\n",
       "line 6: SPL amounts add up to 99 cents, the TRNS amount is -100 cents (block of line 4)"},
      {"field missing", "TRNS\t\"03/07/2024\"\t\"\"\t\"B\"\t\"\"\t-1.00\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: 7 fields where the header has 8"},
      {"tab inside a quoted memo", trns + "SPL\t\"03/07/2024\"\t\"\"\t\"E\"\t\"\"\t\"\"\t1.00\t\"a\tb\"\nENDTRNS\n",
       "line 5: quoted field cut apart: \"a"},
      {"lone CR", trns + "SPL\t\"03/07/2024\"\t\"\"\t\"E\"\t\"\"\t\"\"\t1.00\t\"a\rb\"\nENDTRNS\n",
       "line 5: line break inside a field"},
      {"LF splits a memo", trns + "SPL\t\"03/07/2024\"\t\"\"\t\"E\"\t\"\"\t\"\"\t1.00\t\"a\nb\"\nENDTRNS\n",
       "line 5: quoted field cut apart: \"a"},
      {"decimal comma", "TRNS\t\"03/07/2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-1,00\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: amount is not a plain number with two decimals: -1,00"},
      {"quoted amount", "TRNS\t\"03/07/2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t\"-1.00\"\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: amount is not a plain number with two decimals: \"-1.00\""},
      {"dotted date", "TRNS\t\"03.07.2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-1.00\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: date not written MM/DD/YYYY: \"03.07.2024\""},
      {"day first", "TRNS\t\"13/07/2024\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-1.00\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: date not written MM/DD/YYYY: \"13/07/2024\""},
      {"no leap day", "TRNS\t\"02/29/2023\"\t\"\"\t\"B\"\t\"\"\t\"\"\t-1.00\t\"\"\n" + spl + "ENDTRNS\n",
       "line 4: date not written MM/DD/YYYY: \"02/29/2023\""},
      {"no ENDTRNS", trns + spl, "line 4: block without ENDTRNS"},
      {"SPL outside", spl, "line 4: SPL line outside a transaction block"},
      {"header late", trns + spl + "ENDTRNS\n!TRNS\tDATE\n", "line 7: header line after the transactions"},
      {"unknown kind", "ACCNT\tx\n", "line 4: line kind without a header: ACCNT"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = Check(c.body);
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_EQ(problems.front(), c.expected) << c.what;
  }
}

TEST(IifChecker, MissingHeaders) {
  const std::vector<std::string> p = CheckIif(SplitIifLines("!TRNS\tDATE\tAMOUNT\nTRNS\t\"01/01/2024\"\t1.00\n"));
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0], "line 2: no !SPL header line before the transactions");
  EXPECT_EQ(p[1], "line 2: no !ENDTRNS header line before the transactions");
  // An empty list leaves CheckIif in the header state, giving three messages with no line number.
  EXPECT_EQ(CheckIif({}), (std::vector<std::string>{"no !TRNS header line", "no !SPL header line",
                                                     "no !ENDTRNS header line"}));
}

}  // namespace
}  // namespace kestrow
