#include "workbook/io/biff/FormatRecords.h"

#include "tests/workbook/io/biff/BiffTestUtil.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(TFormatRecordReader, Biff8Bodies) {
  const std::string long300(300, '0');
  struct Case {
    const char* Name;
    Bytes Body;
    int64_t Id;
    std::u16string Text;
  };
  const std::vector<Case> cases = {
      {"Compressed", Cat({Word(164), Word(4), {0}, Ascii("0.00")}), 164, u"0.00"},
      {"Wide", Cat({Word(0xA5), Word(2), {1}, {0xAC, 0x20, '0', 0}}), 0xA5, u"\u20AC0"},
      {"HighIdStaysUnsigned", Cat({Word(0xFFFF), Word(1), {0}, Ascii("@")}), 0xFFFF, u"@"},
      {"EmptyText", Cat({Word(5), Word(0), {0}}), 5, u""},
      {"CountEndsTheBody", Cat({Word(6), Word(0)}), 6, u""},
      // Over 255 characters: a FORMAT record's text is taken as it is.
      {"ThreeHundredCharacters", Cat({Word(200), Word(300), {0}, Ascii(long300)}), 200,
       std::u16string(300, u'0')},
      // 8-bit characters cut by the end of the body are dropped.
      {"CutCompressedText", Cat({Word(170), Word(5), {0}, Ascii("ab")}), 170, u"ab"},
  };
  for (const Case& c : cases) {
    auto r = TFormatRecordReader::FromBiff8(c.Body);
    ASSERT_NE(r, nullptr) << c.Name;
    EXPECT_EQ(r->Id(), c.Id) << c.Name;
    EXPECT_EQ(r->FormatString(), c.Text) << c.Name;
    EXPECT_EQ(r->Get_GetId(), 0x41E) << c.Name;
  }
}

TEST(TFormatRecordReader, TruncatedBodiesAreReadErrors) {
  struct Case {
    const char* Name;
    Bytes Body;
  };
  for (const Case& c : std::vector<Case>{{"Empty", {}},
                                         {"HalfId", {1}},
                                         {"NoCount", Word(164)},
                                         {"HalfCount", Cat({Word(164), {3}})},
                                         {"CutWideText", Cat({Word(164), Word(2), {1}, {'a', 0, 'b'}})}}) {
    try {
      TFormatRecordReader::FromBiff8(c.Body);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EDazaDudXlsAdapterException& e) {
      EXPECT_EQ(e.ErrorCode, static_cast<int32_t>(XlsErr::ErrorReadingRecord)) << c.Name;
    }
  }
}

// A record read from a file goes into the table at its id and replaces the
// built-in format there.
TEST(TFormatRecordReader, RecordsFillTheTable) {
  TFormatRecordList list;
  list.SetBucket(TFormatRecordReader::FromBiff8(Cat({Word(5), Word(6), {0}, Ascii("$#,##0")})));
  list.SetBucket(TFormatRecordReader::FromBiff8(Cat({Word(164), Word(5), {0}, Ascii("0.000")})));
  EXPECT_EQ(list.Format(5), u"$#,##0");
  EXPECT_EQ(list.Format(164), u"0.000");
  EXPECT_EQ(list.Format(6), u"");
  EXPECT_EQ(list.AddFormat(u"0.000"), 164);
  EXPECT_EQ(list.AddFormat(u"0.0000"), 165);
}

}  // namespace
}  // namespace kestrow
