#include "workbook/model/ByteAccess.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrow {
namespace {

bool IsReadError(const EDazaDudXlsAdapterException& e) { return e.ErrorCode == static_cast<int>(XlsErr::ErrorReadingRecord); }

TEST(BitOps, ReadsLittleEndianValues) {
  const TBytes b{0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(BitOps::GetWord(b, 0), 0x1234);
  EXPECT_EQ(BitOps::GetCardinal(b, 2), 4294967295LL);
  EXPECT_EQ(BitOps::GetInt32(b, 2), -1);
  const TBytes one{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(BitOps::GetDouble(one, 0), 1.0);
}

TEST(BitOps, WritesWhatItReads) {
  TBytes b(6, 0);
  BitOps::SetWord(b, 0, 0xBEEF);
  BitOps::SetCardinal(b, 2, 0x1FFFFFFFFLL);  // only the low 32 bits are stored
  EXPECT_EQ(b, (TBytes{0xEF, 0xBE, 0xFF, 0xFF, 0xFF, 0xFF}));
  BitOps::IncCardinal(b, 2, 1);
  EXPECT_EQ(BitOps::GetCardinal(b, 2), 0);
}

TEST(BitOps, EveryPositionOutsideTheArrayIsAReadError) {
  const TBytes b{1, 2, 3};
  struct Case { const char* what; std::function<void()> read; };
  const std::vector<Case> cases = {
      {"word at the last byte", [&] { BitOps::GetWord(b, 2); }},
      {"word before the start", [&] { BitOps::GetWord(b, -1); }},
      {"cardinal longer than the array", [&] { BitOps::GetCardinal(b, 0); }},
      {"double", [&] { BitOps::GetDouble(b, 0); }},
      {"huge position", [&] { BitOps::GetWord(b, INT64_MAX - 1); }},
      {"byte past the end", [&] { BitOps::GetByte(b, 3); }},
      {"write past the end", [&] { TBytes c(1); BitOps::SetWord(c, 0, 1); }},
      {"list from too few bytes", [&] { UInt32List l; l.AddFromBytes(b.data(), b.size(), 0, 1); }},
      {"list with a negative count", [&] { UInt32List l; l.AddFromBytes(b.data(), b.size(), 0, -1); }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDazaDudXlsAdapterException& e) {
      EXPECT_TRUE(IsReadError(e)) << c.what;
    }
  }
}

TEST(BitOps, SmallHelpers) {
  EXPECT_EQ(BitOps::GetIncMaxMin(10, 5, 12, 0), 12);
  EXPECT_EQ(BitOps::GetIncMaxMin(1, -5, 12, 0), 0);
  EXPECT_EQ(BitOps::GetBool(TBytes{1, 0, 7}, 2), 5u);
  EXPECT_EQ(BitOps::BoolToBit(true, 3), 8);
  EXPECT_EQ(BitOps::BoolToBit(false, 3), 0);
}

TEST(BitOps, CompareMem) {
  const TBytes a{1, 2}, abc{1, 2, 3}, x{9, 1, 2};
  EXPECT_TRUE(BitOps::CompareMem(a, TBytes{1, 2}));
  EXPECT_FALSE(BitOps::CompareMem(a, abc));
  EXPECT_TRUE(BitOps::CompareMem(a, x, 1));
  EXPECT_FALSE(BitOps::CompareMem(a, x, 2));  // runs past x
  EXPECT_TRUE(BitOps::CompareMem(nullptr, 0, nullptr, 0));
  EXPECT_FALSE(BitOps::CompareMem(a.data(), 2, abc.data(), 3));
  EXPECT_TRUE(BitOps::CompareMem(a.data(), 2, abc.data(), 2));
}

TEST(BitOps, CompareMemOrdinal) {
  const TBytes b12{1, 2}, b123{1, 2, 3}, b13{1, 3};
  EXPECT_EQ(BitOps::CompareMemOrdinal(b12.data(), 2, b123.data(), 3), -1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(b13.data(), 2, b12.data(), 2), 1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(b12.data(), 2, b12.data(), 2), 0);
  EXPECT_EQ(BitOps::CompareMemOrdinal(nullptr, 0, b12.data(), 2), -1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(b12.data(), 2, nullptr, 0), 1);
  EXPECT_EQ(BitOps::CompareMemOrdinal(nullptr, 0, b12.data(), 0), 0);
}

TEST(UInt32List, GrowsAndChecksIndexes) {
  UInt32List l;
  l.SetCapacity(10);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_GE(l.Capacity(), 10u);
  l.Add(7);
  l.AddMany(3, 2);
  const TBytes b{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  l.AddFromBytes(b.data(), b.size(), 0, 2);
  EXPECT_EQ(l.Items(), (std::vector<uint32_t>{7, 3, 3, 1, 0xFFFFFFFFu}));
  EXPECT_THROW(l.Get(5), EArgumentOutOfRangeException);
  EXPECT_THROW(l.Get(-1), EArgumentOutOfRangeException);
}

TEST(TDzdConsts, TheGridOfTheNewFileFormat) {
  EXPECT_EQ(TDzdConsts::Get_Max_Rows(), 1048575);
  EXPECT_EQ(TDzdConsts::Get_Max_Columns(), 16383);
  EXPECT_EQ(TDzdConsts::Get_MaxRowCount(), 1048576);
  EXPECT_EQ(TDzdConsts::Get_MaxColCount(), 16384);
  EXPECT_EQ(TDzdConsts::Get_Max_LettersInColumnName(), 3);
  EXPECT_EQ(TDzdConsts::Get_Max_FormulaLen(), 8192);
  EXPECT_EQ(TDzdConsts::Get_MaxRowHeight(), 8192);
  EXPECT_EQ(XlsConsts::Get_MaxXFDefs(), 65535);
  EXPECT_EQ(ConvertZLibCompressionLevel(1), 1);
  EXPECT_EQ(ConvertZLibCompressionLevel(2), 0);
  EXPECT_EQ(ConvertZLibCompressionLevel(3), 3);
  EXPECT_EQ(ConvertZLibCompressionLevel(0), 2);
}

}  // namespace
}  // namespace kestrow
