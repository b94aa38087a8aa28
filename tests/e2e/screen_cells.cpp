// xel_screen_cells: reads tmux's capture of a pane with its colours on standard input
// (`tmux capture-pane -p -e -N`) and prints one line a row, each cell's PC attribute as
// screen_cells.h writes it, separated by blanks. With --text it reads a terminal's log of a
// program's output instead (xterm -lf) and prints the screen it leaves, one row a line, each
// cell's character as a terminal counting by the C library's widths shows it. Fails (status 1)
// on a sequence it does not know.
// Usage: xel_screen_cells [--text] [ROWS COLUMNS]   (25 80 by default)
#include "e2e/screen_cells.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const bool text = argc > 1 && std::string(argv[1]) == "--text";
  if (text) {
    ++argv;
    --argc;
  }
  int rows = 25, columns = 80;
  if (argc == 3) {
    rows = std::atoi(argv[1]);
    columns = std::atoi(argv[2]);
  }
  if ((argc != 1 && argc != 3) || rows < 1 || columns < 1) {
    std::cerr << "usage: xel_screen_cells [--text] [ROWS COLUMNS]\n";
    return 2;
  }
  for (const std::string& row :
       text ? ScreenText(std::cin, rows, columns) : ScreenCells(std::cin, rows, columns)) {
    std::cout << row << '\n';
  }
  return ScreenCellFaults == 0 ? 0 : 1;
}
