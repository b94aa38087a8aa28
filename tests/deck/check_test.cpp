// xel-deck check against small files of every kind: the findings it reports and its verdict,
// which must be the loader's own.
#include "deck/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/question_format.h"
#include "deck/findings.h"
#include "platform/unicode_text.h"
#include "support/temporary_tree.h"

namespace {

// Findings while the object lives.
struct FindingCollector {
  std::vector<std::string> Findings;
  // The pointer is declared outside this type and is set here to the object's own vector. A
  // collector must therefore not be copied: the pointer would stay on the first one's vector.
  FindingCollector() { CollectedFindings = &Findings; }
  // Null is set, not the earlier value, so collectors must not overlap: the end of an inner one
  // would also end the collecting of the outer one.
  ~FindingCollector() { CollectedFindings = nullptr; }
};

// n question lines "question k : answer k", each ending in CR LF.
std::string QuestionLines(int count, int first = 1) {
  std::string lines;
  // The numbers run on from first, so QuestionLines(3, 1001) gives questions 1001 to 1003 and can
  // follow QuestionLines(1000) without repeating a question.
  for (int index = first; index < first + count; ++index) {
    lines += "question " + std::to_string(index) + " : answer\r\n";
  }
  return lines;
}

// One input and what is expected of it. Title is compared only where Loads is true; the cases that
// do not load leave it empty and expect 0 questions.
struct CheckCase {
  const char* What;
  std::string Content;
  bool Loads;
  int Questions;
  std::string Title;                  // "*" for the no-title message
  // The file's path and a colon are put before each entry. A finding on a line therefore begins
  // with the line's number, while one on the whole file begins with a blank.
  std::vector<std::string> Findings;  // each "LINE: severity: the message's start", in order
};

// Stands in the table for a title that cannot be written there, since the message holds the path
// of a file in a temporary tree.
const std::string NoTitle = "*";

class CheckFiles : public ::testing::TestWithParam<CheckCase> {
 protected:
  // GoogleTest builds a new fixture object for each case, so each has its own tree and all can use
  // the name quiz.xel.
  TemporaryTree Tree;
};

// Each case is written to a file, judged by CheckQuestionFile and then loaded by ReadQuestionFile.
// The verdict is held first against the table and then against the loader, so a check that has
// drifted from the loader fails even where the table agrees with it.
TEST_P(CheckFiles, ReportsAndJudgesAsTheLoaderReads) {
  const CheckCase& c = GetParam();
  Tree.WriteFile("quiz.xel", c.Content);
  const std::string file = Tree.Path("quiz.xel");
  // Must be in place before the check runs, as findings are gathered while CollectedFindings
  // points at a vector.
  FindingCollector collector;
  const CheckVerdict verdict = CheckQuestionFile(file);
  EXPECT_EQ(verdict.Loads, c.Loads);
  EXPECT_EQ(verdict.Questions, c.Questions);
  const std::string title =
      c.Title == NoTitle ? "File loaded is <" + file + ">. There is no title line in this file"
                         : c.Title;
  if (c.Loads) {
    EXPECT_EQ(verdict.Title, title);
  }
  // An ASSERT, since the loop below uses one index for both lists. On a mismatch the test ends
  // here, and the loader is not compared for that case.
  ASSERT_EQ(collector.Findings.size(), c.Findings.size())
      << ::testing::PrintToString(collector.Findings);
  for (std::size_t index = 0; index < c.Findings.size(); ++index) {
    const std::string expected = file + ":" + c.Findings[index];
    // Only the start is compared, so an entry may stop where the rest of the message does not
    // matter to its case. substr stops at the end of a shorter finding, which then fails as
    // unequal.
    EXPECT_EQ(collector.Findings[index].substr(0, expected.size()), expected)
        << collector.Findings[index];
  }
  // The loader itself: the same verdict, the same count, the same title.
  static QuestionDatabase database;
  // The database is static, so cases run in the same process share one object. Its title is read
  // further down only after a load that gave questions, so that no title from an earlier case is
  // compared.
  const int loaded = ReadQuestionFile(file, database);
  EXPECT_EQ(loaded > 0, verdict.Loads);
  // This holds for files that do not load too: the loader must then return exactly 0, not a
  // negative number.
  EXPECT_EQ(loaded, verdict.Questions);
  if (loaded > 0) {
    EXPECT_EQ(database.TestTitle.Utf8(), verdict.Title);
  }
}

// Longer than the 4096 characters that Xel reads of a line, so that a colon put after it lies
// beyond the bound.
const std::string LongLine(5000, 'x');

// A file whose Ctrl-Z is the last byte of the loader's first 64 KiB chunk, then the rest.
std::string EndOfTextAtChunkEnd(const std::string& rest) {
  // The third line is begun as a comment, so that its filling is skipped and brings no finding for
  // a missing colon.
  std::string text = "Big\r\nFrance : Paris\r\n;";
  text += std::string(65535 - 2 - text.size(), 'x') + "\r\n";
  return text + '\x1A' + rest;
}

// Several cases pin an edge. Among the skipped lines, a colon in position 2 is refused, counted
// after leading blanks, and one in position 3 passes; "abcd:" has 5 characters and is skipped,
// "abcde:" has 6 and counts, hence 2 questions. Content with zero bytes is built with its length,
// as a plain literal would end at the first zero. Some literals are split after a hex escape,
// because a following letter from a to f would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFiles,
    ::testing::Values(
        CheckCase{"CR LF line ends",
                  "Capitals\r\nFrance : Paris\r\nSpain : Madrid\r\n",
                  true,
                  2,
                  "Capitals",
                  {}},
        CheckCase{"CR only line ends",
                  "Capitals\rFrance : Paris\rSpain : Madrid",
                  true,
                  2,
                  "Capitals",
                  {}},
        CheckCase{"LF only line ends",
                  "Capitals\nFrance : Paris\nSpain : Madrid\n",
                  false,
                  0,
                  "",
                  {" error: its lines end in a line feed only"}},
        CheckCase{"one line end a line feed only",
                  "Capitals\r\nFrance : Paris\nItaly : Rome\r\nSpain : Madrid\r\n",
                  true,
                  2,
                  "Capitals",
                  {"2: warning: this line holds 1 line feed without a carriage return: Xel ends "
                   "lines only at a carriage return, so it reads 2 lines"}},
        CheckCase{"line feeds in the title line of a file that loads",
                  "Capitals\nof Europe\r\nFrance : Paris\r\n",
                  true,
                  1,
                  "Capitals\xE2\x97\x99of Europe",
                  {"1: warning: this line holds 1 line feed"}},
        CheckCase{"line feeds and a carriage return, no question line",
                  "Capitals\nab\rcd\nef\n",
                  false,
                  0,
                  "",
                  {"1: warning: this line holds 1 line feed",
                   "2: warning: this line holds 2 line feeds", "2: warning: no colon",
                   " error: no question line, as its lines end in line feeds without a carriage "
                   "return: run xel-deck convert"}},
        // The code page's → before letters that would read as a character after a mark, and
        // as the 8-bit CSI: the title as written.
        CheckCase{"glyphs of the control range in UTF-8",
                  "\xE2\x86\x92\xE2\x94\xAC\xC2\xA2"
                  "2J \xE2\x99\xAA\r\n\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 box : corner\r\n",
                  true,
                  1,
                  "\xE2\x86\x92\xE2\x94\xAC\xC2\xA2"
                  "2J \xE2\x99\xAA",
                  {}},
        // Text of another encoding altogether: one finding, what to run, however the loader
        // reads it.
        CheckCase{"UTF-16 text",
                  std::string("\xFF\xFET\0i\0\r\0\n\0q\0u\0e\0s\0:\0a\0n\0\r\0", 25),
                  true,
                  1,
                  "\xC2\xA0\xE2\x96\xA0T i ",  // byte 255 the no-break space it stands for
                  {" warning: the file is UTF-16 text, which Xel does not read (it reads code page "
                   "437 or UTF-8): run xel-deck convert --from xel "}},
        CheckCase{"UTF-16 without a byte order mark, which does not load",
                  std::string("T\0i\0t\0l\0e\0\r\0\n\0a\0b\0\r\0\n\0", 22),
                  false,
                  0,
                  "",
                  {" error: the file is UTF-16 text"}},
        CheckCase{"UTF-32 text",
                  std::string("\xFF\xFE\0\0T\0\0\0\r\0\0\0\n\0\0\0a\0\0\0", 20),
                  false,
                  0,
                  "",
                  {" error: the file is UTF-32 text"}},
        CheckCase{"Windows-1252 letters only after a Ctrl-Z, which Xel does not read",
                  "Words\r\nab : cd\r\n\x1A"
                  "caf\xE9 cr\xE8me\r\n",
                  true,
                  1,
                  "Words",
                  {"3: warning: a Ctrl-Z here ends the text"}},
        CheckCase{"Windows-1252 text, read as code page 437",
                  "Words\r\nthe caf\xE9s cr\xE8me : coffee with cream\r\ndoesn\x92t : does not\r\n",
                  true,
                  2,
                  "Words",
                  {"2: warning: the file is Windows-1252 (Latin-1) text, but Xel reads it as code "
                   "page 437 and shows \"caf\xC3\xA9s\" as \"caf\xCE\x98s\": run xel-deck convert "
                   "--from xel "}},
        CheckCase{"an empty file", "", false, 0, "", {" error: the file is empty"}},
        CheckCase{
            "only a byte order mark", "\xEF\xBB\xBF", false, 0, "", {" error: the file is empty"}},
        CheckCase{"a Ctrl-Z first",
                  "\x1A"
                  "Capitals\r\nFrance : Paris\r\n",
                  false,
                  0,
                  "",
                  {"1: error: the file begins with a Ctrl-Z"}},
        CheckCase{"a title only",
                  "Capitals\r\n",
                  false,
                  0,
                  "",
                  {" error: the file holds only its title line"}},
        CheckCase{"comments and empty lines only",
                  "Capitals\r\n; a comment\r\n\r\n   \r\n   ; another\r\n",
                  false,
                  0,
                  "",
                  {" error: no question line"}},
        CheckCase{"every kind of skipped line",
                  "Rules\r\nno colon here\r\n:abcdef\r\na:bcdef\r\n   a:bcdef\r\nabcd:\r\n"
                  "abcde:\r\nab:cdef\r\n",
                  true,
                  2,
                  "Rules",
                  {"2: warning: no colon", "3: warning: the first colon is in position 1 or 2",
                   "4: warning: the first colon is in position 1 or 2",
                   "5: warning: the first colon is in position 1 or 2",
                   "6: warning: shorter than 6 characters"}},
        CheckCase{"a Ctrl-Z with text after it",
                  "Capitals\r\nFrance : Paris\r\n\x1AItaly : Rome\r\n",
                  true,
                  1,
                  "Capitals",
                  {"3: warning: a Ctrl-Z here ends the text"}},
        CheckCase{"a Ctrl-Z ending the first chunk, text after it",
                  EndOfTextAtChunkEnd("Italy : Rome\r\n"),
                  true,
                  1,
                  "Big",
                  {"4: warning: a Ctrl-Z here ends the text"}},
        CheckCase{"a Ctrl-Z ending the first chunk and the file",
                  EndOfTextAtChunkEnd(""),
                  true,
                  1,
                  "Big",
                  {"4: note: a Ctrl-Z ends the file here"}},
        CheckCase{"a Ctrl-Z as the last byte",
                  "Capitals\r\nFrance : Paris\r\n\x1A",
                  true,
                  1,
                  "Capitals",
                  {"3: note: a Ctrl-Z ends the file here"}},
        CheckCase{
            "exactly 1000 questions", "Many\r\n" + QuestionLines(1000), true, 1000, "Many", {}},
        CheckCase{"question lines past the 1000th",
                  "Many\r\n" + QuestionLines(1000) + "; comment\r\nno question\r\n" +
                      QuestionLines(3, 1001),
                  true,
                  1000,
                  "Many",
                  {"1004: warning: Xel reads at most 1000 questions: the 3 question lines from "
                   "here on are not read"}},
        CheckCase{"a question line past the bound",
                  "Long\r\n   ab : " + LongLine + "\r\nFrance : Paris\r\n",
                  true,
                  2,
                  "Long",
                  {"2: warning: longer than 4096 characters after its leading blanks"}},
        CheckCase{"a colon only past the bound",
                  "Long\r\n" + LongLine + " : answer\r\nFrance : Paris\r\n",
                  true,
                  1,
                  "Long",
                  {"2: warning: no colon: Xel skips this line; a question line is 'question : "
                   "answer' (Xel reads only its first 4096 characters)"}},
        // Xel shows every character Unicode assigns; only the others are told.
        CheckCase{"characters code page 437 lacks, shown as they are",
                  "Words\r\n\xC5\x93uvre : work\r\nprice : 5 \xE2\x82\xAC or 4 \xC5\x93\r\n"
                  "caf\xC3\xA9 : coffee\r\n\xD0\xB4\xD0\xBE\xD0\xBC : house\r\n",
                  true,
                  4,
                  "Words",
                  {}},
        CheckCase{"code points Unicode does not assign",
                  "\xF4\x8F\xBF\xBFWords\r\ncaf\xC3\xA9 : coffee\r\nalpha \xCD\xB8 : none\r\n",
                  true,
                  2,
                  "?Words",
                  {"1: warning: '\xF4\x8F\xBF\xBF' (U+10FFFF) is no character Unicode assigns",
                   "3: warning: '\xCD\xB8' (U+0378) is no character Unicode assigns: Xel shows it "
                   "as '?'"}},
        CheckCase{"a control character and one more",
                  "Words\r\nprice : 5 \xC2\x85 or 4 \xCD\xB8\r\n\xC5\x93uvre : caf\xC3\xA9\r\n",
                  true,
                  2,
                  "Words",
                  {"2: warning: U+0085 is a control character: Xel shows it as '?' (and 1 more "
                   "character on this line)"}},
        CheckCase{"UTF-8 that breaks off",
                  "Words\r\ncaf\xC3\xA9 : coffee\r\nna\xEFve : naive\r\n",
                  true,
                  2,
                  "Words",
                  {"3: warning: the file is UTF-8 up to here, but not from here on"}},
        CheckCase{"a code page 437 file",
                  "G\x82ographie\r\nfran\x87"
                  "ais : French\r\n",
                  true,
                  1,
                  "G\xC3\xA9ographie",
                  {}},
        CheckCase{"a byte order mark",
                  "\xEF\xBB\xBFG\xC3\xA9ographie\r\nab : cd\r\n",
                  true,
                  1,
                  "G\xC3\xA9ographie",
                  {}},
        CheckCase{"a question twice, in any case",
                  "Capitals\r\nFrance : Paris\r\nItaly : Rome\r\n  FRANCE : Lyon\r\n",
                  true,
                  3,
                  "Capitals",
                  {"4: note: the question \"France \" is also on line 2"}},
        CheckCase{"emphasis marks, one left open in a side",
                  "Signs\r\nis 3 < 4 : yes\r\nthe <word> : an <answer\r\nok : <fine>\r\n",
                  true,
                  3,
                  "Signs",
                  {"2: warning: a '<' in the question with no '>' after it",
                   "3: warning: a '<' in the answer with no '>' after it"}},
        CheckCase{"a title that reads like a question",
                  "France : Paris\r\nItaly : Rome\r\n",
                  true,
                  1,
                  "France : Paris",
                  {"1: warning: line 1 is the title, though it reads like a question"}},
        CheckCase{"a blank title",
                  "   \r\nItaly : Rome\r\n",
                  true,
                  1,
                  NoTitle,
                  {"1: note: the title line is blank"}},
        CheckCase{"a title past 72 characters",
                  std::string(80, 'T') + "\r\nItaly : Rome\r\n",
                  true,
                  1,
                  std::string(72, 'T'),
                  {"1: note: the title line is longer than 72 characters"}},
        CheckCase{"a tab before a question", "Tabs\r\n\tab : cd\r\n", true, 1, "Tabs", {}},
        CheckCase{"a title ending in a zero byte, shown as a blank",
                  std::string("T\0\r\nab : cd\r\n", 13),
                  true,
                  1,
                  "T ",
                  {}}));

// For kinds of files and names that the table cannot express. Collector lives as long as the test
// and findings add up in it, so a test that checks several files either clears it between them or
// expects it to stay empty.
class CheckSpecialFiles : public ::testing::Test {
 protected:
  TemporaryTree Tree;
  FindingCollector Collector;
  // Loads with 1 question and brings no finding, so whatever a test sees comes from the name or
  // the rights of the file.
  const std::string Good = "Capitals\r\nFrance : Paris\r\n";

  // The one finding of a file that does not load.
  std::string OnlyFinding(const std::string& file) {
    // EXPECT and not ASSERT, as GoogleTest's ASSERT macros return without a value and cannot stand
    // in a function that returns a string.
    EXPECT_FALSE(CheckQuestionFile(file).Loads);
    // Counts everything since the last clear, so a finding left from an earlier file fails here.
    EXPECT_EQ(Collector.Findings.size(), 1u);
    // With no finding the count above has already failed the test; the empty string avoids an
    // index into an empty vector.
    return Collector.Findings.empty() ? "" : Collector.Findings[0];
  }
};

TEST_F(CheckSpecialFiles, FilesThatCannotBeReadAreNamedSo) {
  Tree.MakeDirectory("folder.xel");
  // The whole message is compared here, not just its start as in the table. No line number follows
  // the path, as the finding is about the file itself.
  EXPECT_EQ(OnlyFinding(Tree.Path("folder.xel")),
            Tree.Path("folder.xel") + ": error: is a folder: Xel reads only question files");
  Collector.Findings.clear();
  EXPECT_EQ(OnlyFinding(Tree.Path("missing.xel")),
            Tree.Path("missing.xel") + ": error: no such file");
  Collector.Findings.clear();
  ASSERT_EQ(mkfifo(Tree.Path("pipe.xel").c_str(), 0600), 0);
  // A plain open of a FIFO for reading waits until some process opens it for writing, and none
  // does here. A check that opened the file before looking at its kind would hang instead of
  // reporting.
  EXPECT_EQ(OnlyFinding(Tree.Path("pipe.xel")),
            Tree.Path("pipe.xel") +
                ": error: is not a regular file (a device, a FIFO or a socket): Xel reads only "
                "regular files");
}

TEST_F(CheckSpecialFiles, AFileThatMayNotBeRead) {
  // Mode 0 does not keep root out, so the expected finding would not come. The effective user is
  // asked, since its rights are the ones that count when a file is opened.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Tree.WriteFile("locked.xel", Good);
  // The rights are taken away after the file is written, so that the writing itself is not
  // refused.
  chmod(Tree.Path("locked.xel").c_str(), 0);
  EXPECT_EQ(OnlyFinding(Tree.Path("locked.xel")),
            Tree.Path("locked.xel") + ": error: cannot be read: Permission denied");
}

TEST_F(CheckSpecialFiles, NamesThatAreNotPlainDosNames) {
  // Each is checked as the file it names, relative names from the working directory.
  WorkingDirectory here(Tree.Root);
  // On Unix a backslash is an ordinary character in a name, so this is one folder and not two. The
  // fourth name below lies in it.
  Tree.MakeDirectory("with\\slash");
  for (const std::string name : {"c:quiz.xel", "a:quiz.xel", "back\\slash.xel",
                                 "with\\slash/quiz.xel", "caf\xC3\xA9\\x.xel", "./plain.xel"}) {
    Tree.WriteFile(name, Good);
    // The relative name is passed, not Tree.Path, so that a colon in second place reaches the
    // check as it would be typed.
    const CheckVerdict verdict = CheckQuestionFile(name);
    EXPECT_TRUE(verdict.Loads) << name;
    EXPECT_EQ(verdict.Questions, 1) << name;
    // The collector is not cleared in this loop, so a finding for one name also fails the names
    // after it; the first failure is the one to look at.
    EXPECT_EQ(Collector.Findings, std::vector<std::string>{}) << name;
  }
  // A link to a question file is read as the file.
  ASSERT_EQ(symlink("plain.xel", Tree.Path("link.xel").c_str()), 0);
  // The link's target is taken from the folder that holds the link, where the loop has written
  // plain.xel.
  EXPECT_TRUE(CheckQuestionFile("link.xel").Loads);
}

TEST_F(CheckSpecialFiles, TheConvertToRunNamesTheFileAndANewOne) {
  WorkingDirectory here(Tree.Root);
  Tree.MakeDirectory("dir.d");
  // A byte order mark, then q, a colon and a in two bytes each, 8 bytes in all. The length is
  // given because the literal would otherwise end at the zero after q.
  const std::string utf16("\xFF\xFEq\0:\0a\0", 8);
  // A name ending in .xel, in small letters or capitals, gets -converted before a small .xel; the
  // ending .txt is replaced, and a name without an ending gets .xel added. The dot in dir.d
  // belongs to the folder and does not count. For the shell, a quote inside a quoted name closes
  // the quotes, adds an escaped quote and opens them again.
  const struct {
    std::string Name, Command;
  } cases[] = {
      {"quiz.xel", "quiz.xel quiz-converted.xel"},
      {"QUIZ.XEL", "QUIZ.XEL QUIZ-converted.xel"},
      {"notes.txt", "notes.txt notes.xel"},
      {"dir.d/quiz", "dir.d/quiz dir.d/quiz.xel"},
      {"it's mine.xel", "'it'\\''s mine.xel' 'it'\\''s mine-converted.xel'"},
  };
  for (const auto& c : cases) {
    Tree.WriteFile(c.Name, utf16);
    Collector.Findings.clear();
    CheckQuestionFile(c.Name);
    // An ASSERT, as the finding is taken by index next.
    ASSERT_EQ(Collector.Findings.size(), 1u) << c.Name;
    const std::string& finding = Collector.Findings[0];
    // All that follows the first "run " must be the command, so a message that added words after
    // it would fail. None of the names holds those letters, so the search finds the message's own.
    EXPECT_EQ(finding.substr(finding.find("run ") + 4), "xel-deck convert --from xel " + c.Command);
  }
}

TEST(LoaderNameOf, KeepsTheFileTheUnixPathNames) {
  EXPECT_EQ(LoaderNameOf("quiz.xel"), "quiz.xel");
  EXPECT_EQ(LoaderNameOf("/home/ann/quiz.xel"), "/home/ann/quiz.xel");
  // A colon in second place has the form of a DOS drive. Putting ./ in front moves it to fourth
  // place and still names the file c:quiz in the working directory.
  EXPECT_EQ(LoaderNameOf("c:quiz"), "./c:quiz");
  // This path starts at the root, so ./ would make it a relative one. A second slash moves the
  // colon to third place instead, and Linux takes both slashes as the root.
  EXPECT_EQ(LoaderNameOf("/:quiz"), "//:quiz");
  // A backslash becomes one question mark, in a folder's name here and in the file's own name in
  // the next case; the Unix slashes stay.
  EXPECT_EQ(LoaderNameOf("a\\b/c.xel"), "a?b/c.xel");
  EXPECT_EQ(LoaderNameOf("dir/x\\y.xel"), "dir/x?y.xel");
}

TEST(VerdictLine, TheLiteralFormScriptsRead) {
  // A count of 1 takes the singular and 1000 the plural. Each line is compared whole, so a change
  // to a quote or a comma fails as well.
  EXPECT_EQ(VerdictLine("a.xel", {true, 1, "Capitals", ""}),
            "a.xel: loads: 1 question, title \"Capitals\"");
  EXPECT_EQ(VerdictLine("b.xel", {true, 1000, "T", ""}),
            "b.xel: loads: 1000 questions, title \"T\"");
  // A name with a blank is not put in quotes, so a script cannot split the line at blanks to find
  // the name.
  EXPECT_EQ(VerdictLine("c d.xel", {false, 0, "", ""}), "c d.xel: does not load");
  // A filled last string adds what the file is; where it is empty, as in the case before, the line
  // ends after "does not load".
  EXPECT_EQ(VerdictLine("d.csv", {false, 0, "", "a CSV deck"}),
            "d.csv: does not load: a CSV deck, not a question file");
}

}  // namespace
