// The sample files of examples/: each loads, every line that is not a comment is a question,
// every line ends with CR LF, every answer keeps its capital first letter, and each file is
// UTF-8 (or plain ASCII) but one, kept in code page 437.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/question_file.h"
#include "platform/utf8.h"
#include "support/page_reading.h"

namespace {

namespace fs = std::filesystem;

const fs::path Examples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples";

// The one sample kept in the classic form.
const std::string CodePageSample = "german.xel";

bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text) {
  Utf8Decoder decoder;
  for (const char c : text) {
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(c)) == Utf8Step::Invalid) return false;
  }
  return decoder.Missing == 0;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExamplesTest, EverySampleLoadsWholly) {
  std::set<std::string> names, codePage, utf8;
  for (const fs::directory_entry& entry : fs::directory_iterator(Examples)) {
    if (entry.path().extension() != ".xel") continue;
    const std::string name = entry.path().filename().string();
    names.insert(name);
    const std::string text = ReadAll(entry.path());
    if (!IsPlainAscii(text)) (IsUtf8(text) ? utf8 : codePage).insert(name);

    // Lines after the title that are neither comments nor empty: each must load as a question.
    int expected = 0;
    bool title = true;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << name << ": the last line has no CR LF";
      const std::string line = text.substr(start, end - start);
      EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": a line feed without CR";
      EXPECT_EQ(line.find('\r'), std::string::npos) << name << ": a carriage return alone";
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
    bool accented = false;
    for (int q = 1; q <= count; ++q) {
      const std::string question(Database.Questions[static_cast<std::size_t>(q)].Carried());
      const std::string answer(Database.Answers[static_cast<std::size_t>(q)].Carried());
      // Written right after the colon, the answer keeps its capital first letter.
      ASSERT_FALSE(answer.empty()) << name << ": " << question;
      EXPECT_NE(answer[0], ' ') << name << ": " << question;
      EXPECT_FALSE(answer[0] >= 'a' && answer[0] <= 'z') << name << ": " << question;
      // Every character converts: none is shown as "?".
      EXPECT_EQ((question + answer).find('?'), std::string::npos) << name << ": " << question;
      accented = accented || !IsPlainAscii(question + answer);
    }
    // Accented letters load as code page 437 letters, whichever form the file has.
    EXPECT_EQ(accented, !IsPlainAscii(text)) << name;
  }
  EXPECT_GE(names.size(), 8u);
  EXPECT_EQ(codePage, std::set<std::string>{CodePageSample});
  EXPECT_GE(utf8.size(), 2u) << "French and Spanish are UTF-8";
}

}  // namespace
