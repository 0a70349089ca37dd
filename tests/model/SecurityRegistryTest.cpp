#include "ModelFixture.h"
#include "tests/support/TestSet.h"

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

}  // namespace
}  // namespace kestrow
