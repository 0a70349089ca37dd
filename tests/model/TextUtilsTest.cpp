/*
 * Checks the small text and number helpers from the model's text header, each test calling a
 * helper directly on literal inputs and comparing the returned text or value.
 */
#include <gtest/gtest.h>

#include "model/TextHelpers.h"

namespace kestrow {
namespace {

TEST(TextUtils, FixSpaceTurnsNoBreakSpacesIntoBlanks) {
  EXPECT_EQ(FixSpace(u"plain text"), u"plain text");
  EXPECT_EQ(FixSpace(u"\u00A0\u00A0\u00A0"), u"   ");
  EXPECT_EQ(FixSpace(u"1\uC2A0234,56"), u"1 234,56");
}

TEST(TextUtils, FnvHashOfUtf8Bytes) {
  // An empty input leaves the hash at the 32-bit FNV offset basis, written as decimal text.
  EXPECT_EQ(FNV1aHash(u""), u"2166136261");
  EXPECT_EQ(FNV1aHash(u"a"), u"3826002220");      // 0xE40C292C
  EXPECT_EQ(FNV1aHash(u"foobar"), u"3214735720");  // 0xBF9CF968
  EXPECT_NE(FNV1aHash(u"é"), FNV1aHash(u"e"));
}

TEST(TextUtils, SmallHelpers) {
  EXPECT_EQ(mymaxint(3, 3), 3);
  EXPECT_EQ(mymaxint(-1, -5), -1);
  EXPECT_EQ(mymaxint(2, 9), 9);
  EXPECT_EQ(iif(true, u"a", u"b"), u"a");
  EXPECT_EQ(iif(false, u"a", u"b"), u"b");
  EXPECT_EQ(join(u", ", {u"a", u"b", u"c"}), u"a, b, c");
  EXPECT_EQ(join(u", ", {u"only"}), u"only");
  // An empty list joins to an empty text.
  EXPECT_EQ(join(u", ", std::vector<UString>{}), u"");
  TStringList list;
  list.Add(u"x");
  list.Add(u"y");
  EXPECT_EQ(join(u"-", list), u"x-y");
  EXPECT_EQ(join(u"|", {u"a", u"b"}, [](const UString& s) { return s + s; }), u"aa|bb");
}

}  // namespace
}  // namespace kestrow
