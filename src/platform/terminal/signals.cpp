#include "signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace {

// How long one restore write waits for a terminal that takes no bytes.
constexpr double RestoreSeconds = 0.3;

// Read by the signal handlers, so plain data set up before any handler is installed.
volatile std::sig_atomic_t Active = 0;  // the terminal is in Xel's modes
termios ModesAsFound{};                 // the input modes to give back
char FinishBytes[1024];                 // the finish sequence, ready to write from a handler
std::size_t FinishLength = 0;
int SignalPipe[2] = {-1, -1};  // handlers write the signal's number; the poller reads it
int OwnOutput = -1;            // Xel's non-blocking descriptor for the terminal; -1 none
// The request that gives the terminal its size as found, and the size Xel made it take; no
// request when Xel did not resize it or the user has resized it since.
char GiveBackBytes[32];
std::size_t GiveBackLength = 0;
int GrownRows = 0;
int GrownColumns = 0;

// Counts of SIGCONT: all that arrived, and those that had arrived at the last SIGTSTP.
volatile std::sig_atomic_t Continues = 0;
volatile std::sig_atomic_t ContinuesAtStop = 0;
// A signal that ends the program has arrived and waits for the poller.
volatile std::sig_atomic_t EndingSignal = 0;
// How long the poller may take to act on an ending signal before the handler ends Xel itself.
constexpr unsigned EndingBackstopSeconds = 1;

void (*PreviousTerminate)() = nullptr;

// Signals are blocked from the restore's preparation until the handlers are in place; the
// mask to go back to then.
bool SignalsHeld = false;
bool CrashHandlersInstalled = false;
sigset_t MaskAsFound;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool IsCrashSignal(int signal) {
  return std::find(std::begin(CrashSignals), std::end(CrashSignals), signal) !=
         std::end(CrashSignals);
}

// A descriptor of its own for the terminal on standard output, so that it can be non-blocking
// without changing the descriptor that Xel shares with the shell.
int OpenOwnOutput() {
  // Through /proc first: opening the descriptor's own link skips the name lookup (a readlink
  // and a stat) that ttyname_r makes.
  constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = open("/proc/self/fd/1", flags);
  char name[256];
  if (descriptor < 0 && ttyname_r(STDOUT_FILENO, name, sizeof name) == 0) {
    descriptor = open(name, flags);
  }
  if (descriptor < 0) return -1;
  struct stat own = {};
  struct stat shared = {};
  if (fstat(descriptor, &own) != 0 || fstat(STDOUT_FILENO, &shared) != 0 ||
      own.st_rdev != shared.st_rdev || isatty(descriptor) != 1) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Ends with the signal's default action, from a handler or from the program.
[[noreturn]] void RaiseDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signal);
  _exit(128 + signal);
}

extern "C" void NoteSignal(int signal) {
  const int savedErrno = errno;
  if (signal == SIGCONT) Continues = Continues + 1;
  if (signal == SIGTSTP) ContinuesAtStop = Continues;
  if (EndsTheProgram(signal)) {
    // A second ending signal before the poller acted on the first (another from the user, or
    // the alarm set below): the program is busy elsewhere, so end here, as the first asked.
    if (EndingSignal != 0) {
      RestoreTerminal();
      RaiseDefault(EndingSignal);
    }
    EndingSignal = signal;
    // The poller (or a load, between its reads) acts within a second unless the program is
    // busy elsewhere: then the alarm ends Xel from here.
    alarm(EndingBackstopSeconds);
  }
  const auto number = static_cast<unsigned char>(signal);
  if (write(SignalPipe[1], &number, 1) < 0) {
    // The pipe is full of signals already; the poller will act on those.
  }
  errno = savedErrno;
}

// A crash: only what is safe inside a handler, then the signal's own ending.
extern "C" void CrashSignal(int signal) {
  RestoreTerminal();
  raise(signal);
}

void OnTerminate() {
  RestoreTerminal();
  if (PreviousTerminate) PreviousTerminate();
  std::abort();
}

void RestoreAtExit() { RestoreTerminal(); }

// Installs the handler, unless the signal was ignored by whoever started Xel (nohup): that
// one stays ignored. One system call for each signal, which reads the old action as it sets
// the new; a second only to put back an ignored one.
void InstallHandler(int signal, void (*handler)(int), int flags, bool blockOthers) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (blockOthers) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  // No SA_RESTART: a write to a terminal that does not read must give way to the signal.
  action.sa_flags = flags;
  struct sigaction found {};
  if (sigaction(signal, &action, &found) == 0 && found.sa_handler == SIG_IGN) {
    sigaction(signal, &found, nullptr);
  }
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool EndsTheProgram(int signal) {
  switch (signal) {
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
    case SIGKILL:
    case SIGPIPE:  // ignored: a write to a closed terminal fails instead
      return false;
    default:
      return signal > 0 && signal <= SIGRTMAX;
  }
}

bool PrepareSignalHandling(const termios& modesAsFound, const std::string& finish) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &MaskAsFound);
  SignalsHeld = true;
  if (pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  ModesAsFound = modesAsFound;
  // CAN first: it ends an escape sequence that a flush cut short may have left open.
  FinishBytes[0] = '\x18';
  FinishLength = 1 + std::min(finish.size(), sizeof FinishBytes - 1);
  std::memcpy(FinishBytes + 1, finish.data(), FinishLength - 1);
  PreviousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
  return true;
}

void InstallCrashHandlers() {
  if (!SignalsHeld || CrashHandlersInstalled) return;
  CrashHandlersInstalled = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  // A fault while its signal is blocked would end Xel at once, without the handler.
  sigset_t crashes;
  sigemptyset(&crashes);
  for (const int signal : CrashSignals) {
    InstallHandler(signal, CrashSignal, SA_RESETHAND | SA_NODEFER, false);
    sigaddset(&crashes, signal);
  }
  sigprocmask(SIG_UNBLOCK, &crashes, nullptr);
}

void InstallSignalHandlers() {
  if (!SignalsHeld) return;
  InstallCrashHandlers();
  OwnOutput = OpenOwnOutput();
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (IsCrashSignal(signal)) continue;
    if (EndsTheProgram(signal) || signal == SIGTSTP || signal == SIGCONT || signal == SIGWINCH) {
      InstallHandler(signal, NoteSignal, 0, true);
    }
  }
  SignalsHeld = false;
  sigprocmask(SIG_SETMASK, &MaskAsFound, nullptr);  // what came meanwhile is handled now
}

bool SignalHandlersInstalled() { return !SignalsHeld; }

void GiveSizeBackAtEnd(int grownRows, int grownColumns, const std::string& request) {
  // The handlers read the request: none runs while it changes.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  GiveBackLength = std::min(request.size(), sizeof GiveBackBytes);
  std::memcpy(GiveBackBytes, request.data(), GiveBackLength);
  GrownRows = grownRows;
  GrownColumns = grownColumns;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool SizeToGiveBack() { return GiveBackLength > 0; }

int TerminalOutput() { return OwnOutput >= 0 ? OwnOutput : STDOUT_FILENO; }

int SignalReader() { return SignalPipe[0]; }

int ReadSignal() {
  unsigned char number = 0;
  return read(SignalPipe[0], &number, 1) == 1 ? number : 0;
}

void MarkTerminalTaken() { Active = 1; }

bool TerminalTaken() { return Active != 0; }

bool WriteWhatFits(int output, const char*& bytes, std::size_t& length) {
  const ssize_t written = write(output, bytes, length);
  if (written > 0) {
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return written >= 0 || errno == EAGAIN || errno == EINTR;
}

// Writes the bytes to the terminal until all are written or `seconds` have passed, moving
// `bytes` and `length` past what was written. Safe inside a signal handler.
static void WriteFor(const char*& bytes, std::size_t& length, double seconds) {
  const int output = TerminalOutput();
  // Standard output is shared with the shell: non-blocking only for this write.
  const int sharedFlags = output == STDOUT_FILENO ? fcntl(output, F_GETFL) : -1;
  if (sharedFlags >= 0) fcntl(output, F_SETFL, sharedFlags | O_NONBLOCK);
  const double deadline = MonotonicSeconds() + seconds;
  while (length > 0) {
    if (!WriteWhatFits(output, bytes, length)) break;
    if (length == 0) break;
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) break;
    pollfd room{output, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(std::ceil(left * 1000)));
  }
  if (sharedFlags >= 0) fcntl(output, F_SETFL, sharedFlags);
}

void WriteAtOnce(const char*& bytes, std::size_t& length) { WriteFor(bytes, length, 0); }

bool WriteWithin(const char* bytes, std::size_t length, double seconds) {
  WriteFor(bytes, length, seconds);
  return length == 0;
}

bool RestoreTerminal() {
  if (!Active) return true;
  Active = 0;
  const bool taken = WriteWithin(FinishBytes, FinishLength, RestoreSeconds);
  // The old size only while the terminal has the one Xel gave it: a size the user chose since
  // is the user's.
  if (GiveBackLength > 0) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row == GrownRows &&
        size.ws_col == GrownColumns) {
      WriteWithin(GiveBackBytes, GiveBackLength, RestoreSeconds);
    } else {
      GiveBackLength = 0;
    }
  }
  // TCSANOW: waiting for the output to drain could wait for ever.
  tcsetattr(STDIN_FILENO, TCSANOW, &ModesAsFound);
  tcflush(STDIN_FILENO, TCIFLUSH);
  return taken;
}

void EndBySignal(int signal) {
  RestoreTerminal();
  RaiseDefault(signal);
}

void StopAsAsked() {
  if (Continues != ContinuesAtStop) return;  // continued already: the stop is over
  RestoreTerminal();
  raise(SIGSTOP);
}
