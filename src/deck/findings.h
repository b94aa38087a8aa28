// What xel-deck tells its user: findings on standard error in the form editors' quickfix
// lists read, and its exit statuses.
#pragma once

#include <string>
#include <vector>

// Exit statuses of xel-deck.
constexpr int ExitLoads = 0;    // check: every file loads; convert: every card was written
constexpr int ExitLost = 1;     // check: a file does not load; convert: a card was dropped
constexpr int ExitTrouble = 2;  // a usage or input/output error; nothing was written

enum class Severity { Error, Warning, Note };

// Writes "FILE:LINE: error: message" (warning, note) to standard error, or "FILE: error:
// message" when line is 0 (the whole file). The message is UTF-8.
void ReportFinding(const std::string& file, long line, Severity severity,
                   const std::string& message);

// The finding as ReportFinding writes it, without the line end.
std::string FindingText(const std::string& file, long line, Severity severity,
                        const std::string& message);

// When set, ReportFinding appends each finding's text here instead of writing it: for tests
// and for callers that want the findings as values. Null: standard error.
extern std::vector<std::string>* CollectedFindings;
