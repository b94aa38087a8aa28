// The wait for the next timer tick on the real machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/pc_services.h"

namespace {

// Standard input replaced by a pipe that stays open and silent, so that the wait can only end
// at the tick; put back at the end.
struct SilentInput {
  SilentInput() {
    saved = dup(STDIN_FILENO);
    if (pipe(ends) == 0) dup2(ends[0], STDIN_FILENO);
  }
  ~SilentInput() {
    dup2(saved, STDIN_FILENO);
    for (int fd : {saved, ends[0], ends[1]}) close(fd);
  }
  int saved = -1;
  int ends[2] = {-1, -1};
};

TEST(TerminalMachine, WaitForClockTickEndsWithTheNextReading) {
  SilentInput input;
  for (int k = 0; k < 5; ++k) {
    const double before = ClockSeconds();
    WaitForClockTick();
    double step = ClockSeconds() - before;
    if (step < -43200) step += 86400;  // midnight passed
    EXPECT_GT(step, 0.0);
    EXPECT_LT(step, 1.5 / TicksPerSecond);  // the next tick, not one later
  }
}

}  // namespace
