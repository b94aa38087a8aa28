// The shape of the text page, and the ways the video service scrolls a rectangle of it: what
// the screen model needs of the machine without the machine's services.
#pragma once

#include <cstdint>

constexpr int PageRows = 25;
constexpr int PageColumns = 80;
constexpr int PageBytes = PageRows * PageColumns * 2;  // character byte, then attribute byte

enum class ScrollDirection { Up, Down };

// The plane beside the page: one entry per cell, row-major as the page. A cell's character is
// its page byte, a code page 437 character, unless its entry holds UTF-8: a character the code
// page lacks, or any character with the marks joined to it. The page byte of such a cell is
// what a terminal without Unicode shows instead ("?", or the character the marks sit on).
struct PlaneCell {
  static constexpr std::uint8_t Capacity = 15;
  std::uint8_t Size = 0;  // bytes of Utf8 in use; 0: the page byte is the character; RightHalf
  char Utf8[Capacity] = {};
};
// The Size of the cell to the right of a double-width character, which the character covers.
constexpr std::uint8_t RightHalf = 0xFF;
constexpr int PlaneCells = PageRows * PageColumns;
constexpr int PlaneBytes = PlaneCells * static_cast<int>(sizeof(PlaneCell));
