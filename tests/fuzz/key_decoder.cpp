// The key sequence decoder as the terminal machine drives it: bytes arrive in reads of any
// size, and between reads the Esc wait may run out. The input is the byte stream; its tail
// chooses, read by read, how many bytes arrive and whether the wait then runs out (see
// tests/fuzz/make_seeds.py). The stream's bytes are also made into complete control
// sequences and strings of every kind, none of whose bytes may come out as a key.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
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
  bool OpeningAtEnd = false;  // a read ended just after a string's ESC opening

  void Decode(bool timedOut) {
    // Such an opening is taken as the Alt key it is when typed, whatever the next read holds.
    const std::size_t size = Pending.size();
    if (!timedOut && size >= 2 && Pending[size - 2] == '\x1b' &&
        std::string_view("]PX^_").find(Pending[size - 1]) != std::string_view::npos) {
      OpeningAtEnd = true;
    }
    // The same bytes held at their exact size, so that a read past their end is seen.
    const ExactBytes bytes(Pending);
    std::vector<ParsedInput> decoded;
    const std::size_t decodedLength = DecodeInputBuffer(bytes.View(), Decoding, timedOut, decoded);
    const std::size_t before = Events.size();
    const std::size_t used = TakeInputEvents(Pending, Decoding, timedOut, Events);
    FUZZ_CHECK(used <= size && used >= decodedLength);
    FUZZ_CHECK(
        SameEvents(decoded, std::vector<ParsedInput>(Events.begin() + before, Events.end())));
    FUZZ_CHECK(Pending.size() == size - used);
    // Every event takes at least one byte: output is bounded by input.
    FUZZ_CHECK(Events.size() - before <= used);
    for (std::size_t index = before; index < Events.size(); ++index) CheckEvent(Events[index]);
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

// The kinds of control built from the stream's bytes.
enum class Built { Csi, Ss3, OscBell, OscSt, Dcs, Sos, Pm, Apc, Count };

bool IsString(Built kind) { return kind != Built::Csi && kind != Built::Ss3; }

// A complete control sequence or string of `kind` with the stream's bytes folded into what
// its grammar allows. Where typing is Latin-1 (`latin1`), `eightBit` chooses the 8-bit
// opening and `eightBitEnd` the 8-bit ST.
FUZZ_ORACLE std::string BuildControl(Built kind, std::string_view text, bool latin1, bool eightBit,
                                     bool eightBitEnd) {
  static constexpr char Forms[] = "[O]]PX^_";
  const char form = Forms[static_cast<int>(kind)];
  std::string control =
      eightBit ? std::string(1, static_cast<char>(form + 0x40)) : std::string("\x1b") + form;
  const std::uint8_t last = text.empty() ? 0 : static_cast<std::uint8_t>(text.back());
  if (kind == Built::Csi) {
    // Parameter and intermediate bytes in any order (out of order is malformed, still read
    // whole), then a final byte.
    std::string body;
    for (const char byte : text) body += static_cast<char>(0x20 | (byte & 0x1F));
    // rxvt's Shift keys end with '$' after their number, which would end the sequence there.
    const bool privateMarker = !body.empty() && body[0] >= 0x3C;
    if (!privateMarker) std::replace(body.begin(), body.end(), '$', '#');
    char final = static_cast<char>(0x40 + last % 63);
    // ESC [ M is the X10 mouse report, whose three bytes follow the M.
    if (body.empty() && final == 'M') final = 'N';
    return control + body + final;
  }
  if (kind == Built::Ss3) {
    for (const char byte : text) {
      if ((byte >= '0' && byte <= '9') || byte == ';') control += byte;
    }
    return control + static_cast<char>(0x40 + last % 63);
  }
  for (const char byte : text) {
    const auto value = static_cast<std::uint8_t>(byte);
    if (value == 0x1b || value == 0x18 || value == 0x1a) continue;  // Esc, CAN, SUB end it
    if (value == 0x07 && (kind == Built::OscBell || kind == Built::OscSt)) continue;
    if (latin1 && value >= 0x80 && value <= 0x9F) continue;  // so do 8-bit controls
    control += byte;
  }
  if (kind == Built::OscBell) return control + '\x07';
  return control + (eightBitEnd ? std::string("\x9c") : std::string("\x1b\\"));
}

// Decodes `bytes` read whole, or in reads of `piece` bytes after the first `first`, as the
// terminal machine takes them; `longest` is the most it kept between reads.
FUZZ_ORACLE std::vector<ParsedInput> DecodeInReads(const std::string& bytes,
                                                   const KeyDecoding& decoding, std::size_t first,
                                                   std::size_t piece, std::size_t& longest) {
  std::string pending;
  std::vector<ParsedInput> events;
  longest = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t length = start == 0 ? first : piece;
    pending.append(bytes, start, length);
    start += length;
    TakeInputEvents(pending, decoding, false, events);
    longest = std::max(longest, pending.size());
  }
  TakeInputEvents(pending, decoding, true, events);
  FUZZ_CHECK(pending.empty());
  return events;
}

// Between a typed 'a' and a typed 'z', a complete control sequence gives at most its one
// event and a control string none: no byte inside one becomes a key, nothing after its end
// is taken, and a string that arrives over several reads keeps nothing of itself but its
// opening. The stream's first byte chooses the kind and, where typing is Latin-1, the 8-bit
// forms; the rest of it is the text.
FUZZ_ORACLE void CheckBuiltControl(const std::string& stream, const KeyDecoding& decoding) {
  const auto choice = static_cast<std::uint8_t>(stream.empty() ? 0 : stream[0]);
  const auto built = static_cast<Built>(choice % static_cast<int>(Built::Count));
  const bool eightBit = !decoding.Utf8 && (choice & 8) != 0;
  const bool eightBitEnd = !decoding.Utf8 && (choice & 16) != 0;
  const std::string control = BuildControl(built, std::string_view(stream).substr(0, 600),
                                           !decoding.Utf8, eightBit, eightBitEnd);
  const std::string bytes = "a" + control + "z";
  std::size_t longest = 0;
  const std::vector<ParsedInput> whole =
      DecodeInReads(bytes, decoding, bytes.size(), bytes.size(), longest);
  FUZZ_CHECK(whole.size() >= 2 && whole.size() <= (IsString(built) ? 2u : 3u));
  FUZZ_CHECK(whole.front().What == InputKind::Key && whole.front().Key.Character == 'a');
  FUZZ_CHECK(whole.back().What == InputKind::Key && whole.back().Key.Character == 'z');
  // In reads; the first holds a byte past the opening, which ends a read only when typed.
  // A sequence however long keeps its start and its last byte between reads, a string less.
  const std::size_t opening = eightBit ? 1 : 2;
  const std::vector<ParsedInput> inReads =
      DecodeInReads(bytes, decoding, 1 + opening + 1, 1 + stream.size() % 7, longest);
  FUZZ_CHECK(SameEvents(whole, inReads));
  FUZZ_CHECK(longest <= opening + (IsString(built) ? 2 : 33));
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
  const int setup = provider.ConsumeIntegral<std::uint8_t>() & 7;
  const KeyDecoding& decoding = Decodings[setup];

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
  if (!anyTimeOut && !reads.OpeningAtEnd) {
    Decoder whole{decoding, stream, {}};
    whole.Decode(false);
    whole.Decode(true);
    FUZZ_CHECK(SameEvents(reads.Events, whole.Events));
  }

  // The odd terminal (an empty key, a lone Esc, a prefix of CSI) takes Esc as a key of its
  // own; the others' keys are whole sequences.
  static const std::array<KeyDecoding, 2> Plain = [] {
    std::array<KeyDecoding, 2> plain;
    plain[1].Utf8 = false;
    return plain;
  }();
  CheckBuiltControl(stream, (setup >> 1) == 3 ? Plain[setup & 1] : decoding);
  return 0;
}
