#include <functional>
#include <random>
#include <tuple>
#include <set>

#include "TestSupport.h"
#include "parsing/CSVScan.h"
#include "parsing/LayoutSteps.h"
#include "tests/support/TestSet.h"

namespace kestrow {
namespace {

class LayoutTest : public test::ParserTest {};

using test::Config;

TEST_F(LayoutTest, DetectBody) {
  struct Case {
    const char* what;
    TLines lines;
    int expected;
  };
  const Case cases[] = {
      {"account lines before the header",
       {u"Account,Checking", u"Number,12345", u"Owner,J Smith", u"", u"Date,Description,Amount,Balance",
        u"01/02/2024,Coffee,-4.50,100.00"},
       4},
      {"two header words are not enough",
       {u"Date,Amount,Foo", u"01/02/2024,-4.50,x"},
       0},
      {"a date in a line makes it no header",
       {u"Statement date: 01/02/2024,Date,Description,Amount", u"01/02/2024,Coffee,-4.50,x"},
       0},
      {"total lines are skipped",
       {u"Total: Date,Description,Amount,Balance", u"Totals Date,Description,Amount,Balance"},
       1},
      {"opening balance lines are skipped",
       {u"Opening balance Date,Description,Amount,Balance", u"x"},
       0},
      {"no header at all",
       {u"01/02/2024,Coffee,-4.50", u"01/03/2024,Tea,-3.50"},
       0},
      {"the type check finds date rows below an address line",
       {u"123 Main St,01/02/2024", u"01/02/2024,Coffee,-4.50", u"01/03/2024,Tea,-3.50"},
       1},
  };
  for (const auto& c : cases) {
    PinParser();
    EXPECT_EQ(DetectBody(Ctx(), c.lines, u','), c.expected) << c.what;
  }
  // Lines before the header are no rows, whatever words the header holds:
  // the first rows holding a date and an amount in one column show where
  // the body starts, and the line of words above them is its header.
  const struct {
    const char* what;
    char16_t sep;
    TLines lines;
    int expected;
  } shaped[] = {
      {"a customer number above a header in no word list", u';',
       {u"\"Kunden-Nummer:\";\"1231230\"", u"Buchung;Empf;Umsatz", u"14.03.2024;REWE;-12,50",
        u"15.03.2024;Firma;1000,00"},
       1},
      {"a bank code and an account number with blank lines", u';',
       {u"BLZ;12345678", u"", u"Kontonummer;1234567890", u"", u"Buchung;Empf;Umsatz", u"14.03.2024;REWE;-12,50",
        u"15.03.2024;Firma;1000,00"},
       4},
      {"six account lines as wide as the rows", u',',
       {u"Konto,123,,", u"BLZ,12345678,,", u"Von,14.03.2024,,", u"Bis,31.03.2024,,", u"Saldo,1234.56,,",
        u"Kunde,Max,,", u"Buchung,Empf,Umsatz,Whg", u"14.03.2024,REWE,-12.50,EUR", u"15.03.2024,Firma,1000.00,EUR"},
       6},
      {"an available balance above a header by tabs", u'\t',
       {u"Disponibelt belopp\t12 345,00", u"Bokf\u00F6ringsdag\tVerifikationsnummer\tMottagare\tBelopp",
        u"2024-03-28\t5484381424\tICA\t-500,00", u"2024-03-27\t5484381423\tL\u00F6n\t1000,00"},
       1},
      {"account lines whose names score above the real header", u',',
       {u"Account,Name,Balance,Available", u"1234-567890,Checking,12345.00,12345.00", u"",
        u"Booked,Voucher,Payee,Sum", u"2024-03-28,5484381424,ICA,-500.00", u"2024-03-27,5484381423,Salary,1000.00"},
       3},
      {"no header: narrower account lines before the rows", u',',
       {u"Konto,1234567890", u"BLZ,12345678", u"14.03.2024,REWE,-12.50", u"15.03.2024,Gehalt,1000.00"},
       2},
      {"a title line before rows without a header", u',',
       {u"Statement for March", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Salary,100.00"},
       1},
      {"a header of few known words on the first line", u',',
       {u"Buchung,Empf,Umsatz", u"14.03.2024,REWE,-12.50", u"15.03.2024,Firma,1000.00"},
       0},
      {"a pending row below the header", u',',
       {u"Date,Description,Amount", u"Pending,Shop,-5.00", u"03/01/2024,Coffee,-3.50", u"03/02/2024,Salary,100.00"},
       0},
      {"a pending row below a header of unknown words", u',',
       {u"Fecha,Concepto,Importe", u"Pendiente,Tienda,-5.00", u"03/01/2024,Coffee,-3.50",
        u"03/02/2024,Salary,100.00"},
       0},
      {"period lines, dated but without amounts, are no rows", u',',
       {u"Kunden-Nummer:,1231230", u"Von:,14.03.2024", u"Bis:,31.03.2024", u"Buchung,Empf,Umsatz",
        u"14.03.2024,REWE,-12.50", u"15.03.2024,Firma,1000.00"},
       3},
      {"a headerless statement whose first row is pending, as wide as the rows", u',',
       {u"Pending,Safeway,129.69", u"10/16/2025,Summit Coffee,221.56",
        u"10/13/2025,Summit Coffee,44.36"},
       0},
      {"an opening balance between a header in no word list and the rows", u';',
       {u"Saldo;13352.13", u"ABI:;37040044", u"Data;Valuta;Controparte;Uscite;Avere",
        u";;Saldo precedente;;13352.13", u"23.05.2023;;Spotify;196.18;0.00", u"26.05.2023;27.05.2023;Coop;24.80;0.00"},
       2},
      {"a dated line parts a line of words from the rows", u';',
       {u"Data;Valuta;Controparte;Uscite;Avere", u"01.05.2023;;Riepilogo;;", u";;Saldo precedente;;13352,13",
        u"23.05.2023;;Spotify;196,18;0,00", u"26.05.2023;27.05.2023;Coop;24,80;0,00"},
       0},
      {"one of the first two rows without an amount", u';',
       {u"\"Periodo\";\"17/08/24 - 06/09/24\"", u"\"Saldo\";\"1374,81\"", u"",
        u"\"Data operazione\";\"Descrizione operazione\";\"Segno\";\"Importo (EUR)\"",
        u"\"17/08/24\";\"Summit Coffee\";\"Dare\";\"n.d.\"", u"\"18/08/24\";\"Netflix\";\"Avere\";\"56797,22\"",
        u"\"21/08/24\";\"Esselunga\";\"Dare\";\"69,30\""},
       3},
      {"a sheet's account lines fill fewer cells than its rows", u',',
       {u"Agencia:,37040044,,", u"Saldo disponivel,2691.61,,", u"02/11/2023,Drogasil,2829.25,5520.86",
        u"02/11/2023,Uber Trip,3204.64,8725.50"},
       2},
      {"an account line as wide as the rows, filling its first cells only, is no header", u',',
       {u"Card number,03/01/2024 - 03/31/2024", u"Account:,xxxx-xxxx-xxxx-1234,",
        u"20241024,DEPOSIT ID NUMBER 414208,-78667.54", u"20240824,CHECK 41069,-1.70"},
       2},
      {"a period line filling its first cells only is the first line of the body", u',',
       {u"Konto,1234567890,,", u"Periode,14.03.2024 - 31.03.2024,,", u"14.03.2024,REWE,-12.50,EUR",
        u"15.03.2024,Gehalt,1000.00,EUR"},
       1},
      {"a header in no word list fills the cells the rows fill", u',',
       {u"Card number,03/01/2024 - 03/31/2024", u"Buchung,Empf,Umsatz", u"20241024,REWE,-78667.54",
        u"20240824,Firma,-1.70"},
       1},
      {"pending rows of a sheet hold their amounts where the rows do", u',',
       {u"Pending,Shop,-5.00,", u"Pending,Cafe,-3.00,", u"02/11/2023,Drogasil,2829.25,5520.86",
        u"02/11/2023,Uber Trip,3204.64,8725.50"},
       0},
      {"a time written 10.21 left of the date reads as a day and month", u';',
       {u"Zeitraum:;17.9.23 21:19 - 25.10.23 21:19", u"Uhrzeit;Buchungstag;Text;Lastschrift",
        u"07.00;25.10.23 21:19;IKEA;199,55", u"08.07;23.10.23 21:19;Shell;-1170,41",
        u"09.14;20.10.23 21:19;REWE;-424,09"},
       1},
      {"no header: an opening balance as wide as the rows below narrower account lines", u';',
       {u"Kunden-Nummer;1231230", u"Kontostand;12.854,21", u"", u"Saldo;;Alter Saldo;;12.854,21;",
        u"4.9.24 21:19;5.9.24 21:19;Caf\u00E9;S;107,15;107,15-", u"7.9.24 21:19;7.9.24 21:19;Shop;H;673,59;566,44"},
       3},
      {"no header: pending debits where the first rows, both credits, hold no amount", u';',
       {u"Konto;1234567890", u"BLZ;12345678", u"In sospeso;IKEA;Bonifico;128,14;;",
        u"Non contabilizzato;Lidl;POS;183,21;;", u"08.12.2023;Netflix;Stipendio;;2.191,60;31.817,13",
        u"06.12.2023;Shop;Rimborso;;2.766,25;29.625,53", u"05.12.2023;Shell;POS;50,00;;29.575,53"},
       2},
      {"no header: pending rows first, one whole amount reading as a date of digits", u',',
       {u"\u672A\u78BA\u5B9A,Summit Coffee,170450,", u"\u672A\u78BA\u5B9A,JR East,-5210,",
        u"2024/6/11,JR East,-2710,833367", u"2024/6/10,Lawson,-14190,836077"},
       0},
      {"no header: account lines holding an amount in no column the rows hold theirs", u';',
       {u"Saldo;3.391,61;;;;", u"BLZ;12345678;;;;", u"08.12.2023;Netflix;Stipendio;;2.191,60;31.817,13",
        u"06.12.2023;Shop;Rimborso;;2.766,25;29.625,53", u"05.12.2023;Shell;POS;50,00;;29.575,53"},
       2},
      {"no header: an opening balance whose first cell is empty starts the rows too", u';',
       {u"Kunden-Nummer;1231230", u"Kontostand;12.854,21", u"", u";;Alter Saldo;;12.854,21 EUR;",
        u"4.9.24 21:19;5.9.24 21:19;Caf\u00E9;S;107,15;107,15-", u"7.9.24 21:19;7.9.24 21:19;Shop;H;673,59;566,44"},
       3},
  };
  for (const auto& c : shaped) {
    PinParser();
    EXPECT_EQ(DetectBody(Ctx(), c.lines, c.sep), c.expected) << c.what;
  }
  // Blank lines do not end the search past the thousandth line: a header
  // after runs of empty lines and lines of blanks is found.
  TLines late;
  for (int i = 0; i < 1000; ++i) late.push_back(u"01/02/2024,Coffee,-4.50");
  late.PushEmpty(5000);
  for (int i = 0; i < 3000; ++i) late.push_back(i % 2 ? u" \t " : u"");
  late.push_back(u"Date,Description,Amount,Balance");
  late.push_back(u"01/02/2024,Coffee,-4.50,1.00");
  PinParser();
  EXPECT_EQ(DetectBody(Ctx(), late, u','), 9000);
  Ctx().NoBodyDetection = true;
  EXPECT_EQ(DetectBody(Ctx(), cases[0].lines, u','), 0);
}

TEST_F(LayoutTest, ParseTypesAndHeaderLines) {
  UString sig;
  ParseTypes(Ctx(), {u"01/02/2024", u"12.50", u"12", u"abc", u" ", u"1,234"}, u"E", sig);
  EXPECT_EQ(sig, u"DFNSEN");
  const TLines lines = {u"Date,Description,Amount", u"01/02/2024,Coffee,-4.50", u"(4.50),x", u",,,",
                        u"2024 report,x"};
  EXPECT_TRUE(isWithHeader(Ctx(), lines, u',', 1));
  EXPECT_FALSE(isWithHeader(Ctx(), lines, u',', 2));
  EXPECT_FALSE(isWithHeader(Ctx(), lines, u',', 3));
  EXPECT_FALSE(isWithHeader(Ctx(), lines, u',', 4));
  EXPECT_TRUE(isWithHeader(Ctx(), lines, u',', 5));
  EXPECT_FALSE(isWithHeader(Ctx(), lines, u',', 6));
  EXPECT_FALSE(isWithHeader(Ctx(), lines, u',', 0));
  // A pending row first in a headerless statement: its amount written with
  // a currency is data, and a name starting with a digit is not. So is a
  // row whose date cell is empty (not dated yet, or a balance brought
  // forward, which the summary lines read by its words).
  const struct {
    UString line;
    bool header;
  } first[] = {
      {u"Pending,Spotify,151.13 EUR,,", false},
      {u"Pending,Apple Store,- 42.45 K\u010D,", false},
      {u",,Saldo inicial:,,9825.85 \u20AC", false},
      {u",Alter Saldo:,,10192.25 EUR", false},
      {u",Opening balance,Balance,Amount", true},
      {u",Aldi,Cargo,208.54 \u20AC", false},
      {u",Amazon Marketplace,198.17 DR,,", false},
      {u"\u672A\u78BA\u5B9A,FamilyMart,D,\u00A54920,", false},
      {u",,Previous balance,\u00A316990.09", false},
      {u"Date,Description,Amount (EUR),Balance", true},
      {u"Date,3rd party,Amount", true},
      {u",Description,Amount EUR,Balance", true},
      {u"Datum,Betrag (\u20AC),Saldo 2024", true},
  };
  for (const auto& c : first) {
    PinParser();
    const TLines one = {c.line, u"01/02/2024,Coffee,-4.50,1.00"};
    EXPECT_EQ(isWithHeader(Ctx(), one, u',', 1), c.header) << ToUtf8(c.line);
  }
}

TEST_F(LayoutTest, GetHeader) {
  std::vector<UString> header;
  const TLines lines = {u"Date,Amount, ,Memo,Amount", u"01/02/2024,1,x,y,2,extra", u"01/03/2024,1"};
  GetHeader(Ctx(), lines, header, Config(1, true));
  EXPECT_EQ(header, (std::vector<UString>{u"Date", u"Amount", u"Field3", u"Memo", u"Amount4", u"Field6"}));
  GetHeader(Ctx(), lines, header, Config(1, false));
  EXPECT_EQ(header, (std::vector<UString>{u"Field1", u"Field2", u"Field3", u"Field4", u"Field5", u"Field6"}));
  // "Process as is": no header line, names from the first line's width
  GetHeader(Ctx(), lines, header, Config(0, false));
  EXPECT_EQ(header, (std::vector<UString>{u"Field1", u"Field2", u"Field3", u"Field4", u"Field5"}));
  GetHeader(Ctx(), lines, header, Config(7, true));
  EXPECT_TRUE(header.empty());
  // a renamed duplicate is compared in its new form with later names
  GetHeader(Ctx(), {u"a,A,a1,x", u"1,2,3,4"}, header, Config(1, true));
  EXPECT_EQ(header, (std::vector<UString>{u"a", u"A1", u"a12", u"x"}));
  // Names compared upper-cased a piece at a time, long ones and letters
  // beyond the basic plane (a pair across a piece's end) among them, are
  // equal as their upper-cased copies are.
  const UString lower = UString(4095, u'q') + u"\U00010428" + UString(5000, u'w') + u" \u00E9";
  const UString upper = UString(4095, u'Q') + u"\U00010400" + UString(5000, u'W') + u" \u00C9";
  const UString other = UString(4095, u'Q') + u"\U00010401" + UString(5000, u'W') + u" \u00C9";
  GetHeader(Ctx(), {lower + u"," + other + u"," + upper + u",\U00010428x,\U00010400X", u"1,2,3,4,5"}, header,
            Config(1, true));
  EXPECT_TRUE(header == (std::vector<UString>{lower, other, upper + u"2", u"\U00010428x", u"\U00010400X4"}));
}

TEST_F(LayoutTest, FieldsByNameAndConfigStrings) {
  const std::vector<UString> header = {u"Date", u"Amount"};
  UString v;
  EXPECT_EQ(CSVFieldByName(u"amount", header, {u"01/02/2024", u" 12.00 "}), u"12.00");
  EXPECT_EQ(CSVFieldByName(u"memo", header, {u"01/02/2024", u"12.00"}), u"");
  EXPECT_TRUE(CSVFieldByNameExists(u"AMOUNT", header, {u"x", u""}, v));
  EXPECT_EQ(v, u"");
  EXPECT_TRUE(CSVFieldByNameExists(u"Amount", header, {u"x"}, v));  // short row: no read past it
  EXPECT_FALSE(CSVFieldByNameExists(u"Memo", header, {u"x", u"y"}, v));

  TCSVConfig c;
  c.TickerField = u"T";
  c.DateField = u"D";
  c.BalanceField = u"B";
  c.NotesField = u"N";
  c.ColumnTypeField = u"CT";
  c.OutputAccountName = u"ignored";
  std::vector<UString> list = {u"kept"};
  GetConfigStrings(c, list);
  EXPECT_EQ(list, (std::vector<UString>{u"kept", u"D", u"CT", u"B", u"N", u"T"}));

  TCSVConfig old;
  old.StartLine = 5;
  old.CFieldSeparator = u';';
  old.CHasHeader = false;
  old.CDateFormat = u"d/m/y";
  old.DateField = u"Date";
  old.EntryField = u"E";
  TCSVConfig fresh = old;
  GetNewCSVConfig(Ctx(), old, fresh);
  EXPECT_EQ(fresh.StartLine, 5);
  EXPECT_EQ(fresh.CFieldSeparator, u';');
  EXPECT_FALSE(fresh.CHasHeader);
  EXPECT_EQ(fresh.CDateFormat, u"d/m/y");
  EXPECT_EQ(fresh.DateField, u"");
  EXPECT_EQ(fresh.EntryField, u"E");
}

TCSVConfig ByNames(const UString& headerLine) {
  TCSVConfig c = Config(1, true);
  GuessColumnsByNames(Ctx(), {headerLine, u"x"}, c);
  return c;
}

TEST_F(LayoutTest, GuessColumnsByNames) {
  TCSVConfig c = ByNames(u"Date,Description,Debit,Credit,Balance");
  EXPECT_EQ(c.DateField, u"Date");
  EXPECT_EQ(c.MemoField, u"Description");
  EXPECT_EQ(c.AmountOutField, u"Debit");
  EXPECT_EQ(c.AmountInField, u"Credit");
  EXPECT_EQ(c.BalanceField, u"Balance");
  EXPECT_EQ(c.AmountField, u"");

  c = ByNames(u"Posting Date,Payee,Amount (USD)");
  EXPECT_EQ(c.DateField, u"Posting Date");
  EXPECT_EQ(c.NameField, u"Payee");
  EXPECT_EQ(c.AmountField, u"Amount (USD)");

  c = ByNames(u"Transaction Date,Post Date,Description,Amount");
  EXPECT_EQ(c.DateField, u"Transaction Date");

  c = ByNames(u"Date,Description,Debit");
  EXPECT_EQ(c.AmountField, u"Debit");
  EXPECT_EQ(c.AmountOutField, u"");

  c = ByNames(u"Date,Acct Number,Memo");
  EXPECT_EQ(c.CheckField, u"");
  c = ByNames(u"Date,Account Number,Check Number");
  EXPECT_EQ(c.AccountField, u"Account Number");
  EXPECT_EQ(c.CheckField, u"Check Number");

  // excluded words give their column no role; one excluded column per pass
  c = ByNames(u"Date,Debit Card No.,Amount");
  EXPECT_EQ(c.AmountOutField, u"");
  EXPECT_EQ(c.AmountField, u"Amount");

  c = ByNames(u"Payment Due Date,Amount");
  EXPECT_EQ(c.DateField, u"");
  EXPECT_EQ(c.AmountField, u"Amount");

  c = ByNames(u"Date,Item Category,Amount");
  EXPECT_EQ(c.InvItemFIeld, u"Item Category");
  EXPECT_EQ(c.CategoryField, u"");

  c = ByNames(u"Transaction,Amount,Date");
  EXPECT_EQ(c.MemoField, u"Transaction");
  EXPECT_EQ(c.DateField, u"Date");

  c = ByNames(u"Date,Amount,Amount,Type,Reference,Currency,Cleared");
  EXPECT_EQ(c.AmountField, u"Amount");
  EXPECT_EQ(c.ColumnTypeField, u"Type");
  EXPECT_EQ(c.ReferenceField, u"Reference");
  EXPECT_EQ(c.CurrencyField, u"Currency");
  EXPECT_EQ(c.ClearedField, u"Cleared");

  c = Config(1, true);
  GuessColumnsByNames(Ctx(), {}, c);
  EXPECT_EQ(c.DateField, u"");
}

// A money role goes to the column that holds the statement's money, and
// the date role to the column that holds its dates, whatever else the
// names would give them.
TEST_F(LayoutTest, MoneyAndDateRolesGoToColumnsThatHoldThem) {
  const struct {
    const char* name;
    TLines lines;
    const char16_t *date, *amount, *in, *out;
  } cases[] = {
      {"placeholders in the credit column",
       {u"Date,Description,Debit,Credit", u"14/03/2024,TESCO,45.10,-", u"15/03/2024,RENT,600.00,n/a"},
       u"Date", u"", u"Credit", u"Debit"},
      {"a credit column of 0.00",
       {u"Date,Description,Debit,Credit", u"14/03/2024,TESCO,45.10,0.00", u"15/03/2024,RENT,600.00,0.00"},
       u"Date", u"", u"Credit", u"Debit"},
      {"money-in empty beside money-out",
       {u"Date,Description,Paid out,Paid in", u"14/03/2024,TESCO,45.10,", u"15/03/2024,RENT,600.00,"},
       u"Date", u"", u"Paid in", u"Paid out"},
      // The running total says which side lowers it.
      {"a running total named with a currency code",
       {u"Date,Details,Withdrawals,Lodgements,Running Total EUR", u"14/03/2024,TESCO,22.59,,977.41",
        u"15/03/2024,RENT,600.00,,377.41", u"18/03/2024,SALARY,,2100.00,2477.41"},
       u"Date", u"", u"Lodgements", u"Withdrawals"},
      {"a running total with one move only: the names stand, the unnamed side beside them",
       {u"Date,Details,Withdrawals,Lodgements,Running Total EUR", u"14/03/2024,TESCO,22.59,,977.41",
        u"18/03/2024,SALARY,,2100.00,3077.41"},
       u"Date", u"", u"Lodgements", u"Withdrawals"},
      {"an empty CAD$ beside USD$",
       {u"Transaction Date,Description 1,CAD$,USD$", u"3/14/2024,AMAZON,,-22.59", u"3/15/2024,PAYROLL,,2100.00"},
       u"Transaction Date", u"USD$", u"", u""},
      {"an empty Receipt before Money In",
       {u"Date,Name,Amount,Receipt,Money Out,Money In", u"14/03/2024,Pret,-3.20,,-3.20,",
        u"15/03/2024,ACME,2100.00,,,2100.00"},
       u"Date", u"", u"Money In", u"Money Out"},
      {"charges of 0.00 beside Amount",
       {u"Date,Description,Amount,Charges", u"14/03/2024,TESCO,-22.59,0.00", u"15/03/2024,SALARY,2100.00,0.00"},
       u"Date", u"Amount", u"", u""},
      {"a lone credit column beside the signed amount",
       {u"Datum,Omschrijving,Bedrag,credit,afschrijving", u"14/03/2024,WINKEL,-45.10,,45.10",
        u"15/03/2024,LOON,2100.00,2100.00,"},
       u"Datum", u"Bedrag", u"", u""},
      // Named sides of a pair are the money, as the signed amount beside
      // them is: both give each row the same amount.
      {"a named pair beside the signed amount",
       {u"Datum,Omschrijving,Bedrag,credit,debet", u"14/03/2024,WINKEL,-45.10,,45.10",
        u"15/03/2024,LOON,2100.00,2100.00,"},
       u"Datum", u"", u"credit", u"debet"},
      {"references of whole numbers",
       {u"Date,Payee,Payment Reference,Amount (EUR)", u"2024-03-14,ACME,100231,2500.00",
        u"2024-03-15,REWE,100232,-45.10"},
       u"Date", u"Amount (EUR)", u"", u""},
      {"receipt numbers",
       {u"Date,Description,Receipt No.,Amount (EUR)", u"2024-03-14,ACME,R-1001,2500.00",
        u"2024-03-15,REWE,R-1002,-45.10"},
       u"Date", u"Amount (EUR)", u"", u""},
      {"whole-number amounts with no decimals anywhere",
       {u"Date,Description,Withdrawal,Deposit", u"2024/03/14,LAWSON,540,", u"2024/03/15,SALARY,,250000"},
       u"Date", u"", u"Deposit", u"Withdrawal"},
      {"an empty Value Date",
       {u"Booking Date,Value Date,Partner Name,Amount (EUR)", u"2024-03-14,,REWE,-45.10",
        u"2024-03-15,,ACME,2100.00"},
       u"Booking Date", u"Amount (EUR)", u"", u""},
      {"a Value Date on some rows only",
       {u"Booking Date,Value Date,Partner Name,Amount (EUR)", u"2024-03-14,2024-03-13,REWE,-45.10",
        u"2024-03-15,,ACME,2100.00"},
       u"Booking Date", u"Amount (EUR)", u"", u""},
      {"an empty Date of Service",
       {u"Date of Service,Processed,Description,Amount", u",03/14/2024,CVS,-12.50", u",03/15/2024,HSA,100.00"},
       u"", u"Amount", u"", u""},
      {"a debit-named column of dates in digits, one a year alone",
       {u"Debit,Description,Amount", u"20240620,STARBUCKS,-39.17", u"2024,SHOP,225.20", u"20231111,SHELL,845.40"},
       u"", u"Amount", u"", u""},
      {"pending rows only: the date column keeps its role",
       {u"Date,Description,Amount", u"Pending,AMAZON,-12.99", u"Pending,SHELL,-40.00"},
       u"Date", u"Amount", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCSVConfig conf = Config(1, true);
    GuessColumnsByNames(Ctx(), c.lines, conf);
    EXPECT_EQ(conf.DateField, c.date);
    EXPECT_EQ(conf.AmountField, c.amount);
    EXPECT_EQ(conf.AmountInField, c.in);
    EXPECT_EQ(conf.AmountOutField, c.out);
  }
}

// A column that loses the money role its name gave it leaves the others
// where they were, and its text is the memo when its name is a memo word,
// the other column of text then the payee; the payee when its name names a
// party; otherwise the memo keeps the payee.
TEST_F(LayoutTest, AColumnThatLosesARoleLeavesTheOthers) {
  const TLines lines = {u"Booking Date,Value Date,Recipient,Additional Info,AMOUNT,Running Balance",
                        u"2024-03-14,2024-03-14,CAFE DE LA PAIX,Card payment 4411,-12.50,1987.50",
                        u"2024-03-15,2024-03-15,ACME GMBH,Wire Transfer Fee,2100.00,4087.50"};
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"y/m/d", c);
  EXPECT_EQ(c.AmountField, u"AMOUNT");
  EXPECT_EQ(c.AmountInField, u"");
  EXPECT_EQ(c.MemoField, u"Additional Info");
  EXPECT_EQ(c.NameField, u"Recipient");
  const struct {
    TLines lines;
    const char16_t *memo, *payee;
  } payees[] = {
      {{u"Buchungstag;Zahlungsempf\u00E4nger;Verwendungszweck;Betrag", u"14.03.2024;REWE Markt GmbH;Einkauf;-22,59",
        u"15.03.2024;ACME GmbH;Gehalt;2100,00"},
       u"Verwendungszweck", u"Zahlungsempf\u00E4nger"},
      {{u"Buchungstag;Zahlungsempf\u00E4nger*in;Verwendungszweck;Betrag", u"14.03.2024;REWE Markt GmbH;Einkauf;-22,59",
        u"15.03.2024;ACME GmbH;Gehalt;2100,00"},
       u"Verwendungszweck", u"Zahlungsempf\u00E4nger*in"},
      {{u"Date,Payment Recipient,Description,Amount", u"2024-03-14,REWE Markt,Card purchase 1234,-22.59",
        u"2024-03-15,ACME Ltd,Salary March,2100.00"},
       u"Description", u"Payment Recipient"},
      // A recipient's name holding a credit word ("příjem" in "příjemce").
      {{u"Datum;Zpr\u00E1va pro p\u0159\u00EDjemce;Castka;Zpr\u00E1va", u"28.04.2024;Rohlik.cz;312,13 CZK;",
        u"29.04.2024;Lidl;-47,05 CZK;Card 1234", u"01.05.2024;Albert;-859,14 CZK;Card 1234"},
       u"Zpr\u00E1va", u"Zpr\u00E1va pro p\u0159\u00EDjemce"},
      // A money word alone names no party: the memo keeps the payee.
      {{u"Date,Soll,Description,Amount", u"2024-03-14,Savings,Card purchase 1234,-22.59",
        u"2024-03-15,Checking,Salary March,2100.00"},
       u"Description", u""},
      {{u"Date,Withdrawals,Description,Amount", u"2024-03-14,Savings,Card purchase 1234,-22.59",
        u"2024-03-15,Checking,Salary March,2100.00"},
       u"Description", u""},
      // Card numbers and dates are no party's name.
      {{u"Date,Payment Recipient,Description,Amount", u"2024-03-14,****0406,Card purchase 1234,-22.59",
        u"2024-03-15,xxxx1234,Salary March,2100.00"},
       u"Description", u""},
      {{u"Date,Payment Recipient,Description,Amount", u"2024-03-14,10 August 2019,Card purchase 1234,-22.59",
        u"2024-03-15,17 Feb 2024,Salary March,2100.00"},
       u"Description", u""},
  };
  for (const auto& p : payees) {
    SCOPED_TRACE(ToUtf8(p.payee));
    TCSVConfig d;
    DetectCSVConfig(Ctx(), p.lines, u"d/m/y", d);
    EXPECT_EQ(d.MemoField, p.memo);
    EXPECT_EQ(d.NameField, p.payee);
  }
  // With no other column of text, the column set aside is the memo.
  TCSVConfig alone;
  DetectCSVConfig(Ctx(), {u"Date,Additional Info,AMOUNT", u"2024-03-14,Card payment 4411,-12.50"}, u"y/m/d", alone);
  EXPECT_EQ(alone.AmountField, u"AMOUNT");
  EXPECT_EQ(alone.MemoField, u"Additional Info");
}

// A layout naming a date column the header lacks learns nothing about the
// dot from the other columns, in the content rules as in the scan.
TEST_F(LayoutTest, AMissingDateColumnTeachesNothingAboutDates) {
  const TLines lines = {u"Booked,Paid on,Amount", u"14.03.2024,2024-03-13,-1.00", u"15.03.2024,2024-03-14,-2.00"};
  TCSVConfig c = Config(1, true);
  c.DateField = u"Datum";
  c.AmountField = u"Amount";
  GuessColumnsByContent(Ctx(), lines, c);
  EXPECT_TRUE(Dates().IsDotConsideredAsSeparator());
  Dates().ConsiderDotAsSeparator(true);
  TStatementSet set;
  TLines scanned = lines;
  ScanCSV(Ctx(), scanned, c, nullptr, &set, {}, {}, u"f.csv");
  EXPECT_TRUE(Dates().IsDotConsideredAsSeparator());
}

// What a cell holds is told in one place: a cell without a digit is never
// an amount, placeholders stand for nothing whatever their words, dates
// are no amounts, a code glued to a number is an identifier, and "1,234"
// groups thousands where "3.25" has decimals.
TEST(CellClasses, EveryKindOfCell) {
  test::PinParser();
  using C = TCellClass;
  const struct {
    const char16_t* cell;
    C cls;
  } cases[] = {
      {u"", C::Empty},
      {u"  ", C::Empty},
      {u"-", C::Placeholder},
      {u"--", C::Placeholder},
      {u"\u2014", C::Placeholder},
      {u"\u2013\u2013", C::Placeholder},
      {u"\u2212", C::Placeholder},
      {u".", C::Placeholder},
      {u"...", C::Placeholder},
      {u"\u2026", C::Placeholder},
      {u"n/a", C::Placeholder},
      {u" N/A ", C::Placeholder},
      {u"NIL", C::Placeholder},
      {u"None", C::Placeholder},
      {u"x", C::Placeholder},
      {u"n.a.", C::Placeholder},
      {u"k.A.", C::Placeholder},
      {u"NA", C::Placeholder},
      {u"-/-", C::Placeholder},
      {u"*", C::Placeholder},
      {u"n.v.", C::Placeholder},
      {u"\u00B7", C::Placeholder},
      // An em dash written in UTF-8 and read with the Western page.
      {u"\u00E2\u20AC\u201D", C::Placeholder},
      {u"0.00", C::Decimal},
      {u"3.25", C::Decimal},
      {u"-1,234.56", C::Decimal},
      {u"1.234,56", C::Decimal},
      {u"CHF 12.50", C::Decimal},
      {u"12.50 kr", C::Decimal},
      {u"(12.35)", C::Decimal},
      {u"1,234,567.89", C::Decimal},
      {u"1'234.50", C::Decimal},
      {u"+2100.00", C::Decimal},
      {u"14.03", C::Decimal},
      // Dots grouping a whole number's thousands are the statement's to
      // say: by default the amount reader reads no amount here.
      {u"1.234.567", C::Code},
      {u"1.234", C::Whole},
      {u"12,50 EURO", C::Decimal},
      {u"EURO 12", C::Whole},
      {u"EUROPA 12", C::Word},
      {u"12", C::Whole},
      {u"1,234", C::Whole},
      {u"250000", C::Whole},
      {u"2100 kr", C::Whole},
      {u"-144,75 kr", C::Decimal},
      {u"(8576.44 PLN)", C::Decimal},
      {u"12 K\u010D", C::Whole},
      {u"12 PCS", C::Word},
      {u"03/14/2024", C::Date},
      {u"14.03.2024", C::Date},
      {u"2024-03-14", C::Date},
      {u"14 March 2024", C::Date},
      {u"20250110", C::Whole},
      {u"CHECK 1234", C::Word},
      {u"R-1001", C::Code},
      // A currency sign before the minus, also as the Western code page
      // reads its UTF-8 bytes, is no code's prefix.
      {u"\u20AC-2'583.93", C::Decimal},
      {u"\u00E2\u201A\u00AC-2'583.93", C::Decimal},
      {u"\u00C2\u00A3-2915.21", C::Decimal},
      {u"\u00E2\u201A\u00AC-1001", C::Whole},
      {u"\u00E2-1001", C::Code},
      // So is a sign as the Cyrillic and Japanese pages read its bytes,
      // before or after the number; a letter of those scripts before
      // digits is no sign.
      {u"\u0432\u201A\u00AC31094.85", C::Decimal},
      {u"\u7AC4\uFF6C31094.85", C::Decimal},
      {u"\u7AC4\uFF6C-12.50", C::Decimal},
      {u"12.50 \u7AC4\uFF6C", C::Decimal},
      {u"\u0412\u040812", C::Whole},
      {u"\uFF82\uFF63-2915.21", C::Decimal},
      {u"\u7AC41001", C::Code},
      {u"\u0412\u0416-1001", C::Code},
      {u"****1234", C::Code},
      {u"#1234", C::Code},
      {u"tx_0001", C::Code},
      {u"06702-5012345", C::Code},
      {u"7C9HILHDOK", C::Code},
      {u"PFLR5VY9ZHNTI05L", C::Code},
      {u"14MAR2024", C::Date},
      {u"Salary March 2024", C::Word},
      {u"Card 1234", C::Word},
      {u"nothing", C::Word},
      {u"DR", C::Word},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.cell));
    EXPECT_EQ(static_cast<int>(ClassifyCell(Ctx(), c.cell)), static_cast<int>(c.cls));
    EXPECT_EQ(CellStandsForNothing(c.cell), c.cls == C::Empty || c.cls == C::Placeholder);
    EXPECT_EQ(CellIsAmount(Ctx(), c.cell), c.cls == C::Decimal || c.cls == C::Whole);
    EXPECT_EQ(CellIsDecimalAmount(Ctx(), c.cell), c.cls == C::Decimal);
  }
}

// The classifier reads the plainest numbers itself, without the amount
// reader, for speed: every such number it reads here gives the value the
// reader gives, so the profile and the scan see the same money.
TEST(CellClasses, PlainNumbersReadAsTheAmountReaderReadsThem) {
  test::PinParser();
  auto readAlike = [](std::initializer_list<const char16_t*> cells) {
    for (const char16_t* cell : cells) {
      SCOPED_TRACE(ToUtf8(cell));
      double classed = 0, read = 0;
      const TCellClass cls = ClassifyCell(Ctx(), cell, classed);
      ASSERT_TRUE(cls == TCellClass::Decimal || cls == TCellClass::Whole);
      ASSERT_TRUE(Ctx().Amounts.TryConvertAmount(cell, read, true));
      EXPECT_DOUBLE_EQ(classed, read);
    }
  };
  readAlike({u"0",            u"12",     u"-12",   u"+7",       u"12.50",        u"-0.05",       u"12,5",
             u"-12,50",       u"1,234.56", u"-1,234.56", u"1.234,56", u"1'234.50", u"1'234", u"1,234,567.89",
             u"1.234.567,89", u"999999999999", u"250000", u"0.00", u"3.2", u"100,00", u"1,234", u"1.234",
             u"12.345",       u"-1.234",  u"123456789012.34", u"-1,234,567,890.5", u"9.99", u"1'234'567"});
  // And so where the statement groups its thousands with dots.
  Ctx().Amounts.SetDotsGroupThousands(true);
  readAlike({u"1.234", u"12.345", u"1.234.567", u"-2.805", u"1.234,56", u"12.50"});
}

TCSVConfig ByContent(const TLines& lines, bool hasHeader, bool* result = nullptr) {
  TCSVConfig c = Config(1, hasHeader);
  if (hasHeader) GuessColumnsByNames(Ctx(), lines, c);
  bool r = GuessColumnsByContent(Ctx(), lines, c);
  if (result) *result = r;
  return c;
}

TEST_F(LayoutTest, GuessColumnsByContent) {
  bool all = true;
  TCSVConfig c = ByContent({u"01/02/2024,COFFEE SHOP 123,-4.50", u"01/03/2024,TEA,-3.50"}, false, &all);
  EXPECT_EQ(c.DateField, u"Field1");
  EXPECT_EQ(c.AmountField, u"Field3");
  EXPECT_EQ(c.MemoField, u"Field2");
  EXPECT_FALSE(all);

  // debit and credit filled one per row: the first seen is money out
  c = ByContent({u"01/02/2024,SHOP,4.50,", u"01/03/2024,SALARY,,100.00"}, false);
  EXPECT_EQ(c.AmountOutField, u"Field3");
  EXPECT_EQ(c.AmountInField, u"Field4");

  // both filled in one row: only the left one is found there; the right one
  // qualifies by adjacency even as a whole number
  c = ByContent({u"01/02/2024,SHOP,4.50,100.00", u"01/03/2024,SALARY,,100"}, false);
  EXPECT_EQ(c.AmountOutField, u"Field3");
  EXPECT_EQ(c.AmountInField, u"Field4");

  c = ByContent({u"01/02/2024,SHOP,4.50,DR", u"01/03/2024,SALARY,100.00,CR"}, false);
  EXPECT_EQ(c.ColumnTypeField, u"Field4");
  // before any amount column is known a flag is no flag
  c = ByContent({u"01/02/2024,DR,SHOP,4.50"}, false);
  EXPECT_EQ(c.ColumnTypeField, u"");

  // a flag column by name that holds other values loses the role
  c = ByContent({u"Date,Type,Amount", u"01/02/2024,POS,-4.50", u"01/03/2024,ATM,-20.00"}, true);
  EXPECT_EQ(c.ColumnTypeField, u"");
  EXPECT_EQ(c.MemoField, u"Type");

  c = ByContent({u"01/02/2024,USD,-4.50", u"01/03/2024,USD,-3.50"}, false);
  EXPECT_EQ(c.MemoField, u"");
  // only words make the memo: a card number, a time or a date written
  // longer than the merchant's name is none
  for (const char16_t* other : {u"************4002", u"10:21"}) {
    c = ByContent({u"01/02/2024," + UString(other) + u",Lidl,-4.50", u"01/03/2024," + UString(other) + u",Tea,-3.50"},
                  false);
    EXPECT_EQ(c.MemoField, u"Field3") << ToUtf8(other);
  }
  c = ByContent({u"01/02/2024,*,SHOP,-4.50", u"01/03/2024,,TEA,-3.50"}, false);
  EXPECT_EQ(c.ClearedField, u"Field2");

  c = ByContent({u"Opening balance,,1000.00", u"01/02/2024,SHOP,-4.50"}, false);
  EXPECT_EQ(c.AmountField, u"Field3");
  EXPECT_EQ(c.DateField, u"Field1");

  // every column named by the header: done after the first row
  c = ByContent({u"Date,Description,Amount", u"01/02/2024,SHOP,-4.50"}, true, &all);
  EXPECT_TRUE(all);

  // rows wider than the header's names (the names come from the header and
  // the first body row): the cells without a name take no role
  const TLines wide = {u"Date,Description", u"01/02/2024,SHOP", u"01/03/2024,TEA,-3.50,x,y,z",
                       u"01/04/2024,CAFE,-2.50,*,DR,LONG MEMO TEXT HERE"};
  c = ByContent(wide, true, &all);
  std::vector<UString> header, used;
  GetHeader(Ctx(), wide, header, c);
  EXPECT_EQ(header.size(), 2u);
  GetConfigStrings(c, used);
  for (const UString& name : used) EXPECT_TRUE(name == u"Date" || name == u"Description") << ToUtf8(name);
  EXPECT_TRUE(all);

  c = Config(1, true);
  EXPECT_FALSE(GuessColumnsByContent(Ctx(), {}, c));
  c = Config(5, true);
  EXPECT_FALSE(GuessColumnsByContent(Ctx(), {u"a", u"b"}, c));
  // no column at all is no success
  c = Config(0, false);
  EXPECT_FALSE(GuessColumnsByContent(Ctx(), {u"01/02/2024,x"}, c));
}

TEST_F(LayoutTest, DetectCSVConfig) {
  const TLines lines = {u"Account,Checking", u"Number,12345", u"Owner,J Smith", u"",
                        u"Date,Description,Amount,Balance", u"01/02/2024,Coffee,-4.50,100.00",
                        u"01/03/2024,Tea,-3.50,96.50"};
  TCSVConfig c;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  EXPECT_EQ(c.StartLine, 5);
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_EQ(c.CFieldSeparator, u',');
  EXPECT_EQ(c.CDateFormat, u"m/d/y");
  EXPECT_EQ(c.DateField, u"Date");
  EXPECT_EQ(c.MemoField, u"Description");
  EXPECT_EQ(c.AmountField, u"Amount");
  EXPECT_EQ(c.BalanceField, u"Balance");
  EXPECT_TRUE(c.ReadyWithoutReview);
  EXPECT_EQ(FirstBodyRow(c), 5);

  const TLines plain = {u"01/02/2024,COFFEE,-4.50", u"01/03/2024,TEA,-3.50"};
  DetectCSVConfig(Ctx(), plain, u"m/d/y", c);
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(c.DateField, u"Field1");
  EXPECT_FALSE(c.ReadyWithoutReview);
  EXPECT_EQ(FirstBodyRow(c), 0);

  Ctx().NoBodyDetection = true;
  DetectCSVConfig(Ctx(), lines, u"m/d/y", c);
  EXPECT_EQ(c.StartLine, 0);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(FirstBodyRow(c), 0);
  EXPECT_EQ(c.DateField, u"Field1");

  Ctx().NoBodyDetection = false;
  DetectCSVConfig(Ctx(), {}, u"d/m/y", c);
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(c.CDateFormat, u"d/m/y");
  EXPECT_EQ(c.DateField, u"");
  EXPECT_FALSE(c.ReadyWithoutReview);
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// The role table is indexed by its roles and names each role's own field.
TEST(ColumnRoles, TableIsIndexedByRoleAndNamesItsField) {
  TCSVConfig c;
  for (size_t i = 0; i < kColumnRoleCount; ++i) {
    EXPECT_EQ(static_cast<size_t>(kColumnRoles[i].Role), i);
    c.*(kColumnRoles[i].Field) = FromUtf8(kColumnRoles[i].Name);
  }
  std::vector<UString> names;
  GetConfigStrings(c, names);
  // Every role has a field of its own.
  EXPECT_EQ(std::set<UString>(names.begin(), names.end()).size(), kColumnRoleCount);
  EXPECT_EQ(c.DateField, u"DateField");
  EXPECT_EQ(c.InvItemFIeld, u"InvItemFIeld");
  EXPECT_EQ(&RoleField(c, SplitRole(7)), &c.Split8Field);
}

// A long statement's rows are read by several threads with the result of
// one: every case teaches something new only after the first run of lines
// that the calling thread reads alone.
TEST(LayoutThreads, ALongStatementTeachesTheSameOnAnyNumberOfThreads) {
  constexpr int kLines = 60000;
  struct Case {
    const char* name;
    bool header;
    std::function<UString(int)> line;
  } cases[] = {
      {"a cleared mark late", true,
       [](int i) {
         if (i == 0) return UString(u"Date,Post Date,Description,Amount");
         return u"01/02/2024," + UString(i == 40000 ? u"*" : u"01/03/2024") + u",SHOP " + IntToStr(i) + u",-1.00";
       }},
      {"longer texts and a type column late", false,
       [](int i) {
         const UString longer = i >= 30000 && i % 7 == 0 ? u"A MUCH LONGER TEXT NUMBER " + IntToStr(i) : u"SHORT";
         return u"01/02/2024,TEXT " + IntToStr(i % 100) + u"," + longer + u",-1.50," +
                UString(i >= 50000 ? (i % 2 ? u"DR" : u"CR") : u"");
       }},
      {"a second amount column late", false,
       [](int i) {
         return u"01/02/2024,SHOP " + IntToStr(i) + u",-2.25," + UString(i > 35000 ? u"3.75" : u"");
       }},
      {"a dash date late among dotted ones", false,
       [](int i) {
         if (i == 45000) return UString(u"2024-01-02,X,1.00,2024-01-02");
         return u"1.2.2024,SHOP " + IntToStr(i) + u",-1.00," + IntToStr(1 + i % 28) + u".3.2024";
       }},
  };
  for (const Case& c : cases) {
    TLines lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(c.line(i));
    auto guess = [&](unsigned threads) {
      TParseContext ctx(test::UsSettings(), 2025);
      ctx.Dates.ConsiderDotAsSeparator(true);
      TCSVConfig conf = Config(1, c.header);
      if (c.header) GuessColumnsByNames(ctx, lines, conf);
      const bool all = GuessColumnsByContent(ctx, lines, conf, threads);
      std::vector<UString> roles;
      GetConfigStrings(conf, roles);
      return std::make_tuple(all, roles, conf.DateField, conf.MemoField, conf.AmountField, conf.AmountInField,
                             conf.AmountOutField, conf.ColumnTypeField, conf.ClearedField,
                             ctx.Dates.IsDotConsideredAsSeparator(), ctx.Dates.ConfirmedDateFormat());
    };
    const auto one = guess(1);
    for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(guess(threads), one) << c.name << " " << threads;
  }
}


// Long names are looked up by their length and told apart by their whole
// upper-cased text: equal ones take their index as short ones do, also in
// the form a renamed one takes, and long names of one length that differ
// only at their end stay as they are.
TEST_F(LayoutTest, GetHeaderTellsLongNamesOfOneLengthApart) {
  const UString a = UString(kHeldNameLength + 10, u'a');
  const UString upper = UString(kHeldNameLength + 10, u'A');
  const UString b = a.substr(1) + u'b';
  std::vector<UString> header;
  GetHeader(Ctx(), {a + u"," + b + u"," + upper + u"," + a + u"2," + b, u"1,2,3,4,5"}, header, Config(1, true));
  EXPECT_TRUE(header == (std::vector<UString>{a, b, upper + u"2", a + u"23", b + u"4"}));
}

// The numbering of repeated names against the rule taken literally, each
// name set against every earlier one in turn, over random tables of short
// and long names alike but for case, blanks, their ending or the number a
// renamed name takes: a long name's length may hold one name, or several,
// at any point of the table.
TEST(HeaderNames, RepeatedNamesAreNumberedAsTheLiteralRuleNumbersThem) {
  auto literally = [](std::vector<UString> names) {
    auto form = [](const UString& name) { return UpperCase(UString(TrimToView(name))); };
    for (size_t j = 0; j < names.size(); ++j)
      for (size_t i = 0; i < j; ++i)
        if (form(names[i]) == form(names[j])) names[j] += IntToStr(static_cast<int64_t>(j));
    return names;
  };
  const UString a(kHeldNameLength + 1, u'a');
  const UString b = a.substr(1) + u'b';
  std::vector<UString> pool{u"Amount", u"AMOUNT ", u"Amount1", u"Amount12", u"  amount", u"Date"};
  for (const UString& stem : {a, b})
    for (const UString& name : {stem, UpperCase(stem), u" " + stem, stem + u"1", stem + u"2", stem + u"12",
                                stem + u"123", UpperCase(stem + u"12")})
      pool.push_back(name);
  std::mt19937 random(7);
  for (int table = 0; table < 200; ++table) {
    std::vector<UString> names(random() % 24);
    for (UString& name : names) name = pool[random() % pool.size()];
    std::vector<UString> numbered = names;
    NumberRepeatedNames(numbered);
    ASSERT_TRUE(numbered == literally(names)) << "table " << table;
  }
}

// Repeated names are found by the hash of their upper-cased form, also long
// names of one length once the length holds two of them: however many names
// share a length, each form of a name is set against one earlier name at
// most, the one with its hash, and each name is read a few times at most. A
// long name alone in its length is not read at all.
TEST(HeaderNames, NamesOfOneLengthAreNotSetAgainstEachOther) {
  constexpr size_t kNames = 300;
  const UString stem(kHeldNameLength + 100, u'w');
  auto ending = [&](size_t i) {
    const UString number = IntToStr(static_cast<int64_t>(i));
    return stem.substr(0, stem.size() - number.size()) + number;
  };
  std::vector<UString> distinct, equal, alone, ownLengths;
  for (size_t i = 0; i < kNames; ++i) {
    distinct.push_back(ending(i));
    equal.push_back(i % 2 ? stem : UpperCase(stem));
    ownLengths.push_back(stem + UString(i, u'x'));
  }
  alone = {u"Date", stem, u"Amount", u"date", u"Date1"};
  const struct {
    const char* name;
    const std::vector<UString>& names;
    size_t setAgainst;      // most earlier names set against, in all
    double charactersRead;  // most characters read, per character of the names
  } cases[] = {
      {"distinct names of one length", distinct, 0, 1},
      {"equal names of one length", equal, kNames, 3.01},
      {"long names of lengths of their own", ownLengths, 0, 0},
      {"a long name among short ones", alone, 2, 0.01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UString> names = c.names;
    double characters = 0;
    for (const UString& name : names) characters += static_cast<double>(name.size());
    THeaderNameWork work;
    NumberRepeatedNames(names, &work);
    EXPECT_GE(work.lookups, names.size());
    EXPECT_LE(work.setAgainst, c.setAgainst);
    EXPECT_LE(static_cast<double>(work.charactersRead), c.charactersRead * characters);
  }
}

// Columns of two numbers parted by a dot, judged from all their cells: days
// and months are the dates beside the amounts, times beside the dates are
// no money. A column is given by its cells, "D" for dates with a year and
// "$" for amounts.
TEST(DottedColumns, RolesFromEveryCell) {
  using R = TDottedColumnRole;
  struct Case {
    const char* what;
    std::vector<std::vector<const char16_t*>> columns;
    std::vector<R> roles;
  };
  const Case cases[] = {
      {"days and months beside amounts", {{u"14.03", u"15.03", u"17.03"}, {u"$"}}, {R::Date, R::None}},
      {"days and months, every day 12 or less", {{u"05.03", u"06.03"}, {u"$"}}, {R::Date, R::None}},
      {"days and months with a trailing row of another date",
       {{u"14.03", u"15.03", u"32.03"}, {u"$"}}, {R::None, R::None}},
      {"a month above 12", {{u"14.03", u"15.13"}, {u"$"}}, {R::None, R::None}},
      {"one digit after the dot", {{u"14.3", u"15.3"}, {u"$"}}, {R::None, R::None}},
      {"one value repeated", {{u"14.03", u"14.03"}, {u"$"}}, {R::None, R::None}},
      {"days and months without amounts elsewhere", {{u"14.03", u"15.03"}}, {R::None}},
      {"days and months beside dates with a year", {{u"14.03", u"15.03"}, {u"D"}, {u"$"}}, {R::NoMoney, R::None, R::None}},
      {"times left of the dates", {{u"10.21", u"11.45", u"09.30"}, {u"D"}, {u"$"}}, {R::NoMoney, R::None, R::None}},
      {"times right of the dates", {{u"D"}, {u"10.21", u"23.59"}, {u"$"}}, {R::None, R::NoMoney, R::None}},
      {"times away from the dates", {{u"10.21", u"11.45"}, {u"x"}, {u"D"}, {u"$"}},
       {R::None, R::None, R::None, R::None}},
      {"amounts beside the dates without other amounts", {{u"10.21", u"11.45"}, {u"D"}}, {R::None, R::None}},
      {"amounts above a day's hours", {{u"10.21", u"24.45"}, {u"D"}, {u"$"}}, {R::None, R::None, R::None}},
      {"a side of a pair with rows without a cell", {{u"10.21", u""}, {u"D"}, {u"$"}}, {R::None, R::None, R::None}},
      // A time written "07.00" is no amount, wherever its column stands
      // and whatever a footer or a broken row leaves in it.
      {"padded times away from the dates", {{u"07.00", u"08.07", u"Total"}, {u"x"}, {u"$"}},
       {R::NoMoney, R::None, R::None}},
      {"padded times beside a side of a pair", {{u"07.00", u"", u"Ref 4471", u"09.14"}, {u"$"}},
       {R::NoMoney, R::None}},
      {"padded times without amounts elsewhere", {{u"07.00", u"08.07"}}, {R::None}},
      {"a leading zero above a day's hours", {{u"07.00", u"24.10"}, {u"$"}}, {R::None, R::None}},
      {"days and months closed by a dot", {{u"14.03.", u"15.03."}, {u"$"}}, {R::Date, R::None}},
      {"days and months with a footer word", {{u"14.03", u"15.03", u"Total"}, {u"$"}}, {R::None, R::None}},
  };
  for (const Case& c : cases) {
    std::vector<TDottedColumnCells> cells(c.columns.size());
    std::vector<bool> fullDates(c.columns.size()), amounts(c.columns.size());
    size_t rows = 0;
    for (size_t k = 0; k < c.columns.size(); ++k) {
      rows = std::max(rows, c.columns[k].size());
      for (const char16_t* cell : c.columns[k]) {
        if (UStringView(cell) == u"D") fullDates[k] = true;
        if (UStringView(cell) == u"$") amounts[k] = true;
        if (*cell) cells[k].Note(cell);
      }
    }
    EXPECT_EQ(DottedColumnRoles(cells, fullDates, amounts, rows), c.roles) << c.what;
  }
}

// The layout DetectCSVConfig makes of lines, reading dates day first.
TCSVConfig DetectedDayFirst(const TLines& lines) {
  test::PinParser();
  TCSVConfig conf;
  DetectCSVConfig(Ctx(), lines, u"d/m/y", conf);
  return conf;
}

// A date column the content rules found that holds one date in every row
// (an export's or a statement's date) yields to a column of dates that
// vary; a named date column keeps its role.
TEST(DateColumns, DatesThatVaryOverOneRepeatedDate) {
  const struct {
    const char* name;
    TLines lines;
    const char16_t* date;
  } cases[] = {
      {"an export date before the booking dates",
       {u"21.1.2026;18.1.2026;Shop;-166,96", u"21.1.2026;17.1.2026;Lidl;-4482,55", u"21.1.2026;15.1.2026;Yoga;2039,30"},
       u"Field2"},
      {"booking dates that vary before a repeated date",
       {u"18.1.2026;21.1.2026;Shop;-166,96", u"17.1.2026;21.1.2026;Lidl;-4482,55", u"15.1.2026;21.1.2026;Yoga;2039,30"},
       u"Field1"},
      {"one date in every row and no other dates",
       {u"21.1.2026;Shop;-166,96", u"21.1.2026;Lidl;-4482,55", u"21.1.2026;Yoga;2039,30"}, u"Field1"},
      {"a repeated date beside dates in fewer rows",
       {u"21.1.2026;18.1.2026;Shop;-166,96", u"21.1.2026;;Lidl;-4482,55", u"21.1.2026;;Yoga;2039,30"}, u"Field1"},
      {"a cycle date beside booking dates, a pending row without one",
       {u"21.1.2026;18.1.2026;Shop;-166,96", u"21.1.2026;17.1.2026;Lidl;-4482,55", u"21.1.2026;15.1.2026;Yoga;2039,30",
        u"21.1.2026;;Lidl;-12,00"},
       u"Field2"},
      {"a cycle date beside booking dates above a total line",
       {u"21.1.2026;18.1.2026;Shop;-166,96", u"21.1.2026;17.1.2026;Lidl;-4482,55", u"21.1.2026;15.1.2026;Yoga;2039,30",
        u"21.1.2026;14.1.2026;Shop;-16,96", u"21.1.2026;13.1.2026;Lidl;-42,55", u"21.1.2026;12.1.2026;Yoga;20,30",
        u"21.1.2026;11.1.2026;Shop;-66,96", u"21.1.2026;10.1.2026;Lidl;-82,55", u"21.1.2026;9.1.2026;Yoga;39,30",
        u"Total;;;-4357,29"},
       u"Field2"},
      {"a named date column keeps its role",
       {u"Datum;Valuta;Text;Betrag", u"21.1.2026;18.1.2026;Shop;-166,96", u"21.1.2026;17.1.2026;Lidl;-4482,55",
        u"21.1.2026;15.1.2026;Yoga;2039,30"},
       u"Datum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectedDayFirst(c.lines).DateField, c.date);
  }
}

// A column a balance word names that holds the rows' words is no balance:
// its words are the memo. A balance line above the rows, its amount written
// with its currency, is no header at all. A balance column of money keeps
// its role.
TEST(TextColumns, BalanceNamedColumnOfWords) {
  const struct {
    const char* what;
    TLines lines;
    const char16_t *balance, *memo;
  } cases[] = {
      {"a closing balance line above the rows",
       {u";Saldo finale al 18.07.2025;-4784,13 \u20AC", u"18.07.2025;TOTAL;-237,17 \u20AC",
        u"16.07.2025;Coop;-240,56 \u20AC", u"14.07.2025;Apple Store;-68,94 \u20AC", u"13.07.2025;Coop;-31,24 \u20AC"},
       u"", u"Field2"},
      {"a balance column of money",
       {u"Datum;Text;Betrag;Saldo", u"18.07.2025;TOTAL;-237,17;100,00", u"16.07.2025;Coop;-240,56;337,17",
        u"14.07.2025;Apple Store;-68,94;577,73"},
       u"Saldo", u"Text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TCSVConfig conf = DetectedDayFirst(c.lines);
    EXPECT_EQ(conf.BalanceField, c.balance);
    EXPECT_EQ(conf.MemoField, c.memo);
  }
}

// The memo the content rules found yields to a column of words where it
// holds none in most cells. Each column: its word cells and its other
// filled cells, over ten rows; the memo is Field1.
TEST(TextColumns, MemoOfWords) {
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> columns;
    bool payee;
    const char16_t* memo;
  } cases[] = {
      {"a memo of dates beside a column of words", {{1, 10}, {10, 0}, {0, 10}}, false, u"Field2"},
      {"a memo of words", {{10, 0}, {10, 0}, {0, 10}}, false, u"Field1"},
      {"words in a few rows only", {{1, 10}, {3, 0}, {0, 10}}, false, u"Field1"},
      {"the most words of two columns", {{0, 10}, {6, 0}, {9, 1}}, false, u"Field3"},
      {"a payee beside the memo", {{1, 10}, {10, 0}, {0, 10}}, true, u"Field1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TColumnProfile p;
    p.rows = 10;
    std::vector<UString> header;
    for (const auto& [words, others] : c.columns) {
      TColumnStats s;
      s.classes[static_cast<size_t>(TCellClass::Word)] = words;
      s.classes[static_cast<size_t>(TCellClass::Date)] = others;
      p.columns.push_back(s);
      header.push_back(FromUtf8("Field" + std::to_string(header.size() + 1)));
    }
    TCSVConfig conf;
    conf.MemoField = u"Field1";
    if (c.payee) conf.NameField = u"Field4";
    MemoOfWords(p, header, conf);
    EXPECT_EQ(conf.MemoField, c.memo);
  }
}

// Which columns the names made the payee or memo lose the role for what
// they hold. A column is written as the classes of its cells: "w" a word,
// "d" a date, "t" a time or amount, "c" a code, "-" empty; a column with
// another role (date, money, balance) is marked by a leading "!".
TEST(TextColumns, BarredByWhatTheyHold) {
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    int payee, memo;
    std::vector<bool> barred;
  };
  const Case cases[] = {
      {"a memo of words", {"!ddd", "www", "!ttt"}, -1, 1, {false, false, false}},
      {"a memo of times beside the words", {"ttt", "!ddd", "www", "!ttt"}, -1, 0, {true, false, false, false}},
      {"a memo of card numbers beside the words", {"!ddd", "www", "ccc", "!ttt"}, -1, 2, {false, false, true, false}},
      {"a payee of dates beside the words", {"ddd", "!ddd", "www", "!ttt"}, 0, 2, {true, false, false, false}},
      {"a memo of dates beside a payee of words", {"ddd", "!ddd", "www", "!ttt"}, 2, 0, {true, false, false, false}},
      {"a memo of codes beside a payee of words stays", {"!ddd", "www", "ccc", "!ttt"}, 1, 2,
       {false, false, false, false}},
      {"a memo of card numbers where no column holds words", {"!ddd", "ccc", "!ttt"}, -1, 1, {false, false, false}},
      {"the only words are the date's", {"!www", "ccc", "!ttt"}, -1, 1, {false, false, false}},
      {"an empty memo", {"!ddd", "---", "www", "!ttt"}, -1, 1, {false, false, false, false}},
      {"words in most cells, some dates", {"!ddd", "wwd", "www", "!ttt"}, -1, 1, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<TColumnStats> columns(c.columns.size());
    std::vector<bool> other(c.columns.size(), false);
    for (size_t k = 0; k < c.columns.size(); ++k) {
      for (const char cell : c.columns[k]) {
        TColumnStats& s = columns[k];
        switch (cell) {
          case '!': other[k] = true; break;
          case 'w': ++s.classes[static_cast<size_t>(TCellClass::Word)]; break;
          case 'd': ++s.classes[static_cast<size_t>(TCellClass::Date)], ++s.dates; break;
          case 't': ++s.classes[static_cast<size_t>(TCellClass::Decimal)]; break;
          case 'c': ++s.classes[static_cast<size_t>(TCellClass::Code)]; break;
          default: ++s.classes[static_cast<size_t>(TCellClass::Empty)]; break;
        }
      }
    }
    EXPECT_EQ(TextColumnsBarred(columns, c.payee, c.memo, other), c.barred) << c.what;
  }
}

// Which date-named columns may not take the date role, from what each
// holds. A column is written a letter a row: its date ("-" none, "x" a word
// that is no date), so that "AAAA" repeats one date and "abcd" changes it
// every row; dates come in the letters' order, capitals first; an empty
// text is a column no date word names.
TEST(DateColumn, ColumnsBarredByWhatTheyHold) {
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    bool marked;
    std::vector<bool> barred;
  };
  const Case cases[] = {
      {"one date column", {"abc", ""}, false, {false, false}},
      {"a cycle date beside the rows' dates", {"zzzz", "abcd"}, false, {true, false}},
      {"a cycle date beside the rows' dates, one row undated", {"zzzz", "ab-d"}, false, {true, false}},
      {"the rows' dates beside a cycle date, one row undated", {"ab-d", "zzzz"}, false, {false, true}},
      {"two cycles beside the rows' dates, one row undated", {"yyyzzz", "ab-cde"}, false, {true, false}},
      {"a one-day statement beside value dates on some rows", {"aaaa", "ab-a"}, false, {false, true}},
      {"a card's expiry on every row beside the rows' dates, one row undated", {"ab-d", "AAAA"}, false,
       {false, false}},
      {"a card's expiry on every row beside the rows' changing dates", {"abcd", "AAAA"}, false, {false, false}},
      {"one date repeated in both", {"AAA", "AAA"}, false, {false, false}},
      {"a single row repeats nothing", {"A", "B"}, false, {false, false}},
      {"a value date on some rows", {"a--", "abc"}, false, {true, false}},
      {"a value date on some rows, changing", {"b-cd", "aacd"}, false, {true, false}},
      {"value dates differing on most rows, transactions of one day", {"bd-fg-", "aacccd"}, false, {true, false}},
      {"booking dates of busy days beside value dates", {"aaaabd", "abcaef"}, false, {false, false}},
      {"a date before the rows' that repeats is no period", {"AAAA", "abcd"}, false, {false, false}},
      {"an export date, booking dates of busy days, value dates", {"qqqqqqqqq", "dffiiilll", "ehgkikmnm"}, false,
       {true, false, false}},
      {"booking dates of busy days, due dates on some rows", {"llllnnnn", "m-l-o-pp"}, false, {false, true}},
      {"an empty date column beside dates", {"---", "abc"}, false, {true, false}},
      {"words where no column holds a date", {"xxx", ""}, false, {false, false}},
      {"words where another column holds marked dates", {"xxx", ""}, true, {true, false}},
      {"a cycle date without another date column", {"AAA", ""}, false, {false, false}},
  };
  for (const Case& c : cases) {
    const size_t n = c.columns.size();
    std::vector<bool> named(n);
    std::vector<TDateColumnCells> cells(n);
    for (size_t k = 0; k < n; ++k) {
      const std::string& col = c.columns[k];
      named[k] = !col.empty();
      if (named[k]) {
        cells[k].shared.assign(n, 0), cells[k].agreed.assign(n, 0);
        for (auto& after : cells[k].notBefore) after.assign(n, 0);
      }
      char last = 0;
      for (uint32_t row = 0; row < col.size(); ++row) {
        const char date = col[row];
        if (date != '-') cells[k].filled = true;
        if (date == '-' || date == 'x') continue;
        if (last && date != last) ++cells[k].changes;
        last = date;
        cells[k].rows.push_back(row);
        for (size_t o = 0; o < n; ++o) {
          const char other = row < c.columns[o].size() ? c.columns[o][row] : '-';
          if (o == k || other == '-' || other == 'x') continue;
          ++cells[k].shared[o];
          if (other == date) ++cells[k].agreed[o];
          if (date >= other)
            for (auto& after : cells[k].notBefore) ++after[o];
        }
      }
    }
    EXPECT_EQ(DateColumnsBarred(named, cells, c.marked), c.barred) << c.what;
  }
}

}  // namespace
}  // namespace kestrow
