#include <functional>
#include <memory>

#include "OutputFixture.h"
#include "output/ParsedTransactionView.h"
#include "output/QIFTargets.h"

namespace kestrow {
namespace {

constexpr TDate kMarch7th2024 = 45358;
using View = TParsedTransactionView;

UString Joined(const TStringList& list) {
  UString out;
  for (int i = 0; i < list.Count(); ++i) out += (i ? u"|" : u"") + list[i];
  return out;
}

class RowLayoutsTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    account = Accounts().Create(u"bank.csv");
    account->AccountName = u"Cuenta Pequeña";
  }
  TParsedTransaction& Add(double amount) {
    owned.push_back(std::make_unique<TParsedTransaction>(account));
    TParsedTransaction& t = *owned.back();
    t.SetDate(kMarch7th2024);
    t.SetAmount(amount);
    return t;
  }
  TParsedAccount* account = nullptr;
  std::vector<std::unique_ptr<TParsedTransaction>> owned;
  FormatSettings fs = DotSettings();
};

TEST_F(RowLayoutsTest, HeadersAndRowsMatchColumnForColumn) {
  TParsedTransaction& t = Add(-12.5);
  t.SetPayee(U8("  Café Ñandú "));
  t.SetMemo(u"Lunch");
  t.SetReference2(u"INV-9");
  t.SetCheckNum(u"101");
  t.SetMappedCategory(u" Meals ");
  t.SetRawClass(u"Work");
  struct Case {
    std::function<TStringList()> header;
    std::function<TStringList(const TParsedTransaction&, const FormatSettings&)> row;
    const char16_t* titles;
    const char* cells;
  };
  const Case cases[] = {
      {View::MintHeader, [&](auto& T, auto& fs) { return view.MintRow(T, fs); },
       u"Date|Description|Original Description|Amount|Transaction Type|Category|Account Name|Labels|Notes",
       "3/07/2024|Cafe Nandu|Cafe Nandu|12.50|debit|Meals|Cuenta Pequena|Work|Lunch INV-9"},
      {View::POSHHeader, View::POSHRow, u"tran_date|tran_amount|description", "07/03/2024|-12.50|Lunch INV-9"},
      {View::QBHeader, [&](auto& T, auto& fs) { return view.QBRow(T, fs); }, u"Date|Description|Amount",
       "03/07/2024|Lunch INV-9|-12.50"},
      {View::XeroHeader, [&](auto& T, auto& fs) { return view.XeroRow(T, fs); },
       u"Date|Amount|Payee|Description|Reference|Check Number",
       "03/07/2024|-12.50|  Café Ñandú |Lunch|INV-9|101"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(c.header()), c.titles);
    EXPECT_EQ(Joined(c.row(t, fs)), U8(c.cells)) << ToUtf8(c.titles);
  }
  EXPECT_EQ(Joined(view.QBRow(t, CommaSettings())), u"03/07/2024|Lunch INV-9|-12,50");
}

TEST_F(RowLayoutsTest, MintDescriptionFallsBackToMemoThenCategory) {
  TParsedTransaction& memoOnly = Add(20);
  memoOnly.SetMemo(u" Salary ");
  EXPECT_EQ(Joined(view.MintRow(memoOnly, fs)), u"3/07/2024|Salary|Salary|20.00|credit||Cuenta Pequena||Salary");
  TParsedTransaction& categoryOnly = Add(0);
  categoryOnly.SetMappedCategory(u" Fees ");
  EXPECT_EQ(Joined(view.MintRow(categoryOnly, fs)), u"3/07/2024|Fees|Fees|0.00|debit|Fees|Cuenta Pequena||");
}

TEST_F(RowLayoutsTest, MintCleanupReplacesOnlyItsOwnLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"Café Ñandú", "Cafe Nandu"},
      {"€5 áâéíóúüñ ÁÂÉÍÓÚÝÑ", "E5 aaeiouun AAEIOUYN"},
      {"Straße àèÜ", "Straße àèÜ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(View::MintCleanup(U8(in)), U8(out)) << in;
}

TEST_F(RowLayoutsTest, ChangedOutputFormatsReachOnlyTheLayoutsThatUseThem) {
  const TParsedTransaction& t = Add(-1234.5);
  view.SetOutputDateFormat(u"yyyy-mm-dd");
  view.SetOutputAmountFormat(u",0.000;(,0.000)");
  EXPECT_EQ(view.XeroRow(t, fs)[0], u"2024-03-07");
  EXPECT_EQ(view.XeroRow(t, fs)[1], u"(1,234.500)");
  EXPECT_EQ(view.QBRow(t, fs)[0], u"03/07/2024");
  EXPECT_EQ(view.QBRow(t, fs)[2], u"(1,234.500)");
  EXPECT_EQ(view.MintRow(t, fs)[0], u"3/07/2024");
  EXPECT_EQ(view.MintRow(t, fs)[3], u"1,234.500");
  EXPECT_EQ(View::POSHRow(t, fs)[1], u"-1234.50");
  // The rows read the output formats without making them current.
  EXPECT_EQ(view.CurrentAmountFormat(), u",0.00;-,0.00");
}

TEST_F(RowLayoutsTest, ASplitPartIsWrittenWithItsOwnAmount) {
  TParsedTransaction& parent = Add(-50);
  auto part = std::make_unique<TParsedTransaction>();
  part->SetDate(kMarch7th2024);
  part->SetSplitAmount(-30);
  const int index = parent.AddSplitTransaction(std::move(part));
  TParsedTransaction& S = *parent.Split()[static_cast<size_t>(index)];
  EXPECT_EQ(view.MintRow(S, fs)[3], u"30.00");
  EXPECT_EQ(View::POSHRow(S, fs)[1], u"-30.00");
  EXPECT_EQ(view.QBRow(S, fs)[2], u"-30.00");
  EXPECT_EQ(view.XeroRow(S, fs)[1], u"-30.00");
}

TEST(QIFTargets, TheListIsFixedAndPositionsNameTheTargets) {
  TStringList list;
  list.Add(u"stale");
  AddQIFTargets(list);
  AddQIFTargets(list);
  ASSERT_EQ(list.Count(), kQIFTargetCount);
  EXPECT_EQ(list[0], u"Quicken 2018+ Win");
  EXPECT_EQ(list[16], u"Quicken French before 2015-16");
  EXPECT_EQ(QIFTargetPosition(TQIFTarget::YNAB), 9);
  EXPECT_EQ(QIFTargetPosition(TQIFTarget::Quicken4), 14);
  EXPECT_EQ(list[QIFTargetPosition(TQIFTarget::YNAB)], u"YNAB");
  EXPECT_EQ(list[QIFTargetPosition(TQIFTarget::Quicken4)], u"Quicken 4");
  EXPECT_EQ(list[QIFTargetPosition(TQIFTarget::OldMSMoneyNonUS)], u"old MS Money non US");
}

}  // namespace
}  // namespace kestrow
