// The text page and the hardware cursor, kept in memory for whichever machine shows them.
#include <algorithm>
#include <cstring>

#include "platform/pc_services.h"

namespace {

std::uint8_t Page[PageBytes];
CursorState Cursor;

// Rows and columns count from 1 and are not checked here: (2, 1) is byte 160.
std::uint8_t* CellAt(int row, int column) {
  return Page + ((row - 1) * PageColumns + (column - 1)) * 2;
}

}  // namespace

// The live array, not a copy: writes through the pointer change the page at once.
std::uint8_t* TextPage() { return Page; }

CursorState VideoReadCursor(int /*page*/) { return Cursor; }

void VideoSetCursorPosition(int /*page*/, int row, int column) {
  Cursor.Row = row;
  Cursor.Column = column;
}

void VideoSetCursorShape(int firstLine, int lastLine) {
  // Only the low five bits are kept, so 32 becomes 0.
  Cursor.FirstLine = firstLine & 31;
  Cursor.LastLine = lastLine & 31;
}

void VideoSetCursorVisible(bool visible) { Cursor.Visible = visible; }

void VideoScrollWindow(ScrollDirection direction, int top, int left, int bottom, int right,
                       int attribute) {
  // Clamping keeps CellAt inside Page.
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, PageRows);
  right = std::min(right, PageColumns);
  if (top > bottom || left > right) return;
  const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * 2;
  if (direction == ScrollDirection::Up) {
    // Going down from the top reads each row before it is overwritten.
    for (int row = top; row < bottom; ++row)
      std::memmove(CellAt(row, left), CellAt(row + 1, left), bytes);
  } else {
    // Bottom first, or the top row would be copied into every row below it.
    for (int row = bottom; row > top; --row)
      std::memmove(CellAt(row, left), CellAt(row - 1, left), bytes);
  }
  // Each call frees one row; a one-row rectangle is just blanked.
  std::uint8_t* freed = CellAt(direction == ScrollDirection::Up ? bottom : top, left);
  for (int column = left; column <= right; ++column, freed += 2) {
    freed[0] = ' ';
    freed[1] = static_cast<std::uint8_t>(attribute);
  }
}
