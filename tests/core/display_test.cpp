/*
 * Checks two kinds of global display state: the four colour sets that SetPalette writes into
 * ColourPalette, and the text page segment, active page and mouse flag that DetectDisplay takes
 * from the scripted machine.
 */
#include "core/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/mouse.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

TEST(DisplayTest, SetPaletteFillsBothTables) {
  // Flattens the palette so that one comparison covers a whole table: menu, dialog, message,
  // alert, each as title, frame, text, highlight. The fifth value, 0x1E, is therefore the dialog
  // title.
  const auto values = [] {
    const Palette& p = ColourPalette;
    std::vector<int> all;
    for (const ColourSet* set :
         {&p.MenuColours, &p.DialogColours, &p.MessageColours, &p.AlertColours}) {
      for (int value : {set->title, set->frame, set->text, set->highlight}) all.push_back(value);
    }
    return all;
  };
  const std::vector<int> colour{0x7F, 0x71, 0x70, 0x20, 0x1E, 0x17, 0x17, 0x2F,
                                0x31, 0x3F, 0x30, 0x20, 0x4E, 0x4F, 0x4F, 0x20};
  const std::vector<int> monochrome{0x70, 0x70, 0x70, 0x0F, 0x07, 0x07, 0x07, 0x70,
                                    0x70, 0x70, 0x70, 0x0F, 0x0F, 0x0F, 0x0F, 0x70};
  SetPalette(-1);
  EXPECT_EQ(values(), colour);
  SetPalette(0);
  EXPECT_EQ(values(), monochrome);
  SetPalette(1);  // any non-zero value is colour
  EXPECT_EQ(values(), colour);
}

TEST(DisplayTest, DetectDisplayFindsTheColourPageAndTheMouse) {
  for (bool mouse : {true, false}) {
    StartMachine(mouse);
    DetectDisplay();
    EXPECT_EQ(TextPageSegment, 0xB800);
    EXPECT_EQ(ActivePage, 0);
    EXPECT_EQ(MousePresent, mouse);
  }
  StartMachine();
  // Mode 7 is the monochrome text mode, whose page lies at B000.
  SetScriptVideoMode(7);
  DetectDisplay();
  EXPECT_EQ(TextPageSegment, 0xB000);
}

}  // namespace
