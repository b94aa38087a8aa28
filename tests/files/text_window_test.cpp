/*
 * Draws text windows and notices on an emulated 80 by 25 screen, then reads characters and
 * attributes back to check frame, text and shadow. The fixture first covers the screen with dots
 * in attribute 0x07, so cells a window left alone can be told from those it changed. Rows and
 * columns count from 1.
 */
#include "files/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/page_reading.h"

namespace {

const ColourSet Colours{0x1E, 0x1B, 0x17, 0x2F};

class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMachine();
    for (int row = 1; row <= 25; ++row) PutText(row, 1, std::string(80, '.'), 0x07);
  }
};

// The frame columns of the window whose top border is on the row: from its corner to the other.
std::pair<int, int> FrameColumns(int row) {
  const std::string text = TextAt(row, 1, 80);
  // find counts from 0, hence the + 1; a missing corner gives npos, which becomes column 0.
  return {static_cast<int>(text.find('\xC9')) + 1, static_cast<int>(text.find('\xBB')) + 1};
}

struct WidthCase {
  int LongestLine;
  int FirstColumn, LastColumn;
  // The shadow reaches two columns past the frame: 78 + 2 = 80 still fits, 79 + 2 = 81 does not.
  bool Shadow;
};

// A failure names the case, not the bytes of the record.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << "longest line " << c.LongestLine; }

class TextWindowWidth : public TextWindowTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(TextWindowWidth, FrameFollowsTheLongestLineMadeEven) {
  const WidthCase c = GetParam();
  const std::vector<std::string> lines{"", "ab", std::string(c.LongestLine, 'x'), ""};
  EXPECT_EQ(TextWindow("", lines, 5, Colours), c.FirstColumn);
  EXPECT_EQ(FrameColumns(5), std::make_pair(c.FirstColumn, c.LastColumn));
  // The bottom border is as many rows below the top one as there are lines: 5 + 4 = 9.
  EXPECT_EQ(TextAt(9, c.FirstColumn, c.FirstColumn), "\xC8");
  EXPECT_EQ(AttributeAt(6, c.LastColumn), 0x1B);
  if (c.LastColumn <= 78) {
    EXPECT_EQ(AttributeAt(6, c.LastColumn + 1) == ShadowAttribute, c.Shadow);
  }

  // Nothing is drawn past the screen's right edge onto the next row's first cells.
  if (c.FirstColumn > 1) {
    // A frame starting in column 1 colours this cell itself, so only narrower windows can show a
    // wrapped shadow.
    EXPECT_EQ(AttributeAt(7, 1), 0x07);
  }
}

// Width is the longest line rounded up to even, plus 4, at most 80: 25 gives 26 + 4 = 30, centred
// in columns 26 to 55.
INSTANTIATE_TEST_SUITE_P(Widths, TextWindowWidth,
                         ::testing::Values(WidthCase{25, 26, 55, true}, WidthCase{2, 38, 43, true},
                                           WidthCase{72, 3, 78, true}, WidthCase{74, 2, 79, false},
                                           WidthCase{76, 1, 80, false},
                                           WidthCase{90, 1, 80, false}),
                         [](const auto& info) {
                           return "Longest" + std::to_string(info.param.LongestLine);
                         });

TEST_F(TextWindowTest, LinesAreCentredAndTheTitleStandsOnTheTopBorder) {
  const std::vector<std::string> lines{"", "", "Centre me", ""};
  const int left = TextWindow(" Caption", lines, 7, Colours);
  EXPECT_EQ(left, 34);
  EXPECT_EQ(TextAt(7, 38, 44), "Caption");  // the leading blank is dropped
  EXPECT_TRUE(RowHasAttribute(7, 38, 44, 0x1E));
  // The first entry belongs to the top border's row, so the third lands on 7 + 2 = 9.
  EXPECT_EQ(TextAt(9, 36, 44), "Centre me");
  EXPECT_TRUE(RowHasAttribute(9, 36, 44, 0x17));
  EXPECT_EQ(TextAt(8, 35, 46), std::string(12, ' '));
}

TEST_F(TextWindowTest, NoticeOfAnElevenCharacterName) {
  ShowNotice("", "C:\\QUIZ.XEL", Colours);
  EXPECT_EQ(FrameColumns(7), std::make_pair(33, 48));
  EXPECT_EQ(TextAt(11, 33, 33), "\xC8");
  EXPECT_EQ(TextAt(9, 36, 46), "C:\\QUIZ.XEL");
  // The shadow changes attributes only; the dots under it stay.
  EXPECT_EQ(TextAt(12, 33, 48), std::string(16, '.'));
  EXPECT_TRUE(RowHasAttribute(12, 35, 50, ShadowAttribute));
}

TEST_F(TextWindowTest, EmptyNoticeIsTheSmallestWindow) {
  ShowNotice("", "", Colours);
  EXPECT_EQ(FrameColumns(7), std::make_pair(38, 43));
}

TEST_F(TextWindowTest, NoticeTooWideForTheScreenKeepsTheEndOfTheName) {
  const std::string name = "C:\\" + std::string(90, 'D') + "\\LAST.XEL";
  ShowNotice("", name, Colours);
  EXPECT_EQ(FrameColumns(7), std::make_pair(1, 80));
  // 76 columns remain inside the frame: three dots and the last 73 of the name's 102 characters.
  EXPECT_EQ(TextAt(9, 3, 78), "..." + name.substr(name.size() - 73));
  EXPECT_EQ(TextAt(9, 80, 80), "\xBA");
  EXPECT_EQ(TextAt(12, 1, 80), std::string(80, '.'));  // no shadow past the screen
}

}  // namespace
