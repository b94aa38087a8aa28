// The machine's services as both machines provide them, shown on the scripted machine: the
// idle wait until the time of day changes, a key that ends a hold whose release was lost, and
// the repaint of every cell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/application.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/pc_services.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "testing/question_fixture.h"

namespace {

// The shown time of day changes at the half second; a half above an even second still
// rounds down to it, so the change there comes a millisecond later.
TEST(TimeOfDayChange, ComesAtTheHalfSecondThatRoundsUp) {
  const struct {
    double Now;
    double Seconds;
  } cases[] = {
      {36000.0, 0.501},  // 10:00:00 shown; 36000.5 still rounds to 36000
      {36000.5, 0.001},  // the half itself, still 10:00:00
      {36000.7, 0.8},    // 10:00:01 shown until 36001.5, which rounds to 36002
      {36001.5, 1.001},  // 10:00:02 from here
      {36001.2, 0.3},    //
      {86399.4, 0.1},    // 23:59:59 until midnight's 00:00:00 at 86399.5
      {0.0, 0.501},      // midnight
  };
  for (const auto& test : cases) {
    ResetMachine(test.Now);
    const double seconds = SecondsUntilTimeOfDayChanges();
    EXPECT_NEAR(seconds, test.Seconds, 1e-9) << test.Now;
    const std::string before = TimeOfDay();
    // Unchanged until at most a millisecond before.
    SetScriptClock(test.Now + seconds - 0.0011);
    EXPECT_EQ(TimeOfDay(), before) << test.Now;
    SetScriptClock(test.Now + seconds);
    EXPECT_NE(TimeOfDay(), before) << test.Now;
  }
}

// Released time slices wake once for each change of the shown time, and only then: at the
// menu bar one wake-up and one new clock text a second.
TEST(ReleaseTimeSlice, WakesOnceEachTimeTheShownTimeChanges) {
  ResetMachine(36000.25);
  Idle(4);
  std::vector<double> wakes;
  RunScripted([&] {
    for (;;) {
      ReleaseTimeSlice();
      wakes.push_back(ScriptClock());
    }
  });
  const std::vector<double> expected = {36000.501, 36001.5, 36002.501, 36003.5, 36004.25};
  ASSERT_EQ(wakes.size(), expected.size());
  std::string shown = "10:00:00";
  for (std::size_t index = 0; index < wakes.size(); ++index) {
    EXPECT_NEAR(wakes[index], expected[index], 1e-9) << index;
    SetScriptClock(wakes[index]);
    // The last wake is the end of the idle time, not a change.
    if (index + 1 < wakes.size()) {
      EXPECT_NE(TimeOfDay(), shown) << index;
    }
    shown = TimeOfDay();
  }
}

// A key while the button seems held on Help's down triangle: the terminal lost the release.
// The hold ends and the key is the dialog's next input (Esc closes Help).
TEST(LostRelease, AKeyDuringAHoldEndsItAndIsHandled) {
  ResetMachine();
  Key(Keys::Enter);  // closes the About box
  Key(Keys::F1);
  std::string firstLine;
  Check([&] { firstLine = RowText(4); });
  Press(19, 77);  // Help's down triangle
  Idle(2);        // the cursor moves down the 16 rows, then the text scrolls
  Check([&] {
    EXPECT_NE(RowText(4), firstLine) << "the hold did not scroll";
    EXPECT_TRUE(MouseButtonHeld());
  });
  Key(Keys::Esc);
  bool looked = false;
  Check([&] {
    looked = true;
    EXPECT_FALSE(MouseButtonHeld());
    EXPECT_EQ(TextAt(4, 1, 3), "\xB0\xB0\xB0") << "Help is still open";
  });
  RunScripted([] { RunXel(); });
  EXPECT_TRUE(looked) << "the run ended in the hold";
  EXPECT_FALSE(ScriptPending());
}

// "Repaint desktop" asks the machine to send every cell again, once; other commands do not.
TEST(RefreshDisplay, RepaintDesktopAsksForEveryCell) {
  ResetMachine();
  Key(Keys::Enter);
  Key(Keys::Left);  // Options
  Key(Keys::Enter);
  Check([] { EXPECT_EQ(DisplayRefreshes(), 0); });
  Key(Keys::Down);  // Repaint desktop
  Key(Keys::Enter);
  Check([] { EXPECT_EQ(DisplayRefreshes(), 1); });
  Key(Keys::Enter);  // the pull-down again: nothing more asked
  Key(Keys::Esc);
  Check([] { EXPECT_EQ(DisplayRefreshes(), 1); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
}

// Every other command, Browse among them, leaves the page to be sent as it always is: only the
// cells that changed. Each opens its window (seen on the page), closes it, and asks for no
// full repaint; Repaint desktop, last, asks once. Menu items are clicked: item k of a pull-down
// stands on row k + 2, from two columns right of its title.
TEST(RefreshDisplay, NoOtherCommandAsksForEveryCell) {
  struct Command {
    const char* What;
    int MenuColumn;  // the title clicked on the menu bar; 0 for a global key
    int Item;        // in the pull-down, separators counted; the key for a global key
    std::string Shown;
    std::function<void()> Close;
  };
  const Command commands[] = {
      {"Browse file, Details and back", 5, 2, " Capitals ",
       [] {
         Key(Keys::Enter);
         Key(Keys::Enter);
         Key(Keys::Esc);
       }},
      {"Open test, cancelled", 5, 1, " *.XEL ", [] { Key(Keys::Esc); }},
      {"Display scores", 21, 1, " Display Scores ", [] { Key(Keys::Enter); }},
      {"Reset scores, No", 21, 2, "Are you sure you want to reset the scores?", [] { Key('n'); }},
      {"Single answer - Sequential, left at once", 13, 2, " Single Answer Testing ",
       [] {
         Key(Keys::Enter);
         Key('e');
         Key(Keys::Enter);  // the Scores window
       }},
      {"Color options, Yes", 31, 1, "Are you using a color monitor?", [] { Key('y'); }},
      {"About Xel", 31, 4, " Ok ", [] { Key(Keys::Enter); }},
      {"Help", 0, Keys::F1, " Help ", [] { Key(Keys::Esc); }},
      {"Quit, No", 0, Keys::AltX, "Are you sure you want to exit?", [] { Key('n'); }},
  };
  ResetMachine();
  Key(Keys::Enter);  // the About box
  Check([] { LoadCountries(5); });
  std::vector<std::string> seen;
  for (const Command& command : commands) {
    if (command.MenuColumn == 0) {
      Key(command.Item);
    } else {
      Click(1, command.MenuColumn);
      Click(command.Item + 2, command.MenuColumn + 2);
    }
    Check([&] {
      std::string page;
      for (int row = 1; row <= PageRows; ++row) page += RowText(row) + '\n';
      if (page.find(command.Shown) != std::string::npos) seen.push_back(command.What);
    });
    command.Close();
    Check([&] { EXPECT_EQ(DisplayRefreshes(), 0) << command.What; });
  }
  Click(1, 31);
  Click(4, 33);  // Repaint desktop
  int refreshes = -1;
  Check([&] { refreshes = DisplayRefreshes(); });
  RunScripted([] { RunXel(); });
  EXPECT_FALSE(ScriptPending());
  EXPECT_EQ(refreshes, 1);
  std::vector<std::string> all;
  for (const Command& command : commands) all.emplace_back(command.What);
  EXPECT_EQ(seen, all) << "a command's window never showed";
}

}  // namespace
