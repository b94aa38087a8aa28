// The layers of src/, read from the sources: every #include "..." must go to the including
// file's own folder, to a folder the table below lets it use, or to a record header its folder
// may read. The order, top to bottom: main.cpp, core, testing, files, dialogs, input, screen,
// platform; platform/terminal is used only by main.cpp, and deck only reads the question file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders each folder may include from, besides itself. "main" is the files directly in
// src/ (main.cpp).
const std::map<std::string, std::set<std::string>> AllowedFolders = {
    {"main",
     {"core", "testing", "files", "dialogs", "input", "screen", "platform", "platform/terminal"}},
    {"core", {"testing", "files", "dialogs", "input", "screen", "platform"}},
    {"testing", {"files", "dialogs", "input", "screen", "platform"}},
    {"files", {"dialogs", "input", "screen", "platform"}},
    {"dialogs", {"input", "screen", "platform"}},
    {"input", {"screen", "platform"}},
    {"screen", {"platform"}},
    {"platform", {}},
    {"platform/terminal", {"platform"}},
    {"deck", {"platform"}},
};

// The global records a lower folder may read above itself, and who may read each. The palette
// needs no entry: it is in screen/screen.h, below every module that draws.
const std::set<std::string> FoldersBelowCore = {"testing", "files", "dialogs", "input", "screen"};
const std::map<std::string, std::set<std::string>> RecordHeaders = {
    {"core/application_state.h", FoldersBelowCore},  // ApplicationState
    {"core/scores.h", FoldersBelowCore},             // ScoreRecord
    {"core/question_file.h", FoldersBelowCore},      // Database, the loaded file
    // The reading of question files, which draws nothing: all that deck may use of core.
    {"core/question_format.h", {"deck"}},
    {"core/line_reader.h", {"deck"}},
};

// The layer of a file, from its path below src/: its first folder, platform/terminal apart.
std::string FolderOf(const std::string& path) {
  if (path.starts_with("platform/terminal/")) return "platform/terminal";
  const std::size_t slash = path.find('/');
  return slash == std::string::npos ? "main" : path.substr(0, slash);
}

// Why the file at path (below src/) may not include header (below src/); nothing when it may.
std::optional<std::string> Breach(const std::string& path, const std::string& header) {
  const std::string from = FolderOf(path);
  const std::string to = FolderOf(header);
  if (from == to) return std::nullopt;
  const auto folders = AllowedFolders.find(from);
  if (folders == AllowedFolders.end()) return "folder " + from + " is not in the table";
  if (folders->second.contains(to)) return std::nullopt;
  const auto record = RecordHeaders.find(header);
  if (record != RecordHeaders.end() && record->second.contains(from)) return std::nullopt;
  return from + " may not include from " + to;
}

struct Include {
  std::string Path;     // the including file, below src/
  int Line = 0;         // its line number
  std::string Header;   // the file included, below src/; empty when it is none of src/
  std::string Written;  // as the #include writes it
};

// The name in a line #include "name", or nothing for any other line.
std::string QuotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return {};
  const std::size_t end = line.find('"', at + 1);
  return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

// Every #include "..." of src/, resolved as the compiler does: beside the including file
// first, then from src/.
std::vector<Include> ReadIncludes(const fs::path& source) {
  std::vector<Include> includes;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const std::string path = fs::relative(entry.path(), source).generic_string();
    std::ifstream file(entry.path());
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
      const std::string written = QuotedInclude(text);
      if (written.empty()) continue;
      fs::path found = entry.path().parent_path() / written;
      if (!fs::exists(found)) found = source / written;
      const std::string header =
          fs::exists(found)
              ? fs::relative(fs::canonical(found), fs::canonical(source)).generic_string()
              : std::string();
      includes.push_back({path, line, header.starts_with("..") ? std::string() : header, written});
    }
  }
  return includes;
}

TEST(Layers, QuotedIncludesAreReadInEveryForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"#include \"core/scores.h\"", "core/scores.h"},
      {"  #  include\t\"signals.h\"  // the machine's", "signals.h"},
      {"#include <vector>", ""},
      {"// #include \"core/application.h\"", ""},
      {"#define INCLUDE \"x.h\"", ""},
      {"#include \"unterminated.h", ""},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(QuotedInclude(line), name) << line;
}

TEST(Layers, TheTableRefusesIncludesThatRunUpOrSideways) {
  struct Case {
    const char* Path;
    const char* Header;
    bool Allowed;
  };
  const Case cases[] = {
      {"main.cpp", "platform/terminal/terminal.h", true},
      {"core/application.cpp", "testing/test_driver.h", true},
      {"core/about.cpp", "core/application_state.h", true},
      {"testing/single_answer.cpp", "core/application_state.h", true},
      {"testing/single_answer.cpp", "core/application.h", false},
      {"testing/test_driver.cpp", "core/scores.h", true},
      {"input/input_events.cpp", "core/display.h", false},
      {"input/input_events.cpp", "testing/test_driver.h", false},
      {"input/input_events.cpp", "platform/random_numbers.h", true},
      {"dialogs/dialog_engine.cpp", "files/text_window.h", false},
      {"screen/screen.cpp", "input/input_events.h", false},
      {"platform/disk.cpp", "screen/screen.h", false},
      {"platform/disk.cpp", "core/question_file.h", false},
      {"platform/terminal/terminfo.cpp", "platform/cp437.h", true},
      {"core/application.cpp", "platform/terminal/terminal.h", false},
      {"screen/screen.cpp", "platform/terminal/terminal.h", false},
      {"platform/terminal/terminal_machine.cpp", "screen/screen.h", false},
      {"deck/deck.cpp", "core/question_file.h", false},  // the loader shows a notice
      {"deck/deck.cpp", "core/question_format.h", true},
      {"deck/deck.cpp", "core/line_reader.h", true},
      {"deck/deck.cpp", "platform/cp437.h", true},
      {"deck/deck.cpp", "core/scores.h", false},
      {"deck/deck.cpp", "screen/screen.h", false},
      {"deck/deck.cpp", "platform/terminal/terminal.h", false},
      {"core/question_file.cpp", "deck/deck.h", false},
      {"extras/anything.cpp", "platform/cp437.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!Breach(c.Path, c.Header).has_value(), c.Allowed) << c.Path << " -> " << c.Header;
  }
}

TEST(Layers, EveryIncludeOfTheSourcesIsInTheTable) {
  const fs::path source = XEL_SOURCE_DIR;
  const std::vector<Include> includes = ReadIncludes(source);
  // The scan must have found the program, or the test proves nothing.
  const auto from = [&](const std::string& path) {
    return std::any_of(includes.begin(), includes.end(),
                       [&](const Include& i) { return i.Path == path; });
  };
  ASSERT_TRUE(from("main.cpp")) << "no #include read from " << source;
  ASSERT_TRUE(from("core/application.cpp"));

  std::string breaches;
  for (const Include& i : includes) {
    const std::string where =
        "src/" + i.Path + ":" + std::to_string(i.Line) + ": #include \"" + i.Written + "\": ";
    if (i.Header.empty()) {
      breaches += where + "not a file of src/\n";
    } else if (const auto why = Breach(i.Path, i.Header)) {
      breaches += where + *why + "\n";
    }
  }
  EXPECT_EQ(breaches, "");
}

}  // namespace
