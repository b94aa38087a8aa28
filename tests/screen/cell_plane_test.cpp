// Characters beyond code page 437 on the page: the plane PutText fills, and everything that
// copies or moves cells carrying it along.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc_services.h"
#include "screen/screen.h"
#include "screen/windows.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

std::string Carried(const std::string& utf8) { return CarriedText(utf8).value(); }

const PlaneCell& PlaneAt(int row, int column) {
  return TextPlane()[(row - 1) * PageColumns + (column - 1)];
}

std::string PlaneText(int row, int column) {
  const PlaneCell& cell = PlaneAt(row, column);
  return cell.Size == RightHalf ? "<right half>" : std::string(cell.Utf8, cell.Size);
}

class CellPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override { StartMachine(); }
};

TEST_F(CellPlaneTest, PutTextFillsThePlaneAndLeavesCodePage437ToThePage) {
  // a, Ж, 日 (two cells), q with a combining acute, z
  PutText(3, 10, Carried("a\xD0\x96\xE6\x97\xA5q\xCC\x81z"), 0x1E);
  EXPECT_EQ(TextAt(3, 10, 15), "a?? qz");  // what a terminal without Unicode shows
  EXPECT_EQ(PlaneAt(3, 10).Size, 0);
  EXPECT_EQ(PlaneText(3, 11), "\xD0\x96");
  EXPECT_EQ(PlaneText(3, 12), "\xE6\x97\xA5");
  EXPECT_EQ(PlaneText(3, 13), "<right half>");
  EXPECT_EQ(PlaneText(3, 14), "q\xCC\x81");
  EXPECT_EQ(PlaneAt(3, 15).Size, 0);
  EXPECT_TRUE(RowHasAttribute(3, 10, 15, 0x1E));
  EXPECT_EQ(RowUtf8(3), std::string(9, ' ') + "a\xD0\x96\xE6\x97\xA5q\xCC\x81z");
  // A code page 437 text over them clears the plane.
  PutText(3, 10,
          "\x82t\x82"
          "abc",
          0x07);
  for (int column = 10; column <= 15; ++column) EXPECT_EQ(PlaneAt(3, column).Size, 0) << column;
}

// A ZWJ sequence is written as its glyphs, each in its own cells and none holding the joiner
// (a terminal joins the character after one into the cell before it); a Hindi vowel sign takes
// a cell of its own, a virama joins its consonant.
TEST_F(CellPlaneTest, AZwjSequenceIsWrittenAsItsGlyphsWithoutTheJoiner) {
  PutText(2, 1, Carried("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9|"), 0x07);  // 👨‍👩|
  EXPECT_EQ(PlaneText(2, 1), "\xF0\x9F\x91\xA8");
  EXPECT_EQ(PlaneText(2, 2), "<right half>");
  EXPECT_EQ(PlaneText(2, 3), "\xF0\x9F\x91\xA9");
  EXPECT_EQ(PlaneText(2, 4), "<right half>");
  EXPECT_EQ(CharacterAt(2, 5), '|');
  PutText(3, 1, Carried("\xE0\xA4\x9C\xE0\xA4\xBE\xE0\xA4\xB8\xE0\xA5\x8D|"), 0x07);  // जास्|
  EXPECT_EQ(PlaneText(3, 1), "\xE0\xA4\x9C");
  EXPECT_EQ(PlaneText(3, 2), "\xE0\xA4\xBE");
  EXPECT_EQ(PlaneText(3, 3), "\xE0\xA4\xB8\xE0\xA5\x8D");
  EXPECT_EQ(CharacterAt(3, 4), '|');
}

TEST_F(CellPlaneTest, WritingHalfOfADoubleWidthCharacterBlanksTheOtherHalf) {
  const std::string kanji = Carried("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本: columns 5-8
  PutText(1, 5, kanji, 0x07);
  PutText(1, 6, "x", 0x07);  // over the right half of 日
  EXPECT_EQ(RowUtf8(1), "     x\xE6\x9C\xAC");
  EXPECT_EQ(PlaneAt(1, 5).Size, 0);
  EXPECT_EQ(CharacterAt(1, 5), ' ');
  PutText(1, 7, "y", 0x07);  // over the left half of 本
  EXPECT_EQ(RowUtf8(1), "     xy");
  EXPECT_EQ(PlaneAt(1, 8).Size, 0);
  // A double-width character never starts in the last column: a blank stands there.
  PutText(2, 80, kanji, 0x07);
  EXPECT_EQ(CharacterAt(2, 80), ' ');
  EXPECT_EQ(PlaneText(3, 1), "\xE6\x97\xA5");
}

TEST_F(CellPlaneTest, ScreenCopiesAndScrollsCarryThePlane) {
  const ScreenCopy plain = SaveScreen();
  EXPECT_EQ(plain.size(), static_cast<std::size_t>(PageBytes));  // no plane in use: none kept
  PutText(5, 1, Carried("\xD0\x96\xE6\x97\xA5"), 0x07);
  const ScreenCopy withPlane = SaveScreen();
  PutText(5, 1, "abc", 0x07);
  RestoreScreen(withPlane);
  EXPECT_EQ(RowUtf8(5), "\xD0\x96\xE6\x97\xA5");
  RestoreScreen(plain);
  EXPECT_EQ(PlaneAt(5, 1).Size, 0);
  EXPECT_EQ(RowUtf8(5), "");

  RestoreScreen(withPlane);
  ScrollRectangle(ScrollDirection::Up, 2, 1, 5, 80, 0x07);
  EXPECT_EQ(RowUtf8(4), "\xD0\x96\xE6\x97\xA5");
  EXPECT_EQ(PlaneAt(5, 1).Size, 0);  // the freed row is blank
  ScrollRectangle(ScrollDirection::Down, 4, 1, 6, 80, 0x07);
  EXPECT_EQ(RowUtf8(5), "\xD0\x96\xE6\x97\xA5");
  EXPECT_EQ(PlaneAt(4, 1).Size, 0);
}

TEST_F(CellPlaneTest, CentringAndCutsMeasureCells) {
  const std::string japanese = Carried("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // 6 cells
  PutCentred(japanese, 2, 0x07);
  EXPECT_EQ(PlaneText(2, 38), "\xE6\x97\xA5");  // (80 - 6) / 2 + 1
  EXPECT_EQ(Utf8Text(KeptEnd(japanese, 5)), "...\xE8\xAA\x9E");
  EXPECT_EQ(Utf8Text(KeptEnd(japanese, 4)), "... ");
  EXPECT_EQ(Utf8Text(KeptEnds(japanese + japanese, 9)), "\xE6\x97\xA5 ... \xE8\xAA\x9E");
}

}  // namespace
