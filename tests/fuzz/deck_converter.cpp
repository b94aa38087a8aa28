// Arbitrary bytes as a deck through xel-deck convert: every file it says it wrote loads in the
// loader with the number of cards it said, filled to 1000 but for the last, and keeps the
// file format's rules; a refusal writes nothing, and nothing temporary is left behind.
//
// The first byte chooses: bits 0-2 the format (guessed, xel, text, tsv, csv, json, yaml, md),
// bit 3 --reverse, bits 4-5 the input's name (.txt, .xel, .csv, .tsv; with bit 7 .md, .org,
// .json, .yaml), bit 6 ';' as the separator. The rest is the deck.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/question_format.h"
#include "deck/convert.h"
#include "deck/findings.h"
#include "fuzz/fuzz_checks.h"
#include "platform/cp437.h"
#include "platform/unicode_text.h"

namespace {

std::string Directory;  // made at start-up, removed at exit
QuestionDatabase Loaded;

FUZZ_ORACLE std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* folder = opendir(directory.c_str());
  FUZZ_CHECK(folder != nullptr);
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.push_back(entry->d_name);
    }
  }
  closedir(folder);
  return names;
}

FUZZ_ORACLE void RemoveFiles() {
  for (const std::string& name : FilesIn(Directory)) unlink((Directory + "/" + name).c_str());
}

FUZZ_ORACLE void RemoveAll() {
  RemoveFiles();
  rmdir(Directory.c_str());
}

FUZZ_ORACLE std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return bytes;
  char buffer[4096];
  for (ssize_t count; (count = read(handle, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, count);
  close(handle);
  return bytes;
}

FUZZ_ORACLE std::string DosName(const std::string& path) {
  std::string dos = "C:" + path;
  for (char& character : dos) {
    if (character == '/') character = '\\';
  }
  return dos;
}

// A loaded question file as the loader keeps one: lower case but each first letter, a Ctrl-Z
// only as the mark of a carried character, a question of two characters or more without a
// colon. (A byte 13 may be in it: the code page's ♪, which a UTF-8 file brings as U+266A.)
FUZZ_ORACLE void CheckLoaded(int count) {
  for (int index = 1; index <= count; ++index) {
    const std::string_view question = Loaded.Questions[index].Carried();
    const std::string_view answer = Loaded.Answers[index].Carried();
    FUZZ_CHECK(question.size() >= 2 && question.find(':') == std::string::npos);
    FUZZ_CHECK(question.front() != ' ' && question.front() != ';');
    FUZZ_CHECK(CharacterCount(question) + 1 + CharacterCount(answer) <= LineBound);
    for (const std::string_view* text : {&question, &answer}) {
      // Ctrl-Z only as the mark of a character code page 437 lacks, its UTF-8 after it.
      for (std::size_t mark = text->find('\x1a'); mark != std::string_view::npos;
           mark = text->find('\x1a', mark + 1)) {
        FUZZ_CHECK(mark + 1 < text->size() && static_cast<std::uint8_t>((*text)[mark + 1]) >= 0xC2);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Directory = MakeFuzzDirectory();
  std::atexit(RemoveAll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  static const char* Extensions[] = {".txt", ".xel", ".csv",  ".tsv",
                                     ".md",  ".org", ".json", ".yaml"};
  static const DeckFormat Formats[] = {DeckFormat::Guess, DeckFormat::Xel,     DeckFormat::Text,
                                       DeckFormat::Tsv,   DeckFormat::Csv,     DeckFormat::Json,
                                       DeckFormat::Yaml,  DeckFormat::Markdown};
  RemoveFiles();
  const std::string input =
      Directory + "/deck" + Extensions[((choice >> 4) & 3) + ((choice & 128) ? 4 : 0)];
  WriteWholeFile(input, data + 1, size - 1);
  ConvertOptions options;
  options.From = Formats[choice & 7];
  options.Reverse = (choice & 8) != 0;
  if (choice & 64) options.Separator = ";";
  options.Input = input;
  options.Output = Directory + "/out.xel";

  // Standard output (the summaries) into a file; standard error (the findings) away.
  const std::string summaries = Directory + "/summaries";
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  const int out = open(summaries.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  FUZZ_CHECK(out >= 0 && null >= 0 && savedOut >= 0 && savedErr >= 0);
  dup2(out, 1);
  dup2(null, 2);
  const int status = RunConvert(options);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  for (const int handle : {savedOut, savedErr, out, null}) close(handle);

  FUZZ_CHECK(ReadFile(input) == std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::string said = ReadFile(summaries);
  std::vector<std::string> expectedFiles = {"summaries", input.substr(Directory.size() + 1)};
  if (status == ExitTrouble) {
    FUZZ_CHECK(said.empty());
  } else {
    FUZZ_CHECK(status == ExitLoads || status == ExitLost);
    // "wrote NAME: N cards (C changed, D dropped)" per file.
    long files = 0, dropped = 0;
    std::vector<long> counts;
    for (std::size_t start = 0; start < said.size();) {
      const std::size_t end = said.find('\n', start);
      FUZZ_CHECK(end != std::string::npos);
      const std::string line = said.substr(start, end - start);
      start = end + 1;
      char name[4096];
      long cards = 0, changed = 0, lost = 0;
      FUZZ_CHECK(std::sscanf(line.c_str(), "wrote %4095[^:]: %ld cards (%ld changed, %ld dropped)",
                             name, &cards, &changed, &lost) == 4);
      ++files;
      dropped += lost;
      const std::string path = name;
      FUZZ_CHECK(path.rfind(Directory + "/", 0) == 0);
      expectedFiles.push_back(path.substr(Directory.size() + 1));
      const int count = ReadQuestionFile(DosName(path), Loaded);
      FUZZ_CHECK(count == cards && cards >= 1 && cards <= MaximumQuestions);
      FUZZ_CHECK(changed >= 0 && changed <= cards && lost >= 0);
      CheckLoaded(count);
      counts.push_back(cards);
    }
    // No file at all only when every card was dropped.
    FUZZ_CHECK(files >= 1 || status == ExitLost);
    FUZZ_CHECK(files == 0 || (status == ExitLost) == (dropped > 0));
    for (std::size_t file = 0; file + 1 < counts.size(); ++file) {
      FUZZ_CHECK(counts[file] == MaximumQuestions);  // every file but the last is full
    }
    if (files == 1) FUZZ_CHECK(expectedFiles.back() == "out.xel");
  }
  // Nothing else is in the folder: no temporary file, no file the summaries do not name.
  std::vector<std::string> present = FilesIn(Directory);
  std::sort(present.begin(), present.end());
  std::sort(expectedFiles.begin(), expectedFiles.end());
  FUZZ_CHECK(present == expectedFiles);
  return 0;
}
