/*
 * Turns PC text attributes into SGR parameters by way of a Rendition, the look an attribute has
 * under one ColourKind. SgrForAttribute writes a Rendition out in full, while SgrChange compares
 * two and writes the difference. Nothing here remembers what the terminal shows, so the caller of
 * SgrChange must pass that attribute as `from`.
 */
#include "platform/pc_colours.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 16> CgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// One attribute as a terminal shows it: the colour parameters and the two flags.
struct Rendition {
  // Both colours stay empty for Monochrome, and empty ones are never written.
  std::string Foreground;
  std::string Background;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
};

// The colour indexes the palette unmasked, so it must be 0-15. Selector 38 with colour 6 gives
// "38;2;170;85;0".
std::string RgbParameters(int selector, int colour) {
  const std::uint32_t rgb = CgaPalette[colour];
  return std::to_string(selector) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

Rendition RenditionOf(std::uint8_t attribute, ColourKind kind, bool blinkShown) {
  const int foreground = attribute & 0x0F;
  // Three bits only, since bit 7 is blink: 0x9F is foreground 15 on background 1, blinking if
  // blinkShown.
  const int background = (attribute >> 4) & 0x07;
  Rendition rendition;
  rendition.Blink = blinkShown && (attribute & 0x80) != 0;
  switch (kind) {
    case ColourKind::TrueColour:
      rendition.Foreground = RgbParameters(38, foreground);
      rendition.Background = RgbParameters(48, background);
      break;
    case ColourKind::SixteenColours:
      // Colour 12 is bright and has ANSI number 1, so it becomes 91.
      rendition.Foreground = std::to_string((foreground < 8 ? 30 : 90) + AnsiColourOf(foreground));
      rendition.Background = std::to_string(40 + AnsiColourOf(background));
      break;
    case ColourKind::EightColours:
      rendition.Foreground = std::to_string(30 + AnsiColourOf(foreground));
      rendition.Background = std::to_string(40 + AnsiColourOf(background));
      rendition.Bold = foreground >= 8;
      break;
    case ColourKind::Monochrome:
      rendition.Reverse = background == 7;
      rendition.Bold = foreground >= 8;
      break;
  }
  return rendition;
}

void Append(std::string& parameters, const std::string& part) {
  if (!parameters.empty()) parameters += ';';
  parameters += part;
}

}  // namespace

std::uint32_t PcColourRgb(int colour) { return CgaPalette[colour & 0x0F]; }

int AnsiColourOf(int colour) {
  // Bit 1 (green) stays while bits 0 and 2 trade places: 1 becomes 4, 6 becomes 3. Bit 3 is
  // dropped.
  return (colour & 0x02) | ((colour & 0x01) << 2) | ((colour & 0x04) >> 2);
}

std::string SgrForAttribute(std::uint8_t attribute, ColourKind kind, bool blinkShown) {
  const Rendition to = RenditionOf(attribute, kind, blinkShown);
  // The reset comes first, as it would wipe out anything before it. 0x1F in EightColours gives
  // "0;1;37;44".
  std::string parameters = "0";
  if (to.Bold) Append(parameters, "1");
  if (to.Blink) Append(parameters, "5");
  if (to.Reverse) Append(parameters, "7");
  if (!to.Foreground.empty()) Append(parameters, to.Foreground);
  if (!to.Background.empty()) Append(parameters, to.Background);
  return parameters;
}

std::string SgrChange(std::uint8_t from, std::uint8_t to, ColourKind kind, bool blinkShown) {
  const Rendition was = RenditionOf(from, kind, blinkShown);
  const Rendition now = RenditionOf(to, kind, blinkShown);
  // A flag is turned off by the reset, which also clears the colours, so everything is written
  // again: 0x1F to 0x17 in EightColours gives "0;37;44".
  if ((was.Bold && !now.Bold) || (was.Blink && !now.Blink) || (was.Reverse && !now.Reverse)) {
    return SgrForAttribute(to, kind, blinkShown);
  }
  std::string parameters;
  if (now.Bold && !was.Bold) Append(parameters, "1");
  if (now.Blink && !was.Blink) Append(parameters, "5");
  if (now.Reverse && !was.Reverse) Append(parameters, "7");
  if (now.Foreground != was.Foreground) Append(parameters, now.Foreground);
  if (now.Background != was.Background) Append(parameters, now.Background);
  // From 0x07 to 0x17 in SixteenColours this is just "44". An empty result must not be sent, since
  // CSI m without parameters is itself a reset.
  return parameters;
}
