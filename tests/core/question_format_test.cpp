/*
 * Checks the rules for question files one function at a time and then together, without starting
 * the machine or its screen. ClassifyLine judges a line already stripped of blanks,
 * SplitQuestionLine cuts it at the colon, CaseAsLoaded sets its letters and SetTitle handles the
 * first line. The last tests run ReadQuestionFile on real files into databases of their own, to
 * check stable sorting, file order and a failed open.
 */
#include "core/question_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/temporary_tree.h"

namespace {

struct ClassifyCase {
  const char* What;
  const char* Line;
  LineKind Kind;
};

class LineRules : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(LineRules, ClassifyAStrippedLine) {
  EXPECT_EQ(ClassifyLine(GetParam().Line), GetParam().Kind) << GetParam().Line;
}

// Several cases fix the order of the checks. ";" has no colon but is a comment, and "a:c" is both
// short and early but counts as ColonTooEarly, so the colon's place is judged before the length.
// "ab:de" with five characters is too short; six are enough, even when the colon is the last of
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineRules,
    ::testing::Values(ClassifyCase{"empty", "", LineKind::Empty},
                      ClassifyCase{"comment", ";ab:cdef", LineKind::Comment},
                      ClassifyCase{"comment without colon", ";", LineKind::Comment},
                      ClassifyCase{"no colon", "abcdefgh", LineKind::NoColon},
                      ClassifyCase{"colon first", ":bcdefg", LineKind::ColonTooEarly},
                      ClassifyCase{"colon second", "a:cdefg", LineKind::ColonTooEarly},
                      ClassifyCase{"colon second and short", "a:c", LineKind::ColonTooEarly},
                      ClassifyCase{"colon third", "ab:def", LineKind::Question},
                      ClassifyCase{"five characters", "ab:de", LineKind::TooShort},
                      ClassifyCase{"six with a blank", "ab :de", LineKind::Question},
                      ClassifyCase{"only a colon late", "abcde:", LineKind::Question},
                      ClassifyCase{"semicolon after start", "a;b:cdef", LineKind::Question}),
    [](const auto& info) {
      std::string name;
      for (const char* c = info.param.What; *c; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

TEST(QuestionFormat, AQuestionLineSplitsAtItsFirstColon) {
  const QuestionParts parts = SplitQuestionLine("what is 2:1 : two to one");
  EXPECT_EQ(parts.Question, "what is 2");
  EXPECT_EQ(parts.Answer, "1 : two to one");
  const QuestionParts blanks = SplitQuestionLine("largest planet : jupiter");
  EXPECT_EQ(blanks.Question, "largest planet ");
  EXPECT_EQ(blanks.Answer, " jupiter");
  // "abcd:" would be TooShort for ClassifyLine; the split does not repeat that check and simply
  // returns an empty answer.
  EXPECT_EQ(SplitQuestionLine("abcd:").Answer, "");
}

TEST(QuestionFormat, TheTitleIsTrimmedOrNamesTheFile) {
  UserText title;
  SetTitle(title, "  Planets  ", "C:\\A.XEL");
  EXPECT_EQ(title.Carried(), "Planets");
  // The same object is used throughout, so each call must replace the old title. A line of blanks
  // counts as no title, just like an empty one.
  SetTitle(title, "   ", "C:\\A.XEL");
  EXPECT_EQ(title.Carried(), "File loaded is <C:\\A.XEL>. There is no title line in this file");
  SetTitle(title, "", "x");
  EXPECT_EQ(title.Carried(), "File loaded is <x>. There is no title line in this file");
}

TEST(QuestionFormat, CaseAsLoadedLowersThenRaisesTheFirstCharacter) {
  std::string text = "RINGS of SATURN";
  CaseAsLoaded(text);
  EXPECT_EQ(text, "Rings of saturn");
  std::string accented = "\x90T\x90";  // ÉTÉ in code page 437
  CaseAsLoaded(accented);
  EXPECT_EQ(accented, "\x90t\x82");
  // The blank is the first character, so nothing is raised. This is why the answer in "France :
  // Paris" loads as " paris".
  std::string blank = " Jupiter";
  CaseAsLoaded(blank);
  EXPECT_EQ(blank, " jupiter");
}

TEST(QuestionFormat, EqualQuestionsKeepTheirFileOrder) {
  // Enough equal keys that an unstable sort would mix them.
  std::string content = "Equal\r\n";
  for (int line = 1; line <= 300; ++line) {
    // Adding 1000 keeps the lines long enough to load: "zz:3" would have four characters and be
    // dropped, while "zz:1003" has seven. Every third line is "zz", giving 100 of them and 200 of
    // "same".
    content += (line % 3 == 0 ? "zz:" : "same:") + std::to_string(1000 + line) + "\r\n";
  }
  TemporaryTree tree;
  tree.WriteFile("equal.xel", content);
  static QuestionDatabase database;
  ASSERT_EQ(ReadQuestionFile(tree.Path("equal.xel"), database), 300);
  std::vector<int> same;
  std::vector<int> last;
  for (int index = 1; index <= 300; ++index) {
    // The answers are the line numbers plus 1000, so an ascending list for each question proves
    // that file order survived the sort.
    const int number = std::stoi(std::string(database.Answers[index].Carried()));
    (database.Questions[index].Carried() == "Same" ? same : last).push_back(number);
  }
  ASSERT_EQ(same.size(), 200u);
  EXPECT_TRUE(std::is_sorted(same.begin(), same.end()));
  EXPECT_TRUE(std::is_sorted(last.begin(), last.end()));
  EXPECT_EQ(database.Questions[201].Carried(), "Zz");
}

TEST(QuestionFormat, UnsortedReadingKeepsFileOrder) {
  TemporaryTree tree;
  tree.WriteFile("order.xel", "Order\r\nzebra:last\r\n; a comment\r\napple:first\r\nmango:mid\r\n");
  static QuestionDatabase database;
  static QuestionFileReading reading;
  // Sorting is the default, as the test above relies on it without passing a reading. The comment
  // line takes no slot, so "Apple" follows "Zebra" directly.
  reading.Sorted = false;
  ASSERT_EQ(ReadQuestionFile(tree.Path("order.xel"), database, reading), 3);
  EXPECT_EQ(database.Questions[1].Carried(), "Zebra");
  EXPECT_EQ(database.Answers[1].Carried(), "Last");
  EXPECT_EQ(database.Questions[2].Carried(), "Apple");
  EXPECT_EQ(database.Questions[3].Carried(), "Mango");
  reading.Sorted = true;
  ASSERT_EQ(ReadQuestionFile(tree.Path("order.xel"), database, reading), 3);
  EXPECT_EQ(database.Questions[1].Carried(), "Apple");
  EXPECT_EQ(database.Questions[3].Carried(), "Zebra");
}

TEST(QuestionFormat, ReadingDrawsNothingAndFailsOnAMissingFile) {
  static QuestionDatabase database;
  // A failed open must leave the old title in place. A caller that wants it gone after a failure
  // has to clear it itself.
  database.TestTitle = UserText::FromCodePage("kept");
  EXPECT_EQ(ReadQuestionFile("/nonexistent/quiz.xel", database), 0);
  EXPECT_EQ(database.TestTitle.Carried(), "kept");
}

}  // namespace
