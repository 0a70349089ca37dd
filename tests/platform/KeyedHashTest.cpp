#include "platform/KeyedHash.h"

#include "tests/support/CollidingTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace kestrow {
namespace {

constexpr THashKey kPaperKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};  // bytes 00 .. 0f

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

TEST(KeyedHash, SipHashGivesThePublishedValues) {
  struct Case {
    size_t length;  // of the message 00 01 02 ...
    uint64_t value;
  };
  // SipHash-2-4 under the key 00 .. 0f, from the reference implementation:
  // the empty message, tails of every length and whole words.
  const Case sip24[] = {{0, 0x726fdb47dd0e0e31ull}, {1, 0x74f839c593dc67fdull}, {2, 0x0d6c8009d9a94f5aull},
                        {3, 0x85676696d7fb7e2dull}, {4, 0xcf2794e0277187b7ull}, {7, 0xab0200f58b01d137ull},
                        {8, 0x93f5f5799a932462ull}, {15, 0xa129ca6149be45e5ull}, {16, 0x3f2acc7f57c29bdbull}};
  for (const Case& c : sip24) {
    const std::vector<uint8_t> m = Counting(c.length);
    EXPECT_EQ(SipHash24(kPaperKey, m.data(), m.size()), c.value) << c.length;
  }
  // SipHash-1-3 under the zero key.
  const Case sip13[] = {{0, 0xd1fba762150c532cull}, {1, 0x68a914128e01e473ull}};
  for (const Case& c : sip13) {
    const std::vector<uint8_t> m = Counting(c.length);
    EXPECT_EQ(SipHash13(THashKey{}, m.data(), m.size()), c.value) << c.length;
  }
}

TEST(KeyedHash, ATextHashesItsCodeUnitsAndAHasherItsWords) {
  const THashKey key{11, 22};
  const UString text = u"Caf\u00E9 \u20AC5";
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  EXPECT_EQ(KeyedHash(key, text), SipHash13(key, bytes.data(), bytes.size()));

  // Values in turn are the SipHash of their little-endian words.
  const std::vector<uint8_t> words = Counting(16);
  EXPECT_EQ(TKeyedHasher(key).Add(uint64_t{0x0706050403020100}).Add(uint64_t{0x0f0e0d0c0b0a0908}).Finish(),
            SipHash13(key, words.data(), words.size()));

  // Order, lengths and the sign of zero.
  struct Pair {
    const char* what;
    uint64_t a, b;
    bool equal;
  };
  const Pair pairs[] = {
      {"values swapped", TKeyedHasher(key).Add(1).Add(2).Finish(), TKeyedHasher(key).Add(2).Add(1).Finish(), false},
      {"a text cut elsewhere", TKeyedHasher(key).Add(u"ab").Add(u"c").Finish(),
       TKeyedHasher(key).Add(u"a").Add(u"bc").Finish(), false},
      {"a text and the same code units as a number",
       TKeyedHasher(key).Add(u"\u0001").Finish(), TKeyedHasher(key).Add(1).Add(1).Finish(), true},
      {"words added at once and in turn", [&] {
         const uint64_t w[] = {1, 2, 3};
         return TKeyedHasher(key).Add(9).AddWords(w, 3).AddWords(w, 0).Finish();
       }(), TKeyedHasher(key).Add(9).Add(1).Add(2).Add(3).Finish(), true},
      {"zero and minus zero", TKeyedHasher(key).Add(0.0).Finish(), TKeyedHasher(key).Add(-0.0).Finish(), true},
      {"one and minus one", TKeyedHasher(key).Add(1.0).Finish(), TKeyedHasher(key).Add(-1.0).Finish(), false},
  };
  for (const Pair& p : pairs) EXPECT_EQ(p.a == p.b, p.equal) << p.what;
}

// Texts made to share one FNV-1a hash get hashes that depend on the key,
// and spread over a table's buckets as any texts would.
TEST(KeyedHash, TextsWithOneUnkeyedHashSpreadUnderAKey) {
  const std::vector<UString> texts = testing::CollidingTexts(10);
  std::set<uint32_t> fnv;
  for (const UString& t : texts) fnv.insert(testing::Fnv1aOfCodeUnits(t));
  ASSERT_EQ(fnv.size(), 1u);

  for (const THashKey& key : {THashKey{1, 2}, THashKey{3, 4}, ProcessHashKey()}) {
    std::map<uint64_t, int> buckets;
    for (const UString& t : texts) ++buckets[KeyedHash(key, t) % texts.size()];
    int fullest = 0;
    for (const auto& [bucket, count] : buckets) fullest = std::max(fullest, count);
    EXPECT_LE(fullest, 12);
    EXPECT_GE(buckets.size(), texts.size() / 2);
  }
  EXPECT_NE(KeyedHash(THashKey{1, 2}, texts[0]), KeyedHash(THashKey{1, 3}, texts[0]));
  EXPECT_NE(KeyedHash(THashKey{1, 2}, texts[0]), KeyedHash(THashKey{2, 2}, texts[0]));
}

// The hash of a text as a case map reads it is the hash of the mapped copy,
// for every length of the last word and for units that map through ICU;
// a table of upper-cased keys finds a key by any spelling of it.
TEST(KeyedHash, AMappedTextHashesAsItsMappedCopy) {
  const THashKey key{5, 6};
  const UString texts[] = {u"",          u"a",          u"aB",         u"aBc",       u"aBcD",
                           u"aBcDe",     u"aBcDeFgHi",  u"x\u00E9\u0131\u212A", u"\U00010400\U00010428!",
                           u"\xDC00\xD801z"};
  // Every ASCII unit, in every place of a word, around the letters' edges.
  UString ascii;
  for (char16_t c = 0; c < 0x80; ++c) ascii.push_back(c);
  for (const UString& t : texts) {
    for (const UString& u : {t, ascii + t, t + ascii.substr(1)}) {
      EXPECT_EQ(KeyedHash(key, u, TCaseMap::Upper), KeyedHash(key, UpperCase(u))) << ToUtf8(t);
      EXPECT_EQ(KeyedHash(key, u, TCaseMap::Lower), KeyedHash(key, LowerCase(u))) << ToUtf8(t);
      EXPECT_EQ(KeyedHash(key, u, TCaseMap::UpperAscii), KeyedHash(key, UpperCaseAscii(u))) << ToUtf8(t);
      EXPECT_EQ(TKeyedHasher(key).Add(u, TCaseMap::Lower).Finish(), TKeyedHasher(key).Add(LowerCase(u)).Finish())
          << ToUtf8(t);
    }
  }
  EXPECT_EQ(KeyedHash(u"Ab", TCaseMap::Upper), KeyedHash(u"AB"));

  TTextMap<int> upper;
  upper[UpperCase(u"/xl/Workbook.xml")] = 1;
  upper[UpperCase(u"/xl/\u00E9t\u00E9.xml")] = 2;
  struct Case {
    UString looked;
    int found;  // 0: none
  } cases[] = {{u"/XL/workbook.XML", 1}, {u"/xl/workbook.xml", 1}, {u"/xl/\u00C9T\u00E9.xml", 2},
               {u"/xl/workbook.xm", 0},  {u"/xl/workbook.xmm", 0}};
  for (const Case& c : cases) {
    const auto it = upper.find(TMappedText{c.looked});
    EXPECT_EQ(it == upper.end() ? 0 : it->second, c.found) << ToUtf8(c.looked);
  }
  TTextSet lower = {LowerCase(u"Sheet1")};
  EXPECT_EQ(lower.count(TMappedText{u"SHEET1", TCaseMap::Lower}), 1u);
  EXPECT_EQ(lower.count(TMappedText{u"SHEET1"}), 0u);  // kept lower-cased, looked up upper-cased
}

TEST(KeyedHash, TheProcessKeyIsDrawnOnceAndUsedByTheTables) {
  const THashKey& key = ProcessHashKey();
  EXPECT_EQ(&key, &ProcessHashKey());
  EXPECT_FALSE(key.K0 == 0 && key.K1 == 0);
  EXPECT_EQ(KeyedHash(u"abc"), KeyedHash(key, u"abc"));
  EXPECT_EQ(TKeyedHash{}(UString(u"abc")), TKeyedHash{}(UStringView(u"abc")));
  EXPECT_EQ(TKeyedHash{}(int32_t{7}), TKeyedHash{}(uint64_t{7}));

  TTextMap<int> map;
  map[u"one"] = 1;
  EXPECT_EQ(map.find(UStringView(u"one"))->second, 1);  // looked up without a copy
  TNumberSet<uint32_t> numbers = {3, 5};
  EXPECT_EQ(numbers.count(5), 1u);
}

// Every byte asked for is drawn, at any length, and two draws differ.
TEST(KeyedHash, RandomBytesFillWhatIsAsked) {
  for (const size_t size : {size_t{1}, size_t{16}, size_t{37}, size_t{4096}}) {
    std::vector<unsigned char> a(size + 1, 0xA5), b(size + 1, 0xA5);
    FillRandom(a.data(), size);
    FillRandom(b.data(), size);
    EXPECT_EQ(a[size], 0xA5) << "wrote past the end";
    if (size >= 16) {
      EXPECT_NE(a, b) << size;
      EXPECT_NE(std::count(a.begin(), a.end() - 1, 0xA5), static_cast<ptrdiff_t>(size)) << size;
    }
  }
}

// The flat table against a map: keys of every sign and size, keys that
// share their low hash bits (as the keys of one shard do), keys met again,
// and its growth in between.
TEST(KeyedHash, ANumberTableFindsWhatAMapFinds) {
  TNumberTable<int64_t> table;
  std::map<int64_t, int64_t> expected;
  EXPECT_EQ(table.Find(0), nullptr);
  std::vector<int64_t> keys = {0, -1, 1, INT64_MIN, INT64_MAX, 164, 65535, 1ll << 40};
  for (int64_t k = 0; keys.size() < 5000; ++k)
    if (TKeyedHash{}(k) % 64 == 7) keys.push_back(k);
  for (size_t i = 0; i < keys.size(); ++i) {
    table[keys[i]] = static_cast<int64_t>(i);
    expected[keys[i]] = static_cast<int64_t>(i);
    table[keys[i / 2]] += 1;  // met again: no new entry
    expected[keys[i / 2]] += 1;
  }
  EXPECT_EQ(table.size(), expected.size());
  for (const auto& [key, value] : expected) {
    ASSERT_NE(table.Find(key), nullptr) << key;
    EXPECT_EQ(*table.Find(key), value) << key;
  }
  // Keys the table never held, whatever the hash's key chose above (a
  // small positive key may be chosen by it).
  for (int64_t absent : {int64_t{-3}, int64_t{-2}, int64_t{1} << 41}) EXPECT_EQ(table.Find(absent), nullptr);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Find(164), nullptr);
  EXPECT_EQ(table[164], 0);
}

}  // namespace
}  // namespace kestrow
