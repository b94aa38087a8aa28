/*
 * Checks that a seed fixes the sequence of fractions, that a seed one timer tick later gives
 * another, and that the fractions spread over [0, 1).
 */
#include "platform/random_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RandomNumbers, EqualSeedsGiveEqualFractionsInTheUnitInterval) {
  SeedRandom(1234.5);
  // The two initialisers run from left to right, so a1 is the first draw.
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
  // For 20000 uniform draws the mean strays by about 0.002, so 0.02 leaves ample room.
  EXPECT_NEAR(sum / Draws, 0.5, 0.02);
}

}  // namespace
