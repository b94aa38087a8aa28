/*
 * Checks what WaitForInput returns, and what it leaves on the page, for keys, mouse clicks and
 * long idle stretches. A test first queues steps on the scripted machine (idle seconds, input,
 * checks) and then calls WaitForInput inside RunScripted, which plays them while the call waits.
 * The order of queueing is thus the order in time, and a Check sees the page in the middle of a
 * wait. Page, cursor, mouse driver and script are shared state, so each test begins with
 * StartMachine.
 */
#include "input/input_events.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/pc_services.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

// Every cell different from its neighbours, so that a restore that misses one shows.
void FillPageWithPattern() {
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      // A step right moves the letter on by 1 and a step down by 7. Row 1, column 1 gives (7 + 1)
      // % 26 = 8, an 'I' in 0x12; the cell to its right is 'J' in 0x13, the one below 'P' in 0x13.
      // No cell is a blank or a star, so the saver's screen cannot pass for the pattern.
      const std::string character(1, static_cast<char>('A' + (row * 7 + column) % 26));
      PutText(row, column, character, 0x10 + (row + column) % 0x60);
    }
  }
}

// The two presses reach the driver while the program waits, before its next poll.
void TwoClicksAtOnce(int row, int column) {
  for (int i = 0; i < 2; ++i) {
    // Each press adds one to the driver's count of left presses, so the next poll finds 2 there
    // instead of 1.
    FeedMouseReport({MouseReport::Press, 0, row, column});
    FeedMouseReport({MouseReport::Release, 0, row, column});
  }
}

KeyCode WaitOnce() {
  KeyCode code = 0;
  RunScripted([&] { code = WaitForInput(); });
  return code;
}

// ---------------------------------------------------------------------------------------------
// Clock

TEST(InputEventsClock, IdlePassWritesTimeOfDayInBlackOnGreyOverRowOne) {
  StartMachine();
  // The row is filled so that a clock one column too wide or out of place would overwrite the 'x'
  // at column 71 or 80.
  PutText(1, 1, std::string(PageColumns, 'x'), 0x1E);
  // The script's clock starts at 10:00:00, so five idle seconds make it 10:00:05.
  Idle(5);
  Check([] {
    EXPECT_EQ(TextAt(1, 72, 79), "10:00:05");
    EXPECT_TRUE(RowHasAttribute(1, 72, 79, 0x70));
    EXPECT_EQ(CharacterAt(1, 71), 'x');
    EXPECT_EQ(AttributeAt(1, 71), 0x1E);
    EXPECT_EQ(CharacterAt(1, 80), 'x');
    EXPECT_EQ(AttributeAt(1, 80), 0x1E);
  });
  Key('q');
  EXPECT_EQ(WaitOnce(), 'q');
  // An empty script shows that the Check above was played; its expectations count for nothing if
  // it never runs.
  EXPECT_FALSE(ScriptPending());
}

TEST(InputEventsClock, WaitingKeyIsReturnedWithoutAnIdlePass) {
  StartMachine();
  Key('q');
  EXPECT_EQ(WaitOnce(), 'q');
  // The clock is drawn by an idle pass, so blanks in its place show that there was none.
  EXPECT_EQ(TextAt(1, 72, 79), std::string(8, ' '));
}

// ---------------------------------------------------------------------------------------------
// Keys

struct KeyCase {
  const char* name;
  int scripted;      // what the keyboard reports, as the script names it
  KeyCode expected;  // the code the program relies on
  KeyCode constant;  // the program's name for it, where it has one (0: none)
};

// A key with a character gives that character, 1-255; one without gives 256 plus its scan code, so
// the two ranges cannot meet. Home, scan code 71, is 256 + 71 = 327.
const KeyCase kKeyCases[] = {
    {"a", 'a', 97, 0},
    {"Z", 'Z', 90, 0},
    {"Backspace", 8, 8, KeyCodes::Backspace},
    {"Tab", Keys::Tab, 9, KeyCodes::Tab},
    {"Enter", Keys::Enter, 13, KeyCodes::Enter},
    {"Esc", Keys::Esc, 27, KeyCodes::Esc},
    {"e acute", 130, 130, 0},
    {"alpha typed", 224, 224, 0},
    {"Shift-Tab", Keys::ShiftTab, 271, KeyCodes::ShiftTab},
    {"Home", Keys::Home, 327, KeyCodes::Home},
    {"Up", Keys::Up, 328, KeyCodes::Up},
    {"PgUp", Keys::PgUp, 329, KeyCodes::PgUp},
    {"Left", Keys::Left, 331, KeyCodes::Left},
    {"Right", Keys::Right, 333, KeyCodes::Right},
    {"End", Keys::End, 335, KeyCodes::End},
    {"Down", Keys::Down, 336, KeyCodes::Down},
    {"PgDn", Keys::PgDn, 337, KeyCodes::PgDn},
    {"Ins", Keys::Ins, 338, KeyCodes::Ins},
    {"Del", Keys::Del, 339, KeyCodes::Del},
    {"Ctrl-Left", Keys::CtrlLeft, 371, KeyCodes::CtrlLeft},
    {"Ctrl-Right", Keys::CtrlRight, 372, KeyCodes::CtrlRight},
    {"F2", 256 + 60, 316, 0},
    {"Alt-A", 256 + 30, 286, 0},
};

TEST(InputEventsKeys, EachKeyGivesItsCode) {
  StartMachine();
  for (const KeyCase& c : kKeyCases) Key(c.scripted);
  std::vector<KeyCode> codes;
  RunScripted([&] {
    for (std::size_t i = 0; i < std::size(kKeyCases); ++i) codes.push_back(WaitForInput());
  });
  // Stops the test on a wrong count, since the loop below uses the index of a code to find its
  // table entry.
  ASSERT_EQ(codes.size(), std::size(kKeyCases));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(kKeyCases[i].name);
    EXPECT_EQ(codes[i], kKeyCases[i].expected);
    if (kKeyCases[i].constant != 0) {
      EXPECT_EQ(kKeyCases[i].constant, kKeyCases[i].expected);
    }
  }
}

TEST(InputEventsKeys, GreyCursorKeysGiveTheCodesOfTheirTwins) {
  StartMachine();
  RawKey(224, 72);  // the grey Up
  RawKey(224, 83);  // the grey Del
  RawKey(224, 0);   // no scan code: the character 224 itself
  std::vector<KeyCode> codes;
  RunScripted([&] {
    for (int i = 0; i < 3; ++i) codes.push_back(WaitForInput());
  });
  // With a scan code, 224 is dropped and the key counts as an extended one: 256 + 72 = 328 and 256
  // + 83 = 339, the same as Up and Del in the table above.
  EXPECT_EQ(codes, (std::vector<KeyCode>{328, 339, 224}));
}

TEST(InputEventsKeys, HelpAndADeclinedQuitStillReachTheCaller) {
  StartMachine();
  // Static, so that the lambdas can count without capturing anything; set to 0 here because
  // statics keep their values if the test is repeated in one process.
  static int helps, quits;
  helps = quits = 0;
  SetGlobalKeyCommands([] { ++helps; }, [] { ++quits; });
  Key(Keys::F1);
  Key(Keys::AltX);
  std::vector<KeyCode> codes;
  RunScripted([&] {
    codes.push_back(WaitForInput());
    codes.push_back(WaitForInput());
  });
  // The commands outlast the test unless cleared, and later tests would then run them.
  SetGlobalKeyCommands(nullptr, nullptr);
  EXPECT_EQ(codes, (std::vector<KeyCode>{315, 301}));
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(quits, 1);
}

TEST(InputEventsKeys, CursorPositionAndShapeArePutBackAfterAKey) {
  StartMachine();
  SetCursorPosition(12, 30);
  SetCursorShape(0, 7);
  Check([] {
    SetCursorPosition(2, 2);
    SetCursorShape(6, 7);
  });
  Key('z');
  EXPECT_EQ(WaitOnce(), 'z');
  const CursorState cursor = VideoReadCursor(0);
  EXPECT_EQ(cursor.Row, 12);
  EXPECT_EQ(cursor.Column, 30);
  EXPECT_EQ(cursor.FirstLine, 0);
  EXPECT_EQ(cursor.LastLine, 7);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST(InputEventsMouse, OneClickBetweenPollsIsMouseClickAtThePress) {
  StartMachine();
  Click(7, 42);
  EXPECT_EQ(WaitOnce(), MouseClick);
  EXPECT_EQ(MouseRow, 7);
  EXPECT_EQ(MouseColumn, 42);
}

TEST(InputEventsMouse, PressHeldAndDraggedIsOneClickWhereItWentDown) {
  StartMachine();
  Press(3, 4);
  Move(9, 60);
  Release();
  Key('k');
  std::vector<KeyCode> codes;
  RunScripted([&] {
    // The position is read before the second wait, which could change it. Had the drag been
    // followed, it would be 9, 60.
    codes.push_back(WaitForInput());
    EXPECT_EQ(MouseRow, 3);
    EXPECT_EQ(MouseColumn, 4);
    codes.push_back(WaitForInput());
  });
  EXPECT_EQ(codes, (std::vector<KeyCode>{MouseClick, 'k'}));
}

TEST(InputEventsMouse, ClickThatArrivesWithAKeyComesFirst) {
  StartMachine();
  Click(1, 21);
  Key(Keys::Enter);
  std::vector<KeyCode> codes;
  RunScripted([&] {
    codes.push_back(WaitForInput());
    codes.push_back(WaitForInput());
  });
  EXPECT_EQ(codes, (std::vector<KeyCode>{MouseClick, Keys::Enter}));
}

TEST(InputEventsMouse, TwoClicksBetweenPollsGiveNoEvent) {
  StartMachine();
  // Both clicks happen inside one step, so no poll can come between them and take the first alone.
  // The idle second then gives the wait a chance to report them before the key.
  Check([] { TwoClicksAtOnce(5, 5); });
  Idle(1);
  Key('k');
  EXPECT_EQ(WaitOnce(), 'k');
}

TEST(InputEventsMouse, WithoutAMouseClicksAreNeverReported) {
  StartMachine(false);
  Click(5, 5);
  Key('k');
  EXPECT_EQ(WaitOnce(), 'k');
}

// ---------------------------------------------------------------------------------------------
// Screen saver

constexpr TextAttribute StarAttribute = 0x0F;

// The saver's screen: blanks in 0x07 except exactly one star and the blank over the star
// before it, both in white on black, the star within rows 1..25, columns 1..70.
void ExpectSaverScreen() {
  int stars = 0;
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const unsigned char character = CharacterAt(row, column);
      const TextAttribute attribute = AttributeAt(row, column);
      if (character == '*') {
        ++stars;
        EXPECT_EQ(attribute, StarAttribute);
        EXPECT_LE(column, 70);
      } else {
        // This covers row 1 too, so a clock drawn over the saver would fail here.
        EXPECT_EQ(character, ' ') << "row " << row << ", column " << column;
        EXPECT_TRUE(attribute == 0x07 || attribute == StarAttribute);
      }
    }
  }
  EXPECT_EQ(stars, 1);
}

TEST(InputEventsScreenSaver, StartsAfterThreeIdleMinutesAndTheEndingKeyIsReturned) {
  StartMachine();
  FillPageWithPattern();
  // Taken before the wait and without the clock, whose digits change while the rest of the page
  // must come back unaltered.
  const std::string expected = PageImageWithoutClock();
  // Three minutes are 180 seconds; this is one more.
  Idle(181);
  Check([] {
    ExpectSaverScreen();
    EXPECT_LT(MousePointerCounter(), 0);
  });
  Key('n');
  EXPECT_EQ(WaitOnce(), 'n');
  EXPECT_TRUE(SamePage(expected, PageImageWithoutClock()));
  EXPECT_EQ(MousePointerCounter(), 0);
  EXPECT_FALSE(ScriptPending());
}

TEST(InputEventsScreenSaver, IdleTimeCountsAcrossMidnight) {
  StartMachine();
  // The wait starts at 86300 and 181 seconds later the clock reads 86481 - 86400 = 81. A plain
  // subtraction would give 81 - 86300, a negative idle time, and the saver would not start.
  SetScriptClock(86400 - 100);
  FillPageWithPattern();
  Idle(181);
  Check([] {
    ExpectSaverScreen();
    EXPECT_LT(LocalSecondsSinceMidnight(), 100);  // the clock has started again at 0
  });
  Key('n');
  EXPECT_EQ(WaitOnce(), 'n');
}

TEST(InputEventsScreenSaver, StarMovesOnEverySecond) {
  StartMachine();
  std::vector<std::pair<int, int>> stars;
  const auto noteStar = [&] {
    for (int row = 1; row <= PageRows; ++row) {
      for (int column = 1; column <= PageColumns; ++column) {
        if (CharacterAt(row, column) == '*') stars.emplace_back(row, column);
      }
    }
  };
  Idle(181);
  // Six notes here and one after the loop, a second apart, make seven; with one star on each
  // screen that is seven entries.
  for (int second = 0; second < 6; ++second) {
    Check(noteStar);
    Idle(1);
  }
  Check(noteStar);
  Check(ExpectSaverScreen);
  Key('n');
  EXPECT_EQ(WaitOnce(), 'n');
  ASSERT_EQ(stars.size(), 7u);
  bool moved = false;
  // One later star away from the first is enough, so a star that lands on the same cell again does
  // no harm.
  for (std::size_t i = 1; i < stars.size(); ++i) moved = moved || stars[i] != stars[0];
  EXPECT_TRUE(moved) << "the star stayed at one cell for seven seconds";
}

TEST(InputEventsScreenSaver, NoSaverBeforeThreeMinutes) {
  StartMachine();
  FillPageWithPattern();
  const std::string before = PageImageWithoutClock();
  // One second short of the limit: the clock has moved on to 10:02:59, but the page and the
  // pointer are untouched.
  Idle(179);
  Check([&] {
    EXPECT_EQ(TextAt(1, 72, 79), "10:02:59");
    EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
    EXPECT_EQ(MousePointerCounter(), 0);
  });
  Key('n');
  EXPECT_EQ(WaitOnce(), 'n');
}

TEST(InputEventsScreenSaver, EveryCallStartsTheCountAgain) {
  StartMachine();
  FillPageWithPattern();
  const std::string before = PageImageWithoutClock();
  Idle(100);
  Key('a');
  // Together the two stretches are 200 seconds, past the limit, though neither reaches it alone. A
  // count carried over from the first call would bring up the saver 80 seconds into the second.
  Idle(100);
  Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())); });
  Key('b');
  std::vector<KeyCode> codes;
  RunScripted([&] {
    codes.push_back(WaitForInput());
    codes.push_back(WaitForInput());
  });
  EXPECT_EQ(codes, (std::vector<KeyCode>{'a', 'b'}));
}

TEST(InputEventsScreenSaver, ClickDuringSaverIsReportedAfterItBeforeTheKey) {
  StartMachine();
  FillPageWithPattern();
  const std::string expected = PageImageWithoutClock();
  Idle(181);
  Click(4, 9);
  // The saver is still up after the click: a click does not end it, the key does.
  Check(ExpectSaverScreen);
  Key('m');
  std::vector<KeyCode> codes;
  RunScripted([&] {
    codes.push_back(WaitForInput());
    EXPECT_EQ(MouseRow, 4);
    EXPECT_EQ(MouseColumn, 9);
    // Checked between the two waits, so the page must be back by the time the click is reported,
    // with the ending key still held for the next call.
    EXPECT_TRUE(SamePage(expected, PageImageWithoutClock()));
    codes.push_back(WaitForInput());
  });
  EXPECT_EQ(codes, (std::vector<KeyCode>{MouseClick, 'm'}));
}

TEST(InputEventsScreenSaver, TwoClicksDuringSaverGiveNoEvent) {
  StartMachine();
  Idle(181);
  // Presses made during the saver add up until it ends. Two are then found at once, which gives no
  // event, just as for two clicks between polls.
  Click(4, 9);
  Click(6, 12);
  Key('m');
  EXPECT_EQ(WaitOnce(), 'm');
}

}  // namespace
