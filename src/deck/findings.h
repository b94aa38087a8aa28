// What xel-deck tells its user: findings on standard error in the form editors' quickfix
// lists read, and its exit statuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Exit statuses of xel-deck.
constexpr int ExitLoads = 0;    // check: every file loads; convert: every card was written
constexpr int ExitLost = 1;     // check: a file does not load; convert: a card was dropped
constexpr int ExitTrouble = 2;  // a usage or input/output error; nothing was written

enum class Severity { Error, Warning, Note };

// How ShownText gives what may not reach a terminal or a file name as it is.
enum class ControlShown {
  Escaped,     // as an escape a reader sees: "\x1b", "\u202e" (messages)
  Underscore,  // as '_' (file names)
};

// The text with every C0 and C1 control and DEL, every bidi or format control that reorders
// or hides what follows (U+061C, U+200E, U+200F, U+2028-202E, U+2066-2069) and every byte
// that is not UTF-8 shown as told, the rest as it is. Every message xel-deck writes and every
// file name it makes goes through it, so that nothing a deck holds acts on a terminal or hides
// in a name.
std::string ShownText(std::string_view text, ControlShown shown = ControlShown::Escaped);

// Writes "FILE:LINE: error: message" (warning, note) to standard error, or "FILE: error:
// message" when line is 0 (the whole file). The message is UTF-8; FILE and the message are
// written through ShownText.
void ReportFinding(const std::string& file, long line, Severity severity,
                   const std::string& message);

// The finding as ReportFinding writes it, without the line end.
std::string FindingText(const std::string& file, long line, Severity severity,
                        const std::string& message);

// While one is in force, a warning or a note of a kind already reported RepeatsShown times
// (the same file, severity and words, its quoted texts and numbers aside) is counted instead
// of written, unless verbose; Summarise then says "and N more like ..." once for each such
// kind. A note about the whole file that was already told word for word is not told again.
class RepeatedFindings {
 public:
  static constexpr long RepeatsShown = 5;
  explicit RepeatedFindings(bool verbose);
  ~RepeatedFindings();  // Summarise()
  RepeatedFindings(const RepeatedFindings&) = delete;
  RepeatedFindings& operator=(const RepeatedFindings&) = delete;
  void Summarise();

  struct Kind;  // one kind of finding: its first text and how many there were

 private:
  bool verbose_;
  RepeatedFindings* outer_;
};

// When set, ReportFinding appends each finding's text here instead of writing it: for tests
// and for callers that want the findings as values. Null: standard error.
extern std::vector<std::string>* CollectedFindings;
