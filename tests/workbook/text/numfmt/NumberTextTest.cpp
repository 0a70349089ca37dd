#include "workbook/text/numfmt/NumberText.h"

#include "../../core/Pinned.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(ConvertToNumber, InvariantSettings) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {u"100", true, 100},        {u"-2.5", true, -2.5},        {u"1,000", true, 1000},
      {u"12,345.6", true, 12345.6}, {u"1,234,567", true, 1234567}, {u"50%", true, 0.5},
      {u"%50", true, 0.5},        {u" 50% ", true, 0.5},        {u"50%%", false, 0},
      {u"1,5", false, 0},         {u"1,23", false, 0},          {u"1,234,5", false, 0},
      {u",123", false, 0},        {u"$100", false, 0},          {u"", false, 0},
      {u"1.5E3", true, 1500},
  };
  // The machine's settings must not leak into the invariant reading.
  PinnedSettings de("de_DE");
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(ConvertToNumber(c.text, false, value), c.ok) << ToUtf8(c.text);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << ToUtf8(c.text);
    }
  }
}

TEST(ConvertToNumber, MachineSettingsAndShape) {
  PinnedSettings de("de_DE");
  double value = 0;
  TNumberFormat shape;
  EXPECT_TRUE(ConvertToNumber(u"1.234,5", true, value, shape));
  EXPECT_DOUBLE_EQ(value, 1234.5);
  EXPECT_FALSE(shape.HasPercent);
  EXPECT_FALSE(ConvertToNumber(u"1,234.5", true, value));
  EXPECT_TRUE(ConvertToNumber(u"12,5%", true, value, shape));
  EXPECT_DOUBLE_EQ(value, 0.125);
  EXPECT_TRUE(shape.HasPercent);
  EXPECT_TRUE(ConvertToNumber(u"2e3", false, value, shape));
  EXPECT_TRUE(shape.HasExponent);
}

}  // namespace
}  // namespace kestrow
