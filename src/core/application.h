// The application's global state, start-up, the main command loop and the error screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/menu_bar.h"

struct ApplicationState {
  int SelectedMenu = 1;  // menu of the last chosen command: 1 File, 2 Test, 3 Scores, 4 Options
  int SelectedItem = 0;  // item of the last chosen command, counted from 1, separators included
  bool RepaintDesktop = true;            // the next RunMenuBar call redraws the whole desktop
  bool FileLoaded = false;               // a question file with at least one question is loaded
  std::string QuestionFileName;          // full name of the loaded file, as the file dialog gave it
  bool ColourMode = true;                // the colour table is in force, not the monochrome one
  std::int32_t TestStartTime = 0;        // clock in whole seconds when the last test started
  std::array<int, 5> RememberedItems{};  // per menu, the item last highlighted in its pull-down
  MenuTitleList MenuTitles;              // the menu bar's titles, from index 1
  MenuItemTable MenuItems;               // the pull-down items, "@" a separator line
  std::array<std::string, 2> OkButtons;  // the shared one-button list " Ok ", from index 1
  std::array<std::string, 8> CreditTexts;  // the About box's lines, from index 1
};
extern ApplicationState State;

// The menus' commands, each the pair (menu, item) as 100 x menu + item, separators counted.
enum class MenuCommand {
  OpenTest = 101,
  BrowseFile = 102,
  Quit = 104,
  SingleAnswerRandom = 201,
  SingleAnswerSequential = 202,
  SingleAnswerRevision = 203,
  MultipleChoiceRandom = 205,
  MultipleChoiceSequential = 206,
  MultipleChoiceRevision = 207,
  DisplayScores = 301,
  ResetScores = 302,
  ColourOptions = 401,
  RepaintDesktop = 402,
  AboutXel = 404,
};
constexpr MenuCommand CommandOf(int menu, int item) {
  return static_cast<MenuCommand>(100 * menu + item);
}

// Error numbers shown on the error screen.
enum ErrorNumber {
  UnexpectedError = 5,
  OverflowError = 6,
  OutOfMemoryError = 7,
  IndexError = 9,
};

// Runs the program: start-up, then the main command loop, which ends only through the quit
// confirmation or the error screen.
[[noreturn]] void RunXel();

// The last-resort error screen: the report lines on a cleared screen, then exit status 1.
[[noreturn]] void ErrorScreen(int errorNumber, int location);
