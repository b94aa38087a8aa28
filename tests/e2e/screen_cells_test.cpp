// The decoder of the end-to-end colour checks: tmux's forms of every colour Xel sends, taken
// back to the PC attribute, and a form it does not know reported.
#include "e2e/screen_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first row of a capture of one row and `columns` cells.
std::string FirstRow(const std::string& capture, int columns) {
  std::istringstream stream(capture);
  return ScreenCells(stream, 1, columns)[0];
}

struct Case {
  const char* Name;
  std::string Capture;
  std::string Cells;
};

const std::vector<Case> Cases = {
    {"default colours", "ab", "-- --"},
    {"16 colours", "\x1b[30m\x1b[47mx\x1b[97m\x1b[41my", "70 4f"},
    {"8 colours and bold", "\x1b[1m\x1b[34m\x1b[40mx\x1b[22my", "09 01"},
    {"bright backgrounds", "\x1b[37m\x1b[104mx", "97"},
    {"256-colour form", "\x1b[38;5;12m\x1b[48;5;3mx\x1b[38;5;200my", "69 6?"},
    {"CGA palette", "\x1b[38;2;255;255;85m\x1b[48;2;170;0;0mx\x1b[38;2;1;2;3my", "4e 4?"},
    {"defaults again", "\x1b[31m\x1b[42mx\x1b[39my\x1b[49mz", "24 2- --"},
    {"reset", "\x1b[31m\x1b[1mx\x1b[0my", "-c --"},
    {"monochrome: bold, reverse, blink", "\x1b[1mx\x1b[0m\x1b[7my\x1b[5mz\x1b[27;25mw",
     "--b --r --kr --"},
    {"glyphs take one cell each", "\x1b[32m\xe2\x96\x91\xe2\x95\x94x", "-2 -2 -2"},
    {"cells never written", "\x1b[31mx", "-4 -- --"},
};

TEST(ScreenCells, TakesEveryFormBackToThePcAttribute) {
  for (const Case& test : Cases) {
    ScreenCellFaults = 0;
    const int columns = static_cast<int>(std::count(test.Cells.begin(), test.Cells.end(), ' ')) + 1;
    EXPECT_EQ(FirstRow(test.Capture, columns), test.Cells) << test.Name;
    EXPECT_EQ(ScreenCellFaults, 0) << test.Name;
  }
}

TEST(ScreenCells, CarriesTheRenditionOverToTheNextRow) {
  std::istringstream stream("\x1b[30m\x1b[47mab\n\x1b[32mc\n");
  EXPECT_EQ(ScreenCells(stream, 2, 2), (std::vector<std::string>{"70 70", "72 --"}));
}

TEST(ScreenCells, ReportsASequenceItDoesNotKnow) {
  ScreenCellFaults = 0;
  FirstRow("\x1b[3mx", 1);
  EXPECT_EQ(ScreenCellFaults, 1);
  ScreenCellFaults = 0;
  FirstRow("\x1b]8;;x", 1);
  EXPECT_GT(ScreenCellFaults, 0);
}

}  // namespace
