// Text beyond code page 437: how the program's strings carry it, and its measure in cells.
//
// Every string of the program is code page 437 bytes, one cell each. The text a user brings (a
// question file, a file name, what is typed) may hold characters the code page lacks: each is
// carried in the string as the byte 26 (CharacterMark) followed by the character's UTF-8. The
// byte 26 is also the code page's own →: in carried text that glyph is the mark followed by the
// UTF-8 of U+2192, read back as the byte 26, so that every mark is followed by one whole
// character beyond ASCII and no reader takes the bytes after a → for a character. Carried text
// is made only by AppendCharacter and AppendCodePageByte (and CarriedText, which uses them); a
// text without the mark is exactly the code page 437 text it always was.
//
// A text is shown as cell characters: a character and the zero-width ones after it (combining
// marks, variation selectors, joiners), which join its cell. A double-width character (East
// Asian Wide and Fullwidth, emoji) takes two cells. Widths are the C library's wcwidth in
// C.UTF-8, the table terminals count by, the same in every locale; text is normalized to NFC
// when it enters (CarriedText). No control character is ever carried or shown as itself: a C0
// byte is its code page 437 glyph, and a C1 control or a bidi control is "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr char CharacterMark = '\x1A';

// True when the text holds a character carried after CharacterMark.
inline bool HasMarkedCharacters(std::string_view text) {
  return text.find(CharacterMark) != std::string_view::npos;
}

// One character of a text, from Start to End: a code page 437 byte or a marked character.
// CodePoint is the character (Cp437ToUnicode of a byte); Byte, for a code page 437 character
// (the marked → among them), its byte, else -1.
struct TextCharacter {
  std::size_t Start = 0;
  std::size_t End = 0;
  char32_t CodePoint = 0;
  int Byte = -1;
};
// The character that begins at start (start < text.size()). A mark without a character after
// it is the byte 26 itself.
TextCharacter TextCharacterAt(std::string_view text, std::size_t start);

// One cell character: the characters from Start to End, taking Cells cells, never cut. A
// glyph is a character and the zero-width ones that join its cell (1 or 2 cells); a zero-width
// character at the start of a text sits on a blank cell of its own. A cell character is a
// glyph, or glyphs that zero-width joiners join (an emoji ZWJ sequence: each part its own cells).
struct CellCharacter {
  std::size_t Start = 0;
  std::size_t End = 0;
  int Cells = 1;
};
CellCharacter CellCharacterAt(std::string_view text, std::size_t start);
// The glyph that begins at start: the cell character itself, or its first part.
CellCharacter GlyphAt(std::string_view text, std::size_t start);

// The start of the cell character before the one that begins at position (position > 0).
std::size_t PreviousCellCharacter(std::string_view text, std::size_t position);

// The cells the text takes: the one measure of every text that is placed, cut or scrolled.
int TextWidth(std::string_view text);

// The cells from firstCell (0-based) on, at most cells of them; half of a double-width
// character at either end is shown as a blank.
std::string CellSpan(std::string_view text, int firstCell, int cells);
// The first cells of the text, and its last cells, as CellSpan gives them.
std::string LeftCells(std::string_view text, int cells);
std::string RightCells(std::string_view text, int cells);

// The cells of a text and the cell a byte position stands at: the cells before it.
int CellsBefore(std::string_view text, std::size_t position);
// The byte position of the cell character that covers the cell (0-based), or text.size()
// past the text's end.
std::size_t PositionOfCell(std::string_view text, int cell);

// A character as the program carries it: its code page 437 byte, or the mark and its UTF-8.
// A character the program cannot show (a control, a bidi or format control, an unassigned code
// point) is "?". A code point below 128 is its byte, a control among them the glyph the code
// page draws for it.
void AppendCharacter(std::string& text, char32_t codePoint);
// A code page 437 character as the program carries it: the byte, or for 26 (→) the mark and
// U+2192.
void AppendCodePageByte(std::string& text, std::uint8_t byte);

// Where TakeLatinUtf8 stops, besides at a character it does not take: at a carriage return and
// Ctrl-Z only (a question file's line, whose other controls are characters), or at every
// control (a deck's card text, in which a control becomes a blank or "?").
enum class LatinStops { LineEnds, Controls };

// Appends the carried text of the UTF-8 at the start that is ASCII (but the stops) or
// two-byte UTF-8 of characters code page 437 has (below U+0300, which NFC never changes; none
// of them 26), at most room characters, each as its byte: what AppendCharacter gives for each,
// sixteen bytes at a time without the decoder (the text of European languages). Line feeds
// taken are counted in lineFeeds. Returns the bytes taken: the caller goes on from there (a
// call takes at most 256 characters). Blocks are read only within the text's last 32 bytes
// but the end: a caller whose text is short may pad it with zero bytes.
std::size_t TakeLatinUtf8(std::string_view utf8, std::size_t room, LatinStops stopAt,
                          std::string& out, std::size_t& lineFeeds);

// UTF-8 text as the program carries it, normalized to NFC; no value when it is not valid
// UTF-8 (the caller keeps its own reading of the bytes).
std::optional<std::string> CarriedText(std::string_view utf8);

// True when a text that holds the character may change under NFC: a combining character, one
// that composes with the one before it, or one NFC replaces. Code points below U+0300 never do.
bool NeedsNormalizing(char32_t codePoint);
// NFC over a text carried from UTF-8 (one that holds a character NeedsNormalizing names).
void NormalizeText(std::string& text);

// The one UTF-8 form of a text, for a file, a terminal or a comparison: printable ASCII as
// itself, every other code page 437 byte as its glyph (0 as a space, 255 as the no-break space
// it stands for), each marked character as itself. Of a text carried from UTF-8 it is that
// UTF-8 in NFC, its controls as the glyphs Xel shows for them. Nothing in it is a control.
void AppendUtf8Text(std::string& utf8, std::string_view text);
std::string Utf8Text(std::string_view text);

// The code point a terminal is sent for a character of a text: the character, or "?" for a
// control, a bidi or format control (which would reorder or hide what is around it).
char32_t ShownCodePoint(char32_t codePoint);

// The UTF-8 a cell shows for a glyph of the text (GlyphAt), at most `capacity` bytes (whole
// characters only), without its joiner, which a terminal would join to the next cell's
// character; empty when the cell's page byte shows it (a code page 437 character with nothing
// else joined).
std::string CellUtf8(std::string_view text, const CellCharacter& character, std::size_t capacity);

// Lower-casing and the capital first letter of a question or an answer: code page 437 bytes by
// the program's own conversion (platform/cp437.h), every other cased character by Unicode's
// simple case mapping, taken back to its byte where code page 437 has the result.
void LowerCaseText(std::string& text);
void CapitalFirstLetter(std::string& text);

// The order of questions: code page 437 text as its bytes compare, every marked character
// after every byte, marked characters by code point. Negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);

// The characters of the text, each counted once, as the line rules count them; counting stops
// at limit.
std::size_t CharacterCount(std::string_view text, std::size_t limit = SIZE_MAX);
