// xel-deck check: why a question file does or does not load in Xel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What Xel makes of one file.
struct CheckVerdict {
  bool Loads = false;  // Xel's loader takes the file
  int Questions = 0;   // the questions it loads, 1..1000 when it loads
  std::string Title;   // when it loads: the title as Xel shows it, in UTF-8
  std::string Kind;    // a deck of another format: what it is ("an Anki package"); else empty
};

// Reads the file exactly as Xel's loader does and reports, through ReportFinding, every reason
// it does not load and every line or character that the loader skips or changes. file is a
// Unix path; it names the file in the findings.
CheckVerdict CheckQuestionFile(const std::string& file);

// The summary line of a verdict, without its line end: "FILE: loads: N questions, title
// "T"", "FILE: does not load", or "FILE: does not load: a CSV deck, not a question file".
std::string VerdictLine(const std::string& file, const CheckVerdict& verdict);

// Checks each file: findings on standard error, then its summary line on standard output.
// Returns ExitLoads when every file loads, ExitLost when one does not.
int RunCheck(const std::vector<std::string>& files);

// The name under which Xel's disk services open the file at a Unix path: the path itself,
// unless it would read as a DOS path of another drive ("a:b") or a backslash in it would
// split a name (each shown as "?", as Xel's file dialog shows it).
std::string LoaderNameOf(const std::string& unixPath);
