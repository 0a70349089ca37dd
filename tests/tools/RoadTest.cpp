// The whole road through the test driver: golden statements, workbook twins,
// the machine locale, files loaded together, encodings and bad input. The
// road's own steps are tested in tests/conversion.
//
// Golden files: every X.csv or X.txt in the statements folder converts to the
// bytes of X.iif beside it; X.args holds driver arguments (blank-separated).
// KESTROW_STATEMENTS_DIR overrides the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "IifChecker.h"
#include "StatementToIif.h"
#include "conversion/statement_road.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/support/TestFiles.h"
#include "tests/support/PinnedSettings.h"
#include "tests/workbook/io/biff/BiffStreamBuilder.h"
#include "tests/workbook/io/book/BookBodies.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

using kestrow::testing::UsSettings;

using kestrow::testing::GermanSettings;

using kestrow::testing::ReadBytes;
using kestrow::testing::WriteBytes;
fs::path Folder() { return kestrow::testing::StatementsFolder(); }
// A named fixture of this repository's own statements folder, whichever
// folder the golden tests read: the tests that name one need that file.
fs::path Fixture(const std::string& name) { return fs::path(KESTROW_TEST_DATA) / "statements" / name; }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

struct DriverRun {
  int status = 0;
  std::string out;
  std::string err;
};

// The driver in this process with the machine settings given.
DriverRun Convert(const std::vector<std::string>& args, const FormatSettings& machine = UsSettings()) {
  DriverRun r;
  std::vector<uint8_t> out;
  r.status = RunStatementToIif(args, out, r.err, machine, 2025);
  r.out.assign(out.begin(), out.end());
  return r;
}

// An IIF file without its three header lines.
std::string IifBody(const std::string& iif) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = iif.find('\n', at) + 1;
  return iif.substr(at);
}

class Road : public ::testing::Test {
 protected:
  fs::path File(const std::string& name, const std::string& bytes) { return scratch_.File(name, bytes); }
  kestrow::testing::ScratchFolder scratch_{"kestrow_road_"};
  const fs::path& dir_ = scratch_.Path();
};

// ------------------------------------------------------------------ golden

TEST_F(Road, EveryStatementConvertsToItsExpectedIif) {
  const fs::path folder = Folder();
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path p = entry.path();
    if (p.extension() != ".csv" && p.extension() != ".txt") continue;
    SCOPED_TRACE(p.filename().string());
    fs::path expectedPath = p, argsPath = p;
    expectedPath.replace_extension(".iif");
    argsPath.replace_extension(".args");
    ASSERT_TRUE(fs::exists(expectedPath)) << "no expected IIF beside " << p;
    ++count;
    const std::string expected = ReadBytes(expectedPath);

    // The expected file itself must be a sound IIF file.
    const std::vector<std::string> problems = CheckIif(SplitIifLines(expected));
    for (const std::string& problem : problems) ADD_FAILURE() << expectedPath.filename() << ": " << problem;

    std::vector<std::string> args = fs::exists(argsPath) ? Words(ReadBytes(argsPath)) : std::vector<std::string>{};
    args.push_back(p.string());
    const DriverRun us = Convert(args);
    ASSERT_EQ(us.status, 0) << us.err;
    EXPECT_EQ(us.out, expected);

    // The same bytes on a machine writing 1.234,56 and 14.03.2024.
    const DriverRun german = Convert(args, GermanSettings());
    ASSERT_EQ(german.status, 0) << german.err;
    EXPECT_EQ(german.out, expected);
  }
  // The folder of this repository holds at least these; another may hold fewer.
  EXPECT_GE(count, std::getenv("KESTROW_STATEMENTS_DIR") ? 1 : 20);
}

// A workbook twin of a delimited statement (made from it by
// statements/make-xls.sh) takes the same road once its sheet is text, so it
// converts to the same IIF file. Its cells show the numbers as the workbook
// stores them (45.1 where the CSV says 45.10), which the amounts read alike.
TEST_F(Road, WorkbookTwinConvertsLikeItsCsv) {
  // Twins saved by independent writers: LibreOffice (amounts as General
  // numbers, dates kept as text), python3-xlwt (date cells shown as
  // mm/dd/yyyy, amounts as 0.00), the npm package xlsx (an Excel 2
  // worksheet: whole amounts as 16-bit integer cells, others as numbers),
  // Excel 95 books of make-xls5.py (texts as Windows-1252 bytes, plain
  // numbers as number cells), and Office Open XML packages: LibreOffice's
  // .xlsx and .xlsm (shared strings; US dates it recognised in the CSV become
  // date cells shown as mm/dd/yy, so with a two-digit year) and those of the
  // npm package xlsx (inline text cells, no shared strings; date cells in the
  // CSV's own order, amounts shown as 0.00). A CSV whose reading needs options
  // has them in csvArgs.
  const struct {
    const char* workbook;
    const char* twin;
    std::vector<std::string> csvArgs;
  } twins[] = {{"debit_credit_balance.xls", "debit_credit_balance", {}},
               {"check_numbers_xlwt.xls", "check_numbers", {}},
               {"debit_credit_balance_biff2.xls", "debit_credit_balance", {}},
               {"debit_credit_balance_biff5.xls", "debit_credit_balance", {}},
               {"month_names_fr_biff5.xls", "month_names_fr", {"--encoding", "UTF8"}},
               {"debit_credit_balance.xlsx", "debit_credit_balance", {}},
               {"check_numbers.xlsx", "check_numbers", {}},
               {"debit_credit_balance.xlsm", "debit_credit_balance", {}},
               {"check_numbers.xlsm", "check_numbers", {}},
               {"debit_credit_balance_sheetjs.xlsx", "debit_credit_balance", {}},
               {"check_numbers_sheetjs.xlsx", "check_numbers", {}},
               {"footer_after_words_sheetjs.xlsx", "footer_after_words", {}},
               {"balance_rows_by_type_sheetjs.xlsx", "balance_rows_by_type", {}}};
  for (const auto& t : twins) {
    const fs::path workbook = Fixture(t.workbook);
    const fs::path csv = Fixture(std::string(t.twin) + ".csv");
    ASSERT_TRUE(fs::exists(workbook)) << workbook;
    ASSERT_TRUE(fs::exists(csv)) << csv;
    std::vector<std::string> csvArgs = t.csvArgs;
    csvArgs.push_back(csv.string());
    for (const FormatSettings& machine : {UsSettings(), GermanSettings()}) {
      SCOPED_TRACE(t.workbook);
      const DriverRun fromCsv = Convert(csvArgs, machine);
      const DriverRun fromWorkbook = Convert({workbook.string()}, machine);
      ASSERT_EQ(fromWorkbook.status, 0) << fromWorkbook.err;
      EXPECT_EQ(fromWorkbook.out, fromCsv.out);
      EXPECT_EQ(fromWorkbook.out, ReadBytes(Fixture(std::string(t.twin) + ".iif")));
    }
  }
}

// ------------------------------------------------------------------ real export shapes

// The date and amount of every transaction of an IIF file, in order, as
// "03/14/2024 -22.59", or with its name, as "03/14/2024 ACME GMBH -22.59".
std::vector<std::string> DatesAndAmounts(const std::string& iif, bool withNames = false) {
  std::vector<std::string> rows;
  std::istringstream in(iif);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TRNS\t", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    if (cells.size() < 7) continue;
    auto unquoted = [](const std::string& c) { return c.size() >= 2 ? c.substr(1, c.size() - 2) : c; };
    rows.push_back(unquoted(cells[1]) + " " + (withNames ? unquoted(cells[5]) + " " : "") + cells[6]);
  }
  return rows;
}

// The cells of a delimited text (no quoted separators).
std::vector<std::vector<std::string>> Cells(const std::string& text, char sep) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    size_t at = 0;
    for (;;) {
      const size_t end = line.find(sep, at);
      row.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// The cells as an .xlsx sheet: a cell that is a plain number with a "."
// is a number cell (shown as General), every other one an inline text.
TBytes XlsxOf(const std::vector<std::vector<std::string>>& rows) {
  testing::hostile::TXlsxParts p;
  p.sheetData.clear();
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string n = std::to_string(r + 1);
    p.sheetData += "<row r=\"" + n + "\">";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& v = rows[r][c];
      if (v.empty()) continue;
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + n;
      const bool number = v.find_first_not_of("-0123456789.") == std::string::npos && v.find('.') != std::string::npos &&
                          v.find('.', v.find('.') + 1) == std::string::npos && v.find('-', 1) == std::string::npos;
      if (number)
        p.sheetData += "<c r=\"" + ref + "\"><v>" + v + "</v></c>";
      else
        p.sheetData += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v + "</t></is></c>";
    }
    p.sheetData += "</row>";
  }
  return testing::hostile::Xlsx(p);
}

// The cells as an .xls sheet of shared texts, one LABELSST a cell.
TBytes XlsOf(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows)
    for (const std::string& v : row)
      if (!v.empty()) texts.push_back(v);
  kestrow::test::BiffStreamBuilder w;
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  kestrow::Body body;
  body.D(static_cast<uint32_t>(texts.size())).D(static_cast<uint32_t>(texts.size()));
  for (const std::string& t : texts) {
    // A text beyond ASCII is written as UTF-16, as a spreadsheet writes it.
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      body.W(static_cast<uint16_t>(t.size())).B(0);
      body.b.insert(body.b.end(), t.begin(), t.end());
      continue;
    }
    const std::u16string wide = FromUtf8(t);
    body.W(static_cast<uint16_t>(wide.size())).B(1);
    for (const char16_t c : wide) body.W(static_cast<uint16_t>(c));
  }
  w.Record(0x00FC, body.b);
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  uint32_t index = 0;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty())
        w.Record(0x00FD, kestrow::test::LabelSstBody(static_cast<uint16_t>(r), static_cast<uint16_t>(c), 0, index++));
  w.Eof();
  return testing::TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// Converts a statement (args before its file) and its twins as ".xlsx" and
// ".xls" sheets, and compares the transactions each gives with rows (see
// DatesAndAmounts).
void ExpectRowsOfEveryForm(const fs::path& dir, const std::string& csv, const std::vector<std::string>& args,
                           const std::vector<std::string>& rows, bool withNames = false) {
  auto file = [&](const std::string& name, const std::string& bytes) {
    WriteBytes(dir / name, bytes);
    return (dir / name).string();
  };
  std::vector<std::string> command = args;
  command.push_back(file("statement.csv", csv));
  const DriverRun fromCsv = Convert(command);
  ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
  EXPECT_EQ(DatesAndAmounts(fromCsv.out, withNames), rows) << fromCsv.out;
  // The same sheet as a workbook, exported with the machine's separator.
  const char sep = csv.find(';') < csv.find('\n') ? ';' : ',';
  const auto cells = Cells(csv, sep);
  for (const auto& [name, bytes] : {std::pair<std::string, TBytes>{"statement.xlsx", XlsxOf(cells)},
                                    std::pair<std::string, TBytes>{"statement.xls", XlsOf(cells)}}) {
    SCOPED_TRACE(name);
    std::vector<std::string> workbook = args;
    workbook.push_back(file(name, std::string(bytes.begin(), bytes.end())));
    const DriverRun fromWorkbook = Convert(workbook);
    ASSERT_EQ(fromWorkbook.status, 0) << fromWorkbook.err;
    EXPECT_EQ(DatesAndAmounts(fromWorkbook.out, withNames), rows) << fromWorkbook.out;
  }
}

// Statements in the shapes real banks export: every row kept with the
// bank's date and amount (a row whose date cell says "Pending" undated),
// summary lines dropped, the date read from the date column only and the
// amount from a column that holds amounts. The same sheets as workbooks
// convert alike. The controls keep what they always gave.
TEST_F(Road, RealExportShapesKeepTheirRowsDatesAndAmounts) {
  const std::string undated = "12/30/1899";
  const struct {
    const char* name;
    const char* csv;
    std::vector<std::string> rows;
  } cases[] = {
      // A card payment's purpose holds a timestamp: the dotted dates stay dates.
      {"timestamp in a later row, two-digit years",
       "Buchungstag;Verwendungszweck;Betrag\n"
       "14.03.24;Telefon;-22,59\n"
       "15.03.24;2024-03-13T17:47:21 Karte1 2024-11;-62,59\n"
       "18.03.24;Miete;-650,00\n"
       "19.03.24;Abschluss;0,00\n",
       {"03/14/2024 -22.59", "03/15/2024 -62.59", "03/18/2024 -650.00", "03/19/2024 0.00"}},
      {"timestamp in the first row, four-digit years",
       "Buchungstag;Verwendungszweck;Betrag\n"
       "14.03.2024;2024-03-13T17:47:21 Karte1 2024-11;-62,59\n"
       "15.03.2024;Telefon;-22,59\n"
       "18.03.2024;Gehalt 2024-03;2100,00\n",
       {"03/14/2024 -62.59", "03/15/2024 -22.59", "03/18/2024 2100.00"}},
      {"timestamps in a column of their own",
       "Buchungstag;Zeitpunkt;Verwendungszweck;Betrag\n"
       "14.03.24;2024-03-13 17:47;Karte;-62,59\n"
       "15.03.24;2024-03-15 08:01;Telefon;-22,59\n",
       {"03/14/2024 -62.59", "03/15/2024 -22.59"}},
      // Pending charges have no date yet; the Total line and the closing
      // balance are no transactions.
      {"pending rows, a Total line and an undated closing balance",
       "Date Processed,Description,Amount\n"
       "Pending,AMAZON MKTP,12.99\n"
       "Pending,TESCO STORES,5.00\n"
       "14/03/2024,SHELL,40.00\n"
       "15/03/2024,COSTA,3.20\n"
       "Total,,61.19\n"
       ",Closing balance,161.19\n",
       {undated + " 12.99", undated + " 5.00", "03/14/2024 40.00", "03/15/2024 3.20"}},
      {"an undated TOTAL under Debit and Credit",
       "Date,Description,Debit,Credit,Balance\n"
       "14/03/2024,CARD PAYMENT TO TESCO,45.10,,1954.90\n"
       "15/03/2024,SALARY ACME LTD,,2100.00,4054.90\n"
       ",TOTAL,45.10,2100.00,\n",
       {"03/14/2024 -45.10", "03/15/2024 2100.00"}},
      {"an undated Totals line",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,CARD PAYMENT TO TESCO,45.10,\n"
       ",Totals,45.10,0.00\n",
       {"03/14/2024 -45.10"}},
      // "Payment Reference" starts with a debit word.
      {"references of words",
       "Date,Payee,Payment Reference,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,Salary March 2024,2500.00\n"
       "2024-03-15,REWE,Einkauf,-45.10\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10"}},
      {"references of numbers",
       "Date,Payee,Payment Reference,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,123456,2500.00\n"
       "2024-03-15,REWE,,-45.10\n"
       "2024-03-16,ALDI,,-12.00\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10", "03/16/2024 -12.00"}},
      {"references all empty",
       "Date,Payee,Payment Reference,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,,2500.00\n"
       "2024-03-15,REWE,,-45.10\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10"}},
      // A value date is a date, whatever its name says.
      {"a date column named with VALOR",
       "Fecha;Fecha valor;Concepto;Importe;Saldo\n"
       "14/03/2024;14/03/2024;TRANSFERENCIA;-45,10;1954,90\n"
       "15/03/2024;15/03/2024;NOMINA;2100,00;4054,90\n",
       {"03/14/2024 -45.10", "03/15/2024 2100.00"}},
      {"an empty receipt column",
       "Date,Description,Amount,Currency,receipt\n"
       "2024-03-14,COFFEE,-3.20,EUR,\n"
       "2024-03-15,SALARY,2100.00,EUR,\n",
       {"03/14/2024 -3.20", "03/15/2024 2100.00"}},
      // "debet" is no debit word: the signed amounts are in "Bedrag".
      {"Bedrag beside credit and debet",
       "Datum;Omschrijving;Bedrag;Saldo;credit;debet\n"
       "14/03/2024;WINKEL;-45,10;1954,90;;45,10\n"
       "15/03/2024;LOON;2100,00;4054,90;2100,00;\n"
       "16/03/2024;HUUR;-600,00;3454,90;;600,00\n",
       {"03/14/2024 -45.10", "03/15/2024 2100.00", "03/16/2024 -600.00"}},
      // Footers: a word where the date belongs and no description, or a
      // total or balance phrase, is a summary line, not a transaction.
      {"a Summe footer",
       "Buchungstag;Verwendungszweck;Betrag\n"
       "14.03.2024;Telefon;-22,59\n"
       "18.03.2024;Gehalt;2100,00\n"
       "Summe;;2077,41\n",
       {"03/14/2024 -22.59", "03/18/2024 2100.00"}},
      {"Money In and Money Out footers",
       "Date,Description,Amount\n"
       "14/03/2024,TESCO STORES,-22.59\n"
       "18/03/2024,SALARY ACME LTD,2100.00\n"
       "Money In,,2100.00\n"
       "Money Out,,-22.59\n",
       {"03/14/2024 -22.59", "03/18/2024 2100.00"}},
      {"brought and carried forward",
       "Date,Description,Amount\n"
       "14/03/2024,TESCO STORES,-22.59\n"
       "Brought Forward,,1000.00\n"
       "18/03/2024,SALARY ACME LTD,2100.00\n"
       "Carried Forward,,3077.41\n",
       {"03/14/2024 -22.59", "03/18/2024 2100.00"}},
      {"a card's limit footers",
       "Date,Description,Amount\n"
       "03/14/2024,AMAZON MKTP,-22.59\n"
       "03/15/2024,PAYMENT THANK YOU,500.00\n"
       "Credit Limit,,5000.00\n"
       "Available Credit,,4960.00\n",
       {"03/14/2024 -22.59", "03/15/2024 500.00"}},
      {"Saldo final",
       "Fecha;Concepto;Importe\n"
       "14/03/2024;COMPRA MERCADONA;-22,59\n"
       "15/03/2024;NOMINA;2100,00\n"
       "Saldo final;;3077,41\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00"}},
      {"Totaal",
       "Datum;Omschrijving;Bedrag\n"
       "14-03-2024;ALBERT HEIJN;-22,59\n"
       "15-03-2024;SALARIS;2100,00\n"
       "Totaal;;2077,41\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00"}},
      {"Summe Soll and Summe Haben",
       "Buchungstag;Verwendungszweck;Betrag\n"
       "14.03.2024;Telefon;-22,59\n"
       "18.03.2024;Gehalt;2100,00\n"
       "Summe Soll;;-22,59\n"
       "Summe Haben;;2100,00\n",
       {"03/14/2024 -22.59", "03/18/2024 2100.00"}},
      {"a footer of words in every column",
       "Date,Description,Amount\n"
       "14/03/2024,TESCO STORES,-22.59\n"
       "18/03/2024,SALARY ACME LTD,2100.00\n"
       "Closing balance,Closing balance,3077.41\n",
       {"03/14/2024 -22.59", "03/18/2024 2100.00"}},
      // A merchant's name that begins like a balance word is a merchant.
      {"pending purchases at merchants named like totals",
       "Date,Description,Amount\n"
       "Pending,NEW BALANCE ATHLETICS,-89.99\n"
       "Pending,TOTALSPORTS CANADA,-45.00\n"
       "Pending,TOTAL ELECTRIC SUPPLY,-120.00\n"
       "Pending,STARBUCKS,-4.50\n"
       "03/14/2024,SHELL,-40.00\n",
       {undated + " -89.99", undated + " -45.00", undated + " -120.00", undated + " -4.50", "03/14/2024 -40.00"}},
      // A placeholder is an empty cell: the pair stays a pair.
      {"a credit column of dashes",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,TESCO STORES,45.10,-\n"
       "15/03/2024,RENT,600.00,-\n",
       {"03/14/2024 -45.10", "03/15/2024 -600.00"}},
      {"a credit column of n/a",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,TESCO STORES,45.10,n/a\n"
       "15/03/2024,RENT,600.00,N/A\n",
       {"03/14/2024 -45.10", "03/15/2024 -600.00"}},
      {"a credit column of dashes and NIL",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,TESCO STORES,45.10,---\n"
       "15/03/2024,RENT,600.00,--\n"
       "16/03/2024,GAS,20.00,NIL\n",
       {"03/14/2024 -45.10", "03/15/2024 -600.00", "03/16/2024 -20.00"}},
      // A running total holds other money than the transactions, and
      // says which side lowers it: withdrawals are money out though no
      // name of the other side is a credit word.
      {"a running total named with a currency code",
       "Date,Details,Withdrawals,Lodgements,Running Total EUR\n"
       "14/03/2024,TESCO STORES,22.59,,977.41\n"
       "15/03/2024,RENT,600.00,,377.41\n"
       "16/03/2024,GAS,20.00,,357.41\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00", "03/16/2024 -20.00"}},
      {"a running total and a lodgement",
       "Date,Details,Withdrawals,Lodgements,Running Total EUR\n"
       "14/03/2024,TESCO STORES,22.59,,977.41\n"
       "15/03/2024,RENT,600.00,,377.41\n"
       "16/03/2024,SALARY,,2100.00,2477.41\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00", "03/16/2024 2100.00"}},
      {"a Kontostand named with a currency code",
       "Datum;Text;Soll;Haben;Kontostand EUR\n"
       "14.03.2024;Telefon;22,59;;977,41\n"
       "15.03.2024;Miete;600,00;;377,41\n"
       "16.03.2024;Gehalt;;2100,00;2477,41\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00", "03/16/2024 2100.00"}},
      // A column that holds no money yields its role to one that does.
      {"an empty CAD$ column beside USD$",
       "Account Type,Account Number,Transaction Date,Cheque Number,Description 1,Description 2,CAD$,USD$\n"
       "Chequing,06702-5012345,3/14/2024,,AMAZON,,,-22.59\n"
       "Chequing,06702-5012345,3/15/2024,,PAYROLL,ACME,,2100.00\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00"}},
      {"an empty Receipt column before Money In",
       "Transaction ID,Date,Time,Type,Name,Category,Amount,Currency,Receipt,Description,Money Out,Money In\n"
       "tx_0001,14/03/2024,08:01:00,Card payment,Pret,Eating out,-3.20,GBP,,PRET A MANGER,-3.20,\n"
       "tx_0002,15/03/2024,09:00:00,Faster payment,ACME,Income,2100.00,GBP,,SALARY,,2100.00\n",
       {"03/14/2024 -3.20", "03/15/2024 2100.00"}},
      {"charges of 0.00 beside Amount",
       "Date,Description,Amount,Charges\n"
       "14/03/2024,TESCO STORES,-22.59,0.00\n"
       "15/03/2024,SALARY,2100.00,0.00\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00"}},
      {"references of numbers in every row",
       "Date,Payee,Payment Reference,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,100231,2500.00\n"
       "2024-03-15,REWE,100232,-45.10\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10"}},
      {"receipt numbers",
       "Date,Description,Receipt No.,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,R-1001,2500.00\n"
       "2024-03-15,REWE,R-1002,-45.10\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10"}},
      // The date comes from the column that holds dates.
      {"an empty Value Date",
       "Booking Date,Value Date,Partner Name,Amount (EUR)\n"
       "2024-03-14,,REWE,-45.10\n"
       "2024-03-15,,ACME GMBH,2100.00\n",
       {"03/14/2024 -45.10", "03/15/2024 2100.00"}},
      {"a Value Date on some rows only",
       "Booking Date,Value Date,Partner Name,Amount (EUR)\n"
       "2024-03-14,2024-03-13,REWE,-45.10\n"
       "2024-03-15,,ACME GMBH,2100.00\n"
       "2024-03-16,,ALDI,-12.00\n",
       {"03/14/2024 -45.10", "03/15/2024 2100.00", "03/16/2024 -12.00"}},
      {"an empty Date of Service",
       "Date of Service,Processed,Description,Amount\n"
       ",03/14/2024,CVS PHARMACY,-12.50\n"
       ",03/15/2024,CONTRIBUTION,100.00\n",
       {"03/14/2024 -12.50", "03/15/2024 100.00"}},
      {"an empty transfer column",
       "id,Created,Description,Amount,transfer\n"
       "txn_1001,2024-03-14,Order 1001,25.00,\n"
       "txn_1002,2024-03-15,Refund 1001,-25.00,\n",
       {"03/14/2024 25.00", "03/15/2024 -25.00"}},
      // A decimal left of the date is no date.
      {"a headerless statement with the amount left of the date",
       "101,3.25,03/14/2024,COFFEE SHOP\n"
       "102,12.50,03/15/2024,BOOKSTORE\n"
       "103,7.10,03/16/2024,NEWSAGENT\n",
       {"03/14/2024 3.25", "03/15/2024 12.50", "03/16/2024 7.10"}},
      // Controls.
      {"a credit column of 0.00",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,TESCO STORES,45.10,0.00\n"
       "15/03/2024,RENT,600.00,0.00\n",
       {"03/14/2024 -45.10", "03/15/2024 -600.00"}},
      {"pending rows dated N/A",
       "Date,Description,Amount\n"
       "N/A,AMAZON MKTP,-12.99\n"
       "03/14/2024,SHELL,-40.00\n",
       {undated + " -12.99", "03/14/2024 -40.00"}},
      {"whole-number yen amounts",
       "Date,Description,Withdrawal,Deposit,Balance\n"
       "2024/03/14,LAWSON,540,,99460\n"
       "2024/03/15,SALARY,,250000,349460\n",
       {"03/14/2024 -540.00", "03/15/2024 250000.00"}},
      {"money-in column empty in every row",
       "Date,Description,Paid out,Paid in,Balance\n"
       "14/03/2024,CARD PAYMENT,45.10,,1954.90\n"
       "15/03/2024,RENT,600.00,,1354.90\n",
       {"03/14/2024 -45.10", "03/15/2024 -600.00"}},
      {"plain signed Amount",
       "Date,Description,Amount\n"
       "03/14/2024,COFFEE,-3.20\n"
       "03/15/2024,SALARY,2100.00\n",
       {"03/14/2024 -3.20", "03/15/2024 2100.00"}},
      {"a lone debit column the only one holding amounts",
       "Date,Description,Debit,Amount Code\n"
       "03/14/2024,COFFEE,3.20,POS\n"
       "03/15/2024,RENT,600.00,SO\n",
       {"03/14/2024 3.20", "03/15/2024 600.00"}},
      {"amounts beside currency codes and marks",
       "Date,Description,Amount\n"
       "03/14/2024,COFFEE,CHF -3.20\n"
       "03/15/2024,SALARY,2100.00 kr\n"
       "03/16/2024,BOOKS,\xE2\x82\xAC-31.50\n",
       {"03/14/2024 -3.20", "03/15/2024 2100.00", "03/16/2024 -31.50"}},
      // Currencies written beside the amount read as "$" does, and a row
      // with no date yet that holds one in brackets is kept.
      {"a Swedish bank's amounts in kronor",
       "Datum;Text;Belopp\n"
       "2024-03-14;ICA NARA;-144,75 kr\n"
       "2024-03-15;LON;25 000,00 kr\n"
       "2024-03-16;SWISH;- 12,34 kr\n",
       {"03/14/2024 -144.75", "03/15/2024 25000.00", "03/16/2024 -12.34"}},
      {"a Czech bank's amounts in koruny, read with the Western page",
       "Datum;Popis;Castka\n"
       "14.03.2024;ALBERT;-245,10 K\xC4\x8D\n"
       "15.03.2024;MZDA;35 000,00 K\xC4\x8D\n",
       {"03/14/2024 -245.10", "03/15/2024 35000.00"}},
      {"a Polish card's amounts with pending rows in brackets and before a minus",
       "Date,Description,Amount\n"
       "2024-03-14,BIEDRONKA,-45.10 PLN\n"
       ",PRZELEW OCZEKUJACY,(8576.44 PLN)\n"
       "2024-03-15,ZWROT,12.42 PLN-\n"
       ",KARTA OCZEKUJACA,7.35 PLN-\n"
       "2024-03-16,WYNAGRODZENIE,5000.00 PLN\n",
       {"03/14/2024 -45.10", undated + " -8576.44", "03/15/2024 -12.42", undated + " -7.35",
        "03/16/2024 5000.00"}},
      {"slash dates with a dotted reference",
       "Date,Description,Reference,Amount\n"
       "03/14/2024,COFFEE,1.05,-3.20\n"
       "03/15/2024,SALARY,3.12,2100.00\n",
       {"03/14/2024 -3.20", "03/15/2024 2100.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRowsOfEveryForm(dir_, c.csv, {}, c.rows);
  }
}

// A column that loses a role its name gave it leaves the payee where it
// was, and amounts grouped with the blanks locales write read whole.
TEST_F(Road, RealExportShapesKeepTheirPayeesAndGroupedAmounts) {
  const struct {
    const char* name;
    const char* csv;
    std::vector<std::string> rows;
  } cases[] = {
      {"a column of words named with a credit word",
       "Booking Date,Value Date,Empf\xC3\xA4nger,Additional Info,AMOUNT,Typ,Running Balance,Waluta\n"
       "2024-03-14,2024-03-14,CAFE DE LA PAIX,Card payment 4411,-12.50,Card,1987.50,EUR\n"
       "2024-03-15,2024-03-15,ACME GMBH,Wire Transfer Fee,2100.00,Transfer,4087.50,EUR\n",
       {"03/14/2024 CAFE DE LA PAIX -12.50", "03/15/2024 ACME GMBH 2100.00"}},
      {"a credit column of em dashes",
       "Date,Description,Debit,Credit\n"
       "14/03/2024,TESCO STORES,45.10,\xE2\x80\x94\n"
       "15/03/2024,RENT,600.00,\xE2\x80\x94\n",
       {"03/14/2024 TESCO STORES -45.10", "03/15/2024 RENT -600.00"}},
      {"digits grouped with narrow, thin and figure spaces",
       "Date;Libell\xC3\xA9;Montant\n"
       "14/03/2024;SALAIRE;2\xE2\x80\xAF" "100,00\n"
       "15/03/2024;LOYER;-1\xE2\x80\x89" "200,00\n"
       "16/03/2024;EDF;-1\xE2\x80\x87" "000,50\n"
       "17/03/2024;CAF;1\xC2\xA0" "000,00\n",
       {"03/14/2024 SALAIRE 2100.00", "03/15/2024 LOYER -1200.00", "03/16/2024 EDF -1000.50",
        "03/17/2024 CAF 1000.00"}},
      {"thousands marked with the typographic apostrophe",
       "Datum;Buchungstext;Betrag\n"
       "14.03.2024;MIGROS;-1\xE2\x80\x99" "250.40\n"
       "15.03.2024;LOHN;7\xE2\x80\x99" "250.00\n",
       {"03/14/2024 MIGROS -1250.40", "03/15/2024 LOHN 7250.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRowsOfEveryForm(dir_, c.csv, {"--encoding", "UTF8"}, c.rows, true);
  }
}

// The money columns and their signs come from what the columns hold and
// from the running balance, with the neighbours of each shape: a fee or
// charges column beside the amount, identifiers beside an empty side of a
// pair, whole-number money beside decimals, a balance that says which side
// of an unnamed pair lowers it, flags beside unsigned amounts.
TEST_F(Road, MoneyColumnsComeFromTheirContentAndTheBalance) {
  const struct {
    const char* name;
    const char* csv;
    std::vector<std::string> rows;
  } cases[] = {
      {"headerless withdrawals and deposits, the first row a deposit",
       "13/02/2021,Rehab Plus PAY,,548.80,2265.52\n"
       "14/02/2021,GROCER,45.10,,2220.42\n"
       "15/02/2021,RENT,600.00,,1620.42\n"
       "16/02/2021,REFUND,,10.00,1630.42\n",
       {"02/13/2021 548.80", "02/14/2021 -45.10", "02/15/2021 -600.00", "02/16/2021 10.00"}},
      {"headerless withdrawals and deposits, the first row a withdrawal",
       "13/02/2021,GROCER,45.10,,2220.42\n"
       "14/02/2021,Rehab Plus PAY,,548.80,2769.22\n"
       "15/02/2021,RENT,600.00,,2169.22\n",
       {"02/13/2021 -45.10", "02/14/2021 548.80", "02/15/2021 -600.00"}},
      {"a fee column beside the amount",
       "Date,Description,Amount,Charges,Balance\n"
       "14/03/2024,TESCO,-22.59,,977.41\n"
       "15/03/2024,MONTHLY FEE,,5.00,972.41\n"
       "16/03/2024,SALARY,2100.00,,3072.41\n"
       "17/03/2024,RENT,-600.00,,2472.41\n",
       {"03/14/2024 -22.59", "03/15/2024 0.00", "03/16/2024 2100.00", "03/17/2024 -600.00"}},
      {"Importe beside Cargos",
       "Fecha;Concepto;Importe;Cargos;Saldo\n"
       "14/03/2024;MERCADONA;-22,59;;977,41\n"
       "15/03/2024;COMISION;;5,00;972,41\n"
       "16/03/2024;NOMINA;2100,00;;3072,41\n"
       "17/03/2024;ALQUILER;-600,00;;2472,41\n",
       {"03/14/2024 -22.59", "03/15/2024 0.00", "03/16/2024 2100.00", "03/17/2024 -600.00"}},
      {"a Charges column of dashes",
       "Date,Description,Amount,Charges,Balance\n"
       "14/03/2024,TESCO,-22.59,-,977.41\n"
       "15/03/2024,RENT,-600.00,-,377.41\n"
       "16/03/2024,SALARY,2100.00,-,2477.41\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00", "03/16/2024 2100.00"}},
      {"receipt numbers beside an empty credit side",
       "Date,Description,Receipt No,Debit,Credit\n"
       "14/03/2024,TESCO,40211,22.59,\n"
       "15/03/2024,RENT,40212,600.00,\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00"}},
      {"deposit ids beside an empty credit side",
       "Date,Description,Deposit ID,Debit,Credit\n"
       "14/03/2024,TESCO,88123,22.59,\n"
       "15/03/2024,RENT,88124,600.00,\n"
       "16/03/2024,GAS,88125,20.00,\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00", "03/16/2024 -20.00"}},
      {"a card number beside an empty credit side",
       "Date,Description,Credit Card No,Debit,Credit\n"
       "14/03/2024,TESCO,****1234,22.59,\n"
       "15/03/2024,RENT,****1234,600.00,\n",
       {"03/14/2024 -22.59", "03/15/2024 -600.00"}},
      {"receipt codes beside an amount",
       "Date,Description,Receipt No.,Amount (EUR)\n"
       "2024-03-14,ACME GMBH,R-1001,2500.00\n"
       "2024-03-15,REWE,R-1002,-45.10\n",
       {"03/14/2024 2500.00", "03/15/2024 -45.10"}},
      {"forints beside a balance in euros",
       "Date,Description,Debit,Credit,Balance EUR\n"
       "2024-03-14,BOLT,2100,,100.00\n"
       "2024-03-15,SALARY,,350000,1000.00\n"
       "2024-03-16,SPAR,5400,,990.00\n",
       {"03/14/2024 -2100.00", "03/15/2024 350000.00", "03/16/2024 -5400.00"}},
      {"yen beside an amount in dollars",
       "Date,Description,Withdrawal,Deposit,Amount (USD)\n"
       "2024/03/14,LAWSON,540,,3.60\n"
       "2024/03/15,SALARY,,250000,1666.67\n"
       "2024/03/16,FAMIMA,320,,2.13\n",
       {"03/14/2024 -540.00", "03/15/2024 250000.00", "03/16/2024 -320.00"}},
      {"an unsigned amount beside a D/C flag",
       "Date,Description,Amount,D/C,Balance\n"
       "14/03/2024,TESCO,22.59,D,977.41\n"
       "15/03/2024,SALARY,2100.00,C,3077.41\n"
       "16/03/2024,RENT,600.00,D,2477.41\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00", "03/16/2024 -600.00"}},
      {"a headerless unsigned amount beside DB and CR",
       "14/03/2024,TESCO,22.59,DB,977.41\n"
       "15/03/2024,SALARY,2100.00,CR,3077.41\n"
       "16/03/2024,RENT,600.00,DB,2477.41\n",
       {"03/14/2024 -22.59", "03/15/2024 2100.00", "03/16/2024 -600.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRowsOfEveryForm(dir_, c.csv, {}, c.rows);
  }
}

// Long statements: what the last rows hold counts as much as the first
// thousand's.
TEST_F(Road, MoneyColumnsReadEveryRow) {
  // A debit column equal to the original amount until row 1,000, then not:
  // the balance says which moves it.
  std::string orig = "Date,Description,Original Amount,Debit,Balance\n";
  std::vector<std::string> origRows;
  long long balance = 10000000;
  for (int i = 0; i < 1200; ++i) {
    const long long debit = 1000 + i;
    const long long original = i < 1000 ? debit : debit + 37;
    balance -= debit;
    char line[160];
    std::snprintf(line, sizeof line, "14/03/2024,SHOP,%lld.%02lld,%lld.%02lld,%lld.%02lld\n", original / 100,
                  original % 100, debit / 100, debit % 100, balance / 100, balance % 100);
    orig += line;
    char row[64];
    std::snprintf(row, sizeof row, "03/14/2024 -%lld.%02lld", debit / 100, debit % 100);
    origRows.push_back(row);
  }
  // As a delimited statement and as an .xlsx sheet.
  const DriverRun fromCsv = Convert({File("statement.csv", orig).string()});
  ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
  EXPECT_EQ(DatesAndAmounts(fromCsv.out, false), origRows);
  const TBytes xlsx = XlsxOf(Cells(orig, ','));
  const DriverRun fromXlsx = Convert({File("statement.xlsx", std::string(xlsx.begin(), xlsx.end())).string()});
  ASSERT_EQ(fromXlsx.status, 0) << fromXlsx.err;
  EXPECT_EQ(DatesAndAmounts(fromXlsx.out, false), origRows);
}

// Accented headers, payees of columns named with a payment word, and the
// memo beside an Additional Info column.
TEST_F(Road, PairsAndPayeesOfAccentedAndPaymentNames) {
  const struct {
    const char* name;
    const char* csv;
    std::vector<std::string> rows;
  } cases[] = {
      {"accented debit and credit",
       "Date;Libell\xC3\xA9;D\xC3\xA9" "bit;Cr\xC3\xA9" "dit;Solde\n"
       "14/03/2024;CB CARREFOUR;22,59;;977,41\n"
       "15/03/2024;VIR SALAIRE;;2100,00;3077,41\n"
       "16/03/2024;LOYER;600,00;;2477,41\n",
       {"03/14/2024 CB CARREFOUR -22.59", "03/15/2024 VIR SALAIRE 2100.00", "03/16/2024 LOYER -600.00"}},
      {"a Zahlungsempf\xC3\xA4nger column",
       "Buchungstag;Zahlungsempf\xC3\xA4nger;Verwendungszweck;Betrag\n"
       "14.03.2024;REWE Markt GmbH;Einkauf Karte 1234;-22,59\n"
       "15.03.2024;ACME GmbH;Gehalt Maerz;2100,00\n",
       {"03/14/2024 REWE Markt GmbH -22.59", "03/15/2024 ACME GmbH 2100.00"}},
      {"a Payment Recipient column",
       "Date,Payment Recipient,Description,Amount\n"
       "2024-03-14,REWE Markt,Card purchase 1234,-22.59\n"
       "2024-03-15,ACME Ltd,Salary March,2100.00\n",
       {"03/14/2024 REWE Markt -22.59", "03/15/2024 ACME Ltd 2100.00"}},
      {"Additional Info beside a flag column",
       "Booking Date,Value Date,Recipient,Additional Info,AMOUNT,Type,Running Balance\n"
       "2024-03-14,2024-03-14,CAFE DE LA PAIX,Card payment 4411,12.50,D,1987.50\n"
       "2024-03-15,2024-03-15,ACME GMBH,Wire 1234,2100.00,C,4087.50\n"
       "2024-03-16,2024-03-16,SHOP,1234,10.00,D,4077.50\n",
       {"03/14/2024 CAFE DE LA PAIX -12.50", "03/15/2024 ACME GMBH 2100.00", "03/16/2024 SHOP -10.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRowsOfEveryForm(dir_, c.csv, {"--encoding", "UTF8"}, c.rows, true);
  }
}

// The date of each row comes from the column whose dates are the rows' own
// and is read in the order their notation and the statement show: a column
// repeating one date on every row (a cycle, statement or export date, a
// card's expiry) is none, an empty transaction date stays empty, and dates
// written with dots and a four-digit year are day-first.
TEST_F(Road, DatesComeFromTheRowsOwnColumnInTheirNotationsOrder) {
  const std::string undated = "12/30/1899";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* csv;
    std::vector<std::string> rows;
  } cases[] = {
      {"a cycle date beside the transaction date, one row without one", {},
       "Cycle Date,Transaction Date,Description,Amount\n"
       "03/15/2024,03/02/2024,COFFEE,-4.50\n"
       "03/15/2024,03/05/2024,GROCER,-20.00\n"
       "03/15/2024,,LATE FEE,-25.00\n"
       "03/15/2024,03/09/2024,GAS,-30.00\n",
       {"03/02/2024 -4.50", "03/05/2024 -20.00", undated + " -25.00", "03/09/2024 -30.00"}},
      {"a cycle date beside the transaction date, every row dated", {},
       "Cycle Date,Transaction Date,Description,Amount\n"
       "03/15/2024,03/02/2024,COFFEE,-4.50\n"
       "03/15/2024,03/05/2024,GROCER,-20.00\n"
       "03/15/2024,03/09/2024,GAS,-30.00\n",
       {"03/02/2024 -4.50", "03/05/2024 -20.00", "03/09/2024 -30.00"}},
      {"two cycles' dates beside the transaction date", {},
       "Statement Date,Transaction Date,Description,Amount\n"
       "02/15/2024,02/02/2024,COFFEE,-4.50\n"
       "02/15/2024,02/09/2024,GROCER,-20.00\n"
       "03/15/2024,,LATE FEE,-25.00\n"
       "03/15/2024,03/05/2024,GAS,-30.00\n"
       "03/15/2024,03/09/2024,BOOKS,-12.00\n",
       {"02/02/2024 -4.50", "02/09/2024 -20.00", undated + " -25.00", "03/05/2024 -30.00",
        "03/09/2024 -12.00"}},
      {"an export date left of the booking date", {},
       "Export Date,Booking Date,Description,Amount\n"
       "2024-03-31,2024-03-02,COFFEE,-4.50\n"
       "2024-03-31,,PENDING FEE,-1.00\n"
       "2024-03-31,2024-03-05,GROCER,-20.00\n",
       {"03/02/2024 -4.50", undated + " -1.00", "03/05/2024 -20.00"}},
      {"a due date right of the posting date", {},
       "Posting Date,Description,Amount,Due Date\n"
       "03/02/2024,COFFEE,-4.50,04/10/2024\n"
       ",PENDING,-3.00,04/10/2024\n"
       "03/05/2024,GROCER,-20.00,04/10/2024\n",
       {"03/02/2024 -4.50", undated + " -3.00", "03/05/2024 -20.00"}},
      {"a card's expiry beside the date", {},
       "Date,Card Expiry Date,Description,Amount\n"
       "03/02/2024,03/27,COFFEE,-4.50\n"
       ",03/27,PENDING,-3.00\n"
       "03/05/2024,03/27,GROCER,-20.00\n",
       {"03/02/2024 -4.50", undated + " -3.00", "03/05/2024 -20.00"}},
      // A value date on some rows only still yields to the booking date.
      {"a value date on some rows", {},
       "Value Date,Booking Date,Description,Amount\n"
       "2024-03-01,2024-03-02,COFFEE,-4.50\n"
       ",2024-03-05,GROCER,-20.00\n"
       ",2024-03-09,GAS,-30.00\n",
       {"03/02/2024 -4.50", "03/05/2024 -20.00", "03/09/2024 -30.00"}},
      // Dots and a four-digit year: day-first, with or without a day above 12.
      {"dotted dates, every day 12 or less", {},
       "Datum;Verwendungszweck;Betrag\n"
       "10.12.2025;REWE;-22,59\n"
       "11.12.2025;GEHALT;2100,00\n"
       "01.12.2025;LIDL;-3,20\n",
       {"12/10/2025 -22.59", "12/11/2025 2100.00", "12/01/2025 -3.20"}},
      {"dotted dates, one day above 12", {},
       "Datum;Verwendungszweck;Betrag\n"
       "10.12.2025;REWE;-22,59\n"
       "25.12.2025;LIDL;-3,20\n",
       {"12/10/2025 -22.59", "12/25/2025 -3.20"}},
      // Days and months with dots: a column of them beside the amounts is
      // the date column, day-first, in the year given.
      {"headerless days and months, a year given", {"--year", "2024"},
       "14.03;REWE;-12,50\n"
       "15.03;ALDI;-22,59\n"
       "17.03;LIDL;-8,10\n",
       {"03/14/2024 -12.50", "03/15/2024 -22.59", "03/17/2024 -8.10"}},
      {"headerless days and months, no year given", {},
       "14.03;REWE;-12,50\n"
       "15.03;ALDI;-22,59\n",
       {"03/14/2025 -12.50", "03/15/2025 -22.59"}},
      {"days and months under names no list holds", {"--year", "2024"},
       "Buchung;Text;Betrag\n"
       "14.03;REWE;-12,50\n"
       "15.03;ALDI;-22,59\n",
       {"03/14/2024 -12.50", "03/15/2024 -22.59"}},
      {"days and months, every day 12 or less", {"--year", "2024"},
       "05.03;REWE;-12,50\n"
       "06.03;ALDI;-22,59\n"
       "11.03;LIDL;-8,10\n",
       {"03/05/2024 -12.50", "03/06/2024 -22.59", "03/11/2024 -8.10"}},
      // A time of day beside the date is no money.
      {"a time left of the date", {},
       "10.21;14.03.2024;REWE;-22,59\n"
       "11.05;15.03.2024;ALDI;-8,10\n"
       "09.47;17.03.2024;LIDL;-3,20\n",
       {"03/14/2024 -22.59", "03/15/2024 -8.10", "03/17/2024 -3.20"}},
      {"a time right of the date", {},
       "14.03.2024;10.21;REWE;-22,59\n"
       "15.03.2024;11.05;ALDI;-8,10\n",
       {"03/14/2024 -22.59", "03/15/2024 -8.10"}},
      // A line break in an unquoted memo: the record's lines join again,
      // and the dates come from the date column.
      {"an unquoted break in a headerless memo", {},
       "1999-03-16;TEA;1999-03-17;-1,00\n"
       "1999-03-17;SHOP first\n"
       "break;1999-03-18;-12,50\n"
       "1999-03-18;CAFE;1999-03-19;-3,00\n",
       {"03/16/1999 -1.00", "03/17/1999 -12.50", "03/18/1999 -3.00"}},
      {"an unquoted break in a memo under a header", {},
       "Date;Description;Value Date;Amount\n"
       "1999-03-16;TEA;1999-03-17;-1,00\n"
       "1999-03-17;SHOP first\n"
       "break;1999-03-18;-12,50\n"
       "1999-03-18;CAFE;1999-03-19;-3,00\n",
       {"03/16/1999 -1.00", "03/17/1999 -12.50", "03/18/1999 -3.00"}},
      {"an unquoted break at pipes", {},
       "Date|Description|Value Date|Reference|Amount\n"
       "1999-06-07|TEA|1999-06-08|R1|-1.00\n"
       "1999-06-07|SHOP first\n"
       "break|1999-06-08|R2|-12.50\n"
       "1999-06-08|SALARY|1999-06-09|R3|300.00\n",
       {"06/07/1999 -1.00", "06/07/1999 -12.50", "06/08/1999 300.00"}},
      // Slashes leave the order to the choice.
      {"slashed dates, every day 12 or less", {},
       "Date,Description,Amount\n"
       "10/12/2025,COFFEE,-4.50\n"
       "11/12/2025,GROCER,-20.00\n",
       {"10/12/2025 -4.50", "11/12/2025 -20.00"}},
      {"slashed dates, every day 12 or less, day-first chosen", {"--date-order", "d/m/y"},
       "Date,Description,Amount\n"
       "10/12/2025,COFFEE,-4.50\n"
       "11/12/2025,GROCER,-20.00\n",
       {"12/10/2025 -4.50", "12/11/2025 -20.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sheet has no unquoted line breaks: a statement broken by one is a
    // delimited file's alone.
    if (std::string(c.name).find("unquoted break") != std::string::npos) {
      std::vector<std::string> command = c.args;
      command.push_back(File("broken.csv", c.csv).string());
      const DriverRun run = Convert(command);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(DatesAndAmounts(run.out), c.rows) << run.out;
      continue;
    }
    ExpectRowsOfEveryForm(dir_, c.csv, c.args, c.rows);
  }
}

// The real program under a German machine locale: the locale reaches it
// through the environment, as on a user's machine.
TEST_F(Road, ProgramOutputDoesNotDependOnTheMachineLocale) {
  const fs::path statement = Fixture("european_semicolon.csv");
  const fs::path expected = Fixture("european_semicolon.iif");
  ASSERT_TRUE(fs::exists(statement)) << statement;
  ASSERT_TRUE(fs::exists(expected)) << expected;
  const fs::path out = dir_ / "out.iif";
  for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8"}) {
    const std::string command = std::string("LC_ALL=") + locale + " LANG=" + locale + " '" + STATEMENT_TO_IIF +
                                "' --encoding UTF8 '" + statement.string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadBytes(out), ReadBytes(expected)) << locale;
  }
}

// Letters outside Western Europe reach the IIF file in the machine's ANSI
// code page, taken from the environment's locale by the language: "Łódź" in
// Windows-1250 on a Polish machine, where a Western one has no Ł or Ź.
// Only those bytes differ.
TEST_F(Road, IifIsWrittenInTheMachinesAnsiCodePage) {
  const fs::path statement = File("lodz.csv",
                                  "Date,Description,Amount\n"
                                  "03/04/2024,\xC5\x81\xC3\x93\x44\xC5\xB9 SKLEP,-4.50\n"
                                  "03/05/2024,CAF\xC3\x89 \xD0\x96,-2.00\n");
  const fs::path out = dir_ / "out.iif";
  auto run = [&](const std::string& environment) {
    const std::string command = "env -u LC_ALL -u LC_CTYPE -u LANG " + environment + " '" + STATEMENT_TO_IIF +
                                "' --encoding UTF8 '" + statement.string() + "' > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadBytes(out);
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  const std::string western = Convert({"--encoding", "UTF8", statement.string()}).out;
  ASSERT_NE(western.find("\"?\xD3" "D? SKLEP\""), std::string::npos) << western;
  ASSERT_NE(western.find("\"CAF\xC9 ?\""), std::string::npos) << western;
  EXPECT_EQ(run("LC_ALL=en_US.UTF-8"), western);
  EXPECT_EQ(run(""), western);
  EXPECT_EQ(run("LC_ALL=C.UTF-8 LANG=pl_PL.UTF-8"), western);

  const std::string polish = replaced(western, "?\xD3" "D?", "\xA3\xD3\x44\x8F");
  for (const char* environment : {"LC_ALL=pl_PL.UTF-8", "LANG=pl_PL.UTF-8", "LC_CTYPE=pl_PL LANG=en_US.UTF-8",
                                  "LC_ALL=pl_PL.ISO-8859-2"})
    EXPECT_EQ(run(environment), polish) << environment;
  // In Windows-1251 the Cyrillic letter is there, the Latin ones are not.
  FormatSettings russian = UsSettings();
  russian.AnsiCodePage = 1251;
  const std::string cyrillic = replaced(replaced(western, "?\xD3" "D?", "??D?"), "CAF\xC9 ?", "CAF? \xC6");
  EXPECT_EQ(Convert({"--encoding", "UTF8", statement.string()}, russian).out, cyrillic);
}

// A statement read with "Western (ANSI)" is read in the machine's ANSI code
// page, and its letters are written back in it.
TEST_F(Road, WesternInputIsTheMachinesAnsiCodePage) {
  // "Жук" in Windows-1251.
  const fs::path statement = File("zhuk.csv", "Date,Description,Amount\n03/04/2024,\xC6\xF3\xEA,-4.50\n");
  FormatSettings russian = UsSettings();
  russian.AnsiCodePage = 1251;
  const DriverRun read = Convert({"--encoding", "Western (ANSI)", statement.string()}, russian);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("\"\xC6\xF3\xEA\""), std::string::npos) << read.out;
  TStatementOptions options;
  options.Settings = russian;
  TStatement loaded;
  ReadStatement(statement, options, loaded);
  ASSERT_EQ(loaded.Lines.size(), 2u);
  EXPECT_EQ(loaded.Lines[1], U8("03/04/2024,Жук,-4.50"));
}

// ------------------------------------------------------------------ several files

// Two files loaded together: the second one's sign fix and re-dating must
// leave the first one's rows alone, so the joint output is the first file's
// blocks followed by the second's.
TEST_F(Road, LaterFileNeverChangesEarlierRows) {
  const fs::path first = File("first.csv",
                              "Date,Description,Amount\n"
                              "03/04/2024,COFFEE SHOP,-4.50\n"
                              "03/14/2024,BOOK STORE,-20.00\n");
  const fs::path second = File("second.csv",
                               "Date,Description,Type,Amount\n"
                               "05/06/2024,GROCERY STORE,,54.12\n"
                               "16/06/2024,PAYROLL,DEP,1500.00\n");
  const DriverRun a = Convert({first.string()});
  const DriverRun b = Convert({second.string()});
  const DriverRun both = Convert({first.string(), second.string()});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  ASSERT_EQ(both.status, 0) << both.err;

  const std::string header = "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tAMOUNT\tMEMO\n"
                             "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tCLASS\tAMOUNT\tMEMO\n"
                             "!ENDTRNS\n";
  ASSERT_EQ(a.out.compare(0, header.size(), header), 0);
  EXPECT_EQ(both.out, a.out + b.out.substr(header.size()));
  // The second file was fixed: debits negated, day-first dates read again.
  EXPECT_NE(b.out.find("\"06/05/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t\"\"\t\"GROCERY STORE\"\t-54.12"),
            std::string::npos)
      << b.out;
  // The first kept its month-first dates and its signs.
  EXPECT_NE(both.out.find("\"03/04/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t\"\"\t\"COFFEE SHOP\"\t-4.50"),
            std::string::npos)
      << both.out;
}

// A statement's recognition never depends on the statements loaded before
// it: a day-first file with dotted dates and no header converts the same
// after a slash-dated one.
TEST_F(Road, EarlierFileLeavesNoStateBehind) {
  const fs::path dots = File("dots.csv", "14.03.2024,COFFEE SHOP,-4.50\n15.03.2024,BOOK STORE,-20.00\n");
  const fs::path slash = File("slash.csv", "Date,Description,Amount\n03/04/2024,TEA,-1.50\n");
  const DriverRun alone = Convert({"--date-order", "d/m/y", dots.string()});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.out.find("\"03/15/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t\"\"\t\"BOOK STORE\"\t-20.00"), std::string::npos)
      << alone.out;
  const DriverRun first = Convert({"--date-order", "d/m/y", slash.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  const DriverRun both = Convert({"--date-order", "d/m/y", slash.string(), dots.string()});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, first.out + IifBody(alone.out));
}

// Every golden statement loaded in one run after all the others (in several
// orders) gives its own IIF blocks.
TEST_F(Road, GoldenStatementsInOneRunInAnyOrder) {
  std::map<std::string, std::vector<fs::path>> byArgs;  // statements grouped by their options
  for (const auto& entry : fs::directory_iterator(Folder())) {
    const fs::path p = entry.path();
    if (p.extension() != ".csv" && p.extension() != ".txt") continue;
    fs::path argsPath = p;
    argsPath.replace_extension(".args");
    byArgs[fs::exists(argsPath) ? ReadBytes(argsPath) : std::string()].push_back(p);
  }
  for (auto& [argsText, files] : byArgs) {
    std::sort(files.begin(), files.end());
    for (int order = 0; order < 3; ++order) {
      std::vector<fs::path> run = files;
      if (order == 1) std::reverse(run.begin(), run.end());
      if (order == 2) std::rotate(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2), run.end());
      std::vector<std::string> args = Words(argsText);
      std::string expected;
      for (const fs::path& p : run) {
        args.push_back(p.string());
        fs::path iif = p;
        iif.replace_extension(".iif");
        const std::string own = ReadBytes(iif);
        expected += expected.empty() ? own : IifBody(own);
      }
      const DriverRun all = Convert(args);
      ASSERT_EQ(all.status, 0) << all.err;
      EXPECT_EQ(all.out, expected) << "options \"" << argsText << "\", order " << order;
    }
  }
}

// ------------------------------------------------------------------ encodings

TEST_F(Road, JapaneseStatementConverts) {
  // "コンビニ" in code page 932.
  const fs::path file = File("sjis.csv",
                             "Date,Description,Amount\r\n"
                             "2024/01/15,\x83\x52\x83\x93\x83\x72\x83\x6a,-1200\r\n"
                             "2024/01/16,ATM,-300\r\n");
  const DriverRun r = Convert({"--encoding", "Japanese", file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Read as four characters, written as four "?": the ANSI code page lacks them.
  EXPECT_NE(r.out.find("TRNS\t\"01/15/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t\"\"\t\"????\"\t-1200.00\t\"????\"\n"),
            std::string::npos)
      << r.out;
}

// ------------------------------------------------------------------ lines

// A ".txt" export with columns aligned by blanks reads like its CSV twin; the
// same text named ".csv" gets no such repair.
TEST_F(Road, BlankAlignedTxtReadsLikeCsv) {
  const std::string aligned =
      "Date        Description          Amount\n"
      "03/01/2024  COFFEE SHOP          -4.50\n"
      "03/02/2024  PAYROLL ACME CORP    1500.00\n"
      "03/14/2024  GAS STATION 12       -40.00\n";
  const DriverRun txt = Convert({File("aligned.txt", aligned).string()});
  const DriverRun csv = Convert({File("twin.csv",
                                      "Date,Description,Amount\n"
                                      "03/01/2024,COFFEE SHOP,-4.50\n"
                                      "03/02/2024,PAYROLL ACME CORP,1500.00\n"
                                      "03/14/2024,GAS STATION 12,-40.00\n")
                                     .string()});
  ASSERT_EQ(txt.status, 0) << txt.err;
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(txt.out, csv.out);
  EXPECT_EQ(Convert({File("aligned.csv", aligned).string()}).status, 1);
}

// ------------------------------------------------------------------ bad input

TEST_F(Road, BadInputGivesOneLineErrors) {
  const fs::path fifo = dir_ / "fifo.csv";  // no writer: a read that waited would never end
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A package twin, and the same with a byte of its sheet's compressed data
  // changed (the local header is 30 bytes, then the name and the extra field).
  const std::string xlsx = ReadBytes(Fixture("debit_credit_balance.xlsx"));
  ASSERT_FALSE(xlsx.empty());
  std::string damaged = xlsx;
  const std::string sheetName = "xl/worksheets/sheet1.xml";
  const size_t name = xlsx.find(sheetName);
  ASSERT_TRUE(name != std::string::npos && name >= 30);
  const size_t extra = static_cast<uint8_t>(xlsx[name - 2]) | static_cast<uint8_t>(xlsx[name - 1]) << 8;
  const size_t data = name + sheetName.size() + extra;
  ASSERT_LT(data + 20, xlsx.size());
  damaged[data + 20] = static_cast<char>(damaged[data + 20] ^ 0x5A);
  // A workbook whose globals name no sheet, though a sheet's records follow.
  test::BiffStreamBuilder unnamed;
  unnamed.Bof(5).Eof().Bof(0x10).Record(0x0203, test::NumberBody(0, 0, 0, 7)).Eof();
  const TBytes noSheet = testing::TCompoundBuilder().Stream(u"Workbook", unnamed.Bytes).Build().bytes;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;  // part of the error
  } cases[] = {
      {"missing file", {(dir_ / "nothing.csv").string()}, 1, "Cannot"},
      {"folder", {dir_.string()}, 1, "Cannot"},
      {"FIFO", {fifo.string()}, 1, "The file is not a regular file."},
      {"endless device", {"/dev/zero"}, 1, "The file is not a regular file."},
      {"empty file", {File("empty.csv", "").string()}, 1, "holds no lines"},
      {"blank lines only", {File("blank.csv", "\n \r\n\t\n").string()}, 1, "holds no lines"},
      {"no date column", {File("nodate.csv", "Name,Amount\nCOFFEE,-4.50\nTEA,-2.00\n").string()}, 1,
       "no date or amount column"},
      {"no amount column",
       {File("noamount.csv", "Date,Name\n03/01/2024,COFFEE\n03/02/2024,TEA\n").string()}, 1,
       "no date or amount column"},
      {"prose", {File("prose.txt", "Dear customer,\nthank you for banking with us.\n").string()}, 1,
       "no date or amount column"},
      {"row too wide",
       {File("wide.csv", "Date,Description,Amount\n03/01/2024,A,-1.00\n03/02/2024,B,-2.00" +
                             std::string(20000, ',') + "\n")
            .string()},
       1, "more than 16384 columns"},
      {"no file", {"--process-as-is"}, 2, "usage"},
      {"unknown option", {"--fast", "x.csv"}, 2, "usage"},
      {"bad date order", {"--date-order", "d/y/m", "x.csv"}, 2, "date order"},
      {"bad encoding", {"--encoding", "EBCDIC", File("e.csv", "Date,Amount\n").string()}, 2, "encoding"},
      {"bad year", {"--year", "0", "x.csv"}, 2, "year"},
      {"workbook that is text", {File("fake.xls", "Date,Amount\n03/01/2024,-1.00\n").string()}, 1, "formats supported"},
      {"truncated workbook",
       {File("cut.xlsx", ReadBytes(Fixture("debit_credit_balance.xls")).substr(0, 700)).string()}, 1,
       "End of stream"},
      {"missing workbook", {(dir_ / "nothing.xls").string()}, 1, "Cannot open"},
      {"workbook that names no sheet", {File("nosheet.xls", std::string(noSheet.begin(), noSheet.end())).string()}, 1,
       "Error reading Excel records. File invalid"},
      {"truncated package", {File("half.xlsx", xlsx.substr(0, xlsx.size() / 2)).string()}, 1, "Invalid zip file."},
      {"package without its end", {File("endless.xlsm", xlsx.substr(0, xlsx.size() - 1)).string()}, 1,
       "Invalid zip file."},
      {"package with a damaged sheet", {File("damaged.xlsx", damaged).string()}, 1,
       "The zip entry \"xl/worksheets/sheet1.xml\" is corrupt."},
  };
  for (const Case& c : cases) {
    const DriverRun r = Convert(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(r.out.empty()) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), std::string::npos) << c.name << ": " << r.err;
  }
}

// Bytes that are no statement at all still end in an answer, not a crash.
TEST_F(Road, BinaryAndHostileFilesEndCleanly) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  std::string longLine = "Date,Description,Amount\n03/01/2024,";
  longLine += std::string(1 << 20, 'x');
  longLine += ",-1.00\n";
  std::string quotes = "Date,Description,Amount\n\"03/01/2024,\"open quote,-1.00\n03/02/2024,B,-2.00\n";
  for (const std::string& bytes : {binary, longLine, quotes, std::string("\xEF\xBB\xBF"), std::string(",,,,\n;;;;\n")}) {
    const DriverRun r = Convert({File("hostile.csv", bytes).string()});
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    if (r.status == 0) {
      EXPECT_TRUE(CheckIif(SplitIifLines(r.out)).empty());
    }
  }
}

// A quote that never closes at the top of a long statement opens no field
// over the rest of the file: the rows stay rows.
TEST_F(Road, StrayQuoteAtTheTopOfALongStatement) {
  constexpr int kRows = 100000;
  std::string rows;
  for (int i = 0; i < kRows; ++i)
    rows += "03/" + std::to_string(1 + i % 28) + "/2024,ROW " + std::to_string(i) + ",-" + std::to_string(1 + i % 90) +
            ".25\n";
  auto transactions = [](const std::string& iif) {
    size_t n = 0;
    for (size_t at = iif.find("\nTRNS\t"); at != std::string::npos; at = iif.find("\nTRNS\t", at + 1)) ++n;
    return n;
  };
  const DriverRun alone = Convert({File("alone.csv", "\"\nDate,Description,Amount\n" + rows).string()});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(transactions(alone.out), static_cast<size_t>(kRows));
  EXPECT_NE(alone.out.find("\t-10.25\t\"ROW 99999\"\n"), std::string::npos);
  // Glued to the header the quote takes the header's names with it: the
  // statement is refused with a message, never read as empty.
  const DriverRun glued = Convert({File("glued.csv", "\"Date,Description,Amount\n" + rows).string()});
  if (glued.status == 0) {
    EXPECT_EQ(transactions(glued.out), static_cast<size_t>(kRows));
  } else {
    EXPECT_EQ(glued.status, 1);
    EXPECT_FALSE(glued.err.empty());
  }
}

// The program itself: exit status and one line on standard error.
TEST_F(Road, ProgramReportsUnreadableFile) {
  const fs::path err = dir_ / "err.txt";
  const std::string command = std::string("'") + STATEMENT_TO_IIF + "' '" + (dir_ / "nothing.csv").string() +
                              "' > /dev/null 2> '" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = ReadBytes(err);
  EXPECT_NE(text.find("Cannot"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A workbook statement whose format shows a long text thousands of times
// is refused, with the export's own message, before the text is made:
// 65,535 characters 8,000 times, a gigabyte, in a cell of each row.
TEST_F(Road, AWorkbookWhoseFormatRepeatsALongTextIsRefusedBeforeItIsMade) {
  const TBytes book = testing::hostile::RepeatedTextXls(65535, 8, std::string(8000, '@'));
  const DriverRun r = Convert({File("repeats.xls", std::string(book.begin(), book.end())).string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("Too many characters of exported text (524280000)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kestrow
