// What the dialog tests share: distinct colours, numbered lines, one call of RunDialog under
// the script, and reading the open dialog back from the page.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialog_engine.h"
#include "platform/machine.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

// Four attributes that differ from each other and from the blank page's 0x07.
inline const ColourSet TestColours{0x1E, 0x1B, 0x17, 0x2F};

// Entry 0 empty, then "Line 01", "Line 02", ... up to count.
inline std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines{""};
  for (int k = 1; k <= count; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %02d", k);
    lines.emplace_back(text);
  }
  return lines;
}

// The number of the "Line NN" shown from the column, or 0 when there is none.
inline int NumberShownAt(int row, int column) {
  const std::string text = TextAt(row, column, column + 6);
  if (text.rfind("Line ", 0) != 0) return 0;
  return std::stoi(text.substr(5));
}

// The arguments of one RunDialog call; the defaults are a centred ScrollText with " Ok ".
struct DialogCall {
  std::string Title;
  std::vector<std::string> Lines = NumberedLines(20);
  int CurrentLine = 1;
  int LastLine = -1;  // -1: the upper bound of Lines
  int TopRow = 3;
  int LeftColumn = -1;
  DialogStyle Style = ScrollText;
  std::vector<std::string> Buttons{"", " Ok "};
  int Focus = 1;
  ColourSet Colours = TestColours;
};

struct DialogOutcome {
  bool Returned = false;  // RunDialog returned before the script ran out
  int Result = -99;
  int Focus = -99;
};

// Runs the dialog over the script already filled.
inline DialogOutcome RunCall(const DialogCall& call) {
  DialogOutcome outcome;
  int focus = call.Focus;
  const int last = call.LastLine < 0 ? static_cast<int>(call.Lines.size()) - 1 : call.LastLine;
  RunScripted([&] {
    outcome.Result = RunDialog({.Title = call.Title,
                                .Lines = call.Lines,
                                .CurrentLine = call.CurrentLine,
                                .LastLine = last,
                                .TopRow = call.TopRow,
                                .LeftColumn = call.LeftColumn,
                                .Style = call.Style,
                                .Buttons = call.Buttons,
                                .Colours = call.Colours},
                               focus);
    outcome.Returned = true;
  });
  outcome.Focus = focus;
  return outcome;
}

// The first column of the label marked as focused on the row, or 0 when none is.
inline int MarkedLabelColumn(int row) {
  for (int column = 1; column <= PageColumns; ++column) {
    if (CharacterAt(row, column) == 0x10) return column + 1;
  }
  return 0;
}

// The row of the highlight bar among the rows from..to, found at the column, or 0.
inline int BarRow(int from, int to, int column, TextAttribute highlight) {
  for (int row = from; row <= to; ++row) {
    if (AttributeAt(row, column) == highlight) return row;
  }
  return 0;
}
