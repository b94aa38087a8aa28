/*
 * Checks the frames, their shadows and the saving and restoring of the page. The fixture fills the
 * page with dots in attribute 0x07, so a cell left alone can be told from one that a frame blanked
 * or a shadow recoloured.
 */
#include "screen/windows.h"

#include <gtest/gtest.h>

#include "support/page_reading.h"

namespace {

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMachine();
    for (int row = 1; row <= 25; ++row) PutText(row, 1, std::string(80, '.'), 0x07);
  }
};

TEST_F(WindowsTest, DoubleFrameOccupiesItsRectangle) {
  // The sizes are inner ones: 20 by 5 becomes 24 columns, 10 to 33, and 7 rows, 3 to 9, since a
  // border and a blank stand on each side and a line above and below.
  DrawDoubleFrame(3, 10, 20, 5, 0x1E, false);
  EXPECT_EQ(TextAt(3, 10, 33), "\xC9" + std::string(22, '\xCD') + "\xBB");
  for (int row = 4; row <= 8; ++row) {
    EXPECT_EQ(TextAt(row, 10, 33), "\xBA" + std::string(22, ' ') + "\xBA") << "row " << row;
  }
  EXPECT_EQ(TextAt(9, 10, 33), "\xC8" + std::string(22, '\xCD') + "\xBC");
  for (int row = 3; row <= 9; ++row) EXPECT_TRUE(RowHasAttribute(row, 10, 33, 0x1E));
  EXPECT_EQ(TextAt(10, 10, 33), std::string(24, '.'));
  EXPECT_EQ(TextAt(3, 9, 9) + TextAt(3, 34, 34), "..");
  EXPECT_TRUE(RowHasAttribute(4, 34, 35, 0x07));
}

TEST_F(WindowsTest, ShadowDarkensOnlyWhatTheFrameLeavesUncovered) {
  DrawSingleFrame(3, 10, 20, 5, 0x70, true);
  EXPECT_EQ(TextAt(3, 10, 10) + TextAt(9, 33, 33), "\xDA\xD9");
  for (int row = 4; row <= 9; ++row) {
    EXPECT_TRUE(RowHasAttribute(row, 34, 35, ShadowAttribute)) << "row " << row;
    EXPECT_EQ(TextAt(row, 34, 35), "..") << "row " << row;
  }
  // The lower shadow starts two columns in from the frame's left edge and ends two past its right
  // edge at 33.
  EXPECT_TRUE(RowHasAttribute(10, 12, 35, ShadowAttribute));
  EXPECT_EQ(TextAt(10, 12, 35), std::string(24, '.'));
  EXPECT_EQ(AttributeAt(10, 11), 0x07);
  EXPECT_EQ(AttributeAt(3, 34), 0x07);  // the top row casts no shadow to its right
  EXPECT_EQ(AttributeAt(11, 12), 0x07);
}

TEST_F(WindowsTest, ZeroSizesStillDrawCornersAndLines) {
  DrawDoubleFrame(5, 5, 0, 0, 0x17, false);
  EXPECT_EQ(TextAt(5, 5, 8), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(TextAt(6, 5, 8), "\xC8\xCD\xCD\xBC");
  DrawSingleFrame(10, 5, 0, 1, 0x17, false);
  EXPECT_EQ(TextAt(11, 5, 8), "\xB3  \xB3");
}

TEST_F(WindowsTest, RestoringGivesBackEveryCell) {
  const ScreenCopy before = SaveScreen();
  ASSERT_EQ(before.size(), static_cast<std::size_t>(PageBytes));
  const ScreenCopy first = SaveScreen();
  DrawDoubleFrame(2, 2, 40, 10, 0x1E, true);
  const ScreenCopy second = SaveScreen();
  DrawSingleFrame(6, 20, 30, 8, 0x4F, true);
  // Row 25 lies outside both windows and their shadows, so restoring must cover the whole page and
  // not just the window areas.
  PutText(25, 1, "scribble", 0x4E);
  // The copies go back in reverse order: second still holds the first window, and first holds the
  // page without either.
  RestoreScreen(second);
  EXPECT_EQ(SaveScreen(), second);
  RestoreScreen(first);
  EXPECT_EQ(SaveScreen(), before);
}

TEST_F(WindowsTest, EmptyCopyChangesNothing) {
  const ScreenCopy before = SaveScreen();
  RestoreScreen(ScreenCopy{});
  EXPECT_EQ(SaveScreen(), before);
}

}  // namespace
