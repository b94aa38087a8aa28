// The system clock: seconds since midnight in timer ticks, and the time of day.
#include <cmath>
#include <cstdio>

#include "platform/machine.h"

double ClockSeconds() {
  const double ticks = std::floor(LocalSecondsSinceMidnight() * TicksPerSecond);
  return ticks / TicksPerSecond;
}

std::string TimeOfDay() {
  // To the nearest second, a half to the even neighbour; 23:59:59.5 and later is midnight.
  const long seconds = static_cast<long>(std::nearbyint(LocalSecondsSinceMidnight())) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}
