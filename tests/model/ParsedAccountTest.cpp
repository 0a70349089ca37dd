#include <random>
#include <unordered_map>

#include "ModelFixture.h"
#include "tests/support/TestSet.h"
#include "platform/Clock.h"

namespace kestrow {
using kestrow::testing::Accounts;
using kestrow::testing::Securities;
namespace {

using AccountTest = ModelTest;

class FixedTicks final : public Clock {
 public:
  uint32_t TickCount() override { return 4242; }
  TDateTime Now() override { return 45000.5; }
};

TEST_F(AccountTest, LabelsFromNameNumberAndType) {
  struct Case { const char16_t* name; const char16_t* id; const char16_t* type; const char16_t* label; };
  const Case cases[] = {
      {u"", u"", u"", u"Default"}, {u"Main", u"123", u"", u"Main:123"}, {u"", u"123", u"VISA", u"123"},
      {u"Main", u"", u"VISA", u"Main"}, {u"", u"", u"VISA", u"VISA"},
  };
  for (const auto& c : cases) EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.type), c.label);
}

TEST_F(AccountTest, AccountTypeWords) {
  struct Case { const char16_t* text; uint8_t code; };
  const Case cases[] = {
      {u"DEBIT CARD", 1}, {u"Checking Savings", 1}, {u"VISA CASH BACK", 3}, {u"Savings", 8}, {u"", 0},
      {u"American Express", 2}, {u"invst acct", 4}, {u"creditline", 7}, {u"Credit Card", 2}, {u"loan", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.code) << ToUtf8(c.text);
  EXPECT_EQ(TParsedAccount::GetAccountRawType(2), u"CREDITCARD");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(8), u"SAVING");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(9), u"UNKNOWN");
  EXPECT_EQ(TParsedAccount::GetAccountRawType(0), u"UNKNOWN");
}

TEST_F(AccountTest, AccountIdWithSubAccount) {
  struct Case { const char16_t* id; const char16_t* sub; const char16_t* expected; };
  const Case cases[] = {{u"123", u"123", u"123"}, {u"123", u"9", u"123-9"}, {u"", u"9", u"9"}, {u"123", u"", u"123"}};
  for (const auto& c : cases) {
    TParsedAccount* a = Accounts().Create(u"f.csv");
    a->AccountID = c.id;
    a->SubAccountID = c.sub;
    EXPECT_EQ(a->GetAccountID(), c.expected);
  }
}

TEST_F(AccountTest, FinalValuesPreferTheMapping) {
  TParsedAccount* a = Accounts().Create(u"f.csv");
  a->AccountName = u"Stmt";
  a->AccountID = u"1";
  a->AccountRawType = u"BANK";
  a->AccountType = 1;
  EXPECT_EQ(a->FinalAccountName(), u"Stmt");
  EXPECT_EQ(a->FinalAccountType(), 1);
  a->TargetAccountName = u"Mapped";
  a->TargetAccountRawType = u"Visa";
  EXPECT_EQ(a->FinalAccountName(), u"Mapped");
  EXPECT_EQ(a->FinalAccountID(), u"1");
  EXPECT_EQ(a->FinalAccountType(), 2);
  EXPECT_EQ(a->QBJAccountName(), u"STMT#1");
}

TEST_F(AccountTest, ListIdCountsAccountsAndTicks) {
  FixedTicks clock;
  SetClock(&clock);
  EXPECT_EQ(Accounts().Create(u"a")->ListID(), u"A1-4242");
  EXPECT_EQ(Accounts().Create(u"b")->ListID(), u"A2-4242");
  ResetClock();
}

TEST_F(AccountTest, AssignAccountFindsByLabelAndMovesTransactions) {
  TParsedTransactionList owner;
  auto* t = owner.Add(std::make_unique<TParsedTransaction>());
  t->SetDate(100);
  TParsedAccount* a = t->AssignAccount(Accounts(), u"Default", u"f.csv");
  EXPECT_EQ(a->FileName, u"f.csv");
  EXPECT_EQ(t->AssignAccount(Accounts(), u"Default", u"other.csv"), a);
  EXPECT_EQ(a->TransactionCount(), 1);
  EXPECT_EQ(Accounts().Count(), 1);

  auto* u = owner.Add(std::make_unique<TParsedTransaction>());
  u->SetDate(50);
  u->AssignAccount(Accounts(), u"Default", u"f.csv");
  EXPECT_EQ(a->MinDate(), 50);
  EXPECT_EQ(a->MaxDate(), 100);

  a->AccountName = u"Main";  // the label is now "Main"
  TParsedAccount* b = u->AssignAccount(Accounts(), u"Other", u"f.csv");
  EXPECT_NE(a, b);
  EXPECT_EQ(a->TransactionCount(), 1);
  EXPECT_EQ(a->MinDate(), 100);  // recomputed from the rest
  EXPECT_EQ(u->Account(), b);
  EXPECT_EQ(t->AssignAccount(Accounts(), u"Main", u""), a);
  EXPECT_TRUE(u->isTouched());
}

TEST_F(AccountTest, EmptiedAccountKeepsItsLastDateRange) {
  TParsedTransactionList owner;
  TParsedAccount* a = Accounts().Create(u"f");
  for (double d : {30.0, 10.0}) {
    auto* t = owner.Add(std::make_unique<TParsedTransaction>(a));
    t->SetDate(d);
  }
  owner.Delete(1);
  EXPECT_EQ(a->MinDate(), 30);
  owner.Clear();
  EXPECT_FALSE(a->HasTransactions());
  EXPECT_EQ(a->MinDate(), 30);
  EXPECT_EQ(a->MaxDate(), 30);
}

// The date range after removals must equal folding the update rule over the
// remaining transactions in list order, zero and negative dates included,
// also when room for more rows is made on the way.
TEST_F(AccountTest, DateRangeMatchesAFullRecomputationUnderRandomChanges) {
  std::mt19937 rng(7);
  const double dates[] = {0, 0, -5, 10, 20, 30, 45000, 45001, 1, 2};
  // Out of `ops` equally likely operations, `adds` add a transaction, one
  // removes one and the last re-dates one; the adds of the long rounds
  // grow the account over many blocks of its date ranges, with dates that
  // seldom repeat, so that every extreme is held by one transaction; in the
  // third, almost every step adds, so the account mostly grows without holes;
  // in the last, adds and removals come as often, so it empties again and again.
  struct Mix {
    int rounds, steps, adds, ops;
    bool spread;
  };
  for (const Mix& mix : {Mix{40, 200, 1, 3, false}, Mix{4, 3000, 3, 5, true}, Mix{2, 6000, 300, 302, true},
                         Mix{20, 2000, 1, 2, true}})
  for (int round = 0; round < mix.rounds; ++round) {
    Accounts().Clear();
    TParsedTransactionList owner;
    TParsedAccount* a = Accounts().Create(u"f");
    std::vector<TParsedTransaction*> live;
    for (int step = 0; step < mix.steps; ++step) {
      // Now and then room for more rows, with holes or without.
      if (rng() % 64 == 0) a->Reserve(rng() % 3000);
      int op = static_cast<int>(rng() % static_cast<unsigned>(mix.ops));
      op = op < mix.adds ? 0 : op == mix.adds ? 1 : 2;
      if (op == 0 || live.empty()) {
        auto* t = step % 2 == 0 ? owner.Add(std::make_unique<TParsedTransaction>()) : owner.AddNew();
        t->SetDate(mix.spread ? static_cast<double>(rng() % 90000) - 100 : dates[rng() % std::size(dates)]);
        t->SwitchAccount(a);
        live.push_back(t);
        continue;
      }
      const size_t pick = rng() % live.size();
      TParsedTransaction* t = live[pick];
      if (op == 1) {
        a->RemoveTransaction(t);
        live.erase(live.begin() + static_cast<long>(pick));
        if (live.empty()) continue;  // an emptied account keeps its range
      } else {
        t->SetDate(mix.spread ? static_cast<double>(rng() % 90000) - 100 : dates[rng() % std::size(dates)]);
        a->RefreshMinMaxDate();
      }
      double mn = 0, mx = 0;
      for (TParsedTransaction* x : a->Transactions()) {
        if (x->Date() < mn || mn == 0) mn = x->Date();
        if (x->Date() > mx) mx = x->Date();
      }
      ASSERT_EQ(a->MinDate(), mn) << "round " << round << " step " << step;
      ASSERT_EQ(a->MaxDate(), mx) << "round " << round << " step " << step;
      ASSERT_EQ(a->Transactions().size(), live.size());
    }
  }
}

// A statement's rows are listed in an account that has room for all of
// them; a row that is listed and then dropped again (its date proved no
// date) empties the account. Emptying costs the slots in use, not the room:
// one row at a time through an account with room for a million rows clears
// a leaf and its ancestors each time.
TEST_F(AccountTest, EmptyingCostsTheSlotsInUseNotTheRoom) {
  TParsedTransactionList owner;
  TParsedAccount* a = Accounts().Create(u"f");
  a->Reserve(1'000'000);
  constexpr int kRows = 5'000;
  for (int row = 0; row < kRows; ++row) {
    auto* t = owner.Add(std::make_unique<TParsedTransaction>());
    t->SetDate(row % 3 == 0 ? 0 : 45000 + row);
    t->SwitchAccount(a);
    a->RemoveTransaction(t);
    EXPECT_FALSE(a->HasTransactions());
  }
  // 2^14 leaves of 64 slots: a leaf and 14 ancestors.
  EXPECT_LE(a->RangeNodesCleared(), size_t{kRows} * 15);
  // The trees hold nothing of the rows gone: the range read from them after
  // a removal is that of the rows listed now.
  auto* kept = owner.Add(std::make_unique<TParsedTransaction>());
  kept->SetDate(100);
  kept->SwitchAccount(a);
  auto* dropped = owner.Add(std::make_unique<TParsedTransaction>());
  dropped->SetDate(200);
  dropped->SwitchAccount(a);
  a->RemoveTransaction(dropped);
  EXPECT_EQ(a->MinDate(), 100);
  EXPECT_EQ(a->MaxDate(), 100);
}

TEST_F(AccountTest, ZeroDatePullsTheMinimumDownUntilTheNextDate) {
  TParsedAccount* a = Accounts().Create(u"f");
  TParsedTransactionList owner;
  auto add = [&](double d) {
    auto* t = owner.Add(std::make_unique<TParsedTransaction>(a));
    t->SetDate(d);
  };
  add(50);
  add(0);
  EXPECT_EQ(a->MinDate(), 0);
  add(70);
  EXPECT_EQ(a->MinDate(), 70);
}

TEST_F(AccountTest, FreeingListsInEitherOrderFreesEverythingOnce) {
  for (bool accountsFirst : {true, false}) {
    auto owner = std::make_unique<TParsedTransactionList>();
    for (int i = 0; i < 50; ++i) {
      auto t = std::make_unique<TParsedTransaction>();
      t->SetDate(100 + i);
      t->AssignAccount(Accounts(), i % 2 ? u"Odd" : u"Default", u"f");
      if (i % 2) t->Account()->AccountName = u"Odd";
      auto part = std::make_unique<TParsedTransaction>();
      t->AddSplitTransaction(std::move(part));
      owner->Add(std::move(t));
    }
    if (accountsFirst) {
      Accounts().Clear();
      EXPECT_EQ((*owner)[0]->Account(), nullptr);  // detached, still alive
      owner.reset();
    } else {
      owner.reset();
      EXPECT_FALSE(Accounts()[0]->HasTransactions());
      Accounts().Clear();
    }
    EXPECT_EQ(Accounts().Count(), 0);
  }
}

TEST_F(AccountTest, DestroyingAnAccountNotifiesAndForgetsIt) {
  TParsedAccount* parent = Accounts().Create(u"f");
  parent->AccountName = u"Parent";
  TParsedAccount* child = Accounts().Create(u"f");
  EXPECT_EQ(child->AssignParentAccount(Accounts(), u"Parent", u"f"), parent);
  int notified = 0;
  parent->AddViewNotify([&](TParsedAccount* sender) { notified += sender == parent; });
  Accounts().Free(parent);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(Accounts().Count(), 1);
  EXPECT_EQ(child->ParentAccount(), nullptr);
}

// Creating, re-parenting and freeing accounts in any order keeps the list in
// creation order and never leaves a parent pointing at a freed account (run
// under ASan, a stale pointer is a failure even where the values look right).
TEST_F(AccountTest, FreeingInAnyOrderKeepsTheListAndParentsRight) {
  std::mt19937 rng(11);
  TParsedTransactionList owner;
  for (int round = 0; round < 20; ++round) {
    Accounts().Clear();
    std::vector<TParsedAccount*> model;                       // live accounts, creation order
    std::unordered_map<TParsedAccount*, TParsedAccount*> parentOf;
    int created = 0;
    for (int step = 0; step < 300; ++step) {
      const unsigned op = rng() % 10;
      if (op < 4 || model.size() < 2) {
        TParsedAccount* a = Accounts().Create(u"f");
        a->AccountName = u"A" + IntToStr(++created);
        owner.Add(std::make_unique<TParsedTransaction>(a));
        model.push_back(a);
      } else if (op < 7) {
        TParsedAccount* child = model[rng() % model.size()];
        TParsedAccount* parent = model[rng() % model.size()];  // itself now and then
        ASSERT_EQ(child->AssignParentAccount(Accounts(), parent->AccountLabel(), u"f"), parent);
        parentOf[child] = parent;
      } else {
        const size_t pick = rng() % model.size();
        TParsedAccount* gone = model[pick];
        Accounts().Free(gone);
        if (op == 9) {
          Accounts().Free(gone);  // freed already: nothing happens
          Accounts().Free(nullptr);
        }
        model.erase(model.begin() + static_cast<long>(pick));
        for (auto& [child, parent] : parentOf)
          if (parent == gone) parent = nullptr;
        parentOf.erase(gone);
      }
      // Count never needs the holes squeezed out; check it before indexing does.
      ASSERT_EQ(Accounts().Count(), static_cast<int>(model.size())) << "round " << round << " step " << step;
      if (step % 3 == 0) {
        size_t i = 0;
        for (const auto& a : Accounts()) ASSERT_EQ(a.get(), model[i++]) << "step " << step;
      } else {
        for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(Accounts()[static_cast<int>(i)], model[i]);
      }
      for (TParsedAccount* a : model) {
        const auto it = parentOf.find(a);
        ASSERT_EQ(a->ParentAccount(), it == parentOf.end() ? nullptr : it->second) << "step " << step;
      }
    }
    EXPECT_EQ(Accounts().FindByLabel(model.back()->AccountLabel()), model.back());
  }
  Accounts().Clear();
  for (const auto& t : owner) EXPECT_EQ(t->Account(), nullptr);
}

// A long run of frees before the list is looked at again.
TEST_F(AccountTest, ManyFreesThenIndexing) {
  std::vector<TParsedAccount*> all;
  for (int i = 0; i < 1000; ++i) all.push_back(Accounts().Create(u"f"));
  for (int i = 0; i < 1000; ++i)
    if (i % 7 != 3) Accounts().Free(all[static_cast<size_t>(i)]);
  ASSERT_EQ(Accounts().Count(), 143);
  for (int i = 0; i < 143; ++i) EXPECT_EQ(Accounts()[i], all[static_cast<size_t>(i * 7 + 3)]);
  TParsedAccount* later = Accounts().Create(u"f");
  EXPECT_EQ(Accounts()[143], later);
  EXPECT_EQ(later->ListID().substr(0, 5), u"A144-");
}

TEST_F(AccountTest, TransactionCreatedInAnAccountIsListedButNotTouched) {
  TParsedAccount* a = Accounts().Create(u"f");
  TParsedTransaction t(a);
  EXPECT_EQ(t.Account(), a);
  EXPECT_FALSE(t.isTouched());
  EXPECT_EQ(a->TransactionCount(), 1);
  a->AddTransaction(&t);  // already listed: nothing happens
  EXPECT_EQ(a->TransactionCount(), 1);
  EXPECT_EQ(t.SwitchAccount(nullptr), nullptr);
  EXPECT_EQ(t.SwitchAccount(a), a);
  EXPECT_TRUE(t.isTouched());
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST_F(AccountTest, RunningBalanceInBothDirections) {
  TParsedAccount* a = Accounts().Create(u"f");
  TParsedTransactionList owner;
  for (double amount : {10.0, -4.0, 2.5}) owner.Add(std::make_unique<TParsedTransaction>(a))->SetAmount(amount);
  FormatSettings comma = FormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  a->RawBalance = u"100,5";
  a->ApplyBalance(true, false, comma);
  EXPECT_EQ(a->Balance, 100.5);
  EXPECT_EQ(owner[0]->Balance(), 100.5);
  EXPECT_EQ(owner[1]->Balance(), 110.5);
  EXPECT_EQ(owner[2]->Balance(), 106.5);
  a->ApplyBalance(false, false, comma);  // closing balance, walking back
  EXPECT_EQ(owner[2]->Balance(), 100.5);
  EXPECT_EQ(owner[1]->Balance(), 98.0);
  EXPECT_EQ(owner[0]->Balance(), 102.0);
  a->RawBalance = u"not a number";
  a->Balance = 7;
  a->ApplyBalance(true, true, comma);
  EXPECT_EQ(owner[0]->Balance(), 7);
  EXPECT_EQ(owner[1]->Balance(), -3);
}

// A long text is upper-cased in pieces: a type word decides wherever it sits,
// across the joints of the pieces, after letters that upper-case to ASCII
// (long s) and after surrogate pairs, with the table's first word winning.
TEST_F(AccountTest, AccountTypeWordsAnywhereInALongText) {
  auto filler = [](size_t n, char16_t c) { return UString(n, c); };
  const UString pair = u"\U0001D400";  // a letter beyond the first plane
  struct Case {
    const char* name;
    UString text;
    uint8_t code;
  };
  const Case cases[] = {
      {"word at the start", u"saving" + filler(50'000, u'x'), 8},
      {"word at the end", filler(50'000, u'x') + u"saving", 8},
      {"long s at the end", filler(50'000, u'x') + u"\u017Faving", 8},
      {"no word", filler(50'000, u'x'), 0},
      {"a later word of the table loses", u"cash" + filler(50'000, u'x') + u"debit", 1},
      {"spaces kept in a word", filler(9'000, u'x') + u"american express" + filler(9'000, u'x'), 2},
      {"pairs before the word", [&] {
         UString t;
         while (t.size() < 20'000) t += pair;
         return t + u"visa";
       }(), 2},
      {"lone lead surrogates", filler(4'095, u'x') + UString(3, u'\xD800') + u"saving", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.code);
  }
  // Every joint between pieces: a word that crosses it still counts.
  const UString word = u"AMERICAN EXPRESS";
  for (size_t at = 4'096 - word.size(); at <= 4'096; ++at) {
    const UString text = filler(at, u'y') + u"american express" + filler(100, u'y');
    EXPECT_EQ(TParsedAccount::GetAccountType(text), 2) << at;
  }
}

// Read in pieces or, short, at once, a text decides the type as the whole
// text upper-cased at once does: random texts of type words, letters that upper-case to ASCII
// and surrogates, around the joints of the pieces.
TEST_F(AccountTest, AccountTypeOfPiecesIsTheTypeOfTheWholeText) {
  static const char16_t* const kWords[] = {u"DEBIT", u"BANK", u"CREDITUNION", u"CHECKING", u"CHEQUING", u"CASH",
                                           u"CREDITLINE", u"SAVING", u"INVESTMENT", u"INVST", u"VISA", u"MASTER",
                                           u"AMERICAN EXPRESS", u"CREDITCARD", u"CREDIT CARD", u"CCARD"};
  static const uint8_t kCodes[] = {1, 1, 1, 1, 1, 3, 7, 8, 4, 4, 2, 2, 2, 2, 2, 2};
  auto whole = [](const UString& text) -> uint8_t {
    const UString upper = UpperCase(text);
    for (size_t k = 0; k < std::size(kWords); ++k)
      if (upper.find(kWords[k]) != UString::npos) return kCodes[k];
    return 0;
  };
  static const char16_t* const kBits[] = {u"x", u" ", u"saving", u"\u017Faving", u"visa", u"american express",
                                          u"ca\u017Fh", u"\xD835\xDC00", u"\xD835", u"\xDC00", u"\u00DF", u"\uFB01",
                                          u"debit", u"credit card", u"invst", u"ccard", u"cred", u"chec",
                                          u"americ", u"Master", u"creditcard"};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // Every other text short, as most names are, read at once.
    UString text(static_cast<size_t>(random() % (round % 2 ? 9'000 : 130)), u'q');
    for (int k = static_cast<int>(random() % 4); k > 0; --k) {
      const size_t at = std::min(text.size(), static_cast<size_t>(random() % 13'000));
      text.insert(at, kBits[random() % std::size(kBits)]);
    }
    ASSERT_EQ(TParsedAccount::GetAccountType(text), whole(text)) << round;
  }
}

// The index finds an account by the text of its label, whichever values
// made it, keeps the first of the list's accounts with one label, and makes
// one account per new label carrying the values that label it.
TEST_F(AccountTest, LabelIndexFindsByTheLabelsText) {
  TParsedAccount* first = Accounts().Create(u"f.csv");
  first->AccountName = u"Main";
  first->AccountID = u"1";
  TParsedAccount* same = Accounts().Create(u"f.csv");
  same->AccountName = u"Main:1";
  TAccountLabelIndex index(Accounts());
  EXPECT_EQ(index.Count(), 1u);
  struct Case {
    const char16_t *name, *id, *type;
    TParsedAccount* expected;  // none: a new account
  };
  const Case cases[] = {
      {u"Main", u"1", u"", first},
      {u"Main:1", u"", u"", first},
      {u"", u"Main:1", u"SAVING", first},
      {u"", u"", u"Main:1", first},
      {u"Main", u"", u"", nullptr},
  };
  for (const auto& c : cases) {
    TParsedAccount* found = index.FindOrCreate(Accounts(), c.name, c.id, c.type, u"g.csv");
    if (c.expected) {
      EXPECT_EQ(found, c.expected) << ToUtf8(c.name) << "/" << ToUtf8(c.id);
    } else {
      EXPECT_NE(found, first);
      EXPECT_EQ(found->AccountLabel(), TParsedAccount::GetAccountLabel(c.name, c.id, c.type));
      EXPECT_EQ(found->FileName, u"g.csv");
    }
  }
  // The default label is the same text as a name "Default".
  TParsedAccount* byDefault = index.FindOrCreate(Accounts(), u"", u"", u"", u"f.csv");
  EXPECT_EQ(index.FindOrCreate(Accounts(), u"Default", u"", u"", u"f.csv"), byDefault);
  // Many labels: each its own account, found again.
  std::vector<TParsedAccount*> made;
  for (int i = 0; i < 5'000; ++i) made.push_back(index.FindOrCreate(Accounts(), u"A" + IntToStr(i), u"", u"", u"f.csv"));
  for (int i = 0; i < 5'000; ++i)
    ASSERT_EQ(index.FindOrCreate(Accounts(), u"", u"A" + IntToStr(i), u"", u"f.csv"), made[static_cast<size_t>(i)]);
  EXPECT_EQ(Accounts().Count(), 4 + 5'000);
}

}  // namespace
}  // namespace kestrow
