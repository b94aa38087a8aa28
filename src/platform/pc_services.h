// The PC services built once for both machines: the text page and the hardware cursor, the
// mouse driver's functions and the system clock.
//
// Two layers, one header. The state the machine feeds (the page, the cursor, the mouse
// driver's counters; video.cpp and mouse_driver.cpp) and the clock's arithmetic over a
// reading of the time (the ...At functions, clock.cpp) sit below the machine: a machine may
// use them. The services marked "on the machine" (pc_services.cpp) call the machine contract
// (platform/machine.h) and sit above it: the program uses them, a machine never does.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_page.h"

// ---------------------------------------------------------------------------------------------
// Video: the 80 x 25 text page and the hardware cursor (video.cpp)

// The text page: 4000 bytes, row-major, character then attribute per cell. The machine shows
// it on the display when the program next waits for input and at exit.
std::uint8_t* TextPage();
// The plane beside the page (platform/text_page.h), PlaneCells entries: the characters of
// cells that code page 437 lacks. Whatever moves or copies cells of the page moves or copies
// their entries with them.
PlaneCell* TextPlane();

// The hardware cursor. Rows and columns are 1-based; the shape is the first and last scan line
// (0..31). The machine shows it as an underline for a shape of the bottom lines and as a block
// when it covers most of the cell.
struct CursorState {
  int Row = 1;
  int Column = 1;
  int FirstLine = 6;
  int LastLine = 7;
  bool Visible = true;
};
CursorState VideoReadCursor(int page);
void VideoSetCursorPosition(int page, int row, int column);
void VideoSetCursorShape(int firstLine, int lastLine);
void VideoSetCursorVisible(bool visible);

// The one-line window scroll: the cells of the rectangle (corners included) move one row up
// or down; the row left free is filled with blanks in the attribute.
void VideoScrollWindow(ScrollDirection direction, int top, int left, int bottom, int right,
                       int attribute);

// ---------------------------------------------------------------------------------------------
// Mouse driver, functions 0, 1, 2, 3 and 5 (mouse_driver.cpp, over the reports each machine
// feeds in through platform/mouse_driver.h). Positions are virtual pixels, eight to a text
// cell.

// function 0 (on the machine): -1 when a mouse is reported, 0 when not
int MouseDriverReset();
void MouseDriverShow();  // function 1: raises the pointer counter, never above 0
void MouseDriverHide();  // function 2: lowers the pointer counter
// function 3: the live button status (bit 0 left, bit 1 right, bit 2 middle) and position
void MouseDriverStatus(int& buttons, int& x, int& y);
// function 5: presses of the button (0 left, 1 right) since the last call, and the position
// of the last one
void MouseDriverPresses(int button, int& count, int& x, int& y);

// ---------------------------------------------------------------------------------------------
// Clock (clock.cpp; on the machine's local time in pc_services.cpp)

// Ticks of the system timer in a second.
constexpr double TicksPerSecond = 65536.0 / 3600.0;

// Seconds since midnight in steps of one timer tick: two readings within a tick are equal.
double ClockSecondsAt(double localSeconds);
// The time of day as hh:mm:ss, 24-hour, to the nearest second (a half to the even neighbour).
std::string TimeOfDayAt(double localSeconds);
// Seconds from then until TimeOfDay next shows another text: once a second, at the half
// second (a millisecond past it where the half rounds down).
double SecondsUntilTimeOfDayChangesAt(double localSeconds);

// The same at the machine's local time now (on the machine).
double ClockSeconds();
std::string TimeOfDay();
double SecondsUntilTimeOfDayChanges();
