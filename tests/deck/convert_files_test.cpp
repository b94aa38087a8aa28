// Which files convert writes, under which names and titles, and what it refuses to touch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deck/convert.h"
#include "deck/deck_test_support.h"
#include "deck/findings.h"

namespace {

// The numbers run from 1 and make the cards distinct, so a test can work out which cards belong in
// which output file.
std::string NumberedDeck(int cards) {
  std::string text;
  for (int card = 1; card <= cards; ++card) {
    text += "question " + std::to_string(card) + "\tanswer " + std::to_string(card) + "\n";
  }
  return text;
}

// Leaves the options other than the two paths at their defaults, so the format is guessed. An
// empty output asks for the default name.
ConvertOptions OptionsFor(const std::string& input, const std::string& output = "") {
  ConvertOptions options;
  options.Input = input;
  options.Output = output;
  return options;
}

TEST(ConvertFilesTest, TheDefaultOutputIsTheInputsBaseNameInTheWorkingDirectory) {
  TemporaryTree tree;
  tree.MakeDirectory("in");
  tree.MakeDirectory("work");
  tree.WriteFile("in/words.txt", "apple : Apfel\n");
  // The working directory is a sibling of the input's folder, so a deck written beside the input
  // would not be found at work/words.xel.
  WorkingDirectory inWork(tree.Path("work"));
  const ConvertRun run = Convert(OptionsFor(tree.Path("in/words.txt")));
  EXPECT_EQ(run.Status, ExitLoads);
  EXPECT_EQ(run.Out, "wrote words.xel: 1 cards (0 changed, 0 dropped)\n");
  EXPECT_EQ(FileBytes(tree.Path("work/words.xel")), "words\r\napple:Apfel\r\n");
  EXPECT_NE(run.Err.find("words.txt: note: read as text"), std::string::npos);
}

TEST(ConvertFilesTest, TheFormatIsGuessedFromTheNameOrTheLines) {
  struct Guess {
    const char* Name;
    const char* Content;
    const char* Said;
  };
  const Guess guesses[] = {
      {"a.xel", "Title\r\nask:tell\r\n", "read as xel (the name ends in .xel)"},
      {"a.CSV", "ask,tell\n", "read as csv (the name ends in .csv)"},
      {"a.tsv", "ask\ttell\n", "read as tsv (the name ends in .tsv)"},
      {"a.txt", "#separator:comma\nask,tell\n", "read as tsv (it begins with #key:value header"},
      {"a.txt", "ask\ttell\nyes\tja\nno \t nein\n", "read as tsv (most lines hold tabs)"},
      {"a.txt", "ask : tell\nq2\t: a2\nq3 : a3\n", "read as text (no other format fits)"},
      // Written with a Unix editor as the README says: its first line is the title.
      {"a.txt", "Words\nask : tell\nyes : ja\n; a comment\n",
       "read as xel (a title line without a colon, then question : answer lines)"},
  };
  for (const Guess& guess : guesses) {
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    tree.WriteFile(guess.Name, guess.Content);
    const ConvertRun run = Convert(OptionsFor(guess.Name, "out.xel"));
    EXPECT_EQ(run.Status, ExitLoads) << guess.Name << run.Err;
    EXPECT_NE(run.Err.find(guess.Said), std::string::npos) << guess.Name << ": " << run.Err;
    const CardList cards = LoadedCards(tree.Path("out.xel"));
    ASSERT_FALSE(cards.empty()) << guess.Name;
    EXPECT_EQ(cards[0], (std::pair<std::string, std::string>("Ask", "Tell"))) << guess.Name;
  }
}

TEST(ConvertFilesTest, ColumnsAndReverseChooseTheFields) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("d.csv", "one,two,three\n");
  ConvertOptions options = OptionsFor("d.csv", "a.xel");
  options.QuestionColumn = 3;
  options.AnswerColumn = 1;
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(LoadedCards(tree.Path("a.xel")), (CardList{{"Three", "One"}}));
  options = OptionsFor("d.csv", "b.xel");
  options.Reverse = true;
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(LoadedCards(tree.Path("b.xel")), (CardList{{"Two", "One"}}));
  // --header skips a first row of any names.
  tree.WriteFile("h.csv", "Wort,Bedeutung\nHaus,house\n");
  options = OptionsFor("h.csv", "c.xel");
  options.Header = HeaderChoice::Header;
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(LoadedCards(tree.Path("c.xel")), (CardList{{"Haus", "House"}}));
}

TEST(ConvertFilesTest, MoreThanAThousandCardsAreSplitIntoNumberedFiles) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("big.tsv", NumberedDeck(2500));
  ConvertOptions options = OptionsFor("big.tsv");
  options.Title = std::string(80, 'T');
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(run.Out,
            "wrote big-1.xel: 1000 cards (0 changed, 0 dropped)\n"
            "wrote big-2.xel: 1000 cards (0 changed, 0 dropped)\n"
            "wrote big-3.xel: 500 cards (0 changed, 0 dropped)\n");
  EXPECT_FALSE(std::filesystem::exists(tree.Path("big.xel")));
  const int sizes[] = {1000, 1000, 500};
  for (int file = 1; file <= 3; ++file) {
    std::string title;
    const CardList cards = LoadedCards(tree.Path("big-" + std::to_string(file) + ".xel"), &title);
    ASSERT_EQ(static_cast<int>(cards.size()), sizes[file - 1]);
    const std::string part = " (" + std::to_string(file) + " of 3)";
    // The title is cut so that it fits in 72 characters with the part number: " (1 of 3)" takes 9,
    // so 63 of the 80 T's remain.
    EXPECT_EQ(title, std::string(72 - part.size(), 'T') + part);
    // Filled in input order: the file holds exactly its thousand.
    CardList expected;
    for (int card = (file - 1) * 1000 + 1; card <= (file - 1) * 1000 + sizes[file - 1]; ++card) {
      expected.emplace_back("Question " + std::to_string(card), "Answer " + std::to_string(card));
    }
    // The loader orders by text, not by number, so "Question 10" comes before "Question 2"; the
    // expected cards need the same sort before comparing.
    EXPECT_EQ(cards, SortedAsLoaded(expected));
  }
}

TEST(ConvertFilesTest, ExactlyAThousandCardsGoToOneFile) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("k.tsv", NumberedDeck(1000));
  const ConvertRun run = Convert(OptionsFor("k.tsv"));
  // A thousand cards still fit in one file, and its name then carries no part number.
  EXPECT_EQ(run.Out, "wrote k.xel: 1000 cards (0 changed, 0 dropped)\n");
  EXPECT_EQ(LoadedCards(tree.Path("k.xel")).size(), 1000u);
}

// Each refusal leaves every file as it was and writes nothing.
TEST(ConvertFilesTest, RefusalsLeaveEveryFileAsItWas) {
  struct Refusal {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Files;  // before
    std::string Input, Output;
    bool Force;
    std::string Said;
  };
  const std::string deck = "sun : Sonne\n";
  // "./d.xel" is another spelling of the input, so comparing the two strings would not be enough,
  // and Force does not lift that refusal. In the split row 2100 cards need three files and the
  // second name is taken: big-1.xel must not appear either, so convert cannot write parts as it
  // goes and stop at the taken one.
  const std::vector<Refusal> refusals = {
      {"existing output",
       {{"d.txt", deck}, {"d.xel", "old\r\nx:yyyy\r\n"}},
       "d.txt",
       "",
       false,
       "d.xel exists: --force replaces it"},
      {"output is the input",
       {{"d.xel", "T\r\nabc:def\r\n"}},
       "d.xel",
       "./d.xel",
       true,
       "./d.xel is the input file"},
      {"default output is the input",
       {{"d.xel", "T\r\nabc:def\r\n"}},
       "d.xel",
       "",
       true,
       "d.xel is the input file"},
      {"missing input", {{"other", "x"}}, "nothing.txt", "", false, "cannot be read"},
      {"input is a folder", {{"other", "x"}}, ".", "out.xel", false, "is a directory"},
      {"an existing part of a split",
       {{"big.tsv", NumberedDeck(2100)}, {"big-2.xel", "keep"}},
       "big.tsv",
       "",
       false,
       "big-2.xel exists"},
      {"no folder for the output",
       {{"d.txt", deck}},
       "d.txt",
       "no/such/out.xel",
       false,
       "no folder no/such"},
  };
  for (const Refusal& refusal : refusals) {
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    for (const auto& [name, bytes] : refusal.Files) tree.WriteFile(name, bytes);
    // Taken after the setup files are written; comparing names and bytes catches a changed file as
    // well as a new one.
    const auto before = FolderBytes(tree.Root);
    ConvertOptions options = OptionsFor(refusal.Input, refusal.Output);
    options.Force = refusal.Force;
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, ExitTrouble) << refusal.What;
    EXPECT_NE(run.Err.find(refusal.Said), std::string::npos) << refusal.What << ": " << run.Err;
    EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << refusal.What;
    EXPECT_EQ(run.Out, "") << refusal.What;
    EXPECT_EQ(FolderBytes(tree.Root), before) << refusal.What;
  }
}

TEST(ConvertFilesTest, ForceReplacesAnExistingOutput) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("d.txt", "sun : Sonne\n");
  tree.WriteFile("d.xel", "old\r\nx:yyyy\r\n");
  ConvertOptions options = OptionsFor("d.txt");
  // The files are those of the first refusal row, so Force alone turns the refusal into a
  // replacement.
  options.Force = true;
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(FileBytes(tree.Path("d.xel")), "d\r\nsun:Sonne\r\n");
  EXPECT_EQ(FolderBytes(tree.Root).size(), 2u);  // no temporary file left
}

TEST(ConvertFilesTest, ADeckGoesToStandardOutputWithTheSummaryOnStandardError) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("d.txt", "sun : Sonne\n");
  ConvertOptions options = OptionsFor("d.txt", "-");
  options.Title = "Sky";
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads);
  EXPECT_EQ(run.Out, "Sky\r\nsun:Sonne\r\n");
  // The deck itself occupies standard output here, so a summary there would become part of it.
  EXPECT_NE(run.Err.find("wrote -: 1 cards (0 changed, 0 dropped)"), std::string::npos);
  EXPECT_EQ(FolderBytes(tree.Root).size(), 1u);
  // Too many cards for one file cannot go there.
  tree.WriteFile("big.tsv", NumberedDeck(1001));
  const ConvertRun big = Convert(OptionsFor("big.tsv", "-"));
  EXPECT_EQ(big.Status, ExitTrouble);
  // 1001 cards would need two files. The refusal has to come before the first byte, since output
  // already sent could not be taken back.
  EXPECT_EQ(big.Out, "");
}

// Standard input is read once, spooled, and read again to split it.
// The conversion with the bytes on standard input, through a pipe fed by a child process.
ConvertRun ConvertFromPipe(const std::string& bytes, const ConvertOptions& options) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
      if (count <= 0) _exit(1);
      done += static_cast<std::size_t>(count);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  const int savedInput = dup(0);
  dup2(pipeEnds[0], 0);
  close(pipeEnds[0]);
  const ConvertRun run = Convert(options);
  dup2(savedInput, 0);
  close(savedInput);
  kill(child, SIGKILL);  // one that reads no further leaves the writer blocked
  waitpid(child, nullptr, 0);
  return run;
}

TEST(ConvertFilesTest, StandardInputIsSpooledAndSplit) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  ConvertOptions options = OptionsFor("-", "piped.xel");
  options.From = DeckFormat::Tsv;
  const ConvertRun run = ConvertFromPipe(NumberedDeck(1500), options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(run.Out,
            "wrote piped-1.xel: 1000 cards (0 changed, 0 dropped)\n"
            "wrote piped-2.xel: 500 cards (0 changed, 0 dropped)\n");
  std::string title;
  EXPECT_EQ(LoadedCards(tree.Path("piped-2.xel"), &title).size(), 500u);
  EXPECT_EQ(title, "Deck (2 of 2)");
}

// Endless zero bytes through a pipe end the input: the text before them is read.
TEST(ConvertFilesTest, EndlessZerosThroughAPipeEndTheInput) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  ConvertOptions options = OptionsFor("-", "piped.xel");
  options.From = DeckFormat::Text;
  const ConvertRun run = ConvertFromPipe(
      "first : card\n" + std::string(std::size_t{17} << 20, '\0') + "x : y\n", options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(run.Err, "-: note: 16 MB of nothing but zero bytes: the rest, if any, is not read\n");
  EXPECT_EQ(LoadedCards(tree.Path("piped.xel")), (CardList{{"First", "Card"}}));
}

TEST(ConvertFilesTest, NoCardAtAllWritesNothing) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("empty.txt", "# only a comment\n");
  tree.WriteFile("lost.txt", "no separator here\n");
  const ConvertRun empty = Convert(OptionsFor("empty.txt"));
  // A file of comments holds no card to lose, so it ends as trouble; a line that had to be dropped
  // ends as lost.
  EXPECT_EQ(empty.Status, ExitTrouble);
  const ConvertRun lost = Convert(OptionsFor("lost.txt"));
  EXPECT_EQ(lost.Status, ExitLost);
  EXPECT_NE(lost.Err.find("lost.txt:1: warning: no ':'"), std::string::npos);
  EXPECT_EQ(FolderBytes(tree.Root).size(), 2u);
}

}  // namespace

namespace {

// An input that is no deck is named as what it is; standard input closed is said so.
TEST(ConvertFilesTest, InputsThatAreNoDeckSayWhatTheyAre) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.MakeDirectory("folder");
  const int socketHandle = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket");
  ASSERT_EQ(bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string Input, Error;
  } cases[] = {{"folder", "folder: error: is a directory, not a deck; nothing written\n"},
               {"socket", "socket: error: is a socket, not a deck; nothing written\n"}};
  for (const auto& c : cases) {
    const ConvertRun run = Convert(OptionsFor(c.Input, "out.xel"));
    EXPECT_EQ(run.Status, ExitTrouble) << c.Input;
    EXPECT_EQ(run.Err, c.Error);
  }
  close(socketHandle);
  // Standard input closed: the program itself, run without it.
  const pid_t child = fork();
  if (child == 0) {
    const int err = open("err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(127);
    close(0);
    execl(XEL_DECK_PROGRAM, XEL_DECK_PROGRAM, "convert", "-", "out.xel", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ExitTrouble);
  EXPECT_EQ(FileBytes(tree.Path("err")), "-: error: standard input is closed; nothing written\n");
  EXPECT_NE(access(tree.Path("out.xel").c_str(), F_OK), 0);
}

// A sparse file's holes are passed over, not read: 64 GB of hole between two cards.
TEST(ConvertFilesTest, HolesOfASparseFileArePassedOver) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  const int handle = open("sparse.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(handle, 0);
  const std::string first = "first : card\n", last = "last : card\n";
  const off_t hole = off_t{64} << 30;
  ASSERT_EQ(write(handle, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  ASSERT_EQ(pwrite(handle, last.data(), last.size(), hole), static_cast<ssize_t>(last.size()));
  close(handle);
  const ConvertRun run = Convert(OptionsFor("sparse.txt", "out.xel"));
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(LoadedCards(tree.Path("out.xel")), (CardList{{"First", "Card"}, {"Last", "Card"}}));
}

}  // namespace
