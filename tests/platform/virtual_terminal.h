// A small terminal for tests: it interprets the control sequences Xel's renderer sends
// (cursor moves, clearing, SGR, the cursor's visibility and shape, the line-drawing set) and
// keeps the grid of cells they leave, so that tests can compare it with the page. The
// end-to-end tool xel_screen_cells reads tmux's pane captures with it too: it defines
// VIRTUAL_TERMINAL_FAULT, the stream a fault is reported to, before including this header;
// the unit tests report faults as test failures.
#pragma once

#ifndef VIRTUAL_TERMINAL_FAULT
#include <gtest/gtest.h>
#define VIRTUAL_TERMINAL_FAULT ADD_FAILURE()
#endif

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The graphic rendition as SGR leaves it.
struct VirtualRendition {
  std::vector<int> Foreground{39};
  std::vector<int> Background{49};
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool operator==(const VirtualRendition&) const = default;
};

struct VirtualCell {
  char32_t Glyph = U' ';
  bool LineDrawing = false;  // drawn from the alternate character set
  bool Erased = false;       // blanked by ECH: only the background colour is set
  VirtualRendition Rendition;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns, bool utf8 = true)
      : Rows(rows), Columns(columns), Utf8(utf8), Cells(rows * columns) {}

  void Feed(std::string_view bytes) {
    for (std::size_t index = 0; index < bytes.size();) index = Step(bytes, index);
  }

  const VirtualCell& At(int row, int column) const {
    return Cells[(row - 1) * Columns + (column - 1)];
  }

  // The rendition SGR parameters give from the default one.
  static VirtualRendition RenditionOf(const std::string& parameters) {
    VirtualRendition rendition;
    ApplySgr(rendition, parameters);
    return rendition;
  }

  int Rows, Columns;
  bool Utf8;
  std::vector<VirtualCell> Cells;
  int Row = 1, Column = 1;
  VirtualRendition Current;
  bool CursorVisible = true;
  int CursorStyle = 0;  // the last DECSCUSR parameter
  bool LineDrawing = false;
  // The glyph REP would repeat: the graphic character printed last, while nothing else has
  // been sent since.
  char32_t LastGlyph = 0;
  bool RepeatAllowed = false;

  // SGR parameters beyond those Xel's renderer sends, as another program (tmux redrawing a
  // pane) may send them: the default colours (39, 49), bold, blink and reverse off (22, 25,
  // 27), bright backgrounds (100-107) and the 256-colour form (38;5;N, 48;5;N). Off, they are
  // faults.
  bool AnySgr = false;
  // The cells the terminal draws a character beyond ASCII in, as its own width table says: 0
  // drops it, 2 covers the next cell too (its right half, glyph 0). Null: one cell each.
  int (*WidthOf)(char32_t) = nullptr;

  // Applies SGR parameters to a rendition, as a terminal does; `anySgr` also takes the
  // parameters described at AnySgr.
  static void ApplySgr(VirtualRendition& rendition, const std::string& parameters,
                       bool anySgr = false) {
    std::vector<int> numbers;
    std::stringstream stream(parameters);
    for (std::string part; std::getline(stream, part, ';');) {
      numbers.push_back(part.empty() ? 0 : std::stoi(part));
    }
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t index = 0; index < numbers.size(); ++index) {
      const int number = numbers[index];
      if (number == 0) {
        rendition = VirtualRendition{};
      } else if (number == 1) {
        rendition.Bold = true;
      } else if (number == 5) {
        rendition.Blink = true;
      } else if (number == 7) {
        rendition.Reverse = true;
      } else if (anySgr && (number == 38 || number == 48) && index + 2 < numbers.size() &&
                 numbers[index + 1] == 5) {
        (number == 38 ? rendition.Foreground : rendition.Background) = {number, 5,
                                                                        numbers[index + 2]};
        index += 2;
      } else if (anySgr && (number == 39 || number == 49)) {
        (number == 39 ? rendition.Foreground : rendition.Background) = {number};
      } else if (anySgr && number == 22) {
        rendition.Bold = false;
      } else if (anySgr && number == 25) {
        rendition.Blink = false;
      } else if (anySgr && number == 27) {
        rendition.Reverse = false;
      } else if (anySgr && number >= 100 && number <= 107) {
        rendition.Background = {number};
      } else if ((number == 38 || number == 48) && index + 4 < numbers.size()) {
        std::vector<int> rgb(numbers.begin() + static_cast<long>(index),
                             numbers.begin() + static_cast<long>(index) + 5);
        (number == 38 ? rendition.Foreground : rendition.Background) = rgb;
        index += 4;
      } else if ((number >= 30 && number <= 37) || (number >= 90 && number <= 97)) {
        rendition.Foreground = {number};
      } else if (number >= 40 && number <= 47) {
        rendition.Background = {number};
      } else {
        VIRTUAL_TERMINAL_FAULT << "unexpected SGR parameter " << number;
      }
    }
  }

 private:
  void Put(char32_t glyph) {
    const int width = glyph >= 0x80 && WidthOf ? WidthOf(glyph) : 1;
    for (int cell = 0; cell < width; ++cell) PutCell(cell == 0 ? glyph : 0);
  }
  void PutCell(char32_t glyph) {
    if (Row >= 1 && Row <= Rows && Column >= 1 && Column <= Columns) {
      VirtualCell& cell = Cells[(Row - 1) * Columns + (Column - 1)];
      cell.Glyph = glyph;
      cell.LineDrawing = LineDrawing;
      cell.Erased = false;
      cell.Rendition = Current;
    }
    if (Column < Columns) ++Column;  // autowrap is off: the last column is overwritten
    LastGlyph = glyph;
    // A repeat of a line-drawing glyph depends on how the terminal maps it: never sent.
    RepeatAllowed = !LineDrawing;
  }

  // REP: the glyph printed last, `count` times more.
  void Repeat(int count) {
    if (!RepeatAllowed) {
      VIRTUAL_TERMINAL_FAULT << "REP that does not follow a printed glyph";
      return;
    }
    for (int index = 0; index < count; ++index) Put(LastGlyph);
  }

  // ECH under bce: `count` cells from the cursor blanked in the current background; the
  // cursor stays.
  void Erase(int count) {
    for (int column = Column; column < Column + count && column <= Columns; ++column) {
      VirtualCell& cell = Cells[(Row - 1) * Columns + (column - 1)];
      cell = VirtualCell{};
      cell.Erased = true;
      cell.Rendition.Background = Current.Background;
    }
  }

  std::size_t ControlSequence(std::string_view bytes, std::size_t index) {
    std::size_t end = index;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    if (end == bytes.size()) {
      VIRTUAL_TERMINAL_FAULT << "unfinished control sequence";
      return end;
    }
    const std::string parameters(bytes.substr(index, end - index));
    const char final = bytes[end];
    const bool counted = final == 'b' || final == 'X';
    const int count = counted && !parameters.empty() ? std::stoi(parameters) : 1;
    if (final == 'b') {
      Repeat(count);
      return end + 1;
    }
    RepeatAllowed = false;
    if (final == 'X') {
      Erase(count);
    } else if (final == 'H') {
      const auto semicolon = parameters.find(';');
      Row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
      Column = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
    } else if (final == 'J' && parameters == "2") {
      for (VirtualCell& cell : Cells) cell = VirtualCell{};
    } else if (final == 'm') {
      ApplySgr(Current, parameters, AnySgr);
    } else if ((final == 'h' || final == 'l') && parameters == "?25") {
      CursorVisible = final == 'h';
    } else if (final == 'q' && parameters.size() == 2 && parameters[1] == ' ') {
      CursorStyle = parameters[0] - '0';
    } else if (final == 'c' && parameters.rfind("?", 0) == 0) {
      // the Linux console's cursor size; ignored here
    } else {
      VIRTUAL_TERMINAL_FAULT << "unexpected control sequence: " << parameters << final;
    }
    return end + 1;
  }

  std::size_t Step(std::string_view bytes, std::size_t index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte < 0x20 && byte != 0x1b) RepeatAllowed = false;
    if (byte == 0x1b) {
      if (index + 1 < bytes.size() && bytes[index + 1] == '[') {
        return ControlSequence(bytes, index + 2);
      }
      if (index + 2 < bytes.size() && bytes[index + 1] == '(') {
        RepeatAllowed = false;
        LineDrawing = bytes[index + 2] == '0';
        return index + 3;
      }
      VIRTUAL_TERMINAL_FAULT << "unexpected escape at byte " << index;
      return index + 1;
    }
    if (byte == 0x0E || byte == 0x0F) {
      LineDrawing = byte == 0x0E;
      return index + 1;
    }
    if (byte < 0x20 || byte == 0x7F) {
      VIRTUAL_TERMINAL_FAULT << "unexpected control byte " << static_cast<int>(byte);
      return index + 1;
    }
    if (!Utf8 || byte < 0x80) {
      Put(byte);
      return index + 1;
    }
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    char32_t glyph = byte & (0x3F >> (length - 1));
    for (int part = 1; part < length; ++part) {
      glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[index + part]) & 0x3F);
    }
    Put(glyph);
    return index + static_cast<std::size_t>(length);
  }
};
