// The real start-up and main loop, driven key by key and click by click.
#include "core/application.h"
#include "core/application_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/display.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "input/input_events.h"
#include "platform/mouse_driver.h"
#include "screen/mouse.h"
#include "screen/windows.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

// The character that fills the desktop between the menu bar and the bottom row.
const std::string Shade = "\xB0";

// Joins count copies of piece; a count of 0 gives an empty string. Pieces are strings, so the
// result can be compared directly with a stretch of the page.
std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Each test starts from a reset machine and lines up keys, clicks and checks before the program
// runs, so a check sees the page as it stands at its place in that order. Simple tests fill Script
// and call Run; the others queue their steps directly. Tests that loop over cases reset the
// machine again for each, so that no case inherits the state of the one before.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
  // Runs the program over the script; the About box is closed first unless asked not to.
  RunOutcome Run(bool closeAbout = true) {
    // The keys are queued only here, so a Check made before Run comes ahead of them all and sees
    // the About box still open.
    if (closeAbout) Script.insert(Script.begin(), Keys::Enter);
    for (int code : Script) Key(code);
    return RunScripted([] { RunXel(); });
  }
  std::vector<int> Script;
};

TEST_F(ApplicationTest, StartUpShowsTheAboutBoxOnABlankScreen) {
  // Shows that the check really ran; expectations inside a step that was never reached could not
  // fail.
  bool looked = false;
  Check([&] {
    looked = true;
    for (int row = 2; row <= 6; ++row) EXPECT_EQ(RowText(row), "") << "row " << row;
    // Credits 48 columns wide take a frame of 52, which leaves 14 columns on either side and puts
    // the left border in column 15.
    EXPECT_EQ(CharacterAt(7, 15), 0xC9);  // the frame of the 48-column credits
    EXPECT_NE(RowText(8).find("Xel"), std::string::npos);
    EXPECT_NE(RowText(16).find("Ok"), std::string::npos);
    EXPECT_EQ(RowText(24), "");
    // The desktop is still owed at this point: it is painted only once the box has closed, as the
    // next test shows.
    EXPECT_TRUE(State.RepaintDesktop);
    EXPECT_EQ(ColourPalette.MenuColours.title, 0x7F);  // the colour table, whatever the display
  });
  EXPECT_FALSE(RunScripted([] { RunXel(); }).Exited);
  EXPECT_TRUE(looked);
}

// Compares the whole desktop: menu bar and clock on row 1, shading on rows 2 to 24 and the help
// line on row 25. The repaint request must be gone afterwards, or the desktop would be due again.
TEST_F(ApplicationTest, ClosingTheAboutBoxPaintsTheDesktop) {
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(TextAt(1, 1, 40), "    File    Test    Scores    Options   ");
    EXPECT_EQ(TextAt(1, 72, 79), "10:00:00");
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(TextAt(row, 1, 80), Repeat(Shade, 80));
    EXPECT_TRUE(RowHasAttribute(2, 1, 80, 0x70));
    EXPECT_EQ(RowText(25), " F1=Help \xB3");
    EXPECT_TRUE(RowHasAttribute(25, 1, 80, 0x70));
    EXPECT_TRUE(RowHasAttribute(1, 3, 8, 0x20));  // "File" selected
    EXPECT_FALSE(State.RepaintDesktop);
  });
  EXPECT_FALSE(RunScripted([] { RunXel(); }).Exited);
}

TEST_F(ApplicationTest, QuitConfirmedEndsWithStatusZeroOnAClearedScreen) {
  // Enter accepts the button the quit box opens on, which is the one that confirms.
  Script = {Keys::AltX, Keys::Enter};
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Status, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowHasAttribute(row, 1, 80, 0x07));
  EXPECT_EQ(RowText(1), "");
  EXPECT_LT(MousePointerCounter(), 0);  // the pointer is hidden before the screen is cleared
}

// Menus and items count from 1, so entry 0 is blank in each list. Shorter menus are filled up with
// empty strings to the eight entries of the longest, and "@" holds the place of an item that
// cannot be chosen.
TEST_F(ApplicationTest, StartUpFillsTheMenuTables) {
  const MenuTitleList titles{"", "File", "Test", "Scores", "Options"};
  const MenuItemTable items{{
      {},
      {"", "Open test", "Browse file", "@", "Quit   AltX", "", "", ""},
      {"", "Single answer - Random", "Single answer - Sequential", "Single answer - Revision", "@",
       "Multiple choice - Random", "Multiple choice - Sequential", "Multiple choice - Revision"},
      {"", "Display scores", "Reset scores", "", "", "", "", ""},
      {"", "Color options...", "Repaint desktop", "@", "About Xel", "", "", ""},
  }};
  Check([&] {
    EXPECT_EQ(State.MenuTitles, titles);
    EXPECT_EQ(State.MenuItems, items);
    EXPECT_EQ(State.OkButtons[0], "");
    EXPECT_EQ(State.OkButtons[1], " Ok ");
  });
  Run();
}

// The adapter decides only where the page lies; the colours change when the user answers No to the
// colour question. Both halves are checked, so a display test that also picked the palette would
// fail here.
TEST_F(ApplicationTest, AMonochromeAdapterMovesThePageButKeepsTheColourTable) {
  SetScriptVideoMode(7);
  Check([] {
    EXPECT_EQ(TextPageSegment, 0xB000);
    EXPECT_EQ(ColourPalette.MenuColours.title, 0x7F);
  });
  // After the About box, three presses of Right lead from File to Options, the two Enters open the
  // menu and its first item, and 'n' answers the question.
  Script = {Keys::Right, Keys::Right, Keys::Right, Keys::Enter, Keys::Enter, 'n'};
  Run();
  EXPECT_EQ(TextPageSegment, 0xB000);
  EXPECT_EQ(ColourPalette.MenuColours.highlight, 0x0F);  // No: the monochrome table
}

TEST_F(ApplicationTest, QuitFromTheFileMenuAsksTheSameQuestion) {
  // Two presses of Down go from "Open test" over "Browse file" to "Quit", since the highlight
  // passes over the "@" between them.
  Script = {Keys::Enter, Keys::Down, Keys::Down, Keys::Enter, 'y'};
  const RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Status, 0);
}

// Tries three ways of saying no: Esc, the letter, and Tab to the other button followed by Enter.
// The page before and after is compared without the clock, whose time may have moved on while the
// box was open.
TEST_F(ApplicationTest, QuitDeclinedLeavesEverythingAsItWas) {
  for (int answer : {int(Keys::Esc), int('n'), int(Keys::Tab)}) {
    ResetMachine();
    std::string before;
    Key(Keys::Enter);
    Check([&] { before = PageImageWithoutClock(); });
    Key(Keys::AltX);
    Check([] {
      EXPECT_EQ(TextAt(9, 37, 44), "Quit Xel");
      // The question has 30 characters, so centring it on 80 columns puts it in columns 26 to 55.
      EXPECT_EQ(TextAt(10, 26, 55), "Are you sure you want to exit?");
      EXPECT_TRUE(RowHasAttribute(10, 25, 56, 0x4F));
    });
    Key(answer);
    if (answer == Keys::Tab) Key(Keys::Enter);
    Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())) << "answer " << answer; });
    EXPECT_FALSE(RunScripted([] { RunXel(); }).Exited) << "answer " << answer;
  }
}

// Help and the quit box may each lie over the other, but neither opens while it is already open,
// even when it is the lower of the two. The script stacks them in both orders, and each Esc must
// bring back exactly the page beneath, which also shows that the screen copies are written back in
// the right order.
TEST_F(ApplicationTest, HelpOpensFromAnywhereButNeverOverItself) {
  std::string desktop, help;
  Key(Keys::Enter);
  Check([&] { desktop = PageImageWithoutClock(); });
  Key(Keys::F1);
  Check([&] {
    help = PageImageWithoutClock();
    EXPECT_NE(RowText(3).find(" Help "), std::string::npos);
    EXPECT_NE(RowText(4).find("The file format of Xel files is very simple!"), std::string::npos);
  });
  Key(Keys::F1);  // inside Help: nothing new opens
  Check([&] { EXPECT_TRUE(SamePage(help, PageImageWithoutClock())); });
  Key(Keys::AltX);  // the quit box opens over Help
  Check([] { EXPECT_EQ(TextAt(9, 37, 44), "Quit Xel"); });
  Key(Keys::AltX);  // and not over itself
  Check([] { EXPECT_EQ(TextAt(9, 37, 44), "Quit Xel"); });
  Key(Keys::F1);  // Help is open beneath: nothing opens
  Check([] { EXPECT_EQ(TextAt(9, 37, 44), "Quit Xel"); });
  Key(Keys::Esc);
  Check([&] { EXPECT_TRUE(SamePage(help, PageImageWithoutClock())); });
  Key(Keys::Esc);
  Check([&] { EXPECT_TRUE(SamePage(desktop, PageImageWithoutClock())); });
  Key(Keys::AltX);
  Key(Keys::F1);  // Help opens over the quit box
  Check([] { EXPECT_NE(RowText(4).find("The file format"), std::string::npos); });
  Key(Keys::Esc);
  Check([] { EXPECT_EQ(TextAt(9, 37, 44), "Quit Xel"); });
  Key(Keys::Esc);
  Check([&] { EXPECT_TRUE(SamePage(desktop, PageImageWithoutClock())); });
  EXPECT_FALSE(RunScripted([] { RunXel(); }).Exited);
  // Nothing may be left in the script: a run that stopped early would skip the later checks and
  // still pass.
  EXPECT_FALSE(ScriptPending());
}

// Help is opened while a pull-down waits for keys. The page has to come back unchanged, and the
// menu has to go on taking keys, which the last press of Down shows by moving the highlight to the
// second item on row 4.
TEST_F(ApplicationTest, HelpOverAnOpenPullDownComesBackToIt) {
  std::string pullDown;
  Key(Keys::Enter);
  Key(Keys::Enter);  // File opens
  Check([&] { pullDown = PageImageWithoutClock(); });
  Key(Keys::F1);
  Key(Keys::Enter);
  Check([&] { EXPECT_TRUE(SamePage(pullDown, PageImageWithoutClock())); });
  Key(Keys::Down);  // the pull-down still runs
  Check([] { EXPECT_TRUE(RowHasAttribute(4, 4, 16, 0x20)); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
}

// Each case walks to one command with no file open and expects the same message, on row 10 for
// browsing and on row 9 for the tests.
TEST_F(ApplicationTest, CommandsNeedingAFileSayNoFileLoadedOnTheirOwnLine) {
  struct Case {
    int Title;              // Right presses from File to the menu
    std::vector<int> Keys;  // from that title to the command
    int Row;                // the row that carries the text
  };
  const Case cases[] = {
      {0, {Keys::Enter, Keys::Down, Keys::Enter}, 10},             // File / Browse file
      {1, {Keys::Enter, Keys::Enter}, 9},                          // Single answer - Random
      {1, {Keys::Enter, Keys::Down, Keys::Down, Keys::Enter}, 9},  // Single answer - Revision
      {1, {Keys::Enter, Keys::Up, Keys::Enter}, 9},                // Multiple choice - Revision
  };
  for (const Case& c : cases) {
    ResetMachine();
    std::string desktop;
    Key(Keys::Enter);
    for (int i = 0; i < c.Title; ++i) Key(Keys::Right);
    // Taken after the title has been selected, so that the later comparison is not upset by a
    // different highlight on the menu bar.
    Check([&] { desktop = PageImageWithoutClock(); });
    for (int code : c.Keys) Key(code);
    Check([&] {
      EXPECT_EQ(TextAt(c.Row, 33, 47), "No file loaded!") << "row " << c.Row;
      // The other of the two rows must stay free of the text, or a message shown on both would
      // pass.
      EXPECT_EQ(RowText(c.Row == 9 ? 10 : 9).find("No file"), std::string::npos);
      EXPECT_TRUE(RowHasAttribute(c.Row, 31, 48, 0x17));
    });
    Key(Keys::Enter);
    Check([&] {
      EXPECT_TRUE(SamePage(desktop, PageImageWithoutClock()));
      EXPECT_FALSE(State.RepaintDesktop);
      // A refused test must not leave a start time behind.
      EXPECT_EQ(State.TestStartTime, 0);
    });
    RunScripted([] { RunXel(); });
    EXPECT_FALSE(ScriptPending());
  }
}

// Scores are shown before any test has been taken, so each figure is 0 and the title line is
// blank.
TEST_F(ApplicationTest, DisplayScoresRightAfterStartUp) {
  Key(Keys::Enter);
  // "Scores" begins in column 21 of the menu bar; the click opens its menu, and Enter then takes
  // the first item.
  Click(1, 21);  // Scores
  Key(Keys::Enter);
  Check([] {
    EXPECT_NE(RowText(3).find(" Display Scores "), std::string::npos);
    EXPECT_EQ(TextAt(4, 15, 66), std::string(52, ' '));  // no title loaded
    EXPECT_EQ(TextAt(6, 15, 42), "You scored in the last test:");
    // The label has 27 characters, which with 21 dots and a number 4 wide fills the 52 columns
    // from 15 to 66.
    EXPECT_EQ(TextAt(8, 15, 66), "Total questions in database" + Repeat("\xF9", 21) + "   0");
    EXPECT_EQ(TextAt(12, 15, 45), "Time taken: 0 minutes 0 seconds");
    EXPECT_EQ(TextAt(14, 15, 66), std::string(52, ' '));  // 0 is not less than 0
    EXPECT_EQ(CharacterAt(17, 13), 0xC7);                 // the separator follows line 13
  });
  Key(Keys::Esc);
  Check([] { EXPECT_FALSE(State.RepaintDesktop); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
}

// Yes has to clear the counters, the time and the marks together; 'n' and Esc have to leave all
// three alone.
TEST_F(ApplicationTest, ResetScoresOnlyOnYes) {
  struct Case {
    int Answer;
    bool Reset;
  };
  for (const Case c : {Case{'y', true}, Case{'n', false}, Case{Keys::Esc, false}}) {
    ResetMachine();
    Key(Keys::Enter);
    // The values are planted from inside the script, once start-up is over and the About box has
    // closed.
    Check([] {
      Scores.RightCount = 4;
      Scores.TimeTaken = 99;
      Database.Marks[7] = 2;
    });
    Key(Keys::Right);
    Key(Keys::Right);
    Key(Keys::Enter);
    Key(Keys::Down);
    Key(Keys::Enter);
    Check([] {
      EXPECT_EQ(TextAt(9, 37, 43), "Confirm");
      EXPECT_TRUE(RowHasAttribute(9, 20, 61, 0x30));  // the text area
    });
    Key(c.Answer);
    Check([&] {
      EXPECT_EQ(Scores.RightCount, c.Reset ? 0 : 4);
      EXPECT_EQ(Scores.TimeTaken, c.Reset ? 0 : 99);
      EXPECT_EQ(Database.Marks[7], c.Reset ? 0 : 2);
      EXPECT_FALSE(State.RepaintDesktop);
    });
    RunScripted([] { RunXel(); });
    EXPECT_FALSE(ScriptPending());
  }
}

// No selects the monochrome table and Yes the colour one, while Esc keeps the colour table that
// start-up chose. The menu bar is checked as well as the palette, since new colours show only
// after a repaint.
TEST_F(ApplicationTest, ColourOptionsSwitchesTheTableAndRepaints) {
  struct Case {
    int Answer;
    int MenuHighlight;  // the palette in force afterwards
    bool ColourMode;
  };
  for (const Case c :
       {Case{'n', 0x0F, false}, Case{'y', 0x20, true}, Case{Keys::Esc, 0x20, true}}) {
    ResetMachine();
    Key(Keys::Enter);
    // Left from File, the first title, wraps round to Options, the last.
    Key(Keys::Left);  // Options
    Key(Keys::Enter);
    Key(Keys::Enter);  // Color options...
    Check([] { EXPECT_EQ(TextAt(10, 26, 55), "Are you using a color monitor?"); });
    Key(c.Answer);
    Check([&] {
      EXPECT_EQ(ColourPalette.MenuColours.highlight, c.MenuHighlight);
      EXPECT_EQ(State.ColourMode, c.ColourMode);
      EXPECT_TRUE(RowHasAttribute(1, 29, 38, c.MenuHighlight));  // Options selected
      // These are the 30 cells the question stood in, so shading here shows that the box has been
      // taken away.
      EXPECT_EQ(TextAt(10, 26, 55), Repeat(Shade, 30));          // the box is gone
    });
    RunScripted([] { RunXel(); });
    EXPECT_FALSE(ScriptPending());
  }
}

// Text is written straight onto the desktop behind the program's back, and the menu command has to
// cover it again. The whole of row 12 is compared, not just the cells that were written.
TEST_F(ApplicationTest, RepaintDesktopClearsWhatWasLeftOnIt) {
  Key(Keys::Enter);
  Check([] { PutText(12, 30, "left over", 0x4F); });
  Key(Keys::Left);
  Key(Keys::Enter);
  Key(Keys::Down);
  Key(Keys::Enter);
  Check([] { EXPECT_EQ(TextAt(12, 1, 80), Repeat(Shade, 80)); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
}

TEST_F(ApplicationTest, AboutFromTheOptionsMenuRestoresTheDesktop) {
  std::string desktop;
  Key(Keys::Enter);
  Key(Keys::Left);
  // Options is already selected in this image, as it will be when the box closes.
  Check([&] { desktop = PageImageWithoutClock(); });
  Key(Keys::Enter);
  Key(Keys::Up);  // About Xel, the last item
  Key(Keys::Enter);
  Check([] { EXPECT_NE(RowText(8).find("Xel"), std::string::npos); });
  Key(Keys::Enter);
  Check([&] { EXPECT_TRUE(SamePage(desktop, PageImageWithoutClock())); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
}

// Each case throws from inside a scripted step, as if the running program had failed there, and
// expects an error number chosen by the type of exception. std::overflow_error is itself a
// std::runtime_error, so it has to be told apart before the general case, or 6 would turn into 5.
TEST_F(ApplicationTest, UnhandledFailuresEndOnTheErrorScreen) {
  struct Case {
    std::function<void()> Fail;
    int Number;
    int Location;  // where the program was
    bool InScores;
  };
  const Case cases[] = {
      {[] { throw std::overflow_error("counter"); }, 6, 0, false},
      {[] { throw std::bad_alloc(); }, 7, 301, true},
      {[] { throw std::out_of_range("index"); }, 9, 0, false},
      {[] { throw std::runtime_error("unexpected"); }, 5, 301, true},
  };
  for (const Case& c : cases) {
    ResetMachine();
    Key(Keys::Enter);
    // These keys open the score window first, so the failure strikes with location 301 in force;
    // on the bare desktop the location is 0.
    if (c.InScores) {
      Key(Keys::Right);
      Key(Keys::Right);
      Key(Keys::Enter);
      Key(Keys::Enter);
    }
    Check(c.Fail);
    const RunOutcome outcome = RunScripted([] { RunXel(); });
    EXPECT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(RowText(1), "An application error occured");
    EXPECT_EQ(RowText(2), "Report the following exactly to me via email along with the data file");
    EXPECT_EQ(RowText(3), "Err: " + std::to_string(c.Number));
    EXPECT_EQ(RowText(4), "Ptr: " + std::to_string(c.Location));
    // Whatever window was open at the time of the failure must be gone from the rest of the page.
    for (int row = 5; row <= 25; ++row) EXPECT_EQ(RowText(row), "");
    EXPECT_TRUE(RowHasAttribute(1, 1, 80, 0x07));
    // Output goes on on the row below the empty line after "Ptr:".
    EXPECT_EQ(VideoReadCursor(0).Row, 6);
    EXPECT_EQ(VideoReadCursor(0).Column, 1);
  }
}

// The bar has four titles, so 9 is outside it. The next press of Right has to end in the same
// error number 9 as std::out_of_range, not in a read past the tables.
TEST_F(ApplicationTest, AMenuNumberOutsideTheBarIsAnIndexError) {
  Key(Keys::Enter);
  Check([] { State.SelectedMenu = 9; });
  Key(Keys::Right);
  const RunOutcome outcome = RunScripted([] { RunXel(); });
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(RowText(3), "Err: 9");
}

TEST_F(ApplicationTest, StartsWithoutAMouseAndWorksFromTheKeyboard) {
  // The first argument is the time of day in seconds, 36000 for ten o'clock; false leaves the
  // machine without a mouse. The keys that follow must close the About box and quit as if the
  // click had not been made.
  ResetMachine(10 * 3600.0, false);
  Click(1, 21);  // nobody hears it
  Key(Keys::Enter);
  Key(Keys::AltX);
  Key(Keys::Enter);
  const RunOutcome outcome = RunScripted([] { RunXel(); });
  EXPECT_FALSE(MousePresent);
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Status, 0);
}

}  // namespace
