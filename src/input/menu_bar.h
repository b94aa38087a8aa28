// The menu bar on row 1 and its pull-down menus: the program's only command surface.
#pragma once

#include <array>
#include <string>

#include "input/menu_tables.h"
#include "screen/screen.h"

// Lets the user move over the titles and items and returns once an item has been chosen, with
// selectedMenu and selectedItem (separators counted) naming it. selectedMenu on entry is the
// title shown selected. When repaintDesktop is set the whole desktop is redrawn first, with
// statusText on row 25, and the flag cleared. rememberedItems holds per menu the item that was
// highlighted when its pull-down last closed (0: none yet); the caller keeps it between calls.
void RunMenuBar(int& selectedMenu, int& selectedItem, const MenuItemTable& items,
                const MenuTitleList& titles, std::array<int, 5>& rememberedItems,
                bool& repaintDesktop, const std::string& statusText, const ColourSet& colours);

// Shows the pull-down of selectedMenu with its frame's left column at frameLeft, runs it from
// selectedItem (0: the first item) and closes it, restoring the screen under it. On return
// event is what closed it: 13 an item was chosen (selectedItem, open set), 27 Esc (open
// cleared), Left or Right, or a MouseClick on row 1 for the bar to handle; a click elsewhere
// outside the items clears open. selectedItem is then the item highlighted at closing.
void RunPullDown(int& event, int selectedMenu, int frameLeft, bool& open, int& selectedItem,
                 const MenuItemTable& items, const ColourSet& colours);
