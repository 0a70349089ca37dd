/*
 * Tests the cell record layer. A record pool must keep every text and number record it hands out
 * in place while it grows and when it takes over a second pool. RK numbers must round-trip between
 * their packed integer and double, and numbers with no RK form must be refused. Cell, bool/error
 * and row records are built from raw bodies, and bodies too short for their fields must be
 * rejected. Numeric and display values are read per cell kind, and row records are checked for
 * clamping, modification and outline collapse.
 */
#include "workbook/model/CellRecords.h"

#include "../core/Pinned.h"
#include "workbook/core/Streams.h"
#include "workbook/model/CellValue.h"
#include "workbook/model/RecordPool.h"
#include "workbook/model/XFMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kestrow {
namespace {

// A pool past its small blocks, into large ones, with texts of every size
// (one larger than a block) and records between them; a pool that takes
// another over keeps both sets as they were.
TEST(RecordPool, TextsAndRecordsStayPutAcrossEveryBlockSize) {
  // Every text is 1 to 97 units long except the one at index 1000, which is 3 << 20 units and so
  // larger than any single block.
  auto text = [](size_t i) {
    const size_t size = i == 1000 ? (size_t{3} << 20) : 1 + i % 97;
    return UString(size, static_cast<char16_t>(u'a' + i % 26));
  };
  // Texts and number records alternate, so the two kinds of allocation are interleaved in the same
  // blocks.
  auto fill = [&](TRecordPool& pool, std::vector<UStringView>& texts, std::vector<TNumberRecord*>& numbers) {
    for (size_t i = 0; i < 60'000; ++i) {
      texts.push_back(pool.CopyText(text(i)));
      numbers.push_back(pool.New<TNumberRecord>(static_cast<double>(i)));
    }
  };
  TRecordPool a, b;
  std::vector<UStringView> textsA, textsB;
  std::vector<TNumberRecord*> numbersA, numbersB;
  fill(a, textsA, numbersA);
  fill(b, textsB, numbersB);
  // Only a lower bound is checked, which proves that filling the pool went past its small blocks.
  EXPECT_GT(a.BytesReserved(), size_t{4} << 20);
  // After the takeover, b reserves nothing while textsB and numbersB still have to read back
  // correctly, so a must now own b's blocks without moving them.
  a.TakeOver(b);
  EXPECT_EQ(b.BytesReserved(), 0u);
  for (size_t i = 0; i < textsA.size(); ++i) {
    ASSERT_EQ(textsA[i], text(i)) << i;
    ASSERT_EQ(textsB[i], text(i)) << i;
    ASSERT_EQ(numbersA[i]->Value(), static_cast<double>(i));
    ASSERT_EQ(numbersB[i]->Value(), static_cast<double>(i));
  }
}

// Each packed word is passed as signed, because GetValue takes an int32_t.
TEST(RK, DecodesAllFourForms) {
  const struct { uint32_t rk; double value; } cases[] = {
      {0x3FF00000u, 1.0},        // float form
      {0x3FF00001u, 0.01},       // float form divided by 100
      {0x00000006u, 1.0},        // integer form
      {0x00000007u, 0.01},       // integer form divided by 100
      {0xFFFFFFFEu, -1.0},       // negative integer
      {0xBFF00000u, -1.0},       // negative float
      {0x3FE00000u, 0.5},        // fraction
      {0xFFFFFF3Bu, -0.5},       // -50 / 100: negative fraction through the integer form
      {0x1D6F3456u, 123456789},  // large integer
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TRKRecord::GetValue(static_cast<int32_t>(c.rk)), c.value) << std::hex << c.rk;
}

// Only cases with a nonzero expected word have their bits checked. Both 0.1 and -0.0 list 0, so
// for them only success and the round trip through GetValue are checked.
TEST(RK, EncodesWhatHasAForm) {
  const struct { double value; bool rk; uint32_t encoded; } cases[] = {
      {1.0, true, 0x3FF00000u},
      {0.01, true, 0x3FF00001u},
      {123456789, true, 0x1D6F3456u},
      {-1.0, true, 0xBFF00000u},
      {-0.0, true, 0x00000000u},
      {0.5, true, 0x3FE00000u},
      {0.1, true, 0},
      {1E+301, false, 0},
      {1E+300, false, 0},
      {1.1, false, 0},
      {2147483647.5, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {std::numeric_limits<double>::infinity(), false, 0},
  };
  for (const auto& c : cases) {
    int32_t rk = 0;
    EXPECT_EQ(TRKRecord::EncodeRK(rk, c.value), c.rk) << c.value;
    EXPECT_EQ(TRKRecord::IsRK(c.value), c.rk) << c.value;
    if (!c.rk) continue;
    if (c.encoded != 0) {
      EXPECT_EQ(static_cast<uint32_t>(rk), c.encoded) << c.value;
    }
    // -0.0 == 0 is true, so the expected value for negative zero becomes plain 0, and the encoded
    // word must decode to zero.
    EXPECT_DOUBLE_EQ(TRKRecord::GetValue(rk), c.value == 0 ? 0 : c.value) << c.value;
  }
}

TEST(RK, ANumberWithoutFormIsRefused) {
  // The en_US setting fixes how 1.1 is written into the expected message text.
  PinnedSettings pin("en_US");  // the message shows the number
  try {
    // If CreateFromValue returns instead of throwing, the record is deleted and FAIL marks the
    // test.
    delete TRKRecord::CreateFromValue(1.1);
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 1);
    EXPECT_EQ(ToUtf8(e.Message), "Invalid cell value: \"1.1\"");
  }
}

TEST(CellRecords, ReadTheirBodies) {
  // The body is 14 bytes long, and the number's eight bytes come last.
  const TBytes number{0, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  std::unique_ptr<TNumberRecord> n(TNumberRecord::Create(number));
  EXPECT_EQ(n->Value(), 1.0);
  const TBytes rk{0, 0, 1, 0, 15, 0, 0x01, 0x00, 0xF0, 0x3F};
  std::unique_ptr<TRKRecord> r(TRKRecord::Create(rk));
  // The RK word read from the body's last four bytes is the one listed above as the float form
  // divided by 100, so it decodes to 0.01.
  EXPECT_EQ(TRKRecord::GetValue(r->RK()), 0.01);
  EXPECT_EQ(r->CellType(), TCellType::RK);
  // Bodies shorter than their fields are read errors, never reads past the end.
  EXPECT_THROW(TNumberRecord::Create(TByteView(number.data(), 13)), EDazaDudXlsAdapterException);
  EXPECT_THROW(TRKRecord::Create(TByteView(rk.data(), 9)), EDazaDudXlsAdapterException);
  // This body is seven bytes long, one fewer than the eight-byte bool/error bodies used in the
  // next test.
  EXPECT_THROW(TBoolErrRecord::Create(TByteView(rk.data(), 7)), EDazaDudXlsAdapterException);
}

// Across the cases, kind 1 is a number, 3 is text, 4 is a boolean and 5 is an error. Error 255
// appears wherever there is no error. Text gives numeric 1 when it is not empty and 0 when it is
// empty.
TEST(CellRecords, ValuesAndNumericValues) {
  PinnedSettings pin("en_US");
  const TBytes trueCell{0, 0, 0, 0, 0, 0, 1, 0};
  const TBytes unknownError{0, 0, 0, 0, 0, 0, 9, 1};
  const TBytes divError{0, 0, 0, 0, 0, 0, 7, 1};
  struct Case {
    const char* name;
    std::shared_ptr<TCellRecord> record;
    int32_t kind;
    double number;
    int32_t error;
    const char* text;
  };
  const Case cases[] = {
      {"number", std::make_shared<TNumberRecord>(2.5), 1, 2.5, 255, "2.5"},
      {"rk", std::make_shared<TRKRecord>(6), 1, 1, 255, "1"},
      {"true", std::shared_ptr<TBoolErrRecord>(TBoolErrRecord::Create(trueCell)), 4, 1, 255, "TRUE"},
      {"error 9 reads as #N/A", std::shared_ptr<TBoolErrRecord>(TBoolErrRecord::Create(unknownError)), 5, 0, 42, "#N/A"},
      {"#DIV/0!", std::shared_ptr<TBoolErrRecord>(TBoolErrRecord::Create(divError)), 5, 0, 7, "#DIV/0!"},
      {"empty text", std::make_shared<TxLabelRecord>(u""), 3, 0, 255, ""},
      {"text", std::make_shared<TxLabelRecord>(u"abc"), 3, 1, 255, "abc"},
      {"cell text", std::make_shared<TCellTextRecord>(u"de"), 3, 1, 255, "de"},
      {"empty cell text", std::make_shared<TCellTextRecord>(u""), 3, 0, 255, ""},
  };
  for (const auto& c : cases) {
    int32_t kind = -1, error = -1;
    EXPECT_EQ(c.record->GetNumericValue(kind, error), c.number) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    TCellValue v;
    c.record->GetValue(nullptr, nullptr, v);
    EXPECT_EQ(ToUtf8(v.ToSimpleString()), c.text) << c.name;
  }
  int32_t kind = -1, error = -1;
  // The blank record gives kind 0 and numeric value 0.
  EXPECT_EQ(TBlankRecord::Instance()->GetNumericValue(kind, error), 0);
  EXPECT_EQ(kind, 0);
  // The value starts as 1.0, so IsEmpty proves that the blank's GetValue clears what was already
  // there.
  TCellValue v(1.0);
  TBlankRecord::Instance()->GetValue(nullptr, nullptr, v);
  EXPECT_TRUE(v.IsEmpty());
}

TEST(CellRecords, ErrorCodesOutsideTheKnownOnesAreNA) {
  // All 256 byte values are tried. Only the eight listed codes pass through unchanged; every other
  // code maps to 42, which the earlier case prints as #N/A.
  for (int code = 0; code < 256; ++code) {
    const bool known = code == 0 || code == 7 || code == 15 || code == 23 || code == 29 || code == 36 || code == 42 || code == 43;
    EXPECT_EQ(static_cast<int>(TBoolErrRecord::ErrCodeToDzdFormulaErrorValue(code)), known ? code : 42) << code;
  }
}

TEST(CellRecords, TheBlankRecordIsSharedAndNeverFreed) {
  // Releasing the shared instance must leave it usable, and cloning it must return the same
  // pointer rather than a copy.
  TBaseRecord::ReleaseRec(TBlankRecord::Instance());
  EXPECT_EQ(TBaseRecord::Clone(TBlankRecord::Instance(), nullptr), TBlankRecord::Instance());
  EXPECT_EQ(TBlankRecord::Instance()->CellType(), TCellType::Blank);
}

TEST(CellRecords, ACopiedCellTextOwnsItsText) {
  for (const char16_t* text : {u"", u"copied text"}) {
    UString source(text);
    // The original record is a temporary that dies at the end of the statement, and the source
    // string is then overwritten. The clone therefore reads back the text only if it holds its own
    // copy. The empty text is tried too.
    std::unique_ptr<TBaseRecord> copy(TCellTextRecord(source).MemberwiseClone());
    source.assign(source.size(), u'?');
    TCellValue v;
    static_cast<TCellTextRecord&>(*copy).GetValue(nullptr, nullptr, v);
    EXPECT_EQ(v.ToSimpleString(), text);
    EXPECT_TRUE(static_cast<TCellTextRecord&>(*copy).IsSharedString());
  }
}

TEST(CellRecords, ALabelCannotBeWritten) {
  TxLabelRecord label(u"x");
  // This stream accepts every write, so the expected throw has to come from the label record
  // itself.
  struct NullStream : TStream {
    int64_t Read(uint8_t*, int64_t) override { return 0; }
    int64_t Write(const uint8_t*, int64_t n) override { return n; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t Size() override { return 0; }
  } stream;
  EXPECT_THROW(label.SaveToStream(stream), EDazaDudCoreException);
}

// The cell XF is shifted by 100 so a mapped XF can be told apart from the raw one in the file.
struct ShiftXF : TXFMap {
  int32_t GetCellXF2007(int32_t fileXF) const override { return fileXF + 100; }
  int32_t GetStyleXF2007(int32_t fileParent) const override { return fileParent; }
};

// The body is 16 bytes. The height is stored little-endian at bytes 6–7, a fixed 0x1234 at bytes
// 10–11 is read back by RawWord, the options byte sits at byte 12, and the XF word at bytes 14–15.
TBytes RowBody(uint16_t height, uint8_t options, uint16_t xfWord) {
  TBytes b(16, 0);
  b[6] = static_cast<uint8_t>(height);
  b[7] = static_cast<uint8_t>(height >> 8);
  b[10] = 0x34;
  b[11] = 0x12;
  b[12] = options;
  b[14] = static_cast<uint8_t>(xfWord);
  b[15] = static_cast<uint8_t>(xfWord >> 8);
  return b;
}

TEST(RowRecord, ReadsARowBody) {
  const ShiftXF map;
  struct Case {
    const char* name;
    TBytes body;
    const TXFMap* map;
    int32_t height, xf;
    bool hidden, formatted, thickTop, phonetic;
  };
  // Compared with the next case, adding 0x20 to the options makes the row hidden. The 0x5000 bits
  // of the XF word set the thick-top and phonetic flags, while its low bits still give XF 0x15.
  const Case cases[] = {
      {"bit 15 of the height is no part of it", RowBody(0x80FF, 0, 0), nullptr, 0xFF, 0, false, false, false, false},
      {"height clamped", RowBody(0x3FFF, 0, 0), nullptr, 8192, 0, false, false, false, false},
      {"unformatted row reads XF 0", RowBody(300, 0, 0x0FFF), &map, 300, 0, false, false, false, false},
      {"formatted row through the map", RowBody(300, 0xA0, 0x5015), &map, 300, 0x15 + 100, true, true, true, true},
      {"formatted row without a map", RowBody(300, 0x80, 0x0015), nullptr, 300, 0x15, false, true, false, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TRowRecord> r(TRowRecord::Create(c.body, c.map));
    EXPECT_EQ(r->Get_Height(), c.height) << c.name;
    EXPECT_EQ(r->Get_XF(), c.xf) << c.name;
    EXPECT_EQ(r->IsHidden(), c.hidden) << c.name;
    EXPECT_EQ(r->IsFormatted(), c.formatted) << c.name;
    EXPECT_EQ(r->Get_ThickTop(), c.thickTop) << c.name;
    EXPECT_EQ(r->Get_Phonetic(), c.phonetic) << c.name;
    EXPECT_EQ(r->RawWord(), 0x1234) << c.name;
  }
  const TBytes body = RowBody(1, 0, 0);
  // The body is cut to 15 bytes, one short of the 16 that RowBody writes.
  EXPECT_THROW(TRowRecord::Create(TByteView(body.data(), 15), nullptr), EDazaDudXlsAdapterException);
}

TEST(RowRecord, FromPackageAttributesAndModified) {
  // The XF of 70000 is over the limit and reads back as 0, and the height of 9000 is clamped to
  // 8192, the same limit that reading a body applies.
  std::unique_ptr<TRowRecord> r(TRowRecord::Create(70000, true, 9000, true, true, true, 9, true, true, false));
  EXPECT_EQ(r->Get_XF(), 0);  // beyond the cell-format limit
  EXPECT_EQ(r->Get_Height(), 8192);
  EXPECT_EQ(r->GetRowOutlineLevel(), 1);  // masked to three bits
  EXPECT_TRUE(r->IsCollapsed());
  EXPECT_EQ(r->GetOptions(), 0x100 + 0xF1);
  EXPECT_EQ(r->XFPlusFlags(5), 5 + 0x1000 + 0x4000);

  // Each case is checked against default height 255. A row counts as modified when its height
  // differs, when its custom-height bit is set, or when its hidden state differs from whether rows
  // are hidden by default.
  const struct { const char* name; int32_t height; bool customHeight, hidden; bool hiddenByDefault; bool modified; } cases[] = {
      {"default row", 255, false, false, false, false},
      {"custom height bit alone", 255, true, false, false, true},
      {"other height", 300, false, false, false, true},
      {"hidden when rows are shown", 255, false, true, false, true},
      {"hidden like every row", 255, false, true, true, false},
      {"shown when rows are hidden", 255, false, false, true, true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TRowRecord> row(TRowRecord::Create(0, false, c.height, c.customHeight, false, c.hidden, 0, false, false, false));
    EXPECT_EQ(row->IsModified(255, c.hiddenByDefault), c.modified) << c.name;
  }
}

// As the cases show, a row at the collapsed level is hidden and marked collapsed. A row one level
// shallower is only marked collapsed, and calling with false clears the mark.
TEST(RowRecord, Collapse) {
  auto row = [](int level) {
    return std::unique_ptr<TRowRecord>(TRowRecord::Create(0, false, 255, false, false, false, level, false, false, false));
  };
  auto r = row(0);
  r->Collapse(1, 1, true);
  EXPECT_FALSE(r->IsHidden());  // level 0 is not touched
  r = row(2);
  r->Collapse(2, 1, true);
  EXPECT_TRUE(r->IsHidden());
  EXPECT_TRUE(r->IsCollapsed());
  r = row(1);
  r->Collapse(2, 1, true);
  EXPECT_FALSE(r->IsHidden());
  EXPECT_TRUE(r->IsCollapsed());
  r->Collapse(3, 1, false);
  EXPECT_FALSE(r->IsCollapsed());
}

}  // namespace
}  // namespace kestrow
