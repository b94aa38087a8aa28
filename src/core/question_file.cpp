#include "core/question_file.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "files/text_window.h"
#include "platform/cp437.h"
#include "platform/disk.h"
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
constexpr char EndOfText = 26;  // Ctrl-Z: nothing after it is read
constexpr char32_t ByteOrderMark = 0xFEFF;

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
  const long count = DiskReadFile(reader.Handle, reader.Buffer, ChunkBytes);
  reader.Position = 0;
  reader.Length = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (count <= 0) {
    reader.Ended = true;
    reader.Failed = count < 0;
    return false;
  }
  return true;
}

enum class TextKind { Cp437, Utf8, Unreadable };

// Whether the text before the end or the first Ctrl-Z is UTF-8 with a character beyond ASCII.
// Stops at the first byte that is not UTF-8.
TextKind KindOfText(FileReader& reader) {
  Utf8Decoder decoder;
  bool beyondAscii = false;
  while (Refill(reader)) {
    const char* bytes = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    reader.Position = reader.Length;
    for (std::size_t index = 0; index < length; ++index) {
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
  bool AtStart = true;               // nothing taken yet: a byte order mark is dropped here
  bool AfterCarriageReturn = false;  // a line feed next is part of the line end
};

// The next character of the text, or -1 at its end.
int NextCharacter(LineSource& source) {
  FileReader& reader = *source.Reader;
  while (Refill(reader)) {
    const auto byte = static_cast<std::uint8_t>(reader.Buffer[reader.Position++]);
    if (!source.Utf8 || (byte < 0x80 && source.Decoder.Missing == 0)) {
      if (byte != EndOfText) return byte;
      reader.Ended = true;
      return -1;
    }
    const Utf8Step step = FeedUtf8(source.Decoder, byte);
    if (step == Utf8Step::Pending) continue;
    const bool atStart = std::exchange(source.AtStart, false);
    // The file may have changed since it was found to be UTF-8.
    if (step == Utf8Step::Invalid) return '?';
    if (atStart && source.Decoder.CodePoint == ByteOrderMark) continue;
    return UnicodeToCp437(source.Decoder.CodePoint).value_or('?');
  }
  return -1;
}

// Skips the rest of a line that is past the bound, up to its carriage return or the end of the
// text, without decoding it: neither byte can be part of a UTF-8 sequence.
void SkipToLineEnd(LineSource& source) {
  FileReader& reader = *source.Reader;
  source.Decoder = Utf8Decoder{};
  while (Refill(reader)) {
    const char* start = reader.Buffer + reader.Position;
    const std::size_t length = reader.Length - reader.Position;
    const void* carriageReturn = std::memchr(start, CarriageReturn, length);
    const std::size_t scan =
        carriageReturn ? static_cast<const char*>(carriageReturn) - start : length;
    if (const void* end = std::memchr(start, EndOfText, scan)) {
      reader.Position += static_cast<const char*>(end) - start;
      return;
    }
    reader.Position += scan;
    if (carriageReturn) return;
  }
}

// Reads the next line into line, keeping its first bound characters (with skipLeadingBlanks,
// counted from its first character that is not a blank). False when the text has no more
// lines. A carriage return ends a line; a line feed right after it is skipped.
bool ReadLine(LineSource& source, std::string& line, std::size_t bound, bool skipLeadingBlanks) {
  line.clear();
  int character = NextCharacter(source);
  if (character == LineFeed && source.AfterCarriageReturn) character = NextCharacter(source);
  source.AfterCarriageReturn = false;
  if (character < 0) return false;
  for (; character >= 0 && character != CarriageReturn; character = NextCharacter(source)) {
    if (skipLeadingBlanks && line.empty() && character == ' ') continue;
    line += static_cast<char>(character);
    if (line.size() == bound) {
      SkipToLineEnd(source);
      character = NextCharacter(source);
      break;
    }
  }
  source.AfterCarriageReturn = character == CarriageReturn;
  return true;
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
