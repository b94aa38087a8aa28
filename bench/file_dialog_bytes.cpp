// Bytes the terminal is sent as the file dialog opens, as its list moves and scrolls, and as
// it closes: the real program, driven by a script over a directory of sample files made here,
// each flush rendered as the terminal machine renders it.
//
// Usage: xel_file_dialog_bytes   (prints one table per colour kind)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/application.h"
#include "screen_measures.h"

namespace {

namespace fs = std::filesystem;

// Files of the list: enough that it scrolls; and a subdirectory of three.
constexpr int SampleFiles = 30;

std::vector<Measure> Run(const TerminalKind& kind) {
  ScreenMeasures measures(kind);
  const auto flush = [&](const std::string& what) { measures.Flush(what); };
  ResetMachine();
  flush("start-up: the About box on a blank screen (all cells)");
  Key(Keys::Enter);
  flush("the desktop painted");
  Key(Keys::Enter);
  flush("the File pull-down opens");
  Key(Keys::Enter);
  flush("the file dialog opens (over the pull-down's place)");
  Key(Keys::Down);
  flush("the list's bar moves by one entry");
  Key(Keys::Down);
  flush("the list's bar moves by one more entry");
  Key(Keys::End);
  flush("End: the list jumps to its last entry (rows redrawn)");
  Key(Keys::Home);
  for (int i = 0; i < 12; ++i) Key(Keys::Down);
  flush("the bar walks to the last row of the list");
  Key(Keys::Down);
  flush("the list scrolls by one entry");
  Key(Keys::Home);
  Key(Keys::Down);
  Key(Keys::Enter);
  flush("into a subdirectory of three files (path line and list rebuilt)");
  Key('t');
  flush("the Type box opens");
  Key(Keys::Esc);
  flush("the Type box closes");
  Key(Keys::Esc);
  flush("the file dialog closes");
  RunScripted([] { RunXel(); });
  return measures.Measures;
}

}  // namespace

int main() {
  char name[] = "/tmp/xel-dialog-bytes-XXXXXX";
  if (mkdtemp(name) == nullptr) return 1;
  const fs::path root = name;
  fs::create_directory(root / "MORE");
  const auto write = [](const fs::path& name) { std::ofstream(name) << "Title\r\nab:cdef\r\n"; };
  for (int k = 1; k <= SampleFiles; ++k) write(root / ("quiz" + std::to_string(100 + k) + ".xel"));
  for (int k = 1; k <= 3; ++k) write(root / "MORE" / ("quiz" + std::to_string(k) + ".xel"));
  const fs::path kept = fs::current_path();
  fs::current_path(root);
  PrintMeasureTables(Run);
  fs::current_path(kept);
  fs::remove_all(root);
}
