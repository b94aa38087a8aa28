#include "terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

// A string capability as the entry holds it, without terminfo's padding marks; empty when the
// entry lacks it. The standard ones are read from the entry's table through term.h's names
// (enter_ca_mode is its smcup), the string tigetstr gives after comparing the name with each
// of the entry's four hundred; an extended one (Ss) by its name.
std::string CapabilityText(const char* value) {
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

std::string StringCapability(const char* name) { return CapabilityText(tigetstr(name)); }

// True when the parameterized capability, given the parameters, gives exactly `expected`:
// the renderer writes these sequences itself and uses them only in their standard form.
bool CapabilityGives(const char* value, const std::string& expected, int first, int second = 0) {
  const std::string capability = CapabilityText(value);
  if (capability.empty()) return false;
  const char* result = tiparm(capability.c_str(), first, second);
  return result != nullptr && expected == result;
}

}  // namespace

bool ReadTerminfo(TerminalFacts& facts, std::string& problem) {
  int status = 0;
  if (setupterm(nullptr, 1, &status) != OK) {
    // Newer terminals (kitty, foot, alacritty) set TERM to a name of their own whose entry
    // comes in a package of its own; the xterm entry serves them all.
    problem = facts.Term.empty()
                  ? "TERM is not set; start Xel with TERM=xterm-256color"
                  : "the terminal type \"" + facts.Term +
                        "\" is not known to terminfo; install Debian's ncurses-term (the "
                        "entries of many more terminals) or start Xel with TERM=xterm-256color";
    return false;
  }
  if (CapabilityText(cursor_address).empty()) {
    problem = "the terminal \"" + facts.Term + "\" cannot place its cursor";
    return false;
  }
  facts.Colours = tigetnum("colors");
  facts.MouseKey = !CapabilityText(key_mouse).empty();
  facts.CursorStyle = !StringCapability("Ss").empty();
  facts.Blink = CapabilityText(enter_blink_mode);
  facts.EnterScreen = CapabilityText(enter_ca_mode);
  facts.LeaveScreen = CapabilityText(exit_ca_mode);
  facts.EnterKeypad = CapabilityText(keypad_xmit);
  facts.LeaveKeypad = CapabilityText(keypad_local);
  facts.HideCursor = CapabilityText(cursor_invisible);
  facts.ShowCursor = CapabilityText(cursor_normal);
  facts.VeryVisibleCursor = CapabilityText(cursor_visible);
  facts.EnterAlternate = CapabilityText(enter_alt_charset_mode);
  facts.ExitAlternate = CapabilityText(exit_alt_charset_mode);
  facts.AlternateCharacters = CapabilityText(acs_chars);
  return true;
}

void ReadDrawingTerminfo(TerminalFacts& facts) {
  facts.RepeatCharacter = CapabilityGives(repeat_char, "x\x1b[4b", 'x', 5);
  facts.EraseCharacters = CapabilityGives(erase_chars, "\x1b[5X", 5);
  facts.BackColourErase = tigetflag("bce") > 0;
}

std::vector<KeySequence> TerminfoKeySequences() {
  std::vector<KeySequence> sequences;
  for (const TerminfoKey& key : TerminfoKeys()) {
    std::string bytes = StringCapability(key.Capability);
    if (!bytes.empty()) sequences.push_back({std::move(bytes), key.Key});
  }
  return sequences;
}
