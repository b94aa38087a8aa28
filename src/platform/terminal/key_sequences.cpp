#include "platform/terminal/key_sequences.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

constexpr char Escape = '\x1b';
constexpr std::uint8_t Bell = 0x07;
constexpr std::uint8_t Cancel = 0x18;  // CAN and SUB cancel a sequence or string
constexpr std::uint8_t Substitute = 0x1a;
constexpr std::uint8_t StringTerminator = 0x9c;  // ST in its 8-bit form

// The most parameter and intermediate bytes a control sequence of a key or mouse report has;
// a longer one is noise, read to its final byte (over as many reads as it takes) and dropped.
constexpr std::size_t LongestParameters = 32;

// Scan codes of each named key: plain, with Shift, with Ctrl, with Alt.
struct ScanCodes {
  std::uint8_t Plain, Shift, Control, Alt;
};
constexpr std::array<ScanCodes, 23> NamedKeyScanCodes = {{
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 160},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {15, 15, 148, 165},  // Shift-Tab; with Ctrl or Alt the PC's Ctrl-Tab and Alt-Tab
}};

// Alt with a character key: the scan code of the key.
struct AltCode {
  char Character;
  std::uint8_t ScanCode;
};
constexpr std::array<AltCode, 48> AltCodes = {{
    {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},  {'i', 23},
    {'o', 24},  {'p', 25},  {'[', 26},  {']', 27},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},
    {'g', 34},  {'h', 35},  {'j', 36},  {'k', 37},  {'l', 38},  {';', 39},  {'\'', 40}, {'`', 41},
    {'\\', 43}, {'z', 44},  {'x', 45},  {'c', 46},  {'v', 47},  {'b', 48},  {'n', 49},  {'m', 50},
    {',', 51},  {'.', 52},  {'/', 53},  {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
    {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131}, {'\r', 28},
}};

// The keys of `CSI n ~` (and of rxvt's `CSI n $`, `CSI n ^`, `CSI n @`) by their number n.
struct TildeKey {
  int Number;
  NamedKey Key;
  int Modifiers;  // what the number itself implies: rxvt and the Linux console send
                  // Shift-F3 and up as F13 and up
};
constexpr std::array<TildeKey, 28> TildeKeys = {{
    {1, NamedKey::Home, 0},        {2, NamedKey::Insert, 0},     {3, NamedKey::Delete, 0},
    {4, NamedKey::End, 0},         {5, NamedKey::PageUp, 0},     {6, NamedKey::PageDown, 0},
    {7, NamedKey::Home, 0},        {8, NamedKey::End, 0},        {11, NamedKey::F1, 0},
    {12, NamedKey::F2, 0},         {13, NamedKey::F3, 0},        {14, NamedKey::F4, 0},
    {15, NamedKey::F5, 0},         {17, NamedKey::F6, 0},        {18, NamedKey::F7, 0},
    {19, NamedKey::F8, 0},         {20, NamedKey::F9, 0},        {21, NamedKey::F10, 0},
    {23, NamedKey::F11, 0},        {24, NamedKey::F12, 0},       {25, NamedKey::F3, ShiftKey},
    {26, NamedKey::F4, ShiftKey},  {28, NamedKey::F5, ShiftKey}, {29, NamedKey::F6, ShiftKey},
    {31, NamedKey::F7, ShiftKey},  {32, NamedKey::F8, ShiftKey}, {33, NamedKey::F9, ShiftKey},
    {34, NamedKey::F10, ShiftKey},
}};

// The keys of `CSI 1 ; m X` and `SS3 X` by their final letter X.
struct LetterKey {
  char Final;
  NamedKey Key;
  int Modifiers;  // rxvt sends Shift and Ctrl arrows with their own letters
};
constexpr std::array<LetterKey, 15> LetterKeys = {{
    {'A', NamedKey::Up, 0},
    {'B', NamedKey::Down, 0},
    {'C', NamedKey::Right, 0},
    {'D', NamedKey::Left, 0},
    {'H', NamedKey::Home, 0},
    {'F', NamedKey::End, 0},
    {'P', NamedKey::F1, 0},
    {'Q', NamedKey::F2, 0},
    {'R', NamedKey::F3, 0},
    {'S', NamedKey::F4, 0},
    {'Z', NamedKey::BackTab, 0},
    {'a', NamedKey::Up, ShiftKey},
    {'b', NamedKey::Down, ShiftKey},
    {'c', NamedKey::Right, ShiftKey},
    {'d', NamedKey::Left, ShiftKey},
}};

ParsedInput KeyResult(KeyStroke key, std::size_t length) {
  ParsedInput parsed;
  parsed.What = InputKind::Key;
  parsed.Key = key;
  parsed.Length = length;
  return parsed;
}

ParsedInput CharacterResult(std::uint8_t character, std::size_t length) {
  return KeyResult(KeyStroke{character, 0}, length);
}

ParsedInput SkipResult(std::size_t length) {
  ParsedInput parsed;
  parsed.What = InputKind::Skip;
  parsed.Length = length;
  return parsed;
}

ParsedInput NeedMoreResult() { return ParsedInput{}; }

std::uint8_t Byte(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

// The key of a byte below 128 other than Esc.
ParsedInput SingleByteKey(std::uint8_t byte) {
  if (byte == 127) return CharacterResult(8, 1);
  if (byte == 0) return KeyResult(KeyStroke{0, 3}, 1);  // Ctrl-@, as the PC's Ctrl-2
  return CharacterResult(byte, 1);
}

// A character typed as a code point: its code page 437 byte where the code page has it, else
// the code point. A glyph of the control range (← ♪ ○ →, ¶ §) stays the code point: the key of
// a control byte is the terminal's byte, never a character's.
ParsedInput TypedCodePoint(char32_t codePoint, std::size_t length) {
  const auto character = UnicodeToCp437(codePoint);
  if (character && *character >= ' ' && *character != 127) {
    return CharacterResult(*character, length);
  }
  return KeyResult(KeyStroke{0, 0, codePoint}, length);
}

// A typed character of 128 and up: UTF-8 or Latin-1, as TypedCodePoint gives it; a control is
// dropped.
ParsedInput TypedCharacter(std::string_view bytes, const KeyDecoding& decoding, bool timedOut) {
  const std::uint8_t lead = Byte(bytes, 0);
  if (!decoding.Utf8) return lead >= 0xA0 ? TypedCodePoint(lead, 1) : SkipResult(1);
  Utf8Decoder decoder;
  for (std::size_t index = 0;; ++index) {
    if (index >= bytes.size()) return timedOut ? SkipResult(bytes.size()) : NeedMoreResult();
    const std::uint8_t byte = Byte(bytes, index);
    const Utf8Step step = FeedUtf8(decoder, byte);
    if (step == Utf8Step::Pending) continue;
    // A byte that is no continuation is left for the next key; any other fault drops it too.
    if (step == Utf8Step::Invalid) {
      return SkipResult(index > 0 && !IsUtf8Continuation(byte) ? index : index + 1);
    }
    if (decoder.CodePoint < 0xA0) return SkipResult(index + 1);  // a C1 control
    return TypedCodePoint(decoder.CodePoint, index + 1);
  }
}

// The parameters of a control sequence, split at semicolons; an empty one is 0.
std::vector<int> NumbersOf(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  for (char character : parameters) {
    if (character == ';') {
      numbers.push_back(0);
    } else if (character >= '0' && character <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (character - '0'), 100000);
    }
  }
  return numbers;
}

// xterm's modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8) as KeyModifier bits; Meta
// counts as Alt.
int ModifiersOf(const std::vector<int>& numbers, std::size_t index) {
  if (index >= numbers.size() || numbers[index] < 2) return NoModifier;
  const int bits = numbers[index] - 1;
  return (bits & (ShiftKey | AltKey | ControlKey)) | ((bits & 8) ? AltKey : 0);
}

ParsedInput NamedKeyResult(NamedKey key, int modifiers, std::size_t length) {
  return KeyResult(PcKeyOf(key, modifiers), length);
}

std::optional<LetterKey> LetterKeyOf(char final) {
  for (const LetterKey& entry : LetterKeys) {
    if (entry.Final == final) return entry;
  }
  return std::nullopt;
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

ParsedInput MouseResult(int buttonCode, bool release, int column, int row, std::size_t length) {
  if (buttonCode & (64 | 128)) return SkipResult(length);  // the wheel and extra buttons
  ParsedInput parsed;
  parsed.What = InputKind::Mouse;
  parsed.Length = length;
  parsed.Mouse.Row = Clamp(row, 1, PageRows);
  parsed.Mouse.Column = Clamp(column, 1, PageColumns);
  const int button = buttonCode & 3;
  if (release || (button == 3 && !(buttonCode & 32))) {
    parsed.Mouse.Action = MouseReport::Release;
    parsed.Mouse.Button = button == 3 ? 0 : button;
  } else if (buttonCode & 32) {
    parsed.Mouse.Action = MouseReport::Motion;
    parsed.Mouse.Button = button == 3 ? -1 : button;
  } else {
    parsed.Mouse.Action = MouseReport::Press;
    parsed.Mouse.Button = button;
  }
  return parsed;
}

// Where the digits and semicolons of a sequence's parameters, from `offset`, end.
std::size_t EndOfParameters(std::string_view bytes, std::size_t offset) {
  std::size_t index = offset;
  while (index < bytes.size() &&
         ((bytes[index] >= '0' && bytes[index] <= '9') || bytes[index] == ';')) {
    ++index;
  }
  return index;
}

// The numbers of an SGR mouse report, `b ; x ; y`: exactly three, each of digits only. No
// terminal is wider or taller than 65535 cells (its size is 16 bits) nor has a button code
// beyond 255, so anything larger is no report.
std::optional<std::array<int, 3>> SgrMouseNumbers(std::string_view parameters) {
  std::array<int, 3> numbers{};
  std::size_t count = 0, digits = 0;
  for (const char character : parameters) {
    if (character == ';') {
      if (digits == 0 || ++count == numbers.size()) return std::nullopt;
      digits = 0;
    } else if (character >= '0' && character <= '9') {
      numbers[count] = std::min(numbers[count] * 10 + (character - '0'), 100000);
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || count != 2 || numbers[0] > 255) return std::nullopt;
  if (numbers[1] > 65535 || numbers[2] > 65535) return std::nullopt;
  return numbers;
}

// `CSI < b ; x ; y M` (press, motion) or `m` (release); `parameters` follow the `<`.
ParsedInput SgrMouse(std::string_view parameters, char final, std::size_t length) {
  const auto numbers = SgrMouseNumbers(parameters);
  if ((final != 'M' && final != 'm') || !numbers) return SkipResult(length);
  return MouseResult((*numbers)[0], final == 'm', (*numbers)[1], (*numbers)[2], length);
}

// The key of a complete control sequence `CSI parameters final`.
ParsedInput CsiKey(std::string_view parameters, char final, int modifiers, std::size_t length) {
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';'))
    return SkipResult(length);
  const std::vector<int> numbers = NumbersOf(parameters);
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (final == '$') modifiers |= ShiftKey;
    if (final == '^') modifiers |= ControlKey;
    if (final == '@') modifiers |= ShiftKey | ControlKey;
    for (const TildeKey& entry : TildeKeys) {
      if (entry.Number == numbers[0]) {
        return NamedKeyResult(entry.Key, modifiers | entry.Modifiers | ModifiersOf(numbers, 1),
                              length);
      }
    }
    return SkipResult(length);
  }
  if (const auto letter = LetterKeyOf(final)) {
    return NamedKeyResult(letter->Key, modifiers | letter->Modifiers | ModifiersOf(numbers, 1),
                          length);
  }
  return SkipResult(length);
}

// A control sequence whose opening (ESC [, or the 8-bit CSI) takes `opening` bytes: keys, the
// Linux console's function keys, and mouse reports. Any other is read to its final byte and
// dropped whole.
ParsedInput ControlSequence(std::string_view bytes, std::size_t opening, int modifiers) {
  if (bytes.size() <= opening) return NeedMoreResult();
  if (bytes[opening] == '[') {  // the Linux console's F1-F5: ESC [ [ A to ESC [ [ E
    if (bytes.size() <= opening + 1) return NeedMoreResult();
    const char letter = bytes[opening + 1];
    if (letter >= 'A' && letter <= 'E') {
      return NamedKeyResult(static_cast<NamedKey>(letter - 'A'), modifiers, opening + 2);
    }
    return SkipResult(opening + 1);
  }
  if (bytes[opening] == 'M') {  // the X10 mouse report: three bytes, each 32 more than its value
    if (bytes.size() < opening + 4) return NeedMoreResult();
    for (std::size_t index = opening + 1; index < opening + 4; ++index) {
      if (Byte(bytes, index) < 32) return SkipResult(opening + 4);  // a negative number
    }
    return MouseResult(Byte(bytes, opening + 1) - 32, false, Byte(bytes, opening + 2) - 32,
                       Byte(bytes, opening + 3) - 32, opening + 4);
  }
  // Parameter bytes 0x30-0x3F, then intermediate bytes 0x20-0x2F, then one final byte
  // 0x40-0x7E. A parameter byte after an intermediate one makes the sequence malformed, but
  // it still runs to its final byte. rxvt ends Shift-modified keys with '$', which is
  // otherwise an intermediate byte; after a private marker (< = > ?) it is one again.
  const std::uint8_t marker = Byte(bytes, opening);
  const bool privateMarker = marker >= 0x3C && marker <= 0x3F;
  bool intermediate = false;
  bool malformed = false;
  std::size_t index = opening;
  for (; index < bytes.size(); ++index) {
    const std::uint8_t byte = Byte(bytes, index);
    if (byte >= 0x30 && byte <= 0x3F) {
      malformed = malformed || intermediate;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      if (byte == '$' && !intermediate && !privateMarker) break;
      intermediate = true;
    } else {
      break;
    }
  }
  if (index == bytes.size()) return NeedMoreResult();
  const std::uint8_t final = Byte(bytes, index);
  if (final == Cancel || final == Substitute) return SkipResult(index + 1);
  // Any other byte that no sequence holds (a control, Esc, DEL, a byte of 128 and up) ends
  // it unfinished and is read on its own.
  if (final != '$' && (final < 0x40 || final > 0x7E)) return SkipResult(index);
  const std::size_t length = index + 1;
  if (malformed || index - opening > LongestParameters) return SkipResult(length);
  if (marker == '<') {
    return SgrMouse(bytes.substr(opening + 1, index - opening - 1), static_cast<char>(final),
                    length);
  }
  return CsiKey(bytes.substr(opening, index - opening), static_cast<char>(final), modifiers,
                length);
}

// A single shift (ESC O, or the 8-bit SS3, `opening` bytes): function and cursor keys in
// application mode, and the keypad.
ParsedInput SingleShiftSequence(std::string_view bytes, std::size_t opening, int modifiers) {
  if (bytes.size() <= opening) return NeedMoreResult();
  const std::size_t index = EndOfParameters(bytes, opening);
  if (index == bytes.size()) return NeedMoreResult();
  if (index - opening > LongestParameters) return SkipResult(index + 1);
  const char final = bytes[index];
  const std::vector<int> numbers = NumbersOf(bytes.substr(opening, index - opening));
  // Old xterms put the modifier alone (ESC O 5 P); newer ones after a 1 (ESC O 1 ; 5 P).
  const int given = ModifiersOf(numbers, numbers.size() - 1);
  if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl arrows
    static constexpr NamedKey Arrows[] = {NamedKey::Up, NamedKey::Down, NamedKey::Right,
                                          NamedKey::Left};
    return NamedKeyResult(Arrows[final - 'a'], modifiers | given | ControlKey, index + 1);
  }
  if (const auto letter = LetterKeyOf(final); letter && final != 'Z') {
    return NamedKeyResult(letter->Key, modifiers | letter->Modifiers | given, index + 1);
  }
  if (final == 'M') return CharacterResult('\r', index + 1);  // keypad Enter
  if (final >= 'j' && final <= 'y') {                         // keypad * + , - . / 0-9
    return CharacterResult(static_cast<std::uint8_t>(final - 'j' + '*'), index + 1);
  }
  if (final == 'X') return CharacterResult('=', index + 1);
  if (index == opening && static_cast<std::uint8_t>(final) < 0x20) {
    // ESC O then a control key is Alt-O and that key; the 8-bit SS3 alone gives nothing.
    return opening == 2 ? KeyResult(AltKeyOf('O'), 2) : SkipResult(1);
  }
  return SkipResult(index + 1);
}

// Esc followed by a character: Alt with that key.
ParsedInput AltCharacter(std::string_view bytes, const KeyDecoding& decoding, bool timedOut) {
  const std::uint8_t second = Byte(bytes, 1);
  if (second == '\t') return NamedKeyResult(NamedKey::BackTab, 0, 2);  // the Linux console
  if (second == 127 || second == 8) return KeyResult(KeyStroke{0, 14}, 2);
  if (second == '\r') return KeyResult(AltKeyOf('\r'), 2);
  if (second < 0x20) return KeyResult(KeyStroke{27, 0}, 1);
  if (second < 0x80) {
    const KeyStroke alt = AltKeyOf(static_cast<char>(second));
    return alt.ScanCode != 0 ? KeyResult(alt, 2) : CharacterResult(second, 2);
  }
  // Esc before an 8-bit control: the Esc key, then the control on its own.
  if (!decoding.Utf8 && second <= 0x9F) return CharacterResult(27, 1);
  ParsedInput typed = TypedCharacter(bytes.substr(1), decoding, timedOut);
  if (typed.What != InputKind::NeedMore) ++typed.Length;
  return typed;
}

// The character that follows Esc in the 7-bit form of a control string's opening: OSC, DCS,
// SOS, PM and APC.
bool OpensString(char form) {
  return form == ']' || form == 'P' || form == 'X' || form == '^' || form == '_';
}

// A control string whose opening (`form` after Esc, or its 8-bit form) takes `opening`
// bytes. It ends with ST (ESC \, or 0x9C where bytes are Latin-1), an OSC also with BEL; CAN
// and SUB cancel it. Esc followed by anything else ends it, and so does an 8-bit control
// where bytes are Latin-1: that byte then begins what follows. All of it is dropped; only an
// ESC opening that such a byte follows at once is no string but the Alt key, typed before
// another key. Bytes of 128 and up are text of the string where typing is UTF-8 (a title's
// characters), never ST.
ParsedInput ControlString(std::string_view bytes, std::size_t opening, char form,
                          const KeyDecoding& decoding, bool timedOut) {
  const auto endedAt = [&](std::size_t index) {
    if (index == opening && opening == 2) return AltCharacter(bytes.substr(0, 2), decoding, false);
    return SkipResult(index);
  };
  for (std::size_t index = opening; index < bytes.size(); ++index) {
    const std::uint8_t byte = Byte(bytes, index);
    if (byte == 0x1b) {
      if (index + 1 == bytes.size()) return timedOut ? endedAt(index) : NeedMoreResult();
      return bytes[index + 1] == '\\' ? SkipResult(index + 2) : endedAt(index);
    }
    if ((byte == Bell && form == ']') || byte == Cancel || byte == Substitute) {
      return SkipResult(index + 1);
    }
    if (!decoding.Utf8 && byte >= 0x80 && byte <= 0x9F) {
      return byte == StringTerminator ? SkipResult(index + 1) : endedAt(index);
    }
  }
  return timedOut ? SkipResult(bytes.size()) : NeedMoreResult();
}

// The length of the control string opening that `bytes` begin with (ESC and its character,
// or the 8-bit form), 0 if they begin none.
std::size_t StringOpening(std::string_view bytes, const KeyDecoding& decoding) {
  if (bytes.size() >= 2 && bytes[0] == Escape && OpensString(bytes[1])) return 2;
  if (!decoding.Utf8 && !bytes.empty() && Byte(bytes, 0) >= 0x80 && Byte(bytes, 0) <= 0x9F &&
      OpensString(static_cast<char>(Byte(bytes, 0) - 0x40))) {
    return 1;
  }
  return 0;
}

// The length of the control sequence opening that `bytes` begin with (ESC [, ESC O, either
// after an Esc that means Alt, or the 8-bit CSI and SS3), 0 if they begin none.
std::size_t SequenceOpening(std::string_view bytes, const KeyDecoding& decoding) {
  const std::size_t escapes = bytes.starts_with("\x1b\x1b") ? 2 : bytes.starts_with('\x1b') ? 1 : 0;
  if (escapes > 0) {
    const bool opens = bytes.size() > escapes && (bytes[escapes] == '[' || bytes[escapes] == 'O');
    return opens ? escapes + 1 : 0;
  }
  const bool eightBit =
      !decoding.Utf8 && !bytes.empty() && (Byte(bytes, 0) == 0x9B || Byte(bytes, 0) == 0x8F);
  return eightBit ? 1 : 0;
}

// Cuts the middle out of the unfinished sequence in `pending`, so that it never grows while
// it is read; what is kept reads as the whole would. Returns how many bytes were removed.
//
// Of a control string: its opening, the byte after it (so that it stays a string begun) and
// a last Esc (which may begin its ST), since all of it is dropped. Of a control sequence
// longer than a key's: its opening, its first parameter bytes (a private marker among them),
// one intermediate byte if the middle held one (after which '$' no longer ends it) and its
// last byte. It stays too long to be a key, and is dropped whole when its final byte comes.
std::size_t ShortenUnfinished(std::string& pending, const KeyDecoding& decoding) {
  if (const std::size_t opening = SequenceOpening(pending, decoding)) {
    const std::size_t kept = opening + LongestParameters + 1;
    if (pending.size() <= kept) return 0;
    const std::size_t middle = opening + LongestParameters - 1;
    const std::string_view cut =
        std::string_view(pending).substr(middle, pending.size() - middle - 1);
    const bool intermediate = std::any_of(cut.begin(), cut.end(), [](char byte) {
      return static_cast<std::uint8_t>(byte) >= 0x20 && static_cast<std::uint8_t>(byte) <= 0x2F;
    });
    const std::size_t dropped = pending.size() - kept;
    pending.replace(middle, cut.size(), 1, intermediate ? ' ' : '0');
    return dropped;
  }
  const std::size_t opening = StringOpening(pending, decoding);
  const bool lastEscape = !pending.empty() && pending.back() == Escape;
  const std::size_t kept = opening + 1 + (lastEscape ? 1 : 0);
  if (opening == 0 || pending.size() <= kept) return 0;
  // A terminal's own key that the kept bytes would still begin is left alone.
  const std::string_view begun = std::string_view(pending).substr(0, opening + 1);
  for (const KeySequence& sequence : decoding.Extra) {
    if (std::string_view(sequence.Bytes).starts_with(begun)) return 0;
  }
  const std::size_t dropped = pending.size() - kept;
  pending.erase(opening + 1, dropped);
  return dropped;
}

ParsedInput EscapeSequence(std::string_view bytes, const KeyDecoding& decoding, bool timedOut) {
  if (bytes.size() == 1) return timedOut ? CharacterResult(27, 1) : NeedMoreResult();
  const char second = bytes[1];
  if (second == Escape) {
    // Esc before a key's own sequence is Alt with that key (rxvt); otherwise two Escs.
    if (bytes.size() == 2) return timedOut ? CharacterResult(27, 1) : NeedMoreResult();
    if (bytes[2] == '[' || bytes[2] == 'O') {
      const std::string_view inner = bytes.substr(1);
      ParsedInput parsed = bytes[2] == '[' ? ControlSequence(inner, 2, AltKey)
                                           : SingleShiftSequence(inner, 2, AltKey);
      if (parsed.What == InputKind::Key) {
        ++parsed.Length;
        return parsed;
      }
      if (parsed.What == InputKind::NeedMore && !timedOut) return parsed;
    }
    return CharacterResult(27, 1);
  }
  if (second == '[' || second == 'O') {
    const ParsedInput parsed = second == '[' ? ControlSequence(bytes, 2, NoModifier)
                                             : SingleShiftSequence(bytes, 2, NoModifier);
    if (parsed.What != InputKind::NeedMore || !timedOut) return parsed;
    if (bytes.size() == 2) return KeyResult(AltKeyOf(second), 2);
    return SkipResult(bytes.size());
  }
  // A string's opening that ends the bytes read is the Alt key as typed (Alt-X, Alt-]): a
  // terminal sends its strings whole, the opening with what follows it.
  if (OpensString(second) && bytes.size() > 2) {
    return ControlString(bytes, 2, second, decoding, timedOut);
  }
  return AltCharacter(bytes, decoding, timedOut);
}

// A control in its 8-bit form (0x80-0x9F, where bytes are Latin-1): CSI, SS3 and the strings
// as their ESC forms; the others give nothing.
ParsedInput EightBitControl(std::string_view bytes, const KeyDecoding& decoding, bool timedOut) {
  const char form = static_cast<char>(Byte(bytes, 0) - 0x40);
  ParsedInput parsed = SkipResult(1);
  if (form == '[') parsed = ControlSequence(bytes, 1, NoModifier);
  if (form == 'O') parsed = SingleShiftSequence(bytes, 1, NoModifier);
  if (OpensString(form)) parsed = ControlString(bytes, 1, form, decoding, timedOut);
  if (parsed.What == InputKind::NeedMore && timedOut) return SkipResult(bytes.size());
  return parsed;
}

// The terminal's own sequences: the longest one that the bytes begin with, or NeedMore while
// the bytes may still grow into one.
std::optional<ParsedInput> ExtraSequence(std::string_view bytes, const KeyDecoding& decoding,
                                         bool timedOut) {
  const KeySequence* longest = nullptr;
  bool longerPossible = false;
  for (const KeySequence& sequence : decoding.Extra) {
    if (sequence.Bytes.empty()) continue;
    if (bytes.starts_with(sequence.Bytes)) {
      if (!longest || sequence.Bytes.size() > longest->Bytes.size()) longest = &sequence;
    } else if (std::string_view(sequence.Bytes).starts_with(bytes)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !timedOut) return NeedMoreResult();
  if (longest) return KeyResult(longest->Key, longest->Bytes.size());
  return std::nullopt;
}

}  // namespace

KeyStroke PcKeyOf(NamedKey key, int modifiers) {
  const ScanCodes& codes = NamedKeyScanCodes[static_cast<int>(key)];
  std::uint8_t scanCode = codes.Plain;
  if (modifiers & AltKey) {
    scanCode = codes.Alt;
  } else if (modifiers & ControlKey) {
    scanCode = codes.Control;
  } else if (modifiers & ShiftKey) {
    scanCode = codes.Shift;
  }
  return KeyStroke{0, scanCode};
}

KeyStroke AltKeyOf(char character) {
  if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  for (const AltCode& code : AltCodes) {
    if (code.Character == character) return KeyStroke{0, code.ScanCode};
  }
  return KeyStroke{0, 0};
}

ParsedInput ParseInput(std::string_view bytes, const KeyDecoding& decoding, bool timedOut) {
  if (bytes.empty()) return NeedMoreResult();
  if (const auto extra = ExtraSequence(bytes, decoding, timedOut)) return *extra;
  const std::uint8_t first = Byte(bytes, 0);
  if (first == 0x1b) return EscapeSequence(bytes, decoding, timedOut);
  if (!decoding.Utf8 && first >= 0x80 && first <= 0x9F) {
    return EightBitControl(bytes, decoding, timedOut);
  }
  if (first >= 0x80) return TypedCharacter(bytes, decoding, timedOut);
  return SingleByteKey(first);
}

std::size_t DecodeInputBuffer(std::string_view bytes, const KeyDecoding& decoding, bool timedOut,
                              std::vector<ParsedInput>& events) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ParsedInput parsed = ParseInput(bytes.substr(used), decoding, timedOut);
    if (parsed.What == InputKind::NeedMore) return timedOut ? bytes.size() : used;
    if (parsed.What == InputKind::Key || parsed.What == InputKind::Mouse) events.push_back(parsed);
    used += std::clamp<std::size_t>(parsed.Length, 1, bytes.size() - used);
  }
  return used;
}

std::size_t TakeInputEvents(std::string& pending, const KeyDecoding& decoding, bool timedOut,
                            std::vector<ParsedInput>& events) {
  const std::size_t used = DecodeInputBuffer(pending, decoding, timedOut, events);
  pending.erase(0, used);
  // What is left is one unfinished sequence: only its start and end matter from here on.
  return used + ShortenUnfinished(pending, decoding);
}

const std::vector<TerminfoKey>& TerminfoKeys() {
  static const std::vector<TerminfoKey> keys = [] {
    std::vector<TerminfoKey> list;
    const auto add = [&list](const char* capability, NamedKey key, int modifiers) {
      list.push_back({capability, PcKeyOf(key, modifiers)});
    };
    static constexpr const char* FunctionKeys[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                                   "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
    for (int index = 0; index < 12; ++index) {
      add(FunctionKeys[index], static_cast<NamedKey>(index), NoModifier);
    }
    // The cursor block under terminfo's names: plain, and ncurses' names for the shifted
    // forms and for those with Alt (suffix 3) and Ctrl (suffix 5).
    struct CursorKey {
      NamedKey Key;
      const char* Plain;
      const char* Shifted;
      const char* WithAlt;
      const char* WithControl;
    };
    static constexpr CursorKey CursorKeys[] = {
        {NamedKey::Home, "khome", "kHOM", "kHOM3", "kHOM5"},
        {NamedKey::Up, "kcuu1", "kUP", "kUP3", "kUP5"},
        {NamedKey::PageUp, "kpp", "kPRV", "kPRV3", "kPRV5"},
        {NamedKey::Left, "kcub1", "kLFT", "kLFT3", "kLFT5"},
        {NamedKey::Right, "kcuf1", "kRIT", "kRIT3", "kRIT5"},
        {NamedKey::End, "kend", "kEND", "kEND3", "kEND5"},
        {NamedKey::Down, "kcud1", "kDN", "kDN3", "kDN5"},
        {NamedKey::PageDown, "knp", "kNXT", "kNXT3", "kNXT5"},
        {NamedKey::Insert, "kich1", "kIC", "kIC3", "kIC5"},
        {NamedKey::Delete, "kdch1", "kDC", "kDC3", "kDC5"},
    };
    for (const CursorKey& key : CursorKeys) {
      add(key.Plain, key.Key, NoModifier);
      add(key.Shifted, key.Key, ShiftKey);
      add(key.WithAlt, key.Key, AltKey);
      add(key.WithControl, key.Key, ControlKey);
    }
    add("kcbt", NamedKey::BackTab, NoModifier);
    list.push_back({"kbs", KeyStroke{8, 0}});
    list.push_back({"kent", KeyStroke{13, 0}});
    return list;
  }();
  return keys;
}
