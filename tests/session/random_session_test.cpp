// A long random session through the real start-up and main loop: keys of every kind, clicks,
// held and dragged presses, releases and idle time long enough for the screen saver, chosen
// one at a time by a seeded generator that looks at the page before each, over a directory of
// small question files (one in a subdirectory, one that does not load). Every quit question
// is answered No or Esc. The session fails on the error screen, on an exit, on an exception,
// and when a window that closed did not give back the page under it.
//
// XEL_SESSION_SEED and XEL_SESSION_EVENTS pick another seed and length (tests/session/
// run_sessions.sh runs many); a failure names the seed and the event it happened after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/application_state.h"
#include "core/question_file.h"
#include "platform/cp437.h"
#include "screen/windows.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"
#include "support/temporary_tree.h"

namespace {

// Windows and pull-downs, each known by a text only it shows.
struct Landmark {
  const char* Name;
  const char* Text;
};
constexpr Landmark Landmarks[] = {
    {"About box", "Enjoy the learning"},
    {"File menu", "Open test"},
    {"Test menu", "Single answer - Random"},
    {"Scores menu", "Display scores"},
    {"Options menu", "Color options..."},
    {"Help", "The file format of Xel files is very simple!"},
    {"Quit question", "Are you sure you want to exit?"},
    {"Colour question", "Are you using a color monitor?"},
    {"Reset scores question", "Are you sure you want to reset the scores?"},
    {"No file loaded", "No file loaded!"},
    {"Scores window", "Total questions in database"},
    {"File dialog", "*.XEL"},
    {"Drive box", "Enter drive letter:"},
    {"Type box", "Enter file name:"},
    {"File does not exist", "File does not exist"},
    {"Could not open", "Could not open:"},
    {"Browse", "Details"},
    {"Single answer test", "Single Answer Testing"},
    {"Multiple choice test", "Multiple choice answer Testing"},
};

// The question files the session runs over: a few of different sizes (one too small for
// five choices), one with bare line feeds that loads no question, and one a level down.
std::string QuestionFile(const std::string& title, int questions) {
  std::string text = title + "\r\n; a comment\r\n";
  for (int index = 1; index <= questions; ++index) {
    text += "question " + std::to_string(index) + ":answer " + std::to_string(index) + "\r\n";
  }
  return text;
}

const char* const Subdirectory = "deeper";
// Names the Type box is given: files of the directory, the one below, and one that is not
// there.
const char* const TypedNames[] = {"three.xel",         "five.xel",    "TWELVE.XEL",
                                  "deeper\\seven.xel", "missing.xel", "broken.xel"};

void MakeFixture(const TemporaryTree& tree) {
  tree.WriteFile("three.xel", QuestionFile("Three questions", 3));
  tree.WriteFile("five.xel", QuestionFile("Five questions", 5));
  tree.WriteFile("twelve.xel", QuestionFile("Twelve questions", 12));
  tree.WriteFile("broken.xel", "Line feeds only\nfirst:one\nsecond:two\n");
  tree.WriteFile("notes.txt", QuestionFile("Not listed", 5));
  tree.MakeDirectory(Subdirectory);
  tree.WriteFile(std::string(Subdirectory) + "/seven.xel", QuestionFile("Seven questions", 7));
}

// What a long session must reach, or it tests little.
const char* const RequiredWindows[] = {"File menu",
                                       "Test menu",
                                       "Scores menu",
                                       "Options menu",
                                       "Help",
                                       "Quit question",
                                       "Scores window",
                                       "No file loaded",
                                       "Screen saver",
                                       "File dialog",
                                       "Drive box",
                                       "Type box",
                                       "File does not exist",
                                       "Could not open",
                                       "Subdirectory listed",
                                       "Back from subdirectory",
                                       "Loaded THREE.XEL",
                                       "Loaded FIVE.XEL",
                                       "Loaded TWELVE.XEL",
                                       "Loaded SEVEN.XEL",
                                       "Browse",
                                       "Single answer test",
                                       "Multiple choice test",
                                       "Test: Single answer - Random",
                                       "Test: Single answer - Sequential",
                                       "Test: Single answer - Revision",
                                       "Test: Multiple choice - Random",
                                       "Test: Multiple choice - Sequential",
                                       "Test: Multiple choice - Revision"};

const char* const QuitQuestion = "Are you sure you want to exit?";
const char* const ErrorScreen = "An application error occured";

// The page's characters, row after row, with a line end after each row so that no text is
// found across two rows.
std::string PageText() {
  std::string text;
  for (int row = 1; row <= PageRows; ++row) text += TextAt(row, 1, PageColumns) + '\n';
  return text;
}

// The screen saver: a blank page but for its stars.
bool ScreenSaverShown() {
  int marked = 0;
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const unsigned char character = CharacterAt(row, column);
      marked += character != ' ' && character != 0;
    }
  }
  return marked <= 1;
}

// True when a window's frame stands on the page below the menu bar.
bool WindowFrameShown() {
  for (int row = 2; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const unsigned char character = CharacterAt(row, column);
      if (character == 0xC9 || character == 0xDA) return true;  // upper left corners
    }
  }
  return false;
}

// Key codes that keys of every kind give: the keys the program acts on most often come most
// often, so that the session reaches every menu item and dialog.
constexpr int MenuHotKeys[] = {'O', 'B', 'Q', 'S', 'M', 'D', 'R', 'C', 'A', 'F', 'T', 'o', 'b',
                               'q', 's', 'm', 'd', 'r', 'c', 'a', 'y', 'Y', 'n', 'N', ' '};
constexpr int ExtendedKeys[] = {Keys::Up,
                                Keys::Down,
                                Keys::Left,
                                Keys::Right,
                                Keys::Home,
                                Keys::End,
                                Keys::PgUp,
                                Keys::PgDn,
                                Keys::Ins,
                                Keys::Del,
                                Keys::ShiftTab,
                                Keys::CtrlLeft,
                                Keys::CtrlRight,
                                256 + 33 /* Alt-F */,
                                256 + 20 /* Alt-T */,
                                256 + 31 /* Alt-S */,
                                256 + 24 /* Alt-O */,
                                256 + 30 /* Alt-A */,
                                256 + 60 /* F2 */,
                                256 + 68 /* F10 */,
                                256 + 141 /* Ctrl-Up */,
                                256 + 152 /* Alt-Up */};

class Session {
 public:
  // The session runs in the fixture directory, whose own name (upper-cased) is given.
  Session(unsigned seed, long events, std::string fixtureName)
      : Seed(seed), Events(events), Random(seed), FixtureName(std::move(fixtureName)) {}

  // Runs the whole session; the returned text is empty when nothing went wrong.
  std::string Run() {
    ResetMachine();
    Current = this;
    ScreenCopyWatcher = [](bool restored) { Current->Watch(restored); };
    Check([this] { Next(); });
    RunOutcome outcome;
    try {
      outcome = RunScripted([] { RunXel(); });
    } catch (const std::exception& error) {
      Fail(std::string("exception: ") + error.what());
    } catch (...) {
      Fail("an exception that is no std::exception");
    }
    ScreenCopyWatcher = nullptr;
    Current = nullptr;
    if (RowText(1).find(ErrorScreen) != std::string::npos) {
      Fail("the error screen: " + RowText(3) + " " + RowText(4));
    } else if (outcome.Exited) {
      Fail("the program exited with status " + std::to_string(outcome.Status));
    } else if (Failure.empty() && Sent < Events) {
      Fail("the session stopped early (a wait for a key while a button was held?)");
    }
    return Failure;
  }

  long Sent = 0;
  std::map<std::string, long> Reached;  // windows seen, with how often the generator saw them
  long QuitQuestionsAnswered = 0;

 private:
  static inline Session* Current = nullptr;

  void Fail(const std::string& what) {
    if (!Failure.empty()) return;
    Failure = what + " (seed " + std::to_string(Seed) + ", after event " + std::to_string(Sent) +
              ": " + LastEvent + ")";
  }

  // Copies are taken and written back in nested pairs; after each write-back the page must be
  // the page the matching copy was taken of.
  void Watch(bool restored) {
    if (!restored) {
      Saved.push_back(WholePageImage());
      return;
    }
    if (Saved.empty()) {
      Fail("a copy written back that was never taken");
      return;
    }
    const ::testing::AssertionResult same = SamePage(Saved.back(), WholePageImage());
    Saved.pop_back();
    if (!same) Fail(std::string("a closed window did not give back the page: ") + same.message());
  }

  // With no window on the page, the program is back at its menu bar: every copy taken has been
  // written back, and the desktop under the menu bar is whole.
  void CheckDesktop() {
    if (!Saved.empty()) {
      Fail("the menu bar is back but " + std::to_string(Saved.size()) +
           " copies of the page were never written back");
      return;
    }
    const unsigned char shade = CharacterAt(2, 1);
    const TextAttribute attribute = AttributeAt(2, 1);
    for (int row = 2; row < PageRows; ++row) {
      for (int column = 1; column <= PageColumns; ++column) {
        if (CharacterAt(row, column) != shade || AttributeAt(row, column) != attribute) {
          Fail("the desktop is not whole at row " + std::to_string(row) + ", column " +
               std::to_string(column));
          return;
        }
      }
    }
    if (shade != 0xB0) Fail("the desktop is not shaded");
  }

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(Random); }

  // Runs each time the program waits: looks at the page, then queues one event and itself.
  void Next() {
    if (!Failure.empty()) return;
    const std::string page = PageText();
    const auto shows = [&page](const char* text) { return page.find(text) != std::string::npos; };
    if (shows(ErrorScreen)) {
      Fail("the error screen");
      return;
    }
    for (const Landmark& landmark : Landmarks) {
      if (shows(landmark.Text)) ++Reached[landmark.Name];
    }
    NoteFileDialogPath(shows("*.XEL"));
    if (State.FileLoaded && Database.QuestionCount > 0 &&
        State.QuestionFileName.Carried() != LoadedFile) {
      LoadedFile = State.QuestionFileName.Carried();
      ++Reached["Loaded " + LoadedFile.substr(LoadedFile.rfind('\\') + 1)];
    }
    if ((shows("Single Answer Testing") || shows("Multiple choice answer Testing")) &&
        State.SelectedMenu == 2) {
      ++Reached["Test: " + State.MenuItems[2][State.SelectedItem]];
    }
    if (ScreenSaverShown()) {
      ++Reached["Screen saver"];
    } else if (!WindowFrameShown()) {
      CheckDesktop();
    }
    if (Sent >= Events) return;  // the script runs out and the session ends
    ++Sent;
    if (Held) {
      Drag();
    } else if (shows(QuitQuestion)) {
      AnswerQuitQuestion();
    } else if (shows("*.XEL") && !ListsFixture()) {
      SendKey(Keys::Esc, "Esc above the fixture");
    } else if (shows("Enter file name:") && Chance(0.6)) {
      TypeName();
    } else if (shows("*.XEL") && !shows("Enter ") && Chance(0.15)) {
      ClickFileDialogButton();
    } else {
      Choose();
    }
    Check([this] { Next(); });
  }

  // The file dialog's path line names the directory listed: count each walk into the
  // subdirectory, and each walk back out of it in the same dialog.
  void NoteFileDialogPath(bool dialogShown) {
    if (!dialogShown) {
      InSubdirectory = false;
      return;
    }
    const bool below = TextAt(5, 9, 72).find(Subdirectory) != std::string::npos;
    if (below && !InSubdirectory) ++Reached["Subdirectory listed"];
    if (!below && InSubdirectory) ++Reached["Back from subdirectory"];
    InSubdirectory = below;
  }

  // True when the file dialog's path line names the fixture or a directory in it. The dialog
  // is cancelled above it, so that the session never reads the rest of the file system and a
  // seed replays the same wherever it runs.
  bool ListsFixture() const {
    std::string pathLine = TextAt(5, 9, 72);
    ConvertToUpperCase(pathLine);
    return pathLine.find(FixtureName) != std::string::npos;
  }

  void SendKey(int code, const char* kind) {
    Key(code);
    LastEvent = std::string(kind) + " key " + std::to_string(code);
  }

  void AnswerQuitQuestion() {
    ++QuitQuestionsAnswered;
    const int answers[] = {Keys::Esc, 'N', 'n'};
    SendKey(answers[Between(0, 2)], "quit answer");
  }

  // A name in the Type box, over what it holds, then Enter: the box opens a file by name
  // only with one that exists, which random keys would hardly ever type.
  void TypeName() {
    const char* name = TypedNames[Between(0, std::size(TypedNames) - 1)];
    SendKey(Keys::End, "End");
    for (int erased = 0; erased < 64; ++erased) Key(8);
    Type(name);
    Key(Keys::Enter);
    LastEvent = std::string("the name ") + name + " typed";
  }

  // A click on one of the file dialog's buttons, found by its label from the bottom up: the
  // dialog's lower rows are its buttons, and random clicks seldom hit them.
  void ClickFileDialogButton() {
    const char* const labels[] = {"Open", "Drive", "Type", "Type", "Cancel"};  // Type most
    const std::string label = labels[Between(0, std::size(labels) - 1)];
    for (int row = PageRows; row > 5; --row) {
      const std::size_t at = TextAt(row, 1, PageColumns).find(label);
      if (at == std::string::npos) continue;
      const int column = static_cast<int>(at) + 1;
      Click(row, column);
      LastEvent = "click on " + label + " at " + std::to_string(row) + "," + std::to_string(column);
      return;
    }
    SendKey(Keys::Tab, "Tab");
  }

  // A cell where something is likely to be: the menu bar, the middle where boxes and their
  // buttons stand, anywhere.
  void Cell(int& row, int& column) {
    const int where = Between(0, 9);
    if (where < 3) {
      row = 1, column = Between(1, 48);
    } else if (where < 7) {
      row = Between(5, 20), column = Between(10, 70);
    } else {
      row = Between(1, PageRows), column = Between(1, PageColumns);
    }
  }

  void Drag() {
    int row = 0, column = 0;
    const int what = Between(0, 9);
    if (what < 4) {
      Cell(row, column);
      Move(row, column);
      LastEvent = "drag to " + std::to_string(row) + "," + std::to_string(column);
    } else if (what < 7) {
      Idle(Between(1, 20) / 100.0);
      LastEvent = "hold";
    } else {
      Release();
      Held = false;
      LastEvent = "release";
    }
  }

  void Choose() {
    const int what = Between(0, 999);
    int row = 0, column = 0;
    if (what < 150) {
      SendKey(Keys::Enter, "Enter");
    } else if (what < 350) {
      const int arrows[] = {Keys::Up, Keys::Down, Keys::Left, Keys::Right};
      SendKey(arrows[Between(0, 3)], "arrow");
    } else if (what < 420) {
      SendKey(Keys::Esc, "Esc");
    } else if (what < 520) {
      SendKey(MenuHotKeys[Between(0, std::size(MenuHotKeys) - 1)], "hot");
    } else if (what < 580) {
      SendKey(ExtendedKeys[Between(0, std::size(ExtendedKeys) - 1)], "extended");
    } else if (what < 600) {
      SendKey(Chance(0.5) ? Keys::Tab : Keys::ShiftTab, "Tab");
    } else if (what < 615) {
      SendKey(Keys::F1, "F1");
    } else if (what < 625) {
      SendKey(Keys::AltX, "Alt-X");
    } else if (what < 675) {
      SendKey(Between(32, 126), "printable");
    } else if (what < 690) {
      SendKey(Between(128, 255), "high");
    } else if (what < 710) {
      SendKey(Between(1, 31), "control");
    } else if (what < 725) {
      SendKey(256 + Between(1, 255), "any extended");
    } else if (what < 730) {
      RawKey(224, Between(71, 83));
      LastEvent = "grey cursor key";
    } else if (what < 890) {
      Cell(row, column);
      Click(row, column);
      LastEvent = "click at " + std::to_string(row) + "," + std::to_string(column);
    } else if (what < 920) {
      Cell(row, column);
      Press(row, column);
      Held = true;
      LastEvent = "press at " + std::to_string(row) + "," + std::to_string(column);
    } else if (what < 935) {
      Release();
      LastEvent = "release without press";
    } else if (what < 998) {
      Idle(Between(1, 300) / 100.0);
      LastEvent = "idle";
    } else {
      Idle(180 + Between(1, 60));  // long enough for the screen saver
      LastEvent = "long idle";
    }
  }

  unsigned Seed;
  long Events;
  std::mt19937 Random;
  std::string FixtureName;
  bool Held = false;
  bool InSubdirectory = false;  // the file dialog lists the fixture's subdirectory
  std::string LoadedFile;       // the question file loaded when last looked
  std::vector<std::string> Saved;
  std::string Failure;
  std::string LastEvent = "start-up";
};

long FromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

TEST(RandomSession, HundredThousandEventsEndNeitherInErrorNorExitAndGiveBackEveryPage) {
  const auto seed = static_cast<unsigned>(FromEnvironment("XEL_SESSION_SEED", 20261222));
  const long events = FromEnvironment("XEL_SESSION_EVENTS", 100000);
  TemporaryTree tree;
  MakeFixture(tree);
  std::string fixtureName = tree.Root.substr(tree.Root.rfind('/') + 1);
  ConvertToUpperCase(fixtureName);
  Session session(seed, events, fixtureName);
  std::string failure;
  {
    const WorkingDirectory inFixture(tree.Root);
    failure = session.Run();
  }
  EXPECT_EQ(failure, "");
  EXPECT_EQ(session.Sent, events);
  std::string reached;
  for (const auto& [name, count] : session.Reached) {
    reached += "  " + name + ": " + std::to_string(count) + "\n";
  }
  std::printf("seed %u, %ld events, %ld quit questions answered; windows reached:\n%s", seed,
              session.Sent, session.QuitQuestionsAnswered, reached.c_str());
  if (events < 100000) return;
  for (const char* name : RequiredWindows) {
    EXPECT_GT(session.Reached[name], 0) << name;
  }
}

}  // namespace
