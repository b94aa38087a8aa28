// The form of the menu tables: what the menu bar shows and the application state holds.
#pragma once

#include <array>
#include <string>

// The titles of the menu bar, indexed from 1; entry 0 stays empty.
using MenuTitleList = std::array<std::string, 5>;
// The items of each menu from the top, (menu 1..4, item 1..7); menu 0 and item 0 stay empty.
// "@" is a separator line, and a menu's list ends before its first empty entry.
using MenuItemTable = std::array<std::array<std::string, 8>, 5>;

// The text of a separator line in MenuItemTable.
inline const std::string MenuSeparator = "@";
