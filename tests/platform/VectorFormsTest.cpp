// Every function that has a vector form against its scalar form, on the
// same whole texts: every length around the 16- and 32-byte blocks, with
// the characters that matter at every place, so that the vector steps, the
// tails after them and the scalar form each see every case.
#include "platform/CharScan.h"
#include "platform/Crc32.h"
#include "platform/Latin1.h"
#include "platform/Printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrow {
namespace {

constexpr size_t kLongest = 70;

// Plain text of n characters that differ from place to place and hold
// none of the characters a test looks for (letters and digits only).
template <class C>
std::basic_string<C> Filler(size_t n) {
  static constexpr char kPlain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::basic_string<C> s(n, C('a'));
  for (size_t i = 0; i < n; ++i) s[i] = C(kPlain[(i * 7 + n) % (sizeof(kPlain) - 1)]);
  return s;
}

// Calls check(text) for every length up to kLongest: the filler alone, with
// each of marks at every place, and with a mark at every place followed by
// another further on.
template <class C, class Check>
void ForEachText(const std::vector<C>& marks, Check check) {
  for (size_t n = 0; n <= kLongest; ++n) {
    const std::basic_string<C> plain = Filler<C>(n);
    check(plain);
    for (const C mark : marks)
      for (size_t i = 0; i < n; ++i) {
        std::basic_string<C> s = plain;
        s[i] = mark;
        check(s);
        s[(i + n / 2 + 1) % n] = marks.front();
        check(s);
      }
  }
}

template <class C>
void FindsAgree() {
  const C one[1] = {C(',')};
  const C three[3] = {C('"'), C('\r'), C('\n')};
  const C firsts[2] = {C('\r'), C('\n')};
  const C seconds[2] = {C('\n'), C('x')};
  ForEachText<C>({C(','), C('"'), C('\r'), C('\n'), C('x'), C(0)}, [&](const std::basic_string<C>& s) {
    const C* t = s.data();
    const size_t n = s.size();
    for (size_t from = 0; from <= n; from += from < 3 ? 1 : 17) {
      ASSERT_EQ(FindAnyOf(t, n, from, one), FindAnyOfScalar(t, n, from, one)) << n << " " << from;
      ASSERT_EQ(FindAnyOf(t, n, from, three), FindAnyOfScalar(t, n, from, three)) << n << " " << from;
      ASSERT_EQ(FindPairOf(t, n, from, firsts, seconds), FindPairOfScalar(t, n, from, firsts, seconds))
          << n << " " << from;
    }
  });
}

TEST(VectorForms, FindsAgreeInBytesAndUtf16) {
  FindsAgree<char>();
  FindsAgree<char16_t>();
}

TEST(VectorForms, FindInRangeAgrees) {
  ForEachText<char16_t>({u'\u00FF', u'\u0100', u'\u2022', u'\uFFFF', u'1', u'9'}, [](const std::u16string& s) {
    for (size_t from = 0; from <= s.size(); from += from < 3 ? 1 : 17) {
      ASSERT_EQ(FindInRange(s.data(), s.size(), from, u'\u0100', u'\uFFFF'),
                FindInRangeScalar(s.data(), s.size(), from, u'\u0100', u'\uFFFF'));
      ASSERT_EQ(FindInRange(s.data(), s.size(), from, u'1', u'9'), FindInRangeScalar(s.data(), s.size(), from, u'1', u'9'));
    }
  });
}

template <class C>
void ReplacesAgree() {
  // A mark listed twice takes its first target.
  const C from[4] = {C('.'), C(';'), C('#'), C('.')};
  const C to[4] = {C('-'), C('-'), C('\''), C('+')};
  const C breaks[2] = {C('\r'), C('\n')};
  ForEachText<C>({C('.'), C(';'), C('#'), C('\r'), C('\n')}, [&](const std::basic_string<C>& s) {
    std::basic_string<C> vector = s, scalar = s;
    ReplaceEachOf(vector.data(), vector.size(), from, to);
    ReplaceEachOfScalar(scalar.data(), scalar.size(), from, to);
    ASSERT_EQ(vector, scalar);
    vector = scalar = s;
    ReplaceAnyOf(vector.data(), vector.size(), breaks, C(' '));
    ReplaceAnyOfScalar(scalar.data(), scalar.size(), breaks, C(' '));
    ASSERT_EQ(vector, scalar);
  });
  std::basic_string<C> s = Filler<C>(40);
  s[3] = C('.');
  s[33] = C('#');
  ReplaceEachOf(s.data(), s.size(), from, to);
  EXPECT_EQ(s[3], C('-'));
  EXPECT_EQ(s[33], C('\''));
}

TEST(VectorForms, ReplacementsAgreeInBytesAndUtf16) {
  ReplacesAgree<char>();
  ReplacesAgree<char16_t>();
}

// The characters at the edges of what counts as printable.
const std::vector<char16_t> kEdges = {0x00,  0x09,  0x1F,  0x20,  0x7E,   0x7F,   u'[',   u']',  0x80,
                                      0x9F,  0xA0,  0xB7,  0xFF,  0x100,  0x2022, 0x7FFF, 0x8000, 0xFFFF};

constexpr TPrintable kSets[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// The sixteen characters of a block packed both ways: the same characters
// are not printable, and the printable ones are written the same.
template <class C>
void PacksAgree(const C* p) {
  for (const TPrintable set : kSets) {
    uint8_t vector[16], scalar[16];
    const uint32_t rest = PackPrintable(p, vector, set);
    ASSERT_EQ(rest, PackPrintableScalar(p, scalar, set)) << set.noBrackets << set.withHigh;
    for (size_t k = 0; k < 16; ++k) {
      if ((rest >> k & 1) == 0) {
        ASSERT_EQ(vector[k], scalar[k]) << k;
      }
    }
  }
}

TEST(VectorForms, PrintableBlocksAgree) {
  std::vector<uint8_t> bytes;
  for (const char16_t c : kEdges)
    if (c <= 0xFF) bytes.push_back(static_cast<uint8_t>(c));
  ForEachText<char16_t>(kEdges, [](const std::u16string& s) {
    for (size_t at = 0; at + 16 <= s.size(); ++at) PacksAgree(s.data() + at);
  });
  ForEachText<uint8_t>(bytes, [](const std::basic_string<uint8_t>& s) {
    for (size_t at = 0; at + 16 <= s.size(); ++at) PacksAgree(s.data() + at);
  });
  const uint8_t mixed[16] = {'a', '[', 0x1F, 0xA0, ']', 0x7F, 0xFF, 0x9F, ' ', '~', 'z', 0, 0x80, 'Q', '0', 0xC9};
  uint8_t out[16];
  EXPECT_EQ(PackPrintableScalar(mixed, out, TPrintable{true, false}), 0b1001'1000'1111'1110u);
  EXPECT_EQ(PackPrintableScalar(mixed, out, TPrintable{false, true}), 0b0001'1000'1010'0100u);
}

TEST(VectorForms, PrintablePrefixesAgree) {
  ForEachText<char16_t>(kEdges, [](const std::u16string& s) {
    for (const bool noBrackets : {false, true}) {
      std::vector<uint8_t> vector(s.size() + 1, 0xEE), scalar(s.size() + 1, 0xEE);
      const size_t copied = CopyPrintablePrefix(s.data(), s.size(), vector.data(), noBrackets);
      ASSERT_EQ(copied, CopyPrintablePrefixScalar(s.data(), s.size(), scalar.data(), noBrackets)) << s.size();
      ASSERT_TRUE(std::equal(vector.begin(), vector.begin() + static_cast<ptrdiff_t>(copied), scalar.begin()));
      ASSERT_EQ(vector[s.size()], 0xEE) << "wrote past the text";
    }
  });
  ForEachText<char>({'\x1F', '\x7F', '[', ']', '\xA0', '\xFF', '~', ' '}, [](const std::string& s) {
    for (const bool noBrackets : {false, true})
      ASSERT_EQ(AllPrintable(s.data(), s.size(), noBrackets), AllPrintableScalar(s.data(), s.size(), noBrackets));
  });
  EXPECT_EQ(CopyPrintablePrefixScalar(u"ab[c\x7F", 5, std::vector<uint8_t>(5).data(), true), 2u);
  EXPECT_FALSE(AllPrintableScalar("abc\x7F", 4, false));
}

TEST(VectorForms, Latin1FormsAgree) {
  ForEachText<char16_t>({u'\u00FF', u'\u0100', u'\u8000', u'\uFFFF', 0}, [](const std::u16string& s) {
    ASSERT_EQ(FitsLatin1(s), FitsLatin1Scalar(s));
    if (!FitsLatin1Scalar(s)) return;
    std::vector<uint8_t> vector(s.size() + 1, 0xEE), scalar(s.size() + 1, 0xEE);
    NarrowLatin1(s, vector.data());
    NarrowLatin1Scalar(s, scalar.data());
    ASSERT_EQ(vector, scalar);
    std::u16string wide(s.size() + 1, u'#'), wideScalar(s.size() + 1, u'#');
    WidenLatin1(vector.data(), s.size(), wide.data());
    WidenLatin1Scalar(vector.data(), s.size(), wideScalar.data());
    ASSERT_EQ(wide, wideScalar);
    ASSERT_EQ(wide, s + u"#");
    for (size_t i = 0; i < s.size(); ++i) {
      std::u16string other = s;
      other[i] = static_cast<char16_t>(other[i] ^ 0x101);
      ASSERT_EQ(SameLatin1(vector.data(), other), SameLatin1Scalar(vector.data(), other));
      ASSERT_FALSE(SameLatin1Scalar(vector.data(), other));
    }
    ASSERT_TRUE(SameLatin1Scalar(vector.data(), s));
  });
}

TEST(VectorForms, WideningSixteenBytesAgrees) {
  ForEachText<uint8_t>({0x7F, 0x80, 0xC3, 0xFF, 0}, [](const std::basic_string<uint8_t>& s) {
    for (size_t at = 0; at + 16 <= s.size(); ++at) {
      char16_t vector[16], scalar[16];
      ASSERT_EQ(WidenSixteen(s.data() + at, vector), WidenSixteenScalar(s.data() + at, scalar));
      ASSERT_TRUE(std::equal(vector, vector + 16, scalar));
    }
  });
  const uint8_t bytes[16] = {'a', 0x80, 'b', 0, 0xFF, 0x7F, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0xC3};
  char16_t out[16];
  EXPECT_EQ(WidenSixteenScalar(bytes, out), 0b1000'0000'0001'0010u);
  EXPECT_EQ(out[4], u'\u00FF');
}

TEST(VectorForms, Crc32Agrees) {
  // Lengths around the 16-byte steps and the 64-byte blocks the fold
  // takes, at every alignment, whole and in two parts.
  std::vector<uint8_t> data(300);
  uint32_t x = 12345;
  for (uint8_t& b : data) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 16);
  }
  for (size_t offset = 0; offset < 16; ++offset)
    for (size_t n = 0; offset + n <= data.size(); n += n < 140 ? 1 : 13) {
      const uint8_t* p = data.data() + offset;
      ASSERT_EQ(Crc32(0, p, n), Crc32Scalar(0, p, n)) << offset << " " << n;
      ASSERT_EQ(Crc32(0xDEADBEEF, p, n), Crc32Scalar(0xDEADBEEF, p, n)) << offset << " " << n;
      ASSERT_EQ(Crc32(Crc32(0, p, n / 3), p + n / 3, n - n / 3), Crc32Scalar(0, p, n)) << offset << " " << n;
    }
  const std::string digits = "123456789";
  EXPECT_EQ(Crc32Scalar(0, reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
}

}  // namespace
}  // namespace kestrow
