/*
 * Turns row and column positions into bytes of the text page and stores characters and attributes
 * there. The text writers meet in PutCell, and PutCell and PaintAttributes both take the page
 * limits from CellOffset, so a caller may pass text that runs past the end. Apart from
 * WriteStatusLine, which hides the pointer itself, the pointer is left to the caller. Scrolling
 * and the cursor go through the video services instead.
 */
#include "screen/screen.h"

#include <cmath>

#include "platform/pc_services.h"
#include "screen/mouse.h"

// Its attributes start at 0, black on black, so text drawn in them before SetPalette has run
// cannot be seen.
Palette ColourPalette;
int TextPageSegment = 0xB800;
int ActivePage = 0;

namespace {

// The byte offset of cell (row, column), or -1 when it lies outside the page.
int CellOffset(int row, int column) {
  // Cells count from 0 along the rows: (2, 1) is cell 80 at byte 160, and (1, 81) comes to the
  // same cell.
  const int cell = (row - 1) * PageColumns + (column - 1);
  return cell >= 0 && cell < PageRows * PageColumns ? cell * 2 : -1;
}

void PutCell(int row, int column, unsigned char character, TextAttribute attribute) {
  const int offset = CellOffset(row, column);
  if (offset < 0) return;
  TextPage()[offset] = character;
  TextPage()[offset + 1] = static_cast<std::uint8_t>(attribute);
}

}  // namespace

void PutText(int row, int column, const std::string& text, TextAttribute attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    PutCell(row, column + static_cast<int>(i), static_cast<unsigned char>(text[i]), attribute);
  }
}

void PutMarkup(int row, int column, const std::string& text, TextAttribute normal,
               TextAttribute emphasis) {
  TextAttribute current = normal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = column + static_cast<int>(i);
    switch (text[i]) {
      case '<':
        PutCell(row, cell, ' ', current);
        current = emphasis;
        break;
      case '>':
        // Both marks take up a cell of their own, so the text fills exactly as many cells as it
        // has characters.
        current = normal;
        PutCell(row, cell, ' ', normal);
        break;
      case ' ':
        PutCell(row, cell, ' ', normal);
        break;
      default:
        PutCell(row, cell, static_cast<unsigned char>(text[i]), current);
    }
  }
}

void PaintAttributes(int row, int column, int count, TextAttribute attribute) {
  for (int i = 0; i < count; ++i) {
    const int offset = CellOffset(row, column + i);
    if (offset >= 0) TextPage()[offset + 1] = static_cast<std::uint8_t>(attribute);
  }
}

// A text of 9 characters gives 1 + 35.5 = 36.5 and starts in column 36; one of 7 gives 37.5 and
// starts in column 38.
void PutCentred(const std::string& text, int row, TextAttribute attribute) {
  // std::nearbyint rounds a half to the even neighbour in the default rounding mode.
  const int column =
      static_cast<int>(std::nearbyint(1 + (static_cast<double>(PageColumns) - text.size()) / 2.0));
  PutText(row, column, text, attribute);
}

void WriteStatusLine(int row, const std::string& text, TextAttribute attribute) {
  HidePointer();
  PutText(row, 1, std::string(PageColumns, ' '), attribute);
  PutText(row, 1, text, attribute);
  ShowPointer();
}

void ScrollRectangle(ScrollDirection direction, int top, int left, int bottom, int right,
                     TextAttribute attribute) {
  VideoScrollWindow(direction, top, left, bottom, right, attribute);
}

namespace {
const std::string Ellipsis = "...";
}

std::string KeptEnd(const std::string& text, int width) {
  if (Length(text) <= width) return text;
  // "abcdefgh" in width 6 leaves three cells after the dots and becomes "...fgh".
  return Ellipsis + text.substr(text.size() - (static_cast<std::size_t>(width) - Ellipsis.size()));
}

std::string KeptEnds(const std::string& text, int width) {
  if (Length(text) <= width) return text;
  if (width < Length(Ellipsis) + 2) return text.substr(0, static_cast<std::size_t>(width));
  const auto kept = static_cast<std::size_t>(width - Length(Ellipsis));
  // An odd character goes to the head: width 10 leaves 7, split into 4 and 3.
  const std::size_t head = (kept + 1) / 2, tail = kept / 2;
  return text.substr(0, head) + Ellipsis + text.substr(text.size() - tail);
}

void ClearScreen() { PutText(1, 1, std::string(PageRows * PageColumns, ' '), PlainAttribute); }

void SetCursorPosition(int row, int column) { VideoSetCursorPosition(0, row, column); }

void SetCursorVisible(bool visible) { VideoSetCursorVisible(visible); }

void SetCursorShape(int firstLine, int lastLine) { VideoSetCursorShape(firstLine, lastLine); }
