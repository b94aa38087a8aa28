/*
 * Checks text output, attribute painting, scrolling and the cursor by reading the page and cursor
 * state back after each call. The fixture starts the machine anew before each test, and the
 * expectations for untouched cells rely on the blank page in attribute 0x07 that this gives. Rows
 * and columns count from 1, and the 25 rows of 80 cells act as one run, so output that passes
 * column 80 goes on in the next row.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include "platform/mouse_driver.h"
#include "platform/pc_services.h"
#include "support/page_reading.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { StartMachine(); }
};

TEST_F(ScreenTest, PutTextRunsOnIntoTheNextRow) {
  PutText(1, 75, "ABCDEFGHIJ", 0x1E);
  EXPECT_EQ(TextAt(1, 75, 80), "ABCDEF");
  EXPECT_EQ(TextAt(2, 1, 4), "GHIJ");
  EXPECT_TRUE(RowHasAttribute(1, 75, 80, 0x1E));
  EXPECT_TRUE(RowHasAttribute(2, 1, 4, 0x1E));
  EXPECT_EQ(CharacterAt(2, 5), ' ');
  EXPECT_EQ(AttributeAt(2, 5), 0x07);
}

TEST_F(ScreenTest, PutTextOfNothingChangesNothing) {
  PutText(5, 5, "", 0x70);
  EXPECT_TRUE(RowHasAttribute(5, 1, 80, 0x07));
}

TEST_F(ScreenTest, WritesPastTheLastCellAreDropped) {
  PutText(25, 78, "XYZ123", 0x70);
  EXPECT_EQ(TextAt(25, 78, 80), "XYZ");
  // Five cells are asked for but only one is left on the page, so the other four must be dropped.
  PaintAttributes(25, 80, 5, 0x4F);
  EXPECT_EQ(AttributeAt(25, 80), 0x4F);
  PutText(0, 1, "above", 0x70);  // row 0 lies before the page
  EXPECT_EQ(RowText(1), "");
}

TEST_F(ScreenTest, PutMarkupEmphasisesMarkedWordsAndKeepsBlanksNormal) {
  constexpr TextAttribute N = 0x17, E = 0x1E;
  // Each mark turns into a blank instead of vanishing, so the text keeps its 15 cells. Only
  // columns 4 to 6 and 8 to 12, the two words, get E; the blank between them stays N.
  PutMarkup(3, 1, "a <two words> z", N, E);
  EXPECT_EQ(TextAt(3, 1, 15), "a  two words  z");
  const TextAttribute expected[] = {N, N, N, E, E, E, N, E, E, E, E, E, N, N, N};
  for (int column = 1; column <= 15; ++column) {
    EXPECT_EQ(AttributeAt(3, column), expected[column - 1]) << "column " << column;
  }
}

TEST_F(ScreenTest, PutMarkupWithoutMarksIsPlainText) {
  PutMarkup(4, 10, "no marks here", 0x30, 0x31);
  EXPECT_EQ(TextAt(4, 10, 22), "no marks here");
  EXPECT_TRUE(RowHasAttribute(4, 10, 22, 0x30));
}

TEST_F(ScreenTest, PaintAttributesLeavesCharactersAndRunsOn) {
  PutText(7, 79, "abcd", 0x07);
  PaintAttributes(7, 80, 3, 0x70);
  EXPECT_EQ(AttributeAt(7, 79), 0x07);
  EXPECT_EQ(AttributeAt(7, 80), 0x70);
  EXPECT_EQ(AttributeAt(8, 1), 0x70);
  EXPECT_EQ(AttributeAt(8, 2), 0x70);
  EXPECT_EQ(AttributeAt(8, 3), 0x07);
  EXPECT_EQ(TextAt(7, 79, 80) + TextAt(8, 1, 2), "abcd");
  PaintAttributes(9, 1, 0, 0x70);
  EXPECT_TRUE(RowHasAttribute(9, 1, 80, 0x07));
}

TEST_F(ScreenTest, PutCentredRoundsHalvesToEven) {
  struct Case {
    int Length;
    int Column;
  };
  // The columns follow 41 - length / 2: 5 gives 38.5 and 7 gives 37.5, both rounded to 38, while 9
  // gives 36.5, rounded to 36. Always rounding up would fail for 5 and 9, always rounding down for
  // 7.
  for (const Case c : {Case{5, 38}, Case{7, 38}, Case{9, 36}, Case{6, 38}, Case{80, 1}}) {
    // Without a fresh page, the nine characters written from column 36 would still fill column 37,
    // which must be blank for length 6.
    StartMachine();
    PutCentred(std::string(c.Length, 'x'), 2, 0x70);
    EXPECT_EQ(CharacterAt(2, c.Column), 'x') << "length " << c.Length;
    if (c.Column > 1) {
      EXPECT_EQ(CharacterAt(2, c.Column - 1), ' ') << "length " << c.Length;
    }
  }
  StartMachine();
  PutCentred("", 2, 0x70);
  EXPECT_TRUE(RowHasAttribute(2, 1, 80, 0x07));
}

TEST_F(ScreenTest, WriteStatusLineBlanksTheRestOfTheRowAndPairsThePointer) {
  PutText(25, 1, std::string(80, '#'), 0x07);
  const int counter = MousePointerCounter();
  WriteStatusLine(25, std::string(30, 'S'), 0x70);
  EXPECT_EQ(RowText(25), std::string(30, 'S'));
  EXPECT_TRUE(RowHasAttribute(25, 1, 80, 0x70));
  EXPECT_EQ(MousePointerCounter(), counter);
}

TEST_F(ScreenTest, ScrollRectangleMovesOnlyTheRectangle) {
  for (int row = 1; row <= 25; ++row)
    PutText(row, 1, std::string(80, static_cast<char>('A' + row - 1)), 0x07);
  // Rows 4 to 16 move up by one within columns 10 to 50: row 4 takes the E of row 5, its own D is
  // lost, and row 16 is blanked in the given attribute.
  ScrollRectangle(ScrollDirection::Up, 4, 10, 16, 50, 0x1E);
  EXPECT_EQ(TextAt(4, 10, 50), std::string(41, 'E'));
  EXPECT_EQ(TextAt(15, 10, 50), std::string(41, 'P'));
  EXPECT_EQ(TextAt(16, 10, 50), std::string(41, ' '));
  EXPECT_TRUE(RowHasAttribute(16, 10, 50, 0x1E));
  EXPECT_EQ(TextAt(4, 9, 9) + TextAt(4, 51, 51), "DD");  // outside the rectangle
  EXPECT_EQ(TextAt(3, 10, 50), std::string(41, 'C'));
  EXPECT_EQ(TextAt(17, 10, 50), std::string(41, 'Q'));

  // Works on the result of the first scroll, so the lost D does not return: E and P go back to
  // rows 5 and 16, and row 4 becomes the blank one.
  ScrollRectangle(ScrollDirection::Down, 4, 10, 16, 50, 0x30);
  EXPECT_EQ(TextAt(4, 10, 50), std::string(41, ' '));
  EXPECT_TRUE(RowHasAttribute(4, 10, 50, 0x30));
  EXPECT_EQ(TextAt(5, 10, 50), std::string(41, 'E'));
  EXPECT_EQ(TextAt(16, 10, 50), std::string(41, 'P'));
}

TEST_F(ScreenTest, CursorOperationsReachTheHardwareCursor) {
  SetCursorPosition(12, 34);
  SetCursorShape(0, 7);
  SetCursorVisible(false);
  const CursorState cursor = VideoReadCursor(0);
  EXPECT_EQ(cursor.Row, 12);
  EXPECT_EQ(cursor.Column, 34);
  EXPECT_EQ(cursor.FirstLine, 0);
  EXPECT_EQ(cursor.LastLine, 7);
  EXPECT_FALSE(cursor.Visible);
}

}  // namespace
