// The scores of the current test, the Scores window and the reset.
#pragma once

#include <cstdint>

struct ScoreRecord {
  std::int16_t RightCount = 0;  // answers graded right since the last reset
  std::int16_t WrongCount = 0;  // answers graded wrong since the last reset
  std::int32_t TimeTaken = 0;   // seconds the last test took
};
extern ScoreRecord Scores;

// Every mark Unasked, both counters 0, TimeTaken 0; draws nothing.
void ResetScores();
// -1 clears TimeTaken and shows nothing; 0 shows the Scores window with TimeTaken as stored;
// any other value is stored as TimeTaken first, then shown.
void ShowScores(std::int32_t elapsed);
// Adds one to a score counter; a counter that would pass 32767 is an overflow failure.
void CountAnswer(std::int16_t& counter);
