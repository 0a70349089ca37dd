#include "workbook/model/NumberFormatList.h"

#include "../core/Pinned.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// A machine with US dates: short date "M/d/yy", long time "h:mm:ss AMPM".
FormatSettings UsDates() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = u"M/d/yy";
  fs.LongTimeFormat = u"h:mm:ss AMPM";
  return fs;
}

int32_t XlsErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDazaDudXlsAdapterException& e) {
    return e.ErrorCode;
  }
  return -1;
}

TEST(TFormatRecordList, BuiltInTexts) {
  PinnedSettings pin(UsDates());
  TFormatRecordList list;
  struct Case {
    int64_t Id;
    const char16_t* Text;
  };
  for (const Case& c : std::vector<Case>{{0, u""},
                                         {1, u"0"},
                                         {4, u"#,##0.00"},
                                         {5, u""},
                                         {8, u""},
                                         {11, u"0.00E+00"},
                                         {12, u"# ?/?"},
                                         {13, u"# ?\?/?\?"},
                                         {14, u"m/d/yy"},
                                         {18, u"h:mm AM/PM"},
                                         {22, u"m/d/yy h:mm"},
                                         {23, u""},
                                         {36, u""},
                                         {37, u"#,##0 _$;-#,##0 _$"},
                                         {40, u"#,##0.00 _$;[Red]-#,##0.00 _$"},
                                         {44, u""},
                                         {46, u"[h]:mm:ss"},
                                         {47, u"mm:ss.0"},
                                         {48, u"##0.0E+0"},
                                         {49, u"@"},
                                         {50, u""},
                                         {163, u""},
                                         {164, u""},
                                         {-1, u""},
                                         {4000000000, u""}}) {
    EXPECT_EQ(list.Format(c.Id), c.Text) << c.Id;
    EXPECT_EQ(list.Format(c.Id, UsDates()), c.Text) << c.Id;
  }
}

TEST(TFormatRecordList, StoredFormatsWinOverBuiltInOnes) {
  PinnedSettings pin(UsDates());
  TFormatRecordList list;
  list.SetFormat(164, u"0.0");
  list.SetFormat(3, u"#,##0.0");
  list.SetFormat(5, u"$#,##0");
  list.SetFormat(14, u"yyyy-mm-dd");
  struct Case {
    int64_t Id;
    const char16_t* Text;
  };
  for (const Case& c : std::vector<Case>{{2, u"0.00"}, {3, u"#,##0.0"}, {5, u"$#,##0"}, {6, u""},
                                         {14, u"yyyy-mm-dd"}, {164, u"0.0"}, {165, u""}})
    EXPECT_EQ(list.Format(c.Id), c.Text) << c.Id;
}

TEST(TFormatRecordList, RegionalDateFormatsFromTheLocalePatterns) {
  struct Case {
    const char16_t* ShortDate;
    const char16_t* LongTime;
    const char16_t* Date;
    const char16_t* DateTime;
  };
  for (const Case& c : std::vector<Case>{
           {u"dd.MM.yyyy", u"HH:mm:ss", u"dd\\.mm\\.yyyy", u"dd\\.mm\\.yyyy hh:mm"},
           {u"M/d/yy", u"h:mm:ss AMPM", u"m/d/yy", u"m/d/yy h:mm"},
           {u"yyyy-MM-dd", u"H.mm.ss", u"yyyy\\-mm\\-dd", u"yyyy\\-mm\\-dd h\\.mm"},
           {u"d/M/yyyy", u"HHmmss", u"d/m/yyyy", u"d/m/yyyy hhmm"},
           {u"yyyyMMdd", u"h", u"yyyy/mm/dd", u"yyyy/mm/dd hmm"},  // no separator after the letters
           {u"dd MMM yy", u"", u"dd\\ mm\\ yy", u"dd\\ mm\\ yy hhmm"},
           {u"", u"ss", u"mm/dd/yyyy", u"mm/dd/yyyy hhmm"},  // no date letters, no hour
       }) {
    FormatSettings fs = FormatSettings::Invariant();
    fs.ShortDateFormat = c.ShortDate;
    fs.LongTimeFormat = c.LongTime;
    EXPECT_EQ(TFormatRecordList::RegionalDateString(fs), c.Date) << ToUtf8(c.ShortDate);
    EXPECT_EQ(TFormatRecordList::RegionalDateTimeString(fs), c.DateTime) << ToUtf8(c.ShortDate);
    EXPECT_EQ(TFormatRecordList::XlsBuiltInFormats(14, fs), c.Date);
    EXPECT_EQ(TFormatRecordList::XlsBuiltInFormats(22, fs), c.DateTime);
  }
}

TEST(TFormatRecordList, Ids14And22FollowTheMachineAtEachLookup) {
  TFormatRecordList list;
  UString us, de;
  {
    PinnedSettings pin("en_US");
    us = list.Format(14);
    EXPECT_EQ(us, TFormatRecordList::RegionalDateString(pin.Get().Format()));
    EXPECT_EQ(list.Format(22), TFormatRecordList::RegionalDateTimeString(pin.Get().Format()));
    EXPECT_EQ(us.substr(0, 1), u"m");
  }
  {
    PinnedSettings pin("de_DE");
    de = list.Format(14);
    EXPECT_EQ(de.substr(0, 2), u"dd");  // day first
    EXPECT_EQ(list.Format(22).substr(0, de.size() + 3), de + u" hh");
  }
  EXPECT_NE(us, de);
}

TEST(TFormatRecordList, SetBucketReplacesAndRemapsTexts) {
  PinnedSettings pin(UsDates());
  TFormatRecordList list;
  list.SetFormat(170, u"first");
  list.SetFormat(170, u"second");  // the same id: the second one stays
  EXPECT_EQ(list.Format(170), u"second");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.AddFormat(u"second"), 170);
  EXPECT_EQ(list.AddFormat(u"first"), 171);  // no longer known

  // Two ids with one text: the text goes to the one stored last.
  list.SetFormat(180, u"shared");
  list.SetFormat(175, u"shared");
  EXPECT_EQ(list.AddFormat(u"shared"), 175);
  // Replacing 180 leaves the text with 175, which still holds it.
  list.SetFormat(180, u"other");
  EXPECT_EQ(list.AddFormat(u"shared"), 175);
  EXPECT_EQ(list.Format(180), u"other");
  EXPECT_EQ(list.Get_LowestId(), 170);
  list.SetFormat(7, u"low");
  EXPECT_EQ(list.Get_LowestId(), 7);
  // The characters of the texts stored now: a replaced text no longer
  // counts.
  EXPECT_EQ(list.TextChars(), 6 + 5 + 6 + 5 + 3);  // second, first, shared, other, low

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Length(), 0);
  EXPECT_EQ(list.TextChars(), 0);
  EXPECT_EQ(list.Format(170), u"");
}

TEST(TFormatRecordList, AddFormatFindsStoredThenBuiltInThenAddsFrom164) {
  PinnedSettings pin(UsDates());
  TFormatRecordList list;
  list.SetFormat(14, u"dd/mm/yyyy");
  struct Case {
    const char16_t* Text;
    int32_t Id;
  };
  for (const Case& c : std::vector<Case>{{u"0.00", 2},
                                         {u"", 0},  // General, shared by many built-in ids: the lowest
                                         {u"@", 49},
                                         {u"dd/mm/yyyy", 14},
                                         {u"m/d/yy", 14},  // the built-in text still names its id
                                         {u"General", 164},
                                         {u"0.000", 165},
                                         {u"0.00 ", 166},  // compared exactly
                                         {u"0.000", 165}})
    EXPECT_EQ(list.AddFormat(c.Text), c.Id) << ToUtf8(c.Text);
  EXPECT_EQ(list.Format(165), u"0.000");

  list.SetFormat(300, u"0.0000");
  EXPECT_EQ(list.AddFormat(u"x"), 301);
}

TEST(TFormatRecordList, SparseIdsCostOneEntryEach) {
  TFormatRecordList list;
  list.SetFormat(4000000000, u"far");
  list.SetFormat(TFormatRecord::kMaxFormatId, u"last");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Format(4000000000), u"far");
  EXPECT_EQ(list.Format(3999999999), u"");
  EXPECT_EQ(list.Length(), TFormatRecord::kMaxFormatId + 1);
  // New ids for cell formats must fit 32 bits: the numbering has run out.
  EXPECT_EQ(XlsErrorOf([&] { list.AddFormat(u"new"); }), static_cast<int32_t>(XlsErr::TooManyNumberFormats));
  EXPECT_EQ(list.Count(), 2);

  TFormatRecordList nearTop;
  nearTop.SetFormat(2147483646, u"last but one");
  EXPECT_EQ(nearTop.AddFormat(u"y"), 2147483647);
  EXPECT_EQ(XlsErrorOf([&] { nearTop.AddFormat(u"z"); }), static_cast<int32_t>(XlsErr::TooManyNumberFormats));
}

TEST(TFormatRecordList, PocketExcelFormats) {
  TFormatRecordList list;
  struct Case {
    int32_t Id;
    const char16_t* Text;
  };
  for (const Case& c : std::vector<Case>{{0, u""},
                                         {1, u"0.00"},
                                         {8, u"0);(0)"},
                                         {13, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
                                         {25, u"mmmm d\\, yyyy"},
                                         {36, u"# ?\?\?/?\?\?"},
                                         {41, u"[hh]:mm:ss"},
                                         {42, u""},
                                         {49, u""},
                                         {53, u"d\\.m"},
                                         {55, u""},
                                         {71, u"d \\d\\e mmmm \\d\\e yyyy"},
                                         {72, u""},
                                         {155, u"mmmm"},
                                         {157, u"m/d/yyyy h:mm AM/PM"},
                                         {158, u""},
                                         {-3, u""}})
    EXPECT_EQ(list.FormatFromPxl(c.Id), c.Text) << c.Id;
  list.SetFormat(8, u"own");
  EXPECT_EQ(list.FormatFromPxl(8), u"own");  // the file's own record first
}

TEST(TFormatRecord, LengthAndIdLimitsOfRecordsBuiltFromValues) {
  const UString at255(255, u'0');
  const UString over(256, u'0');
  EXPECT_EQ(TFormatRecord::Create(at255, 164, false, u"")->FormatString(), at255);
  EXPECT_EQ(XlsErrorOf([&] { TFormatRecord::Create(over, 164, false, u"a.xls"); }),
            static_cast<int32_t>(XlsErr::FormatStringTooLong));
  try {
    TFormatRecord::Create(u"x" + over, 164, false, u"");
    ADD_FAILURE() << "no error";
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_EQ(e.Message, u"The format string is longer than 255 characters: \"x" + over + u"\".");
  }
  EXPECT_EQ(XlsErrorOf([] { TFormatRecord::Create(u"0", -1, false, u""); }),
            static_cast<int32_t>(XlsErr::TooManyNumberFormats));
  EXPECT_EQ(XlsErrorOf([] { TFormatRecord::Create(u"0", TFormatRecord::kMaxFormatId + 1, false, u""); }),
            static_cast<int32_t>(XlsErr::TooManyNumberFormats));
  // A too long text is kept when recovering; a listener hears of it.
  EXPECT_EQ(TFormatRecord::Create(over, 164, true, u"")->FormatString(), over);
  std::vector<std::pair<UString, UString>> heard;
  TDazaDudTrace::OnError = [&](TDazaDudErrorInfo& info) {
    auto& r = dynamic_cast<TRecoveryInvalidFormat&>(info);
    EXPECT_EQ(r.ErrorKind, DazaDudError::NumberFormatTooLong);
    EXPECT_EQ(r.Message, u"The file has an invalid format.");
    heard.emplace_back(r.FormatString, r.FileName);
  };
  TFormatRecord::Create(over, 164, true, u"book.xls");
  TFormatRecord::Create(at255, 164, true, u"book.xls");
  TDazaDudTrace::OnError = nullptr;
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, over);
  EXPECT_EQ(heard[0].second, u"book.xls");
}

TEST(TFormatRecord, EqualityCopiesAndId) {
  auto a = TFormatRecord::Create(u"0.0", 170, false, u"");
  auto b = TFormatRecord::Create(u"0.0", 170, false, u"");
  auto otherId = TFormatRecord::Create(u"0.0", 171, false, u"");
  auto otherCase = TFormatRecord::Create(u"0.0E+0", 170, false, u"");
  auto lower = TFormatRecord::Create(u"0.0e+0", 170, false, u"");
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_FALSE(*a == *otherId);
  EXPECT_FALSE(*otherCase == *lower);
  EXPECT_EQ(a->Get_GetId(), 0x41E);
  TRecordPtr<TFormatRecord> copy(static_cast<TFormatRecord*>(TBaseRecord::Clone(a.get(), nullptr)));
  EXPECT_TRUE(*copy == *a);
  EXPECT_EQ(a->TotalSize(), 4 + 2 + 3 + 3);
  EXPECT_EQ(TFormatRecord::Create(u"\u20AC0", 170, false, u"")->TotalSizeNoHeaders(), 2 + 3 + 4);
}

}  // namespace
}  // namespace kestrow
