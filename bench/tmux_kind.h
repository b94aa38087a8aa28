// The terminal the measurements are made for: tmux in a UTF-8 locale, with or without
// COLORTERM=truecolor.
#pragma once

#include "platform/terminal_kind.h"

inline TerminalKind TmuxKind(bool trueColour) {
  TerminalFacts facts;
  facts.Term = "tmux-256color";
  facts.Colours = 256;
  facts.ColorTerm = trueColour ? "truecolor" : "";
  facts.Codeset = "UTF-8";
  return ChooseTerminalKind(facts);
}
