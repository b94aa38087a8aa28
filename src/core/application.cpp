#include "core/application.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "core/commands.h"
#include "core/display.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "dialogs/message_box.h"
#include "platform/machine.h"
#include "screen/mouse.h"
#include "screen/screen.h"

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

void StartUp() {
  State = ApplicationState{};
  Scores = ScoreRecord{};
  Database = QuestionDatabase{};
  if (!LoadCreditTexts(State.CreditTexts)) ExitProgram(1);
  FillMenuTables();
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

void ColourOptions() {
  const int answer = MessageBox("Color mode", "Are you using a color monitor?",
                                ColourPalette.MessageColours, YesNoQuestion);
  if (answer == 27) return;
  State.ColourMode = answer != 0;
  SetPalette(answer);
  State.RepaintDesktop = true;
}

void ConfirmResetScores() {
  const int answer = MessageBox("Confirm", "Are you sure you want to reset the scores?",
                                ColourPalette.MessageColours, YesNoQuestion);
  if (answer == -1) ResetScores();
}

// The Test items: a file is needed; the tests themselves come with the test driver.
void RunTestItem() {
  if (!NeedFile("No file loaded!", "")) return;
  const bool revision = State.SelectedItem == 3 || State.SelectedItem == 7;
  if (!revision) {
    State.TestStartTime = static_cast<std::int32_t>(std::nearbyint(ClockSeconds()));
    ResetScores();
  }
  const auto elapsed =
      static_cast<std::int32_t>(std::nearbyint(ClockSeconds() - State.TestStartTime));
  ShowScores(elapsed);
  State.RepaintDesktop = true;
}

void CarryOut(int menu, int item) {
  switch (menu * 100 + item) {
    case 101:  // Open test: the file dialog lands with the file subsystem
      break;
    case 102:
      if (NeedFile("", "No file loaded!")) State.RepaintDesktop = true;
      break;
    case 104:
      ConfirmQuit();
      break;
    case 201:
    case 202:
    case 203:
    case 205:
    case 206:
    case 207:
      RunTestItem();
      break;
    case 301:
      ShowScores(0);
      break;
    case 302:
      ConfirmResetScores();
      break;
    case 401:
      ColourOptions();
      break;
    case 402:
      State.RepaintDesktop = true;
      RefreshDisplay();
      break;
    case 404:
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
    CurrentLocation = 100 * State.SelectedMenu + State.SelectedItem;
    CarryOut(State.SelectedMenu, State.SelectedItem);
    CurrentLocation = 0;
  }
}

}  // namespace

[[noreturn]] void ErrorScreen(int errorNumber, int location) {
  ClearScreen();
  const auto number = [](int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
  };
  PutText(1, 1, "An application error occured", 0x07);
  PutText(2, 1, "Report the following exactly to me via email along with the data file", 0x07);
  PutText(3, 1, "Err:" + number(errorNumber), 0x07);
  PutText(4, 1, "Ptr:" + number(location), 0x07);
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
