#include "parsing/MatchHelper.h"

#include "TestSupport.h"
#include "parsing/Vocabulary.h"
#include "platform/Latin1.h"

#include <map>
#include <random>
#include <set>

#include <unicode/uchar.h>
#include <span>

namespace kestrow {
namespace {

// The matching rule written plainly, which the searches of the words must
// follow: a word of the list equals the normalised value (exact), or occurs
// in it (at its start with startsWith); an empty word only equals.
bool ReferenceMatch(const UString& normalized, UStringView words, bool exact, bool startsWith) {
  for (const UString& w : TMatchHelper::NormalizedWords(words)) {
    if (exact) {
      if (w == normalized) return true;
      continue;
    }
    const size_t p = w.empty() ? UString::npos : normalized.find(w);
    if (p != UString::npos && (!startsWith || p == 0)) return true;
  }
  return false;
}

// A header name's forms written plainly: its upper case normalised whole,
// cut to kLongestName units when it keeps more than that and a margin of
// 16 (then its start is all that is tested, and it equals no word), and
// the form tested, which leaves out a "#" that an integer follows, and
// what comes after it.
struct ReferenceForms {
  UString whole, tested;
  bool bounded = false;
};

ReferenceForms FormsOf(const UString& name) {
  ReferenceForms f;
  const UString upper = UpperCase(name);
  f.whole = TMatchHelper::NormalizeValue(upper);
  size_t kept = 0;
  for (char16_t c : upper) kept += c != u' ' && !TMatchHelper::IsIgnored(c);
  if (kept > TMatchHelper::kLongestName + 16) {
    f.whole.resize(TMatchHelper::kLongestName);
    f.tested = f.whole;
    f.bounded = true;
    return f;
  }
  f.tested = f.whole;
  const size_t hash = upper.find(u'#');
  int32_t number = 0;
  if (hash != UString::npos && TryStrToInt(UStringView(upper).substr(hash + 1), number))
    f.tested = TMatchHelper::NormalizeValue(Trim(upper.substr(0, hash)));
  return f;
}

// A header as the rule reads it: each name's forms, and the first name
// equal to it ignoring case, by which it is taken.
struct ReferenceHeader {
  explicit ReferenceHeader(const std::vector<UString>& names) {
    // Names equal ignoring case, as SameText compares their upper cases,
    // have one key: every unit of the upper case folded alone.
    std::map<UString, size_t> byKey;
    for (size_t i = 0; i < names.size(); ++i) {
      forms.push_back(FormsOf(names[i]));
      UString key = UpperCase(names[i]);
      for (char16_t& c : key) {
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        c = f <= 0xFFFF ? static_cast<char16_t>(f) : c;
      }
      firsts.push_back(byKey.emplace(std::move(key), i).first->second);
      empty.push_back(names[i].empty());
    }
  }
  // The first name, not taken, whose forms match the list and not the
  // negative one: -1 for none. A match takes the name.
  int FirstMatch(UStringView words, bool exact, bool startsWith, UStringView negative, bool negativeStartsWith) {
    for (size_t i = 0; i < forms.size(); ++i) {
      if (taken.count(firsts[i])) continue;
      const ReferenceForms& f = forms[i];
      if (!negative.empty() && ReferenceMatch(f.whole, negative, false, negativeStartsWith)) continue;
      if (exact && f.bounded) continue;
      if (ReferenceMatch(f.tested, words, exact, startsWith)) {
        if (!empty[i]) taken.insert(firsts[i]);
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  std::vector<ReferenceForms> forms;
  std::vector<size_t> firsts;
  std::vector<bool> empty;
  std::set<size_t> taken;
};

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

// A word matcher answers a long value (past the few hundred characters it
// normalises on the stack) as the general match does, given as UTF-16 or as
// 8-bit bytes: a word at its start, its end or nowhere, hidden by ignored
// characters and blanks, a "payment s" that the normalising marks, and
// characters beyond ASCII in the value or the list.
TEST(MatchHelper, AWordMatcherReadsALongValueAsTheGeneralMatch) {
  const UString filler = UString(5000, u'x') + u" - " + UString(5000, u'y');
  UString wide;
  while (wide.size() < 10000) wide += u"CAF\u00C9 \u20AC 12 ";
  const UString values[] = {
      u"Opening balance " + filler,
      filler + u" opening.BAL-ANCE",
      filler,
      filler + u" payment sent " + filler + u" TOTAL",
      u"PAYMENTS " + filler,
      u"Total: " + filler + u" caf\u00E9",
      UString(3000, u' ') + u"TOTAL" + UString(3000, u'.'),
      filler + u" \u20AC TOTAL",
      // Past ASCII a word at the start is found from a prefix: across
      // dropped characters, a "payment s" or a surrogate pair where a prefix
      // ends, and a value of dropped characters but a word.
      u"total " + wide,
      u"T" + UString(40, u'.') + u"OTAL" + wide,
      UString(37, u'x') + u"payment s" + wide,
      u"Payment s" + UString(41, u'\u20AC') + wide,
      UString(41, u'\u00E9') + u"\U0001D400" + wide,
      UString(8000, u'\u20AC') + u"TOTAL",
      UString(3000, u'\u20AC') + u"TOTAL" + UString(3000, u'\u20AC') + wide,
      u"\u00E9" + filler,
  };
  const struct {
    const char16_t* words;
    bool exact;
    bool startsWith;
  } matchers[] = {
      {u"\"OPENING BALANCE\"", false, false}, {u"\"OPENING BALANCE\"", false, true},
      {u"\"TOTAL\"", false, true},            {u"\"TOTAL\"", true, false},
      {u"\"PAYMENTS\",\"PAYMENT_SENT\"", false, false},
      // a list with words beyond ASCII, which no ASCII value holds
      {u"\"CAF\u00C9\",\"TOTAL\"", false, false}, {u"\"\u20AC\",\"BALANCE\"", false, true},
      {u"\"PAYMENT_S\",\"TOTAL\"", false, true}, {u"\"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXPAYMENT_S\"", false, true},
      {u"\"\u00C9\u00C9\u00C9\",\"TOTAL\"", false, true},
  };
  for (const auto& m : matchers) {
    const TWordMatcher matcher(m.words, m.exact, m.startsWith);
    for (size_t v = 0; v < std::size(values); ++v) {
      SCOPED_TRACE(::testing::Message() << ToUtf8(m.words) << " " << m.exact << m.startsWith << " value " << v);
      const bool expected =
          ReferenceMatch(TMatchHelper::NormalizeValue(values[v]), m.words, m.exact, m.startsWith);
      EXPECT_EQ(matcher.Match(UStringView(values[v])), expected);
      if (FitsLatin1(values[v])) {
        std::string bytes(values[v].size(), '\0');
        NarrowLatin1(values[v], reinterpret_cast<uint8_t*>(bytes.data()));
        EXPECT_EQ(matcher.Match(std::string_view(bytes)), expected);
      }
    }
  }
}

// A long value is searched for words that may stand anywhere as the general
// match reads it, though the search passes over runs that leave it at rest:
// random values of word pieces, word starts cut short, "payment" whole and
// cut, dropped characters, blanks, digits and now and then a character
// beyond ASCII, at any place.
TEST(MatchHelper, AWordMatcherSearchesARandomLongValueAsTheGeneralMatch) {
  static const char16_t* const kPieces[] = {
      u"AMOUNT", u"amo", u"DATE", u"dat", u"Descr", u"iption", u"p", u"P", u"pay", u"PAYMENT", u"payment s",
      u"paymen", u"t s", u" ", u"  ", u".", u"-", u"/", u"(", u"0", u"12", u"xyz", u"QQ", u"\u00E9", u"\u20AC",
      u"CREDIT", u"cr", u"BAL", u"ANCE", u"TOTAL", u"zz", u"k"};
  const struct {
    const char16_t* words;
  } matchers[] = {{vocabulary::kHeaderWords},
                  {u"\"PAYMENTS\",\"TOTAL\""},
                  {u"\"AMOUNT\",\"BALANCE\",\"DATE\""},
                  // words that a marked "payment s" hides, none of them
                  // starting with its "P"
                  {u"\"MENTS\",\"NTS\""}};
  std::mt19937 rng(23);
  for (int k = 0; k < 400; ++k) {
    UString value;
    const size_t length = 257 + rng() % 1500;
    // Mostly runs of one piece, so that long stretches rest.
    while (value.size() < length) {
      const UString piece = kPieces[rng() % std::size(kPieces)];
      const bool beyondAscii = piece.front() >= 0x80;
      if (beyondAscii && rng() % 8 != 0) continue;
      for (size_t r = rng() % 4 == 0 ? 1 + rng() % 60 : 1; r > 0; --r) value += piece;
    }
    for (const auto& m : matchers) {
      const TWordMatcher matcher(m.words, false, false);
      const bool expected = ReferenceMatch(TMatchHelper::NormalizeValue(value), m.words, false, false);
      ASSERT_EQ(TMatchHelper::Match(value, m.words, false, false), expected) << k << " " << ToUtf8(value);
      ASSERT_EQ(matcher.Match(UStringView(value)), expected) << k << " " << ToUtf8(value);
      if (FitsLatin1(value)) {
        std::string bytes(value.size(), '\0');
        NarrowLatin1(value, reinterpret_cast<uint8_t*>(bytes.data()));
        ASSERT_EQ(matcher.Match(std::string_view(bytes)), expected) << k << " " << ToUtf8(value);
      }
    }
  }
}

// A long value of 8-bit characters beyond ASCII (UTF-16 or bytes) is read
// once by a matcher whose words may stand anywhere, as the general match
// normalises it: characters dropped (£, ¥, Â, ®), blanks dropped, each
// character upper-cased alone ("ÿ" and "µ" to characters beyond 8 bits),
// a "payment s" marked; words of every list, 8-bit or wider, hidden or
// split or found at either end.
TEST(MatchHelper, AWordMatcherReadsALong8BitValueAsTheGeneralMatch) {
  UString filler;
  for (size_t i = 0; filler.size() < 6000; ++i) filler += (i % 3 ? u"caf\u00E9 cr\u00E8me " : u"br\u00FBl\u00E9e ");
  const UString values[] = {
      filler,
      filler + u" d\u00E9bit",
      u"D\u00C9B\u00A3I\u00AET " + filler,
      filler + u" d\u00E9 bit " + filler,
      filler + u" \u00FFes \u00B5a",
      filler + u" payment s " + filler + u" cr\u00E9dit",
      filler + u" paymen\u00A5t s",
      filler + u" \u00C2\u00C2AMOUNT",
      filler + u" caf\u00E9",
      UString(7000, u'\u00A0') + u"BALANCE",
  };
  const struct {
    const char16_t* words;
    bool exact;
    bool startsWith;
  } matchers[] = {
      {vocabulary::kHeaderWords, false, false},
      {u"\"D\u00C9BIT\",\"CR\u00C9DIT\"", false, false},
      {u"\"\u0178ES\",\"\u039CA\"", false, false},
      {u"\"PAYMENT_S\",\"PAYMENTS\"", false, false},
      {u"\"AMOUNT\"", false, false},
      {u"\"CAF\u00C9CR\u00C8ME\"", false, false},
      {u"\"D\u00C9BIT\"", false, true},
      {u"\"D\u00C9BIT\"", true, false},
  };
  for (const auto& m : matchers) {
    const TWordMatcher matcher(m.words, m.exact, m.startsWith);
    for (size_t v = 0; v < std::size(values); ++v) {
      SCOPED_TRACE(::testing::Message() << ToUtf8(UStringView(m.words).substr(0, 40)) << " " << m.exact
                                        << m.startsWith << " value " << v);
      ASSERT_TRUE(FitsLatin1(values[v]));
      const bool expected =
          ReferenceMatch(TMatchHelper::NormalizeValue(values[v]), m.words, m.exact, m.startsWith);
      EXPECT_EQ(matcher.Match(UStringView(values[v])), expected);
      std::string bytes(values[v].size(), '\0');
      NarrowLatin1(values[v], reinterpret_cast<uint8_t*>(bytes.data()));
      EXPECT_EQ(matcher.Match(std::string_view(bytes)), expected);
    }
  }
}

// The normalised value is the value without the characters left out of
// comparisons, with "payment s" (any case, the long s too) replaced by
// "payment_s", without blanks, upper-cased: random texts of those pieces,
// beside surrogates split by left-out characters, give what those steps
// give one after another.
TEST(MatchHelper, NormalizeValueIsItsStepsOneAfterAnother) {
  const UString pieces[] = {u"payment", u"PAYMENT", u"Pay", u"ment", u" ", u"  ", u"s", u"S", u"\u017F", u"-",
                            u".", u"\u00C2", u"\u00E2", u"x", u"p", u"\U00010428", UString(1, u'\xD801'),
                            UString(1, u'\xDC28'), u"_", u"\u00FF", u"\u0131"};
  std::mt19937 random(44);
  for (int round = 0; round < 5000; ++round) {
    UString value;
    for (size_t n = random() % 30; n > 0; --n) value += pieces[random() % std::size(pieces)];
    UString kept;
    for (char16_t c : value)
      if (!TMatchHelper::IsIgnored(c)) kept += c;
    UString marked = ReplaceAllText(kept, u"payment s", u"payment_s");
    std::erase(marked, u' ');
    EXPECT_EQ(TMatchHelper::NormalizeValue(value), UpperCase(marked)) << ToUtf8(value);
  }
}

// Long header names (whose characters rule words out once for every list)
// match in a list as each matches alone, with or without a negative list.
// A scan matches every row that reads as no date against the same lists
// on each of its threads: a row must not take the lists' shared lock, which
// the threads would queue for, once its thread has asked for them. A list
// asked for again in another buffer of the same text is the same list.
TEST(MatchHelper, RowsMatchAgainstTheSameListsWithoutTheSharedLock) {
  const UString balance = u"\"OPENING BALANCE\",\"CLOSING TOTAL\",\"TOTALS\"";
  const UString words = u"FEE,CHARGE,INTEREST";
  ASSERT_TRUE(TMatchHelper::Match(u"Opening balance", balance, false, true));
  ASSERT_TRUE(TMatchHelper::Match(u"monthly fee", words, false, false));
  const size_t before = TMatchHelper::SharedListLookups();
  for (int row = 0; row < 10'000; ++row) {
    const UString memo = u"ROW " + UString(1, static_cast<char16_t>(u'A' + row % 26));
    EXPECT_FALSE(TMatchHelper::Match(memo, balance, false, true));
    EXPECT_FALSE(TMatchHelper::Match(memo, UString(words), false, false));
  }
  EXPECT_EQ(TMatchHelper::SharedListLookups(), before);
  EXPECT_EQ(&TMatchHelper::NormalizedWords(UString(balance)), &TMatchHelper::NormalizedWords(balance));
}

TEST(MatchHelper, MatchListReadsLongNamesAsEachAlone) {
  const UString filler = UString(3000, u'x') + u" ABCDEFGHIJ ";
  const std::vector<UString> names = {
      filler + u"y", filler + u" Amount", u"Date " + filler, u"caf\u00E9 " + filler + u" total", u"Total " + filler,
  };
  for (const char16_t* words : {u"\"AMOUNT\"", u"\"DATE\",\"TOTAL\"", u"\"HIJ\",\"CAF\u00C9\"", u"\"Q\""})
    for (const auto& [exact, startsWith] : {std::pair{false, false}, {false, true}, {true, false}})
      for (const char16_t* negative : {u"", u"\"XXXXA\""}) {
        SCOPED_TRACE(::testing::Message() << ToUtf8(words) << " " << exact << startsWith << ToUtf8(negative));
        int expected = -1;
        for (size_t i = 0; i < names.size() && expected < 0; ++i)
          if (TMatchHelper::Match(names[i], words, exact, startsWith) &&
              !(*negative && TMatchHelper::Match(names[i], negative, false, false)))
            expected = static_cast<int>(i);
        EXPECT_EQ(TMatchHelper::MatchList(names, words, exact, startsWith, u"", nullptr, negative, false, true),
                  expected);
      }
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

// Excluding names by index takes the same names, one list after the other,
// as excluding them by their upper-cased text: equal names ignoring case
// (the Kelvin sign and "K" among them) are taken together, an empty name
// never.
TEST(MatchHelper, ExcludingByIndexTakesWhatExcludingByNameTakes) {
  const std::vector<UString> names = {u"Amount", u"", u"amount", u"Memo", u"Debit Amount", u"\u212Aey",
                                      u"key", u"AMOUNT#3", u"Memo 2", u""};
  const std::vector<TMatchHelper::PreparedName> prepared = TMatchHelper::PrepareNames(names);
  const struct {
    const char16_t* words;
    bool exact, startsWith;
    const char16_t* negative;
  } steps[] = {
      {u"\"AMOUNT\"", true, false, u""},   {u"\"AMOUNT\"", false, true, u""}, {u"\"KEY\"", true, false, u""},
      {u"\"KEY\"", false, false, u""},     {u"\"AMOUNT\"", false, false, u"\"DEBIT\""},
      {u"\"AMOUNT\"", false, false, u""},  {u"\"MEMO\"", false, true, u""},   {u"\"MEMO\"", false, false, u""},
      {u"\"\"", false, false, u""},        {u"\"MEMO\"", false, false, u""},
  };
  std::vector<UString> exclude;
  std::vector<bool> excluded;
  for (const auto& step : steps) {
    SCOPED_TRACE(ToUtf8(step.words));
    const int byName = TMatchHelper::MatchPrepared(prepared, step.words, step.exact, step.startsWith, u"", &exclude,
                                                   step.negative, false, false);
    EXPECT_EQ(TMatchHelper::MatchPreparedExcluding(prepared, step.words, step.exact, step.startsWith, excluded,
                                                   step.negative, false),
              byName);
  }
  EXPECT_EQ(prepared[2].sameAs, 0u);
  EXPECT_EQ(prepared[6].sameAs, 5u);
  EXPECT_EQ(prepared[9].sameAs, 1u);
}

// A header name far longer than any word is matched by its start: its
// normalised forms hold no more than that, however long the cell, so each
// list costs a bounded search. A word it begins with or holds early is
// found; it equals no word.
TEST(MatchHelper, ALongNameIsMatchedByItsStart) {
  constexpr size_t kLong = 1 << 20;
  const UString words = [&] {
    UString w;
    while (w.size() < kLong) w += u"lorem ipsum (dolor) payment s sit #amet ";
    return w;
  }();
  const std::vector<UString> names = {u"Description " + words, u"Amount " + UString(kLong, u'z'),
                                      UString(kLong, u'A'), words + u"Memo", UString(kLong, u'-') + u"Fee"};
  const std::vector<UStringView> lists = {u"\"DESC\"", u"\"AMOUNT\"", u"\"PAYMENT_S\"", u"\"AAAA\"",
                                          u"\"MEMO\"", u"\"FEE\""};
  const std::vector<TMatchHelper::PreparedName> prepared = TMatchHelper::PrepareNames(names, lists);
  // Characters that take no part in a comparison leave a short name, which
  // may equal a word.
  EXPECT_FALSE(prepared[4].bounded);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"FEE\"", true, false, u"", nullptr, u"", false, true), 4);
  for (const auto& name : std::span(prepared).first(4)) EXPECT_TRUE(name.bounded);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"DESC\"", false, true, u"", nullptr, u"", false, true), 0);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"AMOUNT\"", false, true, u"", nullptr, u"", false, true), 1);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"PAYMENT_S\"", false, false, u"", nullptr, u"", false, true), 0);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"AAAA\"", false, false, u"", nullptr, u"", false, true), 2);
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"AAAA\"", true, false, u"", nullptr, u"", false, true), -1);
  // Past the start: a word only the end of the long name holds.
  EXPECT_EQ(TMatchHelper::MatchPrepared(prepared, u"\"MEMO\"", false, false, u"", nullptr, u"", false, true), -1);
}

// The table that long texts beyond ASCII are upper-cased through maps every
// unit as UpperCase maps it within a text: every BMP character, and long
// names that differ only in case hash alike with and without pairs.
TEST(MatchHelper, LongTextsUpperCaseThroughTheTableAsUpperCaseDoes) {
  const char16_t* units = UpperCaseUnits();
  UString all;
  for (uint32_t c = 0x80; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<char16_t>(c));
  const UString upper = UpperCase(all);
  ASSERT_EQ(upper.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(units[all[i]], upper[i]) << static_cast<int>(all[i]);
  for (const UString& piece : {UString(u"caf\u00E9 \u0131\u00FF "), UString(u"\U00010428x\u00E9 ")}) {
    UString name;
    while (name.size() < 10000) name += piece;
    EXPECT_EQ(UpperCaseHash(name), UpperCaseHash(UpperCase(name)));
    EXPECT_TRUE(SameUpperCase(name, UpperCase(name)));
  }
}

// Long names compared and hashed unit by unit stand as UpperCase stands
// them: over random texts of letters with and without a case, pairs of
// surrogates and lone ones, differing in case or in a unit, around the
// pieces' seams and at every place within a word of four units (hashed
// a word of ASCII at a time); names equal so are prepared as one.
TEST(MatchHelper, NamesCompareAndHashAsTheirUpperCasesDo) {
  const std::vector<UString> units{u"a", u"A", u"\u00E9", u"\u00C9", u"\u0131", u"I", u"i", u"\u00DF", u"1",
                                   u"\U00010428", u"\U00010400", u"\xD801", u"\xDC28", u" ", u"z", u"\u017F"};
  std::mt19937 random(11);
  for (int pair = 0; pair < 600; ++pair) {
    UString a(random() % 2 ? 4090 : random() % 8, u'x');
    const size_t tail = random() % 16;
    for (size_t i = 0; i < tail; ++i) a += units[random() % units.size()];
    UString b = a;
    // The other text: the same with some units of the tail in another case
    // or replaced.
    const size_t changes = random() % 3;
    for (size_t k = 0; k < changes && !b.empty(); ++k) {
      const size_t at = b.size() - 1 - random() % std::min<size_t>(b.size(), 16);
      const UString with = units[random() % units.size()];
      b = b.substr(0, at) + with + b.substr(std::min(b.size(), at + with.size()));
    }
    if (random() % 2) b = UpperCase(b);
    SCOPED_TRACE(pair);
    const bool same = UpperCase(a) == UpperCase(b) && a.size() == b.size();
    EXPECT_EQ(SameUpperCase(a, b), same);
    if (same) {
      EXPECT_EQ(UpperCaseHash(a), UpperCaseHash(b));
    }
    // Names are one when their upper cases are alike ignoring case.
    EXPECT_EQ(TMatchHelper::PrepareNames({a, b})[1].sameAs, SameText(UpperCase(a), UpperCase(b)) ? 0u : 1u);
  }
}

// Names compared where they lie stand as their upper cases do when only
// one half of a surrogate pair differs, on either side of the stretches of
// eight units passed at once, or a pair meets a lone half or another
// character.
TEST(MatchHelper, NamesDifferingInHalfAPairCompareAsTheirUpperCases) {
  const UString lead(1, u'\xD801'), trail(1, u'\xDC28'), otherTrail(1, u'\xDC00'), otherLead(1, u'\xD800');
  const struct {
    UString a, b;
  } tails[] = {
      {lead + trail, lead + otherTrail},  {lead + trail, otherLead + trail}, {lead + trail, lead + u"x"},
      {lead + trail, u"x" + trail},       {lead + trail, u"\U00010400"},    {lead + u"a", lead + u"A"},
      {trail + lead, trail + otherTrail}, {lead, otherLead},                 {u"\u0131" + trail, u"I" + trail},
  };
  for (size_t before = 0; before < 10; ++before)
    for (const auto& [a, b] : tails) {
      const UString x = UString(before, u'k') + a + u"end", y = UString(before, u'K') + b + u"END";
      SCOPED_TRACE(::testing::Message() << before << " " << ToUtf8(a) << " / " << ToUtf8(b));
      EXPECT_EQ(SameUpperCase(x, y), UpperCase(x) == UpperCase(y));
      EXPECT_EQ(TMatchHelper::PrepareNames({x, y})[1].sameAs, SameText(UpperCase(x), UpperCase(y)) ? 0u : 1u);
      std::vector<UString> exclude = {UpperCase(x)};
      EXPECT_EQ(TMatchHelper::MatchList({y}, u"\"END\"", false, false, u"", &exclude, u"", false, true),
                SameText(UpperCase(x), UpperCase(y)) ? -1 : 0);
    }
}

// Long names prepared with the lists they are matched against are read once
// through all the lists' words; the answers must be those of the names'
// forms made whole (or cut at kLongestName), for every list in every mode.
// The names are random: lengths on both sides of 256 and of the cut,
// column words at the start, in the middle and at the end, letters of any
// case, characters left out of comparisons (one of them only once
// upper-cased), "payment s", surrogates paired and alone, "#n" suffixes.
TEST(MatchHelper, LongNamesReadThroughTheListsMatchAsTheirWholeForms) {
  using namespace vocabulary;
  const struct {
    const char16_t* words;
    const char16_t* negative;
    bool negativeStartsWith;
  } steps[] = {
      {kDateWords1, kMoneyWords.data(), false}, {kDateWords2, u"", false},  {kDateWords3, u"", false},
      {kAmountWords.data(), u"", false},        {kCheckWords, kAccountNumberWords, false},
      {kPayeeWords, u"", false},         {kMemoWords, u"", false},   {kCategoryWords, kInvItemWords, true},
      {u"\"PAYMENT_S\",\"S\u00C9\u00DF\",\"\U00010400X\"", u"", false},
      // a list not given to PrepareNames
      {u"\"FGHIJK\",\"QUUX\"", u"\"AMOUNT\"", true},
  };
  std::vector<UStringView> lists;
  for (const auto& step : std::span(steps).first(std::size(steps) - 1)) {
    lists.emplace_back(step.words);
    if (*step.negative) lists.emplace_back(step.negative);
  }
  const UString pieces[] = {u"abcdefghij ", u"x", u" ", u".", u"-", u"#", u"\u00E2", u"\u00E9", u"\u00DF",
                            u"\u0131", u"\U00010428", UString(1, u'\xD801'), u"\u212A", u"7", u"payment s",
                            u"PAYMENT  S", u"Pay.ment s"};
  const UString words[] = {u"Amount", u"date", u"Payee", u"memo", u"Category", u"Check", u"Account Number",
                           u"s\u00E9\u00DF", u"\U00010428x", u"fghijk", u"Cost Basis"};
  const size_t lengths[] = {200, 257, 300, 4090, 4100, 4110, 4115, 4120, 4200, 4500, 9000};
  std::mt19937 random(20261214);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::vector<UString> names;
  for (int i = 0; i < 300; ++i) {
    const size_t length = lengths[pick(std::size(lengths))];
    // Mostly one filler, so that the kept length lands near its target.
    const UString& filler = pick(3) == 0 ? pieces[pick(std::size(pieces))] : pieces[0];
    UString name;
    const int at = static_cast<int>(pick(4));  // word at the start, middle, end, or none
    if (at == 0) name += words[pick(std::size(words))];
    while (name.size() < length) {
      name += pick(8) == 0 ? pieces[pick(std::size(pieces))] : filler;
      if (at == 1 && name.size() >= length / 2 && name.size() < length / 2 + filler.size() + 16)
        name += words[pick(std::size(words))];
    }
    if (at == 2) name += words[pick(std::size(words))];
    if (pick(3) == 0) name += pick(2) ? u"#" + IntToStr(static_cast<int64_t>(pick(100))) : UString(u"#x");
    if (pick(2)) name = UpperCase(name);
    names.push_back(std::move(name));
  }
  // Each name alone, every list in every mode.
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<UString> one = {names[i]};
    const auto whole = TMatchHelper::PrepareNames(one);
    const auto read = TMatchHelper::PrepareNames(one, lists);
    for (const auto& step : steps)
      for (int pass = 0; pass < 3; ++pass) {
        std::vector<bool> a, b;
        const int expected = ReferenceHeader(one).FirstMatch(step.words, pass == 0, pass == 1, step.negative,
                                                             step.negativeStartsWith);
        EXPECT_EQ(TMatchHelper::MatchPreparedExcluding(read, step.words, pass == 0, pass == 1, a, step.negative,
                                                       step.negativeStartsWith),
                  expected)
            << ToUtf8(step.words) << " pass " << pass;
        EXPECT_EQ(TMatchHelper::MatchPreparedExcluding(whole, step.words, pass == 0, pass == 1, b, step.negative,
                                                       step.negativeStartsWith),
                  expected)
            << ToUtf8(step.words) << " pass " << pass;
      }
  }
  // All at once, the names taken as role guessing takes them.
  const auto whole = TMatchHelper::PrepareNames(names);
  const auto read = TMatchHelper::PrepareNames(names, lists);
  std::vector<bool> a, b;
  ReferenceHeader reference(names);
  for (int pass = 0; pass < 3; ++pass)
    for (const auto& step : steps) {
      const int expected =
          reference.FirstMatch(step.words, pass == 0, pass == 1, step.negative, step.negativeStartsWith);
      EXPECT_EQ(TMatchHelper::MatchPreparedExcluding(read, step.words, pass == 0, pass == 1, a, step.negative,
                                                     step.negativeStartsWith),
                expected);
      EXPECT_EQ(TMatchHelper::MatchPreparedExcluding(whole, step.words, pass == 0, pass == 1, b, step.negative,
                                                     step.negativeStartsWith),
                expected);
    }
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(read[i].sameAs, whole[i].sameAs);
  size_t searched = 0, bounded = 0;
  for (const auto& name : read) {
    searched += name.search != nullptr;
    bounded += name.search != nullptr && name.bounded;
  }
  // Both kinds of name were met: read by their start, and whole.
  EXPECT_GT(bounded, 20u);
  EXPECT_GT(searched - bounded, 20u);
}

}  // namespace
}  // namespace kestrow
