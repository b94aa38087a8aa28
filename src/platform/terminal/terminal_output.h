// The text page as terminal output: only what differs from what the terminal shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_services.h"
#include "platform/terminal/terminal_kind.h"

// The two cursor shapes a terminal offers for the PC's scan-line cursor.
enum class CursorShape { Underline, Block };

// Underline for a shape in the lower part of the cell (6-7, 7-8), block for a tall one (0-7,
// 1-8) or one that wraps round (first line below the last).
CursorShape CursorShapeOf(int firstLine, int lastLine);

// What the terminal shows, as far as Xel's own output has set it.
struct ShownScreen {
  bool Known = false;                           // false: the next render repaints every cell
  std::array<std::uint8_t, PageBytes> Cells{};  // the page as last sent, when Known
  // Its plane as last sent (PlaneCells entries), once a character of the plane was; empty
  // before, so that code page 437 text costs no memory for it.
  std::vector<PlaneCell> Plane;
  int Attribute = -1;          // the PC attribute SGR last set; -1 unknown
  bool CursorVisible = false;  // the start-up sequence hides the cursor
  int CursorShapeSet = -1;     // the CursorShape last set; -1 unknown
  int CursorRow = 0;           // where the terminal's cursor stands; 0 unknown
  int CursorColumn = 0;
  int NoticeRows = 0;  // the terminal size the too-small notice was drawn for; 0 none
  int NoticeColumns = 0;
};

// The bytes that bring the terminal from `shown` to the page and cursor, and `shown` updated
// to match. Each run of changed cells starts with a cursor move, SGR is sent only where the
// attribute changes, and the cursor is placed, shaped and shown or hidden last. An unknown
// screen is cleared and repainted whole. A UTF-8 terminal is sent the characters of the plane
// beside the page (null: none), each as it is over its cells cleared first (ECH, or blanks),
// a double-width one over its two, and the cell after one starts a run of its own, so that
// a terminal that draws it narrower than Xel counts leaves blanks, never old cells; a Latin-1
// terminal those that Latin-1 has; every other character shows as its cell's page byte ("?").
std::string RenderPage(const std::uint8_t* page, const CursorState& cursor, ShownScreen& shown,
                       const TerminalKind& kind, const PlaneCell* plane = nullptr);

// The lines of the notice that a terminal of `rows` x `columns`, smaller than the page, shows
// instead of it: the size needed and the size found, then what to do there (SizeAdvice: the
// window made larger; in xterm also one started at the size, `xterm -geometry 80x25`; in tmux
// a larger window or its status line off), wrapped to the columns, with a blank line between
// the parts where the rows allow, and cut to the rows.
std::vector<std::string> NoticeLines(int rows, int columns, SizeAdvice advice);

// The notice, each line centred in a screen of `rows` x `columns`; empty when it is already
// shown at that size. Leaves `shown` unknown, so that the page is repainted whole once the
// terminal is large enough.
std::string RenderNotice(int rows, int columns, ShownScreen& shown, const TerminalKind& kind);

// The page's rows as lines of text for the normal screen, trailing blanks trimmed, each line
// ending in a newline: down to the last row that is not blank, or down to the row above the
// cursor when that is lower, so that whatever follows starts where the cursor stands. A blank
// page gives nothing. Glyphs that the set lacks are ASCII stand-ins; the plane's characters
// (null: none) are written as they are in UTF-8, as their page bytes otherwise.
std::string PageText(const std::uint8_t* page, int cursorRow, GlyphSet glyphs,
                     const PlaneCell* plane = nullptr);
