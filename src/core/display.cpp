/*
 * Fills the display globals that the drawing code relies on: the text page's segment and active
 * page from the video mode, the mouse flag from a probe. The palette is set separately, from the
 * caller's choice and not from the detected mode.
 */
#include "core/display.h"

#include "platform/machine.h"
#include "screen/mouse.h"

namespace {

// Each table holds MenuColours, DialogColours, MessageColours, AlertColours in turn.
constexpr Palette ColourTable{
    {0x7F, 0x71, 0x70, 0x20},
    {0x1E, 0x17, 0x17, 0x2F},
    {0x31, 0x3F, 0x30, 0x20},
    {0x4E, 0x4F, 0x4F, 0x20},
};
constexpr Palette MonochromeTable{
    {0x70, 0x70, 0x70, 0x0F},
    {0x07, 0x07, 0x07, 0x70},
    {0x70, 0x70, 0x70, 0x0F},
    {0x0F, 0x0F, 0x0F, 0x70},
};

constexpr int MonochromeTextMode = 7;

}  // namespace

void DetectDisplay() {
  int mode = 0;
  VideoGetMode(mode, ActivePage);
  // Mode 7 gives segment 0xB000; any other, such as mode 3, gives 0xB800.
  TextPageSegment = mode == MonochromeTextMode ? 0xB000 : 0xB800;
  MousePresent = DetectMouse();
}

void SetPalette(int colour) { ColourPalette = colour != 0 ? ColourTable : MonochromeTable; }
