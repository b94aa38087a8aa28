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

}  // namespace

bool ReadTerminfo(TerminalFacts& facts, std::string& problem) {
  int status = 0;
  if (setupterm(nullptr, 1, &status) != OK) {
    problem = facts.Term.empty() ? "TERM is not set"
                                 : "the terminal type \"" + facts.Term + "\" is not known";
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

std::vector<KeySequence> TerminfoKeySequences() {
  std::vector<KeySequence> sequences;
  for (const TerminfoKey& key : TerminfoKeys()) {
    std::string bytes = StringCapability(key.Capability);
    if (!bytes.empty()) sequences.push_back({std::move(bytes), key.Key});
  }
  return sequences;
}
