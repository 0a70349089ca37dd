#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "ModelFixture.h"
#include "tests/support/TestSet.h"
#include "model/TextCleanup.h"
#include "parsing/ParserTextRecognition.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

using TransactionTest = ModelTest;

TEST(CleanupText, ReplacesOnlyTheThreeTypographicCharacters) {
  struct Case { const char16_t* in; const char16_t* out; };
  const Case cases[] = {
      {u"Coffee • Tea", u"Coffee - Tea"},
      {u"a·b", u"a-b"},
      {u"‘quoted’", u"'quoted’"},
      {u"“double”", u"“double”"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanupText(c.in), c.out);
}

// A text is searched a block at a time for its first typographic
// character: one at every place of texts around the block's size, beside
// characters next to them in value, cleans as CleanupText does, as a shared
// text, in an arena and in a buffer of its own.
TEST(CleanupText, TheFirstTypographicCharacterIsFoundAnywhere) {
  TTextArena arena;
  UString to;
  for (size_t n : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{64}, size_t{100}})
    for (const char16_t mark : {u'\u00B7', u'\u2022', u'\u2018'})
      for (size_t at = 0; at <= n; ++at) {
        UString s;
        for (size_t i = 0; i < n; ++i) s += i % 3 == 0 ? u'\u00B6' : i % 3 == 1 ? u'\u2019' : u'\u00E9';
        if (at < n) s[at] = mark;
        const UString expected = CleanupText(s);
        EXPECT_EQ(CleanText(s).Str(), expected) << n << " " << at;
        EXPECT_EQ(CleanText(arena, s).Str(), expected) << n << " " << at;
        AssignCleanText(to, s);
        EXPECT_EQ(to, expected) << n << " " << at;
      }
}

// A text that cleaning changes is made cleaned in one step, and held as
// any text of its characters is: a byte a character when the marks it
// replaced were its only characters beyond 8 bits, in UTF-16 otherwise.
TEST(CleanupText, ACleanedTextIsHeldAsAnyTextOfItsCharacters) {
  const UString cases[] = {
      u"Coffee \u2022 Tea",
      u"\u2018quoted\u2019",
      u"a\u00B7b",
      u"caf\u00E9 \u2018x \u2022",
      UString(100000, u'\u00E9') + u"\u2022" + UString(7, u'\u00FF'),
      UString(70000, u'\u20AC') + u"\u2018",
  };
  TTextArena arena;
  for (const UString& s : cases) {
    const UString expected = CleanupText(s);
    for (const TText& cleaned : {CleanText(s), CleanText(arena, s), CleanText(TText(s))}) {
      EXPECT_TRUE(cleaned == TText(expected)) << ToUtf8(expected.substr(0, 20));
      EXPECT_EQ(cleaned.Latin1().size(), FitsLatin1(expected) ? expected.size() : 0);
      EXPECT_TRUE(cleaned.KnownClean());
    }
  }
}

struct TextSetter {
  const char* name;
  std::function<void(TParsedTransaction&, const UString&)> set;
  std::function<UString(const TParsedTransaction&)> get;
  bool cleans;
};

TEST_F(TransactionTest, TextSettersCleanAndMarkTouched) {
  using T = TParsedTransaction;
  const TextSetter setters[] = {
      {"Payee", [](T& t, const UString& v) { t.SetPayee(v); }, [](const T& t) { return t.Payee(); }, true},
      {"MappedPayee", [](T& t, const UString& v) { t.SetMappedPayee(v); }, [](const T& t) { return t.MappedPayee(); }, true},
      {"Memo", [](T& t, const UString& v) { t.SetMemo(v); }, [](const T& t) { return t.Memo(); }, true},
      {"RawMemo", [](T& t, const UString& v) { t.SetRawMemo(v); }, [](const T& t) { return t.RawMemo(); }, true},
      {"RawName", [](T& t, const UString& v) { t.SetRawName(v); }, [](const T& t) { return t.RawName(); }, true},
      {"NameType", [](T& t, const UString& v) { t.SetNameType(v); }, [](const T& t) { return t.NameType(); }, true},
      {"Reference", [](T& t, const UString& v) { t.SetReference(v); }, [](const T& t) { return t.Reference(); }, true},
      {"Reference2", [](T& t, const UString& v) { t.SetReference2(v); }, [](const T& t) { return t.Reference2(); }, true},
      {"CheckNum", [](T& t, const UString& v) { t.SetCheckNum(v); }, [](const T& t) { return t.CheckNum(); }, true},
      {"Address", [](T& t, const UString& v) { t.SetAddress(v); }, [](const T& t) { return t.Address(); }, true},
      {"Address2", [](T& t, const UString& v) { t.SetAddress2(v); }, [](const T& t) { return t.Address2(); }, true},
      {"Currency", [](T& t, const UString& v) { t.SetCurrency(v); }, [](const T& t) { return t.Currency(); }, true},
      {"RawCategory", [](T& t, const UString& v) { t.SetRawCategory(v); }, [](const T& t) { return t.RawJustCategory(); }, true},
      {"Cleared", [](T& t, const UString& v) { t.SetCleared(v); }, [](const T& t) { return t.Cleared(); }, false},
      {"RawClass", [](T& t, const UString& v) { t.SetRawClass(v); }, [](const T& t) { return t.RawClass(); }, false},
      {"TransType", [](T& t, const UString& v) { t.SetTransType(v); }, [](const T& t) { return t.TransType(); }, false},
      {"SecurityName", [](T& t, const UString& v) { t.SetSecurityName(v); }, [](const T& t) { return t.SecurityName(); }, false},
      {"RawDate", [](T& t, const UString& v) { t.SetRawDate(v); }, [](const T& t) { return t.RawDate(); }, false},
  };
  for (const auto& s : setters) {
    TParsedTransaction t;
    ASSERT_FALSE(t.isTouched());
    s.set(t, u"A • B");
    EXPECT_EQ(s.get(t), s.cleans ? u"A - B" : u"A • B") << s.name;
    EXPECT_TRUE(t.isTouched()) << s.name;
  }
}

TEST_F(TransactionTest, RawInvestmentActionDoesNotTouch) {
  TParsedTransaction t;
  t.SetRawInvestmentAction(u"BUY");
  EXPECT_EQ(t.RawInvestmentAction(), u"BUY");
  EXPECT_FALSE(t.isTouched());
  t.SetTouched();
  t.SetNotTouched();
  EXPECT_FALSE(t.isTouched());
}

TEST_F(TransactionTest, PayeeSetsMappedPayeeButNotTheOtherWayRound) {
  TParsedTransaction t;
  t.SetPayee(u"x");
  EXPECT_EQ(t.MappedPayee(), u"x");
  t.SetMappedPayee(u"y");
  EXPECT_EQ(t.Payee(), u"x");
  EXPECT_EQ(t.MappedPayee(), u"y");
}

TEST_F(TransactionTest, SignedAmountSplitsIntoInAndOut) {
  struct Case { double amount; double in; double out; };
  const Case cases[] = {{0, 0, 0}, {-12.5, 0, 12.5}, {7.25, 7.25, 0}, {-0.0, 0, 0}};
  for (const auto& c : cases) {
    TParsedTransaction t;
    t.SetAmountIn(99);
    t.SetAmount(c.amount);
    EXPECT_EQ(t.AmountIn(), c.in) << c.amount;
    EXPECT_EQ(t.AmountOut(), c.out) << c.amount;
    EXPECT_EQ(t.Amount(), c.in - c.out);
    EXPECT_TRUE(t.HasAmount());
  }
  TParsedTransaction t;
  t.SetAmount(-3);
  t.SetAmountIn(5);
  EXPECT_EQ(t.Amount(), 2);
}

TEST_F(TransactionTest, CategoryAndTags) {
  TParsedTransaction t;
  EXPECT_EQ(t.RawCategory(), u" /");
  t.SetRawCategory(u"Food");
  EXPECT_TRUE(t.HasCategory());
  EXPECT_EQ(t.RawCategory(), u"Food /");
  t.SetRawTag(u"a, b");
  EXPECT_EQ(t.RawCategory(), u"Food /a /b");
  t.SetRawTag(u"food, travel ,work");
  EXPECT_EQ(t.RawTag(), u"food /travel /work");
  t.SetRawTag(u"x , y");
  EXPECT_EQ(t.RawTag(), u"x /y");
  EXPECT_EQ(t.ClassTag(), u"x /y");
  t.SetRawClass(u"Cls");
  EXPECT_EQ(t.ClassTag(), u"Cls");
}

TEST_F(TransactionTest, DerivedTexts) {
  TParsedTransaction t;
  EXPECT_EQ(t.Description(), u"");
  EXPECT_EQ(t.NotesWithoutCategory(), u"");
  t.SetMemo(u"memo");
  EXPECT_EQ(t.Description(), u"memo");
  EXPECT_EQ(t.NotesWithoutCategory(), u"memo");
  EXPECT_EQ(t.Notes(), u"memo");
  t.SetReference2(u"ref");
  EXPECT_EQ(t.Notes(), u"memo ref");
  t.SetPayee(u"payee");
  EXPECT_EQ(t.Description(), u"payee");
  EXPECT_EQ(t.NotesWithoutCategory(), u"payee: memo");
}

TEST_F(TransactionTest, PriceFromAmountCommissionAndQuantity) {
  struct Case { double price, amount, commission, quantity, expected; };
  const Case cases[] = {
      {0, -1000, 10, 3, 330.0},
      {0, 100, 0, -7, 14.2857},
      {12.5, 100, 0, 3, 12.5},   // a stored price wins
      {0, 0, 0, 3, 0},           // no amount
      {0, 100, 0, 0, 0},         // no quantity
      {0, 10, 0, 3, 3.3333},
  };
  for (const auto& c : cases) {
    TParsedTransaction t;
    t.SetPrice(c.price);
    t.SetAmount(c.amount);
    t.SetCommission(c.commission);
    t.SetQuantity(c.quantity);
    EXPECT_DOUBLE_EQ(t.Price(), c.expected) << c.amount << " " << c.quantity;
  }
}

TEST_F(TransactionTest, SplitPartsAreOwnedAndIndexed) {
  TParsedTransaction parent;
  parent.SetAmount(-30);
  EXPECT_EQ(parent.AddSplitTransaction(nullptr), -1);
  EXPECT_FALSE(parent.SplitParent());
  for (int i = 0; i < 2; ++i) {
    auto part = std::make_unique<TParsedTransaction>();
    part->SetSplitAmount(-10.0 - i * 10);
    part->SetRawCategory(i == 0 ? u"Food" : u"Fuel");
    EXPECT_EQ(parent.AddSplitTransaction(std::move(part)), i);
  }
  EXPECT_TRUE(parent.SplitParent());
  EXPECT_EQ(parent.SplitAmount(), 0);
  EXPECT_EQ(parent.OutputAmount(), -30);
  EXPECT_TRUE(parent.Split()[0]->SplitPart());
  EXPECT_EQ(parent.Split()[1]->OutputAmount(), -20);
  EXPECT_EQ(parent.GetSplitAmounts(0), -10);
  EXPECT_EQ(parent.GetSplitAmounts(1), -20);
  EXPECT_EQ(parent.GetSplitAmounts(2), 0);
  EXPECT_EQ(parent.GetSplitAmounts(-1), 0);
  EXPECT_EQ(parent.GetSplitCategory(1), u"Fuel /");
  EXPECT_EQ(parent.GetSplitCategory(5), u"");
  TParsedTransaction plain;
  plain.SetAmount(4);
  EXPECT_EQ(plain.SplitAmount(), 4);
}

TEST_F(TransactionTest, DateSetsInitiatedDateOnce) {
  TParsedTransaction t;
  t.SetDate(45000);
  EXPECT_EQ(t.InitiatedDate(), 45000);
  t.SetDate(45010);
  EXPECT_EQ(t.InitiatedDate(), 45000);
  EXPECT_EQ(t.Date(), 45010);
}

TEST_F(TransactionTest, AccountValuesWithoutAccountAreEmpty) {
  TParsedTransaction t;
  EXPECT_EQ(t.Account(), nullptr);
  EXPECT_EQ(t.AccountName(), u"");
  EXPECT_EQ(t.AccountID(), u"");
  EXPECT_EQ(t.AccountType(), 0);
  EXPECT_EQ(t.AccountBalance(), 0);
  EXPECT_EQ(t.ParentAccountName(), u"");
  EXPECT_EQ(t.Currency(), u"");
}

TEST_F(TransactionTest, CurrencyFallsBackToTheAccount) {
  TParsedTransaction t(Accounts(), u"Default", u"f.csv");
  t.Account()->Currency = u"CAD";
  EXPECT_EQ(t.Currency(), u"CAD");
  t.SetCurrency(u"USD");
  EXPECT_EQ(t.Currency(), u"USD");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// A memo equal to the raw memo is kept once, yet behaves as its own text.
TEST(TransactionMemo, AMemoLikeTheRawMemoStaysItsOwnText) {
  TParsedTransaction t;
  t.SetRawMemo(u"COFFEE SHOP");
  t.SetMemo(t.RawMemo());
  EXPECT_EQ(t.Memo(), u"COFFEE SHOP");
  EXPECT_EQ(t.Description(), u"COFFEE SHOP");
  t.SetRawMemo(u"BOOK STORE");  // the memo does not follow the raw memo
  EXPECT_EQ(t.Memo(), u"COFFEE SHOP");
  EXPECT_EQ(t.RawMemo(), u"BOOK STORE");
  t.SetMemo(u"TEA");
  EXPECT_EQ(t.Memo(), u"TEA");
  t.SetMemo(u"BOOK STORE");
  t.SetRawMemo(u"X");
  EXPECT_EQ(t.Memo(), u"BOOK STORE");
  EXPECT_EQ(t.Notes(), u"BOOK STORE");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

const TParserTextRecognition& Words() {
  static const FormatSettings fs = FormatSettings::Invariant();
  static const TParserTextRecognition words(fs);
  return words;
}

TEST(TransactionHints, EnhanceMemoMovesGenericWordingOutOfThePayee) {
  struct Case {
    const char16_t* payee;
    const char16_t* memo;
    const char16_t* newPayee;
    const char16_t* newMemo;
  };
  const Case cases[] = {
      // The whole payee is generic wording (case, blanks and dots play no part).
      {u"DEBIT CARD PURCHASE", u"STARBUCKS #12", u"STARBUCKS #12", u"STARBUCKS #12"},
      {u"debit.card purchase", u"Shop", u"Shop", u"Shop"},
      // The payee starts with it: memo and payee change places.
      {u"POS PURCHASE 4411", u"WALMART", u"WALMART", u"WALMART POS PURCHASE 4411"},
      {u"POS PURCHASE 4411", u"", u"POS PURCHASE 4411", u""},
      {u"POS PURCHASE", u"POS PURCHASE", u"POS PURCHASE", u"POS PURCHASE"},
      // The memo starts with it: the payee goes in front of the memo.
      {u"Grocer", u"BILL PAYMENT 77", u"Grocer", u"Grocer BILL PAYMENT 77"},
      {u"", u"BILL PAYMENT 77", u"", u" BILL PAYMENT 77"},
      // Wording inside the text is not at its start.
      {u"Grocer", u"PAID BILL PAYMENT", u"Grocer", u"PAID BILL PAYMENT"},
      // Runs of blanks become one blank.
      {u"Corner   Shop", u"a  b    c", u"Corner Shop", u"a b c"},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetPayee(c.payee);
    t.SetRawMemo(c.memo);
    t.SetMemo(c.memo);
    t.SetNotTouched();
    t.EnhanceMemo(Words());
    EXPECT_EQ(t.Payee(), c.newPayee) << ToUtf8(c.payee) << " / " << ToUtf8(c.memo);
    EXPECT_EQ(t.Memo(), c.newMemo) << ToUtf8(c.payee) << " / " << ToUtf8(c.memo);
    EXPECT_EQ(t.RawMemo(), c.memo);
    EXPECT_FALSE(t.isTouched());
  }
}

TEST(TransactionHints, NeedReverseHintsBySmallPurchasesAndCardPayments) {
  struct Case {
    const char16_t* memo;
    const char16_t* payee;
    double amount;  // NAN: no amount
    int expected;
  };
  const Case cases[] = {
      {u"STARBUCKS 0442", u"", -5, -1},
      {u"", u"Shell Oil", 50, 1},
      {u"mcdonalds", u"", 199.99, 1},
      {u"STARBUCKS", u"", -200, 0},  // not below 200
      {u"STARBUCKS", u"", NAN, 0},
      {u"Grocer", u"", -10, 0},
      {u"PAYMENT THANK YOU", u"", -100, 1},
      {u"PAYMENT THANK YOU", u"", 100, -1},
      {u"PAYMENT THANK YOU", u"", NAN, -1},
      // Memo and payee are read as one text.
      {u"PAYMENT", u"THANK YOU", -10, 1},
      // The card payment wins over the small purchase.
      {u"EXXON", u"PAYMENT THANKS", -10, 1},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetMemo(c.memo);
    t.SetPayee(c.payee);
    if (!std::isnan(c.amount)) t.SetAmount(c.amount);
    EXPECT_EQ(t.NeedReverse(Words()), c.expected) << ToUtf8(c.memo) << " / " << ToUtf8(c.payee) << " " << c.amount;
  }
}

// Copies of a text share its block and outlive each other in any order; a
// clean-up that changes nothing keeps the block, one that changes something
// makes a text of its own.
TEST(SharedText, CopiesShareOneBlockAndCleaningKeepsItWhenNothingChanges) {
  auto text = std::make_unique<TText>(u"COFFEE SHOP");
  TText copy = *text;
  EXPECT_TRUE(copy.SameBlock(*text));
  text.reset();
  EXPECT_EQ(copy, u"COFFEE SHOP");
  EXPECT_TRUE(CleanText(copy).SameBlock(copy));
  const TText dirty(u"A • B");
  const TText cleaned = CleanText(dirty);
  EXPECT_FALSE(cleaned.SameBlock(dirty));
  EXPECT_EQ(cleaned, u"A - B");
  EXPECT_EQ(dirty, u"A • B");
  EXPECT_TRUE(TText(u"").empty());
  EXPECT_EQ(TText().Str(), u"");
}


// A text is held a byte a character when every character fits in 8 bits
// and in UTF-16 otherwise; either way, made by an arena or counted, it reads
// back the same characters, compares equal to the same view and to a text
// of the other making, and is found again by a table keyed by its text.
TEST(SharedText, TextsOfEightBitAndWideCharactersReadAndCompareAlike) {
  const std::vector<UString> cases = {
      u"A", u"CAFÉ MÜNCHEN ÿ", UString(u"NUL\0INSIDE", 10), u"\u00FF\u0100", u"€ 12,50", u"ZAHLUNG ÜBERWEISUNG 1234567890",
      UString(3000, u'x') + u"\u0101",
  };
  TTextArena arena;
  TRecentTexts table;
  UString scratch;
  for (const UString& s : cases) {
    const TText made = arena.Make(s);
    const TText counted(s);
    EXPECT_EQ(made.size(), s.size());
    EXPECT_EQ(made.Str(), s);
    EXPECT_EQ(counted.View(scratch), UStringView(s));
    EXPECT_EQ(made[s.size() - 1], s.back());
    EXPECT_TRUE(made == counted);
    EXPECT_TRUE(made == UStringView(s));
    EXPECT_FALSE(made == UStringView(s).substr(1));
    UString other = s;
    other.back() = other.back() == u'x' ? u'y' : u'x';
    EXPECT_FALSE(made == TText(other));
    int makes = 0;
    auto make = [&](UStringView key) {
      ++makes;
      EXPECT_EQ(key, UStringView(s));
      return arena.Make(UString(key) + u"!");
    };
    const TText first = table.Get(1, made, make);
    EXPECT_EQ(first, s + u"!");
    EXPECT_EQ(table.Get(1, UStringView(s), make), first);
    EXPECT_EQ(makes, 1) << ToUtf8(s);
  }
}

// Texts of an arena hold their characters whatever their length, across the
// arena's blocks (one longer than a block included); copies share the block,
// mix with counted texts, and all are let go of before the arena is cleared
// (the sanitizer build checks that no block is lost or read after that).
TEST(SharedText, ArenaTextsHoldTheirCharactersAcrossBlocks) {
  TTextArena arena;
  arena.Expect(10);
  std::vector<TText> texts;
  std::vector<UString> expected;
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{40000}, size_t{3}, size_t{200000}, size_t{5}}) {
    for (int k = 0; k < 20; ++k) {
      UString s(n, static_cast<char16_t>(u'a' + k % 26));
      if (n > 0) s[0] = u'\u2022';
      expected.push_back(s);
      texts.push_back(k % 2 ? arena.Make(s) : CleanText(arena, s));
      if (k % 2 == 0 && n > 0) expected.back()[0] = u'-';
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].Str(), expected[i]) << i;
    EXPECT_EQ(texts[i].empty(), expected[i].empty());
  }
  TText copy = texts[3 * 20 + 1];
  TText counted(u"x");
  counted = copy;
  EXPECT_TRUE(counted.SameBlock(texts[3 * 20 + 1]));
  EXPECT_TRUE(CleanText(texts[2]).SameBlock(texts[2]));
  EXPECT_EQ(CleanText(texts[7 * 20 - 1]).Str().substr(0, 2), u"-t");
  texts.clear();
  copy = TText();
  counted = TText();
  arena.Clear();
  EXPECT_EQ(arena.Make(u"again"), u"again");
}

// A transaction's memo, payee and name set from one another share a block,
// and changing one leaves the others as they were.
TEST(SharedText, TransactionFieldsShareTextsSetFromOneAnother) {
  TParsedTransaction t;
  t.SetRawMemo(u"CARD 1234 SHOP");
  t.SetMemo(t.RawMemo());
  t.SetRawName(t.RawMemo());
  t.SetPayee(t.RawName());
  EXPECT_TRUE(t.Payee().SameBlock(t.RawMemo()));
  t.SetRawMemo(u"OTHER");
  EXPECT_EQ(t.Memo(), u"CARD 1234 SHOP");
  EXPECT_EQ(t.Payee(), u"CARD 1234 SHOP");
  // A shared text that needs cleaning is cleaned where it is set.
  t.SetTransType(TText(u"x • y"));
  t.SetPayee(t.TransType());
  EXPECT_EQ(t.Payee(), u"x - y");
  EXPECT_EQ(t.TransType(), u"x • y");
}

// Recent texts: a key met again (by its characters or as the same block)
// gives the text made for it then, kinds apart, and a key whose place was
// taken by others is made again, the same.
TEST(SharedText, RecentTextsGiveTheTextMadeBeforeForTheSameKeyAndKind) {
  TRecentTexts recent;
  int made = 0;
  auto upper = [&](UStringView v) {
    ++made;
    return TText(UpperCase(v));
  };
  const TText first = recent.Get(0, u"abc", upper);
  EXPECT_EQ(first, u"ABC");
  EXPECT_TRUE(recent.Get(0, UString(u"abc"), upper).SameBlock(first));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(recent.Get(1, u"abc", [](UStringView) { return TText(u"other kind"); }), u"other kind");
  const TText key(u"abc");
  EXPECT_TRUE(recent.Get(0, key, upper).SameBlock(first));
  EXPECT_TRUE(recent.Get(0, key, upper).SameBlock(first));
  EXPECT_EQ(made, 1);
  // A key given as a text is kept as that text, not copied.
  const TText otherKey(u"def");
  EXPECT_EQ(recent.Get(2, otherKey, upper), u"DEF");
  EXPECT_EQ(recent.Get(2, UString(u"def"), upper), u"DEF");
  EXPECT_EQ(made, 2);
  for (int i = 0; i < 100000; ++i) recent.Get(0, IntToStr(i), upper);
  EXPECT_EQ(recent.Get(0, key, upper), u"ABC");
  EXPECT_EQ(recent.Get(0, u"abc", upper), u"ABC");
}

// A kind whose views never come back is made without the table for a while,
// giving the right texts all along; once its views repeat, the table serves
// it again, and other kinds keep their table meanwhile.
TEST(SharedText, RecentTextsTakeUpTheTableAgainOnceViewsRepeat) {
  TRecentTexts recent;
  int made = 0;
  auto upper = [&](UStringView v) {
    ++made;
    return TText(UpperCase(v));
  };
  const TText kept = recent.Get(1, u"kept", upper);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(recent.Get(0, u"m" + IntToStr(i), upper), u"M" + IntToStr(i));
  const TText kept2 = recent.Get(1, u"kept", upper);
  EXPECT_EQ(kept2, kept);
  EXPECT_TRUE(recent.Get(1, u"kept", upper).SameBlock(kept2));
  const TText key(u"again");
  int shared = 0;
  TText first = recent.Get(0, key, upper);
  for (int i = 0; i < 100000; ++i) {
    const TText& t = i % 2 ? recent.Get(0, key, upper) : recent.Get(0, u"again", upper);
    ASSERT_EQ(t, u"AGAIN");
    // The second half of the views all come from the table.
    if (i >= 50000) shared += t.SameBlock(first) ? 1 : 0;
    if (!t.SameBlock(first)) first = t;
  }
  EXPECT_EQ(shared, 50000);
}

// Transactions made in the list's storage and ones added from outside live
// until deleted or cleared, in any order; the last place given out is given
// out again when its transaction is deleted.
TEST(ListStorage, TransactionsLiveUntilDeletedOrCleared) {
  TParsedAccountList accounts;
  TParsedAccount* account = accounts.Create(u"f");
  TParsedTransactionList list;
  std::vector<TParsedTransaction*> expected;
  for (int i = 0; i < 5000; ++i) {
    TParsedTransaction* t = i % 7 == 0 ? list.Add(std::make_unique<TParsedTransaction>()) : list.AddNew();
    t->SetRawMemo(u"memo " + IntToStr(i));
    t->SetDate(1000 + i);
    t->SwitchAccount(account);
    expected.push_back(t);
  }
  for (int i : {4999, 2500, 17, 0}) {
    list.Delete(i);
    expected.erase(expected.begin() + i);
  }
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], expected[static_cast<size_t>(i)]);
  EXPECT_EQ(account->TransactionCount(), list.Count());
  EXPECT_EQ(account->MinDate(), 1001);
  EXPECT_EQ(account->MaxDate(), 5998);

  TParsedTransaction* last = list.AddNew();
  list.Delete(list.Count() - 1);
  EXPECT_EQ(list.AddNew(), last);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(account->TransactionCount(), 0);
  list.AddNew()->SetRawMemo(u"after clearing");
  EXPECT_EQ(list[0]->RawMemo(), u"after clearing");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// A text written in its own room: cut to the size written, held a byte a
// character or in UTF-16 as asked, equal to the same characters made any
// other way; cut to nothing it is empty; a text shared by another holder
// is never cut. Cleaning where the characters lie is CleanupText.
TEST(TextRoom, ATextWrittenInPlaceIsCutToItsSize) {
  const UString wide = u"\u20AC caf\u00E9 \u2022 x";
  TText narrow = TText::WithRoom(10, true);
  std::memcpy(narrow.NarrowRoom(), "caf\xE9 shop", 9);
  narrow.Shorten(4);
  EXPECT_TRUE(narrow == TText(UString(u"caf\u00E9")));
  EXPECT_EQ(narrow.Latin1(), "caf\xE9");
  TText text = TText::WithRoom(wide.size() + 5, false);
  std::copy(wide.begin(), wide.end(), text.WideRoom());
  CleanTextInPlace(text.WideRoom(), wide.size());
  text.Shorten(wide.size());
  EXPECT_TRUE(text == TText(CleanupText(wide)));
  TText gone = TText::WithRoom(3, true);
  gone.Shorten(0);
  EXPECT_TRUE(gone.empty());
  EXPECT_TRUE(TText::WithRoom(0, false).empty());
  const TText shared = text;
  EXPECT_THROW(text.Shorten(1), std::logic_error);
  EXPECT_THROW(TText::WithRoom(4, true).Shorten(5), std::logic_error);
}

}  // namespace
}  // namespace kestrow
