// The text page and the hardware cursor, kept in memory for whichever machine shows them.
#include <algorithm>
#include <cstring>

#include "platform/pc_services.h"

namespace {

// Two bytes per cell, character then attribute, row after row from the top left.
std::uint8_t Page[PageBytes];
PlaneCell Plane[PlaneCells];
CursorState Cursor;

// Rows and columns count from 1 and nothing is range-checked, so callers must pass a cell on the
// page. With 80 columns, row 2, column 3 is byte (80 + 2) * 2 = 164.
std::uint8_t* CellAt(int row, int column) {
  return Page + ((row - 1) * PageColumns + (column - 1)) * 2;
}

PlaneCell* PlaneAt(int row, int column) { return Plane + (row - 1) * PageColumns + (column - 1); }

}  // namespace

std::uint8_t* TextPage() { return Page; }

PlaneCell* TextPlane() { return Plane; }

CursorState VideoReadCursor(int /*page*/) { return Cursor; }

void VideoSetCursorPosition(int /*page*/, int row, int column) {
  Cursor.Row = row;
  Cursor.Column = column;
}

// Only the low five bits of each line are kept, so 32 becomes 0.
void VideoSetCursorShape(int firstLine, int lastLine) {
  Cursor.FirstLine = firstLine & 31;
  Cursor.LastLine = lastLine & 31;
}

void VideoSetCursorVisible(bool visible) { Cursor.Visible = visible; }

void VideoScrollWindow(ScrollDirection direction, int top, int left, int bottom, int right,
                       int attribute) {
  // CellAt and PlaneAt check nothing, so the rectangle is cut to the page first; one left empty by
  // that is ignored.
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, PageRows);
  right = std::min(right, PageColumns);
  if (top > bottom || left > right) return;
  const auto cells = static_cast<std::size_t>(right - left + 1);
  // The plane is moved only when it holds a character there, so that code page 437 text never
  // touches it.
  bool planeInUse = false;
  for (int row = top; row <= bottom && !planeInUse; ++row) {
    planeInUse = std::any_of(PlaneAt(row, left), PlaneAt(row, left) + cells,
                             [](const PlaneCell& cell) { return cell.Size != 0; });
  }
  const auto moveRow = [cells, left, planeInUse](int to, int from) {
    std::memmove(CellAt(to, left), CellAt(from, left), cells * 2);
    if (planeInUse) std::memmove(PlaneAt(to, left), PlaneAt(from, left), cells * sizeof(PlaneCell));
  };
  // Rows are copied starting at the edge they move towards, so each is read before it is
  // overwritten. In a rectangle one row high neither loop runs and that row is just blanked.
  if (direction == ScrollDirection::Up) {
    for (int row = top; row < bottom; ++row) moveRow(row, row + 1);
  } else {
    for (int row = bottom; row > top; --row) moveRow(row, row - 1);
  }
  const int freedRow = direction == ScrollDirection::Up ? bottom : top;
  std::uint8_t* freed = CellAt(freedRow, left);
  for (int column = left; column <= right; ++column, freed += 2) {
    freed[0] = ' ';
    freed[1] = static_cast<std::uint8_t>(attribute);
  }
  // The freed row's plane entries still hold its old characters, so they are emptied to match the
  // blanks.
  if (planeInUse) std::fill_n(PlaneAt(freedRow, left), cells, PlaneCell{});
}
