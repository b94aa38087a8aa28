// UTF-8 decoded one byte at a time, so that text arriving in pieces (terminal input, a file read
// in chunks) decodes the same wherever it is split.
#pragma once

#include <cstdint>

struct Utf8Decoder {
  char32_t CodePoint = 0;  // the character so far; whole after Utf8Step::Character
  char32_t Smallest = 0;   // the smallest code point the sequence may stand for
  int Missing = 0;         // continuation bytes still to come
};

enum class Utf8Step {
  Character,  // decoder.CodePoint is a whole character
  Pending,    // the byte began or continued a sequence that needs more
  Invalid,    // the byte cannot begin or continue a sequence, or ends an overlong one, a
              // surrogate or one past U+10FFFF; the decoder starts afresh with the next byte
};

// Feeds one byte. A byte that is not a continuation ends a pending sequence as Invalid without
// being taken as the start of another.
Utf8Step FeedUtf8(Utf8Decoder& decoder, std::uint8_t byte);

constexpr bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }
