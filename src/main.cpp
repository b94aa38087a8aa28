// Xel on a terminal: the terminal machine, then the program.
#include "core/application.h"
#include "platform/terminal/terminal.h"

int main() {
  if (!StartTerminal()) return 1;
  RunXel();
}
