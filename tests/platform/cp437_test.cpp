#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

struct GlyphCase {
  int Byte;
  char32_t Glyph;
};

TEST(Cp437Glyphs, BytesShowTheirPcGlyphs) {
  const GlyphCase cases[] = {
      {0, U' '},   {1, U'☺'},   {2, U'☻'},   {7, U'•'},   {13, U'♪'},  {16, U'►'},
      {17, U'◄'},  {24, U'↑'},  {25, U'↓'},  {26, U'→'},  {27, U'←'},  {30, U'▲'},
      {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'}, {127, U'⌂'}, {128, U'Ç'},
      {130, U'é'}, {142, U'Ä'}, {158, U'₧'}, {176, U'░'}, {177, U'▒'}, {178, U'▓'},
      {179, U'│'}, {186, U'║'}, {196, U'─'}, {201, U'╔'}, {205, U'═'}, {218, U'┌'},
      {219, U'█'}, {225, U'ß'}, {227, U'π'}, {249, U'∙'}, {254, U'■'}, {255, U' '},
  };
  for (const GlyphCase& test : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(test.Byte)), test.Glyph)
        << "byte " << test.Byte;
  }
}

// Bytes 0 and 255 stay out of the round trip: 0 shows the same blank as 32, so inserting it would
// count as a repeated glyph.
TEST(Cp437Glyphs, EveryByteButTheBlanksHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 255; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
    // Comparing optionals makes a missing mapping an ordinary failure instead of a read of an
    // empty optional.
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(byte)) << "byte " << byte;
  }
}

struct ReverseCase {
  char32_t CodePoint;
  std::optional<std::uint8_t> Byte;
};

TEST(Cp437Glyphs, UnicodeMapsBackOrNotAtAll) {
  // The reverse direction accepts more than the glyph table gives out: U'β' lands on 225, whose
  // own glyph is U'ß', and U'\r' gives 13 although byte 13 shows a note. A character the code page
  // lacks gives nullopt, not a substitute.
  const ReverseCase cases[] = {
      {U'a', 'a'},           {U'\r', 13},          {U'é', 130},          {U'Ñ', 165},
      {U'░', 176},           {U'╬', 206},          {U'\u00A0', 255},     {U'β', 225},
      {U'μ', 230},           {U'Ω', 234},          {U'€', std::nullopt}, {U'ø', std::nullopt},
      {U'一', std::nullopt}, {U'😀', std::nullopt},
  };
  for (const ReverseCase& test : cases) {
    EXPECT_EQ(UnicodeToCp437(test.CodePoint), test.Byte)
        << "U+" << std::hex << static_cast<int>(test.CodePoint);
  }
}

TEST(Cp437Glyphs, Latin1BytesBecomeTheirCodePageCharacters) {
  const std::pair<int, std::optional<std::uint8_t>> cases[] = {
      {'A', 'A'},  {0xE9, 130}, {0xC4, 142},          {0xFC, 129},          {0xB0, 248},
      {0xA0, 255}, {0xDF, 225}, {0xF8, std::nullopt}, {0xA9, std::nullopt},
  };
  for (const auto& [latin1, byte] : cases) {
    EXPECT_EQ(Latin1ToCp437(static_cast<std::uint8_t>(latin1)), byte) << "byte " << latin1;
  }
}

// Acs is the letter that selects a glyph in the terminal's alternate character set; 0 means there
// is none, and only the ASCII form can be used.
struct StandInCase {
  int Byte;
  char Ascii;
  char Acs;
};

TEST(Cp437StandIns, LinesShadesAndArrowsHaveAsciiAndLineDrawingForms) {
  const StandInCase cases[] = {
      {196, '-', 'q'}, {205, '=', 'q'}, {179, '|', 'x'}, {186, '|', 'x'}, {218, '+', 'l'},
      {201, '+', 'l'}, {191, '+', 'k'}, {192, '+', 'm'}, {217, '+', 'j'}, {197, '+', 'n'},
      {195, '+', 't'}, {180, '+', 'u'}, {194, '+', 'w'}, {193, '+', 'v'}, {176, '#', 'a'},
      {178, '#', 'a'}, {219, '#', '0'}, {24, '^', '-'},  {25, 'v', '.'},  {16, '>', '+'},
      {17, '<', ','},  {249, '.', '~'}, {248, 'o', 'f'}, {241, '+', 'g'}, {254, '#', 0},
      {130, 'e', 0},   {142, 'A', 0},   {65, 'A', 0},    {0, ' ', 0},     {255, ' ', 0},
  };
  for (const StandInCase& test : cases) {
    const Cp437StandIn standIn = StandInFor(static_cast<std::uint8_t>(test.Byte));
    EXPECT_EQ(standIn.Ascii, test.Ascii) << "byte " << test.Byte;
    EXPECT_EQ(standIn.Acs, test.Acs) << "byte " << test.Byte;
  }
}

TEST(Cp437StandIns, EveryStandInIsPrintableAsciiAndEveryLineLetterIsVt100) {
  constexpr std::string_view Vt100Letters = "`afgjklmnopqrstuvwxyz{|}~+,-.0h";
  for (int byte = 0; byte < 256; ++byte) {
    const Cp437StandIn standIn = StandInFor(static_cast<std::uint8_t>(byte));
    EXPECT_GE(standIn.Ascii, ' ') << "byte " << byte;
    EXPECT_LE(standIn.Ascii, '~') << "byte " << byte;
    if (standIn.Acs != 0) {
      EXPECT_NE(Vt100Letters.find(standIn.Acs), std::string_view::npos) << "byte " << byte;
    }
  }
}

TEST(Cp437Case, LettersAndTheSevenCodePagePairsChangeCase) {
  // The strings run in parallel: the byte at one place in lower is the partner of the byte at the
  // same place in upper, such as 0x84 and 0x8E. Converting there and back must restore the text,
  // so no two letters may share a partner.
  const std::string lower = "abcxyz\x84\x94\x81\x82\xA4\x86\x87";
  const std::string upper = "ABCXYZ\x8E\x99\x9A\x90\xA5\x8F\x80";
  std::string text = lower;
  ConvertToUpperCase(text);
  EXPECT_EQ(text, upper);
  ConvertToLowerCase(text);
  EXPECT_EQ(text, lower);
}

TEST(Cp437Case, NoOtherByteChanges) {
  // Both halves of each pair have to be listed, or the loop would demand that a real letter stay
  // unchanged. The 52 ASCII letters and 14 code page letters leave 190 bytes to check.
  const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      "\x8E\x99\x9A\x90\xA5\x8F\x80\x84\x94\x81\x82\xA4\x86\x87";
  for (int byte = 0; byte < 256; ++byte) {
    if (letters.find(static_cast<char>(byte)) != std::string::npos) continue;
    EXPECT_EQ(UpperCaseOf(static_cast<std::uint8_t>(byte)), byte) << "byte " << byte;
    EXPECT_EQ(LowerCaseOf(static_cast<std::uint8_t>(byte)), byte) << "byte " << byte;
  }
  // Letters without a partner in the code page: a grave, e circumflex, y diaeresis, sharp s.
  EXPECT_EQ(UpperCaseOf(0x85), 0x85);
  EXPECT_EQ(UpperCaseOf(0x88), 0x88);
  EXPECT_EQ(UpperCaseOf(0x98), 0x98);
  EXPECT_EQ(LowerCaseOf(0xE1), 0xE1);
}

// Whole texts are converted many bytes at a time: each byte, at each place of texts of
// lengths around those blocks, must come out as the byte-by-byte conversion says.
TEST(Cp437Case, EveryByteAtEveryPlaceOfALongerTextLowersAsAlone) {
  // The lengths sit just below, at and just above 8, 16 and 32, so the byte under test falls
  // inside a block, at its edges and in a leftover tail.
  for (const std::size_t length : {1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 50}) {
    for (std::size_t place = 0; place < length; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        // Around the byte: upper-case letters and the bytes next to 'A' and 'Z'.
        std::string text;
        // The filler repeats every eight bytes. '@', '[' and '`' lie directly beside the letter
        // ranges, so a range check that is off by one changes the filler too.
        for (std::size_t at = 0; at < length; ++at) text += "@AMZ[`az"[at % 8];
        text[place] = static_cast<char>(byte);
        std::string expected = text;
        // The expected text comes from the single-byte function alone, so a mistake in the block
        // conversion cannot hide in both sides.
        for (char& character : expected) {
          character = static_cast<char>(LowerCaseOf(static_cast<std::uint8_t>(character)));
        }
        ConvertToLowerCase(text);
        // The loops make 65792 texts, so the test stops at the first mismatch instead of reporting
        // thousands.
        ASSERT_EQ(text, expected) << "byte " << byte << " at " << place << " of " << length;
      }
    }
  }
}

}  // namespace
