// The test runs: which questions are asked, in which order, and when a run ends.
#include "testing/test_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/scores.h"
#include "question_fixture.h"

namespace {

// Start queues a callback that holds the address of User, so the answerer has to be a member that
// outlives the run, not a temporary handed to Run.
class TestDriverTest : public ::testing::Test {
 protected:
  // Tests with several cases call this again by hand before each one. It puts the marks and scores
  // back and replaces User, so neither Asked nor a callback carries over from the case before.
  void SetUp() override {
    StartQuestionTest(10);
    User = Answerer{};
  }
  // Runs the test over the answerer; false when the script ran out before the run returned.
  bool Run(void (*run)(AnswerStyle), AnswerStyle style) {
    // The first look has to be in the script before the run begins. From there the answerer queues
    // its own next step after each screen.
    User.Start();
    return RunsToTheEnd([&] { run(style); });
  }
  Answerer User;
};

std::vector<int> Sorted(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

TEST_F(TestDriverTest, EachOrderShowsItsTextOnTheMenuBarsRow) {
  struct Case {
    void (*Run)(AnswerStyle);
    AnswerStyle Style;
    std::string Text;
  };
  const Case cases[] = {
      {RunSequentialTest, SingleAnswer, " Testing questions in sequence"},
      {RunSequentialTest, MultipleChoice, " Testing questions in sequence"},
      {RunRandomTest, SingleAnswer, " Testing questions at random"},
      {RunRandomTest, MultipleChoice, " Testing questions at random"},
  };
  for (const Case& c : cases) {
    SetUp();
    // The x's make leftovers visible: an order text that did not blank the columns after it would
    // leave some of them within the 71 columns compared.
    PutText(1, 1, std::string(80, 'x'), 0x1E);  // what the menu bar left there
    // Leaving at the first screen keeps the case short, and the look at row 1 has already happened
    // by then.
    User.LeaveAt = 1;
    User.AtFirstQuestion = [&] {
      EXPECT_EQ(RowText(1).substr(0, 71), c.Text + std::string(71 - c.Text.size(), ' '));
      EXPECT_TRUE(RowHasAttribute(1, 1, 80, 0x70)) << c.Text;
    };
    ASSERT_TRUE(Run(c.Run, c.Style)) << c.Text;
    EXPECT_EQ(User.Asked.size(), 1u);
  }
}

TEST_F(TestDriverTest, SequentialAsksWhatIsNotRightInQuestionOrder) {
  for (const AnswerStyle style : {SingleAnswer, MultipleChoice}) {
    SetUp();
    for (int q : {1, 4, 5, 9}) Database.Marks[q] = Right;
    // Marks set here bypass grading, so they do not enter Scores. Of the six questions asked, 6 is
    // answered wrong and the other five right, hence 5 and 1 below.
    for (int q : {2, 7}) Database.Marks[q] = Wrong;
    User.Knows = [](int q) { return q != 6; };
    ASSERT_TRUE(Run(RunSequentialTest, style)) << style;
    EXPECT_EQ(User.Asked, (std::vector<int>{2, 3, 6, 7, 8, 10})) << style;
    EXPECT_EQ(Database.Marks[6], Wrong);
    for (int q : {1, 2, 3, 4, 5, 7, 8, 9, 10}) EXPECT_EQ(Database.Marks[q], Right) << q;
    EXPECT_EQ(Scores.RightCount, 5);
    EXPECT_EQ(Scores.WrongCount, 1);
  }
}

TEST_F(TestDriverTest, RandomDrawsOnlyUnaskedQuestionsEachOnce) {
  for (const AnswerStyle style : {SingleAnswer, MultipleChoice}) {
    SetUp();
    for (int q : {1, 4, 7}) Database.Marks[q] = Right;
    Database.Marks[2] = Wrong;
    // The unasked questions are 3, 5, 6, 8, 9 and 10. The odd ones are known, which gives three
    // right and three wrong.
    User.Knows = [](int q) { return q % 2 == 1; };
    ASSERT_TRUE(Run(RunRandomTest, style)) << style;
    EXPECT_EQ(Sorted(User.Asked), (std::vector<int>{3, 5, 6, 8, 9, 10})) << style;
    EXPECT_NE(User.Asked, Sorted(User.Asked)) << style;  // not in question order
    EXPECT_EQ(Scores.RightCount, 3);
    EXPECT_EQ(Scores.WrongCount, 3);
    EXPECT_EQ(Database.Marks[2], Wrong);  // never drawn
  }
}

TEST_F(TestDriverTest, LeavingEndsTheRunAndTakesTheMarkBackToUnasked) {
  struct Case {
    void (*Run)(AnswerStyle);
    AnswerStyle Style;
  };
  for (const Case c :
       {Case{RunSequentialTest, SingleAnswer}, Case{RunSequentialTest, MultipleChoice},
        Case{RunRandomTest, SingleAnswer}, Case{RunRandomTest, MultipleChoice}}) {
    SetUp();
    // A sequential revision asks Wrong questions; a random one draws only Unasked ones.
    const bool sequential = c.Run == RunSequentialTest;
    for (int q = 1; q <= 10; ++q) Database.Marks[q] = sequential ? Wrong : Unasked;
    User.LeaveAt = 3;
    ASSERT_TRUE(Run(c.Run, c.Style));
    ASSERT_EQ(User.Asked.size(), 3u);
    // The third screen was left ungraded, so the two right answers before it are the whole score.
    EXPECT_EQ(Database.Marks[User.Asked[2]], Unasked);
    EXPECT_EQ(Scores.RightCount, 2);
    EXPECT_EQ(Scores.WrongCount, 0);
    if (sequential) {
      EXPECT_EQ(User.Asked, (std::vector<int>{1, 2, 3}));
      // Questions the run never reached keep their old mark.
      for (int q = 4; q <= 10; ++q) EXPECT_EQ(Database.Marks[q], Wrong);
    }
  }
}

TEST_F(TestDriverTest, OneQuestionIsAskedOnceAtRandom) {
  for (const AnswerStyle style : {SingleAnswer, MultipleChoice}) {
    SetUp();
    // This must follow SetUp, which loads ten questions. With one question the multiple-choice
    // screen has a single choice, and it is the right one.
    LoadCountries(1);
    ASSERT_TRUE(Run(RunRandomTest, style));
    EXPECT_EQ(User.Asked, std::vector<int>{1});
    EXPECT_EQ(Database.Marks[1], Right);
    // Drawing from 1..1 rejects almost every number and so turns the spinner in this cell, which
    // must be blank afterwards.
    EXPECT_EQ(CharacterAt(1, 1), ' ');
  }
}

TEST_F(TestDriverTest, NothingLeftToAskEndsTheRunAtOnce) {
  // No mark is Unasked, so the random run has nothing to draw although the even questions are
  // still Wrong.
  for (int q = 1; q <= 10; ++q) Database.Marks[q] = q % 2 ? Right : Wrong;
  ASSERT_TRUE(Run(RunRandomTest, MultipleChoice));
  EXPECT_TRUE(User.Asked.empty());
  // A sequential run would ask the Wrong ones again, so here they have to be Right as well.
  for (int q = 1; q <= 10; ++q) Database.Marks[q] = Right;
  ASSERT_TRUE(Run(RunSequentialTest, SingleAnswer));
  EXPECT_TRUE(User.Asked.empty());
}

}  // namespace
