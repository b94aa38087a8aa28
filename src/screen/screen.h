// The 80 x 25 character-cell screen, its colours and the direct text output operations.
//
// Every operation writes cells of the text page directly. Rows 1..25 and columns 1..80,
// row first; a column past 80 is the same cell as the corresponding column of the next row.
// Writes that would run past the last cell (25, 80) are dropped there rather than reaching
// memory outside the page.
#pragma once

#include <span>
#include <string>

#include "platform/text_page.h"
#include "platform/unicode_text.h"

// Where the text page lies: 0xB000 on a monochrome adapter (video mode 7), 0xB800 otherwise.
// Set once by DetectDisplay.
extern int TextPageSegment;
// The display page the video service reports as active, set once by DetectDisplay; the cursor
// services are handed it.
extern int ActivePage;

// A list of text lines or button labels, used from index 1; entry 0 is never shown.
using TextLines = std::span<const std::string>;

// The cells a text takes: one per code page 437 character, two for a double-width character,
// none for a mark joined to the character before it (TextWidth).
inline int Length(const std::string& text) { return TextWidth(text); }
// The text if it fits in width cells; else its end, its start shown as "...": a path or a
// file name keeps the part that names the file.
std::string KeptEnd(const std::string& text, int width);
// The text if it fits in width cells; else its first and its last characters, half the width
// each, with "..." between (only its start where the width leaves no character on each side):
// a title keeps both what it begins and what it ends with.
std::string KeptEnds(const std::string& text, int width);

// An attribute byte: bits 0-3 foreground, 4-6 background, 7 blink. Passed as an int whose low
// byte is used.
using TextAttribute = int;

// The four attributes one kind of window is drawn with.
struct ColourSet {
  TextAttribute title = 0;      // emphasised text, captions
  TextAttribute frame = 0;      // frame lines, titles on frames, separators, close box, arrows
  TextAttribute text = 0;       // body text, blank interior, unfocused buttons
  TextAttribute highlight = 0;  // focused button, highlight bar, edit fields
};

// The colours of every window, filled by SetPalette.
struct Palette {
  ColourSet MenuColours;
  ColourSet DialogColours;
  ColourSet MessageColours;
  ColourSet AlertColours;
};
extern Palette ColourPalette;

// Shadows are always dark grey on black.
constexpr TextAttribute ShadowAttribute = 0x08;
// Light grey on black: the blank screen at start-up, in the screen saver and at exit.
constexpr TextAttribute PlainAttribute = 0x07;

// Writes each character of text with the attribute into consecutive cells from (row, column),
// a double-width one into two, a character beyond code page 437 into the plane beside the page.
void PutText(int row, int column, const std::string& text, TextAttribute attribute);
// Like PutText, but "<" and ">" switch to the emphasis attribute and back, each shown as a
// blank; blanks are always in the normal attribute.
void PutMarkup(int row, int column, const std::string& text, TextAttribute normal,
               TextAttribute emphasis);
// Sets the attribute of count consecutive cells, leaving their characters.
void PaintAttributes(int row, int column, int count, TextAttribute attribute);
// PutText at the column that centres text on the 80 columns.
void PutCentred(const std::string& text, int row, TextAttribute attribute);
// Blanks the whole row in the attribute and writes text from column 1; hides the pointer.
void WriteStatusLine(int row, const std::string& text, TextAttribute attribute);
// Moves the rectangle's cells one row up or down, blanking the row left free.
void ScrollRectangle(ScrollDirection direction, int top, int left, int bottom, int right,
                     TextAttribute attribute);

// Every cell a blank in PlainAttribute.
void ClearScreen();

// The hardware cursor.
void SetCursorPosition(int row, int column);
void SetCursorVisible(bool visible);
void SetCursorShape(int firstLine, int lastLine);
