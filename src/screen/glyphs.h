// The code page 437 characters the program draws, by name. Each is one byte of the text page;
// the machine shows it as the PC showed it.
#pragma once

namespace Glyphs {

// Double-line frames.
constexpr char DoubleTopLeft = '\xC9', DoubleTopRight = '\xBB', DoubleBottomLeft = '\xC8',
               DoubleBottomRight = '\xBC', DoubleHorizontal = '\xCD', DoubleVertical = '\xBA';
// Single-line frames.
constexpr char SingleTopLeft = '\xDA', SingleTopRight = '\xBF', SingleBottomLeft = '\xC0',
               SingleBottomRight = '\xD9', SingleHorizontal = '\xC4', SingleVertical = '\xB3';
// Where a single line meets a frame: a dialog's separator in its double frame, a pull-down's
// separator in its single one.
constexpr char DoubleLeftTee = '\xC7', DoubleRightTee = '\xB6';
constexpr char SingleLeftTee = '\xC3', SingleRightTee = '\xB4';

// The triangles either side of the focused button, pointing at its label.
constexpr char FocusLeft = '\x10', FocusRight = '\x11';
// A scrolling dialog's scroll marks: the triangles scroll while held, the arrows by a line.
constexpr char UpTriangle = '\x1E', UpArrow = '\x18', DownArrow = '\x19', DownTriangle = '\x1F';
// The middle of the close box "[" SmallSquare "]".
constexpr char SmallSquare = '\xFE';

// The desktop's light shade, the Scores window's dots, and the blank (255) that stands before
// a file's name in the file list.
constexpr char LightShade = '\xB0';
constexpr char MiddleDot = '\xF9';
constexpr char NoBreakSpace = '\xFF';

}  // namespace Glyphs
