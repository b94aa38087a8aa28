#include "platform/dos_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  const char* Path;
  bool OnDriveC;
  bool FromRoot;
  std::vector<std::string> Names;
};

TEST(DosPaths, PathsSplitIntoDriveRootAndNames) {
  const SplitCase cases[] = {
      {"C:\\QUIZ\\GEO.XEL", true, true, {"QUIZ", "GEO.XEL"}},
      {"c:\\quiz\\", true, true, {"quiz"}},
      {"C:\\", true, true, {}},
      {"C:", true, false, {}},
      {"C:GEO.XEL", true, false, {"GEO.XEL"}},
      {"GEO.XEL", true, false, {"GEO.XEL"}},
      {"quiz\\geo.xel", true, false, {"quiz", "geo.xel"}},
      {"\\QUIZ", true, true, {"QUIZ"}},
      {"/home/ann/geo.xel", true, true, {"home", "ann", "geo.xel"}},
      {"C:/home\\ann//x", true, true, {"home", "ann", "x"}},
      {"..\\up.xel", true, false, {"..", "up.xel"}},
      {"A:\\GEO.XEL", false, true, {"GEO.XEL"}},
      {"q:", false, false, {}},
      {"", true, false, {}},
  };
  for (const SplitCase& test : cases) {
    const DosPath path = SplitDosPath(test.Path);
    EXPECT_EQ(path.OnDriveC, test.OnDriveC) << test.Path;
    EXPECT_EQ(path.FromRoot, test.FromRoot) << test.Path;
    EXPECT_EQ(path.Names, test.Names) << test.Path;
  }
}

struct NameCase {
  std::string UnixName;
  std::string Shown;
};

TEST(DosPaths, UnixNamesShowAsTheFileSystemSpellsThem) {
  const NameCase cases[] = {
      {"geo.xel", "geo.xel"},
      {"Caf\xC3\xA9.xel", "Caf\x82.xel"},  // UTF-8 é
      {"\xC3\x84rger", "\x8Erger"},        // UTF-8 Ä
      // characters the code page lacks, kept after the mark
      {"\xE6\x97\xA5\xE6\x9C\xAC.xel", "\x1A\xE6\x97\xA5\x1A\xE6\x9C\xAC.xel"},
      {"\xF0\x9F\x98\x80", "\x1A\xF0\x9F\x98\x80"},  // one character of four bytes
      {"e\xCC\x81t\xC3\xA9", "\x82t\x82"},           // NFC: e and a combining acute
      {"ctrl\x1Az", "ctrl?z"},                       // Ctrl-Z, the text's mark
      {"caf\xE9.xel", "caf\x82.xel"},                // not UTF-8: Latin-1 é
      {"a\x80z", "a?z"},                             // not UTF-8, no such Latin-1 character
      {"\xC3\xA9\xE9", "??\x82"},                    // mixed: every byte as Latin-1
      {"back\\slash", "back?slash"},                 // a "\" would split the name
      {"\xC2\xA0x", "\xFFx"},                        // no-break space
  };
  for (const NameCase& test : cases) {
    EXPECT_EQ(ShownName(test.UnixName).Carried(), test.Shown) << test.UnixName;
  }
}

TEST(DosPaths, WorkingDirectoriesBecomePathsOfDriveC) {
  const auto DosDirectoryOf = [](std::string_view unixDirectory) -> std::optional<std::string> {
    const std::optional<UserText> shown = ::DosDirectoryOf(unixDirectory);
    if (!shown) return std::nullopt;
    return std::string(shown->Carried());
  };
  EXPECT_EQ(DosDirectoryOf("/"), std::optional<std::string>(""));
  EXPECT_EQ(DosDirectoryOf("/home/ann"), std::optional<std::string>("home\\ann"));
  EXPECT_EQ(DosDirectoryOf("/home/ann/"), std::optional<std::string>("home\\ann"));
  EXPECT_EQ(DosDirectoryOf("/home/Z\xC3\xBCrich"), std::optional<std::string>("home\\Z\x81rich"));
  EXPECT_EQ(DosDirectoryOf("relative/dir"), std::nullopt);
  EXPECT_EQ(DosDirectoryOf(""), std::nullopt);
}

TEST(DosPaths, NamesCompareUnderTheProgramsCaseConversion) {
  EXPECT_TRUE(SameNameIgnoringCase("GEO.XEL", "geo.xel"));
  EXPECT_TRUE(SameNameIgnoringCase("\x8E\x99\x9A\x90\xA5\x8F\x80", "\x84\x94\x81\x82\xA4\x86\x87"));
  EXPECT_FALSE(SameNameIgnoringCase("\x83", "\xB6"));  // â has no upper case in the code page
  EXPECT_FALSE(SameNameIgnoringCase("geo.xel", "geo.xe"));
  EXPECT_FALSE(SameNameIgnoringCase("geo.xel", "gel.xeo"));
}

struct WildcardCase {
  const char* Pattern;
  const char* Name;
  bool Matches;
};

TEST(DosPaths, WildcardsMatchAsOnThe83FileSystem) {
  const WildcardCase cases[] = {
      {"*.xel", "geo.xel", true},
      {"*.XEL", "Geo.Xel", true},
      {"*.xel", "geo.txt", false},
      {"*.xel", "geo.xelx", false},
      {"*.xel", "geo", false},
      {"*.xel", ".xel", true},         // a dot file: empty name, extension xel
      {"*.xel", "old.geo.xel", true},  // the extension follows the last dot
      {"*.*", "geo.xel", true},
      {"*.*", "notes", true},
      {"*.*", ".hidden", true},
      {"*", "notes", true},  // no dot in the pattern: no extension
      {"*", "notes.xel", false},
      {"*.", "notes", true},
      {"*.", "notes.xel", false},
      {"geo.xel", "GEO.XEL", true},
      {"geo.xel", "geo.xel2", false},
      {"geo", "geo.xel", false},
      {"g?o.xel", "geo.xel", true},
      {"g?o.xel", "go.xel", false},  // "?" at the end of its part only
      {"geo?.xel", "geo.xel", true},
      {"geo?.xel", "geo1.xel", true},
      {"geo?.xel", "geo12.xel", false},
      {"????.x??", "geo.xe", true},
      {"g*z.xel", "geography.xel", true},  // what follows "*" in its part is ignored
      {"g*.x*l", "geo.xyz", true},
      {"\x8E*.xel", "\x84rger.xel", true},  // case conversion of the code page's letters
      {"*.xel", "", false},
  };
  for (const WildcardCase& test : cases) {
    EXPECT_EQ(WildcardMatches(test.Pattern, test.Name), test.Matches)
        << test.Pattern << " against " << test.Name;
  }
}

}  // namespace
