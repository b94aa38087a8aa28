/*
 * Writes question files byte by byte into a temporary tree, loads them with LoadQuestionFile and
 * compares the returned count and the global Database with the expected title, questions and
 * answers. The table of FormatCase records covers the rules for lines, titles and character sets;
 * the tests after it cover the limit of 1000 questions, characters split between reads, file
 * names, special files and sparse files. Database outlives a load, so entries behind the returned
 * count may belong to an earlier file, and Loaded takes the count as its bound. StartMachine runs
 * before each test because the loader also writes a notice on the text page.
 */
#include "core/question_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "support/page_reading.h"
#include "support/temporary_tree.h"

namespace {

using QuestionList = std::vector<std::pair<std::string, std::string>>;

// The questions and answers loaded, 1..count.
QuestionList Loaded(int count) {
  QuestionList questions;
  // Questions are numbered from 1, so the loop includes count itself; a count of 0 gives an empty
  // list.
  for (int index = 1; index <= count; ++index) {
    questions.emplace_back(Database.Questions[index].Carried(), Database.Answers[index].Carried());
  }
  return questions;
}

class QuestionFileTest : public ::testing::Test {
 protected:
  // Database is global and keeps its title from one test to the next. Clearing it here keeps an
  // old title from passing for one that this test's load has set, which matters for the cases that
  // expect an empty title.
  void SetUp() override {
    StartMachine();
    Database.TestTitle.clear();
  }
  TemporaryTree Tree;
};

// One input file and what loading it must give. What is printed on a failure and also becomes the
// test's name, so its letters and digits have to differ from those of the other cases. Questions
// holds the pairs in stored order, sorted by question, and is compared when Count is above 0.
struct FormatCase {
  const char* What;
  std::string Content;
  int Count;
  std::string Title;  // "*" stands for the no-title message
  QuestionList Questions;
};

// A failure names the case, not the bytes of the record.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.What; }

// The no-title message contains the file's full path, which is known once the temporary tree
// exists. The table therefore holds this marker, and the test builds the message when it runs.
const std::string NoTitle = "*";

class QuestionFileFormat : public QuestionFileTest,
                           public ::testing::WithParamInterface<FormatCase> {};

TEST_P(QuestionFileFormat, LoadsAsTheRulesSay) {
  const FormatCase& c = GetParam();
  Tree.WriteFile("quiz.xel", c.Content);
  const std::string name = Tree.Path("quiz.xel");
  EXPECT_EQ(LoadQuestionFile(name), c.Count);
  const std::string title =
      c.Title == NoTitle ? "File loaded is <" + name + ">. There is no title line in this file"
                         : c.Title;
  // The title is checked for a count of 0 as well: a file with a title and nothing but comments
  // still sets it, while an empty file leaves it empty.
  EXPECT_EQ(Database.TestTitle.Carried(), title);
  if (c.Count > 0) {
    EXPECT_EQ(Loaded(c.Count), c.Questions);
    // Sorting must leave slot 0 alone; an empty question drawn into the sort would land in front
    // and push the others along by one.
    EXPECT_EQ(Database.Questions[0].Carried(), "");
  }
}

// Far longer than the 4096 characters kept of a line. After "ab:" there is room for 4093 of these,
// the first of them raised, which gives the "C" and 4092 "c" expected below.
const std::string LongLine(10000, 'c');

// Worked examples for the less obvious cases: the long title has 3 blanks, 66 letters and 3
// blanks, which fill the 72 characters taken, so "more" is cut off and trimming leaves the 66
// letters. "abcd:" has five characters and is dropped, "abcde:" has six and loads with an empty
// answer. "  ab:c  " shrinks to four characters before the length is judged. "\x84pfel" is raised
// to "\x8Epfel" and sorts behind "Zz", because bytes compare as unsigned values. One invalid UTF-8
// sequence before Ctrl-Z turns the whole file, title included, into code page 437.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionFileFormat,
    ::testing::Values(
        FormatCase{"a blank first line", "   \r\nab:cdef\r\n", 1, NoTitle, {{"Ab", "Cdef"}}},
        FormatCase{"a first line of only a line end", "\r\nab:cdef", 1, NoTitle, {{"Ab", "Cdef"}}},
        FormatCase{"a title past 72 characters",
                   std::string("   ").append(66, 'T').append("   more\r\nab:cdef\r\n"),
                   1,
                   std::string(66, 'T'),
                   {{"Ab", "Cdef"}}},
        FormatCase{"a title that looks like a question",
                   "  Capital of France : Paris  \r\nab:cdef\r\n",
                   1,
                   "Capital of France : Paris",
                   {{"Ab", "Cdef"}}},
        FormatCase{"a title beginning with a semicolon",
                   ";Title\r\nab:cdef\r\n",
                   1,
                   ";Title",
                   {{"Ab", "Cdef"}}},
        FormatCase{"the help text's example",
                   "T\r\n       Who is Zak Morvento : President of USA\r\n",
                   1,
                   "T",
                   {{"Who is zak morvento ", " president of usa"}}},
        FormatCase{"colon positions and lengths",
                   "T\r\nab:cdef\r\na:bcdef\r\n:abcdef\r\nabcd:\r\nabcde:\r\nno colon here\r\n",
                   2,
                   "T",
                   {{"Ab", "Cdef"}, {"Abcde", ""}}},
        FormatCase{"blanks are stripped before the rules",
                   "T\r\n  ab:c  \r\n   abc:de   \r\n",
                   1,
                   "T",
                   {{"Abc", "De"}}},
        FormatCase{"the first colon splits",
                   "T\r\nwhat is 2:1 : two to one\r\n",
                   1,
                   "T",
                   {{"What is 2", "1 : two to one"}}},
        FormatCase{"comments, also after blanks", "T\r\n;ab:cdef\r\n   ;ab:cdef\r\n", 0, "T", {}},
        FormatCase{
            "a tab is no blank: never a comment", "T\r\n\t;x:yyyy\r\n", 1, "T", {{"\t;x", "Yyyy"}}},
        FormatCase{
            "upper case in the file", "T\r\nZEBRA:STRIPES\r\n", 1, "T", {{"Zebra", "Stripes"}}},
        FormatCase{"sorted by question, answers moved along",
                   "T\r\nZebra : animal\r\napple : fruit\r\n",
                   2,
                   "T",
                   {{"Apple ", " fruit"}, {"Zebra ", " animal"}}},
        FormatCase{"byte order: code page letters after ASCII",
                   "T\r\n\x84pfel:x\r\nzz:yyyy\r\nab:cdef\r\n",
                   3,
                   "T",
                   {{"Ab", "Cdef"}, {"Zz", "Yyyy"}, {"\x8Epfel", "X"}}},
        FormatCase{"title only", "Title\r\n", 0, "Title", {}},
        FormatCase{"a title and only comments", "Title\r\n;one\r\n;two:three\r\n", 0, "Title", {}},
        FormatCase{"an empty file", "", 0, "", {}},
        FormatCase{"Ctrl-Z first", "\x1AT\r\nab:cdef\r\n", 0, "", {}},
        FormatCase{"line feeds only: one line",
                   "Title\nab:cdef\nxy:zzzz\n",
                   0,
                   "Title\nab:cdef\nxy:zzzz\n",
                   {}},
        FormatCase{"a lone line feed is a character of its line",
                   "T\r\n\nab:cdef\r\n",
                   1,
                   "T",
                   {{"\nab", "Cdef"}}},
        FormatCase{"a carriage return alone ends a line",
                   "T\rab:cdef\r\r\ncd:efgh",
                   2,
                   "T",
                   {{"Ab", "Cdef"}, {"Cd", "Efgh"}}},
        FormatCase{"text after Ctrl-Z is not read",
                   "T\r\nab:cdef\r\n\x1A"
                   "cd:efgh\r\n",
                   1,
                   "T",
                   {{"Ab", "Cdef"}}},
        FormatCase{"Ctrl-Z inside a line", "T\r\nabc:def\x1Aghi\r\n", 1, "T", {{"Abc", "Def"}}},
        FormatCase{"a line past the bound keeps its first 4096 characters",
                   "T\r\nab:" + LongLine + "\r\ncd:efgh\r\n",
                   2,
                   "T",
                   {{"Ab", std::string("C").append(4092, 'c')}, {"Cd", "Efgh"}}},
        FormatCase{"a title line past the bound",
                   std::string(100000, 'T') + "\r\nab:cdef\r\n",
                   1,
                   std::string(72, 'T'),
                   {{"Ab", "Cdef"}}},
        FormatCase{"leading blanks do not count towards the bound",
                   std::string("T\r\n").append(5000, ' ').append("ab:cdef\r\n"),
                   1,
                   "T",
                   {{"Ab", "Cdef"}}},
        FormatCase{"code page 437 letters",
                   "Caf\x82\r\n\x8E"
                   "rger:\x99l \x9A"
                   "ber\r\n",
                   1,
                   "Caf\x82",
                   {{"\x8Erger",
                     "\x99l \x81"
                     "ber"}}},
        FormatCase{"UTF-8 keeps every character, those of code page 437 as its bytes",
                   "Caf\xC3\xA9 quiz\r\n\xC3\x84rger:\xC3\x96l \xC3\x9C"
                   "ber\r\n\xE2\x82\xAC"
                   "uro:money\r\n",
                   2,
                   "Caf\x82 quiz",
                   {{"\x8Erger",
                     "\x99l \x81"
                     "ber"},
                    {"\x1A\xE2\x82\xAC"
                     "uro",
                     "Money"}}},
        FormatCase{"UTF-8 with a byte order mark",
                   "\xEF\xBB\xBFQuiz \xC3\xA9t\xC3\xA9\r\nab:cdef\r\n",
                   1,
                   "Quiz \x82t\x82",
                   {{"Ab", "Cdef"}}},
        FormatCase{"UTF-8 up to Ctrl-Z, anything after it",
                   "T\xC3\xA9\r\nab:cdef\r\n\x1A\xFF\xFE",
                   1,
                   "T\x82",
                   {{"Ab", "Cdef"}}},
        FormatCase{"UTF-8 characters that convert to 13 and 26 end nothing",
                   "T\xE2\x99\xAA\r\nab:c\xE2\x99\xAA"
                   "d\xE2\x86\x92"
                   "e\r\ncd:efgh\r\n",
                   2,
                   "T\x0D",
                   {{"Ab",
                     "C\x0D"
                     "d\x1A\xE2\x86\x92"
                     "e"},
                    {"Cd", "Efgh"}}},
        // The → is the byte 26, carried so that the box corner after it stays two characters,
        // and the ┬¢ after it never reads as the 8-bit CSI.
        FormatCase{"a glyph of the control range before code page 437 letters stays itself",
                   "\xE2\x86\x92\xE2\x94\xAC\xC2\xA2"
                   "2J title\r\n\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 box : corner\r\n",
                   1,
                   "\x1A\xE2\x86\x92\xC2\x9B"
                   "2J title",
                   {{"\x1A\xE2\x86\x92\xC4\xBF box ", " corner"}}},
        FormatCase{"not UTF-8 throughout: code page 437 as it stands",
                   "T\xC3\xA9\r\nqu\xC3\xA9:x\xFFy\r\n",
                   1,
                   "T\xC3\xA9",
                   {{"Qu\xC3\xA9", "X\xFFy"}}},
        FormatCase{"a UTF-8 sequence cut by the end: code page 437",
                   "T\xC3\xA9\r\nab:cdef\xC3",
                   1,
                   "T\xC3\xA9",
                   {{"Ab", "Cdef\xC3"}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
      // Test names may hold letters, digits and underscores. Each run of other characters becomes
      // one underscore and a leading run is dropped, so "a tab is no blank: never a comment" gives
      // "a_tab_is_no_blank_never_a_comment".
      std::string name;
      for (const char* c = info.param.What; *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
          name += *c;
        } else if (!name.empty() && name.back() != '_') {
          name += '_';
        }
      }
      return name;
    });

TEST_F(QuestionFileTest, AtMost1000QuestionsAreTakenInFileOrderThenSorted) {
  std::string content = "Numbers\r\n";
  for (int line = 1; line <= 1500; ++line) {
    content.append("q").append(std::to_string(10000 - line));
    content.append(":answer ").append(std::to_string(line)).append("\r\n");
  }
  Tree.WriteFile("many.xel", content);
  ASSERT_EQ(LoadQuestionFile(Tree.Path("many.xel")), 1000);
  EXPECT_EQ(Database.Questions[1].Carried(), "Q9000");  // the 1000th line
  EXPECT_EQ(Database.Answers[1].Carried(), "Answer 1000");
  EXPECT_EQ(Database.Questions[1000].Carried(), "Q9999");
  EXPECT_EQ(Database.Answers[1000].Carried(), "Answer 1");
  // The strict comparison also rules out a question stored twice. The first unordered pair ends
  // the test, so one fault does not print hundreds of failures.
  for (int index = 1; index < 1000; ++index) {
    ASSERT_LT(Database.Questions[index].Carried(), Database.Questions[index + 1].Carried())
        << index;
  }
}

// Comment lines up to the offset, so that what follows starts there.
std::string PaddedTo(std::string content, std::size_t offset) {
  while (content.size() + 200 < offset) content.append(";").append(197, 'c').append("\r\n");
  // The loop adds lines of 200 bytes (a semicolon, 197 letters and the line end) and leaves at
  // most 200 to fill. The last line spends 3 bytes on its semicolon and line end: from 5 bytes to
  // offset 65534, 327 full lines reach 65405, and the remaining 129 bytes take 126 letters. The
  // content must end with a line end, and the gap left must be at least 3, since the subtraction
  // is unsigned.
  const std::size_t padding = offset - content.size() - 3;
  content.append(";").append(padding, 'c').append("\r\n");
  return content;
}

// Lays a two-byte character across the end of the first read and a line end across the end of the
// second. The padding consists of comment lines, so it adds nothing to the three questions.
TEST_F(QuestionFileTest, CharactersAndLineEndsSplitAcrossReadsStayWhole) {
  constexpr std::size_t Chunk = 64 * 1024;  // the loader's read size
  // A UTF-8 character whose two bytes stand on either side of a chunk's end.
  std::string content = PaddedTo("T\xC3\xA9\r\n", Chunk - 2) + "q\xC3\xA9:" + "abcd\r\n";
  // A line end whose carriage return ends a chunk and whose line feed begins the next.
  content = PaddedTo(content, 2 * Chunk - 7) + "zz:yyy\r\nzy:www\r\n";
  // These two assertions guard the layout, as a change to the texts above could move the bytes off
  // the boundary and the test would pass without testing anything. The "q" is at Chunk - 2, which
  // puts \xC3 last in the first read and \xA9 first in the second.
  ASSERT_EQ(content.substr(Chunk - 1, 2), "\xC3\xA9");
  ASSERT_EQ(content[2 * Chunk - 1], '\r');
  Tree.WriteFile("split.xel", content);
  ASSERT_EQ(LoadQuestionFile(Tree.Path("split.xel")), 3);
  // A line feed parted from its carriage return would count as a character of the next line,
  // giving "\nzy" in place of "Zy". A character decoded in halves would spoil "Q\x82".
  EXPECT_EQ(Loaded(3), (QuestionList{{"Q\x82", "Abcd"}, {"Zy", "Www"}, {"Zz", "Yyy"}}));
}

TEST_F(QuestionFileTest, AFailedLoadLeavesTheNextLoadWorking) {
  // A file that cannot be opened gives 0, the same value as a readable file without questions.
  EXPECT_EQ(LoadQuestionFile(Tree.Path("missing.xel")), 0);
  Tree.WriteFile("good.xel", "Good\r\nab:cdef\r\n");
  EXPECT_EQ(LoadQuestionFile(Tree.Path("good.xel")), 1);
  EXPECT_EQ(Database.TestTitle.Carried(), "Good");
  EXPECT_EQ(Loaded(1), (QuestionList{{"Ab", "Cdef"}}));
}

// The test does not reset Database between the loads, so the second one starts with three entries
// in place. Its count of 1 has to cover the new file alone.
TEST_F(QuestionFileTest, ALaterShorterFileSortsOnlyItsOwnQuestions) {
  Tree.WriteFile("long.xel", "Long\r\nzz:1111\r\nyy:2222\r\nxx:3333\r\n");
  Tree.WriteFile("short.xel", "Short\r\nbb:4444\r\n");
  ASSERT_EQ(LoadQuestionFile(Tree.Path("long.xel")), 3);
  ASSERT_EQ(LoadQuestionFile(Tree.Path("short.xel")), 1);
  EXPECT_EQ(Loaded(1), (QuestionList{{"Bb", "4444"}}));
}

// The name's case differs from the disk's in the folder as well as in the file, so each has to be
// matched without regard to case.
TEST_F(QuestionFileTest, TheDialogsUpperCaseDosNameOpensTheFile) {
  Tree.MakeDirectory("Quiz");
  Tree.WriteFile("Quiz/Geo.xel", "Geography\r\nab:cdef\r\n");
  Tree.WriteFile("Quiz/z\xE9ro.xel", "Latin-1 name\r\nab:cdef\r\n");
  std::string name = Tree.DosPath("Quiz\\GEO.XEL");
  ConvertToUpperCase(name);
  EXPECT_EQ(LoadQuestionFile(name), 1);
  EXPECT_EQ(Database.TestTitle.Carried(), "Geography");
  // On disk the letter is the single Latin-1 byte \xE9, while the DOS name has \x90, the capital É
  // of code page 437. Matching has to bridge both the character set and the case.
  name = Tree.DosPath("QUIZ\\Z\x90RO.XEL");
  EXPECT_EQ(LoadQuestionFile(name), 1);
  EXPECT_EQ(Database.TestTitle.Carried(), "Latin-1 name");
  // A name without a drive or folder is looked up in the working directory. This object is local,
  // so it is destroyed before the fixture's Tree.
  WorkingDirectory inside(Tree.Path("Quiz"));
  EXPECT_EQ(LoadQuestionFile("GEO.XEL"), 1);
}

TEST_F(QuestionFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  Tree.MakeDirectory("folder.xel");
  // Opening a pipe for reading normally waits for a writer, and none comes here. A loader that
  // opened it that way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(Tree.Path("pipe.xel").c_str(), 0600), 0);
  std::filesystem::create_symlink(Tree.Path("nowhere"), Tree.Path("broken.xel"));
  // The link leads to a device that delivers zeros without end, so the file type has to be judged
  // by the link's target.
  std::filesystem::create_symlink("/dev/zero", Tree.Path("zero.xel"));
  Tree.WriteFile("real.xel", "Real\r\nab:cdef\r\n");
  std::filesystem::create_symlink(Tree.Path("real.xel"), Tree.Path("link.xel"));
  for (const std::string& name :
       {Tree.Path("folder.xel"), Tree.Path("pipe.xel"), Tree.Path("broken.xel"),
        Tree.Path("zero.xel"), std::string("/dev/zero"), std::string("C:\\dev\\null"),
        std::string("A:\\real.xel"), std::string("")}) {
    EXPECT_EQ(LoadQuestionFile(name), 0) << name;
  }
  // A link whose target is a regular file does load, so links as such are not refused.
  EXPECT_EQ(LoadQuestionFile(Tree.Path("link.xel")), 1);
}

// Writes each piece at its offset and sets the file's size; where the file system keeps holes,
// the stretches between are holes.
bool WriteSparseFile(const std::string& path,
                     const std::vector<std::pair<std::uintmax_t, std::string>>& pieces,
                     std::uintmax_t size) {
  {
    // The stream sits in its own block so that it is closed, with its buffer written out, before
    // the size is set. Seeking past the end and writing there leaves a gap that reads as zeros.
    std::ofstream file(path, std::ios::binary);
    for (const auto& [offset, piece] : pieces) {
      file.seekp(static_cast<std::streamoff>(offset));
      file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    if (!file) return false;
  }
  std::error_code error;
  // Growing the file adds the hole behind the last piece. With the error argument a refused size
  // comes back as false instead of an exception, so the caller can skip the test.
  std::filesystem::resize_file(path, size, error);
  return !error;
}

TEST_F(QuestionFileTest, HolesOfASparseFileArePassedOverNotRead) {
  constexpr std::uintmax_t Terabyte = std::uintmax_t{1} << 40;
  // A question, a line of a terabyte of zeros (dropped past the bound), a question after it and
  // a terabyte more without a line end. Read byte by byte this would take hours.
  const std::string path = Tree.Path("sparse.xel");
  if (!WriteSparseFile(path, {{0, "Sparse\r\nab:cdef\r\n"}, {Terabyte, "\r\ngh:ijkl\r\n"}},
                       2 * Terabyte)) {
    // Skipping returns from the whole test, so the second part, with the cut sequence, does not
    // run either.
    GTEST_SKIP() << "the file system takes no file of two terabytes";
  }
  // The first stretch of zeros is one line running from byte 17 to the terabyte mark, and the
  // second is the unfinished last line. Neither has a colon, so neither adds a question.
  ASSERT_EQ(LoadQuestionFile(path), 2);
  EXPECT_EQ(Database.TestTitle.Carried(), "Sparse");
  EXPECT_EQ(Loaded(2), (QuestionList{{"Ab", "Cdef"}, {"Gh", "Ijkl"}}));

  // A hole that cuts a UTF-8 sequence makes the file code page 437: its zeros count though they
  // are not read. The first byte of "é" ends the loader's first read, the second follows the
  // hole; the line keeps its first 4096 characters.
  constexpr std::size_t Chunk = 64 * 1024;
  const std::string cut = Tree.Path("cut.xel");
  // The padding ends 5 bytes before the chunk does and "ab:c\xC3" fills those, so \xC3 is the last
  // byte of the first read.
  const std::string head = PaddedTo("T\r\n", Chunk - 5) + "ab:c\xC3";
  ASSERT_EQ(head.size(), Chunk);
  ASSERT_TRUE(WriteSparseFile(cut, {{0, head}, {16 * Chunk, "\xA9\r\n"}}, 16 * Chunk + 3));
  ASSERT_EQ(LoadQuestionFile(cut), 1);
  EXPECT_EQ(Database.Questions[1].Carried(), "Ab");
  // If the hole were left out of the decoding, \xC3 would meet \xA9 and read as a valid "é". The
  // explicit length is needed because the expected text contains a zero byte.
  EXPECT_EQ(Database.Answers[1].Carried().substr(0, 3),
            std::string("C\xC3\0", 3));  // "C?" as UTF-8
  // Of the 4096 characters kept, "ab:" takes 3. The answer's 4093 are "C", \xC3 and 4091 zeros
  // from the hole.
  EXPECT_EQ(Database.Answers[1].size(), 4096u - 3);
}

TEST_F(QuestionFileTest, TheNoticeShowsTheNameAndStays) {
  Tree.WriteFile("quiz.xel", "Quiz\r\nab:cdef\r\n");
  const std::string name = Tree.DosPath("quiz.xel");
  // The name has to fit into the 80-column row beside the notice's other text, or the search below
  // could miss it for its length alone.
  ASSERT_LT(name.size(), 70u);
  LoadQuestionFile(name);
  EXPECT_NE(RowText(9).find(name), std::string::npos) << RowText(9);
}

}  // namespace
