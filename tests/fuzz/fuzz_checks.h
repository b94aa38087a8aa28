// What every fuzz target shares: a check that aborts with its reason, so that libFuzzer keeps
// the input, and copies of input on the heap at their exact size, so that AddressSanitizer
// sees any read past their end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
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

// A keystroke as the keyboard service may report it: a character 1-255 with scan code 0, or
// character 0 with a scan code 1-255.
inline bool ValidKeyStroke(const KeyStroke& key) {
  return (key.Character != 0 && key.ScanCode == 0) || (key.Character == 0 && key.ScanCode != 0);
}
