/*
 * Runs one dialog description twice, first for the question and then for the answer with the
 * grading buttons. Only the focus left by the second run decides the mark, which is recorded
 * before the saved screen is restored.
 */
#include "testing/single_answer.h"

#include <array>
#include <string>

#include "core/application_state.h"
#include "core/question_file.h"
#include "dialogs/dialog_engine.h"
#include "screen/windows.h"
#include "testing/test_driver.h"

bool AskSingleAnswer(int q) {
  const ScreenCopy copy = SaveScreen();
  // Line 8's blanks keep the window 70 columns wide from question to question.
  std::array<std::string, 9> lines{};
  lines[1] = Database.TestTitle.Carried();
  lines[3] = QuestionHeading(q);
  lines[5] = "Question: " + std::string(Database.Questions.at(q).Carried());
  lines[8] = std::string(70, ' ');

  // However the question step ends, the answer follows.
  DialogDescription dialog{.Title = "Single Answer Testing",
                           .Lines = lines,
                           .LastLine = 8,
                           .TopRow = 3,
                           .Style = ScrollText,
                           .Buttons = State.OkButtons,
                           .Colours = ColourPalette.DialogColours};
  int focus = 1;
  RunDialog(dialog, focus);

  lines[7] = "Answer: " + std::string(Database.Answers.at(q).Carried());
  static const std::array<std::string, 4> grades{"", "Knew this answer", "Did not know",
                                                 "Exit this test"};
  dialog.Buttons = grades;
  // Set again because the first run shares this variable; the grading step starts on "Did not
  // know".
  focus = 2;
  RunDialog(dialog, focus);

  // Focus 3, the exit button, and any other value give Unasked.
  const QuestionMark mark = focus == 1 ? Right : focus == 2 ? Wrong : Unasked;
  GradeQuestion(q, mark);
  RestoreScreen(copy);
  return mark != Unasked;
}
