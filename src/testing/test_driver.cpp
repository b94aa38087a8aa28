/*
 * Chooses the next question, has the screen for the chosen style ask it, and stops as soon as that
 * screen reports that the user left. The marks in Database link the steps: GradeQuestion sets
 * them, and both test loops read them to decide what is still to be asked. Random draws share
 * SeedReading, which tells whether another draw could give a new number yet.
 */
#include "testing/test_driver.h"

#include <cmath>
#include <stdexcept>

#include "core/question_file.h"
#include "core/scores.h"
#include "platform/machine.h"
#include "platform/pc_services.h"
#include "platform/random_numbers.h"
#include "screen/mouse.h"
#include "screen/number_text.h"
#include "screen/screen.h"
#include "testing/multiple_choice.h"
#include "testing/single_answer.h"

namespace {

constexpr char Spinner[] = "-\\|/";

double SeedReading = -1;    // the clock reading the last draw was seeded with
unsigned SpinnerSteps = 0;  // tick waits so far; each shows the spinner's next character

void PutSpinner(const std::string& character) {
  PutText(1, 1, character, ColourPalette.MenuColours.text);
}

bool Ask(AnswerStyle style, int q) {
  return style == SingleAnswer ? AskSingleAnswer(q) : AskMultipleChoice(q);
}

}  // namespace

void RunSequentialTest(AnswerStyle style) {
  WriteStatusLine(1, " Testing questions in sequence", ColourPalette.MenuColours.text);
  const int count = Database.QuestionCount;
  for (int i = 1; i <= count; ++i) {
    // Questions marked Wrong are asked again in a later run, but at most once in this one.
    if (Database.Marks.at(i) == Right) continue;
    if (!Ask(style, i)) return;
  }
}

void RunRandomTest(AnswerStyle style) {
  WriteStatusLine(1, " Testing questions at random", ColourPalette.MenuColours.text);
  const int count = Database.QuestionCount;
  const auto unasked = [](int i) { return Database.Marks.at(i) == Unasked; };
  for (;;) {
    bool anyLeft = false;
    // This look ahead is needed because the draw below would never end with no Unasked question
    // left.
    for (int i = 1; i <= count && !anyLeft; ++i) anyLeft = unasked(i);
    if (!anyLeft) return;
    HidePointer();
    const int q = RandomQuestionNumberWhere(count, unasked);
    ShowPointer();
    if (!Ask(style, q)) return;
  }
}

int RandomQuestionNumber(int n) {
  // No draw could satisfy 1 <= r <= n, so the loop below would not end.
  if (n < 1) throw std::out_of_range("no number to draw");
  SeedReading = ClockSeconds();
  SeedRandom(SeedReading);
  for (int draw = 0;; ++draw) {
    PutSpinner(std::string(1, Spinner[draw % 4]));
    // A fraction of 0.0123 gives 12, taken when n is at least 12; 0.5 gives 500, which a file of
    // 20 questions rejects, and the next fraction is tried.
    const int r = static_cast<int>(std::nearbyint(1000 * RandomFraction()));
    if (r >= 1 && r <= n) {
      PutSpinner(" ");
      return r;
    }
  }
}

int RandomQuestionNumberWhere(int n, const std::function<bool(int)>& accept) {
  for (;;) {
    const int r = RandomQuestionNumber(n);
    if (accept(r)) return r;
    // If the clock has already moved on, the next call gets a new seed without waiting.
    if (ClockSeconds() == SeedReading) {
      PutSpinner(std::string(1, Spinner[SpinnerSteps++ % 4]));
      WaitForClockTick();
    }
  }
}

std::string QuestionHeading(int q) {
  return "Question #" + NumberText(q) + " of" + NumberText(Database.QuestionCount);
}

void GradeQuestion(int q, QuestionMark mark) {
  // A question number outside the marks throws here, before a counter has changed.
  Database.Marks.at(q) = mark;
  if (mark == Right) CountAnswer(Scores.RightCount);
  if (mark == Wrong) CountAnswer(Scores.WrongCount);
}
