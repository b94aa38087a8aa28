#include "platform/mouse_driver.h"

#include "platform/pc_services.h"

namespace {

// The driver's own state, fed by the machine's reports.
struct DriverState {
  bool Left = false;    // live state of the left button
  bool Right = false;   // live state of the right button
  bool Middle = false;  // live state of the middle button
  int Row = 1;          // cell under the pointer
  int Column = 1;
  int LeftPresses = 0;  // presses since the last function 5 call for the button
  int RightPresses = 0;
  int LeftPressRow = 1;  // cell of the last press of each button
  int LeftPressColumn = 1;
  int RightPressRow = 1;
  int RightPressColumn = 1;
  int PointerCounter = -1;  // the reset leaves the pointer hidden
};

DriverState Driver;

int PixelOf(int cell) { return (cell - 1) * 8; }

void CountPress(int button, int row, int column) {
  if (button == 0) {
    Driver.Left = true;
    ++Driver.LeftPresses;
    Driver.LeftPressRow = row;
    Driver.LeftPressColumn = column;
  } else if (button == 2) {
    Driver.Right = true;
    ++Driver.RightPresses;
    Driver.RightPressRow = row;
    Driver.RightPressColumn = column;
  } else {
    Driver.Middle = true;
  }
}

}  // namespace

void FeedMouseReport(const MouseReport& report) {
  Driver.Row = report.Row;
  Driver.Column = report.Column;
  switch (report.Action) {
    case MouseReport::Press:
      CountPress(report.Button, report.Row, report.Column);
      break;
    case MouseReport::Release:
      Driver.Left = Driver.Right = Driver.Middle = false;
      break;
    case MouseReport::Motion:
      if (report.Button == 0 && !Driver.Left) CountPress(0, report.Row, report.Column);
      if (report.Button == 2 && !Driver.Right) CountPress(2, report.Row, report.Column);
      break;
  }
}

void ReleaseLostButtons() { Driver.Left = Driver.Right = Driver.Middle = false; }

void ClearMouseDriver() { Driver = DriverState{}; }

int MousePointerCounter() { return Driver.PointerCounter; }

bool MouseButtonHeld() { return Driver.Left || Driver.Right || Driver.Middle; }

bool LeftPressesPending() { return Driver.LeftPresses > 0; }

void MouseDriverShow() {
  if (Driver.PointerCounter < 0) ++Driver.PointerCounter;
}

void MouseDriverHide() { --Driver.PointerCounter; }

void MouseDriverStatus(int& buttons, int& x, int& y) {
  buttons = (Driver.Left ? 1 : 0) | (Driver.Right ? 2 : 0) | (Driver.Middle ? 4 : 0);
  x = PixelOf(Driver.Column);
  y = PixelOf(Driver.Row);
}

void MouseDriverPresses(int button, int& count, int& x, int& y) {
  if (button == 0) {
    count = Driver.LeftPresses;
    Driver.LeftPresses = 0;
    x = PixelOf(Driver.LeftPressColumn);
    y = PixelOf(Driver.LeftPressRow);
  } else {
    count = Driver.RightPresses;
    Driver.RightPresses = 0;
    x = PixelOf(Driver.RightPressColumn);
    y = PixelOf(Driver.RightPressRow);
  }
}
