// The program's one modal dialog: a double frame with a title and a close box, a block of
// text lines that can be moved through and scrolled, a separator and a row of push buttons.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/user_text.h"
#include "screen/screen.h"

// How the dialog shows its lines.
enum DialogStyle {
  CentredText = 111,  // each line centred, emphasis markup, no scrolling
  ScrollText = 222,   // text from the left, emphasis markup, the text itself scrolls
  SelectList = 333,   // plain lines with a highlight bar on the current one
};

// While the left button is held on a scroll triangle the text moves one line per reading of
// the mouse, and the readings are this far apart so that the moving text stays readable.
constexpr int HoldRepeatMilliseconds = 80;

// The left column that centres a dialog's frame on the screen.
constexpr int CentredFrame = -1;

// A dialog's lines, from index 1, read as carried text where they are: the program's own
// strings (TextLines) or the text a user brings (a question file's lines), never copied.
class DialogLines {
 public:
  DialogLines() = default;
  template <class Lines>
  requires std::is_convertible_v<const Lines&, TextLines> DialogLines(const Lines& lines)
      : strings_(lines), size_(strings_.size()) {}
  template <class Lines>
  requires std::is_convertible_v<const Lines&, std::span<const UserText>> DialogLines(
      const Lines& lines)
      : texts_(lines), size_(texts_.size()) {}

  std::size_t size() const { return size_; }
  std::string_view operator[](std::size_t index) const {
    return texts_.empty() ? std::string_view(strings_[index]) : texts_[index].Carried();
  }

 private:
  TextLines strings_;
  std::span<const UserText> texts_;
  std::size_t size_ = 0;
};

// What a dialog shows and where: everything RunDialog needs but the focus.
struct DialogDescription {
  std::string Title;                // on the top border; empty for none
  DialogLines Lines;                // the text lines, from index 1
  int CurrentLine = 1;              // the line the dialog opens on
  int FirstLine = 1;                // the first line the user can reach
  int LastLine = 1;                 // the last line the user can reach
  int TopRow = 1;                   // row of the top border
  int LeftColumn = CentredFrame;    // column of the left border
  DialogStyle Style = CentredText;  // how the lines are shown
  TextLines Buttons;                // the button labels, from index 1
  ColourSet Colours;                // the window's colours
};

// Runs the dialog until a button is chosen or it is cancelled, and returns the current line,
// or 0 when cancelled. focus is the button with the focus on entry and the chosen button on
// return (0 when cancelled). The caller saves the screen before and restores it after.
int RunDialog(const DialogDescription& dialog, int& focus);

// A centred CentredText dialog from row 7 over the whole list of lines, with the screen saved
// before and restored after. Returns the chosen button, 0 when cancelled.
int ButtonDialog(const std::string& title, TextLines lines, TextLines buttons, int focus,
                 const ColourSet& colours);
