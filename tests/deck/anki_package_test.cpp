// Anki packages in each collection form, built here: decks, note types, templates, cloze notes,
// and damaged packages.
#include "deck/anki_package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "deck/package_fixture.h"
#include "support/temporary_tree.h"

namespace {

using CardRecord = std::tuple<long long, std::string, std::string, bool>;

std::vector<CardRecord> ReadDeck(AnkiPackage& package, long long deck) {
  std::vector<CardRecord> cards;
  EXPECT_TRUE(package.Start(deck));
  PackageCard card;
  while (package.Next(card)) {
    EXPECT_EQ(card.Number, static_cast<long>(cards.size()) + 1);
    cards.emplace_back(card.NoteId, card.Question, card.Answer, card.Cloze);
  }
  EXPECT_EQ(package.Error(), "");
  return cards;
}

class AnkiPackageTest : public testing::TestWithParam<CollectionForm> {};

TEST_P(AnkiPackageTest, EachDeckGivesItsCardsAsTheTemplatesShowThem) {
  TemporaryTree tree;
  tree.MakeDirectory("tmp");
  const char* saved = std::getenv("TMPDIR");
  const std::string savedTmp = saved ? saved : "";
  setenv("TMPDIR", tree.Path("tmp").c_str(), 1);
  WritePackage(tree.Path("deck.apkg"), SampleCollection(), GetParam());

  AnkiPackage package;
  std::string error;
  ASSERT_TRUE(package.Open(tree.Path("deck.apkg"), error)) << error;
  EXPECT_EQ(package.CollectionName(), CollectionEntry(GetParam()));
  // The collection's copy has no name: nothing is in the temporary folder, even while open.
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("tmp")));

  std::vector<std::tuple<long long, std::string, long>> decks;
  for (const PackageDeck& deck : package.Decks())
    decks.emplace_back(deck.Id, deck.Name, deck.Cards);
  EXPECT_EQ(decks, (std::vector<std::tuple<long long, std::string, long>>{{20, "A::B", 4},
                                                                          {10, "Geography", 3}}));
  EXPECT_EQ(package.FindDeck("A::B")->Id, 20);
  EXPECT_EQ(package.FindDeck("B")->Id, 20);  // the last name, when only one deck has it
  EXPECT_EQ(package.FindDeck("A"), nullptr);

  const std::vector<CardRecord> geography = {
      {1001, "France", "\n\nParis", false},
      {1004, "<b>Rome</b>", "\n\nItaly", false},
  };
  const std::vector<CardRecord> ab = {
      {1002, "dog", "\n\nHund", false},
      {1002, "Hund", "dog", false},
      // One record for the cloze note: ClozeCards makes its cards.
      {1003, "{{c1::Paris}} is in {{c2::France}}", "<br>\n<i>extra</i>", true},
  };
  EXPECT_EQ(ReadDeck(package, 10), geography);
  EXPECT_EQ(package.Skipped(), 1);  // the note of a missing note type
  EXPECT_EQ(ReadDeck(package, 20), ab);
  EXPECT_EQ(ReadDeck(package, 10), geography);  // read again from the start
  EXPECT_TRUE(ReadDeck(package, 30).empty());
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("tmp")));
  if (saved) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, AnkiPackageTest,
                         testing::Values(CollectionForm::Anki2, CollectionForm::Anki21,
                                         CollectionForm::Anki21b),
                         [](const testing::TestParamInfo<CollectionForm>& info) {
                           return CollectionEntry(info.param).substr(11);
                         });

TEST(AnkiPackageDamageTest, BadPackagesGiveAMessage) {
  TemporaryTree tree;
  const FixtureCollection sample = SampleCollection();
  const std::string legacy = CollectionBytes(sample, CollectionForm::Anki2, tree.Path("s.db"));
  const std::string newest =
      Zstd(CollectionBytes(sample, CollectionForm::Anki21b, tree.Path("s.db")));
  struct Case {
    std::string Name;
    std::vector<ZipFixtureEntry> Entries;  // none: the file is "not a zip" text
    std::string Message;                   // a part of the message
  };
  const Case cases[] = {
      {"text.apkg", {}, "is not a zip archive"},
      {"media.apkg", {{"media", "{}"}, {"0", "\xFF\xD8"}}, "without a flash-card collection"},
      {"cut.apkg", {{"collection.anki21b", newest.substr(0, newest.size() / 2)}}, "ends early"},
      {"garbage.apkg", {{"collection.anki21b", "not zstd at all"}}, "damaged collection"},
      {"empty.apkg", {{"collection.anki21b", ""}}, "damaged collection"},
      {"nosqlite.apkg",
       {{"collection.anki2",
         "hello, world, not a database of any kind "
         "but long enough for a header ........."
         "..........................................."}},
       "file is not a database"},
      {"half.apkg", {{"collection.anki2", legacy.substr(0, legacy.size() / 2)}}, "damaged"},
      {"head.apkg", {{"collection.anki2", legacy.substr(0, 4096)}}, "damaged"},
  };
  for (const Case& test : cases) {
    if (test.Entries.empty()) {
      tree.WriteFile(test.Name, "France\tParis\n");
    } else {
      WriteZip(tree.Path(test.Name), test.Entries);
    }
    AnkiPackage package;
    std::string error;
    bool read = package.Open(tree.Path(test.Name), error);
    // A database cut short may open, and then fail while its cards are read.
    for (const PackageDeck& deck : package.Decks()) {
      PackageCard card;
      package.Start(deck.Id);
      while (package.Next(card)) {
      }
      if (!package.Error().empty()) {
        error = package.Error();
        read = false;
      }
    }
    EXPECT_FALSE(read) << test.Name;
    EXPECT_NE(error.find(test.Message), std::string::npos) << test.Name << ": " << error;
  }
}

TEST(AnkiPackageDamageTest, NoteTypesThatCannotBeReadAreDamage) {
  TemporaryTree tree;
  const std::string scratch = tree.Path("s.db");
  std::string bytes = CollectionBytes(SampleCollection(), CollectionForm::Anki21, scratch);
  {
    // The note types' JSON cut short.
    std::ofstream(scratch, std::ios::binary) << bytes;
    sqlite3* database = nullptr;
    sqlite3_open(scratch.c_str(), &database);
    Exec(database, "UPDATE col SET models = substr(models, 1, 40)");
    sqlite3_close(database);
    bytes = FileContents(scratch);
  }
  WriteZip(tree.Path("json.apkg"), {{"collection.anki21", bytes}});
  AnkiPackage package;
  std::string error;
  EXPECT_FALSE(package.Open(tree.Path("json.apkg"), error));
  EXPECT_NE(error.find("note types or decks cannot be read"), std::string::npos) << error;
}

}  // namespace
