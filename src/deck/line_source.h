// A deck's input as lines of UTF-8 text, read in chunks in bounded memory, as often as the
// caller asks: standard input is first spooled into an unnamed file; a regular file is read in
// place, its holes passed over. UTF-16 and UTF-32 are decoded as they are read; code page 437
// and Windows-1252 line by line, once the whole input has shown which it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "deck/deck_text.h"

// Standard input (or a FIFO) of more than this is refused: it is spooled to memory.
constexpr std::size_t SpoolBound = std::size_t{512} << 20;
// The longest line kept; the rest is read and dropped. Far past the loader's line bound, so
// that a cut shows as the line bound's cut, and small enough to bound the memory.
constexpr std::size_t RecordBound = 256 * 1024;

class LineSource {
 public:
  LineSource() = default;
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Opens the file ("-": standard input) and learns whether it is UTF-16 or UTF-32. False with
  // a message naming the true reason when it cannot be read as a deck.
  bool Open(const std::string& name, std::string& error);
  // Back to the first line. The encoding is decided from here on when a pass has read the
  // whole input; until then lines are read as UTF-8.
  bool Rewind();
  // The next line, without its line end or a byte order mark at its start, in UTF-8 (at most
  // RecordBound bytes of it; cut says
  // whether more were dropped). False at the end of the text (a Ctrl-Z ends it) or on a read
  // error (Failed()).
  bool ReadLine(std::string& line, bool& cut);
  // The whole input from its start, as the lines are decoded (UTF-16 and UTF-32 as UTF-8, the
  // byte order mark left out; other bytes as they are), for a format read as one document.
  // False when it holds more than bound bytes (tooLarge), or on a read error.
  bool ReadWhole(std::string& text, std::size_t bound, bool& tooLarge);
  // The line read last is read again by the next ReadLine.
  void PushBack(std::string line, bool cut);

  long LineNumber() const { return lineNumber_; }  // of the line read last, from 1
  bool Failed() const { return failed_; }
  // A Ctrl-Z ended the text, and something followed it.
  bool TextAfterEndOfText() const { return textAfterEndOfText_; }
  // Reading stopped at a special file's endless zero bytes (16 MB of nothing else).
  bool ZerosEnded() const { return zerosEnded_; }
  // The encoding the lines of this pass are read in, and the one every byte shows.
  InputEncoding Encoding() const { return encoding_; }
  InputEncoding LearnedEncoding() const { return learned_; }
  bool WholeInputSeen() const { return wholeSeen_; }
  // The file as the system knows it (standard input's too), for telling an output apart.
  unsigned long Device() const { return device_; }
  unsigned long Inode() const { return inode_; }

 private:
  bool Refill();
  bool ReadChunk(char* into, std::size_t size, std::size_t& count);
  bool Spool(int input, std::string& error);

  int handle_ = -1;
  static constexpr std::size_t ChunkBytes = 64 * 1024;
  char buffer_[ChunkBytes];  // UTF-8, or the input's single-byte encoding
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool zeroInChunk_ = false;               // the buffer holds a zero byte
  bool stopsInChunk_[2] = {false, false};  // and a carriage return, a Ctrl-Z
  std::string wideBytes_;                  // a UTF-16 or UTF-32 input's bytes not yet decoded
  bool ended_ = false;
  bool failed_ = false;
  bool afterCarriageReturn_ = false;
  bool textAfterEndOfText_ = false;
  bool sizeUntold_ = false;  // a regular file of size 0 that gives bytes (/proc's)
  std::size_t zeroRun_ = 0;  // zero bytes read last, in a row
  bool zerosEnded_ = false;
  long lineNumber_ = 0;
  bool pushedBack_ = false;
  std::string pushedLine_;
  bool pushedCut_ = false;
  std::string raw_;  // a line before decoding, kept for its buffer
  // Every byte is fed to the guess once, the first time a pass reads past what was seen.
  EncodingGuess guess_;
  unsigned long long offset_ = 0;  // of the input bytes read in this pass
  unsigned long long seen_ = 0;    // input bytes fed to the guess
  bool wholeSeen_ = false;
  InputEncoding encoding_ = InputEncoding::Utf8;
  InputEncoding learned_ = InputEncoding::Utf8;
  WideEncoding wide_ = WideEncoding::None;
  unsigned long device_ = 0;
  unsigned long inode_ = 0;
};
