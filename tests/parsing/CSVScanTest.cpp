// Row conversion and the row scan: types and amounts, memos, check numbers,
// splits, investments, accounts, dropped lines, and the fixes that only the
// whole statement reveals.
#include "TestSupport.h"
#include "tests/support/TestSet.h"

#include "parsing/CSVScan.h"
#include "parsing/SummaryLines.h"
#include "model/TextCleanup.h"
#include "platform/Clock.h"

namespace kestrow {
namespace {

using test::DayAt13;
using testing::Accounts;
using testing::Securities;
using testing::TestSet;

class ScanTest : public test::ParserTest {
 protected:
  void TearDown() override {
    Accounts().Clear();
    Securities().Clear();
    ResetClock();
  }
};

struct Row {
  std::vector<UString> header;
  std::vector<UString> fields;
};

TCSVConfig Config() {
  TCSVConfig c;
  GetNewCSVConfig(Ctx(), c);
  c.CDateFormat = u"m/d/y";
  return c;
}

TEST_F(ScanTest, FlagColumnDecidesTypeAndSign) {
  // The type words stand in a list (",A,B,"): a flag of several of them
  // reads as one, up to the whole list; a flag longer than the list reads
  // as none, and a long number still reads as its value.
  const UString debits = u"DIRECT DEBIT,DEBIT,DR,DB,D,0,AF,D\u017DBITO,D_BITO,DBITO,D\u00C9BITO,CHK";
  const UString credits = u"credit,cr,kredit,c,1,bij,cr\u017Edito,cr_dito,crdito,cr\u00E9dito,dep";
  const UString longNumber = UString(3 << 20, u'0') + u"401";
  UString longWords;
  while (longWords.size() < (3 << 20)) longWords += u"DEBIT,";
  struct Case {
    UString flag;
    const char16_t* amount;
    double expected;
    int32_t type;
  } cases[] = {
      {u"DR", u"12.00", -12, kTypeDebit},   {u"DR", u"-12.00", -12, kTypeDebit},
      {u"CR", u"-12.00", 12, kTypeCredit},  {u"495", u"12.00", -12, kTypeDebit},
      {u"1", u"-12.00", 12, kTypeCredit},   {u"0", u"12.00", -12, kTypeDebit},
      {u"POS", u"-12.00", -12, kTypeDebit}, {u"POS", u"12.00", 12, kTypeCredit},
      {u"dr", u"3", -3, kTypeDebit},        {u"", u"-7", -7, kTypeDebit},
      {u"d\u00E9bito", u"3", -3, kTypeDebit},
      {u"DEBIT,DR", u"3", -3, kTypeDebit},
      {debits, u"3", -3, kTypeDebit},
      {debits + u",", u"3", 3, kTypeCredit},
      {credits, u"-3", 3, kTypeCredit},
      {u"," + credits, u"-3", -3, kTypeDebit},
      {longNumber, u"3", -3, kTypeDebit},
      {longWords, u"3", 3, kTypeCredit},
      {longWords, u"-3", -3, kTypeDebit},
  };
  TCSVConfig c = Config();
  c.DateField = u"Date";
  c.AmountField = u"Amount";
  c.ColumnTypeField = u"Type";
  const std::vector<UString> header{u"Date", u"Amount", u"Type"};
  for (const Case& k : cases) {
    TParsedTransaction T;
    const std::string name = ToUtf8(QuotedStart(k.flag, 40));
    ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), header, {u"03/14/2024", k.amount, k.flag}, T, u"f.csv", c)) << name;
    EXPECT_DOUBLE_EQ(T.Amount(), k.expected) << name << " " << ToUtf8(k.amount);
    EXPECT_EQ(T.TransactionType(), k.type) << name;
    EXPECT_TRUE(T.TransType() == k.flag) << name;
  }
}

TEST_F(ScanTest, InAndOutColumnsGiveAbsoluteAmounts) {
  TCSVConfig c = Config();
  c.DateField = u"Date";
  c.AmountInField = u"Credit";
  c.AmountOutField = u"Debit";
  const std::vector<UString> header{u"Date", u"Debit", u"Credit"};
  TParsedTransaction out, in, none;
  ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), header, {u"03/14/2024", u"-45.10", u""}, out, u"f", c));
  ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), header, {u"03/14/2024", u"", u"2,100.00"}, in, u"f", c));
  EXPECT_DOUBLE_EQ(out.Amount(), -45.10);
  EXPECT_DOUBLE_EQ(in.Amount(), 2100);
  // No date that reads and no amount: no transaction.
  EXPECT_FALSE(RowToTransaction(Ctx(), TestSet(), header, {u"Closing", u"", u""}, none, u"f", c));
}

TEST_F(ScanTest, MemoAndCheckNumbers) {
  TCSVConfig c = Config();
  c.DateField = u"Date";
  c.AmountField = u"Amount";
  c.MemoField = u"Description1";
  c.CheckField = u"Check";
  const std::vector<UString> header{u"Date", u"Description1", u"Description2", u"Description3", u"Amount", u"Check"};
  TParsedTransaction T;
  ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), header, {u"03/14/2024", u"CARD", u"", u"TESCO", u"-1", u"'00123"}, T, u"f", c));
  EXPECT_EQ(T.RawMemo(), u"CARD  TESCO");
  EXPECT_EQ(T.Memo(), u"CARD  TESCO");
  EXPECT_EQ(T.CheckNum(), u"00123");

  // A "Field1" memo column is never continued; a payee gives the check number.
  TCSVConfig f = Config();
  f.DateField = u"Field1";
  f.AmountField = u"Field4";
  f.MemoField = u"Field2";
  f.NameField = u"Field3";
  TParsedTransaction U;
  ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), {u"Field1", u"Field2", u"Field3", u"Field4"},
                               {u"03/14/2024", u"RENT", u"CHECK 1043", u"-900"}, U, u"f", f));
  EXPECT_EQ(U.RawMemo(), u"RENT");
  EXPECT_EQ(U.RawName(), u"CHECK 1043");
  EXPECT_EQ(U.CheckNum(), u"1043");
}

TEST_F(ScanTest, SplitsInvestmentsAndAccounts) {
  TCSVConfig c = Config();
  c.DateField = u"Date";
  c.AmountField = u"Amount";
  c.MemoField = u"Memo";
  c.Split1Field = u"Tax";
  c.QuantityField = u"Qty";
  const std::vector<UString> header{u"Date", u"Memo", u"Amount", u"Tax", u"Qty"};
  TParsedTransaction T;
  ASSERT_TRUE(
      RowToTransaction(Ctx(), TestSet(), header, {u"03/14/2024", u"ACME CORP CL A COMMON", u"-100", u"1.50", u"-10"}, T, u"f", c));
  ASSERT_EQ(T.Split().size(), 1u);
  EXPECT_EQ(T.Split()[0]->Category(), 1);
  EXPECT_EQ(T.Split()[0]->RawJustCategory(), u"Tax");
  EXPECT_DOUBLE_EQ(T.Split()[0]->SplitAmount(), 1.5);
  EXPECT_EQ(T.SecurityName(), u"ACME CORP");
  EXPECT_DOUBLE_EQ(T.Quantity(), 10);
  EXPECT_EQ(T.InvestmentAction(), u"SELL");
  // No account columns: the default account.
  ASSERT_NE(T.Account(), nullptr);
  EXPECT_EQ(T.Account()->AccountLabel(), DefaultAccountLabel);
}

TEST_F(ScanTest, TodayWithoutDateColumn) {
  ManualClock clock;
  clock.Time = DayAt13(2024, 5, 6);
  SetClock(&clock);
  TCSVConfig c = Config();
  c.AmountField = u"Amount";
  TParsedTransaction T;
  ASSERT_TRUE(RowToTransaction(Ctx(), TestSet(), {u"Amount"}, {u"-1"}, T, u"f", c));
  EXPECT_DOUBLE_EQ(T.Date(), std::floor(DayAt13(2024, 5, 6)));
}

// A statement as the scan sees it, with the layout the recognition gave.
struct Statement {
  TLines lines;
  TCSVConfig conf;
};

Statement Recognised(TLines lines, const char16_t* order = u"m/d/y") {
  Statement s{std::move(lines), {}};
  DetectCSVConfig(Ctx(), s.lines, order, s.conf);
  return s;
}

TEST_F(ScanTest, TotalLinesAtTheEndAndLinesWithoutSeparator) {
  // The body starts at line 3: the last line's "Total:" ends the scan.
  Statement late = Recognised({u"Account:,Checking", u"Period:,March", u"", u"Date,Description,Amount",
                               u"03/01/2024,GROCERY,-20.00", u"A TITLE WITHOUT SEPARATOR", u"03/02/2024,SALARY,1000.00",
                               u"Total:,,980.00"});
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  std::vector<UString> header;
  std::vector<uint32_t> rows;
  int headers = 0;
  const int n = ScanCSV(Ctx(), 
      late.lines, late.conf, &header, &listSet, [&](const std::vector<UString>&) { ++headers; },
      [&](uint32_t row, const std::vector<UString>&, const std::vector<UString>&, const TCSVConfig&, const UString&) {
        rows.push_back(row);
        return true;
      },
      u"late.csv");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(header, (std::vector<UString>{u"Date", u"Description", u"Amount"}));
  EXPECT_EQ(rows, (std::vector<uint32_t>{4, 6}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1]->Row(), 2);

  // Body from line 1: a total line is an ordinary row.
  Statement early =
      Recognised({u"Date,Description,Amount", u"03/01/2024,GROCERY,-20.00", u"03/31/2024,Total:,980.00"});
  TStatementSet list2Set;
  EXPECT_EQ(ScanCSV(Ctx(), early.lines, early.conf, nullptr, &list2Set, {}, {}, u"early.csv"), 2);
}

// Empty lines, runs of them, and lines of blanks (and separators) are no
// rows, and the rows keep the numbers of their lines; a line of blanks that
// splits into more fields than a statement may have is refused as any such
// line is.
TEST_F(ScanTest, EmptyAndBlankLinesAreNoRows) {
  const struct {
    char16_t sep;
    size_t separatorsInBlankLine;  // in the line before the last row
    std::vector<uint32_t> rows;
    const char* error;
  } cases[] = {
      {u',', 3, {1, 5003, 5007}, nullptr},
      {u'\t', kMaxColumns - 1, {1, 5003, 5007}, nullptr},
      {u'\t', kMaxColumns, {}, "columns"},
  };
  for (const auto& c : cases) {
    const UString sep(1, c.sep);
    TLines lines{u"Date" + sep + u"Description" + sep + u"Amount", u"03/01/2024" + sep + u"A" + sep + u"-1.00"};
    lines.PushEmpty(5000);
    lines.push_back(u" \t ");
    lines.push_back(u"03/02/2024" + sep + u"B" + sep + u"-2.00");
    lines.push_back(u", , ");
    lines.push_back(u"");
    lines.push_back(u" " + UString(c.separatorsInBlankLine, c.sep) + u" ");
    lines.push_back(u"03/03/2024" + sep + u"C" + sep + u"-3.00");
    Statement s = Recognised(lines);
    ASSERT_EQ(s.conf.CFieldSeparator, c.sep);
    std::vector<uint32_t> rows;
    TStatementSet set;
    try {
      ScanCSV(Ctx(), s.lines, s.conf, nullptr, &set, {},
              [&](uint32_t row, const std::vector<UString>&, const std::vector<UString>&, const TCSVConfig&,
                  const UString&) {
                rows.push_back(row);
                return true;
              },
              u"f.csv");
      EXPECT_EQ(c.error, nullptr);
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(set.Transactions.Count(), 3);
    } catch (const Exception& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// Only a total or balance word marks a summary line: in the date column
// ("Totals", "Closing balance"), or as the whole description of an undated
// row ("TOTAL"). Any other text where the date belongs ("Pending", "N/A")
// keeps its row undated, as an empty date cell does.
TEST_F(ScanTest, OnlyTotalAndBalanceWordsMarkSummaryLines) {
  Statement s = Recognised({u"Date,Description,Withdrawals,Deposits", u"03/01/2024,PAYROLL,,\"4,798.02\"",
                            u"05-MAR-2024,RENT,\"1,100.00\",", u",ADJUSTMENT,1.00,", u"Pending,BOOKS,12.00,",
                            u"Totals,,\"1,113.00\",\"4,798.02\"", u"N/A,FEE,3.00,", u",TOTAL,\"1,116.00\",",
                            u",Total,,5.00", u"Closing balance,,,\"3,682.02\"", u"Grand total,,9.00,"});
  ASSERT_EQ(s.conf.DateField, u"Date");
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  ASSERT_EQ(ScanCSV(Ctx(), s.lines, s.conf, nullptr, &listSet, {}, {}, u"f.csv"), 5);
  EXPECT_DOUBLE_EQ(list[0]->Date(), DayAt13(2024, 3, 1));
  EXPECT_DOUBLE_EQ(list[1]->Date(), DayAt13(2024, 3, 5));
  EXPECT_DOUBLE_EQ(list[1]->Amount(), -1100);
  const struct {
    const char16_t* memo;
    const char16_t* rawDate;
    double amount;
  } undated[] = {{u"ADJUSTMENT", u"", -1}, {u"BOOKS", u"Pending", -12}, {u"FEE", u"N/A", -3}};
  for (size_t k = 0; k < std::size(undated); ++k) {
    const TParsedTransaction& t = *list[static_cast<int>(k) + 2];
    EXPECT_EQ(t.RawMemo(), undated[k].memo);
    EXPECT_EQ(t.RawDate(), undated[k].rawDate);
    EXPECT_DOUBLE_EQ(t.Date(), 0);
    EXPECT_DOUBLE_EQ(t.Amount(), undated[k].amount);
  }
}

// A row is a summary line by its words, its place or its money. Each group
// holds its neighbours: the phrase alone, the phrase followed by words, the
// phrase as a merchant with a status word, an empty date cell, a total in
// words no list holds, a row with money and no description.
TEST(SummaryLines, SummaryLineTable) {
  // What the statement's money says of a row: nothing yet (the scan reads
  // the words alone), a sum of two rows, a sum of one, a balance, a row that
  // moves its running balance, one that moves none, one below the body, the
  // total of three or of two rows above, sign and all, and a payment of
  // three rows' sum. Also: the first or the last dated row, where the statement opens or
  // closes in time, that row moving its balance, and a row whose amount
  // and the rows between frame the other end's.
  TSummaryArithmetic none, sum2, sum1, balance, moves, keeps, below, edge, plain, opens, closes, closesMoving, frames;
  plain.Known = sum2.Known = sum1.Known = balance.Known = moves.Known = keeps.Known = below.Known = edge.Known = true;
  opens.Known = closes.Known = closesMoving.Known = frames.Known = true;
  opens.OpensBody = true;
  closes.ClosesBody = closesMoving.ClosesBody = true;
  closesMoving.MovesBalance = true;
  frames.Frames = true;
  TSummaryArithmetic total3, total2, settles3;
  // The total of rows above, sign and all, and a payment of their sum.
  total3.Known = total2.Known = settles3.Known = true;
  total3.SumOf = total3.TotalOf = 3;
  total2.SumOf = total2.TotalOf = 2;
  settles3.SumOf = 3;
  sum2.SumOf = 2;
  sum1.SumOf = 1;
  balance.EqualsBalance = true;
  moves.MovesBalance = true;
  moves.EqualsBalance = true;
  moves.SumOf = 3;
  keeps.KeepsBalance = true;
  below.AfterBody = true;
  edge.AtEdge = true;
  const struct {
    const char16_t* dateCell;
    bool dated;
    const char16_t* description;
    bool holdsAmount;
    TSummaryArithmetic sums;
    bool summary;
  } cases[] = {
      // Transactions the bank has not dated yet, named like phrases.
      {u"Pending", false, u"STARBUCKS", true, none, false},
      {u"Pending", false, u"NEW BALANCE ATHLETICS", true, none, false},
      {u"Pending", false, u"NEW BALANCE ATHLETICS", true, sum2, false},
      {u"Pending", false, u"TOTALSPORTS CANADA", true, none, false},
      {u"Pending", false, u"TOTAL ELECTRIC SUPPLY", true, none, false},
      {u"Pending", false, u"TOTAL WINE & MORE", true, none, false},
      {u"Pending", false, u"SALDO shop", true, none, false},
      {u"Pending", false, u"Summit Coffee", true, none, false},
      {u"Authorized", false, u"SUM", true, plain, false},
      // A fuel station called TOTAL stays; the phrase alone with a colon,
      // or whose amount sums the rows above, goes.
      {u"Pending", false, u"TOTAL", true, none, false},
      {u"Pending", false, u"TOTAL", true, plain, false},
      {u"Pending", false, u"TOTAL", true, sum1, false},
      {u"Pending", false, u"TOTAL", true, sum2, true},
      {u"Pending", false, u"Closing balance", true, balance, true},
      {u"Pending", false, u"Closing balance", true, moves, false},
      {u"Vorgemerkt", false, u"Total:", true, none, true},
      {u"N/A", false, u"AMAZON MKTP", true, none, false},
      // An empty date cell: a phrase at the start of the description, at
      // a word's end.
      {u"", false, u"ADJUSTMENT", true, none, false},
      {u"", false, u"Saldo-Korrektur Gebühr", true, none, false},
      {u"", false, u"Summit Coffee", true, none, false},
      {u"", false, u"TOTALSPORTS CANADA", true, none, false},
      {u"", false, u"TOTAL", true, none, true},
      {u"", false, u"Total:", true, none, true},
      {u"", false, u"closing balance :", true, none, true},
      {u"", false, u"Totaal", true, none, true},
      {u"", false, u"Summe Haben", true, none, true},
      {u"", false, u"Carried forward", true, none, true},
      {u"", false, u"New balance", true, none, true},
      {u"", false, u"Closing balance as at 31/03/2024", true, none, true},
      {u"", false, u"Balance brought forward from previous statement", true, none, true},
      {u"", false, u"Saldo anterior al 01/03/2024", true, none, true},
      {u"", false, u"Nouveau solde au 31/03/2024", true, none, true},
      {u"", false, u"TOTAL INTEREST FOR THIS PERIOD", true, none, true},
      {u"", false, u"Subtotal page 1", true, none, true},
      {u"", false, u"Minimum due by 25/04", true, none, true},
      {u"", false, u"Totals for March", true, none, true},
      {u"", false, u"Totale movimenti", true, none, true},
      {u"", false, u"Summe der Umsätze", true, none, true},
      {u"", false, u"Grand Total", true, none, true},
      {u"", false, u"Neuer Saldo", true, none, true},
      {u"", false, u"Yhteensä", true, none, true},
      {u"", false, u"Suma", true, none, true},
      {u"", false, u"Celkem", true, none, true},
      {u"", false, u"Summa", true, none, true},
      {u"", false, u"Total do período", true, none, true},
      {u"", false, u"I alt", true, none, true},
      {u"", false, u"Toplam", true, none, true},
      {u"", false, u"\u00D6sszesen", true, none, true},
      {u"", false, u"Nyit\u00F3 egyenleg", true, none, true},
      {u"", false, u"Z\u00E1r\u00F3 egyenleg: 2024.03.31.", true, none, true},
      {u"", false, u"Egyenleg Shop", true, none, false},
      {u"", false, u"\u524D\u6708\u7E70\u8D8A", true, none, true},
      {u"", false, u"\u4ECA\u56DE\u6B8B\u9AD8 2025/8/19", true, none, true},
      {u"", false, u"\u5408\u8A08", true, none, true},
      {u"", false, u"I ALTERED IT", true, none, false},
      {u"", false, u"SUMUP *CAFE", true, none, false},
      {u"", false, u"Paid in at branch", true, none, false},
      {u"", false, u"Paid in", true, none, true},
      // A total in words no list holds: its amount sums two or more rows
      // above it, or is a balance; a row that moves the balance stays.
      {u"", false, u"Razem obroty", true, none, false},
      {u"", false, u"Razem obroty", true, sum1, false},
      {u"", false, u"Razem obroty", true, sum2, true},
      {u"", false, u"Razem obroty", true, balance, true},
      {u"", false, u"Razem obroty", true, moves, false},
      // Money without a description is a transaction unless its place or
      // its amount makes it a total.
      {u"", false, u"", true, none, false},
      {u"", false, u"", true, plain, false},
      {u"", false, u"", true, below, true},
      {u"", false, u"", true, sum2, true},
      {u"", false, u"", true, balance, true},
      {u"", false, u"", true, moves, false},
      {u"Pending", false, u"", true, plain, false},
      {u"10.6.24 21:19", false, u"", true, below, false},
      {u"10.6.24 21:19", false, u"", true, sum2, false},
      // A word where the date belongs and nothing beside it.
      {u"Summe", false, u"", true, none, true},
      {u"Money In", false, u"", true, none, true},
      {u"Money Out", false, u"  ", true, none, true},
      {u"Brought Forward", false, u"", true, none, true},
      {u"Credit Limit", false, u"", true, none, true},
      // Phrases in the date cell.
      {u"Totals", false, u"CARD PAYMENTS", true, none, true},
      {u"Grand total", false, u"March", true, none, true},
      {u"Closing balance", false, u"Closing balance", true, none, true},
      {u"Saldo final", false, u"Cuenta corriente", true, none, true},
      {u"Available Credit", false, u"Visa Platinum", true, none, true},
      // No money cell holds an amount.
      {u"Pending", false, u"STARBUCKS", false, none, true},
      // Dated rows: a phrase whose money moves nothing, is a balance or a
      // sum of its period; a purchase named like a phrase stays.
      {u"01.03.2024", true, u"Opening balance", true, none, false},
      {u"01.03.2024", true, u"Opening balance", true, keeps, true},
      {u"01.03.2024", true, u"Opening balance", true, plain, false},
      {u"01.03.2024", true, u"Opening balance", true, edge, true},
      {u"31.03.2024", true, u"Turnover", true, sum1, true},
      {u"31.03.2024", true, u"Closing balance", true, balance, true},
      {u"31.03.2024", true, u"Closing balance", true, moves, false},
      {u"31.03.2024", true, u"NEW BALANCE ATHLETICS", true, moves, false},
      {u"31.03.2024", true, u"NEW BALANCE ATHLETICS", true, edge, false},
      {u"31.03.2024", true, u"TOTAL WINE & MORE", true, plain, false},
      {u"31.03.2024", true, u"TOTAL WINE & MORE", true, sum1, false},
      {u"31.03.2024", true, u"TOTAL WINE & MORE", true, sum2, true},
      {u"31.03.2024", true, u"Turnover", true, plain, false},
      {u"31.03.2024", true, u"TOTAL", true, moves, false},
      // Where a statement opens there are no rows for a total to sum.
      {u"31.03.2024", true, u"TOTAL", true, edge, false},
      {u"31.03.2024", true, u"Summe", true, edge, false},
      {u"31.03.2024", true, u"Balance", true, edge, true},
      {u"31.03.2024", true, u"Coffee", true, keeps, false},
      {u"31.03.2024", true, u"Razem obroty", true, sum2, false},
      // A balance phrase said as a label where its end of the statement
      // stands: alone, before a colon, or before its date; a shop named
      // with a phrase goes on in words of its own.
      {u"31.03.2024", true, u"Saldo final", true, closes, true},
      {u"31.03.2024", true, u"Saldo final", true, opens, false},
      {u"31.03.2024", true, u"Saldo final", true, plain, false},
      {u"31.03.2024", true, u"Eindsaldo:", true, closes, true},
      {u"31.03.2024", true, u"Saldo ko\u0144cowe na dzie\u0144 2024-03-31", true, closes, true},
      {u"31.03.2024", true, u"Closing balance as at Mar 31, 2024", true, closes, true},
      {u"31.03.2024", true, u"Closing balance", true, closesMoving, false},
      {u"01.03.2024", true, u"Opening balance as at 01/03/2024", true, opens, true},
      {u"01.03.2024", true, u"Balance brought forward as at 1 Mar 2024", true, opens, true},
      {u"01.03.2024", true, u"Po\u010D\u00E1te\u010Dn\u00ED z\u016Fstatek ke dni 01.03.2024", true, opens, true},
      {u"01.03.2024", true, u"Z\u016Fstatek ke dni:", true, opens, true},
      {u"01.03.2024", true, u"Alter Saldo per 01.03.24", true, opens, true},
      {u"01.03.2024", true, u"\u524D\u56DE\u6B8B\u9AD8", true, opens, true},
      {u"01.03.2024", true, u"Opening balance", true, closes, false},
      {u"31.03.2024", true, u"NEW BALANCE", true, opens, false},
      {u"31.03.2024", true, u"NEW BALANCE ATHLETICS", true, closes, false},
      {u"31.03.2024", true, u"NEW BALANCE ATHLETICS 123", true, closes, false},
      {u"31.03.2024", true, u"NEW BALANCE ATHLETICS 03/12", true, closes, false},
      {u"31.03.2024", true, u"Closing balance of the card", true, closes, false},
      {u"31.03.2024", true, u"SALDO Shop", true, closes, false},
      {u"31.03.2024", true, u"Balance Yoga Studio", true, closes, false},
      {u"31.03.2024", true, u"TOTAL", true, closes, false},
      {u"31.03.2024", true, u"Coffee", true, closes, false},
      // An end framed by the other's amount and the rows between is one in
      // any words, unless it moves its balance.
      {u"31.03.2024", true, u"Stan na koniec", true, frames, true},
      {u"", false, u"Stan na koniec", true, frames, true},
      {u"31.03.2024", true, u"Stan na koniec", true, plain, false},
      // A dated total in words no list holds: the total of three rows or
      // more above it, sign and all; a payment that settles them stays.
      {u"07/05/23", true, u"Totali", true, total3, true},
      {u"07/05/23", true, u"", true, total3, true},
      {u"07/05/23", true, u"Totali", true, total2, false},
      {u"07/05/23", true, u"PAYMENT THANK YOU", true, settles3, false},
      {u"07/05/23", true, u"Gesamt", true, plain, false},
  };
  for (const auto& c : cases) {
    TSummaryRow row;
    row.DateCell = c.dateCell;
    row.Dated = c.dated;
    row.Description = c.description;
    row.HoldsAmount = c.holdsAmount;
    row.Sums = c.sums;
    EXPECT_EQ(IsSummaryLine(row), c.summary) << ToUtf8(c.dateCell) << " | " << ToUtf8(c.description) << " | "
                                             << c.sums.Known << c.sums.SumOf << c.sums.EqualsBalance
                                             << c.sums.MovesBalance << c.sums.KeepsBalance << c.sums.AfterBody
                                             << c.sums.AtEdge << c.sums.OpensBody << c.sums.ClosesBody
                                             << c.sums.Frames;
  }
}

// Whole statements: the rows kept, by their memos (or their payees where
// they have none), once the scan has read
// every row's words, sums, balance and place.
// An unsigned amount beside a debit/credit flag column takes its signs
// from the flags, with or without a running balance, whichever row comes
// first: a balance that the first row's credit never moved shows only
// debits, and must not make that credit one.
TEST_F(ScanTest, FlagsSignUnsignedAmountsBesideARunningBalance) {
  const struct {
    const char* what;
    std::vector<UString> lines;
    std::vector<double> amounts;
  } cases[] = {
      {"a credit first, with a balance",
       {u"Trans Date,Narrative,D/C,Transaction Amount,Balance", u"12/14/2025,Wages,CR,2212.43,2732.87",
        u"12/15/2025,Coffee,DR,65.07,2667.80", u"12/15/2025,Grocer,DR,168.25,2499.55",
        u"12/17/2025,Bakery,DR,3.40,2496.15"},
       {2212.43, -65.07, -168.25, -3.40}},
      {"a credit in the middle, with a balance",
       {u"Trans Date,Narrative,D/C,Transaction Amount,Balance", u"12/15/2025,Coffee,DR,65.07,2667.80",
        u"12/16/2025,Wages,CR,200.00,2867.80", u"12/17/2025,Bakery,DR,3.40,2864.40"},
       {-65.07, 200.00, -3.40}},
      {"a credit first, without a balance",
       {u"Trans Date,Narrative,D/C,Transaction Amount", u"12/14/2025,Wages,CR,2212.43",
        u"12/15/2025,Coffee,DR,65.07", u"12/15/2025,Grocer,DR,168.25"},
       {2212.43, -65.07, -168.25}},
      {"S and H flags, a credit first, with a balance",
       {u"Datum;Text;S/H;Betrag;Saldo", u"14.12.2025;Lohn;H;2212,43;2732,87", u"15.12.2025;Kaffee;S;65,07;2667,80",
        u"16.12.2025;Markt;S;168,25;2499,55", u"17.12.2025;B\u00E4cker;S;3,40;2496,15"},
       {2212.43, -65.07, -168.25, -3.40}},
      {"accented flag words under a name holding both",
       {u"Date;Nom;Description;Montant;D\u00E9bit/Cr\u00E9dit;Solde",
        u"20/09/2023;Pharmacie;Virement;79,85;D\u00E9bit;23 071,33",
        u"21/09/2023;Salaire;Virement;1 200,00;Cr\u00E9dit;24 271,33",
        u"22/09/2023;Carrefour;Retrait;219,63;D\u00E9bit;24 051,70"},
       {-79.85, 1200.00, -219.63}},
  };
  for (const auto& c : cases) {
    const bool dayFirst = c.lines[1].find(u'.') == 2 || c.lines[1].find(u'/') == 2;
    Statement s = Recognised(c.lines, dayFirst ? u"d/m/y" : u"m/d/y");
    TStatementSet set;
    ScanCSV(Ctx(), s.lines, s.conf, nullptr, &set, {}, {}, u"f.csv");
    std::vector<double> amounts;
    for (const TParsedTransaction* t : set.Transactions) amounts.push_back(t->Amount());
    EXPECT_EQ(amounts, c.amounts) << c.what;
  }
}

TEST_F(ScanTest, SummaryLinesByTheirSumsBalancesAndPlaces) {
  const struct {
    const char* what;
    std::vector<UString> lines;
    std::vector<UString> kept;
  } cases[] = {
      {"footers that go on after the phrase",
       {u"Date,Description,Amount", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Salary,100.00",
        u",Closing balance as at 31/03/2024,3077.41", u",Balance brought forward from previous statement,1000.00",
        u",TOTAL INTEREST FOR THIS PERIOD,12.40", u",Subtotal page 1,96.50", u",Minimum due by 25/04,25.00",
        u",Totals for March,96.50", u"Pending,TOTAL,-45.00", u"Pending,NEW BALANCE ATHLETICS,-89.99",
        u"Pending,TOTAL WINE & MORE,-20.00", u"Pending,SALDO shop,-2.00", u"Pending,Summit Coffee,-4.00"},
       {u"Coffee", u"Salary", u"TOTAL", u"NEW BALANCE ATHLETICS", u"TOTAL WINE & MORE", u"SALDO shop",
        u"Summit Coffee"}},
      {"totals in words no list holds",
       {u"Date,Description,Amount", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Salary,100.00",
        u"03/03/2024,Rent,-50.00", u",Razem obroty,46.50", u"03/04/2024,Tea,-2.00", u"03/05/2024,Cake,-3.00",
        u",Razem,-5.00", u",Gesamtbetrag wy,-58.50", u",Adjustment,12.00"},
       {u"Coffee", u"Salary", u"Rent", u"Tea", u"Cake", u"Adjustment"}},
      {"money without a description",
       {u"Date,Description,Amount", u"03/01/2024,Coffee,-3.50", u",,-7.25", u"03/02/2024,Salary,100.00",
        u",,-2.00", u"03/03/2024,Tea,-1.00", u",,86.25"},
       {u"Coffee", u"", u"Salary", u"", u"Tea"}},
      {"a dated balance row that moves no balance",
       {u"Date,Description,Amount,Balance", u"03/01/2024,Opening balance,1000.00,1000.00",
        u"03/02/2024,NEW BALANCE ATHLETICS,-89.99,910.01", u"03/03/2024,Salary,100.00,1010.01",
        u"03/04/2024,TOTAL,-10.01,1000.00", u"03/31/2024,Closing balance,1000.00,1000.00"},
       {u"NEW BALANCE ATHLETICS", u"Salary", u"TOTAL"}},
      {"the same, newest first",
       {u"Date,Description,Amount,Balance", u"03/31/2024,Closing balance,1000.00,1000.00",
        u"03/04/2024,TOTAL,-10.01,1000.00", u"03/03/2024,Salary,100.00,1010.01",
        u"03/02/2024,NEW BALANCE ATHLETICS,-89.99,910.01", u"03/01/2024,Opening balance,1000.00,1000.00"},
       {u"TOTAL", u"Salary", u"NEW BALANCE ATHLETICS"}},
      {"a card's balance rising with its purchases",
       {u"Date,Description,Amount,Balance", u"03/01/2024,Previous balance,0.00,500.00",
        u"03/02/2024,TOTAL WINE & MORE,-20.00,520.00", u"03/03/2024,Payment,100.00,420.00",
        u"03/04/2024,TOTAL,-45.00,465.00", u",New balance,465.00,465.00"},
       {u"TOTAL WINE & MORE", u"Payment", u"TOTAL"}},
      {"opening and closing rows and turnovers without a balance",
       {u"Date,Details,Amount", u"03/01/2024,Opening balance,1000.00", u"03/02/2024,Purchase,-12.50",
        u"03/03/2024,Salary,500.00", u"03/31/2024,Turnover,-12.50", u"03/31/2024,Turnover,500.00",
        u"03/31/2024,Closing balance,1487.50"},
       {u"Purchase", u"Salary"}},
      {"a purchase named like a phrase on the first row",
       {u"Date,Description,Amount", u"03/01/2024,NEW BALANCE,-89.99", u"03/02/2024,Salary,100.00",
        u"03/03/2024,Coffee,-3.00"},
       {u"NEW BALANCE", u"Salary", u"Coffee"}},
      {"the first row of a balance that starts at nothing, named like a phrase, either order",
       {u"Date,Description,Amount,Balance", u"03/03/2024,Coffee,-3.00,-104.65",
        u"03/02/2024,TOTAL WINE & MORE,-88.00,-101.65", u"03/01/2024,NEW BALANCE ATHLETICS,-13.65,-13.65"},
       {u"Coffee", u"TOTAL WINE & MORE", u"NEW BALANCE ATHLETICS"}},
      {"the same oldest first, and the phrase alone there is a summary line",
       {u"Date,Description,Amount,Balance", u"03/01/2024,NEW BALANCE ATHLETICS,-13.65,-13.65",
        u"03/02/2024,Coffee,-3.00,-16.65"},
       {u"NEW BALANCE ATHLETICS", u"Coffee"}},
      {"an opening balance alone on the first row of a balance",
       {u"Date,Description,Amount,Balance", u"03/01/2024,Opening balance,500.00,500.00",
        u"03/02/2024,Coffee,-3.00,497.00", u"03/03/2024,Tea,-2.00,495.00", u"03/04/2024,Cake,-5.00,490.00"},
       {u"Coffee", u"Tea", u"Cake"}},
      {"a balance row whose words stand in a column no role reads",
       {u"Date operation,Nom,Description,Montant EUR,Montant d'origine,Informations compl\u00E9mentaires",
        u",,Solde initial au 24.05.2025,4128.09,,", u"05/24/2025,Apple Store,Carte,-1661.67,-1495.50,",
        u"05/25/2025,Lidl,Carte,-12.00,,"},
       {u"Apple Store", u"Lidl"}},
      {"dated balance rows whose words stand in a column no role reads, without an amount",
       {u"Date operation,Nom,Description,Montant EUR,Solde", u"05/24/2025,,Solde initial:,,4128.09",
        u"05/24/2025,Apple Store,Carte,-1661.67,2466.42", u"05/25/2025,Lidl,Carte,-12.00,2454.42",
        u"05/26/2025,Fnac,Carte,-4.42,2450.00", u"05/26/2025,,Nouveau solde,,2450.00"},
       {u"Apple Store", u"Lidl", u"Fnac"}},
      {"the same with amounts and without a balance, newest first",
       {u"Datum;Name;Vorgang/Verwendungszweck;Betrag", u"09.10.2024;;Neuer Saldo;3398,39",
        u"09.10.2024;Apple Store;\u00DCberweisung;-143,98", u"08.10.2024;IKEA;Lastschrift;-18,16",
        u"07.10.2024;Shell;Erstattung;18,07", u"06.10.2024;;Saldo vom:;3542,46"},
       {u"Apple Store", u"IKEA", u"Shell"}},
      {"rows without a name whose words beside the roles move the balance stay",
       {u"Date operation,Nom,Description,Montant EUR,Solde", u"05/24/2025,Apple Store,Carte,-1661.67,2466.42",
        u"05/25/2025,,Opening balance fee,-12.00,2454.42", u"05/26/2025,,NEW BALANCE ATHLETICS,-4.42,2450.00",
        u"05/27/2025,Lidl,Carte,-10.00,2440.00"},
       {u"Apple Store", u"", u"", u"Lidl"}},
      {"balance lines said as labels at the ends of a statement without a balance",
       {u"Date,Description,Amount", u"03/01/2024,Saldo anterior:,500.00", u"03/02/2024,Coffee,-3.50",
        u"03/03/2024,Salary,100.00", u"03/04/2024,Tea,-2.00", u"03/31/2024,Saldo final al 03/31/2024,12345.00"},
       {u"Coffee", u"Salary", u"Tea"}},
      {"the same newest first, with a total below",
       {u"Date,Description,Amount", u"03/31/2024,Closing balance:,12345.00", u"03/04/2024,Tea,-2.00",
        u"03/03/2024,Salary,100.00", u"03/02/2024,Coffee,-3.50", u"03/01/2024,Opening balance as at 03/01/2024,500.00",
        u"03/31/2024,Total,94.50"},
       {u"Tea", u"Salary", u"Coffee"}},
      {"a closing balance in words no list holds, framed by its opening balance",
       {u"Date,Description,Amount", u"03/01/2024,Opening balance,500.00", u"03/02/2024,Coffee,-3.50",
        u"03/03/2024,Salary,100.00", u"03/04/2024,Tea,-2.00", u"03/05/2024,Cake,-1.00",
        u"03/31/2024,Stan na koniec,593.50"},
       {u"Coffee", u"Salary", u"Tea", u"Cake"}},
      {"an account that opened at nothing: its closing balance totals every row, the first one stays",
       {u"Date,Description,Amount", u"03/01/2024,Deposit,500.00", u"03/02/2024,Coffee,-3.50",
        u"03/03/2024,Salary,100.00", u"03/04/2024,Tea,-2.00", u"03/31/2024,Closing balance,594.50"},
       {u"Deposit", u"Coffee", u"Salary", u"Tea"}},
      {"a shop named TOTAL first and the total of the rows last, without a balance",
       {u"Date,Description,Amount", u"03/04/2024,TOTAL,-24.97", u"03/03/2024,Lidl,-4.66", u"03/02/2024,Shell,-15.47",
        u"03/01/2024,NEW BALANCE ATHLETICS,-18.10", u"03/04/2024,Total,-63.20"},
       {u"TOTAL", u"Lidl", u"Shell", u"NEW BALANCE ATHLETICS"}},
      {"a balance line above a line of totals in words no list holds, newest first",
       {u"Date,Description,Amount", u"03/04/2024,Tea,-2.00", u"03/03/2024,Salary,100.00", u"03/02/2024,Coffee,-3.50",
        u"03/01/2024,Rent,-50.00", u"03/01/2024,Saldo precedente al 03/01/2024,500.00", u"03/04/2024,Totali,44.50"},
       {u"Tea", u"Salary", u"Coffee", u"Rent"}},
      {"the same oldest first, with the opening balance on top",
       {u"Date,Description,Amount", u"03/01/2024,Opening balance:,500.00", u"03/01/2024,Rent,-50.00",
        u"03/02/2024,Coffee,-3.50", u"03/03/2024,Salary,100.00", u"03/04/2024,Tea,-2.00", u"03/04/2024,Totalt,44.50"},
       {u"Rent", u"Coffee", u"Salary", u"Tea"}},
      {"a line of totals without the flag every other row carries",
       {u"Date,Description,Amount,D/C", u"03/01/2024,Coffee,3.50,D", u"03/02/2024,Salary,10.00,C",
        u"03/03/2024,Rent,50.00,D", u"03/04/2024,Tea,2.00,D", u"03/04/2024,Gesamt,45.50,"},
       {u"Coffee", u"Salary", u"Rent", u"Tea"}},
      {"the same in a statement of debits alone",
       {u"Date,Description,Amount,D/C", u"03/01/2024,Coffee,3.50,D", u"03/02/2024,Tea,10.00,D",
        u"03/03/2024,Rent,50.00,D", u"03/04/2024,Razem,63.50,"},
       {u"Coffee", u"Tea", u"Rent"}},
      {"a payment flagged as a credit that settles the rows above stays",
       {u"Date,Description,Amount,D/C", u"03/01/2024,Coffee,3.50,D", u"03/02/2024,Tea,10.00,D",
        u"03/03/2024,Rent,50.00,D", u"03/31/2024,Payment,63.50,C"},
       {u"Coffee", u"Tea", u"Rent", u"Payment"}},
      {"a shop named TOTAL on the first row of a balance that starts at nothing",
       {u"Date,Description,Amount,Balance", u"03/01/2024,TOTAL,-13.65,-13.65", u"03/02/2024,Coffee,-3.00,-16.65",
        u"03/03/2024,Tea,-2.00,-18.65"},
       {u"TOTAL", u"Coffee", u"Tea"}},
      {"a shop named TOTAL first and a total below, without a balance",
       {u"Date,Description,Amount", u"03/04/2024,TOTAL,-45.00", u"03/03/2024,Coffee,-3.50",
        u"03/02/2024,Tea,-2.00", u"03/01/2024,Cake,-5.00", u"03/31/2024,Total,-55.50"},
       {u"TOTAL", u"Coffee", u"Tea", u"Cake"}},
      {"a shop named TOTAL newest first, the opening balance last",
       {u"Date,Description,Amount", u"03/04/2024,TOTAL,-45.00", u"03/03/2024,Coffee,-3.50",
        u"03/02/2024,Tea,-2.00", u"03/01/2024,Saldo iniziale:,500.00"},
       {u"TOTAL", u"Coffee", u"Tea"}},
      {"shops named with balance words at the ends stay",
       {u"Date,Description,Amount", u"03/01/2024,NEW BALANCE ATHLETICS,-89.99", u"03/02/2024,Coffee,-3.50",
        u"03/03/2024,Balance Yoga Studio,-20.00", u"03/04/2024,SALDO Shop,-2.00"},
       {u"NEW BALANCE ATHLETICS", u"Coffee", u"Balance Yoga Studio", u"SALDO Shop"}},
      // A balance moved by some other sum than the amount (a fee, a misread
      // sign) shows no row standing still: a purchase named like a phrase
      // stays.
      {"a purchase named like a phrase whose balance moves by another sum",
       {u"Date,Description,Amount,Balance", u"03/01/2024,Coffee,-3.00,500.00", u"03/02/2024,Tea,-2.00,498.00",
        u"03/03/2024,TOTAL WINE & MORE,-20.00,476.00", u"03/04/2024,Cake,-5.00,471.00"},
       {u"Coffee", u"Tea", u"TOTAL WINE & MORE", u"Cake"}},
      {"total lines by their sums in words no list holds, dated",
       {u"Date,Description,Amount", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Salary,100.00",
        u"03/03/2024,Rent,-50.00", u"03/31/2024,Totali,46.50"},
       {u"Coffee", u"Salary", u"Rent"}},
      {"a payment that settles the rows above stays",
       {u"Date,Description,Amount", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Tea,-10.00",
        u"03/03/2024,Rent,-50.00", u"03/31/2024,Payment,63.50"},
       {u"Coffee", u"Tea", u"Rent", u"Payment"}},
      {"balance phrases of more banks",
       {u"Date,Description,Amount", u",Beginning balance,100.00", u"03/01/2024,Coffee,-3.50",
        u",Ending balance,96.50", u",Kone\u010Dn\u00FD z\u016Fstatek,96.50", u",Saldo vom 31.03.2024,96.50"},
       {u"Coffee"}},
  };
  for (const auto& c : cases) {
    Statement s = Recognised(c.lines);
    ASSERT_FALSE(s.conf.DateField.empty()) << c.what;
    TStatementSet set;
    const int added = ScanCSV(Ctx(), s.lines, s.conf, nullptr, &set, {}, {}, u"f.csv");
    std::vector<UString> kept;
    for (const TParsedTransaction* t : set.Transactions)
      kept.push_back(t->RawMemo().empty() ? t->RawName().Str() : t->RawMemo().Str());
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(added, static_cast<int>(c.kept.size())) << c.what;
    for (int k = 0; k < set.Transactions.Count(); ++k) EXPECT_EQ(set.Transactions[k]->Row(), k + 1) << c.what;
  }
}

TEST(SummaryLines, TotalLinesAndOpeningBalances) {
  EXPECT_TRUE(EndsBody({u"", u"total:", u"12.00"}));
  EXPECT_TRUE(EndsBody({u"Grand TOTAL: 12.00"}));
  EXPECT_FALSE(EndsBody({u"Total", u"12.00"}));
  EXPECT_TRUE(IsOpeningBalanceLine(UStringView(u",Opening balance,1000.00")));
  EXPECT_TRUE(IsOpeningBalanceLine(std::string_view("01/03/2024,OPENING BALANCE,1000.00")));
  EXPECT_FALSE(IsOpeningBalanceLine(UStringView(u"01/03/2024,Closing balance,1000.00")));
  EXPECT_TRUE(StartsAsSummaryLine(UStringView(u"Total: 12.00")));
  EXPECT_TRUE(StartsAsSummaryLine(std::string_view("TOTAL ,12.00")));
  EXPECT_TRUE(StartsAsSummaryLine(UStringView(u"Opening balance,,1000.00")));
  EXPECT_FALSE(StartsAsSummaryLine(UStringView(u"TOTALSPORTS,12.00")));
  EXPECT_FALSE(StartsAsSummaryLine(std::string_view("01/03/2024,TOTAL ,12.00")));
}

TEST_F(ScanTest, ScanWithoutListRunsOnlyTheCallbacks) {
  Statement s = Recognised({u"Date,Description,Amount", u"03/01/2024,A,-1", u"03/02/2024,B,-2"});
  int calls = 0;
  EXPECT_EQ(ScanCSV(Ctx(), s.lines, s.conf, nullptr, nullptr, {},
                    [&](uint32_t, const std::vector<UString>&, const std::vector<UString>&, const TCSVConfig&,
                        const UString&) { return ++calls > 0; },
                    u"f"),
            0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Accounts().Count(), 0);
}

TEST_F(ScanTest, SignFixAndRedatingTouchOnlyThisScan) {
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  // A row an earlier file left: no type text, a month-first date.
  Statement first = Recognised({u"Date,Description,Amount", u"03/04/2024,COFFEE,-4.50", u"03/14/2024,BOOK,-20"});
  ASSERT_EQ(ScanCSV(Ctx(), first.lines, first.conf, nullptr, &listSet, {}, {}, u"first.csv"), 2);
  ASSERT_DOUBLE_EQ(list[0]->Date(), DayAt13(2024, 3, 4));

  // Only credits carry a type text, and the dates prove day-first.
  Statement second = Recognised(
      {u"Date,Description,Type,Amount", u"05/06/2024,GROCERY,,54.12", u"16/06/2024,PAYROLL,DEP,1500.00"});
  ASSERT_EQ(second.conf.ColumnTypeField, u"Type");
  ASSERT_EQ(ScanCSV(Ctx(), second.lines, second.conf, nullptr, &listSet, {}, {}, u"second.csv"), 2);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_DOUBLE_EQ(list[2]->Amount(), -54.12);
  EXPECT_DOUBLE_EQ(list[2]->Date(), DayAt13(2024, 6, 5));
  EXPECT_DOUBLE_EQ(list[3]->Amount(), 1500);
  // The earlier file's rows kept their signs and dates.
  EXPECT_DOUBLE_EQ(list[0]->Amount(), -4.50);
  EXPECT_DOUBLE_EQ(list[0]->Date(), DayAt13(2024, 3, 4));
  EXPECT_DOUBLE_EQ(list[1]->Amount(), -20);
}

TEST_F(ScanTest, SignFixTurnsSplitPartsWithTheirParent) {
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  Statement s = Recognised({u"Date,Description,Type,Amount,Fee", u"03/04/2024,GROCERY,,54.12,1.12",
                            u"03/05/2024,PAYROLL,DEP,1500.00,0"});
  ASSERT_EQ(s.conf.ColumnTypeField, u"Type");
  ASSERT_EQ(ScanCSV(Ctx(), s.lines, s.conf, nullptr, &listSet, {}, {}, u"s.csv"), 2);
  EXPECT_DOUBLE_EQ(list[0]->Amount(), -54.12);
  ASSERT_EQ(list[0]->Split().size(), 1u);
  EXPECT_DOUBLE_EQ(list[0]->Split()[0]->SplitAmount(), -1.12);
  ASSERT_EQ(list[1]->Split().size(), 1u);
  EXPECT_DOUBLE_EQ(list[1]->Split()[0]->SplitAmount(), 0);
}

// A statement read day-first on a machine that prefers day-first too: the
// rows read month-first before the proof are still re-dated.
TEST_F(ScanTest, RedatingFollowsTheOrderTheRowsWereReadWith) {
  PinParser(test::GermanSettings());
  ASSERT_EQ(Dates().PreferredDateFormat(), u"d/m/y");
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  Statement s = Recognised({u"Date,Description,Amount", u"03/04/2024,RENT,-900", u"14/04/2024,GROCERY,-60"});
  ASSERT_EQ(ScanCSV(Ctx(), s.lines, s.conf, nullptr, &listSet, {}, {}, u"f.csv"), 2);
  EXPECT_DOUBLE_EQ(list[0]->Date(), DayAt13(2024, 4, 3));
  EXPECT_DOUBLE_EQ(list[1]->Date(), DayAt13(2024, 4, 14));
}

TEST_F(ScanTest, AccountsByLabelAndTheLog) {
  std::vector<UString> logged;
  Ctx().Log = [&](const UString& line) { logged.push_back(line); };
  Statement s = Recognised({u"Account Name,Date,Description,Amount", u"Checking,03/01/2024,COFFEE,-4.50",
                            u"Savings,03/01/2024,TRANSFER,100.00", u"Checking,03/02/2024,TRANSFER,-100.00"});
  TStatementSet listSet;
  TParsedTransactionList& list = listSet.Transactions;
  ASSERT_EQ(ScanCSV(Ctx(), s.lines, s.conf, nullptr, &listSet, {}, {}, u"two.csv"), 3);
  EXPECT_EQ(list[0]->Account(), list[2]->Account());
  EXPECT_NE(list[0]->Account(), list[1]->Account());
  EXPECT_EQ(list[1]->Account()->AccountName, u"Savings");
  EXPECT_EQ(list[1]->Account()->FileName, u"two.csv");
  EXPECT_EQ(list[0]->Account()->TransactionCount(), 2);
  EXPECT_EQ(logged, (std::vector<UString>{u"3/1/2024;03/01/2024", u"3/1/2024;03/01/2024", u"3/2/2024;03/02/2024"}));
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// What a scan leaves behind, read back: every row's fields, its account's
// date range, and the date state.
struct ScanResult {
  int added = 0;
  std::string error;
  std::vector<std::string> rows;
  std::vector<std::string> accounts;
  std::string dates;
  bool operator==(const ScanResult&) const = default;
};

// Scans lines with a fresh context, on one thread (threads 0) or several;
// either way each row's payee is its memo in upper case.
ScanResult ScanWith(const TLines& source, const TCSVConfig& conf, unsigned threads, bool release = false) {
  TParseContext ctx(test::UsSettings(), 2025);
  ctx.ReleaseScannedLines = release;
  TLines lines = source;
  TStatementSet set;
  TScanThreads many;
  many.Count = threads;
  many.MakeFinisher = [](TTextArena& arena) -> TCSVAddedCallback {
    return [&arena](TParsedTransaction& T) { T.SetPayee(CleanText(arena, UpperCase(T.RawMemo().Str()))); };
  };
  const TCSVAddedCallback onAdded = many.MakeFinisher(set.Texts);
  ScanResult r;
  try {
    r.added = ScanCSV(ctx, lines, conf, nullptr, &set, {}, {}, u"f.csv", threads ? TCSVAddedCallback() : onAdded,
                      threads ? &many : nullptr);
  } catch (const Exception& e) {
    r.error = e.what();
  }
  if (threads) {
    EXPECT_TRUE(many.RowsFinished);
  }
  for (const TParsedTransaction* T : set.Transactions)
    r.rows.push_back(std::to_string(T->Row()) + "|" + std::to_string(T->Date()) + "|" + std::to_string(T->Amount()) +
                     "|" + ToUtf8(T->RawDate().Str()) + "|" + ToUtf8(T->RawMemo().Str()) + "|" + ToUtf8(T->Payee().Str()) + "|" +
                     ToUtf8(T->CheckNum().Str()) + "|" + std::to_string(T->TransactionType()) + "|" +
                     ToUtf8(T->Account() ? T->Account()->AccountLabel() : u"-"));
  for (const auto& a : set.Accounts)
    r.accounts.push_back(ToUtf8(a->AccountLabel()) + " " + std::to_string(a->MinDate()) + " " +
                         std::to_string(a->MaxDate()));
  r.dates = ToUtf8(ctx.Dates.PreferredDateFormat() + u" " + ctx.Dates.ConfirmedDateFormat()) +
            (ctx.Dates.IsDotConsideredAsSeparator() ? " dot" : " no dot");
  return r;
}

// Statements large enough for several threads, each with what makes a
// thread's rows depend on the rows before them: rows that are no
// transactions, a date order confirmed late, the dot that stops separating
// dates once a date uses "/", and a line of too many columns.
TEST(ParallelScan, RowsJoinAsOneThreadMakesThem) {
  constexpr int kLines = 30000;
  auto memo = [](int i) {
    static const char16_t* const kMemos[] = {u"CHECK # 1042", u"POS PURCHASE SHELL 5744", u"ACH DEBIT CITY WATER",
                                             u"ONLINE TRANSFER REF 99812"};
    return UString(kMemos[i % 4]) + u" " + IntToStr(i);
  };
  struct Case {
    const char* name;
    std::function<UString(int)> line;
    const char16_t* header = u"Date,Description,Amount";
    // The lines that are no rows, where the case counts them.
    int dropped = -1;
  } cases[] = {
      {"balance and dateless rows",
       [&](int i) {
         if (i % 997 == 0) return UString(u",CLOSING BALANCE,12.00");
         if (i % 1499 == 0) return u"," + memo(i) + u",-3.00";
         if (i % 1777 == 0) return UString(u"Totals,,99.00");
         if (i % 1901 == 0) return UString(u",,");
         return u"03/" + IntToStr(1 + i % 28) + u"/2024," + memo(i) + u",-" + IntToStr(i % 900) + u".25";
       }},
      {"totals in no known words and rows without a description",
       [&, cents = int64_t{0}](int i) mutable {
         // The debits since the last total, unsigned.
         if (i % 1009 == 0) {
           const int64_t total = cents;
           cents = 0;
           return u",Razem," + IntToStr(total / 100) + (total % 100 < 10 ? u".0" : u".") + IntToStr(total % 100);
         }
         if (i % 1303 == 0) {
           cents += 700;
           return UString(u",,-7.00");
         }
         cents += 100 * (i % 900) + 25;
         return u"03/" + IntToStr(1 + i % 28) + u"/2024," + memo(i) + u",-" + IntToStr(i % 900) + u".25";
       }},
      {"an order confirmed late",
       [&](int i) {
         const int day = i < 21000 ? 1 + i % 12 : 13 + i % 15;
         return IntToStr(day) + u"/0" + IntToStr(1 + i % 9) + u"/2024," + memo(i) + u",-1.50";
       }},
      {"the dot stops separating late",
       [&](int i) {
         if (i < 14000) return IntToStr(1 + i % 28) + u".03.2024," + memo(i) + u",-2.00";
         if (i == 14000) return u"03/04/2024," + memo(i) + u",-2.00";
         return IntToStr(1 + i % 28) + u".03.2024," + memo(i) + u",-2.00";
       }},
      {"runs of empty and blank lines",
       [&](int i) {
         if (i >= 3000 && i < 8000) return UString();
         if (i % 11 == 0) return UString(u" \t ");
         if (i % 13 == 0) return UString();
         if (i == 21000) return u"03/04/2024," + memo(i) + u",-2.00";
         return IntToStr(1 + i % 28) + u".03.2024," + memo(i) + u",-2.00";
       }},
      {"too many columns in a late line",
       [&](int i) {
         if (i == 25000) return u"03/01/2024," + memo(i) + u",-1.00" + UString(5000, u',');
         return u"03/01/2024," + memo(i) + u",-1.00";
       }},
      {"dated balance rows whose words stand in a column no role reads",
       [&](int i) {
         if (i % 1013 == 0) return UString(u"03/05/2024,,Saldo vom:,");
         if (i % 1409 == 0) return UString(u"03/05/2024,,Kartenzahlung,-4.00");
         return u"03/" + IntToStr(1 + i % 28) + u"/2024," + memo(i) + u",Kartenzahlung,-" + IntToStr(i % 900) +
                u".25";
       },
       u"Datum,Name,Vorgang/Verwendungszweck,Betrag", kLines / 1013},
  };
  for (const Case& c : cases) {
    TLines lines{c.header};
    for (int i = 1; i < kLines; ++i) lines.push_back(c.line(i));
    TParseContext detect(test::UsSettings(), 2025);
    TCSVConfig conf;
    DetectCSVConfig(detect, lines, u"m/d/y", conf);
    ASSERT_EQ(conf.DateField, UStringView(c.header).substr(0, UStringView(c.header).find(u','))) << c.name;
    const ScanResult one = ScanWith(lines, conf, 0);
    ASSERT_GT(one.rows.size(), 20000u) << c.name;
    if (c.dropped >= 0) {
      EXPECT_EQ(one.added, kLines - 1 - c.dropped) << c.name;
    }
    for (unsigned threads : {2u, 3u, 8u}) {
      const ScanResult many = ScanWith(lines, conf, threads);
      EXPECT_EQ(many.added, one.added) << c.name << " " << threads;
      EXPECT_EQ(many.error, one.error) << c.name << " " << threads;
      EXPECT_EQ(many.accounts, one.accounts) << c.name << " " << threads;
      EXPECT_EQ(many.dates, one.dates) << c.name << " " << threads;
      ASSERT_EQ(many.rows.size(), one.rows.size()) << c.name << " " << threads;
      for (size_t k = 0; k < one.rows.size(); ++k) ASSERT_EQ(many.rows[k], one.rows[k]) << c.name << " " << k;
    }
  }
}

// Lines given back as the scan passes them (characters, and places past
// the first large page of them) leave every row as a scan that keeps them
// gives it, also when runs are made again after the dot stopped separating
// dates.
TEST(ParallelScan, ReleasedLinesGiveTheSameRows) {
  constexpr int kLines = 300000;
  for (int redoAt : {14000, 280000}) {
    TLines lines{u"Date,Description,Amount"};
    for (int i = 1; i < kLines; ++i) {
      const UString memo = u"POS " + IntToStr(i);
      if (i == redoAt)
        lines.push_back(u"03/04/2024," + memo + u",-2.00");
      else
        lines.push_back(IntToStr(1 + i % 28) + u".03.2024," + memo + u",-2.00");
    }
    TParseContext detect(test::UsSettings(), 2025);
    TCSVConfig conf;
    DetectCSVConfig(detect, lines, u"m/d/y", conf);
    const ScanResult one = ScanWith(lines, conf, 0);
    for (unsigned threads : {0u, 4u}) {
      const ScanResult many = ScanWith(lines, conf, threads, true);
      EXPECT_EQ(many.added, one.added) << redoAt << " " << threads;
      EXPECT_EQ(many.dates, one.dates) << redoAt << " " << threads;
      ASSERT_EQ(many.rows.size(), one.rows.size()) << redoAt << " " << threads;
      for (size_t k = 0; k < one.rows.size(); ++k)
        ASSERT_EQ(many.rows[k], one.rows[k]) << redoAt << " " << threads << " " << k;
    }
  }
}


// A column name of more than kHeldNameLength characters is held by a layout
// cut, with its column's index: the lookup gives every name's column from
// its held form and from its whole text, and recognition and the scan take
// each role from its own column, also from one of two long names that begin
// with the same kHeldNameLength characters. A shorter name is held as it is.
TEST_F(ScanTest, LongColumnNamesKeepTheirColumns) {
  const UString stem = u"Description " + UString(kHeldNameLength, u'w');
  const UString other = u"Other " + UString(kHeldNameLength, u'z');
  const std::vector<UString> header{u"Date", stem + u" first", stem + u" second", u"Amount", other, u"Fee"};
  for (size_t i = 0; i < header.size(); ++i) {
    SCOPED_TRACE(i);
    const UString held = HoldColumnName(header[i], i);
    size_t at = 99;
    const bool isLong = header[i].size() > kHeldNameLength;
    EXPECT_EQ(IsHeldColumnName(held, at), isLong);
    if (isLong) {
      EXPECT_EQ(at, i);
      EXPECT_EQ(held.size(), kHeldNameLength + 2);
      EXPECT_EQ(UStringView(held).substr(0, kHeldNameLength), UStringView(header[i]).substr(0, kHeldNameLength));
    } else {
      EXPECT_EQ(held, header[i]);
    }
    EXPECT_EQ(FindColumnName(header, held), static_cast<int>(i));
    EXPECT_EQ(FindColumnName(header, header[i]), static_cast<int>(i));
    EXPECT_EQ(FindColumnName(header, UpperCase(header[i])), static_cast<int>(i));
    EXPECT_EQ(FullColumnName(header, held), header[i]);
  }
  // A held name whose column is no longer one it may be cut from names the
  // first that is; none, -1.
  EXPECT_EQ(FindColumnName(header, HoldColumnName(header[2], 0)), 1);
  EXPECT_EQ(FindColumnName(header, HoldColumnName(u"Unknown " + UString(kHeldNameLength, u'q'), 1)), -1);
  EXPECT_EQ(FindColumnName(header, u""), -1);
  size_t at = 0;
  EXPECT_FALSE(IsHeldColumnName(UString(kHeldNameLength, u'a') + u"\uFFFF", at));
  EXPECT_FALSE(IsHeldColumnName(UString(kHeldNameLength, u'a') + u"\uFFFF1x", at));
  EXPECT_FALSE(IsHeldColumnName(UString(kHeldNameLength, u'a') + u"-12", at));

  // The statement: recognition and the scan, with the layout's memo or a
  // split named by either long column, held or whole.
  // A split's category is its column's whole name, as a transaction keeps it.
  TParsedTransaction named;
  named.SetRawCategory(UStringView(header[2]));
  auto quoted = [](const UString& name) { return u"\"" + name + u"\""; };
  const UString line = u"Date," + quoted(header[1]) + u"," + quoted(header[2]) + u",Amount," + quoted(other) + u",Fee";
  const TLines rows{line, u"03/01/2024,COFFEE,BEANS,-4.50,x,0.10", u"03/02/2024,LUNCH,SOUP,-2.00,y,0.20"};
  Statement s = Recognised(rows);
  EXPECT_EQ(s.conf.DateField, u"Date");
  EXPECT_EQ(s.conf.AmountField, u"Amount");
  EXPECT_EQ(s.conf.MemoField, HoldColumnName(header[1], 1));
  struct Case {
    const char* name;
    UString memo;
    UString split;
    const char16_t* memos[2];
  } cases[] = {
      {"as recognised", s.conf.MemoField, u"", {u"COFFEE", u"LUNCH"}},
      {"the second held", HoldColumnName(header[2], 2), u"", {u"BEANS", u"SOUP"}},
      {"the second whole", header[2], u"", {u"BEANS", u"SOUP"}},
      {"a split named held", s.conf.MemoField, HoldColumnName(header[2], 2), {u"COFFEE", u"LUNCH"}},
      {"a split named whole", s.conf.MemoField, header[2], {u"COFFEE", u"LUNCH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCSVConfig conf = s.conf;
    conf.MemoField = c.memo;
    conf.Split1Field = c.split;
    TStatementSet set;
    TLines lines = s.lines;
    std::vector<UString> names;
    ASSERT_EQ(ScanCSV(Ctx(), lines, conf, &names, &set, {}, {}, u"f.csv"), 2);
    EXPECT_EQ(names, header);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(set.Transactions[k]->RawMemo(), c.memos[k]);
      if (c.split.empty()) continue;
      ASSERT_GE(set.Transactions[k]->Split().size(), 1u);
      EXPECT_EQ(set.Transactions[k]->Split()[0]->RawCategory(), named.RawCategory());
    }
  }

  // A memo column numbered 1 continues in the one numbered 2, both long.
  const TLines numbered{u"Date," + quoted(stem + u"1") + u"," + quoted(stem + u"2") + u",Amount",
                        u"03/01/2024,COFFEE,BEANS,-4.50"};
  Statement n = Recognised(numbered);
  EXPECT_EQ(n.conf.MemoField, HoldColumnName(stem + u"1", 1));
  TStatementSet set;
  ASSERT_EQ(ScanCSV(Ctx(), n.lines, n.conf, nullptr, &set, {}, {}, u"f.csv"), 1);
  EXPECT_EQ(set.Transactions[0]->RawMemo(), u"COFFEE BEANS");
}

}  // namespace
}  // namespace kestrow
