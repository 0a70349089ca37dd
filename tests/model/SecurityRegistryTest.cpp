#include "ModelFixture.h"
#include "tests/support/TestSet.h"

#include <string>
#include <vector>

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

using SecurityTest = ModelTest;

std::unique_ptr<TParsedTransaction> Row(const UString& name, const UString& ticker = u"") {
  auto t = std::make_unique<TParsedTransaction>();
  t->SetSecurityName(name);
  t->SetTicker(ticker);
  t->SetNotTouched();
  return t;
}

TEST_F(SecurityTest, SameNameIgnoringCaseAndBlanksSharesOneIdentifier) {
  auto a = Row(u"Acme Corp");
  auto b = Row(u"ACME CORP ");
  auto c = Row(u"Globex");
  auto d = Row(u"Initech");
  for (auto* t : {a.get(), b.get(), c.get(), d.get()}) t->RegisterSecurityByName(Securities());
  EXPECT_EQ(a->SecurityID(), u"1");
  EXPECT_EQ(b->SecurityID(), u"1");
  EXPECT_EQ(a->SecurityType(), u"INTERNAL");
  EXPECT_EQ(c->SecurityID(), u"2");
  EXPECT_EQ(d->SecurityID(), u"3");
  EXPECT_TRUE(a->isTouched());
  EXPECT_EQ(Securities()[0]->Name, u"Acme Corp");  // the first spelling is kept
}

TEST_F(SecurityTest, TickerTravelsBetweenRowsOfOneSecurity) {
  auto withTicker = Row(u"Acme", u"ACM");
  auto without = Row(u"acme");
  withTicker->RegisterSecurityByName(Securities());
  without->RegisterSecurityByName(Securities());
  EXPECT_EQ(without->Ticker(), u"ACM");
  auto newer = Row(u"ACME", u"ACX");
  newer->RegisterSecurityByName(Securities());
  EXPECT_EQ(Securities()[0]->Ticker, u"ACX");
}

TEST_F(SecurityTest, BlankNameRegistersNothing) {
  auto t = Row(u"   ");
  t->SetSecurityID(u"keep");
  t->RegisterSecurityByName(Securities());
  EXPECT_EQ(t->SecurityID(), u"keep");
  EXPECT_FALSE((Securities().Count() > 0));
}

TEST_F(SecurityTest, PopulateByNameNeedsARegistry) {
  auto t = Row(u"");
  t->SetSecurityID(u"x");
  t->PopulateSecurityByName(Securities());
  EXPECT_EQ(t->SecurityID(), u"x");

  auto reg = Row(u"Acme", u"ACM");
  reg->RegisterSecurityByName(Securities());
  auto other = Row(u" acme ");
  other->PopulateSecurityByName(Securities());
  EXPECT_EQ(other->SecurityID(), u"1");
  EXPECT_EQ(other->Ticker(), u"ACM");
  EXPECT_FALSE(other->isTouched());
  t->PopulateSecurityByName(Securities());
  EXPECT_EQ(t->SecurityID(), u"");
  EXPECT_EQ(t->SecurityType(), u"");
}

TEST_F(SecurityTest, LookupByIdentifier) {
  RegisterSecurityLookup(Securities(), u"037833100", u"", u"Apple", u"AAPL");
  EXPECT_EQ(Securities().Key(0), u"INTERNAL:037833100");
  EXPECT_EQ(Securities()[0]->TypeID, u"INTERNAL");
  EXPECT_EQ(Securities()[0]->ID, u"0");
  RegisterSecurityLookup(Securities(), u"037833100", u"internal", u"Apple Inc", u"AAPL");
  EXPECT_EQ(Securities().Count(), 1);
  EXPECT_EQ(Securities()[0]->Name, u"Apple Inc");

  auto t = Row(u"");
  t->SetSecurityType(u"internal");
  t->SetSecurityID(u"037833100");
  t->PopulateSecurityById(Securities());
  EXPECT_EQ(t->SecurityName(), u"Apple Inc");
  EXPECT_EQ(t->Ticker(), u"AAPL");
}


// Names are one security when their upper-cased, trimmed texts are one key,
// however they are held (a byte a character or in UTF-16) and however long:
// long names are read a piece at a time, and a surrogate pair whose upper
// case is another pair may sit across the place where a piece would end.
TEST_F(SecurityTest, NamesMeetByTheirUpperCasedTrimmedText) {
  const UString stem(4095, u'x');
  const UString longStem = UString(9000, u'b') + u"\u00E9";
  const std::vector<UString> names = {
      u"Acme Corp",
      u" acme corp\t",
      u"ACME CORP.",
      u"caf\u00E9 cr\u00E8me",
      u"CAF\u00C9 CR\u00C8ME",
      u"\u0101 fund",  // held in UTF-16
      u"\u0100 FUND",
      stem + u"\U00010428 end",  // the pair across a piece's end, lower case
      stem + u"\U00010400 END",
      stem + u"\U00010400 ENDS",
      stem.substr(1) + u"\U00010428 end",
      longStem,
      UString(9000, u'B') + u"\u00C9",
      UString(9000, u'B') + u"\u00C8",
      u"\u00DF",  // no one-to-one upper case
      u"SS",
  };
  std::vector<std::unique_ptr<TParsedTransaction>> rows;
  for (const UString& name : names) {
    rows.push_back(Row(name));
    rows.back()->RegisterSecurityByName(Securities());
  }
  // The key each name was registered by before names were read in pieces.
  auto key = [](const UString& name) { return Trim(UpperCase(name)); };
  for (size_t a = 0; a < names.size(); ++a) {
    for (size_t b = 0; b < names.size(); ++b)
      EXPECT_EQ(rows[a]->SecurityID() == rows[b]->SecurityID(), key(names[a]) == key(names[b])) << a << " " << b;
    const TSecurity* s = Securities().FindName(rows[a]->SecurityName());
    ASSERT_NE(s, nullptr) << a;
    EXPECT_EQ(s->ID, rows[a]->SecurityID());
    EXPECT_EQ(Securities().Key(std::stoi(ToUtf8(s->ID)) - 1), key(names[a]));
  }
}

// A long name is held once: the registry keeps the block of the row that
// named the security first, and a later spelling adds nothing.
TEST_F(SecurityTest, ALongNameIsTheRowsOwnText) {
  const UString name = UString(3 << 20, u'a') + u" Growth Fund";
  auto first = Row(name);
  auto again = Row(u"  " + UpperCase(name));
  first->RegisterSecurityByName(Securities());
  again->RegisterSecurityByName(Securities());
  ASSERT_EQ(Securities().Count(), 1);
  EXPECT_TRUE(Securities()[0]->Name.SameBlock(first->SecurityName()));
  EXPECT_EQ(again->SecurityID(), u"1");

  auto looked = Row(u"");
  looked->SetSecurityName(UpperCase(name));
  looked->PopulateSecurityByName(Securities());
  EXPECT_EQ(looked->SecurityID(), u"1");
}

// An identifier's key and a name's meet as the texts they are: a name that
// reads as "type:identifier" is the security of that identifier.
TEST_F(SecurityTest, NameAndIdentifierKeysShareOneTable) {
  RegisterSecurityLookup(Securities(), u"42", u"cusip", u"Apple", u"AAPL");
  auto t = Row(u"cusip:42 ");
  t->RegisterSecurityByName(Securities());
  EXPECT_EQ(Securities().Count(), 1);
  EXPECT_EQ(t->SecurityID(), u"0");
  EXPECT_EQ(t->Ticker(), u"AAPL");
}

// The registry looks a name up by the upper case of its trimmed text, which
// gives the key it once made (the upper case of the upper-cased, trimmed
// text) only while an upper case is its own upper case and no character up
// to a blank has a case or is one's upper case: so for every character.
TEST(SecurityKeys, AnUpperCaseIsItsOwnUpperCase) {
  UString all;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c > 0xFFFF) {
      all += static_cast<char16_t>(0xD7C0 + (c >> 10));
      all += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      all += static_cast<char16_t>(c);
    }
  }
  const UString upper = UpperCase(all);
  EXPECT_TRUE(UpperCase(upper) == upper);
  ASSERT_EQ(upper.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i)
    ASSERT_EQ(all[i] <= u' ', upper[i] <= u' ') << i;
  EXPECT_EQ(upper.substr(0, 32), all.substr(0, 32));
}

}  // namespace
}  // namespace kestrow
