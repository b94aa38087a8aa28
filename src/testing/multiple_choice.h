// The multiple-choice question screen: the question with its own answer among four others.
#pragma once

#include <array>

// The question numbers whose answers are offered, from index 1 in the order shown; index 0
// and the entries not offered hold 0.
using AnswerChoices = std::array<int, 6>;

// Shows question q with its answer choices, grades the pick at once and restores the screen.
// False when the user left the test, which leaves the question Unasked and counts nothing.
bool AskMultipleChoice(int q);

// Fills the choices with q and four other questions drawn at random (every question of a file
// of fewer than five), in question-number order but for one swap with the first place, and
// returns the position of q. The draws turn the spinner; the pointer is the caller's to hide.
int ChooseAnswerChoices(int q, AnswerChoices& choices);
