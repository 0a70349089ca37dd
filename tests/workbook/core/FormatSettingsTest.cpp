#include "workbook/core/FormatSettings.h"

#include "Pinned.h"
#include "platform/KeyedHash.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace kestrow {
namespace {

TEST(FormatSettings, InvariantIsFixed) {
  const FormatSettings& fs = TDazaDudFormatSettings::Invariant().Format();
  EXPECT_EQ(fs.DecimalSeparator, u'.');
  EXPECT_EQ(fs.ThousandSeparator, u',');
  EXPECT_EQ(fs.DateSeparator, u'/');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.ShortDateFormat, u"MM/dd/yyyy");
  EXPECT_EQ(fs.TimeAMString, u"AM");
  EXPECT_EQ(fs.LongMonthNames[0], u"January");
  EXPECT_EQ(fs.ShortDayNames[0], u"Sun");
  EXPECT_TRUE(TDazaDudFormatSettings::Invariant().LocaleName().empty());
  EXPECT_TRUE(TDazaDudFormatSettings::Invariant().LocaleID().empty());
  EXPECT_EQ(&TDazaDudFormatSettings::Invariant(), &TDazaDudFormatSettings::Invariant());
  FormatSettings copy;
  copy.DecimalSeparator = u'#';
  TDazaDudFormatSettings::CreateInvariantFormat(copy);
  EXPECT_EQ(copy.DecimalSeparator, u'.');
}

TEST(FormatSettings, CurrentFollowsAPinnedGermanLocale) {
  const TDazaDudFormatSettings* machine = &TDazaDudFormatSettings::Current();
  EXPECT_EQ(machine, &TDazaDudFormatSettings::Current());  // one object on every call
  {
    PinnedSettings pin("de_DE");
    EXPECT_EQ(&TDazaDudFormatSettings::Current(), &pin.Get());
    EXPECT_EQ(TDazaDudFormatSettings::Current().Format().DecimalSeparator, u',');
    EXPECT_EQ(TDazaDudFormatSettings::Current().Format().ThousandSeparator, u'.');
    EXPECT_EQ(TDazaDudFormatSettings::Current().LocaleID(), "de_DE");
    EXPECT_EQ(TRegionalSettings::CurrentCulture().DecimalSeparator, u',');
    EXPECT_EQ(TDazaDudFormatSettings::Invariant().Format().DecimalSeparator, u'.');
    EXPECT_EQ(TRegionalSettings::InvariantCulture().DecimalSeparator, u'.');
  }
  EXPECT_EQ(&TDazaDudFormatSettings::Current(), machine);
}

TEST(FormatSettings, ThreadOverrideBeatsProcessOverride) {
  TDazaDudFormatSettings process(FormatSettings::FromLocale("fr_FR"), u"fr_FR");
  TDazaDudFormatSettings::SetProcessOverride(&process);
  EXPECT_EQ(&TDazaDudFormatSettings::Current(), &process);
  {
    PinnedSettings pin("de_DE");
    EXPECT_EQ(&TDazaDudFormatSettings::Current(), &pin.Get());
  }
  EXPECT_EQ(&TDazaDudFormatSettings::Current(), &process);
  TDazaDudFormatSettings::SetProcessOverride(nullptr);
}

TEST(FormatSettings, UnknownLocaleHasNoLocaleID) {
  TDazaDudFormatSettings s(FormatSettings::Invariant(), u"qqq_ZZ");
  EXPECT_EQ(s.LocaleName(), u"qqq_ZZ");
  EXPECT_TRUE(s.LocaleID().empty());
}

TEST(StringComparers, CaseSensitiveAndInsensitive) {
  const auto& cs = TDzdStringComparer::Ordinal();
  const auto& ci = TDzdIStringComparer::Ordinal();
  EXPECT_FALSE(cs.Equals(u"Sheet1", u"SHEET1"));
  EXPECT_TRUE(ci.Equals(u"Sheet1", u"SHEET1"));
  EXPECT_EQ(ci.GetHashCode(u"Sheet1"), ci.GetHashCode(u"SHEET1"));
  EXPECT_EQ(ci.Compare(u"Sheet1", u"SHEET1"), 0);
  EXPECT_TRUE(ci.Equals(u"\u00c9t\u00e9", u"\u00e9T\u00c9"));  // the locale's lower case, not A-Z only
  EXPECT_FALSE(ci.Equals(u"\u00c9t\u00e9", u"\u00e9T\u00c8"));
  EXPECT_EQ(ci.KeyedHashCode(u"\u00c9t\u00e9"), ci.KeyedHashCode(u"\u00e9T\u00c9"));
  EXPECT_EQ(ci.KeyedHashCode(u"Sheet1"), KeyedHash(u"sheet1"));
  EXPECT_EQ(cs.Compare(u"a", u"ab"), -1);
  EXPECT_LT(cs.Compare(u"\u0100", u"\u00ff"), 0);  // low bytes first: 0x00 before 0xFF
  EXPECT_GT(cs.Compare(u"b", u"a"), 0);
  EXPECT_EQ(cs.Compare(u"", u""), 0);
  EXPECT_EQ(&StringComparer::InvariantCulture(), &TDzdStringComparer::Ordinal());
  EXPECT_EQ(&StringComparer::OrdinalIgnoreCase(), &TDzdIStringComparer::Ordinal());
  EXPECT_EQ(&StringComparer::InvariantCultureIgnoreCase(), &TDzdIStringComparer::Ordinal());
}

TEST(StringComparers, MurmurHashOfUtf16Bytes) {
  // MurmurHash3 x86_32, seed 0, over the UTF-16LE bytes ("a" is 61 00),
  // with values from the reference algorithm: a 2-byte tail and full blocks.
  EXPECT_EQ(DazaDudHash(u""), 0u);
  EXPECT_EQ(DazaDudHash(u"a"), 0x6f49d11au);
  EXPECT_EQ(DazaDudHash(u"hello"), 0xd7c31989u);
  EXPECT_EQ(DazaDudHash(u"ab"), DazaDudHash(u"ab"));
  EXPECT_NE(DazaDudHash(u"ab"), DazaDudHash(u"ba"));
}

// The case-folding comparer hashes a text as it reads, code unit by code
// unit: the hash of its lower-cased copy, for letters of every width.
TEST(StringComparers, FoldedHashIsTheHashOfTheLowerCase) {
  const auto& ci = TDzdIStringComparer::Ordinal();
  const UString cases[] = {
      u"",
      u"A",
      u"Sheet1",
      u"\u00c9T\u00c9 \u00df",          // Latin-1 letters, one without an upper case
      u"\u0130\u0049\u03a3\u0414",      // dotted I, Greek and Cyrillic capitals
      u"\U00010400x\U00010428",           // a capital and a small letter outside the BMP
      u"\xd801z",                          // a lone high surrogate, then an odd tail
      u"\xdc00\xd801",                    // halves of surrogate pairs out of order
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ci.GetHashCode(cases[i]), DazaDudHash(LowerCase(cases[i]))) << i;
    EXPECT_EQ(TDzdStringComparer::Ordinal().GetHashCode(cases[i]), DazaDudHash(cases[i])) << i;
  }
}

TEST(StringComparers, ServeUnorderedMaps) {
  const auto* ci = &TDzdIStringComparer::Ordinal();
  std::unordered_map<UString, int, TDzdOrdinalStringComparer::Hash, TDzdOrdinalStringComparer::Equal> map(
      8, {ci}, {ci});
  map[u"Content"] = 1;
  EXPECT_EQ(map.count(u"CONTENT"), 1u);
}

}  // namespace
}  // namespace kestrow
