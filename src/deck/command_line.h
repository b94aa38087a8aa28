// xel-deck's command line: subcommands and options taken apart, the help text.
#pragma once

#include <string>
#include <vector>

#include "deck/convert.h"

enum class DeckCommand {
  Help,     // --help: HelpText on standard output
  Version,  // --version: VersionText on standard output
  Check,    // check FILE...
  Convert,  // convert [options] INPUT [OUTPUT]
  Usage,    // a usage error: Error says what is wrong
};

struct CommandLine {
  DeckCommand Command = DeckCommand::Usage;
  std::vector<std::string> Files;  // check: the files, in order
  ConvertOptions Convert;          // convert: the options and names
  std::string Error;               // Usage: one line, without the program's name
};

// Takes the arguments after the program's name apart. Options may stand anywhere among the
// names and take their value as the next argument or after "=" (--title=Geography); "--"
// ends the options; "-" alone is a name (standard input or output for convert).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The help text (every line within 80 columns) and the version line, each ending in a line
// end.
extern const std::string HelpText;
extern const char* const VersionText;
