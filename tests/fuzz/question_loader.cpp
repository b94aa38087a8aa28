// Bytes as a question file through the real loader: written to a file of this process's own,
// opened by its DOS name, read and sorted. What comes out must keep the file format's rules
// whatever went in.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/question_file.h"
#include "fuzz/fuzz_checks.h"
#include "platform/cp437.h"
#include "platform/unicode_text.h"
#include "support/scripted_machine.h"

namespace {

constexpr std::size_t LineBound = 4096;  // the longest line the loader keeps
constexpr std::size_t TitleWidth = 72;

std::string UnixDirectory;  // made at start-up, removed at exit
std::string UnixFile;
std::string DosFile;  // the same file as the user would type it: C:\dev\shm\...\quiz.xel

void RemoveFiles() {
  unlink(UnixFile.c_str());
  rmdir(UnixDirectory.c_str());
}

// True when the text holds the byte as a character of its own (a character beyond code page
// 437 is carried after a Ctrl-Z, platform/unicode_text.h).
FUZZ_ORACLE bool HasByte(std::string_view text, char byte) {
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    if (character.Byte == static_cast<std::uint8_t>(byte)) return true;
    at = character.End;
  }
  return false;
}

// True when a Ctrl-Z stands in the text by itself, not as the mark that carries a character
// (the code page's → among them, after which its U+2192 follows).
FUZZ_ORACLE bool HasBareMark(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    if (character.Byte == 26 && character.End == at + 1) return true;
    at = character.End;
  }
  return false;
}

// A question or an answer: its first code page 437 character in upper case, the rest in lower
// case, no Ctrl-Z by itself in it, and no longer than a line may be. (A byte 13 may be in it:
// the code page's ♪, which a UTF-8 file brings as U+266A.)
FUZZ_ORACLE void CheckEntryText(std::string_view text) {
  FUZZ_CHECK(CharacterCount(text) <= LineBound);
  FUZZ_CHECK(!HasBareMark(text));
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    if (character.Byte >= 0) {
      const auto byte = static_cast<std::uint8_t>(character.Byte);
      FUZZ_CHECK((at == 0 ? UpperCaseOf(byte) : LowerCaseOf(byte)) == byte);
    }
    at = character.End;
  }
}

// The carriage returns before the first Ctrl-Z: every question has a line of its own after
// the title line, so there are no more questions than that.
FUZZ_ORACLE int LineEnds(const std::uint8_t* data, std::size_t size) {
  int count = 0;
  for (std::size_t index = 0; index < size && data[index] != 26; ++index) {
    count += data[index] == '\r';
  }
  return count;
}

FUZZ_ORACLE void CheckDatabase(int count, int lineEnds) {
  FUZZ_CHECK(count >= 0 && count <= MaximumQuestions && count <= lineEnds);
  FUZZ_CHECK(Database.QuestionCount == 0);  // the loader leaves the count to its caller
  FUZZ_CHECK(Database.Questions[0].empty() && Database.Answers[0].empty());
  if (count == 0) return;
  // The title: the first line without its blanks at either end, or the no-title message.
  const std::string_view title = Database.TestTitle.Carried();
  const std::string noTitle =
      "File loaded is <" + DosFile + ">. There is no title line in this file";
  if (title != noTitle) {
    FUZZ_CHECK(!title.empty() && TextWidth(title) <= static_cast<int>(TitleWidth));
    FUZZ_CHECK(title.front() != ' ' && title.back() != ' ');
    FUZZ_CHECK(!HasBareMark(title));
  }
  for (int index = 1; index <= count; ++index) {
    const std::string_view question = Database.Questions[index].Carried();
    const std::string_view answer = Database.Answers[index].Carried();
    // The line without its blanks at either end, split at its first colon: fewer than six
    // characters, or fewer than two before the colon, is no question. Blanks next to the
    // colon stay.
    FUZZ_CHECK(CharacterCount(question) >= 2 && !HasByte(question, ':'));
    FUZZ_CHECK(question.front() != ' ' && question.front() != ';');
    FUZZ_CHECK(answer.empty() || answer.back() != ' ');
    FUZZ_CHECK(CharacterCount(question) + 1 + CharacterCount(answer) >= 6);
    FUZZ_CHECK(CharacterCount(question) + 1 + CharacterCount(answer) <= LineBound);
    CheckEntryText(question);
    CheckEntryText(answer);
    if (index > 1) FUZZ_CHECK(CompareText(Database.Questions[index - 1].Carried(), question) <= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UnixDirectory = MakeFuzzDirectory();
  UnixFile = UnixDirectory + "/quiz.xel";
  DosFile = "C:" + UnixFile;
  for (char& character : DosFile) {
    if (character == '/') character = '\\';
  }
  std::atexit(RemoveFiles);
  ResetMachine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteWholeFile(UnixFile, data, size);
  Database.TestTitle.clear();
  const int count = LoadQuestionFile(DosFile);
  CheckDatabase(count, LineEnds(data, size));
  // Every string given back, so that the run frees what it allocated: libFuzzer then has no
  // reason to scan memory for leaks, which would take most of the time.
  Database.TestTitle.Release();
  for (int index = 1; index <= count; ++index) {
    Database.Questions[index].Release();
    Database.Answers[index].Release();
  }
  return 0;
}
