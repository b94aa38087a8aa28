// The sample files of examples/ load, every line that is not a comment is a question, and
// every line ends with CR LF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/question_file.h"
#include "support/page_reading.h"

namespace {

namespace fs = std::filesystem;

const fs::path Examples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples";

TEST(ExamplesTest, EverySampleLoadsWholly) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(Examples)) {
    if (entry.path().extension() != ".xel") continue;
    ++files;
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};

    // Lines after the title that are neither comments nor empty: each must load as a question.
    int expected = 0;
    bool title = true;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << name << ": the last line has no CR LF";
      const std::string line = text.substr(start, end - start);
      EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": a line feed without CR";
      const std::size_t first = line.find_first_not_of(' ');
      if (!title && first != std::string::npos && line[first] != ';') ++expected;
      title = false;
      start = end + 2;
    }

    StartMachine();
    const int count = LoadQuestionFile(entry.path().string());
    EXPECT_EQ(count, expected) << name;
    EXPECT_GE(count, 20) << name;
    EXPECT_FALSE(Database.TestTitle.empty()) << name;
  }
  EXPECT_GE(files, 8);
}

}  // namespace
