// The text of a deck: the encodings an input may be in, read as UTF-8, and card text brought
// into the form a question file is written in: code page 437, transliterated where the code
// page lacks a character, or the program's carried text of every character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "deck/convert.h"
#include "platform/utf8.h"

enum class InputEncoding { Utf8, Cp437, Windows1252 };

// Learns an input's encoding from all of its bytes, fed in pieces in order: UTF-8 when valid
// UTF-8 throughout; else code page 437 when its bytes beyond ASCII read as the code page's
// letters more than as Windows-1252's, or hold a byte Windows-1252 does not define.
struct EncodingGuess {
  Utf8Decoder Decoder;
  bool ValidUtf8 = true;
  long Cp437Letters = 0;          // bytes that are letters in code page 437 only
  long WindowsLetters = 0;        // bytes that are letters (or quotes) in Windows-1252 only
  bool WindowsUndefined = false;  // a byte Windows-1252 lacks
  std::uint8_t Previous = ' ';

  void Feed(std::string_view bytes);
  InputEncoding Result() const;
};

// The encodings of two or four bytes per unit, decoded before anything else is read.
enum class WideEncoding { None, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// The wide encoding an input's first bytes show: a byte order mark (its length then in
// byteOrderMark), or zero bytes in the places where text of mostly ASCII has them in it.
WideEncoding WideEncodingOf(std::string_view start, std::size_t& byteOrderMark);

// Appends the whole units at the start of bytes to out as UTF-8 (one that is no character as
// U+FFFD) and returns the bytes taken; with last, the bytes are the input's last and all are
// taken.
std::size_t AppendWideAsUtf8(std::string_view bytes, WideEncoding encoding, bool last,
                             std::string& out);

// Appends the bytes, in the encoding, to out as UTF-8. Bytes below 128 stand for themselves.
void AppendAsUtf8(std::string_view bytes, InputEncoding encoding, std::string& out);

// Card text in code page 437 (or carried, ToCarried) and what converting it changed.
struct Cp437Text {
  std::string Bytes;
  std::string Changes;  // "'œ' as 'oe'", "'ɣ' as '?'", joined by ", "; empty when none
};

// Converts UTF-8 text: characters of the code page as its bytes; others as glibc's iconv
// transliterates them into IBM437 under the C.UTF-8 locale, whatever the user's locale; what
// has no transliteration becomes '?'. Control characters (a tab, a line end) become blanks.
// The bytes never hold a line end, Ctrl-Z or a zero byte, which the loader reads as such.
Cp437Text ToCp437(std::string_view utf8);

// Converts UTF-8 text into the program's carried text (platform/unicode_text.h), in NFC: every
// character Xel shows is kept. A tab or a line end becomes a blank; what Xel cannot show (another
// control character, a code point Unicode does not assign, a broken sequence) becomes '?'.
Cp437Text ToCarried(std::string_view utf8);
// ToCp437 or ToCarried, as the question files are written.
Cp437Text ToCardText(std::string_view utf8, QuestionEncoding encoding);

// The byte position after the first count characters of a carried text (its end when it holds
// fewer), each character counted once as the loader's line rules count it.
std::size_t CharactersEnd(std::string_view text, std::size_t count);

// A blank of a field: a space or a tab.
inline bool IsBlank(char character) { return character == ' ' || character == '\t'; }
// True when the text holds either character: two scans of memchr's speed, where
// find_first_of would call memchr once per byte of the text.
inline bool HoldsEither(std::string_view text, char one, char other) {
  return text.find(one) != std::string_view::npos || text.find(other) != std::string_view::npos;
}
// The text without its leading and trailing blanks.
std::string_view TrimmedView(std::string_view text);
// The text with A-Z in lower case, every other byte as it is: for keys, tags and headers.
std::string LowerAscii(std::string_view text);
// The length of the run of printable ASCII at the start of text: bytes that are the same
// characters in code page 437, in UTF-8 and in the program's carried text.
std::size_t PrintableAsciiRun(std::string_view text);
