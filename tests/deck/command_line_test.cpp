// xel-deck's command line: the options as ConvertOptions, the usage errors, and the real
// program's exit statuses and output streams.
#include "deck/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "support/temporary_tree.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(ParseCommandLine, ConvertOptionsInEveryForm) {
  const CommandLine line =
      ParseCommandLine({"convert", "--from", "TSV", "--title=My deck", "in.txt", "--separator", ";",
                        "--columns", "3,1", "--header", "--reverse", "--force", "out.xel"});
  ASSERT_EQ(line.Command, DeckCommand::Convert) << line.Error;
  const ConvertOptions& options = line.Convert;
  EXPECT_EQ(options.From, DeckFormat::Tsv);
  EXPECT_EQ(options.Title, "My deck");
  EXPECT_EQ(options.Separator, ";");
  EXPECT_EQ(options.QuestionColumn, 3);
  EXPECT_EQ(options.AnswerColumn, 1);
  EXPECT_TRUE(options.Header == HeaderChoice::Header && options.Reverse && options.Force);
  EXPECT_EQ(options.Input, "in.txt");
  EXPECT_EQ(options.Output, "out.xel");

  const CommandLine more =
      ParseCommandLine({"convert", "--header", "--deck=Vocabulary::French", "in.apkg",
                        "--no-header", "--sheet", "Week 2", "--encoding=UTF8", "--sep= - "});
  ASSERT_EQ(more.Command, DeckCommand::Convert) << more.Error;
  EXPECT_TRUE(more.Convert.Header == HeaderChoice::NoHeader);  // the last of the two
  EXPECT_EQ(more.Convert.Deck, "Vocabulary::French");
  EXPECT_EQ(more.Convert.Sheet, "Week 2");
  EXPECT_TRUE(more.Convert.Encoding == QuestionEncoding::Utf8);
  EXPECT_EQ(more.Convert.Separator, " - ");  // an abbreviated name, as getopt_long takes it
  EXPECT_EQ(more.Convert.Input, "in.apkg");
}

TEST(ParseCommandLine, ConvertDefaults) {
  const CommandLine line = ParseCommandLine({"convert", "-"});
  ASSERT_EQ(line.Command, DeckCommand::Convert);
  const ConvertOptions& options = line.Convert;
  EXPECT_EQ(options.From, DeckFormat::Guess);
  EXPECT_EQ(options.Title, "");
  EXPECT_EQ(options.Separator, "");
  EXPECT_EQ(options.QuestionColumn, 0);
  EXPECT_EQ(options.AnswerColumn, 0);
  EXPECT_TRUE(options.Header == HeaderChoice::Sniffed);
  EXPECT_FALSE(options.Reverse || options.Force);
  EXPECT_EQ(options.Deck, "");
  EXPECT_EQ(options.Sheet, "");
  EXPECT_EQ(options.Input, "-");
  EXPECT_EQ(options.Output, "");
}

TEST(ParseCommandLine, Formats) {
  const struct {
    std::string Given;
    DeckFormat Format;
  } cases[] = {{"xel", DeckFormat::Xel},          {"text", DeckFormat::Text},
               {"Tsv", DeckFormat::Tsv},          {"CSV", DeckFormat::Csv},
               {"apkg", DeckFormat::AnkiPackage}, {"colpkg", DeckFormat::AnkiPackage},
               {"ODS", DeckFormat::Ods},          {"xlsx", DeckFormat::Xlsx},
               {"json", DeckFormat::Json},        {"YML", DeckFormat::Yaml},
               {"org", DeckFormat::Org},          {"markdown", DeckFormat::Markdown}};
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine({"convert", "--from=" + c.Given, "in"});
    ASSERT_EQ(line.Command, DeckCommand::Convert) << c.Given << ": " << line.Error;
    EXPECT_EQ(line.Convert.From, c.Format) << c.Given;
  }
}

TEST(ParseCommandLine, Separators) {
  const struct {
    std::string Given, Separator;
  } cases[] = {
      {"tab", "\t"},  {"Tab", "\t"},  {"comma", ","},  {"SEMICOLON", ";"}, {"space", " "},
      {"pipe", "|"},  {"colon", ":"}, {"=", "="},      {"\t", "\t"},       {"\xC2\xA7", "\xC2\xA7"},
      {" - ", " - "}, {"::", "::"},   {"tabs", "tabs"}};
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine({"convert", "--separator", c.Given, "in"});
    ASSERT_EQ(line.Command, DeckCommand::Convert) << c.Given << ": " << line.Error;
    EXPECT_EQ(line.Convert.Separator, c.Separator) << c.Given;
  }
}

// After "--" everything is a name, even "--help". A dash alone is a name as well, not an option.
TEST(ParseCommandLine, NamesAfterDoubleDashAndDashAlone) {
  CommandLine line = ParseCommandLine({"check", "--", "--help", "-x.xel"});
  ASSERT_EQ(line.Command, DeckCommand::Check);
  EXPECT_EQ(line.Files, (Arguments{"--help", "-x.xel"}));
  line = ParseCommandLine({"check", "a.xel", "b.xel"});
  EXPECT_EQ(line.Files, (Arguments{"a.xel", "b.xel"}));
  line = ParseCommandLine({"convert", "-", "-"});
  ASSERT_EQ(line.Command, DeckCommand::Convert);
  EXPECT_EQ(line.Convert.Input, "-");
  EXPECT_EQ(line.Convert.Output, "-");
  // An option that needs a value takes the next argument even if it begins with a dash, so "-x-"
  // is the title. The "--force" behind "--" is the INPUT, and Force stays false.
  line = ParseCommandLine({"convert", "--title", "-x-", "--", "--force"});
  ASSERT_EQ(line.Command, DeckCommand::Convert);
  EXPECT_EQ(line.Convert.Title, "-x-");
  EXPECT_EQ(line.Convert.Input, "--force");
  EXPECT_FALSE(line.Convert.Force);
}

// Both win over an otherwise incomplete command: "check --help" has no FILE and still gives Help,
// not a usage error.
TEST(ParseCommandLine, HelpAndVersionWherever) {
  EXPECT_EQ(ParseCommandLine({"--help"}).Command, DeckCommand::Help);
  EXPECT_EQ(ParseCommandLine({"-h"}).Command, DeckCommand::Help);
  EXPECT_EQ(ParseCommandLine({"convert", "in", "--help"}).Command, DeckCommand::Help);
  EXPECT_EQ(ParseCommandLine({"check", "--help"}).Command, DeckCommand::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).Command, DeckCommand::Version);
  EXPECT_EQ(ParseCommandLine({"check", "a", "--version"}).Command, DeckCommand::Version);
}

TEST(ParseCommandLine, UsageErrors) {
  const std::string separatorError =
      "--separator takes a UTF-8 text, or tab, comma, semicolon, space, pipe, colon";
  const std::string columnsError = "--columns takes two field numbers from 1, such as 2,1";
  const struct {
    Arguments Given;
    std::string Error;
  } cases[] = {
      {{}, "no command given: check or convert"},
      {{"chek", "a.xel"}, "unknown command 'chek': check or convert"},
      {{"--frob"}, "unknown option '--frob'"},
      {{"check"}, "check needs at least one FILE"},
      {{"check", "-"}, "check reads files by name, as Xel does, not standard input"},
      {{"check", "--force", "a.xel"}, "unknown option '--force' of check"},
      {{"convert"}, "convert needs an INPUT"},
      {{"convert", "a", "b", "c"}, "convert takes one INPUT and at most one OUTPUT"},
      {{"convert", "", "b"}, "INPUT is an empty name"},
      {{"convert", "a", ""}, "OUTPUT is an empty name"},
      {{"convert", "--frob", "a"}, "unknown option '--frob'"},
      {{"convert", "-x", "a"}, "unknown option '-x'"},
      {{"convert", "a", "--from"}, "--from needs a value"},
      {{"convert", "--from", "pdf", "a"},
       "--from takes apkg, colpkg, ods, xlsx, json, yaml, yml, org, tsv, md, markdown, csv, xel "
       "or text, not 'pdf'"},
      {{"convert", "--encoding", "latin1", "a"}, "--encoding takes utf8 or cp437, not 'latin1'"},
      {{"convert", "--separator", "", "a"}, separatorError},
      {{"convert", "--separator", "\xC3", "a"}, separatorError},
      {{"convert", "--separator", "a\nb", "a"}, "--separator cannot hold a line end"},
      {{"convert", "--deck=", "a"}, "--deck needs a text"},
      {{"convert", "--h", "a"}, "unknown option '--h'"},  // --header or --help
      {{"check", "--from", "csv", "a.xel"}, "unknown option '--from' of check"},
      {{"check", "--reverse=1", "a.xel"}, "unknown option '--reverse' of check"},
      {{"convert", "a", "--frob", "--from", "pdf"}, "unknown option '--frob'"},  // the first
      {{"convert", "--columns", "2", "a"}, columnsError},
      {{"convert", "--columns", "0,1", "a"}, columnsError},
      {{"convert", "--columns", "1,2,3", "a"}, columnsError},
      {{"convert", "--columns", "1,99999999999", "a"}, columnsError},
      {{"convert", "--columns", "+1,2", "a"}, columnsError},
      {{"convert", "--columns", "2,2", "a"}, "--columns needs two different fields"},
      {{"convert", "--title", "  ", "a"}, "--title needs a text"},
      {{"convert", "--force=yes", "a"}, "--force takes no value"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.Given);
    EXPECT_EQ(line.Command, DeckCommand::Usage) << ::testing::PrintToString(c.Given);
    EXPECT_EQ(line.Error, c.Error) << ::testing::PrintToString(c.Given);
  }
}

// The columns of a line of UTF-8 text, one per character.
std::size_t Columns(const std::string& line) {
  // The decoder carries its state from byte to byte, and only the byte that completes a character
  // is counted: C3 A9 adds one column, not two.
  Utf8Decoder decoder;
  std::size_t columns = 0;
  for (char byte : line) {
    // Where char is signed, bytes from 0x80 up are negative; the cast brings them back to 128 to
    // 255.
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(byte)) == Utf8Step::Character) ++columns;
  }
  return columns;
}

TEST(HelpText, FitsAnEightyColumnTerminal) {
  std::istringstream lines(HelpText);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(Columns(line), 80u) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
  EXPECT_GE(count, 10);
  // Every option of convert is named.
  for (const char* option : {"--from FORMAT", "--title TEXT", "--separator TEXT", "--columns Q,A",
                             "--header", "--no-header", "--deck NAME", "--sheet NAME",
                             "--encoding ENC", "--reverse", "--force", "--help", "--version"}) {
    EXPECT_NE(std::string(HelpText).find(option), std::string::npos) << option;
  }
}

// The real program, run in a folder with its standard output and error in files there.
struct ProgramRun {
  // Stays -1 if the program could not be forked or was ended by a signal; no exit status can equal
  // it, as those run from 0 to 255.
  int Status = -1;
  std::string Out, Err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Binary mode and stream buffer iterators keep each byte, blanks and line ends included. A file
  // that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Forks, sends the child's output to two files, and reads them back after the child has ended.
// Files need no reader while the program runs, so long output cannot block it as a full pipe
// would.
ProgramRun RunDeck(const TemporaryTree& tree, const Arguments& arguments) {
  const std::string out = tree.Path(".out"), err = tree.Path(".err");
  std::vector<char*> argv{const_cast<char*>(XEL_DECK_PROGRAM)};
  for (const std::string& argument : arguments) {
    // The pointers lead into the caller's strings, hence the loop by reference: a copy would be
    // gone after each round. execv wants char* but does not change the text.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outHandle = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errHandle = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both files are opened before the change of folder, so their paths still count from the
    // parent's folder if they are relative. XEL_DECK_PROGRAM is looked up after the change, so it
    // has to be an absolute path.
    if (outHandle < 0 || errHandle < 0 || dup2(outHandle, 1) < 0 || dup2(errHandle, 2) < 0 ||
        chdir(tree.Root.c_str()) != 0) {
      // _exit skips the exit handlers and the buffered output that the child has copied from the
      // test program. 127 differs from the 0, 1 and 2 that these tests expect.
      _exit(127);
    }
    execv(XEL_DECK_PROGRAM, argv.data());
    // Reached only if execv failed, as it does not return otherwise.
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  // The wait must come before the files are read, or they might be incomplete.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.Status = WEXITSTATUS(status);
  }
  run.Out = ReadAll(out);
  run.Err = ReadAll(err);
  return run;
}

class DeckProgram : public ::testing::Test {
 protected:
  TemporaryTree Tree;
};

TEST_F(DeckProgram, HelpAndVersion) {
  ProgramRun run = RunDeck(Tree, {"--help"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, HelpText);
  EXPECT_EQ(run.Err, "");
  run = RunDeck(Tree, {"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "xel-deck 1.0\n");
  EXPECT_EQ(run.Err, "");
}

TEST_F(DeckProgram, UsageErrorsEndWithStatusTwoAndWriteNothing) {
  for (const Arguments& arguments :
       {Arguments{}, Arguments{"frob"}, Arguments{"check"}, Arguments{"convert"},
        Arguments{"convert", "--from", "pdf", "in.txt"}, Arguments{"check", "-"}}) {
    const ProgramRun run = RunDeck(Tree, arguments);
    EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("xel-deck: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("\nTry 'xel-deck --help' for more information.\n"), std::string::npos);
  }
  // Nothing but the two streams' files is in the folder.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Tree.Root)) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST_F(DeckProgram, CheckStatusesAndStreams) {
  Tree.WriteFile("good.xel", "Capitals\r\nFrance : Paris\r\nItaly : Rome\r\nab\r\n");
  Tree.WriteFile("one.xel", "Capitals\r\nFrance : Paris\r\n");
  Tree.WriteFile("unix.xel", "Capitals\nFrance : Paris\n");
  ProgramRun run = RunDeck(Tree, {"check", "good.xel", "one.xel"});
  // Warnings leave the status at 0; one file that does not load is enough for 1.
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out,
            "good.xel: loads: 2 questions, title \"Capitals\"\n"
            "one.xel: loads: 1 question, title \"Capitals\"\n");
  EXPECT_EQ(run.Err.rfind("good.xel:4: warning: no colon: ", 0), 0u) << run.Err;
  // One line in all, so one.xel adds nothing to standard error.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1);

  // The missing file comes last and still gets its verdict, which shows that unix.xel's failure
  // does not end the run.
  run = RunDeck(Tree, {"check", "good.xel", "unix.xel", "missing.xel"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out,
            "good.xel: loads: 2 questions, title \"Capitals\"\n"
            "unix.xel: does not load\n"
            "missing.xel: does not load\n");
  // The leading line feed demands that the finding starts a line. It can be there because the
  // warning about good.xel comes first.
  EXPECT_NE(run.Err.find("\nunix.xel: error: its lines end in a line feed only, as on Unix: "),
            std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("run xel-deck convert"), std::string::npos);
  EXPECT_NE(run.Err.find("\nmissing.xel: error: no such file\n"), std::string::npos);
}

TEST_F(DeckProgram, ASummaryThatCannotBeWrittenIsAnOutputError) {
  // On Linux each write to this device fails as if the disk were full; systems without it skip the
  // test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Tree.WriteFile("good.xel", "Capitals\r\nFrance : Paris\r\n");
  // Goes through a shell for its redirection, since RunDeck always sends the output to ordinary
  // files.
  const std::string command =
      std::string(XEL_DECK_PROGRAM) + " check " + Tree.Path("good.xel") + " >/dev/full 2>/dev/null";
  const int status = std::system(command.c_str());
  // WEXITSTATUS has a meaning only after a normal exit, so this must be settled first.
  ASSERT_TRUE(WIFEXITED(status));
  // good.xel itself loads, which alone would give 0; the lost summary turns that into 2, apart
  // from the 1 for files that do not load.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
