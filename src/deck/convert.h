// xel-deck convert: a deck in another form brought into question files that Xel loads.
#pragma once

#include <string>

enum class DeckFormat {
  Guess,
  Xel,
  Text,
  Tsv,
  Csv,
  AnkiPackage,
  Ods,
  Xlsx,
  Json,
  Yaml,
  Org,
  Markdown
};

// Whether the first row of a table names its columns.
enum class HeaderChoice { Sniffed, Header, NoHeader };

// The form of the question files written: UTF-8, which keeps every character Xel shows, or
// code page 437, the classic form, transliterated where the code page lacks a character.
enum class QuestionEncoding { Cp437, Utf8 };

struct ConvertOptions {
  DeckFormat From = DeckFormat::Guess;
  std::string Title;      // --title; empty when not given
  std::string Separator;  // --separator, UTF-8 text of any length; empty: found or the format's own
  int QuestionColumn = 0;  // --columns Q,A, counted from 1; 0: the default columns
  int AnswerColumn = 0;
  HeaderChoice Header = HeaderChoice::Sniffed;         // --header, --no-header
  std::string Deck;                                    // --deck NAME: one deck of a package
  std::string Sheet;                                   // --sheet NAME: one sheet of a spreadsheet
  QuestionEncoding Encoding = QuestionEncoding::Utf8;  // --encoding
  bool Reverse = false;                                // --reverse: question and answer swapped
  bool Force = false;    // --force: an existing output file may be replaced
  bool Verbose = false;  // --verbose: every finding, also the repeated ones
  std::string Input;     // a file name, or "-" for standard input
  std::string Output;    // a file name, "-" for standard output, empty for the default
};

// Converts as the options say. Findings on standard error, a summary line per file written on
// standard output (on standard error when the deck itself goes to standard output). Returns
// ExitLoads, ExitLost (a card was dropped) or ExitTrouble (nothing written).
int RunConvert(const ConvertOptions& options);
