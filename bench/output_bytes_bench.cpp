// Bytes the renderer sends for the desktop: a full repaint and a one-cell change, in the
// truecolour and the sixteen-colour kind. The byte counts are the "bytes" counter; the time
// is what rendering costs.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/terminal/terminal_output.h"
#include "tmux_kind.h"

namespace {

// The desktop: the menu bar, rows 2-24 of the shade in 0x70, the status line.
struct DesktopPage {
  std::uint8_t Bytes[PageBytes];

  DesktopPage() {
    for (int row = 1; row <= PageRows; ++row) {
      for (int column = 1; column <= PageColumns; ++column) {
        const bool bar = row == 1 || row == PageRows;
        Put(row, column, bar ? ' ' : 176, 0x70);
      }
    }
    const char* menu = "File    Test    Scores    Options";
    for (int index = 0; menu[index] != 0; ++index) Put(1, 5 + index, menu[index], 0x70);
    for (int index : {0, 8, 16, 26}) Put(1, 5 + index, menu[index], 0x74);
    const char* status = "F1=Help  Alt-X=Exit  No file loaded";
    for (int index = 0; status[index] != 0; ++index) Put(PageRows, 2 + index, status[index], 0x70);
  }

  void Put(int row, int column, char character, std::uint8_t attribute) {
    std::uint8_t* cell = Bytes + ((row - 1) * PageColumns + (column - 1)) * 2;
    cell[0] = static_cast<std::uint8_t>(character);
    cell[1] = attribute;
  }
};

CursorState HiddenCursor() {
  CursorState cursor;
  cursor.Visible = false;
  return cursor;
}

void FullRepaint(benchmark::State& state, bool trueColour) {
  const TerminalKind kind = TmuxKind(trueColour);
  const DesktopPage page;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ShownScreen shown;
    bytes = RenderPage(page.Bytes, HiddenCursor(), shown, kind).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The clock's last digit changes, as it does once a second at the menu bar.
void OneCellChange(benchmark::State& state, bool trueColour) {
  const TerminalKind kind = TmuxKind(trueColour);
  DesktopPage page;
  ShownScreen shown;
  RenderPage(page.Bytes, HiddenCursor(), shown, kind);
  std::size_t bytes = 0;
  char digit = '0';
  for (auto _ : state) {
    digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    page.Put(1, 79, digit, 0x70);
    bytes = RenderPage(page.Bytes, HiddenCursor(), shown, kind).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(FullRepaint, TrueColour, true);
BENCHMARK_CAPTURE(FullRepaint, SixteenColours, false);
BENCHMARK_CAPTURE(OneCellChange, TrueColour, true);
BENCHMARK_CAPTURE(OneCellChange, SixteenColours, false);

}  // namespace
