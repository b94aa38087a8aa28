// Directory listings for the file open dialog, whether a file exists, and the current
// directory of a drive. Nothing is kept between calls: every listing reads the disk afresh.
#pragma once

#include <string>
#include <vector>

// Entries numbered from 1; entry 0 is empty. An entry's first character is its kind: "\" a
// subdirectory ("\.." the parent), character 255 a matching file (name in lower case), "<" the
// one entry "< No files >" of a directory with nothing to show.
using FileList = std::vector<std::string>;

// Lists the subdirectories, the parent (unless path is a root) and the files matching the
// pattern, sorted by character codes (CompareText). A path that is not empty gets a "\" appended
// when it lacks one; an empty path lists the working directory. Returns the number of entries, at
// least 1. When the directory changes between counting and filling, the list holds what the
// filling found within the counted number of places: what was gone is left out, what was new
// is dropped.
// With found, it holds each entry as the search found it, place by place: a file's name as the
// disk shows it, not lower-cased, which opens that file and no other.
int BuildFileList(std::string& path, const std::string& pattern, FileList& list,
                  FileList* found = nullptr);

// The number of entries AddMatches would store for the same arguments.
int CountMatches(const std::string& spec, bool withDirectories);

// Stores the entries of the search at places next + 1, next + 2, ... and leaves next at the
// last place used. With directories: the subdirectories whose names do not begin with "."
// as "\" + name, then "\.." when spec names a directory below a root. Without: the files, as
// character 255 + name in lower case. Never stores past the end of the list.
// With found, the entries as found are stored there too, at the same places.
void AddMatches(const std::string& spec, FileList& list, bool withDirectories, int& next,
                FileList* found = nullptr);

// True when the search for name finds a file (a directory does not count). A relative name is
// looked up in the working directory; a name with wildcards exists when any file matches.
bool FileExists(const std::string& name);

// The current directory of the drive named by the first character of drive (the current drive
// when drive is empty): "C:\QUIZ\TESTS", or "C:\" at the root. Empty when the drive cannot be
// read. Changes neither the current drive nor the current directory.
std::string CurrentDirectoryOf(const std::string& drive);
