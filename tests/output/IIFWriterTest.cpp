#include <limits>
#include <memory>
#include <random>
#include <string_view>

#include "IifChecker.h"
#include "tests/support/TestSet.h"
#include "OutputFixture.h"
#include "output/IIFWriter.h"
#include "platform/DateTime.h"
#include "platform/NumberFormat.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

constexpr TDate kMarch7th2024 = 45358;

// Field i of a tab-separated line.
UString Cell(const UString& line, size_t i) {
  size_t start = 0;
  for (; i > 0; --i) start = line.find(u'\t', start) + 1;
  return line.substr(start, line.find(u'\t', start) - start);
}

UString Unquoted(const UString& cell) { return cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell; }

class IIFWriterTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    account = Accounts().Create(u"bank.csv");
    account->AccountName = u"Checking";
  }

  TParsedTransaction& Add(double amount, const char16_t* payee = u"", const char16_t* memo = u"") {
    auto t = std::make_unique<TParsedTransaction>(account);
    t->SetDate(kMarch7th2024);
    t->SetAmount(amount);
    t->SetMappedPayee(payee);
    t->SetMemo(memo);
    return *list.Add(std::move(t));
  }

  static TParsedTransaction& AddPart(TParsedTransaction& parent, double amount, const char16_t* category,
                                     const char16_t* memo = u"") {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitAmount(amount);
    part->SetMappedCategory(category);
    part->SetMemo(memo);
    TParsedTransaction& ref = *part;
    parent.AddSplitTransaction(std::move(part));
    return ref;
  }

  // The block lines of T alone (no header), checked as a whole file on the way.
  std::vector<UString> Block(const TParsedTransaction& t, uint8_t kind = IIFGeneralLedger,
                             const FormatSettings& fs = DotSettings()) {
    TStringList list;
    IIFTransactionsHeader(list, kind);
    IIFTransactionsAdd(list, t, kind, fs);
    const std::vector<UString> lines = Lines(list);
    if (kind == IIFGeneralLedger) {
      const std::vector<std::string> problems = CheckIif(lines);
      EXPECT_TRUE(problems.empty()) << problems.front();
    }
    return std::vector<UString>(lines.begin() + 3, lines.end());
  }

  // n transactions with texts from the alphabet, whole-cent amounts, any
  // dates, and one in four split (some parts adding up, some not).
  void AddRandom(std::mt19937& random, int n, std::u16string_view alphabet, unsigned longest = 11) {
    auto text = [&] {
      UString s;
      const int count = static_cast<int>(random() % (longest + 1));
      for (int i = 0; i < count; ++i) s += alphabet[random() % alphabet.size()];
      return s;
    };
    auto cents = [&] { return (static_cast<double>(random() % 2000001) - 1000000) / 100; };
    for (int i = 0; i < n; ++i) {
      TParsedTransaction& t = Add(cents(), text().c_str(), text().c_str());
      t.SetDate(static_cast<double>(random() % 80000));
      t.SetCheckNum(text());
      t.SetMappedCategory(text());
      t.SetRawClass(random() % 2 ? text() : UString());
      t.SetRawTag(text());
      t.SetIIFType(random() % 3 ? UString() : text());
      if (random() % 4 == 0) {
        // Parts that add up to the parent's amount, cent by cent.
        const int parts = static_cast<int>(random() % 4);
        long long rest = std::llround(t.Amount() * 100);
        for (int p = 0; p < parts; ++p) {
          const long long share = p + 1 == parts ? rest : rest / 2;
          rest -= share;
          AddPart(t, static_cast<double>(share) / 100, text().c_str(), text().c_str());
        }
        if (parts == 0) t.SetAmount(0);
        t.SetSplitParent(true);
      } else if (random() % 4 == 0) {
        // Parts of any amount, fractions of a cent included: the writer balances the block.
        const int parts = static_cast<int>(random() % 4);
        for (int p = 0; p < parts; ++p)
          AddPart(t, cents() + static_cast<double>(random() % 1000) / 100000, text().c_str(), text().c_str());
        t.SetSplitParent(true);
      }
      account->AccountName = text();
    }
  }

  TParsedAccount* account = nullptr;
  TParsedTransactionList list;
};

TEST_F(IIFWriterTest, PlainTransactions) {
  struct Case {
    const char* what;
    double amount;
    const char16_t* trnsAmount;
    const char16_t* splAccount;
    const char16_t* splAmount;
  };
  const Case cases[] = {
      {"withdrawal", -12.5, u"-12.50", u"Expenses", u"12.50"},
      {"deposit", 1234.5, u"1234.50", u"Income", u"-1234.50"},
      {"zero", 0, u"0.00", u"Expenses", u"0.00"},
      {"large, no thousands separators", 1234567.891, u"1234567.89", u"Income", u"-1234567.89"},
      {"below half a cent, negative", -0.004, u"-0.00", u"Expenses", u"0.00"},
      {"below half a cent, positive", 0.004, u"0.00", u"Income", u"-0.00"},
  };
  for (const auto& c : cases) {
    TParsedTransaction& t = Add(c.amount, u"Shop", u"card 1234");
    t.SetCheckNum(u"101");
    const std::vector<UString> block = Block(t);
    ASSERT_EQ(block.size(), 3u) << c.what;
    EXPECT_EQ(block[0], u"TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Checking\"\t\"101\"\t\"Shop\"\t" +
                            UString(c.trnsAmount) + u"\t\"card 1234\"")
        << c.what;
    EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"" + UString(c.splAccount) +
                            u"\"\t\"101\"\t\"\"\t" + UString(c.splAmount) + u"\t\"card 1234\"")
        << c.what;
    EXPECT_EQ(block[2], u"ENDTRNS");
  }
}

TEST_F(IIFWriterTest, TypeCategoryAndClassCells) {
  TParsedTransaction& t = Add(-5, u"A [b] \"c\"", u"memo [kept]");
  t.SetIIFType(u"CHECK");
  t.SetCheckNum(u"[7]");
  t.SetMappedCategory(u" Food [x] ");
  t.SetRawTag(u"tag[1]");
  std::vector<UString> block = Block(t);
  EXPECT_EQ(block[0], u"TRNS\t\"03/07/2024\"\t\"CHECK\"\t\"Checking\"\t\"[7]\"\t\"A -b- \"c\"\"\t-5.00\t\"memo [kept]\"");
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"\"\t\" Food -x- \"\t\"[7]\"\t\"tag-1-\"\t5.00\t\"memo [kept]\"");

  // A class wins over a tag; a category of blanks is no category.
  t.SetRawClass(u"Dept");
  t.SetMappedCategory(u"   ");
  block = Block(t);
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"\"\t\"Expenses\"\t\"[7]\"\t\"Dept\"\t5.00\t\"memo [kept]\"");
}

TEST_F(IIFWriterTest, AccountNames) {
  TParsedTransaction& t = Add(1);
  account->TargetAccountName = u"Mapped";
  EXPECT_TRUE(Block(t)[0].starts_with(u"TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Mapped\"\t"));
  account->TargetAccountName.clear();
  account->AccountName.clear();
  EXPECT_TRUE(Block(t)[0].starts_with(u"TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Bank\"\t"));
  // A transaction outside any account goes to the default bank account.
  TParsedTransaction loose;
  loose.SetAmount(2);
  EXPECT_TRUE(Block(loose)[0].starts_with(u"TRNS\t\"12/30/1899\"\t\"GENERAL LEDGER\"\t\"Bank\"\t"));
}

TEST_F(IIFWriterTest, SplitParentWritesOneLinePerPart) {
  TParsedTransaction& t = Add(100, u"Payroll", u"parent memo");
  t.SetCheckNum(u"55");
  AddPart(t, 60.01, u"Salary", u"base");
  TParsedTransaction& bonus = AddPart(t, 39.99, u"");
  bonus.SetIIFType(u"X");
  bonus.SetRawClass(u"C");
  bonus.SetDate(1);  // the parent's date is written
  const std::vector<UString> block = Block(t);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], u"TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Checking\"\t\"55\"\t\"Payroll\"\t100.00\t\"parent memo\"");
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Salary\"\t\"55\"\t\"\"\t-60.01\t\"base\"");
  EXPECT_EQ(block[2], u"SPL\t\"03/07/2024\"\t\"\"\t\"Income\"\t\"55\"\t\"C\"\t-39.99\t\"\"");
  EXPECT_EQ(block[3], u"ENDTRNS");

  // A part alone appends nothing, not even ENDTRNS.
  TStringList lines;
  IIFTransactionsAdd(lines, *t.Split()[0], IIFGeneralLedger, DotSettings());
  EXPECT_TRUE(lines.IsEmpty());
}

// The SPL lines of a split block add up to minus its TRNS amount as written:
// what the parts leave over, in whole cents, goes on one more line booked like
// the mirror line of an unsplit transaction. Block() checks every block.
TEST_F(IIFWriterTest, SplitBlocksAlwaysBalance) {
  struct Part { double amount; const char16_t* category; };
  struct Case {
    const char* what;
    double amount;
    const char16_t* category;  // the parent's
    std::vector<Part> parts;
    uint8_t kind;
    const char16_t* trns;                 // TRNS amount
    std::vector<const char16_t*> spls;    // "account amount" of every SPL line
  };
  const Case cases[] = {
      {"a fee part alone", -100, u"", {{-0.5, u""}}, IIFGeneralLedger, u"-100.00",
       {u"Expenses 0.50", u"Expenses 99.50"}},
      {"a zero part", 500, u"", {{0, u""}}, IIFGeneralLedger, u"500.00", {u"Expenses 0.00", u"Income -500.00"}},
      {"parts rounded one by one", 10, u"", {{3.333, u"a"}, {3.333, u"b"}, {3.334, u"c"}}, IIFGeneralLedger,
       u"10.00", {u"a -3.33", u"b -3.33", u"c -3.33", u"Income -0.01"}},
      {"parts over the parent, category", 10, u"Misc", {{4, u"a"}, {7, u""}}, IIFGeneralLedger, u"10.00",
       {u"a -4.00", u"Income -7.00", u"Misc 1.00"}},
      {"parts under the parent", 10, u"", {{4, u"a"}, {5, u"b"}}, IIFGeneralLedger, u"10.00",
       {u"a -4.00", u"b -5.00", u"Income -1.00"}},
      {"no parts", 10, u"", {}, IIFGeneralLedger, u"10.00", {u"Income -10.00"}},
      {"already balanced", 100, u"", {{60.01, u"x"}, {39.99, u"y"}}, IIFGeneralLedger, u"100.00",
       {u"x -60.01", u"y -39.99"}},
      {"balanced only as written", 1, u"", {{0.334, u"x"}, {0.666, u"y"}}, IIFGeneralLedger, u"1.00",
       {u"x -0.33", u"y -0.67"}},
      {"zero parent, zero parts", 0, u"", {{0, u"x"}}, IIFGeneralLedger, u"0.00", {u"x 0.00"}},
      {"bill, a part short", -20, u"", {{-15, u"Stock"}}, IIFBill, u"20.00", {u"Stock -15.00", u"Expenses -5.00"}},
      {"bill, a credit", 20, u"", {{5, u"x"}}, IIFBill, u"-20.00", {u"x 5.00", u"Income 15.00"}},
      {"more cents than a double holds", 12345678901234.5, u"", {{0.01, u"x"}}, IIFGeneralLedger,
       u"12345678901234.50", {u"x -0.01", u"Income -12345678901234.49"}},
  };
  for (const auto& c : cases) {
    TParsedTransaction& t = Add(c.amount);
    t.SetMappedCategory(c.category);
    t.SetSplitParent(true);
    for (const Part& p : c.parts) AddPart(t, p.amount, p.category);
    const std::vector<UString> block = Block(t, c.kind);  // checked, bills as well
    ASSERT_EQ(block.size(), c.spls.size() + 2) << c.what;
    EXPECT_EQ(Cell(block[0], 6), c.trns) << c.what;
    for (size_t i = 0; i < c.spls.size(); ++i)
      EXPECT_EQ(Unquoted(Cell(block[i + 1], 3)) + u" " + Cell(block[i + 1], 6), c.spls[i]) << c.what << " " << i;
    EXPECT_EQ(block.back(), u"ENDTRNS") << c.what;
  }
}

TEST_F(IIFWriterTest, RemainderLineCarriesTheParentsCells) {
  TParsedTransaction& t = Add(-100, u"Card shop", u"parent memo");
  t.SetCheckNum(u"77");
  t.SetRawClass(u"Dept[2]");
  AddPart(t, -0.5, u"Fees", u"fee");
  const std::vector<UString> block = Block(t);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Fees\"\t\"77\"\t\"\"\t0.50\t\"fee\"");
  EXPECT_EQ(block[2], u"SPL\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Expenses\"\t\"77\"\t\"Dept-2-\"\t99.50\t"
                      u"\"parent memo\"");
  // With a type of its own the parent's SPL type cell is empty, as on its mirror line.
  t.SetIIFType(u"CHECK");
  EXPECT_EQ(Cell(Block(t)[2], 2), u"\"\"");
}

// An amount that is not a whole number of cents when written (not a number)
// leaves the block as it is rather than guessing a remainder.
TEST_F(IIFWriterTest, NoRemainderLineForAnAmountThatIsNotANumber) {
  TParsedTransaction& t = Add(10);
  AddPart(t, std::numeric_limits<double>::quiet_NaN(), u"x");
  TStringList lines;
  IIFTransactionsAdd(lines, t, IIFGeneralLedger, DotSettings());
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(Cell(lines[1], 6), u"NAN");
}

TEST_F(IIFWriterTest, LineBreaksAndTabsNeverSplitTheFile) {
  TParsedTransaction& t = Add(-3, u"Pay\tee", u"first line\r\nsecond\tline\rthird\nfourth");
  t.SetCheckNum(u"1\t2");
  t.SetMappedCategory(u"Cat\negory");
  t.SetRawClass(u"Cl\r\nass");
  t.SetIIFType(u"GEN\tERAL");
  account->AccountName = u"Check\ning";
  const std::vector<UString> block = Block(t);  // checked
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0], u"TRNS\t\"03/07/2024\"\t\"GENERAL\"\t\"Check ing\"\t\"12\"\t\"Payee\"\t-3.00\t"
                      u"\"first line secondline third fourth\"");
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"\"\t\"Cat egory\"\t\"12\"\t\"Cl ass\"\t3.00\t"
                      u"\"first line secondline third fourth\"");
}

// Every control character in a value becomes a blank (CR LF together one),
// TABs are dropped, and the characters around the control range stay.
TEST_F(IIFWriterTest, ControlCharactersInEveryValueBecomeBlanks) {
  using namespace std::string_view_literals;
  struct Case { const char* what; std::u16string_view in; std::u16string_view out; };
  const Case cases[] = {
      {"NUL", u"a\0b"sv, u"a b"sv},
      {"two NULs", u"a\0\0b"sv, u"a  b"sv},
      {"U+0001", u"a\001b"sv, u"a b"sv},
      {"ESC", u"a\033(Bb"sv, u"a (Bb"sv},
      {"U+001F", u"a\037b"sv, u"a b"sv},
      {"DEL", u"a\177b"sv, u"a b"sv},
      {"VT and FF", u"a\v\fb"sv, u"a  b"sv},
      {"CR LF", u"a\r\nb"sv, u"a b"sv},
      {"LF CR", u"a\n\rb"sv, u"a  b"sv},
      {"TAB dropped", u"a\tb"sv, u"ab"sv},
      {"at both ends", u"\007a\033"sv, u" a "sv},
      {"blank, tilde and U+0080 stay", u"a ~\u0080b"sv, u"a ~\u0080b"sv},
  };
  for (const auto& c : cases) {
    const UString in(c.in);
    const UString out = u"\"" + UString(c.out) + u"\"";
    TParsedTransaction& t = Add(-3);
    t.SetMappedPayee(in);
    t.SetMemo(in);
    t.SetCheckNum(in);
    t.SetMappedCategory(u"c" + in);
    t.SetRawClass(in);
    t.SetIIFType(in);
    account->AccountName = in;
    const std::vector<UString> block = Block(t);  // checked
    ASSERT_EQ(block.size(), 3u) << c.what;
    for (size_t cell : {2, 3, 4, 5, 7}) EXPECT_EQ(Cell(block[0], cell), out) << c.what << ", TRNS cell " << cell;
    for (size_t cell : {4, 5, 7}) EXPECT_EQ(Cell(block[1], cell), out) << c.what << ", SPL cell " << cell;
    EXPECT_EQ(Cell(block[1], 3), u"\"c" + UString(c.out) + u"\"") << c.what << ", category";
    EXPECT_EQ(std::count(block[0].begin(), block[0].end(), u'\t'), 7) << c.what;
    EXPECT_EQ(std::count(block[1].begin(), block[1].end(), u'\t'), 7) << c.what;
  }
}

TEST_F(IIFWriterTest, Dates) {
  struct Case { TDate date; const char16_t* text; };
  const Case cases[] = {
      {0, u"12/30/1899"}, {kMarch7th2024, u"03/07/2024"}, {45351.75, u"02/29/2024"}, {2, u"01/01/1900"},
  };
  for (const auto& c : cases) {
    TParsedTransaction& t = Add(1);
    t.SetDate(c.date);
    EXPECT_EQ(Block(t)[0].substr(5, 12), u"\"" + UString(c.text) + u"\"") << c.date;
  }
}

// Date and amount cells are made without the general formatters; they must
// give the formatters' texts: every day of the years around today, days and
// times across the whole calendar (a time just before midnight is the next
// day), its first and last day, and amounts past the quick path's range.
TEST_F(IIFWriterTest, DateAndAmountCellsAreTheFormattersTexts) {
  TParsedTransaction& t = Add(1);
  auto trns = [&](const FormatSettings& fs) {
    TStringList lines;
    IIFTransactionsAdd(lines, t, IIFGeneralLedger, fs);
    return lines[0];
  };
  std::vector<double> dates = {-693593, -693592.5, 2958465, 2958465.99999999, -1.25, -0.5, 0, 0.99999999,
                               0.9999999999, 59, 60, 61, 45351.999999994, 45351.999999995};
  for (double d = 0; d < 80000; ++d) dates.push_back(d);  // 1899 to 2119
  std::mt19937 random(4);
  for (int i = 0; i < 20000; ++i)
    dates.push_back(-693593 + static_cast<double>(random() % 3652059) + static_cast<double>(random() % 1000000) / 1e6);
  for (double d : dates) {
    t.SetDate(d);
    ASSERT_EQ(Cell(trns(DotSettings()), 1), u"\"" + FormatDateTime(IIFDateFormat, d, DotSettings()) + u"\"") << d;
  }
  for (double d : {-693594.0, 2958466.0, 2958465.9999999999, std::numeric_limits<double>::infinity(), 1e300}) {
    t.SetDate(d);
    EXPECT_THROW(trns(DotSettings()), EConvertError) << d;
  }

  t.SetDate(kMarch7th2024);
  for (double amount : {1e13, -1e13, 12345678901234.56, 1e15 + 0.5, -1e20, 1e300, -0.0, 0.004, -0.004,
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    t.SetAmount(amount);
    for (const FormatSettings& fs : {DotSettings(), CommaSettings()}) {
      const UString expected = FormatFloat(IIFAmountFormat, amount == 0 ? 0.0 : amount, fs);
      EXPECT_EQ(Cell(trns(fs), 6), expected) << amount;
    }
  }
}

TEST_F(IIFWriterTest, SettingsAreArgumentsNotGlobals) {
  TParsedTransaction& t = Add(-1234.5, u"Shop");
  AddPart(Add(2500.25), 2500.25, u"Rent");

  FormatSettings european = CommaSettings();
  auto write = [&](const FormatSettings& fs) {
    TStringList lines;
    IIFTransactionsHeader(lines, IIFGeneralLedger);
    for (const auto& item : list) IIFTransactionsAdd(lines, *item, IIFGeneralLedger, fs);
    return Lines(lines);
  };
  const std::vector<UString> dot = write(DotSettings());
  EXPECT_EQ(write(IIFFormatSettings(european)), dot);
  // The caller's own settings are left as they were.
  EXPECT_EQ(european.DecimalSeparator, u',');
  EXPECT_EQ(european.DateSeparator, u'.');
  // A machine locale with a decimal comma, pinned by name.
  EXPECT_EQ(write(IIFFormatSettings(FormatSettings::FromLocale("de_DE"))), dot);
  // The date pattern's slashes are literal: only the amounts follow the settings.
  const std::vector<UString> comma = write(european);
  EXPECT_EQ(comma[3], u"TRNS\t\"03/07/2024\"\t\"GENERAL LEDGER\"\t\"Checking\"\t\"\"\t\"Shop\"\t-1234,50\t\"\"");
  (void)t;
}

TEST_F(IIFWriterTest, DateOutsideTheCalendarFailsTheWrite) {
  // A date no calendar can show fails the whole write (the conversion reports
  // it) rather than putting a made-up date into the file.
  TParsedTransaction& t = Add(1);
  t.SetDate(std::numeric_limits<double>::quiet_NaN());
  TStringList lines;
  lines.Add(u"earlier");
  EXPECT_THROW(IIFTransactionsAdd(lines, t, IIFGeneralLedger, DotSettings()), EConvertError);
  EXPECT_EQ(Lines(lines), std::vector<UString>{u"earlier"});
}

// Any texts and any whole-cent amounts give a file the checker accepts.
TEST_F(IIFWriterTest, RandomTransactionsAlwaysGiveASoundFile) {
  std::mt19937 random(20240307);
  AddRandom(random, 300, u"ab Z09\t\r\n\"[]/;,.-é€");
  TStringList lines;
  IIFTransactionsHeader(lines, IIFGeneralLedger);
  for (const auto& item : list) IIFTransactionsAdd(lines, *item, IIFGeneralLedger, IIFFormatSettings(CommaSettings()));
  const std::vector<std::string> problems = CheckIif(Lines(lines));
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
  EXPECT_GE(lines.Count(), 3 + 300 * 2);
}

// The file writer gives the lines in the ANSI code page as the encoder writes
// them, each ended by LF, whatever the chunk size: characters the code page
// lacks, surrogate pairs (one "?" each, also when a dropped TAB brings the
// halves together), lone halves, at every chunk boundary.
TEST_F(IIFWriterTest, FileBytesAreTheLinesInAnsi) {
  std::mt19937 random(77);
  AddRandom(random, 400, u"aZ9 \t\r\"[]-é€ŒÿĀ中\U0001F600\xD800\xDC00\u0080\u009F\uFFFDŁЖ語ễ\u0303");
  Add(-1, u"\xD83D\t\xDE00 \xD83D", u"\xDE00\t\xD83D\xD83D\t");
  // Long texts, mostly plain ASCII: runs of plain characters that the
  // writer copies in blocks, broken at any place.
  AddRandom(random, 300, u"abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789.,/-[]\"é\t\r\u0080\x01\x7F", 60);
  // Western, Central European, Japanese (two bytes a character, never
  // split) and Vietnamese (letters written with combining marks).
  for (const int page : {1252, 1250, 932, 1258})
  for (uint8_t kind : {IIFGeneralLedger, IIFBill, IIFCashSale}) {
    const Encoding ansi = Encoding::ANSI(page);
    TStringList lines;
    IIFTransactionsHeader(lines, kind);
    for (const auto& item : list) IIFTransactionsAdd(lines, *item, kind, DotSettings());
    std::vector<uint8_t> expected;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::vector<uint8_t> line = ansi.Encode(lines[i]);
      expected.insert(expected.end(), line.begin(), line.end());
      expected.push_back('\n');
    }
    for (size_t chunk : {size_t{1}, size_t{100}, IIFFileWriter::kChunk}) {
      struct Pieces : ByteSink {
        std::vector<uint8_t> bytes;
        std::vector<size_t> sizes;
        void Write(const uint8_t* data, size_t size) override {
          bytes.insert(bytes.end(), data, data + size);
          sizes.push_back(size);
        }
      } sink;
      IIFFileWriter writer(sink, ansi, chunk);
      writer.Header(kind);
      for (const auto& item : list) writer.Add(*item, kind, DotSettings());
      writer.Flush();
      EXPECT_EQ(sink.bytes, expected) << "page " << page << ", kind " << int(kind) << ", chunk " << chunk;
      // Whole chunks but the last.
      for (size_t i = 0; i + 1 < sink.sizes.size(); ++i) EXPECT_GE(sink.sizes[i], chunk);
    }
  }
}

// Long texts of 8-bit characters (every one of U+0001-U+00FF: controls,
// TAB, CR LF, brackets, the C1 range, letters), and of wider ones with and
// without surrogate pairs (memos and payees, which write brackets
// differently), are written through tables of their characters'
// bytes where the code page writes each character by itself, and run by
// run where it does not: either way as the lines in the code page, with
// any chunk.
TEST_F(IIFWriterTest, LongTextsAreTheLinesInAnsi) {
  std::mt19937 random(5);
  const std::u16string_view wide = u"a[]\t\r\n\x01\u00E9\u20AC\u201C\u0152\u4E2D\u1EC5\u0303\u0141\u0416\uFFFD\u0080";
  for (int k = 0; k < 8; ++k) {
    UString memo, payee;
    for (int i = 0; i < 3000; ++i) {
      memo += k < 6 ? static_cast<char16_t>(1 + random() % 255) : wide[random() % wide.size()];
      // The last payees are wide too, with brackets that a payee writes as
      // "-" and a memo as they are.
      payee += i % 7 == 0   ? u'\r'
               : i % 7 == 1 ? u'\n'
               : k >= 6     ? wide[random() % wide.size()]
                            : static_cast<char16_t>(0x80 + random() % 128);
    }
    if (k == 7) memo += u"\U0001F600 \xD800";
    auto& t = Add(-1.5 - k);
    t.SetMemo(memo);
    t.SetMappedPayee(payee);
  }
  // Western and Central European, Vietnamese (letters written with
  // combining marks), UTF-8 (two bytes a character) and Japanese (run by
  // run).
  for (const int page : {1252, 1250, 1258, 65001, 932}) {
    const Encoding ansi = Encoding::ANSI(page);
    TStringList lines;
    IIFTransactionsHeader(lines, IIFGeneralLedger);
    for (const auto& item : list) IIFTransactionsAdd(lines, *item, IIFGeneralLedger, DotSettings());
    std::vector<uint8_t> expected;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::vector<uint8_t> line = ansi.Encode(lines[i]);
      expected.insert(expected.end(), line.begin(), line.end());
      expected.push_back('\n');
    }
    for (size_t chunk : {size_t{1}, size_t{64}, size_t{1000}}) {
      std::vector<uint8_t> bytes;
      VectorSink sink(bytes);
      IIFFileWriter writer(sink, ansi, chunk);
      writer.Header(IIFGeneralLedger);
      for (const auto& item : list) writer.Add(*item, IIFGeneralLedger, DotSettings());
      writer.Flush();
      EXPECT_TRUE(bytes == expected) << "page " << page << ", chunk " << chunk;
    }
  }
}

// Long texts of mostly ordinary characters (printable ASCII, and
// U+00A0-U+00FF, which some code pages write as they are) with every
// character a cell writes otherwise placed around the edges of 8 and 16
// characters and of chunks: TAB, CR, LF, CR LF, other controls, brackets,
// characters a page lacks or writes in more bytes, surrogate pairs whole
// and split by TABs, lone halves. Held a byte a character and in UTF-16,
// as payee, memo, class and transaction type, in every kind of code page
// (the East Asian ones written a character at a time too): the bytes are
// the lines' in the code page, as they are for short cells.
TEST_F(IIFWriterTest, LongTextsWithEveryKindOfCharacterAtBlockEdges) {
  std::mt19937 random(11);
  const std::u16string_view narrowOdd = u"\t\r\n\x01\x1F\x7F[]\u0080\u0081\u009F\u00A0\u00FF\"";
  const std::u16string_view wideOdd =
      u"\u20AC\u2019\u0152\u0141\u4E2D\u1EC5\u0303\uFFFD\u0416\u3042\uFF71\uD55C\u9AD4\u00A5\u203E";
  const std::vector<std::u16string_view> wideRuns = {u"\xD83D\xDE00", u"\xD83D\t\xDE00", u"\xD83D\t\t\xDE00",
                                                     u"\xD800",       u"\xDC00",         u"\xDC00\xD800",
                                                     u"\xD83D\r\n\xDE00", u"\r\n",    u"\r\t\n"};
  constexpr size_t kLength = 700;
  for (int k = 0; k < 12; ++k) {
    const bool wide = k % 2 == 1;
    UString text;
    while (text.size() < kLength) {
      // An ordinary run up to the next edge of 8 or 16, give or take one,
      // then something else.
      const size_t edge = (text.size() / 8 + 1) * 8 + random() % 3 - 1;
      while (text.size() < edge) {
        text += random() % 3 ? static_cast<char16_t>(0x20 + random() % 0x5F) : static_cast<char16_t>(0xA0 + random() % 0x60);
      }
      if (random() % 4 == 0) continue;  // whole blocks of ordinary characters
      if (wide && random() % 3 == 0)
        text += wideRuns[random() % wideRuns.size()];
      else if (wide && random() % 2)
        text += wideOdd[random() % wideOdd.size()];
      else
        text += narrowOdd[random() % narrowOdd.size()];
    }
    auto& t = Add(-1 - k);
    t.SetMemo(text);
    t.SetMappedPayee(text.substr(k));
    ASSERT_EQ(t.Memo().Latin1().empty(), wide);
    // Its class (whose brackets a cell writes as "-") and transaction type
    // too, cells sent from the transaction itself.
    t.SetRawClass(text.substr(k / 3));
    t.SetIIFType(text.substr(k / 4));
    // Its account's name too, a cell sent from the account itself.
    TParsedAccount* own = Accounts().Create(u"bank.csv");
    own->AccountName = text.substr(k / 2);
    t.SwitchAccount(own);
  }
  for (const int page : {1252, 1250, 1258, 65001, 932, 936, 949, 950})
  for (uint8_t kind : {IIFGeneralLedger, IIFCashSale}) {
    const Encoding ansi = Encoding::ANSI(page);
    TStringList lines;
    IIFTransactionsHeader(lines, kind);
    for (const auto& item : list) IIFTransactionsAdd(lines, *item, kind, DotSettings());
    std::vector<uint8_t> expected;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::vector<uint8_t> line = ansi.Encode(lines[i]);
      expected.insert(expected.end(), line.begin(), line.end());
      expected.push_back('\n');
    }
    // Chunks that make every text long, cut mid-block or not.
    for (size_t chunk : {size_t{16}, size_t{37}, size_t{64}, size_t{200}}) {
      std::vector<uint8_t> bytes;
      VectorSink sink(bytes);
      IIFFileWriter writer(sink, ansi, chunk);
      writer.Header(kind);
      for (const auto& item : list) writer.Add(*item, kind, DotSettings());
      writer.Flush();
      EXPECT_TRUE(bytes == expected) << "page " << page << ", kind " << int(kind) << ", chunk " << chunk;
    }
  }
}

TEST_F(IIFWriterTest, BillLayout) {
  TParsedTransaction& t = Add(-20, u"Vendor");
  const std::vector<UString> block = Block(t, IIFBill);
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0], u"TRNS\t\"03/07/2024\"\t\"BILL\"\t\"Checking\"\t\"\"\t\"Vendor\"\t20.00\t\"\"");
  EXPECT_EQ(block[1], u"SPL\t\"03/07/2024\"\t\"BILL\"\t\"Expenses\"\t\"\"\t\"\"\t-20.00\t\"\"");
}

TEST_F(IIFWriterTest, CashSaleLayout) {
  TParsedTransaction& t = Add(15, u"Cust[1]", u"sold");
  t.SetRawClass(u"Cl[a]");
  t.SetInvItem(u"Widget");
  AddPart(t, 15, u"ignored");  // one SPL line whatever the splits
  const std::vector<UString> block = Block(t, IIFCashSale);
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0], u"TRNS\t\"CASH SALE\"\t\"03/07/2024\"\t\"Checking\"\t\"Cust-1-\"\t\"Cl[a]\"\t15.00\t\"\"\t"
                      u"\"sold\"\tN\tN\t\"\"\t\"\"\t\"\"\t\"\"\t\"03/07/2024\"\t\"\"\t\"\"\t\"\"\t\"03/07/2024\"\t\"\"\tN");
  EXPECT_EQ(block[1], u"SPL\t\"CASH SALE\"\t03/07/2024\t\"Income\"\t\"Cust-1-\"\t\"Cl[a]\"\t-15.00\t\"\"\t\"sold\"\tN\t"
                      u"15.00\t\"Widget\"\t\"\"\t\"N\"\t\"\"");
  EXPECT_EQ(block[2], u"ENDTRNS");
  const std::vector<std::string> problems = CheckIif([&] {
    TStringList list;
    IIFTransactionsHeader(list, IIFCashSale);
    std::vector<UString> lines = Lines(list);
    lines.insert(lines.end(), block.begin(), block.end());
    return lines;
  }());
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(IIFWriterTest, UnknownKindWritesOnlyTheEnd) {
  TStringList lines;
  IIFTransactionsAdd(lines, Add(1), 9, DotSettings());
  EXPECT_EQ(Lines(lines), std::vector<UString>{u"ENDTRNS"});
}

}  // namespace
}  // namespace kestrow
