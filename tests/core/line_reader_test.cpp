// The line reader's facts about where the text ends.
#include "core/line_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temporary_tree.h"

namespace {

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
