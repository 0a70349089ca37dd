// The evidence the money roles rest on: the column profile read from every
// body row, the running balance as the judge, and the money columns the
// layout takes from them.
#include <cstdio>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "parsing/BalanceCheck.h"
#include "parsing/ColumnProfile.h"
#include "parsing/LayoutSteps.h"

namespace kestrow {
namespace {

using test::Config;

// What the profile says of one column.
struct ColumnFacts {
  uint32_t filled, amounts, dates;
  bool identifiers, repeats, money, text;
};

TEST(ColumnProfile, EveryColumnOverEveryRow) {
  test::PinParser();
  const struct {
    const char* name;
    TLines lines;
    size_t column;
    ColumnFacts facts;
  } cases[] = {
      {"amounts with decimals",
       {u"h", u"03/14/2024,TESCO,-22.59", u"03/15/2024,RENT,-600.00", u"03/16/2024,PAY,2100.00"},
       2, {3, 3, 0, false, false, true, false}},
      {"dates",
       {u"h", u"03/14/2024,TESCO,-22.59", u"03/15/2024,RENT,-600.00", u"03/16/2024,PAY,2100.00"},
       0, {3, 0, 3, false, false, false, false}},
      {"dates of digits alone",
       {u"h", u"20250110,TESCO,-22.59", u"20250109,RENT,-600.00", u"20250108,PAY,2100.00"},
       0, {3, 3, 3, true, false, false, false}},
      {"words",
       {u"h", u"03/14/2024,TESCO,-22.59", u"03/15/2024,RENT,-600.00", u"03/16/2024,PAY,2100.00"},
       1, {3, 0, 0, false, false, false, true}},
      {"receipt numbers counting by one",
       {u"h", u"03/14/2024,40211,22.59", u"03/15/2024,40212,600.00"},
       1, {2, 2, 0, true, false, false, false}},
      {"receipt numbers rising unevenly",
       {u"h", u"03/14/2024,40211,22.59", u"03/15/2024,40219,600.00", u"03/16/2024,40305,1.00",
        u"03/17/2024,40306,1.00", u"03/18/2024,40400,1.00", u"03/19/2024,40401,1.00"},
       1, {6, 6, 0, true, false, false, false}},
      {"whole money falling over three rows is money",
       {u"h", u"2024/03/14,5400", u"2024/03/15,3200", u"2024/03/16,1100"},
       1, {3, 3, 0, false, false, true, false}},
      {"codes",
       {u"h", u"03/14/2024,R-1001,22.59", u"03/15/2024,R-1002,600.00"},
       1, {2, 0, 0, true, false, false, false}},
      {"card numbers of one length",
       {u"h", u"1,4111222233334444", u"2,4111222233335555", u"3,4111222233331111"},
       1, {3, 0, 0, true, false, false, false}},
      {"whole-number yen",
       {u"h", u"2024/03/14,540", u"2024/03/15,250000", u"2024/03/16,1200"},
       1, {3, 3, 0, false, false, true, false}},
      {"yen of one length is money",
       {u"h", u"2024/03/14,540", u"2024/03/15,320", u"2024/03/16,110"},
       1, {3, 3, 0, false, false, true, false}},
      {"one fee repeated is money",
       {u"h", u"a,5.00", u"b,5.00", u"c,5.00"},
       1, {3, 3, 0, false, true, true, false}},
      {"one date repeated",
       {u"h", u"03/31/2024,1", u"03/31/2024,2", u"03/31/2024,3"},
       0, {3, 0, 3, false, true, false, false}},
      {"placeholders of every kind are empty",
       {u"h", u"a,-", u"b,x", u"c,n.a.", u"d,k.A.", u"e,\u00E2\u20AC\u201D", u"f,NA", u"g,*"},
       1, {0, 0, 0, false, false, false, false}},
      {"times of day, one with a leading zero",
       {u"h", u"a,07.00", u"b,08.07", u"c,10.21"},
       1, {3, 3, 2, false, false, false, false}},
      {"small amounts that could be times",
       {u"h", u"a,7.00", u"b,8.07", u"c,10.21"},
       1, {3, 3, 2, false, false, true, false}},
      {"a reference of words with card digits",
       {u"h", u"a,Card 1234", u"b,Wire Transfer Fee", u"c,1234"},
       1, {3, 1, 0, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TColumnProfile p = ProfileColumns(Ctx(), c.lines, Config(1, true), 3, 1);
    const TColumnStats& s = p.columns[c.column];
    EXPECT_EQ(s.Filled(), c.facts.filled);
    EXPECT_EQ(s.Amounts(), c.facts.amounts);
    EXPECT_EQ(s.dates, c.facts.dates);
    EXPECT_EQ(s.HoldsIdentifiers(), c.facts.identifiers);
    EXPECT_EQ(s.RepeatsOneValue(), c.facts.repeats);
    EXPECT_EQ(s.HoldsMoney(), c.facts.money);
    EXPECT_EQ(s.HoldsText(), c.facts.text);
  }
}

// The profile reads every row: a column empty for the first 1,200 rows
// holds its later amounts.
TEST(ColumnProfile, RowsPastAnySampleCount) {
  test::PinParser();
  TLines lines = {u"Date,Description,CAD$,USD$"};
  for (int i = 0; i < 1500; ++i)
    lines.push_back(i < 1200 ? u"3/14/2024,AMAZON,,-22.59" : u"3/15/2024,PAYROLL,2100.00,");
  const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true), 4, 1);
  EXPECT_EQ(p.rows, 1500u);
  EXPECT_EQ(p.columns[2].Amounts(), 300u);
  EXPECT_EQ(p.columns[3].Amounts(), 1200u);
  // The amount is the column of the two holding money in more rows.
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  EXPECT_EQ(c.AmountField, u"USD$");
}

// A statement groups its thousands with dots where it writes whole numbers
// so beside decimals after a comma and none after a dot; the profile then
// holds the whole numbers, as the scan reads them.
TEST(ColumnProfile, DotsGroupThousandsByTheStatementsDecimals) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> rows;
    bool grouped;
    double first;
  };
  const Case cases[] = {
      {"decimal commas", {u"a;2.805", u"b;12,50", u"c;1.878,19"}, true, 2805},
      {"decimal points", {u"a;2.805", u"b;12.50", u"c;1,878.19"}, false, 2.805},
      {"no decimals", {u"a;2.805", u"b;40", u"c;1.878"}, false, 2.805},
      {"a decimal point among commas", {u"a;2.805", u"b;12,50", u"c;18.19"}, false, 2.805},
      {"dotted days beside decimal commas", {u"14.03;2.805", u"15.03;12,50", u"16.03;1,10"}, true, 2805},
      {"times of day beside decimal commas", {u"07.00;2.805", u"08.07;12,50", u"09.14;1,10"}, true, 2805},
      {"small amounts beside decimal commas", {u"7.00;2.805", u"8.07;12,50", u"9.14;1,10"}, false, 2.805},
      {"no dotted wholes", {u"a;28,05", u"b;12,50", u"c;1.878,19"}, false, 28.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PinParser();
    TLines lines = {u"Text;Amount"};
    for (const char16_t* r : c.rows) lines.push_back(r);
    const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true, u';'), 2, 1);
    EXPECT_EQ(DotsGroupThousands(p), c.grouped);
    EXPECT_EQ(Ctx().Amounts.DotsGroupThousands(), c.grouped);
    EXPECT_EQ(p.columns[1].Amounts(), 3u);
    // The first row's amount, as the scan reads it.
    const UStringView first = c.rows[0];
    double v = 0;
    EXPECT_TRUE(Ctx().Amounts.TryConvertAmount(first.substr(first.find(u';') + 1), v, true));
    EXPECT_DOUBLE_EQ(v, c.first);
  }
}

// A column of long numbers (card or reference numbers of twenty digits)
// beside a running balance is read without its values overflowing the
// cents the balance is judged in: they are no amounts there.
TEST(ColumnProfile, NumbersPastTheLargestAmountMoveNoBalance) {
  test::PinParser();
  TLines lines = {u"Date,Reference,Amount,Balance"};
  const char16_t* rows[] = {u"3/14/2024,92233720368547758070,-8.00,100.00",
                            u"3/15/2024,99999999999999999999,-2.00,98.00",
                            u"3/16/2024,12345678901234567890,10.00,108.00"};
  for (const char16_t* r : rows) lines.push_back(r);
  const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true), 4, 1);
  EXPECT_EQ(p.rows, 3u);
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  EXPECT_EQ(c.AmountField, u"Amount");
}

using Column = std::vector<std::optional<double>>;
constexpr std::nullopt_t __ = std::nullopt;
using K = TMoneyReading::Kind;

TEST(BalanceCheck, TheReadingThatMovesTheBalance) {
  const struct {
    const char* name;
    std::vector<Column> columns;  // the last one is the balance
    K kind;
    int amount, out, in;
    bool reversed;
  } cases[] = {
      {"a signed amount",
       {{-22.59, -600.00, 2100.00}, {977.41, 377.41, 2477.41}}, K::Signed, 0, -1, -1, false},
      {"a signed amount, newest first",
       {{2100.00, -600.00, -22.59}, {2477.41, 377.41, 977.41}}, K::Signed, 0, -1, -1, true},
      {"withdrawals and deposits",
       {{__, 45.10, 600.00, __}, {548.80, __, __, 100.00}, {2265.52, 2220.42, 1620.42, 1720.42}},
       K::Pair, -1, 0, 1, false},
      {"deposits left of withdrawals",
       {{548.80, __, __, 100.00}, {__, 45.10, 600.00, __}, {2265.52, 2220.42, 1620.42, 1720.42}},
       K::Pair, -1, 1, 0, false},
      {"withdrawals only, written without sign",
       {{22.59, 600.00, 20.00}, {977.41, 377.41, 357.41}}, K::Negated, 0, -1, -1, false},
      {"an amount beside a fee of one row",
       {{-22.59, __, 2100.00, -600.00}, {__, 5.00, __, __}, {977.41, 972.41, 3072.41, 2472.41}},
       K::Signed, 0, -1, -1, false},
      {"an unsigned amount whose sign a flag gives",
       {{22.59, 2100.00, 600.00, 10.00}, {977.41, 3077.41, 2477.41, 2467.41}}, K::Unsigned, 0, -1, -1, false},
      {"an original amount in another currency moves nothing",
       {{-20.00, -550.00, 1900.00}, {-22.59, -600.00, 2100.00}, {977.41, 377.41, 2477.41}},
       K::Signed, 1, -1, -1, false},
      {"two copies of one amount: equally likely",
       {{-22.59, -600.00, 2100.00}, {-22.59, -600.00, 2100.00}, {977.41, 377.41, 2477.41}},
       K::Ambiguous, -1, -1, -1, false},
      {"a balance that no amount moves",
       {{-1.00, -2.00, 3.00}, {977.41, 377.41, 2477.41}}, K::None, -1, -1, -1, false},
      {"one move is no evidence",
       {{-22.59, -600.00}, {977.41, 377.41}}, K::None, -1, -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int balance = static_cast<int>(c.columns.size()) - 1;
    std::vector<int> candidates;
    for (int k = 0; k < balance; ++k) candidates.push_back(k);
    const TMoneyReading r = JudgeBalance(c.columns, balance, candidates);
    EXPECT_EQ(static_cast<int>(r.kind), static_cast<int>(c.kind));
    if (c.kind == K::None || c.kind == K::Ambiguous) continue;
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.in, c.in);
    EXPECT_EQ(r.reversed, c.reversed);
  }
}

// The money columns a whole layout takes: names first, content overriding
// a name only on decisive evidence, and the running balance as the judge.
TEST(MoneyColumns, NamesContentAndTheBalance) {
  const struct {
    const char* name;
    TLines lines;
    const char16_t *amount, *in, *out;
  } cases[] = {
      {"receipt numbers beside an empty credit side",
       {u"Date,Description,Receipt No,Debit,Credit", u"14/03/2024,TESCO,40211,22.59,",
        u"15/03/2024,RENT,40212,600.00,"},
       u"", u"Credit", u"Debit"},
      {"payment ids beside an empty credit side",
       {u"Date,Description,Payment ID,Debit,Credit", u"14/03/2024,TESCO,PAY-0001,22.59,",
        u"15/03/2024,RENT,PAY-0002,600.00,"},
       u"", u"Credit", u"Debit"},
      {"a credit card number beside an empty credit side",
       {u"Date,Description,Credit Card No,Debit,Credit", u"14/03/2024,TESCO,****1234,22.59,",
        u"15/03/2024,RENT,****1234,600.00,", u"16/03/2024,GAS,****1234,20.00,"},
       u"", u"Credit", u"Debit"},
      {"forints beside a balance in euros",
       {u"Date,Description,Debit,Credit,Balance EUR", u"2024-03-14,BOLT,2100,,100.00",
        u"2024-03-15,SALARY,,350000,1000.00", u"2024-03-16,SPAR,5400,,990.00"},
       u"", u"Credit", u"Debit"},
      {"a fee column beside the amount",
       {u"Date,Description,Amount,Charges,Balance", u"14/03/2024,TESCO,-22.59,,977.41",
        u"15/03/2024,MONTHLY FEE,,5.00,972.41", u"16/03/2024,SALARY,2100.00,,3072.41",
        u"17/03/2024,RENT,-600.00,,2472.41"},
       u"Amount", u"", u""},
      {"Montant beside Frais",
       {u"Date;Libell\u00E9;Montant;Frais;Solde", u"14/03/2024;CB;-22,59;;977,41", u"15/03/2024;FRAIS;;5,00;972,41",
        u"16/03/2024;SALAIRE;2100,00;;3072,41", u"17/03/2024;LOYER;-600,00;;2472,41"},
       u"Montant", u"", u""},
      {"withdrawals and lodgements under a running total",
       {u"Date,Details,Withdrawals,Lodgements,Running Total EUR", u"14/03/2024,TESCO,22.59,,977.41",
        u"15/03/2024,RENT,600.00,,377.41", u"16/03/2024,SALARY,,2100.00,2477.41"},
       u"", u"Lodgements", u"Withdrawals"},
      {"accented debit and credit",
       {u"Date;Libell\u00E9;D\u00E9bit;Cr\u00E9dit;Solde", u"14/03/2024;CB;22,59;;977,41",
        u"15/03/2024;VIR;;2100,00;3077,41", u"16/03/2024;LOYER;600,00;;2477,41"},
       u"", u"Cr\u00E9dit", u"D\u00E9bit"},
      {"receipt numbers of one length beside an amount in dollars",
       {u"Trans Date,Merchant,Particulars,Receipt No,Amount USD", u"4/17/2025,Whole Foods,Card,40100,211.13 DR",
        u"4/16/2025,Summit Coffee,Transfer,40107,117.97 DR", u"4/15/2025,Shell,Card,40093,20.00 DR"},
       u"Amount USD", u"", u""},
      {"a Payment ID of one number repeated beside the amount",
       {u"Trans Date,Payment Recipient,Particulars,Payment ID,Amount (USD)", u"07/05/2025,Shell,Card,1234,(206.45)",
        u"05/05/2025,Home Depot,Salary,1234,61013.74", u"03/05/2025,Amazon,Payment,1234,(94.52)"},
       u"Amount (USD)", u"", u""},
      {"a card number of one value beside the two sides of a pair",
       {u"Time,Date,Narrative,Credit Card No,Paid Out,Deposits", u"07.00,28/06/2025,Best Buy,1234,,1777.43",
        u"08.07,28/06/2025,Whole Foods,1234,209.09,", u"09.14,01/07/2025,Starbucks,1234,,465.44",
        u"10.21,02/07/2025,Coffee,1234,5006.47,"},
       u"", u"Deposits", u"Paid Out"},
      {"a time column left of the dates beside a signed amount",
       {u"Zeit;Datum;Zahlungsempf\u00E4nger;Buchungstext;Umsatz", u"07.00;13.11.23;REWE;Dauerauftrag;-98.54",
        u"08.07;14.11.23;Lidl;Lastschrift;-147.02", u"09.14;17.11.23;Amazon;Dauerauftrag;-3.64",
        u"10.21;17.11.23;McDonald's;\u00DCberweisung;153.49"},
       u"Umsatz", u"", u""},
      {"a Czech amount beside a running balance",
       {u"Datum;Popis;\u010C\u00E1stka (CZK);Z\u016Fstatek", u"6.2.2025;Benzina;-140,68;19832,01",
        u"6.2.2025;Rohlik;-21,10;19810,91", u"9.2.2025;IKEA;3325,44;23136,35"},
       u"\u010C\u00E1stka (CZK)", u"", u""},
      {"Czech spent and credited sides beside an amount in another currency",
       {u"Datum;Protistrana;V\u00FDdaj;P\u0159ips\u00E1no;\u010C\u00E1stka v m\u011Bn\u011B", u"3.5.2025;Kaufland;-;71,66;71,66",
        u"3.5.2025;McDonald's;186,82;-;186,82", u"4.5.2025;Lidl;22,10;-;22,10"},
       u"", u"P\u0159ips\u00E1no", u"V\u00FDdaj"},
      {"an amount beside a Kontostand",
       {u"Buchungstag;Text;Betrag;Kontostand", u"29.09.2024;Shell;-30,59;1000,00", u"28.09.2024;REWE;-181,91;818,09",
        u"26.09.2024;Lohn;2000,00;2818,09"},
       u"Betrag", u"", u""},
      {"a Soll/Haben column of letters beside the amount",
       {u"Buchungstag;Text;Soll/Haben;Betrag", u"29.09.2024;Shell;C;3090,59", u"28.09.2024;REWE;D;181,91",
        u"26.09.2024;IKEA;D;181,11"},
       u"Betrag", u"", u""},
      {"an empty credit side beside an original amount",
       {u"Date,Description,Debit,Credit Amount,Original Amount", u"09/08/24,Lidl,54.02 USD,,54.02 USD",
        u"09/07/24,Starbucks,210.63 USD,,210.63 USD", u"09/06/24,Shell,20.00 USD,,20.00 USD"},
       u"", u"Credit Amount", u"Debit"},
      {"a debit column equal to the original amount until it is not",
       {u"Date,Description,Original Amount,Debit,Balance", u"14/03/2024,A,22.59,22.59,977.41",
        u"15/03/2024,B,600.00,600.00,377.41", u"16/03/2024,C,20.00,18.50,358.91",
        u"17/03/2024,D,30.00,27.00,331.91"},
       u"", u"", u"Debit"},
      // The two sides of a pair hold money in different rows: a named side
      // beside a column without a role that holds the rest is one half.
      {"an unlisted credit side beside a named debit side",
       {u"Buchungstag;Text;Gutschrift;Ausgabe", u"07.11.24;REWE;;3710.36", u"07.11.24;Shell;;117.21",
        u"09.11.24;Lohn;2146.75;", u"10.11.24;Aldi;;96.01"},
       u"", u"Gutschrift", u"Ausgabe"},
      {"an unlisted debit side beside a named credit side, and a fee column",
       {u"\"Buchung\";\"Text\";\"Kredit\";\"Belastung\";\"Geb\u00FChr\"", u"\"21.01.2024\";\"dm\";\"\";\"164.80\";\"-\"",
        u"\"23.01.2024\";\"Shell\";\"\";\"70.23\";\"-\"", u"\"04.02.2024\";\"Aral\";\"252.04\";\"\";\"-\"",
        u"\"18.02.2024\";\"Bahn\";\"1006.62\";\"\";\"10.00\""},
       u"", u"Kredit", u"Belastung"},
      {"zeros on the empty side and a closing total of both sides",
       {u"Data;Causale;Addebiti;Avere;Commissioni", u"14/10/24;Bonifico;0,00;663,02;-", u"17/10/24;Prelievo;84,81;0,00;-",
        u"20/10/24;Stipendio;0,00;3114,35;-", u"23/10/24;Addebito SDD;171,14;0,00;-", u"TOTAL:;;255,95;3777,37;"},
       u"", u"Avere", u"Addebiti"},
      {"a debit side beside a column holding money in its rows stays the amount",
       {u"Date,Description,Debit,Cashback", u"14/03/2024,TESCO,22.59,1.00", u"15/03/2024,RENT,600.00,",
        u"16/03/2024,SHELL,20.00,0.50", u"17/03/2024,REFUND,,10.00"},
       u"Debit", u"", u""},
      {"a debit side beside a column holding money in too few rows stays the amount",
       {u"Date,Description,Debit,Points", u"14/03/2024,TESCO,22.59,", u"15/03/2024,RENT,600.00,",
        u"16/03/2024,SHELL,,", u"17/03/2024,GAS,,", u"18/03/2024,BAR,,12"},
       u"Debit", u"", u""},
      {"Czech debited and credited sides",
       {u"Datum;Popis;Odeps\u00E1no;P\u0159ips\u00E1no", u"22.03.2024;Rohlik.cz;18,79;", u"23.03.2024;Shell;;131,37",
        u"24.03.2024;Albert;136,75;"},
       u"", u"P\u0159ips\u00E1no", u"Odeps\u00E1no"},
      {"a credited side beside an unaccented debited side of placeholders",
       {u"Datum;Popis;Odepsano;P\u0159ips\u00E1no", u"22.03.2024;Rohlik.cz;18,79;NA", u"23.03.2024;Shell;NA;131,37",
        u"24.03.2024;Albert;136,75;NA"},
       u"", u"P\u0159ips\u00E1no", u"Odepsano"},
      // Without a name for either side, a zero written on the empty side
      // does not hide the other side's amount.
      {"unlisted sides with zeros written out",
       {u"Data operacji;Opis;Wyp\u0142ata;Uznania", u"16.05.2023;PKP;93,55;0,00 PLN", u"16.05.2023;Zabka;0,00 PLN;190,76",
        u"18.05.2023;Shell;57,38;0,00 PLN"},
       u"", u"Uznania", u"Wyp\u0142ata"},
      {"unlisted sides with plain zeros",
       {u"Data operacji;Opis;Wyp\u0142ata;Uznania", u"16.05.2023;PKP;93,55;0,00", u"16.05.2023;Zabka;0,00;190,76",
        u"18.05.2023;Shell;57,38;0,00"},
       u"", u"Uznania", u"Wyp\u0142ata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PinParser();
    TCSVConfig conf;
    DetectCSVConfig(Ctx(), c.lines, u"d/m/y", conf);
    EXPECT_EQ(conf.AmountField, c.amount);
    EXPECT_EQ(conf.AmountInField, c.in);
    EXPECT_EQ(conf.AmountOutField, c.out);
  }
}

// Without a header, the running balance says which of two money columns
// lowers it, whichever the first row fills.
TEST(MoneyColumns, HeaderlessWithdrawalsAndDeposits) {
  test::PinParser();
  const TLines lines = {u"09/02/2021,Rehab Plus PAY,,548.80,2265.52", u"09/03/2021,GROCER,45.10,,2220.42",
                        u"09/04/2021,RENT,600.00,,1620.42", u"09/05/2021,REFUND,,10.00,1630.42"};
  TCSVConfig conf;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", conf);
  EXPECT_EQ(conf.AmountOutField, u"Field3");
  EXPECT_EQ(conf.AmountInField, u"Field4");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// A long statement read by threads in runs gives the profile one thread
// gives: counts, values that vary, numbers that count across the runs'
// edges, and the balance's moves over them.
TEST(ColumnProfile, ThreadsGiveTheProfileOfOneThread) {
  test::PinParser();
  TLines lines = {u"Date,Receipt,Description,Amount,Balance,Fee"};
  auto money = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return FromUtf8(text);
  };
  auto whole = [](int v) { return FromUtf8(std::to_string(v)); };
  // Cents, so that the balance is exact.
  long long balance = 100000;
  for (int i = 0; i < 70000; ++i) {
    const long long amount = (i % 7 == 0) ? 210000 : -((i % 13) + 1) * 125;
    balance += amount;
    // A line of blanks now and then breaks the balance's chain.
    if (i % 20000 == 19999) lines.push_back(u" , ");
    lines.push_back(u"03/14/2024,R-" + whole(100000 + i) + u",SHOP " + whole(i % 50) + u"," +
                    money(amount / 100.0) + u"," + money(balance / 100.0) + u"," + (i == 50000 ? u"5.00" : u""));
  }
  const TColumnProfile one = ProfileColumns(Ctx(), lines, Config(1, true), 6, 1);
  const TColumnProfile many = ProfileColumns(Ctx(), lines, Config(1, true), 6, 4);
  EXPECT_EQ(many.rows, one.rows);
  for (size_t c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    const TColumnStats &a = one.columns[c], &b = many.columns[c];
    EXPECT_EQ(a.classes, b.classes);
    EXPECT_EQ(a.varies, b.varies);
    EXPECT_EQ(a.oneLength, b.oneLength);
    EXPECT_EQ(a.monotone, b.monotone);
    EXPECT_EQ(a.byOne, b.byOne);
    EXPECT_EQ(a.numbered, b.numbered);
    EXPECT_EQ(a.nonZero, b.nonZero);
    EXPECT_EQ(a.HoldsIdentifiers(), b.HoldsIdentifiers());
    for (size_t d = 0; d < 6; ++d) EXPECT_EQ(one.SameMoney(c, d), many.SameMoney(c, d));
  }
  EXPECT_TRUE(one.columns[1].HoldsIdentifiers());
  const TMoneyReading r1 = one.balance.Judge(4, {3, 5});
  const TMoneyReading r4 = many.balance.Judge(4, {3, 5});
  EXPECT_EQ(static_cast<int>(r1.kind), static_cast<int>(TMoneyReading::Kind::Signed));
  EXPECT_EQ(r1.amount, 3);
  EXPECT_EQ(r4.kind, r1.kind);
  EXPECT_EQ(r4.moved, r1.moved);
  EXPECT_EQ(r4.explained, r1.explained);
}

}  // namespace
}  // namespace kestrow
