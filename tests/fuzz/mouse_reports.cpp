// Mouse reports from the terminal through the decoder into the mouse driver, with the
// program's driver calls (functions 0, 1, 2, 3, 5) in between. The input's head is the byte
// stream; its tail chooses the steps (see tests/fuzz/make_seeds.py).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/mouse_driver.h"
#include "platform/terminal/key_sequences.h"
#include "support/scripted_machine.h"

namespace {

// Presses (or drags that count as presses) fed since the program last asked for them.
struct Fed {
  int Left = 0;
  int Right = 0;
};

bool OnPage(int x, int y) {
  return x >= 0 && x <= (PageColumns - 1) * 8 && x % 8 == 0 && y >= 0 && y <= (PageRows - 1) * 8 &&
         y % 8 == 0;
}

void CheckStatus() {
  int buttons = -1, x = -1, y = -1;
  MouseDriverStatus(buttons, x, y);
  FUZZ_CHECK(buttons >= 0 && buttons <= 7);
  FUZZ_CHECK(MouseButtonHeld() == (buttons != 0));
  FUZZ_CHECK(OnPage(x, y));
  FUZZ_CHECK(MousePointerCounter() <= 0);
}

void Feed(const ParsedInput& event, Fed& fed) {
  if (event.What != InputKind::Mouse) return;
  const MouseReport& report = event.Mouse;
  FUZZ_CHECK(report.Row >= 1 && report.Row <= PageRows);
  FUZZ_CHECK(report.Column >= 1 && report.Column <= PageColumns);
  FUZZ_CHECK(report.Button >= (report.Action == MouseReport::Motion ? -1 : 0) &&
             report.Button <= 2);
  int before = 0, x = 0, y = 0;
  MouseDriverStatus(before, x, y);
  FeedMouseReport(report);
  int buttons = 0;
  MouseDriverStatus(buttons, x, y);
  FUZZ_CHECK(x == (report.Column - 1) * 8 && y == (report.Row - 1) * 8);
  if (report.Action == MouseReport::Release) FUZZ_CHECK(buttons == 0);
  const int bits[] = {1, 4, 2};  // terminal button 0 left, 1 middle, 2 right
  if (report.Action == MouseReport::Press) {
    FUZZ_CHECK((buttons & bits[report.Button]) != 0);
    if (report.Button == 0) ++fed.Left;
    if (report.Button == 2) ++fed.Right;
  }
  // A drag with the left or right button counts as its press when that was lost; the
  // middle button, which the program never asks about, is live only from its press.
  if (report.Action == MouseReport::Motion && (report.Button == 0 || report.Button == 2)) {
    FUZZ_CHECK((buttons & bits[report.Button]) != 0);
    if (report.Button == 0 && !(before & 1)) ++fed.Left;
    if (report.Button == 2 && !(before & 2)) ++fed.Right;
  }
  CheckStatus();
}

void TakePresses(int button, Fed& fed) {
  const bool pending = LeftPressesPending();
  int count = -1, x = -1, y = -1;
  MouseDriverPresses(button, count, x, y);
  int& expected = button == 0 ? fed.Left : fed.Right;
  FUZZ_CHECK(count == expected);
  if (button == 0) FUZZ_CHECK(pending == (count > 0));
  if (count > 0) FUZZ_CHECK(OnPage(x, y));
  expected = 0;
  if (button == 0) FUZZ_CHECK(!LeftPressesPending());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetMachine();
  FUZZ_CHECK(MouseDriverReset() == -1);
  FuzzedDataProvider provider(data, size);
  KeyDecoding decoding;
  std::string pending;
  std::vector<ParsedInput> events;
  Fed fed;
  const auto decode = [&](bool timedOut) {
    // The bytes held at their exact size too, so that a read past their end is seen.
    const ExactBytes bytes(pending);
    std::vector<ParsedInput> decoded;
    const std::size_t decodedLength = DecodeInputBuffer(bytes.View(), decoding, timedOut, decoded);
    events.clear();
    const std::size_t size = pending.size();
    const std::size_t used = TakeInputEvents(pending, decoding, timedOut, events);
    FUZZ_CHECK(used <= size && used >= decodedLength && pending.size() == size - used);
    FUZZ_CHECK(decoded.size() == events.size());
    FUZZ_CHECK(pending.size() <= 64);
    for (const ParsedInput& event : events) Feed(event, fed);
  };
  while (provider.remaining_bytes() > 0) {
    const std::uint8_t step = provider.ConsumeIntegral<std::uint8_t>();
    switch (step % 8) {
      case 0:
      case 1:
      case 2:
      case 3:  // a read of up to 31 bytes
        pending += provider.ConsumeBytesAsString(step >> 3);
        decode(false);
        break;
      case 4:
        decode(true);
        break;
      case 5:
        TakePresses((step >> 3) & 1, fed);
        break;
      case 6:
        if (step & 8) {
          MouseDriverShow();
        } else {
          MouseDriverHide();
        }
        CheckStatus();
        break;
      case 7:
        FUZZ_CHECK(MouseDriverReset() == -1);
        fed = Fed{};
        CheckStatus();
        FUZZ_CHECK(!MouseButtonHeld() && !LeftPressesPending());
        break;
    }
  }
  decode(true);
  FUZZ_CHECK(pending.empty());
  TakePresses(0, fed);
  TakePresses(1, fed);
  return 0;
}
