// The terminal's terminfo entry: the one place that reads it.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/key_sequences.h"
#include "platform/terminal/terminal_kind.h"

// Loads the entry that $TERM names and fills the terminfo members of `facts`. False, with
// the reason in `problem`, when there is no usable entry (an unknown type, or a terminal that
// cannot place its cursor).
bool ReadTerminfo(TerminalFacts& facts, std::string& problem);
// Fills the members that only drawing uses (rep, ech, bce), from the entry ReadTerminfo loaded:
// read once the terminal is taken, as evaluating rep and ech is the slowest of the reading.
void ReadDrawingTerminfo(TerminalFacts& facts);

// The key sequences the loaded entry gives, for the key parser to try first.
std::vector<KeySequence> TerminfoKeySequences();
