// xel-deck convert: a deck in another form brought into question files that Xel loads.
#pragma once

#include <string>

enum class DeckFormat { Guess, Xel, Text, Tsv, Csv };

struct ConvertOptions {
  DeckFormat From = DeckFormat::Guess;
  std::string Title;       // --title; empty when not given
  std::string Separator;   // --separator, one character (UTF-8); empty: the format's own
  int QuestionColumn = 0;  // --columns Q,A, counted from 1; 0: the default columns
  int AnswerColumn = 0;
  bool Header = false;   // --header: the first csv row names the columns
  bool Reverse = false;  // --reverse: question and answer swapped
  bool Force = false;    // --force: an existing output file may be replaced
  std::string Input;     // a file name, or "-" for standard input
  std::string Output;    // a file name, "-" for standard output, empty for the default
};

// Converts as the options say. Findings on standard error, a summary line per file written on
// standard output (on standard error when the deck itself goes to standard output). Returns
// ExitLoads, ExitLost (a card was dropped) or ExitTrouble (nothing written).
int RunConvert(const ConvertOptions& options);
