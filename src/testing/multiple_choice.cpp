/*
 * Offers numbered answers to a question and turns the button picked into a grade.
 * ChooseAnswerChoices fills the array and returns the place of q, which AskMultipleChoice compares
 * with the focus the dialog leaves. Array places, printed numbers and button indexes all count
 * from 1, so they compare directly.
 */
#include "testing/multiple_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/question_file.h"
#include "dialogs/dialog_engine.h"
#include "screen/mouse.h"
#include "screen/windows.h"
#include "testing/test_driver.h"

namespace {

// Five answers, or as many as a smaller file has questions: four distinct others cannot be
// drawn from fewer than five.
int ChoiceCount() { return std::min<int>(5, Database.QuestionCount); }

}  // namespace

int ChooseAnswerChoices(int q, AnswerChoices& choices) {
  const int questions = Database.QuestionCount;
  const int count = ChoiceCount();
  choices.fill(0);
  const auto offered = [&](int r) {
    return r == q || std::find(choices.begin() + 1, choices.end(), r) != choices.end();
  };
  // Each number is stored before the next draw, so offered turns down repeats as well as q.
  for (int k = 1; k < count; ++k) {
    choices[k] = RandomQuestionNumberWhere(questions, [&](int r) { return !offered(r); });
  }
  choices[count] = q;
  // The 0 at index 0 sorts first, as question numbers start at 1, and stays out of the choices.
  std::sort(choices.begin(), choices.begin() + count + 1);
  if (count > 1) {
    // A draw of 1 becomes 2, so the smallest number never stays first: 3 7 12 20 31 with a draw of
    // 4 becomes 20 7 12 3 31, and q = 7 is at 2.
    const int j = std::max(2, RandomQuestionNumber(count));
    std::swap(choices[1], choices.at(j));
  }
  return static_cast<int>(std::find(choices.begin() + 1, choices.end(), q) - choices.begin());
}

bool AskMultipleChoice(int q) {
  AnswerChoices choices{};
  HidePointer();
  const int right = ChooseAnswerChoices(q, choices);
  ShowPointer();
  const int count = ChoiceCount();

  std::vector<std::string> buttons{""};
  for (int k = 1; k <= count; ++k) buttons.push_back(std::to_string(k));
  buttons.push_back("Exit this test");
  // Line 6's blanks keep the window 70 columns wide from question to question.
  std::array<std::string, 17> lines{};
  lines[1] = Database.TestTitle.Carried();
  lines[3] = QuestionHeading(q);
  lines[5] = "Question: " + std::string(Database.Questions.at(q).Carried());
  lines[6] = std::string(70, ' ');
  lines[7] = "Answers:";
  for (int k = 1; k <= count; ++k) {
    lines[7 + k] =
        std::to_string(k) + ". " + std::string(Database.Answers.at(choices[k]).Carried());
  }

  const ScreenCopy copy = SaveScreen();
  int focus = 1;
  RunDialog({.Title = "Multiple choice answer Testing",
             .Lines = lines,
             .LastLine = 16,
             .TopRow = 3,
             .Style = ScrollText,
             .Buttons = buttons,
             .Colours = ColourPalette.DialogColours},
            focus);
  // With five choices the exit button is 6, beyond count, so it gives Unasked.
  const QuestionMark mark = focus < 1 || focus > count ? Unasked : focus == right ? Right : Wrong;
  GradeQuestion(q, mark);
  RestoreScreen(copy);
  return mark != Unasked;
}
