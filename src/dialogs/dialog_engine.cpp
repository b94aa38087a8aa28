#include "dialogs/dialog_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "input/input_events.h"
#include "platform/machine.h"
#include "screen/glyphs.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

// Text rows end at row 19, so that a dialog's bottom border is at most on row 22 and its
// shadow on row 23.
constexpr int LastTextRow = 19;
// The widest text a dialog shows; longer lines scroll sideways or are cut.
constexpr int WidestText = 74;
// The horizontal offset never passes the last character a line can hold.
constexpr int LastOffset = 255;
// Short centred boxes open with their top border on this row.
constexpr int ButtonDialogTopRow = 7;

using namespace Glyphs;

enum class Ending { None, Chosen, Cancelled };

// One open dialog: its layout, fixed when it opens, and where it stands in its lines.
struct Dialog {
  DialogLines Lines;
  TextLines Buttons;
  DialogStyle Style = CentredText;
  ColourSet Colours;
  int FirstLine = 1;
  int LastLine = 1;
  int TopRow = 1;        // row of the top border
  int Left = 1;          // column of the left border
  int Width = 0;         // text width
  int Rows = 1;          // text rows shown (h)
  int InteriorRows = 1;  // rows between the top border and the separator
  int ButtonCount = 0;
  std::vector<int> ButtonColumns;  // by button number: the column of the label's first character
  std::vector<int> HotKeys;        // by button number: the hot character, 0 for none
  bool SideScroll = false;         // a line is wider than the text and may scroll sideways
  int TopLine = 1;                 // the line on the first text row
  int CursorRow = 1;               // the text row of the current line, 1..Rows
  int Offset = 1;                  // the position in each line of its first character shown
};

// The entry of a list, or an empty string for an index the list does not hold.
const std::string& EntryAt(TextLines list, int index) {
  static const std::string none;
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return none;
  return list[static_cast<std::size_t>(index)];
}

// The line of a dialog, or an empty text for an index it does not hold.
std::string_view LineAt(const DialogLines& lines, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return {};
  return lines[static_cast<std::size_t>(index)];
}

int UpperBound(TextLines list) { return static_cast<int>(list.size()) - 1; }
int UpperBound(const DialogLines& lines) { return static_cast<int>(lines.size()) - 1; }

int CurrentLine(const Dialog& d) { return d.TopLine + d.CursorRow - 1; }

int ArrowColumn(const Dialog& d) { return d.Left + d.Width + 3; }

int ButtonRow(const Dialog& d) { return d.TopRow + d.InteriorRows + 2; }

const std::string& Label(const Dialog& d, int button) { return EntryAt(d.Buttons, button); }

// The first upper-case letter or digit of a label.
int HotCharacter(const std::string& label) {
  for (const unsigned char c : label) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  return 0;
}

bool IsLetterOrDigit(KeyCode code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

// A hot key is its character or, for a letter, the letter in lower case.
bool MatchesHotKey(int hot, KeyCode code) {
  return hot != 0 && (hot == code || (hot >= 'A' && hot <= 'Z' && hot + 32 == code));
}

// ---------------------------------------------------------------------------------------------
// Layout

void LayOutButtons(Dialog& d, int& buttonRowWidth) {
  d.ButtonCount = std::max(UpperBound(d.Buttons), 0);
  d.ButtonColumns.assign(static_cast<std::size_t>(d.ButtonCount) + 1, 0);
  d.HotKeys.assign(static_cast<std::size_t>(d.ButtonCount) + 1, 0);
  const int gap = Length(Label(d, 1)) == 1 ? 3 : 4;
  int offset = 0;
  for (int i = 1; i <= d.ButtonCount; ++i) {
    d.ButtonColumns[static_cast<std::size_t>(i)] = offset;  // made a column once width is known
    d.HotKeys[static_cast<std::size_t>(i)] = HotCharacter(Label(d, i));
    offset += Length(Label(d, i)) + gap;
  }
  buttonRowWidth = offset;
}

// The text width: wide enough for the title, the buttons and every line, at most 74, and
// within the screen when the left column is given.
void MeasureWidth(Dialog& d, const std::string& title, int buttonRowWidth, int leftColumn) {
  int width = std::max(Length(title) + 6, buttonRowWidth);
  const bool mayScroll = d.Style == ScrollText || d.Style == SelectList;
  for (int k = d.FirstLine; k <= UpperBound(d.Lines); ++k) {
    width = std::max(width, TextWidth(LineAt(d.Lines, k)));
    if (width > WidestText && mayScroll) d.SideScroll = true;
    width = std::min(width, WidestText);
    if (width == WidestText) break;
  }
  if (leftColumn + width > WidestText) width = WidestText - leftColumn;
  d.Width = std::clamp(width, 0, WidestText);
}

// Places the current line in the window: on the row its number gives modulo the rows, or on
// the first row, and never with the window reaching past the last line.
void PlaceCurrentLine(Dialog& d, int currentLine) {
  const int current = std::min(std::max(currentLine, d.FirstLine), d.LastLine);
  d.CursorRow = current % d.Rows;
  d.TopLine = current - d.CursorRow + 1;
  if (d.CursorRow == 0) {
    d.TopLine = std::max(1, d.TopLine - 1);
    d.CursorRow = 1;
  }
  if (d.LastLine - d.TopLine + 1 < d.Rows) {
    d.TopLine = d.LastLine - d.Rows + 1;
    d.CursorRow = current - d.TopLine + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

// The cells of line k that the window shows at the current offset (in cells); nothing when
// the line is shorter than the offset.
std::string ShownPart(const Dialog& d, int k) {
  if (k < 1) return {};
  return CellSpan(LineAt(d.Lines, k), d.Offset - 1, d.Width);
}

void DrawLine(const Dialog& d, int k, int row) {
  const std::string shown = ShownPart(d, k);
  switch (d.Style) {
    case SelectList:
      PutText(row, d.Left + 2, shown, d.Colours.text);
      break;
    case CentredText:
      PutMarkup(row, (PageColumns - Length(shown)) / 2 + 1, shown, d.Colours.text, d.Colours.title);
      break;
    default:
      PutMarkup(row, d.Left + 2, shown, d.Colours.text, d.Colours.title);
  }
}

void RedrawTextRows(const Dialog& d) {
  HidePointer();
  const std::string blanks(static_cast<std::size_t>(d.Width), ' ');
  for (int i = 1; i <= d.Rows; ++i) {
    PutText(d.TopRow + i, d.Left + 2, blanks, d.Colours.text);
    DrawLine(d, d.TopLine + i - 1, d.TopRow + i);
  }
  ShowPointer();
}

void DrawButton(const Dialog& d, int button, bool focused) {
  const int column = d.ButtonColumns[static_cast<std::size_t>(button)];
  if (focused) {
    PutText(ButtonRow(d), column - 1, FocusLeft + Label(d, button) + FocusRight,
            d.Colours.highlight);
  } else {
    PutText(ButtonRow(d), column - 1, ' ' + Label(d, button) + ' ', d.Colours.text);
  }
}

// The title as the top border shows it, with a blank on each side: cut only where it would
// cover the close box or a corner, so at most the text width less 3.
std::string BorderTitle(const std::string& title, int width) {
  return KeptEnds(title, std::max(width - 3, 0));
}

void DrawWindow(const Dialog& d, const std::string& fullTitle, bool shadow) {
  const ColourSet& c = d.Colours;
  DrawDoubleFrame(d.TopRow, d.Left, d.Width, d.InteriorRows + 2, c.frame, shadow);
  const std::string title = BorderTitle(fullTitle, d.Width);
  if (!title.empty()) {
    // The column of the blank before the title: centred on the text width, rounded to the
    // nearest column (a half to the even one), then moved to an even column.
    const double centre = (d.Width - Length(title)) / 2.0 + d.Left + 1;
    int column = static_cast<int>(std::nearbyint(centre));
    if (column % 2 != 0) ++column;
    // A title longer than the room it makes for itself (the width less 6) moves clear of the
    // close box on the left and of the corner on the right.
    column = std::clamp(column, d.Left + 4, d.Left + d.Width + 1 - Length(title));
    PutText(d.TopRow, column, ' ' + title + ' ', c.frame);
  }
  const int separatorRow = d.TopRow + d.InteriorRows + 1;
  PutText(separatorRow, d.Left,
          DoubleLeftTee + std::string(static_cast<std::size_t>(d.Width) + 2, SingleHorizontal) +
              DoubleRightTee,
          c.frame);
  for (int i = 1; i <= d.ButtonCount; ++i) DrawButton(d, i, false);
  if (d.Style != CentredText && d.Rows > 4) {
    const int column = ArrowColumn(d);
    PutText(d.TopRow + 1, column, std::string(1, UpTriangle), c.frame);
    PutText(d.TopRow + 2, column, std::string(1, UpArrow), c.frame);
    PutText(d.TopRow + d.InteriorRows - 1, column, std::string(1, DownArrow), c.frame);
    PutText(d.TopRow + d.InteriorRows, column, std::string(1, DownTriangle), c.frame);
  }
  DrawCloseBox(d.TopRow, d.Left, c.frame);
  RedrawTextRows(d);
}

// The bar or the text cursor on the current row, and the mark on the focused button.
void MarkPosition(const Dialog& d, int focus) {
  HidePointer();
  if (d.Style == SelectList) {
    PaintAttributes(d.TopRow + d.CursorRow, d.Left + 1, d.Width + 2, d.Colours.highlight);
  } else if (d.LastLine > d.Rows) {
    SetCursorPosition(d.TopRow + d.CursorRow, d.Left + d.Width + 2);
    SetCursorVisible(true);
  }
  if (focus >= 1) DrawButton(d, focus, true);
  ShowPointer();
}

void UnmarkPosition(const Dialog& d, int focus) {
  HidePointer();
  if (d.Style == SelectList) {
    PaintAttributes(d.TopRow + d.CursorRow, d.Left + 1, d.Width + 2, d.Colours.text);
  }
  if (focus >= 1) DrawButton(d, focus, false);
  ShowPointer();
}

// ---------------------------------------------------------------------------------------------
// Moving through the lines

// One line on: the text scrolls up by a row when the current line was on the last text row.
void LineDown(Dialog& d) {
  if (CurrentLine(d) >= d.LastLine) return;
  HidePointer();
  ++d.CursorRow;
  if (d.CursorRow > d.Rows) {
    ++d.TopLine;
    d.CursorRow = d.Rows;
    ScrollRectangle(ScrollDirection::Up, d.TopRow + 1, d.Left + 2, d.TopRow + d.Rows,
                    d.Left + d.Width + 1, d.Colours.text);
  }
  DrawLine(d, CurrentLine(d), d.TopRow + d.CursorRow);
  ShowPointer();
}

void LineUp(Dialog& d) {
  if (CurrentLine(d) <= d.FirstLine) return;
  HidePointer();
  --d.CursorRow;
  if (d.CursorRow < 1) {
    d.CursorRow = 1;
    --d.TopLine;
    ScrollRectangle(ScrollDirection::Down, d.TopRow + 1, d.Left + 2, d.TopRow + d.Rows,
                    d.Left + d.Width + 1, d.Colours.text);
  }
  DrawLine(d, CurrentLine(d), d.TopRow + d.CursorRow);
  ShowPointer();
}

void Repeat(int times, void (*move)(Dialog&), Dialog& d) {
  for (int i = 0; i < times; ++i) move(d);
}

void ScrollSideways(Dialog& d, int offset) {
  d.Offset = std::clamp(offset, 1, LastOffset);
  RedrawTextRows(d);
}

// ---------------------------------------------------------------------------------------------
// Events

Ending ActOnKey(Dialog& d, KeyCode code, int& focus) {
  const bool scrollText = d.Style == ScrollText;
  switch (code) {
    case KeyCodes::Tab:
      if (d.ButtonCount > 0) focus = focus % d.ButtonCount + 1;
      return Ending::None;
    case KeyCodes::ShiftTab:
      if (d.ButtonCount > 0) focus = focus > 1 ? focus - 1 : d.ButtonCount;
      return Ending::None;
    case KeyCodes::Enter:
      return Ending::Chosen;
    case KeyCodes::Esc:
      return Ending::Cancelled;
    case KeyCodes::Up:
      // Without a mark on the current line, every Up moves the text itself.
      Repeat(scrollText && d.CursorRow == d.Rows ? d.Rows : 1, LineUp, d);
      return Ending::None;
    case KeyCodes::Down:
      Repeat(scrollText && d.CursorRow == 1 ? d.Rows : 1, LineDown, d);
      return Ending::None;
    case KeyCodes::PgUp:
      if (!scrollText) {
        Repeat(d.Rows - 1, LineUp, d);
      } else if (d.Rows < d.LastLine && d.FirstLine < CurrentLine(d)) {
        d.TopLine = std::max(1, d.TopLine - (d.Rows - 1));
        d.CursorRow = 1;
        RedrawTextRows(d);
      }
      return Ending::None;
    case KeyCodes::PgDn:
      if (!scrollText) {
        Repeat(d.Rows - 1, LineDown, d);
      } else if (d.Rows < d.LastLine && CurrentLine(d) < d.LastLine) {
        d.TopLine = std::min(d.TopLine + d.Rows - 1, d.LastLine - d.Rows + 1);
        d.CursorRow = d.Rows;
        RedrawTextRows(d);
      }
      return Ending::None;
    case KeyCodes::Home:
      if (CurrentLine(d) != d.FirstLine || d.CursorRow != 1) {
        d.TopLine = d.FirstLine;
        d.CursorRow = 1;
        RedrawTextRows(d);
      }
      return Ending::None;
    case KeyCodes::End:
      if (CurrentLine(d) != d.LastLine || d.CursorRow != d.Rows) {
        d.TopLine = d.LastLine - d.Rows + 1;
        d.CursorRow = d.Rows;
        if (d.TopLine < d.FirstLine) {
          d.TopLine = d.FirstLine;
          d.CursorRow = d.LastLine - d.FirstLine + 1;
        }
        RedrawTextRows(d);
      }
      return Ending::None;
    case KeyCodes::Left:
      if (d.SideScroll && d.Offset > 1) ScrollSideways(d, d.Offset - 1);
      return Ending::None;
    case KeyCodes::Right:
      if (d.SideScroll) ScrollSideways(d, d.Offset + 1);
      return Ending::None;
    case KeyCodes::CtrlLeft:
      if (d.SideScroll && d.Offset > 1) ScrollSideways(d, d.Offset - d.Width);
      return Ending::None;
    case KeyCodes::CtrlRight:
      if (d.SideScroll) ScrollSideways(d, d.Offset + d.Width);
      return Ending::None;
    default:
      break;
  }
  if (!IsLetterOrDigit(code)) return Ending::None;
  for (int i = 1; i <= d.ButtonCount; ++i) {
    if (MatchesHotKey(d.HotKeys[static_cast<std::size_t>(i)], code)) {
      focus = i;
      return Ending::Chosen;
    }
  }
  return Ending::None;
}

// The label of the button and the cell on each side of it.
bool OnButton(const Dialog& d, int button) {
  const int column = d.ButtonColumns[static_cast<std::size_t>(button)];
  return MouseInside(ButtonRow(d), column - 1, ButtonRow(d), column + Length(Label(d, button)));
}

bool OnCell(int row, int column) { return MouseInside(row, column, row, column); }

// While the left button stays down, the text moves a line at each reading that finds the
// pointer on a scroll triangle; no key is read meanwhile.
void FollowHeldButton(Dialog& d) {
  const int column = ArrowColumn(d);
  for (;;) {
    int right = 0, left = 0;
    ReadMouseState(right, left);
    if (left != 1) return;
    if (OnCell(d.TopRow + 1, column)) {
      LineUp(d);
    } else if (OnCell(d.TopRow + d.InteriorRows, column)) {
      LineDown(d);
    }
    WaitForMouseChange(HoldRepeatMilliseconds);
  }
}

Ending ActOnClick(Dialog& d, int& focus) {
  const int right = d.Left + d.Width + 3;
  if (!MouseInside(d.TopRow, d.Left, d.TopRow + d.InteriorRows + 3, right)) return Ending::None;
  if (PressOnCloseBox(d.TopRow, d.Left)) return Ending::Cancelled;
  if (focus >= 1 && OnButton(d, focus)) return Ending::Chosen;
  for (int i = 1; i <= d.ButtonCount; ++i) {
    if (OnButton(d, i)) {
      focus = i;
      return Ending::None;
    }
  }
  if (d.Style == SelectList) {
    const int barRow = d.TopRow + d.CursorRow;
    if (MouseInside(barRow, d.Left + 1, barRow, d.Left + d.Width + 2)) return Ending::Chosen;
    if (MouseInside(d.TopRow, d.Left, d.TopRow + d.Rows + 1, right)) {
      for (int i = 1; i <= d.Rows; ++i) {
        if (MouseInside(d.TopRow + i, d.Left + 1, d.TopRow + i, d.Left + d.Width + 2)) {
          d.CursorRow = i;
          return Ending::None;
        }
      }
    }
  }
  // The arrow cells work whether or not the arrows are drawn.
  if (OnCell(d.TopRow + 2, ArrowColumn(d))) {
    LineUp(d);
  } else if (OnCell(d.TopRow + d.InteriorRows - 1, ArrowColumn(d))) {
    LineDown(d);
  }
  FollowHeldButton(d);
  return Ending::None;
}

}  // namespace

int RunDialog(const DialogDescription& dialog, int& focus) {
  const std::string& title = dialog.Title;
  const int topRow = dialog.TopRow;
  const int leftColumn = dialog.LeftColumn;
  SetCursorVisible(false);
  HidePointer();

  Dialog d;
  d.Lines = dialog.Lines;
  d.Buttons = dialog.Buttons;
  d.Style = dialog.Style;
  d.Colours = dialog.Colours;
  d.TopRow = topRow;
  d.FirstLine = std::max(dialog.FirstLine, 1);
  d.LastLine = std::max(dialog.LastLine, d.FirstLine);

  int buttonRowWidth = 0;
  LayOutButtons(d, buttonRowWidth);
  focus = d.ButtonCount == 0 ? 0 : std::clamp(focus, 1, d.ButtonCount);

  d.Rows = LastTextRow - topRow;
  d.InteriorRows = d.Rows;
  if (d.LastLine - d.FirstLine < d.Rows) d.Rows = d.LastLine - d.FirstLine + 1;
  // A given left column keeps the frame at full height however few lines there are.
  if (leftColumn == CentredFrame) d.InteriorRows = d.Rows;
  d.Rows = std::max(d.Rows, 1);
  d.InteriorRows = std::max(d.InteriorRows, d.Rows);

  MeasureWidth(d, title, buttonRowWidth, leftColumn);
  PlaceCurrentLine(d, dialog.CurrentLine);
  const bool shadow = leftColumn == CentredFrame && d.Width < WidestText;
  d.Left = leftColumn == CentredFrame ? (PageColumns - d.Width) / 2 - 1 : leftColumn;
  for (int i = 1; i <= d.ButtonCount; ++i) {
    d.ButtonColumns[static_cast<std::size_t>(i)] += (d.Width - buttonRowWidth) / 2 + d.Left + 4;
  }

  DrawWindow(d, title, shadow);
  ShowPointer();

  int result = 0;
  for (;;) {
    MarkPosition(d, focus);
    const KeyCode code = WaitForInput();
    UnmarkPosition(d, focus);
    const Ending ending = code == MouseClick ? ActOnClick(d, focus) : ActOnKey(d, code, focus);
    if (ending == Ending::Chosen) {
      result = CurrentLine(d);
      break;
    }
    if (ending == Ending::Cancelled) {
      focus = 0;
      result = 0;
      break;
    }
  }
  SetCursorVisible(false);
  return result;
}

int ButtonDialog(const std::string& title, TextLines lines, TextLines buttons, int focus,
                 const ColourSet& colours) {
  const ScreenCopy copy = SaveScreen();
  const int result = RunDialog({.Title = title,
                                .Lines = lines,
                                .LastLine = UpperBound(lines),
                                .TopRow = ButtonDialogTopRow,
                                .Style = CentredText,
                                .Buttons = buttons,
                                .Colours = colours},
                               focus);
  RestoreScreen(copy);
  return result != 0 ? focus : 0;
}
