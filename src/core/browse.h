// The Browse command: the loaded questions as a list, each with a box showing its answer.
#pragma once

// Lists the loaded questions under the test title; Details shows the highlighted question
// and its answer, and the list reopens on it; Cancel or Esc ends. Restores the screen.
// Needs at least one question loaded; with none it does nothing.
void BrowseQuestions();
