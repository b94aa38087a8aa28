/*
 * Drives the mouse routines with fed reports and checks what comes back through reference
 * arguments and the shared MouseRow and MouseColumn. The tests that depend on mouse state call
 * StartMachine first, with a flag that says whether a mouse is present. Within a test the order of
 * calls matters, because held buttons, press counts and the pointer counter carry over from one
 * call to the next.
 */
#include "screen/mouse.h"

#include <gtest/gtest.h>

#include "platform/mouse_driver.h"
#include "support/page_reading.h"

namespace {

TEST(MouseTest, WithoutAMouseNothingHappens) {
  StartMachine(false);
  EXPECT_FALSE(MousePresent);
  const int counter = MousePointerCounter();
  HidePointer();
  ShowPointer();
  ShowPointer();
  EXPECT_EQ(MousePointerCounter(), counter);
  MouseRow = 5;
  MouseColumn = 5;
  EXPECT_FALSE(MouseInside(1, 1, 25, 80));
  FeedMouseReport({MouseReport::Press, 0, 3, 3});
  // Starts at 7 so that the 0 expected below must have been written by the call, even with no
  // mouse.
  int count = 7;
  ReadPressCount(0, count);
  EXPECT_EQ(count, 0);
}

TEST(MouseTest, PointerCounterNestsAndNeverRisesAboveZero) {
  StartMachine(true);
  ASSERT_TRUE(MousePresent);
  EXPECT_EQ(MousePointerCounter(), 0);  // shown once after the reset hid it
  HidePointer();
  HidePointer();
  ShowPointer();
  EXPECT_EQ(MousePointerCounter(), -1);
  // The first call takes the counter from -1 to 0 and the second must leave it there; at 1, a
  // later HidePointer would bring it only to 0, the shown state.
  ShowPointer();
  ShowPointer();
  EXPECT_EQ(MousePointerCounter(), 0);
}

TEST(MouseTest, PixelPositionsBecomeCells) {
  StartMachine(true);
  struct Case {
    int Row, Column;  // cell reported
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{25, 80}}) {
    FeedMouseReport({MouseReport::Press, 0, c.Row, c.Column});
    int count = 0;
    ReadPressCount(0, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(MouseRow, c.Row);
    EXPECT_EQ(MouseColumn, c.Column);
    FeedMouseReport({MouseReport::Release, 0, c.Row, c.Column});
  }
}

TEST(MouseTest, EveryPixelOfACellGivesThatCell) {
  // Cells are eight pixels and count from 1, so the result is pixel / 8 + 1: 15 gives 2 and 16
  // gives 3.
  const struct {
    int Pixel, Cell;
  } cases[] = {{0, 1},    {7, 1},    {8, 2},    {15, 2},  {16, 3},
               {191, 24}, {192, 25}, {632, 80}, {639, 80}};
  for (const auto& c : cases) EXPECT_EQ(CellOfPixel(c.Pixel), c.Cell) << "pixel " << c.Pixel;
}

TEST(MouseTest, MouseInsideIncludesTheEdges) {
  StartMachine(true);
  struct Case {
    int Row, Column;
    bool Inside;
  };
  for (const Case c : {Case{5, 10, true}, Case{5, 9, false}, Case{5, 11, false}, Case{4, 10, false},
                       Case{6, 10, false}}) {
    MouseRow = c.Row;
    MouseColumn = c.Column;
    EXPECT_EQ(MouseInside(5, 10, 5, 10), c.Inside) << c.Row << "," << c.Column;
  }
}

TEST(MouseTest, ReadMouseStateReportsLeftAndRightButOnlyAlone) {
  StartMachine(true);
  struct Case {
    int Button;  // terminal numbering: 0 left, 1 middle, 2 right
    int Left, Right;
  };
  for (const Case c : {Case{0, 1, 0}, Case{2, 0, 1}, Case{1, 0, 0}}) {
    FeedMouseReport({MouseReport::Press, c.Button, 8, 9});
    int right = 0, left = 0;
    // The right button comes first; swapped arguments would still compile, as both are int.
    ReadMouseState(right, left);
    EXPECT_EQ(left, c.Left) << "button " << c.Button;
    EXPECT_EQ(right, c.Right) << "button " << c.Button;
    EXPECT_EQ(MouseRow, 8);
    EXPECT_EQ(MouseColumn, 9);
    FeedMouseReport({MouseReport::Release, c.Button, 8, 9});
  }
  // Left and middle together: the status is neither 1 nor 3.
  FeedMouseReport({MouseReport::Press, 0, 2, 2});
  FeedMouseReport({MouseReport::Press, 1, 2, 2});
  int right = 0, left = 0;
  ReadMouseState(right, left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

TEST(MouseTest, PressesAreCountedBetweenReadsAndAReleaseClearsEveryButton) {
  StartMachine(true);
  FeedMouseReport({MouseReport::Press, 0, 4, 4});
  FeedMouseReport({MouseReport::Release, 0, 4, 4});
  FeedMouseReport({MouseReport::Press, 0, 6, 7});
  int count = 0;
  // A read hands over the presses since the last one and starts again from 0. It also sets the
  // position to the latest press, here 6,7 and not 4,4.
  ReadPressCount(0, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(MouseRow, 6);
  EXPECT_EQ(MouseColumn, 7);
  ReadPressCount(0, count);
  EXPECT_EQ(count, 0);
  // A release reported without its button still ends the hold.
  FeedMouseReport({MouseReport::Release, 1, 6, 7});
  EXPECT_FALSE(MouseButtonHeld());
  // A drag whose press was lost counts as a press.
  FeedMouseReport({MouseReport::Motion, 0, 9, 9});
  // The count was read down to 0 above, so this press can come only from the motion report.
  ReadPressCount(0, count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(MouseButtonHeld());
}

}  // namespace
