/*
 * Sets up a known machine and page for tests, then reads text-page memory back as single cells,
 * row text or whole images. The page holds two bytes per cell, character then attribute, row after
 * row; rows and columns count from 1. Single-cell reads go through one bounds-checked offset, and
 * the row helpers CP437 text and attributes build on them. The image functions copy the raw bytes,
 * so a test can take one before an action and compare it afterwards.
 */
#include "support/page_reading.h"

#include "core/display.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "screen/mouse.h"
#include "support/scripted_machine.h"

void StartMachine(bool mouse) {
  // The reset comes first: it decides whether a mouse is there to detect and clears the mouse
  // driver.
  ResetMachine(10 * 3600.0, mouse);
  MousePresent = DetectMouse();
  ShowPointer();
  SetPalette(-1);
}

void FillPage() {
  for (int row = 1; row <= PageRows; ++row) {
    std::string text;
    for (int column = 1; column <= PageColumns; ++column) {
      // The remainder keeps characters within '!' (33) to 'z' (122), so no cell is blank; row 1,
      // column 1 gets 33 + 8 = 41, ')'.
      text += static_cast<char>('!' + (row * 7 + column) % 90);
    }
    PutText(row, 1, text, 0x10 + row % 7);
  }
}

namespace {

int CellOffset(int row, int column) {
  const int cell = (row - 1) * PageColumns + (column - 1);
  // Row 2, column 3 of an 80-column page is cell 82, offset 164; -1 makes the callers answer 0.
  return row >= 1 && column >= 1 && cell < PageRows * PageColumns ? cell * 2 : -1;
}

}  // namespace

unsigned char CharacterAt(int row, int column) {
  const int offset = CellOffset(row, column);
  return offset < 0 ? 0 : TextPage()[offset];
}

TextAttribute AttributeAt(int row, int column) {
  const int offset = CellOffset(row, column);
  return offset < 0 ? 0 : TextPage()[offset + 1];
}

std::string TextAt(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(CharacterAt(row, column));
  return text;
}

std::string RowText(int row) {
  std::string text = TextAt(row, 1, PageColumns);
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool RowHasAttribute(int row, int from, int to, TextAttribute attribute) {
  for (int column = from; column <= to; ++column) {
    if (AttributeAt(row, column) != attribute) return false;
  }
  return true;
}

std::string WholePageImage() {
  return std::string(reinterpret_cast<const char*>(TextPage()), PageBytes);
}

std::string PageImageWithoutClock() {
  std::string image = WholePageImage();
  for (int column = 72; column <= 79; ++column) {
    // Row 1 starts the image, so column 72 is bytes 142 and 143.
    image[(column - 1) * 2] = ' ';
    image[(column - 1) * 2 + 1] = 0;
  }
  return image;
}

::testing::AssertionResult SamePage(const std::string& expected, const std::string& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "images of " << expected.size() << " and " << actual.size() << " bytes";
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      const std::size_t cell = i / 2;
      return ::testing::AssertionFailure()
             << "cell (" << cell / PageColumns + 1 << ", " << cell % PageColumns + 1 << ") "
             << (i % 2 ? "attribute" : "character") << " differs: expected "
             << static_cast<int>(static_cast<unsigned char>(expected[i])) << ", got "
             << static_cast<int>(static_cast<unsigned char>(actual[i]));
    }
  }
  return ::testing::AssertionSuccess();
}

std::string RowUtf8(int row) {
  std::string text;
  std::size_t kept = 0;  // the length up to the last cell that is not blank
  for (int column = 1; column <= PageColumns; ++column) {
    const int cell = (row - 1) * PageColumns + (column - 1);
    const PlaneCell& entry = TextPlane()[cell];
    const unsigned char byte = TextPage()[cell * 2];
    // RightHalf is a marker, not a length, so it must be caught before Size is used as one.
    if (entry.Size == RightHalf) continue;
    if (entry.Size != 0) {
      text.append(entry.Utf8, entry.Size);
    } else {
      AppendUtf8(text, Cp437ToUnicode(byte));
    }
    // Blanks between characters survive, because a later non-blank cell moves kept past them.
    if (entry.Size != 0 || (byte != ' ' && byte != 0 && byte != 255)) kept = text.size();
  }
  text.resize(kept);
  return text;
}
