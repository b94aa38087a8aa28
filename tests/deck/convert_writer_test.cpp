// What convert leaves on disk: only regular files written, through links; a split set all in
// place or none, whatever interrupts its commit; two conversions at once; signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "deck/convert.h"
#include "deck/deck_test_support.h"
#include "deck/deck_writer.h"
#include "deck/findings.h"

namespace {

std::string NumberedDeck(int cards, const std::string& word = "question") {
  std::string text;
  for (int card = 1; card <= cards; ++card) {
    text += word + " " + std::to_string(card) + "\tanswer " + std::to_string(card) + "\n";
  }
  return text;
}

// What a name in the folder is, as a test compares it: a file's bytes, a link's target, or
// the kind of anything else (never opened, so that a FIFO cannot block the test).
std::string Entry(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  if (S_ISLNK(status.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
  if (S_ISREG(status.st_mode)) return FileBytes(path);
  if (S_ISDIR(status.st_mode)) return "directory";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISSOCK(status.st_mode)) return "socket";
  if (S_ISCHR(status.st_mode)) return "character device";
  return "other";
}

std::map<std::string, std::string> FolderEntries(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    entries[entry.path().filename().string()] = Entry(entry.path().string());
  }
  return entries;
}

constexpr uid_t OtherUser = 4321;  // a user of no one's, for files made as root

// Each name of the folder: what it is (as Entry) and its owner.
std::map<std::string, std::string> OwnedEntries(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    entries[entry.path().filename().string()] =
        Entry(entry.path().string()) + " (user " + std::to_string(status.st_uid) + ")";
  }
  return entries;
}

bool HasHiddenFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".xel-deck", 0) == 0) return true;
  }
  return false;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

ConvertOptions OptionsFor(const std::string& input, const std::string& output, bool force) {
  ConvertOptions options;
  options.Input = input;
  options.Output = output;
  options.Force = force;
  return options;
}

const std::string NewDeck = "d\r\nsun:Sonne\r\n";
const std::string OldDeck = "old\r\nx:yyyy\r\n";

TEST(ConvertWriterTest, OnlyRegularFilesAreWrittenAndLinksAreWrittenThrough) {
  enum class Kind { New, Regular, LinkToFile, DanglingLink, LinkToFifo, Fifo, Directory, Socket };
  struct Case {
    const char* What;
    Kind Output;
    bool Force;
    int Status;
    const char* Said;    // in the error; empty when none
    std::string After;   // out.xel afterwards
    std::string Target;  // target.xel afterwards
  };
  const std::string link = "link to target.xel";
  const std::vector<Case> cases = {
      {"a new name", Kind::New, false, ExitLoads, "", NewDeck, "missing"},
      {"a file", Kind::Regular, false, ExitTrouble, "out.xel exists: --force replaces it", OldDeck,
       "missing"},
      {"a file, --force", Kind::Regular, true, ExitLoads, "", NewDeck, "missing"},
      {"a link to a file", Kind::LinkToFile, false, ExitTrouble, "exists: --force", link, OldDeck},
      {"a link to a file, --force", Kind::LinkToFile, true, ExitLoads, "", link, NewDeck},
      {"a dangling link", Kind::DanglingLink, false, ExitTrouble,
       "out.xel is a link to ./target.xel, which does not exist: --force writes it", link,
       "missing"},
      {"a dangling link, --force", Kind::DanglingLink, true, ExitLoads, "", link, NewDeck},
      {"a link to a FIFO, --force", Kind::LinkToFifo, true, ExitTrouble,
       "out.xel is a FIFO: only regular files are written", link, "fifo"},
      {"a FIFO", Kind::Fifo, false, ExitTrouble, "out.xel is a FIFO: only regular files", "fifo",
       "missing"},
      {"a FIFO, --force", Kind::Fifo, true, ExitTrouble, "out.xel is a FIFO: only regular", "fifo",
       "missing"},
      {"a directory, --force", Kind::Directory, true, ExitTrouble,
       "out.xel is a directory: only regular files are written", "directory", "missing"},
      {"a socket, --force", Kind::Socket, true, ExitTrouble,
       "out.xel is a socket: only regular files are written", "socket", "missing"},
  };
  for (const Case& test : cases) {
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    tree.WriteFile("d.txt", "sun : Sonne\n");
    const std::string out = tree.Path("out.xel");
    switch (test.Output) {
      case Kind::New:
        break;
      case Kind::Regular:
        tree.WriteFile("out.xel", OldDeck);
        chmod(out.c_str(), 0640);
        break;
      case Kind::LinkToFile:
        tree.WriteFile("target.xel", OldDeck);
        chmod(tree.Path("target.xel").c_str(), 0604);
        symlink("target.xel", out.c_str());
        break;
      case Kind::DanglingLink:
        symlink("target.xel", out.c_str());
        break;
      case Kind::LinkToFifo:
        mkfifo(tree.Path("target.xel").c_str(), 0644);
        symlink("target.xel", out.c_str());
        break;
      case Kind::Fifo:
        mkfifo(out.c_str(), 0644);
        break;
      case Kind::Directory:
        tree.MakeDirectory("out.xel");
        break;
      case Kind::Socket: {
        const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, out.c_str(), sizeof address.sun_path - 1);
        bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(handle);
        break;
      }
    }
    const mode_t modeBefore =
        test.Output == Kind::LinkToFile ? ModeOf(tree.Path("target.xel")) : ModeOf(out);
    ConvertOptions options = OptionsFor("d.txt", "out.xel", test.Force);
    options.Title = "d";
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, test.Status) << test.What << ": " << run.Err;
    if (*test.Said) {
      EXPECT_NE(run.Err.find(test.Said), std::string::npos) << test.What << ": " << run.Err;
      EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << test.What;
      EXPECT_EQ(run.Out, "") << test.What;
    }
    if (test.Output >= Kind::LinkToFifo) {  // refused whatever the options: none offered
      EXPECT_EQ(run.Err.find("--force"), std::string::npos) << test.What << ": " << run.Err;
    }
    EXPECT_EQ(Entry(out), test.After) << test.What;
    EXPECT_EQ(Entry(tree.Path("target.xel")), test.Target) << test.What;
    if (test.Force && test.Status == ExitLoads && test.Output != Kind::DanglingLink) {
      // The replaced file's mode is kept.
      EXPECT_EQ(ModeOf(out), modeBefore) << test.What;
    }
    EXPECT_FALSE(HasHiddenFile(tree.Root)) << test.What;
  }
}

TEST(ConvertWriterTest, PartsAreNumberedToOneWidth) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("n.tsv", NumberedDeck(10001));
  const ConvertRun run = Convert(OptionsFor("n.tsv", "", false));
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "wrote n-01.xel: 1000 cards (0 changed, 0 dropped)");
  EXPECT_EQ(lines[9], "wrote n-10.xel: 1000 cards (0 changed, 0 dropped)");
  EXPECT_EQ(lines[10], "wrote n-11.xel: 1 cards (0 changed, 0 dropped)");
  std::string title;
  EXPECT_EQ(LoadedCards(tree.Path("n-11.xel"), &title).size(), 1u);
  EXPECT_EQ(title, "n (11 of 11)");
}

// The fault that interrupts the commit in the test below.
struct CommitFault {
  std::size_t AtPart = 0;
  std::function<int()> Act;
};
CommitFault* activeFault = nullptr;

int FaultAtStep(std::size_t index) {
  return activeFault && index == activeFault->AtPart ? activeFault->Act() : 0;
}

void NoteSignal(int signal) { WriterLeavesOnSignal(signal); }

// A file system without renameat2's exchange and no-replace: what the writer does there.
int NoRenameFlags(int, const char*, int, const char*, unsigned int) {
  errno = EINVAL;
  return -1;
}

// Runs body once with the kernel's renameat2 and once as on a file system without its flags.
void WithEachRenameWay(const std::function<void(const std::string& way)>& body) {
  for (const bool flags : {true, false}) {
    RenameWithFlags = flags ? renameat2 : NoRenameFlags;
    body(flags ? "" : ", no renameat2 flags");
  }
  RenameWithFlags = renameat2;
}

TEST(ConvertWriterTest, ASplitSetIsPutInPlaceWhollyOrNotAtAll) {
  struct Case {
    const char* What;
    bool OlderSet;  // big-1..3.xel there before, replaced with --force
    std::size_t AtPart;
    std::function<int(const TemporaryTree&)> Act;
    const char* Said;
    std::string Intruder;  // what another process put at big-2.xel; empty when none
  };
  const auto appear = [](const TemporaryTree& tree) {
    tree.WriteFile("big-2.xel", "theirs");
    return 0;
  };
  const auto failRename = [](const TemporaryTree&) { return EIO; };
  const auto signalNow = [](const TemporaryTree&) {
    raise(SIGTERM);
    return 0;
  };
  const auto replace = [](const TemporaryTree& tree) {
    tree.WriteFile("big-2.new", "theirs");
    std::rename(tree.Path("big-2.new").c_str(), tree.Path("big-2.xel").c_str());
    return 0;
  };
  const std::vector<Case> cases = {
      {"a part appears", false, 1, appear, "big-2.xel appeared while", "theirs"},
      {"a rename fails", false, 2, failRename, "cannot put big-3.xel in place", ""},
      {"a signal", false, 1, signalNow, "interrupted by SIGTERM", ""},
      {"--force: a part is replaced", true, 1, replace, "big-2.xel changed while", "theirs"},
      {"--force: a rename fails", true, 2, failRename, "cannot put big-3.xel in place", ""},
      {"--force: a signal", true, 2, signalNow, "interrupted by SIGTERM", ""},
      {"--force: a signal at the first part", true, 0, signalNow, "interrupted by SIGTERM", ""},
  };
  struct sigaction saved {};
  struct sigaction noting {};
  noting.sa_handler = NoteSignal;
  sigaction(SIGTERM, &noting, &saved);
  WithEachRenameWay([&](const std::string& way) {
    for (const Case& test : cases) {
      TemporaryTree tree;
      WorkingDirectory inTree(tree.Root);
      tree.WriteFile("big.tsv", NumberedDeck(2500));
      tree.WriteFile("other.xel", OldDeck);
      if (test.OlderSet) {
        for (const char* part : {"big-1.xel", "big-2.xel", "big-3.xel"}) {
          tree.WriteFile(part, std::string("older ") + part);
        }
      }
      auto expected = FolderEntries(tree.Root);
      if (!test.Intruder.empty()) expected["big-2.xel"] = test.Intruder;
      CommitFault fault{test.AtPart, [&]() { return test.Act(tree); }};
      activeFault = &fault;
      CommitStepFault = FaultAtStep;
      const ConvertRun run = Convert(OptionsFor("big.tsv", "", test.OlderSet));
      CommitStepFault = nullptr;
      activeFault = nullptr;
      const int signal = TakePendingSignal();
      const bool signalled = std::string(test.Said).find("SIGTERM") != std::string::npos;
      EXPECT_EQ(signal, signalled ? SIGTERM : 0) << test.What << way;
      EXPECT_EQ(run.Status, ExitTrouble) << test.What << way << ": " << run.Err;
      EXPECT_NE(run.Err.find(test.Said), std::string::npos) << test.What << way << ": " << run.Err;
      EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << test.What << way;
      EXPECT_EQ(run.Out, "") << test.What << way;
      EXPECT_EQ(FolderEntries(tree.Root), expected) << test.What << way;
    }
  });
  sigaction(SIGTERM, &saved, nullptr);
  // Without a fault the same set is put in place, the older one replaced.
  WithEachRenameWay([](const std::string& way) {
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    tree.WriteFile("big.tsv", NumberedDeck(2500));
    tree.WriteFile("big-2.xel", "older");
    EXPECT_EQ(Convert(OptionsFor("big.tsv", "", true)).Status, ExitLoads) << way;
    EXPECT_EQ(FolderEntries(tree.Root).size(), 4u) << way;
    EXPECT_EQ(LoadedCards(tree.Path("big-2.xel")).size(), 1000u) << way;
  });
}

// A split set's parts that lead into two folders: refused before anything is written, since
// one folder's journal undoes a commit.
TEST(ConvertWriterTest, ASplitSetIsWrittenIntoOneFolder) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("big.tsv", NumberedDeck(2500));
  tree.MakeDirectory("elsewhere");
  symlink("elsewhere/big-2.xel", tree.Path("big-2.xel").c_str());
  const auto before = FolderEntries(tree.Root);
  const ConvertRun run = Convert(OptionsFor("big.tsv", "", true));
  EXPECT_EQ(run.Status, ExitTrouble);
  EXPECT_NE(run.Err.find("big-2.xel leads into ./elsewhere, not into the folder of big-1.xel"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(FolderEntries(tree.Root), before);
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("elsewhere")));
}

int WaitFor(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The step of the commit at which the test's child is killed.
std::size_t killAtStep = 0;
int KillAtStep(std::size_t index) {
  if (index == killAtStep) raise(SIGKILL);
  return 0;
}

// A writer killed outright (SIGKILL, a crash, a power cut) at each step of a split set's
// commit: the next conversion into the folder finds its journal and puts the older state back,
// up to the commit point (every part in place and the folder synced); after it, the new set
// stays. A new set and one over older parts, with renameat2's flags and without; a part that
// another process replaced meanwhile is theirs and stays.
TEST(ConvertWriterTest, AWriterKilledWithinItsCommitIsUndoneByTheNext) {
  TemporaryTree reference;
  reference.WriteFile("big.tsv", NumberedDeck(2500));
  std::map<std::string, std::string> newParts;
  {
    WorkingDirectory inReference(reference.Root);
    ASSERT_EQ(Convert(OptionsFor("big.tsv", "", false)).Status, ExitLoads);
    newParts = FolderEntries(reference.Root);
    newParts.erase("big.tsv");
  }
  constexpr std::size_t Parts = 3;
  struct Step {
    std::size_t KilledAt;  // before part N is put in place; Parts: before the commit point
    bool Theirs;           // big-1.xel replaced by another process before the next run
  };
  const Step steps[] = {{0, false},     {1, false},         {2, false},
                        {Parts, false}, {Parts + 1, false}, {2, true}};
  WithEachRenameWay([&](const std::string& way) {
    for (const bool olderSet : {false, true}) {
      for (const auto [step, theirs] : steps) {
        const std::string what = std::string(olderSet ? "over older parts" : "new parts") + way +
                                 ", killed at step " + std::to_string(step) +
                                 (theirs ? ", big-1.xel theirs" : "");
        TemporaryTree tree;
        WorkingDirectory inTree(tree.Root);
        tree.WriteFile("big.tsv", NumberedDeck(2500));
        tree.WriteFile("small.txt", "sun : Sonne\n");
        tree.WriteFile("other.xel", OldDeck);
        if (olderSet) {
          tree.WriteFile("big-1.xel", "older 1");
          tree.WriteFile("big-3.xel", "older 3");
        }
        auto expected = FolderEntries(tree.Root);
        if (step > Parts) {
          for (const auto& [name, bytes] : newParts) expected[name] = bytes;
        }
        const pid_t child = fork();
        if (child == 0) {
          const int quiet = open("/dev/null", O_WRONLY);
          dup2(quiet, 1);
          dup2(quiet, 2);
          killAtStep = step;
          CommitStepFault = KillAtStep;
          RunConvert(OptionsFor("big.tsv", "", olderSet));
          _exit(0);
        }
        const int status = WaitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
        if (theirs) {
          tree.WriteFile("theirs", "theirs");
          std::rename(tree.Path("theirs").c_str(), tree.Path("big-1.xel").c_str());
          expected["big-1.xel"] = "theirs";
        }
        const ConvertRun next = Convert(OptionsFor("small.txt", "s.xel", false));
        EXPECT_EQ(next.Status, ExitLoads) << what << ": " << next.Err;
        auto after = FolderEntries(tree.Root);
        after.erase("s.xel");
        EXPECT_EQ(after, expected) << what;
      }
    }
  });
}

// ---- The real program ----------------------------------------------------------------------

// Starts xel-deck with standard output and error to files (out "": standard output closed).
pid_t StartDeck(const std::vector<std::string>& arguments, const std::string& out,
                const std::string& err, int outFlags = O_TRUNC) {
  const pid_t process = fork();
  if (process == 0) {
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | outFlags, 0644);
    const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(output, 1);
    dup2(error, 2);
    if (out.empty()) close(1);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(XEL_DECK_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.data()));
    argv.push_back(nullptr);
    execv(XEL_DECK_PROGRAM, argv.data());
    _exit(127);
  }
  return process;
}

// The titles of the parts of name that are in the folder, in order.
std::vector<std::string> PartTitles(const TemporaryTree& tree, const std::string& stem, int parts) {
  std::vector<std::string> titles;
  for (int part = 1; part <= parts; ++part) {
    std::string number = std::to_string(part);
    number.insert(0, std::to_string(parts).size() - number.size(), '0');
    const std::string path = tree.Path("out/" + stem + "-" + number + ".xel");
    if (!std::filesystem::exists(path)) continue;
    std::string title;
    LoadedCards(path, &title);
    titles.push_back(title.substr(0, title.find(' ')));
  }
  return titles;
}

// Waits up to 5 seconds for text to appear in the file.
void WaitForText(const std::string& path, const std::string& text) {
  for (int tries = 0; tries < 500 && FileBytes(path).find(text) == std::string::npos; ++tries) {
    usleep(10000);
  }
}

// A conversion into a folder that another writer holds waits for it, and says so.
TEST(ConvertWriterTest, AConversionWaitsForTheFoldersLock) {
  TemporaryTree tree;
  tree.MakeDirectory("out");
  tree.WriteFile("d.txt", "sun : Sonne\n");
  tree.WriteFile("out/c.xel", NewDeck);
  const int folder = open(tree.Path("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  const pid_t waiting = StartDeck({"convert", tree.Path("d.txt"), tree.Path("out/d.xel")},
                                  tree.Path("w.out"), tree.Path("w.err"));
  WaitForText(tree.Path("w.err"), "waiting");
  EXPECT_NE(FileBytes(tree.Path("w.err")).find("out: note: waiting for another xel-deck writing"),
            std::string::npos)
      << FileBytes(tree.Path("w.err"));
  EXPECT_EQ(Entry(tree.Path("out/d.xel")), "missing");  // nothing done while it waits
  // Runs that only read take no lock: they end while the folder is held.
  for (const std::vector<std::string>& reading :
       {std::vector<std::string>{"check", tree.Path("out/c.xel")},
        std::vector<std::string>{"convert", tree.Path("out/c.xel"), "-"}}) {
    const pid_t reader = StartDeck(reading, tree.Path("r.out"), tree.Path("r.err"));
    int status = -1;
    for (int tries = 0; tries < 500 && waitpid(reader, &status, WNOHANG) == 0; ++tries) {
      usleep(10000);
    }
    if (status == -1) {
      kill(reader, SIGKILL);
      WaitFor(reader);
    }
    EXPECT_EQ(status, 0) << reading[0] << ": " << FileBytes(tree.Path("r.err"));
  }
  close(folder);
  EXPECT_EQ(WaitFor(waiting), 0);
  EXPECT_EQ(LoadedCards(tree.Path("out/d.xel")).size(), 1u);
}

// Any process that can open the folder can hold its lock (here as `flock -s FOLDER` does): a
// conversion waits a while for it (shortened here), then ends with nothing written; Ctrl-C
// ends the wait likewise.
TEST(ConvertWriterTest, AFolderLockedTooLongEndsTheConversion) {
  TemporaryTree tree;
  tree.MakeDirectory("out");
  tree.WriteFile("d.txt", "sun : Sonne\n");
  tree.WriteFile("out/c.xel", NewDeck);
  const int folder = open(tree.Path("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(folder, LOCK_SH), 0);
  const auto before = OwnedEntries(tree.Path("out"));
  FolderLockMilliseconds = 200;
  const ConvertRun run = Convert(OptionsFor(tree.Path("d.txt"), tree.Path("out/d.xel"), false));
  FolderLockMilliseconds = 30000;
  EXPECT_EQ(run.Status, ExitTrouble);
  EXPECT_NE(run.Err.find(tree.Path("out") + " is locked by another process; nothing written"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(OwnedEntries(tree.Path("out")), before);
  const pid_t waiting = StartDeck({"convert", tree.Path("d.txt"), tree.Path("out/d.xel")},
                                  tree.Path("w.out"), tree.Path("w.err"));
  WaitForText(tree.Path("w.err"), "waiting");
  kill(waiting, SIGINT);
  const int status = WaitFor(waiting);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(OwnedEntries(tree.Path("out")), before);
  close(folder);
}

TEST(ConvertWriterTest, TwoConversionsOfTheSameNamesNeverMix) {
  TemporaryTree tree;
  tree.MakeDirectory("out");
  tree.WriteFile("alpha.tsv", NumberedDeck(20000, "alpha"));
  tree.WriteFile("beta.tsv", NumberedDeck(20000, "beta"));
  const std::string output = tree.Path("out/deck.xel");
  for (int round = 0; round < 6; ++round) {
    const bool force = round % 2 == 1;
    std::vector<std::string> alpha = {"convert", tree.Path("alpha.tsv"), output};
    std::vector<std::string> beta = {"convert", tree.Path("beta.tsv"), output};
    if (force) {
      alpha.insert(alpha.begin() + 1, "--force");
      beta.insert(beta.begin() + 1, "--force");
    } else {
      std::filesystem::remove_all(tree.Path("out"));
      tree.MakeDirectory("out");
    }
    const pid_t first = StartDeck(alpha, tree.Path("a.out"), tree.Path("a.err"));
    const pid_t second = StartDeck(beta, tree.Path("b.out"), tree.Path("b.err"));
    const int firstStatus = WaitFor(first);
    const int secondStatus = WaitFor(second);
    const std::vector<std::string> titles = PartTitles(tree, "deck", 20);
    ASSERT_EQ(titles.size(), 20u) << "round " << round;
    EXPECT_EQ(std::count(titles.begin(), titles.end(), titles[0]), 20) << "round " << round;
    EXPECT_FALSE(HasHiddenFile(tree.Path("out")));
    if (force) {  // the second waited for the first, then replaced the whole set
      EXPECT_EQ(firstStatus, 0) << FileBytes(tree.Path("a.err"));
      EXPECT_EQ(secondStatus, 0) << FileBytes(tree.Path("b.err"));
    } else {  // one wrote the set, the other found it there
      EXPECT_EQ(WEXITSTATUS(firstStatus) + WEXITSTATUS(secondStatus), ExitTrouble);
      const std::string refused = FileBytes(tree.Path(firstStatus == 0 ? "b.err" : "a.err"));
      EXPECT_NE(refused.find("exists: --force replaces it"), std::string::npos) << refused;
      EXPECT_EQ(titles[0], firstStatus == 0 ? "alpha" : "beta");
    }
  }
}

// SIGINT, SIGTERM, SIGHUP and SIGKILL at moments across a conversion of 300 parts: no
// hidden file left and the parts all in place or none (after SIGKILL once the next conversion
// in the folder has run).
TEST(ConvertWriterTest, SignalsLeaveNoFileBehindAndNoPartialSet) {
  TemporaryTree tree;
  tree.WriteFile("deck.tsv", NumberedDeck(300000));
  tree.WriteFile("small.tsv", NumberedDeck(10));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    for (int step = 0; step < 8; ++step) {
      std::filesystem::remove_all(tree.Path("out"));
      tree.MakeDirectory("out");
      const std::string what =
          std::string(sigabbrev_np(signal)) + " after " + std::to_string(step * 25) + " ms";
      const pid_t process = StartDeck({"convert", tree.Path("deck.tsv"), tree.Path("out/deck.xel")},
                                      tree.Path("run.out"), tree.Path("run.err"));
      usleep(static_cast<useconds_t>(step * 25000));
      kill(process, signal);
      const int status = WaitFor(process);
      EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0)
          << what << ": " << FileBytes(tree.Path("run.err"));
      if (signal == SIGKILL) {
        // Killed outright, a writer leaves its hidden files and a commit cut short to the
        // next one.
        const pid_t next = StartDeck({"convert", tree.Path("small.tsv"), tree.Path("out/s.xel")},
                                     tree.Path("run.out"), tree.Path("run.err"));
        EXPECT_EQ(WaitFor(next), 0) << what;
      }
      const std::size_t parts = PartTitles(tree, "deck", 300).size();
      EXPECT_TRUE(parts == 0 || parts == 300) << what << ": " << parts << " parts";
      EXPECT_FALSE(HasHiddenFile(tree.Path("out"))) << what;
    }
  }
}

// ---- Hostile folders ----------------------------------------------------------------------

// A name of the form writers give, of a writer that has ended (no process has the number).
const std::string EndedWriter = "2147483646-0123456789abcdef";
std::string EndedName(const std::string& tail) { return ".xel-deck-" + EndedWriter + "-" + tail; }

// A journal as writers write it: NUL-separated, one part put where older was.
std::string JournalOf(const std::string& mark, const std::string& part, const struct stat& placed,
                      const struct stat& older) {
  std::string bytes;
  for (const std::string& field :
       {std::string("xel-deck journal 2"), mark, std::string("1"), part,
        std::to_string(placed.st_dev), std::to_string(placed.st_ino), std::to_string(older.st_dev),
        std::to_string(older.st_ino), std::string("end")}) {
    bytes += field + '\0';
  }
  return bytes;
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// What others leave in a folder that all may write (1777), and what a conversion into it
// then does: only this user's regular files of a writer's name, of a writer that has ended,
// are acted on; anything else stays as it was (names, bytes, owners) and is named in a note.
// Another user's files are made as root (skipped otherwise); as root, a third user's file is
// there as well.
TEST(ConvertWriterTest, ARecoveryActsOnlyOnWhatThisUsersWriterMade) {
  const bool root = geteuid() == 0;
  const pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  struct Case {
    const char* What;
    bool NeedsRoot;
    std::function<void(const TemporaryTree&)> Plant;  // in shared/, beside victim.xel
    const char* Note;  // in standard error; empty: no note; null: not looked for
    std::function<void(std::map<std::string, std::string>&)> After;  // the folder's change
  };
  const auto own = [](const TemporaryTree& tree, const std::string& name, const char* bytes) {
    tree.WriteFile("shared/" + name, bytes);
  };
  const auto theirs = [&own](const TemporaryTree& tree, const std::string& name,
                             const char* bytes) {
    own(tree, name, bytes);
    lchown(tree.Path("shared/" + name).c_str(), OtherUser, OtherUser);
  };
  // A journal that names victim.xel as its new part and a planted file as the older one.
  const auto journal = [](const TemporaryTree& tree, const std::string& planted,
                          const std::string& mark) {
    return JournalOf(mark, "victim.xel", StatusOf(tree.Path("shared/victim.xel")),
                     StatusOf(tree.Path("shared/" + planted)));
  };
  const std::vector<Case> cases = {
      {"this user's journal of an ended writer: undone", false,
       [&](const TemporaryTree& tree) {
         own(tree, EndedName("2"), "older");
         own(tree, EndedName("1.journal"), "");
         tree.WriteFile("shared/" + EndedName("1.journal"),
                        journal(tree, EndedName("2"), EndedWriter));
       },
       "",
       [](auto& entries) {
         entries["victim.xel"] = entries[EndedName("2")];
         entries.erase(EndedName("2"));
         entries.erase(EndedName("1.journal"));
       }},
      {"another user's journal naming a victim, and its planted older file", true,
       [&](const TemporaryTree& tree) {
         theirs(tree, EndedName("2"), "planted");
         theirs(tree, EndedName("1.journal"), "");
         tree.WriteFile("shared/" + EndedName("1.journal"),
                        journal(tree, EndedName("2"), EndedWriter));
       },
       "1.journal: note: left alone: another user's file", nullptr},
      {"a journal of the old form naming a victim, and a planted older file", false,
       [&](const TemporaryTree& tree) {
         own(tree, ".xel-deck-2147483646-1", "planted");
         std::string bytes = journal(tree, ".xel-deck-2147483646-1", "");
         tree.WriteFile("shared/.xel-deck-2147483646-journal", bytes);
       },
       ".xel-deck-2147483646-journal: note: left alone: not a name xel-deck gives", nullptr},
      {"a FIFO journal", false,
       [](const TemporaryTree& tree) {
         mkfifo(tree.Path("shared/" + EndedName("1.journal")).c_str(), 0600);
       },
       "1.journal: note: left alone: a FIFO, not xel-deck's file", nullptr},
      {"a journal that is a link to the victim", false,
       [](const TemporaryTree& tree) {
         symlink("victim.xel", tree.Path("shared/" + EndedName("1.journal")).c_str());
       },
       "1.journal: note: left alone: a symbolic link, not xel-deck's file", nullptr},
      {"a huge journal of this user's: it and its writer's files stay", false,
       [&](const TemporaryTree& tree) {
         own(tree, EndedName("2"), "older");
         own(tree, EndedName("1.journal"), "");
         truncate(tree.Path("shared/" + EndedName("1.journal")).c_str(), 17 << 20);
       },
       "1.journal: note: left alone: larger than any journal xel-deck writes", nullptr},
      {"another user's hidden file of an ended writer", true,
       [&](const TemporaryTree& tree) { theirs(tree, EndedName("1"), "theirs"); },
       "-1: note: left alone: another user's file", nullptr},
      {"a directory of a writer's name", false,
       [](const TemporaryTree& tree) { tree.MakeDirectory("shared/" + EndedName("1")); },
       "-1: note: left alone: a directory, not xel-deck's file", nullptr},
      {"another user's empty files at the next processes' names", true,
       [&](const TemporaryTree& tree) {
         for (int next = 1; next <= 20; ++next) {
           theirs(tree, ".xel-deck-" + std::to_string(getpid() + next) + "-1", "");
         }
       },
       nullptr, nullptr},
      {"hidden files of this user's: an ended writer's removed, a live one's kept", false,
       [&](const TemporaryTree& tree) {
         own(tree, EndedName("1"), "left");
         own(tree, ".xel-deck-" + std::to_string(alive) + "-0123456789abcdef-1", "at work");
         own(tree, ".xel-deck-notes", "not a writer's");
       },
       "", [](auto& entries) { entries.erase(EndedName("1")); }},
  };
  std::vector<std::string> skipped;
  for (const Case& test : cases) {
    if (test.NeedsRoot && !root) {
      skipped.push_back(test.What);
      continue;
    }
    TemporaryTree tree;
    tree.MakeDirectory("shared");
    chmod(tree.Path("shared").c_str(), 01777);
    tree.WriteFile("d.txt", "sun : Sonne\n");
    tree.WriteFile("shared/victim.xel", "victim");
    if (root) {  // a third user's file beside it
      tree.WriteFile("shared/third.xel", "third");
      lchown(tree.Path("shared/third.xel").c_str(), OtherUser + 1, OtherUser + 1);
    }
    test.Plant(tree);
    auto expected = OwnedEntries(tree.Path("shared"));
    if (test.After) test.After(expected);
    WorkingDirectory inShared(tree.Path("shared"));
    const auto start = std::chrono::steady_clock::now();
    const ConvertRun run = Convert(OptionsFor(tree.Path("d.txt"), "d.xel", false));
    const auto took = std::chrono::steady_clock::now() - start;
    testing::Test::RecordProperty(
        test.What,
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()) +
            " us");
    EXPECT_EQ(run.Status, ExitLoads) << test.What << ": " << run.Err;
    if (test.Note && *test.Note) {
      EXPECT_NE(run.Err.find(test.Note), std::string::npos) << test.What << ": " << run.Err;
    } else if (test.Note) {
      EXPECT_EQ(run.Err.find("left alone"), std::string::npos) << test.What << ": " << run.Err;
    }
    auto after = OwnedEntries(tree.Path("shared"));
    EXPECT_EQ(LoadedCards(tree.Path("shared/d.xel")).size(), 1u) << test.What;
    after.erase("d.xel");
    EXPECT_EQ(after, expected) << test.What;
  }
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
  if (!skipped.empty()) {
    GTEST_SKIP() << "needs root for another user's files: " << skipped.size() << " cases ("
                 << skipped.front() << ", ...)";
  }
}

// A hidden name that someone takes while the set is written is passed over: here the second
// name that a file system without exchange needs for the older file.
TEST(ConvertWriterTest, AHiddenNameTakenMeanwhileIsPassedOver) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("d.txt", "sun : Sonne\n");
  tree.WriteFile("d.xel", OldDeck);
  static std::string squatted;
  CommitStepFault = [](std::size_t index) {
    if (index != 0) return 0;
    const std::string own = ".xel-deck-" + std::to_string(getpid()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(own, 0) == 0) squatted = name.substr(0, name.rfind('-') + 1) + "2";
    }
    std::ofstream(squatted) << "squatted";
    return 0;
  };
  RenameWithFlags = NoRenameFlags;
  const ConvertRun run = Convert(OptionsFor("d.txt", "d.xel", true));
  RenameWithFlags = renameat2;
  CommitStepFault = nullptr;
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(FileBytes(tree.Path("d.xel")), NewDeck);
  ASSERT_FALSE(squatted.empty());
  EXPECT_EQ(FileBytes(tree.Path(squatted)), "squatted");
  std::filesystem::remove(tree.Path(squatted));
  EXPECT_FALSE(HasHiddenFile(tree.Root));
}

// --force through a link, in folders as the kernel's protected_symlinks rule sees them: a
// link in a sticky folder that all may write is followed only when its owner is the user or
// the folder's owner, whatever the machine's setting. As root (other users' links and
// folders).
TEST(ConvertWriterTest, LinksAreFollowedAsTheKernelsProtectedSymlinksRuleAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for other users' links and folders";
  struct Case {
    const char* What;
    mode_t FolderMode;
    uid_t FolderOwner;
    uid_t LinkOwner;
    const char* Output;  // shared/out.xel, or a link of this user's to it
    bool Followed;
  };
  const std::vector<Case> cases = {
      {"another user's link in a sticky folder open to all", 01777, 0, OtherUser, "shared/out.xel",
       false},
      {"this user's link to such a link", 01777, 0, OtherUser, "hop.xel", false},
      {"another user's link in that user's sticky folder", 01777, OtherUser, OtherUser,
       "shared/out.xel", true},
      {"this user's link in another user's sticky folder", 01777, OtherUser, 0, "shared/out.xel",
       true},
      {"another user's link in a folder open to all, not sticky", 0777, 0, OtherUser,
       "shared/out.xel", true},
      {"another user's link in a sticky folder not open to all", 01775, 0, OtherUser,
       "shared/out.xel", true},
  };
  for (const Case& test : cases) {
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    tree.WriteFile("d.txt", "sun : Sonne\n");
    tree.WriteFile("target.xel", OldDeck);
    tree.MakeDirectory("shared");
    chmod("shared", test.FolderMode);
    lchown("shared", test.FolderOwner, test.FolderOwner);
    symlink("../target.xel", "shared/out.xel");
    lchown("shared/out.xel", test.LinkOwner, test.LinkOwner);
    symlink("shared/out.xel", "hop.xel");
    const auto before = OwnedEntries(tree.Path("shared"));
    ConvertOptions options = OptionsFor("d.txt", test.Output, true);
    options.Title = "d";
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, test.Followed ? ExitLoads : ExitTrouble) << test.What << ": " << run.Err;
    EXPECT_EQ(FileBytes(tree.Path("target.xel")), test.Followed ? NewDeck : OldDeck) << test.What;
    EXPECT_EQ(OwnedEntries(tree.Path("shared")), before) << test.What;
    if (!test.Followed) {
      EXPECT_NE(run.Err.find(std::string(test.Output) +
                             " leads through another user's link in a sticky folder open to all"),
                std::string::npos)
          << test.What << ": " << run.Err;
    }
  }
}

TEST(ConvertWriterTest, StandardOutput) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile("self.xel", "Self\r\nsun:Sonne\r\n");
  tree.MakeDirectory("tmp");
  // convert self.xel - >> self.xel: standard output is the input file.
  const pid_t same = StartDeck({"convert", "self.xel", "-"}, tree.Path("self.xel"),
                               tree.Path("same.err"), O_APPEND);
  EXPECT_EQ(WEXITSTATUS(WaitFor(same)), ExitTrouble);
  EXPECT_NE(FileBytes(tree.Path("same.err")).find("standard output is the input file"),
            std::string::npos)
      << FileBytes(tree.Path("same.err"));
  EXPECT_EQ(FileBytes(tree.Path("self.xel")), "Self\r\nsun:Sonne\r\n");
  // Standard output closed: the file is written and status 1 says that only the summary was
  // lost; the deck itself cannot go there.
  tree.WriteFile("d.txt", "sun : Sonne\n");
  const pid_t closed = StartDeck({"convert", "d.txt", "c.xel"}, "", tree.Path("c.err"));
  EXPECT_EQ(WEXITSTATUS(WaitFor(closed)), ExitLost) << FileBytes(tree.Path("c.err"));
  EXPECT_EQ(LoadedCards(tree.Path("c.xel")).size(), 1u);
  const pid_t none = StartDeck({"convert", "d.txt", "-"}, "", tree.Path("n.err"));
  EXPECT_EQ(WEXITSTATUS(WaitFor(none)), ExitTrouble);
  EXPECT_NE(FileBytes(tree.Path("n.err")).find("cannot write to standard output"),
            std::string::npos)
      << FileBytes(tree.Path("n.err"));
  // Into a pipe closed at the other end: ended by SIGPIPE, nothing left in TMPDIR.
  tree.WriteFile("long.tsv", NumberedDeck(1000, std::string(3000, 'q')));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    dup2(ends[1], 1);
    setenv("TMPDIR", "tmp", 1);
    std::signal(SIGPIPE, SIG_DFL);
    execl(XEL_DECK_PROGRAM, XEL_DECK_PROGRAM, "convert", "long.tsv", "-", nullptr);
    _exit(127);
  }
  close(ends[1]);
  char byte = 0;
  EXPECT_EQ(read(ends[0], &byte, 1), 1);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("tmp")));
}

// ---- In a mount namespace of the test's own ----------------------------------------------

// Makes this process's mounts its own (they end with it), or tells why it cannot.
bool PrivateMounts(std::string& why) {
  static int made = -1;
  if (made < 0) {
    made =
        unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!made) why = std::string("no mount namespace of its own: ") + std::strerror(errno);
  }
  return made == 1;
}

struct Mounted {
  std::string Path;
  Mounted(const std::string& path, const char* options) : Path(path) {
    std::filesystem::create_directories(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0) Path.clear();
  }
  ~Mounted() {
    if (!Path.empty()) umount2(Path.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
};

TEST(ConvertWriterTest, DevicesOtherUsersFilesAFullDiskAndNoProc) {
  std::string why;
  if (geteuid() != 0 || !PrivateMounts(why)) {
    GTEST_SKIP() << "needs root in a mount namespace of its own (devices, other users' files) "
                 << why;
  }
  TemporaryTree tree;
  const Mounted folder(tree.Path("ns"), "mode=0755");
  ASSERT_FALSE(folder.Path.empty());
  WorkingDirectory inFolder(folder.Path);
  tree.WriteFile("ns/d.txt", "sun : Sonne\n");
  // A device is refused, with or without --force.
  ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  for (const bool force : {false, true}) {
    const ConvertRun run = Convert(OptionsFor("d.txt", "null", force));
    EXPECT_EQ(run.Status, ExitTrouble);
    EXPECT_NE(run.Err.find("null is a character device: only regular files are written"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(Entry(folder.Path + "/null"), "character device");
  }
  // Another user's 0600 file keeps its owner, group and mode.
  tree.WriteFile("ns/theirs.xel", OldDeck);
  ASSERT_EQ(chown("theirs.xel", 4321, 4322), 0);
  chmod("theirs.xel", 0600);
  EXPECT_EQ(Convert(OptionsFor("d.txt", "theirs.xel", true)).Status, ExitLoads);
  struct stat status {};
  stat("theirs.xel", &status);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(LoadedCards(folder.Path + "/theirs.xel").size(), 1u);
  // A full disk: the error names the output, and nothing is left.
  {
    const Mounted full(folder.Path + "/full", "size=16k");
    tree.WriteFile("ns/big.tsv", NumberedDeck(3000));
    const ConvertRun run = Convert(OptionsFor("big.tsv", "full/big.xel", false));
    EXPECT_EQ(run.Status, ExitTrouble);
    EXPECT_NE(run.Err.find("cannot write full/big-"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path + "/full"));
  }
  // A summary that cannot be written once the files are in place: status 1, the files there.
  ASSERT_EQ(mknod("full-device", S_IFCHR | 0666, makedev(1, 7)), 0);
  const pid_t summary = StartDeck({"convert", "d.txt", "s.xel"}, "full-device", "s.err");
  EXPECT_EQ(WEXITSTATUS(WaitFor(summary)), ExitLost);
  EXPECT_NE(FileBytes("s.err").find("the files are written, but not their summary"),
            std::string::npos)
      << FileBytes("s.err");
  EXPECT_EQ(LoadedCards(folder.Path + "/s.xel").size(), 1u);
  // Without /proc the written files are still read back, and standard output too.
  {
    const Mounted noProc("/proc", "size=4k");
    ASSERT_FALSE(noProc.Path.empty());
    const ConvertRun run = Convert(OptionsFor("d.txt", "p.xel", false));
    EXPECT_EQ(run.Status, ExitLoads) << run.Err;
    ConvertOptions options = OptionsFor("d.txt", "-", false);
    options.Title = "d";
    const ConvertRun out = Convert(options);
    EXPECT_EQ(out.Status, ExitLoads) << out.Err;
    EXPECT_EQ(out.Out, NewDeck);
  }
  EXPECT_FALSE(HasHiddenFile(folder.Path));
}

}  // namespace
