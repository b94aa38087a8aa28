// Message and confirmation boxes, and ButtonDialog beneath them: where they stand, what they
// answer, and that they leave the screen as they found it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_testing.h"
#include "dialogs/message_box.h"

namespace {

const std::string QuitLine1 = "Quit Xel";
const std::string QuitLine2 = "Are you sure you want to exit?";

TEST(MessageBox, QuitConfirmationStandsWhereItShould) {
  StartMachine();
  const ColourSet& c = TestColours;
  Check([&] {
    // The frame: rows 7 to 14, columns 24 to 57, with a shadow.
    EXPECT_EQ(CharacterAt(7, 24), 0xC9);
    EXPECT_EQ(CharacterAt(7, 57), 0xBB);
    EXPECT_EQ(CharacterAt(14, 24), 0xC8);
    EXPECT_EQ(CharacterAt(14, 57), 0xBC);
    EXPECT_EQ(AttributeAt(7, 23), 0x07);
    EXPECT_EQ(AttributeAt(15, 25), 0x07);
    for (int row = 8; row <= 14; ++row) {
      EXPECT_TRUE(RowHasAttribute(row, 58, 59, ShadowAttribute)) << "row " << row;
    }
    EXPECT_TRUE(RowHasAttribute(15, 26, 59, ShadowAttribute));
    // No title: the top border holds the close box and lines.
    EXPECT_EQ(TextAt(7, 25, 27), "[\xFE]");
    EXPECT_EQ(TextAt(7, 28, 56), std::string(29, '\xCD'));
    // An empty row, the two lines, a blank row.
    EXPECT_EQ(TextAt(8, 25, 56), std::string(32, ' '));
    EXPECT_EQ(TextAt(9, 36, 45), " " + QuitLine1 + " ");
    EXPECT_EQ(TextAt(10, 25, 56), " " + QuitLine2 + " ");
    EXPECT_TRUE(RowHasAttribute(10, 26, 55, c.text));
    EXPECT_TRUE(RowHasAttribute(8, 26, 55, c.text));
    EXPECT_EQ(AttributeAt(10, 25), c.frame);
    EXPECT_EQ(AttributeAt(10, 56), c.frame);
    EXPECT_EQ(TextAt(11, 25, 56), std::string(32, ' '));
    EXPECT_EQ(TextAt(12, 24, 57), std::string("\xC7").append(32, '\xC4').append("\xB6"));
    // "No" from column 35 to 38, "Yes" from 41 to 45 and focused.
    EXPECT_EQ(TextAt(13, 35, 38), " No ");
    EXPECT_TRUE(RowHasAttribute(13, 35, 38, c.text));
    EXPECT_EQ(TextAt(13, 41, 45), "\x10Yes\x11");
    EXPECT_TRUE(RowHasAttribute(13, 41, 45, c.highlight));
    // Four lines fit the four rows: no cursor.
    EXPECT_FALSE(VideoReadCursor(0).Visible);
  });
  int answer = -99;
  RunScripted([&] { answer = MessageBox(QuitLine1, QuitLine2, c, YesNoQuestion); });
  EXPECT_EQ(answer, -99);  // still open when the script ran out
}

// The blank last line makes the text at least 12 or 20 columns wide.
struct BoxWidth {
  const char* Name;
  int Kind;
  std::string Line1, Line2;
  int Left, Right;
};

// A failure names the case, not the bytes of the record.
void PrintTo(const BoxWidth& c, std::ostream* os) { *os << c.Name; }

class MessageBoxWidth : public testing::TestWithParam<BoxWidth> {};

TEST_P(MessageBoxWidth, FrameSpansTheColumns) {
  const BoxWidth& p = GetParam();
  StartMachine();
  Check([&] {
    EXPECT_EQ(CharacterAt(7, p.Left), 0xC9);
    EXPECT_EQ(CharacterAt(7, p.Right), 0xBB);
    EXPECT_EQ(CharacterAt(14, p.Left), 0xC8);
    EXPECT_EQ(CharacterAt(14, p.Right), 0xBC);
    EXPECT_EQ(AttributeAt(7, p.Left - 1), 0x07);
    EXPECT_EQ(AttributeAt(7, p.Right + 1), 0x07);
  });
  int answer = -99;
  RunScripted([&] { answer = MessageBox(p.Line1, p.Line2, TestColours, p.Kind); });
  EXPECT_EQ(answer, -99);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxWidth,
    testing::Values(BoxWidth{"OkShortLines", OkMessage, "No file", "loaded!", 33, 48},
                    BoxWidth{"OkEmptyLines", OkMessage, "", "", 33, 48},
                    BoxWidth{"QuestionShortLines", YesNoQuestion, "Confirm", "Sure?", 29, 52},
                    BoxWidth{"QuestionQuit", YesNoQuestion, QuitLine1, QuitLine2, 24, 57},
                    BoxWidth{"OkFortyColumns", OkMessage, "Could not open:",
                             "C:\\A\\LONG\\PATH\\TO\\SOME\\QUESTION\\FILE.XEL", 19, 62}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MessageBox, OkButtonIsCentredAndFocused) {
  StartMachine();
  Check([] { EXPECT_EQ(TextAt(13, 37, 44), " \x10 Ok \x11 "); });
  RunScripted([] { MessageBox("Hello", "", TestColours, OkMessage); });
}

// What each ending answers; the screen comes back as it was every time.
struct Answer {
  const char* Name;
  int Kind;
  std::function<void()> Script;
  int Expected;
};

void PrintTo(const Answer& c, std::ostream* os) { *os << c.Name; }

class MessageBoxAnswers : public testing::TestWithParam<Answer> {};

TEST_P(MessageBoxAnswers, AnswerAndRestoreTheScreen) {
  const Answer& p = GetParam();
  StartMachine();
  FillPage();
  const std::string before = WholePageImage();
  Idle(1);  // the clock is drawn over row 1 while the box waits
  p.Script();
  int answer = -99;
  RunScripted([&] { answer = MessageBox(QuitLine1, QuitLine2, TestColours, p.Kind); });
  EXPECT_EQ(answer, p.Expected);
  EXPECT_EQ(WholePageImage(), before);
  EXPECT_FALSE(VideoReadCursor(0).Visible);
}

// The quit box's close box is on columns 25 to 27, "No" on 35 to 38, "Yes" on 41 to 45; the
// same lines in an OkMessage give its close box the same place.
INSTANTIATE_TEST_SUITE_P(
    Endings, MessageBoxAnswers,
    testing::Values(Answer{"Enter", YesNoQuestion, [] { Key(Keys::Enter); }, -1},
                    Answer{"TabEnter", YesNoQuestion, [] { Type("\t\r"); }, 0},
                    Answer{"ShiftTabEnter", YesNoQuestion,
                           [] {
                             Key(Keys::ShiftTab);
                             Key(Keys::Enter);
                           },
                           0},
                    Answer{"TabTabEnter", YesNoQuestion, [] { Type("\t\t\r"); }, -1},
                    Answer{"Esc", YesNoQuestion, [] { Key(Keys::Esc); }, 27},
                    Answer{"LowerN", YesNoQuestion, [] { Type("n"); }, 0},
                    Answer{"LowerY", YesNoQuestion, [] { Type("y"); }, -1},
                    Answer{"UpperN", YesNoQuestion, [] { Type("N"); }, 0},
                    Answer{"UpperY", YesNoQuestion, [] { Type("Y"); }, -1},
                    Answer{"OtherLetterThenEnter", YesNoQuestion, [] { Type("x\r"); }, -1},
                    Answer{"CloseBox", YesNoQuestion, [] { Click(7, 26); }, 27},
                    Answer{"CloseBoxBrackets", YesNoQuestion,
                           [] {
                             Click(7, 25);
                             Click(7, 27);
                             Check([] { EXPECT_EQ(MarkedLabelColumn(13), 42); });
                             Key(Keys::Enter);
                           },
                           -1},
                    Answer{"PressYes", YesNoQuestion, [] { Click(13, 42); }, -1},
                    Answer{"PressNoTwice", YesNoQuestion,
                           [] {
                             Click(13, 36);
                             Click(13, 36);
                           },
                           0},
                    Answer{"OkEnter", OkMessage, [] { Key(Keys::Enter); }, 0},
                    Answer{"OkEsc", OkMessage, [] { Key(Keys::Esc); }, 0},
                    Answer{"OkHotKey", OkMessage, [] { Type("o"); }, 0},
                    Answer{"OkCloseBox", OkMessage, [] { Click(7, 26); }, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MessageBox, OtherKeysLeaveTheQuestionOpen) {
  StartMachine();
  int looks = 0;
  for (const int key : {int{'x'}, Keys::Down, Keys::Up, Keys::Home, Keys::End, Keys::PgDn,
                        Keys::PgUp, Keys::Left, Keys::Right, int{'1'}, int{' '}}) {
    Key(key);
    Check([&] {
      ++looks;
      EXPECT_EQ(CharacterAt(7, 24), 0xC9);
      EXPECT_EQ(MarkedLabelColumn(13), 42);
    });
  }
  Key(Keys::Esc);
  int answer = -99;
  RunScripted([&] { answer = MessageBox(QuitLine1, QuitLine2, TestColours, YesNoQuestion); });
  EXPECT_EQ(looks, 11);
  EXPECT_EQ(answer, 27);
}

class MessageBoxUnknownKind : public testing::TestWithParam<int> {};

TEST_P(MessageBoxUnknownKind, ShowsNothingAndAnswersNo) {
  StartMachine();
  FillPage();
  const std::string before = WholePageImage();
  Key(Keys::Enter);
  int answer = -99;
  RunScripted([&] { answer = MessageBox(QuitLine1, QuitLine2, TestColours, GetParam()); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(WholePageImage(), before);
  EXPECT_TRUE(ScriptPending());  // the key was never read
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxUnknownKind,
                         testing::Values(0, 1, -1, 26, 28, 111, 1999, 2001),
                         [](const testing::TestParamInfo<int>& info) {
                           const int kind = info.param;
                           return (kind < 0 ? "KindMinus" : "Kind") +
                                  std::to_string(kind < 0 ? -kind : kind);
                         });

TEST(MessageBox, LongLineIsCutAndMarkupEmphasised) {
  StartMachine();
  std::string longLine;
  for (int i = 0; i < 80; ++i) longLine += static_cast<char>('A' + i % 26);
  Check([&] {
    // Width 74: the frame spans columns 2 to 79, without a shadow.
    EXPECT_EQ(CharacterAt(7, 2), 0xC9);
    EXPECT_EQ(CharacterAt(7, 79), 0xBB);
    EXPECT_EQ(AttributeAt(8, 80), 0x07);
    EXPECT_EQ(AttributeAt(15, 10), 0x07);
    // "Press <Enter> to go on" is 22 characters from column 30.
    EXPECT_EQ(TextAt(9, 30, 51), "Press  Enter  to go on");
    EXPECT_TRUE(RowHasAttribute(9, 30, 36, TestColours.text));
    EXPECT_TRUE(RowHasAttribute(9, 37, 41, TestColours.title));
    EXPECT_TRUE(RowHasAttribute(9, 42, 51, TestColours.text));
    EXPECT_EQ(TextAt(10, 3, 78), std::string(" ").append(longLine, 0, 74).append(" "));
  });
  // A centred box never scrolls sideways.
  Key(Keys::Right);
  Key(Keys::CtrlRight);
  Check([&] { EXPECT_EQ(TextAt(10, 4, 77), longLine.substr(0, 74)); });
  Key(Keys::Esc);
  int answer = -99;
  RunScripted(
      [&] { answer = MessageBox("Press <Enter> to go on", longLine, TestColours, OkMessage); });
  EXPECT_EQ(answer, 0);
}

}  // namespace
