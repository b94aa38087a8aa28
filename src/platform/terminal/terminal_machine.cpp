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

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/pc_services.h"
#include "platform/terminal/key_sequences.h"
#include "platform/terminal/terminal_kind.h"
#include "platform/terminal/terminal_output.h"
#include "signals.h"
#include "terminal.h"
#include "terminfo.h"

namespace {

// ---------------------------------------------------------------------------------------------
// State

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr double EscapeWaitSeconds = 0.025;
// How often a running load looks at the terminal.
constexpr double LoadLookSeconds = 0.1;
// How long a terminal asked to grow at start-up has to do it.
constexpr double GrowSeconds = 0.5;

struct TerminalState {
  TerminalFacts Facts;
  TerminalKind Kind;
  bool Mouse = false;          // mouse reporting was asked for
  KeyDecoding Decoding;        // how input bytes become keys
  bool KeysRead = false;       // Decoding holds the terminfo entry's key sequences
  std::string Input;           // bytes read but not yet decoded (an unfinished sequence)
  double InputArrived = 0;     // monotonic time of the last byte read
  std::deque<KeyStroke> Keys;  // keys decoded and not yet read
  bool MouseReported = false;  // a mouse report arrived since the current wait began
  ShownScreen Shown;           // what the terminal shows
  int Rows = PageRows;         // the terminal's size
  int Columns = PageColumns;
  termios RawModes{};           // the input modes Xel runs with
  std::deque<int> HeldSignals;  // signals read during a write, for the poller to act on
  double QuietAt = -1;          // monotonic time a wait last timed out with no input; -1 not
  bool RedrawAsked = false;     // Ctrl-L came since the last flush
  double LoadLookedAt = -1;     // monotonic time a load last looked at the terminal
  // A load has looked at the terminal since the program last asked for input, and the keys
  // that were queued at its first look.
  bool Loading = false;
  std::size_t KeysBeforeLoad = 0;
  // The request that made a small terminal grow at start-up, sent again after a stop (whose
  // restore gave the terminal its old size back); empty when it did not grow.
  std::string GrowRequest;
};

TerminalState Terminal;

// ---------------------------------------------------------------------------------------------
// Low-level output and the way out

[[noreturn]] void EndOfInput() {
  RestoreTerminal();
  std::exit(1);
}

// Ends the program for a signal whose default action would have: a hang-up is the terminal
// closing (status 1), the others end with the signal's own status.
[[noreturn]] void EndForSignal(int signal) {
  if (signal == SIGHUP) EndOfInput();
  EndBySignal(signal);
}

// Signals that arrive while a write waits for the terminal: one that ends the program ends it
// at once; the others are kept for the poller.
void ServeSignalsWhileWriting() {
  while (const int signal = ReadSignal()) {
    if (EndsTheProgram(signal)) EndForSignal(signal);
    Terminal.HeldSignals.push_back(signal);
  }
}

// Writes all the bytes. While the terminal takes no more, waits for room or for a signal, so
// that a terminal that has stopped reading never keeps a signal from ending Xel. False when
// the terminal has gone.
bool WriteAll(const char* bytes, std::size_t length) {
  if (length == 0) return true;
  // Before the first wait (the start sequence, the first screen) Xel's own descriptor is not
  // open: what the terminal takes at once goes out through standard output.
  if (!SignalHandlersInstalled()) {
    WriteAtOnce(bytes, length);
    if (length == 0) return true;
    InstallSignalHandlers();  // the wait must hear them
  }
  const int output = TerminalOutput();
  while (length > 0) {
    if (!WriteWhatFits(output, bytes, length)) return false;
    if (length == 0) break;
    pollfd sources[2] = {{output, POLLOUT, 0}, {SignalReader(), POLLIN, 0}};
    poll(sources, 2, -1);
    ServeSignalsWhileWriting();
  }
  return true;
}

void EnterModes() {
  tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.RawModes);
  MarkTerminalTaken();
  const std::string start = StartSequence(Terminal.Facts, Terminal.Mouse) + Terminal.GrowRequest;
  const char* bytes = start.data();
  std::size_t length = start.size();
  // At start-up what the terminal takes at once goes out before the signal handlers are
  // installed; waiting for it to take the rest needs them (WriteAll installs them then).
  WriteAtOnce(bytes, length);
  InstallCrashHandlers();
  WriteAll(bytes, length);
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
  if (!TerminalTaken()) return;
  Terminal.RedrawAsked = false;
  const std::string bytes =
      Terminal.Rows < PageRows || Terminal.Columns < PageColumns
          ? RenderNotice(Terminal.Rows, Terminal.Columns, Terminal.Shown, Terminal.Kind)
          : RenderPage(TextPage(), VideoReadCursor(0), Terminal.Shown, Terminal.Kind, TextPlane());
  if (!bytes.empty() && !WriteAll(bytes.data(), bytes.size())) EndOfInput();
}

// What the terminal shows is no longer known: the next flush sends every cell.
void ForgetShownScreen() {
  Terminal.Shown.Known = false;
  Terminal.Shown.NoticeRows = Terminal.Shown.NoticeColumns = 0;
  Terminal.Shown.CursorRow = 0;
}

// ---------------------------------------------------------------------------------------------
// Input

// Ctrl-L: the terminal machine's own redraw, which the program never sees as a key.
constexpr std::uint8_t RedrawKey = 12;

// Turns the bytes read into keys and mouse reports, as far as they are complete; `timedOut`
// settles an unfinished sequence that nothing has followed.
void DecodeInput(bool timedOut) {
  // The entry's keys are read with the first input, not at start-up: the first screen needs
  // none of them, and they are 55 capabilities to look up, most of them extended ones.
  if (!Terminal.KeysRead) {
    Terminal.Decoding.Extra = TerminfoKeySequences();
    Terminal.KeysRead = true;
  }
  std::vector<ParsedInput> events;
  TakeInputEvents(Terminal.Input, Terminal.Decoding, timedOut, events);
  for (const ParsedInput& event : events) {
    if (event.What == InputKind::Key) {
      if (event.Key.Character == RedrawKey && event.Key.ScanCode == 0) {
        ForgetShownScreen();
        Terminal.RedrawAsked = true;
      } else {
        Terminal.Keys.push_back(event.Key);
      }
    }
    // Reports from a terminal that was not asked for them would pile up unread presses.
    if (event.What == InputKind::Mouse && Terminal.Mouse) {
      FeedMouseReport(event.Mouse);
      Terminal.MouseReported = true;
    }
  }
}

void ActOnSignal(int signal) {
  if (EndsTheProgram(signal)) EndForSignal(signal);
  if (signal == SIGTSTP) StopAsAsked();  // gives the shell its terminal meanwhile
  if (signal == SIGCONT) {
    // Back from a stop: the shell had the terminal. The size is asked for again only if the
    // stop gave the old one back, not over a size the user chose meanwhile.
    if (!SizeToGiveBack()) Terminal.GrowRequest.clear();
    EnterModes();
  }
  if (signal == SIGWINCH || signal == SIGCONT) {
    ReadTerminalSize();
    ForgetShownScreen();
  }
}

// Acts on the signals kept during a write and on those in the pipe, in the order they came.
void HandleSignals() {
  while (!Terminal.HeldSignals.empty()) {
    const int signal = Terminal.HeldSignals.front();
    Terminal.HeldSignals.pop_front();
    ActOnSignal(signal);
  }
  while (const int signal = ReadSignal()) ActOnSignal(signal);
  Flush();
}

// Waits up to `timeoutMs` (-1: without end) for terminal input or a signal, and acts on what
// arrives. An unfinished sequence shortens the wait to the rest of its Esc wait.
void PollInput(int timeoutMs) {
  if (!Terminal.HeldSignals.empty()) HandleSignals();
  if (!Terminal.Input.empty()) {
    const double left = Terminal.InputArrived + EscapeWaitSeconds - MonotonicSeconds();
    if (left <= 0) {
      DecodeInput(true);
    } else {
      const int escapeMs = static_cast<int>(std::ceil(left * 1000));
      if (timeoutMs < 0 || escapeMs < timeoutMs) timeoutMs = escapeMs;
    }
  }
  // A look that does not wait (KeyWaiting's, before the first screen) leaves signals held
  // until the first wait.
  if (timeoutMs != 0) InstallSignalHandlers();
  pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalReader(), POLLIN, 0}};
  const int ready = poll(sources, 2, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return;
    EndOfInput();
  }
  Terminal.QuietAt = ready == 0 && timeoutMs > 0 ? MonotonicSeconds() : -1;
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

// Waits as PollInput does, within one of the machine's idle waits: a redraw asked for with
// Ctrl-L is shown at once.
void PollWhileIdle(int timeoutMs) {
  Terminal.Loading = false;
  PollInput(timeoutMs);
  if (Terminal.RedrawAsked) Flush();
}

// Milliseconds from now to a monotonic deadline, rounded up so the wait passes it.
int MillisecondsUntil(double deadline) {
  const double left = deadline - MonotonicSeconds();
  return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

// A terminal smaller than the page is asked once to grow, where it can be asked, and given a
// short time to do it: the waits end at each signal, and a resize arrives as SIGWINCH. If its
// size changed, the restore asks for the size as found, on every way out, while the terminal
// keeps the size it grew to.
void AskToGrow() {
  const std::string request = GrowRequest(Terminal.Facts, Terminal.Rows, Terminal.Columns);
  if (request.empty()) return;
  const int rows = Terminal.Rows;
  const int columns = Terminal.Columns;
  if (!WriteAll(request.data(), request.size())) EndOfInput();
  const double deadline = MonotonicSeconds() + GrowSeconds;
  while (Terminal.Rows < PageRows || Terminal.Columns < PageColumns) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) break;
    InstallSignalHandlers();
    pollfd source{SignalReader(), POLLIN, 0};
    if (poll(&source, 1, wait) <= 0) continue;
    while (const int signal = ReadSignal()) {
      if (EndsTheProgram(signal)) EndForSignal(signal);
      if (signal == SIGWINCH) {
        ReadTerminalSize();
      } else {
        Terminal.HeldSignals.push_back(signal);  // for the poller, in order
      }
    }
  }
  if (Terminal.Rows == rows && Terminal.Columns == columns) return;
  GiveSizeBackAtEnd(Terminal.Rows, Terminal.Columns, ResizeRequest(rows, columns));
  Terminal.GrowRequest = request;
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
  TerminalFacts& facts = Terminal.Facts;
  const char* term = std::getenv("TERM");
  const char* colorTerm = std::getenv("COLORTERM");
  facts.Term = term ? term : "";
  facts.ColorTerm = colorTerm ? colorTerm : "";
  facts.InTmux = std::getenv("TMUX") != nullptr;
  facts.Multiplexer = facts.InTmux || std::getenv("STY") != nullptr;
  facts.Xterm = std::getenv("XTERM_VERSION") != nullptr;
  std::string problem;
  if (!ReadTerminfo(facts, problem)) {
    std::fprintf(stderr, "xel: %s\n", problem.c_str());
    return false;
  }
  Terminal.Kind = ChooseTerminalKind(facts);
  Terminal.Mouse = WantsMouse(facts);

  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) != 0 ||
      !PrepareSignalHandling(found, FinishSequence(facts, Terminal.Kind, Terminal.Mouse))) {
    std::fprintf(stderr, "xel: cannot set up the terminal: %s\n", std::strerror(errno));
    return false;
  }
  termios& raw = Terminal.RawModes;
  raw = found;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;  // so that read() returns 0 only when the terminal has gone
  raw.c_cc[VTIME] = 0;
  // The terminal is taken as early as it can be, so that the first screen starts at once;
  // what only the input and the page need comes after.
  EnterModes();

  // The character type is all Xel takes from the locale (its codeset: how typed and shown
  // characters are encoded); the other categories would cost a dozen file reads. The glyphs
  // follow the codeset; nothing else of the kind (nor the finish sequence) depends on it.
  std::setlocale(LC_CTYPE, "");
  facts.Codeset = nl_langinfo(CODESET);
  ReadDrawingTerminfo(facts);
  Terminal.Kind = ChooseTerminalKind(facts);
  // Only a Latin-1 locale types Latin-1; other locales without UTF-8 are taken to type it.
  Terminal.Decoding.Utf8 = Terminal.Kind.Glyphs != GlyphSet::Latin1;
  ReadTerminalSize();
  AskToGrow();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The machine's services

bool KeyWaiting() {
  Terminal.Loading = false;
  // A wait that timed out a moment ago saw no input: asking again at once would cost a system
  // call on every idle pass, and input that arrives meanwhile ends the next wait at once.
  const bool justQuiet = Terminal.QuietAt >= 0 && MonotonicSeconds() - Terminal.QuietAt < 0.002;
  if (Terminal.Keys.empty() && Terminal.Input.empty() && !justQuiet) PollInput(0);
  return !Terminal.Keys.empty();
}

KeyStroke ReadKey() {
  Terminal.Loading = false;
  if (Terminal.Keys.empty()) Flush();
  while (Terminal.Keys.empty()) PollWhileIdle(-1);
  const KeyStroke key = Terminal.Keys.front();
  Terminal.Keys.pop_front();
  return key;
}

void ShowPage() { Flush(); }

void VideoGetMode(int& mode, int& activePage) {
  mode = 3;
  activePage = 0;
}

bool MouseAvailable() { return TerminalTaken() && Terminal.Mouse; }

double LocalSecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

bool MultitaskingHost() { return true; }

void RefreshDisplay() { ForgetShownScreen(); }

void ReleaseTimeSlice() {
  Flush();
  // A press read in with earlier input is waiting already.
  if (!Terminal.Keys.empty() || LeftPressesPending()) return;
  // A millisecond past the change, so that the clock read after the wait shows it.
  const double deadline =
      MonotonicSeconds() + SecondsUntilTimeOfDayChangesAt(LocalSecondsSinceMidnight()) + 0.001;
  Terminal.MouseReported = false;
  while (Terminal.Keys.empty() && !Terminal.MouseReported) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollWhileIdle(wait);
  }
}

void WaitForKeyOrTimeout(double seconds) {
  Flush();
  const double deadline = MonotonicSeconds() + seconds;
  while (Terminal.Keys.empty()) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollWhileIdle(wait);
  }
}

void WaitForMouseChange(int milliseconds) {
  Flush();
  const bool held = MouseButtonHeld();
  const double deadline = MonotonicSeconds() + milliseconds / 1000.0;
  while (MouseButtonHeld() == held) {
    if (held && !Terminal.Keys.empty()) {
      // A key while a button seems held: the terminal lost the release.
      ReleaseLostButtons();
      return;
    }
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) return;
    PollWhileIdle(wait);
  }
}

bool LoadingAbandoned() {
  const double now = MonotonicSeconds();
  if (now - Terminal.LoadLookedAt < LoadLookSeconds) return false;
  Terminal.LoadLookedAt = now;
  if (!TerminalTaken()) return false;  // no terminal to look at (a benchmark)
  if (!Terminal.Loading) {
    // The first look of this load: the keys queued so far were typed before it.
    Terminal.Loading = true;
    Terminal.KeysBeforeLoad = Terminal.Keys.size();
  }
  InstallSignalHandlers();
  PollInput(0);  // a hang-up ends Xel, a stop signal stops it, a resize repaints
  if (Terminal.RedrawAsked) Flush();
  // A lone Esc is settled at the next look, once its wait for the rest of a sequence is over.
  const auto first = Terminal.Keys.begin() + static_cast<std::ptrdiff_t>(Terminal.KeysBeforeLoad);
  const bool abandoned = std::any_of(first, Terminal.Keys.end(),
                                     [](const KeyStroke& key) { return key.Character == 27; });
  // The keys typed meanwhile go with the load that Esc ended, so that the message that it
  // failed waits for a key pressed after it is shown. A load that ends on its own leaves them
  // queued for the program, as type-ahead.
  if (abandoned) Terminal.Keys.erase(first, Terminal.Keys.end());
  return abandoned;
}

void ExitProgram(int status) {
  // A terminal that did not take the restore in time is not reading: the text would wait too.
  if (RestoreTerminal()) {
    const std::string text =
        PageText(TextPage(), VideoReadCursor(0).Row, Terminal.Kind.Glyphs, TextPlane());
    WriteWithin(text.data(), text.size(), 0.3);
  }
  std::exit(status);
}

void WaitForClockTick() {
  Flush();
  const double reading = ClockSecondsAt(LocalSecondsSinceMidnight());
  while (ClockSecondsAt(LocalSecondsSinceMidnight()) == reading) {
    // Sleeps in the poll, so that signals are still heard and keys are kept for later.
    const double now = LocalSecondsSinceMidnight();
    const double nextTick = (std::floor(now * TicksPerSecond) + 1) / TicksPerSecond;
    PollWhileIdle(std::max(1, static_cast<int>(std::ceil((nextTick - now) * 1000))));
  }
}
