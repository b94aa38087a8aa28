#include "files/input_box.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "files/text_window.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

constexpr int BoxTopRow = 7;
constexpr int FieldRow = 11;
constexpr int PromptRow = 10;
constexpr int OkRow = 13, OkFirstColumn = 38, OkLastColumn = 43;
// A NameText box is at least as wide as this line of blanks.
constexpr int NameBoxWidth = 25;
// The cursor's first scan line in insert and in overwrite mode; both end on line 8.
constexpr int InsertCursorLine = 7, OverwriteCursorLine = 1, CursorLastLine = 8;
// The longest text a NameText field holds, and the most characters before its full stop.
constexpr int LongestName = 12;
constexpr int NameExtensionStart = 8;

const std::string OkButton = "[ Ok ]";

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

bool IsRefusedInName(KeyCode key) {
  switch (key) {
    case ' ':
    case '"':
    case '%':
    case '\'':
    case '*':
    case '+':
    case ',':
    case '/':
    case '?':
      return true;
    default:
      return (key >= ':' && key <= '>') || (key >= '[' && key <= '^');
  }
}

// True when a NameText field takes the key with text in it: no blank, no character that has a
// meaning in a path or a pattern, and a full stop only once, after one to eight characters,
// in a field longer than eight. Editing and extended keys always pass.
bool NameKeyAccepted(KeyCode key, const UserText& text, int maxLength) {
  if (key >= FirstCharacterKey) return true;
  if (key == '.') {
    return text.Carried().find('.') == std::string_view::npos && !text.empty() &&
           TextWidth(text.Carried()) <= NameExtensionStart && maxLength > NameExtensionStart;
  }
  return !IsRefusedInName(key);
}

void DrawField(int row, int column, int position, const UserText& text, int maxLength,
               int cursorLine, const ColourSet& colours) {
  HidePointer();
  PutText(row, column, Blanks(maxLength), colours.highlight);
  PutText(row, column, std::string(text.Carried()), colours.highlight);
  SetCursorPosition(row, column + CellsBefore(text.Carried(), static_cast<std::size_t>(position)));
  SetCursorVisible(true);
  SetCursorShape(cursorLine, CursorLastLine);
  ShowPointer();
}

// A character typed at the cursor (a byte position in text): inserted, or written over the
// cell character at the cursor; the cursor moves past it. A key below 256 is its code page 437
// byte, a higher one a character the code page lacks. A character that would take the text
// past maxLength cells is dropped.
void TypeCharacter(KeyCode key, int& position, UserText& text, bool insertMode, int maxLength) {
  const auto at = static_cast<std::size_t>(position);
  UserText typed = text;
  if (!insertMode && at < text.size()) typed.Erase(at, CellCharacterAt(text.Carried(), at).End);
  const std::size_t after = key >= FirstCharacterKey
                                ? typed.Insert(at, static_cast<char32_t>(key - FirstCharacterKey))
                                : typed.InsertCodePageByte(at, static_cast<std::uint8_t>(key));
  if (TextWidth(typed.Carried()) > maxLength) return;
  text = std::move(typed);
  position = static_cast<int>(after);
}

}  // namespace

void LineEditor(int row, int column, KeyCode& key, int& position, UserText& text, EntryKind kind,
                int maxLength, const ColourSet& colours) {
  bool fresh = !text.empty();
  bool insertMode = true;
  int cursorLine = InsertCursorLine;
  const auto at = [&position] { return static_cast<std::size_t>(position); };
  const auto carried = [&text] { return text.Carried(); };
  position = std::clamp(position, 0, static_cast<int>(text.size()));
  for (;;) {
    DrawField(row, column, position, text, maxLength, cursorLine, colours);
    key = WaitForInput();
    if (kind == NameText && !NameKeyAccepted(key, text, maxLength)) continue;
    switch (key) {
      case MouseClick:
        if (!MouseInside(row, column, row, column + maxLength)) {
          SetCursorVisible(false);
          return;
        }
        position = static_cast<int>(PositionOfCell(carried(), MouseColumn - column));
        fresh = false;
        break;
      case KeyCodes::Esc:
      case KeyCodes::Enter:
      case KeyCodes::Up:
      case KeyCodes::Down:
      case KeyCodes::Tab:
      case KeyCodes::ShiftTab:
        SetCursorVisible(false);
        return;
      case KeyCodes::Home:
        position = 0;
        fresh = false;
        break;
      case KeyCodes::End:
        position = static_cast<int>(text.size());
        fresh = false;
        break;
      case KeyCodes::Left:
        if (position > 0) position = static_cast<int>(PreviousCellCharacter(carried(), at()));
        fresh = false;
        break;
      case KeyCodes::Right:
        if (at() < text.size()) position = static_cast<int>(CellCharacterAt(carried(), at()).End);
        fresh = false;
        break;
      case KeyCodes::Ins:
        insertMode = !insertMode;
        cursorLine = insertMode ? InsertCursorLine : OverwriteCursorLine;
        fresh = false;
        break;
      case KeyCodes::Backspace:
      case KeyCodes::Del:
        if (fresh) {
          text.clear();
          position = 0;
          fresh = false;
        }
        if (key == KeyCodes::Backspace && position > 0) {
          const std::size_t previous = PreviousCellCharacter(carried(), at());
          text.Erase(previous, at());
          position = static_cast<int>(previous);
        } else if (key == KeyCodes::Del && at() < text.size()) {
          text.Erase(at(), CellCharacterAt(carried(), at()).End);
        }
        break;
      default:
        if (key < ' ' || (key > 255 && key < FirstCharacterKey) ||
            CellsBefore(carried(), at()) >= maxLength) {
          break;
        }
        if (fresh) {
          text.clear();
          position = 0;
          fresh = false;
        }
        TypeCharacter(key, position, text, insertMode, maxLength);
        break;
    }
  }
}

bool InputBox(UserText& value, const std::string& title, const std::string& prompt, EntryKind kind,
              int maxLength, const ColourSet& colours) {
  if (kind == NameText) maxLength = std::min(maxLength, LongestName);
  maxLength = std::max(maxLength, 0);
  const int fieldColumn = (PageColumns - maxLength) / 2 + 1;
  // Trailing blanks left off, and the first cells that fit: a cut at a cell's edge.
  const std::string_view given = value.Carried();
  UserText text =
      UserText::FromCarried(LeftCells(given.substr(0, given.find_last_not_of(' ') + 1), maxLength));
  int position = 0;

  const ScreenCopy copy = SaveScreen();
  HidePointer();
  std::array<std::string, 7> lines{"", title, "", "", Blanks(maxLength + 2), "", ""};
  if (kind == NameText) {
    lines[2] = prompt;
    lines[3] = Blanks(NameBoxWidth);
  }
  const int left = TextWindow("", lines, BoxTopRow, colours);
  if (kind == AnyText) PutText(PromptRow, fieldColumn, prompt, colours.text);
  DrawCloseBox(BoxTopRow, left, colours.frame);
  PutCentred(OkButton, OkRow, colours.highlight);
  ShowPointer();

  bool confirmed = false;
  for (;;) {
    KeyCode key = 0;
    LineEditor(FieldRow, fieldColumn, key, position, text, kind, maxLength, colours);
    const bool click = key == MouseClick;
    if (key == KeyCodes::Esc || (click && PressOnCloseBox(BoxTopRow, left))) {
      break;
    }
    if (key == KeyCodes::Enter ||
        (click && MouseInside(OkRow, OkFirstColumn, OkRow, OkLastColumn))) {
      confirmed = true;
      value = text;
      break;
    }
  }
  RestoreScreen(copy);
  return confirmed;
}
