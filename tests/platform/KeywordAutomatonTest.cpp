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
  TKeywordAutomaton::Row row = 0;
  UString read;
  TKeywordSet held;
  bool onPath = true;
  for (char16_t c : text) {
    const TKeywordAutomaton::Row before = row;
    row = a.Step(row, c);
    ASSERT_EQ(a.Stays(c), Fold(c) == TKeywordAutomaton::kStays);
    if (a.Stays(c)) {
      ASSERT_EQ(row, before);
      continue;
    }
    ASSERT_EQ(a.StepFolded(before, static_cast<char16_t>(Fold(c))), row);
    if (c < 0x100) {
      ASSERT_EQ(a.Step(before, static_cast<char>(c)), row);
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
  TKeywordAutomaton::Row row = 0;
  for (char16_t c : word) row = a.Step(row, c);
  EXPECT_EQ(a.Depth(row), word.size());
  EXPECT_TRUE(a.Owns(row).Has(1));
  EXPECT_THROW(TKeywordAutomaton({word + u'A'}, {0}, Fold), std::length_error);
}

}  // namespace
}  // namespace kestrow
