/*
 * Passes requests to the mouse driver only while MousePresent is set, and turns the pixel
 * positions it returns into the shared cell that MouseInside tests.
 */
#include "screen/mouse.h"

#include "platform/pc_services.h"

bool MousePresent = false;
int MouseRow = 1;
int MouseColumn = 1;

namespace {

void KeepCell(int x, int y) {
  MouseRow = CellOfPixel(y);
  MouseColumn = CellOfPixel(x);
}

}  // namespace

// Pixel 639 gives 639 / 8 + 1 = 80.
int CellOfPixel(int pixel) { return pixel / 8 + 1; }

// Only returns the result; MousePresent stays as it was.
bool DetectMouse() { return MouseDriverReset() != 0; }

void ShowPointer() {
  if (MousePresent) MouseDriverShow();
}

void HidePointer() {
  if (MousePresent) MouseDriverHide();
}

void ReadMouseState(int& right, int& left) {
  if (!MousePresent) return;
  int buttons = 0, x = 0, y = 0;
  MouseDriverStatus(buttons, x, y);
  // A released button leaves its output untouched, so callers clear both first.
  if (buttons == 1 || buttons == 3) left = 1;
  if (buttons == 2 || buttons == 3) right = 1;
  KeepCell(x, y);
}

void ReadPressCount(int button, int& count) {
  // Zeroed before the check, so no mouse means no presses.
  count = 0;
  if (!MousePresent) return;
  int x = 0, y = 0;
  MouseDriverPresses(button, count, x, y);
  KeepCell(x, y);
}

bool MouseInside(int top, int left, int bottom, int right) {
  return MousePresent && top <= MouseRow && MouseRow <= bottom && left <= MouseColumn &&
         MouseColumn <= right;
}
