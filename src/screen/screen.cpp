#include "screen/screen.h"

#include <algorithm>
#include <cmath>

#include "platform/pc_services.h"
#include "screen/mouse.h"

// Its attributes start at 0, black on black, so text drawn in them before SetPalette has run
// cannot be seen.
Palette ColourPalette;
int TextPageSegment = 0xB800;
int ActivePage = 0;

namespace {

// The index of cell (row, column), or -1 when it lies outside the page.
int CellIndex(int row, int column) {
  const int cell = (row - 1) * PageColumns + (column - 1);
  return cell >= 0 && cell < PlaneCells ? cell : -1;
}

bool WideAt(int cell) {
  return cell + 1 < PlaneCells && TextPlane()[cell].Size != 0 &&
         TextPlane()[cell].Size != RightHalf && TextPlane()[cell + 1].Size == RightHalf;
}

// Before a cell is written: a double-width character it is half of loses its other half,
// which becomes a blank.
void BreakDoubleWidth(int cell) {
  PlaneCell* plane = TextPlane();
  if (plane[cell].Size == RightHalf && cell > 0 && WideAt(cell - 1)) {
    plane[cell - 1] = PlaneCell{};
    TextPage()[(cell - 1) * 2] = ' ';
  } else if (WideAt(cell)) {
    plane[cell + 1] = PlaneCell{};
  }
}

void SetCell(int cell, unsigned char character, TextAttribute attribute, const PlaneCell& plane) {
  TextPage()[cell * 2] = character;
  TextPage()[cell * 2 + 1] = static_cast<std::uint8_t>(attribute);
  // An entry is written only when it changes: the plane of code page 437 text is never touched,
  // and costs no memory.
  if (plane.Size != 0 || TextPlane()[cell].Size != 0) TextPlane()[cell] = plane;
}

void PutCell(int row, int column, unsigned char character, TextAttribute attribute) {
  const int cell = CellIndex(row, column);
  if (cell < 0) return;
  if (TextPlane()[cell].Size != 0) BreakDoubleWidth(cell);
  SetCell(cell, character, attribute, PlaneCell{});
}

// Writes a glyph of text at (row, column); returns the cells it took. A double-width glyph in
// the last column of a row leaves it blank and goes on in the next row.
int PutGlyph(int row, int column, std::string_view text, const CellCharacter& character,
             TextAttribute attribute) {
  const int cell = CellIndex(row, column);
  if (cell < 0) return character.Cells;
  if (character.Cells == 2 && cell % PageColumns == PageColumns - 1) {
    PutCell(row, column, ' ', attribute);
    return 1 + PutGlyph(row, column + 1, text, character, attribute);
  }
  const std::string utf8 = CellUtf8(text, character, PlaneCell::Capacity);
  if (utf8.empty()) {  // a code page 437 character
    PutCell(row, column, static_cast<unsigned char>(text[character.Start]), attribute);
    return 1;
  }
  PlaneCell plane;
  plane.Size = static_cast<std::uint8_t>(utf8.size());
  std::copy(utf8.begin(), utf8.end(), plane.Utf8);
  const int byte = TextCharacterAt(text, character.Start).Byte;
  BreakDoubleWidth(cell);
  if (character.Cells == 2 && cell + 1 < PlaneCells) {
    BreakDoubleWidth(cell + 1);
    SetCell(cell + 1, ' ', attribute, PlaneCell{RightHalf, {}});
  }
  SetCell(cell, byte >= 0 ? static_cast<unsigned char>(byte) : '?', attribute, plane);
  return character.Cells;
}

// Writes the cell character of text at (row, column), glyph by glyph; returns the cells taken.
int PutCellCharacter(int row, int column, std::string_view text, const CellCharacter& character,
                     TextAttribute attribute) {
  int cells = 0;
  for (std::size_t at = character.Start; at < character.End;) {
    const CellCharacter glyph = GlyphAt(text, at);
    cells += PutGlyph(row, column + cells, text, glyph, attribute);
    at = glyph.End;
  }
  return cells;
}

}  // namespace

void PutText(int row, int column, const std::string& text, TextAttribute attribute) {
  if (!HasMarkedCharacters(text)) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      PutCell(row, column + static_cast<int>(i), static_cast<unsigned char>(text[i]), attribute);
    }
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    const CellCharacter character = CellCharacterAt(text, at);
    column += PutCellCharacter(row, column, text, character, attribute);
    at = character.End;
  }
}

void PutMarkup(int row, int column, const std::string& text, TextAttribute normal,
               TextAttribute emphasis) {
  TextAttribute current = normal;
  for (std::size_t at = 0; at < text.size();) {
    const CellCharacter character = CellCharacterAt(text, at);
    at = character.End;
    switch (character.End - character.Start == 1 ? text[character.Start] : '\0') {
      case '<':
        PutCell(row, column++, ' ', current);
        current = emphasis;
        break;
      case '>':
        current = normal;
        PutCell(row, column++, ' ', normal);
        break;
      case ' ':
        PutCell(row, column++, ' ', normal);
        break;
      default:
        column += PutCellCharacter(row, column, text, character, current);
    }
  }
}

void PaintAttributes(int row, int column, int count, TextAttribute attribute) {
  for (int i = 0; i < count; ++i) {
    const int cell = CellIndex(row, column + i);
    if (cell >= 0) TextPage()[cell * 2 + 1] = static_cast<std::uint8_t>(attribute);
  }
}

void PutCentred(const std::string& text, int row, TextAttribute attribute) {
  // std::nearbyint rounds a half to the even neighbour in the default rounding mode.
  const int column =
      static_cast<int>(std::nearbyint(1 + (static_cast<double>(PageColumns) - Length(text)) / 2.0));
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
  return Ellipsis + RightCells(text, width - Length(Ellipsis));
}

std::string KeptEnds(const std::string& text, int width) {
  if (Length(text) <= width) return text;
  if (width < Length(Ellipsis) + 2) return LeftCells(text, width);
  const int kept = width - Length(Ellipsis);
  const int head = (kept + 1) / 2, tail = kept / 2;
  return LeftCells(text, head) + Ellipsis + RightCells(text, tail);
}

void ClearScreen() { PutText(1, 1, std::string(PageRows * PageColumns, ' '), PlainAttribute); }

void SetCursorPosition(int row, int column) { VideoSetCursorPosition(0, row, column); }

void SetCursorVisible(bool visible) { VideoSetCursorVisible(visible); }

void SetCursorShape(int firstLine, int lastLine) { VideoSetCursorShape(firstLine, lastLine); }
