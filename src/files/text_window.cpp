#include "files/text_window.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "screen/mouse.h"
#include "screen/windows.h"

namespace {

constexpr int NoticeTopRow = 7;
std::string CutToWidest(const std::string& text) { return LeftCells(text, WidestWindowText); }

}  // namespace

int TextWindow(const std::string& title, TextLines lines, int topRow, const ColourSet& colours) {
  HidePointer();
  const std::string shownTitle = CutToWidest(title.rfind(' ', 0) == 0 ? title.substr(1) : title);
  const int count = std::max(static_cast<int>(lines.size()) - 1, 0);
  int width = Length(shownTitle) + 2;
  for (int i = 1; i <= count; ++i) width = std::max(width, Length(lines[i]));
  width = std::min(width, WidestWindowText);
  if (width % 2 != 0) ++width;
  const int left = (PageColumns - width) / 2 - 1;
  // The shadow takes two columns right of the frame; a frame reaching column 79 or 80 has none.
  const bool shadow = left + width + 5 <= PageColumns;
  DrawDoubleFrame(topRow, left, width, count, colours.frame, shadow);
  for (int i = 1; i <= count; ++i) PutCentred(CutToWidest(lines[i]), topRow + i, colours.text);
  PutCentred(shownTitle, topRow, colours.title);
  ShowPointer();
  return left;
}

void ShowNotice(const std::string& title, const std::string& text, const ColourSet& colours) {
  const std::array<std::string, 4> lines{"", "", KeptEnd(text, WidestWindowText), ""};
  TextWindow(title, lines, NoticeTopRow, colours);
  // The caller works (loads the file) before it next waits, when the page would be shown.
  ShowPage();
}
