// What a machine tells the mouse driver, and what the driver keeps: the live buttons and
// position, the left and right press counters, and the pointer's show/hide counter.
#pragma once

// One mouse report, in 1-based text cells.
struct MouseReport {
  enum Kind { Press, Release, Motion } Action = Motion;
  // 0 left, 1 middle, 2 right (as terminals number them); for Motion the button held during
  // the move, or -1 for none
  int Button = 0;
  int Row = 1;
  int Column = 1;
};

// Applies a report to the driver's state. A release clears every held button (terminals may
// lose a release or report it without its button), and motion with the left button down but
// no press seen before it counts as a press.
void FeedMouseReport(const MouseReport& report);
// Forgets buttons, counters and position, as the driver's reset does.
void ClearMouseDriver();
// The pointer counter: 0 when the pointer is shown, below 0 while hidden.
int MousePointerCounter();
// A key while a button seems held: the terminal lost the release. Every button counts as
// released where the pointer is.
void ReleaseLostButtons();
// True while any button is held.
bool MouseButtonHeld();
// True when left-button presses have been counted that no function 5 call has taken yet:
// input that a wait for input must not sleep over.
bool LeftPressesPending();
