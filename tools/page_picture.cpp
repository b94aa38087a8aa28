/*
 * Turns a console font and a text page into a PNG image. LoadConsoleFont unpacks a font file and
 * ParseConsoleFont copies its bitmaps, after which MapCodePage fills GlyphOfByte; DrawPage indexes
 * through that table and RowBytes without checking them again, so it needs a font that parsed
 * successfully. The Picture it returns holds palette indices rather than colours, and EncodePng
 * adds the colours as a palette. The font functions report failure as no value with a reason in
 * `error`, EncodePng as an empty string.
 */
#include "page_picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace {

// ---- Console fonts ----------------------------------------------------------------------------

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  // Begins with the highest byte, so the bytes 20 00 00 00 give 32. Nothing is checked here: the
  // caller must know that four bytes follow `at`.
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Code points of the glyphs in a PSF1 Unicode table: per glyph UCS-2 values up to 0xFFFF, the
// ones after 0xFFFE being sequences of combining characters, which no code page byte needs.
std::vector<std::vector<char32_t>> Psf1Table(const std::string& bytes, std::size_t at, int glyphs) {
  // One entry per glyph exists from the start, so a table cut short leaves empty entries and
  // MapCodePage reports the bytes it cannot find.
  std::vector<std::vector<char32_t>> table(glyphs);
  int glyph = 0;
  bool inSequence = false;
  // The first test drops an odd last byte, the second keeps surplus 0xFFFF marks from indexing
  // past the table.
  for (; at + 1 < bytes.size() && glyph < glyphs; at += 2) {
    const char32_t value =
        static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
    if (value == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (value == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      table[glyph].push_back(value);
    }
  }
  return table;
}

// The same for PSF2: per glyph UTF-8 characters up to the byte 0xFF, sequences after 0xFE.
std::vector<std::vector<char32_t>> Psf2Table(const std::string& bytes, std::size_t at, int glyphs) {
  std::vector<std::vector<char32_t>> table(glyphs);
  int glyph = 0;
  bool inSequence = false;
  while (at < bytes.size() && glyph < glyphs) {
    const std::uint8_t lead = static_cast<std::uint8_t>(bytes[at]);
    // UTF-8 never contains the bytes 0xFF and 0xFE, so they can be tested before decoding without
    // being mistaken for part of a character.
    if (lead == 0xFF) {
      ++glyph;
      inSequence = false;
      ++at;
      continue;
    }
    if (lead == 0xFE) {
      inSequence = true;
      ++at;
      continue;
    }
    // The lead byte gives the length, and the mask strips its length bits. For E2 94 80 the length
    // is 3 and the mask 0x0F, so the value goes 0x02, 0x94, 0x2500.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length && at + i < bytes.size(); ++i) {
      value = value << 6 | (static_cast<std::uint8_t>(bytes[at + i]) & 0x3F);
    }
    at += length;
    if (!inSequence) table[glyph].push_back(value);
  }
  return table;
}

// Finds each code page byte's glyph: through the Unicode table where there is one, else by
// the byte's own position.
bool MapCodePage(ConsoleFont& font, int glyphs, const std::vector<std::vector<char32_t>>& table,
                 std::string& error) {
  // An empty table means the file had none, as a parsed one has an entry for each glyph.
  if (table.empty()) {
    if (glyphs < 256) {
      error = "the font has fewer than 256 glyphs and no Unicode table";
      return false;
    }
    for (int byte = 0; byte < 256; ++byte) font.GlyphOfByte[byte] = byte;
    return true;
  }
  std::map<char32_t, int> glyphOf;
  for (int glyph = 0; glyph < glyphs; ++glyph) {
    // emplace keeps the first entry, so when several glyphs claim a code point the lowest-numbered
    // one is shown.
    for (const char32_t codePoint : table[glyph]) glyphOf.emplace(codePoint, glyph);
  }
  // Misses are collected instead of stopping at the first, so that the message lists every byte
  // the font lacks.
  std::string missing;
  for (int byte = 0; byte < 256; ++byte) {
    const auto found = glyphOf.find(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    if (found == glyphOf.end()) {
      char name[8];
      std::snprintf(name, sizeof name, " %02X", byte);
      missing += name;
    } else {
      font.GlyphOfByte[byte] = found->second;
    }
  }
  if (!missing.empty()) {
    error = "the font has no glyph for the code page 437 bytes" + missing;
    return false;
  }
  return true;
}

}  // namespace

std::optional<ConsoleFont> ParseConsoleFont(const std::string& bytes, std::string& error) {
  ConsoleFont font;
  int glyphs = 0;
  std::size_t glyphStart = 0;
  bool hasTable = false;
  bool psf2 = false;
  // A PSF1 header is four bytes and the width is fixed at 8. For mode 0x02 and height 16 that
  // means 256 glyphs with a table, the bitmaps filling bytes 4 to 4099 and the table starting at
  // 4100.
  if (bytes.size() >= 4 && bytes.compare(0, 2, "\x36\x04") == 0) {
    const std::uint8_t mode = static_cast<std::uint8_t>(bytes[2]);
    glyphs = mode & 0x01 ? 512 : 256;
    hasTable = (mode & 0x06) != 0;
    font.Width = 8;
    font.Height = static_cast<std::uint8_t>(bytes[3]);
    glyphStart = 4;
  } else if (bytes.size() >= 32 && bytes.compare(0, 4, "\x72\xB5\x4A\x86") == 0) {
    psf2 = true;
    glyphStart = Little32(bytes, 8);
    hasTable = (Little32(bytes, 12) & 1) != 0;
    // The caps are applied before the conversion to int, so a huge field cannot turn negative or
    // inflate the products below. A glyph taller than 64 rows whose size field is right then fails
    // the size test.
    glyphs = static_cast<int>(std::min<std::uint32_t>(Little32(bytes, 16), 65536));
    font.Height = static_cast<int>(std::min<std::uint32_t>(Little32(bytes, 24), 64));
    font.Width = static_cast<int>(std::min<std::uint32_t>(Little32(bytes, 28), 64));
    // Rows are padded to whole bytes: a 12 x 22 glyph takes 22 * 2 = 44 bytes.
    if (Little32(bytes, 20) != static_cast<std::uint32_t>(font.Height * ((font.Width + 7) / 8))) {
      error = "the PSF2 glyph size does not match its width and height";
      return std::nullopt;
    }
  } else {
    error = "not a PSF1 or PSF2 console font";
    return std::nullopt;
  }
  // A PSF1 height byte may be 0, and a PSF2 header with zero sizes passes the test above. Without
  // this check DrawPage would index an empty Glyphs.
  if (font.Width == 0 || font.Height == 0) {
    error = "the font's glyphs are empty";
    return std::nullopt;
  }
  font.RowBytes = (font.Width + 7) / 8;
  const std::size_t glyphBytes = static_cast<std::size_t>(font.Height) * font.RowBytes;
  const std::size_t glyphEnd = glyphStart + glyphBytes * glyphs;
  // Must come before the copy, which forms iterators from both offsets. As glyphStart is never
  // above glyphEnd, this one test covers the two.
  if (glyphEnd > bytes.size()) {
    error = "the font file ends inside its glyphs";
    return std::nullopt;
  }
  font.Glyphs.assign(bytes.begin() + glyphStart, bytes.begin() + glyphEnd);
  std::vector<std::vector<char32_t>> table;
  if (hasTable) {
    table = psf2 ? Psf2Table(bytes, glyphEnd, glyphs) : Psf1Table(bytes, glyphEnd, glyphs);
  }
  if (!MapCodePage(font, glyphs, table, error)) return std::nullopt;
  return font;
}

std::optional<ConsoleFont> LoadConsoleFont(const std::string& path, std::string& error) {
  // A console font is a few kilobytes; a file that inflates past a few megabytes is none.
  const auto bytes = ReadMaybeCompressed(path, 8u << 20, error);
  if (!bytes) return std::nullopt;
  auto font = ParseConsoleFont(*bytes, error);
  // The parser knows no path, so it is put in front here; messages from ReadMaybeCompressed
  // already carry it.
  if (!font) error = path + ": " + error;
  return font;
}

// ---- Drawing the page -------------------------------------------------------------------------

namespace {

// The code points of a plane cell's UTF-8: the character, then the marks that join it.
std::vector<char32_t> CodePointsOf(const PlaneCell& cell) {
  // A cell with a positive Size yields at least one code point, which DrawPlaneCell relies on when
  // it calls front(). The bytes 65 CC 81 give U+0065 and the mark U+0301.
  std::vector<char32_t> codePoints;
  for (int at = 0; at < cell.Size;) {
    const auto lead = static_cast<std::uint8_t>(cell.Utf8[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length && at + i < cell.Size; ++i) {
      value = value << 6 | (static_cast<std::uint8_t>(cell.Utf8[at + i]) & 0x3F);
    }
    codePoints.push_back(value);
    at += length;
  }
  return codePoints;
}

}  // namespace

Picture DrawPage(const std::uint8_t* page, const ConsoleFont& font, bool nineColumns,
                 const CursorState& cursor, const PlaneCell* plane, const Unifont* unifont) {
  // With the extra column an 8 x 16 font gives a picture of 80 * 9 = 720 by 25 * 16 = 400 pixels.
  const bool ninth = nineColumns && font.Width == 8;
  const int cellWidth = font.Width + (ninth ? 1 : 0);
  Picture picture;
  picture.Width = PageColumns * cellWidth;
  picture.Height = PageRows * font.Height;
  picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * picture.Height, 0);
  // Row and column count from 0. No bounds are checked, and x may run past the cell's width into
  // the next cell, which is how double-width glyphs are drawn.
  const auto pixel = [&](int row, int column, int y, int x) -> std::uint8_t& {
    return picture.Pixels[(static_cast<std::size_t>(row) * font.Height + y) * picture.Width +
                          column * cellWidth + x];
  };
  // Draws the cell from the plane; false when the page byte is to be drawn instead. Unifont's
  // glyphs are 16 rows: a taller font's cell gets them from its top.
  const auto DrawPlaneCell = [&](int row, int column, std::uint8_t foreground,
                                 std::uint8_t background) {
    const PlaneCell& cell = plane[row * PageColumns + column];
    if (cell.Size == RightHalf) return true;  // the cell before drew over it
    if (cell.Size == 0 || cell.Size > PlaneCell::Capacity) return false;
    const std::vector<char32_t> codePoints = CodePointsOf(cell);
    // The base character is looked up before any pixel is touched, so returning false leaves the
    // cell to the page byte. A missing mark is merely skipped later.
    const auto base = unifont->find(codePoints.front());
    if (base == unifont->end()) return false;
    // In the last column there is no next cell, so a wide glyph is cut to one. Elsewhere a
    // 16-pixel glyph in two 9-pixel cells leaves the last two columns as background.
    const int cells = base->second.Width > 8 && column + 1 < PageColumns ? 2 : 1;
    const int width = cells * cellWidth;
    for (int y = 0; y < font.Height; ++y) {
      for (int x = 0; x < width; ++x) pixel(row, column, y, x) = background;
    }
    for (const char32_t codePoint : codePoints) {
      const auto glyph = unifont->find(codePoint);
      if (glyph == unifont->end()) continue;
      const int glyphWidth = std::min(glyph->second.Width, width);
      for (int y = 0; y < std::min(font.Height, 16); ++y) {
        for (int x = 0; x < glyphWidth; ++x) {
          // The leftmost pixel is the highest of the glyph's Width bits: an 8-wide row of 0x18
          // lights x = 3 and 4. Only set bits are written, so a mark does not erase the base under
          // it.
          if (glyph->second.Rows[y] >> (glyph->second.Width - 1 - x) & 1) {
            pixel(row, column, y, x) = foreground;
          }
        }
      }
    }
    return true;
  };
  for (int row = 0; row < PageRows; ++row) {
    // Columns must go left to right: a double-width glyph fills the next cell too, and that cell's
    // RightHalf entry then keeps it from being drawn over.
    for (int column = 0; column < PageColumns; ++column) {
      const std::uint8_t character = page[(row * PageColumns + column) * 2];
      const std::uint8_t attribute = page[(row * PageColumns + column) * 2 + 1];
      // An attribute of 0x9E gives foreground 14 and background 1, bit 7 being dropped.
      const std::uint8_t foreground = attribute & 0x0F;
      const std::uint8_t background = (attribute >> 4) & 0x07;
      if (plane && unifont && DrawPlaneCell(row, column, foreground, background)) continue;
      const std::uint8_t* glyph =
          &font.Glyphs[static_cast<std::size_t>(font.GlyphOfByte[character]) * font.Height *
                       font.RowBytes];
      const bool repeatLast = character >= 0xC0 && character <= 0xDF;
      for (int y = 0; y < font.Height; ++y) {
        const std::uint8_t* line = glyph + y * font.RowBytes;
        // Declared outside the column loop because the ninth column needs the state of the last
        // pixel after the loop ends.
        bool on = false;
        for (int x = 0; x < font.Width; ++x) {
          on = (line[x / 8] >> (7 - x % 8) & 1) != 0;
          pixel(row, column, y, x) = on ? foreground : background;
        }
        if (ninth) pixel(row, column, y, 8) = repeatLast && on ? foreground : background;
      }
    }
  }
  // The cursor counts rows and columns from 1, the page from 0. A position off the page would
  // index outside it, so it draws nothing.
  if (cursor.Visible && cursor.Row >= 1 && cursor.Row <= PageRows && cursor.Column >= 1 &&
      cursor.Column <= PageColumns && cursor.FirstLine <= cursor.LastLine) {
    const std::uint8_t attribute =
        page[((cursor.Row - 1) * PageColumns + cursor.Column - 1) * 2 + 1];
    const int linesPerScanLine = std::max(1, font.Height / 8);
    const int first = cursor.FirstLine * linesPerScanLine;
    // Clamped to the cell, or a large LastLine would run into the row below or past the end of the
    // pixels.
    const int last = std::min(font.Height - 1, (cursor.LastLine + 1) * linesPerScanLine - 1);
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < cellWidth; ++x) {
        pixel(cursor.Row - 1, cursor.Column - 1, y, x) = attribute & 0x0F;
      }
    }
  }
  return picture;
}

// ---- PNG ----------------------------------------------------------------------------------

namespace {

void PutBig32(std::string& out, std::uint32_t value) {
  // PNG stores integers highest byte first: 720 becomes 00 00 02 D0.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

// A chunk: length, type, data, and the CRC-32 of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum covers the type as well, hence the joined
  // string.
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  out += typed;
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

std::string EncodePng(const Picture& picture) {
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(picture.Width));
  PutBig32(header, static_cast<std::uint32_t>(picture.Height));
  header += std::string{8, 3, 0, 0, 0};  // 8 bits, indexed colour, deflate, filter 0, no interlace

  std::string palette;
  // The order matters, since a pixel's value is its position here. Sixteen entries cover whatever
  // DrawPage writes, as its colours come from at most four attribute bits.
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t rgb = PcColourRgb(colour);
    palette += {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8 & 0xFF),
                static_cast<char>(rgb & 0xFF)};
  }

  // Every scan line starts with its filter type, 0 (none).
  std::string raw;
  // One byte more per line than the width, for the filter type: 721 * 400 = 288400 bytes for a 720
  // x 400 picture.
  raw.reserve(static_cast<std::size_t>(picture.Width + 1) * picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    raw += '\0';
    raw.append(
        reinterpret_cast<const char*>(&picture.Pixels[static_cast<std::size_t>(y) * picture.Width]),
        picture.Width);
  }
  // packedSize goes in as the room available, which compressBound makes enough for the worst case,
  // and comes out as the length used, so the string is trimmed afterwards.
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::string png = "\x89PNG\r\n\x1a\n";
  // PNG requires IHDR first, the palette before the image data, and IEND last.
  PutChunk(png, "IHDR", header);
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}
