#include <cmath>
#include <filesystem>
#include <functional>

#include "OutputFixture.h"
#include "output/OFXReader.h"
#include "parsing/ParserTextRecognition.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

std::filesystem::path Fixture(const char* name) { return std::filesystem::path(KESTROW_TEST_DATA) / "ofx" / name; }

std::vector<UString> LinesOf(const char* text) {
  std::vector<UString> lines;
  SplitLinesInto(FromUtf8(text), lines);
  return lines;
}

class OFXReaderTest : public ::testing::Test {
 protected:
  // What a transaction was read as: date (with the time when it has one),
  // amount, payee, memo, check number, reference, second reference, type.
  UString Describe(const TParsedTransaction& T) const {
    const bool timed = T.Date() != std::floor(T.Date());
    return FormatDateTime(timed ? u"yyyy-mm-dd hh:nn:ss.zzz" : u"yyyy-mm-dd", T.Date(), fs) + u"|" +
           FormatFloat(u"0.00", T.Amount(), fs) + u"|" + T.Payee() + u"|" + T.Memo() + u"|" + T.CheckNum() + u"|" +
           T.Reference() + u"|" + T.Reference2() + u"|" + T.TransType();
  }
  TLoadCallback Progress() {
    return [this](int mode, int progress) {
      progress_.emplace_back(mode, progress);
      return stop ? !stop(mode, progress) : true;
    };
  }
  TImportItemCallback Collect() {
    return [this](TParsedTransaction& T) { delivered.push_back(Describe(T)); };
  }
  int Read(const std::vector<UString>& lines) {
    return TOFXReader(set, text, fs).ParseStrings(lines, u"/home/me/stmt.ofx", Progress(), Collect());
  }
  int ReadFile(const std::filesystem::path& path) {
    return TOFXReader(set, text, fs).ParseFile(path, Progress(), Collect());
  }

  FormatSettings fs = FormatSettings::Invariant();
  TParserTextRecognition text{fs};
  TStatementSet set;
  std::vector<UString> delivered;
  std::vector<std::pair<int, int>> progress_;
  std::function<bool(int, int)> stop;  // true: the progress callback says stop
};

TEST_F(OFXReaderTest, SgmlAndXmlFormsReadToTheSameTransactions) {
  for (const char* name : {"bank.ofx", "bank.qfx"}) {
    SCOPED_TRACE(name);
    set.Clear();
    delivered.clear();
    ASSERT_EQ(ReadFile(Fixture(name)), 3);
    const std::vector<UString> expected = {
        u"2024-03-07 12:00:00.250|-42.10|Corner Store & Deli|Groceries||2024030701||DEBIT",
        u"2024-03-08|-150.00|Landlord||1001|2024030802|RX-7|CHECK",
        // The generic card wording leaves the payee for the memo's text.
        u"2024-03-09|1250.00|Payroll ACME|Payroll ACME||2024030903||CREDIT"};
    EXPECT_EQ(delivered, expected);
    ASSERT_EQ(set.Accounts.Count(), 1);
    const TParsedAccount& a = *set.Accounts[0];
    EXPECT_EQ(a.FileName, FromUtf8(name));
    EXPECT_EQ(a.AccountID, u"987-654");
    EXPECT_EQ(a.BankID, u"121000248");
    EXPECT_EQ(a.Currency, u"USD");
    EXPECT_EQ(a.AccountRawType, u"SAVINGS");
    EXPECT_EQ(a.AccountType, 8);
    EXPECT_EQ(a.RawBalance, u"2000.50");
    // The balance runs back from the last transaction.
    const std::vector<TParsedTransaction*> list = a.Transactions();
    EXPECT_EQ(list[2]->Balance(), 2000.5);
    EXPECT_NEAR(list[0]->Balance(), 2000.5 - 1250 + 150, 1e-9);
    EXPECT_EQ(list[1]->InitiatedDate(), EncodeDate(2024, 3, 6));
    EXPECT_EQ(list[1]->SettleDate(), EncodeDate(2024, 3, 8));
    EXPECT_EQ(list[1]->Row(), 2);
  }
}

TEST_F(OFXReaderTest, TokensAndStatements) {
  struct Case {
    const char* name;
    const char* text;
    int count;
    int accounts;
    std::vector<UString> delivered;
  };
  const Case cases[] = {
      {"a second start completes the first",
       "<OFX><STMTRS><BANKTRANLIST><STMTTRN><TRNAMT>-1<NAME>A<STMTTRN><TRNAMT>2<NAME>B</STMTTRN></STMTRS>", 2, 1,
       {u"1899-12-30|-1.00|A|||||", u"1899-12-30|2.00|B|||||"}},
      {"a statement without transactions leaves no account",
       "<OFX>\n<STMTRS>\n<BANKACCTFROM><ACCTID>1\n</BANKACCTFROM>\n</STMTRS>\n</OFX>", 0, 0, {}},
      {"nothing before the marker counts", "<STMTRS><STMTTRN><TRNAMT>5</STMTTRN></STMTRS>", 0, 0, {}},
      {"values and tags spread over lines",
       "header\nxx <OFX> <STMTRS><STMTTRN><TRN\nAMT>\n  7.5  \n</TRNAMT><ME\nMO>a &AMP; b</STMTTRN>\n</STMTRS>", 1, 1,
       {u"1899-12-30|7.50||a & b||||"}},
      {"a statement closed inside a transaction builds it",
       "<OFX><STMTRS><ACCTID>1<STMTTRN><TRNAMT>3</STMTRS><STMTRS><ACCTID>2</STMTRS>", 1, 1,
       {u"1899-12-30|3.00||||||"}},
      {"a statement that is not closed ends at the next",
       "<OFX><STMTRS><STMTTRN><TRNAMT>3<STMTRS><STMTTRN><TRNAMT>4</STMTTRN>", 2, 2,
       {u"1899-12-30|3.00||||||", u"1899-12-30|4.00||||||"}},
      {"a transaction without its end at the end of the data is not built",
       "<OFX><STMTRS><STMTTRN><TRNAMT>3", 0, 0, {}},
      {"a tag runs from its first bracket", "<OFX><<STMTRS><STMTTRN><TRNAMT>5</STMTTRN></STMTRS>", 0, 0, {}},
      {"an unterminated tag ends the data", "<OFX><STMTRS><STMTTRN><TRNAMT>3</STMTTRN><ACCTID", 1, 1,
       {u"1899-12-30|3.00||||||"}},
      {"stray text and brackets are skipped",
       "<OFX>>> junk <STMTRS>>\x01\x02<STMTTRN>x<TRNAMT>-2<NAME>a>b</STMTTRN>\x7F", 1, 1, {u"1899-12-30|-2.00|a>b|||||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set.Clear();
    delivered.clear();
    EXPECT_EQ(Read(LinesOf(c.text)), c.count);
    EXPECT_EQ(set.Accounts.Count(), c.accounts);
    EXPECT_EQ(delivered, c.delivered);
  }
}

TEST_F(OFXReaderTest, TransactionWithoutDatesHasNone) {
  ASSERT_EQ(Read(LinesOf("<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS>")), 1);
  const TParsedTransaction& T = *set.Transactions[0];
  EXPECT_EQ(T.Date(), 0);
  EXPECT_EQ(T.InitiatedDate(), 0);
  EXPECT_EQ(T.SettleDate(), 0);
  EXPECT_EQ(T.TradeDate(), 0);
}

TEST_F(OFXReaderTest, SecondCardOfACreditCardStatementGetsItsOwnAccount) {
  const char* text =
      "<OFX><CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>4111<BANKID>77</CCACCTFROM><BANKTRANLIST>"
      "<STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>A</CCACCTTO></STMTTRN>"
      "<STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID>A</CCACCTTO></STMTTRN>"
      "<STMTTRN><TRNAMT>-3<CCACCTTO><ACCTID>B</CCACCTTO></STMTTRN>"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>-6.00</LEDGERBAL></CCSTMTRS>";
  ASSERT_EQ(Read(LinesOf(text)), 3);
  ASSERT_EQ(set.Accounts.Count(), 2);
  const TParsedAccount& first = *set.Accounts[0];
  const TParsedAccount& second = *set.Accounts[1];
  EXPECT_EQ(first.SubAccountID, u"A");
  EXPECT_EQ(first.TransactionCount(), 2);
  EXPECT_EQ(first.AccountType, 2);
  for (const TParsedAccount* a : {&first, &second}) {
    EXPECT_EQ(a->AccountID, u"4111");
    EXPECT_EQ(a->BankID, u"77");
    EXPECT_EQ(a->Currency, u"EUR");
    EXPECT_EQ(a->AccountRawType, u"CREDITCARD");
  }
  EXPECT_EQ(second.SubAccountID, u"B");
  EXPECT_EQ(second.TransactionCount(), 1);
  EXPECT_EQ(second.RawBalance, u"-6.00");
}

TEST_F(OFXReaderTest, InvestmentTransactionsAndTheirSecurities) {
  const char* text =
      "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVACCTFROM><BROKERID>b<ACCTID>X1</INVACCTFROM>"
      "<INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>F9<DTTRADE>20240304<DTSETTLE>20240306</INVTRAN>"
      "<SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>170.5<COMMISSION>4.95"
      "<TOTAL>-1709.95</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
      "<INCOME><INVTRAN><FITID>F10<DTTRADE>20240305</INVTRAN><TOTAL>12.00</INCOME>"
      "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
      "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID>"
      "<SECNAME>Apple Inc<TICKER>AAPL</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>";
  ASSERT_EQ(Read(LinesOf(text)), 2);
  ASSERT_EQ(set.Accounts.Count(), 1);
  EXPECT_EQ(set.Accounts[0]->AccountType, 4);
  EXPECT_EQ(set.Accounts[0]->AccountID, u"X1");
  const TParsedTransaction& buy = *set.Transactions[0];
  EXPECT_EQ(buy.InvestmentAction(), u"BUYSTOCK");
  EXPECT_EQ(buy.Date(), EncodeDate(2024, 3, 6));  // settle before trade
  EXPECT_EQ(buy.TradeDate(), EncodeDate(2024, 3, 4));
  EXPECT_EQ(buy.Amount(), -1709.95);
  EXPECT_EQ(buy.Quantity(), 10);
  EXPECT_EQ(buy.Price(), 170.5);
  EXPECT_EQ(buy.Commission(), 4.95);
  EXPECT_EQ(buy.SecurityID(), u"037833100");
  EXPECT_EQ(buy.SecurityType(), u"CUSIP");
  EXPECT_EQ(buy.SecurityName(), u"Apple Inc");
  EXPECT_EQ(buy.Ticker(), u"AAPL");
  EXPECT_EQ(set.Transactions[1]->InvestmentAction(), u"INCOME");
  EXPECT_EQ(set.Transactions[1]->Amount(), 12);
  ASSERT_NE(set.Securities.Find(u"CUSIP:037833100"), nullptr);
}

TEST_F(OFXReaderTest, DateTexts) {
  struct Case {
    const char16_t* text;
    TDate expected;
  };
  const Case cases[] = {
      {u"20240307123456.789[-5:EST]", EncodeDate(2024, 3, 7) + EncodeTime(12, 34, 56, 789)},
      {u"20240307123456.7899", EncodeDate(2024, 3, 7) + EncodeTime(12, 34, 56, 789)},
      {u"20240307", EncodeDate(2024, 3, 7)},
      {u"202403071234[+1]", EncodeDate(2024, 3, 7) + EncodeTime(12, 34, 0, 0)},
      {u"20240307123456.x", EncodeDate(2024, 3, 7) + EncodeTime(12, 34, 56, 0)},
      {u"2024", 0},
      {u"", 0},
      {u"20240230", 0},
      {u"20240307250000", 0},
      {u"20240307123456.5e3", 0},
      {u"garbage", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TOFXReader::OFXStrToDate(c.text, fs), c.expected) << ToUtf8(c.text);
  // The fraction is read with the caller's decimal separator.
  EXPECT_EQ(TOFXReader::OFXStrToDate(u"20240307000000.5", CommaSettings()), EncodeDate(2024, 3, 7));
}

TEST_F(OFXReaderTest, CallbacksReportAndStop) {
  ASSERT_EQ(ReadFile(Fixture("bank.ofx")), 3);
  EXPECT_EQ(progress_.front(), std::make_pair(0, 0));
  EXPECT_EQ(progress_.back(), std::make_pair(2, 0));

  // Stopped while reading: what was read is still delivered.
  set.Clear();
  delivered.clear();
  bool delivering = false;
  stop = [&](int mode, int progress) { return mode == 1 && progress >= 1 && !delivering; };
  const TImportItemCallback deliver = [&](TParsedTransaction& T) {
    delivering = true;
    delivered.push_back(Describe(T));
  };
  EXPECT_EQ(TOFXReader(set, text, fs).ParseFile(Fixture("bank.ofx"), Progress(), deliver), 1);
  EXPECT_EQ(delivered.size(), 1u);

  // Stopped while delivering: the rest of the account is skipped.
  set.Clear();
  delivered.clear();
  stop = [&](int mode, int) { return mode == 1 && !delivered.empty(); };
  EXPECT_EQ(ReadFile(Fixture("bank.ofx")), 3);
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(set.Transactions.Count(), 3);

  TOFXReader reader(set, text, fs);
  EXPECT_THROW(reader.ParseStrings(LinesOf("<OFX>"), u"f", nullptr, Collect()), Exception);
  EXPECT_THROW(reader.ParseStrings(LinesOf("<OFX>"), u"f", Progress(), nullptr), Exception);
}

TEST_F(OFXReaderTest, LedgerBalanceTakesTheCallersDecimalSeparator) {
  const FormatSettings comma = CommaSettings();
  const TParserTextRecognition commaText(comma);
  const char* text = "<OFX><STMTRS><STMTTRN><TRNAMT>-1,00</STMTTRN><LEDGERBAL><BALAMT>1234.56</LEDGERBAL></STMTRS>";
  ASSERT_EQ(TOFXReader(set, commaText, comma).ParseStrings(LinesOf(text), u"f", Progress(), Collect()), 1);
  EXPECT_EQ(set.Accounts[0]->RawBalance, u"1234,56");
  EXPECT_EQ(set.Transactions[0]->Balance(), 1234.56);
}

TEST_F(OFXReaderTest, FileEncodings) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "kestrow_read.ofx";
  const std::string body = "<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>Caf";
  const std::string end = "</STMTTRN></STMTRS>";
  std::string utf16 = "\xFF\xFE";
  for (char c : body + "\xE9" + end) utf16 += {c, '\0'};
  const std::pair<std::string, const char*> cases[] = {
      {body + "\xC3\xA9" + end, "UTF-8"},
      {"\xEF\xBB\xBF" + body + "\xC3\xA9" + end, "UTF-8 with mark"},
      {body + "\xE9" + end, "ANSI"},
      {utf16, "UTF-16"},
  };
  for (const auto& [bytes, name] : cases) {
    set.Clear();
    testing::WriteBytes(path, bytes);
    ASSERT_EQ(ReadFile(path), 1) << name;
    EXPECT_EQ(set.Transactions[0]->Payee(), U8("Café")) << name;
  }
  std::filesystem::remove(path);
  EXPECT_THROW(ReadFile(path), Exception);
}

// A file that is no UTF-8 and has no byte-order mark is read in the ANSI
// code page its header's CHARSET line names, or else in the machine's.
TEST_F(OFXReaderTest, HeaderCharsetNamesTheCodePage) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "kestrow_read_charset.ofx";
  struct Case {
    int machine;
    std::string header;
    std::string name;  // bytes
    const char* read;
  };
  const std::string start = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\n";
  const Case cases[] = {
      {1252, start + "CHARSET:1250\r\n", "Zaj\xB9\x63", "Zając"},
      {1252, start + "CHARSET:1251\r\n", "\xC6\xF3\xEA", "Жук"},
      {1252, start + "CHARSET:932\r\n", "\x93\xFA\x96\x7B", "日本"},
      {1250, start + "CHARSET:1252\r\n", "\xA3\x35", "£5"},
      // Letter case and blanks, a header broken at LF only.
      {1252, "OFXHEADER:100\nCharset: 1255 \n", "\xF9\xEC", "של"},
      // Latin-1 as files mean it.
      {1250, start + "CHARSET:ISO-8859-1\r\n", "Caf\xE9\x80", "Café€"},
      {1250, start + "CHARSET:8859-1\r\n", "Caf\xE9", "Café"},
      // No page of its own: the machine's.
      {1250, start, "Zaj\xB9\x63", "Zając"},
      {1250, start + "CHARSET:NONE\r\n", "Zaj\xB9\x63", "Zając"},
      {1251, start + "CHARSET:CSUNICODE\r\n", "\xC6\xF3\xEA", "Жук"},
      {1252, start + "CHARSET:\r\n", "Caf\xE9", "Café"},
      {1252, start + "CHARSET:1200\r\n", "Caf\xE9", "Café"},
      {1252, start + "CHARSET:37\r\n", "Caf\xE9", "Café"},
      {1252, start + "CHARSET:99999999999999999999\r\n", "Caf\xE9", "Café"},
      {1252, start + "CHARSET:-1250\r\n", "Caf\xE9", "Café"},
      // Only the header counts, not a line after the first tag.
      {1252, start + "<OFX>\r\nCHARSET:1251\r\n", "Caf\xE9", "Café"},
      // Valid UTF-8 is UTF-8, whatever the header says.
      {1251, start + "CHARSET:1250\r\n", "Caf\xC3\xA9", "Café"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " on " + std::to_string(c.machine));
    set.Clear();
    delivered.clear();
    fs.AnsiCodePage = c.machine;
    testing::WriteBytes(path, c.header + "\r\n<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>" + c.name +
                                  "</STMTTRN></STMTRS></OFX>");
    ASSERT_EQ(ReadFile(path), 1);
    EXPECT_EQ(set.Transactions[0]->Payee(), U8(c.read));
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kestrow
