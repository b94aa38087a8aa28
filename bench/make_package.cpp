// Writes an Anki package of NOTES notes (basic, basic and reversed, and cloze ones, in three
// decks, one of them Languages::French::Verbs), for bench/package_convert.sh and the
// end-to-end test.
//
// Usage: xel_make_package PATH NOTES [anki2|anki21|anki21b]   (default: anki21b)
#include <cstdlib>
#include <iostream>
#include <string>

#include "deck/package_fixture.h"

// Starts from the sample collection, replaces its notes with generated ones, adds a deck and has
// WritePackage store the result in the chosen form. The note's number alone decides its kind, text
// and deck, so equal arguments give equal notes. A NOTES that is not a number reads as 0 and
// leaves the package without notes.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: xel_make_package PATH NOTES [anki2|anki21|anki21b]\n";
    return 2;
  }
  const long notes = std::atol(argv[2]);
  const std::string form = argc > 3 ? argv[3] : "anki21b";
  FixtureCollection collection = SampleCollection();  // its note types and decks
  collection.Notes.clear();
  for (long note = 1; note <= notes; ++note) {
    const std::string n = std::to_string(note);
    const long long deck = note % 3 == 0 ? 20 : 10;
    switch (note % 4) {
      case 0:
        // The two pairs match the two deletions, c1 and c2; \x1F ends the first field.
        collection.Notes.push_back({note,
                                    300,
                                    "The {{c1::river}} number " + n +
                                        " runs past the {{c2::mountain::a hill}}\x1F" +
                                        "<i>extra " + n + "</i>",
                                    {{0, deck}, {1, deck}}});
        break;
      case 1:
        collection.Notes.push_back({note,
                                    200,
                                    "<b>word " + n + "</b> caf\xC3\xA9\x1Fthe translation of " + n,
                                    {{0, deck}, {1, deck}}});
        break;
      default:
        // Remainders 2 and 3 land here, so half the notes are basic. Odd ones go to deck 50
        // whatever deck says: note 3 to 50, note 6 to 20. "answer" is a separate literal because
        // its a would extend the \x1F escape.
        collection.Notes.push_back({note,
                                    100,
                                    "question " + n + " about the river and the mountain<br>" +
                                        "[sound:q" + n + ".mp3]\x1F" + "answer " + n +
                                        ": the long way round the hill",
                                    {{0, note % 2 ? 50 : deck}}});
    }
  }
  collection.Decks.push_back({50, "Languages::French::Verbs"});
  // An unrecognised form is written as anki21b.
  WritePackage(argv[1], collection,
               form == "anki2"    ? CollectionForm::Anki2
               : form == "anki21" ? CollectionForm::Anki21
                                  : CollectionForm::Anki21b);
  return 0;
}
