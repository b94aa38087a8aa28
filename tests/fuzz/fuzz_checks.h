// What every fuzz target shares: a check that aborts with its reason, so that libFuzzer keeps
// the input, and copies of input on the heap at their exact size, so that AddressSanitizer
// sees any read past their end.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

// Marks checking code: its branches are no coverage worth steering the fuzzer by, and leaving
// them uninstrumented keeps the targets fast.
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// Bytes held on the heap with nothing after them.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : Size(bytes.size()), Data(new char[bytes.empty() ? 1 : bytes.size()]) {
    for (std::size_t index = 0; index < Size; ++index) Data[index] = bytes[index];
  }
  std::string_view View() const { return {Data.get(), Size}; }

 private:
  std::size_t Size;
  std::unique_ptr<char[]> Data;
};

// A new folder for a target's files: in memory where there is a tmpfs (rewriting a file on a
// disk file system costs more than what the target does with it), else in /tmp.
inline std::string MakeFuzzDirectory() {
  char inMemory[] = "/dev/shm/xel-fuzz-XXXXXX", onDisk[] = "/tmp/xel-fuzz-XXXXXX";
  const char* directory = mkdtemp(inMemory);
  if (directory == nullptr) directory = mkdtemp(onDisk);
  if (directory == nullptr) std::abort();
  return directory;
}

// Writes the bytes as the whole content of the file at path, made if need be.
FUZZ_ORACLE inline void WriteWholeFile(const std::string& path, const std::uint8_t* data,
                                       std::size_t size) {
  const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(handle >= 0);
  while (size > 0) {
    const ssize_t written = write(handle, data, size);
    FUZZ_CHECK(written > 0);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  close(handle);
}

// A keystroke as the keyboard service may report it: a character 1-255 with scan code 0,
// character 0 with a scan code 1-255, or a character code page 437 lacks (no C0 or C1
// control, no surrogate, at most U+10FFFF) with both 0.
inline bool ValidKeyStroke(const KeyStroke& key) {
  if (key.CodePoint != 0) {
    return key.Character == 0 && key.ScanCode == 0 && key.CodePoint >= 0xA0 &&
           key.CodePoint <= 0x10FFFF && (key.CodePoint < 0xD800 || key.CodePoint > 0xDFFF);
  }
  return (key.Character != 0 && key.ScanCode == 0) || (key.Character == 0 && key.ScanCode != 0);
}

// The next code point of UTF-8 text, strictly decoded; no value for a malformed one.
FUZZ_ORACLE inline std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& index) {
  const auto lead = static_cast<std::uint8_t>(text[index++]);
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return std::nullopt;
  char32_t value = lead & (0x7F >> length);
  for (int count = 1; count < length; ++count) {
    if (index >= text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[index++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return std::nullopt;
  }
  return value;
}
