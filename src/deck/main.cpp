// xel-deck: checks question files for Xel and converts other decks into them.
#include <cstdio>
#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/command_line.h"
#include "deck/convert.h"
#include "deck/findings.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = ParseCommandLine(arguments);
  int status = ExitTrouble;
  switch (line.Command) {
    case DeckCommand::Help:
      std::fputs(HelpText.c_str(), stdout);
      status = ExitLoads;
      break;
    case DeckCommand::Version:
      std::fputs(VersionText, stdout);
      status = ExitLoads;
      break;
    case DeckCommand::Check:
      status = RunCheck(line.Files);
      break;
    case DeckCommand::Convert:
      status = RunConvert(line.Convert);
      break;
    case DeckCommand::Usage:
      std::fprintf(stderr, "xel-deck: %s\nTry 'xel-deck --help' for more information.\n",
                   line.Error.c_str());
      return ExitTrouble;
  }
  // A summary that could not be written (a full disk, a closed pipe) is an output error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("xel-deck: cannot write to standard output\n", stderr);
    return ExitTrouble;
  }
  return status;
}
