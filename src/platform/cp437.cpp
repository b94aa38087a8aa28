#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/unicode_text.h"

namespace {

// Glyphs of bytes 0-31 and 128-255; 32-127 are ASCII but for 127, the house.
constexpr std::array<char32_t, 32> ControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
};
constexpr char32_t HouseGlyph = 0x2302;

// Indexed by byte - 128: byte 130 is entry 2, 0x00E9.
constexpr std::array<char32_t, 128> UpperGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // 248
};

// Characters that other code pages and keyboards produce for a glyph of code page 437.
struct LookAlike {
  char32_t CodePoint;
  std::uint8_t Byte;
};
// These work one way only: 0x03BC is accepted as byte 230, but byte 230 converts back to 0x00B5.
// Being few, they are searched in turn and need no order.
constexpr std::array<LookAlike, 8> LookAlikes = {{
    {0x00A0, 255},  // no-break space
    {0x03B2, 225},  // Greek small beta, drawn as sharp s
    {0x03BC, 230},  // Greek small mu
    {0x2126, 234},  // ohm sign
    {0x2211, 228},  // n-ary summation
    {0x2205, 237},  // empty set, drawn as phi
    {0x2208, 238},  // element of, drawn as epsilon
    {0x22C5, 249},  // dot operator
}};

// Stand-ins of bytes 0-31 and 128-255: the ASCII character, then the line-drawing letter.
constexpr std::array<Cp437StandIn, 32> ControlStandIns = {{
    {' ', 0},   {'o', 0},   {'o', 0},   {'v', 0},   {'*', '`'}, {'*', 0}, {'*', 0},   {'*', '~'},
    {'#', 0},   {'o', 0},   {'#', 0},   {'o', 0},   {'+', 0},   {'d', 0}, {'d', 0},   {'*', 0},
    {'>', '+'}, {'<', ','}, {'|', 0},   {'!', 0},   {'P', 0},   {'S', 0}, {'_', 0},   {'|', 0},
    {'^', '-'}, {'v', '.'}, {'>', '+'}, {'<', ','}, {'L', 0},   {'-', 0}, {'^', '-'}, {'v', '.'},
}};

// Indexed by byte - 128, in step with UpperGlyphs. Single and double lines share a letter and
// differ only in ASCII: byte 196 is '-' or 'q', byte 205 '=' or 'q'.
constexpr std::array<Cp437StandIn, 128> UpperStandIns = {{
    {'C', 0},   {'u', 0},   {'e', 0},   {'a', 0},   {'a', 0},   {'a', 0},   {'a', 0},   {'c', 0},
    {'e', 0},   {'e', 0},   {'e', 0},   {'i', 0},   {'i', 0},   {'i', 0},   {'A', 0},   {'A', 0},
    {'E', 0},   {'a', 0},   {'A', 0},   {'o', 0},   {'o', 0},   {'o', 0},   {'u', 0},   {'u', 0},
    {'y', 0},   {'O', 0},   {'U', 0},   {'c', 0},   {'L', '}'}, {'Y', 0},   {'P', 0},   {'f', 0},
    {'a', 0},   {'i', 0},   {'o', 0},   {'u', 0},   {'n', 0},   {'N', 0},   {'a', 0},   {'o', 0},
    {'?', 0},   {'-', 0},   {'-', 0},   {'%', 0},   {'%', 0},   {'!', 0},   {'<', 0},   {'>', 0},
    {'#', 'a'}, {'#', 'a'}, {'#', 'a'}, {'|', 'x'}, {'+', 'u'}, {'+', 'u'}, {'+', 'u'}, {'+', 'k'},
    {'+', 'k'}, {'+', 'u'}, {'|', 'x'}, {'+', 'k'}, {'+', 'j'}, {'+', 'j'}, {'+', 'j'}, {'+', 'k'},
    {'+', 'm'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'-', 'q'}, {'+', 'n'}, {'+', 't'}, {'+', 't'},
    {'+', 'm'}, {'+', 'l'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'=', 'q'}, {'+', 'n'}, {'+', 'v'},
    {'+', 'v'}, {'+', 'w'}, {'+', 'w'}, {'+', 'm'}, {'+', 'm'}, {'+', 'l'}, {'+', 'l'}, {'+', 'n'},
    {'+', 'n'}, {'+', 'j'}, {'+', 'l'}, {'#', '0'}, {'#', 0},   {'#', 0},   {'#', 0},   {'#', 0},
    {'a', 0},   {'B', 0},   {'G', 0},   {'p', '{'}, {'S', 0},   {'s', 0},   {'u', 0},   {'t', 0},
    {'F', 0},   {'O', 0},   {'O', 0},   {'d', 0},   {'8', 0},   {'f', 0},   {'e', 0},   {'n', 0},
    {'=', 0},   {'+', 'g'}, {'>', 'z'}, {'<', 'y'}, {'(', 0},   {')', 0},   {'/', 0},   {'~', 0},
    {'o', 'f'}, {'.', '~'}, {'.', '~'}, {'v', 0},   {'n', 0},   {'2', 0},   {'#', 0},   {' ', 0},
}};

// The code page's own letter pairs, upper case first.
struct CasePair {
  std::uint8_t Upper;
  std::uint8_t Lower;
};
// A letter whose other case the code page lacks has no entry here and so is left alone by both
// conversions.
constexpr std::array<CasePair, 7> CasePairs = {
    {{142, 132}, {153, 148}, {154, 129}, {144, 130}, {165, 164}, {143, 134}, {128, 135}}};

// The case conversion of every byte, one table each way.
using CaseTable = std::array<std::uint8_t, 256>;
constexpr CaseTable MakeCaseTable(bool toUpper) {
  CaseTable table{};
  // Every byte first maps to itself, so only the letters need entries of their own below. The
  // counter is an int because an eight-bit one would wrap to 0 before reaching 256.
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<std::uint8_t>(byte);
  for (int letter = 'A'; letter <= 'Z'; ++letter) {
    if (toUpper) {
      // In ASCII a small letter lies 32 above its capital: 'Q' is 81 and 'q' 113.
      table[letter + 32] = static_cast<std::uint8_t>(letter);
    } else {
      table[letter] = static_cast<std::uint8_t>(letter + 32);
    }
  }
  for (const CasePair& pair : CasePairs) {
    if (toUpper) {
      table[pair.Lower] = pair.Upper;
    } else {
      table[pair.Upper] = pair.Lower;
    }
  }
  return table;
}
constexpr CaseTable UpperCaseTable = MakeCaseTable(true);
constexpr CaseTable LowerCaseTable = MakeCaseTable(false);

// Every glyph of bytes 1-254 with its byte, sorted by code point, for the search back.
struct GlyphByte {
  char32_t CodePoint;
  std::uint8_t Byte;
};
// The table is a local static, so it is filled and sorted once, at the first call, and shared by
// later ones.
const std::array<GlyphByte, 254>& GlyphsInOrder() {
  static const std::array<GlyphByte, 254> table = [] {
    std::array<GlyphByte, 254> glyphs{};
    // Bytes 0 and 255 are left out because both show a space, which would put the code point of
    // byte 32 in the list three times. Without them each code point occurs once, and the search
    // has a single answer.
    for (int byte = 1; byte < 255; ++byte) {
      glyphs[byte - 1] = {Cp437ToUnicode(static_cast<std::uint8_t>(byte)),
                          static_cast<std::uint8_t>(byte)};
    }
    std::sort(glyphs.begin(), glyphs.end(),
              [](const GlyphByte& a, const GlyphByte& b) { return a.CodePoint < b.CodePoint; });
    return glyphs;
  }();
  return table;
}

}  // namespace

// Built from the glyph tables, at compile time.
constinit const std::array<std::uint8_t, 128> Latin1Cp437Bytes = [] {
  std::array<std::uint8_t, 128> bytes{};
  for (std::size_t byte = 128; byte < 255; ++byte) {
    const char32_t glyph = UpperGlyphs[byte - 128];
    if (glyph >= 0x80 && glyph < 0x100) bytes[glyph - 0x80] = static_cast<std::uint8_t>(byte);
  }
  for (std::size_t byte = 0; byte < 32; ++byte) {
    const char32_t glyph = ControlGlyphs[byte];
    if (glyph >= 0x80 && glyph < 0x100) bytes[glyph - 0x80] = static_cast<std::uint8_t>(byte);
  }
  for (const LookAlike& alike : LookAlikes) {
    if (alike.CodePoint >= 0x80 && alike.CodePoint < 0x100)
      bytes[alike.CodePoint - 0x80] = alike.Byte;
  }
  return bytes;
}();

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 32) return ControlGlyphs[byte];
  // This test must come before the next one, which would pass 127 through as an ASCII character.
  if (byte == 127) return HouseGlyph;
  if (byte < 128) return byte;
  return UpperGlyphs[byte - 128];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 128) return static_cast<std::uint8_t>(codePoint);
  if (codePoint < 0x100) {
    const std::uint8_t byte = Latin1Cp437Bytes[codePoint - 0x80];
    if (byte != 0) return byte;
    return std::nullopt;
  }
  const auto& glyphs = GlyphsInOrder();
  if (codePoint > glyphs.back().CodePoint) return std::nullopt;  // CJK, kana, emoji: at once
  const auto found = std::lower_bound(
      glyphs.begin(), glyphs.end(), codePoint,
      [](const GlyphByte& glyph, char32_t wanted) { return glyph.CodePoint < wanted; });
  if (found != glyphs.end() && found->CodePoint == codePoint) return found->Byte;
  for (const LookAlike& alike : LookAlikes) {
    if (alike.CodePoint == codePoint) return alike.Byte;
  }
  return std::nullopt;
}

// Latin-1 bytes equal the first 256 Unicode code points, so no table of its own is needed: 0xE9 is
// looked up as U+00E9 and gives 130.
std::optional<std::uint8_t> Latin1ToCp437(std::uint8_t byte) { return UnicodeToCp437(byte); }

Cp437StandIn StandInFor(std::uint8_t byte) {
  if (byte < 32) return ControlStandIns[byte];
  if (byte == 127) return {'^', 0};
  if (byte < 128) return {static_cast<char>(byte), 0};
  return UpperStandIns[byte - 128];
}

std::uint8_t UpperCaseOf(std::uint8_t byte) { return UpperCaseTable[byte]; }
std::uint8_t LowerCaseOf(std::uint8_t byte) { return LowerCaseTable[byte]; }

namespace {

// Converts the code page 437 bytes of a text that carries characters beyond the code page,
// which stay as they are (platform/unicode_text.h), from the character at start on.
void ConvertCodePageBytes(std::string& text, const CaseTable& table, std::size_t start = 0) {
  for (std::size_t at = start; at < text.size();) {
    // A byte other than the mark is always a code page 437 character of its own.
    const TextCharacter character =
        text[at] != CharacterMark ? TextCharacter{at, at + 1, 0, 0} : TextCharacterAt(text, at);
    if (character.Byte >= 0)
      text[at] = static_cast<char>(table[static_cast<std::uint8_t>(text[at])]);
    at = character.End;
  }
}

}  // namespace

void ConvertToUpperCase(std::string& text) {
  if (HasMarkedCharacters(text)) return ConvertCodePageBytes(text, UpperCaseTable);
  for (char& character : text) {
    character = static_cast<char>(UpperCaseTable[static_cast<std::uint8_t>(character)]);
  }
}

bool ConvertToLowerCase(std::string& text) {
  char* bytes = text.data();
  std::size_t index = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time, 'A'-'Z' given their 32 more and the bytes of 128 and up (negative
  // as signed bytes, so never taken for A-Z) through the table. A block with the mark stops
  // this: the bytes before it are code page 437 bytes, converted already.
  for (; index + 16 <= text.size(); index += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(CharacterMark))) != 0) {
      ConvertCodePageBytes(text, LowerCaseTable, index);
      return true;
    }
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)),
                                        _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + index),
                     _mm_add_epi8(block, _mm_and_si128(upper, _mm_set1_epi8(32))));
    for (auto high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0; high &= high - 1) {
      char& byte = bytes[index + static_cast<std::size_t>(std::countr_zero(high))];
      byte = static_cast<char>(LowerCaseTable[static_cast<std::uint8_t>(byte)]);
    }
  }
#endif
  for (; index < text.size(); ++index) {
    if (bytes[index] == CharacterMark) {
      ConvertCodePageBytes(text, LowerCaseTable, index);
      return true;
    }
    bytes[index] = static_cast<char>(LowerCaseTable[static_cast<std::uint8_t>(bytes[index])]);
  }
  return false;
}
