// "Open test" and "Browse file" through the real main loop: the file dialog, the loader, the
// status line, "Could not open:", and the Browse list over the loaded file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "core/application.h"
#include "core/application_state.h"
#include "core/question_file.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "support/temporary_tree.h"

namespace {

namespace fs = std::filesystem;

// The status line as RowText reads it, trailing blanks removed, then with a name after it.
const std::string StatusAlone = " F1=Help \xB3";
const std::string StatusStart = StatusAlone + " ";

// A working directory with a good file and one whose lines end in line feeds only.
class OpenSequenceTest : public ::testing::Test {
 protected:
  OpenSequenceTest() {
    Tree.WriteFile(
        "good.xel",
        "Capitals\r\nFrance : Paris\r\n; a comment\r\nSpain : Madrid\r\nItaly : Rome\r\n");
    Tree.WriteFile("unix.xel", "Capitals\nFrance : Paris\n");
  }
  void SetUp() override {
    ResetMachine();
    Key(Keys::Enter);  // the About box
  }

  // File / Open test, then the name typed into the Type box.
  void OpenByName(const std::string& name) {
    Key(Keys::Enter);  // File opens on the item last used
    Key(Keys::Home);
    Key(Keys::Enter);  // Open test
    Key('t');
    Type(name);
    Key(Keys::Enter);
  }

  bool RunProgram() {
    const RunOutcome outcome = RunScripted([] { RunXel(); });
    return !outcome.Exited && !ScriptPending();
  }

  TemporaryTree Tree;
  WorkingDirectory Here{Tree.Root};
};

TEST_F(OpenSequenceTest, TypedNameLoadsAndTheStatusLineShowsIt) {
  OpenByName("good.xel");
  Check([] {
    EXPECT_EQ(RowText(25), StatusStart + "GOOD.XEL");
    EXPECT_EQ(TextAt(9, 1, 80), std::string(80, '\xB0'));  // the notice is gone
    EXPECT_TRUE(State.FileLoaded);
    EXPECT_EQ(State.QuestionFileName.Carried(), "GOOD.XEL");
    EXPECT_EQ(Database.QuestionCount, 3);
    EXPECT_EQ(Database.TestTitle.Carried(), "Capitals");
    EXPECT_FALSE(State.RepaintDesktop);
  });
  EXPECT_TRUE(RunProgram());
}

// A typed name stands in the status line as it was typed, upper-cased: not made a full name.
TEST_F(OpenSequenceTest, ATypedPathStandsInTheStatusLineAsTyped) {
  Tree.MakeDirectory("deeper");
  Tree.WriteFile("deeper/inner.xel", "Inner\r\nFrance:Paris\r\n");
  OpenByName("deeper/Inner.xel");
  Check([] {
    EXPECT_EQ(RowText(25), StatusStart + "DEEPER/INNER.XEL");
    EXPECT_EQ(State.QuestionFileName.Carried(), "DEEPER/INNER.XEL");
    EXPECT_EQ(Database.TestTitle.Carried(), "Inner");
  });
  EXPECT_TRUE(RunProgram());
}

TEST_F(OpenSequenceTest, ChosenFromTheListByItsFullName) {
  Key(Keys::Enter);
  Key(Keys::Enter);  // Open test
  Key(Keys::Down);   // "\..", then good.xel
  Key(Keys::Enter);
  Check([&] {
    std::string dos = Tree.DosPath("good.xel");
    for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(State.QuestionFileName.Carried(), dos);
    EXPECT_EQ(RowText(25), StatusStart + std::string(State.QuestionFileName.Carried()));
    EXPECT_EQ(Database.QuestionCount, 3);
  });
  EXPECT_TRUE(RunProgram());
}

TEST_F(OpenSequenceTest, CouldNotOpenForgetsTheFileLoadedBefore) {
  OpenByName("good.xel");
  OpenByName("unix.xel");
  Check([] {
    EXPECT_EQ(TextAt(9, 33, 47), "Could not open:");
    EXPECT_EQ(TextAt(10, 37, 44), "UNIX.XEL");
    EXPECT_TRUE(RowHasAttribute(10, 37, 44, ColourPalette.DialogColours.text));
  });
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(RowText(25), StatusAlone);
    EXPECT_FALSE(State.FileLoaded);
    EXPECT_EQ(State.QuestionFileName.Carried(), "");
    EXPECT_EQ(Database.TestTitle.Carried(), "");
    EXPECT_EQ(Database.QuestionCount, 0);
    EXPECT_EQ(RowText(10), std::string(80, '\xB0'));
  });
  // Browse now finds no file.
  Key(Keys::Enter);
  Key(Keys::Down);
  Key(Keys::Enter);
  Check([] { EXPECT_EQ(TextAt(10, 33, 47), "No file loaded!"); });
  Key(Keys::Enter);
  EXPECT_TRUE(RunProgram());
}

TEST_F(OpenSequenceTest, ACancelledDialogChangesNothing) {
  OpenByName("good.xel");
  std::string desktop;
  Check([&] { desktop = PageImageWithoutClock(); });
  for (int way : {int(Keys::Esc), int('c')}) {
    Key(Keys::Enter);
    Key(Keys::Enter);  // Open test, the item last used
    if (way == Keys::Esc) {
      // A listed file that vanishes before it is opened: nothing happens.
      Check([&] { fs::remove(Tree.Path("unix.xel")); });
      Key(Keys::End);
      Key(Keys::Enter);
    }
    Key(way);
    Check([&] {
      EXPECT_TRUE(SamePage(desktop, PageImageWithoutClock())) << way;
      EXPECT_TRUE(State.FileLoaded);
      EXPECT_EQ(State.QuestionFileName.Carried(), "GOOD.XEL");
      EXPECT_EQ(Database.QuestionCount, 3);
      EXPECT_FALSE(State.RepaintDesktop);
    });
  }
  EXPECT_TRUE(RunProgram());
}

TEST_F(OpenSequenceTest, BrowseListsTheLoadedQuestions) {
  OpenByName("good.xel");
  Key(Keys::Enter);
  Key(Keys::Down);
  Key(Keys::Enter);  // Browse file
  Check([] {
    EXPECT_NE(RowText(3).find(" Capitals "), std::string::npos);
    EXPECT_NE(RowText(4).find("France "), std::string::npos);
    EXPECT_NE(RowText(5).find("Italy "), std::string::npos);
    EXPECT_NE(RowText(6).find("Spain "), std::string::npos);
  });
  Key(Keys::Down);
  Key(Keys::Enter);
  Check([] {
    EXPECT_NE(RowText(9).find("Italy "), std::string::npos);
    EXPECT_NE(RowText(10).find(" rome"), std::string::npos);
  });
  Key(Keys::Enter);
  Key(Keys::Esc);
  Check([] {
    EXPECT_EQ(RowText(4), std::string(80, '\xB0'));
    EXPECT_EQ(RowText(25), StatusStart + "GOOD.XEL");
  });
  EXPECT_TRUE(RunProgram());
}

// Esc while a long load runs: the load fails as an unreadable file does. The file takes
// several reads (comment lines of about 400 kB, then one question), so that the Esc can come
// between them; an Esc the load never looks at leaves it to load the file.
TEST_F(OpenSequenceTest, EscDuringALoadEndsItAsAFileThatCouldNotBeRead) {
  std::string text = "Long\r\n";
  while (text.size() < 400 * 1024) text += "; " + std::string(70, 'x') + "\r\n";
  text += "France : Paris\r\n";
  Tree.WriteFile("long.xel", text);
  struct Case {
    int Reads;  // the reads before the Esc is seen
    bool Loads;
  };
  for (const Case& c : {Case{0, false}, Case{3, false}, Case{100000, true}}) {
    SCOPED_TRACE(c.Reads);
    ResetMachine();
    Key(Keys::Enter);  // the About box
    OpenByName("long.xel");
    EscDuringLoad(c.Reads);
    if (c.Loads) {
      Check([] {
        EXPECT_EQ(RowText(25), StatusStart + "LONG.XEL");
        EXPECT_EQ(Database.QuestionCount, 1);
      });
    } else {
      Check([] {
        EXPECT_EQ(TextAt(9, 33, 47), "Could not open:");
        EXPECT_EQ(TextAt(10, 37, 44), "LONG.XEL");
      });
      Key(Keys::Enter);
      Check([] {
        EXPECT_EQ(RowText(25), StatusAlone);
        EXPECT_FALSE(State.FileLoaded);
        EXPECT_EQ(Database.QuestionCount, 0);
      });
    }
    EXPECT_TRUE(RunProgram());
  }
}

// A file without a title, deep below the working directory: the no-title message holds the
// whole typed name and is far longer than the Browse list's border, which cuts it to the 68
// characters beside the close box, its start and its end with "..." between.
TEST_F(OpenSequenceTest, ALongNoTitleMessageKeepsTheBrowseFrameWhole) {
  const std::string folder = "quizzes/geography/europe/capitals";
  Tree.MakeDirectory(folder);
  Tree.WriteFile(folder + "/countries-and-cities.xel", "   \r\nFrance:Paris\r\nSpain:Madrid\r\n");
  const std::string typed = "quizzes\\geography\\europe\\capitals\\countries-and-cities.xel";
  std::string name = typed;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string title = "File loaded is <" + name + ">. There is no title line in this file";
  ASSERT_GT(title.size(), 100u);
  OpenByName(typed);
  Key(Keys::Enter);
  Key(Keys::Down);
  Key(Keys::Enter);  // Browse file
  Check([&] {
    ASSERT_EQ(Database.TestTitle.Carried(), title);
    // 74 columns of text from column 2: the border spans columns 2 to 79.
    const std::string shown = title.substr(0, 34) + "..." + title.substr(title.size() - 34);
    EXPECT_EQ(TextAt(3, 1, 80), "\xB0\xC9[\xFE] " + shown + " \xBB\xB0");
    EXPECT_EQ(shown, "File loaded is <QUIZZES\\GEOGRAPHY\\...here is no title line in this file");
    EXPECT_EQ(TextAt(4, 1, 2), "\xB0\xBA");  // nothing ran on into the next row
    EXPECT_NE(RowText(4).find("France"), std::string::npos);
  });
  Key(Keys::Esc);
  EXPECT_TRUE(RunProgram());
}

}  // namespace
