#include <gtest/gtest.h>

#include <cmath>

#include "platform/pc_services.h"
#include "support/scripted_machine.h"
#include "testing/random_numbers.h"

namespace {

TEST(Clock, ReadingsMoveInWholeTimerTicks) {
  const double tick = 3600.0 / 65536.0;
  SetScriptClock(1000.0);
  const double first = ClockSeconds();
  EXPECT_LE(first, 1000.0);
  EXPECT_GT(first, 1000.0 - tick);
  SetScriptClock(first + tick * 0.5);  // within the same tick
  EXPECT_EQ(ClockSeconds(), first);
  SetScriptClock(first + tick * 1.01);  // the next one
  EXPECT_NEAR(ClockSeconds() - first, tick, 1e-9);
  const double ticks = ClockSeconds() * TicksPerSecond;
  EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
}

TEST(Clock, TimeOfDayIsToTheNearestSecond) {
  struct Case {
    double Seconds;
    const char* Text;
  };
  const Case cases[] = {
      {0.0, "00:00:00"},     {0.49, "00:00:00"},    {0.5, "00:00:00"},
      {1.5, "00:00:02"},     {3599.6, "01:00:00"},  {45296.2, "12:34:56"},
      {86399.4, "23:59:59"}, {86399.6, "00:00:00"},  // rounds up into the
                                                     // next day
  };
  for (const Case& c : cases) {
    SetScriptClock(c.Seconds);
    EXPECT_EQ(TimeOfDay(), c.Text) << c.Seconds;
  }
}

TEST(RandomNumbers, EqualSeedsGiveEqualFractionsInTheUnitInterval) {
  SeedRandom(1234.5);
  const double a1 = RandomFraction(), a2 = RandomFraction();
  SeedRandom(1234.5);
  EXPECT_EQ(RandomFraction(), a1);
  EXPECT_EQ(RandomFraction(), a2);
  EXPECT_NE(a1, a2);
  SeedRandom(1234.5 + 3600.0 / 65536.0);  // the next tick starts another sequence
  EXPECT_NE(RandomFraction(), a1);
  double lowest = 1, highest = 0, sum = 0;
  constexpr int Draws = 20000;
  for (int i = 0; i < Draws; ++i) {
    const double u = RandomFraction();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    sum += u;
  }
  EXPECT_LT(lowest, 0.01);
  EXPECT_GT(highest, 0.99);
  EXPECT_NEAR(sum / Draws, 0.5, 0.02);
}

}  // namespace
