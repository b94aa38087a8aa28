// ButtonDialog, the dialog engine's short centred box with the screen saved and restored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_testing.h"

namespace {

// ButtonDialog: the chosen button, 0 when cancelled, the screen restored.
struct ButtonChoice {
  const char* Name;
  std::function<void()> Script;
  int Chosen;
};

void PrintTo(const ButtonChoice& c, std::ostream* os) { *os << c.Name; }

class ButtonDialogChoices : public testing::TestWithParam<ButtonChoice> {};

TEST_P(ButtonDialogChoices, ReturnTheButtonAndRestore) {
  const ButtonChoice& p = GetParam();
  StartMachine();
  FillPage();
  // The page is filled before its image is taken, so a frame, shadow or label left behind by the
  // dialog shows up as a difference afterwards.
  const std::string before = WholePageImage();
  // Width 26 centred: the frame spans columns 26 to 55 from row 7, labels from 30, 39 and 47.
  Check([] {
    EXPECT_EQ(CharacterAt(7, 26), 0xC9);
    EXPECT_EQ(CharacterAt(7, 55), 0xBB);
    EXPECT_EQ(TextAt(8, 36, 45), "  A line  ");
    // The labels count from 1, so the mark on column 39 is "Beta", the button 2 that the call
    // below passes as its focus.
    EXPECT_EQ(MarkedLabelColumn(11), 39);
  });
  p.Script();
  const std::vector<std::string> lines{"", "A line", "Another line"};
  const std::vector<std::string> buttons{"", "Alpha", "Beta", "Close"};
  // No case expects -99, so a call that gives no answer cannot pass for the 0 of a cancelled
  // dialog.
  int chosen = -99;
  // The check and the keys set up above are played while the dialog waits in here, the check
  // first, before a key can close it.
  RunScripted([&] { chosen = ButtonDialog("", lines, buttons, 2, TestColours); });
  EXPECT_EQ(chosen, p.Chosen);
  EXPECT_EQ(WholePageImage(), before);
}

// Focus starts on button 2, so Enter gives 2, and Tab then Enter gives 3. Column 28 on row 7 is
// the middle of the close box.
INSTANTIATE_TEST_SUITE_P(Endings, ButtonDialogChoices,
                         testing::Values(ButtonChoice{"Enter", [] { Key(Keys::Enter); }, 2},
                                         ButtonChoice{"HotKey", [] { Type("c"); }, 3},
                                         ButtonChoice{"TabEnter", [] { Type("\t\r"); }, 3},
                                         ButtonChoice{"Esc", [] { Key(Keys::Esc); }, 0},
                                         ButtonChoice{"CloseBox", [] { Click(7, 28); }, 0},
                                         ButtonChoice{"PressFocused", [] { Click(11, 40); }, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
