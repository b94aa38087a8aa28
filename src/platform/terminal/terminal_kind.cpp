/*
 * Turns what is known of a terminal into the choices for drawing on it and the byte strings that
 * take it over and give it back. ChooseTerminalKind settles colours, glyphs and cursor strings
 * first, since FinishSequence needs its result beside the same facts. These functions only build
 * and return values: they write nothing to the terminal and keep no state between calls.
 */
#include "platform/terminal/terminal_kind.h"

#include <algorithm>
#include <cctype>

#include "platform/text_page.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The codeset's name without case, dashes or underscores: "utf-8" and "UTF8" alike.
std::string PlainCodesetName(const std::string& codeset) {
  std::string name;
  for (char character : codeset) {
    if (character != '-' && character != '_') {
      // The cast matters: std::toupper is undefined for a negative char, which a byte above 127
      // can be.
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    }
  }
  return name;
}

bool IsLinuxConsole(const TerminalFacts& facts) { return StartsWith(facts.Term, "linux"); }

std::string Or(const std::string& given, const char* fallback) {
  return given.empty() ? std::string(fallback) : given;
}

// Presses, then motion with a button held, then the SGR report form; MouseOff undoes them in
// reverse order.
constexpr const char* MouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* MouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

}  // namespace

std::string WithoutPadding(const std::string& capability) {
  std::string plain;
  for (std::size_t index = 0; index < capability.size(); ++index) {
    // Terminfo marks delays as $<...>: "ab$<5>c" gives "abc". The loop's own increment steps past
    // the '>', and a "$<" that is never closed stays as ordinary text.
    if (capability.compare(index, 2, "$<") == 0) {
      const std::size_t end = capability.find('>', index);
      if (end != std::string::npos) {
        index = end;
        continue;
      }
    }
    plain += capability[index];
  }
  return plain;
}

TerminalKind ChooseTerminalKind(const TerminalFacts& facts) {
  TerminalKind kind;
  const bool xtermLike = StartsWith(facts.Term, "xterm") || StartsWith(facts.Term, "rxvt");
  if (facts.ColorTerm == "truecolor" || facts.ColorTerm == "24bit") {
    kind.Colours = ColourKind::TrueColour;
  } else if (facts.Colours >= 16 || (facts.Colours >= 8 && xtermLike)) {
    kind.Colours = ColourKind::SixteenColours;
  } else if (facts.Colours < 8) {
    kind.Colours = ColourKind::Monochrome;  // a vt220: colour parameters would be ignored
  } else {
    kind.Colours = ColourKind::EightColours;
  }
  kind.Blink = !facts.Blink.empty();

  const std::string codeset = PlainCodesetName(facts.Codeset);
  kind.Glyphs = codeset == "UTF8"       ? GlyphSet::Utf8
                : codeset == "ISO88591" ? GlyphSet::Latin1
                                        : GlyphSet::Ascii;
  if (!facts.EnterAlternate.empty() && !facts.ExitAlternate.empty()) {
    kind.EnterAlternate = facts.EnterAlternate;
    kind.ExitAlternate = facts.ExitAlternate;
    const std::string& pairs = facts.AlternateCharacters;
    // The string holds pairs, a letter and then the byte that draws it: "lkqj" maps l to k and q
    // to j. An odd last byte is ignored, and letters from 128 up are left out.
    for (std::size_t index = 0; index + 1 < pairs.size(); index += 2) {
      const auto letter = static_cast<unsigned char>(pairs[index]);
      if (letter < 128) kind.Alternate[letter] = pairs[index + 1];
    }
  }

  kind.Repeat = facts.RepeatCharacter;
  // Erased cells take the current background only with back-colour erase; without it coloured
  // blanks would lose their colour.
  kind.EraseBlanks = facts.EraseCharacters && facts.BackColourErase;

  kind.HideCursor = Or(facts.HideCursor, "\x1b[?25l");
  if (IsLinuxConsole(facts) && !facts.ShowCursor.empty() && !facts.VeryVisibleCursor.empty()) {
    // The console's cnorm and cvvis show the cursor as an underline and as a block.
    kind.ShowCursor = facts.ShowCursor;
    kind.UnderlineCursor = facts.ShowCursor;
    kind.BlockCursor = facts.VeryVisibleCursor;
    kind.DefaultCursor = facts.ShowCursor;
  } else {
    kind.ShowCursor = "\x1b[?25h";
    kind.DefaultCursor = Or(facts.ShowCursor, "\x1b[?25h");
    if (facts.CursorStyle || StartsWith(facts.Term, "xterm") || StartsWith(facts.Term, "tmux")) {
      kind.UnderlineCursor = "\x1b[4 q";
      kind.BlockCursor = "\x1b[2 q";
      // The style reset goes first, so a shape set by the terminal's own string still wins.
      kind.DefaultCursor = "\x1b[0 q" + kind.DefaultCursor;
    }
  }
  // The order decides: tmux comes before the xterm test, and another multiplexer gets Window even
  // when Xterm is set.
  kind.Advice = facts.InTmux                        ? SizeAdvice::Tmux
                : facts.Xterm && !facts.Multiplexer ? SizeAdvice::Xterm
                                                    : SizeAdvice::Window;
  return kind;
}

bool WantsMouse(const TerminalFacts& facts) { return facts.MouseKey; }

std::string ResizeRequest(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

std::string GrowRequest(const TerminalFacts& facts, int rows, int columns) {
  if (rows >= PageRows && columns >= PageColumns) return {};
  if (facts.Multiplexer || !StartsWith(facts.Term, "xterm")) return {};
  // Only the short dimension grows: 30 x 70 asks for 30 x 80.
  return ResizeRequest(std::max(rows, PageRows), std::max(columns, PageColumns));
}

std::string StartSequence(const TerminalFacts& facts, bool mouse) {
  std::string sequence = Or(facts.EnterScreen, "\x1b[?1049h");
  // Autowrap off, so that a character in the last column does not move the cursor on to the next
  // line.
  sequence += "\x1b[?7l";
  sequence += Or(facts.HideCursor, "\x1b[?25l");
  sequence += "\x1b[?1036s\x1b[?1036h";  // xterm: keep the user's setting, then Alt as Esc
  sequence += facts.EnterKeypad;
  if (mouse) sequence += MouseOn;
  return sequence;
}

std::string FinishSequence(const TerminalFacts& facts, const TerminalKind& kind, bool mouse) {
  std::string sequence;
  if (mouse) sequence += MouseOff;
  sequence += facts.LeaveKeypad;
  // Puts back the setting that StartSequence saved with ?1036s.
  sequence += "\x1b[?1036r";
  sequence += kind.ExitAlternate;
  sequence += "\x1b[0m";
  sequence += kind.DefaultCursor;
  sequence += "\x1b[?7h";
  // A terminal without an alternate screen would keep Xel's page under the shell's prompt.
  sequence += Or(facts.LeaveScreen, "\x1b[H\x1b[2J\x1b[?1049l");
  return sequence;
}
