#include "core/application.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/about.h"
#include "core/application_state.h"
#include "core/browse.h"
#include "core/display.h"
#include "core/global_commands.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "core/status_line.h"
#include "dialogs/message_box.h"
#include "files/file_dialog.h"
#include "input/input_events.h"
#include "input/menu_bar.h"
#include "platform/machine.h"
#include "platform/pc_services.h"
#include "screen/mouse.h"
#include "screen/number_text.h"
#include "screen/screen.h"
#include "testing/test_driver.h"

ApplicationState State;

namespace {

// Where the program is, for the error screen: 100 x menu + item of the command being carried
// out, 0 during start-up and at the menu bar.
int CurrentLocation = 0;

void FillMenuTables() {
  State.MenuTitles = {"", "File", "Test", "Scores", "Options"};
  State.MenuItems = {};
  State.MenuItems[1] = {"", "Open test", "Browse file", "@", "Quit   AltX"};
  State.MenuItems[2] = {"",
                        "Single answer - Random",
                        "Single answer - Sequential",
                        "Single answer - Revision",
                        "@",
                        "Multiple choice - Random",
                        "Multiple choice - Sequential",
                        "Multiple choice - Revision"};
  State.MenuItems[3] = {"", "Display scores", "Reset scores"};
  State.MenuItems[4] = {"", "Color options...", "Repaint desktop", "@", "About Xel"};
  State.OkButtons = {"", " Ok "};
}

// Empties the database in place: built as a temporary, its 66 KB would be written on the
// stack first, and those pages would stay with the program to its end. Texts never built
// (at start-up) stay unbuilt.
void ClearDatabase(QuestionDatabase& database) {
  database.TestTitle.clear();
  database.Questions.Reset();
  database.Answers.Reset();
  database.Marks.fill(0);
  database.QuestionCount = 0;
}

void StartUp() {
  State = ApplicationState{};
  Scores = ScoreRecord{};
  ClearDatabase(Database);
  if (!LoadCreditTexts(State.CreditTexts)) ExitProgram(1);
  FillMenuTables();
  SetGlobalKeyCommands(ShowHelp, ConfirmQuit);
  ClearScreen();
  State.ColourMode = true;
  DetectDisplay();
  SetPalette(State.ColourMode);
  ShowPointer();
  ShowAbout();
  State.SelectedMenu = 1;
  State.RepaintDesktop = true;
  State.QuestionFileName.clear();
  State.FileLoaded = false;
}

// Shows the box when no file is loaded; true when the command may go on.
bool NeedFile(const std::string& line1, const std::string& line2) {
  if (State.FileLoaded) return true;
  MessageBox(line1, line2, ColourPalette.DialogColours, OkMessage);
  return false;
}

// The file dialog, then the loader. A cancelled dialog changes nothing, not even the name; a
// file that does not load is reported and forgotten, with any file loaded before it.
void OpenTest() {
  UserText name = State.QuestionFileName, openName;
  if (!FileOpenDialog(name, "*.xel", ColourPalette.MessageColours, ColourPalette.MenuColours,
                      &openName)) {
    return;
  }
  State.QuestionFileName = std::move(name);
  Database.QuestionCount = LoadQuestionFile(std::string(State.QuestionFileName.Carried()),
                                            std::string(openName.Carried()));
  if (Database.QuestionCount == 0) {
    MessageBox("Could not open:", std::string(State.QuestionFileName.Carried()),
               ColourPalette.DialogColours, OkMessage);
    State.QuestionFileName.clear();
    State.FileLoaded = false;
    Database.TestTitle.clear();
  } else {
    State.FileLoaded = true;
  }
  State.RepaintDesktop = true;
}

void ColourOptions() {
  const int answer = MessageBox("Color mode", "Are you using a color monitor?",
                                ColourPalette.MessageColours, YesNoQuestion);
  if (answer == AnswerCancelled) return;
  State.ColourMode = answer != 0;
  SetPalette(answer);
  State.RepaintDesktop = true;
}

void ConfirmResetScores() {
  const int answer = MessageBox("Confirm", "Are you sure you want to reset the scores?",
                                ColourPalette.MessageColours, YesNoQuestion);
  if (answer == AnswerYes) ResetScores();
}

// The six Test items. A new test starts the clock and resets the scores; a revision goes on
// with the marks, counts and clock of the test before it.
struct TestItem {
  MenuCommand Command;
  void (*Run)(AnswerStyle style);  // the order: RunSequentialTest or RunRandomTest
  AnswerStyle Style;
  bool ResetsScores;  // and restarts the clock
};
const TestItem TestItems[] = {
    {MenuCommand::SingleAnswerRandom, RunRandomTest, SingleAnswer, true},
    {MenuCommand::SingleAnswerSequential, RunSequentialTest, SingleAnswer, true},
    {MenuCommand::SingleAnswerRevision, RunSequentialTest, SingleAnswer, false},
    {MenuCommand::MultipleChoiceRandom, RunRandomTest, MultipleChoice, true},
    {MenuCommand::MultipleChoiceSequential, RunSequentialTest, MultipleChoice, true},
    {MenuCommand::MultipleChoiceRevision, RunRandomTest, MultipleChoice, false},
};

// The scores follow every run.
void RunTestItem(const TestItem& test) {
  if (!NeedFile("No file loaded!", "")) return;
  // A revision before any test since start-up has no start to measure from: it times itself.
  if (test.ResetsScores || State.TestStartTime == 0) {
    State.TestStartTime = static_cast<std::int32_t>(std::nearbyint(ClockSeconds()));
  }
  if (test.ResetsScores) ResetScores();
  test.Run(test.Style);
  const auto elapsed =
      static_cast<std::int32_t>(std::nearbyint(ClockSeconds() - State.TestStartTime));
  ShowScores(elapsed);
  State.RepaintDesktop = true;
}

void CarryOut(int menu, int item) {
  const MenuCommand command = CommandOf(menu, item);
  for (const TestItem& test : TestItems) {
    if (test.Command == command) return RunTestItem(test);
  }
  switch (command) {
    case MenuCommand::OpenTest:
      OpenTest();
      break;
    case MenuCommand::BrowseFile:
      if (!NeedFile("", "No file loaded!")) break;
      BrowseQuestions();
      State.RepaintDesktop = true;
      break;
    case MenuCommand::Quit:
      ConfirmQuit();
      break;
    case MenuCommand::DisplayScores:
      ShowScores(0);
      break;
    case MenuCommand::ResetScores:
      ConfirmResetScores();
      break;
    case MenuCommand::ColourOptions:
      ColourOptions();
      break;
    case MenuCommand::RepaintDesktop:
      State.RepaintDesktop = true;
      RefreshDisplay();  // and the terminal is sent every cell, whatever it shows now
      break;
    case MenuCommand::AboutXel:
      ShowAbout();
      break;
    default:  // a separator: nothing
      break;
  }
}

[[noreturn]] void RunMainLoop() {
  for (;;) {
    const std::string status = StatusText(State.QuestionFileName);
    RunMenuBar(State.SelectedMenu, State.SelectedItem, State.MenuItems, State.MenuTitles,
               State.RememberedItems, State.RepaintDesktop, status, ColourPalette.MenuColours);
    CurrentLocation = static_cast<int>(CommandOf(State.SelectedMenu, State.SelectedItem));
    CarryOut(State.SelectedMenu, State.SelectedItem);
    CurrentLocation = 0;
  }
}

}  // namespace

[[noreturn]] void ErrorScreen(int errorNumber, int location) {
  ClearScreen();
  PutText(1, 1, "An application error occured", PlainAttribute);
  PutText(2, 1, "Report the following exactly to me via email along with the data file",
          PlainAttribute);
  PutText(3, 1, "Err:" + NumberText(errorNumber), PlainAttribute);
  PutText(4, 1, "Ptr:" + NumberText(location), PlainAttribute);
  SetCursorPosition(6, 1);
  ExitProgram(1);
}

[[noreturn]] void RunXel() {
  // Every failure no command handles itself ends here; the machine's own way out (its exit
  // and the end of a test script) is no std::exception and passes through.
  int error = UnexpectedError;
  try {
    CurrentLocation = 0;
    StartUp();
    RunMainLoop();
  } catch (const std::bad_alloc&) {
    error = OutOfMemoryError;
  } catch (const std::out_of_range&) {
    error = IndexError;
  } catch (const std::overflow_error&) {
    error = OverflowError;
  } catch (const std::exception&) {
    error = UnexpectedError;
  }
  ErrorScreen(error, CurrentLocation);
}
