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

// The layout DetectCSVConfig makes of lines, with the parser pinned.
TCSVConfig Detected(const TLines& lines, const char16_t* order) {
  // Pinning the parser inside the helper means every case of a table is detected under the
  // settings test::PinParser sets, not only the first one; the tests that call ProfileColumns
  // directly pin it themselves before profiling.
  test::PinParser();
  TCSVConfig conf;
  // DetectCSVConfig fills conf through its last argument, starting from a default TCSVConfig. The
  // order string is the date order the caller chooses (u"d/m/y", u"m/d/y" or u"y/m/d" below). The
  // tests then read back only the role names and flags it set.
  DetectCSVConfig(Ctx(), lines, order, conf);
  return conf;
}

// What the profile says of one column.
struct ColumnFacts {
  // Expected counts over the body rows. filled and amounts are compared with the Filled() and
  // Amounts() methods, while dates is compared with the stats' dates field directly. For example,
  // three cells such as 20250110 each count once as filled, once as an amount and once as a date.
  uint32_t filled, amounts, dates;
  // Expected verdicts, in the order the loop checks them: HoldsIdentifiers, RepeatsOneValue,
  // HoldsMoney and HoldsText. A column can be none of them, as the placeholder and times-of-day
  // cases are, or more than one, as the repeated fee is both repeating and money.
  bool identifiers, repeats, money, text;
};

// Each case profiles one small table and checks a single column. The cases come in contrasting
// pairs that differ by one cell or one mark, so the expectations pin down where each verdict
// flips: a digit-only date column versus the same column with a bare year, a leading-zero time
// versus a small amount, and digits alone versus a sign, a currency or a group mark.
TEST(ColumnProfile, EveryColumnOverEveryRow) {
  test::PinParser();
  const struct {
    const char* name;
    TLines lines;
    // A zero-based field index in the comma-split rows. For example, 2 in the first case is the
    // third field, "-22.59", and 0 is the date.
    size_t column;
    // Facts in field order: filled, amounts, dates, identifiers, repeats, money, text. In "whole
    // money, one cell a date by chance", the cells 20240620, 2024 and 1500 are all amounts but
    // only 20240620 is a date, giving {3, 3, 1}, and the column is money. With 20231111 instead of
    // 1500, two cells are dates and the column is neither money nor identifiers.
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
      {"dates of digits alone, one a year alone",
       {u"h", u"20240620,TESCO,-22.59", u"2024,RENT,-600.00", u"20231111,PAY,2100.00"},
       0, {3, 3, 2, false, false, false, false}},
      {"whole money, one cell a date by chance",
       {u"h", u"20240620,TESCO,-22.59", u"2024,RENT,-600.00", u"1500,PAY,2100.00"},
       0, {3, 3, 1, false, false, true, false}},
      {"whole yen of six digits that read as days, months and years",
       {u"h", u"2023/12/25,241000", u"2023/12/26,251209", u"2023/12/27,120305"},
       1, {3, 3, 3, false, false, true, false}},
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
      // Numbers of one length are identifiers only when written with
      // digits alone: a sign, a currency or a group mark makes them money.
      {"yen of one length with their sign",
       {u"h", u"a,\u00A5143420", u"b,\u00A5125310", u"c,\u00A5179000"},
       1, {3, 3, 0, false, false, true, false}},
      {"yen of one length grouped",
       {u"h", u"a,\"279,690\"", u"b,\"125,310\"", u"c,\"179,000\""},
       1, {3, 3, 0, false, false, true, false}},
      {"yen written with the kanji after the number",
       {u"h", u"a,18370\u5186", u"b,19560\u5186", u"c,9450\u5186"},
       1, {3, 3, 0, false, false, true, false}},
      {"forints of one length, some below zero",
       {u"h", u"a,1438600", u"b,-217500", u"c,2531400"},
       1, {3, 3, 0, false, false, true, false}},
      {"account numbers of one length",
       {u"h", u"a,1438600", u"b,1217500", u"c,2531400"},
       1, {3, 3, 0, true, false, false, false}},
  };
  // The cases share nothing: each gets its own profile, and SCOPED_TRACE puts the case name on any
  // failing expectation, so a broken row of the table can be found by its name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three columns and one thread for every case. Every table starts with the line "h", which the
    // filled counts leave out: three lines below it give filled 3. Two-field rows such as "a,5.00"
    // simply leave the third column empty. The last argument is compared as 1 against 4 in
    // ThreadsGiveTheProfileOfOneThread.
    const TColumnProfile p = ProfileColumns(Ctx(), c.lines, Config(1, true), 3, 1);
    // The index must be below the column count passed to ProfileColumns, 3 here. Each case's
    // column index is 0, 1 or 2.
    const TColumnStats& s = p.columns[c.column];
    EXPECT_EQ(s.Filled(), c.facts.filled);
    EXPECT_EQ(s.Amounts(), c.facts.amounts);
    // dates is read as a field, not through an accessor like the counts above it.
    EXPECT_EQ(s.dates, c.facts.dates);
    EXPECT_EQ(s.HoldsIdentifiers(), c.facts.identifiers);
    EXPECT_EQ(s.RepeatsOneValue(), c.facts.repeats);
    // HoldsMoney is checked separately from Amounts. A column can hold amounts in every row and
    // still not be money: in "dates of digits alone", amounts is 3 but money is false.
    EXPECT_EQ(s.HoldsMoney(), c.facts.money);
    EXPECT_EQ(s.HoldsText(), c.facts.text);
  }
}

// The profile reads every row: a column empty for the first 1,200 rows
// holds its later amounts.
TEST(ColumnProfile, RowsPastAnySampleCount) {
  // The parser is pinned before profiling, as the Detected helper does for the layout tests.
  test::PinParser();
  // Four columns in the header: the two money columns are the last two, indexes 2 and 3.
  TLines lines = {u"Date,Description,CAD$,USD$"};
  for (int i = 0; i < 1500; ++i)
    lines.push_back(i < 1200 ? u"3/14/2024,AMAZON,,-22.59" : u"3/15/2024,PAYROLL,2100.00,");
  // Four columns to match the header, one thread.
  const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true), 4, 1);
  // The header is not counted, so 1500 body lines give 1500 rows.
  EXPECT_EQ(p.rows, 1500u);
  // 1500 rows minus the 1200 that leave this column empty gives 300 amounts, all from the tail of
  // the file.
  EXPECT_EQ(p.columns[2].Amounts(), 300u);
  EXPECT_EQ(p.columns[3].Amounts(), 1200u);
  // The amount is the column of the two holding money in more rows.
  TCSVConfig c;
  // The dates read month first ("3/14/2024" has no month 14), so detection is given u"m/d/y".
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  // USD$ holds money in 1200 rows against CAD$'s 300, so it wins even though CAD$ is the first
  // money column from the left.
  EXPECT_EQ(c.AmountField, u"USD$");
}

// A statement groups its thousands with dots where it writes whole numbers
// so beside decimals after a comma and none after a dot, and with commas
// where it writes whole numbers so and no decimals after a comma (read with
// settings that write decimals with a comma, "7,580" is then 7580, not
// 7.58); the profile then holds the whole numbers, as the scan reads them.
TEST(ColumnProfile, ThousandsGroupedByTheStatementsDecimals) {
  // One layout per case, read under either German or US settings. The expectations fix both
  // whether the profile finds grouped thousands and how the first row's amount converts
  // afterwards.
  struct Case {
    const char* name;
    // true selects test::GermanSettings and checks CommasGroupThousands, false selects
    // test::UsSettings and checks DotsGroupThousands.
    bool commas;  // commas group (read with German settings), else dots
    // Body rows only; the loop adds the header "Text;Amount" above them, and each row's amount
    // follows its ';'.
    std::vector<const char16_t*> rows;
    // The expected answer of the grouping check for the selected separator, both from the profile
    // and from the amount reader.
    bool grouped;
    // The value TryConvertAmount must give for the first row's amount once the profile has been
    // read.
    double first;
  };
  // "decimal commas": "12,50" and "1.878,19" show decimals after a comma, so "2.805" is grouped
  // and reads 2805. Change the middle row to "12.50" and the dot reads as decimals, 2.805. "dotted
  // days" beside decimal commas still group, while "small amounts" such as "7.00" in the first
  // field do not, so the field before the money decides the case too.
  const Case cases[] = {
      {"decimal commas", false, {u"a;2.805", u"b;12,50", u"c;1.878,19"}, true, 2805},
      {"decimal points", false, {u"a;2.805", u"b;12.50", u"c;1,878.19"}, false, 2.805},
      {"no decimals", false, {u"a;2.805", u"b;40", u"c;1.878"}, false, 2.805},
      {"a decimal point among commas", false, {u"a;2.805", u"b;12,50", u"c;18.19"}, false, 2.805},
      {"dotted days beside decimal commas", false, {u"14.03;2.805", u"15.03;12,50", u"16.03;1,10"}, true, 2805},
      {"times of day beside decimal commas", false, {u"07.00;2.805", u"08.07;12,50", u"09.14;1,10"}, true, 2805},
      {"small amounts beside decimal commas", false, {u"7.00;2.805", u"8.07;12,50", u"9.14;1,10"}, false, 2.805},
      {"no dotted wholes", false, {u"a;28,05", u"b;12,50", u"c;1.878,19"}, false, 28.05},
      {"several dot groups and no decimals", false, {u"a;2.805", u"b;40", u"c;1.509.400"}, true, 2805},
      {"comma groups, no decimals", true, {u"a;7,580", u"b;40", u"c;144,140"}, true, 7580},
      {"several comma groups", true, {u"a;7,580", u"b;18,657,043", u"c;40"}, true, 7580},
      {"comma groups beside decimal points", true, {u"a;7,580", u"b;12.50", u"c;1,878.19"}, true, 7580},
      {"comma groups beside decimal commas", true, {u"a;7,580", u"b;12,50", u"c;1.878,19"}, false, 7.58},
      {"comma groups beside dotted wholes", true, {u"a;7,580", u"b;2.805", u"c;40"}, false, 7.58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings are pinned again for each case, because the cases alternate between US and German
    // readings.
    test::PinParser(c.commas ? test::GermanSettings() : test::UsSettings());
    TLines lines = {u"Text;Amount"};
    for (const char16_t* r : c.rows) lines.push_back(r);
    // The third argument of Config is the ';' separator these rows use, and there are two columns.
    // The amounts sit in column 1.
    const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true, u';'), 2, 1);
    // The first check calls the free function on the profile itself.
    EXPECT_EQ(c.commas ? CommasGroupThousands(p) : DotsGroupThousands(p), c.grouped);
    // The second check asks the context's amount reader after profiling. The expectation is that
    // profiling leaves the reader with the same grouping verdict the profile reached, so later
    // conversions follow it.
    EXPECT_EQ(c.commas ? Ctx().Amounts.CommasGroupThousands() : Ctx().Amounts.DotsGroupThousands(), c.grouped);
    // Every case's three rows must still count as amounts whichever way the grouping went.
    EXPECT_EQ(p.columns[1].Amounts(), 3u);
    // The first row's amount, as the scan reads it.
    const UStringView first = c.rows[0];
    double v = 0;
    // TryConvertAmount returns whether the text converted and writes the value into v. v starts at
    // 0, so a failed conversion shows up in both expectations.
    EXPECT_TRUE(Ctx().Amounts.TryConvertAmount(first.substr(first.find(u';') + 1), v, true));
    // EXPECT_DOUBLE_EQ rather than EXPECT_EQ, because results such as 2.805 and 7.58 are not exact
    // in binary floating point.
    EXPECT_DOUBLE_EQ(v, c.first);
  }
}

// A column of long numbers (card or reference numbers of twenty digits)
// beside a running balance is read without its values overflowing the
// cents the balance is judged in: they are no amounts there.
TEST(ColumnProfile, NumbersPastTheLargestAmountMoveNoBalance) {
  // The parser is pinned before both the profile and the detection below.
  test::PinParser();
  TLines lines = {u"Date,Reference,Amount,Balance"};
  // The references have twenty digits, more than a signed 64-bit count of cents can hold. The
  // Amount column moves the balance in every row: 100.00 - 2.00 = 98.00, then 98.00 + 10.00 =
  // 108.00.
  const char16_t* rows[] = {u"3/14/2024,92233720368547758070,-8.00,100.00",
                            u"3/15/2024,99999999999999999999,-2.00,98.00",
                            u"3/16/2024,12345678901234567890,10.00,108.00"};
  for (const char16_t* r : rows) lines.push_back(r);
  // Four columns, one thread. The checks that follow expect the long references to leave the
  // profile's row count and the amount choice as they would be without them.
  const TColumnProfile p = ProfileColumns(Ctx(), lines, Config(1, true), 4, 1);
  // All three body rows are still counted despite the oversized references.
  EXPECT_EQ(p.rows, 3u);
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  // The column that moves the balance is the amount; the long references are not taken as money.
  EXPECT_EQ(c.AmountField, u"Amount");
}

using Column = std::vector<std::optional<double>>;
// __ marks an empty cell in the BalanceCheck tables, so rows with one side missing line up visibly
// with the other columns.
constexpr std::nullopt_t __ = std::nullopt;
using K = TMoneyReading::Kind;

// JudgeBalance is given values per column. The last column of each case is the balance, and every
// other column is a candidate for the money that moves it.
TEST(BalanceCheck, TheReadingThatMovesTheBalance) {
  const struct {
    const char* name;
    // Each inner Column is one column's values by row, with __ for an empty cell. All columns of a
    // case have one value per row.
    std::vector<Column> columns;  // the last one is the balance
    K kind;
    // Expected column indexes for the reading's amount, out and in roles, with -1 where that role
    // has no column.
    int amount, out, in;
    // Expected true where the balance is followed upward through the rows, i.e. the statement
    // lists its newest row first.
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
    // The balance index is the last column; a case with two columns has balance 1.
    const int balance = static_cast<int>(c.columns.size()) - 1;
    std::vector<int> candidates;
    // Every column left of the balance is offered as a candidate for moving it.
    for (int k = 0; k < balance; ++k) candidates.push_back(k);
    const TMoneyReading r = JudgeBalance(c.columns, balance, candidates);
    EXPECT_EQ(static_cast<int>(r.kind), static_cast<int>(c.kind));
    // None and Ambiguous name no columns, so their index fields are left unchecked.
    if (c.kind == K::None || c.kind == K::Ambiguous) continue;
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.in, c.in);
    // reversed is checked only for a decided reading; only the newest-first case expects true.
    EXPECT_EQ(r.reversed, c.reversed);
  }
}

// The money columns a whole layout takes: names first, content overriding
// a name only on decisive evidence, and the running balance as the judge.
TEST(MoneyColumns, NamesContentAndTheBalance) {
  // Each case runs the whole of DetectCSVConfig on a statement and checks which column names it
  // assigns to the money roles. An empty name expects that role unset.
  const struct {
    const char* name;
    TLines lines;
    const char16_t *amount, *in, *out;
    // Checked where given.
    const char16_t* type = nullptr;
    // A non-null date is compared with DateField. Only the dotted-date cases set it.
    const char16_t* date = nullptr;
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
      // A column named as the amount that is the running sum of another
      // column's amounts is that column's balance, not the money.
      {"a running total named as the amount beside an unlisted amount",
       {u"Buchung;Text;Umsatz;Summe EUR", u"01.03.2023;REWE;-168.00;-168.00", u"04.03.2023;Edeka;-167.92;-335.92",
        u"06.03.2023;Lohn;1743.00;1407.08", u"09.03.2023;Lidl;-131.00;1276.08"},
       u"Umsatz", u"", u""},
      {"a running total in another currency beside the amount",
       {u"Date,Details,Amount (USD),CAD$", u"28 Aug 2024,Shell,-171.99,11285.57", u"26 Aug 2024,Safeway,-54.86,11457.56",
        u"26 Aug 2024,Target,-49.25,11512.42", u"24 Aug 2024,Salary,2194.54,11561.67"},
       u"Amount (USD)", u"", u""},
      {"an amount column beside an amount that is no running total",
       {u"Buchung;Text;Summe;Betrag", u"01.03.2023;REWE;-168.00;-168.00", u"04.03.2023;Edeka;-167.92;-167.92",
        u"06.03.2023;Lohn;1743.00;1743.00"},
       u"Betrag", u"", u""},
      // Umsatz, Importe, Importo and Kwota name the amount; the original
      // amount beside it, named by an amount word inside a longer name,
      // yields to it, and a text column named after it is no amount.
      {"Umsatz beside an original amount",
       {u"Buchungsdatum;Vorgang;Umsatz;Originalbetrag", u"10.3.23;McDonald's;- 135,63;- 135,63",
        u"8.3.23;Netflix;1.009,66;908,69", u"6.3.23;dm;2.251,14;2.026,02"},
       u"Umsatz", u"", u""},
      {"Umsatztext beside the amount",
       {u"Buchung;Name;Umsatztext;Betrag (EUR)", u"12.05.2025;REWE;Kartenzahlung;7.73-",
        u"10.05.2025;Spotify;\u00DCberweisung;115.63-", u"09.05.2025;Lohn;Gutschrift;2115.63"},
       u"Betrag (EUR)", u"", u""},
      {"Importe beside an original amount and an available balance",
       {u"Fecha operaci\u00F3n,Descripci\u00F3n,Importe,Importe original,Saldo disponible",
        u"22-02-2024,D\u00EDa,-237,\"-213,30\",\"15835,28\"", u"22-02-2024,Aldi,\"-108,96\",\"-98,06\",\"16072,28\"",
        u"21-02-2024,IKEA,\"-127,94\",\"-127,94\",\"16181,24\"", u"20-02-2024,Amazon,-216,-216,\"16309,18\""},
       u"Importe", u"", u""},
      {"a signed lone debit side beside an original amount without signs",
       {u"Data operacji;Opis;Wyp\u0142ata;Kwota oryginalna", u"16.02.2024;PKP;234,61 PLN;234,61",
        u"17.02.2024;Apple Store;2207,25 PLN-;2207,25", u"20.02.2024;Zabka;100,35 PLN;100,35"},
       u"Wyp\u0142ata", u"", u""},
      // A fee column named with a money word holds a few rows' money; the
      // amount or the side beside it holds the rest.
      {"a charges column beside a transaction amount",
       {u"Txn Date,Particulars,Transaction Amount,Charges", u"9/8/2025,Walmart,211.99 DR,",
        u"9/11/2025,IKEA,207.30 DR,", u"9/12/2025,Spotify,70.13 DR,", u"9/17/2025,Shell,764.63,8.00 DR"},
       u"Transaction Amount", u"", u""},
      {"a charges column beside withdrawals and deposits",
       {u"Transaction Date,Narrative,Withdrawals,Deposits,Charges", u"2023-03-11,Shell,226.98,,",
        u"2023-03-11,IKEA,76.08,,", u"2023-03-12,Salary,,2243.21,", u"2023-03-12,Fee,,,5.00",
        u"2023-03-13,Depot,157.12,,"},
       u"", u"Deposits", u"Withdrawals"},
      {"a charges column beside withdrawals, no deposit in the statement",
       {u"Transaction Date,Narrative,Withdrawals,Deposit,Charges", u"2023-03-11,Shell,226.98,,",
        u"2023-03-11,IKEA,76.08,,9.00", u"2023-03-12,Depot,243.21,,", u"2023-03-12,Smith,157.12,,"},
       u"", u"Deposit", u"Withdrawals"},
      {"an empty credit side beside a reference in an additional info column",
       {u"Transaction Date,Details,Deposit,Paid Out,Additional Info", u"2025-02-18,Lidl,,156.34,1234",
        u"2025-02-19,Shell,,246.83,Card 1234", u"2025-02-20,Cafe,,247.65,1234"},
       u"", u"Deposit", u"Paid Out"},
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
      // Money the names leave to the content rules is settled by the
      // running balance, as without a header.
      {"an unlisted amount beside an unlisted balance, pending rows first",
       {u"Datum;Popis;Castka;Kone\u010Dn\u00FD z\u016Fstatek", u";Rohlik.cz;- 49,61;", u";IKEA;- 142,84;",
        u"3.4.2023;Shell;- 15,68;16531,16", u"31.3.2023;Lidl;- 163,48;16546,84", u"29.3.2023;Benzina;- 77;16710,32",
        u"28.3.2023;Albert;- 10,00;16787,32"},
       u"Castka", u"", u""},
      {"an unlisted side that lowers a named balance, its other side empty",
       {u"Datum,Mededelingen,Uitgaand,Binnen,Saldo", u"Gereserveerd,Albert Heijn,241.20,,",
        u"10/04/2024,Lidl,93.75,,-8883.43", u"09/04/2024,Aldi,107.64,,-8789.68", u"08/04/2024,NS,11.81,,-8682.04",
        u"07/04/2024,IKEA,216.22,,-8670.23", u"06/04/2024,Kruidvat,142.54,,-8454.01"},
       u"", u"", u"Uitgaand"},
      // Sides no name announces, beside a named balance: the balance says
      // which one lowers it, whichever the first row fills.
      {"unnamed sides beside a named balance, a deposit first",
       {u"Datum;Text;In;Ut;Saldo", u"07.10.2025;L\u00F6n;850,72;;1536,79", u"07.10.2025;SJ;;31,85;1504,94",
        u"09.10.2025;ICA;;542,23;962,71"},
       u"", u"In", u"Ut"},
      {"an unnamed side of debits with zeros on the other beside a named balance",
       {u"Kuup\u00E4ev;Selgitus;V\u00E4lja;Sisse;Saldo", u"25.07.2024;Netflix;213,52;0,00;3191,12",
        u"22.07.2024;Amazon;186,15;0,00;3404,64", u"20.07.2024;SJ;10,00;0,00;3590,79"},
       u"", u"", u"V\u00E4lja"},
      // "In" and "Ut" name the sides as whole names only: "Insättning" and
      // "Utdrag" hold them too.
      {"Ut and In, zeros on the credit side, beside a named balance",
       {u"Datum;Text;Ut;In;Saldo", u"25.07.2024;Netflix;213,52;0,00;3191,12", u"22.07.2024;Amazon;186,15;0,00;3404,64",
        u"20.07.2024;SJ;10,00;0,00;3590,79"},
       u"", u"In", u"Ut"},
      {"Uttag beside an In of placeholders",
       {u"Bokf\u00F6rt;Beskrivning;In;Uttag", u"2024-05-23;Netflix;*;174,20 kr", u"2024-05-25;Spotify;*;10,42 kr",
        u"2024-05-27;\u00C5hl\u00E9ns;*;89,97 kr"},
       u"", u"In", u"Uttag"},
      {"a name beginning with In is no side",
       {u"Datum;Information;Belopp", u"25.07.2024;Netflix;-213,52", u"22.07.2024;Amazon;-186,15",
        u"20.07.2024;SJ;1000,00"},
       u"Belopp", u"", u""},
      // Japanese sides.
      {"\u51FA\u91D1 and \u5165\u91D1 with yen written after the number",
       {u"\u65E5\u4ED8,\u5185\u5BB9,\u51FA\u91D1,\u5165\u91D1", u"2025/01/21,Apple Store,18370\u5186,",
        u"2025/01/18,Coffee,19560\u5186,", u"2025/01/17,Salary,,279690\u5186"},
       u"", u"\u5165\u91D1", u"\u51FA\u91D1"},
      {"\u304A\u652F\u6255\u91D1\u984D beside an empty \u304A\u9810\u308A\u91D1\u984D",
       {u"\u65E5\u4ED8,\u3054\u5229\u7528\u5E97\u540D,\u304A\u652F\u6255\u91D1\u984D,\u304A\u9810\u308A\u91D1\u984D",
        u"2024/1/16,Lawson,\"\u00A516,090\",\u00B7", u"2024/1/18,Smith,\"\u00A518,860\",\u00B7",
        u"2024/1/18,Aldi,\"\u00A56,140\",\u00B7"},
       u"", u"\u304A\u9810\u308A\u91D1\u984D", u"\u304A\u652F\u6255\u91D1\u984D"},
      // A named side and a side no name announces, one of them written
      // out as zeros on every row: a pair, not one amount.
      {"a named debit side beside an unnamed side of zeros",
       {u"Datum\tText\tUttag\tIn", u"23.10.2024\tICA\t209,93\t0,00", u"22.10.2024\tShell\t100,50\t0,00",
        u"20.10.2024\tSJ\t55,16\t0,00"},
       u"", u"In", u"Uttag"},
      {"a named credit side of zeros beside an unnamed side",
       {u"Datum;Text;Ut;Ins\u00E4ttning", u"20.05.2023;Amazon;170,78;0,00", u"20.05.2023;ICA;162,20;0,00",
        u"17.05.2023;SJ;169,84;0,00"},
       u"", u"Ins\u00E4ttning", u"Ut"},
      // A pending credit in a named side beside a balance the debits move.
      {"a named credit side holding one pending row",
       {u"Datum;Text;Ut;Ins\u00E4ttning;Bokf\u00F6rt saldo", u"17.08.2023;SJ;9124,94;;-4074,82",
        u"19.08.2023;ICA;708,18;;-4783,00", u"20.08.2023;Shell;10,00;;-4793,00",
        u"V\u00E4ntande;ICA Maxi;;3195,76;"},
       u"", u"Ins\u00E4ttning", u"Ut"},
      {"unlisted sides with plain zeros",
       {u"Data operacji;Opis;Wyp\u0142ata;Uznania", u"16.05.2023;PKP;93,55;0,00", u"16.05.2023;Zabka;0,00;190,76",
        u"18.05.2023;Shell;57,38;0,00"},
       u"", u"Uznania", u"Wyp\u0142ata"},
      // Money written whole (forints, yen) under names no list holds: the
      // whole numbers are money where one column is the running sum of
      // others or some are below zero; where nothing shows it, or the
      // amount reader would read them otherwise, no money column is named.
      {"signed forints beside a balance",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;\u00D6sszeg;Egyenleg", u"2025.02.09.;Netflix;-10400 Ft;6882 Ft",
        u"2025.02.09.;Shell;-129400 Ft;-122518 Ft", u"2025.02.14.;MOL;2880000 Ft;2757482 Ft"},
       u"\u00D6sszeg", u"", u"", u""},
      {"signed forints without a balance",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;\u00D6sszeg", u"2025.02.09;Netflix;-10400", u"2025.02.10;Shell;-129400",
        u"2025.02.14;MOL;2880000"},
       u"\u00D6sszeg", u"", u"", u""},
      {"an original amount equal to the amount",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;\u00D6sszeg;Eredeti \u00F6sszeg;Egyenleg", u"2025-02-09;Netflix;-10400;-10400;6882",
        u"2025-02-09;Shell;-129400;-129400;-122518", u"2025-02-14;MOL;2880000;2880000;2757482"},
       u"\u00D6sszeg", u"", u"", u""},
      {"unsigned forints with T/J flags under a balance",
       {u"D\u00E1tum,K\u00F6zlem\u00E9ny,\u00D6sszeg,T/J,Egyenleg", u"2024.02.03,MOL,165900,J,184515",
        u"2024.02.03,Rossmann,153900,T,30615", u"2024.02.04,Spar,47800,T,-17185",
        u"2024.02.07,Tesco,235600,T,-252785"},
       u"\u00D6sszeg", u"", u"", u"T/J"},
      {"a debit and credit pair of yen under a balance",
       {u"\u53D6\u5F15\u65E5,\u5185\u5BB9,\u652F\u6255,\u9810\u5165,\u6B8B\u9AD8", u"2025/9/1,Lawson,1060,,98940",
        u"2025/9/2,JR East,3720,,95220", u"2025/9/3,Salary,,250000,345220", u"2025/9/4,Uniqlo,7160,,338060"},
       u"", u"\u9810\u5165", u"\u652F\u6255", u""},
      {"a credit side whose only row opens the statement",
       {u"D\u00E1tum,K\u00F6zlem\u00E9ny,J\u00F3v\u00E1\u00EDr\u00E1s,Terhel\u00E9s,Egyenleg",
        u"2024.07.18,IKEA,2543400 HUF,\u00B7,2550050 HUF", u"2024.07.21,Summit Coffee,\u00B7,73000 HUF,2477050 HUF",
        u"2024.07.24,Spar,\u00B7,226700 HUF,2250350 HUF", u"2024.07.26,Rossmann,\u00B7,126300 HUF,2124050 HUF"},
       u"", u"J\u00F3v\u00E1\u00EDr\u00E1s", u"Terhel\u00E9s", u""},
      // Dates closed by a dot ("27.02.", "2025.03.13.") are the date column,
      // and times of day beside them no money.
      {"times left of days and months",
       {u"\"07.00\";\"27.02.\";\"Uber Trip\";\"- 37,91\"", u"\"08.07\";\"25.02.\";\"Apple Store\";\"- 110,41\"",
        u"\"09.14\";\"23.02.\";\"Lidl\";\"- 33,10\"", u"\"17.10\";\"10.02.\";\"Edeka\";\"486,17\""},
       u"Field4", u"", u"", nullptr, u"Field2"},
      {"days and months beside amounts",
       {u"27.02.;Uber Trip;-37,91", u"25.02.;Apple Store;-110,41", u"10.02.;Edeka;486,17"},
       u"Field3", u"", u"", nullptr, u"Field1"},
      {"Hungarian dates",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;\u00D6sszeg", u"2025.03.13.;Spar;-2743,50", u"2025.03.16.;Tesco;-26,00",
        u"2025.03.19.;MOL;1850,30"},
       u"\u00D6sszeg", u"", u"", nullptr, u"D\u00E1tum"},
      {"a signed debit column beside a fee in a few rows",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;Terhel\u00E9s;D\u00EDj", u"2025.05.09.;Lidl;-1 778 100;400",
        u"2025.05.10.;Spar;-21 300;", u"2025.05.12.;MOL;-9 800;", u"2025.05.13.;Tesco;52 000;",
        u"2025.05.14.;Shell;-18 200;"},
       u"Terhel\u00E9s", u"", u"", u""},
      {"signed forints beside an original amount a total line leaves empty",
       {u"D\u00E1tum,K\u00F6zlem\u00E9ny,\u00D6sszeg,Eredeti \u00F6sszeg", u"2025.09.14,Tesco,1438600,1438600",
        u"2025.09.13,Rossmann,2129200,2129200", u"2025.09.13,M\u00C1V,-217500,-217500",
        u"2025.09.10,Rossmann,-198400,-198400", u",\u00D6sszesen,3151900,"},
       u"\u00D6sszeg", u"", u"", u""},
      {"forint debits and credits beside an original amount of both",
       {u"D\u00E1tum;Megjegyz\u00E9s;Terhel\u00E9s;J\u00F3v\u00E1\u00EDr\u00E1s;Eredeti \u00F6sszeg",
        u"2025.04.12.;Uber;216400;;216400", u"2025.04.12.;Tesco;7100;;7100", u"2025.04.15.;Shell;233700;;233700",
        u"2025.04.17.;Munkab\u00E9r;;1051000;1051000"},
       u"", u"J\u00F3v\u00E1\u00EDr\u00E1s", u"Terhel\u00E9s", u""},
      // The words Hungarian and Japanese banks write, and the money they
      // write whole: grouped with commas, with a yen character, in
      // millions of one length (forints), beside flags or a balance.
      {"yen grouped with commas beside D/C flags",
       {u"\u53D6\u5F15\u65E5,\u3054\u5229\u7528\u5E97\u540D,\u91D1\u984D,\u533A\u5206",
        u"2024-02-09,\"Smith, Jones & Co\",\"7,580\",D", u"2024-02-09,McDonald's,\"1,400\",C",
        u"2024-02-08,Summit Coffee,\"144,140\",C", u"2024-02-05,Seven Eleven,\"21,330\",D"},
       u"\u91D1\u984D", u"", u"", u"\u533A\u5206", u"\u53D6\u5F15\u65E5"},
      {"yen written with the yen character beside a balance",
       {u"\u65E5\u4ED8,\u5185\u5BB9,\u51FA\u91D1,\u5165\u91D1,\u6B8B\u9AD8",
        u"2025-01-21,Apple Store,18370\u5186,,-313072\u5186", u"2025-01-18,Coffee,19560\u5186,,-294702\u5186",
        u"2025-01-17,Salary,,250000\u5186,-275142\u5186", u"2025-01-14,Uniqlo,9100\u5186,,-525142\u5186"},
       u"", u"\u5165\u91D1", u"\u51FA\u91D1", u""},
      {"credits in millions of one length beside debits, no balance",
       {u"D\u00E1tum;K\u00F6zlem\u00E9ny;Terhel\u00E9s;J\u00F3v\u00E1\u00EDr\u00E1s",
        u"2023.08.20.;M\u00C1V;242400;", u"2023.08.20.;IKEA;;2251300", u"2023.08.19.;Spar;12400;",
        u"2023.08.18.;MOL;;1317600", u"2023.08.16.;Tesco;77700;", u"2023.08.15.;Lidl;;2905100"},
       u"", u"J\u00F3v\u00E1\u00EDr\u00E1s", u"Terhel\u00E9s", u""},
      {"a balance in millions of one length",
       {u"D\u00E1tum;K\u00F6zlem\u00E9ny;Terhel\u00E9s;J\u00F3v\u00E1\u00EDr\u00E1s;Egyenleg",
        u"2025.02.05;MOL;;1 987 800 Ft;2 003 507 Ft", u"2025.02.06;Shop;226 800 Ft;;1 776 707 Ft",
        u"2025.02.08;Smith;198 800 Ft;;1 577 907 Ft", u"2025.02.12;Rossmann;;2 235 900 Ft;3 813 807 Ft"},
       u"", u"J\u00F3v\u00E1\u00EDr\u00E1s", u"Terhel\u00E9s", u""},
      {"a signed debit column beside its unsigned copy",
       {u"D\u00E1tum;Megjegyz\u00E9s;Terhel\u00E9s;Eredeti \u00F6sszeg", u"2023-04-09;M\u00C1V;161000;161000",
        u"2023-04-09;Aldi;-2963100;2963100", u"2023-04-09;Shell;183000;183000", u"2023-04-07;Lidl;23000;23000"},
       u"Terhel\u00E9s", u"", u"", u""},
      {"headerless yen beside a column of D flags",
       {u"2024-04-21,Smith,12330,D,12330", u"2024-04-22,McDonald's,16770,D,16770", u"2024-04-24,Netflix,18340,D,18340",
        u"2024-04-27,FamilyMart,13530,D,13530"},
       u"Field3", u"", u"", u"Field4"},
      {"a running total beside the balance, amounts signed by a flag",
       {u"08.09.2024;Aldi;123,30;D;-123,30;5707,86", u"09.09.2024;Coffee;56,42;D;-179,72;5651,44",
        u"09.09.2024;SNCF;5194,80;D;-5374,52;456,64", u"12.09.2024;Wine;1929,26;C;-3445,26;2385,90"},
       u"Field3", u"", u"", u"Field4"},
      // Whole numbers that show nothing of money: counts, quantities.
      {"unsigned whole numbers without a balance",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;Darab", u"2025.02.09;Netflix;3", u"2025.02.10;Shell;12", u"2025.02.14;MOL;7"},
       u"", u"", u"", u""},
      {"whole numbers the amount reader reads with decimals",
       {u"D\u00E1tum;Le\u00EDr\u00E1s;\u00D6sszeg", u"2025.02.09;Netflix;-80.300", u"2025.02.10;Shell;-1.200",
        u"2025.02.14;MOL;2.880"},
       u"", u"", u"", u""},
  };
  // The cases are independent. Each builds its own configuration through Detected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is detected with day-first order, including tables whose dates read month first
    // or year first.
    const TCSVConfig conf = Detected(c.lines, u"d/m/y");
    EXPECT_EQ(conf.AmountField, c.amount);
    EXPECT_EQ(conf.AmountInField, c.in);
    EXPECT_EQ(conf.AmountOutField, c.out);
    // type and date are checked only where a case sets them.
    if (c.type) EXPECT_EQ(conf.ColumnTypeField, c.type);
    if (c.date) EXPECT_EQ(conf.DateField, c.date);
  }
}

// Without a header, the running balance says which of two money columns
// lowers it, whichever the first row fills.
// The sides' names in the words of each country's exports decide, in
// either order, whichever side the first row fills.
TEST(MoneyColumns, PairNamesOfEachCountry) {
  // Each pair gives its credit name and then its debit name. The loop builds a layout from both
  // orders, and nine pairs make eighteen layouts.
  const struct {
    const char16_t *credit, *debit;
  } pairs[] = {
      {u"Abono", u"Cargo"},
      {u"Haber", u"Debe"},
      {u"Ins\u00E4ttning", u"Uttag"},
      {u"Uznania", u"Obci\u0105\u017Cenia"},
      {u"P\u0159\u00EDjem", u"V\u00FDdaj"},
      {u"Pripsano", u"Odepsano"},
      {u"Inkomsten", u"Uitgaven"},
      {u"Einnahme", u"Belastung"},
      {u"Avere", u"Dare"},
  };
  // Both column orders are tried, and the first row's money lands in whichever column holds the
  // credit name, so neither the position nor the first filled side can decide the roles.
  for (const auto& p : pairs)
    for (const bool creditFirst : {true, false}) {
      // The trace names the pair and the order, so a failure points at one of the eighteen
      // layouts.
      SCOPED_TRACE(ToUtf8(UString(p.credit) + u"/" + p.debit) + (creditFirst ? " credit first" : " debit first"));
      const UString left = creditFirst ? p.credit : p.debit, right = creditFirst ? p.debit : p.credit;
      // The salary always goes to the credit column and the rent to the debit column. With credit
      // first, salary is "2100,00;", filling the left field. There is no balance column, so the
      // names alone must decide.
      const UString salary = creditFirst ? u"2100,00;" : u";2100,00", rent = creditFirst ? u";18,79" : u"18,79;";
      // One salary row and two rent rows under a header "Datum;Text;" plus the two side names.
      const TLines lines = {u"Datum;Text;" + left + u";" + right, u"22.03.2024;Lohn;" + salary,
                            u"23.03.2024;REWE;" + rent, u"24.03.2024;dm;" + rent};
      const TCSVConfig conf = Detected(lines, u"d/m/y");
      // A pair leaves the single amount field empty.
      EXPECT_EQ(conf.AmountField, u"");
      // The credit name must land as money in whichever side it stood.
      EXPECT_EQ(conf.AmountInField, p.credit);
      EXPECT_EQ(conf.AmountOutField, p.debit);
    }
}

// A credit mark is money in only where the amount column marks both sides;
// a column of debit marks alone, or a balance marked CR beside amounts
// marked DR, leaves the clean-up's reading.
TEST(MoneyColumns, CreditMarksWhereBothSidesAreMarked) {
  // Each case asks only whether a CR mark is taken as money in.
  const struct {
    const char* name;
    TLines lines;
    // Expected CreditMarkIsMoneyIn: true only where the amount column itself shows both DR and CR.
    bool moneyIn;
  } cases[] = {
      {"both marks in the amount column",
       {u"Date,Description,Amount,Running Balance", u"02/12/23,Spotify,$163.10 DR,$7409.48 CR",
        u"02/13/23,Refund,$70.83 CR,$7480.31 CR", u"02/14/23,Best Buy,$208.02 DR,$7272.29 CR"},
       true},
      {"debit marks alone beside a balance marked CR",
       {u"Date,Description,Amount,Running Balance", u"02/12/23,Spotify,$163.10 DR,$7409.48 CR",
        u"02/13/23,Salary,$70.83,$7480.31 CR", u"02/14/23,Best Buy,$208.02 DR,$7272.29 CR"},
       false},
      {"both marks without a header",
       {u"02/12/23,Spotify,163.10 DR", u"02/13/23,Refund,70.83 CR", u"02/14/23,Best Buy,208.02 DR"},
       true},
      {"credit marks alone",
       {u"Date,Description,Amount", u"02/12/23,Spotify,163.10", u"02/13/23,Payment,70.83 CR"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These dates are month first ("02/13/23"), so detection is given u"m/d/y".
    const TCSVConfig conf = Detected(c.lines, u"m/d/y");
    EXPECT_EQ(conf.CreditMarkIsMoneyIn, c.moneyIn);
  }
}

// What the profile says of a column of flags or marks (column 1).
TEST(ColumnProfile, FlagsAndMarks) {
  // Every table has three fields, and column 1 holds the flags or marks under test.
  test::PinParser();
  const struct {
    const char* name;
    TLines lines;
    // flags expects HoldsFlags on column 1; bothMarks expects MarksBothSides, which looks at
    // amounts carrying DR and CR suffixes.
    bool flags, bothMarks;
  } cases[] = {
      {"D and A", {u"h", u"a,D,1.00", u"b,A,2.00", u"c,D,3.00"}, true, false},
      {"S and H", {u"h", u"a,S,1.00", u"b,H,2.00"}, true, false},
      {"Soll and Haben", {u"h", u"a,Soll,1.00", u"b,Haben,2.00"}, true, false},
      {"debits only", {u"h", u"a,DR,1.00", u"b,DR,2.00"}, true, false},
      {"credits only say nothing", {u"h", u"a,C,1.00", u"b,C,2.00"}, false, false},
      {"three values", {u"h", u"a,D,1.00", u"b,C,2.00", u"c,X,3.00"}, false, false},
      {"a placeholder side", {u"h", u"a,x,1.00", u"b,x,2.00"}, false, false},
      {"numbers", {u"h", u"a,0,1.00", u"b,1,2.00"}, false, false},
      {"words", {u"h", u"a,POS,1.00", u"b,ATM,2.00"}, false, false},
      {"both marks", {u"h", u"a,12.00 DR,1", u"b,3.00 CR,2"}, false, true},
      {"debit marks alone", {u"h", u"a,12.00 DR,1", u"b,3.00,2"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three columns and one thread, as in EveryColumnOverEveryRow.
    const TColumnProfile p = ProfileColumns(Ctx(), c.lines, Config(1, true), 3, 1);
    EXPECT_EQ(p.columns[1].HoldsFlags(), c.flags);
    EXPECT_EQ(p.columns[1].MarksBothSides(), c.bothMarks);
  }
}

// A column of two flag values beside an unsigned amount is the flag column,
// whatever its name and whichever value comes first; a column named with a
// debit word that holds flags is no money side.
TEST(MoneyColumns, FlagColumnsByWhatTheyHold) {
  // Each case checks the amount and flag columns detection names, and that no debit side is set.
  const struct {
    const char* name;
    TLines lines;
    // Expected AmountField and ColumnTypeField. An empty flag name means no flag column.
    const char16_t *amount, *flag;
  } cases[] = {
      {"D and A under Segno",
       {u"Data;Descrizione;Importo;Segno", u"05.11.2023;Coop;4930,25;D", u"06.11.2023;Stipendio;6,56;A",
        u"09.11.2023;Trenitalia;211,90;D"},
       u"Importo", u"Segno"},
      {"A first",
       {u"Data;Descrizione;Importo;Segno", u"05.11.2023;Stipendio;4930,25;A", u"06.11.2023;Coop;6,56;D"},
       u"Importo", u"Segno"},
      {"Soll/Haben beside a payee named with a payment word",
       {u"Buchungstag;Zahlungsempf\u00E4nger;Text;Soll/Haben;Betrag", u"25.11.23;Shell;Lastschrift;S;97,07",
        u"27.11.23;Edeka;Erstattung;H;3324,68", u"29.11.23;Amazon;Kartenzahlung;S;114,55"},
       u"Betrag", u"Soll/Haben"},
      {"a cleared column of C alone is no flag",
       {u"Date,Description,Amount,Cleared", u"03/14/2024,TESCO,-22.59,C", u"03/15/2024,PAY,2100.00,C"},
       u"Amount", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCSVConfig conf = Detected(c.lines, u"d/m/y");
    EXPECT_EQ(conf.AmountField, c.amount);
    EXPECT_EQ(conf.ColumnTypeField, c.flag);
    // None of the cases may name a money-out side: not the flag column, even with a debit word in
    // its name, and not any other column.
    EXPECT_EQ(conf.AmountOutField, u"");
  }
}

// Two money columns that only their content found: a name or a running
// balance says which is money out; without either, both readings are as
// likely, and the layout says so rather than guess.
TEST(MoneyColumns, SidesNothingDecides) {
  // Each case checks only whether the layout leaves the money sides undecided.
  const struct {
    const char* name;
    TLines lines;
    // Expected SidesUndecided. It is true only where nothing, neither a known name nor a balance,
    // tells which column is money out.
    bool undecided;
  } cases[] = {
      {"headerless, without a balance",
       {u"09/02/2021,Rehab Plus PAY,,548.80", u"09/03/2021,GROCER,45.10,", u"09/04/2021,RENT,600.00,"}, true},
      {"headerless, with a balance",
       {u"09/02/2021,Rehab Plus PAY,,548.80,2265.52", u"09/03/2021,GROCER,45.10,,2220.42",
        u"09/04/2021,RENT,600.00,,1620.42"},
       false},
      {"unlisted names, without a balance",
       {u"Kuup\u00E4ev;Selgitus;Sisse;V\u00E4lja", u"07.10.2025;Palk;850,72;", u"07.10.2025;SJ;;31,85",
        u"09.10.2025;ICA;;542,23"},
       true},
      {"In and Ut, without a balance",
       {u"Datum;Text;In;Ut", u"07.10.2025;L\u00F6n;850,72;", u"07.10.2025;SJ;;31,85", u"09.10.2025;ICA;;542,23"},
       false},
      {"unlisted names beside a named balance",
       {u"Datum;Text;In;Ut;Saldo", u"07.10.2025;L\u00F6n;850,72;;1536,79", u"07.10.2025;SJ;;31,85;1504,94",
        u"09.10.2025;ICA;;542,23;962,71"},
       false},
      {"named sides",
       {u"Date,Description,Debit,Credit", u"09/02/2021,PAY,,548.80", u"09/03/2021,GROCER,45.10,"}, false},
      {"one signed amount",
       {u"09/02/2021,PAY,548.80", u"09/03/2021,GROCER,-45.10"}, false},
      // One side holds every row's money, the other none.
      {"headerless, a side of zeros",
       {u"19.05.2024;Kaufland;77,02;0,00", u"21.05.2024;Lidl;5079,73;0,00", u"22.05.2024;Albert;140,31;0,00"}, true},
      {"unlisted names, an empty side",
       {u"Kuup\u00E4ev;Selgitus;V\u00E4lja;Sisse", u"27.03.2025;Spotify;135,47;", u"27.03.2025;SJ;166,32;"}, true},
      {"Ut and In, an empty side", {u"Datum;Text;Ut;In", u"27.03.2025;Spotify;135,47;", u"27.03.2025;SJ;166,32;"}, false},
      {"unsigned amounts beside a flag column",
       {u"Data;Causale;Importo;Segno", u"20.12.2024;Coop;23,37;D", u"17.12.2024;IKEA;148,77;D"}, false},
      {"unsigned amounts, the column beside holds words",
       {u"09/02/2021,PAY,548.80,Main", u"09/03/2021,GROCER,45.10,Main"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCSVConfig conf = Detected(c.lines, u"d/m/y");
    EXPECT_EQ(conf.SidesUndecided, c.undecided);
    // An undecided layout must also not be marked ready to use as it stands. The flag is not
    // checked for decided ones.
    if (c.undecided) EXPECT_FALSE(conf.ReadyWithoutReview);
  }
}

// The column some other column's amounts move in nearly every row: a
// running balance no name announced. Two such columns moved by the same
// money (a running total beside the account's balance) settle the money
// alike, and the last is the balance; moved by different money, they leave
// it open.
TEST(BalanceCheck, TheBalanceAmongTheColumns) {
  // TBalanceCheck is driven by hand here: rows of cents and presence flags go in one at a time,
  // then FindBalance picks the balance column from the candidates.
  const struct {
    const char* name;
    std::vector<Column> columns;
    // Expected index of the balance, or -1 where FindBalance names none.
    int balance;
    K kind;
    int amount;
  } cases[] = {
      {"one balance", {{-22.59, -600.00, 2100.00}, {977.41, 377.41, 2477.41}}, 1, K::Signed, 0},
      {"a running total and a balance moved by one amount",
       {{-22.59, -600.00, 2100.00}, {-22.59, -622.59, 1477.41}, {977.41, 377.41, 2477.41}}, 2, K::Signed, 0},
      {"two columns each moved by another",
       {{-22.59, -600.00, 2100.00}, {977.41, 377.41, 2477.41}, {-1.00, -2.00, 3.00}, {10.00, 8.00, 11.00}},
       -1, K::None, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The check is sized to the number of columns. Each Row call must pass vectors of that length.
    TBalanceCheck check(c.columns.size());
    // One slot per column, overwritten row by row. A missing cell is 0 with present false, so the
    // check can tell a missing cell from a written zero.
    std::vector<int64_t> cents(c.columns.size(), 0);
    std::vector<char> present(c.columns.size(), false);
    std::vector<int> candidates;
    // Every column is a candidate, the balance column included. FindBalance itself picks which is
    // the balance.
    for (size_t k = 0; k < c.columns.size(); ++k) candidates.push_back(static_cast<int>(k));
    // The row count comes from column 0, so every column of a case must hold as many entries as
    // the first.
    for (size_t r = 0; r < c.columns[0].size(); ++r) {
      for (size_t k = 0; k < c.columns.size(); ++k) {
        present[k] = c.columns[k][r].has_value();
        // llround turns a value such as -22.59 into -2259 cents. The product -22.59 * 100 need not
        // be exactly -2259 in binary floating point, and plain truncation could drop a cent.
        cents[k] = present[k] ? std::llround(*c.columns[k][r] * 100) : 0;
      }
      // Rows are fed in table order; the check sees each row once.
      check.Row(cents, present);
    }
    TMoneyReading r;
    // FindBalance returns the balance's index and fills r with the reading of what moves it.
    EXPECT_EQ(check.FindBalance(candidates, &r), c.balance);
    // r is left unchecked when no balance is found.
    if (c.balance < 0) continue;
    EXPECT_EQ(static_cast<int>(r.kind), static_cast<int>(c.kind));
    EXPECT_EQ(r.amount, c.amount);
  }
}

// Headerless money settled by the running balance: the side that lowers
// it is money out, whichever the first row fills; where the content rules
// took a pair but one of its columns moves the balance by itself (a running
// total stands beside it), that column is the amount.
TEST(MoneyColumns, HeaderlessMoneyByTheBalance) {
  // Header-less tables are named FieldN, counted from 1. The expectations name which field is the
  // amount, out or in.
  const struct {
    const char* name;
    TLines lines;
    // order is the date order for detection. amount, out and in are expected field names, empty
    // where the role is unset.
    const char16_t *order, *amount, *out, *in;
  } cases[] = {
      {"withdrawals and deposits, a deposit first",
       {u"09/02/2021,Rehab Plus PAY,,548.80,2265.52", u"09/03/2021,GROCER,45.10,,2220.42",
        u"09/04/2021,RENT,600.00,,1620.42", u"09/05/2021,REFUND,,10.00,1630.42"},
       u"m/d/y", u"", u"Field3", u"Field4"},
      {"a signed amount beside a running total and a balance",
       {u"2025-02-12,Zabka,-198.81,-198.81,16514.04", u"2025-02-13,Biedronka,2753.40,2554.59,19267.44",
        u"2025-02-16,Apple,-17.69,2536.90,19249.75", u"2025-02-17,Rossmann,-88.49,2448.41,19161.26",
        u"2025-02-20,Uber,2634.91,5083.32,21796.17"},
       u"y/m/d", u"Field3", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike the other detection tables, each case carries its own date order.
    const TCSVConfig conf = Detected(c.lines, c.order);
    EXPECT_EQ(conf.AmountField, c.amount);
    EXPECT_EQ(conf.AmountOutField, c.out);
    EXPECT_EQ(conf.AmountInField, c.in);
  }
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// A long statement read by threads in runs gives the profile one thread
// gives: counts, values that vary, numbers that count across the runs'
// edges, and the balance's moves over them.
TEST(ColumnProfile, ThreadsGiveTheProfileOfOneThread) {
  // Pinned once for both profiles, so the one-thread and four-thread profiles read under the same
  // settings.
  test::PinParser();
  // Six columns: date, receipt, description, amount, balance, fee. The judge below uses the
  // indexes 3, 4 and 5.
  TLines lines = {u"Date,Receipt,Description,Amount,Balance,Fee"};
  // Formats a value with two decimals, e.g. -2.5 gives "-2.50", and converts it to the line's
  // UTF-16 text.
  auto money = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return FromUtf8(text);
  };
  // Whole numbers as UTF-16 text, used for the receipt numbers and shop names.
  auto whole = [](int v) { return FromUtf8(std::to_string(v)); };
  // Cents, so that the balance is exact.
  long long balance = 100000;
  // 70000 rows, enough that four threads each get a long run of their own.
  for (int i = 0; i < 70000; ++i) {
    // Every seventh row is a 2100.00 credit (210000 cents). The others are debits of (i % 13 + 1)
    // * 125 cents: i = 1 gives -250, -2.50, and the largest is 13 * 125 = 1625 cents, -16.25.
    const long long amount = (i % 7 == 0) ? 210000 : -((i % 13) + 1) * 125;
    // The balance is updated before the row is written, so each row shows the balance after its
    // own amount.
    balance += amount;
    // A line of blanks now and then breaks the balance's chain.
    if (i % 20000 == 19999) lines.push_back(u" , ");
    // Receipts run R-100000 upward by one per row, so they count across any split point.
    // Descriptions cycle through 50 shop names, and only row 50000 carries a fee, 5.00.
    lines.push_back(u"03/14/2024,R-" + whole(100000 + i) + u",SHOP " + whole(i % 50) + u"," +
                    money(amount / 100.0) + u"," + money(balance / 100.0) + u"," + (i == 50000 ? u"5.00" : u""));
  }
  // One thread: the reference profile.
  const TColumnProfile one = ProfileColumns(Ctx(), lines, Config(1, true), 6, 1);
  // The same lines with four threads. Every expectation below compares it with the single-thread
  // profile field by field.
  const TColumnProfile many = ProfileColumns(Ctx(), lines, Config(1, true), 6, 4);
  // Row counts must agree, blank lines included or excluded the same way.
  EXPECT_EQ(many.rows, one.rows);
  for (size_t c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    const TColumnStats &a = one.columns[c], &b = many.columns[c];
    // The stats fields are compared directly, beyond the derived verdicts, so a difference in how
    // runs are merged shows up even where a verdict would hide it.
    EXPECT_EQ(a.classes, b.classes);
    EXPECT_EQ(a.varies, b.varies);
    EXPECT_EQ(a.datesVary, b.datesVary);
    EXPECT_EQ(a.oneLength, b.oneLength);
    EXPECT_EQ(a.monotone, b.monotone);
    // byOne and numbered depend on consecutive values, including the pairs that fall across the
    // edges between runs. The receipts rise by one everywhere, so both profiles must agree on
    // them.
    EXPECT_EQ(a.byOne, b.byOne);
    EXPECT_EQ(a.numbered, b.numbered);
    EXPECT_EQ(a.nonZero, b.nonZero);
    EXPECT_EQ(a.HoldsIdentifiers(), b.HoldsIdentifiers());
    // SameMoney is compared for every ordered pair of the six columns, 36 checks per column loop.
    for (size_t d = 0; d < 6; ++d) EXPECT_EQ(one.SameMoney(c, d), many.SameMoney(c, d));
  }
  // The receipts, each "R-" followed by a number counting by one, are identifiers.
  EXPECT_TRUE(one.columns[1].HoldsIdentifiers());
  // Judge takes the balance column, 4, and the candidate columns, the amount 3 and the fee 5. The
  // fee fills one row in 70000, so the amount explains the moves.
  const TMoneyReading r1 = one.balance.Judge(4, {3, 5});
  const TMoneyReading r4 = many.balance.Judge(4, {3, 5});
  // With debits and credits both present, the amount column is signed and is column 3.
  EXPECT_EQ(static_cast<int>(r1.kind), static_cast<int>(TMoneyReading::Kind::Signed));
  EXPECT_EQ(r1.amount, 3);
  EXPECT_EQ(r4.kind, r1.kind);
  // moved and explained must match too, so the threaded run counts the balance's moves and the
  // ones the amount explains as the single thread does across the three breaks and the run edges.
  EXPECT_EQ(r4.moved, r1.moved);
  EXPECT_EQ(r4.explained, r1.explained);
}

}  // namespace
}  // namespace kestrow
