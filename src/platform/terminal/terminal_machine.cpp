// The machine's services on a Unix terminal: raw input through termios, output diffed against
// what the terminal shows, and the idle waits in poll(), which also hears the signals.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <string>

#include "platform/key_sequences.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/terminal_kind.h"
#include "platform/terminal_output.h"
#include "terminal.h"
#include "terminfo.h"

namespace {

// ---------------------------------------------------------------------------------------------
// State

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr double EscapeWaitSeconds = 0.025;

struct TerminalState {
  TerminalFacts Facts;
  TerminalKind Kind;
  bool Mouse = false;          // mouse reporting was asked for
  KeyDecoding Decoding;        // how input bytes become keys
  std::string Input;           // bytes read but not yet decoded (an unfinished sequence)
  double InputArrived = 0;     // monotonic time of the last byte read
  std::deque<KeyStroke> Keys;  // keys decoded and not yet read
  bool MouseReported = false;  // a mouse report arrived since the current wait began
  ShownScreen Shown;           // what the terminal shows
  int Rows = PageRows;         // the terminal's size
  int Columns = PageColumns;
  termios RawModes{};  // the input modes Xel runs with
};

TerminalState Terminal;

// Read by the signal handlers, so plain data set up before any handler is installed.
volatile std::sig_atomic_t Active = 0;  // the terminal is in Xel's modes
termios ModesAsFound{};                 // the input modes to give back
char FinishBytes[1024];                 // FinishSequence, ready to write from a handler
std::size_t FinishLength = 0;
int SignalPipe[2] = {-1, -1};  // handlers write the signal's number; the poller reads it

void (*PreviousTerminate)() = nullptr;

// ---------------------------------------------------------------------------------------------
// Low-level output and restoring

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Writes all the bytes, in one write() unless the terminal takes only part. False when the
// terminal has gone.
bool WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        poll(&output, 1, 100);
        continue;
      }
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Gives the terminal back as it was found. Safe to call twice; errors are ignored, since the
// terminal may be gone.
void RestoreTerminal() {
  if (!Active) return;
  Active = 0;
  WriteAll(FinishBytes, FinishLength);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &ModesAsFound);
}

[[noreturn]] void EndOfInput() {
  RestoreTerminal();
  std::exit(1);
}

// Ends as the signal would have ended Xel had it not been caught.
[[noreturn]] void EndBySignal(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

extern "C" void NoteSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  if (write(SignalPipe[1], &number, 1) < 0) {
    // The pipe is full of signals already; the poller will act on those.
  }
  errno = savedErrno;
}

// A crash: only what is safe inside a handler, then the signal's own ending.
extern "C" void CrashSignal(int signal) {
  if (Active) {
    Active = 0;
    if (write(STDOUT_FILENO, FinishBytes, FinishLength) < 0) {
      // Nothing more can be done for a terminal that is gone.
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &ModesAsFound);
  }
  std::raise(signal);
}

void OnTerminate() {
  RestoreTerminal();
  if (PreviousTerminate) PreviousTerminate();
  std::abort();
}

void InstallHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void EnterModes() {
  tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.RawModes);
  Active = 1;
  const std::string start = StartSequence(Terminal.Facts, Terminal.Mouse);
  WriteAll(start.data(), start.size());
  Terminal.Shown = ShownScreen{};
}

void ReadTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    Terminal.Rows = size.ws_row;
    Terminal.Columns = size.ws_col;
  }
}

// ---------------------------------------------------------------------------------------------
// Showing the page

// Brings the terminal up to date with the page and cursor, in one write.
void Flush() {
  if (!Active) return;
  const std::string bytes =
      Terminal.Rows < PageRows || Terminal.Columns < PageColumns
          ? RenderNotice(Terminal.Rows, Terminal.Columns, Terminal.Shown, Terminal.Kind)
          : RenderPage(TextPage(), VideoReadCursor(0), Terminal.Shown, Terminal.Kind);
  if (!bytes.empty() && !WriteAll(bytes.data(), bytes.size())) EndOfInput();
}

// ---------------------------------------------------------------------------------------------
// Input

// Turns the bytes read into keys and mouse reports, as far as they are complete; `timedOut`
// settles an unfinished sequence that nothing has followed.
void DecodeInput(bool timedOut) {
  std::vector<ParsedInput> events;
  const std::size_t used = DecodeInputBuffer(Terminal.Input, Terminal.Decoding, timedOut, events);
  Terminal.Input.erase(0, used);
  for (const ParsedInput& event : events) {
    if (event.What == InputKind::Key) Terminal.Keys.push_back(event.Key);
    // Reports from a terminal that was not asked for them would pile up unread presses.
    if (event.What == InputKind::Mouse && Terminal.Mouse) {
      FeedMouseReport(event.Mouse);
      Terminal.MouseReported = true;
    }
  }
}

void HandleSignals() {
  unsigned char numbers[64];
  const ssize_t count = read(SignalPipe[0], numbers, sizeof numbers);
  for (ssize_t index = 0; index < count; ++index) {
    const int signal = numbers[index];
    if (signal == SIGHUP) EndOfInput();  // the terminal has closed
    if (signal == SIGTERM || signal == SIGINT || signal == SIGQUIT) EndBySignal(signal);
    if (signal == SIGTSTP) {  // a stop asked for: give the shell its terminal meanwhile
      RestoreTerminal();
      std::raise(SIGSTOP);
    }
    if (signal == SIGCONT) EnterModes();  // back from a stop: the shell had the terminal
    if (signal == SIGWINCH || signal == SIGCONT) {
      ReadTerminalSize();
      Terminal.Shown.Known = false;
      Terminal.Shown.NoticeRows = Terminal.Shown.NoticeColumns = 0;
      Terminal.Shown.CursorRow = 0;
    }
  }
  Flush();
}

// Waits up to `timeoutMs` (-1: without end) for terminal input or a signal, and acts on what
// arrives. An unfinished sequence shortens the wait to the rest of its Esc wait.
void PollInput(int timeoutMs) {
  if (!Terminal.Input.empty()) {
    const double left = Terminal.InputArrived + EscapeWaitSeconds - MonotonicSeconds();
    if (left <= 0) {
      DecodeInput(true);
    } else {
      const int escapeMs = static_cast<int>(std::ceil(left * 1000));
      if (timeoutMs < 0 || escapeMs < timeoutMs) timeoutMs = escapeMs;
    }
  }
  pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalPipe[0], POLLIN, 0}};
  const int ready = poll(sources, 2, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return;
    EndOfInput();
  }
  if (sources[1].revents & POLLIN) HandleSignals();
  if (sources[0].revents & POLLIN) {
    char bytes[4096];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) EndOfInput();
    if (count > 0) {
      Terminal.Input.append(bytes, static_cast<std::size_t>(count));
      Terminal.InputArrived = MonotonicSeconds();
      DecodeInput(false);
    }
  } else if (sources[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    EndOfInput();
  }
  if (!Terminal.Input.empty() && MonotonicSeconds() >= Terminal.InputArrived + EscapeWaitSeconds) {
    DecodeInput(true);
  }
}

// Milliseconds from now to a monotonic deadline, rounded up so the wait passes it.
int MillisecondsUntil(double deadline) {
  const double left = deadline - MonotonicSeconds();
  return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

bool StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

bool StartTerminal() {
  if (!StandardStreamsAreTerminals()) {
    std::fputs("xel: standard input and output must be a terminal\n", stderr);
    return false;
  }
  std::setlocale(LC_ALL, "");
  TerminalFacts& facts = Terminal.Facts;
  facts.Codeset = nl_langinfo(CODESET);
  const char* term = std::getenv("TERM");
  const char* colorTerm = std::getenv("COLORTERM");
  facts.Term = term ? term : "";
  facts.ColorTerm = colorTerm ? colorTerm : "";
  std::string problem;
  if (!ReadTerminfo(facts, problem)) {
    std::fprintf(stderr, "xel: %s\n", problem.c_str());
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &ModesAsFound) != 0 || pipe(SignalPipe) != 0) {
    std::fprintf(stderr, "xel: cannot set up the terminal: %s\n", std::strerror(errno));
    return false;
  }
  for (int end : SignalPipe) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }

  Terminal.Kind = ChooseTerminalKind(facts);
  Terminal.Mouse = WantsMouse(facts);
  // Only a Latin-1 locale types Latin-1; other locales without UTF-8 are taken to type it.
  Terminal.Decoding.Utf8 = Terminal.Kind.Glyphs != GlyphSet::Latin1;
  Terminal.Decoding.Extra = TerminfoKeySequences();
  const std::string finish = FinishSequence(facts, Terminal.Kind, Terminal.Mouse);
  FinishLength = std::min(finish.size(), sizeof FinishBytes);
  std::memcpy(FinishBytes, finish.data(), FinishLength);

  termios& raw = Terminal.RawModes;
  raw = ModesAsFound;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;  // so that read() returns 0 only when the terminal has gone
  raw.c_cc[VTIME] = 0;

  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT}) {
    struct sigaction found {};
    sigaction(signal, nullptr, &found);
    // A signal ignored by whoever started Xel (nohup) stays ignored.
    if (found.sa_handler != SIG_IGN) InstallHandler(signal, NoteSignal, SA_RESTART);
  }
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    InstallHandler(signal, CrashSignal, SA_RESETHAND | SA_NODEFER);
  }
  InstallHandler(SIGPIPE, SIG_IGN, 0);
  PreviousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreTerminal);

  EnterModes();
  ReadTerminalSize();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The machine's services

bool KeyWaiting() {
  PollInput(0);
  return !Terminal.Keys.empty();
}

KeyStroke ReadKey() {
  if (Terminal.Keys.empty()) Flush();
  while (Terminal.Keys.empty()) PollInput(-1);
  const KeyStroke key = Terminal.Keys.front();
  Terminal.Keys.pop_front();
  return key;
}

void VideoGetMode(int& mode, int& activePage) {
  mode = 3;
  activePage = 0;
}

bool MouseAvailable() { return Active && Terminal.Mouse; }

double LocalSecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

bool MultitaskingHost() { return true; }

void ReleaseTimeSlice() {
  Flush();
  // A press read in with earlier input is waiting already.
  if (!Terminal.Keys.empty() || LeftPressesPending()) return;
  // The clock on the page shows the nearest second, which changes at each half second.
  const double now = LocalSecondsSinceMidnight();
  const double nextChange = std::floor(now + 0.5) + 0.5;
  const double deadline = MonotonicSeconds() + (nextChange - now) + 0.001;
  Terminal.MouseReported = false;
  while (Terminal.Keys.empty() && !Terminal.MouseReported) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollInput(wait);
  }
}

void WaitForKeyOrTimeout(double seconds) {
  Flush();
  const double deadline = MonotonicSeconds() + seconds;
  while (Terminal.Keys.empty()) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollInput(wait);
  }
}

void WaitForMouseChange(int milliseconds) {
  Flush();
  const bool held = MouseButtonHeld();
  const double deadline = MonotonicSeconds() + milliseconds / 1000.0;
  while (MouseButtonHeld() == held) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollInput(wait);
  }
}

void ExitProgram(int status) {
  RestoreTerminal();
  const std::string text = PageText(TextPage(), VideoReadCursor(0).Row, Terminal.Kind.Glyphs);
  WriteAll(text.data(), text.size());
  std::exit(status);
}
