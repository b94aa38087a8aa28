// Bytes the terminal is sent for the program's own screens: the real start-up, menu bar and
// dialogs, driven by a script, with each flush rendered as the terminal machine renders it.
//
// Usage: xel_screen_bytes   (prints one table per colour kind)
#include "core/application.h"
#include "screen_measures.h"

namespace {

std::vector<Measure> Run(const TerminalKind& kind) {
  ScreenMeasures measures(kind);
  const auto flush = [&](const std::string& what) { measures.Flush(what); };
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
  return measures.Measures;
}

}  // namespace

int main() { PrintMeasureTables(Run); }
