#include "workbook/model/Records.h"

#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

std::unique_ptr<TxBaseRecord> WithChain(int links, TBytes body = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}) {
  TContinueRecord* head = nullptr;
  TContinueRecord* last = nullptr;
  for (int i = 0; i < links; ++i) {
    auto next = std::make_unique<TContinueRecord>(0x3C, TBytes{static_cast<uint8_t>(i)});
    TContinueRecord* raw = next.get();
    if (last == nullptr) head = next.release();
    else TContinueRecord::AddContinue(*last, std::move(next));
    last = raw;
  }
  auto r = std::make_unique<TxBaseRecord>(0xFC, std::move(body), head);
  EXPECT_EQ(head, nullptr);  // the record took the chain
  return r;
}

TEST(TxBaseRecord, ReadsItsBody) {
  auto r = WithChain(0);
  EXPECT_EQ(r->GetWord(0), 0x1234);
  EXPECT_EQ(r->GetInt16(2), -1);
  EXPECT_EQ(r->GetCardinal(2), 4294967295LL);
  TBytes part;
  r->GetArray(1, 2, part);
  EXPECT_EQ(part, (TBytes{0x12, 0xFF}));
  EXPECT_EQ(r->Get_DataSize(), 6);
  EXPECT_EQ(r->Get_GetId(), 0xFC);
}

TEST(TxBaseRecord, FieldsPastTheBodyAreReadErrors) {
  auto r = WithChain(0, TBytes{1, 2, 3});
  EXPECT_THROW(r->GetWord(2), EDazaDudXlsAdapterException);
  EXPECT_THROW(r->GetCardinal(0), EDazaDudXlsAdapterException);
  EXPECT_THROW(r->SetWord(3, 0), EDazaDudXlsAdapterException);
  TBytes part;
  EXPECT_THROW(r->GetArray(2, 2, part), EDazaDudXlsAdapterException);
  EXPECT_THROW(r->GetArray(0, -1, part), EDazaDudXlsAdapterException);
}

TEST(TxBaseRecord, CopyIsDeepAndIndependent) {
  auto r = WithChain(2);
  std::unique_ptr<TxBaseRecord> copy(static_cast<TxBaseRecord*>(TBaseRecord::Clone(r.get(), nullptr)));
  ASSERT_NE(copy->Continue(), nullptr);
  ASSERT_NE(copy->Continue()->Next(), nullptr);
  EXPECT_EQ(copy->Continue()->Next()->Next(), nullptr);
  EXPECT_NE(copy->Continue(), r->Continue());
  EXPECT_EQ(copy->Continue()->Data(), r->Continue()->Data());
  EXPECT_EQ(copy->Continue()->Next()->Data(), r->Continue()->Next()->Data());
  copy->SetWord(0, 0);
  copy->Continue()->Data()[0] = 42;
  EXPECT_EQ(r->GetWord(0), 0x1234);
  EXPECT_EQ(r->Continue()->Data()[0], 0);
  EXPECT_EQ(copy->TotalSize(), r->TotalSize());
  EXPECT_EQ(r->TotalSize(), 6 + 4 + 2 * (1 + 4));
  EXPECT_EQ(r->TotalSizeNoHeaders(), 8);
}

TEST(TxBaseRecord, NullRecordsAreHandled) {
  EXPECT_EQ(TBaseRecord::Clone(nullptr, nullptr), nullptr);
  TBaseRecord::ReleaseRec(nullptr);
}

TEST(TxBaseRecord, AChainHoldsOnlyOneHead) {
  auto r = WithChain(1);
  EXPECT_THROW(TContinueRecord::AddContinue(*r, std::make_unique<TContinueRecord>(0x3C, TBytes{})),
               EDazaDudCoreException);
}

TEST(TxBaseRecord, LongChainsAreFreedAndCopiedWithoutRecursion) {
  // Deep enough to overflow the stack if freeing or copying recursed.
  constexpr int kLinks = 200000;
  auto r = WithChain(kLinks);
  std::unique_ptr<TxBaseRecord> copy(static_cast<TxBaseRecord*>(TBaseRecord::Clone(r.get(), nullptr)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Data(), (TBytes{0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Link i of the chain holds the one byte i & 0xFF, in its own record.
  int links = 0;
  const TContinueRecord* mine = r->Continue();
  for (const TContinueRecord* c = copy->Continue(); c != nullptr; c = c->Next(), mine = mine->Next()) {
    ASSERT_NE(mine, nullptr) << "the copy is longer than the chain, at link " << links;
    ASSERT_NE(c, mine) << "link " << links << " is shared";
    ASSERT_EQ(c->Data(), TBytes{static_cast<uint8_t>(links)}) << "link " << links;
    ++links;
  }
  EXPECT_EQ(mine, nullptr) << "the copy stops early";
  EXPECT_EQ(links, kLinks);
  EXPECT_EQ(copy->TotalSizeNoHeaders(), 6 + kLinks);
  TBaseRecord::ReleaseRec(copy.release());
  r.reset();
}

}  // namespace
}  // namespace kestrow
