// Bytes the terminal is sent for the test screens: the real main loop runs a single-answer
// test, the Browse list and a multiple-choice test over 200 questions, driven by a script,
// with each flush rendered as the terminal machine renders it; then the spinner alone, a flush
// per wait for the clock.
//
// Usage: xel_test_screen_bytes   (prints one table per colour kind)
#include <cstdio>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/application_state.h"
#include "core/display.h"
#include "core/question_file.h"
#include "screen/screen.h"
#include "screen_measures.h"
#include "testing/test_driver.h"

namespace {

void LoadTwoHundredQuestions() {
  Database = QuestionDatabase{};
  Database.TestTitle = UserText::FromCodePage("Capitals of two hundred made-up countries");
  for (int i = 1; i <= 200; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    Database.Questions[i] =
        UserText::FromCodePage(std::string("What is the capital of country ") + number + "?");
    Database.Answers[i] = UserText::FromCodePage(std::string("The city of ") + number);
  }
  Database.QuestionCount = 200;
  State.FileLoaded = true;
}

std::vector<Measure> Run(const TerminalKind& kind) {
  ScreenMeasures measures(kind);
  const auto render = [&](const std::string& what) { measures.Render(what); };
  // A flush measured where the program next waits for input: the empty pause keeps the look
  // from running at a wait for the clock between questions.
  const auto flush = [&](const std::string& what) {
    Idle(0);
    Check([&, what] { render(what); });
  };
  const auto chooseTestItem = [](int item) {
    Click(1, 13);
    Click(item + 2, 15);
  };

  ResetMachine();
  flush("start-up: the About box on a blank screen (all cells)");
  Key(Keys::Enter);
  Check([&] {
    LoadTwoHundredQuestions();
    render("the desktop painted");
  });
  chooseTestItem(1);  // Single answer - Random
  flush("single answer: the first question over the desktop");
  Key(Keys::Enter);
  flush("single answer: its answer shown");
  Key('k');
  flush("single answer: the next question, over the last one");
  Key(Keys::Enter);
  flush("single answer: its answer shown");
  Key('e');
  flush("the Scores window over the test");
  Key(Keys::Enter);
  flush("the desktop repainted after the test");
  Click(1, 5);  // File
  Click(4, 7);  // Browse file
  flush("Browse: the list of the questions over the desktop");
  Key(Keys::Esc);
  flush("Browse closes: the desktop repainted");
  chooseTestItem(6);  // Multiple choice - Sequential
  flush("multiple choice: the first question over the desktop");
  Key('1');
  flush("multiple choice: the next question, over the last one");
  Key('2');
  flush("multiple choice: the next question, over the last one");
  Key('e');
  flush("the Scores window over the test");
  RunScripted([] { RunXel(); });

  // The spinner alone, on the status line of a random test: each rejected draw waits for the
  // next tick, and the wait shows the page.
  ResetMachine();
  SetPalette(-1);
  WriteStatusLine(1, " Testing questions at random", ColourPalette.MenuColours.text);
  render("the status line (all cells)");
  int rejected = 0;
  RunScripted([&] {
    RandomQuestionNumberWhere(200, [&](int) {
      if (++rejected > 4) return true;
      Check(
          [&, rejected] { render("spinner: wait " + std::to_string(rejected) + " for the tick"); });
      return false;
    });
  });
  render("spinner: left blank");
  return measures.Measures;
}

}  // namespace

int main() { PrintMeasureTables(Run); }
