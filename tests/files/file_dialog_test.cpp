// The file open dialog over a directory tree the test makes, in the scripted machine.
#include "files/file_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "core/global_commands.h"
#include "input/input_events.h"
#include "platform/disk.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "support/temporary_tree.h"

namespace {

namespace fs = std::filesystem;

// The path line spans columns 9 to 72, which is 64 cells, so this serves both as padding for a
// shorter path and as the expected text when no path is shown.
const std::string Blank64(64, ' ');
// File entries start with this byte in the list, while directory entries start with a backslash,
// so an expected entry states its kind as well as its name.
const std::string FileMark = "\xFF";

// Changes ASCII letters only: 'a' (97) becomes 65, and bytes from 0x80 up pass through unchanged.
// Taking the character as unsigned keeps those bytes from turning negative in the comparison.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return text;
}

struct DialogOutcome {
  // Set only after FileOpenDialog has come back, so a run that was cut short can be told from one
  // that returned false.
  bool Returned = false;
  bool Accepted = false;
  std::string Name;
  // The name written through the dialog's last parameter. Unlike Name it keeps apart files that
  // differ only in case, which is why the look-alike test opens its files by this one.
  std::string OpenName;
};

// The tree, made afresh for each test, with the process's working directory in it:
//   GAMES/ (inner.xel, EMPTY/), alpha.xel, quiz.xel, notes.txt
class FileDialogTest : public ::testing::Test {
 protected:
  // Tree is declared before Root and DosRoot, so it already exists when their initializers read
  // it.
  FileDialogTest() : Root(Tree.Root), DosRoot(Tree.DosPath()) {
    Tree.MakeDirectory("GAMES/EMPTY");
    // notes.txt does not match the pattern "*.xel" that Run passes, so it is there to be left out
    // of the list. GAMES must exist before inner.xel is written into it, hence the directory call
    // first.
    for (const char* name : {"GAMES/inner.xel", "alpha.xel", "quiz.xel", "notes.txt"}) {
      Tree.WriteFile(name, "Title\r\nab:cdef\r\n");
    }
  }
  void SetUp() override { FreshScreen(); }
  // Also called by tests that run the dialog more than once, ahead of the keys for the next run.
  // The image is taken last because Run compares the final page with it, so it must hold the
  // filled page.
  void FreshScreen() {
    StartMachine();
    FillPage();
    Before = PageImageWithoutClock();
  }

  // Runs the dialog over the script and checks that it leaves the screen as it found it.
  DialogOutcome Run(const std::string& name = "") {
    DialogOutcome outcome;
    // The name goes in as the one already loaded and comes out as the result, and it is read back
    // after a cancel too, since the tests check what a cancel leaves in it.
    UserText chosen = UserText::FromCarried(name), open;
    RunScripted([&] {
      outcome.Accepted = FileOpenDialog(chosen, "*.xel", ColourPalette.MessageColours,
                                        ColourPalette.MenuColours, &open);
      outcome.Returned = true;
    });
    outcome.Name = chosen.Carried();
    outcome.OpenName = open.Carried();
    EXPECT_TRUE(outcome.Returned);
    // The page is compared only after a normal return; otherwise the expectation above has already
    // failed and the page need not have been restored.
    if (outcome.Returned) {
      EXPECT_TRUE(SamePage(Before, PageImageWithoutClock()));
    }
    return outcome;
  }

  // The order of these members matters: Here needs Tree.Root when it is built, and being destroyed
  // in reverse order it ends before the tree does.
  TemporaryTree Tree;
  WorkingDirectory Here{Tree.Root};
  const fs::path Root;
  const std::string DosRoot;
  std::string Before;
};

const ColourSet& Menu() { return ColourPalette.MenuColours; }

// The path line and the entries from row 7 of the list, checked against what is expected.
void ExpectListing(const std::string& path, const std::vector<std::string>& entries) {
  // A path of 20 characters is compared with itself plus 44 blanks, so leftovers of a longer
  // earlier path, or an unexpected final backslash, make this fail. It suits paths of up to 64
  // characters; a longer one is shown shortened and needs its own check.
  EXPECT_EQ(TextAt(5, 9, 72), (path + Blank64).substr(0, 64));
  EXPECT_TRUE(RowHasAttribute(5, 9, 72, Menu().highlight));
  // Only the given entries are compared, so a caller may pass just the start of the list; further
  // rows are not looked at.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int row = 7 + static_cast<int>(i);
    // Text starts in column 11, so "\GAMES" with its 6 characters is read from columns 11 to 16.
    EXPECT_EQ(TextAt(row, 11, 10 + static_cast<int>(entries[i].size())), entries[i])
        << "row " << row;
  }
}

// Finds the selection bar by the colour of each row's first text cell. The result 0 means that no
// row of the list carries the bar, as the list starts at row 7.
int BarRow() {
  for (int row = 7; row <= 19; ++row) {
    if (AttributeAt(row, 11) == Menu().highlight) return row;
  }
  return 0;
}

TEST_F(FileDialogTest, OpensOnTheWorkingDirectory) {
  // The lambda is only queued here; it runs during Run, after the steps queued before it and ahead
  // of those queued after it, so the Esc below cannot close the dialog first.
  Check([&] {
    // The outer frame: rows 4 to 23, columns 7 to 74, with the caption.
    EXPECT_EQ(CharacterAt(4, 7), 0xDA);
    EXPECT_EQ(CharacterAt(4, 74), 0xBF);
    EXPECT_EQ(CharacterAt(23, 7), 0xC0);
    EXPECT_EQ(CharacterAt(23, 74), 0xD9);
    EXPECT_EQ(TextAt(4, 38, 43), " Open ");
    // The shadow lies one row below the frame and two columns to its right: columns 7 to 74 become
    // 9 to 76.
    EXPECT_TRUE(RowHasAttribute(24, 9, 76, ShadowAttribute));
    // The list: its frame from (6, 9) to (22, 47), the pattern as its title.
    EXPECT_EQ(CharacterAt(6, 9), 0xC9);
    EXPECT_EQ(CharacterAt(6, 47), 0xBB);
    EXPECT_EQ(CharacterAt(22, 9), 0xC8);
    EXPECT_NE(RowText(6).find(" *.XEL "), std::string::npos);
    ExpectListing(DosRoot, {"\\..", "\\GAMES", FileMark + "alpha.xel", FileMark + "quiz.xel"});
    EXPECT_EQ(BarRow(), 7);
    // The hex escapes end at the 'O' and at the closing quote, so this is six characters, filling
    // columns 12 to 17.
    EXPECT_EQ(TextAt(21, 12, 17), "\x10Open\x11");
    // The four entries take rows 7 to 10, so a blank row 11 across the 37 cells inside the frame
    // shows that nothing follows them, notes.txt included.
    EXPECT_EQ(TextAt(11, 10, 46), std::string(37, ' '));
    EXPECT_NE(RowText(21).find(" Drive "), std::string::npos);
    EXPECT_NE(RowText(21).find(" Type "), std::string::npos);
    EXPECT_NE(RowText(21).find(" Cancel "), std::string::npos);
  });
  Key(Keys::Esc);
  const DialogOutcome outcome = Run();
  EXPECT_FALSE(outcome.Accepted);
  EXPECT_EQ(outcome.Name, "");
}

TEST_F(FileDialogTest, DownIntoADirectoryAndBackUp) {
  // The bar starts on "\.." in row 7, so one Down puts it on "\GAMES".
  Key(Keys::Down);
  Key(Keys::Enter);
  Check([&] {
    ExpectListing(DosRoot + "\\GAMES", {"\\..", "\\EMPTY", FileMark + "inner.xel"});
    EXPECT_EQ(BarRow(), 7);
  });
  Key(Keys::Enter);  // "\.."
  Check([&] {
    // After going up, the path ends in a backslash, which it did not have when the dialog opened.
    ExpectListing(DosRoot + "\\", {"\\..", "\\GAMES", FileMark + "alpha.xel"});
    EXPECT_EQ(BarRow(), 7);
  });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
}

TEST_F(FileDialogTest, UpToTheRootAndNoParentThere) {
  // One "\.." per level of the tree's path.
  for (char c : Tree.Root) {
    // The bar is back on "\.." after each step, so Enter alone goes on climbing. A root of
    // "/tmp/x" has two slashes and takes two steps.
    if (c == '/') Key(Keys::Enter);
  }
  Check([] {
    EXPECT_EQ(TextAt(5, 9, 11), "C:\\");
    // A blank in column 12 shows that the path stops after its three characters.
    EXPECT_EQ(TextAt(5, 12, 12), " ");
    EXPECT_NE(TextAt(7, 11, 13), "\\..");
    // At the root the first entry is still a directory, but not the parent entry.
    EXPECT_EQ(TextAt(7, 11, 11), "\\");
  });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
}

TEST_F(FileDialogTest, OpeningAListedFileHandsBackItsFullNameInUpperCase) {
  Key(Keys::Down);
  Key(Keys::Down);
  Key(Keys::Enter);
  // The earlier name must be replaced in full, with the directory of the chosen file in front of
  // the new one.
  const DialogOutcome outcome = Run("C:\\OLD.XEL");
  EXPECT_TRUE(outcome.Accepted);
  EXPECT_EQ(outcome.Name, Upper(DosRoot + "\\alpha.xel"));
}

// Neighbours alike but for case, and a name whose bytes are another's upper case read as code
// page 437 (é.xel in UTF-8 is listed as byte 130, É is byte 144): each entry opens its own file.
TEST_F(FileDialogTest, AListedEntryOpensItsOwnFileAmongLookAlikes) {
  const struct {
    const char* Name;
    const char* Content;
    int Downs;  // from "\..": "\GAMES", "→.xel", "?.xel", "a.xel" (A.XEL), "a.xel", alpha, quiz,
                // "é.xel", "日.xel"
  } files[] = {{"\xE2\x86\x92.xel", "arrow", 2},  // carried after a mark, drawn as byte 26
               {"\x90.XEL", "byte", 3},
               {"A.XEL", "upper", 4},
               {"a.xel", "lower", 5},
               {"\xC3\xA9.xel", "utf8", 8},
               {"\xE6\x97\xA5.xel", "marked", 9}};
  // All the files are written before the first run, so each run lists every look-alike and the
  // Downs counts hold throughout.
  for (const auto& file : files) Tree.WriteFile(file.Name, file.Content);
  for (const auto& file : files) {
    SCOPED_TRACE(file.Content);
    FreshScreen();
    for (int down = 0; down < file.Downs; ++down) Key(Keys::Down);
    Key(Keys::Enter);
    const DialogOutcome outcome = Run();
    ASSERT_TRUE(outcome.Accepted);
    // OpenName is used because Name is upper-cased: "A.XEL" and "a.xel" would both read A.XEL
    // there.
    const int handle = DiskOpenFile(outcome.OpenName);
    ASSERT_GE(handle, 0);
    char buffer[8];
    const long count = DiskReadFile(handle, buffer, sizeof buffer);
    DiskCloseFile(handle);
    // The content tells which file was opened. Eight bytes hold the longest of them, "marked", and
    // a negative count from a failed read is turned into an empty string.
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), file.Content);
  }
}

TEST_F(FileDialogTest, ByMouseABarMoveThenAChoice) {
  // Rows 7 to 10 hold "\..", "\GAMES", alpha.xel and quiz.xel. The first click only moves the bar
  // to row 10; the second, on the row that has the bar, chooses it.
  Click(10, 20);  // quiz.xel
  Check([] { EXPECT_EQ(BarRow(), 10); });
  Click(10, 20);
  const DialogOutcome outcome = Run();
  EXPECT_TRUE(outcome.Accepted);
  EXPECT_EQ(outcome.Name, Upper(DosRoot + "\\quiz.xel"));
}

TEST_F(FileDialogTest, AFileThatVanishedIsIgnoredAndTheListRebuilt) {
  // Removing the file from within the script makes it vanish after the list was built, so its
  // entry is still there for End and Enter to choose.
  Check([&] { fs::remove(Root / "quiz.xel"); });
  Key(Keys::End);
  Key(Keys::Enter);
  Check([&] {
    ExpectListing(DosRoot + "\\", {"\\..", "\\GAMES", FileMark + "alpha.xel"});
    EXPECT_EQ(BarRow(), 7);
  });
  Key(Keys::Esc);
  const DialogOutcome outcome = Run();
  EXPECT_FALSE(outcome.Accepted);
  // The chosen name had already been stored when the file proved missing, and the later Esc does
  // not bring the earlier name back.
  EXPECT_EQ(outcome.Name, Upper(DosRoot + "\\quiz.xel"));
}

TEST_F(FileDialogTest, CancelCloseBoxAndEscapeLeaveTheNameInUpperCase) {
  for (int way = 0; way < 4; ++way) {
    FreshScreen();
    switch (way) {
      case 0:
        Key('c');
        break;
      case 1:
        // The buttons run Open, Drive, Type, Cancel, so three Tabs reach Cancel.
        Key(Keys::Tab), Key(Keys::Tab), Key(Keys::Tab), Key(Keys::Enter);
        break;
      case 2:
        Click(6, 11);  // the middle of the list's close box
        break;
      default:
        Key(Keys::Esc);
    }
    // Given in lower case, so that the expected capitals can only come from the dialog.
    const DialogOutcome outcome = Run("c:\\quiz\\geo.xel");
    EXPECT_FALSE(outcome.Accepted) << way;
    EXPECT_EQ(outcome.Name, "C:\\QUIZ\\GEO.XEL") << way;
  }
}

TEST_F(FileDialogTest, DriveWithABadLetterSaysSoAndKeepsThePath) {
  Key(Keys::Down);
  Key(Keys::Enter);  // into GAMES
  Key('d');
  Check([] {
    EXPECT_EQ(TextAt(8, 36, 44), "New Drive");
    EXPECT_EQ(TextAt(11, 40, 40), "C");
  });
  // The box opens with "C" as fresh text, so the typed letter replaces it although the field holds
  // one character. The message then shows the letter as a capital.
  Key('q');
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(TextAt(9, 32, 49), "Cannot access path");
    EXPECT_EQ(TextAt(10, 30, 51), "Error reading drive Q:");
    EXPECT_TRUE(RowHasAttribute(10, 30, 51, ColourPalette.MessageColours.text));
  });
  Key(Keys::Enter);
  // The refused drive leaves GAMES on show; the list is built again, and the path now ends in a
  // backslash.
  Check([&] { ExpectListing(DosRoot + "\\GAMES\\", {"\\..", "\\EMPTY"}); });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
}

TEST_F(FileDialogTest, DriveWithTheGoodLetterInLowerCaseGoesToItsCurrentDirectory) {
  Key(Keys::Down);
  Key(Keys::Enter);  // into GAMES
  Key('d');
  Key('c');
  Key(Keys::Enter);
  // Entering GAMES changed only the directory on show, not the process's working directory, so
  // choosing drive C again leads back to the tree's root.
  Check([&] { ExpectListing(DosRoot, {"\\..", "\\GAMES", FileMark + "alpha.xel"}); });
  Key('d');
  // Code 8 is Backspace; on fresh text it clears the field, so the Enter below confirms an empty
  // box.
  Key(8);  // the letter deleted: nothing happens
  Key(Keys::Enter);
  Check([&] {
    ExpectListing(DosRoot + "\\", {"\\..", "\\GAMES"});
    EXPECT_FALSE(RowText(9).find("Cannot access path") != std::string::npos);
  });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
}

TEST_F(FileDialogTest, TypeAnExistingName) {
  Key('t');
  Check([] {
    EXPECT_EQ(TextAt(8, 39, 42), "Open");
    EXPECT_EQ(TextAt(10, 9, 24), "Enter file name:");
    EXPECT_EQ(TextAt(11, 9, 18), "C:\\OLD.XEL");
  });
  // Typing replaces the name the box opened with, since that text is still fresh.
  Type("quiz.xel");
  Key(Keys::Enter);
  const DialogOutcome outcome = Run("C:\\OLD.XEL");
  EXPECT_TRUE(outcome.Accepted);
  // A typed name comes back as typed apart from case, with no directory added, unlike a name
  // chosen from the list.
  EXPECT_EQ(outcome.Name, "QUIZ.XEL");
}

TEST_F(FileDialogTest, TypeTheLoadedNameAgain) {
  // The file on disk is quiz.xel in lower case, so confirming this name also shows that a typed
  // name is found whatever its case.
  const std::string loaded = Upper(DosRoot + "\\QUIZ.XEL");
  Key('t');
  Key(Keys::Enter);
  const DialogOutcome outcome = Run(loaded);
  EXPECT_TRUE(outcome.Accepted);
  EXPECT_EQ(outcome.Name, loaded);
}

TEST_F(FileDialogTest, TypeAMissingNameSaysSoAndGoesOn) {
  Key('t');
  Type("nothere.xel");
  Key(Keys::Enter);
  Check([] {
    EXPECT_EQ(TextAt(9, 31, 49), "File does not exist");
    // The message repeats the name as typed, not in capitals.
    EXPECT_EQ(TextAt(10, 35, 45), "nothere.xel");
  });
  Key(Keys::Enter);
  Check([&] { ExpectListing(DosRoot + "\\", {"\\..", "\\GAMES"}); });
  Key(Keys::Esc);
  const DialogOutcome outcome = Run("c:\\old.xel");
  EXPECT_FALSE(outcome.Accepted);
  // A typed name that does not exist leaves the loaded one in place, so the cancel returns that in
  // capitals.
  EXPECT_EQ(outcome.Name, "C:\\OLD.XEL");
}

TEST_F(FileDialogTest, ATypedNameIsLookedUpInTheWorkingDirectoryNotTheShownOne) {
  Key(Keys::Down);
  Key(Keys::Enter);  // into GAMES
  Key('t');
  Type("inner.xel");
  Key(Keys::Enter);
  // The file is in GAMES, the directory on show, but not in the working directory, where typed
  // names are looked up.
  Check([] { EXPECT_EQ(TextAt(9, 31, 49), "File does not exist"); });
  Key(Keys::Enter);
  Key('t');
  // A forward slash works as a separator and is kept in the returned name.
  Type("games/inner.xel");
  Key(Keys::Enter);
  const DialogOutcome outcome = Run();
  EXPECT_TRUE(outcome.Accepted);
  EXPECT_EQ(outcome.Name, "GAMES/INNER.XEL");
}

TEST_F(FileDialogTest, WorkingDirectoryGoneShowsNoFiles) {
  fs::create_directory(Root / "GONE");
  fs::current_path(Root / "GONE");
  // The directory must be entered before it is removed, so that the process is left with a working
  // directory that no longer exists.
  fs::remove(Root / "GONE");
  Check([] {
    EXPECT_EQ(TextAt(5, 9, 72), Blank64);
    EXPECT_EQ(TextAt(7, 11, 22), "< No files >");
    // No "\.." entry follows either: the placeholder is the only row.
    EXPECT_EQ(TextAt(8, 11, 22), std::string(12, ' '));
  });
  Key(Keys::Enter);  // Open on the placeholder does nothing
  Check([] { EXPECT_EQ(TextAt(7, 11, 22), "< No files >"); });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
}

TEST_F(FileDialogTest, LongPathAndLongNamesStayInsideTheFrame) {
  // Two levels of 40 characters make the path longer than the 64 cells of its line, wherever the
  // tree stands.
  const std::string longName(40, 'd');
  const std::string deep = longName + "/" + longName;
  const std::string longFile = std::string(70, 'f') + ".xel";
  Tree.MakeDirectory(deep);
  Tree.WriteFile(deep + "/" + longFile, "Title\r\nab:cdef\r\n");
  fs::current_path(Tree.Path(deep));
  const std::string dosDeep = Tree.DosPath(deep);
  Check([&] {
    // The path keeps its end, its start shown as "...".
    EXPECT_EQ(TextAt(5, 9, 72), "..." + dosDeep.substr(dosDeep.size() - 61));
    // The list's text is cut to 60 columns: its border on column 72, then a blank column,
    // and nothing over the outer frame's right border.
    EXPECT_EQ(CharacterAt(6, 72), 0xBB);
    EXPECT_EQ(TextAt(6, 73, 73), " ");
    for (int row = 5; row <= 22; ++row) EXPECT_EQ(CharacterAt(row, 74), 0xB3) << "row " << row;
    // The directory has no subdirectories, so the file comes right after "\..", in row 8.
    EXPECT_EQ(TextAt(8, 11, 14), FileMark + "fff");
  });
  Key(Keys::Down);
  Key(Keys::Enter);
  const DialogOutcome outcome = Run();
  EXPECT_TRUE(outcome.Accepted);
  // The shortening is for display only: the full path and the full file name come back.
  EXPECT_EQ(outcome.Name, Upper(dosDeep + "\\" + longFile));
}

TEST_F(FileDialogTest, AFailureOfItsOwnEndsItAsACancel) {
  // Out of memory inside the Type box, with the name as it then stands: not upper-cased.
  Key('t');
  Check([] { throw std::bad_alloc(); });
  const DialogOutcome outcome = Run("c:\\old.xel");
  EXPECT_FALSE(outcome.Accepted);
  // The other cancels return the name in capitals; lower case here shows that this way out leaves
  // it untouched.
  EXPECT_EQ(outcome.Name, "c:\\old.xel");
  // The Type box was open with its cursor showing, so the failure must hide the cursor as well as
  // restore the page, which Run checks.
  EXPECT_FALSE(VideoReadCursor(0).Visible);

  // A fault of the program is no failure of the dialog: it goes on to the error screen.
  FreshScreen();
  Check([] { throw std::out_of_range("index"); });
  UserText name;
  // Run is not used here because it expects the dialog to return, whereas this exception has to
  // pass through the dialog and RunScripted to the test.
  EXPECT_THROW(RunScripted([&] {
                 FileOpenDialog(name, "*.xel", ColourPalette.MessageColours,
                                ColourPalette.MenuColours);
               }),
               std::out_of_range);
}

TEST_F(FileDialogTest, HelpOverTheDialogAndBackToIt) {
  // The commands are global, so they are set before the run for F1 to reach ShowHelp, and cleared
  // at the end so that they do not carry over into later tests.
  SetGlobalKeyCommands(ShowHelp, ConfirmQuit);
  std::string dialog;
  Check([&] { dialog = PageImageWithoutClock(); });
  Key(Keys::F1);
  Check([] { EXPECT_NE(RowText(3).find(" Help "), std::string::npos); });
  // This Esc closes the help alone; the dialog needs the second one below.
  Key(Keys::Esc);
  Check([&] { EXPECT_TRUE(SamePage(dialog, PageImageWithoutClock())); });
  Key(Keys::Esc);
  EXPECT_FALSE(Run().Accepted);
  SetGlobalKeyCommands(nullptr, nullptr);
}

}  // namespace
