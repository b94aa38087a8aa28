#include "page_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace {

// ---- Fonts made for the tests -------------------------------------------------------------

// Glyph g of a made-up font: every row holds g's low byte, so a glyph is known by its rows.
std::string MadeGlyphs(int glyphs, int height, int rowBytes) {
  std::string bytes;
  for (int glyph = 0; glyph < glyphs; ++glyph) {
    // The low byte repeats after 256 glyphs, so glyph 306 looks like glyph 50. Tests with 512
    // glyphs therefore check the glyph numbers, not the rows.
    bytes.append(static_cast<std::size_t>(height) * rowBytes, static_cast<char>(glyph & 0xFF));
  }
  return bytes;
}

void PutLittle16(std::string& out, unsigned value) {
  // Low byte first, as the PSF1 table stores its codes. A code point above U+FFFF would lose its
  // upper bits here.
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void PutLittle32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xFF);
}

void PutUtf8(std::string& out, char32_t c) {
  // One to three bytes, which reaches U+FFFF and covers the code points used here. The double
  // horizontal line U+2550, for example, becomes E2 95 90.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code points a made-up font's glyph carries, and those it carries only in a sequence.
struct GlyphCodes {
  std::vector<char32_t> Single;
  // Written after a sequence marker. These code points belong to a combination, so none of them
  // alone may map a byte to the glyph.
  std::vector<char32_t> Sequence;
};
using CodesOf = std::function<GlyphCodes(int glyph)>;

// Builds a PSF1 file: a four-byte header, the glyphs, then the table if codes is given. The format
// is always 8 pixels wide and has no field for the glyph count, so glyphs should be 256 or 512.
std::string Psf1(int glyphs, int height, const CodesOf& codes) {
  std::string bytes = "\x36\x04";
  // Bit 0 says 512 glyphs and bit 1 says a table follows, so 512 glyphs with a table give 3.
  bytes += static_cast<char>((glyphs == 512 ? 0x01 : 0) | (codes ? 0x02 : 0));
  bytes += static_cast<char>(height);
  bytes += MadeGlyphs(glyphs, height, 1);
  if (codes) {
    for (int glyph = 0; glyph < glyphs; ++glyph) {
      const GlyphCodes c = codes(glyph);
      for (const char32_t single : c.Single) PutLittle16(bytes, single);
      if (!c.Sequence.empty()) {
        PutLittle16(bytes, 0xFFFE);
        for (const char32_t part : c.Sequence) PutLittle16(bytes, part);
      }
      // The end mark is written even for a glyph without codes. A table entry belongs to a glyph
      // by its position alone, so leaving one out would shift the rest.
      PutLittle16(bytes, 0xFFFF);
    }
  }
  return bytes;
}

std::string Psf2(int glyphs, int width, int height, const CodesOf& codes) {
  // Rows are padded to whole bytes: 8 pixels take one byte, 9 take two.
  const int rowBytes = (width + 7) / 8;
  std::string bytes = "\x72\xB5\x4A\x86";
  PutLittle32(bytes, 0);   // version
  PutLittle32(bytes, 32);  // header size
  PutLittle32(bytes, codes ? 1 : 0);
  PutLittle32(bytes, glyphs);
  PutLittle32(bytes, height * rowBytes);
  PutLittle32(bytes, height);
  PutLittle32(bytes, width);
  bytes += MadeGlyphs(glyphs, height, rowBytes);
  if (codes) {
    for (int glyph = 0; glyph < glyphs; ++glyph) {
      const GlyphCodes c = codes(glyph);
      for (const char32_t single : c.Single) PutUtf8(bytes, single);
      if (!c.Sequence.empty()) {
        // The bytes FE and FF never occur in UTF-8, so they can mark a sequence and the end of an
        // entry without being mistaken for text.
        bytes += '\xFE';
        for (const char32_t part : c.Sequence) PutUtf8(bytes, part);
      }
      bytes += '\xFF';
    }
  }
  return bytes;
}

char32_t CodeOf(int byte) { return Cp437ToUnicode(static_cast<std::uint8_t>(byte)); }

// A 512-glyph table in reverse code page order (glyph 511 - b carries byte b's code point), with
// the double horizontal line also in a sequence on glyph 0, where it must not be taken.
GlyphCodes Reversed(int glyph) {
  GlyphCodes codes;
  if (glyph >= 256) codes.Single.push_back(CodeOf(511 - glyph));
  // Byte CD belongs to glyph 511 - 205 = 306. A reader that took codes out of sequences would meet
  // glyph 0 first and map the byte there.
  if (glyph == 0) codes.Sequence = {CodeOf(0xCD), 0x0301};
  return codes;
}

// The glyph the reversed table gives byte b: blanks (0, 32 and 255 are all U+0020) share the
// first glyph that carries the code point, glyph 256 (for byte 255).
int ReversedGlyphOf(int byte) { return CodeOf(byte) == U' ' ? 256 : 511 - byte; }

// ---- Reading fonts -------------------------------------------------------------------------

TEST(ConsoleFontTest, Psf1WithoutTableIsTakenInCodePageOrder) {
  std::string error;
  const auto font = ParseConsoleFont(Psf1(256, 16, nullptr), error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->Width, 8);
  EXPECT_EQ(font->Height, 16);
  EXPECT_EQ(font->RowBytes, 1);
  ASSERT_EQ(font->Glyphs.size(), 256u * 16);
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(font->GlyphOfByte[byte], byte);
  // The last row of glyph 41. If the glyph data were taken from one byte too late, this would read
  // 42.
  EXPECT_EQ(font->Glyphs[0x41 * 16 + 15], 0x41);
}

TEST(ConsoleFontTest, UnicodeTablesMapEveryByteThroughItsCodePoint) {
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case cases[] = {
      {"PSF1, UCS-2 table", Psf1(512, 16, Reversed)},
      {"PSF2, UTF-8 table", Psf2(512, 8, 16, Reversed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string error;
    const auto font = ParseConsoleFont(c.Bytes, error);
    ASSERT_TRUE(font) << error;
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(font->GlyphOfByte[byte], ReversedGlyphOf(byte)) << "byte " << byte;
    }
  }
}

TEST(ConsoleFontTest, Psf2GlyphsWiderThanEightPixelsTakeTwoBytesARow) {
  std::string error;
  const auto font = ParseConsoleFont(Psf2(256, 9, 16, nullptr), error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->Width, 9);
  EXPECT_EQ(font->RowBytes, 2);
  ASSERT_EQ(font->Glyphs.size(), 256u * 16 * 2);
  // The second byte of row 3 in glyph 7F, which is found only if both the glyph and the row are
  // stepped in two-byte rows.
  EXPECT_EQ(font->Glyphs[(0x7F * 16 + 3) * 2 + 1], 0x7F);
}

TEST(ConsoleFontTest, RejectsWhatIsNoUsableFont) {
  const std::string psf1 = Psf1(256, 16, nullptr);
  // A table in code page order without the double horizontal line (0xCD) and the block (0xDB).
  const CodesOf lacking = [](int glyph) {
    GlyphCodes codes;
    if (glyph != 0xCD && glyph != 0xDB) codes.Single.push_back(CodeOf(glyph));
    return codes;
  };
  std::string wrongSize = Psf2(256, 8, 16, nullptr);
  // The glyph size field starts at byte 20, low byte first, so this one byte turns 16 into 15
  // while height and width still say 16.
  wrongSize[20] = 15;  // bytes a glyph: not 16 rows of one byte
  struct Case {
    const char* What;
    std::string Bytes;
    const char* Error;
  };
  // The expected texts are fragments looked for within the message. The font lacking two glyphs
  // must have both bytes named, in hexadecimal.
  const Case cases[] = {
      {"empty", "", "not a PSF1 or PSF2 console font"},
      {"a gzip header", "\x1f\x8b\x08\x00", "not a PSF1 or PSF2 console font"},
      {"cut inside the glyphs", psf1.substr(0, psf1.size() - 1), "ends inside its glyphs"},
      {"glyphs of no height", Psf1(256, 0, nullptr), "empty"},
      {"a glyph size that does not match", wrongSize, "glyph size"},
      {"lacking code page glyphs", Psf1(256, 16, lacking), "bytes CD DB"},
      {"fewer than 256 glyphs and no table", Psf2(128, 8, 16, nullptr), "fewer than 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string error;
    EXPECT_FALSE(ParseConsoleFont(c.Bytes, error));
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
  }
}

TEST(ConsoleFontTest, LoadsPlainAndGzipFiles) {
  const std::string bytes = Psf1(512, 16, Reversed);
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("xel-font-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  const std::string plain = (folder / "font.psf").string();
  const std::string packed = (folder / "font.psf.gz").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is read back.
  std::ofstream(plain, std::ios::binary) << bytes;
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  // Closing writes out the rest of the compressed data; the file is not complete before this.
  gzclose(gz);

  for (const std::string& path : {plain, packed}) {
    SCOPED_TRACE(path);
    std::string error;
    const auto font = LoadConsoleFont(path, error);
    ASSERT_TRUE(font) << error;
    // The table comes after the glyphs, so the value 306 shows that the file was read, and
    // unpacked where needed, beyond its glyph data.
    EXPECT_EQ(font->GlyphOfByte[0xCD], 511 - 0xCD);
  }
  std::string error;
  EXPECT_FALSE(LoadConsoleFont((folder / "missing.psf").string(), error));
  EXPECT_NE(error.find("missing.psf"), std::string::npos) << error;
  std::filesystem::remove_all(folder);
}

// ---- Unifont -------------------------------------------------------------------------------

// Unifont's own lines for Cyrillic Zhe (8 x 16), the kanji for water (16 x 16) and the
// combining acute, with a CR LF line end and an empty line, which are no matter.
const std::string SmallUnifont =
    "0416:0000000049492A2A1C1C2A2A49490000\r\n"
    "\n"
    "6C34:010001000100010801087D9005A0094009401120111021084106810005000200\n"
    "0301:0C300000000000000000000000000000\n";

TEST(UnifontTest, HexLinesGiveGlyphsOfEightOrSixteenPixels) {
  std::string error;
  const auto glyphs = ParseUnifontHex(SmallUnifont, error);
  ASSERT_TRUE(glyphs) << error;
  ASSERT_EQ(glyphs->size(), 3u);
  const UnifontGlyph& zhe = glyphs->at(U'\u0416');
  EXPECT_EQ(zhe.Width, 8);
  EXPECT_EQ(zhe.Rows[4], 0x49);
  EXPECT_EQ(zhe.Rows[15], 0x00);
  const UnifontGlyph& water = glyphs->at(U'\u6C34');
  EXPECT_EQ(water.Width, 16);
  EXPECT_EQ(water.Rows[0], 0x0100);
  EXPECT_EQ(water.Rows[5], 0x7D90);
  EXPECT_EQ(water.Rows[15], 0x0200);
  EXPECT_EQ(glyphs->at(U'\u0301').Rows[1], 0x30);
}

TEST(UnifontTest, RefusesLinesOfAnotherForm) {
  for (const char* text :
       {"0416:0000\n", "0416 0000000049492A2A1C1C2A2A49490000\n",
        "04G6:0000000049492A2A1C1C2A2A49490000\n", "0416:0000000049492A2A1C1C2A2A4949000Z\n",
        "1100000:0000000049492A2A1C1C2A2A49490000\n"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(
        ParseUnifontHex(std::string("0041:00000000183C66667E66666666000000\n") + text, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// ---- Drawing the page ----------------------------------------------------------------------

// A font whose every glyph has only its leftmost and its last (8th) column set.
ConsoleFont EdgeFont() {
  ConsoleFont font;
  font.Width = 8;
  font.Height = 16;
  font.RowBytes = 1;
  // 81 is 1000 0001 in binary: the highest bit is the leftmost pixel and the lowest the eighth.
  font.Glyphs.assign(256 * 16, 0x81);
  for (int byte = 0; byte < 256; ++byte) font.GlyphOfByte[byte] = byte;
  font.Glyphs[0x20 * 16 + 5] = 0;  // the blank has one empty row
  return font;
}

// A text page in memory, two bytes a cell with the character before its attribute. It starts as
// blanks in light grey on black.
struct Page {
  std::uint8_t Bytes[PageBytes];
  Page() {
    for (int i = 0; i < PageBytes; i += 2) {
      Bytes[i] = ' ';
      Bytes[i + 1] = 0x07;
    }
  }
  // Row and column count from 1 and are not checked. Row 2, column 1 lands at byte (80 + 0) * 2 =
  // 160.
  void Put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    Bytes[((row - 1) * PageColumns + column - 1) * 2] = character;
    Bytes[((row - 1) * PageColumns + column - 1) * 2 + 1] = attribute;
  }
};

CursorState NoCursor() {
  CursorState cursor;
  cursor.Visible = false;
  return cursor;
}

int PixelAt(const Picture& picture, int x, int y) {
  // Pixels are colour numbers stored row after row, with x and y counted from 0.
  return picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x];
}

TEST(DrawPageTest, NinthColumnRepeatsTheEighthOnlyForLineDrawingBytes) {
  const ConsoleFont font = EdgeFont();
  struct Case {
    std::uint8_t Character;
    bool Repeats;
  };
  // The repeating range is C0 to DF, so the cases stand on both its ends and just outside them. BF
  // is itself a corner piece in code page 437 and still does not repeat.
  const Case cases[] = {{0xBF, false}, {0xC0, true},  {0xC4, true},
                        {0xDF, true},  {0xE0, false}, {'A', false}};
  Page page;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    page.Put(2, i + 1, cases[i].Character, 0x1E);  // yellow on blue
  }
  // The third argument selects cells nine pixels wide: 80 * 9 = 720 across and 25 * 16 = 400 down.
  const Picture nine = DrawPage(page.Bytes, font, true, NoCursor());
  ASSERT_EQ(nine.Width, 720);
  ASSERT_EQ(nine.Height, 400);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Character);
    // Pixel rows 16 to 31 are the second text row. Attribute 1E should give colour 14 on colour 1.
    for (int y = 16; y < 32; ++y) {
      EXPECT_EQ(PixelAt(nine, i * 9, y), 14);
      EXPECT_EQ(PixelAt(nine, i * 9 + 1, y), 1);
      EXPECT_EQ(PixelAt(nine, i * 9 + 7, y), 14);
      EXPECT_EQ(PixelAt(nine, i * 9 + 8, y), cases[i].Repeats ? 14 : 1);
    }
  }
  // A line-drawing glyph whose 8th column is off on a row leaves the 9th off there too.
  page.Put(3, 1, 0xC4, 0x1E);
  ConsoleFont gapped = font;
  // FE sets seven columns and clears the eighth on glyph row 4. Row 5 keeps 81, so the two checks
  // below differ by that bit alone.
  gapped.Glyphs[0xC4 * 16 + 4] = 0xFE;
  const Picture withGap = DrawPage(page.Bytes, gapped, true, NoCursor());
  EXPECT_EQ(PixelAt(withGap, 8, 32 + 4), 1);
  EXPECT_EQ(PixelAt(withGap, 8, 32 + 5), 14);

  const Picture eight = DrawPage(page.Bytes, font, false, NoCursor());
  ASSERT_EQ(eight.Width, 640);
  // Without a ninth column the cells touch: pixel 7 ends the first and pixel 8 begins the second.
  EXPECT_EQ(PixelAt(eight, 7, 16), 14);  // the first cell's last column
  EXPECT_EQ(PixelAt(eight, 8, 16), 14);  // the second cell's first column
}

// The row of pixels a cell's glyph has at `y`, as bits (the leftmost pixel in the top bit of
// `width` bits), with `foreground` as the bit's colour.
unsigned GlyphRow(const Picture& picture, int row, int column, int y, int width, int foreground) {
  unsigned bits = 0;
  for (int x = 0; x < width; ++x) {
    bits = bits << 1 | (PixelAt(picture, (column - 1) * 9 + x, (row - 1) * 16 + y) == foreground);
  }
  return bits;
}

// Characters of the plane are drawn with Unifont's glyphs: Zhe in its cell, the kanji for water
// over its cell and its right half, e with a combining acute laid over the e, and a character
// Unifont lacks as its stand-in page byte. Cells without a plane character keep the VGA font.
TEST(DrawPageTest, PlaneCharactersTakeUnifontGlyphsDoubleWidthOverTwoCells) {
  std::string error;
  auto unifont = ParseUnifontHex(SmallUnifont, error);
  ASSERT_TRUE(unifont) << error;
  (*unifont)[U'e'] = UnifontGlyph{8, {0, 0, 0, 0, 0, 0, 0x3C, 0x42, 0x7E, 0x40, 0x3C}};
  const ConsoleFont font = EdgeFont();
  Page page;
  std::vector<PlaneCell> plane(PlaneCells);
  const auto put = [&](int column, const std::string& utf8, std::uint8_t standIn) {
    PlaneCell& cell = plane[PageColumns + column - 1];  // row 2
    cell.Size = static_cast<std::uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), cell.Utf8);
    page.Put(2, column, standIn, 0x1E);
  };
  put(1, "\u0416", '?');
  put(2, "\u6C34", '?');
  plane[PageColumns + 2].Size = RightHalf;
  page.Put(2, 3, ' ', 0x1E);
  put(4, "e\u0301", 'e');
  put(5, "\u4E00", '?');  // not in the table
  page.Put(2, 6, 'A', 0x1E);

  const Picture picture = DrawPage(page.Bytes, font, true, NoCursor(), plane.data(), &*unifont);
  EXPECT_EQ(GlyphRow(picture, 2, 1, 4, 9, 14), 0x49u << 1);  // the ninth column background
  EXPECT_EQ(GlyphRow(picture, 2, 1, 5, 9, 1), 0x1FFu & ~(0x49u << 1)) << "not on blue";
  for (const int y : {0, 5, 15}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(GlyphRow(picture, 2, 2, y, 18, 14),
              static_cast<unsigned>(unifont->at(U'\u6C34').Rows[y]) << 2);
  }
  EXPECT_EQ(GlyphRow(picture, 2, 4, 0, 8, 14), 0x0Cu);  // the acute above
  EXPECT_EQ(GlyphRow(picture, 2, 4, 7, 8, 14), 0x42u);  // over the e
  EXPECT_EQ(GlyphRow(picture, 2, 5, 3, 9, 14), 0x102u) << "the stand-in, in the VGA font";
  EXPECT_EQ(GlyphRow(picture, 2, 6, 3, 9, 14), 0x102u);

  // Without Unifont the plane is no matter: every cell is its page byte.
  const Picture plain = DrawPage(page.Bytes, font, true, NoCursor(), plane.data(), nullptr);
  EXPECT_EQ(GlyphRow(plain, 2, 1, 4, 9, 14), 0x102u);
  EXPECT_EQ(GlyphRow(plain, 2, 3, 4, 9, 14), 0x102u);
}

TEST(DrawPageTest, AttributesGiveForegroundAndBackgroundWithBlinkInItsVisiblePhase) {
  const ConsoleFont font = EdgeFont();
  struct Case {
    std::uint8_t Attribute;
    int Foreground, Background;
  };
  // 4E and CE differ only in the top bit and must look the same, because that bit means blinking
  // and not a brighter background. The background is therefore bits 4 to 6.
  const Case cases[] = {{0x07, 7, 0},  {0x70, 0, 7},  {0x1F, 15, 1},
                        {0x4E, 14, 4}, {0xCE, 14, 4}, {0x8F, 15, 0}};
  Page page;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    // Filling from the bottom right corner leftwards also tests the page's last cell, which ends
    // at the picture's last pixel.
    page.Put(25, 80 - i, 'X', cases[i].Attribute);
  }
  const Picture picture = DrawPage(page.Bytes, font, true, NoCursor());
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Attribute);
    const int left = (79 - i) * 9;
    EXPECT_EQ(PixelAt(picture, left, 399), cases[i].Foreground);
    // Column 3 is clear in the test glyph, so it shows the background.
    EXPECT_EQ(PixelAt(picture, left + 3, 384), cases[i].Background);
  }
  // The blank's one empty row is background across the cell (default page attribute 0x07).
  EXPECT_EQ(PixelAt(picture, 0, 5), 0);
  EXPECT_EQ(PixelAt(picture, 0, 6), 7);
}

TEST(DrawPageTest, VisibleCursorCoversItsScanLinesInTheForeground) {
  const ConsoleFont font = EdgeFont();
  Page page;
  page.Put(3, 5, 0xE0, 0x2E);  // not a line-drawing byte, so its 9th column is background
  CursorState cursor;
  cursor.Row = 3;
  cursor.Column = 5;
  cursor.FirstLine = 6;
  cursor.LastLine = 7;
  const Picture shown = DrawPage(page.Bytes, font, true, cursor);
  const int left = 4 * 9, top = 2 * 16;
  EXPECT_EQ(PixelAt(shown, left + 8, top + 11), 2);
  for (int y = 12; y < 16; ++y) {
    // The cursor fills the full nine columns, including the ninth, which this glyph leaves in the
    // background colour.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(PixelAt(shown, left + x, top + y), 14) << x << "," << y;
  }
  cursor.FirstLine = 0;  // a block cursor
  // The glyph has nothing in column 4, so colour 14 here can come only from the cursor.
  EXPECT_EQ(PixelAt(DrawPage(page.Bytes, font, true, cursor), left + 4, top), 14);
  cursor.Visible = false;
  EXPECT_EQ(PixelAt(DrawPage(page.Bytes, font, true, cursor), left + 4, top + 15), 2);
}

// ---- PNG ----------------------------------------------------------------------------------

std::uint32_t Big32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // PNG numbers have their high byte first. The cast is needed because a char may be signed, and a
  // byte from 80 up would then spill ones into the higher bits.
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

TEST(EncodePngTest, ChunksCarryTheCgaPaletteAndThePixels) {
  Picture picture;
  // Width and height differ, so swapping them would show. The fifteen pixels hold 0 to 14, so a
  // misplaced one shows too.
  picture.Width = 5;
  picture.Height = 3;
  for (int i = 0; i < 15; ++i) picture.Pixels.push_back(static_cast<std::uint8_t>(i));
  const std::string png = EncodePng(picture);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  std::vector<std::string> types;
  std::string header, palette, data;
  // A chunk is a four-byte length, a four-byte type, the data and a four-byte checksum: 12 bytes
  // besides the data. Both size checks come before the reads they protect.
  for (std::size_t at = 8; at < png.size();) {
    ASSERT_LE(at + 12, png.size());
    const std::uint32_t length = Big32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    // The checksum covers the type and the data but not the length, so these are cut out together.
    const std::string typed = png.substr(at + 4, 4 + length);
    EXPECT_EQ(Big32(png, at + 8 + length),
              crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()))
        << typed.substr(0, 4);
    types.push_back(typed.substr(0, 4));
    if (types.back() == "IHDR") header = typed.substr(4);
    if (types.back() == "PLTE") palette = typed.substr(4);
    if (types.back() == "IDAT") data += typed.substr(4);
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));

  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(Big32(header, 0), 5u);
  EXPECT_EQ(Big32(header, 4), 3u);
  // Eight bits a pixel, colour type 3 for a palette, then the standard compression and filter
  // methods and no interlacing. The length is given because the literal contains zero bytes.
  EXPECT_EQ(header.substr(8), std::string("\x08\x03\x00\x00\x00", 5));

  ASSERT_EQ(palette.size(), 48u);
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t rgb = static_cast<std::uint8_t>(palette[colour * 3]) << 16 |
                              static_cast<std::uint8_t>(palette[colour * 3 + 1]) << 8 |
                              static_cast<std::uint8_t>(palette[colour * 3 + 2]);
    EXPECT_EQ(rgb, PcColourRgb(colour)) << colour;
  }

  // Three rows of one filter byte and five pixels make 18 bytes. The filler 55 is no expected
  // value, so a byte left unwritten would be noticed.
  std::string raw(3 * 6, '\x55');
  // Holds the buffer's room before the call and the unpacked size after it.
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  ASSERT_EQ(rawSize, 18u);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(raw[y * 6], 0) << "filter of row " << y;
    // The filter byte shifts the pixels by one: the last pixel, in row 2 at x 4, is byte 17 and
    // holds 14.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(raw[y * 6 + 1 + x], y * 5 + x);
  }
}

}  // namespace
