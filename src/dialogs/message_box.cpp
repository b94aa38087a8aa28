#include "dialogs/message_box.h"

#include "dialogs/dialog_engine.h"

namespace {

// The blank last line keeps the box at least this wide.
constexpr int OkMessageWidth = 12;
constexpr int QuestionWidth = 20;

constexpr int NoButton = 1, YesButton = 2;

}  // namespace

int MessageBox(const std::string& line1, const std::string& line2, const ColourSet& colours,
               int kind) {
  if (kind != OkMessage && kind != YesNoQuestion) return AnswerNo;
  const bool question = kind == YesNoQuestion;
  // An empty first row, the two lines and a blank row; entry 0 is never shown.
  const std::string lines[] = {
      "", "", line1, line2,
      std::string(static_cast<std::size_t>(question ? QuestionWidth : OkMessageWidth), ' ')};
  if (!question) {
    const std::string buttons[] = {"", " Ok "};
    ButtonDialog("", lines, buttons, 1, colours);
    return AnswerNo;
  }
  const std::string buttons[] = {"", "No", "Yes"};
  switch (ButtonDialog("", lines, buttons, YesButton, colours)) {
    case YesButton:
      return AnswerYes;
    case NoButton:
      return AnswerNo;
    default:
      return AnswerCancelled;
  }
}
