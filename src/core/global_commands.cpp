/*
 * Runs the Help window and the quit confirmation, which may be called from inside another window's
 * wait for input, even their own. Each therefore has a flag that a scoped guard holds while its
 * window is open, and a call that finds its flag set returns at once. Help puts back the screen it
 * covered; a confirmed quit clears the screen and ends the program.
 */
#include "core/global_commands.h"

#include <array>
#include <string>

#include "core/application_state.h"
#include "dialogs/dialog_engine.h"
#include "dialogs/message_box.h"
#include "platform/machine.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

// True while the Help window, or the quit confirmation, is open: neither opens over itself.
bool HelpOpen = false;
// Separate from HelpOpen, so that the quit confirmation can still open over Help, and Help over
// it.
bool QuitOpen = false;

// Sets a guard for the life of a window, and clears it however the window ends.
struct Guard {
  explicit Guard(bool& flag) : Flag(flag) { Flag = true; }
  ~Guard() { Flag = false; }
  // Not copyable: a copy's destructor would clear the flag while the window is still open.
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool& Flag;
};

// Entry 0 is unused; the text fills entries 1 to 20, so LastLine in ShowHelp must change along
// with the number of lines here.
std::array<std::string, 21> HelpLines() {
  return {"",
          "The file format of Xel files is very simple!",
          "",
          "Using any text editor such as Notepad, Edit, NE etc, create a file",
          "with the extension <xel>. Upto 9 such files can be loaded from the",
          "current directory by Xel tester (one at a time) of 1000 lines each.",
          "",
          "The first line is always the title line which will be reproduced",
          "as the title of the test. All lines beginning with a semi-colon",
          "are treated as comments and are ignored.",
          "",
          "The data format itself is very simple. Each line in the text file",
          "should contain a question and an answer, separated by a colon (:)",
          "   Example-",
          "       Who is Zak Morvento : President of USA",
          std::string(70, ' '),
          "To reset scores to nil, reload the same file again",
          "",
          "Author contact info:",
          "   The Xel developers",
          "   through the project's issue tracker"};
}

}  // namespace

void ShowHelp() {
  if (HelpOpen) return;
  const Guard guard(HelpOpen);
  const auto lines = HelpLines();
  const ScreenCopy copy = SaveScreen();
  int focus = 1;
  RunDialog({.Title = "Help",
             .Lines = lines,
             .LastLine = 20,
             .TopRow = 3,
             .Style = ScrollText,
             .Buttons = State.OkButtons,
             .Colours = ColourPalette.MenuColours},
            focus);
  RestoreScreen(copy);
}

void ConfirmQuit() {
  if (QuitOpen) return;
  // Declared outside the block so that it outlives the guard: the flag is already clear when the
  // answer is acted on.
  int answer = 0;
  {
    const Guard guard(QuitOpen);
    answer = MessageBox("Quit Xel", "Are you sure you want to exit?", ColourPalette.AlertColours,
                        YesNoQuestion);
  }
  // Yes comes back as -1; any other answer leaves the program running.
  if (answer != -1) return;
  HidePointer();
  ClearScreen();
  ExitProgram(0);
}
