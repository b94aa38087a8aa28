// The text a user brings, through the carrier, the screen and the terminal: random bytes read
// as UTF-8 (a file's text), as code page 437 bytes (a file's or a name's), as code points (what
// is typed), or taken as carried text as they stand (marks anywhere, a mark before a C1
// control), put on the page and rendered for a UTF-8 and a Latin-1 terminal. The bytes sent,
// and the page as text for the normal screen, hold no control but the renderer's own
// sequences, no C1 control and no bidi control. Text the carrier makes keeps its invariant
// (every mark followed by one whole character), and text carried from UTF-8 comes back
// through Utf8Text as its NFC (utf8proc's, the oracle), each character as the glyph Xel
// draws for it. With bit 7 of the setup the text is then edited as the line editor edits a
// UserText: characters inserted and erased at any byte, inside a marked character too, and
// the invariant holds after each edit.
#include <fuzzer/FuzzedDataProvider.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_terminals.h"
#include "platform/cp437.h"
#include "platform/pc_services.h"
#include "platform/terminal/terminal_output.h"
#include "platform/unicode_text.h"
#include "platform/user_text.h"
#include "platform/utf8.h"
#include "screen/screen.h"

namespace {

// Characters worth meeting often: the control-range glyphs (→ is the byte 26), box corners
// whose bytes look like UTF-8 after a mark, C0 and C1 controls, bidi controls, combining
// marks, a joiner, wide and unassigned characters.
constexpr std::array<char32_t, 24> Interesting = {
    0x2192, 0x2190, 0x266A, 0x25CB, 0x2500, 0x2510, 0x252C, 0x00A2, 0x001A,  0x001B, 0x0009, 0x0085,
    0x009B, 0x202E, 0x2066, 0x200F, 0x061C, 0x0301, 0x200D, 0x65E5, 0x1F600, 0x0378, 0x00A0, 0x03B2,
};

FUZZ_ORACLE bool BidiControl(char32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x200E ||
         codePoint == 0x200F || codePoint == 0x061C;
}

// The character at index is one the glyph set shows: no C0, DEL, C1 or bidi control, and whole
// UTF-8 in a UTF-8 set. Moves index past it.
FUZZ_ORACLE void CheckShownCharacter(std::string_view text, std::size_t& index, GlyphSet glyphs) {
  const auto byte = static_cast<std::uint8_t>(text[index]);
  FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
  if (glyphs == GlyphSet::Utf8) {
    const auto character = NextUtf8(text, index);
    FUZZ_CHECK(character.has_value());
    FUZZ_CHECK(*character < 0x7F || *character >= 0xA0);
    FUZZ_CHECK(!BidiControl(*character));
  } else {
    FUZZ_CHECK(byte < 0x80 || byte >= 0xA0);
    ++index;
  }
}

// No byte a terminal acts on but the renderer's own sequences: CSI sequences and the
// character-set selections; every other byte is a character the glyph set shows.
FUZZ_ORACLE void CheckSent(std::string_view bytes, GlyphSet glyphs) {
  for (std::size_t index = 0; index < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[index]);
    if (byte == 0x1b) {
      FUZZ_CHECK(index + 2 < bytes.size());
      if (bytes[index + 1] == '(') {
        index += 3;
        continue;
      }
      FUZZ_CHECK(bytes[index + 1] == '[');
      index += 2;
      while (index < bytes.size() && bytes[index] >= 0x20 && bytes[index] < 0x40) ++index;
      FUZZ_CHECK(index < bytes.size() && bytes[index] >= 0x40 && bytes[index] <= 0x7E);
      ++index;
      continue;
    }
    CheckShownCharacter(bytes, index, glyphs);
  }
}

// Text that may be written out (Utf8Text's, or the page as text for the normal screen, with
// lines): characters of the glyph set, nothing else.
FUZZ_ORACLE void CheckText(std::string_view text, GlyphSet glyphs, bool lines) {
  for (std::size_t index = 0; index < text.size();) {
    if (lines && text[index] == '\n') {
      ++index;
      continue;
    }
    CheckShownCharacter(text, index, glyphs);
  }
}

// Every mark of text the carrier made begins one whole character beyond ASCII.
FUZZ_ORACLE void CheckCarried(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    if (text[at] == CharacterMark) {
      FUZZ_CHECK(character.End > at + 1);
      FUZZ_CHECK(character.CodePoint >= 0xA0 && !BidiControl(character.CodePoint));
    }
    at = character.End;
  }
}

// What Utf8Text gives of UTF-8 text carried: its NFC, each character as Xel shows it (the
// glyph of the code page 437 byte it is carried as, "?" for what may not be shown).
FUZZ_ORACLE std::string ExpectedUtf8(std::string_view utf8) {
  utf8proc_uint8_t* normalized = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &normalized,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  FUZZ_CHECK(length >= 0);
  const std::string nfc(reinterpret_cast<const char*>(normalized),
                        static_cast<std::size_t>(length));
  std::free(normalized);
  std::string expected;
  for (std::size_t index = 0; index < nfc.size();) {
    const char32_t codePoint = NextUtf8(nfc, index).value_or(0xFFFD);
    char32_t shown = codePoint;
    if (const auto byte = UnicodeToCp437(codePoint)) {
      shown = *byte == 255 ? 0xA0 : *byte >= 32 && *byte < 127 ? *byte : Cp437ToUnicode(*byte);
    } else {
      const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
      if (codePoint < 0xA0 || BidiControl(codePoint) || category == UTF8PROC_CATEGORY_CN ||
          category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CS ||
          category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP) {
        shown = '?';
      }
    }
    char bytes[4];
    expected.append(bytes, static_cast<std::size_t>(EncodeUtf8(shown, bytes)));
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  static const std::array<TerminalKind, 2> Kinds = {FuzzTerminalKind(0), FuzzTerminalKind(1)};
  const auto setup = provider.ConsumeIntegral<std::uint8_t>();
  const TerminalKind& kind = Kinds[setup & 1];
  const int row = provider.ConsumeIntegralInRange(1, PageRows);
  const int column = provider.ConsumeIntegralInRange(1, PageColumns);
  const std::string input = provider.ConsumeRandomLengthString(400);

  std::string text;
  switch ((setup >> 1) % 4) {
    case 0:  // a file's text in UTF-8, read as code page 437 where it is not
      if (const auto carried = CarriedText(input)) {
        text = *carried;
        FUZZ_CHECK(Utf8Text(text) == ExpectedUtf8(input));
      } else {
        for (const char byte : input) AppendCodePageByte(text, static_cast<std::uint8_t>(byte));
      }
      CheckCarried(text);
      break;
    case 1:  // code page 437 bytes
      for (const char byte : input) AppendCodePageByte(text, static_cast<std::uint8_t>(byte));
      CheckCarried(text);
      break;
    case 2:  // typed characters: any code point, the interesting ones often
      for (std::size_t at = 0; at + 3 < input.size(); at += 4) {
        std::uint32_t value = 0;
        for (int part = 0; part < 4; ++part) {
          value =
              value << 8 | static_cast<std::uint8_t>(input[at + static_cast<std::size_t>(part)]);
        }
        AppendCharacter(text, value % 2 == 0 ? Interesting[(value / 2) % Interesting.size()]
                                             : (value / 2) % 0x110000);
      }
      CheckCarried(text);
      break;
    default:  // bytes taken as carried text as they stand: marks anywhere
      text = input;
      break;
  }
  if ((setup & 0x80) != 0) {
    UserText edited = UserText::FromCarried(text);
    CheckCarried(edited.Carried());
    while (provider.remaining_bytes() > 0) {
      const auto position = provider.ConsumeIntegralInRange<std::size_t>(0, edited.size());
      const auto what = provider.ConsumeIntegral<std::uint16_t>();
      const unsigned value = what / 3u;
      const std::size_t before = edited.size();
      if (what % 3 == 0) {
        edited.Erase(position, position + value % 8);
        FUZZ_CHECK(edited.size() <= before);
      } else {
        const std::size_t after =
            what % 3 == 1 ? edited.InsertCodePageByte(position, static_cast<std::uint8_t>(value))
                          : edited.Insert(position, Interesting[value % Interesting.size()]);
        FUZZ_CHECK(edited.size() > before && after <= edited.size());
      }
      CheckCarried(edited.Carried());
    }
    text = edited.Carried();
  }
  CheckText(Utf8Text(text), GlyphSet::Utf8, false);

  for (int cell = 0; cell < PlaneCells; ++cell) {
    TextPage()[cell * 2] = ' ';
    TextPage()[cell * 2 + 1] = 0x07;
  }
  std::fill_n(TextPlane(), PlaneCells, PlaneCell{});
  PutText(row, column, text, 0x1F);
  const PlaneCell* plane = kind.Glyphs == GlyphSet::Utf8 ? TextPlane() : nullptr;
  CursorState cursor;
  ShownScreen shown;
  CheckSent(RenderPage(TextPage(), cursor, shown, kind, plane), kind.Glyphs);
  CheckText(PageText(TextPage(), PageRows, kind.Glyphs, plane), kind.Glyphs, true);
  return 0;
}
