// The single-answer question screen: the question, then its answer, graded by the user.
#pragma once

// Shows question q, then its answer with "Knew this answer", "Did not know" and "Exit this
// test", records the grade and restores the screen. False when the user left the test, which
// leaves the question Unasked and counts nothing.
bool AskSingleAnswer(int q);
