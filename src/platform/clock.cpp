// The system clock's arithmetic: seconds since midnight in timer ticks, and the time of day.
#include <cmath>
#include <cstdio>

#include "platform/pc_services.h"

double ClockSecondsAt(double localSeconds) {
  const double ticks = std::floor(localSeconds * TicksPerSecond);
  return ticks / TicksPerSecond;
}

double SecondsUntilTimeOfDayChangesAt(double localSeconds) {
  const double shown = std::nearbyint(localSeconds);
  double change = shown + 0.5;
  // Half to even: a half above an even second still rounds down to it.
  if (std::nearbyint(change) == shown) change += 0.001;
  return change - localSeconds;
}

std::string TimeOfDayAt(double localSeconds) {
  // To the nearest second, a half to the even neighbour; 23:59:59.5 and later is midnight.
  const long seconds = static_cast<long>(std::nearbyint(localSeconds)) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}
