// Code page 437 to terminal text and back: pages of any bytes rendered for UTF-8, Latin-1 and
// ASCII terminals (a full repaint, then the cells that changed), read back by a small
// terminal that must end up showing each cell's glyph or its stand-in; the page as text for
// the normal screen; and code points of any value through UnicodeToCp437.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_terminals.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal_kind.h"
#include "platform/terminal/terminal_output.h"

namespace {

constexpr int CellCount = PageRows * PageColumns;

// What a cell of the terminal shows.
struct Shown {
  char32_t Glyph = U' ';
  bool LineDrawing = false;
};

// A terminal that understands exactly what the renderer may send, and fails on anything else.
struct Screen {
  std::array<Shown, CellCount> Cells{};
  int Row = 1, Column = 1;
  bool LineDrawing = false;

  FUZZ_ORACLE void Put(char32_t glyph) {
    FUZZ_CHECK(Row >= 1 && Row <= PageRows && Column >= 1 && Column <= PageColumns);
    Cells[(Row - 1) * PageColumns + (Column - 1)] = {glyph, LineDrawing};
    if (Column < PageColumns) ++Column;
  }

  FUZZ_ORACLE std::size_t ControlSequence(std::string_view bytes, std::size_t index) {
    std::size_t end = index;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    FUZZ_CHECK(end < bytes.size());
    const std::string_view parameters = bytes.substr(index, end - index);
    const char final = bytes[end];
    if (final == 'H') {
      int numbers[2] = {0, 0}, which = 0;
      for (char character : parameters) {
        if (character == ';') {
          FUZZ_CHECK(++which < 2);
        } else {
          FUZZ_CHECK(character >= '0' && character <= '9');
          numbers[which] = numbers[which] * 10 + (character - '0');
        }
      }
      Row = std::max(numbers[0], 1);
      Column = std::max(numbers[1], 1);
    } else if (final == 'J') {
      FUZZ_CHECK(parameters == "2");
      Cells.fill(Shown{});
    } else {
      FUZZ_CHECK(final == 'm' || final == 'h' || final == 'l' || final == 'q');
    }
    return end + 1;
  }

  FUZZ_ORACLE void Feed(std::string_view bytes, GlyphSet glyphs) {
    for (std::size_t index = 0; index < bytes.size();) {
      const auto byte = static_cast<std::uint8_t>(bytes[index]);
      if (byte == 0x1b) {
        FUZZ_CHECK(index + 2 < bytes.size());
        if (bytes[index + 1] == '[') {
          index = ControlSequence(bytes, index + 2);
        } else {
          FUZZ_CHECK(bytes[index + 1] == '(');
          LineDrawing = bytes[index + 2] == '0';
          index += 3;
        }
      } else if (byte == 0x0E || byte == 0x0F) {
        LineDrawing = byte == 0x0E;
        ++index;
      } else {
        // No other control byte may reach the terminal as a glyph.
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
        if (glyphs == GlyphSet::Utf8) {
          const auto glyph = NextUtf8(bytes, index);
          FUZZ_CHECK(glyph.has_value());
          Put(*glyph);
        } else {
          FUZZ_CHECK(glyphs == GlyphSet::Latin1 ? (byte < 0x80 || byte >= 0xA0) : byte < 0x80);
          Put(byte);
          ++index;
        }
      }
    }
  }
};

// What the cell of a page byte must show: its glyph where the set has it, else the terminal's
// line-drawing character for it, else its ASCII stand-in.
FUZZ_ORACLE Shown Expected(std::uint8_t byte, const TerminalKind& kind) {
  const char32_t glyph = Cp437ToUnicode(byte);
  if (kind.Glyphs == GlyphSet::Utf8 || glyph < 0x80 ||
      (kind.Glyphs == GlyphSet::Latin1 && glyph >= 0xA0 && glyph <= 0xFF)) {
    return {glyph, false};
  }
  const Cp437StandIn standIn = StandInFor(byte);
  FUZZ_CHECK(standIn.Ascii >= 0x20 && standIn.Ascii < 0x7F);
  const char drawn = standIn.Acs ? kind.Alternate[static_cast<unsigned char>(standIn.Acs)] : 0;
  if (drawn != 0) return {static_cast<unsigned char>(drawn), true};
  return {static_cast<unsigned char>(standIn.Ascii), false};
}

FUZZ_ORACLE void CheckScreen(const Screen& screen, const std::uint8_t* page,
                             const TerminalKind& kind) {
  for (int cell = 0; cell < CellCount; ++cell) {
    const Shown want = Expected(page[cell * 2], kind);
    FUZZ_CHECK(screen.Cells[cell].Glyph == want.Glyph);
    FUZZ_CHECK(screen.Cells[cell].LineDrawing == want.LineDrawing);
  }
}

// The page as text for the normal screen: at most 25 lines of at most 80 glyphs, each a glyph
// the set can show.
FUZZ_ORACLE void CheckPageText(const std::uint8_t* page, int cursorRow, GlyphSet glyphs) {
  const std::string text = PageText(page, cursorRow, glyphs);
  int lines = 0, width = 0;
  for (std::size_t index = 0; index < text.size();) {
    if (text[index] == '\n') {
      ++lines, width = 0, ++index;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(text[index]);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    if (glyphs == GlyphSet::Utf8) {
      FUZZ_CHECK(NextUtf8(text, index).has_value());
    } else {
      FUZZ_CHECK(glyphs == GlyphSet::Latin1 || byte < 0x80);
      ++index;
    }
    FUZZ_CHECK(++width <= PageColumns);
  }
  FUZZ_CHECK(lines <= PageRows);
  FUZZ_CHECK(text.empty() || text.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  static const std::array<TerminalKind, 4> Kinds = {FuzzTerminalKind(0), FuzzTerminalKind(1),
                                                    FuzzTerminalKind(2), FuzzTerminalKind(3)};
  const std::uint8_t setup = provider.ConsumeIntegral<std::uint8_t>();
  const TerminalKind& kind = Kinds[setup % 4];

  std::array<std::uint8_t, PageBytes> page;
  for (int cell = 0; cell < CellCount; ++cell) page[cell * 2] = ' ', page[cell * 2 + 1] = 0x07;
  CursorState cursor;
  cursor.Row = provider.ConsumeIntegralInRange(0, PageRows + 1);
  cursor.Column = provider.ConsumeIntegralInRange(0, PageColumns + 1);
  cursor.Visible = provider.ConsumeBool();

  // Either the terminal's screen is unknown and the first render repaints it, or it shows the
  // blank page already (quicker, so the fuzzer gets further into the changes).
  ShownScreen shown;
  Screen screen;
  if (setup & 4) {
    shown.Known = true;
    std::copy(page.begin(), page.end(), shown.Cells.begin());
  }
  // Two rounds of writes to the page, each followed by a render: the first repaints (or sends
  // the cells that changed), the second sends the cells that changed.
  for (int round = 0; round < 2 && provider.remaining_bytes() > 0; ++round) {
    const int writes = provider.ConsumeIntegralInRange(0, 600);
    for (int write = 0; write < writes && provider.remaining_bytes() > 0; ++write) {
      const int cell = provider.ConsumeIntegralInRange(0, CellCount - 1);
      page[cell * 2] = provider.ConsumeIntegral<std::uint8_t>();
      page[cell * 2 + 1] = provider.ConsumeIntegral<std::uint8_t>();
    }
    const std::string out = RenderPage(page.data(), cursor, shown, kind);
    // A repaint sends each cell once, with an attribute change and a cursor move at most.
    FUZZ_CHECK(out.size() <= 64 + CellCount * 48);
    screen.Feed(out, kind.Glyphs);
    CheckScreen(screen, page.data(), kind);
  }
  // Nothing changed since the last render: nothing but the cursor is sent.
  if (shown.Known) FUZZ_CHECK(RenderPage(page.data(), cursor, shown, kind).size() <= 24);
  CheckPageText(page.data(), cursor.Row, kind.Glyphs);

  // Code points of any value: a byte found for one shows a glyph that maps back to it.
  while (provider.remaining_bytes() >= 4) {
    const auto codePoint = provider.ConsumeIntegral<std::uint32_t>() % 0x110000;
    if (const auto byte = UnicodeToCp437(codePoint); byte && *byte != 0 && *byte != 255) {
      FUZZ_CHECK(UnicodeToCp437(Cp437ToUnicode(*byte)) == byte);
    }
  }
  const auto latin1 = provider.ConsumeIntegral<std::uint8_t>();
  if (const auto byte = Latin1ToCp437(latin1)) {
    FUZZ_CHECK(Cp437ToUnicode(*byte) == latin1 || UnicodeToCp437(latin1) == byte);
  }
  return 0;
}
