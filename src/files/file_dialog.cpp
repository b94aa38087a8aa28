#include "files/file_dialog.h"

#include <algorithm>
#include <array>
#include <new>

#include "dialogs/dialog_engine.h"
#include "dialogs/message_box.h"
#include "files/directory_scan.h"
#include "files/input_box.h"
#include "platform/cp437.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

constexpr int FrameTop = 4, FrameLeft = 7, FrameWidth = 64, FrameHeight = 18;
constexpr int PathRow = 5, PathColumn = 9, PathWidth = 64;
constexpr int ListTop = 6, ListLeft = 9;
// The widest list text that leaves a blank column between the list's right border (column
// 9 + 60 + 3 = 72) and the outer frame's, as on the left.
constexpr int WidestEntry = 60;
constexpr int DriveLength = 1, TypedNameLength = 64;

enum Button {
  DialogCancelled = 0,
  OpenButton = 1,
  DriveButton = 2,
  TypeButton = 3,
  CancelButton = 4
};

const std::string ParentEntry = "\\..";

std::string UpperCased(std::string text) {
  ConvertToUpperCase(text);
  return text;
}

// A path too long for its line keeps its end, which names the directory shown.
void DrawPathLine(const std::string& path, const ColourSet& frameColours) {
  HidePointer();
  PutText(PathRow, PathColumn, std::string(PathWidth, ' '), frameColours.highlight);
  PutText(PathRow, PathColumn, KeptEnd(path, PathWidth), frameColours.highlight);
  ShowPointer();
}

// The entries as the list shows them when a name is too long for the list: cut, so that the
// list never reaches past the outer frame. Empty when every entry fits. The entries
// themselves stay whole.
FileList CutEntries(const FileList& entries) {
  const auto tooWide = [](const std::string& entry) { return Length(entry) > WidestEntry; };
  if (std::none_of(entries.begin(), entries.end(), tooWide)) return {};
  FileList shown = entries;
  for (std::string& entry : shown) {
    if (tooWide(entry)) entry = LeftCells(entry, WidestEntry);
  }
  return shown;
}

// One level up: the path is cut after the last "\" before its final one, never before the
// root's.
void GoUp(std::string& path) {
  if (path.size() < 2) return;
  const std::size_t at = path.rfind('\\', path.size() - 2);
  if (at != std::string::npos && at >= 2) path.resize(at + 1);
}

void AskForDrive(std::string& path, const ColourSet& colours) {
  std::string drive = path.substr(0, 1);
  if (!InputBox(drive, "New Drive", "Enter drive letter:", NameText, DriveLength, colours)) {
    return;
  }
  ConvertToUpperCase(drive);
  if (drive.empty()) return;
  const std::string newPath = CurrentDirectoryOf(drive);
  if (!newPath.empty()) {
    path = newPath;
  } else {
    MessageBox("Cannot access path", "Error reading drive " + drive + ":", colours, OkMessage);
  }
}

// True when the user typed the name of an existing file, which is then in fileName.
bool AskForName(std::string& fileName, const ColourSet& colours) {
  std::string typed = fileName;
  if (!InputBox(typed, "Open", "Enter file name:", AnyText, TypedNameLength, colours)) {
    return false;
  }
  if (FileExists(typed)) {
    fileName = typed;
    return true;
  }
  MessageBox("File does not exist", typed, colours, OkMessage);
  return false;
}

// The passes of the dialog until a file is accepted (true) or the user cancels (false).
bool RunPasses(std::string& fileName, const std::string& pattern, const ColourSet& messageColours,
               const ColourSet& frameColours) {
  static const std::array<std::string, 5> buttons{"", "Open", "Drive", "Type", "Cancel"};
  const std::string title = UpperCased(pattern);
  std::string path = CurrentDirectoryOf("");
  for (;;) {
    int button = OpenButton;
    DrawPathLine(path, frameColours);
    FileList entries, found;
    const int count = BuildFileList(path, pattern, entries, &found);
    const FileList shown = CutEntries(entries);
    const FileList& listed = shown.empty() ? entries : shown;
    const int chosen = RunDialog({.Title = title,
                                  .Lines = listed,
                                  .LastLine = count,
                                  .TopRow = ListTop,
                                  .LeftColumn = ListLeft,
                                  .Style = SelectList,
                                  .Buttons = buttons,
                                  .Colours = frameColours},
                                 button);
    if (chosen == 0 || button == DialogCancelled) return false;
    switch (button) {
      case OpenButton: {
        const std::string& entry = found.at(static_cast<std::size_t>(chosen));
        if (entry == ParentEntry) {
          GoUp(path);
        } else if (entry.starts_with('\\')) {
          path += entry.substr(1);
        } else if (!entry.starts_with('<')) {
          fileName = path + entry.substr(1);
          if (FileExists(fileName)) return true;
        }
        break;
      }
      case DriveButton:
        AskForDrive(path, messageColours);
        break;
      case TypeButton:
        if (AskForName(fileName, messageColours)) return true;
        break;
      default:
        return false;
    }
  }
}

}  // namespace

bool FileOpenDialog(std::string& fileName, const std::string& pattern,
                    const ColourSet& messageColours, const ColourSet& frameColours,
                    std::string* openName) {
  const ScreenCopy saved = SaveScreen();
  bool accepted = false;
  try {
    HidePointer();
    DrawSingleFrame(FrameTop, FrameLeft, FrameWidth, FrameHeight, frameColours.frame, true);
    PutCentred(" Open ", FrameTop, frameColours.frame);
    ShowPointer();
    accepted = RunPasses(fileName, pattern, messageColours, frameColours);
    if (accepted && openName != nullptr) *openName = fileName;
    ConvertToUpperCase(fileName);
  } catch (const std::bad_alloc&) {
    // Running out of memory for a listing ends the dialog as a cancel, with the name as it
    // then stands. Faults of the program itself still reach the error screen.
    accepted = false;
  }
  SetCursorVisible(false);
  RestoreScreen(saved);
  return accepted;
}
