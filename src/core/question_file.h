// The loaded question file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int MaximumQuestions = 1000;

// The one loaded file. Entries 1..QuestionCount of Questions and Answers are in use, sorted by
// question; entry 0 stays empty. Fixed size: nothing is allocated per file.
struct QuestionDatabase {
  std::string TestTitle;  // the file's title line, or the no-title message; empty when none
  std::array<std::string, MaximumQuestions + 1> Questions;
  std::array<std::string, MaximumQuestions + 1> Answers;   // Answers[i] answers Questions[i]
  std::array<std::int16_t, MaximumQuestions + 1> Marks{};  // a QuestionMark per question
  std::int16_t QuestionCount = 0;                          // 0..1000
};
extern QuestionDatabase Database;

// Reads the question file into Database: the title from line 1, then every question line,
// sorted by question. Returns the number of questions (1..1000), or 0 when the file cannot be
// read or holds no question. Only regular files are read, in bounded memory whatever their
// size; a file that is valid UTF-8 and holds a character beyond ASCII is read as UTF-8, every
// other one as code page 437. Shows the loading notice first and leaves it on the screen.
std::int16_t LoadQuestionFile(const std::string& fileName);
