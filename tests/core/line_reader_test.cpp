#include "core/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/question_format.h"
#include "platform/unicode_text.h"
#include "support/latin_text.h"
#include "support/temporary_tree.h"

namespace {

// One line as the reader gave it, with the facts it reported.
struct ReadLine {
  std::string Text;
  long Number;
  bool Cut;
  int Replaced;
  char32_t FirstReplaced;
  std::size_t LineFeeds;
  bool operator==(const ReadLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadLine& line) {
  return out << line.Number << " \"" << line.Text << "\" cut " << line.Cut << " replaced "
             << line.Replaced << " first U+" << std::hex
             << static_cast<unsigned>(line.FirstReplaced) << std::dec << " line feeds "
             << line.LineFeeds;
}

class LineReaderTest : public ::testing::Test {
 protected:
  // Every line of the content, read with the bound and leading blanks skipped.
  std::vector<ReadLine> ReadAll(const std::string& content, std::size_t bound = 64) {
    Tree.WriteFile("text.xel", content);
    std::vector<ReadLine> lines;
    Reader.CountLineEnds = true;
    if (!OpenLines(Reader, Tree.Path("text.xel"))) return lines;
    std::string line;
    while (ReadNextLine(Reader, line, bound, true)) {
      lines.push_back({line, Reader.LineNumber, Reader.LineCut, Reader.ReplacedCharacters,
                       Reader.FirstReplaced, Reader.BareLineFeeds});
    }
    CloseLines(Reader);
    return lines;
  }
  TemporaryTree Tree;
  static inline LineReader Reader;
};

TEST_F(LineReaderTest, CarriageReturnsEndLinesAndLineFeedsAloneAreText) {
  EXPECT_EQ(ReadAll("a\r\nb\rc\r\n\r\nd"), (std::vector<ReadLine>{{"a", 1, false, 0, 0, 0},
                                                                  {"b", 2, false, 0, 0, 0},
                                                                  {"c", 3, false, 0, 0, 0},
                                                                  {"", 4, false, 0, 0, 0},
                                                                  {"d", 5, false, 0, 0, 0}}));
  EXPECT_EQ(Reader.Kind, TextKind::Cp437);
  // A file with Unix line ends is one line to the reader; the line feeds say why.
  EXPECT_EQ(ReadAll("title\nab:cdef\ngh:ijkl\n"),
            (std::vector<ReadLine>{{"title\nab:cdef\ngh:ijkl\n", 1, false, 0, 0, 3}}));
}

TEST_F(LineReaderTest, ALongLineIsCutAtItsBoundAndTheRestSkipped) {
  const std::string longLine = "   " + std::string(100, 'x') + "\n" + std::string(50, 'y');
  const auto lines = ReadAll(longLine + "\r\nnext\r\n", 64);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, std::string(64, 'x'));
  EXPECT_TRUE(lines[0].Cut);
  EXPECT_EQ(lines[0].LineFeeds, 1u);  // counted in the skipped part too
  EXPECT_EQ(lines[1], (ReadLine{"next", 2, false, 0, 0, 0}));
}

// U+0344 is two marks in NFC: a line of bound such characters would come out twice as long.
TEST_F(LineReaderTest, ALineThatNormalizingLengthensIsCutAtItsBound) {
  std::string text;
  for (int index = 0; index < 6; ++index) text += "\u0344";
  const auto lines = ReadAll("\xC3\xA4" + text + "\r\n", 4);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(CharacterCount(lines[0].Text), 4u);
  EXPECT_EQ(Utf8Text(lines[0].Text), "\u00E4\u0308\u0301\u0308");
  EXPECT_TRUE(lines[0].Cut);
}

TEST_F(LineReaderTest, CharactersBeyondCodePage437AreKeptAndUnshowableOnesCounted) {
  // "é" is in code page 437; "œ" (U+0153) and "€" (U+20AC) are not, and are kept after the
  // mark; the control U+0085 and the unassigned U+0378 cannot be shown and are read as '?'.
  const auto lines =
      ReadAll("T\xC3\xA9\r\nc\xC5\x93ur \xE2\x82\xAC:x\xC2\x85\xCD\xB8\r\nplain\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Reader.Kind, TextKind::Utf8);
  EXPECT_EQ(lines[0], (ReadLine{"T\x82", 1, false, 0, 0, 0}));
  EXPECT_EQ(lines[1], (ReadLine{"c\x1A\xC5\x93ur \x1A\xE2\x82\xAC:x??", 2, false, 2, 0x85, 0}));
  EXPECT_EQ(lines[2], (ReadLine{"plain", 3, false, 0, 0, 0}));
}

TEST_F(LineReaderTest, ABadByteAfterUtf8TextNamesItsLine) {
  ReadAll("T\xC3\xA9\r\nab:cd\r\nef:gh\xFF\r\n");
  EXPECT_EQ(Reader.Kind, TextKind::Cp437);
  EXPECT_EQ(Reader.InvalidUtf8Line, 3);
  // Code page 437 text that was never UTF-8 has no such line.
  ReadAll("T\x82\r\nab:cd\r\n");
  EXPECT_EQ(Reader.Kind, TextKind::Cp437);
  EXPECT_EQ(Reader.InvalidUtf8Line, 0);
  // A sequence cut short by the end of the file.
  ReadAll("T\xC3\xA9\r\n\r\nab:c\xC3");
  EXPECT_EQ(Reader.InvalidUtf8Line, 3);
}

TEST_F(LineReaderTest, CtrlZEndsTheTextAndNamesItsLine) {
  EXPECT_EQ(ReadAll("a\r\nbc\x1A"
                    "d\r\ne\r\n"),
            (std::vector<ReadLine>{{"a", 1, false, 0, 0, 0}, {"bc", 2, false, 0, 0, 0}}));
  EXPECT_TRUE(Reader.EndOfText);
  EXPECT_EQ(Reader.EndOfTextLine, 2);
  ReadAll(
      "a\r\n\x1A"
      "b\r\n");
  EXPECT_TRUE(Reader.EndOfText);
  EXPECT_EQ(Reader.EndOfTextLine, 2);
  ReadAll("a\r\nb");
  EXPECT_FALSE(Reader.EndOfText);
}

bool AbandonAtOnce() { return true; }

TEST_F(LineReaderTest, AnAbandonedReadFails) {
  Tree.WriteFile("text.xel", "title\r\nab:cdef\r\n");
  Reader.Abandoned = AbandonAtOnce;
  EXPECT_FALSE(OpenLines(Reader, Tree.Path("text.xel")));
  EXPECT_TRUE(Reader.Failed);
  CloseLines(Reader);
  Reader.Abandoned = nullptr;
}

// Files whose size the kernel reports as 0 whatever they hold, and that end in a zero byte:
// the hole skip must not send the reader back to their start.
class ProcFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(ProcFiles, EndAndLoadAsTheirBytesSay) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  TemporaryTree tree;
  tree.WriteFile("copy.xel", bytes);
  static QuestionDatabase copy;
  const int expected = ReadQuestionFile(tree.Path("copy.xel"), copy);
  alarm(20);  // a reader that loops for ever ends the test here
  static QuestionDatabase database;
  EXPECT_EQ(ReadQuestionFile(GetParam(), database), expected);
  alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcFiles,
                         ::testing::Values("/proc/self/environ", "/proc/self/cmdline"),
                         [](const auto& info) {
                           return std::string(info.param).substr(11);  // environ, cmdline
                         });

struct EndCase {
  std::string Content;
  bool EndOfText;
  long EndOfTextLine;
  bool TextAfterEnd;
};

TEST(LineReader, TellsWhetherTextFollowsACtrlZ) {
  const EndCase cases[] = {
      {"T\r\nab:cdef\r\n", false, 0, false},
      {"T\r\nab:cdef\r\n\x1A", true, 3, false},
      {"T\r\nab:cdef\r\n\x1A\x1A", true, 3, true},
      {"T\r\nab:\x1A"
       "cdef\r\nmore\r\n",
       true, 2, true},
      {"\x1Arest", true, 1, true},
      {"T\r\nab:cdef", false, 0, false},  // nothing left over from the file before
  };
  TemporaryTree tree;
  static LineReader reader;
  for (const EndCase& c : cases) {
    tree.WriteFile("quiz.xel", c.Content);
    ASSERT_TRUE(OpenLines(reader, tree.Path("quiz.xel")));
    std::string line;
    while (ReadNextLine(reader, line, 4096, true)) {
    }
    EXPECT_FALSE(reader.Failed);
    EXPECT_EQ(reader.EndOfText, c.EndOfText) << c.Content;
    EXPECT_EQ(reader.EndOfTextLine, c.EndOfTextLine) << c.Content;
    EXPECT_EQ(reader.TextAfterEnd, c.TextAfterEnd) << c.Content;
    CloseLines(reader);
  }
}

}  // namespace

// Plain text is taken many bytes at a time: a line end, a Ctrl-Z or a UTF-8 character at any
// place of a run around those blocks' lengths ends the run there and nowhere else.
TEST_F(LineReaderTest, AStopAtAnyPlaceOfALongRunIsFound) {
  for (const std::size_t length : {1, 15, 16, 17, 31, 32, 33, 40}) {
    for (std::size_t place = 0; place < length; ++place) {
      std::string text;
      for (std::size_t at = 0; at < length; ++at) text += static_cast<char>('a' + at % 26);
      const std::string before = text.substr(0, place), after = text.substr(place);
      const std::string where = "at " + std::to_string(place) + " of " + std::to_string(length);
      EXPECT_EQ(ReadAll(before + "\r" + after),
                (std::vector<ReadLine>{{before, 1, false, 0, 0, 0}, {after, 2, false, 0, 0, 0}}))
          << where;
      std::vector<ReadLine> ended;
      if (!before.empty()) ended.push_back({before, 1, false, 0, 0, 0});
      EXPECT_EQ(ReadAll(before + "\x1A" + after), ended) << where;
      // U+00E9, e acute, is code page 437's byte 130.
      EXPECT_EQ(ReadAll(before + "\xC3\xA9" + after),
                (std::vector<ReadLine>{{before + "\x82" + after, 1, false, 0, 0, 0}}))
          << where;
      EXPECT_EQ(Reader.Kind, TextKind::Utf8) << where;
    }
  }
}

// Text of code page 437 letters in UTF-8 is taken in blocks: whatever stops such a block (a
// line end, a line feed, a Ctrl-Z, a character the code page lacks or cannot show) is found at
// every place of a long line of it, and the letters around it read as their bytes.
TEST_F(LineReaderTest, AStopAtAnyPlaceOfLatinTextIsFound) {
  // "Straße König été " and the code page bytes of its letters.
  const std::vector<std::pair<std::string, std::string>> letters = {
      {"S", "S"},           {"t", "t"}, {"r", "r"}, {"a", "a"},           {"\xC3\x9F", "\xE1"},
      {"e", "e"},           {" ", " "}, {"K", "K"}, {"\xC3\xB6", "\x94"}, {"n", "n"},
      {"i", "i"},           {"g", "g"}, {" ", " "}, {"\xC3\xA9", "\x82"}, {"t", "t"},
      {"\xC3\xA9", "\x82"}, {" ", " "}};
  for (std::size_t place = 0; place < 3 * letters.size(); ++place) {
    std::string before, beforeBytes, after, afterBytes;
    for (std::size_t at = 0; at < 3 * letters.size(); ++at) {
      const auto& [utf8, byte] = letters[at % letters.size()];
      (at < place ? before : after) += utf8;
      (at < place ? beforeBytes : afterBytes) += byte;
    }
    const std::string where = "at " + std::to_string(place);
    // The reader skips the blanks that begin a line.
    const std::string nextLine =
        std::string(afterBytes).erase(0, afterBytes.find_first_not_of(' '));
    EXPECT_EQ(
        ReadAll(before + "\r\n" + after, 200),
        (std::vector<ReadLine>{{beforeBytes, 1, false, 0, 0, 0}, {nextLine, 2, false, 0, 0, 0}}))
        << where;
    EXPECT_EQ(ReadAll(before + "\n" + after, 200),
              (std::vector<ReadLine>{{beforeBytes + "\n" + afterBytes, 1, false, 0, 0, 1}}))
        << where;
    std::vector<ReadLine> ended;
    if (!before.empty()) ended.push_back({beforeBytes, 1, false, 0, 0, 0});
    EXPECT_EQ(ReadAll(before + "\x1A" + after, 200), ended) << where;
    // U+0153 is carried after the mark; the control U+0085 cannot be shown.
    EXPECT_EQ(
        ReadAll(before + "\xC5\x93" + after, 200),
        (std::vector<ReadLine>{{beforeBytes + "\x1A\xC5\x93" + afterBytes, 1, false, 0, 0, 0}}))
        << where;
    EXPECT_EQ(ReadAll(before + "\xC2\x85" + after, 200),
              (std::vector<ReadLine>{{beforeBytes + "?" + afterBytes, 1, false, 1, 0x85, 0}}))
        << where;
  }
}

// The quick reading of Latin text gives what the carrier makes of the same UTF-8 one character
// at a time (CarriedText): random lines of letters, ASCII and what leaves the quick way, with
// line feeds inside, in a file of more than one read, so that every piece falls at every place
// of a block and of a read.
TEST_F(LineReaderTest, LatinTextReadsAsTheCarrierMakesIt) {
  std::mt19937 random(11);
  std::string content = "Title \xC3\xBC\r\n";
  std::vector<ReadLine> expected = {{"Title \x81", 1, false, 0, 0, 0}};
  while (content.size() < 3 * LineReader::ChunkBytes / 2) {
    std::string line = RandomLatinLine(random, random() % 60);
    if (random() % 8 == 0) line += "\n" + RandomLatinLine(random, random() % 20);
    content += line + "\r\n";
    const std::string shown = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    const bool unshowable = line.find("\xC2\x85") != std::string::npos;
    const auto feeds = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n'));
    expected.push_back({*CarriedText(shown), static_cast<long>(expected.size()) + 1, false,
                        unshowable ? 1 : 0, unshowable ? 0x85u : 0u, feeds});
  }
  const std::vector<ReadLine> read = ReadAll(content, LineBound);
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t line = 0; line < read.size(); ++line) {
    // The count of unshowable characters is not the point here, only whether there was one.
    ReadLine got = read[line];
    got.Replaced = got.Replaced > 0 ? 1 : 0;
    EXPECT_EQ(got, expected[line]) << "line " << line + 1;
  }
}
