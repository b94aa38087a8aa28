// The bytes a terminal sends for keys and mouse actions, as PC keystrokes and mouse reports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/text_page.h"

// Keys that have no character, as terminals and terminfo name them.
enum class NamedKey {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  BackTab,  // Shift-Tab
};

// Modifier bits, as xterm numbers them in its key reports (the parameter minus one).
enum KeyModifier : int { NoModifier = 0, ShiftKey = 1, AltKey = 2, ControlKey = 4 };

// The PC keystroke of a named key with modifiers: character 0 and the scan code the enhanced
// keyboard gives (F1 59, Shift-F1 84, Ctrl-F1 94, Alt-F1 104, Ctrl-Left 115). Where the PC has
// no code for a combination the strongest modifier that has one wins (Alt, then Ctrl, then
// Shift), and Shift alone leaves the cursor keys as they are.
KeyStroke PcKeyOf(NamedKey key, int modifiers);

// The PC keystroke of Alt with a character key (Alt-X: scan code 45, Alt-1: 120), letters of
// either case alike; character 0 and scan code 0 when the PC has no Alt code for it.
KeyStroke AltKeyOf(char character);

// A key sequence that the terminal's own description gives, tried before the common forms.
struct KeySequence {
  std::string Bytes;
  KeyStroke Key;
};

// How typed bytes are read.
struct KeyDecoding {
  bool Utf8 = true;                // typed characters arrive as UTF-8 (else as Latin-1)
  std::vector<KeySequence> Extra;  // the terminal's own sequences, e.g. from terminfo
};

// What the bytes at the start of the input buffer are.
enum class InputKind {
  Key,       // Key holds the keystroke
  Mouse,     // Mouse holds the report, in cells clamped to the 80 x 25 page
  NeedMore,  // the bytes may begin a longer sequence: read more, or decide by time
  Skip,      // bytes that give nothing (an unknown or malformed sequence or control string, the
             // wheel, an unmappable character): drop Length
};
struct ParsedInput {
  InputKind What = InputKind::NeedMore;
  std::size_t Length = 0;  // bytes consumed (Key, Mouse, Skip)
  KeyStroke Key;
  MouseReport Mouse;
};

// Reads one event from the start of `bytes`. Keys give a character 1-255 in code page 437 with
// scan code 0 (Backspace is 8 whether the terminal sends 8 or 127), or character 0 and a PC
// scan code; Esc followed by a character or key is that key with Alt. With `timedOut` false a
// lone Esc answers NeedMore; the caller passes true once nothing has followed for a while, and
// then a lone Esc is the Esc key and an unfinished sequence is dropped. An empty buffer answers
// NeedMore.
//
// Control sequences (CSI: parameter bytes, intermediate bytes, a final byte) and SS3 are read
// whole; those that are no key or mouse report Xel knows, malformed and overlong ones (more
// than 32 parameter and intermediate bytes) included, are skipped whole. Control strings (OSC, DCS,
// SOS, PM, APC) are skipped whole up to their ST (or BEL after an OSC); a string's opening that
// ends `bytes` is the Alt key it is when typed (ESC X is Alt-X). Where typing is Latin-1 the 8-bit
// forms of these controls (0x9B for CSI, 0x9C for ST) count as well; in UTF-8 bytes 0x80-0x9F only
// continue characters.
ParsedInput ParseInput(std::string_view bytes, const KeyDecoding& decoding, bool timedOut);

// Decodes the events at the start of `bytes` into `events` (each a Key or a Mouse result, in
// order) and returns how many bytes they took. Bytes that may begin a longer sequence stay
// unused, unless `timedOut`: then every byte is used.
std::size_t DecodeInputBuffer(std::string_view bytes, const KeyDecoding& decoding, bool timedOut,
                              std::vector<ParsedInput>& events);

// Decodes the events at the start of `pending` as DecodeInputBuffer does and removes the bytes
// they took. Of a control string that has not ended yet only its opening and a byte or two
// are kept, since all of it is dropped, and of a control sequence too long for a key only its
// start and its last byte, so that neither makes `pending` grow and a sequence that takes
// several reads is still dropped whole. Returns how many bytes left `pending`.
std::size_t TakeInputEvents(std::string& pending, const KeyDecoding& decoding, bool timedOut,
                            std::vector<ParsedInput>& events);

// The terminfo capabilities that name keys, with the keystrokes they stand for.
struct TerminfoKey {
  const char* Capability;
  KeyStroke Key;
};
const std::vector<TerminfoKey>& TerminfoKeys();
