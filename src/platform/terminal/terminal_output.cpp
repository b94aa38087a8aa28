#include "platform/terminal/terminal_output.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

// A blank that wrapping keeps, inside a command that must stay on one line.
constexpr char Unbroken = '\x01';

// The words of the text as lines of at most `width` characters; a longer word is cut.
void WrapInto(std::vector<std::string>& lines, const std::string& text, std::size_t width) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    std::replace(word.begin(), word.end(), Unbroken, ' ');
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > width) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
}

// True when the glyph goes out as its own character rather than as a stand-in.
bool HasCharacter(char32_t codePoint, GlyphSet glyphs) {
  return glyphs == GlyphSet::Utf8 || codePoint < 0x80 ||
         (glyphs == GlyphSet::Latin1 && codePoint >= 0xA0 && codePoint <= 0xFF);
}

// The glyph as its character where the glyph set has it, else as its ASCII stand-in.
void AppendPlainGlyph(std::string& out, std::uint8_t byte, GlyphSet glyphs) {
  const char32_t codePoint = Cp437ToUnicode(byte);
  if (!HasCharacter(codePoint, glyphs)) {
    out += StandInFor(byte).Ascii;
  } else if (glyphs == GlyphSet::Utf8) {
    AppendUtf8(out, codePoint);
  } else {
    out += static_cast<char>(codePoint);
  }
}

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  if (column > 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
}

// Output of one render: the bytes, and whether the alternate character set is on.
struct Writer {
  std::string Out;
  bool InAlternate = false;
  const TerminalKind& Kind;
  const PlaneCell* Plane = nullptr;  // the page's plane, in a UTF-8 terminal only

  // A glyph the set lacks is drawn from the line-drawing set where the terminal has it.
  void Glyph(std::uint8_t byte) {
    char drawn = 0;
    if (!HasCharacter(Cp437ToUnicode(byte), Kind.Glyphs)) {
      const char letter = StandInFor(byte).Acs;
      if (letter != 0) drawn = Kind.Alternate[static_cast<unsigned char>(letter)];
    }
    if (drawn != 0) {
      if (!InAlternate) Out += Kind.EnterAlternate;
      InAlternate = true;
      Out += drawn;
    } else {
      LeaveAlternate();
      AppendPlainGlyph(Out, byte, Kind.Glyphs);
    }
  }

  void LeaveAlternate() {
    if (InAlternate) Out += Kind.ExitAlternate;
    InAlternate = false;
  }

  // The bytes of the glyph when it goes out as a character of its own; empty when it is drawn
  // from the line-drawing set.
  std::string PlainGlyph(std::uint8_t byte) const {
    std::string glyph;
    if (!HasCharacter(Cp437ToUnicode(byte), Kind.Glyphs)) {
      const char letter = StandInFor(byte).Acs;
      if (letter != 0 && Kind.Alternate[static_cast<unsigned char>(letter)] != 0) return glyph;
    }
    AppendPlainGlyph(glyph, byte, Kind.Glyphs);
    return glyph;
  }
};

void SetAttribute(Writer& writer, ShownScreen& shown, std::uint8_t attribute) {
  if (shown.Attribute == attribute) return;
  const std::string parameters =
      shown.Attribute < 0 ? SgrForAttribute(attribute, writer.Kind.Colours, writer.Kind.Blink)
                          : SgrChange(static_cast<std::uint8_t>(shown.Attribute), attribute,
                                      writer.Kind.Colours, writer.Kind.Blink);
  if (!parameters.empty()) writer.Out += "\x1b[" + parameters + "m";
  shown.Attribute = attribute;
}

void PlaceCursor(Writer& writer, ShownScreen& shown, const CursorState& cursor) {
  const TerminalKind& kind = writer.Kind;
  const bool onPage = cursor.Row >= 1 && cursor.Row <= PageRows && cursor.Column >= 1 &&
                      cursor.Column <= PageColumns;
  if (!cursor.Visible || !onPage) {
    if (shown.CursorVisible) writer.Out += kind.HideCursor;
    shown.CursorVisible = false;
    return;
  }
  if (shown.CursorRow != cursor.Row || shown.CursorColumn != cursor.Column) {
    AppendCursorMove(writer.Out, cursor.Row, cursor.Column);
    shown.CursorRow = cursor.Row;
    shown.CursorColumn = cursor.Column;
  }
  if (!shown.CursorVisible) {
    writer.Out += kind.ShowCursor;
    shown.CursorVisible = true;
    shown.CursorShapeSet = -1;  // showing may reset the shape (the Linux console's cnorm)
  }
  const CursorShape shape = CursorShapeOf(cursor.FirstLine, cursor.LastLine);
  if (shown.CursorShapeSet != static_cast<int>(shape)) {
    writer.Out += shape == CursorShape::Underline ? kind.UnderlineCursor : kind.BlockCursor;
    shown.CursorShapeSet = static_cast<int>(shape);
  }
}

bool BlankCharacter(std::uint8_t character) {
  return character == ' ' || character == 0 || character == 255;
}

// The byte offset of cell (row, column) in the page.
int OffsetOf(int row, int column) { return ((row - 1) * PageColumns + (column - 1)) * 2; }

bool SamePlaneCell(const PlaneCell& a, const PlaneCell& b) {
  return a.Size == b.Size &&
         (a.Size == 0 || a.Size == RightHalf || std::equal(a.Utf8, a.Utf8 + a.Size, b.Utf8));
}

// The plane entry of the cell at the page offset, as the writer sees it: none outside a UTF-8
// terminal.
PlaneCell PlaneEntry(const Writer& writer, int offset) {
  return writer.Plane ? writer.Plane[offset / 2] : PlaneCell{};
}

// True when the cell differs from what the terminal shows, or that is not known.
bool NeedsSending(const std::uint8_t* page, const ShownScreen& shown, int offset,
                  const PlaneCell* plane) {
  return !shown.Known || shown.Cells[offset] != page[offset] ||
         shown.Cells[offset + 1] != page[offset + 1] ||
         (plane && !SamePlaneCell(shown.Plane.empty() ? PlaneCell{} : shown.Plane[offset / 2],
                                  plane[offset / 2]));
}

// True when the cell holds a character of the plane (its Size the UTF-8's), not a page byte.
bool PlaneCharacter(const PlaneCell& cell) { return cell.Size != 0 && cell.Size != RightHalf; }

// What the terminal is sent for a plane character: its UTF-8, or in a Latin-1 terminal the
// byte of a character Latin-1 has (alone, without marks); empty where the page byte ("?", or
// the code page 437 character the marks sit on) goes out instead.
std::string PlaneGlyph(const Writer& writer, const PlaneCell& cell) {
  if (!PlaneCharacter(cell)) return {};
  if (writer.Kind.Glyphs == GlyphSet::Utf8) return std::string(cell.Utf8, cell.Size);
  Utf8Decoder decoder;
  for (std::uint8_t index = 0; index < cell.Size; ++index) {
    const Utf8Step step = FeedUtf8(decoder, static_cast<std::uint8_t>(cell.Utf8[index]));
    if (step == Utf8Step::Character) {
      const bool alone = index + 1 == cell.Size;
      if (!alone || decoder.CodePoint < 0xA0 || decoder.CodePoint > 0xFF) return {};
      return std::string(1, static_cast<char>(decoder.CodePoint));
    }
  }
  return {};
}

// Cells a run may rewrite unchanged rather than end: a cursor move costs more than a few
// plain characters.
constexpr int LongestBridgedGap = 3;

// True when the unchanged cells from (row, column) up to the next changed cell of the row are
// few, in the attribute already set and plain ASCII, so that rewriting them is cheaper than
// moving the cursor past them.
bool BridgesGap(const Writer& writer, const std::uint8_t* page, const ShownScreen& shown, int row,
                int column) {
  for (int next = column; next <= PageColumns && next < column + LongestBridgedGap + 1; ++next) {
    const int offset = OffsetOf(row, next);
    if (NeedsSending(page, shown, offset, writer.Plane)) return next > column;
    if (page[offset + 1] != shown.Attribute || page[offset] < 0x20 || page[offset] >= 0x7F ||
        PlaneEntry(writer, offset).Size != 0) {
      return false;
    }
  }
  return false;
}

// How many cells from (row, column) on hold the same character and attribute and need
// sending.
int SameCellsAhead(const Writer& writer, const std::uint8_t* page, const ShownScreen& shown,
                   int row, int column) {
  const int first = OffsetOf(row, column);
  int count = 1;
  for (int offset = first + 2; column + count <= PageColumns; offset += 2, ++count) {
    if (page[offset] != page[first] || page[offset + 1] != page[first + 1] ||
        !NeedsSending(page, shown, offset, writer.Plane) ||
        PlaneCharacter(PlaneEntry(writer, offset))) {
      break;
    }
  }
  return count;
}

std::string ControlWithCount(int count, char final) {
  return "\x1b[" + std::to_string(count) + final;
}

// Sends `count` equal cells from (row, column) on, the first already in its attribute: as
// plain glyphs, as one glyph repeated (REP) where the terminal has it, or as blanks erased
// in the background colour (ECH under bce), whichever costs fewest bytes. REP repeats the
// character just printed, so it never follows a cursor move or a line-drawing glyph; ECH
// leaves the cursor where it was, so it ends the run. Returns false when the run has ended.
bool SendEqualCells(Writer& writer, const std::uint8_t* page, const ShownScreen& shown, int row,
                    int column, int count) {
  const std::uint8_t character = page[OffsetOf(row, column)];
  const std::string glyph = writer.PlainGlyph(character);
  const std::size_t plain = glyph.empty() ? SIZE_MAX : glyph.size() * count;
  std::size_t repeat = SIZE_MAX, erase = SIZE_MAX;
  std::string repeatText, eraseText;
  // Terminals repeat only a character of one byte (xterm none above 255, tmux none sent as
  // UTF-8 sequence): a glyph of several bytes is sent whole.
  if (writer.Kind.Repeat && glyph.size() == 1 && count > 1) {
    repeatText = glyph + ControlWithCount(count - 1, 'b');
    repeat = repeatText.size();
  }
  if (writer.Kind.EraseBlanks && BlankCharacter(character)) {
    eraseText = ControlWithCount(count, 'X');
    erase = eraseText.size();
    // The next cell of the row that is sent, near enough to have been reached without a
    // move, then needs a cursor move of its own.
    for (int next = column + count;
         next <= std::min(PageColumns, column + count + LongestBridgedGap); ++next) {
      if (NeedsSending(page, shown, OffsetOf(row, next), writer.Plane)) {
        std::string move;
        AppendCursorMove(move, row, next);
        erase += move.size();
        break;
      }
    }
  }
  if (erase < repeat && erase < plain) {
    writer.LeaveAlternate();
    writer.Out += eraseText;
    return false;
  }
  if (repeat < plain) {
    writer.LeaveAlternate();
    writer.Out += repeatText;
    return true;
  }
  for (int index = 0; index < count; ++index) writer.Glyph(character);
  return true;
}

// Blanks the cells a character of the plane covers, the cursor left on the first: a terminal
// whose table knows the character narrower than Xel's (or not at all) then leaves blanks
// behind it, never the old cells. Erased in the background colour (ECH under bce), or
// overwritten with blanks.
void ClearCells(Writer& writer, int row, int column, int cells) {
  if (writer.Kind.EraseBlanks) {
    writer.Out += cells == 1 ? "\x1b[X" : ControlWithCount(cells, 'X');
  } else {
    writer.Out.append(static_cast<std::size_t>(cells), ' ');
    AppendCursorMove(writer.Out, row, column);
  }
}

}  // namespace

CursorShape CursorShapeOf(int firstLine, int lastLine) {
  return firstLine >= 5 && firstLine <= lastLine ? CursorShape::Underline : CursorShape::Block;
}

std::string RenderPage(const std::uint8_t* page, const CursorState& cursor, ShownScreen& shown,
                       const TerminalKind& kind, const PlaneCell* plane) {
  Writer writer{{}, false, kind, kind.Glyphs == GlyphSet::Ascii ? nullptr : plane};
  if (!shown.Known) {
    writer.Out += "\x1b[0m\x1b[H\x1b[2J";
    shown.Attribute = -1;
  }
  // What the terminal shows of the cells at the offset, as they now stand.
  const auto record = [&](int offset, int count) {
    for (int index = 0; index < count; ++index, offset += 2) {
      shown.Cells[offset] = page[offset];
      shown.Cells[offset + 1] = page[offset + 1];
      if (writer.Plane && (writer.Plane[offset / 2].Size != 0 || !shown.Plane.empty())) {
        shown.Plane.resize(PlaneCells);
        shown.Plane[offset / 2] = writer.Plane[offset / 2];
      }
    }
  };
  bool wrote = false;
  for (int row = 1; row <= PageRows; ++row) {
    bool inRun = false;
    for (int column = 1; column <= PageColumns; ++column) {
      const int offset = OffsetOf(row, column);
      const std::uint8_t attribute = page[offset + 1];
      const PlaneCell entry = PlaneEntry(writer, offset);
      // A double-width character is sent, and recorded, with the cell to its right.
      const bool wide = kind.Glyphs == GlyphSet::Utf8 && PlaneCharacter(entry) &&
                        column < PageColumns && PlaneEntry(writer, offset + 2).Size == RightHalf;
      const bool changed = NeedsSending(page, shown, offset, writer.Plane) ||
                           (wide && NeedsSending(page, shown, offset + 2, writer.Plane));
      if (!changed && !(inRun && BridgesGap(writer, page, shown, row, column))) {
        inRun = false;
        continue;
      }
      if (!inRun) AppendCursorMove(writer.Out, row, column);
      wrote = true;
      SetAttribute(writer, shown, attribute);
      if (const std::string glyph = PlaneGlyph(writer, entry); !glyph.empty()) {
        writer.LeaveAlternate();
        if (kind.Glyphs == GlyphSet::Utf8) ClearCells(writer, row, column, wide ? 2 : 1);
        writer.Out += glyph;
        record(offset, wide ? 2 : 1);
        column += wide ? 1 : 0;
        // The terminal may give the character another width than Xel: the next cell sent
        // starts with a cursor move.
        inRun = false;
        continue;
      }
      const int count = SameCellsAhead(writer, page, shown, row, column);
      inRun = SendEqualCells(writer, page, shown, row, column, count);
      record(offset, count);
      column += count - 1;
    }
  }
  writer.LeaveAlternate();
  shown.Known = true;
  shown.NoticeRows = shown.NoticeColumns = 0;
  if (wrote) shown.CursorRow = shown.CursorColumn = 0;
  PlaceCursor(writer, shown, cursor);
  return writer.Out;
}

std::vector<std::string> NoticeLines(int rows, int columns, SizeAdvice advice) {
  const std::string u(1, Unbroken);
  const std::string need = "Xel needs a terminal of at least 80 x 25; this one is " +
                           std::to_string(columns) + u + "x" + u + std::to_string(rows) + ".";
  // A stock xterm takes no window operations (resize -s sends one): the window is made larger
  // by hand, or started at the size.
  const std::string todo =
      advice == SizeAdvice::Tmux
          ? "In tmux: make the window larger, or turn the status line off: tmux" + u + "set" + u +
                "status" + u + "off"
      : advice == SizeAdvice::Xterm
          ? "Make the window larger by dragging its edge, or start one of that size: xterm" + u +
                "-geometry" + u + "80x25"
          : std::string("Make the window larger by dragging its edge, or its font smaller.");
  const std::string parts[] = {need, todo};
  // Wider lines are hard to read; a terminal of a few columns still gets the start.
  const auto width = static_cast<std::size_t>(std::clamp(columns, 1, 76));
  std::vector<std::string> lines;
  for (const std::string& part : parts) {
    if (!lines.empty()) lines.emplace_back();
    WrapInto(lines, part, width);
  }
  const auto most = static_cast<std::size_t>(std::max(rows, 1));
  if (lines.size() > most) {
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    lines.resize(std::min(lines.size(), most));
  }
  return lines;
}

std::string RenderNotice(int rows, int columns, ShownScreen& shown, const TerminalKind& kind) {
  if (shown.NoticeRows == rows && shown.NoticeColumns == columns) return {};
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  if (shown.CursorVisible) out += kind.HideCursor;
  const std::vector<std::string> lines = NoticeLines(rows, columns, kind.Advice);
  const int top = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int column = std::max(1, (columns - static_cast<int>(lines[index].size())) / 2 + 1);
    AppendCursorMove(out, top + static_cast<int>(index), column);
    out += lines[index];
  }
  shown = ShownScreen{};
  shown.NoticeRows = rows;
  shown.NoticeColumns = columns;
  return out;
}

std::string PageText(const std::uint8_t* page, int cursorRow, GlyphSet glyphs,
                     const PlaneCell* plane) {
  std::string text;
  std::string pendingLines;  // blank rows, kept until a later row has text
  for (int row = 1; row <= PageRows; ++row) {
    const std::uint8_t* cells = page + (row - 1) * PageColumns * 2;
    int length = PageColumns;
    while (length > 0 && BlankCharacter(cells[(length - 1) * 2])) --length;
    if (length == 0) {
      pendingLines += '\n';
      continue;
    }
    text += pendingLines;
    pendingLines.clear();
    const PlaneCell* entries = plane ? plane + (row - 1) * PageColumns : nullptr;
    for (int column = 0; column < length; ++column) {
      const PlaneCell entry = entries && glyphs == GlyphSet::Utf8 ? entries[column] : PlaneCell{};
      if (entry.Size == RightHalf) continue;
      if (entry.Size != 0) {
        text.append(entry.Utf8, entry.Size);
      } else {
        AppendPlainGlyph(text, cells[column * 2], glyphs);
      }
    }
    text += '\n';
  }
  if (text.empty()) return text;
  // The blank rows between the last text and the cursor.
  const int rowsWritten = PageRows - static_cast<int>(pendingLines.size());
  for (int row = rowsWritten + 1; row < cursorRow && row <= PageRows; ++row) text += '\n';
  return text;
}
