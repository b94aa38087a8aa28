#include "core/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/disk.h"
#include "platform/unicode_text.h"

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfText = 26;                    // Ctrl-Z: nothing after it is read
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";  // in UTF-8
constexpr char32_t BrokenSequence = 0xFFFD;

// Reading starts (again) at the file's current position.
void StartReading(LineReader& reader) {
  reader.Length = 0;
  reader.Position = 0;
  reader.Ended = false;
  reader.AfterCarriageReturn = false;
  reader.Decoder = Utf8Decoder{};
}

// True when a byte is waiting in the buffer, reading the next chunk when it is empty.
bool Refill(LineReader& reader) {
  if (reader.Position < reader.Length) return true;
  if (reader.Ended) return false;
  long count = -1;
  if (reader.Abandoned == nullptr || !reader.Abandoned()) {
    count = DiskReadFile(reader.Handle, reader.Buffer, LineReader::ChunkBytes);
  }
  reader.Position = 0;
  reader.Length = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (count <= 0) {
    reader.Ended = true;
    reader.Failed = reader.Failed || count < 0;
    return false;
  }
  return true;
}

// Refill for a reader to which zero bytes mean nothing (neither a line end nor Ctrl-Z, nor
// text that changes the file's kind): a hole of a sparse file is passed over, not read. Looked
// for only after a chunk that ends in a zero byte, so that text costs no extra call; a hole
// that begins right after text is read for one chunk.
bool RefillPastHole(LineReader& reader) {
  if (reader.Position >= reader.Length && !reader.Ended && reader.Length > 0 &&
      reader.Buffer[reader.Length - 1] == 0) {
    if (DiskSkipHole(reader.Handle) == HoleSkip::DataEnded) reader.Ended = true;
  }
  return Refill(reader);
}

// True when none of the eight bytes is 26 or 128 and up: the common case, taken eight at a time.
bool PlainAsciiWord(const char* bytes) {
  constexpr std::uint64_t Ones = 0x0101010101010101;
  constexpr std::uint64_t HighBits = 0x8080808080808080;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const std::uint64_t endOfText = word ^ (Ones * EndOfText);  // a zero byte where a 26 was
  return ((word | ((endOfText - Ones) & ~endOfText)) & HighBits) == 0;
}

// The length of the text at the start that is valid UTF-8 of ASCII other than 26 and
// two-byte characters, taken sixteen bytes at a time (a lead at a block's end is taken with the
// next block); twoByte is set when a two-byte character was taken (the text of European
// languages). The bytes after it are left to the decoder.
std::size_t TwoByteText(const char* bytes, std::size_t length, bool& twoByte) {
  std::size_t at = 0;
  unsigned carry = 0;  // 1 when the block before ended with a lead
#ifdef __SSE2__
  unsigned found = 0;  // the leads taken
  // The next block's place never waits for this one's bytes, and there is no branch but the
  // end: blocks with and without letters alternate unpredictably.
  for (; at + 16 <= length; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    const auto endOfText =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(EndOfText))));
    // As signed bytes: leads 0xC2-0xDF are -62 to -33, continuations 0x80-0xBF -128 to -65.
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpgt_epi8(block, _mm_set1_epi8(-63)), _mm_cmplt_epi8(block, _mm_set1_epi8(-32)))));
    const auto continuations =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
    if ((endOfText | ((leads | continuations) ^ high) |
         (continuations ^ (((leads << 1) | carry) & 0xFFFF))) != 0) {
      break;
    }
    found |= (leads & 0x7FFF) | carry;
    carry = leads >> 15;
  }
  twoByte = twoByte || found != 0;
#else
  (void)bytes;
  (void)length;
  (void)twoByte;
#endif
  return at - carry;  // a lead whose continuation was not looked at is not taken
}

// Carriage returns among the bytes: lines counted for InvalidUtf8Line.
long CarriageReturns(const char* bytes, std::size_t length) {
  return static_cast<long>(std::count(bytes, bytes + length, CarriageReturn));
}

// Learns reader.Kind from the text before the end or the first Ctrl-Z: UTF-8 when it is valid
// UTF-8 with a character beyond ASCII. Stops at the first byte that is not UTF-8. False when
// a read failed.
bool LearnKind(LineReader& reader) {
  Utf8Decoder decoder;
  bool beyondAscii = false;
  long linesBefore = 0;  // carriage returns in the chunks already scanned
  reader.Kind = TextKind::Cp437;
  // A zero byte cuts a pending UTF-8 sequence: holes are passed over only between characters.
  while (decoder.Missing == 0 ? RefillPastHole(reader) : Refill(reader)) {
    const char* bytes = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    reader.Position = reader.Length;
    for (std::size_t index = 0; index < length; ++index) {
      if (decoder.Missing == 0) {
        index += TwoByteText(bytes + index, length - index, beyondAscii);
        while (index + 8 <= length && PlainAsciiWord(bytes + index)) index += 8;
        if (index == length) break;
      }
      const auto byte = static_cast<std::uint8_t>(bytes[index]);
      if (byte == EndOfText && decoder.Missing == 0) {
        if (beyondAscii) reader.Kind = TextKind::Utf8;
        return true;
      }
      if (byte < 0x80 && decoder.Missing == 0) continue;
      const Utf8Step step = FeedUtf8(decoder, byte);
      if (step == Utf8Step::Invalid) {
        if (beyondAscii && reader.CountLineEnds) {
          reader.InvalidUtf8Line = 1 + linesBefore + CarriageReturns(bytes, index);
        }
        return true;
      }
      beyondAscii = beyondAscii || step == Utf8Step::Character;
    }
    // Only a file that may yet turn out not to be UTF-8 needs its lines counted.
    if (beyondAscii && reader.CountLineEnds) linesBefore += CarriageReturns(bytes, length);
  }
  if (reader.Failed) return false;
  if (beyondAscii && decoder.Missing == 0) {
    reader.Kind = TextKind::Utf8;
  } else if (beyondAscii && reader.CountLineEnds) {
    reader.InvalidUtf8Line = 1 + linesBefore;  // a sequence cut short by the end of the file
  }
  return true;
}

// The length of the run of bytes at the start that stand for themselves: neither a line end
// nor Ctrl-Z, nor, in UTF-8 text, part of a sequence.
std::size_t PlainRun(const char* bytes, std::size_t length, bool utf8) {
  std::size_t run = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time; a byte of 128 and up has its top bit, which movemask gathers.
  for (; run + 16 <= length; run += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + run));
    unsigned stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(CarriageReturn)),
                                       _mm_cmpeq_epi8(block, _mm_set1_epi8(EndOfText)))));
    if (utf8) stops |= static_cast<unsigned>(_mm_movemask_epi8(block));
    if (stops != 0) return run + static_cast<std::size_t>(std::countr_zero(stops));
  }
#endif
  for (; run < length; ++run) {
    const auto byte = static_cast<std::uint8_t>(bytes[run]);
    if (byte == CarriageReturn || byte == EndOfText || (utf8 && byte >= 0x80)) break;
  }
  return run;
}

void NoteReplaced(LineReader& reader, char32_t codePoint) {
  if (reader.ReplacedCharacters++ == 0) reader.FirstReplaced = codePoint;
}

// Takes a byte of a UTF-8 sequence: the character it completes, or -1.
char32_t DecodedCharacter(LineReader& reader, std::uint8_t byte) {
  const Utf8Step step = FeedUtf8(reader.Decoder, byte);
  if (step == Utf8Step::Pending) return static_cast<char32_t>(-1);
  // Invalid only when the file changed after it was found to be UTF-8.
  if (step == Utf8Step::Invalid) {
    NoteReplaced(reader, BrokenSequence);
    return '?';
  }
  return reader.Decoder.CodePoint;
}

// Skips the rest of a line that is past the bound, up to its carriage return or Ctrl-Z,
// without decoding it: neither byte is ever part of a UTF-8 sequence.
void SkipToLineEnd(LineReader& reader) {
  reader.Decoder = Utf8Decoder{};
  while (RefillPastHole(reader)) {
    const char* start = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    const void* carriageReturn = std::memchr(start, CarriageReturn, length);
    const std::size_t scan =
        carriageReturn ? static_cast<const char*>(carriageReturn) - start : length;
    const void* endOfText = std::memchr(start, EndOfText, scan);
    const std::size_t skipped = endOfText ? static_cast<const char*>(endOfText) - start : scan;
    if (reader.CountLineEnds) {
      reader.BareLineFeeds +=
          static_cast<std::size_t>(std::count(start, start + skipped, LineFeed));
    }
    reader.Position += skipped;
    if (carriageReturn || endOfText) return;
  }
}

}  // namespace

bool OpenLines(LineReader& reader, const std::string& fileName) {
  return OpenLines(reader, DiskOpenFile(fileName));
}

bool OpenLines(LineReader& reader, int handle) {
  reader.Handle = handle;
  StartReading(reader);
  reader.Failed = false;
  reader.EndOfText = false;
  reader.EndOfTextLine = 0;
  reader.TextAfterEnd = false;
  reader.InvalidUtf8Line = 0;
  reader.LineNumber = 0;
  if (reader.Handle < 0) return false;
  if (!LearnKind(reader) || !DiskRewindFile(reader.Handle)) return false;
  StartReading(reader);
  if (reader.Kind == TextKind::Utf8 && Refill(reader) && reader.Length >= 3 &&
      std::memcmp(reader.Buffer, ByteOrderMark, 3) == 0) {
    reader.Position = 3;
  }
  return !reader.Failed;
}

bool ReadNextLine(LineReader& reader, std::string& line, std::size_t bound,
                  bool skipLeadingBlanks) {
  const bool utf8 = reader.Kind == TextKind::Utf8;
  line.clear();
  reader.LineCut = false;
  reader.ReplacedCharacters = 0;
  reader.FirstReplaced = 0;
  reader.BareLineFeeds = 0;
  bool started = false;
  std::size_t markBytes = 0;  // bytes of line beyond one per character (CharacterMark and UTF-8)
  bool normalize = false;     // a character was read that NFC may change
  while (Refill(reader)) {
    const char* bytes = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    if (std::exchange(reader.AfterCarriageReturn, false) && bytes[0] == LineFeed) {
      ++reader.Position;
      continue;
    }
    if (bytes[0] == EndOfText) {
      reader.TextAfterEnd = length > 1;
      reader.Position = reader.Length;
      reader.Ended = true;
      reader.EndOfText = true;
      reader.EndOfTextLine = reader.LineNumber + 1;
      break;
    }
    started = true;
    if (bytes[0] == CarriageReturn) {
      ++reader.Position;
      reader.AfterCarriageReturn = true;
      break;
    }
    if (line.size() - markBytes >= bound) {
      reader.LineCut = true;
      SkipToLineEnd(reader);
      continue;
    }
    const std::size_t run = PlainRun(bytes, length, utf8);
    if (run == 0 && reader.Decoder.Missing == 0) {
      // Code page 437 letters in UTF-8 (ü, é, ñ) and the ASCII between them.
      std::size_t lineFeeds = 0;
      const auto lead = static_cast<std::uint8_t>(bytes[0]);
      const std::size_t taken =
          lead < 0xC2 || lead > 0xCB  // Japanese, Chinese: not here
              ? 0
              : TakeLatinUtf8(std::string_view(bytes, length), bound - (line.size() - markBytes),
                              LatinStops::LineEnds, line, lineFeeds);
      if (reader.CountLineEnds) reader.BareLineFeeds += lineFeeds;
      if (taken > 0) {
        reader.Position += taken;
        continue;
      }
    }
    if (run == 0) {
      ++reader.Position;
      const char32_t character = DecodedCharacter(reader, static_cast<std::uint8_t>(bytes[0]));
      if (character == static_cast<char32_t>(-1)) continue;
      const std::size_t before = line.size();
      AppendCharacter(line, character);
      if (line[before] == '?' && character != '?') NoteReplaced(reader, character);
      markBytes += line.size() - before - 1;
      normalize = normalize || NeedsNormalizing(character);
      continue;
    }
    if (reader.Decoder.Missing > 0) {  // a sequence cut short, as in DecodedCharacter
      reader.Decoder = Utf8Decoder{};
      NoteReplaced(reader, BrokenSequence);
      line += '?';
    }
    std::size_t skipped = 0;
    if (skipLeadingBlanks && line.empty()) {
      while (skipped < run && bytes[skipped] == ' ') ++skipped;
    }
    const std::size_t taken = std::min(run - skipped, bound - (line.size() - markBytes));
    if (reader.CountLineEnds) {
      reader.BareLineFeeds +=
          static_cast<std::size_t>(std::count(bytes + skipped, bytes + skipped + taken, LineFeed));
    }
    line.append(bytes + skipped, taken);
    reader.Position += skipped + taken;
  }
  if (normalize) {
    NormalizeText(line);
    // NFC may spread one character into several (U+0344 into two marks): the line still keeps
    // only its first bound characters.
    std::size_t at = 0;
    for (std::size_t count = 0; at < line.size() && count < bound; ++count) {
      at = TextCharacterAt(line, at).End;
    }
    if (at < line.size()) {
      line.resize(at);
      reader.LineCut = true;
    }
  }
  if (started) ++reader.LineNumber;
  return started && !reader.Failed;
}

void CloseLines(LineReader& reader) {
  if (reader.Handle >= 0) DiskCloseFile(reader.Handle);
  reader.Handle = -1;
}
