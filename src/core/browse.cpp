/*
 * Runs a list dialog in a loop over the global question database, feeding the line chosen in one
 * pass into the next and opening a message box between passes.
 */
#include "core/browse.h"

#include <array>
#include <span>
#include <string>

#include "core/question_file.h"
#include "dialogs/dialog_engine.h"
#include "dialogs/message_box.h"
#include "screen/windows.h"

namespace {

constexpr int ListTopRow = 3;
// Indexes into the button labels below, whose entry 0 is an empty filler.
constexpr int DetailsButton = 1, CancelButton = 2;

}  // namespace

void BrowseQuestions() {
  const int count = Database.QuestionCount;
  if (count < 1) return;
  const std::array<std::string, 3> buttons{"", "Details", "Cancel"};
  // Only the loaded file's questions: entries past the count are left over from an earlier
  // file and must not widen the list.
  const std::span<const UserText> questions =
      std::span(Database.Questions).first(static_cast<std::size_t>(count) + 1);
  // Lines count from 1: with 3 questions the span holds entries 0 to 3 and LastLine is 3.
  DialogDescription list{.Title = std::string(Database.TestTitle.Carried()),
                         .Lines = questions,
                         .LastLine = count,
                         .TopRow = ListTopRow,
                         .Style = SelectList,
                         .Buttons = buttons,
                         .Colours = ColourPalette.MenuColours};
  const ScreenCopy copy = SaveScreen();
  int current = 1;
  int focus = DetailsButton;
  for (;;) {
    list.CurrentLine = current;
    current = RunDialog(list, focus);
    // Tested before the lookup, so a zero line never shows entry 0 as a question.
    if (current == 0 || focus == 0 || focus == CancelButton) break;
    // An index past the array throws std::out_of_range, which RunXel turns into the error screen.
    MessageBox(std::string(Database.Questions.at(static_cast<std::size_t>(current)).Carried()),
               std::string(Database.Answers.at(static_cast<std::size_t>(current)).Carried()),
               ColourPalette.DialogColours, OkMessage);
  }
  RestoreScreen(copy);
}
