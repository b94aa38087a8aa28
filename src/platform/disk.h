// The disk services of the machine: current drive and directory, directory search with
// wildcards and attributes, and reading a file, all by DOS names (drive C: is the Unix root).
// One implementation over the real file system serves the program and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/user_text.h"

// Attribute bits of a directory entry.
constexpr int HiddenAttribute = 0x02;  // a name beginning with "."
constexpr int DirectoryAttribute = 0x10;
constexpr int ArchiveAttribute = 0x20;  // every regular file

// The current drive, 0 = A: always drive C:, 2.
int DiskCurrentDrive();

// The current directory of the drive (1 = A:, 2 = B:, ...; 0 the current drive) without drive
// and leading "\": the process's working directory for drive C:, names in code page 437. False
// for every other drive, and when the working directory cannot be read.
bool DiskCurrentDirectory(int drive, UserText& directory);

// A search in progress and the entry it found last.
struct DiskSearch;
struct SearchRecord {
  int Attribute = 0;                   // the bits above
  UserText Name;                       // the entry's name as shown (ShownName)
  std::shared_ptr<DiskSearch> Search;  // the open directory; released with the record
};

// Starts a search: spec is a DOS path whose last name is a pattern (WildcardMatches). Entries
// are directories (a link to one counts as one) and regular files; anything else, a broken
// link and the directory's own "." and ".." are never found. Directories are found only with
// DirectoryAttribute in the mask, names beginning with "." only with HiddenAttribute. True
// with the record filled when an entry was found; false when none was or the directory cannot
// be read.
bool FindFirstEntry(const UserText& spec, int attributeMask, SearchRecord& record);
// The next entry of the search; false at its end.
bool FindNextEntry(SearchRecord& record);

// Opens a regular file (a link to one counts as one) for reading by its DOS name. Never blocks:
// a directory, a FIFO, a device or a socket fails like a missing file. The handle, or -1.
int DiskOpenFile(const std::string& name);
// Reads up to size bytes: the number read, 0 at the end, -1 on a read error.
long DiskReadFile(int handle, char* buffer, std::size_t size);
// Back to the first byte, for reading the file again. False on failure.
bool DiskRewindFile(int handle);
// Moves past a hole at the present position (a stretch of zero bytes that the file system
// does not store), to the data after it. A reader to which zero bytes mean nothing scans a
// sparse file of any size in the time of its data. The position never moves backwards.
enum class HoleSkip {
  Stayed,     // no hole here, or the file cannot tell: read on from the same position
  Skipped,    // the position moved forward to the next data
  DataEnded,  // nothing but a hole, or nothing at all, follows: no more text to read
};
HoleSkip DiskSkipHole(int handle);
void DiskCloseFile(int handle);
