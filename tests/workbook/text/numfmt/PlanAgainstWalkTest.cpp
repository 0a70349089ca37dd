// Every plan a section gets (number, date walk) renders what the
// section walk renders, over a seeded table of random formats put together
// from the pieces of the format language and values of every kind, on an
// English and a German machine.
#include "tests/support/PlanAgainstWalk.h"

#include "../../core/Pinned.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrow {
namespace {

// 1,500 formats of random pieces (draw: random, piece count) from seed, on
// an English and a German machine: the plans render as the walk.
template <class Draw>
void ExpectRandomFormatsRenderAsTheWalk(uint32_t seed, size_t mostPieces, Draw draw) {
  TNumberFormatWorkbookInfo workbook;
  for (size_t i = 0; i < workbook.Palette.size(); ++i) workbook.Palette[i] = 0xFF000000u + static_cast<uint32_t>(i);
  for (const char* locale : {"en_US", "de_DE"}) {
    SCOPED_TRACE(locale);
    PinnedSettings pinned(locale);
    std::mt19937 random(seed);
    for (int n = 0; n < 1500; ++n) {
      const UString format = draw(random, 1 + random() % mostPieces);
      const testing::TPlanMismatch mismatch = testing::CheckPlansAgainstWalk(
          format, testing::kPlanValues, std::size(testing::kPlanValues), &workbook);
      ASSERT_FALSE(mismatch) << mismatch.What;
    }
  }
}

TEST(PlanAgainstWalk, RandomFormatsRenderAsTheWalk) {
  ExpectRandomFormatsRenderAsTheWalk(20261214, 10, [](std::mt19937& random, size_t pieces) {
    return testing::RandomFormat(random, pieces);
  });
}

// Blocks inside runs of every kind (date and time letters, "AM/PM",
// second fractions, elapsed counts, fraction digits, fixed denominators,
// exponents), amid the other pieces of the language: the plans render what
// the walk renders, and no walk shows a bracket the format does not quote
// or escape.
TEST(PlanAgainstWalk, BlocksInsideRunsRenderAsTheWalk) {
  ExpectRandomFormatsRenderAsTheWalk(57, 8, [](std::mt19937& random, size_t pieces) {
    return testing::RandomRunBlockFormat(random, pieces);
  });
}

// Fixed denominators too long for a double, alone and amid random pieces
// of the format language on either side: the plans write the walk's
// numerator and denominator.
TEST(PlanAgainstWalk, LongFixedDenominatorsRenderAsTheWalk) {
  TNumberFormatWorkbookInfo workbook;
  const double values[] = {0, 2.5, -2.5, 0.3333, 1.0 / 3, 0.99999999999999989, 1e20, -1e-17, 1234.5678, 5e-324};
  const UString dens[] = {u"1234567890123456", u"99999999999999999", u"1000000000000000000000",
                          u"12345678901234567890123456789012345678901234567890"};
  for (const char* locale : {"en_US", "de_DE"}) {
    SCOPED_TRACE(locale);
    PinnedSettings pinned(locale);
    for (const UString& den : dens) {
      for (const UString& format :
           {u"# ?/" + den, u"?/" + den, u"#,##0 ?\?/" + den + u" \"kg\"", u"0 ?/" + den + u"%", u"?/%" + den,
            u"?/." + den, u"?/E" + den, u"?//" + den, u"?/?/" + den, u"[Red]# ?/" + den + u";(?/" + den + u")",
            u"?/" + den + u"?", u"?/" + den + u"0.0"}) {
        const testing::TPlanMismatch mismatch =
            testing::CheckPlansAgainstWalk(format, values, std::size(values), &workbook);
        ASSERT_FALSE(mismatch) << mismatch.What;
      }
    }
    std::mt19937 random(4886);
    for (int n = 0; n < 500; ++n) {
      const UString format = testing::RandomFormat(random, random() % 4) + u"?/" + dens[random() % std::size(dens)] +
                             testing::RandomFormat(random, random() % 4);
      const testing::TPlanMismatch mismatch =
          testing::CheckPlansAgainstWalk(format, testing::kPlanValues, std::size(testing::kPlanValues), &workbook);
      ASSERT_FALSE(mismatch) << mismatch.What;
    }
  }
}

// Formats whose plans share records: a plan of a tagged locale renders with
// the record kept once for every plan, not a copy of its own.
TEST(PlanAgainstWalk, TaggedPlansShareTheirRecords) {
  PinnedSettings pinned("en_US");
  const FormatSettings& machine = TDazaDudFormatSettings::Current().Format();
  TTaggedLocaleCache locales;
  TPlanRecords records;
  const TNumberFormatHooks hooks = TDzdNumberFormat::Hooks(nullptr, &locales);
  for (const UString section : {u"[$-407]dddd \"a\" mmmm", u"[$-407][x]dddd \"b\" mmmm", u"[$-407]d \"c\" mmmm"}) {
    const UString upper = UpperCase(section);
    const auto plan = TDateWalkPlan::Build(hooks, section, upper, machine, locales, records);
    ASSERT_TRUE(plan);
    UString text;
    TAdaptativeFormats adaptive;
    bool hasDate = false, hasTime = false;
    plan->Render(false, 45000, false, text, adaptive, hasDate, hasTime);
    EXPECT_NE(text.find(u"M\u00E4rz"), UString::npos) << ToUtf8(text);
  }
  const FormatSettings* german = locales.Get(0x407, machine);
  ASSERT_TRUE(german);
  // One record for the locale, made when the first plan asked.
  const FormatSettings& kept = records.Designated(0x407, *german);
  EXPECT_EQ(&kept, &records.Designated(0x407, *german));
}

}  // namespace
}  // namespace kestrow
