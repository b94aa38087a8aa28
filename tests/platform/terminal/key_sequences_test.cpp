/*
 * Feeds byte strings to the terminal input decoder and checks the PC key codes, code points and
 * mouse reports that come out. ParseInput is tested on the event at the front of its bytes: it
 * answers with a key, a mouse report, bytes to skip or a need for more, and with the length to
 * remove before the next call. DecodeInputBuffer and TakeInputEvents are tested on whole buffers,
 * the second also on input that arrives in pieces. The time-out flag says that the wait for more
 * bytes has run out, which settles what an unfinished sequence means.
 */
#include "platform/terminal/key_sequences.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// A key that has a character, with scan code 0. The cast is needed because braces do not let an
// int parameter narrow to a byte.
constexpr KeyStroke Char(int character) {
  return KeyStroke{static_cast<std::uint8_t>(character), 0};
}
// A key told by its scan code alone. Character stays 0, and that zero is what makes EventCodes
// look at the scan code instead.
constexpr KeyStroke Scan(int scanCode) { return KeyStroke{0, static_cast<std::uint8_t>(scanCode)}; }
// A typed character that comes as its code point.
constexpr KeyStroke Typed(char32_t codePoint) { return KeyStroke{0, 0, codePoint}; }

struct KeyCase {
  const char* Name;
  // A std::string and not a pointer, so that a row can hold a NUL byte, as Ctrl-Space does.
  std::string Bytes;
  KeyStroke Key;
};

// Each sequence must give its key and be consumed whole.
void ExpectKeys(const std::vector<KeyCase>& cases, const KeyDecoding& decoding = {}) {
  for (const KeyCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // The time-out flag is false: a complete key must be recognised from its own bytes, without a
    // wait.
    const ParsedInput parsed = ParseInput(test.Bytes, decoding, false);
    // A fatal failure leaves only this helper: the remaining rows are not run, but the test that
    // called it goes on.
    ASSERT_EQ(parsed.What, InputKind::Key);
    // A length too short would leave the tail to be typed. Taking 5 of the 6 bytes of Ctrl-Left,
    // Esc [ 1 ; 5 D, would leave a 'D'.
    EXPECT_EQ(parsed.Length, test.Bytes.size());
    EXPECT_EQ(parsed.Key.Character, test.Key.Character);
    EXPECT_EQ(parsed.Key.ScanCode, test.Key.ScanCode);
    // With all three fields compared, a Char or Scan row also proves that no code point was set,
    // and a Typed row that character and scan code are 0.
    EXPECT_EQ(parsed.Key.CodePoint, test.Key.CodePoint);
  }
}

TEST(KeySequences, SingleBytesAreTheirCharacters) {
  // DEL (0x7F) and BS (0x08) must both give 8, since terminals differ in which one Backspace
  // sends. Ctrl-Space sends NUL, which cannot come as a character because 0 means there is none,
  // so it comes as scan code 3. Its row builds the string by length: one made from a literal would
  // stop at the NUL and be empty.
  ExpectKeys({
      {"Enter", "\r", Char(13)},
      {"Ctrl-J", "\n", Char(10)},
      {"Tab", "\t", Char(9)},
      {"Backspace as DEL", "\x7f", Char(8)},
      {"Backspace as BS", "\b", Char(8)},
      {"Ctrl-C", "\x03", Char(3)},
      {"letter", "a", Char('a')},
      {"space", " ", Char(' ')},
      {"tilde", "~", Char('~')},
      {"Ctrl-Space", std::string(1, '\0'), Scan(3)},
  });
}

TEST(KeySequences, XtermKeys) {
  // The number after the semicolon is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So
  // 5 is Ctrl, 9 is Meta, and 6 is Ctrl with Shift, which gives the plain Ctrl code. Shift alone
  // changes the function keys (F1 goes from 59 to 84) but not the arrows. Cursor keys come as Esc
  // O or Esc [ depending on the terminal's mode, and both must work. In the keypad rows the final
  // byte is 0x40 above the character: 'p' is 0x70 for '0', 0x30, and 'M' is 0x4D for Enter, 13.
  ExpectKeys({
      {"F1", "\x1bOP", Scan(59)},
      {"F4", "\x1bOS", Scan(62)},
      {"F5", "\x1b[15~", Scan(63)},
      {"F6", "\x1b[17~", Scan(64)},
      {"F10", "\x1b[21~", Scan(68)},
      {"F11", "\x1b[23~", Scan(133)},
      {"F12", "\x1b[24~", Scan(134)},
      {"Shift-F1", "\x1b[1;2P", Scan(84)},
      {"Ctrl-F1", "\x1b[1;5P", Scan(94)},
      {"Alt-F1", "\x1b[1;3P", Scan(104)},
      {"Shift-F5", "\x1b[15;2~", Scan(88)},
      {"Ctrl-F12", "\x1b[24;5~", Scan(138)},
      {"Alt-F12", "\x1b[24;3~", Scan(140)},
      {"Meta-F2 counts as Alt", "\x1b[1;9Q", Scan(105)},
      {"old xterm Ctrl-F1", "\x1bO5P", Scan(94)},
      {"Home", "\x1bOH", Scan(71)},
      {"End", "\x1bOF", Scan(79)},
      {"Home, normal cursor mode", "\x1b[H", Scan(71)},
      {"End, normal cursor mode", "\x1b[F", Scan(79)},
      {"Up", "\x1bOA", Scan(72)},
      {"Down", "\x1bOB", Scan(80)},
      {"Right", "\x1bOC", Scan(77)},
      {"Left", "\x1bOD", Scan(75)},
      {"Up, normal cursor mode", "\x1b[A", Scan(72)},
      {"Ctrl-Left", "\x1b[1;5D", Scan(115)},
      {"Ctrl-Right", "\x1b[1;5C", Scan(116)},
      {"Ctrl-Home", "\x1b[1;5H", Scan(119)},
      {"Ctrl-End", "\x1b[1;5F", Scan(117)},
      {"Ctrl-Up", "\x1b[1;5A", Scan(141)},
      {"Alt-Down", "\x1b[1;3B", Scan(160)},
      {"Shift-Up is Up", "\x1b[1;2A", Scan(72)},
      {"Ctrl-Shift-Left is Ctrl-Left", "\x1b[1;6D", Scan(115)},
      {"Ins", "\x1b[2~", Scan(82)},
      {"Del", "\x1b[3~", Scan(83)},
      {"PgUp", "\x1b[5~", Scan(73)},
      {"PgDn", "\x1b[6~", Scan(81)},
      {"Ctrl-PgUp", "\x1b[5;5~", Scan(132)},
      {"Ctrl-PgDn", "\x1b[6;5~", Scan(118)},
      {"Alt-Del", "\x1b[3;3~", Scan(163)},
      {"Shift-Tab", "\x1b[Z", Scan(15)},
      {"keypad Enter", "\x1bOM", Char(13)},
      {"keypad 0", "\x1bOp", Char('0')},
      {"keypad 9", "\x1bOy", Char('9')},
      {"keypad plus", "\x1bOk", Char('+')},
      {"keypad slash", "\x1bOo", Char('/')},
  });
}

TEST(KeySequences, TmuxAndScreenKeys) {
  // Alt comes as an Esc before the key. Letters give the same scan code in either case, as X does
  // with 45, and a character without an Alt code, such as '!', comes as itself with the Alt lost.
  // The Esc stands in a literal of its own before 'a' and the digits because a hex escape takes
  // every hex digit that follows, so "\x1ba" would be a single escape.
  ExpectKeys({
      {"Home", "\x1b[1~", Scan(71)},
      {"End", "\x1b[4~", Scan(79)},
      {"Alt-X", "\x1bx", Scan(45)},
      {"Alt-Shift-X", "\x1bX", Scan(45)},
      {"Alt-Q", "\x1bq", Scan(16)},
      {"Alt-P", "\x1bp", Scan(25)},
      {"Alt-A",
       "\x1b"
       "a",
       Scan(30)},
      {"Alt-L", "\x1bl", Scan(38)},
      {"Alt-Z", "\x1bz", Scan(44)},
      {"Alt-M", "\x1bm", Scan(50)},
      {"Alt-1",
       "\x1b"
       "1",
       Scan(120)},
      {"Alt-9",
       "\x1b"
       "9",
       Scan(128)},
      {"Alt-0",
       "\x1b"
       "0",
       Scan(129)},
      {"Alt-minus", "\x1b-", Scan(130)},
      {"Alt-Backspace", "\x1b\x7f", Scan(14)},
      {"Alt-Enter", "\x1b\r", Scan(28)},
      {"Alt with a character the PC has no code for", "\x1b!", Char('!')},
  });
}

TEST(KeySequences, RxvtKeys) {
  // Here the modifier is in the final byte: '^' for Ctrl and '$' for Shift, as in Esc [ 11 ^ for
  // Ctrl-F1. Lower-case arrow letters mean Ctrl after Esc O and Shift after Esc [. Alt is one more
  // Esc in front of the whole sequence, so Esc Esc [ A is Alt-Up, 152, and not Esc followed by Up.
  // Shifted F3 is 25~ and gives 86, which is Shift-F1's 84 plus 2.
  ExpectKeys({
      {"Home", "\x1b[7~", Scan(71)},
      {"End", "\x1b[8~", Scan(79)},
      {"F1", "\x1b[11~", Scan(59)},
      {"F2", "\x1b[12~", Scan(60)},
      {"F3", "\x1b[13~", Scan(61)},
      {"F4", "\x1b[14~", Scan(62)},
      {"Shift-F3", "\x1b[25~", Scan(86)},
      {"Shift-F10", "\x1b[34~", Scan(93)},
      {"Ctrl-F1", "\x1b[11^", Scan(94)},
      {"Ctrl-Home", "\x1b[7^", Scan(119)},
      {"Shift-Ins", "\x1b[2$", Scan(82)},
      {"Ctrl-Left", "\x1bOd", Scan(115)},
      {"Ctrl-Right", "\x1bOc", Scan(116)},
      {"Ctrl-Up", "\x1bOa", Scan(141)},
      {"Shift-Left", "\x1b[d", Scan(75)},
      {"Alt-Up", "\x1b\x1b[A", Scan(152)},
      {"Alt-F1", "\x1b\x1b[11~", Scan(104)},
      {"Alt-Home in application mode", "\x1b\x1bOH", Scan(151)},
  });
}

TEST(KeySequences, LinuxConsoleKeys) {
  // Function keys F1 to F5 have a second '[', which would be the final byte of an ordinary control
  // sequence, so the decoder has to read one letter past it. Esc Tab is this console's Shift-Tab
  // and must give 15, like Esc [ Z.
  ExpectKeys({
      {"F1", "\x1b[[A", Scan(59)},
      {"F2", "\x1b[[B", Scan(60)},
      {"F5", "\x1b[[E", Scan(63)},
      {"F6", "\x1b[17~", Scan(64)},
      {"Shift-Tab", "\x1b\t", Scan(15)},
      {"Home", "\x1b[1~", Scan(71)},
      {"End", "\x1b[4~", Scan(79)},
      {"Del", "\x1b[3~", Scan(83)},
  });
}

TEST(KeySequences, TypedUtf8BecomesCodePage437) {
  // The UTF-8 bytes are first joined to a code point, then looked up in the code page: C3 A9 is 3
  // * 64 + 0x29 = 0xE9, e acute, which is byte 130 there. With Alt before it the character comes
  // alone, since no scan code exists for it.
  ExpectKeys({
      {"e acute", "\xc3\xa9", Char(130)},
      {"u umlaut", "\xc3\xbc", Char(129)},
      {"A umlaut", "\xc3\x84", Char(142)},
      {"sharp s", "\xc3\x9f", Char(225)},
      {"pound", "\xc2\xa3", Char(156)},
      {"light shade", "\xe2\x96\x91", Char(176)},
      // A glyph of the control range is a character, never the control of its byte (Esc,
      // Enter, Tab, Ctrl-Z, Ctrl-A).
      {"left arrow", "\xe2\x86\x90", Typed(U'\u2190')},
      {"eighth note", "\xe2\x99\xaa", Typed(U'\u266A')},
      {"white circle", "\xe2\x97\x8b", Typed(U'\u25CB')},
      {"right arrow", "\xe2\x86\x92", Typed(U'\u2192')},
      {"smiling face", "\xe2\x98\xba", Typed(U'\u263A')},
      {"pilcrow", "\xc2\xb6", Typed(U'\u00B6')},
      {"Alt with e acute", "\x1b\xc3\xa9", Char(130)},
  });
}

TEST(KeySequences, Latin1LocaleTypesLatin1) {
  KeyDecoding latin1;
  // Without this, 0xE9 would be the lead byte of a three-byte UTF-8 character and the decoder
  // would wait for two more bytes.
  latin1.Utf8 = false;
  // The typed byte is still converted to the code page: degree goes from 0xB0 to 248. The section
  // sign has a place there too, but among the control codes, so it keeps its code point.
  ExpectKeys({{"e acute", "\xe9", Char(130)},
              {"degree", "\xb0", Char(248)},
              {"section sign, byte 21 of the code page", "\xa7", Typed(U'\u00A7')}},
             latin1);
  // A character code page 437 lacks comes as its code point, for the input box.
  const ParsedInput oSlash = ParseInput("\xf8", latin1, false);
  EXPECT_EQ(oSlash.What, InputKind::Key);
  EXPECT_EQ(oSlash.Length, 1u);
  EXPECT_EQ(oSlash.Key.CodePoint, U'\xf8');
}

struct OtherCase {
  const char* Name;
  std::string Bytes;
  // Passed on to ParseInput: true says that the wait for more bytes has run out.
  bool TimedOut;
  InputKind What;
  // Bytes to remove from the front, which can be fewer than the row holds. Not looked at when more
  // bytes are needed.
  std::size_t Length;
  // Compared only when the expected kind is a key; the other rows leave it empty.
  KeyStroke Key;
};

void ExpectResults(const std::vector<OtherCase>& cases) {
  for (const OtherCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const ParsedInput parsed = ParseInput(test.Bytes, KeyDecoding{}, test.TimedOut);
    ASSERT_EQ(parsed.What, test.What);
    // With more bytes needed there is nothing to remove and no key yet, so the remaining fields
    // are not checked.
    if (test.What == InputKind::NeedMore) continue;
    EXPECT_EQ(parsed.Length, test.Length);
    if (test.What == InputKind::Key) {
      EXPECT_EQ(parsed.Key.Character, test.Key.Character);
      EXPECT_EQ(parsed.Key.ScanCode, test.Key.ScanCode);
      EXPECT_EQ(parsed.Key.CodePoint, test.Key.CodePoint);
    }
  }
}

TEST(KeySequences, UnfinishedSequencesWaitForMoreBytes) {
  const InputKind More = InputKind::NeedMore;
  // Each row is the beginning of something longer, so deciding now would be wrong: a lone Esc may
  // be the key or the start of an arrow, and two Escs may open rxvt's Alt-Up. The X10 mouse report
  // needs three bytes after its 'M' and has two here. Empty input counts as unfinished too.
  ExpectResults({
      {"nothing", "", false, More, 0, {}},
      {"lone Esc", "\x1b", false, More, 0, {}},
      {"Esc [", "\x1b[", false, More, 0, {}},
      {"Esc O", "\x1bO", false, More, 0, {}},
      {"half a Ctrl-Left", "\x1b[1;5", false, More, 0, {}},
      {"half a Linux F1", "\x1b[[", false, More, 0, {}},
      {"two Escs", "\x1b\x1b", false, More, 0, {}},
      {"Esc Esc [", "\x1b\x1b[", false, More, 0, {}},
      {"half a mouse report", "\x1b[<0;10", false, More, 0, {}},
      {"half an X10 mouse report", "\x1b[M !", false, More, 0, {}},
      {"first byte of e acute", "\xc3", false, More, 0, {}},
      {"two bytes of a shade", "\xe2\x96", false, More, 0, {}},
  });
}

TEST(KeySequences, TimeSettlesWhatNothingFollowed) {
  // Once time is up, the same beginnings are settled. An opening with nothing after it is what Alt
  // with '[' or 'O' sends, so it becomes that key. One that already has parameters cannot be typed
  // by a single key, so it is dropped whole. Of two Escs only the first is taken, with length 1,
  // and the second is left for the next call.
  ExpectResults({
      {"lone Esc is Esc", "\x1b", true, InputKind::Key, 1, Char(27)},
      {"two Escs: the first is Esc", "\x1b\x1b", true, InputKind::Key, 1, Char(27)},
      {"Esc [ is Alt-[", "\x1b[", true, InputKind::Key, 2, Scan(26)},
      {"Esc O is Alt-O", "\x1bO", true, InputKind::Key, 2, Scan(24)},
      {"a broken sequence is dropped", "\x1b[1;5", true, InputKind::Skip, 5, {}},
      {"a broken character is dropped", "\xe2\x96", true, InputKind::Skip, 2, {}},
      {"complete keys are unaffected", "\x1bOP", true, InputKind::Key, 3, Scan(59)},
  });
}

TEST(KeySequences, UnknownAndUnwantedBytesAreSkipped) {
  const InputKind Skip = InputKind::Skip;
  const InputKind NeedMore = InputKind::NeedMore;
  // The length shows how far the damage reaches. A control byte inside a sequence is not part of
  // the 3 bytes dropped, so it is read next, and a lead byte without its continuation is dropped
  // alone, so the 'a' after it is still typed. E0 80 AF would decode to 0x2F, '/', in more bytes
  // than that needs, and is refused as a whole. In the last two rows the lengths are 2 + 40 and 2
  // + 40 + 1.
  ExpectResults({
      {"unknown tilde key", "\x1b[99~", false, Skip, 5, {}},
      {"focus in", "\x1b[I", false, Skip, 3, {}},
      {"device attributes reply", "\x1b[?1;2c", false, Skip, 7, {}},
      {"control byte inside a sequence", "\x1b[1\x01", false, Skip, 3, {}},
      {"Esc [ [ then junk", "\x1b[[z", false, Skip, 3, {}},
      {"stray continuation byte", "\x80", false, Skip, 1, {}},
      {"invalid lead byte", "\xff", false, Skip, 1, {}},
      {"overlong encoding", "\xe0\x80\xaf", false, Skip, 3, {}},
      {"lead byte without its continuation",
       "\xc3"
       "a",
       false,
       Skip,
       1,
       {}},
      {"a C1 control", "\xc2\x85", false, Skip, 2, {}},
      // One longer than a key's waits for its final byte, to be dropped whole with it.
      {"a long sequence not ended yet", "\x1b[" + std::string(40, '1'), false, NeedMore, 0, {}},
      {"a long sequence that never ends", "\x1b[" + std::string(40, '1'), true, Skip, 42, {}},
      {"a long sequence ended", "\x1b[" + std::string(40, '1') + "A", false, Skip, 43, {}},
  });
}

TEST(KeySequences, CharactersBeyondCodePage437ComeAsTheirCodePoints) {
  // The code point is built from the low bits of each byte: for the euro, E2 82 AC gives 2 * 4096
  // + 2 * 64 + 0x2C = 0x20AC. Character and scan code stay 0, so a reader of keys that ignores
  // CodePoint sees no key here.
  ExpectResults({
      {"euro sign", "\xe2\x82\xac", false, InputKind::Key, 3, KeyStroke{0, 0, 0x20AC}},
      {"Cyrillic zhe", "\xd0\x96", false, InputKind::Key, 2, KeyStroke{0, 0, 0x416}},
      {"kanji", "\xe6\x97\xa5", false, InputKind::Key, 3, KeyStroke{0, 0, 0x65E5}},
      {"emoji", "\xf0\x9f\x98\x80", false, InputKind::Key, 4, KeyStroke{0, 0, 0x1F600}},
  });
}

TEST(KeySequences, EventsAreReadOneAtATimeFromTheFront) {
  const KeyDecoding decoding;
  // Six events with nothing between them: Up, Alt-X, e acute, 'q', a mouse press and Enter. A
  // wrong length for one of them would spoil those after it.
  std::string_view bytes = "\x1b[A\x1bx\xc3\xa9q\x1b[<0;3;4M\r";
  std::vector<std::string> seen;
  while (!bytes.empty()) {
    const ParsedInput parsed = ParseInput(bytes, decoding, false);
    // Ends the test before a result that removes nothing could make the loop run forever.
    ASSERT_NE(parsed.What, InputKind::NeedMore);
    seen.push_back(parsed.What == InputKind::Mouse ? "mouse"
                                                   : std::to_string(parsed.Key.Character) + "/" +
                                                         std::to_string(parsed.Key.ScanCode));
    bytes.remove_prefix(parsed.Length);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0/72", "0/45", "130/0", "113/0", "mouse", "13/0"}));
}

// A buffer as reads leave it: complete events are taken, the start of a sequence is kept for
// the next read, and once the wait has run out nothing is kept.
TEST(KeySequences, ABufferGivesItsCompleteEventsAndKeepsAnUnfinishedTail) {
  const KeyDecoding decoding;
  const struct {
    const char* Name;
    std::string Bytes;
    bool TimedOut;
    // Bytes used up from the front, dropped ones included: the unfinished sequence after 'a'
    // counts 1 when it is kept and 1 + 5 = 6 when the time-out drops it.
    std::size_t Used;
    std::vector<int> Events;  // key codes (character, or 256 + scan code); -1 a mouse report
  } cases[] = {
      {"complete", "a\x1b[A\x1b[<0;3;4M", false, 13, {'a', 256 + 72, -1}},
      {"unfinished sequence kept", "a\x1b[1;5", false, 1, {'a'}},
      {"unfinished sequence dropped", "a\x1b[1;5", true, 6, {'a'}},
      {"lone Esc kept", "q\x1b", false, 1, {'q'}},
      {"lone Esc is the key", "q\x1b", true, 2, {'q', 27}},
      {"half a character kept", "\xc3", false, 0, {}},
      {"empty", "", true, 0, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    std::vector<ParsedInput> events;
    // Skipped bytes count in the result but add no event; an event for them would show up as an
    // extra code in the list.
    EXPECT_EQ(DecodeInputBuffer(test.Bytes, decoding, test.TimedOut, events), test.Used);
    std::vector<int> codes;
    for (const ParsedInput& event : events) {
      codes.push_back(event.What == InputKind::Mouse ? -1
                      : event.Key.Character != 0     ? event.Key.Character
                                                     : 256 + event.Key.ScanCode);
    }
    EXPECT_EQ(codes, test.Events);
  }
}

struct MouseCase {
  const char* Name;
  std::string Bytes;
  MouseReport::Kind Action;
  // 0 is the left button, 1 the middle, 2 the right, and -1 is motion with none held.
  int Button;
  // Rows and columns count from 1, and the page ends at row 25, column 80. The reports themselves
  // give the column first, so 10;5 is row 5, column 10.
  int Row;
  int Column;
};

TEST(KeySequences, MouseReportsBecomeCellsOfThePage) {
  const std::string x10 = "\x1b[M";
  // The low two bits of the button code are the button, 4 and 16 are Shift and Ctrl, which are
  // ignored, and 32 marks motion: 34 is a drag with button 2, and 35, with 3 for no button, gives
  // -1. Cells outside the page move to its nearest edge, so 200;60 becomes column 80, row 25. An
  // X10 report sends each value as a byte 32 higher: 0x2A is column 10 and 0x25 is row 5. Its
  // release code is 3, which names no button, and comes as button 0.
  const MouseCase cases[] = {
      {"left press", "\x1b[<0;10;5M", MouseReport::Press, 0, 5, 10},
      {"left release", "\x1b[<0;10;5m", MouseReport::Release, 0, 5, 10},
      {"middle press", "\x1b[<1;3;3M", MouseReport::Press, 1, 3, 3},
      {"right press", "\x1b[<2;1;1M", MouseReport::Press, 2, 1, 1},
      {"right release", "\x1b[<2;80;25m", MouseReport::Release, 2, 25, 80},
      {"drag with the left button", "\x1b[<32;11;5M", MouseReport::Motion, 0, 5, 11},
      {"drag with the right button", "\x1b[<34;2;2M", MouseReport::Motion, 2, 2, 2},
      {"motion with no button", "\x1b[<35;7;8M", MouseReport::Motion, -1, 8, 7},
      {"Shift-click is a click", "\x1b[<4;10;5M", MouseReport::Press, 0, 5, 10},
      {"Ctrl-click is a click", "\x1b[<16;10;5M", MouseReport::Press, 0, 5, 10},
      {"beyond the page", "\x1b[<0;200;60M", MouseReport::Press, 0, 25, 80},
      {"before the page", "\x1b[<0;0;0M", MouseReport::Press, 0, 1, 1},
      {"X10 press", x10 + "\x20\x2a\x25", MouseReport::Press, 0, 5, 10},
      {"X10 release", x10 + "\x23\x2a\x25", MouseReport::Release, 0, 5, 10},
      {"X10 drag", x10 + "\x40\x2b\x25", MouseReport::Motion, 0, 5, 11},
  };
  for (const MouseCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const ParsedInput parsed = ParseInput(test.Bytes, KeyDecoding{}, false);
    ASSERT_EQ(parsed.What, InputKind::Mouse);
    EXPECT_EQ(parsed.Length, test.Bytes.size());
    EXPECT_EQ(parsed.Mouse.Action, test.Action);
    EXPECT_EQ(parsed.Mouse.Button, test.Button);
    EXPECT_EQ(parsed.Mouse.Row, test.Row);
    EXPECT_EQ(parsed.Mouse.Column, test.Column);
  }
}

TEST(KeySequences, TheWheelIsIgnored) {
  // Bit 64 marks the wheel: 64 and 65 are its two directions, and 96 has the motion bit, 32, as
  // well. Without a check for 64, the low bits would make a click of button 0 or 1.
  for (const std::string bytes : {"\x1b[<64;5;5M", "\x1b[<65;5;5M", "\x1b[<96;5;5M"}) {
    const ParsedInput parsed = ParseInput(bytes, KeyDecoding{}, false);
    // The message leaves out the Esc, so a terminal shows the rest as text and does not act on it.
    EXPECT_EQ(parsed.What, InputKind::Skip) << bytes.substr(1);
    EXPECT_EQ(parsed.Length, bytes.size()) << bytes.substr(1);
  }
}

TEST(KeySequences, MalformedMouseReportsAreDroppedWhole) {
  const std::string x10 = "\x1b[M";
  // Zero is still a cell, moved to the page's edge, but a negative one makes the report malformed.
  // In X10 form that is a byte below 0x20: 0x10 is column -16 and 0x1F is row -1. Numbers must
  // also stay in range, up to 65535 for a cell and 255 for the button code.
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"negative numbers", "\x1b[<-1;-5;-7M"},
      {"a negative column in a release", "\x1b[<0;-5;7m"},
      {"an empty number", "\x1b[<;5;5M"},
      {"two numbers", "\x1b[<0;10M"},
      {"four numbers", "\x1b[<0;1;2;3M"},
      {"a colon", "\x1b[<0:1;2;3M"},
      {"a column wider than any terminal", "\x1b[<0;65536;1M"},
      {"a row of ten digits", "\x1b[<0;1;2000000000M"},
      {"a button code beyond a byte", "\x1b[<256;1;1M"},
      {"another final byte", "\x1b[<0;1;2X"},
      {"an intermediate byte", "\x1b[<0;1;2 M"},
      {"a second marker", "\x1b[<<0;1;2M"},
      {"an X10 report with a negative column", x10 + "\x20\x10\x25"},
      {"an X10 report with a negative row", x10 + "\x20\x2a\x1f"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    const ParsedInput parsed = ParseInput(test.Bytes, KeyDecoding{}, false);
    EXPECT_EQ(parsed.What, InputKind::Skip);
    // The whole report has to go: if reading stopped at the bad number, the digits after it would
    // be typed as keys.
    EXPECT_EQ(parsed.Length, test.Bytes.size());
  }
  // The largest cell a terminal can report is still a report, on the page's last cell.
  const ParsedInput largest = ParseInput("\x1b[<0;65535;65535M", KeyDecoding{}, false);
  ASSERT_EQ(largest.What, InputKind::Mouse);
  EXPECT_EQ(largest.Mouse.Row, PageRows);
  EXPECT_EQ(largest.Mouse.Column, PageColumns);
}

// Key codes of decoded events: the character, or 256 + the scan code; -1 a mouse report.
std::vector<int> EventCodes(const std::vector<ParsedInput>& events) {
  // The code point is not looked at, so a key that has only a code point comes out as a bare 256.
  // Tables compared through this function should not hold such keys.
  std::vector<int> codes;
  for (const ParsedInput& event : events) {
    codes.push_back(event.What == InputKind::Mouse ? -1
                    : event.Key.Character != 0     ? event.Key.Character
                                                   : 256 + event.Key.ScanCode);
  }
  return codes;
}

// In the form EventCodes gives: Up is 328 and Alt-X is 301, both above any character, while Esc is
// the character 27 itself.
constexpr int Up = 256 + 72, AltX = 256 + 45, Esc = 27;
// Kept as separate strings because a hex escape would swallow a hex digit after it: in "\x9bA" the
// 'A' would belong to the escape.
const std::string Csi8 = "\x9b", Osc8 = "\x9d";  // the 8-bit CSI and OSC

// Bytes of a sequence or string that Xel does not know never become keys: they are read by
// the grammar of control sequences and dropped whole, and the keys around them stay.
TEST(KeySequences, UnknownSequencesAndControlStringsAreDroppedWhole) {
  // Many rows put 'a' before the sequence and 'z' after it. A missing 'z' shows that too much was
  // dropped, and an extra code shows that a byte of the sequence was typed. Some openings have two
  // meanings: Esc X is Alt-Shift-X when nothing or an Esc follows, but starts a control string
  // when text does.
  const struct {
    const char* Name;
    std::string Bytes;
    // Chooses the decoding without UTF-8, where bytes such as 0x9B and 0x9D are controls. In UTF-8
    // a lone 0x9B is only a stray continuation byte, so the 'A' after it is typed.
    bool Latin1;
    bool TimedOut;
    std::size_t Kept;  // bytes left for the next read
    std::vector<int> Events;
  } cases[] = {
      // Control sequences, to their final byte.
      {"mouse report with negative numbers", "a\x1b[<-1;-5;-7Mz", false, false, 0, {'a', 'z'}},
      {"parameter byte after an intermediate", "a\x1b[1 5Az", false, false, 0, {'a', 'z'}},
      {"mode report", "a\x1b[?1;2$yz", false, false, 0, {'a', 'z'}},
      {"long device attributes reply",
       "a\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cz",
       false,
       false,
       0,
       {'a', 'z'}},
      {"window size report", "a\x1b[8;25;80tz", false, false, 0, {'a', 'z'}},
      {"kitty key report", "a\x1b[97;5uz", false, false, 0, {'a', 'z'}},
      {"cancelled by CAN", "a\x1b[1;5\x18z", false, false, 0, {'a', 'z'}},
      {"cancelled by SUB", "a\x1b[1;5\x1az", false, false, 0, {'a', 'z'}},
      {"Esc inside begins the next key", "\x1b[1;\x1b[A", false, false, 0, {Up}},
      {"rxvt Shift-Ins still ends at its '$'", "a\x1b[2$z", false, false, 0, {'a', 256 + 82, 'z'}},
      // Control strings, to their ST (or BEL after an OSC).
      {"title ended by BEL", "a\x1b]0;exit\x07z", false, false, 0, {'a', 'z'}},
      {"title ended by ST", "a\x1b]2;title e\x1b\\z", false, false, 0, {'a', 'z'}},
      {"clipboard reply", "a\x1b]52;c;MTIzNDU=\x07z", false, false, 0, {'a', 'z'}},
      {"colour reply", "a\x1b]11;rgb:0000/0000/0000\x1b\\z", false, false, 0, {'a', 'z'}},
      {"title in UTF-8 with a byte 0x9C",
       "a\x1b]0;\xc3\xa9t\xc3\xa9 \xe2\x9c\x9c\x07z",
       false,
       false,
       0,
       {'a', 'z'}},
      {"DCS setting reply", "a\x1bP1$r0;1m\x1b\\z", false, false, 0, {'a', 'z'}},
      {"DCS capability reply", "a\x1bP1+r544e=787465726d\x1b\\z", false, false, 0, {'a', 'z'}},
      {"BEL does not end a DCS", "a\x1bPq\x07x\x1b\\z", false, false, 0, {'a', 'z'}},
      {"APC", "a\x1b_Gi=1;OK\x1b\\z", false, false, 0, {'a', 'z'}},
      {"PM", "a\x1b^note 1\x1b\\z", false, false, 0, {'a', 'z'}},
      {"SOS", "a\x1bXany 1 text\x1b\\z", false, false, 0, {'a', 'z'}},
      {"empty string", "a\x1b]\x1b\\z", false, false, 0, {'a', 'z'}},
      {"CAN cancels a string", "a\x1b]0;12\x18z", false, false, 0, {'a', 'z'}},
      {"Esc ends a string and begins a key", "a\x1b]0;12\x1b[Az", false, false, 0, {'a', Up, 'z'}},
      {"unfinished string kept", "a\x1b]0;12", false, false, 6, {'a'}},
      {"unfinished string dropped by the time-out", "a\x1b]0;12", false, true, 0, {'a'}},
      {"Esc after an unfinished string is Esc at the time-out",
       "\x1b]0;1\x1b",
       false,
       true,
       0,
       {Esc}},
      // A string's opening that ends the bytes, or that Esc follows, is typed Alt.
      {"Alt-Shift-X", "a\x1bX", false, false, 0, {'a', AltX}},
      {"Alt-]", "\x1b]", false, false, 0, {256 + 27}},
      {"Alt-Shift-P", "\x1bP", false, false, 0, {256 + 25}},
      {"Alt-_", "\x1b_", false, false, 0, {'_'}},
      {"Alt-Shift-X, then Up", "\x1bX\x1b[A", false, false, 0, {AltX, Up}},
      {"Alt-Shift-X, then Esc", "\x1bX\x1b", false, true, 0, {AltX, Esc}},
      // 8-bit controls where typing is Latin-1.
      {"8-bit CSI Up", Csi8 + "A", true, false, 0, {Up}},
      {"8-bit CSI Ctrl-Left", Csi8 + "1;5D", true, false, 0, {256 + 115}},
      {"8-bit SS3 F1", "\x8fP", true, false, 0, {256 + 59}},
      {"8-bit OSC and ST", "a" + Osc8 + "0;t\xe9\x9cz", true, false, 0, {'a', 'z'}},
      {"ESC ] ended by the 8-bit ST", "a\x1b]0;t\x9cz", true, false, 0, {'a', 'z'}},
      {"8-bit DCS ended by ESC \\", "a\x90q\x1b\\z", true, false, 0, {'a', 'z'}},
      {"another 8-bit control ends a string",
       "a" + Osc8 + "0;t" + Csi8 + "Az",
       true,
       false,
       0,
       {'a', Up, 'z'}},
      {"8-bit malformed mouse report", "a" + Csi8 + "<-1;2;3Mz", true, false, 0, {'a', 'z'}},
      {"unfinished 8-bit CSI dropped by the time-out", Csi8 + "1;", true, true, 0, {}},
      {"8-bit string opening waits", Osc8, true, false, 1, {}},
      {"Esc before an 8-bit CSI", "\x1b" + Csi8 + "A", true, false, 0, {Esc, Up}},
      {"in UTF-8 0x9B is no CSI", Csi8 + "A", false, false, 0, {'A'}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    KeyDecoding decoding;
    decoding.Utf8 = !test.Latin1;
    std::vector<ParsedInput> events;
    // For the unfinished string after 'a', 7 bytes with 6 kept make 1 byte used.
    EXPECT_EQ(DecodeInputBuffer(test.Bytes, decoding, test.TimedOut, events),
              test.Bytes.size() - test.Kept);
    EXPECT_EQ(EventCodes(events), test.Events);
    // As the terminal machine takes them: the same events, and no more bytes kept.
    std::string pending = test.Bytes;
    std::vector<ParsedInput> taken;
    // This call removes what it takes from the buffer itself, which is why it gets a copy of the
    // bytes.
    TakeInputEvents(pending, decoding, test.TimedOut, taken);
    EXPECT_EQ(EventCodes(taken), test.Events);
    // At most, not exactly: the text of an unfinished string can be thrown away at once, as long
    // as enough of it stays to know that a string is still open.
    EXPECT_LE(pending.size(), test.Kept);
  }
}

// A long string arriving in many reads, as a clipboard reply does, keeps almost nothing of
// itself between them, and the keys after it are read as soon as it ends.
TEST(KeySequences, AStringReadInPiecesKeepsOnlyItsOpening) {
  // 7 + 100000 bytes, which the loop below hands over in 25 pieces of at most 4096.
  const std::string clipboard = "\x1b]52;c;" + std::string(100000, '1');
  const struct {
    const char* Name;
    // Pieces never join two entries, so an entry's end is always the end of a read. That is how
    // the ST comes to be split between its Esc and its backslash.
    std::vector<std::string> Reads;
    bool Latin1;
    // Makes one more call at the end, with the time-out flag set and no new bytes.
    bool TimeOutAtEnd;
    std::vector<int> Events;
  } cases[] = {
      {"ended by BEL", {"a", clipboard, "2\x07z"}, false, false, {'a', 'z'}},
      {"ST split over two reads", {clipboard + "\x1b", "\\z"}, false, false, {'z'}},
      {"a key after it ends it", {clipboard, "\x1b[A"}, false, false, {Up}},
      {"the time-out ends it", {clipboard, "99"}, false, true, {}},
      {"an 8-bit string", {Osc8 + "0;", std::string(5000, '\xe9'), "\x9cz"}, true, false, {'z'}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    KeyDecoding decoding;
    decoding.Utf8 = !test.Latin1;
    std::string pending;
    std::vector<ParsedInput> events;
    // Bytes handed over, bytes reported as taken, and the most that stayed in the buffer after a
    // call.
    std::size_t total = 0, taken = 0, longest = 0;
    for (const std::string& read : test.Reads) {
      for (std::size_t start = 0; start < read.size(); start += 4096) {
        const std::string piece = read.substr(start, 4096);
        pending += piece;
        total += piece.size();
        taken += TakeInputEvents(pending, decoding, false, events);
        longest = std::max(longest, pending.size());
      }
    }
    // Closes the string that is still open. The "99" read before it belonged to the string, so no
    // key comes out.
    if (test.TimeOutAtEnd) taken += TakeInputEvents(pending, decoding, true, events);
    EXPECT_EQ(EventCodes(events), test.Events);
    // Measured after each call, so it bounds what is carried from read to read, not the 4096 bytes
    // just added.
    EXPECT_LE(longest, 4u);
    // Bytes of a string thrown away early must count as taken as well. In the first row that is 1
    // + 100007 + 3 = 100011.
    EXPECT_EQ(taken + pending.size(), total);
    EXPECT_TRUE(pending.empty());
  }
}

// A control sequence longer than one read (a terminal's reply, or noise pasted in) is dropped
// whole: none of its parameter bytes is typed, the key after it is read, and what is kept of
// it between reads stays short.
TEST(KeySequences, AnOverlongSequenceReadInPiecesIsDroppedWhole) {
  // Exactly 6000 bytes, 3000 times ";1", so that a sequence holding it cannot fit in one piece of
  // 4096.
  const std::string ones = [] {
    std::string text;
    while (text.size() < 6000) text += ";1";
    return text;
  }();
  // Cutting a sequence short must not lose what decides its end. After the space in the middle, a
  // '$' thousands of bytes later is not a final byte, so the 'A' ends the sequence; without the
  // space, '$' ends it and the 'A' is typed. An Esc in front, which makes Alt with a known key,
  // comes out as an Esc of its own when the sequence is dropped.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Latin1;
    std::vector<int> Events;
  } cases[] = {
      {"a CSI of 6000 parameter bytes", "a\x1b[1" + ones + "Az", false, {'a', 'z'}},
      {"then a key at once", "\x1b[1" + ones + "~\x1b[A", false, {Up}},
      {"an intermediate in the middle keeps '$' from ending it",
       "\x1b[1" + ones + " " + ones + "$Az",
       false,
       {'z'}},
      {"a '$' with none before still ends it", "\x1b[1" + ones + "$Az", false, {'A', 'z'}},
      {"after an Esc that means Alt", "\x1b\x1b[1" + ones + "Az", false, {Esc, 'z'}},
      {"an SS3", "\x1bO" + ones + "Pz", false, {'z'}},
      {"an 8-bit CSI", Csi8 + "1" + ones + "Az", true, {'z'}},
      {"cancelled by CAN", "\x1b[" + ones + "\x18z", false, {'z'}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    KeyDecoding decoding;
    decoding.Utf8 = !test.Latin1;
    // The same bytes must give the same events however they are cut. The first row has 6006 bytes,
    // read at once, in 2 pieces and in 858. Pieces of 7 also split openings and endings at many
    // places.
    for (const std::size_t piece : {test.Bytes.size(), std::size_t{4096}, std::size_t{7}}) {
      SCOPED_TRACE(piece);
      std::string pending;
      std::vector<ParsedInput> events;
      std::size_t taken = 0, longest = 0;
      for (std::size_t start = 0; start < test.Bytes.size(); start += piece) {
        pending += test.Bytes.substr(start, piece);
        taken += TakeInputEvents(pending, decoding, false, events);
        longest = std::max(longest, pending.size());
      }
      EXPECT_EQ(EventCodes(events), test.Events);
      // Every row ends in a complete event, so nothing may be left waiting, even without a
      // time-out.
      EXPECT_EQ(taken, test.Bytes.size());
      // Read in one piece there is nothing to carry over, so the limit is checked only for the
      // smaller pieces.
      if (piece < test.Bytes.size()) {
        EXPECT_LE(longest, 40u);
      }
    }
  }
}

TEST(KeySequences, TheTerminalsOwnSequencesComeFirst) {
  KeyDecoding decoding;
  // Entries here are tried before the common forms, and the longest one that matches wins: Esc [ 1
  // ! must give 83 although Esc [ 1 is an entry too.
  decoding.Extra = {
      {"\x1b[99~", Scan(65)},  // a key the common forms do not know
      {"\x1b[A", Scan(80)},    // a terminal whose Up sequence means Down
      {"\x1b[1", Scan(82)},    // a prefix of another entry
      {"\x1b[1!", Scan(83)},
  };
  ExpectKeys({{"unknown form", "\x1b[99~", Scan(65)},
              {"overridden form", "\x1b[A", Scan(80)},
              {"longest entry", "\x1b[1!", Scan(83)},
              {"common form still works", "\x1b[B", Scan(80)}},
             decoding);
  // Esc [ 9 begins the entry Esc [ 99~, so it has to wait.
  EXPECT_EQ(ParseInput("\x1b[9", decoding, false).What, InputKind::NeedMore);
  // The shorter entry is taken once nothing more can come. Without an entry for it, the time-out
  // would drop a sequence that stops after its parameter.
  const ParsedInput settled = ParseInput("\x1b[1", decoding, true);
  ASSERT_EQ(settled.What, InputKind::Key);
  EXPECT_EQ(settled.Key.ScanCode, 82);
}

TEST(KeySequences, TerminfoCapabilitiesNameTheirKeys) {
  // A made-up terminal whose strings the common forms would not recognise.
  const std::map<std::string, std::string> entry = {
      {"kf1", "\x1b[101z"}, {"kf12", "\x1b[112z"}, {"khome", "\x1b[h0"}, {"kend", "\x1b[e0"},
      {"kLFT5", "\x1b[l5"}, {"kRIT5", "\x1b[r5"},  {"kcbt", "\x1b[bt"},  {"kbs", "\x08"},
      {"kdch1", "\x1b[dl"}, {"kNXT5", "\x1b[n5"},  {"kUP3", "\x1b[u3"},
  };
  KeyDecoding decoding;
  std::set<std::string> names;
  for (const TerminfoKey& key : TerminfoKeys()) {
    // insert reports false for a name already in the set, so a capability listed twice fails here.
    EXPECT_TRUE(names.insert(key.Capability).second) << key.Capability << " twice";
    // Capabilities that the made-up terminal does not have are passed over and add nothing to the
    // decoding.
    if (const auto found = entry.find(key.Capability); found != entry.end()) {
      decoding.Extra.push_back({found->second, key.Key});
    }
  }
  // kmous introduces a mouse report and is no key. As Extra comes before the common forms, its
  // string there would be read as a key and the report lost.
  EXPECT_EQ(names.count("kmous"), 0u);
  // Each string must give the key its capability stands for. The digit at the end of a name is the
  // modifier number of xterm's sequences: kLFT5 is Ctrl-Left, 115, and kUP3 is Alt-Up, 152.
  ExpectKeys({{"kf1", "\x1b[101z", Scan(59)},
              {"kf12", "\x1b[112z", Scan(134)},
              {"khome", "\x1b[h0", Scan(71)},
              {"kend", "\x1b[e0", Scan(79)},
              {"kLFT5", "\x1b[l5", Scan(115)},
              {"kRIT5", "\x1b[r5", Scan(116)},
              {"kcbt", "\x1b[bt", Scan(15)},
              {"kbs", "\x08", Char(8)},
              {"kdch1", "\x1b[dl", Scan(83)},
              {"kNXT5", "\x1b[n5", Scan(118)},
              {"kUP3", "\x1b[u3", Scan(152)}},
             decoding);
}

TEST(KeySequences, NamedKeysWithModifiersGivePcScanCodes) {
  struct Case {
    NamedKey Key;
    // A set of bits, so modifiers can be combined with '|'.
    int Modifiers;
    int ScanCode;
  };
  // F1 to F10 run on from a base for each modifier: 59 plain, 84 Shift, 94 Ctrl, 104 Alt, so
  // Ctrl-F3 is 94 + 2 = 96. F11 and F12 lie apart, in pairs from 133 in the same order, so
  // Ctrl-F12 is 133 + 4 + 1 = 138. When modifiers are combined, Ctrl wins over Shift (Up gives
  // 141) and Alt wins over Ctrl (Left gives 155).
  const Case cases[] = {
      {NamedKey::F1, NoModifier, 59},
      {NamedKey::F10, NoModifier, 68},
      {NamedKey::F11, NoModifier, 133},
      {NamedKey::F12, NoModifier, 134},
      {NamedKey::F2, ShiftKey, 85},
      {NamedKey::F11, ShiftKey, 135},
      {NamedKey::F3, ControlKey, 96},
      {NamedKey::F12, ControlKey, 138},
      {NamedKey::F10, AltKey, 113},
      {NamedKey::F11, AltKey, 139},
      {NamedKey::Home, ControlKey, 119},
      {NamedKey::End, ControlKey, 117},
      {NamedKey::PageUp, ControlKey, 132},
      {NamedKey::PageDown, ControlKey, 118},
      {NamedKey::Left, ShiftKey, 75},
      {NamedKey::Insert, ControlKey, 146},
      {NamedKey::Delete, AltKey, 163},
      {NamedKey::Up, ControlKey | ShiftKey, 141},
      {NamedKey::Left, ControlKey | AltKey, 155},
      {NamedKey::BackTab, NoModifier, 15},
  };
  for (const Case& test : cases) {
    const KeyStroke key = PcKeyOf(test.Key, test.Modifiers);
    EXPECT_EQ(key.Character, 0);
    EXPECT_EQ(key.ScanCode, test.ScanCode)
        << "key " << static_cast<int>(test.Key) << " modifiers " << test.Modifiers;
  }
}

TEST(KeySequences, AltLettersAndDigitsGivePcScanCodes) {
  // Letter codes follow the keyboard's rows, not the alphabet: 'q' is 16 and 'o', eight keys to
  // the right, is 24. Digits run from 120 for '1', with '0' after '9' at 129. A scan code of 0 for
  // '!' means that Alt has no code there, the case in which the decoder gives the plain character.
  const std::pair<char, int> cases[] = {
      {'q', 16}, {'w', 17}, {'o', 24}, {'a', 30},  {'s', 31},  {'l', 38},  {'z', 44},  {'x', 45},
      {'X', 45}, {'c', 46}, {'m', 50}, {'1', 120}, {'5', 124}, {'0', 129}, {'=', 131}, {'!', 0},
  };
  for (const auto& [character, scanCode] : cases) {
    EXPECT_EQ(AltKeyOf(character).ScanCode, scanCode) << character;
  }
}

}  // namespace
