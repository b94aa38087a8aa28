// Signals and the way out of the terminal machine: the self-pipe that the poller hears, and
// the restore that every exit path runs (quit, error screen, signals, crashes, std::terminate,
// exit). Every write of the restore is bounded in time, so a terminal that has stopped reading
// never keeps Xel from ending.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

// Keeps what the restore needs (the input modes as found, the bytes that undo Xel's start-up
// sequence) and has std::terminate and exit restore the terminal. Every signal is held
// (blocked) from here until InstallSignalHandlers, so that the terminal can be taken before
// the handlers are in place: one that arrives meanwhile waits and is acted on then. False,
// with errno set, when the signal pipe cannot be made.
bool PrepareSignalHandling(const termios& modesAsFound, const std::string& finish);
// Once the terminal is taken: ignores SIGPIPE, installs the crash signals' handlers and lets
// those signals in, so that a fault from here on restores the terminal. Does nothing the
// second time.
void InstallCrashHandlers();
// Opens Xel's own descriptor for terminal output, installs the other handlers, then lets the
// held signals in: every signal whose default action ends the program (unless it was ignored
// when Xel started), the stop and continue signals and SIGWINCH. Called before Xel first
// waits (for the terminal to take its output, for input, for a resize), so that the opening
// of the terminal and the 47 system calls come after the first screen, not before it; until
// then a signal waits, as it did while the terminal was taken. Does nothing when they are
// installed already.
void InstallSignalHandlers();
// False until InstallSignalHandlers: output then goes out as WriteAtOnce sends it.
bool SignalHandlersInstalled();

// Once Xel has made the terminal grow to `grownRows` x `grownColumns`: every restore after the
// finish bytes writes `request` (the size as found), as long as the terminal still has the
// size Xel gave it. A restore that finds another size (the user's own) drops the request.
void GiveSizeBackAtEnd(int grownRows, int grownColumns, const std::string& request);
// True while a restore would give the terminal its old size back.
bool SizeToGiveBack();

// The descriptor that terminal output goes to: Xel's own non-blocking one for the terminal,
// or standard output (blocking) where the terminal's name is unknown.
int TerminalOutput();
// The read end of the signal pipe: readable while a signal waits to be acted on.
int SignalReader();
// The next signal that arrived, 0 when none is waiting. Never blocks.
int ReadSignal();

// Seconds on the monotonic clock, for deadlines. Safe inside a signal handler.
double MonotonicSeconds();

// True for a signal whose default action ends the program.
bool EndsTheProgram(int signal);

// The terminal is in Xel's modes from now on: the restore will give it back.
void MarkTerminalTaken();
// True while the terminal is in Xel's modes (not before start-up, after the restore, or
// during a stop).
bool TerminalTaken();
// Gives the terminal back as it was found: the finish bytes within a fraction of a second,
// then the input modes (without waiting for output to drain) and unread input dropped. Safe
// inside a signal handler and safe to call twice. False when the terminal did not take the
// finish bytes in time (it has stopped reading).
bool RestoreTerminal();
// Writes as much of the bytes to `output` as it takes now, moving `bytes` and `length` past
// what was written. False on an error other than a full terminal or an interrupting signal.
// Safe inside a signal handler.
bool WriteWhatFits(int output, const char*& bytes, std::size_t& length);
// Writes what the terminal takes at once, without waiting, moving `bytes` and `length` past
// it.
void WriteAtOnce(const char*& bytes, std::size_t& length);
// Writes the bytes to the terminal, waiting at most `seconds` for it to take them. False when
// not all were taken. Safe inside a signal handler.
bool WriteWithin(const char* bytes, std::size_t length, double seconds);

// Ends as the signal would have ended Xel had it not been caught, the terminal restored.
[[noreturn]] void EndBySignal(int signal);
// Acts on a SIGTSTP read from the pipe: gives the shell its terminal and stops, unless a
// SIGCONT has arrived since the SIGTSTP (the stop was undone before Xel got to it).
void StopAsAsked();
