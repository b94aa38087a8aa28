#include "core/question_file.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "files/text_window.h"
#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/machine.h"
#include "platform/utf8.h"
#include "screen/screen.h"

QuestionDatabase Database;

namespace {

constexpr std::size_t TitleWidth = 72;
// The longest line kept; the rest of a longer line is read and dropped (no window shows
// anything near that far into a line).
constexpr std::size_t LineBound = 4096;
constexpr std::size_t ChunkBytes = 64 * 1024;
constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfText = 26;                    // Ctrl-Z: nothing after it is read
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";  // in UTF-8

// The open file, read a chunk at a time.
struct FileReader {
  int Handle = -1;
  char Buffer[ChunkBytes];
  std::size_t Length = 0;    // bytes in Buffer
  std::size_t Position = 0;  // the next byte to take
  bool Ended = false;        // the end of the file, or Ctrl-Z, was reached
  bool Failed = false;       // a read failed
};

// Reading starts (again) at the file's current position.
void StartReading(FileReader& reader, int handle) {
  reader.Handle = handle;
  reader.Length = 0;
  reader.Position = 0;
  reader.Ended = false;
  reader.Failed = false;
}

// True when a byte is waiting in the buffer, reading the next chunk when it is empty.
bool Refill(FileReader& reader) {
  if (reader.Position < reader.Length) return true;
  if (reader.Ended) return false;
  // Esc ends a long load: it then fails as a read does.
  const long count =
      LoadingAbandoned() ? -1 : DiskReadFile(reader.Handle, reader.Buffer, ChunkBytes);
  reader.Position = 0;
  reader.Length = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (count <= 0) {
    reader.Ended = true;
    reader.Failed = count < 0;
    return false;
  }
  return true;
}

// Refill for a reader to which zero bytes mean nothing (neither a line end nor Ctrl-Z, nor
// text that changes the file's kind): a hole of a sparse file is passed over, not read. Looked
// for only after a chunk that ends in a zero byte, so that text costs no extra call; a hole
// that begins right after text is read for one chunk.
bool RefillPastHole(FileReader& reader) {
  if (reader.Position >= reader.Length && !reader.Ended && reader.Length > 0 &&
      reader.Buffer[reader.Length - 1] == 0) {
    DiskSkipHole(reader.Handle);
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

enum class TextKind { Cp437, Utf8, Unreadable };

// Whether the text before the end or the first Ctrl-Z is UTF-8 with a character beyond ASCII.
// Stops at the first byte that is not UTF-8.
TextKind KindOfText(FileReader& reader) {
  Utf8Decoder decoder;
  bool beyondAscii = false;
  // A zero byte cuts a pending UTF-8 sequence: holes are passed over only between characters.
  while (decoder.Missing == 0 ? RefillPastHole(reader) : Refill(reader)) {
    const char* bytes = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    reader.Position = reader.Length;
    for (std::size_t index = 0; index < length; ++index) {
      if (decoder.Missing == 0) {
        while (index + 8 <= length && PlainAsciiWord(bytes + index)) index += 8;
        if (index == length) break;
      }
      const auto byte = static_cast<std::uint8_t>(bytes[index]);
      if (byte == EndOfText && decoder.Missing == 0) {
        return beyondAscii ? TextKind::Utf8 : TextKind::Cp437;
      }
      if (byte < 0x80 && decoder.Missing == 0) continue;
      const Utf8Step step = FeedUtf8(decoder, byte);
      if (step == Utf8Step::Invalid) return TextKind::Cp437;
      beyondAscii = beyondAscii || step == Utf8Step::Character;
    }
  }
  if (reader.Failed) return TextKind::Unreadable;
  return beyondAscii && decoder.Missing == 0 ? TextKind::Utf8 : TextKind::Cp437;
}

// The file's lines, as code page 437 text.
struct LineSource {
  FileReader* Reader = nullptr;
  bool Utf8 = false;
  Utf8Decoder Decoder;
  bool AfterCarriageReturn = false;  // a line feed next is part of the line end
};

// The length of the run of bytes at the start that stand for themselves: neither a line end
// nor Ctrl-Z, nor, in UTF-8 text, part of a sequence.
std::size_t PlainRun(const char* bytes, std::size_t length, bool utf8) {
  std::size_t run = 0;
  for (; run < length; ++run) {
    const auto byte = static_cast<std::uint8_t>(bytes[run]);
    if (byte == CarriageReturn || byte == EndOfText || (utf8 && byte >= 0x80)) break;
  }
  return run;
}

// Decodes the UTF-8 byte: the code page character it completes, or -1.
int DecodedCharacter(LineSource& source, std::uint8_t byte) {
  const Utf8Step step = FeedUtf8(source.Decoder, byte);
  if (step == Utf8Step::Pending) return -1;
  // Invalid only when the file changed after it was found to be UTF-8.
  if (step == Utf8Step::Invalid) return '?';
  return UnicodeToCp437(source.Decoder.CodePoint).value_or('?');
}

// Skips the rest of a line that is past the bound, up to its carriage return or Ctrl-Z,
// without decoding it: neither byte is ever part of a UTF-8 sequence.
void SkipToLineEnd(LineSource& source) {
  FileReader& reader = *source.Reader;
  source.Decoder = Utf8Decoder{};
  while (RefillPastHole(reader)) {
    const char* start = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    const void* carriageReturn = std::memchr(start, CarriageReturn, length);
    const std::size_t scan =
        carriageReturn ? static_cast<const char*>(carriageReturn) - start : length;
    const void* endOfText = std::memchr(start, EndOfText, scan);
    reader.Position += endOfText ? static_cast<const char*>(endOfText) - start : scan;
    if (carriageReturn || endOfText) return;
  }
}

// Reads the next line into line, keeping its first bound characters (with skipLeadingBlanks,
// counted from its first character that is not a blank). False when the text has no more
// lines. A carriage return ends a line; a line feed right after it is skipped; Ctrl-Z ends the
// text.
bool ReadLine(LineSource& source, std::string& line, std::size_t bound, bool skipLeadingBlanks) {
  FileReader& reader = *source.Reader;
  line.clear();
  bool started = false;
  while (Refill(reader)) {
    const char* bytes = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    if (std::exchange(source.AfterCarriageReturn, false) && bytes[0] == LineFeed) {
      ++reader.Position;
      continue;
    }
    if (bytes[0] == EndOfText) {
      reader.Position = reader.Length;
      reader.Ended = true;
      break;
    }
    started = true;
    if (bytes[0] == CarriageReturn) {
      ++reader.Position;
      source.AfterCarriageReturn = true;
      break;
    }
    if (line.size() >= bound) {
      SkipToLineEnd(source);
      continue;
    }
    const std::size_t run = PlainRun(bytes, length, source.Utf8);
    if (run == 0) {
      ++reader.Position;
      const int character = DecodedCharacter(source, static_cast<std::uint8_t>(bytes[0]));
      if (character >= 0) line += static_cast<char>(character);
      continue;
    }
    if (source.Decoder.Missing > 0) {  // a sequence cut short, as in DecodedCharacter
      source.Decoder = Utf8Decoder{};
      line += '?';
    }
    std::size_t skipped = 0;
    if (skipLeadingBlanks && line.empty()) {
      while (skipped < run && bytes[skipped] == ' ') ++skipped;
    }
    const std::size_t taken = std::min(run - skipped, bound - line.size());
    line.append(bytes + skipped, taken);
    reader.Position += skipped + taken;
  }
  return started;
}

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void UpperCaseFirst(std::string& text) {
  if (!text.empty()) text[0] = static_cast<char>(UpperCaseOf(static_cast<std::uint8_t>(text[0])));
}

// Sorts entries 0..count by question, byte by byte as unsigned characters (std::string's own
// order), each answer moved with its question. Strings are only swapped, never copied.
void SortQuestions(int count) {
  static std::array<std::int16_t, MaximumQuestions + 1> order;
  std::iota(order.begin(), order.begin() + count + 1, 0);
  std::sort(order.begin(), order.begin() + count + 1,
            [](int a, int b) { return Database.Questions[a] < Database.Questions[b]; });
  // order[i] names the entry that belongs at i: follow each cycle of the permutation.
  for (int start = 0; start <= count; ++start) {
    int place = start;
    while (order[place] >= 0 && order[place] != start) {
      const int from = order[place];
      std::swap(Database.Questions[place], Database.Questions[from]);
      std::swap(Database.Answers[place], Database.Answers[from]);
      order[place] = -1;
      place = from;
    }
    order[place] = -1;
  }
}

// The title and the questions of the open file; 0 on any failure.
std::int16_t ReadQuestions(FileReader& reader, const std::string& fileName) {
  const TextKind kind = KindOfText(reader);
  if (kind == TextKind::Unreadable || !DiskRewindFile(reader.Handle)) return 0;
  StartReading(reader, reader.Handle);
  LineSource source;
  source.Reader = &reader;
  source.Utf8 = kind == TextKind::Utf8;
  if (source.Utf8 && Refill(reader) && reader.Length >= 3 &&
      std::memcmp(reader.Buffer, ByteOrderMark, 3) == 0) {
    reader.Position = 3;
  }

  static std::string line;  // kept, so that its buffer is allocated once
  if (!ReadLine(source, line, TitleWidth, false)) return 0;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) {
    Database.TestTitle = "File loaded is <" + fileName + ">. There is no title line in this file";
  } else {
    TrimTrailingBlanks(line);
    Database.TestTitle.assign(line, first);
  }

  int count = 0;
  while (count < MaximumQuestions && ReadLine(source, line, LineBound, true)) {
    TrimTrailingBlanks(line);
    ConvertToLowerCase(line);
    if (line.empty() || line[0] == ';') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 2 || line.size() < 6) continue;
    ++count;
    Database.Questions[count].assign(line, 0, colon);
    Database.Answers[count].assign(line, colon + 1);
    UpperCaseFirst(Database.Questions[count]);
    UpperCaseFirst(Database.Answers[count]);
  }
  if (reader.Failed) return 0;
  SortQuestions(count);
  return static_cast<std::int16_t>(count);
}

}  // namespace

std::int16_t LoadQuestionFile(const std::string& fileName) {
  ShowNotice("", fileName, ColourPalette.DialogColours);
  static FileReader reader;  // a chunk buffer too large for the stack
  StartReading(reader, DiskOpenFile(fileName));
  if (reader.Handle < 0) return 0;
  const std::int16_t count = ReadQuestions(reader, fileName);
  DiskCloseFile(reader.Handle);
  return count;
}
