// The dialog engine's mouse: the close box, buttons, list rows, arrows and the held button on
// the scroll triangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_testing.h"

namespace {

// A centred ScrollText at row 3 with a 40-column text: frame columns 19 to 62, close box on
// columns 20 to 22, text rows 4 to 19 from column 21, arrows on column 62 (triangles on rows 4
// and 19, arrows on rows 5 and 18), " Ok " on row 21 from column 39.
DialogCall HelpLike(int lineCount) {
  DialogCall call;
  call.Title = "Ten chars!";
  call.Lines = NumberedLines(lineCount);
  call.Lines[7] = "Line 07 is the longest line: 40 columns.";
  return call;
}

void PressKeys(const std::vector<int>& keys) {
  for (const int key : keys) Key(key);
}

double Readings(double gaps) { return gaps * HoldRepeatMilliseconds / 1000.0; }

struct MouseEnding {
  const char* Name;
  int Row, Column;
  int Result;
  int Focus;
};

// A failure names the case, not the bytes of the record.
void PrintTo(const MouseEnding& c, std::ostream* os) { *os << c.Name; }

class DialogMouseEndings : public testing::TestWithParam<MouseEnding> {};

TEST_P(DialogMouseEndings, EndTheDialog) {
  const MouseEnding& p = GetParam();
  StartMachine();
  DialogCall call = HelpLike(30);
  call.CurrentLine = 6;
  Click(p.Row, p.Column);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Result);
  EXPECT_EQ(outcome.Focus, p.Focus);
}

INSTANTIATE_TEST_SUITE_P(Presses, DialogMouseEndings,
                         testing::Values(MouseEnding{"CloseBoxMiddle", 3, 21, 0, 0},
                                         MouseEnding{"FocusedButton", 21, 40, 6, 1},
                                         MouseEnding{"BlankLeftOfFocused", 21, 38, 6, 1},
                                         MouseEnding{"BlankRightOfFocused", 21, 43, 6, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Presses that hit nothing that reacts leave the page as it was and the dialog open.
struct IdlePress {
  const char* Name;
  int Row, Column;
};

void PrintTo(const IdlePress& c, std::ostream* os) { *os << c.Name; }

class DialogMouseMisses : public testing::TestWithParam<IdlePress> {};

TEST_P(DialogMouseMisses, ChangeNothing) {
  const IdlePress& p = GetParam();
  StartMachine();
  const DialogCall call = HelpLike(30);
  std::string before;
  Check([&] { before = PageImageWithoutClock(); });
  Click(p.Row, p.Column);
  Check([&] { EXPECT_TRUE(SamePage(before, PageImageWithoutClock())); });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, 1);
  EXPECT_EQ(outcome.Focus, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, DialogMouseMisses,
    testing::Values(IdlePress{"CloseBoxLeftBracket", 3, 20},
                    IdlePress{"CloseBoxRightBracket", 3, 22}, IdlePress{"TopLeftCorner", 3, 19},
                    IdlePress{"Title", 3, 40}, IdlePress{"AboveTheFrame", 2, 40},
                    IdlePress{"LeftOfTheFrame", 10, 18}, IdlePress{"OnTheShadow", 10, 63},
                    IdlePress{"BelowTheFrame", 23, 40}, IdlePress{"TextArea", 10, 50},
                    IdlePress{"Separator", 20, 40}, IdlePress{"ButtonRowBesideTheButton", 21, 37},
                    IdlePress{"BottomBorder", 22, 40}),
    [](const auto& info) { return std::string(info.param.Name); });

// The single-answer question's buttons on row 13: " Ok " from column 12, "Knew this answer"
// from 20 (focused), "Did not know" from 40, "Exit this test" from 56. A press on a button,
// or the blank on either side of its label, moves the focus there; a press on the focused
// button chooses it.
struct ButtonPress {
  const char* Name;
  int Column;
  int Button;  // the button whose cells hold the column, 0 for none
};

void PrintTo(const ButtonPress& c, std::ostream* os) { *os << c.Name; }

class DialogButtonPresses : public testing::TestWithParam<ButtonPress> {};

TEST_P(DialogButtonPresses, FocusFirstThenChoose) {
  const ButtonPress& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Title = "Single Answer Testing";
  call.Lines = NumberedLines(8);
  call.Buttons = {"", " Ok ", "Knew this answer", "Did not know", "Exit this test"};
  call.Focus = 2;
  const int labelColumns[] = {0, 12, 20, 40, 56};
  bool looked = false;
  Click(13, p.Column);
  Check([&] {
    looked = true;
    EXPECT_EQ(MarkedLabelColumn(13), labelColumns[p.Button == 0 ? 2 : p.Button]);
  });
  Click(13, p.Column);
  const DialogOutcome outcome = RunCall(call);
  // A press on the focused button chooses it at once.
  EXPECT_EQ(looked, p.Button != 2);
  EXPECT_EQ(outcome.Returned, p.Button != 0);
  if (p.Button != 0) {
    EXPECT_EQ(outcome.Focus, p.Button);
    EXPECT_EQ(outcome.Result, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DialogButtonPresses,
    testing::Values(ButtonPress{"OkLeftBlank", 11, 1}, ButtonPress{"OkRightBlank", 16, 1},
                    ButtonPress{"BetweenOkAndKnew", 18, 0}, ButtonPress{"FocusedLeftBlank", 19, 2},
                    ButtonPress{"FocusedLastCharacter", 35, 2},
                    ButtonPress{"BetweenKnewAndDid", 37, 0}, ButtonPress{"DidLeftBlank", 39, 3},
                    ButtonPress{"DidFirstCharacter", 40, 3}, ButtonPress{"DidRightBlank", 52, 3},
                    ButtonPress{"BetweenDidAndExit", 53, 0}, ButtonPress{"ExitRightBlank", 70, 4}),
    [](const auto& info) { return std::string(info.param.Name); });

// The Browse list: 20 lines at row 6 with "Details" and "Cancel", 13 rows from row 7, the
// interior columns 29 to 50, the frame columns 28 to 52. A press on a text row moves the bar
// there; a press on the bar chooses its line.
struct ListPress {
  const char* Name;
  int CurrentLine;
  int Row, Column;
  bool FirstChooses;
  int BarRow;  // after the first press
  int Result;  // after the second press, 0 when the dialog stays open
};

void PrintTo(const ListPress& c, std::ostream* os) { *os << c.Name; }

class DialogListPresses : public testing::TestWithParam<ListPress> {};

TEST_P(DialogListPresses, MoveTheBarThenChoose) {
  const ListPress& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Style = SelectList;
  call.TopRow = 6;
  call.Buttons = {"", "Details", "Cancel"};
  call.CurrentLine = p.CurrentLine;
  bool looked = false;
  Click(p.Row, p.Column);
  Check([&] {
    looked = true;
    EXPECT_EQ(BarRow(7, 19, 29, TestColours.highlight), p.BarRow);
  });
  Click(p.Row, p.Column);
  const DialogOutcome outcome = RunCall(call);
  EXPECT_EQ(looked, !p.FirstChooses);
  EXPECT_EQ(outcome.Returned, p.Result != 0);
  if (p.Result != 0) {
    EXPECT_EQ(outcome.Result, p.Result);
    EXPECT_EQ(outcome.Focus, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DialogListPresses,
                         testing::Values(ListPress{"OnTheBar", 1, 7, 40, true, 0, 1},
                                         ListPress{"OtherRow", 1, 10, 40, false, 10, 4},
                                         ListPress{"InteriorLeftEdge", 1, 10, 29, false, 10, 4},
                                         ListPress{"InteriorRightEdge", 1, 10, 50, false, 10, 4},
                                         ListPress{"LeftFrameLine", 1, 10, 28, false, 7, 0},
                                         ListPress{"RightFrameLine", 1, 10, 52, false, 7, 0},
                                         ListPress{"ScrolledList", 15, 8, 40, false, 8, 9},
                                         ListPress{"ScrolledListOnTheBar", 15, 14, 35, true, 0,
                                                   15}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A press on an arrow cell moves one line.
struct ArrowPress {
  const char* Name;
  std::vector<int> Before;
  int Row;  // on column 62
  int FirstShown;
  int CursorRow;
  int Current;
};

void PrintTo(const ArrowPress& c, std::ostream* os) { *os << c.Name; }

class DialogArrowPresses : public testing::TestWithParam<ArrowPress> {};

TEST_P(DialogArrowPresses, MoveOneLine) {
  const ArrowPress& p = GetParam();
  StartMachine();
  const DialogCall call = HelpLike(30);
  PressKeys(p.Before);
  Click(p.Row, 62);
  Check([&] {
    EXPECT_EQ(NumberShownAt(4, 21), p.FirstShown);
    EXPECT_EQ(VideoReadCursor(0).Row, p.CursorRow);
  });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Current);
}

INSTANTIATE_TEST_SUITE_P(Cells, DialogArrowPresses,
                         testing::Values(ArrowPress{"Down", {}, 18, 1, 5, 2},
                                         ArrowPress{"UpAtFirst", {}, 5, 1, 4, 1},
                                         ArrowPress{"UpFromEnd", {Keys::End}, 5, 15, 18, 29},
                                         ArrowPress{"DownAtLast", {Keys::End}, 18, 15, 19, 30},
                                         ArrowPress{"DownScrolls", {Keys::Down}, 18, 3, 19, 18}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogMouse, ArrowCellsWorkWithoutArrows) {
  StartMachine();
  DialogCall call;  // 4 rows from row 4, frame columns 35 to 46: no arrows
  call.Style = SelectList;
  call.Lines = NumberedLines(4);
  Check([] { EXPECT_EQ(CharacterAt(6, 46), 0xBA); });
  Click(6, 46);  // the down arrow's cell
  Check([] { EXPECT_EQ(BarRow(4, 7, 36, TestColours.highlight), 5); });
  Click(5, 46);  // the up arrow's cell
  Check([] { EXPECT_EQ(BarRow(4, 7, 36, TestColours.highlight), 4); });
  Click(6, 46);
  Check([] { EXPECT_EQ(BarRow(4, 7, 36, TestColours.highlight), 5); });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, 2);
}

// Holding the button on a triangle moves one line at each reading of the mouse, which comes
// every HoldRepeatMilliseconds, and stops when the button is released or the text ends. With
// 60 lines, Down leaves lines 2 to 17 shown and the cursor on the last row, End then Up lines
// 44 to 59 and the cursor on the first row.
struct HoldCase {
  const char* Name;
  std::vector<int> Before;
  int Row, Column;
  double Gaps;  // how long the button is held, in reading intervals
  int FirstShown;
  int Current;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.Name; }

class DialogHold : public testing::TestWithParam<HoldCase> {};

TEST_P(DialogHold, MovesOneLinePerReadingUntilRelease) {
  const HoldCase& p = GetParam();
  StartMachine();
  const DialogCall call = HelpLike(60);
  PressKeys(p.Before);
  Press(p.Row, p.Column);
  Idle(Readings(p.Gaps));
  Check([&] { EXPECT_EQ(NumberShownAt(4, 21), p.FirstShown); });
  Release();
  Idle(1.0);
  Check([&] { EXPECT_EQ(NumberShownAt(4, 21), p.FirstShown); });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Current);
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, DialogHold,
    testing::Values(HoldCase{"DownOneReading", {Keys::Down}, 19, 62, 0.5, 3, 18},
                    HoldCase{"DownFourReadings", {Keys::Down}, 19, 62, 3.5, 6, 21},
                    HoldCase{"DownStopsAtTheEnd", {Keys::Down}, 19, 62, 60.5, 45, 60},
                    HoldCase{"UpFourReadings", {Keys::End, Keys::Up}, 4, 62, 3.5, 40, 40},
                    HoldCase{"UpStopsAtTheStart", {Keys::End, Keys::Up}, 4, 62, 60.5, 1, 1},
                    HoldCase{"DownArrowMovesOnceOnly", {Keys::Down}, 18, 62, 3.5, 3, 18},
                    HoldCase{"BracketHoldsStill", {Keys::Down}, 3, 20, 3.5, 2, 17},
                    HoldCase{"TextAreaHoldsStill", {Keys::Down}, 10, 40, 3.5, 2, 17}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogMouse, HoldFollowsThePointerOnAndOffTheTriangle) {
  StartMachine();
  const DialogCall call = HelpLike(60);
  Key(Keys::Down);  // lines 2 to 17, the cursor on the last row
  Press(19, 62);
  Idle(Readings(2.5));
  Check([] { EXPECT_EQ(NumberShownAt(4, 21), 5); });
  Move(10, 40);
  Idle(Readings(4.25));
  Check([] { EXPECT_EQ(NumberShownAt(4, 21), 5); });
  Move(19, 62);
  Idle(Readings(2.5));
  int shown = 0;
  Check([&] {
    shown = NumberShownAt(4, 21);
    EXPECT_GT(shown, 5);
  });
  Release();
  Idle(1.0);
  Check([&] { EXPECT_EQ(NumberShownAt(4, 21), shown); });
  Key(Keys::Esc);
  EXPECT_TRUE(RunCall(call).Returned);
}

TEST(DialogMouse, WithoutMouseKeysStillWork) {
  StartMachine(false);
  const DialogCall call = HelpLike(30);
  Key(Keys::Down);
  Check([] { EXPECT_EQ(NumberShownAt(4, 21), 2); });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, 17);
}

}  // namespace
