#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "platform/machine.h"
#include "terminal.h"

namespace {

TEST(TerminalMachine, RefusesToStartWithoutATerminal) {
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StartTerminal());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("must be a terminal"), std::string::npos);
  EXPECT_FALSE(MouseAvailable());
}

TEST(TerminalMachine, LocalTimeIsSecondsSinceMidnight) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const double seconds = LocalSecondsSinceMidnight();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86401.0);
  double difference = seconds - expected;
  if (difference > 43200) difference -= 86400;  // midnight passed between the two readings
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 2.0);
}

TEST(TerminalMachine, ExitProgramEndsWithTheStatus) {
  EXPECT_EXIT(ExitProgram(3), testing::ExitedWithCode(3), "");
}

}  // namespace
