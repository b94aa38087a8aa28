/*
 * Reads Unifont's .hex text into glyph bitmaps keyed by code point, and provides the file reader
 * that console fonts are loaded with too. LoadUnifont passes the unpacked text to ParseUnifontHex,
 * which works line by line and gives up at the first malformed one, so a caller gets the complete
 * set or none.
 */
#include "unifont.h"

#include <zlib.h>

#include <algorithm>

std::optional<std::string> ReadMaybeCompressed(const std::string& path, std::size_t most,
                                               std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[16384];
  int got = 0;
  // gzread hands a file that is not gzip-compressed through unchanged. Reaching `most` ends the
  // loop without an error, and the bytes read so far are returned.
  while ((got = gzread(file, buffer, sizeof buffer)) > 0 && bytes.size() < most) {
    bytes.append(buffer, got);
  }
  const bool failed = got < 0;
  gzclose(file);
  if (failed) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return bytes;
}

namespace {

int HexDigit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<Unifont> ParseUnifontHex(const std::string& text, std::string& error) {
  Unifont glyphs;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    const std::size_t digits = colon == std::string::npos ? 0 : line.size() - colon - 1;
    // A line without a colon fails here too, as npos is above 6.
    bool valid = colon >= 1 && colon <= 6 && (digits == 32 || digits == 64);
    char32_t codePoint = 0;
    for (std::size_t index = 0; valid && index < colon; ++index) {
      const int digit = HexDigit(line[index]);
      valid = digit >= 0;
      codePoint = codePoint << 4 | static_cast<char32_t>(std::max(digit, 0));
    }
    UnifontGlyph glyph;
    glyph.Width = digits == 64 ? 16 : 8;
    // A glyph has 16 rows, so 32 digits give 2 per row and 64 give 4. With any other count `valid`
    // is already false and the division by perRow is not reached.
    const std::size_t perRow = digits / 16;
    for (std::size_t index = 0; valid && index < digits; ++index) {
      const int digit = HexDigit(line[colon + 1 + index]);
      valid = digit >= 0;
      std::uint16_t& row = glyph.Rows[index / perRow];
      row = static_cast<std::uint16_t>(row << 4 | std::max(digit, 0));
    }
    if (!valid || codePoint > 0x10FFFF) {
      error = "line " + std::to_string(number) + " is not CODEPOINT:HEX of 32 or 64 digits";
      return std::nullopt;
    }
    // A code point that occurs twice keeps its later glyph.
    glyphs[codePoint] = glyph;
  }
  return glyphs;
}

std::optional<Unifont> LoadUnifont(const std::string& path, std::string& error) {
  // Unifont's whole .hex is some 2.5 megabytes.
  const auto text = ReadMaybeCompressed(path, 64u << 20, error);
  if (!text) return std::nullopt;
  auto glyphs = ParseUnifontHex(*text, error);
  if (!glyphs) error = path + ": " + error;
  return glyphs;
}
