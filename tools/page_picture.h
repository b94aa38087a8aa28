// Pictures of the text page as a VGA shows it: each cell's code page 437 glyph from a console
// font, in the sixteen PC colours, written as a PNG image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc_services.h"
#include "platform/text_page.h"
#include "unifont.h"

// A console font (PSF1 or PSF2) with each code page 437 byte's glyph found.
struct ConsoleFont {
  int Width = 0;   // pixels a glyph row
  int Height = 0;  // rows a glyph
  int RowBytes = 0;
  std::vector<std::uint8_t> Glyphs;  // every glyph, Height rows of RowBytes, top bit leftmost
  int GlyphOfByte[256] = {};         // the glyph shown for each code page 437 byte
};

// Reads a font from the bytes of a PSF1 or PSF2 file. With a Unicode table each byte's glyph is
// the one that carries the byte's code point; without one the font is taken to be in code page
// 437 order. No value, and the reason in `error`, when the bytes are no such font or the font
// lacks a glyph of the code page.
std::optional<ConsoleFont> ParseConsoleFont(const std::string& bytes, std::string& error);

// Reads a font file, plain or gzip-compressed (as /usr/share/consolefonts keeps them).
std::optional<ConsoleFont> LoadConsoleFont(const std::string& path, std::string& error);

// An image of palette indices, row-major.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // PC colour 0-15 of each pixel
};

// Draws the 80 x 25 page (character and attribute per cell), cells of the font's size, or a
// column wider for an 8-pixel font when `nineColumns`: that column repeats the glyph's last one
// for the line-drawing bytes 0xC0-0xDF and is background elsewhere, as on a VGA. The foreground
// is bits 0-3 of the attribute, the background bits 4-6; blinking text is drawn in its visible
// phase. A visible cursor is drawn over its cell in the foreground colour, its scan lines (of
// an 8-line cell) scaled to the font's height.
//
// With the page's plane and Unifont's glyphs, a cell whose plane entry holds a character is
// drawn with its Unifont glyph (the combining marks after it laid over it), a double-width one
// over its cell and the next (whose own entry is its right half); a character Unifont lacks is
// drawn as the page byte that stands in for it.
Picture DrawPage(const std::uint8_t* page, const ConsoleFont& font, bool nineColumns,
                 const CursorState& cursor, const PlaneCell* plane = nullptr,
                 const Unifont* unifont = nullptr);

// The picture as a PNG file: 8-bit indexed colour whose palette is the CGA palette. Empty when
// the compressor fails (out of memory).
std::string EncodePng(const Picture& picture);
