// The least a C++ terminal program linked as Xel is can do before its first byte: the same
// shared C++ runtime and terminfo library, its entry loaded with setupterm, then one Esc
// written, then a wait for the timer to end it. Beside Xel in bench/startup.sh, it tells how
// much of Xel's start-up is its own.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return 1;
  // A std::string built from outside the program, so that the C++ runtime is linked and
  // loaded as it is for Xel.
  const char* const term = std::getenv("TERM");
  const std::string escape = std::string("\x1b") + (term != nullptr ? term : "");
  if (write(STDOUT_FILENO, escape.data(), 1) != 1) return 1;
  pause();
}
