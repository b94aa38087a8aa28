// A text file read line by line in bounded memory, as question files are read: code page 437,
// or UTF-8 carried as the program's text (platform/unicode_text.h: the characters code page
// 437 has as its bytes, every other one kept, in NFC); a carriage return ends a line (a line feed
// right after it belongs to that line end, a line feed alone is text); Ctrl-Z ends the text; holes
// of a sparse file are passed over. Draws nothing and needs no terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/utf8.h"

enum class TextKind {
  Cp437,  // every byte a code page 437 character
  Utf8,   // valid UTF-8 up to the end or the first Ctrl-Z, with a character beyond ASCII
};

// An open file and what reading it has found so far. The members after the buffer are for
// the caller to read; Abandoned and CountLineEnds are for it to set before OpenLines.
struct LineReader {
  static constexpr std::size_t ChunkBytes = 64 * 1024;

  int Handle = -1;
  char Buffer[ChunkBytes];
  std::size_t Length = 0;            // bytes in Buffer
  std::size_t Position = 0;          // the next byte to take
  bool Ended = false;                // the end of the file, or Ctrl-Z, was reached
  bool AfterCarriageReturn = false;  // a line feed next is part of the line end
  Utf8Decoder Decoder;               // a UTF-8 sequence may be split across reads

  // Asked before every read of the file; true ends reading as a failed read. May be null.
  bool (*Abandoned)() = nullptr;
  // Counts what only a checker asks for: line feeds that end no line (BareLineFeeds), and the
  // lines before a byte that breaks UTF-8 text (InvalidUtf8Line). Off for the loader, which
  // keeps its speed.
  bool CountLineEnds = false;

  TextKind Kind = TextKind::Cp437;
  // With CountLineEnds, in a file that was UTF-8 with a character beyond ASCII up to a byte
  // that is not UTF-8 (and is so read as code page 437), the line of that byte, counted from
  // 1; 0 when there is none.
  long InvalidUtf8Line = 0;
  bool Failed = false;     // a read failed (or Abandoned said so): the text is not whole
  bool EndOfText = false;  // reading stopped at a Ctrl-Z
  long EndOfTextLine = 0;  // the line the Ctrl-Z stands on
  // With EndOfText: bytes follow the Ctrl-Z in the chunk it was read in (the file may hold
  // more after that chunk).
  bool TextAfterEnd = false;

  // Facts of the line last read.
  long LineNumber = 0;            // counted from 1, as carriage returns end lines
  bool LineCut = false;           // longer than its bound: the rest was read and dropped
  int ReplacedCharacters = 0;     // characters Xel cannot show (controls, unassigned), read as '?'
  char32_t FirstReplaced = 0;     // the first of them (U+FFFD for a broken sequence)
  std::size_t BareLineFeeds = 0;  // with CountLineEnds: line feeds in it not after a CR
};

// Opens a regular file by its DOS name and learns its kind (reading it once, then rewinding;
// a UTF-8 byte order mark is skipped). False when it cannot be opened or read.
bool OpenLines(LineReader& reader, const std::string& fileName);
// The same for a file already open for reading (the reader takes the handle over: CloseLines
// closes it); -1 fails.
bool OpenLines(LineReader& reader, int handle);

// Reads the next line into line, keeping its first bound characters (each counted once, however
// many bytes carry it) (with skipLeadingBlanks,
// counted from its first character that is not a blank). False when the text has no more
// lines, or a read failed (reader.Failed).
bool ReadNextLine(LineReader& reader, std::string& line, std::size_t bound, bool skipLeadingBlanks);

void CloseLines(LineReader& reader);
