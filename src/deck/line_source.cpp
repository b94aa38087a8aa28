#include "deck/line_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/disk.h"

namespace {

constexpr char EndOfText = 26;  // Ctrl-Z: nothing after it is read, as the loader reads
// A special file that gives nothing but zero bytes for this long holds no more text: the
// loader's rule that zero bytes are nothing, for files that cannot tell where their holes are.
constexpr std::size_t ZeroRunBound = std::size_t{16} << 20;

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The length of the text before the first line end or Ctrl-Z (all of it when there is none);
// stops says which of CR and Ctrl-Z the bytes may hold at all.
std::size_t LineEndIn(const char* bytes, std::size_t length, const bool stops[2]) {
  const void* lineFeed = std::memchr(bytes, '\n', length);
  std::size_t end = lineFeed ? static_cast<const char*>(lineFeed) - bytes : length;
  for (int stop = 0; stop < 2; ++stop) {
    const void* found =
        stops[stop] ? std::memchr(bytes, stop == 0 ? '\r' : EndOfText, end) : nullptr;
    if (found) end = static_cast<const char*>(found) - bytes;
  }
  return end;
}

bool AllZero(const char* bytes, std::size_t length) {
  return length > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0;
}

// Reads up to size bytes, retrying after a signal: the count, 0 at the end, -1 on an error.
ssize_t ReadSome(int handle, char* into, std::size_t size) {
  for (;;) {
    const ssize_t count = read(handle, into, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

// An unnamed file for spooling: a memory file, else an unnamed file in the temporary folder.
// Either vanishes with the process, whatever ends it.
int UnnamedFile() {
  const int memory = memfd_create("xel-deck-input", MFD_CLOEXEC);
  if (memory >= 0) return memory;
  const char* directory = std::getenv("TMPDIR");
  return open(directory && *directory ? directory : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

LineSource::~LineSource() {
  if (handle_ >= 0) close(handle_);
}

bool LineSource::Open(const std::string& name, std::string& error) {
  const bool standardInput = name == "-";
  // What it is, looked at before it is opened (a socket cannot be), and again after.
  struct stat status {};
  if (standardInput ? fstat(0, &status) != 0 : stat(name.c_str(), &status) != 0) {
    error = standardInput && errno == EBADF ? "standard input is closed" : Reason("cannot be read");
    return false;
  }
  const auto refused = [&status, &error](bool terminal) {
    const char* kind = S_ISDIR(status.st_mode)    ? "a directory"
                       : S_ISSOCK(status.st_mode) ? "a socket"
                       : (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) && !terminal
                           ? "a device"
                           : nullptr;
    if (kind != nullptr) error = std::string("is ") + kind + ", not a deck";
    return kind != nullptr;
  };
  if (!standardInput && refused(true)) return false;
  const int input = standardInput ? 0 : open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (input < 0 || fstat(input, &status) != 0 || refused(isatty(input))) {
    if (input < 0) error = Reason("cannot be read");
    if (input >= 0 && !standardInput) close(input);
    return false;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  if (S_ISREG(status.st_mode) && !standardInput) {
    handle_ = input;
    sizeUntold_ = status.st_size == 0;
  } else {
    const bool spooled = Spool(input, error);
    if (!standardInput) close(input);
    if (!spooled) return false;
  }
  // Whether it is UTF-16 or UTF-32 is told by its first bytes.
  char start[512];
  const ssize_t count = pread(handle_, start, sizeof start, 0);
  if (count < 0) {
    error = Reason("cannot be read");
    return false;
  }
  std::size_t mark = 0;
  wide_ = WideEncodingOf(std::string_view(start, static_cast<std::size_t>(count)), mark);
  return Rewind();
}

// A pipe or a terminal is read once, into an unnamed file that is then read like a regular
// input; at most SpoolBound bytes of it.
bool LineSource::Spool(int input, std::string& error) {
  handle_ = UnnamedFile();
  if (handle_ < 0) {
    error = Reason("cannot be copied to a temporary file");
    return false;
  }
  std::size_t total = 0, zeros = 0;
  bool fine = true;
  for (;;) {
    const ssize_t count = ReadSome(input, buffer_, ChunkBytes);
    if (count < 0) {
      error = Reason("cannot be read");
      fine = false;
    }
    if (count <= 0) break;
    const auto length = static_cast<std::size_t>(count);
    zeros = AllZero(buffer_, length) ? zeros + length : 0;
    if (zeros >= ZeroRunBound) {  // endless zeros: the text, if any, was before them
      zerosEnded_ = true;
      break;
    }
    total += length;
    if (total > SpoolBound) {
      error =
          "more than 512 MB on standard input or through a pipe, the most xel-deck copies: "
          "name the file itself";
      fine = false;
      break;
    }
    for (std::size_t done = 0; fine && done < length;) {
      const ssize_t written = write(handle_, buffer_ + done, length - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error = Reason("cannot be copied to a temporary file");
        fine = false;
      }
      done += static_cast<std::size_t>(std::max<ssize_t>(written, 0));
    }
    if (!fine) break;
  }
  return fine;
}

bool LineSource::Rewind() {
  length_ = position_ = 0;
  ended_ = failed_ = afterCarriageReturn_ = textAfterEndOfText_ = pushedBack_ = false;
  lineNumber_ = 0;
  offset_ = 0;
  zeroRun_ = 0;
  wideBytes_.clear();
  encoding_ = wholeSeen_ ? learned_ : InputEncoding::Utf8;
  if (lseek(handle_, 0, SEEK_SET) != 0) return false;
  // A byte order mark is no text.
  if (Refill()) {
    const std::string_view start(buffer_, length_);
    if (start.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
  }
  return !failed_;
}

// Reads the next bytes: count 0 at the end. A hole is passed over; a special file's endless
// zeros end the input.
bool LineSource::ReadChunk(char* into, std::size_t size, std::size_t& count) {
  const ssize_t read = ReadSome(handle_, into, size);
  if (read < 0) return false;
  count = static_cast<std::size_t>(read);
  if (count > 0 && into[count - 1] == 0 && DiskSkipHole(handle_) == HoleSkip::DataEnded) {
    ended_ = true;  // after these bytes
  }
  if (sizeUntold_) {
    zeroRun_ = AllZero(into, count) ? zeroRun_ + count : 0;
    if (zeroRun_ >= ZeroRunBound) ended_ = zerosEnded_ = true;
  }
  return true;
}

bool LineSource::Refill() {
  if (position_ < length_) return true;
  position_ = length_ = 0;
  if (ended_) return false;
  std::size_t count = 0;
  bool fine;
  if (wide_ == WideEncoding::None) {
    fine = ReadChunk(buffer_, ChunkBytes, count);
    length_ = count;
  } else {
    // Decoded to UTF-8: at most three bytes for every two read.
    const std::size_t kept = wideBytes_.size();
    wideBytes_.resize(kept + ChunkBytes / 2);
    fine = ReadChunk(wideBytes_.data() + kept, ChunkBytes / 2, count);
    wideBytes_.resize(kept + count);
    std::string text;
    std::string_view bytes = wideBytes_;
    if (offset_ == 0 && kept == 0) {
      std::size_t mark = 0;
      WideEncodingOf(bytes, mark);
      bytes.remove_prefix(std::min(mark, bytes.size()));
    }
    const std::size_t taken = AppendWideAsUtf8(bytes, wide_, count == 0, text);
    wideBytes_.erase(0, wideBytes_.size() - (bytes.size() - taken));
    length_ = text.size();
    std::memcpy(buffer_, text.data(), length_);
    if (count > 0 && length_ == 0) return Refill();  // half a unit so far
  }
  failed_ = failed_ || !fine;
  // What the lines of this chunk need looked for at all: Unix text has none of these.
  zeroInChunk_ = std::memchr(buffer_, 0, length_) != nullptr;
  stopsInChunk_[0] = std::memchr(buffer_, '\r', length_) != nullptr;
  stopsInChunk_[1] = std::memchr(buffer_, EndOfText, length_) != nullptr;
  // Every byte is fed to the encoding guess once, the first time it is read.
  if (offset_ + length_ > seen_) {
    const std::size_t fresh = static_cast<std::size_t>(offset_ + length_ - seen_);
    guess_.Feed(std::string_view(buffer_ + length_ - fresh, fresh));
    seen_ = offset_ + length_;
  }
  offset_ += length_;
  if (length_ == 0) {
    ended_ = true;
    if (fine && !wholeSeen_) {
      wholeSeen_ = true;
      learned_ = wide_ == WideEncoding::None ? guess_.Result() : InputEncoding::Utf8;
    }
    return false;
  }
  return fine;
}

bool LineSource::ReadWhole(std::string& text, std::size_t bound, bool& tooLarge) {
  text.clear();
  tooLarge = false;
  if (!Rewind()) return false;
  while (Refill()) {
    if (text.size() + (length_ - position_) > bound) {
      tooLarge = true;
      return false;
    }
    text.append(buffer_ + position_, length_ - position_);
    position_ = length_;
  }
  return !failed_;
}

void LineSource::PushBack(std::string line, bool cut) {
  pushedLine_ = std::move(line);
  pushedCut_ = cut;
  pushedBack_ = true;
}

bool LineSource::ReadLine(std::string& line, bool& cut) {
  if (pushedBack_) {
    pushedBack_ = false;
    line.swap(pushedLine_);
    cut = pushedCut_;
    return true;
  }
  std::string& raw = encoding_ == InputEncoding::Utf8 ? line : raw_;
  raw.clear();
  cut = false;
  bool started = false;
  while (Refill()) {
    const char* bytes = buffer_ + position_;
    const std::size_t length = length_ - position_;
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (bytes[0] == '\n') {
        ++position_;
        continue;
      }
    }
    const std::size_t run = LineEndIn(bytes, length, stopsInChunk_);
    if (run > 0) started = true;
    const std::size_t kept = std::min(run, RecordBound - std::min(RecordBound, raw.size()));
    const std::size_t before = raw.size();
    raw.append(bytes, kept);
    // Zero bytes are nothing, as the loader reads them (a hole's first bytes are read).
    if (zeroInChunk_ && std::memchr(bytes, 0, kept) != nullptr) {
      raw.erase(std::remove(raw.begin() + static_cast<std::ptrdiff_t>(before), raw.end(), '\0'),
                raw.end());
    }
    cut = cut || kept < run;
    position_ += run;
    if (run == length) continue;
    const char end = bytes[run];
    if (end == EndOfText) {
      char after;
      textAfterEndOfText_ = run + 1 < length || (!ended_ && ReadSome(handle_, &after, 1) > 0);
      ended_ = true;
      position_ = length_;
      if (!wholeSeen_) {
        wholeSeen_ = true;  // nothing after a Ctrl-Z is text
        learned_ = wide_ == WideEncoding::None ? guess_.Result() : InputEncoding::Utf8;
      }
      break;
    }
    ++position_;
    afterCarriageReturn_ = end == '\r';
    started = true;
    break;
  }
  if (!started || failed_) return false;
  ++lineNumber_;
  if (&raw != &line) {
    line.clear();
    AppendAsUtf8(raw, encoding_, line);
  }
  // A byte order mark is no text wherever a line starts: files joined end to end, or a UTF-16
  // text whose every part begins with one.
  if (!line.empty() && line[0] == '\xEF') {
    std::size_t marks = 0;
    while (line.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
    line.erase(0, marks);
  }
  return true;
}
