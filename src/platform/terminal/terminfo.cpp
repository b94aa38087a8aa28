#include "terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

// A string capability, without terminfo's padding marks; empty when the entry lacks it.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// True when the parameterized capability, given the parameters, gives exactly `expected`:
// the renderer writes these sequences itself and uses them only in their standard form.
bool CapabilityGives(const char* name, const std::string& expected, int first, int second = 0) {
  const std::string capability = StringCapability(name);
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
  if (StringCapability("cup").empty()) {
    problem = "the terminal \"" + facts.Term + "\" cannot place its cursor";
    return false;
  }
  facts.Colours = tigetnum("colors");
  facts.MouseKey = !StringCapability("kmous").empty();
  facts.CursorStyle = !StringCapability("Ss").empty();
  facts.Blink = StringCapability("blink");
  facts.EnterScreen = StringCapability("smcup");
  facts.LeaveScreen = StringCapability("rmcup");
  facts.EnterKeypad = StringCapability("smkx");
  facts.LeaveKeypad = StringCapability("rmkx");
  facts.HideCursor = StringCapability("civis");
  facts.ShowCursor = StringCapability("cnorm");
  facts.VeryVisibleCursor = StringCapability("cvvis");
  facts.EnterAlternate = StringCapability("smacs");
  facts.ExitAlternate = StringCapability("rmacs");
  facts.AlternateCharacters = StringCapability("acsc");
  return true;
}

void ReadDrawingTerminfo(TerminalFacts& facts) {
  facts.RepeatCharacter = CapabilityGives("rep", "x\x1b[4b", 'x', 5);
  facts.EraseCharacters = CapabilityGives("ech", "\x1b[5X", 5);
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
