// Directory listings for the file open dialog, whether a file exists, and the current
// directory of a drive. Nothing is kept between calls: every listing reads the disk afresh.
#pragma once

#include <string>
#include <vector>

#include "platform/user_text.h"

// What an entry of a directory list is.
enum class ListedKind {
  Directory,  // a subdirectory, or ".." the parent
  File,       // a file matching the pattern
  NoFiles,    // the one entry "< No files >" of a directory with nothing to show
};

// One entry of a directory list: its kind, its name as the list shows it (a file's in lower
// case) and as the search found it, which opens that entry and no other.
struct FileEntry {
  ListedKind Kind = ListedKind::NoFiles;
  UserText Shown;
  UserText Found;
};
// Entries numbered from 1; entry 0 is empty.
using FileList = std::vector<FileEntry>;

// The line the list shows for an entry: "\" before a directory's name, a blank (character
// 255) before a file's, "< No files >"; empty for entry 0.
UserText ListedLine(const FileEntry& entry);

// Lists the subdirectories, the parent (unless path is a root) and the files matching the
// pattern: directories first, each kind sorted by its shown names' character codes
// (CompareText), names shown alike in the order of their names as found. A path that is not
// empty gets a "\" appended when it lacks one; an empty path lists the working directory.
// Returns the number of entries, at least 1. When the directory changes between counting and
// filling, the list holds what the filling found within the counted number of places: what was
// gone is left out, what was new is dropped.
int BuildFileList(UserText& path, const std::string& pattern, FileList& list);

// The number of entries AddMatches would store for the same arguments.
int CountMatches(const UserText& spec, bool withDirectories);

// Stores the entries of the search at places next + 1, next + 2, ... and leaves next at the
// last place used. With directories: the parent ".." first when spec names a directory below a
// root, then the subdirectories whose names do not begin with ".". Without: the files. Never
// stores past the end of the list.
void AddMatches(const UserText& spec, FileList& list, bool withDirectories, int& next);

// True when the search for name finds a file (a directory does not count). A relative name is
// looked up in the working directory; a name with wildcards exists when any file matches.
bool FileExists(const UserText& name);

// The current directory of the drive named by the first character of drive (the current drive
// when drive is empty): "C:\QUIZ\TESTS", or "C:\" at the root. Empty when the drive cannot be
// read. Changes neither the current drive nor the current directory.
UserText CurrentDirectoryOf(const std::string& drive);
