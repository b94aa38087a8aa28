/*
 * Checks the disk calls against real files in a temporary tree: searching by pattern and attribute
 * mask, reading through a handle, choosing among names that differ in case, and reporting the
 * current drive and directory. Each test builds its own tree and names entries by the DOS path the
 * tree gives for them. Searches go through one helper that drains a search into a set, so a whole
 * result compares in one step.
 */
#include "platform/disk.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/temporary_tree.h"

namespace {

// The names and attributes a search finds, in the form "name attribute".
std::set<std::string> Found(const std::string& spec, int mask) {
  // A set makes the comparison independent of the order in which the directory yields its entries.
  std::set<std::string> found;
  SearchRecord record;
  // The same record goes to both calls, and a search that fails at once leaves the set empty.
  for (bool more = FindFirstEntry(UserText::FromCarried(spec), mask, record); more;
       more = FindNextEntry(record)) {
    found.insert(std::string(record.Name.Carried()) + " " + std::to_string(record.Attribute));
  }
  return found;
}

TEST(Disk, TheMaskChoosesDirectoriesAndHiddenEntries) {
  TemporaryTree tree;
  tree.MakeDirectory("sub");
  tree.MakeDirectory(".cache");
  tree.WriteFile("plain.xel", "");
  tree.WriteFile(".hidden.xel", "");
  const std::string all = tree.DosPath("*.*");
  EXPECT_EQ(Found(all, 0), (std::set<std::string>{"plain.xel 32"}));
  EXPECT_EQ(Found(all, HiddenAttribute), (std::set<std::string>{"plain.xel 32", ".hidden.xel 34"}));
  EXPECT_EQ(Found(all, DirectoryAttribute), (std::set<std::string>{"plain.xel 32", "sub 16"}));
  // Each hidden entry's attribute is 2 above its visible counterpart's: 34 against 32, 18 against
  // 16.
  EXPECT_EQ(Found(all, 0x37),
            (std::set<std::string>{"plain.xel 32", ".hidden.xel 34", "sub 16", ".cache 18"}));
  // The mask admits directories here too, but neither "sub" nor ".cache" has the extension xel.
  EXPECT_EQ(Found(tree.DosPath("*.XEL"), 0x37),
            (std::set<std::string>{"plain.xel 32", ".hidden.xel 34"}));
  EXPECT_TRUE(Found(tree.DosPath("missing\\*.*"), 0x37).empty());
  EXPECT_TRUE(Found("", 0x37).empty());
}

TEST(Disk, AFileIsReadToItsEndAndAgainAfterRewinding) {
  TemporaryTree tree;
  tree.WriteFile("data.xel", "abcdef");
  const int handle = DiskOpenFile(tree.DosPath("DATA.XEL"));
  ASSERT_GE(handle, 0);
  char buffer[4];
  EXPECT_EQ(DiskReadFile(handle, buffer, 4), 4);
  // Six bytes read four at a time give 4, then 2, then 0 at the end, so only the first two bytes
  // of the buffer are compared here.
  EXPECT_EQ(DiskReadFile(handle, buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(DiskReadFile(handle, buffer, 4), 0);
  ASSERT_TRUE(DiskRewindFile(handle));
  EXPECT_EQ(DiskReadFile(handle, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  DiskCloseFile(handle);
}

TEST(Disk, AnExactNameIsPreferredToOneThatDiffersInCase) {
  TemporaryTree tree;
  tree.WriteFile("Quiz.xel", "upper");
  tree.WriteFile("quiz.xel", "lower");
  tree.WriteFile("QUIZ.XEL", "exact");
  const auto contentOf = [&](const std::string& name) {
    const int handle = DiskOpenFile(tree.DosPath(name));
    if (handle < 0) return std::string("none");
    char buffer[16];
    const long count = DiskReadFile(handle, buffer, sizeof buffer);
    DiskCloseFile(handle);
    // A negative count becomes an empty string, which stays distinct from the "none" of a failed
    // open.
    return std::string(buffer, count > 0 ? count : 0);
  };
  EXPECT_EQ(contentOf("quiz.xel"), "lower");
  EXPECT_EQ(contentOf("Quiz.xel"), "upper");
  EXPECT_EQ(contentOf("QUIZ.XEL"), "exact");
  // No file has this exact spelling; "QUIZ.XEL" sorts first because "U" (0x55) comes before "u"
  // (0x75).
  EXPECT_EQ(contentOf("qUIZ.xEL"),
            "exact");  // of those alike but for case, the first in byte order
  // A name beyond ASCII is the name shown, never the Unix bytes: É.XEL (code page 437 byte
  // 144) is é.xel in UTF-8 upper-cased, not the file whose name is the byte 144.
  tree.WriteFile("\xC3\xA9.xel", "utf8");
  tree.WriteFile("\x90.XEL", "byte");
  EXPECT_EQ(contentOf("\x90.XEL"), "utf8");
  EXPECT_EQ(contentOf("\x82.xel"), "utf8");
  // The lone byte 0x90 is not valid UTF-8 and has no Latin-1 character to show, so that file is
  // reached as "?.XEL".
  EXPECT_EQ(contentOf("?.XEL"), "byte");
}

TEST(Disk, OnlyDriveCHasACurrentDirectory) {
  UserText directory = UserText::FromCodePage("unchanged");
  // Drives count from 0 here, so C is 2; the directory call counts from 1, so C is 3, and 0 means
  // the current drive.
  EXPECT_EQ(DiskCurrentDrive(), 2);
  EXPECT_FALSE(DiskCurrentDirectory(1, directory));
  EXPECT_FALSE(DiskCurrentDirectory(4, directory));
  // A refused drive must leave the caller's text as it was.
  EXPECT_EQ(directory.Carried(), "unchanged");
  EXPECT_TRUE(DiskCurrentDirectory(3, directory));
  EXPECT_TRUE(DiskCurrentDirectory(0, directory));
  TemporaryTree tree;
  // Declared after the tree, so it is destroyed before the tree is.
  WorkingDirectory inside(tree.Root);
  ASSERT_TRUE(DiskCurrentDirectory(0, directory));
  // The directory comes back without drive or leading backslash, so both are put in front.
  EXPECT_EQ("C:\\" + std::string(directory.Carried()), tree.DosPath());
}

}  // namespace
