#include "support/scripted_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/cp437.h"
#include "platform/mouse_driver.h"
#include "platform/utf8.h"

namespace {

struct Step {
  enum Kind {
    KeyStep,
    ClickStep,
    PressStep,
    MoveStep,
    ReleaseStep,
    IdleStep,
    CheckStep,
    LoadEscStep
  } What = KeyStep;
  int Character = 0, ScanCode = 0;  // the key, as the keyboard service reports it
  char32_t CodePoint = 0;           // or a character code page 437 lacks
  int Row = 1, Column = 1;
  double Seconds = 0;  // what is left of an idle step
  int Reads = 0;       // the looks a load's Esc lets pass before it is seen
  std::function<void()> Look;
};

// Thrown to end a run; deliberately not a std::exception, so that nothing in the program
// mistakes it for a failure of its own.
struct ScriptEnded {};
// Carries the status from ExitProgram up to RunScripted, so the test process itself keeps running.
struct ProgramExited {
  int Status;
};

std::deque<Step> Script;
// Seconds that keep counting past 86400; LocalSecondsSinceMidnight does the wrapping.
double Clock = 36000;
bool HasMouse = true;
int VideoMode = 3;
int Refreshes = 0;
// The place of the last Press or Move step, needed because a Release step carries no cell of its
// own.
int HeldRow = 1, HeldColumn = 1;

// Looks at the front only: a key queued behind an idle or mouse step has not been pressed yet.
bool KeyAtFront() { return !Script.empty() && Script.front().What == Step::KeyStep; }

Step MakeStep(Step::Kind what, int row = 1, int column = 1) {
  Step step;
  step.What = what;
  step.Row = row;
  step.Column = column;
  return step;
}

void Push(Step step) { Script.push_back(std::move(step)); }

// Hands a mouse step at the front of the script to the driver. Returns false when the front
// is no mouse step.
bool ApplyMouseStep() {
  if (Script.empty()) return false;
  Step& step = Script.front();
  switch (step.What) {
    case Step::ClickStep:
      FeedMouseReport({MouseReport::Press, 0, step.Row, step.Column});
      FeedMouseReport({MouseReport::Release, 0, step.Row, step.Column});
      break;
    case Step::PressStep:
      HeldRow = step.Row;
      HeldColumn = step.Column;
      FeedMouseReport({MouseReport::Press, 0, step.Row, step.Column});
      break;
    case Step::MoveStep:
      HeldRow = step.Row;
      HeldColumn = step.Column;
      // A motion report names button 0 while a button is held and -1 for a bare move.
      FeedMouseReport({MouseReport::Motion, MouseButtonHeld() ? 0 : -1, step.Row, step.Column});
      break;
    case Step::ReleaseStep:
      FeedMouseReport({MouseReport::Release, 0, HeldRow, HeldColumn});
      break;
    default:
      return false;
  }
  Script.pop_front();
  return true;
}

void RunChecks() {
  while (!Script.empty() &&
         (Script.front().What == Step::CheckStep || Script.front().What == Step::LoadEscStep)) {
    if (Script.front().What == Step::LoadEscStep) {  // no load looked at it
      Script.pop_front();
      continue;
    }
    // The step leaves the queue before its look runs, because the look may push further steps or
    // wait itself, and would otherwise meet its own step again. Steps it pushes go behind those
    // already queued.
    auto look = std::move(Script.front().Look);
    Script.pop_front();
    look();
  }
}

// Lets up to the seconds of a front idle step pass; returns the seconds that passed.
double PassIdleTime(double most) {
  // The caller has made sure that an idle step is at the front. With 1 second left and a most of
  // 0.25, the clock gains 0.25 and 0.75 stays for the next wait.
  Step& step = Script.front();
  const double passed = std::min(most, step.Seconds);
  Clock += passed;
  step.Seconds -= passed;
  // The tolerance drops a remainder left by rounding, which would otherwise linger as an idle step
  // of almost no length.
  if (step.Seconds <= 1e-9) Script.pop_front();
  return passed;
}

}  // namespace

void ResetMachine(double clockSeconds, bool mouse) {
  Script.clear();
  Clock = clockSeconds;
  HasMouse = mouse;
  VideoMode = 3;
  Refreshes = 0;
  for (int i = 0; i < PageBytes; i += 2) {
    TextPage()[i] = ' ';
    TextPage()[i + 1] = 0x07;
  }
  std::fill_n(TextPlane(), PlaneCells, PlaneCell{});
  VideoSetCursorPosition(0, 1, 1);
  VideoSetCursorShape(6, 7);
  VideoSetCursorVisible(true);
  ClearMouseDriver();
}

void RawKey(int character, int scanCode) {
  Step step = MakeStep(Step::KeyStep);
  step.Character = character;
  step.ScanCode = scanCode;
  Push(std::move(step));
}

void Key(int keyCode) {
  // F1, 256 + 59 = 315, becomes character 0 with scan code 59; Enter, 13, becomes character 13
  // with scan code 0.
  if (keyCode >= 256) {
    RawKey(0, keyCode - 256);
  } else {
    RawKey(keyCode, 0);
  }
}

void Type(const std::string& text) {
  // Reading the bytes as unsigned keeps characters above 127 at 128..255 instead of turning them
  // negative.
  for (unsigned char c : text) Key(c);
}

void TypeUtf8(const std::string& utf8) {
  Utf8Decoder decoder;
  for (const char byte : utf8) {
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(byte)) != Utf8Step::Character) continue;
    // As the terminal's keys come: a glyph of the control range as its code point, never as
    // the control of its byte.
    auto character = UnicodeToCp437(decoder.CodePoint);
    if (decoder.CodePoint >= 0x80 && character && (*character < ' ' || *character == 127))
      character.reset();
    Step step = MakeStep(Step::KeyStep);
    step.Character = character.value_or(0);
    step.CodePoint = character ? 0 : decoder.CodePoint;
    Push(std::move(step));
  }
}

void Click(int row, int column) { Push(MakeStep(Step::ClickStep, row, column)); }
void Press(int row, int column) { Push(MakeStep(Step::PressStep, row, column)); }
void Move(int row, int column) { Push(MakeStep(Step::MoveStep, row, column)); }
void Release() { Push(MakeStep(Step::ReleaseStep)); }

void Idle(double seconds) {
  Step step = MakeStep(Step::IdleStep);
  step.Seconds = seconds;
  Push(std::move(step));
}

void Check(std::function<void()> look) {
  Step step = MakeStep(Step::CheckStep);
  step.Look = std::move(look);
  Push(std::move(step));
}

void EscDuringLoad(int reads) {
  Step step = MakeStep(Step::LoadEscStep);
  step.Reads = reads;
  Push(std::move(step));
}

void SetScriptVideoMode(int mode) { VideoMode = mode; }

double ScriptClock() { return Clock; }
void SetScriptClock(double seconds) { Clock = seconds; }
bool ScriptPending() { return !Script.empty(); }
int DisplayRefreshes() { return Refreshes; }

RunOutcome RunScripted(const std::function<void()>& body) {
  try {
    body();
  } catch (const ScriptEnded&) {
    return {};
  } catch (const ProgramExited& exit) {
    return {true, exit.Status};
  }
  // A body that returns and a script that runs out give the same outcome, so a test that must tell
  // them apart has to record the return inside the body.
  return {};
}

// ---------------------------------------------------------------------------------------------
// The machine's services

bool KeyWaiting() { return KeyAtFront(); }

KeyStroke ReadKey() {
  while (!KeyAtFront()) ReleaseTimeSlice();
  const Step step = Script.front();
  Script.pop_front();
  return {static_cast<std::uint8_t>(step.Character), static_cast<std::uint8_t>(step.ScanCode),
          step.CodePoint};
}

// The script looks at the page only where the program waits.
void ShowPage() {}

void VideoGetMode(int& mode, int& activePage) {
  mode = VideoMode;
  activePage = 0;
}

bool MouseAvailable() { return HasMouse; }

// A clock of 86410 reads as 10 seconds past midnight.
double LocalSecondsSinceMidnight() { return std::fmod(Clock, 86400.0); }

bool MultitaskingHost() { return true; }

void RefreshDisplay() { ++Refreshes; }

// Handles at most one step after the checks, so a polling caller can react between steps. A long
// idle step is used up over several calls, each limited by the next change of the time of day.
void ReleaseTimeSlice() {
  RunChecks();
  if (Script.empty()) throw ScriptEnded{};
  if (KeyAtFront() || ApplyMouseStep()) return;
  if (Script.front().What == Step::IdleStep)
    PassIdleTime(SecondsUntilTimeOfDayChangesAt(LocalSecondsSinceMidnight()));
}

// Mouse steps take no time and do not end the wait. A wait of 2 seconds over Idle(0.5) and a key
// returns after 0.5 with the key still queued; over Idle(5) it returns after 2 and leaves 3.
void WaitForKeyOrTimeout(double seconds) {
  while (seconds > 1e-9) {
    RunChecks();
    if (Script.empty()) throw ScriptEnded{};
    if (KeyAtFront()) return;
    if (ApplyMouseStep()) continue;
    if (Script.front().What == Step::IdleStep) seconds -= PassIdleTime(seconds);
  }
}

void WaitForMouseChange(int milliseconds) {
  double seconds = milliseconds / 1000.0;
  while (seconds > 1e-9) {
    RunChecks();
    if (Script.empty()) throw ScriptEnded{};
    // A release ends the wait at once, so it is tested before the general mouse case, which goes
    // on waiting after a press, move or click.
    if (Script.front().What == Step::ReleaseStep) {
      ApplyMouseStep();
      return;
    }
    if (ApplyMouseStep()) continue;
    if (KeyAtFront() && MouseButtonHeld()) {
      // As on a terminal: a key while the button seems held means the release was lost.
      ReleaseLostButtons();
      return;
    }
    // What remains here is a key with no button held; it stays queued and no time passes.
    if (Script.front().What != Step::IdleStep) return;
    seconds -= PassIdleTime(seconds);
  }
}

bool LoadingAbandoned() {
  if (Script.empty() || Script.front().What != Step::LoadEscStep) return false;
  // The count is tested before it drops: with Reads at 2 the answers are false, false, true.
  if (Script.front().Reads-- > 0) return false;
  Script.pop_front();
  return true;
}

[[noreturn]] void ExitProgram(int status) { throw ProgramExited{status}; }

void WaitForClockTick() {
  RunChecks();
  const double tick = std::floor(Clock * TicksPerSecond);
  // Division can round the start of the next tick down into the current one, so the value is
  // nudged up until it counts as the later tick; otherwise the clock could stand still. Queued
  // idle steps are not used.
  double next = (tick + 1) / TicksPerSecond;
  while (std::floor(next * TicksPerSecond) <= tick) next = std::nextafter(next, next + 1);
  Clock = next;
}
