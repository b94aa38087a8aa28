// What the screen byte counts share: each flush of a scripted run of the real program rendered
// as the terminal machine renders it, and one table of the counts per terminal.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/terminal_output.h"
#include "support/scripted_machine.h"
#include "tmux_kind.h"

struct Measure {
  std::string What;
  std::size_t Bytes = 0;
};

// The bytes of each render, in order, against what the terminal shows; after RefreshDisplay
// every cell, as the terminal machine then sends.
struct ScreenMeasures {
  explicit ScreenMeasures(const TerminalKind& kind) : Kind(kind) {}

  // Renders the page now.
  void Render(const std::string& what) {
    if (DisplayRefreshes() != Refreshes) Shown.Known = false;
    Refreshes = DisplayRefreshes();
    Measures.push_back({what, RenderPage(TextPage(), VideoReadCursor(0), Shown, Kind).size()});
  }
  // Renders the page where the program next waits for the script, as the terminal does
  // before each wait.
  void Flush(const std::string& what) {
    Check([this, what] { Render(what); });
  }

  TerminalKind Kind;
  ShownScreen Shown;
  int Refreshes = 0;
  std::vector<Measure> Measures;
};

// Prints the measures of one run per terminal: tmux with 16 colours and with truecolour, and,
// with `withXterm`, xterm-256color, whose entry adds rep, ech and bce.
inline void PrintMeasureTables(const std::function<std::vector<Measure>(const TerminalKind&)>& run,
                               bool withXterm = true) {
  struct Terminal {
    const char* Name;
    TerminalKind Kind;
  };
  std::vector<Terminal> terminals{
      {"tmux-256color, 16 colours", TmuxKind(false)},
      {"tmux-256color, truecolour (COLORTERM=truecolor)", TmuxKind(true)},
  };
  if (withXterm) terminals.push_back({"xterm-256color, 16 colours, rep, ech and bce", XtermKind()});
  for (const Terminal& terminal : terminals) {
    std::printf("%s\n", terminal.Name);
    for (const Measure& measure : run(terminal.Kind)) {
      std::printf("  %6zu bytes  %s\n", measure.Bytes, measure.What.c_str());
    }
  }
}
