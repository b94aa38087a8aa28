// A one-line input box: a small centred window with a title, a prompt, an edit field, a close
// box and an "[ Ok ]" button, and the line editor that runs its field.
#pragma once

#include <string>

#include "input/input_events.h"
#include "platform/user_text.h"
#include "screen/screen.h"

// The box's layout and the keys its field takes.
enum EntryKind {
  AnyText = 100,   // the prompt stands above the field; every key is taken
  NameText = 101,  // the prompt is a centred line; file-name characters only, at most 12
};

// Asks for one line of text. True when confirmed (Enter or "[ Ok ]"), and value is then the
// edited text, possibly empty; false when cancelled (Esc or the close box), value unchanged.
// The screen beneath is restored exactly.
bool InputBox(UserText& value, const std::string& title, const std::string& prompt, EntryKind kind,
              int maxLength, const ColourSet& colours);

// Edits text in the maxLength-cell field from (row, column) until the user leaves the field,
// and hands back the key that left it: Esc, Enter, Up, Down, Tab, Shift-Tab, or MouseClick
// for a press outside the field. Every entry starts in insert mode with a fresh text (the
// first character, Backspace or Delete replaces it all); position is the cursor, the byte of
// text where the character after it starts (0 before the first character), kept across
// entries. Characters are typed, moved over and deleted whole, and the cursor stands on their
// cells. The cursor is hidden on return.
void LineEditor(int row, int column, KeyCode& key, int& position, UserText& text, EntryKind kind,
                int maxLength, const ColourSet& colours);
