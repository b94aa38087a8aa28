/*
 * Checks how PC text attributes turn into the SGR parameters a terminal understands, for four
 * kinds of terminal. Tables fix the colour numbers, the palette, the full setting for an attribute
 * and the shorter change from one attribute to another. The last test ties the two forms together:
 * it applies both to a virtual terminal and demands the same rendition. That equality is what lets
 * a change be sent in place of a full setting.
 */
#include "platform/pc_colours.h"
#include "platform/virtual_terminal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

TEST(PcColours, AnsiNumbersSwapRedAndBlue) {
  // PC and ANSI numbers differ in which bit is red and which is blue: bits 0 and 2 trade places,
  // so 1 becomes 4, 3 becomes 6, and 2, 5 and 7 stay. Brightness is left out of the result, so 9
  // also gives 4.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(AnsiColourOf(colour), expected[colour & 7]) << "colour " << colour;
  }
}

TEST(PcColours, PaletteIsTheCgaOne) {
  // Colour 6 breaks the pattern: its green is halved to 0x55, which makes brown instead of dark
  // yellow.
  const std::pair<int, std::uint32_t> cases[] = {
      {0, 0x000000}, {1, 0x0000AA}, {4, 0xAA0000},  {6, 0xAA5500},
      {7, 0xAAAAAA}, {8, 0x555555}, {14, 0xFFFF55}, {15, 0xFFFFFF},
  };
  for (const auto& [colour, rgb] : cases) EXPECT_EQ(PcColourRgb(colour), rgb) << colour;
}

// The low four bits of Attribute are the foreground, bits 4 to 6 the background and bit 7 the
// blink. With Blink false, bit 7 has no effect.
struct AttributeCase {
  int Attribute;
  ColourKind Kind;
  bool Blink;
  const char* Parameters;
};

TEST(PcColours, AttributesBecomeSgrForEachTerminalKind) {
  // Each setting opens with 0, which clears what was set before. For 0x9E, foreground 14 gives 93,
  // background 1 gives 44 and bit 7 adds 5. With eight colours brightness is sent as bold instead,
  // so 0x1F becomes 1;37;44.
  const AttributeCase cases[] = {
      {0x07, ColourKind::SixteenColours, true, "0;37;40"},
      {0x1F, ColourKind::SixteenColours, true, "0;97;44"},
      {0x70, ColourKind::SixteenColours, true, "0;30;47"},
      {0x4E, ColourKind::SixteenColours, true, "0;93;41"},
      {0x36, ColourKind::SixteenColours, true, "0;33;46"},
      {0x08, ColourKind::SixteenColours, true, "0;90;40"},
      {0x9E, ColourKind::SixteenColours, true, "0;5;93;44"},
      {0x9E, ColourKind::SixteenColours, false, "0;93;44"},
      {0x1F, ColourKind::EightColours, true, "0;1;37;44"},
      {0x08, ColourKind::EightColours, true, "0;1;30;40"},
      {0x17, ColourKind::EightColours, true, "0;37;44"},
      {0xCF, ColourKind::EightColours, true, "0;1;5;37;41"},
      // Without colours, as on the monochrome adapter: reverse video on grey, else plain (the
      // menu's highlight 0x20 must differ from its body 0x70).
      {0x07, ColourKind::Monochrome, true, "0"},
      {0x70, ColourKind::Monochrome, true, "0;7"},
      {0x74, ColourKind::Monochrome, true, "0;7"},
      {0x0F, ColourKind::Monochrome, true, "0;1"},
      {0x2F, ColourKind::Monochrome, true, "0;1"},
      {0x20, ColourKind::Monochrome, true, "0"},
      {0x4E, ColourKind::Monochrome, true, "0;1"},
      {0xF0, ColourKind::Monochrome, true, "0;5;7"},
      {0x70, ColourKind::TrueColour, true, "0;38;2;0;0;0;48;2;170;170;170"},
      {0x6E, ColourKind::TrueColour, true, "0;38;2;255;255;85;48;2;170;85;0"},
      {0x9E, ColourKind::TrueColour, false, "0;38;2;255;255;85;48;2;0;0;170"},
  };
  for (const AttributeCase& test : cases) {
    EXPECT_EQ(SgrForAttribute(static_cast<std::uint8_t>(test.Attribute), test.Kind, test.Blink),
              test.Parameters)
        << "attribute " << std::hex << test.Attribute;
  }
}

struct ChangeCase {
  int From;
  int To;
  ColourKind Kind;
  const char* Parameters;
};

TEST(PcColours, ChangesSendOnlyWhatDiffers) {
  // An attribute that is switched on can be added alone, as "1" for 0x17 to 0x1F. Switching bold,
  // blink or reverse off goes through 0, which also clears the colours, so those have to follow:
  // 0x1F to 0x17 sends 0;37;44. Attributes that look alike in monochrome, 0x70 and 0x74, need
  // nothing.
  const ChangeCase cases[] = {
      {0x07, 0x07, ColourKind::SixteenColours, ""},
      {0x07, 0x70, ColourKind::SixteenColours, "30;47"},
      {0x70, 0x74, ColourKind::SixteenColours, "31"},
      {0x70, 0x10, ColourKind::SixteenColours, "44"},
      {0x17, 0x1F, ColourKind::EightColours, "1"},
      {0x1F, 0x17, ColourKind::EightColours, "0;37;44"},
      {0x07, 0x87, ColourKind::EightColours, "5"},
      {0x87, 0x07, ColourKind::EightColours, "0;37;40"},
      {0x70, 0x7F, ColourKind::TrueColour, "38;2;255;255;255"},
      {0x07, 0x70, ColourKind::Monochrome, "7"},
      {0x70, 0x74, ColourKind::Monochrome, ""},
      {0x70, 0x07, ColourKind::Monochrome, "0"},
  };
  for (const ChangeCase& test : cases) {
    EXPECT_EQ(SgrChange(static_cast<std::uint8_t>(test.From), static_cast<std::uint8_t>(test.To),
                        test.Kind, true),
              test.Parameters)
        << std::hex << test.From << " to " << test.To;
  }
}

TEST(PcColours, EveryChangeLeavesTheTerminalAsTheFullSettingWould) {
  for (ColourKind kind : {ColourKind::TrueColour, ColourKind::SixteenColours,
                          ColourKind::EightColours, ColourKind::Monochrome}) {
    for (bool blink : {false, true}) {
      // Steps of 7 keep the run short yet still reach each foreground and each value of the upper
      // four bits: 37 starting attributes, each against 256 targets.
      for (int from = 0; from < 256; from += 7) {
        for (int to = 0; to < 256; ++to) {
          const auto fromAttribute = static_cast<std::uint8_t>(from);
          const auto toAttribute = static_cast<std::uint8_t>(to);
          VirtualRendition changed;
          VirtualTerminal::ApplySgr(changed, SgrForAttribute(fromAttribute, kind, blink));
          const std::string change = SgrChange(fromAttribute, toAttribute, kind, blink);
          // A terminal takes an SGR sequence without parameters as a reset, so an empty change has
          // to mean sending nothing.
          if (!change.empty()) VirtualTerminal::ApplySgr(changed, change);
          // Starts from a fresh rendition, so the target is reached without passing through the
          // first attribute.
          VirtualRendition direct;
          VirtualTerminal::ApplySgr(direct, SgrForAttribute(toAttribute, kind, blink));
          ASSERT_EQ(changed, direct)
              << "kind " << static_cast<int>(kind) << " from " << from << " to " << to;
        }
      }
    }
  }
}

}  // namespace
