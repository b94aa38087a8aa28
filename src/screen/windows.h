// Windows: whole-screen copies taken before a window opens and written back when it closes,
// and the framed boxes windows are drawn in.
#pragma once

#include <string>

#include "screen/screen.h"

// An image of the whole page: 4000 bytes, character then attribute per cell, and after them
// the plane beside the page when a cell holds a character beyond code page 437.
using ScreenCopy = std::string;

// A copy of the page; the pointer is hidden while it is read.
ScreenCopy SaveScreen();
// Writes the copy back from the first cell, as many bytes of the page as it holds, and its
// plane (none: every cell its page byte); an empty copy changes nothing.
void RestoreScreen(const ScreenCopy& copy);

// For tests: when set, called after each copy is taken (false) and after each is written
// back (true), so that a test can pair them and compare the pages.
extern void (*ScreenCopyWatcher)(bool restored);

// A filled frame w + 4 columns wide and h + 2 rows high with its top left corner at (top,
// left); with a shadow, the cells of rows top + 1 .. top + h + 2 and columns left + 2 ..
// left + w + 5 not covered by the frame turn dark grey. Neither touches the pointer.
void DrawDoubleFrame(int top, int left, int width, int height, TextAttribute attribute,
                     bool shadow);
void DrawSingleFrame(int top, int left, int width, int height, TextAttribute attribute,
                     bool shadow);

// The close box "[\xFE]" on the top border of a frame whose left border is at (top, left),
// from column left + 1. Only its middle closes: the brackets are part of the border, so a
// press closes the window when PressOnCloseBox, on the last press the mouse read.
void DrawCloseBox(int top, int left, TextAttribute attribute);
bool PressOnCloseBox(int top, int left);
