// Where the dialog engine puts its frame, title, buttons, arrows, text and cursor.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/dialog_testing.h"
#include "platform/mouse_driver.h"

namespace {

constexpr unsigned char TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;
constexpr unsigned char Horizontal = 0xCD, Vertical = 0xBA;

// A centred ScrollText at row 3: a title of 10 characters, 30 lines of which the longest
// (line 7) has 40 characters, and " Ok ".
DialogCall ThirtyLineHelp() {
  DialogCall call;
  call.Title = "Ten chars!";
  call.Lines = NumberedLines(30);
  call.Lines[7] = "Line 07 is the longest line: 40 columns.";
  return call;
}

TEST(DialogLayout, ThirtyLineScrollTextHasEveryCellInPlace) {
  StartMachine();
  const DialogCall call = ThirtyLineHelp();
  ASSERT_EQ(call.Lines[7].size(), 40u);
  const ColourSet& c = call.Colours;
  Check([&] {
    // The frame: rows 3 to 22, columns 19 to 62.
    EXPECT_EQ(CharacterAt(3, 19), TopLeft);
    EXPECT_EQ(CharacterAt(3, 62), TopRight);
    EXPECT_EQ(CharacterAt(22, 19), BottomLeft);
    EXPECT_EQ(CharacterAt(22, 62), BottomRight);
    EXPECT_EQ(CharacterAt(12, 19), Vertical);
    EXPECT_EQ(CharacterAt(21, 62), Vertical);
    EXPECT_TRUE(RowHasAttribute(22, 19, 62, c.frame));
    EXPECT_EQ(AttributeAt(3, 18), 0x07);
    EXPECT_EQ(AttributeAt(23, 20), 0x07);
    // The shadow: columns 63 and 64 of rows 4 to 22, and row 23 from column 21 to 64.
    EXPECT_EQ(AttributeAt(3, 63), 0x07);
    for (int row = 4; row <= 22; ++row) {
      EXPECT_TRUE(RowHasAttribute(row, 63, 64, ShadowAttribute)) << "row " << row;
      EXPECT_EQ(AttributeAt(row, 65), 0x07) << "row " << row;
    }
    EXPECT_TRUE(RowHasAttribute(23, 21, 64, ShadowAttribute));
    // The title from column 36, the close box on columns 20 to 22.
    EXPECT_EQ(TextAt(3, 36, 47), " Ten chars! ");
    EXPECT_TRUE(RowHasAttribute(3, 36, 47, c.frame));
    EXPECT_EQ(CharacterAt(3, 35), Horizontal);
    EXPECT_EQ(CharacterAt(3, 48), Horizontal);
    EXPECT_EQ(TextAt(3, 20, 22), "[\xFE]");
    EXPECT_TRUE(RowHasAttribute(3, 20, 22, c.frame));
    // The separator on row 20.
    EXPECT_EQ(TextAt(20, 19, 62), "\xC7" + std::string(42, '\xC4') + "\xB6");
    EXPECT_TRUE(RowHasAttribute(20, 19, 62, c.frame));
    // The focused button on row 21 from column 38 to 43.
    EXPECT_EQ(TextAt(21, 37, 44), " \x10 Ok \x11 ");
    EXPECT_TRUE(RowHasAttribute(21, 38, 43, c.highlight));
    // Text rows 4 to 19, columns 21 to 60.
    for (int row = 4; row <= 19; ++row) {
      if (row == 10) continue;
      EXPECT_EQ(TextAt(row, 20, 28), " Line " + std::to_string(row - 3 + 100).substr(1) + " ")
          << "row " << row;
    }
    EXPECT_EQ(TextAt(10, 20, 61), " " + call.Lines[7] + " ");
    // The text area is drawn in text; the frame filled the interior in its own attribute.
    EXPECT_TRUE(RowHasAttribute(10, 21, 60, c.text));
    EXPECT_EQ(AttributeAt(10, 20), c.frame);
    EXPECT_EQ(AttributeAt(10, 61), c.frame);
    EXPECT_EQ(CharacterAt(10, 62), Vertical);
    // The arrows on column 62.
    EXPECT_EQ(CharacterAt(4, 62), 30);
    EXPECT_EQ(CharacterAt(5, 62), 24);
    EXPECT_EQ(CharacterAt(18, 62), 25);
    EXPECT_EQ(CharacterAt(19, 62), 31);
    EXPECT_EQ(AttributeAt(4, 62), c.frame);
    // The hardware cursor just right of the text on the current row.
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_TRUE(cursor.Visible);
    EXPECT_EQ(cursor.Row, 4);
    EXPECT_EQ(cursor.Column, 61);
    // The pointer is shown while the dialog waits.
    EXPECT_EQ(MousePointerCounter(), 0);
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

// SelectList at top row 6 shows 13 rows; where the current line opens.
struct InitialPosition {
  int LineCount;
  int CurrentLine;
  int TopLine;    // the line on the first text row
  int CursorRow;  // the text row of the bar
};

// A failure names the case, not the bytes of the record.
void PrintTo(const InitialPosition& c, std::ostream* os) {
  *os << c.LineCount << " lines at " << c.CurrentLine;
}

class DialogInitialPosition : public testing::TestWithParam<InitialPosition> {};

TEST_P(DialogInitialPosition, PlacesTheBarAndFillsTheWindow) {
  const InitialPosition& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Style = SelectList;
  call.TopRow = 6;
  call.Lines = NumberedLines(p.LineCount);
  call.CurrentLine = p.CurrentLine;
  // Width 8 centred: left column 35, text from column 37, interior 36 to 45.
  Check([&] {
    EXPECT_EQ(NumberShownAt(7, 37), p.TopLine);
    EXPECT_EQ(NumberShownAt(19, 37), p.TopLine + 12);
    EXPECT_EQ(BarRow(7, 19, 36, TestColours.highlight), 6 + p.CursorRow);
    EXPECT_TRUE(RowHasAttribute(6 + p.CursorRow, 36, 45, TestColours.highlight));
    // A list shows a bar, not the text cursor.
    EXPECT_FALSE(VideoReadCursor(0).Visible);
  });
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  EXPECT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.TopLine + p.CursorRow - 1);
}

INSTANTIATE_TEST_SUITE_P(
    SelectList, DialogInitialPosition,
    testing::Values(InitialPosition{20, 15, 8, 8}, InitialPosition{20, 20, 8, 13},
                    InitialPosition{40, 13, 13, 1}, InitialPosition{40, 26, 26, 1},
                    InitialPosition{14, 1, 1, 1}, InitialPosition{40, 14, 14, 1},
                    InitialPosition{40, 0, 1, 1},     // clamped up
                    InitialPosition{20, 99, 8, 13}),  // clamped down
    [](const auto& info) {
      return std::to_string(info.param.LineCount) + "LinesAt" +
             std::to_string(info.param.CurrentLine);
    });

TEST(DialogLayout, GivenLeftColumnKeepsTheFullHeightWithoutArrowsOrShadow) {
  StartMachine();
  DialogCall call;
  call.Title = "*.XEL";
  call.Lines = {"", "A.XEL", "B.XEL", "C.XEL"};
  call.TopRow = 6;
  call.LeftColumn = 9;
  call.Style = SelectList;
  call.Buttons = {"", "Open", "Drive", "Type", "Cancel"};
  // The button row is 35 columns wide, so the frame spans columns 9 to 47.
  Check([&] {
    EXPECT_EQ(CharacterAt(6, 9), TopLeft);
    EXPECT_EQ(CharacterAt(6, 47), TopRight);
    EXPECT_EQ(CharacterAt(22, 9), BottomLeft);
    EXPECT_EQ(CharacterAt(22, 47), BottomRight);
    EXPECT_EQ(TextAt(7, 11, 15), "A.XEL");
    EXPECT_EQ(TextAt(9, 11, 15), "C.XEL");
    for (int row = 10; row <= 19; ++row) {
      EXPECT_EQ(TextAt(row, 9, 47), "\xBA" + std::string(37, ' ') + "\xBA") << "row " << row;
      // Filled by the frame, never drawn as text.
      EXPECT_TRUE(RowHasAttribute(row, 10, 46, TestColours.frame)) << "row " << row;
    }
    EXPECT_EQ(CharacterAt(20, 9), 0xC7);
    // No arrows: the right side line is whole.
    for (int row = 7; row <= 19; ++row) EXPECT_EQ(CharacterAt(row, 47), Vertical) << row;
    // No shadow.
    for (int row = 7; row <= 23; ++row) {
      EXPECT_TRUE(RowHasAttribute(row, 48, 49, 0x07)) << "row " << row;
    }
    EXPECT_TRUE(RowHasAttribute(23, 9, 49, 0x07));
    // The buttons from columns 13, 21, 30 and 38, "Open" focused.
    EXPECT_EQ(TextAt(21, 12, 45), "\x10Open\x11   Drive    Type    Cancel  ");
    EXPECT_EQ(BarRow(7, 19, 10, TestColours.highlight), 7);
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

// Button columns: the gap is 3 after a one-character first label, 4 otherwise, and the row of
// buttons is centred on the text width.
struct ButtonPlacement {
  const char* Name;
  std::string Title;
  std::vector<std::string> Buttons;
  int LineCount;
  int Focus;
  int ButtonRow;
  std::vector<int> Columns;  // first character of each label, from button 1
};

void PrintTo(const ButtonPlacement& c, std::ostream* os) { *os << c.Name; }

class DialogButtons : public testing::TestWithParam<ButtonPlacement> {};

TEST_P(DialogButtons, LabelsStandAtTheirColumns) {
  const ButtonPlacement& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Title = p.Title;
  call.Buttons = p.Buttons;
  call.Lines = NumberedLines(p.LineCount);
  call.Focus = p.Focus;
  Check([&] {
    // A focus above the number of buttons is the last one.
    const int focus = std::min(p.Focus, static_cast<int>(p.Buttons.size()) - 1);
    for (std::size_t i = 1; i < p.Buttons.size(); ++i) {
      const std::string& label = p.Buttons[i];
      const int column = p.Columns[i - 1];
      const bool focused = static_cast<int>(i) == focus;
      EXPECT_EQ(TextAt(p.ButtonRow, column - 1, column + static_cast<int>(label.size())),
                (focused ? "\x10" : " ") + label + (focused ? "\x11" : " "))
          << "button " << i;
      EXPECT_EQ(AttributeAt(p.ButtonRow, column),
                focused ? TestColours.highlight : TestColours.text)
          << "button " << i;
    }
    EXPECT_EQ(MarkedLabelColumn(p.ButtonRow), p.Columns[static_cast<std::size_t>(focus) - 1]);
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, DialogButtons,
    testing::Values(
        ButtonPlacement{"MultipleChoice",
                        "Multiple choice answer Testing",
                        {"", "1", "2", "3", "4", "5", "Exit this test"},
                        16,
                        1,
                        21,
                        {24, 28, 32, 36, 40, 44}},
        ButtonPlacement{"SingleAnswer",
                        "Single Answer Testing",
                        {"", " Ok ", "Knew this answer", "Did not know", "Exit this test"},
                        8,
                        2,
                        13,
                        {12, 20, 40, 56}},
        ButtonPlacement{"OneOk", "Help", {"", " Ok "}, 20, 1, 21, {39}},
        ButtonPlacement{
            "FocusAboveCountIsLast", "", {"", "Details", "Cancel"}, 5, 9, 10, {32, 43}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The column of the blank before the title: (width - length) / 2 + left + 1 rounded to the
// nearest whole number, a half to the even neighbour, then raised by 1 when it is odd. The
// left column of a centred frame is (80 - width) \ 2 - 1.
struct TitlePlacement {
  const char* Name;
  int TextWidth;
  int TitleLength;
  int Column;
};

void PrintTo(const TitlePlacement& c, std::ostream* os) { *os << c.Name; }

class DialogTitle : public testing::TestWithParam<TitlePlacement> {};

TEST_P(DialogTitle, StandsOnAnEvenColumn) {
  const TitlePlacement& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Title = std::string(static_cast<std::size_t>(p.TitleLength), 'T');
  call.Lines[3] = std::string(static_cast<std::size_t>(p.TextWidth), 'w');
  Check([&] {
    // The cell before is the border or, right after it, the close box's bracket.
    EXPECT_EQ(TextAt(3, p.Column, p.Column + p.TitleLength + 2), " " + call.Title + " \xCD");
    EXPECT_NE(CharacterAt(3, p.Column - 1), ' ');
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DialogTitle,
    testing::Values(TitlePlacement{"Width40Title10", 40, 10, 36},  // left 19: 35, made even
                    TitlePlacement{"Width39Title30", 39, 30, 24},  // left 19: 24.5 goes to 24
                    TitlePlacement{"Width37Title30", 37, 30, 24},  // left 20: 24.5 goes to 24
                    TitlePlacement{"Width74Title4", 74, 4, 38},    // left 2: 38
                    // Browse lists of 21 columns (the width of Details and Cancel), left 28,
                    // under the titles "Ctrl-Z", "Duplicates" and "Five questions": a half
                    // with an even left column, where rounding only the half-term would give
                    // the next even column.
                    TitlePlacement{"BrowseCtrlZ", 21, 6, 36},          // 36.5 goes to 36
                    TitlePlacement{"BrowseDuplicates", 21, 10, 34},    // 34.5 goes to 34
                    TitlePlacement{"BrowseFiveQuestions", 21, 14, 32}  // 32.5 goes to 32
                    ),
    [](const auto& info) { return std::string(info.param.Name); });

// A title longer than the text width less 3 is cut to that length: its first Head and last
// Tail characters with "..." between, or only its start where the room is too small for a
// character on each side of the dots, so that the top border keeps both corners and the close
// box; one longer than the width less 6 moves clear of both.
struct LongTitle {
  const char* Name;
  int LeftColumn;  // -1 centred
  int TitleLength;
  int Left;    // of the frame
  int Width;   // the text width
  int Column;  // of the blank before the title
  int Head;
  int Tail;
};

void PrintTo(const LongTitle& c, std::ostream* os) { *os << c.Name; }

class DialogLongTitle : public testing::TestWithParam<LongTitle> {};

TEST_P(DialogLongTitle, IsCutBetweenTheCloseBoxAndTheCorner) {
  const LongTitle& p = GetParam();
  StartMachine();
  DialogCall call;
  for (int i = 0; i < p.TitleLength; ++i) call.Title += static_cast<char>('a' + i % 26);
  call.LeftColumn = p.LeftColumn;
  const auto length = static_cast<std::size_t>(p.TitleLength);
  const auto head = static_cast<std::size_t>(p.Head), tail = static_cast<std::size_t>(p.Tail);
  const std::string shown =
      call.Title.substr(0, head) + (tail > 0 ? "..." : "") + call.Title.substr(length - tail);
  const int right = p.Left + p.Width + 3;
  std::string border =
      "\xC9[\xFE]" + std::string(static_cast<std::size_t>(p.Width) - 1, '\xCD') + "\xBB";
  if (!shown.empty()) {
    border.replace(static_cast<std::size_t>(p.Column - p.Left), shown.size() + 2,
                   " " + shown + " ");
  }
  Check([&] {
    EXPECT_EQ(TextAt(3, p.Left, right), border);
    EXPECT_TRUE(RowHasAttribute(3, p.Left, right, TestColours.frame));
    EXPECT_EQ(AttributeAt(3, p.Left - 1), 0x07);
    EXPECT_EQ(AttributeAt(3, right + 1), 0x07);
    // Nothing ran on into the next row.
    EXPECT_EQ(CharacterAt(4, p.Left), Vertical);
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DialogLongTitle,
                         testing::Values(LongTitle{"CentredWhole68", -1, 68, 2, 74, 6, 68, 0},
                                         LongTitle{"CentredWhole69", -1, 69, 2, 74, 6, 69, 0},
                                         LongTitle{"CentredWhole71", -1, 71, 2, 74, 6, 71, 0},
                                         LongTitle{"CentredCut72", -1, 72, 2, 74, 6, 34, 34},
                                         LongTitle{"CentredCut200", -1, 200, 2, 74, 6, 34, 34},
                                         LongTitle{"GivenLeft40", 40, 40, 40, 34, 44, 14, 14},
                                         LongTitle{"GivenLeft62RoomFor9", 62, 9, 62, 12, 66, 9, 0},
                                         LongTitle{"GivenLeft63RoomFor8", 63, 9, 63, 11, 67, 3, 2},
                                         LongTitle{"GivenLeft64RoomFor7", 64, 9, 64, 10, 68, 2, 2},
                                         LongTitle{"GivenLeft66RoomFor5", 66, 9, 66, 8, 70, 1, 1},
                                         LongTitle{"GivenLeft68RoomFor3", 68, 9, 68, 6, 72, 3, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogLayout, EmptyTitleLeavesOnlyTheCloseBoxInTheBorder) {
  StartMachine();
  DialogCall call;  // width 8, frame columns 35 to 46
  Check([&] { EXPECT_EQ(TextAt(3, 35, 46), "\xC9[\xFE]" + std::string(7, '\xCD') + "\xBB"); });
  EXPECT_FALSE(RunCall(call).Returned);
}

// The text cursor stands beside the text only when there are more lines than rows, and never
// in a list; the arrows show beside more than 4 rows, and never in CentredText.
struct MarksCase {
  const char* Name;
  DialogStyle Style;
  int LineCount;
  int TopRow;
  bool Cursor;
  int Row;  // of the cursor, at column 45
  bool Arrows;
};

void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.Name; }

class DialogMarks : public testing::TestWithParam<MarksCase> {};

TEST_P(DialogMarks, CursorAndArrowsShowOnlyWhereTheyServe) {
  const MarksCase& p = GetParam();
  StartMachine();
  DialogCall call;  // width 8: left column 35, arrows on column 46
  call.Style = p.Style;
  call.Lines = NumberedLines(p.LineCount);
  call.TopRow = p.TopRow;
  const int rows = std::min(19 - p.TopRow, p.LineCount);
  Check([&] {
    const CursorState cursor = VideoReadCursor(0);
    EXPECT_EQ(cursor.Visible, p.Cursor);
    if (p.Cursor) {
      EXPECT_EQ(cursor.Row, p.Row);
      EXPECT_EQ(cursor.Column, 45);
    }
    const std::string arrows{'\x1E', '\x18', '\x19', '\x1F'};
    const std::string sides(4, '\xBA');
    const std::string shown{static_cast<char>(CharacterAt(p.TopRow + 1, 46)),
                            static_cast<char>(CharacterAt(p.TopRow + 2, 46)),
                            static_cast<char>(CharacterAt(p.TopRow + rows - 1, 46)),
                            static_cast<char>(CharacterAt(p.TopRow + rows, 46))};
    EXPECT_EQ(shown, p.Arrows ? arrows : sides);
  });
  Key(Keys::Esc);
  EXPECT_TRUE(RunCall(call).Returned);
  EXPECT_FALSE(VideoReadCursor(0).Visible);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DialogMarks,
    testing::Values(MarksCase{"ScrollTextFull", ScrollText, 16, 3, false, 0, true},
                    MarksCase{"ScrollTextMore", ScrollText, 17, 3, true, 4, true},
                    MarksCase{"ScrollTextFiveRows", ScrollText, 5, 3, false, 0, true},
                    MarksCase{"CentredTextMore", CentredText, 13, 7, true, 8, false},
                    MarksCase{"CentredTextFull", CentredText, 12, 7, false, 0, false},
                    MarksCase{"SelectListMore", SelectList, 30, 3, false, 0, true},
                    MarksCase{"SelectListFourRows", SelectList, 4, 3, false, 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogLayout, CentredTextCentresEachLineOnTheScreenWithEmphasis) {
  StartMachine();
  DialogCall call;
  call.Style = CentredText;
  call.TopRow = 7;
  call.Lines = {"", "", "Press <Enter> now", "odd", std::string(12, ' ')};
  Check([&] {
    // 17 characters from column 32; the brackets are blanks in the text attribute.
    EXPECT_EQ(TextAt(9, 32, 48), "Press  Enter  now");
    EXPECT_TRUE(RowHasAttribute(9, 32, 38, TestColours.text));
    EXPECT_TRUE(RowHasAttribute(9, 39, 43, TestColours.title));
    EXPECT_TRUE(RowHasAttribute(9, 44, 48, TestColours.text));
    // 3 characters from column 39.
    EXPECT_EQ(TextAt(10, 38, 42), " odd ");
  });
  EXPECT_FALSE(RunCall(call).Returned);
}

}  // namespace

// Arguments outside what callers promise still stay inside the lists given: lines past the
// end of the list show blank, and a focus below 1 is the first button.
struct OutOfRangeCall {
  const char* Name;
  int ListedLines;  // entries after entry 0
  int LastLine;
  int FocusIn;
  std::vector<int> Keys;
  int Result;
  int Focus;
};

void PrintTo(const OutOfRangeCall& c, std::ostream* os) { *os << c.Name; }

class DialogOutOfRange : public testing::TestWithParam<OutOfRangeCall> {};

TEST_P(DialogOutOfRange, ReadsOnlyTheListsGiven) {
  const OutOfRangeCall& p = GetParam();
  StartMachine();
  DialogCall call;
  call.Lines = NumberedLines(p.ListedLines);
  call.LastLine = p.LastLine;
  call.Buttons = {"", "Alpha", "Beta"};  // width 17: left column 30, text from column 32
  call.Focus = p.FocusIn;
  Check([&] {
    for (int row = 4; row < 4 + p.LastLine; ++row) {
      const int line = row - 3;
      EXPECT_EQ(NumberShownAt(row, 32), line <= p.ListedLines ? line : 0) << "row " << row;
      if (line > p.ListedLines) {
        EXPECT_EQ(TextAt(row, 32, 48), std::string(17, ' ')) << "row " << row;
      }
    }
  });
  for (const int key : p.Keys) Key(key);
  Key(Keys::Enter);
  const DialogOutcome outcome = RunCall(call);
  ASSERT_TRUE(outcome.Returned);
  EXPECT_EQ(outcome.Result, p.Result);
  EXPECT_EQ(outcome.Focus, p.Focus);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DialogOutOfRange,
    testing::Values(OutOfRangeCall{"LastLinePastTheList", 3, 10, 1, {Keys::End}, 10, 1},
                    OutOfRangeCall{"NoLinesListed", 0, 1, 1, {Keys::Down}, 1, 1},
                    OutOfRangeCall{"FocusBelowOne", 3, 3, 0, {}, 1, 1},
                    OutOfRangeCall{"NegativeFocus", 3, 3, -4, {Keys::Tab}, 1, 2}),
    [](const auto& info) { return std::string(info.param.Name); });
