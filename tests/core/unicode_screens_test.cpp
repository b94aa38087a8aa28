// A UTF-8 deck of Cyrillic, Greek and Japanese cards as the loader reads it, on the screens
// that show it: Browse, both question screens, the Scores window, and the input box typing
// Cyrillic and CJK text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application_state.h"
#include "core/browse.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "files/input_box.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "support/temporary_tree.h"
#include "testing/multiple_choice.h"
#include "testing/question_fixture.h"
#include "testing/single_answer.h"
#include "testing/test_driver.h"

namespace {

const std::string Title = "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0 \xE6\xBC\xA2\xE5\xAD\x97";
// 日本の犬 and 日本の猫: lines of fewer than six characters are no question lines.
const std::string Dog = "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE7\x8A\xAC",
                  Inu = "\xE3\x81\x84\xE3\x81\xAC";
const std::string Cat = "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE7\x8C\xAB",
                  Neko = "\xE3\x81\xAD\xE3\x81\x93";
const std::string Zhurnal = "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB";  // Журнал
// ΣΟΦΙΑ as loaded: Σ and Φ are code page 437 capitals, which the program's case conversion
// keeps.
const std::string Sofia = "\xCE\xA3\xCE\xBF\xCE\xA6\xCE\xB9\xCE\xB1";

// The row whose UTF-8 holds the text, or 0.
int RowWith(const std::string& text) {
  for (int row = 1; row <= PageRows; ++row) {
    if (RowUtf8(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// The column of the last cell of the row that holds the byte (a frame's right side).
int LastColumnOf(int row, unsigned char byte) {
  for (int column = PageColumns; column >= 1; --column) {
    if (CharacterAt(row, column) == byte) return column;
  }
  return 0;
}

constexpr unsigned char DoubleVertical = 0xBA, DoubleTopRight = 0xBB;

// True for what the right side of a list window holds: the frame or a scroll-bar glyph.
bool RightSide(unsigned char byte) {
  return byte == DoubleVertical || byte == 0x1E || byte == 0x18 || byte == 0x19 || byte == 0x1F;
}

class UnicodeScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartQuestionTest(0);
    Tree.WriteFile("deck.xel", Title + "\r\n" + Dog + ":" + Inu + "\r\n" + Cat + ":" + Neko +
                                   "\r\n"
                                   "\xD0\x96\xD0\xA3\xD0\xA0\xD0\x9D\xD0\x90\xD0\x9B:magazine\r\n"
                                   "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91:wisdom\r\n"
                                   "\xC3\x84ndern:change\r\n");
    Database.QuestionCount = LoadQuestionFile(Tree.Path("deck.xel"));
    State.FileLoaded = true;
  }
  TemporaryTree Tree;
};

TEST_F(UnicodeScreensTest, TheLoaderKeepsEveryScriptInItsOrder) {
  ASSERT_EQ(Database.QuestionCount, 5);
  EXPECT_EQ(Database.TestTitle.Utf8(), Title);
  // Code page 437 text first (Ä, then Σ, byte 228), then the rest by code point.
  const std::vector<std::string> questions{"\xC3\x84ndern", Sofia, Zhurnal, Dog, Cat};
  const std::vector<std::string> answers{"Change", "Wisdom", "Magazine", Inu, Neko};
  for (int q = 1; q <= 5; ++q) {
    EXPECT_EQ(Database.Questions[q].Utf8(), questions[q - 1]) << q;
    EXPECT_EQ(Database.Answers[q].Utf8(), answers[q - 1]) << q;
  }
}

TEST_F(UnicodeScreensTest, BrowseListsEveryQuestionInAWholeFrame) {
  Check([] {
    const int titleRow = RowWith(" " + Title + " ");
    ASSERT_GT(titleRow, 0);
    const int right = LastColumnOf(titleRow, DoubleTopRight);
    int previous = titleRow;
    for (const std::string& question : {std::string("\xC3\x84ndern"), Sofia, Zhurnal, Dog, Cat}) {
      const int row = RowWith(question);
      EXPECT_GT(row, previous) << question;
      previous = row;
      // Double-width questions keep the frame's right side in its column.
      EXPECT_TRUE(RightSide(CharacterAt(row, right))) << question;
    }
  });
  Key(Keys::Esc);
  EXPECT_TRUE(RunsToTheEnd(BrowseQuestions));
}

TEST_F(UnicodeScreensTest, SingleAnswerShowsTheQuestionThenItsAnswer) {
  Check([] {
    const int row = RowWith("Question: " + Dog);
    ASSERT_GT(row, 0);
    EXPECT_EQ(RowWith(Title), 4);
    EXPECT_EQ(CharacterAt(row, LastColumnOf(row, DoubleVertical)), DoubleVertical);
    EXPECT_EQ(RowWith("Answer: "), 0);
  });
  Key(Keys::Enter);
  Check([] { EXPECT_GT(RowWith("Answer: " + Inu), RowWith("Question: " + Dog)); });
  Key(Keys::Enter);  // on "Did not know", where the grades start
  bool asked = false;
  EXPECT_TRUE(RunsToTheEnd([&] { asked = AskSingleAnswer(4); }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Database.Marks[4], Wrong);
}

TEST_F(UnicodeScreensTest, MultipleChoiceOffersAndTakesAnswersOfAnyScript) {
  int right = 0;
  // A key first, so that the look waits for the screen, not for the draws' clock ticks.
  Key(Keys::Home);
  Check([&] {
    ASSERT_GT(RowWith("Question: " + Cat), 0);
    const std::vector<std::string> answers{"Change", "Wisdom", "Magazine", Inu, Neko};
    for (const std::string& answer : answers) {
      int offered = 0;
      for (int k = 1; k <= 5 && offered == 0; ++k) {
        if (RowWith(std::to_string(k) + ". " + answer) > 0) offered = k;
      }
      EXPECT_GT(offered, 0) << answer << " is not offered";
      if (answer == Neko) right = offered;
    }
    ASSERT_GT(right, 0);
    Key('0' + right);
    Key(Keys::Enter);
  });
  bool asked = false;
  EXPECT_TRUE(RunsToTheEnd([&] { asked = AskMultipleChoice(5); }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Database.Marks[5], Right);
}

TEST_F(UnicodeScreensTest, TheScoresWindowShowsTheTitle) {
  Check([] {
    const int row = RowWith(Title);
    ASSERT_GT(row, 0);
    EXPECT_NE(RowUtf8(3).find(" Display Scores "), std::string::npos);
  });
  Key(Keys::Enter);
  EXPECT_TRUE(RunsToTheEnd([] { ShowScores(0); }));
}

TEST_F(UnicodeScreensTest, ATitleOfDoubleWidthCharactersIsCutToWholeCharacters) {
  std::string kanji;
  for (int i = 0; i < 40; ++i) kanji += Dog;  // 80 cells
  Tree.WriteFile("long.xel", kanji + "\r\nab : cd\r\n");
  ASSERT_EQ(LoadQuestionFile(Tree.Path("long.xel")), 1);
  EXPECT_EQ(TextWidth(Database.TestTitle.Carried()), 72);  // the 72-cell title: 36 characters
  Check([] {
    const int row = RowWith(Dog);
    ASSERT_GT(row, 0);
    EXPECT_NE(RowUtf8(row).find(Dog + Dog), std::string::npos);
  });
  Key(Keys::Enter);
  EXPECT_TRUE(RunsToTheEnd([] { ShowScores(0); }));
}

// Glyphs of the control range in a UTF-8 deck: each is its code page 437 byte on the page,
// drawn with its glyph, and the box corner after the → stays two characters.
TEST(UnicodeScreens, BrowseShowsTheGlyphsOfTheControlRange) {
  StartQuestionTest(0);
  TemporaryTree tree;
  const std::string arrowBox = "\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 box";  // →─┐ box
  tree.WriteFile("glyphs.xel", "Glyphs \xE2\x99\xAA\r\n" + arrowBox +
                                   " : corner\r\n\xE2\x86\x90\xE2\x97\x8B left : circle\r\n");
  Database.QuestionCount = LoadQuestionFile(tree.Path("glyphs.xel"));
  ASSERT_EQ(Database.QuestionCount, 2);
  State.FileLoaded = true;
  Check([&] {
    const int row = RowWith(arrowBox);
    ASSERT_GT(row, 0);
    int column = 1;
    while (column < PageColumns && CharacterAt(row, column) != 26) ++column;
    EXPECT_EQ(CharacterAt(row, column + 1), 0xC4);
    EXPECT_EQ(CharacterAt(row, column + 2), 0xBF);
    EXPECT_GT(RowWith("\xE2\x86\x90\xE2\x97\x8B left"), row);  // ← (27) after → (26)
  });
  Key(Keys::Esc);
  EXPECT_TRUE(RunsToTheEnd(BrowseQuestions));
}

struct Typing {
  const char* Name;
  EntryKind Kind;
  int MaxLength;
  std::string Typed;  // UTF-8, then the keys
  std::vector<int> Keys;
  std::string Value;  // UTF-8
  int CursorCells;    // the cursor's column from the field's first
};

TEST(UnicodeInputBox, TypesMovesOverAndDeletesWholeCharacters) {
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";                           // 日本
  const Typing cases[] = {
      {"Cyrillic and CJK, then Left and Backspace",
       AnyText,
       20,
       privet + nihon,
       {Keys::Left, 8},
       privet + "\xE6\x9C\xAC",
       6},
      {"Home, Del, Right over a double-width character",
       AnyText,
       20,
       nihon + "x",
       {Keys::Home, Keys::Del, Keys::Right},
       "\xE6\x9C\xAC"
       "x",
       2},
      {"overwrite mode replaces a whole character",
       AnyText,
       20,
       nihon,
       {Keys::Home, Keys::Ins, 'a'},
       "a\xE6\x9C\xAC",
       1},
      {"a name of twelve cells takes six CJK characters",
       NameText,
       12,
       nihon + nihon + nihon + nihon,
       {},
       nihon + nihon + nihon,
       12},
      {"glyphs of the control range are characters, not Esc, Enter, Tab",
       AnyText,
       20,
       "\xE2\x86\x90\xE2\x99\xAA\xE2\x97\x8B\xE2\x86\x92x",
       {Keys::Left, 8},
       "\xE2\x86\x90\xE2\x99\xAA\xE2\x97\x8Bx",
       3},
      {"a double-width character that would pass the field is dropped",
       AnyText,
       5,
       "abcd" + nihon,
       {},
       "abcd",
       4},
  };
  for (const Typing& c : cases) {
    SCOPED_TRACE(c.Name);
    StartMachine();
    UserText value;
    TypeUtf8(c.Typed);
    for (const int key : c.Keys) Key(key);
    const int fieldColumn = (PageColumns - c.MaxLength) / 2 + 1;
    Check([&] {
      EXPECT_EQ(VideoReadCursor(0).Column, fieldColumn + c.CursorCells);
      EXPECT_NE(RowUtf8(11).find(c.Value), std::string::npos);
    });
    Key(Keys::Enter);
    bool confirmed = false;
    EXPECT_TRUE(RunsToTheEnd([&] {
      confirmed = InputBox(value, "Open", "Enter file name:", c.Kind, c.MaxLength,
                           ColourPalette.DialogColours);
    }));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(value.Utf8(), c.Value);
  }
}

}  // namespace
