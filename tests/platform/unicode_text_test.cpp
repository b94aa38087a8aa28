// Text beyond code page 437: how it is carried, measured in cells, cut, cased and sorted.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/question_format.h"

namespace {

std::string Carried(const std::string& utf8) {
  const auto text = CarriedText(utf8);
  EXPECT_TRUE(text.has_value()) << utf8;
  return text.value_or("");
}

struct TextCase {
  const char* Name;
  std::string Utf8;
  int Width;             // cells
  int CellCharacters;    // cells characters (a character and the marks joined to it)
  std::string Left5;     // LeftCells(text, 5), as UTF-8
  std::string AsLoaded;  // CaseAsLoaded: lower case, then a capital first letter
};

// "ÄRGER" and "ÆON" follow the program's own conversion of code page 437 letters: Ä has its
// pair, Æ does not (nor do the code page's Greek capitals Σ and Φ).
const TextCase TextCases[] = {
    {"ASCII", "HELLO world", 11, 11, "HELLO", "Hello world"},
    {"code page 437 letters", "\xC3\x84RGER \xC3\x86ON", 9, 9, "\xC3\x84RGER",
     "\xC3\x84rger \xC3\x86on"},
    {"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 \xD0\x9C\xD0\x98\xD0\xA0", 10,
     10, "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
    {"Greek, code page 437 capitals kept", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", 5, 5,
     "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCE\xA3\xCE\xBF\xCE\xA6\xCE\xB9\xCE\xB1"},
    {"Armenian", "\xD4\xB2\xD4\xB1\xD5\x90\xD4\xB5\xD5\x8E", 5, 5,
     "\xD4\xB2\xD4\xB1\xD5\x90\xD4\xB5\xD5\x8E", "\xD4\xB2\xD5\xA1\xD6\x80\xD5\xA5\xD5\xBE"},
    {"Latin beyond code page 437",
     "\xC5\x81\xC3\x93"
     "D\xC5\xB9",
     4, 4,
     "\xC5\x81\xC3\x93"
     "D\xC5\xB9",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA"},
    {"CJK: a double-width character cut in half leaves a blank",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, 3, "\xE6\x97\xA5\xE6\x9C\xAC ",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"kana", "\xE3\x81\xB2\xE3\x82\x89\xE3\x82\xAB\xE3\x83\x8A", 8, 4, "\xE3\x81\xB2\xE3\x82\x89 ",
     "\xE3\x81\xB2\xE3\x82\x89\xE3\x82\xAB\xE3\x83\x8A"},
    {"combining marks: NFC makes e + acute the code page's \xC3\xA9, q + acute stays two",
     "e\xCC\x81t\xC3\xA9 q\xCC\x81", 5, 5, "\xC3\xA9t\xC3\xA9 q\xCC\x81",
     "\xC3\x89t\xC3\xA9 q\xCC\x81"},
    {"emoji", "\xF0\x9F\x98\x80!", 3, 2, "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
    {"ZWJ sequence: the joiner joins the cell before, each emoji takes two",
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 4, 2,
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
};

TEST(UnicodeText, CasesMeasureCutAndCaseAsTheTableSays) {
  for (const TextCase& c : TextCases) {
    SCOPED_TRACE(c.Name);
    const std::string text = Carried(c.Utf8);
    EXPECT_EQ(TextWidth(text), c.Width);
    int characters = 0;
    for (std::size_t at = 0; at < text.size(); at = CellCharacterAt(text, at).End) ++characters;
    EXPECT_EQ(characters, c.CellCharacters);
    EXPECT_EQ(Utf8Text(LeftCells(text, 5)), c.Left5);
    std::string loaded = text;
    CaseAsLoaded(loaded);
    EXPECT_EQ(Utf8Text(loaded), c.AsLoaded);
  }
}

// Every cut of every case has exactly the cells asked for (or the whole text), holds whole
// characters and keeps the text's start or end.
TEST(UnicodeText, CutsNeverSplitACharacter) {
  for (const TextCase& c : TextCases) {
    SCOPED_TRACE(c.Name);
    const std::string text = Carried(c.Utf8);
    for (int cells = 0; cells <= c.Width + 1; ++cells) {
      const std::string left = LeftCells(text, cells), right = RightCells(text, cells);
      EXPECT_EQ(TextWidth(left), std::min(cells, c.Width)) << cells;
      EXPECT_EQ(TextWidth(right), std::min(cells, c.Width)) << cells;
      const std::string leftKept = left.substr(0, left.find_last_not_of(' ') + 1);
      EXPECT_EQ(text.compare(0, leftKept.size(), leftKept), 0) << cells;
      const std::string rightKept = right.substr(right.find_first_not_of(' ') == std::string::npos
                                                     ? right.size()
                                                     : right.find_first_not_of(' '));
      EXPECT_TRUE(text.ends_with(rightKept)) << cells;
      EXPECT_TRUE(CarriedText(Utf8Text(left)).has_value()) << cells;
    }
  }
}

TEST(UnicodeText, InvalidUtf8IsNotCarried) {
  EXPECT_FALSE(CarriedText("caf\xE9").has_value());   // Latin-1
  EXPECT_FALSE(CarriedText("\xC3(").has_value());     // a sequence broken off
  EXPECT_FALSE(CarriedText("\xE6\x97").has_value());  // cut short at the end
  // A mark with no character after it is the byte 26 itself.
  EXPECT_EQ(TextWidth("a\x1A"), 2);
  EXPECT_EQ(TextCharacterAt("\x1A\xFF", 0).Byte, 0x1A);
}

TEST(UnicodeText, ControlsAndUnassignedCodePointsAreShownAsQuestionMarks) {
  EXPECT_EQ(Carried("a\xC2\x85z\xCD\xB8"), "a?z?");  // U+0085, unassigned U+0378
  EXPECT_EQ(Carried("\xE2\x80\xA8"), "?");           // the line separator
}

// Code page 437 text keeps its byte order; every other character comes after every byte, by
// code point; a longer text after its own start.
TEST(UnicodeText, SortKeyPutsOtherCharactersAfterCodePage437) {
  const std::vector<std::string> ordered = {
      Carried("A"),
      Carried("Ab"),
      Carried("Abc"),
      Carried("Ab\xD0\x9F"),  // П after every byte, 'c' included
      Carried("a"),
      Carried("\xC3\xA9"),      // é, byte 130
      Carried("\xCE\xA9"),      // Ω, byte 234
      Carried("\xC2\xA0"),      // the no-break space, byte 255
      Carried("\xC4\x80"),      // Ā U+0100
      Carried("\xD0\x91"),      // Б U+0411
      Carried("\xE3\x81\x82"),  // あ U+3042
      Carried("\xE6\x97\xA5"),  // 日 U+65E5
      Carried("\xF0\x9F\x98\x80"),
  };
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      const int expected = i < j ? -1 : i > j ? 1 : 0;
      const int compared = CompareText(ordered[i], ordered[j]);
      EXPECT_EQ((compared > 0) - (compared < 0), expected)
          << Utf8Text(ordered[i]) << " against " << Utf8Text(ordered[j]);
    }
  }
}

TEST(UnicodeText, CellPositionsStepOverWholeCharacters) {
  const std::string text = Carried("a\xE6\x97\xA5q\xCC\x81z");  // a, 日 (2 cells), q + acute, z
  EXPECT_EQ(CellsBefore(text, 1), 1);
  EXPECT_EQ(PositionOfCell(text, 1), 1u);
  EXPECT_EQ(PositionOfCell(text, 2), 1u);  // the right half of 日 is 日
  EXPECT_EQ(PositionOfCell(text, 3), text.find('q'));
  EXPECT_EQ(PositionOfCell(text, 5), text.size());
  EXPECT_EQ(PreviousCellCharacter(text, text.find('z')), text.find('q'));
  EXPECT_EQ(PreviousCellCharacter(text, text.find('q')), 1u);
  EXPECT_EQ(CellSpan(text, 2, 3), " q\x1A\xCC\x81z");  // from the right half of 日
}

}  // namespace
