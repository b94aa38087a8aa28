// A framed, shadowed window of a few lines of static text, centred on the screen, and the
// one-line notice drawn with it.
#pragma once

#include <string>

#include "screen/screen.h"

// The widest text a window holds: its frame then spans all 80 columns.
constexpr int WidestWindowText = 76;

// Draws the window with its top border on topRow, lines 1 .. upper bound of lines centred on
// the rows below it (entry 0 is not shown) and the title centred on the top border, and returns
// the left border's column. The text is as wide as the longest line or the title + 2, made
// even; a line wider than the screen allows is cut to its first 76 characters. The shadow is
// left out where it would run past the right edge of the screen. Draws and returns at once:
// it neither waits nor saves what it covers.
int TextWindow(const std::string& title, TextLines lines, int topRow, const ColourSet& colours);

// The text on the middle row of a three-row window at rows 7 to 11. A text too wide for the
// screen keeps its end (for a file name, the part that names the file), its start shown as
// "...".
void ShowNotice(const std::string& title, const std::string& text, const ColourSet& colours);
