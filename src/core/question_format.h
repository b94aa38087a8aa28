// The question file format: its line rules, and the reading of a whole file into a question
// database. Draws nothing and needs no terminal, so that other programs can read question
// files exactly as Xel does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/lazy_array.h"
#include "core/line_reader.h"
#include "platform/user_text.h"

constexpr int MaximumQuestions = 1000;
// Line 1 is the title: its first 72 characters, at most 72 cells of them.
constexpr std::size_t TitleWidth = 72;
// The longest line kept, counted after its leading blanks; the rest of a longer line is read
// and dropped (no window shows anything near that far into a line).
constexpr std::size_t LineBound = 4096;

// One question file. Entries 1..QuestionCount of Questions and Answers are in use, sorted by
// question; entry 0 stays empty. Fixed size: nothing is allocated per file. The texts are built
// when first reached (a load), so that start-up neither builds nor maps them.
struct QuestionDatabase {
  UserText TestTitle;  // the file's title line, or the no-title message; empty when none
  LazyArray<UserText, MaximumQuestions + 1> Questions;
  LazyArray<UserText, MaximumQuestions + 1> Answers;       // Answers[i] answers Questions[i]
  std::array<std::int16_t, MaximumQuestions + 1> Marks{};  // a QuestionMark per question
  std::int16_t QuestionCount = 0;                          // 0..1000
};

// What a line after the title is, once blanks are stripped from both of its ends. Characters
// are counted as the file holds them, one each, before the case conversion.
enum class LineKind {
  Empty,
  Comment,        // begins with ";"
  NoColon,        // holds no ":"
  ColonTooEarly,  // its first ":" is its first or second character
  TooShort,       // fewer than 6 characters
  Question,       // split at its first ":" into question and answer
};
LineKind ClassifyLine(std::string_view stripped);

// A question line split at its first colon (the colon in neither part).
struct QuestionParts {
  std::string_view Question;
  std::string_view Answer;
};
QuestionParts SplitQuestionLine(std::string_view line);

// Sets title from the title line as it was read (at most TitleWidth characters): blanks at
// both ends removed and cut to TitleWidth cells, or, when nothing is left, the message that
// names the file.
void SetTitle(UserText& title, std::string_view line, const std::string& fileName);

// Reads the line after the title as the loader takes it: at most LineBound characters after
// its leading blanks, trailing blanks removed, lower-cased. False when there are no more lines.
bool ReadStrippedLine(LineReader& reader, std::string& line);

// A question or answer as the loader keeps it: lower-cased, then its first character upper.
void CaseAsLoaded(std::string& text);

// Reads the file into database: the title from line 1, then every question line (at most
// MaximumQuestions), sorted by question, equal questions in file order. Returns the number of
// questions, or 0 when the file cannot be read or holds no question. Marks are left alone.
// abandoned, when given, is asked before every read (LineReader::Abandoned).
std::int16_t ReadQuestionFile(const std::string& fileName, QuestionDatabase& database,
                              bool (*abandoned)() = nullptr);

// Told what ReadQuestionFile reads, as it reads it, so that a checker reports the loader's own
// reading of each line instead of reading the file a second way.
class QuestionFileObserver {
 public:
  virtual ~QuestionFileObserver() = default;
  // Line 1 as read (at most TitleWidth characters), before it is trimmed into the title.
  virtual void TitleRead(const LineReader& reader, std::string_view line) = 0;
  // A line after the title as ReadStrippedLine gives it, and its verdict; question is the
  // question as kept (before the sort), empty for a line that is none.
  virtual void LineRead(const LineReader& reader, std::string_view line, LineKind kind,
                        std::string_view question) = 0;
  // Reading stopped (at the end, a failed read or the last question kept), the file not yet
  // closed: the observer may read on past what the loader takes. Called whether or not the
  // file could be opened (reader.Handle < 0 when it could not).
  virtual void ReadingStopped(LineReader& reader) = 0;
};

// What reading a question file needs besides its database, too large for the stack. The form
// above keeps one of its own; a caller with one each may read several files at once.
struct QuestionFileReading {
  LineReader Reader;
  std::string Line;  // kept, so that its buffer is allocated once
  std::array<std::int16_t, MaximumQuestions + 1> Order{};
  QuestionFileObserver* Observer = nullptr;  // told each line's verdict; null for the loader
  // False: the questions are left in file order, for a caller that compares them with the
  // lines written (the sort only orders them).
  bool Sorted = true;
};
std::int16_t ReadQuestionFile(const std::string& fileName, QuestionDatabase& database,
                              QuestionFileReading& reading, bool (*abandoned)() = nullptr);
// The same through a file already open for reading (a handle below 0: one that did not open),
// which it takes over and closes; fileName only names it in the no-title message.
std::int16_t ReadQuestionFile(int handle, const std::string& fileName, QuestionDatabase& database,
                              QuestionFileReading& reading, bool (*abandoned)() = nullptr);
