#include "input/input_events.h"

#include <cmath>
#include <string>

#include "platform/machine.h"
#include "platform/pc_services.h"
#include "platform/random_numbers.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace {

constexpr int ClockRow = 1, ClockColumn = 72;
constexpr TextAttribute ClockAttribute = 0x70;
constexpr TextAttribute SaverAttribute = 0x0F;

void (*HelpCommand)() = nullptr;
void (*QuitCommand)() = nullptr;

double ClockToNearestSecond() { return std::nearbyint(ClockSeconds()); }

// Seconds since the idle start; the clock falls back to 0 at midnight, so a negative
// difference has crossed it.
double IdleSeconds(double idleStart) {
  double idle = ClockToNearestSecond() - idleStart;
  if (idle < 0) idle += 86400;
  return idle;
}

// A star at a random cell each second on a blank screen, until a key is waiting. The key is
// left for the caller; the screen comes back exactly.
void RunScreenSaver() {
  HidePointer();
  const ScreenCopy copy = SaveScreen();
  ClearScreen();
  while (!KeyWaiting()) {
    // The one-second wait below blocks in the machine, which gives the time slice back.
    SeedRandom(ClockSeconds());
    const double u1 = RandomFraction();
    const double u2 = RandomFraction();
    const int row = static_cast<int>(std::nearbyint(24 * u1 + 1));
    const int column = static_cast<int>(std::nearbyint(69 * u2 + 1));
    PutText(row, column, "*", SaverAttribute);
    WaitForKeyOrTimeout(1.0);
    PutText(row, column, " ", SaverAttribute);
  }
  RestoreScreen(copy);
  ShowPointer();
}

}  // namespace

void SetGlobalKeyCommands(void (*help)(), void (*quit)()) {
  HelpCommand = help;
  QuitCommand = quit;
}

KeyCode WaitForInput() {
  const CursorState kept = VideoReadCursor(ActivePage);
  double idleStart = ClockToNearestSecond();
  while (!KeyWaiting()) {
    // The release blocks until input or the next second, so the clock is drawn before it:
    // the page shown meanwhile then carries the time.
    PutText(ClockRow, ClockColumn, TimeOfDay(), ClockAttribute);
    if (MultitaskingHost()) ReleaseTimeSlice();
    if (IdleSeconds(idleStart) >= ScreenSaverDelay) {
      RunScreenSaver();
      idleStart = ClockToNearestSecond();
    }
    if (MousePresent) {
      int presses = 0;
      ReadPressCount(0, presses);
      if (presses == 1) return MouseClick;
    }
  }
  KeyStroke key = ReadKey();
  VideoSetCursorPosition(ActivePage, kept.Row, kept.Column);
  VideoSetCursorShape(kept.FirstLine, kept.LastLine);
  // The grey cursor keys of an enhanced keyboard give the codes of their numeric-pad twins.
  if (key.Character == 224 && key.ScanCode != 0) key.Character = 0;
  const KeyCode code = key.CodePoint != 0 ? FirstCharacterKey + static_cast<KeyCode>(key.CodePoint)
                       : key.Character == 0 ? 256 + key.ScanCode
                                            : key.Character;
  if (code == KeyCodes::F1 && HelpCommand) HelpCommand();
  if (code == KeyCodes::AltX && QuitCommand) QuitCommand();
  return code;
}
