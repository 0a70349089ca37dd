#include "platform/Latin1.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

// Every length around the widths the helpers work in, with the one
// character that does not fit, or differs, at every place: the vector steps
// and the tails after them must each see it.
TEST(Latin1, EveryPlaceOfEveryLengthIsSeen) {
  for (size_t n = 0; n <= 40; ++n) {
    UString s(n, u'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(0x20 + (i * 37) % 0xE0);
    ASSERT_TRUE(FitsLatin1(s)) << n;
    std::vector<uint8_t> bytes(n + 1, 0xEE);
    NarrowLatin1(s, bytes.data());
    EXPECT_EQ(bytes[n], 0xEE) << "wrote past the end at " << n;
    UString back(n + 1, u'#');
    WidenLatin1(bytes.data(), n, back.data());
    EXPECT_EQ(back, s + u"#") << n;
    EXPECT_TRUE(SameLatin1(bytes.data(), s)) << n;
    for (size_t i = 0; i < n; ++i) {
      UString wide = s;
      wide[i] = u'\u0100';
      EXPECT_FALSE(FitsLatin1(wide)) << n << " " << i;
      UString other = s;
      other[i] = static_cast<char16_t>(s[i] ^ 1);
      EXPECT_FALSE(SameLatin1(bytes.data(), other)) << n << " " << i;
      EXPECT_FALSE(SameLatin1(bytes.data(), wide)) << n << " " << i;
    }
  }
}

}  // namespace
}  // namespace kestrow
