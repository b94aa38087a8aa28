/*
 * Checks the status line's text, the in-place scrambling of a string with a repeating key, and the
 * credit texts; each case builds its own strings.
 */
#include "core/about.h"
#include "core/status_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(CommandsTest, StatusTextNamesTheFileAfterTheHelpKey) {
  // With no file name the bar \xB3 and the spaces around it remain.
  EXPECT_EQ(StatusText(UserText()), " F1=Help \xB3 ");
  EXPECT_EQ(StatusText(UserText::FromCodePage("C:\\QUIZ\\CAPITALS.XEL")),
            " F1=Help \xB3 C:\\QUIZ\\CAPITALS.XEL");
}

TEST(CommandsTest, ScramblingTwiceWithTheSameKeyGivesTheTextBack) {
  // The space after \xFF also ends the hex escape, which would take in a following hex digit.
  const std::string plain = "Any text \x01\xFF at all, longer than its key";
  std::string text = plain;
  ScrambleText(text, "k3y");
  EXPECT_NE(text, plain);
  EXPECT_EQ(text.size(), plain.size());
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 'A' ^ 'k');
  // Index 3 with a three-byte key uses key byte 3 % 3 = 0: 0x20 ^ 0x6B = 0x4B.
  EXPECT_EQ(static_cast<unsigned char>(text[3]), ' ' ^ 'k');  // the key starts over
  // XOR undoes itself: (p ^ k) ^ k = p.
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
    // Empty texts pass here without a check, so the lengths above must catch a missing one.
    for (unsigned char c : texts[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i;
  }
  EXPECT_NE(texts[1].find("Xel"), std::string::npos);
}

}  // namespace
