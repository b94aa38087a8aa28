// xel_shot_cells: checks a screenshot of a terminal window against the cells the program in it
// drew. The bytes the program sent there (the terminal's log) are fed through the tests'
// virtual terminal, which gives each cell's character, its widths the terminal's own table
// (TerminalWidth: wcwidth in C.UTF-8, as xterm and tmux count); in the picture (an X window
// dump, as xwd writes it) every cell that holds a character must show ink, a pixel unlike the
// rest of the cell, and every blank cell must be of one colour. A double-width character is
// looked at over its two cells, a full block not at all (it is all ink).
// With Unifont's glyphs (the font the terminal draws with), a character of double width is also
// compared pixel for pixel with its glyph, wherever in its two cells the terminal put it.
// Prints one line a row: '#' a character with its ink, '.' a blank, 'X' a character without
// ink, 'G' one whose ink is not its glyph, '!' a blank with ink, ' ' a cell not looked at; then the
// counts (of the characters with ink, those of double width, the blanks, the cells that disagree).
// Status 1 when a cell disagrees, 2 when the files cannot be read. Usage: xel_shot_cells [--unifont
// HEX] SCREENSHOT.xwd LOG [ROWS COLUMNS [BORDER]]
//        (25 80 2: xterm's own)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/screen_cells.h"  // the virtual terminal, its faults reported on standard error
#include "unifont.h"

namespace {

// A window dump: its pixels as the server's values, row-major.
struct Dump {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

std::uint32_t Big32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Reads an XWD file of a ZPixmap of 8, 16, 24 or 32 bits a pixel; the colour map is no matter,
// since cells are compared by pixel value.
bool ReadDump(const std::string& bytes, Dump& dump, std::string& error) {
  if (bytes.size() < 100 || Big32(bytes, 4) != 7 || Big32(bytes, 8) != 2) {
    error = "not an XWD file of a ZPixmap (version 7)";
    return false;
  }
  const std::uint32_t headerSize = Big32(bytes, 0);
  dump.Width = static_cast<int>(Big32(bytes, 16));
  dump.Height = static_cast<int>(Big32(bytes, 20));
  const bool mostFirst = Big32(bytes, 28) != 0;  // byte order of the image
  const std::uint32_t bitsPerPixel = Big32(bytes, 44);
  const std::uint32_t bytesPerLine = Big32(bytes, 48);
  const std::uint32_t colours = Big32(bytes, 76);
  const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
  const std::size_t pixelBytes = bitsPerPixel / 8;
  if (bitsPerPixel % 8 != 0 || pixelBytes == 0 || pixelBytes > 4 || dump.Width <= 0 ||
      dump.Height <= 0 ||
      start + static_cast<std::size_t>(bytesPerLine) * dump.Height > bytes.size()) {
    error = "an XWD file of a form this tool does not read";
    return false;
  }
  dump.Pixels.resize(static_cast<std::size_t>(dump.Width) * dump.Height);
  for (int y = 0; y < dump.Height; ++y) {
    for (int x = 0; x < dump.Width; ++x) {
      const std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine + x * pixelBytes;
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < pixelBytes; ++i) {
        const auto byte =
            static_cast<std::uint8_t>(bytes[at + (mostFirst ? i : pixelBytes - 1 - i)]);
        value = value << 8 | byte;
      }
      dump.Pixels[static_cast<std::size_t>(y) * dump.Width + x] = value;
    }
  }
  return true;
}

// The box's ink: each pixel that differs from the box's most common one.
struct Ink {
  int Width = 0, Height = 0;
  std::vector<bool> On;
  int Count = 0;
};

Ink InkIn(const Dump& dump, int left, int top, int width, int height) {
  std::map<std::uint32_t, int> counts;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) ++counts[dump.Pixels[y * dump.Width + x]];
  }
  std::uint32_t background = 0;
  int most = 0;
  for (const auto& [pixel, count] : counts) {
    if (count > most) most = count, background = pixel;
  }
  Ink ink{width, height, {}, width * height - most};
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      ink.On.push_back(dump.Pixels[y * dump.Width + x] != background);
    }
  }
  return ink;
}

// True when the ink is the glyph, placed somewhere in the box: every pixel of the box is on
// exactly where the glyph's is.
bool InkIsGlyph(const Ink& ink, const UnifontGlyph& glyph) {
  for (int dy = 0; dy + 16 <= ink.Height; ++dy) {
    for (int dx = 0; dx + glyph.Width <= ink.Width; ++dx) {
      bool same = true;
      for (int y = 0; same && y < ink.Height; ++y) {
        for (int x = 0; same && x < ink.Width; ++x) {
          const int gx = x - dx, gy = y - dy;
          const bool on = gx >= 0 && gx < glyph.Width && gy >= 0 && gy < 16 &&
                          (glyph.Rows[gy] >> (glyph.Width - 1 - gx) & 1);
          same = on == ink.On[y * ink.Width + x];
        }
      }
      if (same) return true;
    }
  }
  return false;
}

bool IsBlank(const VirtualCell& cell) {
  return cell.Erased || cell.Glyph == U' ' || cell.Glyph == 0xA0 || cell.Glyph == 0;
}

std::string ReadAll(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Unifont> unifont;
  if (argc >= 3 && std::string(argv[1]) == "--unifont") {
    std::string error;
    unifont = LoadUnifont(argv[2], error);
    if (!unifont) {
      std::cerr << "xel_shot_cells: " << error << '\n';
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc != 3 && argc != 5 && argc != 6) {
    std::cerr << "usage: xel_shot_cells [--unifont HEX] SCREENSHOT.xwd LOG [ROWS COLUMNS "
                 "[BORDER]]\n";
    return 2;
  }
  const int rows = argc >= 5 ? std::atoi(argv[3]) : 25;
  const int columns = argc >= 5 ? std::atoi(argv[4]) : 80;
  const int border = argc == 6 ? std::atoi(argv[5]) : 2;
  Dump dump;
  std::string error;
  if (!ReadDump(ReadAll(argv[1]), dump, error)) {
    std::cerr << "xel_shot_cells: " << argv[1] << ": " << error << '\n';
    return 2;
  }
  const int cellWidth = (dump.Width - 2 * border) / columns;
  const int cellHeight = (dump.Height - 2 * border) / rows;
  if (cellWidth < 4 || cellHeight < 8) {
    std::cerr << "xel_shot_cells: a window of " << dump.Width << " x " << dump.Height
              << " pixels has no room for " << columns << " x " << rows << " cells\n";
    return 2;
  }
  VirtualTerminal terminal(rows, columns);
  terminal.WidthOf = TerminalWidth;
  // The page from its first whole repaint on: the modes set before it are no cells.
  const std::string log = ReadAll(argv[2]);
  const std::size_t repaint = log.find("\x1b[2J");
  terminal.Feed(std::string_view(log).substr(repaint == std::string::npos ? 0 : repaint));

  int inked = 0, blanks = 0, wrong = 0, doubleWidth = 0, glyphs = 0;
  for (int row = 1; row <= rows; ++row) {
    std::string line;
    for (int column = 1; column <= columns; ++column) {
      const VirtualCell& cell = terminal.At(row, column);
      const bool wide = !IsBlank(cell) && TerminalWidth(cell.Glyph) == 2;
      const int span = wide && column < columns ? 2 : 1;
      const Ink ink = InkIn(dump, border + (column - 1) * cellWidth,
                            border + (row - 1) * cellHeight, span * cellWidth, cellHeight);
      char mark = ' ';
      if (cell.Glyph == U'\u2588') {
        mark = ' ';
      } else if (IsBlank(cell)) {
        mark = ink.Count == 0 ? '.' : '!';
        blanks += ink.Count == 0;
      } else {
        mark = ink.Count >= 2 ? '#' : 'X';
        inked += ink.Count >= 2;
        doubleWidth += span == 2 && ink.Count >= 2;
        const auto glyph = unifont && span == 2 ? unifont->find(cell.Glyph) : Unifont::iterator{};
        if (unifont && span == 2 && glyph != unifont->end() && mark == '#') {
          mark = InkIsGlyph(ink, glyph->second) ? '#' : 'G';
          glyphs += mark == '#';
        }
      }
      wrong += mark == 'X' || mark == '!' || mark == 'G';
      line += mark;
      if (span == 2) {
        line += ' ';
        ++column;
      }
    }
    std::cout << line << '\n';
  }
  std::cout << inked << " characters with ink (" << doubleWidth << " of double width, " << glyphs
            << " of them Unifont's glyphs), " << blanks << " blank cells, " << wrong
            << " cells that disagree (cells of " << cellWidth << " x " << cellHeight << ")\n";
  return wrong == 0 ? 0 : 1;
}
