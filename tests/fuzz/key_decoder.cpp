// The key sequence decoder as the terminal machine drives it: bytes arrive in reads of any
// size, and between reads the Esc wait may run out. The input is the byte stream; its tail
// chooses, read by read, how many bytes arrive and whether the wait then runs out (see
// tests/fuzz/make_seeds.py).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/terminal/key_sequences.h"

namespace {

// Key strings as terminfo gives them for a few real terminals, and one odd description
// (an empty string, a lone Esc, sequences that are prefixes of others).
std::vector<KeySequence> TerminalKeys(int terminal) {
  const KeyStroke f1{0, 59}, home{0, 71}, up{0, 72}, end{0, 79}, del{0, 83}, backspace{8, 0},
      controlUp{0, 141}, backTab{0, 15};
  switch (terminal) {
    case 1:  // xterm
      return {{"\x1bOP", f1},   {"\x1bOA", up},      {"\x1bOH", home},         {"\x1bOF", end},
              {"\x1b[3~", del}, {"\x7f", backspace}, {"\x1b[1;5A", controlUp}, {"\x1b[Z", backTab}};
    case 2:  // rxvt
      return {{"\x1b[11~", f1}, {"\x1b[A", up},      {"\x1b[7~", home},    {"\x1b[8~", end},
              {"\x1b[3~", del}, {"\x08", backspace}, {"\x1bOa", controlUp}};
    case 3:  // the Linux console, and an odd entry
      return {{"\x1b[[A", f1},     {"\x1b[1~", home}, {"\x1b[4~", end}, {"\x1b[3~", del},
              {"\x7f", backspace}, {"", f1},          {"\x1b", home},   {"\x1b[1", end}};
    default:
      return {};
  }
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

void CheckEvent(const ParsedInput& event) {
  if (event.What == InputKind::Key) {
    FUZZ_CHECK(ValidKeyStroke(event.Key));
  } else {
    FUZZ_CHECK(event.What == InputKind::Mouse);
    FUZZ_CHECK(InRange(event.Mouse.Row, 1, PageRows));
    FUZZ_CHECK(InRange(event.Mouse.Column, 1, PageColumns));
    FUZZ_CHECK(InRange(event.Mouse.Button, event.Mouse.Action == MouseReport::Motion ? -1 : 0, 2));
  }
}

bool SameEvents(const std::vector<ParsedInput>& one, const std::vector<ParsedInput>& other) {
  if (one.size() != other.size()) return false;
  for (std::size_t index = 0; index < one.size(); ++index) {
    const ParsedInput &a = one[index], &b = other[index];
    if (a.What != b.What) return false;
    if (a.What == InputKind::Key &&
        (a.Key.Character != b.Key.Character || a.Key.ScanCode != b.Key.ScanCode)) {
      return false;
    }
    if (a.What == InputKind::Mouse &&
        (a.Mouse.Action != b.Mouse.Action || a.Mouse.Button != b.Mouse.Button ||
         a.Mouse.Row != b.Mouse.Row || a.Mouse.Column != b.Mouse.Column)) {
      return false;
    }
  }
  return true;
}

// The machine's input buffer and what it has decoded so far.
struct Decoder {
  const KeyDecoding& Decoding;
  std::string Pending;
  std::vector<ParsedInput> Events;
  std::size_t BytesUsed = 0;

  void Decode(bool timedOut) {
    const ExactBytes bytes(Pending);
    const std::size_t before = Events.size();
    const std::size_t used = DecodeInputBuffer(bytes.View(), Decoding, timedOut, Events);
    FUZZ_CHECK(used <= Pending.size());
    // Every event takes at least one byte: output is bounded by input.
    FUZZ_CHECK(Events.size() - before <= used);
    for (std::size_t index = before; index < Events.size(); ++index) CheckEvent(Events[index]);
    Pending.erase(0, used);
    BytesUsed += used;
    // Once the wait has run out, nothing is kept back; before, only the start of one sequence.
    if (timedOut) FUZZ_CHECK(Pending.empty());
    FUZZ_CHECK(Pending.size() <= 64);
    if (!Pending.empty()) {
      // What is kept back is settled by the time-out: the decoder never waits on it for ever.
      const ExactBytes rest(Pending);
      const ParsedInput settled = ParseInput(rest.View(), Decoding, true);
      FUZZ_CHECK(settled.What != InputKind::NeedMore);
      FUZZ_CHECK(settled.Length >= 1 && settled.Length <= Pending.size());
    }
  }
};

// True when the stream holds a run of parameter or intermediate bytes as long as the decoder
// waits for: such a run is noise that each read settles on its own.
bool HasOverlongSequence(const std::string& stream) {
  std::size_t run = 0;
  for (char byte : stream) {
    run = (byte >= 0x20 && byte <= 0x3F) ? run + 1 : 0;
    if (run >= 28) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  static const std::array<KeyDecoding, 8> Decodings = [] {
    std::array<KeyDecoding, 8> decodings;
    for (int index = 0; index < 8; ++index) {
      decodings[index].Utf8 = (index & 1) == 0;
      decodings[index].Extra = TerminalKeys(index >> 1);
    }
    return decodings;
  }();
  const KeyDecoding& decoding = Decodings[provider.ConsumeIntegral<std::uint8_t>() & 7];

  Decoder reads{decoding, {}, {}};
  std::string stream;
  bool anyTimeOut = false;
  while (provider.remaining_bytes() > 0) {
    const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(0, 64);
    const bool timedOut = provider.ConsumeBool();
    const std::string chunk = provider.ConsumeBytesAsString(length);
    stream += chunk;
    reads.Pending += chunk;
    reads.Decode(false);
    if (timedOut) reads.Decode(true);
    anyTimeOut = anyTimeOut || timedOut;
  }
  reads.Decode(true);
  FUZZ_CHECK(reads.BytesUsed == stream.size());

  // Without a time-out between them, where the reads split the stream does not matter.
  if (!anyTimeOut && !HasOverlongSequence(stream)) {
    Decoder whole{decoding, stream, {}};
    whole.Decode(false);
    whole.Decode(true);
    FUZZ_CHECK(SameEvents(reads.Events, whole.Events));
  }
  return 0;
}
