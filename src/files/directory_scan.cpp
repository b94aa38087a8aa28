#include "files/directory_scan.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "screen/glyphs.h"

namespace {

constexpr int FileMask = 0x27;       // read-only, hidden, system, archive
constexpr int DirectoryMask = 0x37;  // the same and directories
// Before a file's name: shows as a blank.
constexpr char FileMark[] = {Glyphs::NoBreakSpace, '\0'};
constexpr const char* NoFilesEntry = "< No files >";

// True when spec names a directory below a root: it has more than one separator.
bool BelowRoot(std::string_view spec) {
  return std::count_if(spec.begin(), spec.end(),
                       [](char character) { return character == '\\' || character == '/'; }) > 1;
}

// Walks the search once and returns the number of entries it gives. With a list, stores them
// at next + 1, next + 2, ... as long as there are places.
int WalkMatches(const UserText& spec, bool withDirectories, FileList* list, int& next) {
  const auto store = [&](const UserText& name) {
    if (list == nullptr || next + 1 >= static_cast<int>(list->size())) return;
    FileEntry& entry = (*list)[static_cast<std::size_t>(++next)];
    entry.Kind = withDirectories ? ListedKind::Directory : ListedKind::File;
    entry.Found = name;
    entry.Shown = name;
    if (!withDirectories) entry.Shown.CodePageLowerCase();
  };
  int count = 0;
  // The parent first: when directories appear between the counting and the filling pass, the
  // places run out for them, never for the way up.
  if (withDirectories && BelowRoot(spec.Carried())) {
    store(UserText::FromCodePage(".."));
    ++count;
  }
  SearchRecord record;
  bool more = FindFirstEntry(spec, withDirectories ? DirectoryMask : FileMask, record);
  for (; more; more = FindNextEntry(record)) {
    const bool directory = (record.Attribute & DirectoryAttribute) != 0;
    if (withDirectories ? !directory || record.Name.Carried().front() == '.' : directory) continue;
    store(record.Name);
    ++count;
  }
  return count;
}

}  // namespace

UserText ListedLine(const FileEntry& entry) {
  if (entry.Kind == ListedKind::NoFiles) return entry.Shown;
  UserText line;
  line.AppendCodePage(entry.Kind == ListedKind::Directory ? "\\" : FileMark);
  line.Append(entry.Shown);
  return line;
}

int CountMatches(const UserText& spec, bool withDirectories) {
  int unused = 0;
  return WalkMatches(spec, withDirectories, nullptr, unused);
}

void AddMatches(const UserText& spec, FileList& list, bool withDirectories, int& next) {
  WalkMatches(spec, withDirectories, &list, next);
}

int BuildFileList(UserText& path, const std::string& pattern, FileList& list) {
  if (!path.empty() && path.Carried().back() != '\\') path.AppendCodePage("\\");
  // The directory's names and the program's pattern after them.
  const auto spec = [&path](std::string_view names) {
    UserText joined = path;
    joined.AppendCodePage(names);
    return joined;
  };
  const int counted = CountMatches(spec(pattern), false) + CountMatches(spec("*.*"), true);
  list.assign(static_cast<std::size_t>(counted) + 1, FileEntry());
  int next = 0;
  if (counted > 0) {
    AddMatches(spec("*.*"), list, true, next);
    AddMatches(spec(pattern), list, false, next);
  }
  // Places the filling pass did not find (the directory changed meanwhile) are left out.
  list.resize(static_cast<std::size_t>(next) + 1);
  if (next == 0) {
    list.push_back(
        {.Kind = ListedKind::NoFiles, .Shown = UserText::FromCodePage(NoFilesEntry), .Found = {}});
    return 1;
  }
  // Directories before files; characters beyond code page 437 after every code page byte, as
  // questions are sorted; names listed alike in the order of their names as found.
  std::sort(list.begin() + 1, list.end(), [](const FileEntry& a, const FileEntry& b) {
    if (a.Kind != b.Kind) return a.Kind == ListedKind::Directory;
    const int difference = CompareText(a.Shown, b.Shown);
    return difference < 0 || (difference == 0 && CompareText(a.Found, b.Found) < 0);
  });
  return next;
}

bool FileExists(const UserText& name) { return CountMatches(name, false) != 0; }

UserText CurrentDirectoryOf(const std::string& drive) {
  const char letter = drive.empty() ? static_cast<char>('A' + DiskCurrentDrive())
                      : drive[0] >= 'a' && drive[0] <= 'z' ? static_cast<char>(drive[0] - 32)
                                                           : drive[0];
  UserText directory;
  if (letter < 'A' || letter > 'Z' || !DiskCurrentDirectory(letter - 'A' + 1, directory)) {
    return UserText();
  }
  UserText path = UserText::FromCodePage(std::string(1, letter) + ":\\");
  path.Append(directory);
  return path;
}
