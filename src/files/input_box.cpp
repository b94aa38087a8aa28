#include "files/input_box.h"

#include <algorithm>
#include <array>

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
bool NameKeyAccepted(KeyCode key, const std::string& text, int maxLength) {
  if (key == '.') {
    return text.find('.') == std::string::npos && !text.empty() &&
           Length(text) <= NameExtensionStart && maxLength > NameExtensionStart;
  }
  return !IsRefusedInName(key);
}

void DrawField(int row, int column, int position, const std::string& text, int maxLength,
               int cursorLine, const ColourSet& colours) {
  HidePointer();
  PutText(row, column, Blanks(maxLength), colours.highlight);
  PutText(row, column, text, colours.highlight);
  SetCursorPosition(row, column + position);
  SetCursorVisible(true);
  SetCursorShape(cursorLine, CursorLastLine);
  ShowPointer();
}

// A character typed at the cursor: appended at the end, else inserted or written over the
// one at the cursor. A full field in insert mode drops it.
void TypeCharacter(char character, int& position, std::string& text, bool insertMode,
                   int maxLength) {
  const auto at = static_cast<std::size_t>(position);
  if (position == Length(text)) {
    text += character;
  } else if (!insertMode) {
    text[at] = character;
  } else if (Length(text) < maxLength) {
    text.insert(at, 1, character);
  } else {
    return;
  }
  if (position < maxLength) ++position;
}

}  // namespace

void LineEditor(int row, int column, KeyCode& key, int& position, std::string& text, EntryKind kind,
                int maxLength, const ColourSet& colours) {
  bool fresh = !text.empty();
  bool insertMode = true;
  int cursorLine = InsertCursorLine;
  position = std::clamp(position, 0, Length(text));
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
        position = std::min(MouseColumn, column + Length(text)) - column;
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
        position = Length(text);
        fresh = false;
        break;
      case KeyCodes::Left:
        if (position > 0) --position;
        fresh = false;
        break;
      case KeyCodes::Right:
        if (position < Length(text)) ++position;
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
          text.erase(static_cast<std::size_t>(--position), 1);
        } else if (key == KeyCodes::Del && position < Length(text)) {
          text.erase(static_cast<std::size_t>(position), 1);
        }
        break;
      default:
        if (key < ' ' || key > 255 || position >= maxLength) break;
        if (fresh) {
          text.clear();
          position = 0;
          fresh = false;
        }
        TypeCharacter(static_cast<char>(key), position, text, insertMode, maxLength);
        break;
    }
  }
}

bool InputBox(std::string& value, const std::string& title, const std::string& prompt,
              EntryKind kind, int maxLength, const ColourSet& colours) {
  if (kind == NameText) maxLength = std::min(maxLength, LongestName);
  maxLength = std::max(maxLength, 0);
  const int fieldColumn = (PageColumns - maxLength) / 2 + 1;
  std::string text = value.substr(0, value.find_last_not_of(' ') + 1);
  text.resize(std::min(text.size(), static_cast<std::size_t>(maxLength)));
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
