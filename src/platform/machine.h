// The machine the program runs on: the services a PC under DOS gave it.
//
// Every subsystem reaches the text page, the cursor, the keyboard, the mouse, the clock, the
// idle wait and process exit only through the functions declared here. Two machines provide
// the functions marked "machine": the terminal (src/platform/terminal/) in the program, and
// the scripted machine (tests/support/) in the tests. The rest is implemented once, in
// src/platform/, over state that both machines feed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_page.h"

// ---------------------------------------------------------------------------------------------
// Video: the 80 x 25 text page and the hardware cursor (shared implementation, video.cpp)

// The text page: 4000 bytes, row-major, character then attribute per cell. The machine shows
// it on the display when the program next waits for input and at exit.
std::uint8_t* TextPage();
// Shows the page on the display now (machine), for a caller about to work a while before it
// next waits, so that what it drew stands there meanwhile.
void ShowPage();

// The video mode and active display page, as the video service reports them (machine). A
// terminal has no monochrome adapter: mode 3 (80 x 25 colour text), page 0.
void VideoGetMode(int& mode, int& activePage);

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
// Keyboard (machine)

// A key as the keyboard service reports it: a character, or character 0 and a PC scan code
// for keys that produce no character (function keys, the cursor block, Alt combinations).
struct KeyStroke {
  std::uint8_t Character = 0;
  std::uint8_t ScanCode = 0;
};

// True when a key can be read without waiting. Never blocks.
bool KeyWaiting();
// The next key; waits for one when none is waiting.
KeyStroke ReadKey();

// ---------------------------------------------------------------------------------------------
// Mouse driver, functions 0, 1, 2, 3 and 5 (shared implementation, mouse_driver.cpp, over the
// reports each machine feeds in). Positions are virtual pixels, eight to a text cell.

int MouseDriverReset();  // function 0: -1 when a mouse is reported, 0 when not
void MouseDriverShow();  // function 1: raises the pointer counter, never above 0
void MouseDriverHide();  // function 2: lowers the pointer counter
// function 3: the live button status (bit 0 left, bit 1 right, bit 2 middle) and position
void MouseDriverStatus(int& buttons, int& x, int& y);
// function 5: presses of the button (0 left, 1 right) since the last call, and the position
// of the last one
void MouseDriverPresses(int button, int& count, int& x, int& y);

// True when the machine's display reports the mouse (machine).
bool MouseAvailable();

// ---------------------------------------------------------------------------------------------
// Clock (shared implementation, clock.cpp, over the machine's local time)

// Ticks of the system timer in a second.
constexpr double TicksPerSecond = 65536.0 / 3600.0;

// Local time in seconds since midnight, with the machine's full resolution (machine).
double LocalSecondsSinceMidnight();

// Seconds since midnight in steps of one timer tick: two readings within a tick are equal.
double ClockSeconds();
// The time of day as hh:mm:ss, 24-hour, to the nearest second (a half to the even neighbour).
std::string TimeOfDay();
// Seconds from now until TimeOfDay next shows another text: once a second, at the half second
// (a millisecond past it where the half rounds down).
double SecondsUntilTimeOfDayChanges();

// ---------------------------------------------------------------------------------------------
// Idle waits (machine). None of them spins; each shows the page first.

// The next time the page is shown, every cell is sent again, whatever the display is thought
// to show: a display that something else wrote on is whole again.
void RefreshDisplay();

// True when releasing the time slice gives time back to others (always, on a terminal).
bool MultitaskingHost();
// Blocks until input arrives (a key or a mouse report) or the time of day next changes
// (SecondsUntilTimeOfDayChanges): at the menu bar one wake-up and one update of the page a
// second.
void ReleaseTimeSlice();
// Blocks until a key is waiting or the seconds have passed.
void WaitForKeyOrTimeout(double seconds);
// While a mouse button is held: blocks until the buttons change or the milliseconds have
// passed, keeping the live mouse state up to date meanwhile. A key while a button is held
// means the display lost the release: the buttons count as released, and the key is left for
// the program's next read.
void WaitForMouseChange(int milliseconds);
// Shows the page and blocks until ClockSeconds() gives a new reading: the next timer tick.
void WaitForClockTick();

// ---------------------------------------------------------------------------------------------
// Loading (machine)

// Called by the loader between reads, so that a load that takes minutes can be ended. Looks
// at the terminal at most every tenth of a second: a call within that time of the last look
// costs one reading of a monotonic clock and nothing else. True when Esc was pressed since
// the load began; the load then fails as a file that could not be read. A look acts on
// signals as every wait does: a stop signal stops the program, a hang-up ends it (status 1).
// Keys typed during a load stay queued for after it when it ends on its own (type-ahead); an
// Esc drops them with the load, so that the message that it failed waits for a fresh key.
bool LoadingAbandoned();

// ---------------------------------------------------------------------------------------------
// Process exit (machine)

// Ends the program with the status. The display is restored to what it was before the
// program started, and the text rows left on the page (down to the last row that is not
// blank) are written to it, so that a final message stays readable.
[[noreturn]] void ExitProgram(int status);
