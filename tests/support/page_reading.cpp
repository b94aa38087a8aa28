#include "support/page_reading.h"

#include "core/display.h"
#include "screen/mouse.h"
#include "support/scripted_machine.h"

void StartMachine(bool mouse) {
  ResetMachine(10 * 3600.0, mouse);
  MousePresent = DetectMouse();
  ShowPointer();
  SetPalette(-1);
}

std::string TextAt(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(CharacterAt(row, column));
  return text;
}

std::string RowText(int row) {
  std::string text = TextAt(row, 1, PageColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool RowHasAttribute(int row, int from, int to, TextAttribute attribute) {
  for (int column = from; column <= to; ++column) {
    if (AttributeAt(row, column) != attribute) return false;
  }
  return true;
}
