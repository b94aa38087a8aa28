/*
 * Builds small directory trees on disk and checks which lines the file list gives for them, in
 * what order and with what count, and how DOS paths find names in the host's file system. ListOf
 * runs a whole listing through BuildFileList, which also rewrites the path it is given, and
 * LinesOf turns the entries into the text that the tests compare. Two tests call CountMatches and
 * AddMatches directly, with lists of a chosen size, to imitate a directory that changes between
 * counting and filling. The last two cover FileExists and CurrentDirectoryOf, where relative names
 * depend on the process's working directory.
 */
#include "files/directory_scan.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/temporary_tree.h"

namespace {

// Stands before a file's name where a directory has a backslash. It is joined with + and not
// written into the literals, because a hex escape takes in all hex digits that follow: "\xFFalpha"
// would read the "a" as part of the number.
const std::string FileMark = "\xFF";

using Lines = std::vector<std::string>;

// The lines a list shows for its entries, entry 0 included.
Lines LinesOf(const FileList& entries) {
  Lines lines;
  for (const FileEntry& entry : entries) lines.emplace_back(ListedLine(entry).Carried());
  return lines;
}

// The entries of a listing, entry 0 included, their lines, and the count it returned.
struct Listing {
  int Count = 0;
  FileList Found;
  Lines Entries;
  std::string Path;
};
// Path is read back only after BuildFileList has run, since the call may complete it: a directory
// given without a final backslash comes back with one. Count leaves out entry 0, so it is one less
// than the number of lines.
Listing ListOf(const std::string& path, const std::string& pattern = "*.xel") {
  Listing listing;
  UserText listed = UserText::FromCarried(path);
  listing.Count = BuildFileList(listed, pattern, listing.Found);
  listing.Entries = LinesOf(listing.Found);
  listing.Path = listed.Carried();
  return listing;
}

// A void function because ASSERT_ macros return from the function they stand in; a failure here is
// recorded but does not stop the calling test.
void MakeSocket(const std::string& path) {
  const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(handle, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the terminating zero strcpy adds still fits in sun_path.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the handle leaves the name that bind made in the directory, so the scan still meets a
  // socket.
  close(handle);
}

TEST(DirectoryScan, SubdirectoriesTheParentAndMatchingFilesSortByCharacterCode) {
  TemporaryTree tree;
  tree.MakeDirectory("GAMES");
  tree.WriteFile("QUIZ.XEL", "t\r\n");
  tree.WriteFile("ALPHA.XEL", "t\r\n");
  const Listing listing = ListOf(tree.DosPath());
  EXPECT_EQ(listing.Count, 4);
  EXPECT_EQ(listing.Entries,
            (Lines{"", "\\..", "\\GAMES", FileMark + "alpha.xel", FileMark + "quiz.xel"}));
  EXPECT_EQ(listing.Path, tree.DosPath() + "\\");
}

TEST(DirectoryScan, OnlyDirectoriesAndRegularFilesAreListed) {
  TemporaryTree tree;
  tree.MakeDirectory("sub");
  tree.MakeDirectory("dir.xel");  // matches the pattern: listed once, as a directory
  tree.MakeDirectory(".git");     // a directory whose name begins with "." is not listed
  tree.WriteFile(".hidden.xel", "t\r\n");
  tree.WriteFile("Mixed Case.XEL", "t\r\n");
  tree.WriteFile("notes.txt", "t\r\n");
  tree.WriteFile("sub/inner.xel", "t\r\n");
  // Links count as what they lead to: "linked" is listed as a directory, and link.xel as a file
  // although its target is notes.txt, since the pattern is held against the link's own name.
  // Broken links and links to a device drop out.
  std::filesystem::create_directory_symlink(tree.Path("sub"), tree.Path("linked"));
  std::filesystem::create_symlink(tree.Path("notes.txt"), tree.Path("link.xel"));
  std::filesystem::create_symlink(tree.Path("nowhere"), tree.Path("broken.xel"));
  std::filesystem::create_symlink("/dev/null", tree.Path("device.xel"));
  ASSERT_EQ(mkfifo(tree.Path("pipe.xel").c_str(), 0600), 0);
  MakeSocket(tree.Path("socket.xel"));

  const Listing listing = ListOf(tree.DosPath());
  EXPECT_EQ(listing.Entries,
            (Lines{"", "\\..", "\\dir.xel", "\\linked", "\\sub", FileMark + ".hidden.xel",
                   FileMark + "link.xel", FileMark + "mixed case.xel"}));
  EXPECT_EQ(listing.Count, 7);
}

TEST(DirectoryScan, TheRootHasNoParentEntry) {
  TemporaryTree tree;
  const Listing listing = ListOf("C:\\", "*.*");
  // The first part of the tree's path as a root entry: "/tmp/x" has its second slash at 4, so 3
  // characters from position 1 give "\tmp". The root's other contents vary by machine, hence the
  // counting of single lines below.
  const std::string topDirectory =
      std::string("\\").append(tree.Root, 1, tree.Root.find('/', 1) - 1);
  EXPECT_EQ(std::count(listing.Entries.begin(), listing.Entries.end(), "\\.."), 0);
  EXPECT_EQ(std::count(listing.Entries.begin(), listing.Entries.end(), topDirectory), 1)
      << topDirectory;
  EXPECT_EQ(listing.Path, "C:\\");

  const Listing below = ListOf("C:" + topDirectory, "*.*");
  EXPECT_EQ(std::count(below.Entries.begin(), below.Entries.end(), "\\.."), 1);
}

// The path names the umlaut by its code page byte 0x81, the disk by the UTF-8 pair C3 BC, so the
// lookup has to bridge both case and encoding, with either kind of slash.
TEST(DirectoryScan, AnUpperCasePathOpensTheDirectoryItNames) {
  TemporaryTree tree;
  tree.MakeDirectory("Quiz Files/Z\xC3\xBCrich");
  tree.WriteFile("Quiz Files/Z\xC3\xBCrich/Geo.xel", "t\r\n");
  std::string path = tree.DosPath("Quiz Files") + "\\Z\x81rich";
  ConvertToUpperCase(path);
  EXPECT_EQ(ListOf(path).Entries, (Lines{"", "\\..", FileMark + "geo.xel"}));
  std::replace(path.begin(), path.end(), '\\', '/');
  EXPECT_EQ(ListOf(path).Entries, (Lines{"", "\\..", FileMark + "geo.xel"}));
}

TEST(DirectoryScan, NamesShowAsSpelledAndOpenAgain) {
  TemporaryTree tree;
  tree.WriteFile("caf\xC3\xA9.xel", "t\r\n");       // UTF-8
  tree.WriteFile("\xC3\x84rger.xel", "t\r\n");      // UTF-8, upper case
  tree.WriteFile("z\xE9ro.xel", "t\r\n");           // Latin-1, not UTF-8
  tree.WriteFile("\xE6\x97\xA5.xel", "t\r\n");      // a character the code page lacks
  tree.WriteFile("\xD0\x96\xD0\x96.xel", "t\r\n");  // Cyrillic upper case: kept as spelled
  const Listing listing = ListOf(tree.DosPath());
  // A character the code page lacks is carried as 0x1A and its UTF-8 bytes. Those names come last
  // although 0x1A is below the letters, so the order is not that of the raw bytes.
  EXPECT_EQ(listing.Entries,
            (Lines{"", "\\..", FileMark + "caf\x82.xel", FileMark + "z\x82ro.xel",
                   FileMark + "\x84rger.xel", FileMark + "\x1A\xD0\x96\x1A\xD0\x96.xel",
                   FileMark + "\x1A\xE6\x97\xA5.xel"}));
  // Each file opens by the name the dialog returns: its path and name in upper case.
  for (std::size_t entry = 2; entry < listing.Entries.size(); ++entry) {
    // The name comes from the entry and not from the displayed line, which has the mark in front.
    // Path already ends in a backslash, so the two join directly.
    std::string name = listing.Path + std::string(listing.Found[entry].Found.Carried());
    ConvertToUpperCase(name);
    EXPECT_TRUE(FileExists(UserText::FromCarried(name))) << name;
  }
}

TEST(DirectoryScan, AnEmptyPathListsTheWorkingDirectoryWithTheBarePattern) {
  TemporaryTree tree;
  tree.WriteFile("geo.xel", "t\r\n");
  tree.MakeDirectory("empty");
  WorkingDirectory inside(tree.Root);
  const Listing here = ListOf("");
  EXPECT_EQ(here.Entries, (Lines{"", "\\empty", FileMark + "geo.xel"}));
  EXPECT_EQ(here.Path, "");

  // With neither files nor subdirectories, and no parent for an empty path, the placeholder line
  // takes entry 1 and is counted.
  WorkingDirectory inEmpty(tree.Path("empty"));
  const Listing nothing = ListOf("");
  EXPECT_EQ(nothing.Count, 1);
  EXPECT_EQ(nothing.Entries, (Lines{"", "< No files >"}));
}

// The parent entry needs no readable directory, so a missing one still offers a way out; a drive's
// root has no parent and falls back to the placeholder.
TEST(DirectoryScan, ADirectoryThatCannotBeReadHasOnlyItsParent) {
  TemporaryTree tree;
  EXPECT_EQ(ListOf(tree.DosPath("missing")).Entries, (Lines{"", "\\.."}));
  EXPECT_EQ(ListOf("A:\\").Entries, (Lines{"", "< No files >"}));
}

TEST(DirectoryScan, TheFillingPassNeverStoresPastTheCountedPlaces) {
  TemporaryTree tree;
  for (const char* name : {"a.xel", "b.xel", "c.xel"}) tree.WriteFile(name, "t\r\n");
  const UserText spec = UserText::FromCarried(tree.DosPath() + "\\*.xel");
  EXPECT_EQ(CountMatches(spec, false), 3);

  // As if two files had appeared since the count of one.
  FileList list(2);
  // The index of the last place filled, not of the next free one: from 0 the first match goes to
  // place 1, the only one left in a list of two. Which file gets it depends on the order the
  // system reads the directory in.
  int next = 0;
  AddMatches(spec, list, false, next);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(list.size(), 2u);
  const std::string stored = LinesOf(list)[1];
  EXPECT_TRUE(stored == FileMark + "a.xel" || stored == FileMark + "b.xel" ||
              stored == FileMark + "c.xel")
      << stored;

  // As if one had gone: the places after the last one found stay as they were.
  FileList roomy(6);
  // Starting after place 1, three files fill 2, 3 and 4, and place 5 keeps its empty entry.
  next = 1;
  AddMatches(spec, roomy, false, next);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(LinesOf(roomy)[5], "");
}

// Directories that appear between the counting and the filling pass (a busy /tmp) take the
// places of others, never that of the way up.
TEST(DirectoryScan, TheParentSurvivesDirectoriesThatAppearedSinceTheCount) {
  TemporaryTree tree;
  for (const char* name : {"ALPHA", "BETA", "GAMMA"}) tree.MakeDirectory(name);
  const UserText spec = UserText::FromCarried(tree.DosPath() + "\\*.*");
  ASSERT_EQ(CountMatches(spec, true), 4);  // three and the parent
  // As if only one directory had been there at the count: room for two entries.
  FileList list(3);
  // Four matches compete for places 1 and 2; the parent must hold the first, whatever order the
  // directories are read in.
  int next = 0;
  AddMatches(spec, list, true, next);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(LinesOf(list)[1], "\\..");
}

TEST(DirectoryScan, FileExistsForFilesOnly) {
  TemporaryTree tree;
  tree.MakeDirectory("GAMES");
  tree.WriteFile("geo.xel", "t\r\n");
  ASSERT_EQ(mkfifo(tree.Path("pipe.xel").c_str(), 0600), 0);
  WorkingDirectory inside(tree.Root);
  struct ExistsCase {
    std::string Name;
    bool Exists;
  };
  // Wildcards are accepted and match without regard to case. A file used as a directory, a pipe,
  // and an existing path put on drive A all count as absent.
  const ExistsCase cases[] = {
      {tree.DosPath("geo.xel"), true},
      {"C:" + tree.Path("geo.xel"), true},  // "/" between the names
      {tree.Path("geo.xel"), true},
      {"GEO.XEL", true},  // relative: the working directory
      {"C:GEO.XEL", true},
      {tree.DosPath("*.XEL"), true},
      {tree.DosPath("g?o.*"), true},
      {tree.DosPath("GAMES"), false},  // a directory
      {tree.DosPath("pipe.xel"), false},
      {tree.DosPath("missing.xel"), false},
      {tree.DosPath("geo.xel\\more"), false},
      {"A:" + tree.Path("geo.xel"), false},
      {"", false},
  };
  for (const ExistsCase& test : cases)
    EXPECT_EQ(FileExists(UserText::FromCarried(test.Name)), test.Exists) << test.Name;
}

TEST(DirectoryScan, TheCurrentDirectoryOfDriveCIsTheWorkingDirectory) {
  TemporaryTree tree;
  tree.MakeDirectory("Z\xC3\xBCrich");
  {
    WorkingDirectory inside(tree.Path("Z\xC3\xBCrich"));
    const std::string expected = tree.DosPath() + "\\Z\x81rich";
    // Only the drive at the front matters: none means C, in either case, and what follows it is
    // ignored. Other drives and characters that are no drive letter give an empty path.
    EXPECT_EQ(CurrentDirectoryOf("").Carried(), expected);
    EXPECT_EQ(CurrentDirectoryOf("C").Carried(), expected);
    EXPECT_EQ(CurrentDirectoryOf("c:\\other").Carried(), expected);
    EXPECT_EQ(CurrentDirectoryOf("A").Carried(), "");
    EXPECT_EQ(CurrentDirectoryOf("d").Carried(), "");
    EXPECT_EQ(CurrentDirectoryOf("1").Carried(), "");
    EXPECT_EQ(CurrentDirectoryOf("\x87").Carried(), "");
    // The path it gives lists the directory.
    std::string path = expected;
    EXPECT_EQ(ListOf(path).Entries, (Lines{"", "\\.."}));
  }
  // The root keeps its single backslash, whereas deeper directories come back without a final one.
  WorkingDirectory atRoot("/");
  EXPECT_EQ(CurrentDirectoryOf("").Carried(), "C:\\");
}

}  // namespace
