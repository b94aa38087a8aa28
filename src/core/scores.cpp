/*
 * Keeps the running totals of a test and shows them in a dialog. A reset clears the marks and
 * counters, then passes -1 to the display function, which zeroes the time and returns before
 * drawing. Otherwise the window's rows are built from Scores and the loaded Database, and the
 * saved screen is put back once the dialog ends.
 */
#include "core/scores.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/application_state.h"
#include "core/question_file.h"
#include "dialogs/dialog_engine.h"
#include "screen/glyphs.h"
#include "screen/number_text.h"
#include "screen/windows.h"

ScoreRecord Scores;

namespace {

// "####": the value right-aligned in four characters; a longer number takes the room it needs.
std::string NumberField(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  return text;
}

std::string Dots(int count) {
  return std::string(static_cast<std::size_t>(count), Glyphs::MiddleDot);
}

}  // namespace

void ResetScores() {
  // Clears the whole array, not just the loaded questions; entry 0 is unused.
  for (int i = 1; i <= MaximumQuestions; ++i) Database.Marks[i] = 0;
  Scores.RightCount = 0;
  Scores.WrongCount = 0;
  ShowScores(-1);
}

void CountAnswer(std::int16_t& counter) {
  // Tested before adding: 32767 plus one would wrap to -32768.
  if (counter == INT16_MAX) throw std::overflow_error("score counter");
  ++counter;
}

void ShowScores(std::int32_t elapsed) {
  if (elapsed != 0) Scores.TimeTaken = elapsed;
  if (elapsed == -1) {
    Scores.TimeTaken = 0;
    return;
  }
  const int right = Scores.RightCount;
  const int wrong = Scores.WrongCount;
  // Labels of 27 characters with 21 dots, or 44 with 4, both end at 48, so the four-character
  // numbers line up and fill 52 columns.
  const std::array<std::string, 14> lines{
      "",
      std::string(Database.TestTitle.Carried()),
      "",
      "You scored in the last test:",
      "",
      "Total questions in database" + Dots(21) + NumberField(Database.QuestionCount),
      "Questions you got right (including revision)" + Dots(4) + NumberField(right),
      "Questions you got wrong (including revision)" + Dots(4) + NumberField(wrong),
      "",
      "Time taken:" + NumberText(Scores.TimeTaken / 60) + " minutes" +
          NumberText(Scores.TimeTaken % 60) + " seconds",
      "",
      right + wrong < Database.QuestionCount ? "All questions were not tested!" : "",
      "",
      std::string(52, ' '),
  };
  const ScreenCopy copy = SaveScreen();
  int focus = 1;
  RunDialog({.Title = "Display Scores",
             .Lines = lines,
             .LastLine = 13,
             .TopRow = 3,
             .Style = ScrollText,
             .Buttons = State.OkButtons,
             .Colours = ColourPalette.DialogColours},
            focus);
  RestoreScreen(copy);
}
