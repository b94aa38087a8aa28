// Bytes the terminal is sent for the program's own screens: the real start-up, menu bar and
// dialogs, driven by a script, with each flush rendered as the terminal machine renders it.
//
// Usage: xel_screen_bytes   (prints one table per colour kind)
#include <cstdio>
#include <string>
#include <vector>

#include "core/application.h"
#include "platform/terminal_output.h"
#include "support/scripted_machine.h"
#include "tmux_kind.h"

namespace {

struct Measure {
  std::string What;
  std::size_t Bytes = 0;
};

std::vector<Measure> Run(const TerminalKind& kind) {
  std::vector<Measure> measures;
  ShownScreen shown;
  int refreshes = 0;
  // Renders what changed since the last flush, as the terminal does before each wait; after
  // RefreshDisplay every cell, as the terminal machine then does.
  const auto flush = [&](const std::string& what) {
    Check([&, what] {
      if (DisplayRefreshes() != refreshes) shown.Known = false;
      refreshes = DisplayRefreshes();
      measures.push_back({what, RenderPage(TextPage(), VideoReadCursor(0), shown, kind).size()});
    });
  };
  ResetMachine();
  flush("start-up: the About box on a blank screen (all cells)");
  Key(Keys::Enter);
  flush("the desktop painted");
  Key(Keys::Enter);
  flush("the File pull-down opens");
  Key(Keys::Down);
  flush("pull-down highlight moves by one item");
  Key(Keys::Down);
  flush("pull-down highlight moves over the separator");
  Key(Keys::Esc);
  flush("the pull-down closes");
  Key(Keys::F1);
  flush("the Help window opens");
  Key(Keys::Down);
  flush("Help scrolls by one line");
  Key(Keys::Down);
  flush("Help scrolls by one more line");
  Key(Keys::PgUp);
  flush("Help jumps back a page (text rows redrawn)");
  Key(Keys::Esc);
  flush("the Help window closes");
  Key(Keys::Enter);  // Options, Repaint desktop
  Key(Keys::Right);
  Key(Keys::Right);
  Key(Keys::Right);
  flush("the Options pull-down opens");
  Key(Keys::Down);
  Key(Keys::Enter);
  flush("Repaint desktop: the whole desktop, every cell");
  RunScripted([] { RunXel(); });
  return measures;
}

}  // namespace

int main() {
  const struct {
    const char* Name;
    TerminalKind Kind;
  } terminals[] = {
      {"tmux-256color, 16 colours", TmuxKind(false)},
      {"tmux-256color, truecolour (COLORTERM=truecolor)", TmuxKind(true)},
      {"xterm-256color, 16 colours, rep, ech and bce", XtermKind()},
  };
  for (const auto& terminal : terminals) {
    std::printf("%s\n", terminal.Name);
    for (const Measure& measure : Run(terminal.Kind)) {
      std::printf("  %6zu bytes  %s\n", measure.Bytes, measure.What.c_str());
    }
  }
}
