#include "core/about.h"
#include "core/status_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/display.h"
#include "screen/mouse.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

namespace {

TEST(CommandsTest, StatusTextNamesTheFileAfterTheHelpKey) {
  EXPECT_EQ(StatusText(""), " F1=Help \xB3 ");
  EXPECT_EQ(StatusText("C:\\QUIZ\\CAPITALS.XEL"), " F1=Help \xB3 C:\\QUIZ\\CAPITALS.XEL");
}

TEST(CommandsTest, ScramblingTwiceWithTheSameKeyGivesTheTextBack) {
  const std::string plain = "Any text \x01\xFF at all, longer than its key";
  std::string text = plain;
  ScrambleText(text, "k3y");
  EXPECT_NE(text, plain);
  EXPECT_EQ(text.size(), plain.size());
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 'A' ^ 'k');
  EXPECT_EQ(static_cast<unsigned char>(text[3]), ' ' ^ 'k');  // the key starts over
  ScrambleText(text, "k3y");
  EXPECT_EQ(text, plain);
}

TEST(CommandsTest, EmptyTextOrKeyChangesNothing) {
  std::string text = "unchanged";
  ScrambleText(text, "");
  EXPECT_EQ(text, "unchanged");
  std::string empty;
  ScrambleText(empty, "key");
  EXPECT_EQ(empty, "");
}

TEST(CommandsTest, CreditTextsComeOutReadableAndIntact) {
  std::array<std::string, 8> texts;
  ASSERT_TRUE(LoadCreditTexts(texts));
  const std::size_t lengths[] = {0, 41, 27, 0, 29, 48, 24, 18};
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(texts[i].size(), lengths[i]) << "line " << i;
  for (int i = 1; i <= 7; ++i) {
    for (unsigned char c : texts[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i;
  }
  EXPECT_NE(texts[1].find("Xel"), std::string::npos);
}

TEST(DisplayTest, SetPaletteFillsBothTables) {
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
  SetScriptVideoMode(7);
  DetectDisplay();
  EXPECT_EQ(TextPageSegment, 0xB000);
}

}  // namespace
