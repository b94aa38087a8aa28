// The disk as the program sees it, drive C: with "\" between names, code page 437 names and
// 8.3 wildcards, translated to and from the Unix file system. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_text.h"

// A path as the user or the file dialog writes it ("C:\QUIZ\GEO.XEL", "c:/quiz", "GEO.XEL"),
// taken apart. "/" separates names as "\" does.
struct DosPath {
  bool OnDriveC = true;            // false: it names another drive, which cannot be read
  bool FromRoot = false;           // it starts at the root; otherwise at the working directory
  std::vector<std::string> Names;  // the names between separators; empty ones are left out
};
DosPath SplitDosPath(std::string_view path);

// A Unix file name as the program shows it: the one way a name the disk gives becomes text
// the program holds. A name that is valid UTF-8 keeps every character
// (platform/unicode_text.h, in NFC); any other name is taken as Latin-1, and a character code
// page 437 lacks shows as "?". "\" (which would split the name in a DOS path) and Ctrl-Z
// (which the program's text uses as a mark) show as "?".
UserText ShownName(std::string_view unixName);

// An absolute Unix directory as the path of drive C: without drive and leading "\", each name
// as ShownName gives it: "home\ann" for /home/ann, "" for the root. No value for a path that
// does not start at the root.
std::optional<UserText> DosDirectoryOf(std::string_view unixDirectory);

// True when the names are equal under the program's case conversion (characters beyond code
// page 437 as they are).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// True when the name matches the pattern as on the 8.3 file system, without regard to case.
// Name and extension (the text after the last dot; none when there is no dot) are matched
// apart. "?" matches any one character or the end of its part; "*" matches the rest of its
// part, and whatever follows it in that part of the pattern is ignored. A pattern without a
// dot has no extension, so it matches only names without one: "*" matches "notes" but not
// "notes.xel", "*.*" matches both.
bool WildcardMatches(std::string_view pattern, std::string_view name);
