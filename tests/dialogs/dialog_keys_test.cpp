// The dialog engine's keys: moving through the lines, sideways scrolling, the focus, hot keys
// and the endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/dialog_testing.h"
#include "input/input_events.h"
#include "platform/mouse_driver.h"

namespace {

void PressKeys(const std::vector<int>& keys) {
  for (const int key : keys) Key(key);
}

// A centred ScrollText of 20 lines at row 3 shows 16 rows, 4 to 19, from column 37.
struct ScrollMove {
  const char* Name;
  std::vector<int> Keys;
  int FirstShown;  // the line on row 4
  int CursorRow;   // the screen row of the hardware cursor
  int Current;     // the line Enter returns
};

// A failure names the case, not the bytes of the record.
void PrintTo(const ScrollMove& c, std::ostream* os) { *os << c.Name; }

class DialogScrollTextKeys : public testing::TestWithParam<ScrollMove> {};

// The keys, the check and the last Enter are queued in that order and played inside RunCall, so
// the check sees the screen the keys left while the dialog is still open. With the check queued
// after Enter there would be no open dialog to look at.
TEST_P(DialogScrollTextKeys, MoveTheTextAndTheCursor) {
  const ScrollMove& p = GetParam();
  StartMachine();
  DialogCall call;
  PressKeys(p.Keys);
  Check([&] {
    for (int row = 4; row <= 19; ++row) {
      // All 16 rows are compared, so a scroll that leaves a single stale row fails. Row 4 shows
      // FirstShown and row 19 shows FirstShown + 15.
      EXPECT_EQ(NumberShownAt(row, 37), p.FirstShown + row - 4) << "row " << row;
    }
    EXPECT_EQ(VideoReadCursor(0).Row, p.CursorRow);
    // The text area is 8 columns wide from column 37, so the cursor stands just past it, at 37 + 8
    // = 45.
    EXPECT_EQ(VideoReadCursor(0).Column, 45);
  });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Current);
  EXPECT_EQ(outcome.Focus, 1);
}

using K = std::vector<int>;

// An arrow key scrolls by one line and puts the cursor on the edge it moves towards, so a single
// Down takes the current line from 1 to 17. With 16 rows for 20 lines, the first line shown stops
// at 20 - 16 + 1 = 5, which is why one PgDn already reaches the end and a second changes nothing.
INSTANTIATE_TEST_SUITE_P(
    TwentyLines, DialogScrollTextKeys,
    testing::Values(ScrollMove{"Opening", {}, 1, 4, 1}, ScrollMove{"Down", {Keys::Down}, 2, 19, 17},
                    ScrollMove{"DownUp", {Keys::Down, Keys::Up}, 1, 4, 1},
                    ScrollMove{"DownDown", {Keys::Down, Keys::Down}, 3, 19, 18},
                    ScrollMove{"DownDownUp", {Keys::Down, Keys::Down, Keys::Up}, 2, 4, 2},
                    ScrollMove{"UpAtFirst", {Keys::Up}, 1, 4, 1},
                    ScrollMove{"PgDn", {Keys::PgDn}, 5, 19, 20},
                    ScrollMove{"PgDnTwice", {Keys::PgDn, Keys::PgDn}, 5, 19, 20},
                    ScrollMove{"PgDnPgUp", {Keys::PgDn, Keys::PgUp}, 1, 4, 1},
                    ScrollMove{"PgUpAtFirst", {Keys::PgUp}, 1, 4, 1},
                    ScrollMove{"End", {Keys::End}, 5, 19, 20},
                    ScrollMove{"EndDownAtLast", {Keys::End, Keys::Down}, 5, 19, 20},
                    ScrollMove{"EndUp", {Keys::End, Keys::Up}, 4, 4, 4},
                    ScrollMove{"EndHome", {Keys::End, Keys::Home}, 1, 4, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// A SelectList: the bar moves a line at a time and the text scrolls under it.
struct ListMove {
  const char* Name;
  int LineCount;
  int TopRow;
  std::vector<int> Keys;
  int TopLine;
  // Counted from 1 within the text rows, unlike the CursorRow of ScrollMove, which is a screen
  // row.
  int CursorRow;
};

void PrintTo(const ListMove& c, std::ostream* os) { *os << c.Name; }

class DialogSelectListKeys : public testing::TestWithParam<ListMove> {};

TEST_P(DialogSelectListKeys, MoveTheBar) {
  const ListMove& p = GetParam();
  StartMachine();
  DialogCall call;  // width 8: text from column 37, interior 36 to 45
  call.Style = SelectList;
  call.Lines = NumberedLines(p.LineCount);
  call.TopRow = p.TopRow;
  PressKeys(p.Keys);
  Check([&] {
    // Text reaches down to row 19 at most: a list at row 3 has room for 16 lines and one at row 6
    // for 13, while 5 lines take only 5 rows. The rows below a short list hold no numbers to
    // compare.
    const int rows = std::min(19 - p.TopRow, p.LineCount);
    EXPECT_EQ(NumberShownAt(p.TopRow + 1, 37), p.TopLine);
    EXPECT_EQ(NumberShownAt(p.TopRow + rows, 37), p.TopLine + rows - 1);
    EXPECT_EQ(BarRow(p.TopRow + 1, p.TopRow + rows, 36, TestColours.highlight),
              p.TopRow + p.CursorRow);
    EXPECT_TRUE(RowHasAttribute(p.TopRow + p.CursorRow, 36, 45, TestColours.highlight));
  });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.TopLine + p.CursorRow - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DialogSelectListKeys,
    testing::Values(ListMove{"FiveEnd", 5, 3, {Keys::End}, 1, 5},
                    ListMove{"FiveEndHome", 5, 3, {Keys::End, Keys::Home}, 1, 1},
                    ListMove{"FivePgDn", 5, 3, {Keys::PgDn}, 1, 5},
                    ListMove{"FivePgDnPgUp", 5, 3, {Keys::PgDn, Keys::PgUp}, 1, 1},
                    ListMove{"FiveDown", 5, 3, {Keys::Down}, 1, 2},
                    ListMove{"FiveUpAtFirst", 5, 3, {Keys::Up}, 1, 1},
                    ListMove{"FiveEndDownAtLast", 5, 3, {Keys::End, Keys::Down}, 1, 5},
                    ListMove{"TwentyPgDn", 20, 6, {Keys::PgDn}, 1, 13},
                    ListMove{"TwentyPgDnTwice", 20, 6, {Keys::PgDn, Keys::PgDn}, 8, 13},
                    ListMove{"TwentyEnd", 20, 6, {Keys::End}, 8, 13},
                    ListMove{"TwentyEndUp", 20, 6, {Keys::End, Keys::Up}, 8, 12},
                    ListMove{"TwentyEndPgUp", 20, 6, {Keys::End, Keys::PgUp}, 8, 1},
                    ListMove{"TwentyEndPgUpUp", 20, 6, {Keys::End, Keys::PgUp, Keys::Up}, 7, 1},
                    ListMove{"TwentyEndHome", 20, 6, {Keys::End, Keys::Home}, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// One line's move shifts the text area instead of redrawing it: a mark left in the text area
// travels with the text, and only a jump wipes it.
struct ShiftCase {
  const char* Name;
  DialogStyle Style;
  std::vector<int> Before;  // keys that bring the current line to the edge
  int Move;
  int MarkRowAfter;  // 0: the mark is gone
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.Name; }

class DialogLineMoves : public testing::TestWithParam<ShiftCase> {};

TEST_P(DialogLineMoves, ShiftTheTextAreaByOneRow) {
  const ShiftCase& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Style = p.Style;
  call.Lines = NumberedLines(30);
  // The title widens the text area so that column 45 lies inside it but to the right of the short
  // numbered lines, where a redraw would put a blank.
  call.Title = std::string(20, 'T');  // the text area is columns 28 to 53
  PressKeys(p.Before);
  // The mark is written from a queued check, after the keys of Before and ahead of Move, so only
  // the one move under test can shift or wipe it.
  Check([] { PutText(10, 45, "*", TestColours.text); });
  Key(p.Move);
  Check([&] {
    for (int row = 4; row <= 19; ++row) {
      // Both sides are compared as truth values, so the mark must be on the expected row and on no
      // other. A MarkRowAfter of 0 matches no row from 4 to 19 and so demands that the mark is
      // gone.
      EXPECT_EQ(CharacterAt(row, 45) == '*', row == p.MarkRowAfter) << "row " << row;
    }
  });
  // No queued key ends the dialog, so the call must still be waiting when the script runs out.
  EXPECT_FALSE(RunCall(call).Returned);
}

// Scrolling down moves the text up a row, taking the mark from 10 to 9, and scrolling up takes it
// to 11. SelectList needs PgDn first to bring the bar to the last row; without it Down moves only
// the bar and the mark stays on row 10.
INSTANTIATE_TEST_SUITE_P(
    Moves, DialogLineMoves,
    testing::Values(ShiftCase{"ScrollTextDown", ScrollText, {}, Keys::Down, 9},
                    ShiftCase{"ScrollTextUp", ScrollText, {Keys::End, Keys::Up}, Keys::Up, 11},
                    ShiftCase{"SelectListDown", SelectList, {Keys::PgDn}, Keys::Down, 9},
                    ShiftCase{"SelectListUp", SelectList, {Keys::End, Keys::PgUp}, Keys::Up, 11},
                    ShiftCase{"SelectListDownWithinTheRows", SelectList, {}, Keys::Down, 10},
                    ShiftCase{"ScrollTextPgDnRedraws", ScrollText, {}, Keys::PgDn, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Sideways: only when a line is longer than 74 characters, and never in CentredText.
std::string LongLine(int length) {
  std::string line;
  // Steps of 7 run through all 26 letters before one recurs, and p / 26 shifts each later round by
  // one. Position 1 gives 'h' and position 27 gives 'i', so text shown from a wrong offset does
  // not look right by chance.
  for (int p = 1; p <= length; ++p) line += static_cast<char>('a' + (p * 7 + p / 26) % 26);
  return line;
}

struct SidewaysCase {
  const char* Name;
  DialogStyle Style;
  int LongLength;
  std::vector<int> Keys;
  int Offset;  // the position of the first character shown
};

void PrintTo(const SidewaysCase& c, std::ostream* os) { *os << c.Name; }

class DialogSideways : public testing::TestWithParam<SidewaysCase> {};

TEST_P(DialogSideways, ShowTheLinesFromTheOffset) {
  const SidewaysCase& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Style = p.Style;
  call.Lines = {"", "Short", LongLine(p.LongLength), "Also short"};
  // Width 74: the text stands in columns 4 to 77 in every style.
  PressKeys(p.Keys);
  Check([&] {
    const auto shown = [&](const std::string& line) {
      const std::size_t from = static_cast<std::size_t>(p.Offset) - 1;
      // The test on from is needed because substr throws when it starts past the end: at offset 75
      // "Short" has nothing to show, and the row is expected to be 74 blanks.
      std::string part = from < line.size() ? line.substr(from, 74) : "";
      part.resize(74, ' ');
      return part;
    };
    // Here the short lines are centred rather than set at column 4, so only the long one is
    // compared, cut to its first 74 characters whatever keys were pressed.
    if (p.Style == CentredText) {
      EXPECT_EQ(TextAt(5, 4, 77), call.Lines[2].substr(0, 74));
    } else {
      EXPECT_EQ(TextAt(4, 4, 77), shown(call.Lines[1]));
      EXPECT_EQ(TextAt(5, 4, 77), shown(call.Lines[2]));
      EXPECT_EQ(TextAt(6, 4, 77), shown(call.Lines[3]));
    }
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

// Steps of 74 lead from 1 to 75, 149 and 223. The fourth would reach 297 and is held at 255.
const std::vector<int> FourCtrlRights{Keys::CtrlRight, Keys::CtrlRight, Keys::CtrlRight,
                                      Keys::CtrlRight};

// Offsets stay between 1 and 255, so Ctrl-Left from 2 goes back to 1 and not below it. The cases
// of 74 and 75 characters stand on either side of the width at which scrolling begins.
INSTANTIATE_TEST_SUITE_P(
    Offsets, DialogSideways,
    testing::Values(
        SidewaysCase{"Opening", ScrollText, 300, {}, 1},
        SidewaysCase{"Right", ScrollText, 300, {Keys::Right}, 2},
        SidewaysCase{"RightRightLeft", ScrollText, 300, {Keys::Right, Keys::Right, Keys::Left}, 2},
        SidewaysCase{"LeftAtStart", ScrollText, 300, {Keys::Left}, 1},
        SidewaysCase{"CtrlRight", ScrollText, 300, {Keys::CtrlRight}, 75},
        SidewaysCase{"CtrlRightCtrlLeft", ScrollText, 300, {Keys::CtrlRight, Keys::CtrlLeft}, 1},
        SidewaysCase{"RightCtrlLeft", ScrollText, 300, {Keys::Right, Keys::CtrlLeft}, 1},
        SidewaysCase{"CtrlRightStopsAt255", ScrollText, 300, FourCtrlRights, 255},
        SidewaysCase{
            "RightStaysAt255",
            ScrollText,
            300,
            {Keys::CtrlRight, Keys::CtrlRight, Keys::CtrlRight, Keys::CtrlRight, Keys::Right},
            255},
        SidewaysCase{"SelectListRight", SelectList, 75, {Keys::Right}, 2},
        SidewaysCase{"SeventyFourIsNotLonger", ScrollText, 74, {Keys::Right, Keys::CtrlRight}, 1},
        SidewaysCase{"SeventyFourCtrlLeft", SelectList, 74, {Keys::CtrlRight, Keys::CtrlLeft}, 1},
        SidewaysCase{
            "CentredTextNeverScrolls", CentredText, 300, {Keys::Right, Keys::CtrlRight}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Tab and Shift-Tab walk the focus round the buttons.
struct FocusWalk {
  const char* Name;
  int FocusIn;
  std::vector<int> Keys;
  int Focus;
};

void PrintTo(const FocusWalk& c, std::ostream* os) { *os << c.Name; }

class DialogFocusKeys : public testing::TestWithParam<FocusWalk> {};

TEST_P(DialogFocusKeys, WrapAroundTheButtons) {
  const FocusWalk& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Buttons = {"", "Alpha", "Beta", "Gamma"};  // labels from columns 30, 39 and 47
  call.Focus = p.FocusIn;
  PressKeys(p.Keys);
  // Entry 0 is a filler, since the focus counts from 1 as the buttons do.
  const int columns[] = {0, 30, 39, 47};
  // Text rows 4 to 19 and the separator on row 20 put the buttons on row 21.
  Check([&] { EXPECT_EQ(MarkedLabelColumn(21), columns[p.Focus]); });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Focus, p.Focus);
  EXPECT_EQ(outcome.Result, 1);
}

// Three Tabs from button 2 pass 3 and 1 and come back to 2. A focus of 7 with three buttons is
// taken as the last, 3, before any key is pressed.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DialogFocusKeys,
    testing::Values(FocusWalk{"Tab", 1, {Keys::Tab}, 2},
                    FocusWalk{"TabFromLast", 3, {Keys::Tab}, 1},
                    FocusWalk{"ShiftTab", 2, {Keys::ShiftTab}, 1},
                    FocusWalk{"ShiftTabFromFirst", 1, {Keys::ShiftTab}, 3},
                    FocusWalk{"TabRoundTheRow", 2, {Keys::Tab, Keys::Tab, Keys::Tab}, 2},
                    FocusWalk{"TabThenShiftTab", 3, {Keys::Tab, Keys::ShiftTab}, 3},
                    FocusWalk{"FocusAboveCount", 7, {}, 3}),
    [](const auto& info) { return std::string(info.param.Name); });

// A letter or digit chooses the first button whose hot character it is, in either case.
struct HotKeyCase {
  const char* Name;
  std::vector<std::string> Buttons;
  int FocusIn;
  char Typed;
  int Chosen;  // 0: the dialog stays open
};

void PrintTo(const HotKeyCase& c, std::ostream* os) { *os << c.Name; }

class DialogHotKeys : public testing::TestWithParam<HotKeyCase> {};

TEST_P(DialogHotKeys, ChooseTheirButton) {
  const HotKeyCase& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Buttons = p.Buttons;
  call.Focus = p.FocusIn;
  // A line other than the default shows that a hot key returns the current line as the result and
  // the button only through the focus.
  call.CurrentLine = 3;
  Type(std::string(1, p.Typed));
  // Played after the typed character: a label that is still marked means the dialog is still on
  // the screen.
  if (p.Chosen == 0) {
    Check([&] { EXPECT_NE(MarkedLabelColumn(21), 0); });
  }
  const DialogOutcome outcome = RunCall(call);
  EXPECT_EQ(outcome.Returned, p.Chosen != 0);
  if (p.Chosen != 0) {
    EXPECT_EQ(outcome.Focus, p.Chosen);
    EXPECT_EQ(outcome.Result, 3);
  }
}

const std::vector<std::string> MultipleChoiceButtons{"", "1", "2", "3", "4", "5", "Exit this test"};
const std::vector<std::string> SingleAnswerButtons{"", " Ok ", "Knew this answer", "Did not know",
                                                   "Exit this test"};

// The hot character is the first capital or digit in a label, wherever it stands: 'O' in " Ok ",
// 'B' in "a Big one", and only 'K' in "Knew This". "yes" has neither and cannot be chosen by a
// letter. When "Open" and "Other" share 'O', the lower number wins.
INSTANTIATE_TEST_SUITE_P(
    Labels, DialogHotKeys,
    testing::Values(HotKeyCase{"Digit", MultipleChoiceButtons, 1, '3', 3},
                    HotKeyCase{"LowerCaseLetter", MultipleChoiceButtons, 1, 'e', 6},
                    HotKeyCase{"UpperCaseLetter", MultipleChoiceButtons, 1, 'E', 6},
                    HotKeyCase{"NoSuchButton", MultipleChoiceButtons, 1, '6', 0},
                    HotKeyCase{"KnewThisAnswer", SingleAnswerButtons, 2, 'k', 2},
                    HotKeyCase{"OkAfterItsBlank", SingleAnswerButtons, 2, 'o', 1},
                    HotKeyCase{"DidNotKnow", SingleAnswerButtons, 2, 'D', 3},
                    HotKeyCase{"OnlyTheFirstCapitalCounts", {"", "Knew This", "Cancel"}, 2, 'T', 0},
                    HotKeyCase{"LabelWithoutCapitalOrDigit", {"", "yes", "no"}, 1, 'y', 0},
                    HotKeyCase{"LowestNumberedWins", {"", "Open", "Other"}, 2, 'o', 1},
                    HotKeyCase{"CapitalInsideTheLabel", {"", "a Big one", "Cancel"}, 2, 'b', 1},
                    HotKeyCase{"PunctuationIsNoHotKey", {"", "Ok!", "Cancel"}, 2, '!', 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// How the dialog ends, and what it leaves behind.
struct EndingCase {
  const char* Name;
  int Key;
  int Result;
  int Focus;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.Name; }

class DialogEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(DialogEndings, ReturnTheLineAndTheButton) {
  const EndingCase& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Buttons = {"", "Alpha", "Beta", "Gamma"};
  call.Focus = 2;
  call.CurrentLine = 5;
  Key(p.Key);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Result);
  EXPECT_EQ(outcome.Focus, p.Focus);
  // With more lines than rows the text cursor was on while the dialog waited, so it has to be
  // switched off on the way out.
  EXPECT_FALSE(VideoReadCursor(0).Visible);
  EXPECT_EQ(MousePointerCounter(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogEndings,
                         testing::Values(EndingCase{"Enter", Keys::Enter, 5, 2},
                                         EndingCase{"Esc", Keys::Esc, 0, 0},
                                         EndingCase{"HotKey", 'g', 5, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogKeys, UnlistedKeysChangeNothing) {
  StartMachine();
  DialogCall call;
  call.Buttons = {"", "Alpha", "Beta", "Gamma"};
  call.Focus = 2;
  call.CurrentLine = 5;
  std::string before;
  // The image is taken inside the script, once the dialog is drawn, and without the clock, which
  // may move on between the two checks.
  Check([&] { before = PageImageWithoutClock(); });
  // Left and Right belong here because no line is longer than 74 characters, and '!' and the blank
  // because they are no hot characters.
  PressKeys({Keys::Ins, Keys::Del, KeyCodes::Backspace, '!', ' ', 0x84, Keys::Left, Keys::Right,
             256 + 60 /* F2 */});
  Check([&] {
    EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
    EXPECT_EQ(VideoReadCursor(0).Row, 8);
  });
  // Enter then shows that the ignored keys left the line and the focus unchanged inside the dialog
  // too, not just on the screen.
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, 5);
  EXPECT_EQ(outcome.Focus, 2);
}

}  // namespace
