// PC text attributes as terminal colours (SGR parameters).
#pragma once

#include <cstdint>
#include <string>

// How a terminal can show the sixteen PC colours.
enum class ColourKind {
  TrueColour,      // exact RGB: the CGA palette itself
  SixteenColours,  // the terminal's sixteen colours; bright foregrounds as 90-97
  EightColours,    // the terminal's eight colours; bright foregrounds shown bold
  Monochrome,      // no colours, as the PC's monochrome adapter shows attributes: reverse
                   // video on the grey background, bright foregrounds bold
};

// The CGA palette entry of a PC colour 0-15, as 0xRRGGBB.
std::uint32_t PcColourRgb(int colour);

// The ANSI colour number 0-7 of a PC colour's low three bits (red and blue swap places).
int AnsiColourOf(int colour);

// The SGR parameters (the text between CSI and 'm') that show the attribute, foreground in bits
// 0-3, background in bits 4-6, blink in bit 7, from any previous state: they start with a
// reset. Blink is shown only when `blinkShown`.
std::string SgrForAttribute(std::uint8_t attribute, ColourKind kind, bool blinkShown);

// The SGR parameters that take the terminal from showing attribute `from` to showing `to`:
// only the parts that differ, or a reset and all of `to` when bold or blink must go off.
// Empty when nothing visible changes.
std::string SgrChange(std::uint8_t from, std::uint8_t to, ColourKind kind, bool blinkShown);
