// xel-deck: checks question files for Xel and converts other decks into them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/command_line.h"
#include "deck/convert.h"
#include "deck/deck_writer.h"
#include "deck/findings.h"

namespace {

// Ends the program as the signal would, once the writer has removed what it made; during a
// commit the writer first puts the older files back and the signal is raised after.
void EndOnSignal(int signal) {
  if (!WriterLeavesOnSignal(signal)) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals that end a conversion from outside; one ignored from the start stays ignored.
void CatchEndingSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

// A closed standard output or error is held by a file that refuses every write, so that no
// file opened later takes its number and what is meant for the stream fails as it should.
void HoldClosedStreams() {
  for (const int stream : {1, 2}) {
    if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != stream) {
      dup2(held, stream);
      close(held);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStreams();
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
      CatchEndingSignals();
      status = RunConvert(line.Convert);
      if (const int signal = TakePendingSignal()) {
        std::fflush(stderr);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
      }
      // RunConvert has told of its own summary.
      return status;
    case DeckCommand::Usage:
      std::fprintf(stderr, "xel-deck: %s\nTry 'xel-deck --help' for more information.\n",
                   ShownText(line.Error).c_str());
      return ExitTrouble;
  }
  // A summary that could not be written (a full disk, a closed pipe) is an output error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("xel-deck: cannot write to standard output\n", stderr);
    return ExitTrouble;
  }
  return status;
}
