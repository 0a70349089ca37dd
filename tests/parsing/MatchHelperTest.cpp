#include "parsing/MatchHelper.h"

#include "TestSupport.h"

namespace kestrow {
namespace {

struct MatchCase {
  const char16_t* value;
  const char16_t* words;
  bool exact;
  bool startsWith;
  const char16_t* extra;
  bool expected;
};

TEST(MatchHelper, MatchModes) {
  const MatchCase cases[] = {
      // blanks, dots, dashes and colons vanish on both sides
      {u"DEBIT CARD NO", u"\"Debit Card No.\"", true, false, u"", true},
      {u"debit-card no:", u"\"Debit Card No.\"", true, false, u"", true},
      // "#" is deleted from values, so a word holding it never matches
      {u"Check #", u"\"CHECK\"", true, false, u"", true},
      {u"Check #", u"\"CHECK#\"", false, false, u"", false},
      // "payment s" is glued in values longer than 5 characters
      {u"Payment sent", u"\"PAYMENTS\"", false, false, u"", false},
      {u"Payments", u"\"PAYMENTS\"", false, false, u"", true},
      // starts-with against contains
      {u"Date posted", u"\"DATE\"", false, true, u"", true},
      {u"Posting date", u"\"DATE\"", false, true, u"", false},
      {u"Posting date", u"\"DATE\"", false, false, u"", true},
      // exact needs the whole value
      {u"Posting date", u"\"DATE\"", true, false, u"", false},
      // an empty first item matches only an empty value in exact mode
      {u"", u",\"X\"", true, false, u"", true},
      {u"", u",\"X\"", false, false, u"", false},
      {u"abc", u",\"X\"", false, false, u"", false},
      // letter case does not count, also outside ASCII
      {u"buchungsdatum", u"\"Buchungsdatum\"", true, false, u"", true},
      {u"\u0434\u0430\u0442\u0430", u"\"\u0414\u0430\u0442\u0430\"", true, false, u"", true},
      // the extra word is tried after the list
      {u"Foo bar", u"\"X\"", false, false, u"foobar", true},
      {u"Foo bar", u"\"X\"", false, false, u"", false},
      // unquoted items work too
      {u"AMOUNT", u"AMOUNT,DATE", true, false, u"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMatchHelper::Match(c.value, c.words, c.exact, c.startsWith, c.extra), c.expected)
        << ToUtf8(c.value) << " / " << ToUtf8(c.words);
}

TEST(MatchHelper, MatchListTakesEachColumnOnce) {
  std::vector<UString> names = {u"Memo", u"Amount", u"Description", u"Amount4"};
  std::vector<UString> exclude;
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"AMOUNT\"", false, true, u"", &exclude, u"", false, true), 1);
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"AMOUNT\"", false, true, u"", &exclude, u"", false, true), 1);
  EXPECT_TRUE(exclude.empty());
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"AMOUNT\"", false, true, u"", &exclude, u"", false, false), 1);
  ASSERT_EQ(exclude.size(), 1u);
  EXPECT_EQ(exclude[0], u"AMOUNT");
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"AMOUNT\"", false, true, u"", &exclude, u"", false, false), 3);
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"AMOUNT\"", false, true, u"", &exclude, u"", false, false), -1);
}

TEST(MatchHelper, MatchListSkipsExcludedAndNegativeNames) {
  std::vector<UString> names = {u"Acct Number", u"Check Number"};
  std::vector<UString> exclude = {u"check number"};
  // the only match is taken already
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"CHECK NUMBER\"", true, false, u"", &exclude, u"", false, false), -1);
  exclude.clear();
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"NUMBER\"", false, false, u"", &exclude,
                                    u"\"acct. number\"", false, false),
            1);
  EXPECT_EQ(TMatchHelper::MatchList({}, u"\"NUMBER\"", false, false, u"", nullptr, u"", false, false), -1);
}

TEST(MatchHelper, MatchListIgnoresNumberSuffix) {
  std::vector<UString> names = {u"Memo#2", u"Memo#x"};
  std::vector<UString> exclude;
  EXPECT_EQ(TMatchHelper::MatchList(names, u"\"MEMO\"", true, false, u"", &exclude, u"", false, false), 0);
  EXPECT_EQ(exclude.at(0), u"MEMO#2");  // the name joins with its suffix
  // "#" followed by hexadecimal or other text is no number suffix
  EXPECT_EQ(TMatchHelper::MatchList({u"Memo#0x1"}, u"\"MEMO\"", true, false, u"", nullptr, u"", false, false), -1);
}

}  // namespace
}  // namespace kestrow
