/*
 * Runs the menu bar as a loop that waits for input and acts on it, with a second loop nested
 * inside while a pull-down is open. The outer loop keeps the title highlight; the inner one moves
 * over the items and hands back the event that closed it, which the outer loop then handles like
 * one of its own. The open flag survives from turn to turn, so a step sideways out of an open menu
 * opens its neighbour. Control goes back to the caller once an item has been chosen.
 */
#include "input/menu_bar.h"

#include <algorithm>

#include "input/input_events.h"
#include "screen/glyphs.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

// The upper index of the title list: titles 1..LastMenu are on the bar.
constexpr int LastMenu = static_cast<int>(std::tuple_size_v<MenuTitleList>) - 1;
// Items 1..LastItem of a menu can be used.
constexpr int LastItem = static_cast<int>(std::tuple_size_v<MenuItemTable::value_type>) - 1;

constexpr int FirstTitleColumn = 5;
// Highlights reach two columns beyond a title on both sides, so with this gap they meet without
// overlapping: a four-letter title at column 5 is highlighted in 3 to 10, the next one, at 13,
// from 11.
constexpr int TitleGap = 4;
constexpr int PullDownTop = 2;
// Rows 2 to 24 of the desktop, filled with the light shade.
constexpr int DesktopCells = 23 * PageColumns;

using TitleColumns = std::array<int, LastMenu + 1>;

// The column each title starts at; each one 4 columns after the end of the one before.
TitleColumns ComputeTitleColumns(const MenuTitleList& titles) {
  TitleColumns columns{};
  columns[1] = FirstTitleColumn;
  for (int t = 2; t <= LastMenu; ++t) {
    columns[t] = columns[t - 1] + static_cast<int>(titles[t - 1].size()) + TitleGap;
  }
  return columns;
}

int TitleLength(const MenuTitleList& titles, int menu) {
  return static_cast<int>(titles.at(menu).size());
}

// Attributes only, with the pointer out of the way.
void Paint(int row, int column, int count, TextAttribute attribute) {
  HidePointer();
  PaintAttributes(row, column, count, attribute);
  ShowPointer();
}

void RepaintWholeDesktop(const MenuTitleList& titles, const TitleColumns& columns,
                         const std::string& statusText, const ColourSet& colours) {
  HidePointer();
  WriteStatusLine(1, "", colours.text);
  PutText(2, 1, std::string(DesktopCells, Glyphs::LightShade), colours.text);
  WriteStatusLine(25, statusText, colours.text);
  for (int t = 1; t <= LastMenu; ++t) PutText(1, columns[t], titles[t], colours.text);
  ShowPointer();
}

// The title, if any, whose hit area (one column either side of its text) holds the last press;
// 0 when none does. The first in bar order wins.
int TitleUnderPress(const MenuTitleList& titles, const TitleColumns& columns) {
  for (int t = 1; t <= LastMenu; ++t) {
    // A four-letter title at column 5 is hit in columns 4 to 9 and its neighbour from 12, so a
    // press on 10 or 11 finds no title.
    if (MouseInside(1, columns[t] - 1, 1, columns[t] + TitleLength(titles, t))) return t;
  }
  return 0;
}

bool IsSeparator(const MenuItemTable& items, int menu, int item) {
  // The range test lets callers ask about an item one step off either end, such as 8 after Down
  // from item 7, without reading past the row.
  return item >= 1 && item <= LastItem && items.at(menu)[item] == MenuSeparator;
}

}  // namespace

void RunMenuBar(int& selectedMenu, int& selectedItem, const MenuItemTable& items,
                const MenuTitleList& titles, std::array<int, 5>& rememberedItems,
                bool& repaintDesktop, const std::string& statusText, const ColourSet& colours) {
  const TitleColumns columns = ComputeTitleColumns(titles);
  if (repaintDesktop) {
    RepaintWholeDesktop(titles, columns, statusText, colours);
    repaintDesktop = false;
  }

  bool open = false;
  for (;;) {
    // A menu number outside the bar is an index error, not a read past the tables.
    const int highlightColumn = columns.at(selectedMenu) - 2;
    const int highlightWidth = TitleLength(titles, selectedMenu) + 4;
    Paint(1, highlightColumn, highlightWidth, colours.highlight);

    int event = 0;
    if (open) {
      // The remembered item replaces whatever selectedItem held, so each menu reopens where it was
      // left.
      selectedItem = rememberedItems.at(selectedMenu);
      RunPullDown(event, selectedMenu, highlightColumn, open, selectedItem, items, colours);
      rememberedItems.at(selectedMenu) = selectedItem;
      // Only the pull-down's Enter ends the call; Enter on the closed bar reaches the switch below
      // and opens the menu.
      if (event == KeyCodes::Enter) {
        Paint(1, 1, PageColumns, colours.text);
        return;
      }
    } else {
      event = WaitForInput();
    }

    Paint(1, highlightColumn, highlightWidth, colours.text);

    // Left and Right do not touch open: on a closed bar they just move the highlight, after a
    // pull-down they bring up the next one.
    switch (event) {
      case KeyCodes::Esc:
        open = false;
        break;
      case KeyCodes::Right:
        selectedMenu = selectedMenu == LastMenu ? 1 : selectedMenu + 1;
        break;
      case KeyCodes::Left:
        selectedMenu = selectedMenu == 1 ? LastMenu : selectedMenu - 1;
        break;
      case KeyCodes::Enter:
      case KeyCodes::Down:
        open = true;
        break;
      case MouseClick:
        if (MouseInside(1, 1, 1, PageColumns)) {
          if (const int title = TitleUnderPress(titles, columns); title != 0) {
            selectedMenu = title;
            open = true;
          }
        }
        break;
      default:
        break;
    }
  }
}

void RunPullDown(int& event, int selectedMenu, int frameLeft, bool& open, int& selectedItem,
                 const MenuItemTable& items, const ColourSet& colours) {
  const auto& menu = items.at(selectedMenu);
  int count = 0;
  int width = 0;
  // The limit is tested first, so a menu with all seven items used never has an eighth looked up.
  while (count < LastItem && !menu[count + 1].empty()) {
    ++count;
    width = std::max(width, static_cast<int>(menu[count].size()));
  }
  const int textColumn = frameLeft + 2;
  // One blank column stands between text and border: with frameLeft 3 and width 4 the text is in 5
  // to 8 and the right border at 10.
  const int frameRight = textColumn + width + 1;

  HidePointer();
  // The copy has to be taken before the frame is drawn, as it is what puts the covered cells back
  // at closing.
  const ScreenCopy copy = SaveScreen();
  DrawSingleFrame(PullDownTop, frameLeft, width, count, colours.frame, true);
  for (int i = 1; i <= count; ++i) {
    if (menu[i] == MenuSeparator) {
      // The tees replace the side borders in this row, so the line is width + 4 cells long, as
      // wide as the frame.
      const std::string line = Glyphs::SingleLeftTee +
                               std::string(width + 2, Glyphs::SingleHorizontal) +
                               Glyphs::SingleRightTee;
      PutText(i + 2, frameLeft, line, colours.frame);
    } else {
      PutText(i + 2, textColumn, menu[i], colours.text);
    }
  }
  ShowPointer();

  int item = selectedItem == 0 ? 1 : selectedItem;
  for (bool closing = false; !closing;) {
    Paint(item + 2, textColumn - 1, width + 2, colours.highlight);
    event = WaitForInput();
    Paint(item + 2, textColumn - 1, width + 2, colours.text);

    switch (event) {
      case KeyCodes::Down:
        ++item;
        // The separator is passed before the wrap is tested, so the wrap sees the final position.
        // One step passes one separator, which relies on separators standing singly between items.
        if (IsSeparator(items, selectedMenu, item)) ++item;
        if (item > count) item = 1;
        break;
      case KeyCodes::Up:
        --item;
        if (IsSeparator(items, selectedMenu, item)) --item;
        if (item < 1) item = count;
        break;
      case KeyCodes::Left:
      case KeyCodes::Right:
        closing = true;
        break;
      case KeyCodes::Enter:
        open = true;
        closing = true;
        break;
      case KeyCodes::Esc:
        open = false;
        closing = true;
        break;
      case MouseClick: {
        if (MouseInside(1, 1, 1, PageColumns)) {
          // The event stays a MouseClick and open stays set, so the bar can look up the title from
          // the same press.
          closing = true;
          break;
        }
        int hit = 0;
        for (int k = 1; k <= count && hit == 0; ++k) {
          // The side borders count as part of an item's row; the frame's top and bottom rows
          // belong to no item and close the menu.
          if (MouseInside(k + 2, frameLeft, k + 2, frameRight)) hit = k;
        }
        if (hit == 0) {
          open = false;
          closing = true;
        } else if (menu[hit] != MenuSeparator) {
          item = hit;
          // A click on an item is reported as Enter, so the caller has one test for a choice. A
          // click on a separator changes nothing and the menu stays up.
          event = KeyCodes::Enter;
          open = true;
          closing = true;
        }
        break;
      }
      default:
        break;
    }
  }

  RestoreScreen(copy);
  selectedItem = item;
}
