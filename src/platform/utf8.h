// UTF-8 decoded one byte at a time, so that text arriving in pieces (terminal input, a file read
// in chunks) decodes the same wherever it is split.
#pragma once

#include <cstdint>
#include <string>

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

constexpr bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Feeds one byte. A byte that is not a continuation ends a pending sequence as Invalid without
// being taken as the start of another. Inline: files are validated with it byte by byte.
inline Utf8Step FeedUtf8(Utf8Decoder& decoder, std::uint8_t byte) {
  if (decoder.Missing == 0) {
    if (byte < 0x80) {
      decoder.CodePoint = byte;
      return Utf8Step::Character;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      decoder = {static_cast<char32_t>(byte & 0x1F), 0x80, 1};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      decoder = {static_cast<char32_t>(byte & 0x0F), 0x800, 2};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      decoder = {static_cast<char32_t>(byte & 0x07), 0x10000, 3};
    } else {
      return Utf8Step::Invalid;
    }
    return Utf8Step::Pending;
  }
  if (!IsUtf8Continuation(byte)) {
    decoder = Utf8Decoder{};
    return Utf8Step::Invalid;
  }
  decoder.CodePoint = (decoder.CodePoint << 6) | (byte & 0x3F);
  if (--decoder.Missing > 0) return Utf8Step::Pending;
  const char32_t codePoint = decoder.CodePoint;
  if (codePoint < decoder.Smallest || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint < 0xE000)) {
    decoder = Utf8Decoder{};
    return Utf8Step::Invalid;
  }
  return Utf8Step::Character;
}

// Writes the code point's UTF-8 bytes (at most 4) to out; returns how many.
inline int EncodeUtf8(char32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

// Appends the code point's UTF-8 bytes to out.
inline void AppendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(EncodeUtf8(codePoint, bytes)));
}
