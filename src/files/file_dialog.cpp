#include "files/file_dialog.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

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

std::string UpperCased(std::string text) {
  ConvertToUpperCase(text);
  return text;
}

// A path too long for its line keeps its end, which names the directory shown.
void DrawPathLine(const UserText& path, const ColourSet& frameColours) {
  HidePointer();
  PutText(PathRow, PathColumn, std::string(PathWidth, ' '), frameColours.highlight);
  PutText(PathRow, PathColumn, KeptEnd(std::string(path.Carried()), PathWidth),
          frameColours.highlight);
  ShowPointer();
}

// The lines of the list, each entry's (ListedLine), a name too long for the list cut, so that
// the list never reaches past the outer frame. The entries themselves stay whole.
std::vector<UserText> ListedLines(const FileList& entries) {
  std::vector<UserText> lines;
  lines.reserve(entries.size());
  for (const FileEntry& entry : entries) {
    lines.push_back(ListedLine(entry));
    const std::string_view line = lines.back().Carried();
    if (TextWidth(line) > WidestEntry) {
      lines.back() = UserText::FromCarried(LeftCells(line, WidestEntry));
    }
  }
  return lines;
}

bool IsParent(const FileEntry& entry) {
  return entry.Kind == ListedKind::Directory && entry.Found.Carried() == "..";
}

// One level up: the path is cut after the last "\" before its final one, never before the
// root's.
void GoUp(UserText& path) {
  const std::string_view text = path.Carried();
  if (text.size() < 2) return;
  const std::size_t at = text.rfind('\\', text.size() - 2);
  if (at != std::string_view::npos && at >= 2) path = UserText::FromCarried(text.substr(0, at + 1));
}

void AskForDrive(UserText& path, const ColourSet& colours) {
  UserText drive = UserText::FromCarried(path.Carried().substr(0, 1));
  if (!InputBox(drive, "New Drive", "Enter drive letter:", NameText, DriveLength, colours)) {
    return;
  }
  drive.CodePageUpperCase();
  if (drive.empty()) return;
  const std::string letter(drive.Carried());
  UserText newPath = CurrentDirectoryOf(letter);
  if (!newPath.empty()) {
    path = std::move(newPath);
  } else {
    MessageBox("Cannot access path", "Error reading drive " + letter + ":", colours, OkMessage);
  }
}

// True when the user typed the name of an existing file, which is then in fileName.
bool AskForName(UserText& fileName, const ColourSet& colours) {
  UserText typed = fileName;
  if (!InputBox(typed, "Open", "Enter file name:", AnyText, TypedNameLength, colours)) {
    return false;
  }
  if (FileExists(typed)) {
    fileName = std::move(typed);
    return true;
  }
  MessageBox("File does not exist", std::string(typed.Carried()), colours, OkMessage);
  return false;
}

// The passes of the dialog until a file is accepted (true) or the user cancels (false).
bool RunPasses(UserText& fileName, const std::string& pattern, const ColourSet& messageColours,
               const ColourSet& frameColours) {
  static const std::array<std::string, 5> buttons{"", "Open", "Drive", "Type", "Cancel"};
  const std::string title = UpperCased(pattern);
  UserText path = CurrentDirectoryOf("");
  for (;;) {
    int button = OpenButton;
    DrawPathLine(path, frameColours);
    FileList entries;
    const int count = BuildFileList(path, pattern, entries);
    const std::vector<UserText> lines = ListedLines(entries);
    const int chosen = RunDialog({.Title = title,
                                  .Lines = lines,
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
        const FileEntry& entry = entries.at(static_cast<std::size_t>(chosen));
        if (IsParent(entry)) {
          GoUp(path);
        } else if (entry.Kind == ListedKind::Directory) {
          path.Append(entry.Found);
        } else if (entry.Kind == ListedKind::File) {
          fileName = path;
          fileName.Append(entry.Found);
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

bool FileOpenDialog(UserText& fileName, const std::string& pattern, const ColourSet& messageColours,
                    const ColourSet& frameColours, UserText* openName) {
  const ScreenCopy saved = SaveScreen();
  bool accepted = false;
  try {
    HidePointer();
    DrawSingleFrame(FrameTop, FrameLeft, FrameWidth, FrameHeight, frameColours.frame, true);
    PutCentred(" Open ", FrameTop, frameColours.frame);
    ShowPointer();
    accepted = RunPasses(fileName, pattern, messageColours, frameColours);
    if (accepted && openName != nullptr) *openName = fileName;
    fileName.CodePageUpperCase();
  } catch (const std::bad_alloc&) {
    // Running out of memory for a listing ends the dialog as a cancel, with the name as it
    // then stands. Faults of the program itself still reach the error screen.
    accepted = false;
  }
  SetCursorVisible(false);
  RestoreScreen(saved);
  return accepted;
}
