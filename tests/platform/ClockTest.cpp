#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrow {
namespace {

TEST(Clock, InjectedClockIsUsedUntilReset) {
  ManualClock manual;
  manual.Ticks = 0xFFFFFF00u;
  manual.Time = EncodeDate(2024, 3, 7) + EncodeTime(18, 30, 0, 0);
  manual.OffsetMinutes = -300;
  SetClock(&manual);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  manual.Ticks += 0x200;  // wraps
  EXPECT_EQ(GetTickCount(), 0x100u);
  EXPECT_EQ(GetTickCount() - 0xFFFFFF00u, 0x200u);  // elapsed time across the wrap
  EXPECT_EQ(Today(), EncodeDate(2024, 3, 7));
  EXPECT_EQ(Now(), manual.Time);
  int offset = 0;
  EXPECT_TRUE(GetUtcOffsetMinutes(offset));
  EXPECT_EQ(offset, -300);
  manual.HasOffset = false;
  EXPECT_FALSE(GetUtcOffsetMinutes(offset));
  ResetClock();
  // The system clock gives a date in the supported range; its value itself
  // is not pinned.
  int y = 0, m = 0, d = 0;
  EXPECT_TRUE(TryDecodeDate(Now(), y, m, d));
  EXPECT_EQ(Today(), std::trunc(Today()));
}

}  // namespace
}  // namespace kestrow
