// The text a user brings: every way in leaves each mark followed by one whole character that
// may be shown, and its UTF-8 comes out in NFC.
#include "platform/user_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each mark of the carried text is followed by one whole character beyond ASCII that
// AppendCharacter would carry so.
bool SoundlyCarried(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    if (text[at] == CharacterMark) {
      std::string made;
      AppendCharacter(made, character.CodePoint);
      if (character.End == at + 1 || text.substr(at, character.End - at) != made) return false;
    }
    at = character.End;
  }
  return true;
}

struct WayIn {
  const char* Name;
  UserText Text;
  std::string Carried;  // what it holds
  std::string Utf8;     // what comes out
};

UserText Utf8In(std::string_view utf8) {
  UserText text;
  EXPECT_TRUE(text.AssignUtf8(utf8)) << utf8;
  return text;
}

UserText Appended(std::initializer_list<char32_t> codePoints) {
  UserText text;
  for (const char32_t codePoint : codePoints) text.AppendCharacter(codePoint);
  return text;
}

TEST(UserText, EveryWayInKeepsEachMarkBeforeAWholeCharacter) {
  const std::string arrow = "\x1A\xE2\x86\x92";  // → as carried
  const WayIn cases[] = {
      {"empty", UserText(), "", ""},
      {"UTF-8, → and Ŀ's bytes after it", Utf8In("\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 box"),
       arrow + "\xC4\xBF box", "\xE2\x86\x92\xE2\x94\x80\xE2\x94\x90 box"},
      {"UTF-8 decomposed: NFC", Utf8In("e\xCC\x81t\xC3\xA9"), "\x82t\x82", "\xC3\xA9t\xC3\xA9"},
      {"UTF-8 beyond the code page", Utf8In("\xD0\x96\xE6\x97\xA5"), "\x1A\xD0\x96\x1A\xE6\x97\xA5",
       "\xD0\x96\xE6\x97\xA5"},
      {"code page bytes, 26 among them",
       UserText::FromCodePage("\x1A\xC2\x9B"
                              "2J"),
       arrow + "\xC2\x9B"
               "2J",
       "\xE2\x86\x92\xE2\x94\xAC\xC2\xA2"
       "2J"},
      {"appended code points", Appended({0x2192, 'a', 0x9B, 0x202E, 0x65E5, 26}),
       arrow + "a??\x1A\xE6\x97\xA5" + arrow,
       "\xE2\x86\x92"
       "a??\xE6\x97\xA5\xE2\x86\x92"},
      {"carried, a lone mark at the end", UserText::FromCarried("ab\x1A"), "ab" + arrow,
       "ab\xE2\x86\x92"},
      {"carried, a mark before ASCII",
       UserText::FromCarried("\x1A"
                             "2J"),
       arrow + "2J",
       "\xE2\x86\x92"
       "2J"},
      {"carried, a mark before a cut character", UserText::FromCarried("\x1A\xE6\x97"),
       arrow + "\xE6\x97", "\xE2\x86\x92\xC2\xB5\xC3\xB9"},
      {"carried, a mark before a C1 control", UserText::FromCarried("\x1A\xC2\x9B"), "?", "?"},
      {"carried, a mark before a bidi control", UserText::FromCarried("x\x1A\xE2\x80\xAE"), "x?",
       "x?"},
      {"carried, a mark before a code page letter", UserText::FromCarried("\x1A\xC3\xA9"), "\x82",
       "\xC3\xA9"},
      {"carried as made: kept", UserText::FromCarried("\x1A\xD0\x96 \x1A\xE6\x97\xA5" + arrow),
       "\x1A\xD0\x96 \x1A\xE6\x97\xA5" + arrow, "\xD0\x96 \xE6\x97\xA5\xE2\x86\x92"},
  };
  for (const WayIn& c : cases) {
    EXPECT_EQ(c.Text.Carried(), c.Carried) << c.Name;
    EXPECT_TRUE(SoundlyCarried(c.Text.Carried())) << c.Name;
    EXPECT_EQ(c.Text.Utf8(), c.Utf8) << c.Name;
  }
}

// An edit at any byte, one inside a marked character too, inserts or erases whole characters.
TEST(UserText, EditsFallOnCharacterEdges) {
  const std::string arrow = "\x1A\xE2\x86\x92";  // → as carried
  const std::string sun = "\x1A\xE6\x97\xA5";    // 日
  const UserText text = Appended({'a', 0x2192, 0x65E5, 'b'});
  ASSERT_EQ(text.Carried(), "a" + arrow + sun + "b");
  const struct {
    std::size_t Position;
    std::string Inserted;  // an "x" inserted there
    std::size_t After;     // the position Insert returns
    std::string Erased;    // the character at the position erased
  } cases[] = {
      {0, "xa" + arrow + sun + "b", 1, arrow + sun + "b"},
      {1, "ax" + arrow + sun + "b", 2, "a" + sun + "b"},
      {2, "ax" + arrow + sun + "b", 2, "a" + sun + "b"},
      {4, "ax" + arrow + sun + "b", 2, "a" + sun + "b"},
      {5, "a" + arrow + "x" + sun + "b", 6, "a" + arrow + "b"},
      {7, "a" + arrow + "x" + sun + "b", 6, "a" + arrow + "b"},
      {9, "a" + arrow + sun + "xb", 10, "a" + arrow + sun},
      {10, "a" + arrow + sun + "bx", 11, "a" + arrow + sun + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    UserText inserted = text;
    EXPECT_EQ(inserted.Insert(c.Position, 'x'), c.After);
    EXPECT_EQ(inserted.Carried(), c.Inserted);
    UserText erased = text;
    erased.Erase(c.Position, c.Position + 1);
    EXPECT_EQ(erased.Carried(), c.Erased);
  }
  // A marked character inserted inside another, a span from inside one to inside the next.
  UserText edited = text;
  EXPECT_EQ(edited.Insert(7, 0x65E5), 9u);
  EXPECT_EQ(edited.InsertCodePageByte(3, 26), 5u);
  EXPECT_EQ(edited.Carried(), "a" + arrow + arrow + sun + sun + "b");
  EXPECT_TRUE(SoundlyCarried(edited.Carried()));
  edited.Erase(6, 11);
  EXPECT_EQ(edited.Carried(), "a" + arrow + sun + "b");
}

// What comes out as UTF-8 goes back in as the same text, → and the control-range glyphs too.
TEST(UserText, Utf8RoundTrips) {
  UserText text = UserText::FromCodePage(std::string("\x1A\x1B\x0D\x09 \x82\xDB", 7));
  text.AppendCharacter(0x65E5);
  const std::string utf8 = text.Utf8();
  UserText back;
  ASSERT_TRUE(back.AssignUtf8(utf8));
  EXPECT_TRUE(back == text) << utf8;
  EXPECT_FALSE(back.AssignUtf8("\xC3"));  // not UTF-8: left alone
  EXPECT_TRUE(back == text);
}

}  // namespace
