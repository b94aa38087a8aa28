/*
 * Sets the scripted clock to chosen moments and checks that readings fall back to whole timer
 * ticks, while the time-of-day text rounds to whole seconds and wraps at midnight.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pc_services.h"
#include "support/scripted_machine.h"

namespace {

TEST(Clock, ReadingsMoveInWholeTimerTicks) {
  const double tick = 3600.0 / 65536.0;
  SetScriptClock(1000.0);
  const double first = ClockSeconds();
  EXPECT_LE(first, 1000.0);
  EXPECT_GT(first, 1000.0 - tick);
  SetScriptClock(first + tick * 0.5);  // within the same tick
  EXPECT_EQ(ClockSeconds(), first);
  // The spare hundredth of a tick keeps floating-point error from leaving the reading on the old
  // tick.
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
  // Halves go to the even second: 0.5 shows 0, but 1.5 shows 2.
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

}  // namespace
