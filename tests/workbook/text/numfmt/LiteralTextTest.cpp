// The literal text of a prepared section: what it is made of reads back as
// the characters and padding record the walk writes, whole or in pieces
// cut anywhere, and a row of marks or a run of the section's characters
// costs one range however long it is.
#include "workbook/text/numfmt/LiteralText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// A section, the text built over it, and what reading it gives.
struct TCase {
  const char* what;
  UString section;
  std::function<void(UStringView section, TLiteralText& text)> build;
  UString expected;
  std::vector<TCharAndPos> marks;  // the padding record of the whole text
  size_t ranges;                   // ranges held once finished
};

UString Times(UStringView piece, size_t count) {
  UString out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The record of count marks of c side by side from at.
std::vector<TCharAndPos> Marks(int at, int count, UStringView c) {
  std::vector<TCharAndPos> record;
  for (int i = 0; i < count; ++i) record.push_back({at + i, UString(c)});
  return record;
}

std::vector<TCase> Cases() {
  const UString marks = Times(u"_)", 1000);
  return {
      {"a long run of the section", u"\"" + UString(500, u'q') + u"\"",
       [](UStringView s, TLiteralText& t) { t.AppendSection(s, 1, 500); }, UString(500, u'q'), {}, 1},
      {"a run told character by character", u"abcdefghij",
       [](UStringView s, TLiteralText& t) {
         for (size_t i = 0; i < 10; ++i) t.AppendSection(s, i, 1);
       },
       u"abcdefghij", {}, 1},
      {"short runs apart join characters of their own", u"\"a\"\"b\"\"c\"",
       [](UStringView s, TLiteralText& t) {
         t.AppendSection(s, 1, 1);
         t.AppendSection(s, 4, 1);
         t.AppendOwn(s, u',');
         t.AppendSection(s, 7, 1);
       },
       u"ab,c", {}, 1},
      {"a row of a thousand marks, one at a time", marks,
       [](UStringView s, TLiteralText& t) {
         for (size_t i = 0; i < 1000; ++i) t.AppendMark(s, 2 * i);
       },
       UString(1000, u' '), Marks(0, 1000, u")"), 1},
      {"a row of a thousand marks at once", marks,
       [](UStringView s, TLiteralText& t) { t.AppendMarks(s, 0, 1000); }, UString(1000, u' '), Marks(0, 1000, u")"),
       1},
      {"marks of mixed characters, a surrogate pair among them", u"_(_\U0001F600_)",
       [](UStringView s, TLiteralText& t) {
         t.AppendMark(s, 0);
         t.AppendMark(s, 2);
         t.AppendMark(s, 5);
       },
       u"   ", {{0, u"("}, {1, u"\U0001F600"}, {2, u")"}}, 1},
      {"a final mark records nothing", u"x_",
       [](UStringView s, TLiteralText& t) {
         t.AppendSection(s, 0, 1);
         t.AppendMark(s, 1);
       },
       u"x ", {}, 1},
      {"marks of characters of their own", u"",
       [](UStringView s, TLiteralText& t) {
         t.AppendOwnMark(s, u'#');
         t.AppendOwnMark(s, u'#');
       },
       u"  ", {{0, u"#"}, {1, u"#"}}, 1},
      {"runs, marks and characters of their own in turn", u"0.00_)_)\"suffix text\"",
       [](UStringView s, TLiteralText& t) {
         t.AppendSection(s, 0, 1);
         t.AppendOwn(s, u',');
         t.AppendSection(s, 2, 2);
         t.AppendMarks(s, 4, 2);
         t.AppendSection(s, 9, 11);
       },
       u"0,00  suffix text", {{4, u")"}, {5, u")"}}, 3},
  };
}

// Everything read through a reader from from to to, with the record.
UString Read(const TLiteralText& text, UStringView section, size_t from, size_t to, TAdaptativeFormats* record) {
  UString out;
  TLiteralText::TReader(text, section).Append(from, to, out, record);
  return out;
}

TEST(LiteralText, ReadsBackWhatItWasMadeOf) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TLiteralText text;
    c.build(c.section, text);
    text.Finish(c.section);
    text.Fit();
    ASSERT_EQ(text.Length(), c.expected.size());
    EXPECT_EQ(text.RangeCount(), c.ranges);
    TAdaptativeFormats record;
    EXPECT_EQ(Read(text, c.section, 0, text.Length(), &record), c.expected);
    EXPECT_EQ(record.Separators, c.marks);
    // Character by character, forward and back.
    TLiteralText::TReader reader(text, c.section);
    for (size_t i = 0; i < c.expected.size(); ++i) ASSERT_EQ(reader.At(i), c.expected[i]) << i;
    for (size_t i = c.expected.size(); i-- > 0;) ASSERT_EQ(reader.At(i), c.expected[i]) << i;
    // In pieces cut anywhere, the record kept at each piece's place.
    for (size_t cut = 0; cut <= c.expected.size(); cut += 1 + c.expected.size() / 7) {
      TAdaptativeFormats pieces;
      TLiteralText::TReader forward(text, c.section);
      UString out;
      forward.Append(0, cut, out, &pieces);
      forward.Append(cut, text.Length(), out, &pieces);
      EXPECT_EQ(out, c.expected) << cut;
      EXPECT_EQ(pieces.Separators, c.marks) << cut;
    }
    // A record that is dropped takes nothing.
    TAdaptativeFormats dropped;
    dropped.Dropped = true;
    EXPECT_EQ(Read(text, c.section, 0, text.Length(), &dropped), c.expected);
    EXPECT_TRUE(dropped.Separators.empty());
  }
}

// Pieces that a holder cuts (Break) stay apart, so each is read whole from
// its own ranges; the same makings give the same text, others do not.
TEST(LiteralText, PiecesStayApartAndTextsCompare) {
  const UString section = u"a\"b\"c";
  auto make = [&](bool cut) {
    TLiteralText text;
    text.AppendSection(section, 0, 1);
    if (cut) text.Break();
    text.AppendSection(section, 2, 1);
    text.Finish(section);
    return text;
  };
  const TLiteralText apart = make(true);
  const TLiteralText joined = make(false);
  EXPECT_EQ(apart.RangeCount(), 2u);
  EXPECT_EQ(joined.RangeCount(), 1u);
  EXPECT_EQ(Read(apart, section, 0, 1, nullptr), u"a");
  EXPECT_EQ(Read(apart, section, 1, 2, nullptr), u"b");
  EXPECT_TRUE(make(true) == apart);
  EXPECT_FALSE(apart == joined);
  EXPECT_FALSE(apart.Discarded());
}

}  // namespace
}  // namespace kestrow
