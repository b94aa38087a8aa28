// The multiple-choice screen: the answer choices drawn with the clock, the window, the grade.
#include "testing/multiple_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/scores.h"
#include "platform/mouse_driver.h"
#include "question_fixture.h"
#include "screen/windows.h"
#include "testing/test_driver.h"

namespace {

constexpr double Tick = 1 / TicksPerSecond;
constexpr int ButtonRow = 21;

class MultipleChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { StartQuestionTest(5); }
  // Chooses the answers for q over the script; also gives the number that the swap with the
  // first place drew (a call in the same tick draws it again).
  int Choose(int q, AnswerChoices& choices, int& swapDrawn) {
    int position = 0;
    RunScripted([&] {
      position = ChooseAnswerChoices(q, choices);
      swapDrawn = std::max(2, RandomQuestionNumber(std::min<int>(5, Database.QuestionCount)));
    });
    return position;
  }
  // Asks question q over the script; false when the script ran out before it returned.
  bool Ask(int q) {
    return RunsToTheEnd([&] { Result = AskMultipleChoice(q); });
  }
  bool Result = false;
};

TEST_F(MultipleChoiceTest, FiveQuestionsOfferEveryAnswerInOrderButForOneSwap) {
  int firstPlace = 0;
  for (int q = 1; q <= 5; ++q) {
    for (int start = 0; start < 30; ++start) {
      SetUp();
      SetScriptClock(36000 + (start * 11 + 0.5) * Tick);
      const double before = ClockSeconds();
      AnswerChoices choices{};
      int j = 0;
      const int position = Choose(q, choices, j);
      AnswerChoices expected{0, 1, 2, 3, 4, 5};
      std::swap(expected[1], expected[j]);
      EXPECT_EQ(choices, expected) << "question " << q << ", start " << start;
      EXPECT_EQ(position, q == j ? 1 : q == 1 ? j : q) << "question " << q << ", start " << start;
      // The swap's draw falls in the tick of the last distractor's and repeats its number,
      // which is never the question's own: question 3 keeps position 3.
      if (q == 3) {
        EXPECT_EQ(position, 3) << "start " << start;
      }
      if (position == 1) ++firstPlace;
      // Each of the four draws after the first repeats the last number until the tick changes.
      EXPECT_GE(ClockSeconds() - before, 3 * Tick - 1e-9) << "question " << q;
      EXPECT_EQ(CharacterAt(1, 1), ' ');
    }
  }
  EXPECT_GT(firstPlace, 0);  // question 2, swapped with a last distractor of 1
}

TEST_F(MultipleChoiceTest, FourOtherQuestionsDrawnByNumber) {
  LoadCountries(30);
  for (int start = 0; start < 40; ++start) {
    const int q = 1 + start * 7 % 30;
    SetScriptClock(40000 + start * 3.7);
    AnswerChoices choices{};
    int j = 0;
    const int position = Choose(q, choices, j);
    ASSERT_GE(position, 1);
    ASSERT_LE(position, 5);
    EXPECT_EQ(choices[position], q);
    EXPECT_EQ(choices[0], 0);
    AnswerChoices sorted = choices;
    std::swap(sorted[1], sorted[j]);  // undoes the swap with the first place
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << "start " << start;
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "start " << start;
    EXPECT_GE(sorted[1], 1);
    EXPECT_LE(sorted[5], 30);
  }
}

TEST_F(MultipleChoiceTest, AFileOfFewerThanFiveQuestionsOffersEachOfThem) {
  for (int count = 1; count <= 4; ++count) {
    for (int q = 1; q <= count; ++q) {
      SetUp();
      LoadCountries(count);
      AnswerChoices choices{};
      int j = 0;
      const int position = Choose(q, choices, j);
      EXPECT_EQ(choices[position], q) << count << " questions";
      std::vector<int> offered(choices.begin() + 1, choices.begin() + count + 1);
      std::sort(offered.begin(), offered.end());
      for (int k = 1; k <= count; ++k) EXPECT_EQ(offered[k - 1], k) << count << " questions";
      for (int k = count + 1; k <= 5; ++k) EXPECT_EQ(choices[k], 0) << count << " questions";
    }
  }
}

TEST_F(MultipleChoiceTest, AFileOfThreeQuestionsShowsThreeAnswersAndThreeButtons) {
  LoadCountries(3);
  CheckQuestion([] {
    EXPECT_EQ(TextAt(6, 6, 22), "Question # 2 of 3");
    for (int row = 11; row <= 13; ++row)
      EXPECT_EQ(TextAt(row, 6, 7), std::to_string(row - 10) + ".");
    EXPECT_EQ(TextAt(14, 5, 76), std::string(72, ' '));
    EXPECT_EQ(TextAt(ButtonRow, 27, 29),
              "\x10"
              "1\x11");
    EXPECT_EQ(TextAt(ButtonRow, 31, 37), " 2   3 ");
    EXPECT_EQ(TextAt(ButtonRow, 40, 53), "Exit this test");
    const int right = RightChoiceShown();
    ASSERT_GE(right, 1);
    Key('4');  // no such answer: nothing happens
    Key('5');
    Key('0' + right);
  });
  ASSERT_TRUE(Ask(2));
  EXPECT_TRUE(Result);
  EXPECT_EQ(Database.Marks[2], Right);
  EXPECT_EQ(Scores.RightCount, 1);
  EXPECT_FALSE(ScriptPending());
}

TEST_F(MultipleChoiceTest, TheWindowOfTheQuestion) {
  std::vector<std::string> shown;
  CheckQuestion([&] {
    EXPECT_EQ(CharacterAt(3, 4), 0xC9);
    EXPECT_EQ(CharacterAt(3, 77), 0xBB);
    EXPECT_EQ(TextAt(3, 26, 57), " Multiple choice answer Testing ");
    EXPECT_EQ(TextAt(4, 6, 13), "Capitals");
    EXPECT_EQ(TextAt(6, 5, 23), " Question # 4 of 5 ");
    EXPECT_EQ(TextAt(8, 6, 25), "Question: Country 04");
    EXPECT_EQ(TextAt(10, 5, 14), " Answers: ");
    for (int k = 1; k <= 5; ++k) shown.push_back(TextAt(10 + k, 6, 15));
    for (int row = 16; row <= 19; ++row) EXPECT_EQ(TextAt(row, 5, 76), std::string(72, ' '));
    EXPECT_EQ(CharacterAt(20, 4), 0xC7);
    EXPECT_EQ(TextAt(ButtonRow, 23, 25),
              "\x10"
              "1\x11");
    EXPECT_TRUE(RowHasAttribute(ButtonRow, 23, 25, 0x2F));
    for (int k = 2; k <= 5; ++k) {
      EXPECT_EQ(TextAt(ButtonRow, 20 + 4 * k - 1, 20 + 4 * k + 1),
                std::string(" ").append(std::to_string(k)).append(" "));
    }
    EXPECT_EQ(TextAt(ButtonRow, 44, 57), "Exit this test");
    EXPECT_EQ(CharacterAt(22, 4), 0xC8);
    EXPECT_EQ(CharacterAt(22, 77), 0xBC);
    EXPECT_EQ(AttributeAt(4, 78), ShadowAttribute);
    EXPECT_EQ(AttributeAt(23, 6), ShadowAttribute);
    EXPECT_EQ(AttributeAt(23, 79), ShadowAttribute);
    EXPECT_EQ(MousePointerCounter(), 0);  // shown again while the user chooses
  });
  Key('e');
  ASSERT_TRUE(Ask(4));
  ASSERT_EQ(shown.size(), 5u);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(shown[k - 1].substr(0, 3), std::to_string(k) + ". ");
  }
  // Every answer of the file once, among them the question's own.
  std::vector<std::string> answers;
  for (const std::string& line : shown) answers.push_back(line.substr(3));
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers,
            (std::vector<std::string>{"City 01", "City 02", "City 03", "City 04", "City 05"}));
}

TEST_F(MultipleChoiceTest, ALongAnswerWidensTheWindowWithoutShadowAndScrollsSideways) {
  for (int q = 1; q <= 5; ++q)
    Database.Answers[q] = UserText::FromCodePage(std::string(90, 'a' + q - 1));
  CheckQuestion([] {
    EXPECT_EQ(CharacterAt(3, 2), 0xC9);
    EXPECT_EQ(CharacterAt(22, 79), 0xBC);
    EXPECT_EQ(AttributeAt(23, 10), 0x07);  // no shadow
    EXPECT_EQ(TextAt(11, 4, 6), "1. ");
    EXPECT_EQ(CharacterAt(11, 77), CharacterAt(11, 7));  // 74 columns of the line
    Key(Keys::CtrlRight);
    Check([] {
      // From the line's 75th character: the rest of the 93.
      EXPECT_EQ(TextAt(11, 4, 22), std::string(19, CharacterAt(11, 4)));
      EXPECT_EQ(CharacterAt(11, 23), ' ');
      Key(Keys::Esc);
    });
  });
  ASSERT_TRUE(Ask(1));
  EXPECT_FALSE(Result);
}

TEST_F(MultipleChoiceTest, TheSpinnerTurnsWithThePointerHidden) {
  Check([] {  // the first wait for a tick, before the window opens
    EXPECT_LT(MousePointerCounter(), 0);
    EXPECT_NE(std::string("-\\|/").find(static_cast<char>(CharacterAt(1, 1))), std::string::npos);
    EXPECT_EQ(AttributeAt(1, 1), 0x70);
    EXPECT_EQ(ShownQuestion(), 0);
  });
  CheckQuestion([] { EXPECT_EQ(CharacterAt(1, 1), ' '); });
  Key(Keys::Esc);
  ASSERT_TRUE(Ask(2));
}

TEST_F(MultipleChoiceTest, TheGradeByKeyboardAndMouse) {
  struct Case {
    std::string Name;
    std::function<void(int right)> Answer;  // presses keys, knowing the right position
    int Mark;                               // Unasked, or Right / Wrong of the pick
    int Pick;                               // the position picked, 0 for the right one
  };
  const auto keys = [](std::vector<int> codes) {
    return [codes](int) {
      for (int code : codes) Key(code);
    };
  };
  const auto clicks = [](std::vector<std::pair<int, int>> cells) {
    return [cells](int) {
      for (const auto& [row, column] : cells) Click(row, column);
    };
  };
  const Case cases[] = {
      {"the right digit", [](int right) { Key('0' + right); }, Right, 0},
      {"a wrong digit", [](int right) { Key('0' + right % 5 + 1); }, Wrong, -1},
      {"Enter at once", keys({Keys::Enter}), -1, 1},
      {"Tab then Enter", keys({Keys::Tab, Keys::Tab, Keys::Enter}), -1, 3},
      {"Shift-Tab then Enter", keys({Keys::ShiftTab, Keys::Enter}), Unasked, 0},
      {"e", keys({'e'}), Unasked, 0},
      {"E", keys({'E'}), Unasked, 0},
      {"Esc", keys({Keys::Esc}), Unasked, 0},
      {"no hot key", keys({'6', '0', 'x', '5'}), -1, 5},
      {"click on the focused button", clicks({{ButtonRow, 24}}), -1, 1},
      {"click, then again beside it", clicks({{ButtonRow, 36}, {ButtonRow, 35}}), -1, 4},
      {"click on Exit twice", clicks({{ButtonRow, 50}, {ButtonRow, 50}}), Unasked, 0},
      {"the close box", clicks({{3, 6}}), Unasked, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Database.Marks[3] = Wrong;  // as in a revision: leaving takes the mark back to Unasked
    WriteStatusLine(1, " Testing questions at random", 0x70);  // the spinner's row
    const std::string before = WholePageImage();
    int right = 0;
    CheckQuestion([&] {
      right = RightChoiceShown();
      c.Answer(right);
    });
    ASSERT_TRUE(Ask(3)) << c.Name;
    ASSERT_GE(right, 1) << c.Name;
    int mark = c.Mark;
    if (mark == -1) mark = c.Pick == right ? Right : Wrong;
    EXPECT_EQ(Database.Marks[3], mark) << c.Name;
    EXPECT_EQ(Result, mark != Unasked) << c.Name;
    EXPECT_EQ(Scores.RightCount, mark == Right ? 1 : 0) << c.Name;
    EXPECT_EQ(Scores.WrongCount, mark == Wrong ? 1 : 0) << c.Name;
    EXPECT_TRUE(SamePage(before, WholePageImage())) << c.Name;
    EXPECT_FALSE(ScriptPending()) << c.Name;
  }
}

TEST_F(MultipleChoiceTest, OnlyTheQuestionsOwnEntryCountsWhenAnswersRepeat) {
  LoadQuestions("Rivers", {{"Paris", "Seine"},
                           {"Rouen", "Seine"},
                           {"Lyon", "Rhone"},
                           {"Tours", "Loire"},
                           {"Koeln", "Rhein"}});
  const QuestionDatabase loaded = Database;
  std::vector<int> marks;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SetUp();
    Database = loaded;
    SetScriptClock(37000.25);  // the same draws both times
    CheckQuestion([&] {
      std::vector<int> seine;
      for (int k = 1; k <= 5; ++k) {
        if (TextAt(10 + k, 6, 13) == std::to_string(k) + ". Seine") seine.push_back(k);
      }
      ASSERT_EQ(seine.size(), 2u);
      Key('0' + seine[attempt]);
    });
    ASSERT_TRUE(Ask(3));  // "Paris", after "Koeln" and "Lyon"
    marks.push_back(Database.Marks[3]);
  }
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<int>{Right, Wrong}));
}

}  // namespace
