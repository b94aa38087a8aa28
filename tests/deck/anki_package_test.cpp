// Anki packages in each collection form, built here: decks, note types, templates, cloze notes,
// and damaged packages.
#include "deck/anki_package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "deck/card_template.h"
#include "deck/package_fixture.h"
#include "support/temporary_tree.h"

namespace {

using CardRecord = std::tuple<long long, std::string, std::string, bool>;

std::vector<CardRecord> ReadDeck(AnkiPackage& package, const PackageDeck& deck) {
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

  // A::B holds a reversed note: read one direction (card template) at a time, its cloze
  // cards with the first.
  using Listed = std::tuple<long long, std::string, long, int>;
  std::vector<Listed> decks;
  for (const PackageDeck& deck : package.Decks()) {
    decks.emplace_back(deck.Id, deck.Key(), deck.Cards, deck.Direction);
  }
  EXPECT_EQ(decks, (std::vector<Listed>{{20, "A::B (Card 1)", 3, 0},
                                        {20, "A::B (Card 2)", 1, 1},
                                        {10, "Geography", 3, -1}}));
  EXPECT_EQ(package.FindDeck("A::B")->Key(), "A::B (Card 1)");  // a deck's first direction
  EXPECT_EQ(package.FindDeck("A::B (Card 2)")->Direction, 1);
  EXPECT_EQ(package.FindDeck("B")->Id, 20);  // the last name, when only one deck has it
  EXPECT_EQ(package.FindDeck("A"), nullptr);

  const std::vector<CardRecord> geography = {
      {1001, "France", "\n\nParis", false},
      {1004, "<b>Rome</b>", "\n\nItaly", false},
  };
  const std::vector<CardRecord> forward = {
      {1002, "dog", "\n\nHund", false},
      // One record for the cloze note: ClozeCards makes its cards.
      {1003, "{{c1::Paris}} is in {{c2::France}}", "<br>\n<i>extra</i>", true},
  };
  const std::vector<CardRecord> backward = {{1002, "Hund", "dog", false}};
  const PackageDeck& geographyDeck = *package.FindDeck("Geography");
  EXPECT_EQ(ReadDeck(package, geographyDeck), geography);
  EXPECT_EQ(package.Skipped(), 1);  // the note of a missing note type
  EXPECT_EQ(ReadDeck(package, *package.FindDeck("A::B (Card 1)")), forward);
  EXPECT_EQ(ReadDeck(package, *package.FindDeck("A::B (Card 2)")), backward);
  EXPECT_EQ(ReadDeck(package, geographyDeck), geography);  // read again from the start
  PackageDeck parent;                                      // A, a deck without cards of its own
  parent.Id = 30;
  EXPECT_TRUE(ReadDeck(package, parent).empty());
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
      package.Start(deck);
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

// Opens the package and reads all of its decks; false with the message when either fails.
bool ReadAll(const std::string& path, std::string& error,
             std::vector<PackageCard>* cards = nullptr) {
  AnkiPackage package;
  if (!package.Open(path, error)) return false;
  for (const PackageDeck& deck : package.Decks()) {
    package.Start(deck);
    PackageCard card;
    while (package.Next(card)) {
      if (cards) cards->push_back(card);
    }
    if (!package.Error().empty()) {
      error = package.Error();
      return false;
    }
  }
  return true;
}

// The hostile packages: each is refused with its message, or read with every card within the
// rendering's bound.
TEST(AnkiPackageHostileTest, HostilePackagesAreRefusedOrBounded) {
  TemporaryTree tree;
  for (const HostilePackage& hostile : HostilePackages(tree.Path("s.db"))) {
    const std::string path = tree.Path(hostile.Name);
    WriteHostilePackage(path, hostile);
    std::string error;
    std::vector<PackageCard> cards;
    const bool read = ReadAll(path, error, &cards);
    if (!hostile.Refusal.empty()) {
      EXPECT_FALSE(read) << hostile.Name;
      EXPECT_NE(error.find(hostile.Refusal), std::string::npos) << hostile.Name << ": " << error;
      continue;
    }
    EXPECT_TRUE(read) << hostile.Name << ": " << error;
    EXPECT_FALSE(cards.empty()) << hostile.Name;
    for (const PackageCard& card : cards) {
      ASSERT_LE(card.Question.size(), MaxRenderedBytes) << hostile.Name;
      ASSERT_LE(card.Answer.size(), MaxRenderedBytes) << hostile.Name;
    }
  }
}

// Note types and templates that would explode are read within their bounds: the cards are
// given, cut, or named damaged.
TEST(AnkiPackageHostileTest, TemplatesAndNoteTypesAreReadWithinBounds) {
  TemporaryTree tree;
  const std::string path = tree.Path("hostile.apkg");
  const auto withTemplate = [](const std::string& front) {
    FixtureCollection collection = SampleCollection();
    collection.Types[0].Templates[0].first = front;
    collection.Notes = {collection.Notes[0]};
    return collection;
  };
  std::string repeated;
  for (int tag = 0; tag < 100000; ++tag) repeated += "{{Front}}";
  for (const CollectionForm form : {CollectionForm::Anki2, CollectionForm::Anki21b}) {
    WritePackage(path, withTemplate(repeated), form);
    std::vector<PackageCard> cards;
    std::string error;
    ASSERT_TRUE(ReadAll(path, error, &cards)) << error;
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Question.size(), MaxRenderedTags * std::string("France").size());

    WritePackage(path, withTemplate(std::string(1 << 20, 'x') + "{{Front}}"), form);
    cards.clear();
    ASSERT_TRUE(ReadAll(path, error, &cards)) << error;
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Damage, "its card template 1 is longer than 1 MB");
    EXPECT_EQ(cards[0].Question, "");
  }
  // The settings of a template in the newest form damaged.
  const std::string scratch = tree.Path("s.db");
  const std::string newest =
      CollectionBytes(withTemplate("{{Front}}"), CollectionForm::Anki21b, scratch);
  WriteZip(path,
           {{"collection.anki21b",
             Zstd(ChangedDatabase(newest, "UPDATE templates SET config = x'0a7f' WHERE ntid = 100",
                                  scratch))}});
  std::vector<PackageCard> cards;
  std::string error;
  ASSERT_TRUE(ReadAll(path, error, &cards)) << error;
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].Damage, "its card template 1 cannot be read (its settings are damaged)");
}

// Many decks are read from one pass over the cards: each deck gives its own.
TEST(AnkiPackageHostileTest, ManyDecksEachGiveTheirCards) {
  TemporaryTree tree;
  const FixtureCollection collection = ManyDecks(2000);
  WritePackage(tree.Path("decks.apkg"), collection, CollectionForm::Anki21b);
  AnkiPackage package;
  std::string error;
  ASSERT_TRUE(package.Open(tree.Path("decks.apkg"), error)) << error;
  ASSERT_EQ(package.Decks().size(), 2000u);
  for (const PackageDeck& deck : package.Decks()) {
    ASSERT_EQ(deck.Cards, 1);
    ASSERT_TRUE(package.Start(deck));
    PackageCard card;
    ASSERT_TRUE(package.Next(card));
    EXPECT_EQ("D" + card.Question.substr(1), deck.Name);
    EXPECT_FALSE(package.Next(card));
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
