// Start-up, the main command loop and the error screen.
#pragma once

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
