// The six Test items through the real main loop: the clock and the reset where a new test
// starts, the run, the Scores window with the elapsed time, and the desktop afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/application_state.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "support/temporary_tree.h"
#include "testing/question_fixture.h"
#include "testing/test_driver.h"

namespace {

constexpr double StartClock = 10 * 3600.0;  // the scripted clock at start-up

// Opens the Test pull-down with the mouse and chooses the item (the separator counted).
void ChooseTestItem(int item) {
  Click(1, 13);
  Click(item + 2, 15);
}

// Line k of the open Scores window (52 columns from column 15), trailing blanks removed.
std::string ScoresLine(int line) {
  std::string text = TextAt(3 + line, 15, 66);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
// The count in the field of line 5 (total), 6 (right) or 7 (wrong).
int ScoresCount(int line) { return std::stoi(TextAt(3 + line, 63, 66)); }

std::string TimeText(int seconds) {
  return "Time taken: " + std::to_string(seconds / 60) + " minutes " +
         std::to_string(seconds % 60) + " seconds";
}

// The Scores window after a run: the counts, the time as the main loop measured it (from the
// start of the test to now, to the nearest second) and the note on untested questions.
void ExpectScores(int right, int wrong, int questions) {
  EXPECT_EQ(ScoresLine(1), "Capitals");
  EXPECT_EQ(ScoresCount(5), questions);
  EXPECT_EQ(ScoresCount(6), right);
  EXPECT_EQ(ScoresCount(7), wrong);
  const int elapsed = static_cast<int>(std::nearbyint(ClockSeconds() - State.TestStartTime));
  EXPECT_EQ(Scores.TimeTaken, elapsed);
  EXPECT_EQ(ScoresLine(9), TimeText(elapsed));
  EXPECT_EQ(ScoresLine(11), right + wrong < questions ? "All questions were not tested!" : "");
}

// The desktop as the menu bar repaints it after a test.
void ExpectDesktop() {
  EXPECT_EQ(TextAt(1, 1, 40), "    File    Test    Scores    Options   ");
  for (int row = 2; row <= 24; ++row) {
    ASSERT_EQ(TextAt(row, 1, 80), std::string(80, '\xB0')) << "row " << row;
  }
  EXPECT_FALSE(State.RepaintDesktop);
}

class TestItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(StartClock); }
  // Closes the About box and puts the questions in the database, as opening a file would.
  static void StartWithCountries(int count) {
    Key(13);
    Check([count] { LoadCountries(count); });
  }
  static RunOutcome Run() {
    return RunScripted([] { RunXel(); });
  }
};

TEST_F(TestItemsTest, EachItemRunsItsTestAndEndsInTheScoresWindow) {
  struct Case {
    int Item;
    std::string Status;  // row 1 during the run
    std::string Window;  // the question screen's title
    bool InOrder;
  };
  const std::string single = " Single Answer Testing ",
                    multiple = " Multiple choice answer Testing ";
  const std::string random = " Testing questions at random",
                    sequence = " Testing questions in sequence";
  const Case cases[] = {
      {1, random, single, false},   {2, sequence, single, true},   {3, sequence, single, true},
      {5, random, multiple, false}, {6, sequence, multiple, true}, {7, random, multiple, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Answerer user;
    user.Knows = [](int q) { return q % 2 == 1; };
    user.ThinkSeconds = 25;
    user.AtFirstQuestion = [&] {
      EXPECT_EQ(TextAt(1, 1, static_cast<int>(c.Status.size())), c.Status) << c.Item;
      EXPECT_TRUE(RowHasAttribute(1, 1, 80, 0x70)) << c.Item;
      EXPECT_NE(TextAt(3, 1, 80).find(c.Window), std::string::npos) << c.Item;
      // A revision before any other test times itself, from when it was chosen.
      EXPECT_EQ(State.TestStartTime, StartClock) << c.Item;
    };
    user.AtScores = [&] { ExpectScores(3, 2, 5); };
    user.AfterScores = [] { ExpectDesktop(); };
    StartWithCountries(5);
    ChooseTestItem(c.Item);
    user.Start();
    EXPECT_FALSE(Run().Exited) << c.Item;
    EXPECT_TRUE(user.ScoresSeen) << c.Item;
    EXPECT_FALSE(ScriptPending()) << c.Item;
    std::vector<int> sorted = user.Asked;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5})) << c.Item;
    EXPECT_EQ(user.Asked == sorted, c.InOrder) << c.Item;
    // Five answers of 25 seconds each, and the ticks the draws waited for.
    EXPECT_GE(Scores.TimeTaken, 125) << c.Item;
    EXPECT_LE(Scores.TimeTaken, 128) << c.Item;
    if (c.InOrder && c.Window == single) {
      EXPECT_EQ(Scores.TimeTaken, 125) << c.Item;  // no draws, no ticks waited for
    }
  }
}

TEST_F(TestItemsTest, ATestOverAFileTheLoaderRead) {
  TemporaryTree tree;
  tree.WriteFile("rivers.xel",
                 "Rivers of Europe\r\n; where they reach the sea\r\nSeine:Le Havre\r\n"
                 "Elbe:Cuxhaven\r\nLoire:Saint-Nazaire\r\n");
  Answerer user;
  user.Knows = [](int q) { return q != 2; };
  user.AtFirstQuestion = [] { EXPECT_EQ(TextAt(8, 6, 19), "Question: Elbe"); };
  user.AtScores = [] {
    EXPECT_EQ(ScoresLine(1), "Rivers of Europe");
    EXPECT_EQ(ScoresCount(5), 3);
    EXPECT_EQ(ScoresCount(6), 2);
    EXPECT_EQ(ScoresCount(7), 1);
  };
  user.AfterScores = [] { ExpectDesktop(); };
  Key(13);
  Check([&] {  // as the open command does it
    State.QuestionFileName = UserText::FromCarried(tree.Path("rivers.xel"));
    Database.QuestionCount = LoadQuestionFile(tree.Path("rivers.xel"));
    State.FileLoaded = Database.QuestionCount > 0;
    State.RepaintDesktop = true;
  });
  ChooseTestItem(2);
  user.Start();
  Run();
  EXPECT_TRUE(user.ScoresSeen);
  EXPECT_EQ(user.Asked, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Database.Questions[2].Carried(), "Loire");
  EXPECT_EQ(Database.Marks[2], Wrong);
}

TEST_F(TestItemsTest, SingleAnswerRevisionGoesOnFromTheTestBeforeIt) {
  Answerer test, revision;
  test.Knows = [](int q) { return q % 2 == 1; };
  test.ThinkSeconds = 10;
  test.AtScores = [] {
    ExpectScores(3, 2, 5);
    EXPECT_EQ(Scores.TimeTaken, 50);
  };
  test.AfterScores = [&] {
    Idle(30);  // at the menu bar, between the two
    ChooseTestItem(3);
    revision.Start();
  };
  revision.ThinkSeconds = 10;
  revision.AtFirstQuestion = [] {
    EXPECT_EQ(State.TestStartTime, StartClock);  // the clock was not restarted
    EXPECT_EQ(Scores.RightCount, 3);             // nor the scores reset
  };
  revision.AtScores = [] {
    ExpectScores(5, 2, 5);  // 7 answers to 5 questions: no note on untested ones
    EXPECT_EQ(Scores.TimeTaken, 50 + 30 + 20);
  };
  revision.AfterScores = [] { ExpectDesktop(); };
  StartWithCountries(5);
  ChooseTestItem(2);
  test.Start();
  Run();
  EXPECT_TRUE(revision.ScoresSeen);
  EXPECT_EQ(revision.Asked, (std::vector<int>{2, 4}));
  for (int q = 1; q <= 5; ++q) EXPECT_EQ(Database.Marks[q], Right) << q;
}

TEST_F(TestItemsTest, MultipleChoiceRevisionAsksWhatTheLeftTestDidNotReach) {
  Answerer test, revision;
  test.LeaveAt = 3;  // two answered, left at the third
  test.AtScores = [] { ExpectScores(2, 0, 6); };
  test.AfterScores = [&] {
    ChooseTestItem(7);
    revision.Start();
  };
  revision.AtScores = [] { ExpectScores(6, 0, 6); };
  StartWithCountries(6);
  ChooseTestItem(5);
  test.Start();
  Run();
  ASSERT_EQ(test.Asked.size(), 3u);
  ASSERT_TRUE(revision.ScoresSeen);
  std::vector<int> all = {test.Asked[0], test.Asked[1]};
  for (int q : revision.Asked) {
    EXPECT_NE(q, test.Asked[0]);
    EXPECT_NE(q, test.Asked[1]);
    all.push_back(q);
  }
  EXPECT_EQ(revision.Asked.size(), 4u);  // the one left at among them
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TestItemsTest, RevisionAfterACompleteTestAsksNothing) {
  Answerer test, revision;
  test.Knows = [](int q) { return q != 2; };
  test.ThinkSeconds = 5;
  test.AfterScores = [&] {
    Idle(40);
    ChooseTestItem(7);
    revision.Start();
  };
  revision.AtScores = [] {
    ExpectScores(3, 1, 4);
    EXPECT_GE(Scores.TimeTaken, 60);  // since the test began
  };
  revision.AfterScores = [] { ExpectDesktop(); };
  StartWithCountries(4);
  ChooseTestItem(5);
  test.Start();
  Run();
  EXPECT_EQ(test.Asked.size(), 4u);
  EXPECT_TRUE(revision.ScoresSeen);
  EXPECT_TRUE(revision.Asked.empty());
}

TEST_F(TestItemsTest, ANewTestRestartsTheClockAndResetsTheScores) {
  Answerer first, second;
  first.Knows = [](int) { return false; };
  first.ThinkSeconds = 20;
  first.AfterScores = [&] {
    Idle(15);
    ChooseTestItem(6);
    second.Start();
  };
  second.ThinkSeconds = 2;
  second.AtFirstQuestion = [] {
    EXPECT_EQ(State.TestStartTime, StartClock + 5 * 20 + 15);
    EXPECT_EQ(Scores.WrongCount, 0);
    for (int q = 1; q <= 5; ++q) EXPECT_EQ(Database.Marks[q], Unasked) << q;
  };
  second.AtScores = [] {
    ExpectScores(5, 0, 5);
    EXPECT_LT(Scores.TimeTaken, 15);
  };
  StartWithCountries(5);
  ChooseTestItem(1);
  first.Start();
  Run();
  EXPECT_TRUE(second.ScoresSeen);
  EXPECT_EQ(second.Asked, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TestItemsTest, ATestLeftAtItsFirstQuestionStillShowsTheScores) {
  for (const int item : {1, 2, 5, 6}) {
    SetUp();
    Answerer user;
    user.LeaveAt = 1;
    user.ThinkSeconds = 7;
    user.AtScores = [] {
      ExpectScores(0, 0, 5);
      EXPECT_GE(Scores.TimeTaken, 7);  // and the ticks the draws waited for
      EXPECT_LE(Scores.TimeTaken, 8);
    };
    user.AfterScores = [] { ExpectDesktop(); };
    StartWithCountries(5);
    ChooseTestItem(item);
    user.Start();
    Run();
    EXPECT_TRUE(user.ScoresSeen) << item;
    for (int q = 1; q <= 5; ++q) EXPECT_EQ(Database.Marks[q], Unasked) << item;
  }
}

// File / Open test with the name typed into the Type box.
void OpenByTypedName(const std::string& name) {
  Click(1, 5);  // File
  Click(3, 7);  // Open test
  Key('t');
  Type(name);
  Key(13);
}

// Loading keeps the scores and the marks: a test left part-way, then another file opened and
// one that fails to load; the Scores window and a revision over the other file still go by the
// old counts and by the old marks of the question numbers.
TEST_F(TestItemsTest, LoadingAnotherFileOrFailingToKeepsTheScoresAndMarks) {
  TemporaryTree tree;
  WorkingDirectory here{tree.Root};
  tree.WriteFile("first.xel",
                 "First file\r\nalpha:one\r\nbravo:two\r\ncharlie:three\r\ndelta:four\r\n"
                 "echo:five\r\n");
  tree.WriteFile("second.xel",
                 "Second file\r\nfoxtrot:six\r\ngolf:seven\r\nhotel:eight\r\nindia:nine\r\n"
                 "juliett:ten\r\nkilo:eleven\r\n");
  tree.WriteFile("broken.xel", "Line feeds only\nlima:twelve\nmike:thirteen\n");

  struct Kept {
    std::array<std::int16_t, 1001> Marks{};
    int Right = -1, Wrong = -1;
    std::int32_t Time = -1;
  } kept;
  const auto expectKept = [&kept](const char* when) {
    for (int q = 0; q <= 1000; ++q) {
      ASSERT_EQ(Database.Marks[static_cast<std::size_t>(q)],
                kept.Marks[static_cast<std::size_t>(q)])
          << when << ", question " << q;
    }
    EXPECT_EQ(Scores.RightCount, kept.Right) << when;
    EXPECT_EQ(Scores.WrongCount, kept.Wrong) << when;
    EXPECT_EQ(Scores.TimeTaken, kept.Time) << when;
  };

  Answerer test, revision;
  test.Knows = [](int q) { return q != 2; };
  test.ThinkSeconds = 10;
  test.LeaveAt = 4;  // Alpha and Charlie known, Bravo not; left at Delta
  test.AfterScores = [&] {
    Check([&] {
      EXPECT_EQ(Database.Marks[1], Right);
      EXPECT_EQ(Database.Marks[2], Wrong);
      EXPECT_EQ(Database.Marks[3], Right);
      EXPECT_EQ(Database.Marks[4], Unasked);
      EXPECT_EQ(Scores.TimeTaken, 40);
      std::copy(Database.Marks.begin(), Database.Marks.end(), kept.Marks.begin());
      kept.Right = Scores.RightCount;
      kept.Wrong = Scores.WrongCount;
      kept.Time = Scores.TimeTaken;
    });
    OpenByTypedName("second.xel");
    Check([&] {
      EXPECT_EQ(Database.TestTitle.Carried(), "Second file");
      EXPECT_EQ(Database.QuestionCount, 6);
      expectKept("after a good load");
    });
    OpenByTypedName("broken.xel");
    Check([] { EXPECT_EQ(TextAt(9, 33, 47), "Could not open:"); });
    Key(13);
    Check([&] {
      EXPECT_FALSE(State.FileLoaded);
      expectKept("after a failed load");
    });
    Click(1, 21);  // Scores
    Click(3, 23);  // Display scores
    Check([] {
      EXPECT_EQ(ScoresLine(1), "");  // no file loaded: no title, no questions
      EXPECT_EQ(ScoresCount(5), 0);
      EXPECT_EQ(ScoresCount(6), 2);
      EXPECT_EQ(ScoresCount(7), 1);
      EXPECT_EQ(ScoresLine(9), TimeText(40));
    });
    Key(13);
    OpenByTypedName("second.xel");
    ChooseTestItem(3);  // Single answer - Revision
    revision.Start();
  };
  revision.AtFirstQuestion = [&] { expectKept("at the revision's first question"); };
  revision.AtScores = [] {
    EXPECT_EQ(ScoresLine(1), "Second file");
    EXPECT_EQ(ScoresCount(5), 6);
    EXPECT_EQ(ScoresCount(6), 2 + 4);
    EXPECT_EQ(ScoresCount(7), 1);
  };
  Key(13);  // the About box
  OpenByTypedName("first.xel");
  ChooseTestItem(2);  // Single answer - Sequential
  test.Start();
  Run();
  EXPECT_TRUE(test.ScoresSeen);
  EXPECT_EQ(test.Asked, (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(revision.ScoresSeen);
  // The second file's questions 1 and 3 count as known from the first file's marks.
  EXPECT_EQ(revision.Asked, (std::vector<int>{2, 4, 5, 6}));
  EXPECT_FALSE(ScriptPending());
}

}  // namespace
