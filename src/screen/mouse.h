// The program's side of the mouse driver: detection, the pointer, presses and the live state,
// all in 1-based text cells.
#pragma once

// Set once at start-up by DetectMouse; while false every operation but DetectMouse does
// nothing and MouseInside is false.
extern bool MousePresent;
// The cell of the last position read, by ReadMouseState or ReadPressCount.
extern int MouseRow;
extern int MouseColumn;

// The text row or column of a position in the driver's virtual pixels, eight to a cell:
// pixel / 8 + 1, so pixels 0..7 are cell 1.
int CellOfPixel(int pixel);

// Resets the driver; true when it reports a mouse. The reset leaves the pointer hidden.
bool DetectMouse();
// The driver counts hides and shows: the pointer is visible only when every hide has been
// matched by a show, so pairs nest.
void ShowPointer();
void HidePointer();
// The live buttons and the pointer's cell. Each output is only ever set to 1: status 1 sets
// left, 2 right, 3 both; any other status (nothing, or the middle button) neither.
void ReadMouseState(int& right, int& left);
// Presses of the button (0 left) since the last call; the cell of the last one.
void ReadPressCount(int button, int& count);
// True when the mouse is present and the last position read lies in the rectangle, edges
// included.
bool MouseInside(int top, int left, int bottom, int right);
