// The names convert makes and the text its messages show: decks whose names collide or run
// past the file system's bound, and controls in names and cards that must reach neither a
// file name nor a terminal raw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/convert.h"
#include "deck/deck_test_support.h"
#include "deck/findings.h"
#include "deck/package_fixture.h"

namespace {

// Whether the text holds a byte or a sequence that a terminal acts on or that reorders text:
// a C0 control but the line end, DEL, a C1 control, or a bidi or format control.
bool HoldsRawControl(const std::string& text) {
  for (const std::string_view control :
       {"\x1b", "\x07", "\x7f", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8f"}) {
    if (text.find(control) != std::string::npos) return true;
  }
  return false;
}

TEST(ShownTextTest, ControlsAndBrokenBytesAreShownOrReplaced) {
  const struct {
    std::string Text, Escaped, Underscored;
  } cases[] = {
      {"plain é 漢 \u200b", "plain é 漢 \u200b", "plain é 漢 \u200b"},  // no control
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07", "_]0;title_"},
      {"a\tb\x7f", "a\\x09b\\x7f", "a_b_"},
      {"x\u202egpj.exe", "x\\u202egpj.exe", "x_gpj.exe"},
      {"\u2066\u2069\u200e\u200f\u061c", "\\u2066\\u2069\\u200e\\u200f\\u061c", "_____"},
      {"\xc2\x9b"
       "2J",
       "\\u009b2J", "_2J"},  // the 8-bit CSI
      {"\xff\xe2"
       "A",
       "\\xff\\xe2A", "__A"},  // broken bytes; the A after one kept
      {"\xed\xa0\x80 \xe2\x80", "\\xed\\xa0\\x80 \\xe2\\x80", "___ __"},  // a surrogate, a cut
  };
  for (const auto& each : cases) {
    EXPECT_EQ(ShownText(each.Text), each.Escaped) << each.Text;
    EXPECT_EQ(ShownText(each.Text, ControlShown::Underscore), each.Underscored) << each.Text;
  }
}

TEST(ConvertNamesTest, EveryDeckGetsAFileOfItsOwnWithinTheNameBound) {
  const std::string longName(300, 'x');
  std::string accented;  // 600 bytes
  for (int count = 0; count < 300; ++count) accented += "é";
  // Each deck, and the file it goes to; the decks are read in the order of their names.
  const std::vector<std::pair<std::string, std::string>> decks = {
      {"A-B", "A-B.xel"},
      {"A/B", "A_B.xel"},
      {"A::B", "A-B-2.xel"},
      {"A_B", "A_B-2.xel"},
      {"a-b", "a-b-3.xel"},  // A-B.xel, A-B-2.xel where a file system ignores case
      {"x\u202egpj.exe", "x_gpj.exe.xel"},
      {"x" + longName, "x" + std::string(250, 'x') + ".xel"},
      {"x" + longName + "y", "x" + std::string(248, 'x') + "-2.xel"},  // the same once cut
      {"\x1b]0;title\x07"
       "Evil",
       "__0_title_Evil.xel"},
      {accented, accented.substr(0, 250) + ".xel"},  // 125 characters, none cut in two
  };
  FixtureCollection collection;
  collection.Types = {{100, "Basic", false, {"Front", "Back"}, {{"{{Front}}", "{{Back}}"}}}};
  for (std::size_t index = 0; index < decks.size(); ++index) {
    const long long id = 10 + static_cast<long long>(index);
    collection.Decks.push_back({id, decks[index].first});
    collection.Notes.push_back(
        {1000 + id, 100, "card " + std::to_string(index) + "\x1F\x1b[2J answer", {{0, id}}});
  }
  TemporaryTree tree;
  WritePackage(tree.Path("decks.apkg"), collection, CollectionForm::Anki21);
  tree.MakeDirectory("out");
  ConvertOptions options;
  options.Input = tree.Path("decks.apkg");
  options.Output = tree.Path("out");
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;

  const std::map<std::string, std::string> files = FolderBytes(tree.Path("out"));
  EXPECT_EQ(files.size(), decks.size());
  for (std::size_t index = 0; index < decks.size(); ++index) {
    const std::string& name = decks[index].second;
    ASSERT_TRUE(files.count(name)) << name;
    const CardList cards = LoadedCards(tree.Path("out/" + name));
    ASSERT_EQ(cards.size(), 1u) << name;
    EXPECT_EQ(cards[0].first, "Card " + std::to_string(index)) << name;
  }
  // Each renamed deck's note names both decks; no message holds a control as it is.
  EXPECT_NE(
      run.Err.find("decks \"A-B\" and \"A::B\" both make the name " + tree.Path("out/A-B.xel") +
                   ": \"A::B\" goes to " + tree.Path("out/A-B-2.xel")),
      std::string::npos)
      << run.Err;
  EXPECT_NE(run.Out.find("wrote " + tree.Path("out/x_gpj.exe.xel")), std::string::npos);
  EXPECT_NE(run.Err.find("\"\\x1b]0;title\\x07Evil\""), std::string::npos) << run.Err;
  EXPECT_FALSE(HoldsRawControl(run.Out));
  EXPECT_FALSE(HoldsRawControl(run.Err)) << run.Err;
}

TEST(ConvertNamesTest, AnInputNameWithControlsGivesAnOutputNameWithout) {
  TemporaryTree tree;
  const std::string input = "x\u202egpj\x1b.tsv";
  tree.WriteFile(input, "\x1b[2Jquestion\tanswer \u202e here\n");
  WorkingDirectory here(tree.Path());
  ConvertOptions options;
  options.Input = input;
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(FileBytes(tree.Path("x_gpj_.xel")).find('\x1b'), std::string::npos);
  EXPECT_EQ(run.Out, "wrote x_gpj_.xel: 1 cards (1 changed, 0 dropped)\n");
  EXPECT_NE(run.Err.find("x\\u202egpj\\x1b.tsv:1: warning: card changed"), std::string::npos)
      << run.Err;
  EXPECT_FALSE(HoldsRawControl(run.Err)) << run.Err;
}

// check's summary line names the file as every message does.
TEST(ConvertNamesTest, CheckShowsAFileNameWithControlsEscaped) {
  TemporaryTree tree;
  const std::string name = "x\u202egpj\x1b.xel";
  tree.WriteFile(name, "Quiz\r\nFrance : Paris\r\n");
  WorkingDirectory here(tree.Path());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunCheck({name});
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, ExitLoads) << err;
  EXPECT_EQ(out, "x\\u202egpj\\x1b.xel: loads: 1 question, title \"Quiz\"\n");
  EXPECT_FALSE(HoldsRawControl(err)) << err;
}

}  // namespace
