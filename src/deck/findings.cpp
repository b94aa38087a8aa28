/*
 * Builds each finding as a single line of text and hands it either to the list a caller has set
 * or, without one, to standard error.
 */
#include "deck/findings.h"

#include <cstdio>
#include <utility>

// Not owned here: whoever sets it must keep the vector alive until the pointer is changed.
std::vector<std::string>* CollectedFindings = nullptr;

namespace {

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only by a value outside the enumeration.
  return "error";
}

}  // namespace

std::string FindingText(const std::string& file, long line, Severity severity,
                        const std::string& message) {
  std::string text = file;
  // A negative line, like 0, leaves the number out.
  if (line > 0) text += ':' + std::to_string(line);
  text += ": ";
  text += SeverityName(severity);
  text += ": ";
  text += message;
  return text;
}

void ReportFinding(const std::string& file, long line, Severity severity,
                   const std::string& message) {
  std::string text = FindingText(file, line, severity, message);
  if (CollectedFindings != nullptr) {
    // Collected texts carry no line end.
    CollectedFindings->push_back(std::move(text));
    return;
  }
  // One write per finding, so that findings of processes sharing standard error never mix
  // within a line.
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}
