// The real binary on a pseudo-terminal that the test controls: signals while the terminal
// reads and while it has stopped reading, stop and continue, and Ctrl-L. The test is the
// terminal: it reads what xel writes (or stops reading) and looks at the line's modes.
//
// The path of xel comes from the build (XEL_PROGRAM).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void SetSize(int descriptor, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(descriptor, TIOCSWINSZ, &size);
}

// The terminal xel starts on: its size, its TERM, and whether xel runs inside tmux.
struct Setting {
  int Rows = 25;
  int Columns = 80;
  const char* Term = "xterm-256color";
  bool InTmux = false;
  int Ignored = 0;     // a signal ignored when xel starts (as nohup leaves SIGHUP), 0 none
  bool Xterm = false;  // in xterm itself ($XTERM_VERSION set)
};

// xel on a pseudo-terminal, 80 x 25 unless told. The test keeps a descriptor of the
// terminal's own side as well, to read its modes and to see whether it takes more output.
struct Terminal {
  int Master = -1;
  int Slave = -1;
  pid_t Xel = -1;
  termios ModesAtStart{};
  std::string Output;  // everything read from xel so far

  explicit Terminal(const Setting& setting = {}) {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
    const std::string name = ptsname(Master);
    SetSize(Master, setting.Rows, setting.Columns);
    Slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(Slave, &ModesAtStart);
    Xel = fork();
    if (Xel == 0) {
      setsid();
      const int own = open(name.c_str(), O_RDWR);  // becomes the controlling terminal
      for (int stream = 0; stream <= 2; ++stream) dup2(own, stream);
      for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      setenv("TERM", setting.Term, 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("COLORTERM");
      unsetenv("STY");
      if (setting.InTmux) {
        setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
      } else {
        unsetenv("TMUX");
      }
      if (setting.Xterm) {
        setenv("XTERM_VERSION", "XTerm(379)", 1);
      } else {
        unsetenv("XTERM_VERSION");
      }
      if (setting.Ignored != 0) signal(setting.Ignored, SIG_IGN);
      execl(XEL_PROGRAM, XEL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~Terminal() {
    if (Xel > 0 && !Ended) {
      kill(Xel, SIGKILL);
      waitpid(Xel, nullptr, 0);
    }
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }

  // Reads what xel writes until it has been quiet for `quietSeconds`, for at most `most`.
  void ReadUntilQuiet(double quietSeconds = 0.3, double most = 10) {
    const auto start = Clock::now();
    auto lastByte = Clock::now();
    while (SecondsSince(start) < most && SecondsSince(lastByte) < quietSeconds) {
      pollfd source{Master, POLLIN, 0};
      if (poll(&source, 1, 20) <= 0) continue;
      char bytes[65536];
      const ssize_t count = read(Master, bytes, sizeof bytes);
      if (count <= 0) break;
      Output.append(bytes, static_cast<std::size_t>(count));
      lastByte = Clock::now();
    }
  }

  // Waits until the About box of start-up is drawn and everything sent has been read.
  void ReadStartUp() {
    ReadUntilQuiet(0.5, 20);
    ASSERT_GT(Output.size(), 500u) << "xel did not draw its start-up screen";
    Output.clear();
  }

  // True when the terminal's side takes no more output: a write there would block.
  bool OutputFull() {
    const int flags = fcntl(Slave, F_GETFL);
    fcntl(Slave, F_SETFL, flags | O_NONBLOCK);
    const ssize_t written = write(Slave, "\x18", 1);  // CAN: ignored by a terminal
    const bool full = written < 0 && errno == EAGAIN;
    fcntl(Slave, F_SETFL, flags);
    return full;
  }

  // Stops reading and makes xel repaint (a resize below 80 x 25 and back, each a whole
  // screen) until the terminal takes no more: xel's writes are then blocked.
  void StallOutput() {
    for (int round = 0; round < 5000 && !OutputFull(); ++round) {
      SetSize(Master, 20, 70);
      kill(Xel, SIGWINCH);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      SetSize(Master, 25, 80);
      kill(Xel, SIGWINCH);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(OutputFull()) << "the terminal never filled up";
  }

  // Waits up to `most` seconds for xel to end; false when it is still running.
  bool WaitForEnd(double most, int& status) {
    const auto start = Clock::now();
    while (SecondsSince(start) < most) {
      if (waitpid(Xel, &status, WNOHANG) == Xel) {
        Ended = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The process state letter from /proc ('T' stopped, 'S' sleeping, ...).
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(Xel) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
  }

  bool WaitForState(bool stopped, double most) {
    const auto start = Clock::now();
    while (SecondsSince(start) < most) {
      if ((State() == 'T') == stopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The line's modes are those xel found: canonical input, echo, signals, output processing.
  void ExpectModesAsFound() const {
    termios now{};
    ASSERT_EQ(tcgetattr(Slave, &now), 0);
    EXPECT_EQ(now.c_lflag, ModesAtStart.c_lflag);
    EXPECT_EQ(now.c_iflag, ModesAtStart.c_iflag);
    EXPECT_EQ(now.c_oflag, ModesAtStart.c_oflag);
    EXPECT_NE(now.c_lflag & ICANON, 0u);
  }

  bool InRawModes() const {
    termios now{};
    return tcgetattr(Slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
  }

  // Reads until the output holds `text` (from what was read since Output was last cleared),
  // for at most `most` seconds. False when it never came.
  bool ReadUntilShown(const std::string& text, double most) {
    const auto start = Clock::now();
    while (Output.find(text) == std::string::npos) {
      if (SecondsSince(start) >= most) return false;
      pollfd source{Master, POLLIN, 0};
      if (poll(&source, 1, 5) <= 0) continue;
      char bytes[65536];
      const ssize_t count = read(Master, bytes, sizeof bytes);
      if (count <= 0) return false;
      Output.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
  }

  // Types the bytes as one burst, as a terminal sends one key's sequence.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // From the About box of start-up: File / Open test, the Type box, and the name. Returns
  // when the loader's notice naming the file is shown.
  void StartLoading(const std::string& name, const std::string& shownName) {
    ReadStartUp();
    for (const char* key : {"\r", "\r", "\x1bOH", "\r", "t"}) {  // About, File, Home, Open
      Type(key);
      ReadUntilQuiet(0.15, 3);
    }
    ASSERT_NE(Output.find("Enter file name:"), std::string::npos) << "no Type box";
    Output.clear();
    Type(name + "\r");
    ASSERT_TRUE(ReadUntilShown(shownName, 5)) << "no notice of the load";
    Output.clear();
  }

  bool Ended = false;
};

// What xel sends to give the terminal back (xterm-256color): mouse reporting off, the
// cursor shown, the normal screen.
void ExpectFinishSequence(const std::string& output) {
  EXPECT_NE(output.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(output.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(output.find("\x1b[?1049l"), std::string::npos);
}

struct Ending {
  const char* Name;
  int Signal;      // 0: the first real-time signal that glibc leaves to programs
  int ExitStatus;  // -1: killed by the signal itself
};

// A failure names the case, not the bytes of the record.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.Name; }

int SignalOf(const Ending& ending) { return ending.Signal == 0 ? SIGRTMIN : ending.Signal; }

std::string NameOf(const testing::TestParamInfo<Ending>& info) { return info.param.Name; }

void ExpectEnding(int status, const Ending& ending) {
  if (ending.ExitStatus < 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SignalOf(ending));
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), ending.ExitStatus);
  }
}

// A signal while the terminal does not read: xel ends within a second all the same.
class EndingOnAStalledTerminal : public testing::TestWithParam<Ending> {};

TEST_P(EndingOnAStalledTerminal, EndsWithinASecondWithTheModesGivenBack) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  terminal.StallOutput();
  const auto sent = Clock::now();
  kill(terminal.Xel, SignalOf(GetParam()));
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel still runs 3 s after the signal";
  const double seconds = SecondsSince(sent);
  std::printf("      SIG%s to exit: %.3f s\n", GetParam().Name, seconds);
  EXPECT_LT(seconds, 1.0);
  ExpectEnding(status, GetParam());
  terminal.ExpectModesAsFound();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingOnAStalledTerminal,
                         testing::Values(Ending{"TERM", SIGTERM, -1}, Ending{"INT", SIGINT, -1},
                                         Ending{"HUP", SIGHUP, 1}, Ending{"USR1", SIGUSR1, -1}),
                         NameOf);

// Signals whose default action ends a program: the terminal is given back, then xel ends
// with the signal's own status.
class EndingOnAReadingTerminal : public testing::TestWithParam<Ending> {};

TEST_P(EndingOnAReadingTerminal, RestoresTheTerminalAndEndsWithTheSignal) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  kill(terminal.Xel, SignalOf(GetParam()));
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel still runs 3 s after the signal";
  ExpectEnding(status, GetParam());
  terminal.ReadUntilQuiet(0.2, 2);
  ExpectFinishSequence(terminal.Output);
  terminal.ExpectModesAsFound();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingOnAReadingTerminal,
                         testing::Values(Ending{"TERM", SIGTERM, -1}, Ending{"QUIT", SIGQUIT, -1},
                                         Ending{"USR1", SIGUSR1, -1}, Ending{"USR2", SIGUSR2, -1},
                                         Ending{"ALRM", SIGALRM, -1},
                                         Ending{"VTALRM", SIGVTALRM, -1},
                                         Ending{"PROF", SIGPROF, -1}, Ending{"XCPU", SIGXCPU, -1},
                                         Ending{"XFSZ", SIGXFSZ, -1}, Ending{"SYS", SIGSYS, -1},
                                         Ending{"TRAP", SIGTRAP, -1},
                                         Ending{"STKFLT", SIGSTKFLT, -1}, Ending{"PWR", SIGPWR, -1},
                                         Ending{"IO", SIGIO, -1}, Ending{"RTMIN", 0, -1}),
                         NameOf);

TEST(StopAndContinue, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  kill(terminal.Xel, SIGTSTP);
  ASSERT_TRUE(terminal.WaitForState(true, 2)) << "xel did not stop";
  terminal.ReadUntilQuiet(0.2, 2);
  ExpectFinishSequence(terminal.Output);
  terminal.ExpectModesAsFound();

  terminal.Output.clear();
  kill(terminal.Xel, SIGCONT);
  ASSERT_TRUE(terminal.WaitForState(false, 2));
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_NE(terminal.Output.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  EXPECT_TRUE(terminal.InRawModes());
  EXPECT_GT(terminal.Output.size(), 500u) << "the page was not sent again";

  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// A stop and a continue that both arrive while a write is blocked: the continue has undone
// the stop before xel gets to it, so xel must not stop for good.
TEST(StopAndContinue, BothWhileAWriteIsBlockedLeaveXelRunning) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  terminal.StallOutput();
  kill(terminal.Xel, SIGTSTP);
  kill(terminal.Xel, SIGCONT);
  terminal.ReadUntilQuiet(0.5, 10);  // the terminal reads again
  EXPECT_NE(terminal.State(), 'T') << "xel stopped with nobody left to continue it";
  EXPECT_TRUE(terminal.InRawModes());
  // A running xel answers Ctrl-L with the whole page.
  terminal.Output.clear();
  ASSERT_EQ(write(terminal.Master, "\x0c", 1), 1);
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 500u) << "xel does not answer";

  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel does not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  terminal.ExpectModesAsFound();
}

// A file that takes minutes to read: /proc/self/pagemap, 8 bytes for every page of the
// address space and no holes to pass over. The load looks at the terminal between reads.
const char SlowFile[] = "/proc/self/pagemap";
const char SlowFileShown[] = "/PROC/SELF/PAGEMAP";

// Esc ends the load as a file that could not be read, within a fraction of a second. A key
// typed during the load goes with it: the message waits for a key of its own.
TEST(LongLoad, EscEndsItAsAFileThatCouldNotBeOpened) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.StartLoading(SlowFile, SlowFileShown);
  terminal.Type("\r");  // typed while the load runs
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal.ReadUntilQuiet(0.05, 1);
  terminal.Output.clear();
  const auto pressed = Clock::now();
  terminal.Type("\x1b");
  ASSERT_TRUE(terminal.ReadUntilShown("Could not open:", 5)) << "Esc did not end the load";
  const double seconds = SecondsSince(pressed);
  std::printf("      Esc to \"Could not open:\": %.3f s\n", seconds);
  EXPECT_LT(seconds, 1.0);
  // The message stays: the Enter typed during the load did not close it.
  terminal.ReadUntilQuiet(0.4, 3);
  terminal.Output.clear();
  terminal.ReadUntilQuiet(0.3, 1);
  EXPECT_LT(terminal.Output.size(), 50u) << "the message did not wait for a key";
  terminal.Type("\r");  // Ok
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 100u) << "Enter did not close the message";
  terminal.Type("\x1bx");  // Alt-X, then Yes
  terminal.ReadUntilQuiet(0.3, 3);
  terminal.Type("\r");
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel did not quit";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  terminal.ExpectModesAsFound();
}

// A hang-up during the load ends Xel with status 1, as everywhere: the load acts on it,
// before the backstop that ends a busy Xel with the signal's own status.
TEST(LongLoad, HangUpEndsXelWithStatusOne) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.StartLoading(SlowFile, SlowFileShown);
  const auto sent = Clock::now();
  kill(terminal.Xel, SIGHUP);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel still runs 3 s after the hang-up";
  std::printf("      SIGHUP during the load to exit: %.3f s\n", SecondsSince(sent));
  EXPECT_LT(SecondsSince(sent), 0.9);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  terminal.ExpectModesAsFound();
}

// A stop during the load stops Xel at once with the terminal given back; continued, it takes
// the terminal again and the load goes on until Esc ends it.
TEST(LongLoad, StopAndContinueDuringIt) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.StartLoading(SlowFile, SlowFileShown);
  kill(terminal.Xel, SIGTSTP);
  ASSERT_TRUE(terminal.WaitForState(true, 0.9)) << "xel did not stop";
  terminal.ReadUntilQuiet(0.2, 2);
  ExpectFinishSequence(terminal.Output);
  terminal.ExpectModesAsFound();
  terminal.Output.clear();
  kill(terminal.Xel, SIGCONT);
  ASSERT_TRUE(terminal.WaitForState(false, 2));
  ASSERT_TRUE(terminal.ReadUntilShown(SlowFileShown, 3)) << "the notice was not shown again";
  EXPECT_TRUE(terminal.InRawModes());
  terminal.Output.clear();
  terminal.Type("\x1b");
  EXPECT_TRUE(terminal.ReadUntilShown("Could not open:", 3)) << "Esc did not end the load";
  EXPECT_NE(terminal.State(), 'T');
}

// A signal ignored by whoever started xel (nohup) stays ignored; the others still end it.
TEST(IgnoredSignal, StaysIgnored) {
  Setting setting;
  setting.Ignored = SIGHUP;
  Terminal terminal(setting);
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  kill(terminal.Xel, SIGHUP);
  int status = 0;
  EXPECT_FALSE(terminal.WaitForEnd(0.5, status)) << "a hang-up ended xel";
  kill(terminal.Xel, SIGTERM);
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel did not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  terminal.ReadUntilQuiet(0.2, 2);
  terminal.ExpectModesAsFound();
}

// ---------------------------------------------------------------------------------------------
// A terminal smaller than the page

const char TooSmall[] = "Xel needs a terminal of at least 80 x 25";
const char AskedToGrow[] = "\x1b[8;25;80t";
const char GivenBack[] = "\x1b[8;24;80t";  // the size of 80 x 24 asked for again
const char LeftAlternateScreen[] = "\x1b[?1049l";

// How the test ends xel: Alt-X and Yes from the desktop, or a signal.
struct Way {
  const char* Name;
  int Signal;      // 0: quit
  int ExitStatus;  // -1: killed by the signal itself
};

std::string NameOfWay(const testing::TestParamInfo<Way>& info) { return info.param.Name; }

void EndXel(Terminal& terminal, const Way& way, int& status) {
  if (way.Signal == 0) {
    for (const char* key : {"\r", "\x1bx", "\r"}) {  // the About box, Alt-X, Yes
      terminal.Type(key);
      terminal.ReadUntilQuiet(0.15, 3);
    }
  } else {
    kill(terminal.Xel, way.Signal);
  }
  ASSERT_TRUE(terminal.WaitForEnd(3, status)) << "xel did not end";
  terminal.ReadUntilQuiet(0.2, 2);
  if (way.ExitStatus < 0) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.Signal) << "status " << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == way.ExitStatus) << "status " << status;
  }
}

// An xterm of 80 x 24 that grows when asked: xel asks once, shows the page, and on its way out
// asks for the old size again, after the rest of the restore.
class GrowingTerminal : public testing::TestWithParam<Way> {};

TEST_P(GrowingTerminal, IsAskedOnceAndGivenItsSizeBackAtTheEnd) {
  Terminal terminal({24, 80});
  ASSERT_GT(terminal.Xel, 0);
  ASSERT_TRUE(terminal.ReadUntilShown(AskedToGrow, 5)) << "xel did not ask the terminal to grow";
  SetSize(terminal.Master, 25, 80);  // the kernel sends SIGWINCH to xel
  terminal.ReadUntilQuiet(0.5, 20);
  EXPECT_EQ(terminal.Output.find(TooSmall), std::string::npos) << "the notice was shown";
  EXPECT_GT(terminal.Output.size(), 1000u) << "the page was not drawn";
  EXPECT_EQ(terminal.Output.find(AskedToGrow), terminal.Output.rfind(AskedToGrow));
  terminal.Output.clear();
  int status = 0;
  EndXel(terminal, GetParam(), status);
  const std::size_t left = terminal.Output.find(LeftAlternateScreen);
  const std::size_t back = terminal.Output.find(GivenBack);
  ASSERT_NE(back, std::string::npos) << "the old size was not asked for at the end";
  EXPECT_GT(back, left);
  terminal.ExpectModesAsFound();
}

INSTANTIATE_TEST_SUITE_P(Endings, GrowingTerminal,
                         testing::Values(Way{"Quit", 0, 0}, Way{"TERM", SIGTERM, -1},
                                         Way{"HUP", SIGHUP, 1}),
                         NameOfWay);

// A stop gives the terminal its old size back with the rest; the continue asks again.
TEST(GrowingTerminal, StopGivesTheSizeBackAndContinueAsksAgain) {
  Terminal terminal({24, 80});
  ASSERT_GT(terminal.Xel, 0);
  ASSERT_TRUE(terminal.ReadUntilShown(AskedToGrow, 5));
  SetSize(terminal.Master, 25, 80);
  terminal.ReadStartUp();
  kill(terminal.Xel, SIGTSTP);
  ASSERT_TRUE(terminal.WaitForState(true, 2)) << "xel did not stop";
  terminal.ReadUntilQuiet(0.2, 2);
  EXPECT_NE(terminal.Output.find(GivenBack), std::string::npos);
  SetSize(terminal.Master, 24, 80);  // the terminal did as asked
  terminal.Output.clear();
  kill(terminal.Xel, SIGCONT);
  ASSERT_TRUE(terminal.ReadUntilShown(AskedToGrow, 3)) << "not asked to grow again";
  SetSize(terminal.Master, 25, 80);
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 500u) << "the page was not sent again";
  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status));
}

// The user resizes the window Xel made grow: that size is the user's, and neither a stop nor
// the end gives the old one back (nor does the continue ask to grow again).
TEST(GrowingTerminal, KeepsASizeTheUserChoseAfterwards) {
  Terminal terminal({24, 80});
  ASSERT_GT(terminal.Xel, 0);
  ASSERT_TRUE(terminal.ReadUntilShown(AskedToGrow, 5));
  SetSize(terminal.Master, 25, 80);
  terminal.ReadStartUp();
  SetSize(terminal.Master, 30, 100);  // the user makes the window larger
  terminal.ReadUntilQuiet(0.3, 3);
  terminal.Output.clear();
  kill(terminal.Xel, SIGTSTP);
  ASSERT_TRUE(terminal.WaitForState(true, 2)) << "xel did not stop";
  terminal.ReadUntilQuiet(0.2, 2);
  kill(terminal.Xel, SIGCONT);
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 500u) << "the page was not sent again";
  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status));
  terminal.ReadUntilQuiet(0.2, 2);
  EXPECT_EQ(terminal.Output.find("\x1b[8;"), std::string::npos) << "a size was asked for";
}

// A terminal that does not grow when asked: after a short wait the notice names the size it
// has and the way out there (xterm's command in xterm itself, the window's own size in another
// that calls itself an xterm); nothing is asked at the end. Made large enough, it shows the page.
class RefusingTerminal : public testing::TestWithParam<bool> {};

TEST_P(RefusingTerminal, ShowsTheNoticeWithTheSizeAndWhatToDo) {
  const bool xterm = GetParam();
  Setting setting{24, 80};
  setting.Xterm = xterm;
  Terminal terminal(setting);
  ASSERT_GT(terminal.Xel, 0);
  ASSERT_TRUE(terminal.ReadUntilShown(AskedToGrow, 5));
  const auto asked = Clock::now();
  ASSERT_TRUE(terminal.ReadUntilShown(TooSmall, 5)) << "no notice";
  std::printf("      request to notice: %.3f s\n", SecondsSince(asked));
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_NE(terminal.Output.find("this one is 80 x 24"), std::string::npos);
  EXPECT_NE(terminal.Output.find("Make the window larger"), std::string::npos);
  EXPECT_EQ(terminal.Output.find("xterm -geometry 80x25") != std::string::npos, xterm);
  EXPECT_EQ(terminal.Output.find("tmux"), std::string::npos);
  terminal.Output.clear();
  SetSize(terminal.Master, 25, 80);  // the user makes the window larger
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 1000u) << "no page once large enough";
  terminal.Output.clear();
  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status));
  terminal.ReadUntilQuiet(0.2, 2);
  ExpectFinishSequence(terminal.Output);
  EXPECT_EQ(terminal.Output.find("\x1b[8;"), std::string::npos) << "a size asked at the end";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RefusingTerminal, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Xterm" : "CallsItselfXterm";
                         });

// Terminals that are never asked: one that is large enough, and small ones that cannot be
// asked (tmux, or an xterm entry inside tmux). The small ones show the notice at once.
class TerminalNotAsked : public testing::TestWithParam<Setting> {};

TEST_P(TerminalNotAsked, NeverGetsAWindowOperation) {
  const Setting setting = GetParam();
  Terminal terminal(setting);
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadUntilQuiet(0.5, 20);
  const bool small = setting.Rows < 25 || setting.Columns < 80;
  EXPECT_EQ(terminal.Output.find(TooSmall) != std::string::npos, small);
  // Inside tmux the notice gives tmux's advice, and only that.
  EXPECT_EQ(terminal.Output.find("tmux set status off") != std::string::npos,
            small && setting.InTmux);
  EXPECT_EQ(terminal.Output.find("xterm -geometry"), std::string::npos);
  kill(terminal.Xel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(3, status));
  terminal.ReadUntilQuiet(0.2, 2);
  EXPECT_EQ(terminal.Output.find("\x1b[8;"), std::string::npos) << "a window operation was sent";
}

std::string NameOfSetting(const testing::TestParamInfo<Setting>& info) {
  std::string name = std::string(info.param.Term) + "_" + std::to_string(info.param.Columns) + "x" +
                     std::to_string(info.param.Rows) + (info.param.InTmux ? "_InTmux" : "");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalNotAsked,
                         testing::Values(Setting{25, 80}, Setting{30, 100},
                                         Setting{24, 80, "tmux-256color"},
                                         Setting{24, 80, "xterm-256color", true}),
                         NameOfSetting);

// Ctrl-L sends the whole page again; the program never sees it as a key.
TEST(Redraw, CtrlLSendsEveryCellAgain) {
  Terminal terminal;
  ASSERT_GT(terminal.Xel, 0);
  terminal.ReadStartUp();
  ASSERT_EQ(write(terminal.Master, "\x0c", 1), 1);
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_NE(terminal.Output.find("\x1b[2J"), std::string::npos) << "the screen was not cleared";
  EXPECT_GT(terminal.Output.size(), 500u) << "the page was not sent again";

  // The key did nothing else: the About box still waits for its key, and Enter closes it.
  terminal.Output.clear();
  ASSERT_EQ(write(terminal.Master, "\r", 1), 1);
  terminal.ReadUntilQuiet(0.3, 3);
  EXPECT_GT(terminal.Output.size(), 100u) << "Enter did not close the About box";
}

}  // namespace
