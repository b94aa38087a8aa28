// The clock-seeded draw: which number comes out, the spinner, and the wait for the next tick
// when a rejected number could only come out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc_services.h"
#include "platform/random_numbers.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "testing/test_driver.h"

namespace {

constexpr double Tick = 1 / TicksPerSecond;
const std::string Spinner = "-\\|/";

// The number the draw rule gives for a clock reading: the first 1000 x u, rounded to the
// nearest whole number, that lies in 1..n.
int NumberFor(double reading, int n) {
  SeedRandom(reading);
  for (;;) {
    const double scaled = 1000 * RandomFraction();
    int r = static_cast<int>(std::floor(scaled));
    const double fraction = scaled - r;
    if (fraction > 0.5 || (fraction == 0.5 && r % 2 == 1)) ++r;
    if (r >= 1 && r <= n) return r;
  }
}

class RandomDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { StartMachine(); }
};

TEST_F(RandomDrawTest, SeededFromTheTickReadingOnEveryCall) {
  for (const int n : {1, 2, 5, 20, 999, 1000}) {
    for (int k = 0; k < 50; ++k) {
      // Part way into a tick: the seed is the tick's reading, not the finer local time.
      SetScriptClock(36000 + (k * 7 + 0.3) * Tick);
      const int first = RandomQuestionNumber(n);
      EXPECT_EQ(first, NumberFor(ClockSeconds(), n)) << "n " << n << ", tick " << k;
      SetScriptClock(ScriptClock() + 0.5 * Tick);  // later within the same tick
      EXPECT_EQ(RandomQuestionNumber(n), first) << "n " << n << ", tick " << k;
    }
  }
}

TEST_F(RandomDrawTest, EveryNumberComesOutAndTheLastOfAThousandHasHalfTheWeight) {
  std::vector<int> counts(1001, 0);
  constexpr int Draws = 200000;
  for (int k = 0; k < Draws; ++k) {
    SetScriptClock(k * Tick);
    ++counts.at(RandomQuestionNumber(1000));
  }
  EXPECT_EQ(counts[0], 0);
  const double share = Draws / 999.5;  // 1..999 weigh one each, 1000 a half
  int smallest = Draws, largest = 0;
  for (int r = 1; r <= 999; ++r) {
    smallest = std::min(smallest, counts[r]);
    largest = std::max(largest, counts[r]);
  }
  EXPECT_GT(smallest, 0);
  EXPECT_LT(largest, 2 * share);
  EXPECT_GT(counts[1000], 0.25 * share);
  EXPECT_LT(counts[1000], 0.75 * share);
}

TEST_F(RandomDrawTest, TheSpinnerCellIsLeftBlankInTheMenuTextColours) {
  PutText(1, 1, "X", 0x4E);
  RandomQuestionNumber(1);  // rejects every draw above 1, so the spinner turns
  EXPECT_EQ(CharacterAt(1, 1), ' ');
  EXPECT_EQ(AttributeAt(1, 1), 0x70);
  EXPECT_EQ(RowText(1), "");
}

TEST_F(RandomDrawTest, NoNumberToDrawIsAFailure) {
  EXPECT_THROW(RandomQuestionNumber(0), std::out_of_range);
}

TEST_F(RandomDrawTest, ARejectedNumberWaitsForTheNextTickWithTheSpinnerTurning) {
  SetScriptClock(36000 + 0.5 * Tick);
  const double start = ClockSeconds();
  std::string spinnerWhileWaiting;
  std::vector<int> drawn;
  const auto rejectFive = [&](int r) {
    drawn.push_back(r);
    if (drawn.size() > 5) return true;
    // The page as the wait that follows shows it.
    Check([&] {
      spinnerWhileWaiting += static_cast<char>(CharacterAt(1, 1));
      EXPECT_EQ(AttributeAt(1, 1), 0x70);
    });
    return false;
  };
  int result = 0;
  RunScripted([&] { result = RandomQuestionNumberWhere(20, rejectFive); });
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(result, drawn.back());
  // One wait per rejection, each to the next tick, and each number the one of its tick.
  EXPECT_NEAR(ClockSeconds() - start, 5 * Tick, 1e-9);
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    EXPECT_EQ(drawn[k], NumberFor(start + k * Tick, 20)) << "draw " << k;
  }
  // The spinner turns a step per wait and is blank once the number is taken.
  ASSERT_EQ(spinnerWhileWaiting.size(), 5u);
  for (std::size_t k = 0; k + 1 < spinnerWhileWaiting.size(); ++k) {
    const std::size_t at = Spinner.find(spinnerWhileWaiting[k]);
    ASSERT_NE(at, std::string::npos) << spinnerWhileWaiting;
    EXPECT_EQ(spinnerWhileWaiting[k + 1], Spinner[(at + 1) % 4]) << spinnerWhileWaiting;
  }
  EXPECT_EQ(CharacterAt(1, 1), ' ');
}

TEST_F(RandomDrawTest, ARejectionAfterTheClockMovedOnDrawsAgainAtOnce) {
  SetScriptClock(36000 + 0.5 * Tick);
  int calls = 0;
  RunScripted([&] {
    RandomQuestionNumberWhere(20, [&](int) {
      if (++calls == 3) return true;
      SetScriptClock(ScriptClock() + 2 * Tick);  // the user's own time moved the clock
      return false;
    });
  });
  EXPECT_EQ(calls, 3);
  EXPECT_NEAR(ScriptClock(), 36000 + 4.5 * Tick, 1e-9);  // no tick waited for
}

}  // namespace
