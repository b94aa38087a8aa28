// The terminals the measurements are made for, in a UTF-8 locale: tmux (with or without
// COLORTERM=truecolor), and xterm, whose terminfo entry adds rep, ech and bce.
#pragma once

#include "platform/terminal/terminal_kind.h"

inline TerminalKind TmuxKind(bool trueColour) {
  TerminalFacts facts;
  facts.Term = "tmux-256color";
  facts.Colours = 256;
  facts.ColorTerm = trueColour ? "truecolor" : "";
  facts.Codeset = "UTF-8";
  return ChooseTerminalKind(facts);
}

inline TerminalKind XtermKind() {
  TerminalFacts facts;
  facts.Term = "xterm-256color";
  facts.Colours = 256;
  facts.Codeset = "UTF-8";
  facts.RepeatCharacter = true;
  facts.EraseCharacters = true;
  facts.BackColourErase = true;
  return ChooseTerminalKind(facts);
}
