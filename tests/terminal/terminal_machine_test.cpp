/*
 * Exercises the terminal implementation of the machine's services directly, with no script
 * standing in for it. The tests change process-wide state, namely standard input and TERM, to
 * reach the refusals, and compare the clock with the C library's local time. The terminfo test
 * puts TERM back when it is done.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/machine.h"
#include "terminal.h"
#include "terminfo.h"

namespace {

TEST(TerminalMachine, RefusesToStartWithoutATerminal) {
  // Standard input stays on /dev/null for the rest of this process.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StartTerminal());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("must be a terminal"), std::string::npos);
  EXPECT_FALSE(MouseAvailable());
}

// A terminal type that terminfo lacks: the message names it and the two ways out.
TEST(TerminalMachine, UnknownTerminalTypeNamesTheFix) {
  const char* saved = std::getenv("TERM");
  // A copy, because setenv and unsetenv may invalidate the text getenv points to; afterwards saved
  // only tells whether TERM was set.
  const std::string before = saved ? saved : "";
  struct Case {
    const char* Term;  // nullptr: TERM unset
    bool Known;
    const char* Names;  // what the message must say
  };
  const Case cases[] = {
      {"no-such-terminal-kind", false, "\"no-such-terminal-kind\" is not known"},
      {nullptr, false, "TERM is not set"},
      {"xterm-256color", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Term ? c.Term : "(unset)");
    if (c.Term) {
      setenv("TERM", c.Term, 1);
    } else {
      unsetenv("TERM");
    }
    TerminalFacts facts;
    facts.Term = c.Term ? c.Term : "";
    std::string problem;
    // A mismatch is only recorded, not fatal, so the loop always goes on to the restoring of TERM
    // below.
    EXPECT_EQ(ReadTerminfo(facts, problem), c.Known) << problem;
    if (c.Known) {
      // xterm's entry has rep and ech in their ECMA-48 forms, and bce.
      ReadDrawingTerminfo(facts);
      EXPECT_TRUE(facts.RepeatCharacter && facts.EraseCharacters && facts.BackColourErase);
      continue;
    }
    EXPECT_NE(problem.find(c.Names), std::string::npos) << problem;
    EXPECT_NE(problem.find("TERM=xterm-256color"), std::string::npos) << problem;
    if (c.Term) {
      EXPECT_NE(problem.find("ncurses-term"), std::string::npos) << problem;
    }
  }
  if (saved) {
    setenv("TERM", before.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

TEST(TerminalMachine, LocalTimeIsSecondsSinceMidnight) {
  // Read before the program's clock and cut to whole seconds, so the later reading should be ahead
  // by the lost fraction plus the delay.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const double seconds = LocalSecondsSinceMidnight();
  EXPECT_GE(seconds, 0.0);
  // A leap second, 23:59:60, already counts as 86400, and its fraction comes on top.
  EXPECT_LT(seconds, 86401.0);
  double difference = seconds - expected;
  if (difference > 43200) difference -= 86400;  // midnight passed between the two readings
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 2.0);
}

TEST(TerminalMachine, ExitProgramEndsWithTheStatus) {
  // The exit happens in a child process, so the test program itself lives on to check the status.
  EXPECT_EXIT(ExitProgram(3), testing::ExitedWithCode(3), "");
}

}  // namespace
