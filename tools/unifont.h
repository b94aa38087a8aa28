// GNU Unifont's glyphs, for the characters beyond the console font, and the reading of font
// files, plain or gzip-compressed, that the picture tool and the end-to-end tests share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

// GNU Unifont's glyphs, from its .hex form (Debian's unifont: /usr/share/unifont/unifont.hex),
// for the characters beyond the console font: 16 rows each, 8 pixels wide, or 16 for a
// double-width character.
struct UnifontGlyph {
  int Width = 8;
  std::array<std::uint16_t, 16> Rows{};  // each row's pixels, the leftmost in bit Width - 1
};
using Unifont = std::unordered_map<char32_t, UnifontGlyph>;

// Reads the lines "CODEPOINT:HEX" of a .hex file, HEX being 32 digits (8 x 16) or 64 (16 x
// 16). No value, and the reason with its line in `error`, for a line of another form.
std::optional<Unifont> ParseUnifontHex(const std::string& text, std::string& error);
// Reads a .hex file, plain or gzip-compressed.
std::optional<Unifont> LoadUnifont(const std::string& path, std::string& error);

// The whole of a file, plain or gzip-compressed (as Debian keeps fonts), up to about `most`
// bytes; no value, and the reason in `error`, when it cannot be read.
std::optional<std::string> ReadMaybeCompressed(const std::string& path, std::size_t most,
                                               std::string& error);
