/*
 * Plays scripted keys and mouse clicks into RunMenuBar and RunPullDown and reads the drawn page
 * back cell by cell. A test starts the machine, queues Key, Click and Check steps, and then calls
 * RunBar or RunScripted, which works through them in that order, so a Check sees the page as the
 * steps before it left it. The queue has to be filled before the run, and variables captured by a
 * Check must live until the run ends. Bar holds the arguments that the menu code changes, while
 * kShapes gives the expected geometry as fixed numbers.
 */
#include "input/menu_bar.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "input/input_events.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "screen/screen.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

// The program's menus.
const MenuTitleList kTitles = {"", "File", "Test", "Scores", "Options"};
// Row 0 and the first string of a row are fillers, so menus and items count from 1. An "@" is a
// separator that takes up an item number and a screen row: Quit is item 4 of File, not 3. Empty
// strings fill the rest of a row.
const MenuItemTable kItems = {{
    {},
    {"", "Open test", "Browse file", "@", "Quit   AltX", "", "", ""},
    {"", "Single answer - Random", "Single answer - Sequential", "Single answer - Revision", "@",
     "Multiple choice - Random", "Multiple choice - Sequential", "Multiple choice - Revision"},
    {"", "Display scores", "Reset scores", "", "", "", "", ""},
    {"", "Color options...", "Repaint desktop", "@", "About Xel", "", "", ""},
}};

// Four attributes that differ, so that each cell shows which one it was given.
constexpr ColourSet kColours{0x7F, 0x71, 0x70, 0x20};
// The space after \xB3 is needed: a hex escape takes in all hex digits that follow, and the C of
// the path is one.
const std::string kStatus = " F1=Help \xB3 C:\\CARDS\\CAPITALS.XEL";

// The same character as the \xB0 in the shadow checks. A plain char may be signed and would then
// hold 176 as a negative number.
constexpr unsigned char Shade = 176;

// Where each menu is drawn: the column of its title, the length of the title, and the
// pull-down's text width (its longest item) and number of items.
struct MenuShape {
  // Screen columns and rows count from 1.
  int column;
  int length;
  int width;
  int height;
  // A blank cell lies between the frame line and the text on both sides. For Options, column 31
  // and width 16 give frame lines at 29 and 48, with the text in 31..46.
  int FrameLeft() const { return column - 2; }
  int FrameRight() const { return column + width + 1; }
};
// Indexed by menu number, hence the empty first entry. The height counts separators too, so Test
// has 7. These numbers must follow any change to kTitles or kItems.
const MenuShape kShapes[] = {{}, {5, 4, 11, 4}, {13, 4, 28, 7}, {21, 6, 14, 2}, {31, 7, 16, 4}};

// The caller's side of RunMenuBar.
struct Bar {
  int menu = 1;
  int item = 0;
  // Indexed by menu number, with slot 0 unused. A 0 means that the menu has no remembered item
  // yet, and its pull-down then opens on item 1.
  std::array<int, 5> remembered{};
  bool repaint = true;
  bool returned = false;  // RunMenuBar came back with a chosen item
};

// The menu code changes the caller's Bar through references. A script that runs out before an item
// is chosen ends the run without reaching the assignment, so returned stays false; tests use this
// to tell a choice from a menu still waiting.
void RunBar(Bar& bar) {
  RunScripted([&] {
    RunMenuBar(bar.menu, bar.item, kItems, kTitles, bar.remembered, bar.repaint, kStatus, kColours);
    bar.returned = true;
  });
}

bool TitleHighlighted(int menu) {
  const MenuShape& m = kShapes[menu];
  // The highlight reaches two cells past the title on both sides: Test, at column 13 with length
  // 4, fills 11..18. It is one cell wider at each end than the area that takes clicks.
  return RowHasAttribute(1, m.column - 2, m.column + m.length + 1, kColours.highlight);
}

bool PullDownOpen(int menu) {
  const MenuShape& m = kShapes[menu];
  // Three corners are enough to fix the size: the top right one depends on the width and the
  // bottom left one on the height. With 7 items the bottom line is on row 10, since item k stands
  // on row k + 2.
  return CharacterAt(2, m.FrameLeft()) == 218 && CharacterAt(2, m.FrameRight()) == 191 &&
         CharacterAt(m.height + 3, m.FrameLeft()) == 192;
}

// The item whose row inside the open pull-down is highlighted: 0 for none, -1 for more than one.
int HighlightedItem(int menu) {
  const MenuShape& m = kShapes[menu];
  int found = 0;
  for (int i = 1; i <= m.height; ++i) {
    // The whole interior between the frame lines must be highlighted; a partly highlighted row
    // does not count.
    if (RowHasAttribute(i + 2, m.column - 1, m.column + m.width, kColours.highlight)) {
      // A second hit turns the result into -1, and further hits keep it there because found is no
      // longer 0.
      found = found == 0 ? i : -1;
    }
  }
  return found;
}

bool DesktopBare() {
  // Row 1 belongs to the bar and row 25 to the status line. Attributes are compared as well as
  // characters, so a shadow left behind is noticed even though it keeps the shade character.
  for (int row = 2; row <= 24; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      if (CharacterAt(row, column) != Shade || AttributeAt(row, column) != kColours.text) {
        return false;
      }
    }
  }
  return true;
}

// The bar as the user sees it: which title is highlighted, which pull-down is open (0 none)
// and which of its items is highlighted.
void ExpectBar(int title, int openMenu, int item = 0) {
  // Going over all four titles also catches an old highlight that was not removed. The item
  // argument plays no part when openMenu is 0, and that case needs a desktop painted by the
  // repaint flag.
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(TitleHighlighted(t), t == title) << "title " << t;
  if (openMenu == 0) {
    EXPECT_TRUE(DesktopBare()) << "a pull-down is still drawn";
    return;
  }
  EXPECT_TRUE(PullDownOpen(openMenu)) << "pull-down " << openMenu << " is not open";
  EXPECT_EQ(HighlightedItem(openMenu), item);
}

// ---------------------------------------------------------------------------------------------
// Desktop

TEST(MenuBarDesktop, RepaintDrawsBarShadeAndStatusLineAndClearsTheFlag) {
  StartMachine();
  // Fills the page with a letter and attribute that the menu does not draw, so a cell missed by
  // the repaint shows up.
  PutText(1, 1, std::string(PageRows * PageColumns, 'J'), 0x4F);
  Bar bar;
  Check([&] {
    // The text comparison stops at column 71; the attributes are checked up to 80. Positions in
    // the string count from 0, so offset 4 is screen column 5.
    std::string row1(71, ' ');
    row1.replace(4, 4, "File");
    row1.replace(12, 4, "Test");
    row1.replace(20, 6, "Scores");
    row1.replace(30, 7, "Options");
    EXPECT_EQ(TextAt(1, 1, 71), row1);
    EXPECT_TRUE(RowHasAttribute(1, 1, 2, kColours.text));
    EXPECT_TRUE(TitleHighlighted(1));
    EXPECT_TRUE(RowHasAttribute(1, 11, 80, kColours.text));
    EXPECT_TRUE(DesktopBare());
    EXPECT_EQ(RowText(25), kStatus);
    EXPECT_TRUE(RowHasAttribute(25, 1, 80, kColours.text));
    // Read while the bar is still running: the flag must be cleared by the time the bar waits for
    // input, not only when it returns.
    EXPECT_FALSE(bar.repaint);
  });
  RunBar(bar);
  EXPECT_FALSE(bar.repaint);
  EXPECT_FALSE(bar.returned);
}

TEST(MenuBarDesktop, WithoutTheFlagOnlyTheTitleHighlightChanges) {
  StartMachine();
  PutText(1, 1, std::string(PageRows * PageColumns, 'J'), 0x4F);
  Bar bar;
  bar.repaint = false;
  bar.menu = 2;
  Check([] {
    EXPECT_EQ(TextAt(1, 1, 71), std::string(71, 'J'));
    // Highlighting recolours the cells without writing characters, so the title's place still
    // reads as J here.
    EXPECT_TRUE(RowHasAttribute(1, 11, 18, kColours.highlight));
    EXPECT_TRUE(RowHasAttribute(1, 1, 10, 0x4F));
    EXPECT_TRUE(RowHasAttribute(1, 19, 71, 0x4F));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, 'J'));
  });
  RunBar(bar);
}

// ---------------------------------------------------------------------------------------------
// Titles

// A key that moves the selection from one title or item to another.
struct KeyMove {
  int from;
  int key;
  int to;
};

TEST(MenuBarTitles, LeftAndRightMoveOverTheTitlesAndWrapAround) {
  const KeyMove moves[] = {{4, Keys::Right, 1}, {1, Keys::Left, 4},  {1, Keys::Right, 2},
                           {3, Keys::Left, 2},  {2, Keys::Right, 3}, {4, Keys::Left, 3}};
  for (const KeyMove& move : moves) {
    SCOPED_TRACE(testing::Message() << "from " << move.from << " key " << move.key);
    StartMachine();
    Bar bar;
    bar.menu = move.from;
    Key(move.key);
    Check([&] { ExpectBar(move.to, 0); });
    // The first Enter opens the pull-down and the second chooses its first item, which makes
    // RunMenuBar return and shows the menu number it hands back.
    Key(Keys::Enter);
    Key(Keys::Enter);
    RunBar(bar);
    EXPECT_TRUE(bar.returned);
    EXPECT_EQ(bar.menu, move.to);
    EXPECT_EQ(bar.item, 1);
  }
}

TEST(MenuBarTitles, EnterOrDownOnTheBarOpensThePullDownOnItsFirstItem) {
  for (const int key : {Keys::Enter, Keys::Down}) {
    SCOPED_TRACE(key);
    StartMachine();
    Bar bar;
    bar.menu = 3;
    Key(key);
    Check([] { ExpectBar(3, 3, 1); });
    RunBar(bar);
    EXPECT_FALSE(bar.returned);
  }
}

TEST(MenuBarTitles, OtherKeysOnTheBarDoNothing) {
  StartMachine();
  Bar bar;
  bar.menu = 2;
  // The braced list needs a single element type, so the character is converted to int like the key
  // constants.
  for (const int key : {Keys::Up, Keys::Tab, int{'f'}, Keys::Home, Keys::PgDn}) Key(key);
  Check([] { ExpectBar(2, 0); });
  RunBar(bar);
  EXPECT_EQ(bar.menu, 2);
}

struct BarClick {
  int column;
  int opens;  // the menu whose pull-down the click opens, 0 for none
};

TEST(MenuBarTitles, ClickOnATitleHitAreaOpensItsPullDown) {
  // Hit areas: File 4..9, Test 12..17, Scores 20..27, Options 30..38.
  const BarClick clicks[] = {{4, 1},  {5, 1},  {9, 1},  {12, 2}, {17, 2}, {20, 3}, {27, 3},
                             {30, 4}, {38, 4}, {1, 0},  {3, 0},  {10, 0}, {11, 0}, {18, 0},
                             {19, 0}, {28, 0}, {29, 0}, {39, 0}, {60, 0}, {80, 0}};
  // Starting on Scores lets a miss be told from a hit on another title. Columns 3 and 10 lie
  // within File's highlight, 3..10, but outside its click area, 4..9, and so must open nothing.
  for (const BarClick& click : clicks) {
    SCOPED_TRACE(testing::Message() << "column " << click.column);
    StartMachine();
    Bar bar;
    bar.menu = 3;
    Click(1, click.column);
    if (click.opens != 0) {
      Check([&] { ExpectBar(click.opens, click.opens, 1); });
    } else {
      Check([] { ExpectBar(3, 0); });
    }
    RunBar(bar);
    EXPECT_EQ(bar.menu, click.opens != 0 ? click.opens : 3);
  }
}

TEST(MenuBarTitles, ClickBelowTheBarWithNoPullDownDoesNothing) {
  StartMachine();
  Bar bar;
  bar.menu = 2;
  // This cell would be item 3 of the Test pull-down if it were open, so the click shows that a
  // closed pull-down takes no clicks.
  Click(5, 14);
  Check([] { ExpectBar(2, 0); });
  RunBar(bar);
  EXPECT_FALSE(bar.returned);
}

// ---------------------------------------------------------------------------------------------
// Pull-downs

TEST(MenuPullDown, FrameItemsSeparatorsShadowAndHighlightCells) {
  for (int menu = 1; menu <= 4; ++menu) {
    SCOPED_TRACE(testing::Message() << "menu " << menu);
    const MenuShape& m = kShapes[menu];
    StartMachine();
    Bar bar;
    bar.menu = menu;
    Key(Keys::Enter);
    Check([&] {
      const int left = m.FrameLeft(), right = m.FrameRight(), bottom = m.height + 3;
      // The horizontal line spans the text width plus the blank cell at each end.
      const std::string line(m.width + 2, '\xC4');
      EXPECT_EQ(TextAt(2, left, right), "\xDA" + line + "\xBF");
      EXPECT_EQ(TextAt(bottom, left, right), "\xC0" + line + "\xD9");
      EXPECT_TRUE(RowHasAttribute(2, left, right, kColours.frame));
      EXPECT_TRUE(RowHasAttribute(bottom, left, right, kColours.frame));
      for (int i = 1; i <= m.height; ++i) {
        const std::string& text = kItems[menu][i];
        const int row = i + 2;
        if (text == "@") {
          EXPECT_EQ(TextAt(row, left, right), "\xC3" + line + "\xB4") << "row " << row;
          EXPECT_TRUE(RowHasAttribute(row, left, right, kColours.frame));
          continue;
        }
        std::string inside(m.width + 2, ' ');
        // Offset 0 of the interior is the blank before the text, so the item starts at offset 1,
        // in the title's column.
        inside.replace(1, text.size(), text);
        EXPECT_EQ(TextAt(row, left, right), "\xB3" + inside + "\xB3") << "row " << row;
        EXPECT_EQ(AttributeAt(row, left), kColours.frame);
        EXPECT_EQ(AttributeAt(row, right), kColours.frame);
        if (i == 1) {
          EXPECT_TRUE(RowHasAttribute(row, left + 1, right - 1, kColours.highlight));
          continue;
        }
        // The item in text on the frame's blank interior, whose blanks keep the frame colour.
        const int end = m.column + static_cast<int>(text.size()) - 1;
        // For Reset scores, 12 characters from column 21, the text colour covers 21..32 and the
        // blanks in 33..35 keep the frame's colour.
        EXPECT_TRUE(RowHasAttribute(row, m.column, end, kColours.text)) << "row " << row;
        EXPECT_TRUE(RowHasAttribute(row, left + 1, m.column - 1, kColours.frame));
        EXPECT_TRUE(RowHasAttribute(row, end + 1, right - 1, kColours.frame)) << "row " << row;
      }
      // The shadow darkens the shade it falls on and leaves its characters.
      for (int row = 3; row <= bottom; ++row) {
        // The shadow lies one row down and two columns right of the frame. For File, framed in
        // columns 3..17 and rows 2..7, it covers columns 18..19 on rows 3..7 and columns 5..19 on
        // row 8. The four single-cell and row checks below pin where it starts and stops.
        EXPECT_EQ(TextAt(row, right + 1, right + 2), "\xB0\xB0");
        EXPECT_TRUE(RowHasAttribute(row, right + 1, right + 2, ShadowAttribute)) << row;
      }
      EXPECT_TRUE(RowHasAttribute(bottom + 1, left + 2, right + 2, ShadowAttribute));
      EXPECT_EQ(AttributeAt(bottom + 1, left + 1), kColours.text);
      EXPECT_EQ(AttributeAt(bottom + 1, right + 3), kColours.text);
      EXPECT_EQ(AttributeAt(2, right + 1), kColours.text);
      EXPECT_TRUE(TitleHighlighted(menu));
      // Hiding and showing the mouse pointer must have balanced out once the pull-down is drawn.
      EXPECT_EQ(MousePointerCounter(), 0);
    });
    RunBar(bar);
  }
}

TEST(MenuPullDown, UpAndDownSkipTheSeparatorAndWrapAround) {
  const KeyMove moves[] = {{3, Keys::Down, 5}, {5, Keys::Up, 3},   {7, Keys::Down, 1},
                           {1, Keys::Up, 7},   {1, Keys::Down, 2}, {6, Keys::Up, 5}};
  for (const KeyMove& move : moves) {
    SCOPED_TRACE(testing::Message() << "from " << move.from << " key " << move.key);
    StartMachine();
    Bar bar;
    bar.menu = 2;
    // Setting the remembered item makes the pull-down open directly on the starting item, without
    // extra key presses. Item 4 is the separator, so Down from 3 must land on 5.
    bar.remembered[2] = move.from;
    Key(Keys::Enter);
    Check([&] { ExpectBar(2, 2, move.from); });
    Key(move.key);
    Check([&] { ExpectBar(2, 2, move.to); });
    Key(Keys::Enter);
    RunBar(bar);
    EXPECT_TRUE(bar.returned);
    EXPECT_EQ(bar.menu, 2);
    EXPECT_EQ(bar.item, move.to);
    EXPECT_EQ(bar.remembered[2], move.to);
  }
}

TEST(MenuPullDown, InTheFileMenuDownSkipsToQuitAndBackToTheTop) {
  StartMachine();
  Bar bar;
  Key(Keys::Enter);
  Key(Keys::Down);
  // The second Down goes from item 2 to item 4, because item 3 is a separator.
  Key(Keys::Down);
  Check([] { ExpectBar(1, 1, 4); });
  Key(Keys::Down);
  Check([] { ExpectBar(1, 1, 1); });
  RunBar(bar);
}

TEST(MenuPullDown, EscClosesAndKeepsTheTitleAndEnterOrDownReopensOnTheRememberedItem) {
  for (const int reopen : {Keys::Enter, Keys::Down}) {
    SCOPED_TRACE(reopen);
    StartMachine();
    Bar bar;
    bar.menu = 2;
    Key(Keys::Down);
    // The first Down opened the pull-down on item 1; this one moves to item 2, which is what
    // reopening must find again.
    Key(Keys::Down);
    Key(Keys::Esc);
    Check([] { ExpectBar(2, 0); });
    Key(Keys::Esc);
    Check([] { ExpectBar(2, 0); });
    Key(reopen);
    Check([] { ExpectBar(2, 2, 2); });
    Key(Keys::Enter);
    RunBar(bar);
    EXPECT_TRUE(bar.returned);
    EXPECT_EQ(bar.menu, 2);
    EXPECT_EQ(bar.item, 2);
  }
}

TEST(MenuPullDown, LeftOrRightInAnOpenPullDownOpensTheNeighbour) {
  const KeyMove moves[] = {
      {1, Keys::Right, 2}, {1, Keys::Left, 4}, {4, Keys::Right, 1}, {2, Keys::Left, 1}};
  for (const KeyMove& move : moves) {
    SCOPED_TRACE(testing::Message() << "from " << move.from << " key " << move.key);
    StartMachine();
    Bar bar;
    bar.menu = move.from;
    Key(Keys::Enter);
    Key(move.key);
    Check([&] {
      ExpectBar(move.to, move.to, 1);
      // ExpectBar looks only at the pull-down that should be open, so the closing of the old one
      // is checked here.
      EXPECT_FALSE(PullDownOpen(move.from));
    });
    RunBar(bar);
  }
}

TEST(MenuPullDown, EachPullDownRestoresTheScreenUnderIt) {
  for (int menu = 1; menu <= 4; ++menu) {
    SCOPED_TRACE(testing::Message() << "menu " << menu);
    StartMachine();
    // What a command left on the desktop, different in every cell.
    for (int row = 2; row <= PageRows; ++row) {
      for (int column = 1; column <= PageColumns; ++column) {
        // The character stays within 33..122 and the attribute below 0x80. Row 2, column 1 gets
        // character 60 with attribute 7. Neighbouring cells differ, so a block put back one cell
        // off is noticed.
        PutText(row, column, std::string(1, static_cast<char>(33 + (row * 13 + column) % 90)),
                (row * 3 + column) % 0x80);
      }
    }
    Bar bar;
    bar.menu = menu;
    // A repaint would cover the pattern with shade.
    bar.repaint = false;
    std::string before;
    // Taken once the bar has highlighted its title, so the later images, with that title
    // highlighted again, can match it exactly.
    Check([&] { before = PageImageWithoutClock(); });
    Key(Keys::Enter);
    Key(Keys::Esc);
    Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())); });
    Key(Keys::Enter);
    // Row 20, column 70 is outside all four pull-downs, so this closes the open one by mouse where
    // the earlier step used Esc.
    Click(20, 70);
    Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())); });
    RunBar(bar);
    // Shows that the first Check really ran and filled the image used for comparison.
    EXPECT_FALSE(before.empty());
  }
}

TEST(MenuPullDown, WalkingThroughAllPullDownsLeavesTheDesktopAsItWas) {
  StartMachine();
  Bar bar;
  std::string before;
  Check([&] { before = PageImageWithoutClock(); });
  Key(Keys::Down);
  // Four steps right visit menus 2, 3, 4 and 1; the Left and Right after them go to 4 and back.
  // The walk has to end on File, because the first image was taken with File highlighted.
  for (int i = 0; i < 4; ++i) Key(Keys::Right);
  Key(Keys::Left);
  Key(Keys::Right);
  Key(Keys::Esc);
  Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())); });
  RunBar(bar);
  EXPECT_EQ(bar.menu, 1);
}

struct PullDownClick {
  const char* what;
  int row;
  int column;
  int chosen;  // the item the click chooses, 0 for none
  // When nothing is chosen: the title highlighted afterwards, the pull-down open (0 none) and
  // its highlighted item.
  int title;
  int openMenu;
  int item;
};

// The side frame lines count as part of an item's row, while the top and bottom lines count as
// outside. Row 7 gives item 7 - 2 = 5. A click on the separator or on an empty part of row 1
// leaves the pull-down open on item 2.
TEST(MenuPullDown, ClicksWithTheTestPullDownOpen) {
  // The Test pull-down, opened on item 2: frame columns 11..42, rows 2..10; item k on row k + 2.
  const PullDownClick clicks[] = {
      {"item 5 text", 7, 20, 5, 0, 0, 0},
      {"item 1 left frame line", 3, 11, 1, 0, 0, 0},
      {"item 7 right frame line", 9, 42, 7, 0, 0, 0},
      {"item 6 blank end", 8, 41, 6, 0, 0, 0},
      {"separator", 6, 20, 0, 2, 2, 2},
      {"separator frame end", 6, 11, 0, 2, 2, 2},
      {"below the pull-down", 15, 20, 0, 2, 0, 0},
      {"the bottom frame line", 10, 20, 0, 2, 0, 0},
      {"the top frame line", 2, 20, 0, 2, 0, 0},
      {"the shadow beside item 3", 5, 43, 0, 2, 0, 0},
      {"left of the frame", 5, 10, 0, 2, 0, 0},
      {"the File title", 1, 6, 0, 1, 1, 1},
      {"the Options title", 1, 35, 0, 4, 4, 1},
      {"the Test title", 1, 14, 0, 2, 2, 2},
      {"row 1 away from the titles", 1, 60, 0, 2, 2, 2},
  };
  for (const PullDownClick& click : clicks) {
    SCOPED_TRACE(click.what);
    StartMachine();
    Bar bar;
    bar.menu = 2;
    bar.remembered[2] = 2;
    Key(Keys::Enter);
    Click(click.row, click.column);
    // A click that chooses an item ends RunMenuBar, so no later step could be checked inside the
    // run; those cases are examined after RunBar instead.
    if (click.chosen == 0) Check([&] { ExpectBar(click.title, click.openMenu, click.item); });
    RunBar(bar);
    EXPECT_EQ(bar.returned, click.chosen != 0);
    if (click.chosen != 0) {
      EXPECT_EQ(bar.menu, 2);
      EXPECT_EQ(bar.item, click.chosen);
      EXPECT_EQ(bar.remembered[2], click.chosen);
      EXPECT_TRUE(RowHasAttribute(1, 1, 80, kColours.text));
      EXPECT_TRUE(DesktopBare());
    }
  }
}

// RunPullDown on its own: what it hands back to the bar for each way it closes.
struct PullDownExit {
  const char* what;
  int key;  // the key that closes it, or 0 for a click at row, column
  int row;
  int column;
  // Choosing by mouse is reported as Enter, so the caller handles a click on an item and the key
  // alike.
  int event;
  // True also for Left, Right and a click on row 1: the pull-down itself is gone, but the bar is
  // to open one again.
  bool open;
  int item;
};

TEST(MenuPullDown, HandsBackTheEventTheOpenFlagAndTheHighlightedItem) {
  const PullDownExit exits[] = {
      {"Enter", Keys::Enter, 0, 0, KeyCodes::Enter, true, 2},
      {"Esc", Keys::Esc, 0, 0, KeyCodes::Esc, false, 2},
      {"Left", Keys::Left, 0, 0, KeyCodes::Left, true, 2},
      {"Right", Keys::Right, 0, 0, KeyCodes::Right, true, 2},
      {"click on item 4", 0, 6, 34, KeyCodes::Enter, true, 4},
      {"click on row 1", 0, 1, 60, MouseClick, true, 2},
      {"click elsewhere", 0, 20, 34, MouseClick, false, 2},
  };
  for (const PullDownExit& exit : exits) {
    SCOPED_TRACE(exit.what);
    StartMachine();
    int event = 0;
    bool open = true;
    int item = 1;
    // Moves from item 1 to item 2, so an exit that keeps the highlight must hand back 2 rather
    // than the value passed in.
    Key(Keys::Down);
    if (exit.key != 0) {
      Key(exit.key);
    } else {
      Click(exit.row, exit.column);
    }
    // Menu 4 is Options, and 29 is the left frame column, two before its title at 31.
    RunScripted([&] { RunPullDown(event, 4, 29, open, item, kItems, kColours); });
    EXPECT_EQ(event, exit.event);
    EXPECT_EQ(open, exit.open);
    EXPECT_EQ(item, exit.item);
    // No bar painted the desktop here, so the row of the first item must be blank again once the
    // pull-down is removed.
    EXPECT_EQ(RowText(3), "");
    EXPECT_FALSE(ScriptPending());
  }
}

TEST(MenuPullDown, ChosenItemClearsTheBarHighlightAndRestoresTheDesktop) {
  StartMachine();
  Bar bar;
  bar.menu = 4;
  Key(Keys::Enter);
  Key(Keys::Down);
  Key(Keys::Enter);
  RunBar(bar);
  EXPECT_TRUE(bar.returned);
  EXPECT_EQ(bar.menu, 4);
  EXPECT_EQ(bar.item, 2);
  EXPECT_TRUE(RowHasAttribute(1, 1, 80, kColours.text));
  // Only the highlight goes; the title's text stays.
  EXPECT_EQ(TextAt(1, 31, 37), "Options");
  EXPECT_TRUE(DesktopBare());
  EXPECT_EQ(MousePointerCounter(), 0);
}

TEST(MenuPullDown, RememberedItemsFollowEachPullDownAcrossCalls) {
  StartMachine();
  Bar bar;
  Key(Keys::Enter);
  Key(Keys::Down);  // File: Browse file
  Key(Keys::Right);
  Key(Keys::Up);  // Test: Multiple choice - Revision
  Key(Keys::Right);
  Key(Keys::Esc);  // Scores, left on its first item
  Key(Keys::Left);
  // Esc left the bar on Scores with nothing open, so the two Left keys only move over the titles,
  // from 3 to 2 to 1.
  Key(Keys::Left);
  Key(Keys::Enter);
  Check([] { ExpectBar(1, 1, 2); });
  Key(Keys::Enter);
  RunBar(bar);
  EXPECT_TRUE(bar.returned);
  EXPECT_EQ(bar.menu, 1);
  EXPECT_EQ(bar.item, 2);
  // File was left on 2 and Test on 7, reached by wrapping up from 1. Scores was stored as 1 just
  // by being opened, and Options, not opened, is still 0.
  EXPECT_EQ(bar.remembered, (std::array<int, 5>{0, 2, 7, 1, 0}));

  // The next call starts on the title last used, with no pull-down open.
  bar.returned = false;
  // The machine is not started again, and the repaint flag was cleared by the first call, so this
  // call works on the desktop and remembered items that the first one left.
  Check([] { ExpectBar(1, 0); });
  Key(Keys::Right);
  Key(Keys::Down);
  Check([] { ExpectBar(2, 2, 7); });
  Key(Keys::Enter);
  RunBar(bar);
  EXPECT_TRUE(bar.returned);
  EXPECT_EQ(bar.menu, 2);
  EXPECT_EQ(bar.item, 7);
}

TEST(MenuPullDown, KeysWithoutAMeaningInAPullDownAreIgnored) {
  StartMachine();
  Bar bar;
  bar.menu = 2;
  Key(Keys::Enter);
  Key(Keys::Down);
  // Starting from item 2 rather than an end of the list means that a jump to the first or last
  // item would show.
  for (const int key : {Keys::Tab, int{'x'}, Keys::Home, Keys::PgDn, Keys::Del}) Key(key);
  Check([] { ExpectBar(2, 2, 2); });
  RunBar(bar);
  EXPECT_FALSE(bar.returned);
}

}  // namespace
