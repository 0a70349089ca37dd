// The keyword automaton against searches of each word alone, over word
// sets of many characters on several pages of units, and at the edge of
// the states its 16-bit entries can number.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "platform/KeywordAutomaton.h"

namespace kestrow {
namespace {

// Folds ASCII letters to upper case, leaves '.' out and maps U+0100-U+01FF
// onto U+0000-U+00FF, so that a class is reached from two pages of units.
int32_t Fold(char16_t c) {
  if (c == u'.') return TKeywordAutomaton::kStays;
  if (c >= 0x100 && c < 0x200) c = static_cast<char16_t>(c - 0x100);
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// What each row the text leads through tells, beside what it should: the
// words the text holds so far, those it ends with exactly while it stays
// on the words' paths, and the depth it has come along them.
void ExpectAsSearchedAlone(const TKeywordAutomaton& a, const std::vector<UString>& words,
                           const std::vector<uint8_t>& tags, const UString& text) {
  TKeywordWalk walk(a);
  UString read;
  TKeywordSet held;
  bool onPath = true;
  for (char16_t c : text) {
    const TKeywordAutomaton::Row before = walk.At();
    const bool reports = walk.Take(c);
    const TKeywordAutomaton::Row row = walk.At();
    ASSERT_EQ(reports, a.Reports(row));
    ASSERT_EQ(a.Stays(c), Fold(c) == TKeywordAutomaton::kStays);
    if (a.Stays(c)) {
      ASSERT_EQ(row, before);
      continue;
    }
    TKeywordWalk folded(a, before);
    folded.TakeFolded(static_cast<char16_t>(Fold(c)));
    ASSERT_EQ(folded.At(), row);
    if (c < 0x100) {
      TKeywordWalk narrow(a, before);
      narrow.Take(static_cast<char>(c));
      ASSERT_EQ(narrow.At(), row);
    }
    read += static_cast<char16_t>(Fold(c));
    TKeywordSet holds, owns;
    bool prefix = false;
    for (size_t k = 0; k < words.size(); ++k) {
      if (read.size() >= words[k].size() && read.compare(read.size() - words[k].size(), UString::npos, words[k]) == 0)
        holds.Set(tags[k]);
      if (read == words[k]) owns.Set(tags[k]);
      prefix = prefix || words[k].compare(0, read.size(), read) == 0;
    }
    held.Add(holds);
    ASSERT_EQ(a.Holds(row), holds) << ToUtf8(text);
    ASSERT_EQ(a.Reports(row), holds.Any());
    ASSERT_EQ(a.Mask(a.MaskOf(row)), holds);
    onPath = onPath && prefix;
    ASSERT_EQ(a.Depth(row) == read.size(), onPath) << ToUtf8(text);
    if (onPath) {
      ASSERT_EQ(a.Owns(row), owns);
    }
  }
  EXPECT_EQ(FindKeywords(a, text.data(), text.size()), held);
}

TEST(KeywordAutomaton, EveryRowTellsWhatASearchOfEachWordAloneTells) {
  const struct {
    const char* name;
    std::u16string alphabet;  // of the words; texts add '.', and a...z where there are letters
    size_t words, longest;
  } cases[] = {
      {"few letters, many shared starts", u"AB", 40, 12},
      {"letters and digits", u"PAYMENT0123456789", 120, 9},
      {"units beyond 8 bits", u"\u00C9\u20AC\u0416\uFF21XY", 60, 7},
  };
  std::mt19937 random(20261214);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UString> words;
    std::vector<uint8_t> tags;
    for (size_t k = 0; k < c.words; ++k) {
      UString w;
      for (size_t n = 1 + random() % c.longest; n > 0; --n) w += c.alphabet[random() % c.alphabet.size()];
      words.push_back(w);
      tags.push_back(static_cast<uint8_t>(k % TKeywordAutomaton::kMaxTags));
    }
    const TKeywordAutomaton a(words, tags, Fold);
    UString textAlphabet = c.alphabet + u".";
    for (char16_t ch : c.alphabet) {
      if (ch >= u'A' && ch <= u'Z') textAlphabet += static_cast<char16_t>(ch + 32);
      if (ch < 0x100) textAlphabet += static_cast<char16_t>(ch + 0x100);
    }
    for (int round = 0; round < 300; ++round) {
      UString text;
      // Texts mostly made of the words, so that deep rows are reached.
      while (text.size() < 30) {
        if (random() % 2) {
          text += words[random() % words.size()];
        } else {
          text += textAlphabet[random() % textAlphabet.size()];
        }
      }
      ExpectAsSearchedAlone(a, words, tags, text);
    }
  }
}

// A walk along a text passes the rows that unit after unit gives, stops
// after the unit its visit says, and walks side by side, each from a row of
// its own and over a stretch of its own, pass the rows they pass alone.
TEST(KeywordAutomaton, WalksAlongAndSideBySidePassTheRowsOfUnitSteps) {
  const std::vector<UString> words = {u"AB", u"BAB", u"ABBA", u"B.A"};
  const TKeywordAutomaton a(words, {0, 1, 2, 3}, Fold);
  std::mt19937 random(7);
  UString text;
  for (int i = 0; i < 200; ++i) text += u"aAbB.x"[random() % 6];
  std::vector<TKeywordAutomaton::Row> rows;
  TKeywordWalk one(a);
  for (char16_t c : text) {
    one.Take(c);
    rows.push_back(one.At());
  }
  std::vector<TKeywordAutomaton::Row> along;
  TKeywordWalk walk(a);
  EXPECT_EQ(walk.Along(text.data(), 0, text.size(), [&](TKeywordAutomaton::Row row, size_t i) {
    EXPECT_EQ(i, along.size());
    along.push_back(row);
  }), text.size());
  EXPECT_EQ(along, rows);
  TKeywordWalk stopped(a);
  EXPECT_EQ(stopped.Along(text.data(), 0, text.size(), [](TKeywordAutomaton::Row, size_t i) { return i != 57; }), 58u);
  EXPECT_EQ(stopped.At(), rows[57]);
  // Three walks from the rows the text reached before their stretches.
  const size_t from[3] = {10, 70, 130};
  TKeywordWalk walks[3] = {TKeywordWalk(a, rows[9]), TKeywordWalk(a, rows[69]), TKeywordWalk(a, rows[129])};
  size_t visits = 0;
  TKeywordWalk::SideBySide(walks, text.data(), from, 50, [&](size_t k, TKeywordAutomaton::Row row, size_t i) {
    EXPECT_GE(i, from[k]);
    EXPECT_LT(i, from[k] + 50);
    EXPECT_EQ(row, rows[i]) << k << " " << i;
    ++visits;
  });
  EXPECT_EQ(visits, 150u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(walks[k].At(), rows[from[k] + 49]);
}

// A long text is read in quarters side by side: the words it holds are
// those one walk from its start finds, whatever place a word takes against
// the quarters' seams, at lengths about where the quarters begin to be read
// apart.
TEST(KeywordAutomaton, ALongTextReadInQuartersHoldsWhatOneWalkFinds) {
  const std::vector<UString> words = {u"ABBA", u"BAB", u"AAAAAAAAB", u"B.A", u"ABABABABABAB"};
  const std::vector<uint8_t> tags = {0, 1, 2, 3, 4};
  const TKeywordAutomaton a(words, tags, Fold);
  std::mt19937 random(31);
  for (int round = 0; round < 2000; ++round) {
    const size_t n = 200 + random() % 200;
    UString text;
    while (text.size() < n) text += u"xyz."[random() % 4];
    // A few words, at random places or across a quarter's end.
    for (int k = random() % 4; k > 0; --k) {
      const UString& w = words[random() % words.size()];
      const size_t at = random() % 2 ? (1 + random() % 3) * (n / 4) - random() % w.size() : random() % (n - w.size());
      text.replace(at, w.size(), w);
    }
    TKeywordSet one;
    TKeywordWalk walk(a);
    for (char16_t c : text)
      if (walk.Take(c)) one.Add(walk.Holds());
    ASSERT_EQ(FindKeywords(a, text.data(), text.size()), one) << ToUtf8(text);
  }
}

// A word of 65,535 units makes as many states as a 16-bit entry numbers,
// the start among them, and is still found, as is a word along its path;
// one unit more is refused.
TEST(KeywordAutomaton, NumbersEveryStateItsEntriesCanHold) {
  UString word;
  for (size_t k = 0; k + 1 < TKeywordAutomaton::kMaxStates; ++k) word += k % 7 == 3 ? u'B' : u'A';
  const TKeywordAutomaton a({word, u"AAAB"}, {1, 2}, Fold);
  EXPECT_EQ(a.States(), TKeywordAutomaton::kMaxStates);
  TKeywordSet both;
  both.Set(1);
  both.Set(2);
  EXPECT_EQ(FindKeywords(a, word.data(), word.size()), both);
  EXPECT_EQ(FindKeywords(a, word.data(), word.size() - 1).Has(1), false);
  TKeywordWalk walk(a);
  walk.Along(word.data(), 0, word.size(), [](TKeywordAutomaton::Row, size_t) {});
  EXPECT_EQ(walk.Depth(), word.size());
  EXPECT_TRUE(walk.Owns().Has(1));
  EXPECT_THROW(TKeywordAutomaton({word + u'A'}, {0}, Fold), std::length_error);
}

}  // namespace
}  // namespace kestrow
