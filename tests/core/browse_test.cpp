// The Browse command over a question database filled by the test.
#include "core/browse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/question_file.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

std::string Numbered(const char* form, int k) {
  char text[40];
  std::snprintf(text, sizeof text, form, k);
  return text;
}

void FillDatabase(int count) {
  Database = QuestionDatabase{};
  Database.TestTitle = UserText::FromCodePage("Sample title");
  for (int k = 1; k <= count; ++k) {
    Database.Questions[k] = UserText::FromCodePage(Numbered("Question %02d", k));
    Database.Answers[k] = UserText::FromCodePage(Numbered("Answer %02d", k));
  }
  Database.QuestionCount = static_cast<std::int16_t>(count);
}

// The row on which the text stands, or 0.
int RowOf(const std::string& text) {
  for (int row = 1; row <= PageRows; ++row) {
    if (RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// True when the question's row carries the list's highlight bar.
bool Highlighted(int k) {
  const std::string text = Numbered("Question %02d", k);
  const int row = RowOf(text);
  if (row == 0) return false;
  const int column = static_cast<int>(RowText(row).find(text)) + 1;
  return AttributeAt(row, column) == ColourPalette.MenuColours.highlight;
}

bool RunBrowse() {
  bool returned = false;
  RunScripted([&] {
    BrowseQuestions();
    returned = true;
  });
  return returned;
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMachine();
    for (int row = 1; row <= PageRows; ++row) PutText(row, 1, std::string(80, '\xB0'), 0x71);
    before = PageImageWithoutClock();
  }
  std::string before;
};

TEST_F(BrowseTest, OneQuestionDetailsThenCancel) {
  FillDatabase(1);
  Check([] {
    EXPECT_NE(RowText(3).find(" Sample title "), std::string::npos);
    EXPECT_TRUE(Highlighted(1));
    EXPECT_EQ(RowOf("Question"), 4);
    EXPECT_NE(RowText(6).find("Details"), std::string::npos);  // one text row, then the buttons
  });
  Key(Keys::Enter);  // Details
  Check([] {
    EXPECT_NE(RowText(9).find(" Question 01 "), std::string::npos);
    EXPECT_EQ(RowOf("Answer 01"), 10);
    EXPECT_TRUE(RowHasAttribute(10, 36, 44, ColourPalette.DialogColours.text));
  });
  Key(Keys::Enter);  // Ok
  Check([] {
    EXPECT_EQ(RowOf("Answer 01"), 0);
    EXPECT_TRUE(Highlighted(1));
  });
  Key('c');
  ASSERT_TRUE(RunBrowse());
  EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
}

// The list of a 69-character title is 74 columns wide (frame 78): the title shows whole, clear
// of the close box and the corner, and only a longer one is cut.
TEST_F(BrowseTest, ALongTitleIsCutOnlyWhereTheBorderHasNoRoom) {
  FillDatabase(3);
  const std::string title = "Sixty-nine characters make this title, and the border has room for it";
  ASSERT_EQ(title.size(), 69u);
  Database.TestTitle = UserText::FromCodePage(title);
  Check([&] { EXPECT_EQ(TextAt(3, 2, 79), "\xC9[\xFE] " + title + " \xCD\xCD\xBB"); });
  Key(Keys::Esc);
  ASSERT_TRUE(RunBrowse());
  Database.TestTitle = UserText::FromCodePage(title + " and more");  // 78: cut to 71
  Check([&] {
    EXPECT_EQ(TextAt(3, 2, 79),
              "\xC9[\xFE] " + title.substr(0, 34) + "..." +
                  std::string(Database.TestTitle.Carried().substr(Database.TestTitle.size() - 34)) +
                  " \xBB");
  });
  Key(Keys::Esc);
  ASSERT_TRUE(RunBrowse());
}

TEST_F(BrowseTest, DetailsOnQuestionSevenReopensOnIt) {
  FillDatabase(12);
  for (int i = 0; i < 6; ++i) Key(Keys::Down);
  Key('d');
  Check([] { EXPECT_EQ(RowOf("Answer 07"), 10); });
  Key(Keys::Enter);
  Check([] {
    EXPECT_TRUE(Highlighted(7));
    EXPECT_FALSE(Highlighted(1));
  });
  Key(Keys::Down);
  Key(Keys::Enter);
  Check([] { EXPECT_EQ(RowOf("Answer 08"), 10); });
  Key(Keys::Esc);  // the details box
  Key(Keys::Esc);  // the list
  ASSERT_TRUE(RunBrowse());
  EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
}

TEST_F(BrowseTest, CancelAndEscapeCloseTheList) {
  for (int way = 0; way < 3; ++way) {
    SetUp();
    FillDatabase(3);
    if (way == 0) Key(Keys::Esc);
    if (way == 1) Type("C");
    if (way == 2) {
      Key(Keys::Tab);  // the focus on Cancel, then Enter
      Key(Keys::Enter);
    }
    Check([] { ADD_FAILURE() << "the list is still open"; });
    EXPECT_TRUE(RunBrowse()) << way;
    EXPECT_TRUE(SamePage(before, PageImageWithoutClock())) << way;
  }
}

TEST_F(BrowseTest, ClickOnTheBarShowsDetails) {
  FillDatabase(5);
  Click(6, 40);  // the row of question 3: moves the bar
  Check([] { EXPECT_TRUE(Highlighted(3)); });
  Click(6, 40);  // on the bar: chooses it with Details
  Check([] { EXPECT_EQ(RowOf("Answer 03"), 10); });
  Key(Keys::Enter);
  Key(Keys::Esc);
  EXPECT_TRUE(RunBrowse());
}

TEST_F(BrowseTest, QuestionsLeftOverFromAnEarlierFileDoNotWidenTheList) {
  FillDatabase(40);
  Database.QuestionCount = 2;
  Database.Questions[30] = UserText::FromCodePage(std::string(70, 'x'));
  Check([] {
    // Title and buttons decide the width (21 columns): the frame spans columns 28 to 52.
    const int row = RowOf("Question 01");
    EXPECT_EQ(CharacterAt(row, 28), 0xBA);
    EXPECT_EQ(CharacterAt(row, 52), 0xBA);
  });
  Key(Keys::Esc);
  EXPECT_TRUE(RunBrowse());
}

// Lists 21 columns wide (the buttons' width) from column 28: the title's blank stands where
// (21 - length) / 2 + 29, rounded to the nearest (a half to the even one) and made even, says.
TEST_F(BrowseTest, TheTitleStandsOnItsColumn) {
  const struct {
    const char* Title;
    int Column;
  } cases[] = {{"Ctrl-Z", 36}, {"Duplicates", 34}, {"Five questions", 32}, {"Sample title", 34}};
  for (const auto& c : cases) {
    SetUp();
    FillDatabase(3);
    Database.TestTitle = UserText::FromCodePage(c.Title);
    const std::string shown = std::string(" ") + c.Title + " ";
    Check([&] {
      EXPECT_EQ(CharacterAt(3, 28), 0xC9) << c.Title;
      EXPECT_EQ(CharacterAt(3, 52), 0xBB) << c.Title;
      EXPECT_EQ(RowText(3).find(shown), static_cast<std::size_t>(c.Column - 1)) << c.Title;
    });
    Key(Keys::Esc);
    EXPECT_TRUE(RunBrowse()) << c.Title;
  }
}

TEST_F(BrowseTest, NothingLoadedShowsNothing) {
  FillDatabase(0);
  EXPECT_TRUE(RunBrowse());
  EXPECT_TRUE(SamePage(before, PageImageWithoutClock()));
}

}  // namespace
