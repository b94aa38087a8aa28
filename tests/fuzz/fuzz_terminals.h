// The terminals the fuzz targets render for: 0 UTF-8, 1 Latin-1, 2 ASCII, 3 a vt220.
#pragma once

#include "platform/terminal/terminal_kind.h"

// The terminals rendered for: the glyph set comes from the codeset, the line-drawing set from
// acsc and its enter and exit strings.
inline TerminalKind FuzzTerminalKind(int choice) {
  TerminalFacts facts;
  facts.Term = "xterm-256color";
  facts.Colours = 256;
  facts.HideCursor = "\x1b[?25l";
  facts.ShowCursor = "\x1b[?12l\x1b[?25h";
  facts.AlternateCharacters = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  facts.EnterAlternate = "\x1b(0";
  facts.ExitAlternate = "\x1b(B";
  switch (choice % 4) {
    case 0:
      facts.Codeset = "UTF-8";
      break;
    case 1:
      facts.Codeset = "ISO-8859-1";
      break;
    case 2:
      facts.Codeset = "ANSI_X3.4-1968";
      break;
    default:  // vt220: shifts into its line-drawing set with SO and SI, no colour
      facts.Term = "vt220";
      facts.Colours = -1;
      facts.Codeset = "ANSI_X3.4-1968";
      facts.EnterAlternate = "\x0e";
      facts.ExitAlternate = "\x0f";
      break;
  }
  return ChooseTerminalKind(facts);
}
