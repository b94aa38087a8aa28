#include "files/directory_scan.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/unicode_text.h"
#include "screen/glyphs.h"

namespace {

constexpr int FileMask = 0x27;       // read-only, hidden, system, archive
constexpr int DirectoryMask = 0x37;  // the same and directories
// Before a file's name: shows as a blank.
constexpr char FileMark[] = {Glyphs::NoBreakSpace, '\0'};
constexpr const char* NoFilesEntry = "< No files >";

// True when spec names a directory below a root: it has more than one separator.
bool BelowRoot(const std::string& spec) {
  return std::count_if(spec.begin(), spec.end(),
                       [](char character) { return character == '\\' || character == '/'; }) > 1;
}

// Walks the search once and returns the number of entries it gives. With a list, stores them
// at next + 1, next + 2, ... as long as there are places, and in found as they were found.
int WalkMatches(const std::string& spec, bool withDirectories, FileList* list, int& next,
                FileList* found = nullptr) {
  const auto store = [&](const char* kind, const std::string& name) {
    if (list == nullptr || next + 1 >= static_cast<int>(list->size())) return;
    std::string& entry = (*list)[++next];
    // Cleared and appended to: GCC 12 at -O3 sees a false overlap in assigning the C string.
    entry.clear();
    entry += kind;
    entry += name;
    if (found != nullptr) (*found)[static_cast<std::size_t>(next)] = entry;
    if (!withDirectories) ConvertToLowerCase(entry);
  };
  int count = 0;
  // The parent first: when directories appear between the counting and the filling pass, the
  // places run out for them, never for the way up.
  if (withDirectories && BelowRoot(spec)) {
    store("\\", "..");
    ++count;
  }
  SearchRecord record;
  bool more = FindFirstEntry(spec, withDirectories ? DirectoryMask : FileMask, record);
  for (; more; more = FindNextEntry(record)) {
    const bool directory = (record.Attribute & DirectoryAttribute) != 0;
    if (withDirectories ? !directory || record.Name.front() == '.' : directory) continue;
    store(withDirectories ? "\\" : FileMark, record.Name);
    ++count;
  }
  return count;
}

}  // namespace

int CountMatches(const std::string& spec, bool withDirectories) {
  int unused = 0;
  return WalkMatches(spec, withDirectories, nullptr, unused);
}

void AddMatches(const std::string& spec, FileList& list, bool withDirectories, int& next,
                FileList* found) {
  WalkMatches(spec, withDirectories, &list, next, found);
}

int BuildFileList(std::string& path, const std::string& pattern, FileList& list, FileList* found) {
  FileList ownFound;
  if (found == nullptr) found = &ownFound;
  if (!path.empty() && path.back() != '\\') path += '\\';
  const int counted = CountMatches(path + pattern, false) + CountMatches(path + "*.*", true);
  list.assign(counted + 1, std::string());
  found->assign(list.size(), std::string());
  int next = 0;
  if (counted > 0) {
    AddMatches(path + "*.*", list, true, next, found);
    AddMatches(path + pattern, list, false, next, found);
  }
  // Places the filling pass did not find (the directory changed meanwhile) are left out.
  list.resize(next + 1);
  found->resize(list.size());
  if (next == 0) {
    list.push_back(NoFilesEntry);
    found->push_back(NoFilesEntry);
    return 1;
  }
  // Characters beyond code page 437 after every code page byte, as questions are sorted; names
  // listed alike in the order of their names as found.
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(list.size() - 1);
  for (std::size_t place = 1; place < list.size(); ++place) {
    entries.emplace_back(std::move(list[place]), std::move((*found)[place]));
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const int difference = CompareText(a.first, b.first);
    return difference < 0 || (difference == 0 && CompareText(a.second, b.second) < 0);
  });
  for (std::size_t place = 1; place < list.size(); ++place) {
    list[place] = std::move(entries[place - 1].first);
    (*found)[place] = std::move(entries[place - 1].second);
  }
  return next;
}

bool FileExists(const std::string& name) { return CountMatches(name, false) != 0; }

std::string CurrentDirectoryOf(const std::string& drive) {
  const char letter = drive.empty() ? static_cast<char>('A' + DiskCurrentDrive())
                      : drive[0] >= 'a' && drive[0] <= 'z' ? static_cast<char>(drive[0] - 32)
                                                           : drive[0];
  std::string directory;
  if (letter < 'A' || letter > 'Z' || !DiskCurrentDirectory(letter - 'A' + 1, directory)) {
    return std::string();
  }
  return std::string(1, letter) + ":\\" + directory;
}
