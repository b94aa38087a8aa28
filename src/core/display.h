// Display set-up: which display and pointing device the program has, and its colours.
#pragma once

#include "screen/screen.h"

// Where the text page lies: 0xB000 on a monochrome adapter (video mode 7), 0xB800 otherwise.
extern int TextPageSegment;
// The display page the video service reports as active.
extern int ActivePage;

// Learns the text page, ActivePage and MousePresent.
void DetectDisplay();
// Fills the palette with the colour table (colour non-zero) or the monochrome one.
void SetPalette(int colour);
