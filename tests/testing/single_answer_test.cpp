// The single-answer screen: the question, then its answer, graded by the user.
#include "testing/single_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scores.h"
#include "question_fixture.h"
#include "screen/windows.h"
#include "testing/test_driver.h"

namespace {

constexpr int ButtonRow = 13;

// The first column of the label marked as focused on the row, or 0 when none is.
int MarkedLabelColumn(int row) {
  for (int column = 1; column <= PageColumns; ++column) {
    if (CharacterAt(row, column) == 0x10) return column + 1;
  }
  return 0;
}

class SingleAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartQuestionTest(5); }
  // Asks question q over the script; false when the script ran out before it returned.
  bool Ask(int q) {
    return RunsToTheEnd([&] { Result = AskSingleAnswer(q); });
  }
  bool Result = false;
};

TEST_F(SingleAnswerTest, TheQuestionFirstThenItsAnswerInTheSameWindow) {
  Check([] {
    EXPECT_EQ(CharacterAt(3, 4), 0xC9);
    EXPECT_EQ(CharacterAt(3, 77), 0xBB);
    EXPECT_EQ(TextAt(3, 5, 7), "[\xFE]");
    EXPECT_EQ(TextAt(3, 30, 52), " Single Answer Testing ");
    EXPECT_EQ(TextAt(4, 6, 13), "Capitals");
    EXPECT_EQ(TextAt(6, 5, 23), " Question # 2 of 5 ");
    EXPECT_EQ(TextAt(8, 6, 25), "Question: Country 02");
    EXPECT_EQ(TextAt(10, 5, 76), std::string(72, ' '));  // no answer yet
    EXPECT_TRUE(RowHasAttribute(10, 5, 76, 0x17));
    EXPECT_EQ(CharacterAt(12, 4), 0xC7);
    EXPECT_EQ(CharacterAt(12, 77), 0xB6);
    EXPECT_EQ(TextAt(ButtonRow, 38, 43), "\x10 Ok \x11");
    EXPECT_TRUE(RowHasAttribute(ButtonRow, 38, 43, 0x2F));
    EXPECT_EQ(CharacterAt(14, 4), 0xC8);
    EXPECT_EQ(CharacterAt(14, 77), 0xBC);
  });
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(TextAt(8, 6, 25), "Question: Country 02");
    EXPECT_EQ(TextAt(10, 6, 20), "Answer: City 02");
    EXPECT_EQ(TextAt(ButtonRow, 16, 31), "Knew this answer");
    EXPECT_EQ(TextAt(ButtonRow, 35, 48),
              "\x10"
              "Did not know\x11");
    EXPECT_EQ(TextAt(ButtonRow, 52, 65), "Exit this test");
    EXPECT_EQ(MarkedLabelColumn(ButtonRow), 36);  // the focus starts on "Did not know"
  });
  Key('k');
  ASSERT_TRUE(Ask(2));
}

TEST_F(SingleAnswerTest, WidthAndShadowFollowTheLongestLine) {
  struct Case {
    int QuestionLength;  // "Question: " and the question
    int Left, Right;     // the frame's columns
    bool Shadow;
  };
  const Case cases[] = {
      {40, 4, 77, true}, {72, 3, 78, true}, {74, 2, 79, false}, {130, 2, 79, false}};
  for (const Case& c : cases) {
    SetUp();
    Database.Questions[1] = UserText::FromCodePage(std::string(c.QuestionLength - 10, 'q'));
    Check([&] {
      EXPECT_EQ(CharacterAt(3, c.Left), 0xC9) << c.QuestionLength;
      EXPECT_EQ(CharacterAt(3, c.Right), 0xBB) << c.QuestionLength;
      EXPECT_EQ(CharacterAt(14, c.Right), 0xBC) << c.QuestionLength;
      const bool shadowed = AttributeAt(4, c.Right + 1) == ShadowAttribute &&
                            AttributeAt(15, c.Left + 2) == ShadowAttribute &&
                            AttributeAt(15, c.Right + 2) == ShadowAttribute;
      EXPECT_EQ(shadowed, c.Shadow) << c.QuestionLength;
      if (!c.Shadow) {
        EXPECT_EQ(AttributeAt(15, 10), 0x07) << c.QuestionLength;
      }
    });
    Key(Keys::Esc);
    Key(Keys::Esc);
    ASSERT_TRUE(Ask(1));
  }
}

TEST_F(SingleAnswerTest, ALineLongerThanTheWidestWindowScrollsSideways) {
  Database.Answers[3] = UserText::FromCodePage("A" + std::string(100, '.') + "Z");
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(CharacterAt(3, 2), 0xC9);
    EXPECT_EQ(TextAt(10, 4, 13), "Answer: A.");
    EXPECT_EQ(CharacterAt(10, 77), '.');  // 74 columns of the line, no more
    EXPECT_EQ(CharacterAt(10, 78), ' ');
  });
  Key(Keys::Right);
  Check([] { EXPECT_EQ(TextAt(10, 4, 13), "nswer: A.."); });
  Key(Keys::CtrlRight);
  Check([] {  // from the line's 76th character
    EXPECT_EQ(TextAt(10, 4, 38), std::string(34, '.') + "Z");
    EXPECT_EQ(TextAt(10, 39, 77), std::string(39, ' '));
  });
  Key('d');
  ASSERT_TRUE(Ask(3));
}

TEST_F(SingleAnswerTest, MarkupInQuestionAndAnswerShowsInTheEmphasisColour) {
  Database.Questions[4] = UserText::FromCodePage("Which <river>");
  Database.Answers[4] = UserText::FromCodePage("The <Seine>");
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(TextAt(8, 6, 28), "Question: Which  river ");
    EXPECT_TRUE(RowHasAttribute(8, 23, 27, 0x1E));
    EXPECT_EQ(AttributeAt(8, 22), 0x17);
    EXPECT_EQ(TextAt(10, 6, 24), "Answer: The  Seine ");
    EXPECT_TRUE(RowHasAttribute(10, 19, 23, 0x1E));
  });
  Key('k');
  ASSERT_TRUE(Ask(4));
}

TEST_F(SingleAnswerTest, TheGradeByKeyboard) {
  struct Case {
    std::vector<int> Keys;  // the first step's ending, then the second step's keys
    int Mark;
    bool GoOn;
  };
  const Case cases[] = {
      {{Keys::Enter, Keys::Enter}, Wrong, true},  // Enter twice: "Did not know"
      {{Keys::Esc, 'k'}, Right, true},            // Esc in the question step shows the answer
      {{'o', 'K'}, Right, true},
      {{'O', 'd'}, Wrong, true},
      {{Keys::Enter, 'D'}, Wrong, true},
      {{Keys::Enter, Keys::ShiftTab, Keys::Enter}, Right, true},
      {{Keys::Enter, Keys::Tab, Keys::Enter}, Unasked, false},
      {{Keys::Enter, 'e'}, Unasked, false},
      {{Keys::Enter, 'E'}, Unasked, false},
      {{Keys::Enter, Keys::Esc}, Unasked, false},
      {{Keys::Enter, 'x', '7', Keys::Up, 'k'}, Right, true},  // no hot key: nothing happens
  };
  for (const Case& c : cases) {
    SetUp();
    Database.Marks[5] = Wrong;  // as in a revision: leaving takes the mark back to Unasked
    const std::string before = WholePageImage();
    for (int code : c.Keys) Key(code);
    ASSERT_TRUE(Ask(5)) << c.Keys[1];
    EXPECT_EQ(Result, c.GoOn) << c.Keys[1];
    EXPECT_EQ(Database.Marks[5], c.Mark) << c.Keys[1];
    EXPECT_EQ(Scores.RightCount, c.Mark == Right ? 1 : 0) << c.Keys[1];
    EXPECT_EQ(Scores.WrongCount, c.Mark == Wrong ? 1 : 0) << c.Keys[1];
    EXPECT_TRUE(SamePage(before, WholePageImage())) << c.Keys[1];
    EXPECT_FALSE(ScriptPending());
  }
}

TEST_F(SingleAnswerTest, TheGradeByMouse) {
  struct Case {
    std::vector<std::pair<int, int>> Clicks;  // in the answer step
    int Mark;
  };
  const Case cases[] = {
      {{{ButtonRow, 36}}, Wrong},                   // on the focused button: chosen
      {{{ButtonRow, 20}, {ButtonRow, 15}}, Right},  // focus first, then the cell beside the label
      {{{ButtonRow, 60}, {ButtonRow, 66}}, Unasked},
      {{{3, 6}}, Unasked},                           // the close box
      {{{3, 5}, {20, 40}, {ButtonRow, 36}}, Wrong},  // a bracket, outside: nothing
  };
  for (const Case& c : cases) {
    SetUp();
    Click(ButtonRow, 40);  // " Ok "
    for (const auto& [row, column] : c.Clicks) Click(row, column);
    ASSERT_TRUE(Ask(1)) << c.Clicks[0].second;
    EXPECT_EQ(Database.Marks[1], c.Mark) << c.Clicks[0].second;
    EXPECT_EQ(Result, c.Mark != Unasked);
    EXPECT_FALSE(ScriptPending());
  }
}

}  // namespace
