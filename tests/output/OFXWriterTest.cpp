#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "OutputFixture.h"
#include "model/TextHelpers.h"
#include "output/OFXReader.h"
#include "output/OFXWriter.h"
#include "parsing/ParserTextRecognition.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"
#include "tests/support/TestFiles.h"

namespace kestrow {
namespace {

constexpr TDate kMarch7th2024 = 45358;

std::vector<UString> Of(const TStringList& list) { return list.ToVector(); }

// A writer whose target lists were filled, so that its targets count.
TOFXWriter Listed(TOFXSettings settings) {
  TOFXWriter w(std::move(settings));
  TStringList list;
  w.FillOFXVersions(list);
  w.FillQFXVersions(list);
  return w;
}
TOFXSettings OFXTarget(TOFXTarget t) {
  TOFXSettings s;
  s.OFXTarget = static_cast<int>(t);
  return s;
}

// Noon of 7 March 2024 in a zone five hours behind UTC.
class OFXWriterTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    clock.Time = kMarch7th2024 + 0.5;
    clock.OffsetMinutes = -300;
    SetClock(&clock);
    account = Accounts().Create(u"bank.csv");
  }
  void TearDown() override {
    ResetClock();
    OutputTest::TearDown();
  }
  TParsedTransaction& Add(double amount, const char16_t* payee = u"", const char16_t* memo = u"") {
    owned.push_back(std::make_unique<TParsedTransaction>(account));
    TParsedTransaction& t = *owned.back();
    t.SetDate(kMarch7th2024);
    t.SetAmount(amount);
    t.SetPayee(payee);
    t.SetMemo(memo);
    return t;
  }
  static std::vector<UString> Block(TOFXWriter& w, TParsedTransaction& t) {
    TStringList lines;
    w.AddTransaction(lines, t);
    return Of(lines);
  }
  // The value line of tag in a block, or "-" when there is none.
  static UString Line(const std::vector<UString>& block, const UString& tag) {
    for (const UString& l : block)
      if (StartsStr(u"<" + tag + u">", l)) return l.substr(tag.size() + 2);
    return u"-";
  }

  ManualClock clock;
  TParsedAccount* account = nullptr;
  std::vector<std::unique_ptr<TParsedTransaction>> owned;
};

TEST_F(OFXWriterTest, HeaderBlock) {
  TStringList lines;
  TOFXWriter().AddOFXHeader(lines);
  const std::vector<UString> expected = {
      u"OFXHEADER:100", u"DATA:OFXSGML", u"VERSION:102", u"SECURITY:NONE", u"ENCODING:USASCII", u"CHARSET:1252",
      u"COMPRESSION:NONE", u"OLDFILEUID:NONE", u"NEWFILEUID:NONE", u"", u"<OFX>", u"<SIGNONMSGSRSV1>", u"<SONRS>",
      u"<STATUS>", u"<CODE>0", u"<SEVERITY>INFO", u"<MESSAGE>OK", u"</STATUS>",
      u"<DTSERVER>20240307120000.000[-5]", u"<LANGUAGE>ENG", u"</SONRS>", u"</SIGNONMSGSRSV1>"};
  EXPECT_EQ(Of(lines), expected);

  const std::pair<const char16_t*, const char16_t*> charsets[] = {
      {u"Japanese", u"CHARSET:932"},      {u"Hebrew", u"CHARSET:1255"}, {u"UTF8", u"CHARSET:CSUNICODE"},
      {u"Unicode", u"CHARSET:CSUNICODE"}, {u"Polish", u"CHARSET:1250"}, {u"utf8", u"CHARSET:1252"}};
  for (const auto& [encoding, charset] : charsets) {
    TOFXSettings s;
    s.Encoding = encoding;
    TStringList header;
    TOFXWriter(s).AddOFXHeader(header);
    EXPECT_EQ(header[5], charset) << ToUtf8(encoding);
    EXPECT_EQ(header[4], UStringView(charset) == u"CHARSET:CSUNICODE" ? u"ENCODING:UTF-8" : u"ENCODING:USASCII");
  }
}

TEST_F(OFXWriterTest, TargetsCountOnlyOnceTheirListWasFilled) {
  const TOFXSettings dominio = OFXTarget(TOFXTarget::DominioContabil);
  TStringList before, after;
  TOFXWriter(dominio).AddOFXHeader(before);
  EXPECT_NE(before.IndexOf(u"<MESSAGE>OK"), -1);
  Listed(dominio).AddOFXHeader(after);
  EXPECT_EQ(after.IndexOf(u"<MESSAGE>OK"), -1);
  EXPECT_NE(after.IndexOf(u"<LANGUAGE>POR"), -1);
  EXPECT_NE(after.IndexOf(u"<DTSERVER>20240307120000[-5]"), -1);
}

TEST_F(OFXWriterTest, CloseAllTagsClosesValueLinesOnly) {
  TOFXSettings s;
  s.CloseAllTags = true;
  TOFXWriter w(s);
  TStringList lines;
  w.AddOFXHeader(lines);
  EXPECT_NE(lines.IndexOf(u"<CODE>0</CODE>"), -1);
  EXPECT_NE(lines.IndexOf(u"<STATUS>"), -1);
  EXPECT_NE(lines.IndexOf(u"</STATUS>"), -1);
  TStringList values;
  TOFXWriter plain;
  plain.AddOFXTag(values, u"A", u"  x  ");
  plain.AddOFXTag(values, u"B", u"y", true);
  plain.AddOFXTag(values, u"C", u"   ");
  plain.TransactionItemToOFX(values, u"D", u" <b>bold</b> ");
  EXPECT_EQ(Of(values), (std::vector<UString>{u"<A>x", u"<B>y</B>", u"<D>bbold/b"}));
}

TEST_F(OFXWriterTest, DateTextsFollowTheTarget) {
  struct Case {
    int target;  // -1: none listed
    TDate date;
    const char16_t* pattern;
    int offsetMinutes;
    bool hasOffset;
    const char16_t* expected;
  };
  const int peach = static_cast<int>(TOFXTarget::PeachTree), money = static_cast<int>(TOFXTarget::MSMoney99),
            dominio = static_cast<int>(TOFXTarget::DominioContabil);
  const Case cases[] = {
      {-1, kMarch7th2024, u"", -300, true, u"20240307000000.000[-5]"},
      {-1, kMarch7th2024 + 0.75, u"", 60, true, u"20240307180000.000[1]"},
      {-1, kMarch7th2024, u"", -330, true, u"20240307000000.000[-5]"},
      {-1, kMarch7th2024, u"", 14 * 60, true, u"20240307000000.000[12]"},
      {-1, kMarch7th2024, u"", -300, false, u"20240307000000.000[0]"},
      {-1, kMarch7th2024, u"YYYYMMDD", -300, true, u"20240307[-5]"},
      {-1, 0, u"", -300, true, u"20240307120000.000[-5]"},      // 0 is now
      {-1, 1e9, u"", -300, true, u"20240307120000.000[-5]"},    // no date: now
      {peach, kMarch7th2024 + 0.5, u"", -300, true, u"20240307"},
      {peach, 0, u"", -300, true, u"18991230"},
      {money, kMarch7th2024 + 0.5, u"YYYY", -300, true, u"20240307120000"},
      {dominio, kMarch7th2024, u"", -300, true, u"20240307000000[-5]"},
  };
  for (const Case& c : cases) {
    clock.OffsetMinutes = c.offsetMinutes;
    clock.HasOffset = c.hasOffset;
    TOFXSettings s;
    s.OFXTarget = c.target;
    EXPECT_EQ(Listed(s).OFXDateToStr(c.date, c.pattern), c.expected) << c.target << " " << c.date;
  }
  EXPECT_EQ(TOFXWriter().OFXDateToStrShort(kMarch7th2024), u"20240307[-5]");
}

TEST_F(OFXWriterTest, TransactionBlock) {
  TParsedTransaction& t = Add(-42.1, u"Corner Store", u"Groceries");
  t.SetReference(u"F1");
  t.SetReference2(u"R9");
  t.SetCheckNum(u"<b>1001");
  TOFXWriter w;
  const std::vector<UString> expected = {u"<STMTTRN>",          u"<TRNTYPE>CHECK", u"<DTPOSTED>20240307000000.000[-5]",
                                         u"<TRNAMT>-42.10",     u"<REFNUM>R9",     u"<FITID>F1",
                                         u"<CHECKNUM>b1001",    u"<NAME>Corner Store", u"<MEMO>Groceries",
                                         u"</STMTTRN>"};
  EXPECT_EQ(Block(w, t), expected);
  EXPECT_EQ(t.CheckNum(), u"b1001");
  EXPECT_EQ(Line(Block(w, Add(12.345)), u"TRNAMT"), u"12.35");
}

TEST_F(OFXWriterTest, TransactionTypeAndCheckNumber) {
  struct Case {
    double amount;
    const char16_t* checkNum;
    uint8_t accountType;
    bool nonNumericChecks;
    int target;
    const char16_t* type;
    const char16_t* checkLine;
  };
  const int xero = static_cast<int>(TOFXTarget::Xero);
  const Case cases[] = {
      {10, u"7", 1, true, 0, u"CREDIT", u"7"},
      {0, u"", 1, true, 0, u"DEBIT", u"-"},
      {-5, u"A-12", 1, true, 0, u"CHECK", u"A-12"},
      {-5, u"1234567890123456", 1, true, 0, u"CHECK", u"123456789012"},
      {-5, u"12", 2, true, 0, u"DEBIT", u"-"},  // never a check on a credit card
      {-5, u"12", 1, true, xero, u"DEBIT", u"12"},
      {-5, u"A-12", 1, false, 0, u"DEBIT", u"-"},
      {-5, u"0", 1, false, 0, u"DEBIT", u"-"},
      {-5, u"12", 1, false, 0, u"CHECK", u"12"},
  };
  for (const Case& c : cases) {
    account->AccountType = c.accountType;
    TParsedTransaction& t = Add(c.amount);
    t.SetCheckNum(c.checkNum);
    TOFXSettings s;
    s.NonNumericChecks = c.nonNumericChecks;
    s.OFXTarget = c.target;
    TOFXWriter w = Listed(s);
    const std::vector<UString> block = Block(w, t);
    EXPECT_EQ(Line(block, u"TRNTYPE"), c.type) << c.amount << " " << ToUtf8(c.checkNum);
    EXPECT_EQ(Line(block, u"CHECKNUM"), c.checkLine) << c.amount << " " << ToUtf8(c.checkNum);
  }
}

TEST_F(OFXWriterTest, NameAndMemo) {
  struct Case {
    const char* payee;
    const char* memo;
    std::function<void(TOFXSettings&)> set;
    const char* name;
    const char* memoLine;
  };
  const auto none = [](TOFXSettings&) {};
  const char* forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const Case cases[] = {
      {"Tom & Jerry<br>Ltd", "Rent <BR>& fees", none, "Tom   JerryLtd", "Rent   fees"},
      {"Shop", "", none, "Shop", "-"},
      {"", "  ", none, "-", "-"},
      {forty, "", none, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "-"},
      {forty, "", [](TOFXSettings& s) { s.OFXTarget = static_cast<int>(TOFXTarget::YNAB); }, forty, "-"},
      {forty, "", [](TOFXSettings& s) { s.QFXTarget = static_cast<int>(TQFXTarget::YNAB); }, forty, "-"},
      {"Café\tBar", "Ünter", none, "Caf? Bar", "?nter"},
      {"Café\tBar", "Ünter", [](TOFXSettings& s) { s.Encoding = u"UTF8"; }, "Café\tBar", "Ünter"},
      {"Shop", "Lunch", [](TOFXSettings& s) { s.AddDescriptionToPayee = true; }, "Shop Lunch", "Lunch"},
      {"Shop", "Lunch with friends", [](TOFXSettings& s) { s.MemoLimit = 5; }, "Shop", "Lunch"},
  };
  for (const Case& c : cases) {
    TOFXSettings s;
    c.set(s);
    TOFXWriter w = Listed(s);
    const std::vector<UString> block = Block(w, Add(-1, U8(c.payee).c_str(), U8(c.memo).c_str()));
    EXPECT_EQ(Line(block, u"NAME"), U8(c.name)) << c.payee;
    EXPECT_EQ(Line(block, u"MEMO"), U8(c.memoLine)) << c.memo;
  }
}

TEST_F(OFXWriterTest, GeneratedReferences) {
  TParsedTransaction& t = Add(-9.99, u"Coffee");
  t.SetReference(u"OWN");
  TOFXSettings s;
  s.GenerateUniqueReference = true;
  TOFXWriter stamped(s);
  EXPECT_EQ(Line(Block(stamped, t), u"FITID"), u"R202403071200000001");
  EXPECT_EQ(Line(Block(stamped, t), u"FITID"), u"R202403071200000002");

  s.DeterministicReference = true;
  TOFXWriter hashed(s);
  const UString first = Line(Block(hashed, t), u"FITID");
  EXPECT_EQ(first, u"R" + FNV1aHash(u"20240307000000.000[-5]-9.99COFFEE"));
  EXPECT_EQ(Line(Block(hashed, t), u"FITID"), first);
  EXPECT_EQ(Line(Block(hashed, Add(-9.99, u"Tea")), u"FITID") == first, false);
}

TEST_F(OFXWriterTest, SplitPartsAreWrittenAsTransactionsOfTheirOwn) {
  TParsedTransaction& parent = Add(-30, u"Market");
  parent.SetRawMemo(u"weekly");
  for (double amount : {-30.0, 0.0}) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetRawCategory(amount ? u"Food" : u"Other");
    part->SetSplitAmount(amount);
    parent.AddSplitTransaction(std::move(part));
  }
  TOFXWriter w;
  const std::vector<UString> block = Block(w, parent);
  EXPECT_EQ(std::count(block.begin(), block.end(), u"<STMTTRN>"), 1);
  EXPECT_EQ(Line(block, u"DTPOSTED"), u"20240307000000.000[-5]");
  EXPECT_EQ(Line(block, u"TRNAMT"), u"-30.00");
  EXPECT_EQ(Line(block, u"NAME"), u"Food /- Market");
  EXPECT_EQ(Line(block, u"MEMO"), u"Food / - weekly");

  TOFXSettings together;
  together.SplitTransactionsSeparate = false;
  TOFXWriter whole(together);
  EXPECT_EQ(Line(Block(whole, parent), u"NAME"), u"Market");
}

TEST_F(OFXWriterTest, DominioContabilNumbersEveryTransaction) {
  TParsedTransaction& t = Add(-3, u"Padaria", u"Padaria centro");
  t.SetRow(17);
  TOFXWriter w = Listed(OFXTarget(TOFXTarget::DominioContabil));
  const std::vector<UString> block = Block(w, t);
  EXPECT_EQ(Line(block, u"CHECKNUM"), u"2024030717");
  EXPECT_EQ(Line(block, u"NAME"), u"-");  // the memo begins with it
  EXPECT_EQ(Line(block, u"DTPOSTED"), u"20240307000000[-5]");
}

TEST_F(OFXWriterTest, AccountBlocks) {
  account->AccountID = u"12-34-5";
  account->Currency = u"eur";
  account->Balance = 1234.5;
  account->BankID = u"999";
  Add(-1).SetDate(kMarch7th2024 - 6);
  Add(-1);
  account->RefreshMinMaxDate();
  TOFXSettings s;
  s.BranchID = u" 42 ";
  TOFXWriter w(s);
  TStringList lines;
  w.AddAccountTypeHeader(lines, *account);
  w.AddAccountHeader(lines, *account);
  w.AddAccountFooter(lines, *account);
  w.AddAccountTypeFooter(lines, *account);
  const std::vector<UString> expected = {
      u"<BANKMSGSRSV1>", u"<STMTTRNRS>", u"<TRNUID>0", u"<STATUS>", u"<CODE>0", u"<SEVERITY>INFO", u"<MESSAGE>OK",
      u"</STATUS>", u"<STMTRS>", u"<CURDEF>EUR", u"<BANKACCTFROM>", u"<BANKID>122000661", u"<BRANCHID>42",
      u"<ACCTID>12345", u"<ACCTTYPE>CHECKING", u"</BANKACCTFROM>", u"<BANKTRANLIST>",
      u"<DTSTART>20240301000000.000[-5]", u"<DTEND>20240307000000.000[-5]", u"</BANKTRANLIST>", u"<LEDGERBAL>",
      u"<BALAMT>1234.50", u"<DTASOF>20240307000000.000[-5]", u"</LEDGERBAL>", u"</STMTRS>", u"</STMTTRNRS>",
      u"</BANKMSGSRSV1>"};
  EXPECT_EQ(Of(lines), expected);

  account->AccountType = 4;
  TStringList investment;
  w.AddAccountHeader(investment, *account);
  w.AddAccountFooter(investment, *account);
  const std::vector<UString> inv = Of(investment);
  EXPECT_EQ(inv[7], u"<INVSTMTRS>");
  EXPECT_EQ(inv[8], u"<DTASOF>20240307000000.000[-5]");
  EXPECT_EQ(inv[11], u"<BROKERID>1");
  EXPECT_EQ(inv.back(), u"</INVSTMTTRNRS>");
  EXPECT_EQ(std::count(inv.begin(), inv.end(), u"<LEDGERBAL>"), 0);
}

TEST_F(OFXWriterTest, AccountIdentification) {
  struct Case {
    uint8_t type;
    std::function<void(TParsedAccount&, TOFXSettings&)> set;
    const char16_t* expected;  // the lines inside the account element, joined by "|"
  };
  const Case cases[] = {
      {0, [](TParsedAccount&, TOFXSettings&) {}, u"<BANKID>122000661|<ACCTID>10000001|<ACCTTYPE>CHECKING"},
      {0, [](TParsedAccount&, TOFXSettings& s) { s.DefaultAccountType = u"MONEYMARKET"; },
       u"<BANKID>122000661|<ACCTID>10000001|<ACCTTYPE>MONEYMARKET"},
      {0, [](TParsedAccount&, TOFXSettings& s) { s.DefaultAccountType = u"Savings"; },
       u"<BANKID>122000661|<ACCTID>10000001|<ACCTTYPE>SAVINGS"},
      {7, [](TParsedAccount& a, TOFXSettings& s) { a.BankID = u"555"; s.KeepAsInSource = true; },
       u"<BANKID>555|<ACCTID>10000001|<ACCTTYPE>CREDITLINE"},
      {8, [](TParsedAccount& a, TOFXSettings& s) { a.AccountID = u"1"; a.TargetAccountID = u" 9-9 "; s.DefaultBankID = u"  "; },
       u"<BANKID>122000661|<ACCTID>99|<ACCTTYPE>SAVINGS"},
      {2, [](TParsedAccount& a, TOFXSettings& s) { a.AccountID = u"4111-1111"; s.DefaultAccountID = u" 77 "; },
       u"<ACCTID>41111111"},
      {2, [](TParsedAccount&, TOFXSettings& s) { s.DefaultAccountID = u" 77 "; }, u"<ACCTID>77"},
  };
  for (const Case& c : cases) {
    TParsedAccount& a = *Accounts().Create(u"x.csv");
    a.AccountType = c.type;
    TOFXSettings s;
    c.set(a, s);
    TStringList lines;
    TOFXWriter(s).AddAccountHeader(lines, a);
    const int from = lines.IndexOf(c.type == 2 ? u"<CCACCTFROM>" : u"<BANKACCTFROM>");
    const int to = lines.IndexOf(c.type == 2 ? u"</CCACCTFROM>" : u"</BANKACCTFROM>");
    ASSERT_GE(from, 0);
    UString inside;
    for (int i = from + 1; i < to; ++i) inside += (i > from + 1 ? u"|" : u"") + lines[i];
    EXPECT_EQ(inside, c.expected) << ToUtf8(c.expected);
  }
}

TEST_F(OFXWriterTest, CurrencyFallsBackToTheDefaultOrIsForced) {
  auto curdef = [&](const TOFXSettings& s) {
    TStringList lines;
    TOFXWriter(s).AddAccountHeader(lines, *account);
    return lines[8];
  };
  TOFXSettings s;
  s.DefaultCurrency = u"cad";
  EXPECT_EQ(curdef(s), u"<CURDEF>CAD");
  account->Currency = u"gbp";
  EXPECT_EQ(curdef(s), u"<CURDEF>GBP");
  s.ForceCurrency = true;
  EXPECT_EQ(curdef(s), u"<CURDEF>CAD");
}

TEST_F(OFXWriterTest, SecurityList) {
  RegisterSecurityLookup(Securities(), u"123456789", u"CUSIP", u"Bonds <A&B>", u"");
  RegisterSecurityLookup(Securities(), u"US0378331005", u"ISIN", u"Apple", u"AAPL");
  TStringList lines;
  // The registry numbers the securities it lists.
  TOFXWriter().OFXSecurities(lines, Securities());
  const std::vector<UString> expected = {
      u"<SECLISTMSGSRSV1>", u"<SECLIST>", u"<MFINFO>", u"<SECINFO>", u"<SECID>", u"<UNIQUEID>0",
      u"<UNIQUEIDTYPE>CUSIP", u"</SECID>", u"<SECNAME>Bonds &lt;A&amp;B&gt;", u"</SECINFO>", u"<MFTYPE>OTHER",
      u"</MFINFO>", u"<MFINFO>", u"<SECINFO>", u"<SECID>", u"<UNIQUEID>1", u"<UNIQUEIDTYPE>ISIN",
      u"</SECID>", u"<SECNAME>Apple", u"<TICKER>AAPL", u"</SECINFO>", u"<MFTYPE>OTHER", u"</MFINFO>",
      u"</SECLIST>", u"</SECLISTMSGSRSV1>"};
  EXPECT_EQ(Of(lines), expected);
}

TEST_F(OFXWriterTest, DropDownListsAndWordHelpers) {
  TStringList list;
  TOFXWriter w;
  w.FillOFXVersions(list);
  ASSERT_EQ(list.Count(), 11);
  EXPECT_EQ(list[static_cast<int>(TOFXTarget::DominioContabil)], U8("Domínio Contábil"));
  EXPECT_EQ(list[static_cast<int>(TOFXTarget::SimplyAccounting)], u"Simply Accounting");
  w.FillQFXVersions(list);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list[static_cast<int>(TQFXTarget::YNAB)], u"YNAB");
  TOFXWriter::FillOFXEncoding(list);
  EXPECT_EQ(list.Count(), 5);
  TOFXWriter::FillCurrencies(list);
  ASSERT_EQ(list.Count(), 176);
  EXPECT_EQ(list[0], u"USD");
  EXPECT_EQ(list[175], u"ETH");

  for (const auto& [raw, type] : std::vector<std::pair<UString, UString>>{
           {u"Visa", u"CREDITCARD"}, {u"INVST", u"INVESTMENT"}, {u"creditline", u"CREDITLINE"},
           {u"Savings", u"SAVINGS"}, {u"cash", u"CHECKING"}, {u"", u"CHECKING"}})
    EXPECT_EQ(TOFXWriter::OFXAccountType(raw), type) << ToUtf8(raw);
  for (const auto& [raw, action] : std::vector<std::pair<UString, UString>>{
           {u" buystock ", u"BUY"}, {u"SellMF", u"SELL"}, {u" reinvest", u"REINVEST"}, {u"", u""}})
    EXPECT_EQ(TOFXWriter::GetInvestmentAction(raw), action) << ToUtf8(raw);
  EXPECT_EQ(EscapeOFXString(u"a&b<c>d&amp;"), u"a&amp;b&lt;c&gt;d&amp;amp;");
}

// A whole file as a converter composes it: the bytes are pinned by a golden
// file, and reading them back gives the transactions that were written.
TEST_F(OFXWriterTest, WrittenFileReadsBackThroughTheReader) {
  account->AccountName = u"Checking";
  account->AccountID = u"555-01";
  account->Balance = 90;
  TParsedTransaction& rent = Add(-1200, u"Landlord", u"March rent");
  rent.SetCheckNum(u"311");
  rent.SetReference(u"T1");
  TParsedTransaction& pay = Add(1500.25, u"ACME Payroll", u"");
  pay.SetDate(kMarch7th2024 + 1);
  pay.SetReference(u"T2");
  TParsedAccount* card = Accounts().Create(u"card.csv");
  card->AccountType = 2;
  card->AccountID = u"4111";
  owned.push_back(std::make_unique<TParsedTransaction>(card));
  TParsedTransaction& coffee = *owned.back();
  coffee.SetDate(kMarch7th2024);
  coffee.SetAmount(-4.5);
  coffee.SetPayee(u"Coffee & Co");
  coffee.SetCheckNum(u"9");

  TOFXSettings s;
  s.DeterministicReference = true;
  TOFXWriter w(s);
  TStringList lines;
  w.AddOFXHeader(lines);
  for (TParsedAccount* a : {account, card}) {
    w.AddAccountTypeHeader(lines, *a);
    w.AddAccountHeader(lines, *a);
    for (TParsedTransaction* t : a->Transactions()) w.AddTransaction(lines, *t);
    w.AddAccountFooter(lines, *a);
    w.AddAccountTypeFooter(lines, *a);
  }
  w.AddOFXFooter(lines);
  const auto path = std::filesystem::path(::testing::TempDir()) / "kestrow_written.ofx";
  SaveOFXFile(lines, path, w.FileEncoding());
  const std::string bytes = testing::ReadBytes(path);
  EXPECT_EQ(bytes, testing::ReadBytes(std::filesystem::path(KESTROW_TEST_DATA) / "ofx" / "written.ofx"));

  TStatementSet set;
  const FormatSettings fs = DotSettings();
  const TParserTextRecognition text(fs);
  std::vector<UString> read;
  const int count = TOFXReader(set, text, fs).ParseFile(
      path, [](int, int) { return true; },
      [&](TParsedTransaction& T) {
        read.push_back(T.AccountID() + u"|" + FormatFloat(u"0.00", T.Amount(), fs) + u"|" + T.Payee() + u"|" +
                       T.Memo() + u"|" + T.CheckNum() + u"|" + T.TransType() + u"|" +
                       FormatDateTime(u"yyyy-mm-dd", T.Date(), fs));
      });
  std::filesystem::remove(path);
  EXPECT_EQ(count, 3);
  const std::vector<UString> expected = {u"55501|-1200.00|Landlord|March rent|311|CHECK|2024-03-07",
                                         u"55501|1500.25|ACME Payroll|||CREDIT|2024-03-08",
                                         u"4111|-4.50|Coffee Co|||DEBIT|2024-03-07"};
  EXPECT_EQ(read, expected);
  ASSERT_EQ(set.Accounts.Count(), 2);
  EXPECT_EQ(set.Accounts[1]->AccountType, 2);
  EXPECT_EQ(set.Accounts[0]->RawBalance, u"90.00");
}

// The header names the code page the file's bytes are in, so that a reader
// that takes its word (ours, on a Western machine) gets the letters back:
// "Polish" is Windows-1250, "Western" the machine's ANSI code page.
TEST_F(OFXWriterTest, HeaderNamesTheCodePageOfTheBytes) {
  struct Case {
    const char16_t* encoding;
    int machine;  // the writing machine's ANSI code page
    const char16_t* charset;
    const char16_t* payee;
  };
  const Case cases[] = {
      {u"Polish", 1252, u"CHARSET:1250", u"Zażółć Łódź ąę"},
      {u"Polish", 1251, u"CHARSET:1250", u"Zażółć Łódź ąę"},
      {u"Hebrew", 1250, u"CHARSET:1255", u"קפה שלום"},
      {u"Japanese", 1250, u"CHARSET:932", u"日本 コンビニ"},
      {u"UTF8", 1250, u"CHARSET:CSUNICODE", u"Ωμέγα Łódź 日本"},
      // Names are folded to ASCII in "Western" files; the header still
      // names the page the rest of the file is in.
      {u"Western", 1252, u"CHARSET:1252", u"Corner shop"},
      {u"Western", 1251, u"CHARSET:1251", u"Corner shop"},
      {u"Western", 932, u"CHARSET:932", u"Corner shop"},
  };
  const auto path = std::filesystem::path(::testing::TempDir()) / "kestrow_written_charset.ofx";
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.encoding) + " on " + std::to_string(c.machine));
    TOFXSettings s;
    s.Encoding = c.encoding;
    FormatSettings machine = DotSettings();
    machine.AnsiCodePage = c.machine;
    TOFXWriter w(s, machine);
    Accounts().Clear();
    account = Accounts().Create(u"bank.csv");
    TParsedTransaction& t = Add(-12.5, c.payee);
    TStringList lines;
    w.AddOFXHeader(lines);
    w.AddAccountTypeHeader(lines, *account);
    w.AddAccountHeader(lines, *account);
    w.AddTransaction(lines, t);
    w.AddAccountFooter(lines, *account);
    w.AddAccountTypeFooter(lines, *account);
    w.AddOFXFooter(lines);
    EXPECT_EQ(lines[5], c.charset);
    SaveOFXFile(lines, path, w.FileEncoding());
    EXPECT_NE(testing::ReadBytes(path).find("\r\n" + ToUtf8(UString(c.charset)) + "\r\n"), std::string::npos);

    TStatementSet set;
    const FormatSettings reader = DotSettings();
    const TParserTextRecognition text(reader);
    std::vector<UString> payees;
    TOFXReader(set, text, reader).ParseFile(path, [](int, int) { return true; },
                                            [&](TParsedTransaction& T) { payees.push_back(T.Payee()); });
    EXPECT_EQ(payees, std::vector<UString>{c.payee});
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kestrow
