// Bytes as a question file through xel-deck check and through the loader: check's verdict,
// question count and title must be the loader's, and its findings well formed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/question_format.h"
#include "deck/check.h"
#include "deck/findings.h"
#include "fuzz/fuzz_checks.h"
#include "platform/unicode_text.h"

namespace {

std::string UnixDirectory;  // made at start-up, removed at exit
std::string UnixFile;
std::vector<std::string> Findings;
QuestionDatabase LoadedDatabase;

void RemoveFiles() {
  unlink(UnixFile.c_str());
  rmdir(UnixDirectory.c_str());
}

// The lines the loader can see: one more than the carriage returns before the first Ctrl-Z.
FUZZ_ORACLE long LinesBeforeEnd(const std::uint8_t* data, std::size_t size) {
  long lines = 1;
  for (std::size_t index = 0; index < size && data[index] != 26; ++index) {
    lines += data[index] == '\r';
  }
  return lines;
}

// "FILE:LINE: severity: text" with LINE within the file, or "FILE: error: text". True for an
// error.
FUZZ_ORACLE bool CheckFinding(const std::string& finding, long lines) {
  FUZZ_CHECK(finding.compare(0, UnixFile.size(), UnixFile) == 0);
  std::size_t index = UnixFile.size();
  FUZZ_CHECK(index < finding.size() && finding[index] == ':');
  ++index;
  if (finding[index] != ' ') {
    long line = 0;
    while (index < finding.size() && finding[index] >= '0' && finding[index] <= '9') {
      line = line * 10 + (finding[index++] - '0');
      FUZZ_CHECK(line <= lines);
    }
    FUZZ_CHECK(line >= 1 && index < finding.size() && finding[index] == ':');
    ++index;
  }
  const std::string rest = finding.substr(index);
  const bool error = rest.rfind(" error: ", 0) == 0;
  FUZZ_CHECK(error || rest.rfind(" warning: ", 0) == 0 || rest.rfind(" note: ", 0) == 0);
  FUZZ_CHECK(finding.find('\n') == std::string::npos);
  return error;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UnixDirectory = MakeFuzzDirectory();
  UnixFile = UnixDirectory + "/quiz.xel";
  std::atexit(RemoveFiles);
  CollectedFindings = &Findings;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteWholeFile(UnixFile, data, size);
  Findings.clear();
  const CheckVerdict verdict = CheckQuestionFile(UnixFile);
  const int loaded = ReadQuestionFile(UnixFile, LoadedDatabase);
  FUZZ_CHECK(verdict.Loads == (loaded > 0));
  FUZZ_CHECK(verdict.Questions == loaded);
  if (loaded > 0) FUZZ_CHECK(verdict.Title == LoadedDatabase.TestTitle.Utf8());
  // A file that does not load has its reason, as an error; one that loads has no error.
  const long lines = LinesBeforeEnd(data, size);
  bool error = false;
  for (const std::string& finding : Findings) error = CheckFinding(finding, lines) || error;
  FUZZ_CHECK(error == !verdict.Loads);
  // Every string given back, so that libFuzzer has no reason to scan for leaks.
  std::vector<std::string>().swap(Findings);
  LoadedDatabase.TestTitle.Release();
  for (int index = 1; index <= loaded; ++index) {
    LoadedDatabase.Questions[index].Release();
    LoadedDatabase.Answers[index].Release();
  }
  return 0;
}
