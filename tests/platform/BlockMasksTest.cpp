// The vector and scalar forms of the block masks give the same bits on the
// same texts, at every place of texts that hold the characters looked for
// beside ones that differ from them in one bit or saturate when packed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/BlockMasks.h"
#include "platform/KeywordAutomaton.h"

namespace kestrow {
namespace {

const char16_t kAlphabet[] = {u' ', u',', u'.', u'-', u'/', u'0', u'9', u':', u'+', u'c', u'C', u'h', u'H', u'e',
                              u'Q', u'k', u'K', u'f', u'F', u'x', u'\u012C', u'\u0120', u'\u0130', u'\u0163',
                              u'\u00E7', u'\uFF2C', u'\u8020', u'\u0043'};

UString RandomText(std::mt19937& random, size_t n) {
  UString t(n, u' ');
  for (char16_t& c : t) c = kAlphabet[random() % std::size(kAlphabet)];
  return t;
}

TEST(BlockMasks, VectorAndScalarFormsAgree) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 200; ++round) {
    const UString wide = RandomText(random, 16 + 70);
    std::string narrow(wide.size(), ' ');
    for (size_t i = 0; i < wide.size(); ++i) narrow[i] = static_cast<char>(wide[i] & 0xFF);
    for (size_t at = 0; at + 16 <= wide.size(); ++at) {
      const TRunMasks a = RunMasks(wide.data() + at), b = RunMasksScalar(wide.data() + at);
      EXPECT_EQ(a.breaks, b.breaks);
      EXPECT_EQ(a.commas, b.commas);
      EXPECT_EQ(a.digits, b.digits);
      const TRunMasks c = RunMasks(narrow.data() + at), d = RunMasksScalar(narrow.data() + at);
      EXPECT_EQ(c.breaks, d.breaks);
      EXPECT_EQ(c.commas, d.commas);
      EXPECT_EQ(c.digits, d.digits);
    }
    for (size_t at = 0; at + 10 <= wide.size(); ++at)
      for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(CheckPairs(wide.data() + at, mode & 1, mode & 2), CheckPairsScalar(wide.data() + at, mode & 1, mode & 2))
            << at << " " << mode;
  }
}

TEST(BlockMasks, ScalarFormsReadTheCharactersLookedFor) {
  const UString text = u"a, 1-/.9 ChEcK f";
  const TRunMasks m = RunMasksScalar(text.data());
  EXPECT_EQ(m.commas, 0b10u);
  EXPECT_EQ(m.breaks, (1u << 1) | (1u << 2) | (1u << 8) | (1u << 14));
  EXPECT_EQ(m.digits, (1u << 3) | (1u << 4) | (1u << 5) | (1u << 7));
  const UString memo = u"xChEck  F chq..";
  EXPECT_EQ(CheckPairsScalar(memo.data(), true, false), 0b10u);
  EXPECT_EQ(CheckPairsScalar(memo.data(), false, true), 0b10000010u);
}

// Every phrase found in a text is found where a search of each phrase alone
// finds it, whatever the text's case and the words that share a start.
TEST(KeywordAutomaton, FindsEveryWordAsASearchOfEachAloneFindsIt) {
  const std::vector<UString> words = {u"PAY", u"PAYMENT", u"MENTOR", u"XXXX", u"XXXXXX", u"AY", u"T"};
  std::vector<uint8_t> tags;
  for (size_t k = 0; k < words.size(); ++k) tags.push_back(static_cast<uint8_t>(k));
  const TKeywordAutomaton a(words, tags, [](char16_t c) -> int32_t {
    if (c == u'.') return TKeywordAutomaton::kStays;
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  });
  EXPECT_EQ(a.Longest(), 7u);
  std::mt19937 random(7);
  const char16_t letters[] = u"payMENTorx.XY";
  for (int round = 0; round < 2000; ++round) {
    UString text;
    for (size_t n = random() % 40; n > 0; --n) text += letters[random() % 13];
    UString folded;
    for (char16_t c : text)
      if (c != u'.') folded += c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    TKeywordSet expected;
    for (size_t k = 0; k < words.size(); ++k)
      if (folded.find(words[k]) != UString::npos) expected.Set(k);
    EXPECT_EQ(FindKeywords(a, text.data(), text.size()), expected) << ToUtf8(text);
  }
}

}  // namespace
}  // namespace kestrow
