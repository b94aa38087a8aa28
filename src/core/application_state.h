// The application's global state: the one record the main loop owns and the other modules read.
// A record only, with no operations, so that reading it brings in nothing of the main loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/menu_tables.h"
#include "platform/user_text.h"

struct ApplicationState {
  int SelectedMenu = 1;  // menu of the last chosen command: 1 File, 2 Test, 3 Scores, 4 Options
  int SelectedItem = 0;  // item of the last chosen command, counted from 1, separators included
  bool RepaintDesktop = true;            // the next RunMenuBar call redraws the whole desktop
  bool FileLoaded = false;               // a question file with at least one question is loaded
  UserText QuestionFileName;             // full name of the loaded file, as the file dialog gave it
  bool ColourMode = true;                // the colour table is in force, not the monochrome one
  std::int32_t TestStartTime = 0;        // clock in whole seconds when the last test started
  std::array<int, 5> RememberedItems{};  // per menu, the item last highlighted in its pull-down
  MenuTitleList MenuTitles;              // the menu bar's titles, from index 1
  MenuItemTable MenuItems;               // the pull-down items, "@" a separator line
  std::array<std::string, 2> OkButtons;  // the shared one-button list " Ok ", from index 1
  std::array<std::string, 8> CreditTexts;  // the About box's lines, from index 1
};
extern ApplicationState State;
