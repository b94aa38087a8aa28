// The PC services that ask the machine: the clock at the local time now, and the mouse
// driver's reset, which reports whether the display has a mouse.
#include "platform/pc_services.h"

#include "platform/machine.h"
#include "platform/mouse_driver.h"

double ClockSeconds() { return ClockSecondsAt(LocalSecondsSinceMidnight()); }

std::string TimeOfDay() { return TimeOfDayAt(LocalSecondsSinceMidnight()); }

double SecondsUntilTimeOfDayChanges() {
  return SecondsUntilTimeOfDayChangesAt(LocalSecondsSinceMidnight());
}

int MouseDriverReset() {
  ClearMouseDriver();
  return MouseAvailable() ? -1 : 0;
}
