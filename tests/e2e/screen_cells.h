// The colours of a tmux pane, cell by cell, as PC attributes: tmux's capture of the pane with
// its colours (`capture-pane -p -e -N`, one line a row) is fed through the tests' virtual
// terminal, and each cell's rendition is taken back to the PC colours Xel stands for. The
// end-to-end scripts read every colour through xel_screen_cells, which prints this.
#pragma once

#include <locale.h>
#include <wchar.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

// A sequence of the capture that the virtual terminal does not know: reported on standard
// error and counted, so that the tool fails instead of guessing.
inline int ScreenCellFaults = 0;
struct ScreenCellFault {
  ScreenCellFault() { std::cerr << "xel_screen_cells: "; }
  ~ScreenCellFault() {
    std::cerr << '\n';
    ++ScreenCellFaults;
  }
  template <typename Part>
  ScreenCellFault& operator<<(const Part& part) {
    std::cerr << part;
    return *this;
  }
};
#define VIRTUAL_TERMINAL_FAULT \
  ScreenCellFault {}
#include "platform/virtual_terminal.h"

// The colour an ANSI colour number (0-15) stands for, as a PC colour: ANSI order swaps red
// and blue, and keeps the bright half in bit 3 as the PC does.
inline int PcColourOfAnsi(int ansi) {
  return (ansi & 0x0A) | ((ansi & 0x01) << 2) | ((ansi & 0x04) >> 2);
}

constexpr int DefaultColour = -1;  // the terminal's own colour
constexpr int OtherColour = -2;    // a colour outside the PC's sixteen

// One colour of a rendition as a PC colour (0-15), from the 8- and 16-colour forms, the
// first 16 of the 256-colour form, or the CGA palette in the exact form.
inline int PcColourOf(const std::vector<int>& colour) {
  static constexpr std::array<std::uint32_t, 16> Cga = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  const int first = colour.empty() ? 0 : colour[0];
  if (colour.size() == 1) {
    if (first == 39 || first == 49) return DefaultColour;
    if (first >= 30 && first <= 37) return PcColourOfAnsi(first - 30);
    if (first >= 40 && first <= 47) return PcColourOfAnsi(first - 40);
    if (first >= 90 && first <= 97) return PcColourOfAnsi(first - 90 + 8);
    if (first >= 100 && first <= 107) return PcColourOfAnsi(first - 100 + 8);
  } else if (colour.size() == 3 && colour[1] == 5) {
    if (colour[2] >= 0 && colour[2] < 16) return PcColourOfAnsi(colour[2]);
  } else if (colour.size() == 5 && colour[1] == 2) {
    const std::uint32_t rgb = static_cast<std::uint32_t>(colour[2]) << 16 |
                              static_cast<std::uint32_t>(colour[3]) << 8 |
                              static_cast<std::uint32_t>(colour[4]);
    for (std::size_t pc = 0; pc < Cga.size(); ++pc) {
      if (Cga[pc] == rgb) return static_cast<int>(pc);
    }
  }
  return OtherColour;
}

inline char ColourDigit(int colour) {
  if (colour == DefaultColour) return '-';
  if (colour == OtherColour) return '?';
  return "0123456789abcdef"[colour];
}

// A cell's rendition as the PC attribute it shows: the background's hex digit, then the
// foreground's, a bold dark foreground counted bright (the 8-colour form), '-' for the
// terminal's default colour and '?' for one outside the PC's sixteen; then "b" for a bold
// that no colour takes, "k" for blink and "r" for reverse video, which a monochrome terminal
// shows instead of colours. "70" is black on light grey.
inline std::string CellToken(const VirtualRendition& rendition) {
  int foreground = PcColourOf(rendition.Foreground);
  const bool boldDark = rendition.Bold && foreground >= 0 && foreground < 8;
  if (boldDark) foreground += 8;
  std::string token{ColourDigit(PcColourOf(rendition.Background)), ColourDigit(foreground)};
  if (rendition.Bold && foreground < 0) token += 'b';
  if (rendition.Blink) token += 'k';
  if (rendition.Reverse) token += 'r';
  return token;
}

// The cells a terminal draws a character in, as tmux and xterm count them: the C library's
// wcwidth in C.UTF-8; one for a character its table does not know.
inline int TerminalWidth(char32_t glyph) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return 1;
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(glyph));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

// The screen a terminal's log of a program's output leaves (from its first whole repaint on,
// the modes set before it being no cells), each row as its cells' characters in UTF-8: the
// characters a terminal counting by TerminalWidth shows there, a blank where nothing is; a
// character of no width (a combining mark) is left out.
inline std::vector<std::string> ScreenText(std::istream& log, int rows, int columns) {
  VirtualTerminal terminal(rows, columns);
  terminal.AnySgr = true;
  terminal.WidthOf = TerminalWidth;
  const std::string bytes{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  const std::size_t repaint = bytes.find("\x1b[2J");
  terminal.Feed(std::string_view(bytes).substr(repaint == std::string::npos ? 0 : repaint));
  std::vector<std::string> text(static_cast<std::size_t>(rows));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const char32_t glyph = terminal.At(row, column).Glyph;
      std::string& line = text[row - 1];
      if (glyph == 0) continue;  // the right half of a double-width character
      if (glyph < 0x80) {
        line += static_cast<char>(glyph);
      } else {  // UTF-8 of at most four bytes
        const int length = glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
        line += static_cast<char>((0xF00 >> length) | (glyph >> (6 * (length - 1))));
        for (int part = length - 2; part >= 0; --part)
          line += static_cast<char>(0x80 | ((glyph >> (6 * part)) & 0x3F));
      }
    }
  }
  return text;
}

// The capture's rows, each as its cells' tokens separated by blanks. The rendition carries
// over from one line to the next, as tmux writes it.
inline std::vector<std::string> ScreenCells(std::istream& capture, int rows, int columns) {
  VirtualTerminal terminal(rows, columns);
  terminal.AnySgr = true;
  terminal.WidthOf = TerminalWidth;
  std::string line;
  for (int row = 1; row <= rows && std::getline(capture, line); ++row) {
    terminal.Row = row;
    terminal.Column = 1;
    terminal.Feed(line);
  }
  std::vector<std::string> cells(static_cast<std::size_t>(rows));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      if (column > 1) cells[row - 1] += ' ';
      cells[row - 1] += CellToken(terminal.At(row, column).Rendition);
    }
  }
  return cells;
}
