/*
 * Builds a code point across calls, with the progress kept in the caller's decoder: a lead byte
 * sets the first bits, the lower bound and the count, and the range checks wait for the last
 * continuation.
 */
#include "platform/utf8.h"

Utf8Step FeedUtf8(Utf8Decoder& decoder, std::uint8_t byte) {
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
  // E2 82 AC grows as 0x2, 0x82, 0x20AC.
  decoder.CodePoint = (decoder.CodePoint << 6) | (byte & 0x3F);
  if (--decoder.Missing > 0) return Utf8Step::Pending;
  const char32_t codePoint = decoder.CodePoint;
  // E0 80 80 yields 0, below its bound of 0x800.
  if (codePoint < decoder.Smallest || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint < 0xE000)) {
    decoder = Utf8Decoder{};
    return Utf8Step::Invalid;
  }
  return Utf8Step::Character;
}
