// The road's own steps: what a file's name makes of it, the input
// encodings, the line repair, payees and memos, the IIF file, and the
// conversion of a workbook with IIF layout. The whole road from a file to
// the IIF bytes is tested through the test driver (tests/tools).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conversion/file_names.h"
#include "conversion/statement_road.h"
#include "conversion/workbook_iif.h"
#include "output/IIFWriter.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Latin1.h"
#include "tests/support/PinnedSettings.h"
#include "tests/support/HostileFields.h"
#include "tests/support/HostileMemos.h"
#include "tests/support/HostileWorkbooks.h"
#include "tests/support/TestFiles.h"
#include "tests/workbook/core/Pinned.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

using kestrow::testing::ReadBytes;
using kestrow::testing::UsSettings;
using kestrow::testing::WriteBytes;

fs::path Fixture(const std::string& name) { return fs::path(KESTROW_TEST_DATA) / "statements" / name; }

// A scratch folder of the test's own.
class StatementRoad : public ::testing::Test {
 protected:
  fs::path File(const std::string& name, const std::string& bytes) { return scratch_.File(name, bytes); }
  kestrow::testing::ScratchFolder scratch_{"kestrow_conversion_"};
  const fs::path& dir_ = scratch_.Path();
};

// ------------------------------------------------------------------ file kinds and names

// What the road makes of a file's name: a workbook when its extension holds
// ".xls" in any case, ".csv" and ".txt" delimited text, anything else other.
// A workbook's name with another extension after it is no workbook.
TEST(StatementRoadKinds, FileNamesGoByTheirExtension) {
  using K = TStatementKind;
  const struct {
    const char16_t* name;
    TStatementKind kind;
  } cases[] = {
      {u"a.xls", K::Workbook},
      {u"a.xlsx", K::Workbook},
      {u"A.XLSM", K::Workbook},
      {u"/x/BANK.Xlsx", K::Workbook},
      {u"a.xlsb", K::Workbook},
      {u"statement.xls.csv", K::Delimited},
      {u"a.csv", K::Delimited},
      {u"/x/A.CSV", K::Delimited},
      {u"a.txt", K::Text},
      {u"a.Txt", K::Text},
      {u"a.csv.txt", K::Text},
      {u"xls", K::Other},
      {u"/x/folder.xls/statement", K::Other},
      {u"/x/folder.xls/a.csv", K::Delimited},
      {u"/x/folder.txt/a", K::Other},
      {u"a.xl", K::Other},
      {u"a.ofx", K::Other},
      {u"a.csvx", K::Other},
      {u"a.", K::Other},
      {u"", K::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatementKind(c.name), c.kind) << ToUtf8(c.name);
    EXPECT_EQ(IsWorkbookFileName(c.name), c.kind == K::Workbook) << ToUtf8(c.name);
  }
}

// The road from bytes (the fuzz target's) tells a workbook by its name too,
// whatever encoding item is chosen.
TEST(StatementRoadKinds, WorkbookBytesGoByTheirName) {
  PinnedSettings pin("en_US");  // the reader shows cells in the settings in force, not the options'
  const fs::path workbook = Fixture("debit_credit_balance.xls");
  ASSERT_TRUE(fs::exists(workbook)) << workbook;
  TStatementOptions options;
  options.EncodingItem = u"Japanese";
  options.Settings = UsSettings();
  const std::string bytes = ReadBytes(workbook);
  TStatement statement;
  DecodeStatement(std::vector<uint8_t>(bytes.begin(), bytes.end()), u"/x/BANK.Xlsx", options, statement);
  ASSERT_EQ(statement.Lines.size(), 4u);
  EXPECT_EQ(statement.Lines[0], u"Date,Description,Debit,Credit,Balance");
  EXPECT_EQ(statement.Lines[1], u"14/03/2024,CARD PAYMENT TO TESCO STORES,45.1,,1954.9");
}

// The parts of a path and the names an IIF file takes: everything from the
// last dot of the name on is its extension, a dot in a folder's name starts
// none.
TEST(StatementRoadNames, PathsExtensionsAndIifNames) {
  const struct {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;  // upper-cased
    const char16_t* proposed;   // Convert's proposal for the statement
    const char16_t* converted;  // the IIF file of a workbook at path
  } cases[] = {
      {u"/data/bank.csv", u"/data/", u"bank.csv", u".CSV", u"bank.IIF", u"/data/bank.IIF"},
      {u"/data/export.iif", u"/data/", u"export.iif", u".IIF", u"export-new.IIF", u"/data/export.IIF"},
      {u"/data/EXPORT.Iif", u"/data/", u"EXPORT.Iif", u".IIF", u"EXPORT-new.IIF", u"/data/EXPORT.IIF"},
      {u"/data/jan.2024.csv", u"/data/", u"jan.2024.csv", u".CSV", u"jan.IIF", u"/data/jan.2024.IIF"},
      {u"/data.d/statement", u"/data.d/", u"statement", u"", u"statement.IIF", u"/data.d/statement.IIF"},
      {u"ledger.xlsx", u"", u"ledger.xlsx", u".XLSX", u"ledger.IIF", u"ledger.IIF"},
      {u"/x/.hidden", u"/x/", u".hidden", u".HIDDEN", u".IIF", u"/x/.IIF"},
      {u"/x/", u"/x/", u"", u"", u".IIF", u"/x/.IIF"},
      {u"", u"", u"", u"", u".IIF", u".IIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(UpperFileExt(c.path), c.extension);
    EXPECT_EQ(ProposedIIFFileName(c.path), c.proposed);
    EXPECT_EQ(IIFFileOfWorkbook(c.path), c.converted);
  }
}

// ------------------------------------------------------------------ encodings

TEST(RoadEncodings, ItemsChooseTheirCodePage) {
  struct Case {
    const char16_t* item;
    int ansi;      // the machine's ANSI code page
    int codePage;  // 0: no encoding
  } cases[] = {
      {u"Western (ANSI)", 1252, 1252}, {u"UTF8", 1252, 65001},   {u"Unicode", 1252, 1200},
      {u"Polish", 1252, 1250},         {u"Hebrew", 1252, 1255},  {u"Japanese", 1252, 932},
      {u"utf8", 1252, 65001},          {u"Klingon", 1252, 0},
      // Only "Western (ANSI)" follows the machine.
      {u"Western (ANSI)", 1250, 1250}, {u"Western (ANSI)", 1251, 1251}, {u"Western (ANSI)", 936, 936},
      {u"Polish", 1251, 1250},         {u"Japanese", 1255, 932},        {u"UTF8", 1250, 65001},
  };
  for (const Case& c : cases) {
    Encoding e;
    const bool found = EncodingForItem(c.item, c.ansi, e);
    EXPECT_EQ(found, c.codePage != 0) << ToUtf8(c.item);
    if (found) {
      EXPECT_EQ(e.CodePage(), c.codePage) << ToUtf8(c.item) << " on " << c.ansi;
    }
  }
}

TEST(RoadEncodings, StatementsReadWithTheChosenItem) {
  const fs::path dir = fs::path(KESTROW_TEST_DATA) / "encodings";
  struct Case {
    const char* file;
    const char16_t* item;
    const char* firstLine;
  } cases[] = {
      {"cp932.txt", u"Japanese", "日付,金額,摘要"},
      {"cp1250.txt", u"Polish", "Data;Kwota;Opis"},
      {"cp1255.txt", u"Hebrew", "תאריך,סכום,תיאור"},
      {"utf16le.txt", u"Unicode", "Date\tAmount"},
      {"utf8bom.txt", u"UTF8", "Date,Amount,Payee"},
  };
  for (const Case& c : cases) {
    TLines lines;
    ASSERT_TRUE(ReadStatementLines(dir / c.file, c.item, 1252, lines)) << c.file;
    ASSERT_EQ(lines.size(), 2u) << c.file;
    EXPECT_EQ(ToUtf8(lines[0]), c.firstLine) << c.file;
  }
  // An item that names no encoding leaves the lines alone.
  TLines kept{u"kept"};
  EXPECT_FALSE(ReadStatementLines(dir / "cp932.txt", u"EBCDIC", 1252, kept));
  EXPECT_EQ(kept, TLines{u"kept"});
}

// A file is read as the kind it is told, whatever its name: aligned columns
// are separated only in ".txt" text, and a name the window loads nothing
// from is still read as delimited text. An item that names no encoding
// refuses a delimited file before it is read, never a workbook, which brings
// its own; a workbook's read reports its progress.
TEST_F(StatementRoad, AFileIsReadAsTheKindTold) {
  TStatementOptions options;
  options.Settings = UsSettings();
  const std::string aligned = "DATE  AMOUNT\n";
  const TLines kept{u"DATE  AMOUNT"}, separated{u"DATE\t AMOUNT"};
  struct Case {
    const char* file;
    std::optional<TStatementKind> told;  // none: by its name
    const TLines& lines;
  } cases[] = {
      {"a.csv", std::nullopt, kept},
      {"a.csv", TStatementKind::Text, separated},
      {"a.TXT", std::nullopt, separated},
      {"a.txt", TStatementKind::Delimited, kept},
      {"a.dat", std::nullopt, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = File(c.file, aligned);
    TStatement read;
    if (c.told)
      ReadStatement(file, *c.told, options, read);
    else
      ReadStatement(file, options, read);
    EXPECT_EQ(read.Lines, c.lines);
    EXPECT_EQ(read.FileName, file.u16string());
    if (!c.told) {
      TStatement decoded;
      DecodeStatement(std::vector<uint8_t>(aligned.begin(), aligned.end()), file.u16string(), options, decoded);
      EXPECT_EQ(decoded.Lines, c.lines);
    }
  }

  const fs::path workbook = Fixture("debit_credit_balance.xls");
  int rows = 0;
  options.EncodingItem = u"EBCDIC";
  TStatement statement;
  ReadStatement(workbook, options, statement, [&](int32_t) { ++rows; });
  EXPECT_EQ(statement.Lines.size(), 4u);
  EXPECT_GT(rows, 0);
  EXPECT_THROW(ReadStatement(File("a.csv", aligned), options, statement), EUnknownEncoding);
  EXPECT_THROW(ReadStatement(dir_ / "missing.csv", options, statement), EUnknownEncoding);
  EXPECT_THROW(DecodeStatement({'a'}, u"a.csv", options, statement), EUnknownEncoding);
  // With an encoding, a file that cannot be read is another failure.
  options.EncodingItem = u"UTF8";
  try {
    ReadStatement(dir_ / "missing.csv", options, statement);
    ADD_FAILURE() << "a missing file was read";
  } catch (const EUnknownEncoding&) {
    ADD_FAILURE() << "a missing file was taken for an unknown encoding";
  } catch (const Exception&) {
  }
}

// ------------------------------------------------------------------ lines

TEST(RoadLines, AlignedColumnsOfTxtFilesAreSeparated) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"DATE  AMOUNT", u"DATE\t AMOUNT"},
      {u"COFFEE $4.50", u"COFFEE\t$4.50"},
      {u"  LEADING  X", u"  LEADING\t X"},
      {u"A\tB  C", u"A\tB  C"},
      {u"A    B", u"A\t   B"},
      {u"PLAIN TEXT", u"PLAIN TEXT"},
      {u"A  $5", u"A\t $5"},
      {u"\u20AC1  \u20AC2 $3", u"\u20AC1\t \u20AC2\t$3"},
      {u"\u65E5\t\u4ED8  X", u"\u65E5\t\u4ED8  X"},
      {u"", u""},
  };
  // Each line alone, and all of them in one text, empty lines between.
  TLines all, expected;
  for (const Case& c : cases) {
    TLines lines{c.in};
    SeparateAlignedColumns(lines);
    EXPECT_EQ(lines[0], UString(c.out)) << ToUtf8(c.in);
    all.push_back(c.in);
    expected.push_back(c.out);
    all.PushEmpty(70);
    expected.PushEmpty(70);
  }
  SeparateAlignedColumns(all);
  EXPECT_EQ(all, expected);
  TLines csv{u"", u"A  B"};
  RepairStatementLines(csv, TStatementKind::Delimited, UsSettings());
  EXPECT_EQ(csv, TLines{u"A  B"});
  TLines txt{u"A  B"};
  RepairStatementLines(txt, TStatementKind::Text, UsSettings());
  EXPECT_EQ(txt, TLines{u"A\t B"});
}

// ------------------------------------------------------------------ payees

// Payees and memos are filled from the first row asked for on; a row
// without a name takes the clean-up of its memo, whether that memo was seen
// before or not, and however many distinct memos come between. The expected
// payees are written out, never worked out with the clean-up itself.
TEST(RoadPayees, EveryPayeeIsTheCleanUpOfItsMemo) {
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  struct Row {
    const char16_t* memo;
    const char16_t* name;  // empty: none
    const char16_t* payee;
  };
  // Memos that come over and over.
  const Row kRepeated[] = {
      {u"POS PURCHASE AMAZON MKTP", u"", u"AMAZON MKTP"},
      {u"DEBIT CARD PURCHASE CITY WATER", u"", u"CITY WATER"},
      {u"BILL PAYMENT TO Caf\u00E9 \u2022 Bar", u"", u"Caf\u00E9 - Bar"},
      {u"CHECK # 12345", u"", u"CHECK"},
      {u"PAYROLL INC", u"", u"PAYROLL INC"},
      {u"ACH DEBIT SHELL OIL 5744", u"", u"SHELL OIL"},
      {u"ONLINE TRANSFER TO \u2018QUOTED", u"", u"'QUOTED"},
      {u"03/14/2024 AMAZON MKTP", u"", u"AMAZON MKTP"},
      {u"AMAZON MKTP 03/14/2024", u"", u"AMAZON MKTP"},
      {u"POS PURCHASE CITY WATER", u"NAMED PAYEE", u"NAMED PAYEE"},
  };
  // Every third row a memo seen once, named by the letters of its number:
  // more distinct memos than any table of recent ones holds.
  auto letters = [](int i) {
    UString word;
    for (int n = i; word.size() < 4; n /= 26) word += static_cast<char16_t>(u'A' + n % 26);
    return word;
  };
  TStatementSet set;
  std::vector<UString> expected;
  auto add = [&](const UString& memo, const UString& name, const UString& payee) {
    auto T = std::make_unique<TParsedTransaction>();
    T->SetRawMemo(memo);
    if (!name.empty()) T->SetRawName(name);
    set.Transactions.Add(std::move(T));
    expected.push_back(payee);
  };
  add(u"BEFORE THE FIRST ROW", u"", u"");
  for (int i = 0; i < 12000; ++i) {
    if (i % 3 == 0) {
      add(u"ONLINE TRANSFER TO STORE " + letters(i), u"", u"STORE " + letters(i));
    } else {
      const Row& r = kRepeated[(i / 3) % std::size(kRepeated)];
      add(r.memo, r.name, r.payee);
    }
  }
  FillPayeesAndMemos(options, set.Transactions, 1, true);

  const TParsedTransaction* first = set.Transactions[0];
  EXPECT_TRUE(first->Payee().empty());
  EXPECT_TRUE(first->Memo().empty());
  for (int i = 1; i < set.Transactions.Count(); ++i) {
    const TParsedTransaction* T = set.Transactions[i];
    ASSERT_EQ(T->Memo(), T->RawMemo()) << i;
    ASSERT_EQ(T->Payee(), expected[static_cast<size_t>(i)]) << i << " " << ToUtf8(T->RawMemo().Str());
  }
}

// A statement large enough for its rows to be made and written by several
// threads gives every row the payee, memo and IIF bytes that one thread
// gives, for any number of threads (more than its chunks of rows included),
// and the payees are the clean-up of each row's memo.
TEST(RoadPayees, ALargeStatementFilledByThreadsMatchesOneThread) {
  const char* const kMemos[] = {"POS PURCHASE AMAZON MKTP", "DEBIT CARD PURCHASE CITY WATER",
                                "BILL PAYMENT TO CAF\xC3\x89 \xE2\x80\xA2 BAR", "CHECK # 12345",
                                "ACH DEBIT SHELL OIL 5744"};
  const char16_t* const kPayees[] = {u"AMAZON MKTP", u"CITY WATER", u"CAF\u00C9 - BAR", u"CHECK", u"SHELL OIL"};
  constexpr int kRows = 45000;
  std::string csv = "Date,Description,Amount\r\n";
  std::vector<UString> expected;
  for (int i = 0; i < kRows; ++i) {
    std::string memo;
    if (i % 2 == 0) {
      // Mostly distinct: named by the row's number in letters that spell
      // no bank word.
      std::string word;
      for (int n = i; word.size() < 6; n /= 7) word += "HIKLQWZ"[n % 7];
      memo = "ONLINE TRANSFER TO STORE " + word + " KIOSK";
      expected.push_back(u"STORE " + FromUtf8(word) + u" KIOSK");
    } else {
      memo = kMemos[(i / 2) % std::size(kMemos)];
      expected.push_back(kPayees[(i / 2) % std::size(kPayees)]);
    }
    csv += std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/2024," + memo + ",-" +
           std::to_string(1 + i % 500) + ".25\r\n";
  }
  const std::vector<uint8_t> bytes(csv.begin(), csv.end());

  struct Parsed {
    std::vector<UString> payees, memos;
    std::vector<uint8_t> iif;
  };
  // With rows reported as they are read, the rows are made on one thread
  // and only the payees by several.
  auto parse = [&](unsigned workers, bool reportRows = false) {
    TStatementOptions options;
    options.Settings = UsSettings();
    options.TodayYear = 2025;
    options.EncodingItem = u"UTF8";
    options.Workers = workers;
    TStatement statement;
    DecodeStatement(bytes, u"large.csv", options, statement);
    TStatementSet set;
    int reported = 0;
    const TCSVRowCallback onRow = [&](uint32_t, const std::vector<UString>&, const std::vector<UString>&,
                                      const TCSVConfig&, const UString&) { return ++reported > 0; };
    EXPECT_EQ(ParseStatement(statement, options, true, set, reportRows ? onRow : TCSVRowCallback()), kRows);
    Parsed p;
    for (const auto* T : set.Transactions) {
      p.payees.push_back(UString(T->Payee()));
      p.memos.push_back(UString(T->Memo()));
    }
    // Written on as many threads as the rows were made on.
    VectorSink sink(p.iif);
    WriteIIF(sink, set.Transactions, options.Settings, workers);
    return p;
  };
  const Parsed one = parse(1);
  ASSERT_EQ(one.payees.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; ++i) ASSERT_EQ(one.payees[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;
  for (unsigned workers : {2u, 3u, 8u, 64u})
    for (bool reportRows : {false, true}) {
      const Parsed many = parse(workers, reportRows);
      EXPECT_EQ(many.payees, one.payees) << workers << reportRows;
      EXPECT_EQ(many.memos, one.memos) << workers << reportRows;
      EXPECT_EQ(many.iif, one.iif) << workers << reportRows;
    }
}

// Rows that name their accounts, read by several threads, make the accounts
// in the order one thread makes them, with the same names, numbers and
// types, and the same IIF bytes: random statements of accounts met again
// and first met anywhere (at the runs' edges too), rows without account
// cells, a class per row now and then, and rows that prove no transaction
// after their account was made.
TEST(RoadAccounts, RowsNamingAccountsReadByThreadsWriteAsOneThread) {
  constexpr int kRows = 30000;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    std::string csv = "Date,Description,Account,Account Number,Account Type,Class,Amount\r\n";
    int newAccounts = 0;
    for (int i = 0; i < kRows; ++i) {
      // New accounts cluster around the runs of rows a thread takes.
      const bool atEdge = i % 4096 < 3 || i % 4096 > 4093;
      std::string name, number, type;
      if (atEdge || pick(50) == 0)
        name = "Acct" + std::to_string(++newAccounts);
      else if (pick(6) > 0)
        name = "Acct" + std::to_string(1 + pick(static_cast<unsigned>(newAccounts) + 1));
      if (pick(4) == 0) number = std::to_string(100 + pick(5));
      if (pick(5) == 0) type = pick(2) ? "Savings" : "Visa";
      const std::string date =
          pick(40) == 0 ? "" : std::to_string(1 + pick(12)) + "/" + std::to_string(1 + pick(28)) + "/2024";
      const std::string memo = pick(60) == 0 ? "CLOSING BALANCE" : "ITEM " + std::to_string(i);
      const std::string cls = pick(8) == 0 ? "Class" + std::to_string(pick(1000)) : "";
      csv += date + "," + memo + "," + name + "," + number + "," + type + "," + cls + ",-" +
             std::to_string(1 + pick(500)) + ".25\r\n";
    }
    const std::vector<uint8_t> bytes(csv.begin(), csv.end());
    struct Parsed {
      std::vector<UString> accounts;
      std::vector<uint8_t> iif;
    };
    auto parse = [&](unsigned workers) {
      TStatementOptions options;
      options.Settings = UsSettings();
      options.TodayYear = 2025;
      options.EncodingItem = u"UTF8";
      options.Workers = workers;
      TStatement statement;
      DecodeStatement(bytes, u"accounts.csv", options, statement);
      TStatementSet set;
      EXPECT_GT(ParseStatement(statement, options, true, set), kRows / 2);
      Parsed p;
      for (const auto& a : set.Accounts)
        p.accounts.push_back(a->AccountLabel() + u"|" + a->AccountName + u"|" + a->AccountID.Str() + u"|" +
                             a->AccountRawType.Str() + u"|" + IntToStr(a->AccountType) + u"|" +
                             IntToStr(a->TransactionCount()));
      VectorSink sink(p.iif);
      WriteIIF(sink, set.Transactions, options.Settings, workers);
      return p;
    };
    const Parsed one = parse(1);
    ASSERT_GT(one.accounts.size(), 100u);
    const Parsed many = parse(8);
    EXPECT_EQ(many.accounts, one.accounts) << seed;
    EXPECT_TRUE(many.iif == one.iif) << seed;
  }
}

// ------------------------------------------------------------------ writing

// A statement whose one row or header holds a field longer than the
// road's long texts (read in place, given back once read) converts as any
// other: in every form of the long line, and read as 8-bit, UTF-16 and
// UTF-8 text, the long description comes out whole as memo and payee, the
// rows around it keep theirs, and the IIF bytes hold it; a line of more
// separators than columns is refused. The writer sends long cells straight
// from their texts, with the bytes it writes with any chunk.
TEST(RoadLongLine, ALongFieldComesOutWhole) {
  namespace hostile = kestrow::testing::hostile;
  using F = hostile::LongLineForm;
  constexpr size_t kLength = size_t{1} << 20 | 4096;
  // The forms whose long field is no memo need not pass the long texts' mark.
  constexpr size_t kShorter = 200000;
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  auto utf16 = [](const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t c : FromUtf8(utf8)) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    return out;
  };
  const std::string plain = hostile::LongText(kLength);
  std::string doubled = plain;
  for (size_t i = 0; i < doubled.size(); i += 1000) doubled[i] = '"';
  const std::string wide = hostile::LongText(kLength, "CAF\xC3\x89 \xE2\x82\xAC 12 ");
  const struct {
    const char* name;
    std::string bytes;
    int rows;
    std::string memo;  // of the middle row; empty: not checked
    std::string payee;
  } cases[] = {
      {"plain", hostile::LongLine(F::Plain, kLength), 3, plain, plain},
      {"quoted", hostile::LongLine(F::Quoted, kLength), 3, plain, plain},
      {"doubled quotes", hostile::LongLine(F::DoubledQuotes, kLength), 3, doubled, ""},
      {"broken over lines", hostile::LongLine(F::BrokenOverLines, kShorter), 3, "", ""},
      {"long amount", hostile::LongLine(F::Amount, kShorter), 3, "LONG AMOUNT", "LONG AMOUNT"},
      {"long date", hostile::LongLine(F::Date, kShorter), 3, "LONG DATE", "LONG DATE"},
      {"long header", hostile::LongLine(F::Header, kShorter), 2, "TEA", "TEA"},
      {"utf-16", utf16(hostile::LongLine(F::Plain, kLength)), 3, plain, plain},
      {"utf-8 beyond 8 bits", "\xEF\xBB\xBF" + hostile::LongLine(F::Plain, kLength, "CAF\xC3\x89 \xE2\x82\xAC 12 "),
       3, wide, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStatement statement;
    TStatementSet set;
    DecodeStatement(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), u"long.csv", options, statement);
    ASSERT_EQ(ParseStatement(statement, options, true, set), c.rows);
    const TParsedTransactionList& rows = set.Transactions;
    EXPECT_EQ(rows[0]->Memo(), u"COFFEE");
    EXPECT_EQ(rows[0]->Amount(), -4.50);
    EXPECT_EQ(rows[c.rows - 1]->Memo(), u"TEA");
    EXPECT_EQ(rows[c.rows - 1]->Amount(), -1.75);
    const UString memo = TrimRight(FromUtf8(c.memo));
    if (!c.memo.empty()) {
      EXPECT_TRUE(rows[1]->Memo() == memo);
    }
    if (!c.payee.empty()) {
      EXPECT_TRUE(rows[1]->Payee() == TrimRight(FromUtf8(c.payee)));
    }
    const std::vector<uint8_t> iif = IIFFileBytes(rows, options.Settings);
    if (FitsLatin1(memo) && !memo.empty()) {
      const std::string cell = "\t\"" + ToUtf8(memo) + "\"\n";
      EXPECT_NE(std::string(iif.begin(), iif.end()).find(cell), std::string::npos);
    }
    // Any chunk, long cells sent straight or copied, gives the same bytes.
    std::vector<uint8_t> small;
    VectorSink sink(small);
    IIFFileWriter writer(sink, Encoding::ANSI(options.Settings.AnsiCodePage), 16);
    writer.Header(IIFGeneralLedger);
    for (const auto& T : rows) writer.Add(*T, IIFGeneralLedger, IIFFormatSettings(options.Settings));
    writer.Flush();
    EXPECT_TRUE(small == iif);
  }
  TStatement statement;
  TStatementSet set;
  const std::string commas = hostile::LongLine(F::Separators, kShorter);
  DecodeStatement(std::vector<uint8_t>(commas.begin(), commas.end()), u"long.csv", options, statement);
  try {
    ParseStatement(statement, options, true, set);
    ADD_FAILURE() << "a line of more separators than columns was read";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find(u"columns"), UString::npos);
  }
}

// A field far longer than any date, amount or column name, in the header
// or a row, of words, digits with separators, month names or dates, read
// as 8-bit, UTF-16 and UTF-8 text: the statement converts as the same
// statement with the field short when the field's start decides (a column
// named by the words it begins with, a date followed by its time), and
// otherwise as one whose field is no date or amount, at any length past
// the bound; a line of one long word is refused as no statement.
TEST(RoadLongLine, ALongFieldIsRecognisedByItsStart) {
  namespace hostile = kestrow::testing::hostile;
  using F = hostile::LongFieldForm;
  constexpr size_t kLength = 300000;
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  enum class Text { Ansi, Utf16, Utf8 };
  auto encoded = [](const std::string& text, Text encoding) {
    if (encoding == Text::Ansi) return text;
    if (encoding == Text::Utf8) return "\xEF\xBB\xBF" + text;
    std::string out = "\xFF\xFE";
    for (char16_t c : FromUtf8(text)) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    return out;
  };
  // The IIF bytes of a statement, or nothing when it is refused.
  auto convert = [&](const std::string& bytes, int& rows) -> std::optional<std::vector<uint8_t>> {
    TStatement statement;
    TStatementSet set;
    try {
      DecodeStatement(std::vector<uint8_t>(bytes.begin(), bytes.end()), u"long.csv", options, statement);
      rows = ParseStatement(statement, options, true, set);
    } catch (const Exception&) {
      return std::nullopt;
    }
    return IIFFileBytes(set.Transactions, options.Settings);
  };
  const char* const pieces[] = {"ABCDEFGHIJ ", "January ", "01/02/2003 ", "1,234.56 ", "MAR 14 ",
                                "payment s ", "A", "1", "caf\xC3\xA9 \xE2\x82\xAC 12 "};
  for (const F form : {F::NamedHeader, F::DateField, F::AmountField, F::TimedDate, F::OneWord})
    for (const char* piece : pieces)
      for (const Text encoding : {Text::Ansi, Text::Utf16, Text::Utf8}) {
        // Beyond 8 bits only as Unicode text.
        const std::string_view bytes(piece);
        if (encoding == Text::Ansi &&
            std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
          continue;
        SCOPED_TRACE(::testing::Message() << static_cast<int>(form) << " [" << piece << "] "
                                          << static_cast<int>(encoding));
        int rows = -1;
        const auto iif = convert(encoded(hostile::LongField(form, kLength, piece), encoding), rows);
        switch (form) {
          case F::NamedHeader:
          case F::TimedDate: {
            int shortRows = -1;
            const auto expected = convert(encoded(hostile::LongField(form, 40, piece), encoding), shortRows);
            ASSERT_TRUE(expected && iif);
            EXPECT_EQ(rows, shortRows);
            EXPECT_TRUE(*iif == *expected);
            break;
          }
          case F::DateField:
          case F::AmountField: {
            // The rows around it convert, and a field of any length past
            // the bound reads alike.
            ASSERT_TRUE(iif);
            const std::string text(iif->begin(), iif->end());
            EXPECT_NE(text.find("\"COFFEE\""), std::string::npos);
            EXPECT_NE(text.find("\"TEA\""), std::string::npos);
            int shorterRows = -1;
            const auto shorter = convert(encoded(hostile::LongField(form, 5000, piece), encoding), shorterRows);
            ASSERT_TRUE(shorter);
            EXPECT_EQ(rows, shorterRows);
            EXPECT_TRUE(*iif == *shorter);
            break;
          }
          case F::OneWord: EXPECT_FALSE(iif); break;
        }
      }
}

// A quoted field broken over lines is read whole however long its record:
// the record of the statement that once lost its amount (a memo of 100
// letters, a break, 65,416 letters) converts with its -12.50, on the road
// a one-shot conversion takes (the IIF bytes hold it) and on the window's,
// whose lines are kept.
TEST_F(StatementRoad, ALongRecordBrokenOverLinesConvertsWhole) {
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  const std::string memo = std::string(100, 'a') + " " + std::string(65416, 'b');
  const fs::path file =
      File("broken.csv", "Date,Memo,Amount\r\n03/01/2024,\"" + std::string(100, 'a') + "\r\n" +
                             std::string(65416, 'b') + "\",-12.50\r\n");
  TStatementSet set;
  TStatement statement;
  options.KeepLines = false;
  ASSERT_EQ(LoadStatementFile(file, options, set, statement), 1);
  const TParsedTransaction& row = *set.Transactions[0];
  EXPECT_EQ(row.Amount(), -12.50);
  EXPECT_TRUE(row.Memo() == FromUtf8(memo));
  const std::vector<uint8_t> iif = IIFFileBytes(set.Transactions, options.Settings);
  const std::string text(iif.begin(), iif.end());
  EXPECT_NE(text.find("\t-12.50\t\"" + memo + "\""), std::string::npos);

  options.KeepLines = true;
  TStatementSet window;
  TStatement kept;
  ReadStatement(file, TStatementKind::Delimited, options, kept);
  ASSERT_EQ(kept.Lines.size(), 2u);
  ASSERT_EQ(ParseStatement(kept, options, true, window), 1);
  EXPECT_EQ(window.Transactions[0]->Amount(), -12.50);
  EXPECT_TRUE(window.Transactions[0]->Memo() == FromUtf8(memo));
}

// The same in every form a long record broken over lines takes: 8-bit,
// UTF-8 and UTF-16 text; CR LF, LF and lone CR breaks; one break or
// several; the break in a header name; and the last record of the file,
// whose quote never closes. Each record is past 64 KiB characters, the
// length that once cut it at its first break.
TEST_F(StatementRoad, LongRecordsBrokenOverLinesInEveryForm) {
  enum class Text { Ansi, Utf8, Utf16 };
  enum class Shape { OneBreak, SeveralBreaks, HeaderBreak, OpenAtTheEnd };
  // The letters of each text: 8-bit beyond ASCII, and beyond 8 bits.
  auto letters = [](Text t, size_t n) {
    const UString piece = t == Text::Ansi ? UString(u"abcd\u00E9") : UString(u"abc\u00E9\u20AC");
    UString out;
    out.reserve(n);
    while (out.size() < n) out += piece;
    out.resize(n);
    return out;
  };
  auto encode = [](Text t, const UString& s) {
    std::string out;
    if (t == Text::Ansi) {
      for (char16_t c : s) out += static_cast<char>(c);
    } else if (t == Text::Utf8) {
      out = "\xEF\xBB\xBF" + ToUtf8(s);
    } else {
      out = "\xFF\xFE";
      for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
      }
    }
    return out;
  };
  TStatementOptions options;
  options.Settings = UsSettings();
  options.TodayYear = 2025;
  for (Text text : {Text::Ansi, Text::Utf8, Text::Utf16})
    for (const char16_t* br : {u"\r\n", u"\n", u"\r"})
      for (Shape shape : {Shape::OneBreak, Shape::SeveralBreaks, Shape::HeaderBreak, Shape::OpenAtTheEnd}) {
        SCOPED_TRACE(::testing::Message() << "text " << static_cast<int>(text) << ", break "
                                        << (br[0] == u'\n' ? "LF" : br[1] ? "CR LF" : "CR") << ", shape "
                                        << static_cast<int>(shape));
        const UString a = letters(text, 100), b = letters(text, 65416);
        const UString c = letters(text, 30000), d = letters(text, 40000);
        UString content;
        UString memo;  // the memo expected of the one row
        UString header;  // the header name expected, when it is broken
        switch (shape) {
          case Shape::OneBreak:
            content = u"Date,Memo,Amount" + UString(br) + u"03/01/2024,\"" + a + br + b + u"\",-12.50" + br;
            memo = a + u" " + b;
            break;
          case Shape::SeveralBreaks:
            content = u"Date,Memo,Amount" + UString(br) + u"03/01/2024,\"" + a + br + c + br + br + d + br + b +
                      u"\",-12.50" + br;
            memo = a + u" " + c + u"  " + d + u" " + b;
            break;
          case Shape::HeaderBreak:
            content = u"Date,Amount,\"Memo " + a + br + b + u"\",Payee" + br + u"03/01/2024,-12.50,x,COFFEE" + br;
            header = u"Memo " + a + u" " + b;
            break;
          case Shape::OpenAtTheEnd:
            content = u"Date,Amount,Memo" + UString(br) + u"03/01/2024,-12.50,\"" + a + br + b + br + c;
            memo = a + u" " + b + u" " + c;
            break;
        }
        const fs::path file = File("long.csv", encode(text, content));
        for (bool oneShot : {true, false}) {
          SCOPED_TRACE(oneShot ? "one-shot road" : "window road");
          options.KeepLines = !oneShot;
          TStatementSet set;
          TStatement statement;
          if (oneShot) {
            ASSERT_EQ(LoadStatementFile(file, options, set, statement), 1);
          } else {
            ReadStatement(file, TStatementKind::Delimited, options, statement);
            ASSERT_EQ(statement.Lines.size(), 2u);
            ASSERT_EQ(ParseStatement(statement, options, true, set), 1);
          }
          const TParsedTransaction& row = *set.Transactions[0];
          EXPECT_EQ(row.Amount(), -12.50);
          EXPECT_EQ(static_cast<int>(row.Date()), static_cast<int>(EncodeDate(2024, 3, 1)));
          if (!memo.empty()) {
            EXPECT_TRUE(row.Memo() == memo);
          }
          if (!header.empty()) {
            ASSERT_EQ(statement.Header.size(), 4u);
            EXPECT_TRUE(statement.Header[2] == header);
          }
        }
      }
}

// A long memo that becomes the memo text in its field's place (the lines
// given back as they are read) gives the memo, check number, payee and IIF
// file that it gives when the lines are kept: cleaned typographic marks, a
// check number inside it, 8-bit or wide, plain or in doubled quotes.
TEST_F(StatementRoad, ALongMemoTakenFromItsFieldReadsAsWhenTheLinesAreKept) {
  namespace hostile = kestrow::testing::hostile;
  const size_t length = kLongText + 3000;
  UString marks = u"CHECK 1234 \u00B7 \u2022 \u2018x ";
  UString wide = marks + u"\u20AC ";
  const struct {
    const char* name;
    UString memo;
    hostile::MemoShape shape;
  } cases[] = {
      {"8-bit", marks + UString(length, u'a'), hostile::MemoShape::Plain},
      {"wide", wide + hostile::MemoText(hostile::MemoWords::LatinControls, length), hostile::MemoShape::Plain},
      {"wide in doubled quotes", wide + UString(length, u'b'), hostile::MemoShape::DoubledQuotes},
      {"only row", hostile::MemoText(hostile::MemoWords::LatinControls, length) + u" CHECK 77",
       hostile::MemoShape::OnlyRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        hostile::MemoStatementBytes(hostile::MemoStatement(c.memo, c.shape), hostile::MemoEncoding::Utf16);
    struct Read {
      std::vector<UString> memos, payees, checks;
      std::vector<uint8_t> iif;
    };
    auto read = [&](bool keepLines) {
      TStatementOptions options;
      options.Settings = UsSettings();
      options.TodayYear = 2025;
      options.KeepLines = keepLines;
      TStatement statement;
      TStatementSet set;
      DecodeStatement(std::vector<uint8_t>(text.begin(), text.end()), u"memo.csv", options, statement);
      ParseStatement(statement, options, true, set);
      Read r;
      for (int k = 0; k < set.Transactions.Count(); ++k) {
        r.memos.push_back(set.Transactions[k]->Memo().Str());
        r.payees.push_back(set.Transactions[k]->Payee().Str());
        r.checks.push_back(set.Transactions[k]->CheckNum().Str());
      }
      VectorSink sink(r.iif);
      WriteIIF(sink, set.Transactions, options.Settings);
      return r;
    };
    const Read kept = read(true), given = read(false);
    ASSERT_FALSE(kept.memos.empty());
    EXPECT_EQ(given.memos, kept.memos);
    EXPECT_EQ(given.payees, kept.payees);
    EXPECT_EQ(given.checks, kept.checks);
    EXPECT_TRUE(given.iif == kept.iif);
  }
}

TEST_F(StatementRoad, IifFileIsWrittenWholeOrNotAtAll) {
  TParsedTransactionList none;
  const fs::path target = dir_ / "out.IIF";
  WriteBytes(target, "old");
  WriteIIFFile(target, none, UsSettings());
  EXPECT_EQ(ReadBytes(target),
            "!TRNS\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tNAME\tAMOUNT\tMEMO\n"
            "!SPL\tDATE\tTRNSTYPE\tACCNT\tDOCNUM\tCLASS\tAMOUNT\tMEMO\n"
            "!ENDTRNS\n");
  EXPECT_THROW(WriteIIFFile(dir_ / "missing" / "out.IIF", none, UsSettings()), Exception);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // A long list goes through the temporary file in several chunks; a date no
  // calendar can show in its last block fails the write after them and the
  // old file stays, with no temporary file left beside it.
  TParsedTransactionList many;
  for (int i = 0; i < 5000; ++i) {
    auto t = std::make_unique<TParsedTransaction>();
    t->SetDate(45000 + i % 300);
    t->SetAmount(-1.25 - i);
    t->SetMemo(u"ROW " + IntToStr(i));
    many.Add(std::move(t));
  }
  const std::vector<uint8_t> bytes = IIFFileBytes(many, UsSettings());
  ASSERT_GT(bytes.size(), 3 * IIFFileWriter::kChunk);
  const std::string whole(bytes.begin(), bytes.end());
  WriteIIFFile(target, many, UsSettings());
  EXPECT_EQ(ReadBytes(target), whole);
  many[many.Count() - 1]->SetDate(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW(WriteIIFFile(target, many, UsSettings()), Exception);
  EXPECT_EQ(ReadBytes(target), whole);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// ------------------------------------------------------------------ workbook with IIF layout

// A workbook whose sheet holds IIF rows becomes that sheet as text, cells
// separated by TABs. An existing target is replaced only when the question
// says so; a workbook that cannot be opened asks nothing and leaves the
// target as it was; a target that cannot be written is an error, and
// nothing is left beside it.
TEST_F(StatementRoad, WorkbookWithIifLayoutConverts) {
  PinnedSettings pin("en_US");
  const fs::path workbook = File("ledger.xls", ReadBytes(Fixture("debit_credit_balance.xls")));
  const fs::path target = dir_ / "ledger.IIF";
  const std::string sheet =
      "Date\tDescription\tDebit\tCredit\tBalance\n"
      "14/03/2024\tCARD PAYMENT TO TESCO STORES\t45.1\t\t1954.9\n"
      "15/03/2024\tSALARY ACME LTD\t\t2100\t4054.9\n"
      "18/03/2024\tDIRECT DEBIT BRITISH GAS\t60\t\t3994.9\n";
  std::vector<UString> asked;
  auto answering = [&asked](bool yes) {
    return [&asked, yes](const UString& existing) {
      asked.push_back(existing);
      return yes;
    };
  };
  auto convert = [&](const fs::path& from, bool yes) {
    return ConvertWorkbookToIIF(from.u16string(), target.u16string(), 1252, answering(yes));
  };

  EXPECT_EQ(convert(workbook, false), TWorkbookIIFResult::Written);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ReadBytes(target), sheet);

  const struct {
    bool yes;
    TWorkbookIIFResult result;
    const char* after;  // nullptr: the sheet
  } answers[] = {{false, TWorkbookIIFResult::Kept, "old"}, {true, TWorkbookIIFResult::Written, nullptr}};
  for (const auto& a : answers) {
    WriteBytes(target, "old");
    asked.clear();
    EXPECT_EQ(convert(workbook, a.yes), a.result);
    EXPECT_EQ(asked, std::vector<UString>{target.u16string()});
    EXPECT_EQ(ReadBytes(target), a.after ? std::string(a.after) : sheet);
  }

  const fs::path unopened[] = {dir_ / "missing.xls", File("cut.xls", ReadBytes(workbook).substr(0, 600)),
                               File("text.xlsx", "Date,Amount\n03/01/2024,-1.00\n")};
  for (const fs::path& bad : unopened) {
    SCOPED_TRACE(bad.filename().string());
    WriteBytes(target, "old");
    asked.clear();
    EXPECT_THROW(convert(bad, true), Exception);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ReadBytes(target), "old");
  }

  const fs::path folder = dir_ / "taken.IIF";
  fs::create_directories(folder / "inside");
  EXPECT_THROW(ConvertWorkbookToIIF(workbook.u16string(), folder.u16string(), 1252, answering(true)), Exception);
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A workbook's date cells hold their dates: the order of their display
// format decides how the exported texts are read, whatever the "Input Dates"
// choice and whether a day above 12 shows it. Dates kept as text stay with
// the choice.
// Withdrawals and deposits in two columns without a header: a running
// balance says which lowers it; without one the road refuses, naming the
// columns to set, rather than guess.
TEST(RoadMoneySides, TwoSidesNothingDecidesAreRefused) {
  PinnedSettings pin("en_US");
  auto convert = [](const std::string& text) {
    TStatementOptions options;
    options.Settings = UsSettings();
    options.TodayYear = 2025;
    TStatement statement;
    DecodeStatement(std::vector<uint8_t>(text.begin(), text.end()), u"a.csv", options, statement);
    TStatementSet set;
    ParseStatement(statement, options, true, set);
    std::vector<long long> cents;
    for (const auto& T : set.Transactions) cents.push_back(std::llround(T->Amount() * 100));
    return cents;
  };
  EXPECT_EQ(convert("09/02/2021,Rehab Plus PAY,,548.80,2265.52\n09/03/2021,GROCER,45.10,,2220.42\n"
                    "09/04/2021,RENT,600.00,,1620.42\n"),
            (std::vector<long long>{54880, -4510, -60000}));
  try {
    convert("09/02/2021,Rehab Plus PAY,,548.80\n09/03/2021,GROCER,45.10,\n09/04/2021,RENT,600.00,\n");
    ADD_FAILURE() << "converted";
  } catch (const Exception& e) {
    const std::string message = ToUtf8(e.Message);
    EXPECT_NE(message.find("Field3"), std::string::npos) << message;
    EXPECT_NE(message.find("Field4"), std::string::npos) << message;
    EXPECT_NE(message.find("set the withdrawal"), std::string::npos) << message;
  }
}

TEST(StatementRoadWorkbooks, TypedDateCellsGiveTheirOwnOrder) {
  PinnedSettings pin("en_US");
  const int days[][3] = {{2025, 12, 10}, {2025, 12, 11}, {2025, 1, 12}};
  auto serial = [](const int d[3]) { return EncodeDate(d[0], d[1], d[2]); };
  // The statement's dates as the transactions got them.
  auto convert = [](const std::vector<uint8_t>& bytes, const char16_t* name, int dateOrder) {
    TStatementOptions options;
    options.Settings = UsSettings();
    options.TodayYear = 2025;
    options.DateOrderIndex = dateOrder;
    TStatement statement;
    DecodeStatement(bytes, name, options, statement);
    TStatementSet set;
    ParseStatement(statement, options, true, set);
    std::vector<std::string> dates;
    for (const auto& T : set.Transactions) {
      int y = 0, m = 0, d = 0;
      DecodeDate(T->Date(), y, m, d);
      dates.push_back(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
    }
    return dates;
  };
  const std::vector<std::string> truth = {"2025-12-10", "2025-12-11", "2025-1-12"};
  const struct {
    const char* format;  // of typed date cells; empty: the dates are texts
    const char* text;    // for texts, how each is written: printf of day, month, year or of month, day, year
    bool monthFirst;
    int dateOrder;
  } cases[] = {
      {"dd.mm.yyyy", "", false, 0},
      {"dd/mm/yyyy", "", false, 0},
      {"dd/mm/yyyy", "", false, 2},
      {"mm/dd/yyyy", "", false, 1},
      {"yyyy-mm-dd", "", false, 1},
      {"dd/mm/yyyy hh:mm", "", false, 0},
      {"d mmm yyyy", "", false, 0},
      // Dates written as texts: their own notation, then the choice.
      {"", "%02d.%02d.%04d", false, 0},
      {"", "%02d/%02d/%04d", false, 1},
      {"", "%02d/%02d/%04d", true, 0},
  };
  for (const auto& c : cases) {
    const bool typed = *c.format != 0;
    SCOPED_TRACE(std::string(c.format) + c.text + " option " + std::to_string(c.dateOrder));
    // An .xlsx with a header: date, description, amount.
    testing::hostile::TXlsxParts p;
    p.styles = testing::hostile::CustomFormatStyles({typed ? c.format : "@"});
    p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Date</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                  "<is><t>Description</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Amount</t></is></c></row>";
    for (size_t r = 0; r < std::size(days); ++r) {
      const std::string n = std::to_string(r + 2);
      std::string date;
      if (typed) {
        date = "<c r=\"A" + n + "\" s=\"1\"><v>" + std::to_string(serial(days[r])) + "</v></c>";
      } else {
        char text[32];
        const int y = days[r][0], m = days[r][1], d = days[r][2];
        std::snprintf(text, sizeof text, c.text, c.monthFirst ? m : d, c.monthFirst ? d : m, y);
        date = "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
      }
      p.sheetData += "<row r=\"" + n + "\">" + date + "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>SHOP</t></is></c>" +
                     "<c r=\"C" + n + "\"><v>-4.5</v></c></row>";
    }
    const std::vector<std::string>& expected = truth;
    EXPECT_EQ(convert(testing::hostile::Xlsx(p), u"statement.xlsx", c.dateOrder), expected) << "xlsx";
    if (!typed) continue;
    // The same as a headerless .xls: date cells beside an amount, the one
    // shared text.
    const auto xls = testing::hostile::FormattedXls(c.format, "-4.50", [&](kestrow::test::BiffStreamBuilder& w) {
      for (size_t r = 0; r < std::size(days); ++r) {
        const auto row = static_cast<uint16_t>(r);
        w.Record(0x0203, kestrow::test::NumberBody(row, 0, 1, serial(days[r])));
        w.Record(0x00FD, kestrow::test::LabelSstBody(row, 1, 0, 0));
      }
    });
    EXPECT_EQ(convert(xls, u"statement.xls", c.dateOrder), expected) << "xls";
  }
}

// The order an export notes of a date cell, from its format's showing of
// the probe date.
TEST(StatementRoadWorkbooks, OrderOfTheProbeDateAsShown) {
  const std::pair<const char16_t*, uint8_t> cases[] = {
      {u"23.11.2044", kDateCellDayFirst},  {u"23/11/44", kDateCellDayFirst},
      {u"11/23/2044", kDateCellMonthFirst}, {u"2044-11-23", kDateCellYearFirst},
      {u"23/11/2044 00:00", kDateCellDayFirst}, {u"Wed 23.11.2044", kDateCellDayFirst},
      {u"23 Nov 2044", kDateCellOther},     {u"November 23, 2044", kDateCellOther},
      {u"2044-23-11", kDateCellOther},      {u"52,190.00", 0},
      {u"52190", 0},                        {u"00:00", 0},
      {u"Nov-44", 0},                       {u"", 0},
  };
  for (const auto& [shown, order] : cases) EXPECT_EQ(DateCellOrderOf(shown), order) << ToUtf8(shown);
  EXPECT_EQ(DateOrdersOfColumns({0, kDateCellDayFirst, kDateCellMonthFirst | kDateCellDayFirst, kDateCellYearFirst,
                                 kDateCellOther, kDateCellMonthFirst}),
            (std::vector<int8_t>{-1, 1, -1, 2, -1, 0}));
}


}  // namespace
}  // namespace kestrow
