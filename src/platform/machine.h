// The machine contract: what each machine the program runs on provides.
//
// Two machines implement every function declared here: the terminal (src/platform/terminal/)
// in the program, and the scripted machine (tests/support/) in the tests and measurements.
// A machine shows the text page, reads the keyboard, reports the mouse, tells the local time,
// waits idle and ends the process. It keeps the page, the cursor and the mouse driver's state
// in the PC services below it (platform/pc_services.h, platform/mouse_driver.h) and never
// calls the program or the services built on the machine (ClockSeconds, TimeOfDay,
// SecondsUntilTimeOfDayChanges, MouseDriverReset).
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Video

// Shows the page on the display now, for a caller about to work a while before it next waits,
// so that what it drew stands there meanwhile. The page is also shown when the program next
// waits for input and at exit.
void ShowPage();

// The video mode and active display page, as the video service reports them. A terminal has
// no monochrome adapter: mode 3 (80 x 25 colour text), page 0.
void VideoGetMode(int& mode, int& activePage);

// ---------------------------------------------------------------------------------------------
// Keyboard

// A key as the keyboard service reports it: a character, or character 0 and a PC scan code
// for keys that produce no character (function keys, the cursor block, Alt combinations).
// Beyond the PC: a typed character code page 437 lacks comes as its code point, with
// character and scan code 0.
struct KeyStroke {
  std::uint8_t Character = 0;
  std::uint8_t ScanCode = 0;
  char32_t CodePoint = 0;
};

// True when a key can be read without waiting. Never blocks.
bool KeyWaiting();
// The next key; waits for one when none is waiting.
KeyStroke ReadKey();

// ---------------------------------------------------------------------------------------------
// Mouse and clock

// True when the machine's display reports the mouse.
bool MouseAvailable();

// Local time in seconds since midnight, with the machine's full resolution.
double LocalSecondsSinceMidnight();

// ---------------------------------------------------------------------------------------------
// Idle waits. None of them spins; each shows the page first.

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
// Loading

// Called by the loader between reads, so that a load that takes minutes can be ended. Looks
// at the terminal at most every tenth of a second: a call within that time of the last look
// costs one reading of a monotonic clock and nothing else. True when Esc was pressed since
// the load began; the load then fails as a file that could not be read. A look acts on
// signals as every wait does: a stop signal stops the program, a hang-up ends it (status 1).
// Keys typed during a load stay queued for after it when it ends on its own (type-ahead); an
// Esc drops them with the load, so that the message that it failed waits for a fresh key.
bool LoadingAbandoned();

// ---------------------------------------------------------------------------------------------
// Process exit

// Ends the program with the status. The display is restored to what it was before the
// program started, and the text rows left on the page (down to the last row that is not
// blank) are written to it, so that a final message stays readable.
[[noreturn]] void ExitProgram(int status);
