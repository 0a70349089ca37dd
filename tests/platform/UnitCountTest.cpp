/*
 * Checks CountAndFindUnits and UpperAsciiInPlace against their scalar forms. The texts cover every
 * length up to 70, each with every pool unit at every place, plus long runs of one counted unit. A
 * separate test shows that counts are added to what the caller passes in, which is why the count
 * arrays here start at zero.
 */
#include "platform/UnitCount.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/AsciiCase.h"

namespace kestrow {
namespace {

// Texts of every length around the vector widths (and one long enough for
// the byte lanes to be given over several times), with the characters asked
// for at every place: the vector form and the scalar form must agree on
// each.
template <class C>
void CompareCountForms() {
  const C counted[] = {C(','), C(';'), C('\t'), C('|'), C(' '), C('"'), C(0xA0), C('-')};
  const C sought[] = {C('"'), C(0xA0), C('/'), C('-'), C('x')};
  const C pool[] = {C(','), C(';'), C('\t'), C('|'), C(' '), C('"'), C(0xA0), C('-'), C('/'), C('a'), C('0')};
  constexpr size_t kPool = sizeof(pool) / sizeof(pool[0]);
  auto check = [&](const std::basic_string<C>& text, const char* what, size_t at) {
    // Counted lists of 0, 4, 8 and so on up to kMostCountedUnits units are tried on each text.
    for (size_t countedN = 0; countedN <= kMostCountedUnits; countedN += 4) {
      size_t vector[kMostCountedUnits] = {};
      size_t scalar[kMostCountedUnits] = {};
      const uint32_t a = CountAndFindUnits(text.data(), text.size(), counted, countedN, vector, sought, 5);
      const uint32_t b = CountAndFindUnitsScalar(text.data(), text.size(), counted, countedN, scalar, sought, 5);
      ASSERT_EQ(a, b) << what << " " << text.size() << " " << at;
      for (size_t k = 0; k < countedN; ++k) ASSERT_EQ(vector[k], scalar[k]) << what << " " << text.size() << " " << k;
    }
  };
  for (size_t n = 0; n <= 70; ++n) {
    std::basic_string<C> text(n, C('a'));
    check(text, "plain", 0);
    for (size_t i = 0; i < n; ++i)
      for (size_t p = 0; p < kPool; ++p) {
        std::basic_string<C> one = text;
        one[i] = pool[p];
        check(one, "one", i);
      }
    for (size_t i = 0; i < n; ++i) text[i] = pool[(i * 7 + n) % kPool];
    check(text, "mixed", 0);
  }
  // Long runs of one counted character, past what a byte lane holds.
  std::basic_string<C> runs;
  // Every third unit is 'a', and the rest take one pool unit for 997 places at a time, so that
  // unit occurs about 665 times before the next change.
  for (size_t i = 0; i < 20000; ++i) runs.push_back(i % 3 == 0 ? C('a') : pool[(i / 997) % kPool]);
  check(runs, "runs", 0);
  check(std::basic_string<C>(9000, C(',')), "all", 0);
}

TEST(UnitCount, TheVectorAndScalarFormsAgree) {
  CompareCountForms<char>();
  CompareCountForms<char16_t>();
}

TEST(UnitCount, CountsAddToWhatTheyHold) {
  const std::u16string text = u"a,b,\"c\",d";
  const char16_t counted[] = {u',', u'"'};
  size_t counts[2] = {10, 0};
  const char16_t sought[] = {u'/', u'd'};
  // Only the second sought unit, 'd', is in the text, and the expected result is 2.
  EXPECT_EQ(CountAndFindUnits(text.data(), text.size(), counted, 2, counts, sought, 2), 2u);
  // The three commas are added to the 10 already held.
  EXPECT_EQ(counts[0], 13u);
  EXPECT_EQ(counts[1], 2u);
}

TEST(AsciiCase, TheVectorAndScalarFormsAgree) {
  // '`' and '{' sit just outside a to z, and U+FF41 and U+8061 have low bytes equal to 'A' and
  // 'a', so a form that looked only at low bytes would change them.
  const char16_t pool[] = {u'a', u'z', u'A', u'`', u'{', u'm', u'\u00E9', u'\uFF41', u'\u8061', u'0'};
  for (size_t n = 0; n <= 70; ++n)
    for (size_t i = 0; i <= n; ++i) {
      std::u16string text(n, u'q');
      for (size_t k = 0; k < n; ++k) text[k] = pool[(k * 3 + i) % 10];
      if (i < n) text[i] = u'\uFFFF';
      std::u16string scalar = text;
      UpperAsciiInPlace(text.data(), text.size());
      UpperAsciiInPlaceScalar(scalar.data(), scalar.size());
      ASSERT_EQ(text, scalar) << n << " " << i;
      for (char16_t c : text) ASSERT_FALSE(c >= u'a' && c <= u'z');
    }
}

}  // namespace
}  // namespace kestrow
