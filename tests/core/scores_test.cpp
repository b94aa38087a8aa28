/*
 * Shows the Scores window through scripted keys and reads its lines and colours back from the text
 * page. The window waits for a key, so ShowAndLook queues the inspection and the closing Enter
 * before it calls ShowScores. The tests set the global Scores and Database to choose what is
 * shown, and SetUp resets both. The last tests cover ResetScores and CountAnswer, which need no
 * window.
 */
#include "core/scores.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/application_state.h"
#include "core/display.h"
#include "core/question_file.h"
#include "screen/windows.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

// The Scores window of a 52-column text, centred: text from column 15, line k on row 3 + k.
std::string ScoresLine(int line) { return TextAt(3 + line, 15, 66); }

// The text may have at most 52 characters, since the subtraction is unsigned.
std::string Padded(const std::string& text) { return text + std::string(52 - text.size(), ' '); }

class ScoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMachine();
    State.OkButtons = {"", " Ok "};
    Scores = ScoreRecord{};
    Database = QuestionDatabase{};
  }
  // Shows the window and looks at it before it closes.
  void ShowAndLook(std::int32_t elapsed, std::function<void()> look) {
    // The look may hold references to the caller's locals; it runs inside RunScripted, before this
    // method returns, so they are still alive.
    Check(std::move(look));
    Key(Keys::Enter);
    RunScripted([&] { ShowScores(elapsed); });
    // Nothing left in the script means that the look did run and the Enter was taken.
    EXPECT_FALSE(ScriptPending());
  }
};

TEST_F(ScoresTest, TimeTakenInMinutesAndSeconds) {
  struct Case {
    std::int32_t Seconds;
    const char* Line;
  };
  // Minutes are not carried into hours, so 3600 shows as 60 minutes. Division truncates towards
  // zero: -125 gives -2 minutes and -5 seconds, and each minus sign stands where a positive number
  // has its blank.
  const Case cases[] = {
      {59, "Time taken: 0 minutes 59 seconds"},  {60, "Time taken: 1 minutes 0 seconds"},
      {125, "Time taken: 2 minutes 5 seconds"},  {3600, "Time taken: 60 minutes 0 seconds"},
      {-125, "Time taken:-2 minutes-5 seconds"},  // a test across midnight
  };
  for (const Case& c : cases) {
    ShowAndLook(c.Seconds, [&] { EXPECT_EQ(ScoresLine(9), Padded(c.Line)) << c.Seconds; });
    EXPECT_EQ(Scores.TimeTaken, c.Seconds);
  }
}

TEST_F(ScoresTest, CountsInFourCharacterFields) {
  Database.TestTitle = UserText::FromCodePage("Capitals of Europe");
  Database.QuestionCount = 1000;
  Scores.RightCount = 7;
  const std::string dots4(4, '\xF9');
  ShowAndLook(0, [&] {
    EXPECT_EQ(ScoresLine(1), Padded("Capitals of Europe"));
    // The dots fill the line to 52 columns: 27 for the label, 21 dots and 4 for the number.
    EXPECT_EQ(ScoresLine(5), "Total questions in database" + std::string(21, '\xF9') + "1000");
    EXPECT_EQ(ScoresLine(6), "Questions you got right (including revision)" + dots4 + "   7");
    EXPECT_EQ(ScoresLine(7), "Questions you got wrong (including revision)" + dots4 + "   0");
  });
}

TEST_F(ScoresTest, ALongerCountTakesTheRoomItNeeds) {
  // Four characters are the least a count takes, not the most: 44 for the label, 4 dots and 5
  // digits make 53.
  Scores.WrongCount = 12345;
  ShowAndLook(0, [] {
    // 53 columns of text: the window is one column wider and starts one column earlier.
    EXPECT_EQ(TextAt(10, 14, 66),
              "Questions you got wrong (including revision)" + std::string(4, '\xF9') + "12345");
  });
}

TEST_F(ScoresTest, NotAllTestedWhenFewerAnswersThanQuestions) {
  struct Case {
    int Questions, Right, Wrong;
    bool NotAll;
  };
  // Right and wrong answers are added and compared with the number of questions: 3 + 2 is below
  // 20, so the message appears. Revision can push the sum above it, as 10 + 3 against 10, and that
  // counts as all tested. Without the message the line stays blank.
  for (const Case c : {Case{20, 3, 2, true}, Case{10, 10, 3, false}, Case{0, 0, 0, false},
                       Case{10, 4, 6, false}}) {
    Database.QuestionCount = static_cast<std::int16_t>(c.Questions);
    Scores.RightCount = static_cast<std::int16_t>(c.Right);
    Scores.WrongCount = static_cast<std::int16_t>(c.Wrong);
    ShowAndLook(0, [&] {
      EXPECT_EQ(ScoresLine(11), Padded(c.NotAll ? "All questions were not tested!" : ""))
          << c.Questions << " " << c.Right << " " << c.Wrong;
    });
  }
}

TEST_F(ScoresTest, TheTitleShowsItsMarkupInTheEmphasisColour) {
  Database.TestTitle = UserText::FromCodePage("File loaded is <C:\\A.XEL>. No title");
  ShowAndLook(0, [] {
    EXPECT_EQ(TextAt(4, 15, 34), "File loaded is  C:\\A");
    // "File loaded is " fills columns 15 to 29, which puts the opening bracket in column 30.
    EXPECT_EQ(AttributeAt(4, 30), ColourPalette.DialogColours.text);  // the bracket's blank
    EXPECT_EQ(AttributeAt(4, 31), ColourPalette.DialogColours.title);
  });
}

TEST_F(ScoresTest, MinusOneClearsTheTimeAndZeroKeepsIt) {
  const ScreenCopy before(reinterpret_cast<const char*>(TextPage()), PageBytes);
  Scores.TimeTaken = 42;
  // No key is queued because -1 opens no window; the unchanged page confirms that.
  ShowScores(-1);
  EXPECT_EQ(Scores.TimeTaken, 0);
  EXPECT_EQ(ScreenCopy(reinterpret_cast<const char*>(TextPage()), PageBytes), before);
  Scores.TimeTaken = 42;
  ShowAndLook(0, [] { EXPECT_EQ(ScoresLine(9), Padded("Time taken: 0 minutes 42 seconds")); });
  EXPECT_EQ(Scores.TimeTaken, 42);
}

TEST_F(ScoresTest, ResetClearsMarksCountersAndTime) {
  Scores = {5, 6, 70};
  // The first and last questions stand for the whole range, so a loop that stops one short is
  // caught.
  Database.Marks[1] = 1;
  Database.Marks[1000] = 2;
  ResetScores();
  EXPECT_EQ(Scores.RightCount, 0);
  EXPECT_EQ(Scores.WrongCount, 0);
  EXPECT_EQ(Scores.TimeTaken, 0);
  EXPECT_EQ(Database.Marks[1], 0);
  EXPECT_EQ(Database.Marks[1000], 0);
}

TEST_F(ScoresTest, ACounterThatWouldOverflowIsAFailure) {
  std::int16_t counter = 32766;
  CountAnswer(counter);
  EXPECT_EQ(counter, 32767);
  EXPECT_THROW(CountAnswer(counter), std::overflow_error);
  // The counter is already at the largest 16-bit value. It must keep it when the call throws, not
  // wrap to a negative count.
  EXPECT_EQ(counter, 32767);
}

}  // namespace
