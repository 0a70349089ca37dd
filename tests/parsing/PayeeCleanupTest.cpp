#include "parsing/PayeeCleanup.h"

#include "TestSupport.h"
#include "model/TextCleanup.h"
#include "platform/Latin1.h"
#include "tests/support/HostileMemos.h"

namespace kestrow {
namespace {

class PayeeCleanupTest : public test::ParserTest {};

struct TextCase {
  const char16_t* input;
  const char16_t* expected;
};

TEST_F(PayeeCleanupTest, CleanupPayee) {
  const TextCase cases[] = {
      // only a bank phrase: pass B empties it and the fallback brings it back
      {u"DEBIT CARD PURCHASE", u"DEBIT CARD PURCHASE"},
      // a phrase directly followed by a letter stays
      {u"DEPOSITS", u"DEPOSITS"},
      {u"ONLINE TRANSFER TO 12345 AT SHOP", u"SHOP"},
      {u"VISA DDA PUR AUT 123456 WALMART", u"WALMART"},
      {u"ACH DEPOSIT 240314 PAYROLL ACME", u"PAYROLL ACME"},
      {u"POS PURCHASE 03/14 10:30A AT WALMART", u"WALMART"},
      // number runs after the first word
      {u"SHOP 12", u"SHOP"},
      {u"SHOP 12 MAIN", u"SHOP 12 MAIN"},
      {u"SHOP 12A", u"SHOP 12A"},
      {u"SHOP 1234 MAIN", u"SHOP MAIN"},
      {u"7ELEVEN STORE", u"7ELEVEN STORE"},
      {u"COSTCO PURCHASES", u"COSTCO PURCHASES"},
      {u"COSTCO PURCHASE", u"COSTCO"},
      {u"Coffee \u2022 Tea", u"Coffee - Tea"},
      {u"AMAZON,  MKTP   US", u"AMAZON MKTP US"},
      {u"BILL PAYMENT TO ACME INSURANCE", u"ACME INSURANCE"},
      // the long s and the Kelvin sign fold into the wording taken away
      {u"\u017Ftore Purchase CAFE", u"CAFE"},
      {u"CHEC\u212ACARD 1234 SHOP", u"1234 SHOP"},
      {u"", u""},
      {u"   ", u"   "},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanupPayee(Dates(), c.input), c.expected) << ToUtf8(c.input);
  // Phrases far into a long text.
  const UString name(300, u'Z');
  EXPECT_EQ(CleanupPayee(Dates(), name + u" POS PURCHASE 1234 SHOP"), name + u" SHOP");
  EXPECT_EQ(CleanupPayee(Dates(), name + u" DEBIT CARD SHOP"), name + u" SHOP");
}

TEST_F(PayeeCleanupTest, CleanupMemoForPayee) {
  const TextCase cases[] = {
      {u"BILL PAYMENT TO ACME", u"ACME"},
      {u"bill payment to acme", u"acme"},
      {u"03/14/2024 ACME STORE", u"ACME STORE"},
      {u"ACME STORE 03/14/2024", u"ACME STORE"},
      {u"ACME^STORE #12", u"ACMESTORE  12"},
      // the end test looks at the text as it is after the lead-in went
      {u"BILL PAYMENT TO X", u"X"},
      {u"BILL PAYMENT TO 03/14/2024", u"03/14/2024"},
      {u"Direct Debit to 1", u"1"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanupMemoForPayee(Dates(), c.input), c.expected) << ToUtf8(c.input);
}

TEST_F(PayeeCleanupTest, CheckNumbers) {
  const TextCase memos[] = {
      {u"CHK#1234", u"1234"},
      {u"CHECK 1043", u"1043"},
      {u"Cheque number: 00123", u"00123"},
      {u"CHECK NO. 0", u""},
      {u"PAYMENT FOR CHECK 123", u""},
      {u"CHECK ORDER", u""},
      {u"CHECK FEE CHK 77", u"77"},
      {u"CHQ 0x190", u""},
      {u"GROCERIES", u""},
      {u"", u""},
  };
  for (const auto& c : memos) EXPECT_EQ(ExtractCheckFromMemo(c.input), c.expected) << ToUtf8(c.input);
  EXPECT_EQ(ExtractCheckFromMemo(UString(300, u'x') + u" CHK#1234"), u"1234");
  const TextCase checks[] = {
      {u"12 T", u"12"}, {u" *123* ", u"123"}, {u"<12>|", u"12"}, {u"\u202212^", u"12"}, {u"", u""},
  };
  for (const auto& c : checks) EXPECT_EQ(CleanUpCheck(c.input), c.expected) << ToUtf8(c.input);
}

// A long memo is first searched for bank phrases in four quarters side by
// side: a phrase across the end of a quarter is found as anywhere else. An
// 8-bit memo cleaned up from its bytes gives what its wide copy gives, for
// memos that keep their text, lose a phrase, hold a typographic mark, or
// are blank.
TEST_F(PayeeCleanupTest, ALongMemoIsCleanedUpAsItsWideCopy) {
  const size_t n = 200000;
  UString filler;
  while (filler.size() < n) filler += u"XYZ ";
  filler.resize(n);
  filler.back() = u'Q';
  std::vector<UString> memos = {filler, u"STORE \u00B7 " + filler, UString(n, u' '), filler + u" 12/31/2024"};
  for (size_t quarter = 1; quarter < 4; ++quarter)
    for (size_t before = 1; before < 5; ++before) {
      UString memo = filler;
      memo.replace(quarter * n / 4 - before, 5, u"DEBIT");
      memos.push_back(memo);
    }
  for (size_t m = 0; m < memos.size(); ++m) {
    SCOPED_TRACE(m);
    const UString payee = CleanupPayee(Dates(), memos[m]);
    if (memos[m].find(u"DEBIT") != UString::npos) {
      EXPECT_EQ(payee.find(u"DEBIT"), UString::npos);
      EXPECT_LT(payee.size(), memos[m].size());
    }
    std::string bytes(memos[m].size(), '\0');
    NarrowLatin1(memos[m], reinterpret_cast<uint8_t*>(bytes.data()));
    EXPECT_EQ(CleanupPayeeLatin1(Dates(), bytes), payee);
  }
}

// The payee made as a text works in a block of the memo's size, a byte a
// character for an 8-bit memo: it gives CleanText of what CleanupPayee gives
// for memos of every kind (bank phrases and references, check words, dates
// at either end, lead-ins, number runs, no-break spaces, characters of
// U+0080-U+009F, quotes, typographic marks, characters beyond 8 bits, memos
// that clean up to nothing), held as that text would be, and the memo itself
// when the payee is the memo.
TEST_F(PayeeCleanupTest, APayeeTextIsTheCleanTextOfThePayee) {
  const UString pieces[] = {
      u"BILL PAYMENT TO", u"POS PURCHASE", u"DEBIT CARD PURCHASE", u"VISA DDA PUR AUT 123456", u"AT", u"AT,",
      u"REF NO 55512", u"CHK#1234", u"CHECK 1043", u"Cheque number: 00123", u"12/31/2024", u"03/14",
      u"10:30A", u"JAN", u"PURCHASES", u"PURCHASE", u"LOAN PAYMENT NO 7", u"WALMART", u"caf\u00E9",
      u"Stra\u00DFe", u"\u00A0", u"\u0085", u"\u0096x\u009F", u"\"QUOTED\"", u"\"\"", u"\u00B7", u"\u2022",
      u"\u2018s", u"\u20AC12", u"\u201CTEA\u201D", u"#", u"^", u"-", u"--", u",", u"  ", u"12", u"1234",
      u"12A", u"*", u"XXXX", u"\u017Ftore", u"ONLINE TRANSFER TO 12345", u"ACH DEPOSIT 240314",
      u"debit card purchase", u"bill payment to", u"pos purchase 12", u"card", u"xXxX", u"ach debit",
  };
  std::vector<UString> memos = {u"WALMART", u"  ", u"1234", u"LOAN PAYMENT NO 7", u"\u20AC 12/31/2024"};
  uint32_t state = 7;
  auto next = [&](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int m = 0; m < 3000; ++m) {
    UString memo;
    const uint32_t count = 1 + next(8);
    for (uint32_t k = 0; k < count; ++k) {
      if (k > 0 && next(4) != 0) memo += u' ';
      memo += pieces[next(std::size(pieces))];
    }
    memos.push_back(memo);
  }
  // Long ones, past the long texts' mark.
  for (const UString& piece : {UString(u"caf\u00E9 DEBIT 1234 "), UString(u"\u20AC JAN 12 #X ")}) {
    UString memo;
    while (memo.size() < 300000) memo += piece;
    memos.push_back(memo + u"12/31/2024");
  }
  for (const UString& memo : memos) {
    SCOPED_TRACE(ToUtf8(memo.substr(0, 200)));
    const TText text(memo);
    const UString payee = CleanupPayee(Dates(), memo);
    const TText made = CleanPayeeText(Dates(), text);
    if (payee == memo) {
      EXPECT_TRUE(made.SameBlock(text));
      continue;
    }
    const TText expected = CleanText(UStringView(payee));
    EXPECT_EQ(made, expected);
    EXPECT_EQ(made.Latin1().empty(), expected.Latin1().empty());
    EXPECT_TRUE(made.KnownClean());
  }
}


// Long memos are read many characters at a time, in pieces side by side
// and lanes within them, and their clean-up closes removals from either
// side. Bank phrases, check words, marks, typographic characters and
// no-break spaces are dropped across the edges of blocks, lanes, pieces
// and the end, into memos of every length class (below a block, past the
// searched-first mark, past the pieces mark), 8-bit and UTF-16: each gives
// what the clean-up gave when it read one character at a time. The
// results of every memo are folded into one fingerprint, recorded from
// that clean-up; the 8-bit memos also give what their wide copies give.
TEST_F(PayeeCleanupTest, LongMemosCleanUpAsCharacterByCharacter) {
  const UString pieces[] = {
      u"BILL PAYMENT TO", u"POS PURCHASE", u"DEBIT CARD PURCHASE", u"VISA DDA PUR AUT 123456", u"AT ", u"AT,",
      u"REF NO 55512", u"CHK#1234", u"CHECK 1043", u"chq no 77", u" for cheque", u"12/31/2024", u"10:30A",
      u"JAN", u"PURCHASES", u"PURCHASE", u"caf\u00E9", u"\u00A0", u"\u0085", u"\u00B7", u"\u2022", u"\u2018s",
      u"\u20AC12", u"#", u"^", u"--", u",", u"  ", u"1234", u"1-2/3", u"12A", u"*", u"XXXX", u"\u017Ftore",
      u"\u212A", u"ach debit", u"NUMBER", u"NO.", u"Direct Debit to", u"?MCC=", u"ch", u" f", u"\u00FF",
  };
  uint32_t state = 12345;
  auto next = [&](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  using testing::hostile::MemoText;
  using testing::hostile::MemoWords;
  const size_t lengths[] = {40, 300, 5000, 70000, 250000, (size_t{4} << 20) + 77};
  const MemoWords words[] = {MemoWords::Random, MemoWords::Latin, MemoWords::LatinControls};
  std::vector<UString> memos;
  for (size_t l = 0; l < std::size(lengths); ++l)
    for (size_t w = 0; w < std::size(words); ++w)
      for (int copy = 0; copy < (lengths[l] > 1000000 ? 1 : 4); ++copy) {
        const size_t n = lengths[l];
        UString memo = MemoText(words[w], n, static_cast<uint32_t>(l * 31 + w * 7 + copy + 1));
        for (uint32_t d = 0, drops = 1 + next(30); d < drops; ++d) {
          const UString& piece = pieces[next(std::size(pieces))];
          // An edge of a quarter, of a sixteenth, of a block, or the end.
          size_t at = next(5) == 0 ? next(static_cast<uint32_t>(n)) : next(4) == 0 ? n - next(40) : (n / 16) * next(16) + next(64) * 16;
          at = std::min(at >= 3 ? at - next(3) : at, memo.size());
          memo.replace(at, std::min(piece.size(), memo.size() - at), piece);
        }
        if (copy == 1) memo = u"01/02/2024 " + memo + u" 12/31/2024";
        if (copy == 2) memo = u"BILL PAYMENT TO " + memo;
        memos.push_back(std::move(memo));
      }
  uint64_t fingerprint = 14695981039346656037ull;
  auto fold = [&](UStringView s) {
    for (char16_t c : s) fingerprint = (fingerprint ^ c) * 1099511628211ull;
    fingerprint = (fingerprint ^ s.size()) * 1099511628211ull;
  };
  for (const UString& memo : memos) {
    SCOPED_TRACE(memo.size());
    const UString payee = CleanupPayee(Dates(), memo);
    fold(payee);
    fold(CleanupMemoForPayee(Dates(), memo));
    fold(ExtractCheckFromMemo(memo));
    UString scratch;
    fold(CleanText(UStringView(memo)).View(scratch));
    const TText text(memo);
    const TText made = CleanPayeeText(Dates(), text);
    fold(made.View(scratch));
    if (!text.Latin1().empty()) {
      EXPECT_EQ(CleanupPayeeLatin1(Dates(), text.Latin1()), payee);
      if (payee != memo) {
        EXPECT_EQ(made, CleanText(UStringView(payee)));
      }
    }
  }
  EXPECT_EQ(fingerprint, 0x6d54e9ffd5684079ull);
}

}  // namespace
}  // namespace kestrow
