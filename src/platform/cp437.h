// Code page 437, the PC's character set, against Unicode and the fallbacks of terminals that
// cannot show Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The Unicode code point of the glyph a PC shows for the byte. The control range 1-31 and 127
// give their glyphs (1 is a smiling face, 16 a right-pointing triangle); 0 and 255 give a space.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is the code point: ASCII stands for itself, and a few look-alikes
// (Greek small beta for sharp s, micro sign for mu) are accepted. No value when the code
// page lacks the character.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
// UnicodeToCp437 of the code points U+0080 to U+00FF (at code point - 0x80), 0 where the code
// page lacks the character: the letters of most European text, found without a call.
extern const std::array<std::uint8_t, 128> Latin1Cp437Bytes;

// A byte typed in a Latin-1 locale, as code page 437; no value when the code page lacks it.
std::optional<std::uint8_t> Latin1ToCp437(std::uint8_t byte);

// How a byte is shown on a terminal without Unicode: a printable ASCII stand-in, and where the
// glyph is a line, corner, shade or arrow, the VT100 alternate-character-set letter for it
// (as terminfo's acsc names them: 'q' a horizontal line, 'l' an upper-left corner, 'a' a
// shade), or 0 when the line-drawing set has nothing for it.
struct Cp437StandIn {
  char Ascii = ' ';
  char Acs = 0;
};
Cp437StandIn StandInFor(std::uint8_t byte);

// The program's case conversion: A-Z and a-z, and the seven letter pairs of the code page
// (Ä ä, Ö ö, Ü ü, É é, Ñ ñ, Å å, Ç ç). Every other byte stays as it is.
std::uint8_t UpperCaseOf(std::uint8_t byte);
std::uint8_t LowerCaseOf(std::uint8_t byte);
// Converts the text in place; characters beyond the code page (platform/unicode_text.h) stay
// as they are. ConvertToLowerCase returns true when the text holds such characters.
void ConvertToUpperCase(std::string& text);
bool ConvertToLowerCase(std::string& text);
