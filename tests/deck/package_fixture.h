// Anki packages built by the tests: a collection in any of its three forms (SQLite written
// here, zstd-compressed for the newest), zipped with libzip.
#pragma once

#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck/zip_fixture.h"

// Builds flash-card packages from plain structs, so that a test states its note types, decks and
// notes once and gets them in any of the three forms. CollectionBytes writes a collection into a
// scratch database and returns the file's bytes; WritePackage compresses these for the newest form
// and zips them with the other entries. HostilePackages starts from the same sample, alters the
// finished database with SQL or enlarges the structs, and WriteHostilePackage puts the result on
// disk. The functions that take a scratch path remove that file when they succeed and reuse it
// from call to call, so two of them must not run on one path at the same time.
enum class CollectionForm { Anki2, Anki21, Anki21b };

// A field's or template's position in its vector becomes its ord number in the database, so
// reordering them changes what the cards' Ord refers to.
struct FixtureNoteType {
  long long Id;
  std::string Name;
  bool Cloze;
  std::vector<std::string> Fields;
  std::vector<std::pair<std::string, std::string>> Templates;  // front, back
};

struct FixtureNote {
  long long Id;
  // The Id of a FixtureNoteType. Nothing checks that it exists, which lets the sample hold a note
  // of the unknown type 999.
  long long Type;
  std::string Fields;  // joined by 0x1F
  // Each card's template number (a cloze card's number less one), deck and original deck.
  struct Card {
    int Ord;
    long long Deck;
    // Zero for a card in its own deck. For a card lent to a filtered deck, Deck is the filtered
    // one and this is its home: {0, 40, 10} is in deck 40 and belongs to 10.
    long long OriginalDeck = 0;
  };
  std::vector<Card> Cards;
};

struct FixtureCollection {
  std::vector<FixtureNoteType> Types;
  // CollectionBytes keeps "::" in the legacy JSON and turns it into 0x1F for the newest form's
  // table.
  std::vector<std::pair<long long, std::string>> Decks;  // names with "::"
  std::vector<FixtureNote> Notes;
  std::map<long long, std::string> Css;  // a note type's style sheet, when not ".card {}"

  std::string CssOf(long long type) const {
    const auto found = Css.find(type);
    return found == Css.end() ? ".card {}" : found->second;
  }
};

// Runs one or more statements separated by semicolons and throws at the first that fails, with
// SQLite's message and the SQL.
inline void Exec(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is SQLite's allocation: it is copied before being freed, since the exception
    // outlives it, and it may be null when memory ran out.
    const std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(text + " in " + sql);
  }
}

// Runs sql with the values bound in order (text, or a number when it is one).
inline void Insert(sqlite3* database, const std::string& sql,
                   const std::vector<std::string>& values, const std::vector<bool>& blobs = {}) {
  // Values are bound as text or blob, and a column declared integer converts text such as "1001"
  // to a number itself. One call runs one statement for one row.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(database));
  }
  for (std::size_t index = 0; index < values.size(); ++index) {
    // SQLite counts parameters from 1, so values[0] fills the first question mark.
    const int at = static_cast<int>(index) + 1;
    // The blobs list may be shorter than the values; those past its end are bound as text, so
    // callers without blobs leave it out.
    if (index < blobs.size() && blobs[index]) {
      // The length is passed so that zero bytes inside a protobuf setting survive, and
      // SQLITE_TRANSIENT makes SQLite take its own copy.
      sqlite3_bind_blob(statement, at, values[index].data(), static_cast<int>(values[index].size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(statement, at, values[index].data(), static_cast<int>(values[index].size()),
                        SQLITE_TRANSIENT);
    }
  }
  if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(database));
  sqlite3_finalize(statement);
}

// Writes seven bits a byte, lowest first, with the high bit set while more follow: 300 gives AC
// 02. The loop runs its body before testing, so 0 still yields one zero byte.
inline std::string ProtoVarint(std::uint64_t value) {
  std::string bytes;
  do {
    bytes += static_cast<char>((value & 0x7F) | (value >= 0x80 ? 0x80 : 0));
    value >>= 7;
  } while (value);
  return bytes;
}
// A length-delimited field: the tag holds the field number above three bits of wire type 2, then
// come the length and the bytes. Number 3 with ".card {}" gives 1A 08 and the eight characters.
inline std::string ProtoBytes(unsigned number, const std::string& value) {
  return ProtoVarint(number << 3 | 2) + ProtoVarint(value.size()) + value;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an exception.
inline std::string FileContents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Basic, basic and reversed, and cloze note types; the decks Geography and A::B (and A, a
// parent without cards of its own); a card of Geography's lent to a filtered deck.
inline FixtureCollection SampleCollection() {
  FixtureCollection collection;
  const std::string back = "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}";
  collection.Types = {
      {100, "Basic", false, {"Front", "Back"}, {{"{{Front}}", back}}},
      {200,
       "Basic (and reversed card)",
       false,
       {"Front", "Back"},
       {{"{{Front}}", back}, {"{{Back}}", "{{FrontSide}}<hr id=answer>{{Front}}"}}},
      {300,
       "Cloze",
       true,
       {"Text", "Back Extra"},
       {{"{{cloze:Text}}", "{{cloze:Text}}<br>\n{{Back Extra}}"}}},
  };
  collection.Decks = {{1, "Default"}, {10, "Geography"}, {20, "A::B"}, {30, "A"}, {40, "Due"}};
  // Note 1002 lists its cards in reverse order, 1003 has a card for each cloze number, and 1005
  // names a type that is not in Types, so a reader's handling of these is exercised too.
  collection.Notes = {
      {1001, 100, "France\x1FParis", {{0, 10}}},
      {1002, 200, "dog\x1FHund", {{1, 20}, {0, 20}}},
      {1003, 300, "{{c1::Paris}} is in {{c2::France}}\x1F<i>extra</i>", {{0, 20}, {1, 20}}},
      {1004, 100, "<b>Rome</b>\x1FItaly", {{0, 40, 10}}},  // in a filtered deck, from Geography
      {1005, 999, "no such type\x1Fx", {{0, 10}}},
  };
  return collection;
}

// The collection as an SQLite database file's bytes, in the form's schema: the note types and
// decks as JSON in col (legacy) or in their own tables with protobuf settings (newest, kept in
// write-ahead-log mode as Anki keeps it).
inline std::string CollectionBytes(const FixtureCollection& collection, CollectionForm form,
                                   const std::string& scratch) {
  // A database left at this path would be opened as it is, and CREATE TABLE would then fail on the
  // tables it already has.
  std::remove(scratch.c_str());
  sqlite3* database = nullptr;
  if (sqlite3_open(scratch.c_str(), &database) != SQLITE_OK) throw std::runtime_error("open");
  const bool newest = form == CollectionForm::Anki21b;
  Exec(database,
       "CREATE TABLE col (id integer primary key, crt integer, mod integer, scm integer, ver "
       "integer, dty integer, usn integer, ls integer, conf text, models text, decks text, dconf "
       "text, tags text);"
       "CREATE TABLE notes (id integer primary key, guid text, mid integer, mod integer, usn "
       "integer, tags text, flds text, sfld integer, csum integer, flags integer, data text);"
       "CREATE TABLE cards (id integer primary key, nid integer, did integer, ord integer, mod "
       "integer, usn integer, type integer, queue integer, due integer, ivl integer, factor "
       "integer, reps integer, lapses integer, left integer, odue integer, odid integer, flags "
       "integer, data text);"
       "CREATE INDEX ix_cards_nid ON cards (nid);");
  // The journal mode cannot be switched to write-ahead logging inside a transaction, so this has
  // to come before BEGIN. The mode is recorded in the database file itself and so travels with its
  // bytes.
  if (newest) Exec(database, "PRAGMA journal_mode = WAL");
  // One transaction around all inserts spares a commit for each row, which counts with thousands
  // of decks or notes.
  Exec(database, "BEGIN");
  if (newest) {
    Exec(database,
         "CREATE TABLE notetypes (id integer primary key, name text, mtime_secs integer, usn "
         "integer, config blob);"
         "CREATE TABLE fields (ntid integer, ord integer, name text, config blob, primary key "
         "(ntid, ord));"
         "CREATE TABLE templates (ntid integer, ord integer, name text, mtime_secs integer, usn "
         "integer, config blob, primary key (ntid, ord));"
         "CREATE TABLE decks (id integer primary key, name text, mtime_secs integer, usn "
         "integer, common blob, kind blob);"
         "INSERT INTO col (id, models, decks) VALUES (1, '', '')");
    for (const FixtureNoteType& type : collection.Types) {
      // Field 1 with the value 1, the bytes 08 01, marks a cloze type and is left out for the
      // others; field 3 carries the style sheet.
      const std::string config = (type.Cloze ? ProtoVarint(1 << 3) + ProtoVarint(1) : "") +
                                 ProtoBytes(3, collection.CssOf(type.Id));
      Insert(database, "INSERT INTO notetypes (id, name, config) VALUES (?, ?, ?)",
             {std::to_string(type.Id), type.Name, config}, {false, false, true});
      for (std::size_t ord = 0; ord < type.Fields.size(); ++ord) {
        Insert(database, "INSERT INTO fields (ntid, ord, name, config) VALUES (?, ?, ?, '')",
               {std::to_string(type.Id), std::to_string(ord), type.Fields[ord]});
      }
      for (std::size_t ord = 0; ord < type.Templates.size(); ++ord) {
        // Field 1 is the front and field 2 the back; field 3 is written with length zero.
        const std::string config = ProtoBytes(1, type.Templates[ord].first) +
                                   ProtoBytes(2, type.Templates[ord].second) + ProtoBytes(3, "");
        Insert(database, "INSERT INTO templates (ntid, ord, name, config) VALUES (?, ?, ?, ?)",
               {std::to_string(type.Id), std::to_string(ord), "Card " + std::to_string(ord + 1),
                config},
               {false, false, false, true});
      }
    }
    for (const auto& [id, name] : collection.Decks) {
      std::string native = name;
      // Each pass replaces the first "::" left by one 0x1F byte, so "A::B" becomes A, 0x1F, B; the
      // loop ends when none is found.
      for (std::size_t at; (at = native.find("::")) != std::string::npos;) {
        native.replace(at, 2, 1, '\x1F');
      }
      Insert(database, "INSERT INTO decks (id, name, common, kind) VALUES (?, ?, '', '')",
             {std::to_string(id), native});
    }
  } else {
    // Both start as objects because a default json value is null, and a collection without types
    // or decks would then be written as "null" instead of "{}".
    nlohmann::json models = nlohmann::json::object(), decks = nlohmann::json::object();
    for (const FixtureNoteType& type : collection.Types) {
      // Keyed by the id as a string, "100" for Basic, with the same id repeated inside as a
      // number.
      nlohmann::json& model = models[std::to_string(type.Id)];
      model = {{"id", type.Id},
               {"name", type.Name},
               {"type", type.Cloze ? 1 : 0},
               {"css", collection.CssOf(type.Id)},
               {"flds", nlohmann::json::array()},
               {"tmpls", nlohmann::json::array()}};
      // Written in reverse order: the order is the "ord" numbers'.
      for (std::size_t ord = type.Fields.size(); ord-- > 0;) {
        model["flds"].push_back({{"name", type.Fields[ord]}, {"ord", ord}, {"sticky", false}});
      }
      // The test comes before the decrement, so the unsigned index visits 1 and then 0 for two
      // templates, and an empty list ends at once.
      for (std::size_t ord = type.Templates.size(); ord-- > 0;) {
        model["tmpls"].push_back({{"name", "Card " + std::to_string(ord + 1)},
                                  {"ord", ord},
                                  {"qfmt", type.Templates[ord].first},
                                  {"afmt", type.Templates[ord].second},
                                  {"did", nullptr}});
      }
    }
    for (const auto& [id, name] : collection.Decks) {
      // Every deck gets dyn 0, even the sample's Due, so in these files a lent card shows only by
      // its odid.
      decks[std::to_string(id)] = {{"id", id}, {"name", name}, {"dyn", 0}};
    }
    Insert(database, "INSERT INTO col (id, ver, models, decks) VALUES (1, ?, ?, ?)",
           {"11", models.dump(), decks.dump()});
  }
  // Card ids run on across all notes, since they are the table's primary key: in the sample, note
  // 1001 has card 1 and note 1002 has cards 2 and 3.
  long long cardId = 1;
  for (const FixtureNote& note : collection.Notes) {
    Insert(
        database, "INSERT INTO notes (id, guid, mid, flds, tags) VALUES (?, ?, ?, ?, '')",
        {std::to_string(note.Id), std::to_string(note.Id), std::to_string(note.Type), note.Fields});
    for (const FixtureNote::Card& card : note.Cards) {
      Insert(database, "INSERT INTO cards (id, nid, did, ord, odid) VALUES (?, ?, ?, ?, ?)",
             {std::to_string(cardId++), std::to_string(note.Id), std::to_string(card.Deck),
              std::to_string(card.Ord), std::to_string(card.OriginalDeck)});
    }
  }
  Exec(database, "COMMIT");
  // Closing the last connection moves the write-ahead log into the main file. Read before this,
  // the newest form's file could lack rows that still sit in the log.
  sqlite3_close(database);
  std::string bytes = FileContents(scratch);
  std::remove(scratch.c_str());
  return bytes;
}

inline std::string Zstd(const std::string& bytes) {
  // ZSTD_compressBound gives the largest size the result can have, so the buffer suffices even for
  // bytes that do not compress; the string is cut to the real size afterwards.
  std::string compressed(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t size =
      ZSTD_compress(compressed.data(), compressed.size(), bytes.data(), bytes.size(), 3);
  if (ZSTD_isError(size)) throw std::runtime_error("zstd");
  compressed.resize(size);
  return compressed;
}

// The bytes of an SQLite database that sql makes (a hostile collection, say).
inline std::string DatabaseBytes(const std::string& sql, const std::string& scratch) {
  std::remove(scratch.c_str());
  sqlite3* database = nullptr;
  if (sqlite3_open(scratch.c_str(), &database) != SQLITE_OK) throw std::runtime_error("open");
  Exec(database, sql);
  sqlite3_close(database);
  std::string bytes = FileContents(scratch);
  std::remove(scratch.c_str());
  return bytes;
}

// A zstd frame of that many zero bytes, its size not in its header, compressed with a window
// of 2^windowLog bytes (which its header then declares): a bomb, or a frame whose window a
// reader must refuse.
inline std::string ZstdZeros(std::size_t size, int windowLog) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, windowLog);
  // Leaves the size out of the header, so a reader learns how much there is only by decompressing,
  // and cannot refuse the frame by a declared size.
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  // One megabyte of zeros is fed again and again, so a frame of 200 MB needs 200 pieces but never
  // that much memory.
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string out(ZSTD_CStreamOutSize(), '\0'), frame;
  for (std::size_t done = 0;;) {
    const std::size_t piece = std::min(zeros.size(), size - done);
    done += piece;
    // The last piece also ends the frame. With a size of 0 the first piece is empty and already
    // the last, which gives a valid empty frame.
    const ZSTD_EndDirective mode = done == size ? ZSTD_e_end : ZSTD_e_continue;
    ZSTD_inBuffer in{zeros.data(), piece, 0};
    for (bool more = true; more;) {
      ZSTD_outBuffer output{out.data(), out.size(), 0};
      const std::size_t left = ZSTD_compressStream2(context, &output, &in, mode);
      if (ZSTD_isError(left)) throw std::runtime_error("zstd");
      frame.append(out.data(), output.pos);
      // The returned number means different things: when ending it is what still has to be flushed
      // and must reach 0, while otherwise it is a mere hint, so the input consumed decides.
      more = mode == ZSTD_e_end ? left != 0 : in.pos < in.size;
    }
    if (mode == ZSTD_e_end) break;
  }
  ZSTD_freeCCtx(context);
  return frame;
}

// The collection's zip entry name in the form.
inline std::string CollectionEntry(CollectionForm form) {
  return form == CollectionForm::Anki2    ? "collection.anki2"
         : form == CollectionForm::Anki21 ? "collection.anki21"
                                          : "collection.anki21b";
}

// A package of the collection in the form. The newest form carries, as Anki writes it, a
// legacy collection beside it that only tells older programs to update.
inline void WritePackage(const std::string& path, const FixtureCollection& collection,
                         CollectionForm form) {
  // The scratch file lies beside the package. Both calls of CollectionBytes can share it because
  // the first has read and removed its database before the second starts.
  const std::string scratch = path + ".db";
  std::vector<ZipFixtureEntry> entries;
  std::string bytes = CollectionBytes(collection, form, scratch);
  if (form == CollectionForm::Anki21b) {
    FixtureCollection update;
    update.Types = {{1, "Basic", false, {"Front", "Back"}, {{"{{Front}}", "{{Back}}"}}}};
    update.Decks = {{1, "Default"}};
    // The trailing 0x1F ends the Front field and leaves Back empty, which matches the two fields
    // of the type above.
    update.Notes = {{1, 1, "Please update to the latest Anki version\x1F", {{0, 1}}}};
    entries.push_back(
        {"collection.anki2", CollectionBytes(update, CollectionForm::Anki2, scratch)});
    bytes = Zstd(bytes);
  }
  // Put in front so that the real collection is the first entry, ahead of the one that asks for an
  // update.
  entries.insert(entries.begin(), {CollectionEntry(form), bytes});
  entries.push_back({"media", "{}"});
  WriteZip(path, entries);
}

// The database's bytes after sql ran on them.
inline std::string ChangedDatabase(const std::string& bytes, const std::string& sql,
                                   const std::string& scratch) {
  {
    // The inner block closes the stream, which writes out what it still buffers, before SQLite
    // opens the file.
    std::ofstream file(scratch, std::ios::binary);
    file << bytes;
  }
  sqlite3* database = nullptr;
  if (sqlite3_open(scratch.c_str(), &database) != SQLITE_OK) throw std::runtime_error("open");
  Exec(database, sql);
  sqlite3_close(database);
  std::string changed = FileContents(scratch);
  std::remove(scratch.c_str());
  return changed;
}

// Decks 1 to count, named D1..., each of one basic card ("q1" : "a").
inline FixtureCollection ManyDecks(int count) {
  // Keeps the sample's note types, since the new notes use type 100, and replaces its decks and
  // notes.
  FixtureCollection collection = SampleCollection();
  collection.Decks.clear();
  collection.Notes.clear();
  for (int deck = 1; deck <= count; ++deck) {
    collection.Decks.emplace_back(deck, "D" + std::to_string(deck));
    // "\x1F" and "a" are separate literals because the a would otherwise be read as a further hex
    // digit.
    collection.Notes.push_back({deck, 100, "q" + std::to_string(deck) + "\x1F" + "a", {{0, deck}}});
  }
  return collection;
}

// A package that makes a reader run its code, lies about its sizes, or would explode as it is
// read; for the tests and bench/hostile_inputs.sh.
struct HostilePackage {
  std::string Name;  // its file name
  std::vector<ZipFixtureEntry> Entries;
  std::string Refusal;           // a part of the message when it is refused; empty when read
  std::uint32_t DeclaredAs = 0;  // when not 0, the size its first entry declares
};

inline void WriteHostilePackage(const std::string& path, const HostilePackage& package) {
  WriteZip(path, package.Entries);
  // Runs after the archive is written, as it changes the size in the finished file. It takes the
  // first entry, so a package with DeclaredAs set needs at least one.
  if (package.DeclaredAs) DeclareZipSize(path, package.Entries[0].Name, package.DeclaredAs);
}

inline std::vector<HostilePackage> HostilePackages(const std::string& scratch) {
  const std::string legacy = CollectionBytes(SampleCollection(), CollectionForm::Anki2, scratch);
  // Each call starts again from the unchanged legacy bytes, so one package's SQL does not affect
  // the next.
  const auto changed = [&](const std::string& sql) {
    return std::vector<ZipFixtureEntry>{
        {"collection.anki2", ChangedDatabase(legacy, sql, scratch)}};
  };
  const auto package = [&](const FixtureCollection& collection) {
    return std::vector<ZipFixtureEntry>{
        {"collection.anki21b",
         Zstd(CollectionBytes(collection, CollectionForm::Anki21b, scratch))}};
  };
  const auto repeated = [](const std::string& text, int times) {
    std::string all;
    for (int time = 0; time < times; ++time) all += text;
    return all;
  };
  // A note type of 100,000 fields, its template one tag for each.
  FixtureCollection manyFields = SampleCollection();
  // Keeps France and Paris as the single note, whose two values face a type of 100,000 fields.
  manyFields.Notes = {manyFields.Notes[0]};
  manyFields.Types[0].Fields.clear();
  std::string allFields;
  for (int field = 0; field < 100000; ++field) {
    manyFields.Types[0].Fields.push_back("F" + std::to_string(field));
    allFields += "{{F" + std::to_string(field) + "}}";
  }
  manyFields.Types[0].Templates[0] = {allFields, "{{F1}}"};
  // 2,000 notes shown by a template of 100,000 tags.
  FixtureCollection manyTags = SampleCollection();
  // The template is 900,000 bytes long. Filled in with France for 2,000 notes, it would come to
  // 1.2 GB of text, which a reader must avoid building.
  manyTags.Types[0].Templates[0].first = repeated("{{Front}}", 100000);
  manyTags.Notes.clear();
  for (int note = 1; note <= 2000; ++note)
    manyTags.Notes.push_back({note, 100, "France\x1FParis", {{0, 10}}});
  // Copied once the notes are in place, so it has the same 2,000 of them with a template five
  // times as long.
  FixtureCollection longTemplate = manyTags;
  longTemplate.Types[0].Templates[0].first = repeated("{{Front}}", 500000);
  // The recursion has no end condition. Creating a view does not run its query, so the package is
  // quickly built and the endless work would fall to whoever reads the view.
  const std::string endless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ";
  // Sizes are chosen just to cross, or to spare, a given limit. The value of 40,000,000 bytes
  // exceeds 32 MB; the bomb holds 200 MB with a window of 1 MB, so its size is what gets refused,
  // while the window case holds 4 MB but declares 128 MB. The JSON changes replace the quoted
  // style sheet in models, so they depend on the default ".card {}" being there: one puts in
  // 300,000 small arrays, the other 500,000 nested ones. Rows with an empty Refusal must be read.
  return {
      {"endless-view.apkg",
       changed("DROP TABLE cards; CREATE VIEW cards AS " + endless +
               "SELECT x AS id, x AS nid, 10 AS did, 0 AS ord, 0 AS odid FROM r"),
       "its cards is missing or is not a table"},
      {"huge-string-view.apkg",
       changed("DROP TABLE col; CREATE VIEW col AS SELECT "
               "replace(hex(zeroblob(450000000)), '0', '00') AS models, '{}' AS decks"),
       "its col is missing or is not a table"},
      {"virtual-table.apkg",
       changed("DROP TABLE notes; CREATE VIRTUAL TABLE notes USING fts4(id, mid, flds)"),
       "its notes is missing or is not a table"},
      {"computed-column.apkg",
       changed("DROP TABLE notes; CREATE TABLE notes (id integer primary key, mid integer, "
               "flds text AS (hex(zeroblob(10000000))))"),
       "notes table computes its values"},
      {"value-over-length-bound.apkg",
       changed("UPDATE notes SET flds = zeroblob(40000000) WHERE id = 1001"),
       "a value larger than 32 MB"},
      // Notes found by a scan each: the reading's work runs out.
      {"notes-without-key.apkg",
       changed("DROP TABLE notes; CREATE TABLE notes (id integer, mid integer, flds text); "
               "DELETE FROM cards; WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
               "r WHERE x < 30000) INSERT INTO notes SELECT x, 100, 'q' || x || char(31) || 'a' "
               "FROM r; INSERT INTO cards (id, nid, did, ord, odid) SELECT id, id, 10, 0, 0 FROM "
               "notes"),
       "million SQLite instructions to read"},
      {"zstd-bomb.apkg",
       {{"collection.anki21b", ZstdZeros(std::size_t{200} << 20, 20)}},
       "larger than 64 MB once uncompressed"},
      {"zstd-window.apkg",
       {{"collection.anki21b", ZstdZeros(std::size_t{4} << 20, 27)}},
       "window larger than 32 MB"},
      {"declared-size.apkg",
       {{"collection.anki2",
         ChangedDatabase(legacy,
                         "UPDATE notes SET flds = flds || '" + std::string(1 << 20, 'x') + "'",
                         scratch)}},
       "holds more than the 8192 bytes",
       8192},
      // Note-type JSON whose unused parts are large and deep.
      {"exploding-json.apkg",
       changed("UPDATE col SET models = replace(models, '\".card {}\"', '[' || "
               "replace(hex(zeroblob(300000)), '00', '[0,{\"a\":[]}],') || '0]')"),
       ""},
      {"deep-json.apkg",
       changed("UPDATE col SET models = replace(models, '\".card {}\"', "
               "replace(hex(zeroblob(500000)), '00', '[') || replace(hex(zeroblob(500000)), "
               "'00', ']'))"),
       ""},
      {"many-fields.apkg", package(manyFields), ""},
      {"many-tags.apkg", package(manyTags), ""},
      {"long-template.apkg", package(longTemplate), ""},
      {"many-decks.apkg", package(ManyDecks(8000)), ""},
  };
}
