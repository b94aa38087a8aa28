// Anki packages (.apkg, .colpkg): a zip archive holding a collection, an SQLite database, in
// its newest form (collection.anki21b, zstd-compressed) or a legacy one (collection.anki21,
// collection.anki2). Its decks, and each deck's cards as their templates show them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One deck of the collection that holds cards, or one direction of it: a deck whose note types
// give a note several cards ("Basic (and reversed card)") is read one card template at a time,
// so that each test draws its answers from one side.
struct PackageDeck {
  long long Id = 0;
  std::string Name;      // the full name, its parts joined by "::" ("Languages::French")
  long Cards = 0;        // its cards read this way (each number of a cloze note one)
  int Direction = -1;    // the template number its cards are of (cloze cards: 0); -1: all
  std::string Template;  // that template's name ("Card 2"); empty when Direction is -1
  // The name it is picked by: the deck's, and the template's in brackets after it.
  std::string Key() const { return Template.empty() ? Name : Name + " (" + Template + ")"; }
};

// One card of a deck, as the note type's templates show it.
struct PackageCard {
  long long NoteId = 0;  // the note's id in the collection
  long Number = 0;       // the record's place in this reading of the deck, from 1
  std::string Question;  // HTML, as the front template shows it
  std::string Answer;    // HTML: the back template's own part (what follows <hr id=answer>)
  // A cloze note, one record for all of its cards: Question holds the deletions ({{c1::...}})
  // for ClozeCards to make one card per number of; Answer what the back adds (often empty).
  bool Cloze = false;
  // Why the card cannot be shown ("its card template 2 is longer than 1 MB"); the question
  // and answer are then empty. Empty for a card shown.
  std::string Damage;
};

// The most a collection in a package of that many bytes may hold once uncompressed: 64 times
// the package, at least 64 MB, at most 1 GB.
std::uint64_t CollectionLimit(std::uint64_t packageBytes);

// Reads a package. The collection is copied (and uncompressed) into memory, within a bound of
// the package's size, and read there by SQLite as data only: tables, no view, trigger or
// function of the package's schema, each value and the whole reading's work bounded. The
// cards' places are read in one pass; each card's note is then found by its id.
class AnkiPackage {
 public:
  AnkiPackage();
  ~AnkiPackage();
  AnkiPackage(const AnkiPackage&) = delete;
  AnkiPackage& operator=(const AnkiPackage&) = delete;

  // Opens the package: its newest collection form, note types and decks. False with a message
  // ("is not a zip archive", "has no flash-card collection ...") when it cannot be read.
  bool Open(const std::string& path, std::string& error);

  // The decks that hold cards, by name, each deck's directions in template order.
  const std::vector<PackageDeck>& Decks() const { return decks_; }
  // The deck of that key (PackageDeck::Key), or else of that full name, or else the only one of
  // that last name; of a deck read in directions, its first. Null when none.
  const PackageDeck* FindDeck(std::string_view name) const;
  // The collection entry read ("collection.anki21b").
  const std::string& CollectionName() const { return collectionName_; }

  // Reads the deck's cards (of its direction) from the first again, in note order (by note id,
  // then card).
  bool Start(const PackageDeck& deck);
  // The next card of the deck; false at its end or on an error (Error() then says which).
  bool Next(PackageCard& card);
  // What went wrong in reading; empty when nothing.
  const std::string& Error() const { return error_; }
  // Cards passed over in this reading because their note type or template is missing.
  long Skipped() const { return skipped_; }

  struct Collection;  // the open database and the note types

 private:
  std::unique_ptr<Collection> collection_;
  std::vector<PackageDeck> decks_;
  std::string collectionName_;
  std::string error_;
  long number_ = 0;
  long skipped_ = 0;
  int direction_ = -1;       // the template number read, -1 for all
  long long clozeNote_ = 0;  // the cloze note last given, whose further cards are passed over
};
