// Display set-up: which display and pointing device the program has, and its colours.
#pragma once

#include "screen/screen.h"

// Learns the text page (TextPageSegment), ActivePage and MousePresent.
void DetectDisplay();
// Fills the palette with the colour table (colour non-zero) or the monochrome one.
void SetPalette(int colour);
