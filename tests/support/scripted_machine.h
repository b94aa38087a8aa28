// The scripted machine: the machine's services for tests. The page is plain memory, the
// keyboard and the mouse are a script of steps that a test fills, the clock is a number the
// script moves, and ExitProgram ends the run with its status.
//
// The program consumes the script as it waits: a key step is read by the keyboard, mouse
// steps reach the mouse driver when the program next waits, Idle steps let time pass while
// the program waits, and Check steps run when the program has drawn everything and waits for
// the next step. When the script is used up and the program waits again, the run ends. A wait
// for the next clock tick runs the pending checks and moves the clock on to that tick itself.
#pragma once

#include <functional>
#include <string>

#include "platform/machine.h"
#include "platform/pc_services.h"

// Forgets the script, clears the page to blanks in 0x07, resets the cursor and the mouse
// driver, sets the clock to the seconds since midnight and says whether a mouse is there.
void ResetMachine(double clockSeconds = 10 * 3600.0, bool mouse = true);

// A key by its key code: 1..255 a character, 256 + scan code a key without one.
void Key(int keyCode);
// A key as the keyboard service reports it, character and scan code apart (e.g. 224 and a scan
// code for a grey cursor key of an enhanced keyboard).
void RawKey(int character, int scanCode);
// Each character of the text as a key.
void Type(const std::string& text);
// Each character of UTF-8 text as a terminal's keyboard reports it: its code page 437 byte,
// or its code point where the code page lacks it.
void TypeUtf8(const std::string& utf8);
// A press and release of the left button on the cell, reported together.
void Click(int row, int column);
// The left button pressed on the cell and held.
void Press(int row, int column);
// The pointer moved to the cell (with the held button, if any).
void Move(int row, int column);
// Every button released where the pointer is.
void Release();
// Seconds passing with no input while the program waits.
void Idle(double seconds);
// A test's look at the page, run when the program next waits.
void Check(std::function<void()> look);
// Esc pressed while a load runs: the load's look between reads (LoadingAbandoned) answers
// false for the first `reads` looks, then true. A step the program never looked at before
// it next waits is dropped there, unused.
void EscDuringLoad(int reads);

// The video mode the machine reports from now on (ResetMachine sets 3, colour text; 7 is the
// monochrome adapter's text mode).
void SetScriptVideoMode(int mode);

// The clock as the script has moved it: seconds since the start of the day the run began,
// past 86400 once it has crossed midnight (the machine's local time then starts again at 0).
double ScriptClock();
void SetScriptClock(double seconds);
// True while steps remain.
bool ScriptPending();
// How often the program has asked for the whole page to be sent again (RefreshDisplay) since
// the machine was reset.
int DisplayRefreshes();

// How a scripted run ended.
struct RunOutcome {
  bool Exited = false;  // the program called ExitProgram
  int Status = 0;       // its exit status
};

// Runs the body until it returns, the program exits or the script is used up.
RunOutcome RunScripted(const std::function<void()>& body);

// Key codes of the keys tests press most.
namespace Keys {
constexpr int Tab = 9, Enter = 13, Esc = 27, ShiftTab = 256 + 15, AltX = 256 + 45, F1 = 256 + 59,
              Home = 256 + 71, Up = 256 + 72, PgUp = 256 + 73, Left = 256 + 75, Right = 256 + 77,
              End = 256 + 79, Down = 256 + 80, PgDn = 256 + 81, Ins = 256 + 82, Del = 256 + 83,
              CtrlLeft = 256 + 115, CtrlRight = 256 + 116;
}
