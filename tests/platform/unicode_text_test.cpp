// Text beyond code page 437: how it is carried, measured in cells, cut, cased and sorted.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/question_format.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "support/latin_text.h"

namespace {

std::string Carried(const std::string& utf8) {
  const auto text = CarriedText(utf8);
  EXPECT_TRUE(text.has_value()) << utf8;
  return text.value_or("");
}

// 👨‍👩‍👧‍👦 and 🏳️‍🌈: emoji joined by U+200D.
const std::string Family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
    "\xF0\x9F\x91\xA6";
const std::string RainbowFlag = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88";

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
    {"glyphs of the control range: each its own code page 437 character",
     "\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 \xE2\x86\x90\xE2\x99\xAA\xE2\x97\x8B", 7, 7,
     "\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 \xE2\x86\x90",
     "\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 \xE2\x86\x90\xE2\x99\xAA\xE2\x97\x8B"},
    {"emoji", "\xF0\x9F\x98\x80!", 3, 2, "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
    {"ZWJ family: one cell character, never cut, each emoji two cells", Family + "!", 9, 2, "     ",
     Family + "!"},
    {"ZWJ rainbow flag: the white flag (one cell) with its selector, the rainbow (two)",
     RainbowFlag, 3, 1, RainbowFlag, RainbowFlag},
    {"Hindi: spacing vowel signs take a cell, the virama joins its consonant",
     "\xE0\xA4\x9C\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA4\xBE \xE0\xA4\xB8\xE0\xA5\x8D"
     "\xE0\xA4\xA4",
     7, 7, "\xE0\xA4\x9C\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA4\xBE ",
     "\xE0\xA4\x9C\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA4\xBE \xE0\xA4\xB8\xE0\xA5\x8D"
     "\xE0\xA4\xA4"},
    {"old Hangul: the medial and final jamo join the initial's two cells",
     "\xE1\x84\x80\xE1\x86\x9E\xE1\x87\xB0x", 3, 2, "\xE1\x84\x80\xE1\x86\x9E\xE1\x87\xB0x",
     "\xE1\x84\x80\xE1\x86\x9E\xE1\x87\xB0x"},
    {"hexagram: two cells", "\xE4\xB7\x80?", 3, 2, "\xE4\xB7\x80?", "\xE4\xB7\x80?"},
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

// NFC changes only what it composes: a zero byte of a question file stays a zero byte, never
// the blank its glyph shows, which the loader has stripped from the line's ends already.
TEST(UnicodeText, NormalizingKeepsZeroBytes) {
  const std::string zeros("\0\x04\0 e\x1A\xCC\x81q\x1A\xCC\x81\0", 14);
  std::string text = zeros;
  NormalizeText(text);
  EXPECT_EQ(text, std::string("\0\x04\0 \x82q\x1A\xCC\x81\0", 11));
}

TEST(UnicodeText, ControlsAndUnassignedCodePointsAreShownAsQuestionMarks) {
  EXPECT_EQ(Carried("a\xC2\x85z\xCD\xB8"), "a?z?");  // U+0085, unassigned U+0378
  EXPECT_EQ(Carried("\xE2\x80\xA8"), "?");           // the line separator
  // Bidi controls: U+202E, U+2066, U+2069, U+200E, U+200F, U+061C.
  EXPECT_EQ(Carried("\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C"),
            "??????");
}

// The byte 26 is the code page's →: carried as the mark and U+2192, whatever follows it, and
// read back as the byte.
TEST(UnicodeText, TheArrowOfByte26IsCarriedAsACharacter) {
  for (const char32_t arrow : {char32_t{0x2192}, char32_t{26}}) {
    std::string text;
    AppendCharacter(text, arrow);
    AppendCodePageByte(text, 0xC2);  // ┬
    AppendCodePageByte(text, 0x9B);  // ¢: the bytes C2 9B would read as U+009B
    EXPECT_EQ(text, "\x1A\xE2\x86\x92\xC2\x9B");
    EXPECT_EQ(TextCharacterAt(text, 0).Byte, 26);
    EXPECT_EQ(TextCharacterAt(text, 0).End, 4u);
    EXPECT_EQ(TextWidth(text), 3);
    EXPECT_EQ(Utf8Text(text), "\xE2\x86\x92\xE2\x94\xAC\xC2\xA2");
  }
}

// The one UTF-8 form: printable ASCII as itself, every other byte as the glyph Xel draws (0 a
// space, 255 the no-break space), a marked character as itself; no control comes out, even of
// bytes the carrier never makes (a mark before a C1 control or a bidi control).
TEST(UnicodeText, Utf8TextHoldsTheGlyphsAndNoControl) {
  EXPECT_EQ(Utf8Text(std::string("Ab\x82\x9B\x01\x0A\x1B\x7F\xDB\xFF\x00", 11)),
            "Ab\xC3\xA9\xC2\xA2\xE2\x98\xBA\xE2\x97\x99\xE2\x86\x90\xE2\x8C\x82\xE2\x96\x88"
            "\xC2\xA0 ");
  EXPECT_EQ(Utf8Text(Carried("\xD0\x9F\xE6\x97\xA5")), "\xD0\x9F\xE6\x97\xA5");
  EXPECT_EQ(Utf8Text("\x1A\xC2\x9B\x1A\xE2\x80\xAE"), "??");
  const std::string forged = "\x1A\xC2\x9B";
  EXPECT_TRUE(CellUtf8(forged, CellCharacterAt(forged, 0), 15).ends_with('?'));
}

// Long text is made UTF-8 sixteen bytes at a time: carried Latin text and random bytes (controls,
// marks anywhere, bytes of 128 and up) give the UTF-8 of their characters one at a time.
TEST(UnicodeText, Utf8TextIsItsCharactersOneByOne) {
  std::mt19937 random(9);
  for (int text = 0; text < 600; ++text) {
    std::string carried;
    if (text % 2 == 0) {
      carried = Carried(RandomLatinLine(random, random() % 80));
    } else {
      // Mostly letters and ASCII, now and then a control or the mark.
      for (unsigned at = random() % 120; at > 0; --at) {
        const unsigned kind = random() % 16;
        carried += static_cast<char>(kind == 0  ? random() % 256
                                     : kind < 4 ? 0x80 + random() % 0x80
                                                : 0x20 + random() % 0x5F);
      }
    }
    std::string expected;
    for (std::size_t at = 0; at < carried.size();) {
      const TextCharacter character = TextCharacterAt(carried, at);
      const int byte = character.Byte;
      AppendUtf8(expected, byte < 0                      ? ShownCodePoint(character.CodePoint)
                           : byte >= 0x20 && byte < 0x7F ? static_cast<char32_t>(byte)
                           : byte == 255                 ? char32_t{0xA0}
                                         : Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
      at = character.End;
    }
    EXPECT_EQ(Utf8Text(carried), expected) << carried;
  }
}

// Code page 437 text keeps its byte order; every other character comes after every byte, by
// code point; a longer text after its own start.
TEST(UnicodeText, SortKeyPutsOtherCharactersAfterCodePage437) {
  const std::vector<std::string> ordered = {
      Carried("\xE2\x86\x92"),  // →, byte 26
      Carried("\xE2\x86\x92"
              "A"),
      Carried("\xE2\x86\x92\xC4\xBF"),  // →Ŀ: Ŀ after every byte
      Carried("A"),
      Carried("Ab"),
      Carried("Abc"),
      Carried("Ab\xD0\x9F"),  // П after every byte, 'c' included
      Carried("a"),
      Carried("\xC3\xA9"),      // é, byte 130
      Carried("\xCE\xA9"),      // Ω, byte 234
      Carried("\xC2\xA0"),      // the no-break space, byte 255
      Carried("\xC4\x80"),      // Ā U+0100
      Carried("\xC4\xBF"),      // Ŀ U+013F, whose UTF-8 sorts before →'s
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

// The classes of characters where terminals and older tables disagree, each measured against
// the C library's wcwidth in C.UTF-8 (the table tmux, dialog(1) and xterm count by): every
// code point of the ranges the C library knows. A character's cells are those it adds after
// an "x": 0 when it joins the x's cell.
struct WidthClass {
  const char* Name;
  std::vector<std::pair<char32_t, char32_t>> Ranges;
};
const WidthClass WidthClasses[] = {
    {"Indic scripts, their spacing vowel signs (Mc) among them",
     {{0x900, 0xDFF}, {0x1000, 0x109F}, {0x11000, 0x1107F}}},
    {"Hangul jamo: initial two cells, medial and final none",
     {{0x1100, 0x11FF}, {0xA960, 0xA97F}, {0xD7B0, 0xD7FF}}},
    {"hexagrams and circled numbers on black squares", {{0x4DC0, 0x4DFF}, {0x3248, 0x324F}}},
    {"prepended concatenation marks",
     {{0x600, 0x605},
      {0x6DD, 0x6DD},
      {0x70F, 0x70F},
      {0x890, 0x891},
      {0x8E2, 0x8E2},
      {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}}},
    {"combining marks, Cyrillic, kana, CJK, emoji",
     {{0x300, 0x4FF}, {0x3040, 0x30FF}, {0x4E00, 0x4FFF}, {0x1F300, 0x1F6FF}}},
};

int CellsAfterX(char32_t codePoint) {
  std::string utf8 = "x";
  AppendUtf8(utf8, codePoint);
  return TextWidth(Carried(utf8)) - 1;
}

TEST(UnicodeText, WidthsAreTheCLibrarysInCUtf8) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) GTEST_SKIP() << "no C.UTF-8 locale";
  const locale_t previous = uselocale(utf8);
  for (const WidthClass& widthClass : WidthClasses) {
    SCOPED_TRACE(widthClass.Name);
    int known = 0;
    for (const auto& [first, last] : widthClass.Ranges) {
      for (char32_t codePoint = first; codePoint <= last; ++codePoint) {
        const int expected = wcwidth(static_cast<wchar_t>(codePoint));
        if (expected < 0) continue;  // unassigned in the C library's Unicode
        ++known;
        EXPECT_EQ(CellsAfterX(codePoint), expected)
            << std::hex << "U+" << static_cast<std::uint32_t>(codePoint);
      }
    }
    EXPECT_GT(known, 0);
  }
  // CJK Extension H, newer than this table: at least one cell, so that its cells are cleared.
  if (wcwidth(0x31350) < 0) {
    EXPECT_GE(CellsAfterX(0x31350), 1);
  }
  uselocale(previous);
  freelocale(utf8);
}

// A ZWJ sequence's glyphs go out without their joiners, which a terminal would join across
// a cursor move to the next cell's character.
TEST(UnicodeText, GlyphsOfAZwjSequenceLeaveOutTheJoiner) {
  const std::string text = Carried(Family);
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const CellCharacter glyph = GlyphAt(text, at);
    EXPECT_EQ(glyph.Cells, 2);
    shown += CellUtf8(text, glyph, 15);
    at = glyph.End;
  }
  EXPECT_EQ(shown, "\xF0\x9F\x91\xA8\xF0\x9F\x91\xA9\xF0\x9F\x91\xA7\xF0\x9F\x91\xA6");
  // A code page 437 letter with a joiner after it is its page byte alone.
  const std::string joined = Carried("a\xE2\x80\x8D");
  EXPECT_EQ(CellUtf8(joined, GlyphAt(joined, 0), 15), "");
}

}  // namespace
