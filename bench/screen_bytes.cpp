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
  // Renders what changed since the last flush, as the terminal does before each wait.
  const auto flush = [&](const std::string& what) {
    Check([&, what] {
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
  RunScripted([] { RunXel(); });
  return measures;
}

}  // namespace

int main() {
  for (const bool trueColour : {false, true}) {
    std::printf("%s\n", trueColour ? "truecolour (COLORTERM=truecolor)" : "16 colours (tmux)");
    for (const Measure& measure : Run(TmuxKind(trueColour))) {
      std::printf("  %6zu bytes  %s\n", measure.Bytes, measure.What.c_str());
    }
  }
}
