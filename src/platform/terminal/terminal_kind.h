// What a terminal can do, learnt once at start-up from the environment and terminfo, and the
// control strings that set it up for Xel and give it back.
#pragma once

#include <array>
#include <string>

#include "platform/pc_colours.h"

// How characters reach the terminal.
enum class GlyphSet {
  Utf8,    // every code page 437 glyph as its Unicode character
  Latin1,  // the glyphs Latin-1 has as its bytes, the rest as stand-ins
  Ascii,   // ASCII and the terminal's line-drawing set
};

// The facts Xel reads about its terminal; empty strings for capabilities terminfo lacks.
struct TerminalFacts {
  std::string Term;                           // $TERM
  std::string ColorTerm;                      // $COLORTERM
  std::string Codeset;                        // the locale's character set, e.g. "UTF-8"
  int Colours = -1;                           // terminfo colors
  bool MouseKey = false;                      // terminfo kmous: the terminal reports the mouse
  bool CursorStyle = false;                   // terminfo Ss: DECSCUSR sets the cursor's shape
  std::string Blink;                          // blink
  std::string EnterScreen, LeaveScreen;       // smcup, rmcup
  std::string EnterKeypad, LeaveKeypad;       // smkx, rmkx
  std::string HideCursor, ShowCursor;         // civis, cnorm
  std::string VeryVisibleCursor;              // cvvis
  std::string EnterAlternate, ExitAlternate;  // smacs, rmacs
  std::string AlternateCharacters;            // acsc
  bool RepeatCharacter = false;               // rep, in its ECMA-48 form (CSI n b)
  bool EraseCharacters = false;               // ech, in its ECMA-48 form (CSI n X)
  bool BackColourErase = false;               // bce: erasing fills with the background set
  bool Multiplexer = false;                   // $TMUX or $STY: inside tmux or GNU screen
  bool InTmux = false;                        // $TMUX: inside tmux
  bool Xterm = false;  // $XTERM_VERSION: xterm itself, not one that only calls itself one
};

// What the notice of a terminal too small for the page advises: the window made larger by the
// terminal's own means, an xterm started at the size, or tmux's status line off.
enum class SizeAdvice { Window, Xterm, Tmux };

// How the renderer draws on the terminal.
struct TerminalKind {
  ColourKind Colours = ColourKind::EightColours;
  bool Blink = false;  // the blink bit is shown as SGR 5
  GlyphSet Glyphs = GlyphSet::Utf8;
  // For each VT100 line-drawing letter ('q', 'l', 'a', ...), the byte that draws it in the
  // alternate character set; 0 where the terminal has none.
  std::array<char, 128> Alternate{};
  std::string EnterAlternate, ExitAlternate;
  std::string HideCursor, ShowCursor;
  // The cursor shapes; empty when the terminal cannot change the shape.
  std::string UnderlineCursor, BlockCursor;
  // Gives the user's own cursor back at exit.
  std::string DefaultCursor;
  // A run of one glyph may be sent as the glyph and REP (CSI n b), and a run of blanks erased
  // in the background colour with ECH (CSI n X).
  bool Repeat = false;
  bool EraseBlanks = false;
  SizeAdvice Advice = SizeAdvice::Window;
};

// A terminfo string without its padding marks ("$<2>", "$<5*/>"), which only slow terminals
// need and which Xel, writing the strings itself, would otherwise send as text.
std::string WithoutPadding(const std::string& capability);

// The renderer's view of the terminal. Colours: exact RGB when COLORTERM is truecolor or
// 24bit; sixteen when terminfo has 16 or more, or when an xterm or rxvt entry claims only 8
// (those terminals do show 90-97); eight with bold from 8; none below that (reverse video on
// grey, and bold). Glyphs: UTF-8 or Latin-1 as the codeset says, else ASCII with the
// line-drawing set that acsc offers. Cursor shape: DECSCUSR where terminfo has Ss or the
// terminal is an xterm or tmux; cnorm and cvvis on the Linux console. REP where terminfo has
// rep; ECH where it has ech and bce. Size advice: tmux's inside tmux, xterm's in xterm itself
// (not inside GNU screen), else the window's own.
TerminalKind ChooseTerminalKind(const TerminalFacts& facts);

// True when Xel asks the terminal for mouse reports: terminfo names a mouse key sequence.
bool WantsMouse(const TerminalFacts& facts);

// The window operation that asks the terminal to take the size: CSI 8 ; rows ; columns t.
std::string ResizeRequest(int rows, int columns);
// What Xel asks of a terminal of `rows` x `columns` at start-up: empty when it holds the page
// already, or when it cannot be asked; else the page's size in each dimension that falls short
// and its own in the other, so that it never shrinks. Asked are the terminals whose TERM
// begins with "xterm" (xterm itself, and VTE, Konsole and the others that call themselves
// one and take xterm's window operations), not inside tmux or GNU screen, which pass none.
std::string GrowRequest(const TerminalFacts& facts, int rows, int columns);

// The control strings written at start-up: the alternate screen, autowrap off, the cursor
// hidden, Alt sent as an Esc prefix, the keypad's transmit mode, and with `mouse` the button
// event tracking with SGR reports.
std::string StartSequence(const TerminalFacts& facts, bool mouse);
// Undoes the start-up sequence in reverse order and gives back the user's cursor and colours.
std::string FinishSequence(const TerminalFacts& facts, const TerminalKind& kind, bool mouse);
