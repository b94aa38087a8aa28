// The one input poller: every wait for the user is a call of WaitForInput.
#pragma once

// A key code: 1..255 the character (code page 437), 256 + scan code for a key without one,
// MouseClick for a press of the left button, FirstCharacterKey + the code point for a typed
// character code page 437 lacks.
using KeyCode = int;
using InputEvent = KeyCode;

constexpr KeyCode MouseClick = 1000;
constexpr KeyCode FirstCharacterKey = 0x1000000;

// Key codes the program reacts to.
namespace KeyCodes {
constexpr KeyCode Backspace = 8, Tab = 9, Enter = 13, Esc = 27, ShiftTab = 271, AltX = 301,
                  F1 = 315, Home = 327, Up = 328, PgUp = 329, Left = 331, Right = 333, End = 335,
                  Down = 336, PgDn = 337, Ins = 338, Del = 339, CtrlLeft = 371, CtrlRight = 372;
}

// Seconds without input before the screen saver starts.
constexpr int ScreenSaverDelay = 180;

// The commands F1 and Alt-X run from every wait, installed by start-up (the Help window and
// the quit confirmation); until then, and for a null command, the key is only returned.
void SetGlobalKeyCommands(void (*help)(), void (*quit)());

// Waits for the next key or left-button press and returns it. While waiting it keeps the
// clock on row 1 up to date and runs the screen saver after three minutes without input; F1
// opens the Help window and Alt-X the quit confirmation before the code is returned. A press
// leaves its cell in MouseRow, MouseColumn; two or more presses between two polls are none.
KeyCode WaitForInput();
