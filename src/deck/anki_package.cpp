#include "deck/anki_package.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "deck/card_template.h"
#include "deck/zip_archive.h"

namespace {

// A collection is read into memory, at most this much of it once uncompressed, and at most
// CollectionRatio times the package's size (whatever the package's size, CollectionFloor is
// allowed): real collections are a few times their package's size, and a small package that
// inflates to gigabytes is refused before it costs them.
constexpr std::uint64_t MaxCollectionBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t CollectionFloor = std::uint64_t{64} << 20;
constexpr std::uint64_t CollectionRatio = 64;
// A zstd frame needing a window larger than 2^this bytes is refused.
constexpr int MaxZstdWindowLog = 25;
// The longest string or blob SQLite gives or makes (a note's fields, the note types' JSON).
constexpr int MaxValueBytes = 32 << 20;
// A template longer than this is damaged: no real card type comes near it.
constexpr std::size_t MaxTemplateBytes = 1 << 20;
// SQLite's work is counted in steps of this many virtual machine instructions; reading the
// whole collection may take a step for every BytesPerStep of it (MinSteps for the smallest):
// some twenty times what reading a real one takes (a step for about 5,000 bytes), and about a
// second for the largest a small package may hold.
constexpr int InstructionsPerStep = 1000;
constexpr std::uint64_t BytesPerStep = 256;
constexpr std::uint64_t MinSteps = 100'000;

// The collection forms, newest first: the first present is read.
constexpr const char* CollectionNames[] = {"collection.anki21b", "collection.anki21",
                                           "collection.anki2"};

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

std::string TooLarge(std::uint64_t limit) {
  return "holds a collection larger than " + Megabytes(limit) +
         " once uncompressed: refused (a package is allowed " + std::to_string(CollectionRatio) +
         " times its size, at least " + Megabytes(CollectionFloor) + ", at most " +
         Megabytes(MaxCollectionBytes) + ")";
}

// Makes image size bytes long, its bytes kept, in a buffer of that size: the string's own
// growth would double it, past the limit.
void Grow(std::string& image, std::size_t size) {
  std::string grown;
  grown.reserve(size);
  grown.append(image).resize(size);
  image.swap(grown);
}

// Reads the collection entry into image, uncompressing zstd when compressed, at most limit
// bytes of it. False with a message.
bool ReadCollection(zip_t* archive, const std::string& name, bool compressed, std::uint64_t limit,
                    std::string& image, std::string& error) {
  std::uint64_t declared = 0;
  if (ZipEntrySize(archive, name, declared) && !compressed && declared > limit) {
    error = TooLarge(limit);
    return false;
  }
  const ZipEntry entry = OpenZipEntry(archive, name, error);
  if (!entry) return false;
  std::string input(compressed ? std::size_t{1} << 16 : 0, '\0');
  if (!compressed) image.resize(declared + 1);  // a byte more than declared is refused
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> stream(
      compressed ? ZSTD_createDCtx() : nullptr, &ZSTD_freeDCtx);
  if (compressed) ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, MaxZstdWindowLog);
  std::size_t size = 0;     // of image, what is filled
  std::size_t pending = 0;  // what the zstd frame still needs; 0 at its end
  for (;;) {
    char* into = compressed ? input.data() : image.data() + size;
    const std::size_t room = compressed ? input.size() : image.size() - size;
    const zip_int64_t got = ReadZipStream(entry.get(), into, room);
    if (got < 0) {
      error = std::string("is damaged: ") + name + ": " + ZipStreamError(entry.get());
      return false;
    }
    if (got == 0) break;
    if (!compressed) {
      size += static_cast<std::size_t>(got);
      continue;
    }
    if (image.empty()) {
      // The size a frame's header declares is taken as it stands, within the limit, so that
      // the image is not made again as it grows; a frame that declares none grows it.
      const unsigned long long declaredFrame =
          ZSTD_getFrameContentSize(input.data(), static_cast<std::size_t>(got));
      if (declaredFrame <= limit) Grow(image, declaredFrame + ZSTD_DStreamOutSize());
    }
    ZSTD_inBuffer in{input.data(), static_cast<std::size_t>(got), 0};
    // Called again while input is left, or while it fills the whole output of a frame not
    // yet ended: it may hold more to give.
    for (bool more = true; more;) {
      if (image.size() - size < ZSTD_DStreamOutSize() && image.size() <= limit) {
        // Doubled, or made one byte past the limit (which refuses it) once it would reach it.
        const std::uint64_t doubled = std::max(image.size() * 2, std::size_t{1} << 20);
        Grow(image, doubled >= limit ? limit + 1 : doubled);
      }
      ZSTD_outBuffer out{image.data() + size, image.size() - size, 0};
      pending = ZSTD_decompressStream(stream.get(), &out, &in);
      if (ZSTD_isError(pending)) {
        error =
            ZSTD_getErrorCode(pending) == ZSTD_error_frameParameter_windowTooLarge
                ? "holds a collection compressed with a window larger than " +
                      Megabytes(std::uint64_t{1} << MaxZstdWindowLog) + ": refused"
                : std::string("holds a damaged collection (") + ZSTD_getErrorName(pending) + ")";
        return false;
      }
      size += out.pos;
      if (size > limit) {
        error = TooLarge(limit);
        return false;
      }
      more = in.pos < in.size || (out.pos == out.size && pending != 0);
    }
  }
  if (compressed && (pending != 0 || size == 0)) {
    error = "holds a damaged collection (its compressed data ends early)";
    return false;
  }
  image.resize(size);
  return true;
}

// ---- The collection -----------------------------------------------------------------------

// A card type's front and back templates; Damage says why they cannot be shown when they
// cannot.
struct CardTemplate {
  std::string Front, Back;
  std::string Damage;
  std::string Name;  // "Card 2"; empty when the collection names none
};

// A note type's style sheet as a card's HTML takes it, "<style>...</style>", when it may hide
// something (display:none, visibility:hidden) and is no longer than this; else nothing.
constexpr std::size_t MaxStyleBytes = 64 << 10;
std::string HidingStyle(std::string_view css) {
  if (css.size() > MaxStyleBytes) return {};
  std::string lower(css);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.find("none") == std::string::npos && lower.find("hidden") == std::string::npos) {
    return {};
  }
  return "<style>" + std::string(css) + "</style>";
}

struct NoteType {
  bool Cloze = false;
  std::string Style;   // HidingStyle of its style sheet, put before each side of its cards
  FieldPlaces Fields;  // the field names, each with its place
  std::vector<CardTemplate> Templates;
};

// A template as read: a missing front, or a side over the bound, is damage.
CardTemplate TemplateOf(const std::optional<std::string_view>& front, std::string_view back) {
  if (!front) return {{}, {}, "has no front template", {}};
  if (front->size() > MaxTemplateBytes || back.size() > MaxTemplateBytes) {
    return {{}, {}, "is longer than " + Megabytes(MaxTemplateBytes), {}};
  }
  return {std::string(*front), std::string(back), {}, {}};
}

// A JSON document read as a stream, each scalar handed to Found with the path to it: the
// object keys and array places from the top, to a depth of four. What lies deeper is passed
// over, so that the memory is that of what Found keeps, however large or deep the document.
class JsonPaths : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Path = std::vector<std::string>;
  using Found = std::function<void(const Path& path, std::string* text, long long number)>;
  explicit JsonPaths(Found found) : found_(std::move(found)) {}

  bool null() override { return Scalar(nullptr, 0); }
  bool boolean(bool value) override { return Scalar(nullptr, value); }
  bool number_integer(number_integer_t number) override { return Scalar(nullptr, number); }
  bool number_unsigned(number_unsigned_t number) override {
    return Scalar(nullptr, static_cast<long long>(std::min<number_unsigned_t>(number, 1ULL << 62)));
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(nullptr, 0); }
  bool binary(binary_t&) override { return Scalar(nullptr, 0); }
  bool string(string_t& text) override { return Scalar(&text, 0); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override {
    if (deeper_ == 0) path_.back() = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  static constexpr std::size_t MaxDepth = 4;

  bool Scalar(std::string* text, long long number) {
    if (deeper_ == 0 && !path_.empty()) found_(path_, text, number);
    Next();
    return true;
  }
  bool Open(bool array) {
    if (deeper_ > 0 || path_.size() == MaxDepth) {
      ++deeper_;
    } else {
      path_.emplace_back();
      arrays_.push_back(array ? 0 : -1);
      if (array) path_.back() = "0";
    }
    return true;
  }
  bool Close() {
    if (deeper_ > 0) {
      --deeper_;
    } else {
      path_.pop_back();
      arrays_.pop_back();
    }
    Next();
    return true;
  }
  // Past a member of an array: the path names the next one.
  void Next() {
    if (deeper_ == 0 && !arrays_.empty() && arrays_.back() >= 0) {
      path_.back() = std::to_string(++arrays_.back());
    }
  }

  Found found_;
  Path path_;                      // the keys and places of the open containers
  std::vector<long long> arrays_;  // each open container's member place; -1 for an object
  long long deeper_ = 0;           // containers open below the depth followed
};

bool ParseJson(std::string_view text, JsonPaths::Found found) {
  JsonPaths paths(std::move(found));
  return nlohmann::json::sax_parse(text.begin(), text.end(), &paths);
}

// A number from a JSON key (an id); false when the key is not one.
bool IdOf(const std::string& key, long long& id) {
  const char* end = key.data() + key.size();
  return !key.empty() && std::from_chars(key.data(), end, id).ptr == end;
}

struct Statement {
  sqlite3_stmt* Handle = nullptr;
  ~Statement() { sqlite3_finalize(Handle); }
};

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

std::string_view ColumnBlob(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return bytes ? std::string_view(bytes,
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string_view();
}

// A deck's last name, after its last "::".
std::string_view LastName(std::string_view fullName) {
  const std::size_t at = fullName.rfind("::");
  return at == std::string_view::npos ? fullName : fullName.substr(at + 2);
}

// A card as the collection places it: its home deck (a card in a filtered deck belongs to its
// original one), its note and its template's number.
struct CardPlace {
  long long Deck, Note, Ord;
  long long Type;  // its note's note type; 0 for a card without its note
  auto operator<=>(const CardPlace&) const = default;
};

// A template's name is cut to this many bytes: it names a file.
constexpr std::size_t MaxTemplateNameBytes = 80;

// Each deck of one direction read whole; the directions of one deck named apart, by their
// templates' names where those differ, else as "Card 1", "Card 2"... The entries of a deck
// follow one another.
void SplitDirections(std::vector<PackageDeck>& decks) {
  for (std::size_t first = 0, end = 0; first < decks.size(); first = end) {
    while (end < decks.size() && decks[end].Id == decks[first].Id) ++end;
    std::set<std::string> names;
    for (std::size_t at = first; at < end; ++at) names.insert(decks[at].Template);
    const bool apart = names.size() == end - first && names.count("") == 0;
    for (std::size_t at = first; at < end; ++at) {
      PackageDeck& deck = decks[at];
      if (end - first == 1) {
        deck.Direction = -1;
        deck.Template.clear();
      } else if (!apart) {
        deck.Template = "Card " + std::to_string(deck.Direction + 1);
      }
    }
  }
}

}  // namespace

struct AnkiPackage::Collection {
  std::string Image;  // the database's bytes, which SQLite reads in place
  sqlite3* Database = nullptr;
  std::uint64_t Steps = 0, MaxSteps = 0;  // SQLite's work, and what it may take
  Statement Note;                         // a note by its id
  std::unordered_map<long long, NoteType> Types;
  std::vector<CardPlace> Cards;          // every card, in deck, note and template order
  std::size_t At = 0, End = 0;           // the deck being read: its cards' range
  std::vector<std::string_view> Values;  // the current note's fields

  ~Collection() {
    sqlite3_finalize(Note.Handle);
    Note.Handle = nullptr;
    sqlite3_close(Database);
  }

  std::string Damaged() const {
    const int code = sqlite3_errcode(Database);
    if (code == SQLITE_INTERRUPT) {
      return "holds a collection that takes more than " +
             std::to_string(MaxSteps * InstructionsPerStep / 1'000'000) +
             " million SQLite instructions to read: refused";
    }
    if (code == SQLITE_TOOBIG) {
      return "holds a value larger than " + Megabytes(MaxValueBytes) + ": refused";
    }
    return std::string("holds a damaged collection (") + sqlite3_errmsg(Database) + ")";
  }

  // Opens the image as a database that SQLite reads as data only: no view, trigger or
  // function of its schema runs, no value grows past MaxValueBytes, and its work is bounded.
  bool OpenDatabase(std::string& error) {
    // A database in write-ahead-log mode is read as the rollback one its file holds: the
    // copy has no log, and SQLite reads an image in memory only in that mode.
    if (Image.size() >= 20 && Image[18] == 2 && Image[19] == 2) Image[18] = Image[19] = 1;
    if (sqlite3_open_v2(":memory:", &Database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      error = Damaged();
      return false;
    }
    for (const int setting : {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_TRUSTED_SCHEMA,
                              SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW}) {
      sqlite3_db_config(Database, setting, setting == SQLITE_DBCONFIG_DEFENSIVE ? 1 : 0, nullptr);
    }
    const std::pair<int, int> limits[] = {
        {SQLITE_LIMIT_LENGTH, MaxValueBytes}, {SQLITE_LIMIT_SQL_LENGTH, 1 << 16},
        {SQLITE_LIMIT_COLUMN, 200},           {SQLITE_LIMIT_EXPR_DEPTH, 100},
        {SQLITE_LIMIT_COMPOUND_SELECT, 4},    {SQLITE_LIMIT_FUNCTION_ARG, 8},
        {SQLITE_LIMIT_ATTACHED, 0},           {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
        {SQLITE_LIMIT_TRIGGER_DEPTH, 1},      {SQLITE_LIMIT_WORKER_THREADS, 0},
    };
    for (const auto& [limit, value] : limits) sqlite3_limit(Database, limit, value);
    MaxSteps = std::max<std::uint64_t>(MinSteps, Image.size() / BytesPerStep);
    sqlite3_progress_handler(
        Database, InstructionsPerStep,
        [](void* self) {
          auto* collection = static_cast<Collection*>(self);
          return ++collection->Steps > collection->MaxSteps ? 1 : 0;
        },
        this);
    if (sqlite3_deserialize(Database, "main", reinterpret_cast<unsigned char*>(Image.data()),
                            static_cast<sqlite3_int64>(Image.size()),
                            static_cast<sqlite3_int64>(Image.size()),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
      error = Damaged();
      return false;
    }
    return true;
  }

  // Runs the query, calling row(statement) for each row; false with a message.
  template <typename Row>
  bool Each(const char* sql, std::string& error, Row row) {
    Statement statement;
    if (sqlite3_prepare_v2(Database, sql, -1, &statement.Handle, nullptr) != SQLITE_OK) {
      error = Damaged();
      return false;
    }
    int result;
    while ((result = sqlite3_step(statement.Handle)) == SQLITE_ROW) row(statement.Handle);
    if (result != SQLITE_DONE) {
      error = Damaged();
      return false;
    }
    return true;
  }

  // Whether the collection is in its newest form (its note types in tables); false with a
  // message when a table read is missing or is not a plain table.
  bool CheckTables(bool& newest, std::string& error) {
    std::vector<std::string> tables;
    if (!Each("SELECT name FROM sqlite_master WHERE type = 'table' AND "
              "sql NOT LIKE 'CREATE VIRTUAL%'",
              error, [&tables](sqlite3_stmt* row) { tables.emplace_back(ColumnText(row, 0)); })) {
      return false;
    }
    const auto has = [&tables](std::string_view name) {
      return std::find(tables.begin(), tables.end(), name) != tables.end();
    };
    newest = has("notetypes");
    const std::vector<const char*> used =
        newest ? std::vector<const char*>{"notetypes", "fields", "templates",
                                          "decks",     "cards",  "notes"}
               : std::vector<const char*>{"col", "cards", "notes"};
    for (const char* name : used) {
      if (!has(name)) {
        error = std::string("holds a damaged collection (its ") + name +
                " is missing or is not a table)";
        return false;
      }
      // A generated column would run the package's expression for each row read.
      long computed = 0;
      if (!Each((std::string("SELECT count(*) FROM pragma_table_xinfo('") + name +
                 "') WHERE hidden != 0")
                    .c_str(),
                error, [&computed](sqlite3_stmt* row) { computed = sqlite3_column_int(row, 0); })) {
        return false;
      }
      if (computed > 0) {
        error = std::string("holds a collection whose ") + name +
                " table computes its values: refused (a package is data)";
        return false;
      }
    }
    return true;
  }

  // The note types and deck names of a collection in the newest form: in tables, their
  // settings protobuf messages.
  bool ReadTables(std::map<long long, std::string>& deckNames, std::string& error) {
    std::map<long long, std::vector<std::string>> fields;
    if (!Each("SELECT id, config FROM notetypes", error,
              [this](sqlite3_stmt* row) {
                std::uint64_t kind = 0;
                std::string_view css;
                ProtobufVarint(ColumnBlob(row, 1), 1, kind);
                NoteType& type = Types[sqlite3_column_int64(row, 0)];
                type.Cloze = kind == 1;
                if (ProtobufBytes(ColumnBlob(row, 1), 3, css)) type.Style = HidingStyle(css);
              }) ||
        !Each("SELECT ntid, name FROM fields ORDER BY ntid, ord", error,
              [&fields](sqlite3_stmt* row) {
                fields[sqlite3_column_int64(row, 0)].emplace_back(ColumnText(row, 1));
              }) ||
        !Each("SELECT ntid, config, name FROM templates ORDER BY ntid, ord", error,
              [this](sqlite3_stmt* row) {
                std::string_view front, back;
                const std::string_view config = ColumnBlob(row, 1);
                const bool whole = ProtobufBytes(config, 1, front);
                ProtobufBytes(config, 2, back);
                CardTemplate shown =
                    whole ? TemplateOf(front, back)
                          : CardTemplate{{}, {}, "cannot be read (its settings are damaged)", {}};
                shown.Name = ColumnText(row, 2).substr(0, MaxTemplateNameBytes);
                Types[sqlite3_column_int64(row, 0)].Templates.push_back(std::move(shown));
              }) ||
        !Each("SELECT id, name FROM decks", error, [&deckNames](sqlite3_stmt* row) {
          // The parts of a name are kept apart by 0x1F in this form.
          std::string name;
          for (const char c : ColumnText(row, 1)) {
            if (c == '\x1F') {
              name += "::";
            } else {
              name += c;
            }
          }
          deckNames[sqlite3_column_int64(row, 0)] = std::move(name);
        })) {
      return false;
    }
    for (const auto& [type, names] : fields) Types[type].Fields = PlacesOfFields(names);
    return true;
  }

  // The note types and deck names of a legacy collection: JSON in the col table, read as a
  // stream that keeps the names and templates only.
  bool ReadJson(std::map<long long, std::string>& deckNames, std::string& error) {
    std::string models, decks;
    if (!Each("SELECT models, decks FROM col LIMIT 1", error, [&](sqlite3_stmt* row) {
          models = ColumnText(row, 0);
          decks = ColumnText(row, 1);
        })) {
      return false;
    }
    // Each type's fields and templates by their place in the list, with their numbers.
    struct Item {
      long long Ord = 0;
      std::string Name;
      std::optional<std::string> Front;
      std::string Back;
    };
    struct Type {
      bool Cloze = false;
      std::string Style;
      std::map<long long, Item> Lists[2];  // "flds", "tmpls"
    };
    std::map<long long, Type> types;
    bool ids = true;
    const bool read =
        ParseJson(models,
                  [&](const JsonPaths::Path& path, std::string* text, long long number) {
                    long long id = 0;
                    if (!IdOf(path[0], id)) {
                      ids = false;
                      return;
                    }
                    Type& type = types[id];
                    if (path.size() == 2 && path[1] == "type") type.Cloze = !text && number == 1;
                    if (path.size() == 2 && path[1] == "css" && text)
                      type.Style = HidingStyle(*text);
                    if (path.size() != 4 || (path[1] != "flds" && path[1] != "tmpls")) return;
                    Item& item = type.Lists[path[1] == "tmpls"][std::atoll(path[2].c_str())];
                    const std::string& key = path[3];
                    if (key == "ord" && !text) item.Ord = number;
                    if (!text) return;
                    if (key == "name") item.Name = std::move(*text);
                    if (key == "qfmt") item.Front = std::move(*text);
                    if (key == "afmt") item.Back = std::move(*text);
                  }) &&
        ParseJson(decks, [&](const JsonPaths::Path& path, std::string* text, long long) {
          long long id = 0;
          if (!IdOf(path[0], id)) {
            ids = false;
          } else if (path.size() == 2 && path[1] == "name" && text) {
            deckNames[id] = std::move(*text);
          }
        });
    if (!read || !ids) {  // JSON of another shape, or ids that are no numbers
      error = "holds a damaged collection (its note types or decks cannot be read)";
      return false;
    }
    for (auto& [id, type] : types) {
      NoteType& noteType = Types[id];
      noteType.Cloze = type.Cloze;
      noteType.Style = std::move(type.Style);
      std::vector<Item> lists[2];
      for (int list = 0; list < 2; ++list) {
        for (auto& [place, item] : type.Lists[list]) lists[list].push_back(std::move(item));
        std::stable_sort(lists[list].begin(), lists[list].end(),
                         [](const Item& a, const Item& b) { return a.Ord < b.Ord; });
      }
      std::vector<std::string> names;
      for (Item& field : lists[0]) names.push_back(std::move(field.Name));
      noteType.Fields = PlacesOfFields(names);
      for (const Item& card : lists[1]) {
        noteType.Templates.push_back(TemplateOf(card.Front, card.Back));
        noteType.Templates.back().Name = card.Name.substr(0, MaxTemplateNameBytes);
      }
    }
    return true;
  }

  // The direction a card is read in: its template's number; 0 for a cloze card and one of no
  // known note type. The template itself when it has one.
  int DirectionOf(const CardPlace& card, const CardTemplate** shown = nullptr) const {
    const auto type = Types.find(card.Type);
    if (type == Types.end() || type->second.Cloze || card.Ord < 0 ||
        card.Ord >= static_cast<long long>(type->second.Templates.size())) {
      return 0;
    }
    if (shown) *shown = &type->second.Templates[static_cast<std::size_t>(card.Ord)];
    return static_cast<int>(card.Ord);
  }

  // Every card's place, in one pass over the cards, sorted.
  bool ReadCards(std::string& error) {
    if (!Each("SELECT count(*) FROM cards", error,
              [this](sqlite3_stmt* row) {
                Cards.reserve(static_cast<std::size_t>(sqlite3_column_int64(row, 0)));
              }) ||
        !Each("SELECT CASE WHEN odid != 0 THEN odid ELSE did END, nid, ord, (SELECT mid FROM "
              "notes WHERE notes.id = cards.nid) FROM cards",
              error, [this](sqlite3_stmt* row) {
                Cards.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1),
                                 sqlite3_column_int64(row, 2), sqlite3_column_int64(row, 3)});
              })) {
      return false;
    }
    std::sort(Cards.begin(), Cards.end());
    if (sqlite3_prepare_v2(Database, "SELECT mid, flds FROM notes WHERE id = ?1", -1, &Note.Handle,
                           nullptr) != SQLITE_OK) {
      error = Damaged();
      return false;
    }
    return true;
  }
};

std::uint64_t CollectionLimit(std::uint64_t packageBytes) {
  return std::min(MaxCollectionBytes, std::max(CollectionFloor, CollectionRatio * packageBytes));
}

AnkiPackage::AnkiPackage() = default;
AnkiPackage::~AnkiPackage() = default;

bool AnkiPackage::Open(const std::string& path, std::string& error) {
  collection_.reset();
  decks_.clear();
  const ZipArchive archive = OpenZip(path, error);
  if (!archive) return false;
  collectionName_.clear();
  for (const char* name : CollectionNames) {
    if (HasZipEntry(archive.get(), name)) {
      collectionName_ = name;
      break;
    }
  }
  if (collectionName_.empty()) {
    error =
        "is a zip archive without a flash-card collection (collection.anki21b, "
        "collection.anki21 or collection.anki2)";
    return false;
  }
  struct stat status;
  const std::uint64_t packageBytes =
      stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  const std::uint64_t limit = CollectionLimit(packageBytes);
  auto collection = std::make_unique<Collection>();
  bool newest = false;
  if (!ReadCollection(archive.get(), collectionName_, collectionName_ == CollectionNames[0], limit,
                      collection->Image, error) ||
      !collection->OpenDatabase(error) || !collection->CheckTables(newest, error)) {
    return false;
  }
  std::map<long long, std::string> deckNames;
  if (!(newest ? collection->ReadTables(deckNames, error)
               : collection->ReadJson(deckNames, error)) ||
      !collection->ReadCards(error)) {
    return false;
  }
  // Each deck's cards counted by direction: the entries of the deck being counted are last.
  std::size_t deckFirst = 0;
  for (const CardPlace& card : collection->Cards) {
    if (decks_.empty() || decks_.back().Id != card.Deck) deckFirst = decks_.size();
    const CardTemplate* shown = nullptr;
    const int direction = collection->DirectionOf(card, &shown);
    auto entry =
        std::find_if(decks_.begin() + static_cast<std::ptrdiff_t>(deckFirst), decks_.end(),
                     [direction](const PackageDeck& d) { return d.Direction == direction; });
    if (entry == decks_.end()) {
      PackageDeck deck;
      deck.Id = card.Deck;
      deck.Direction = direction;
      const auto name = deckNames.find(deck.Id);
      deck.Name = name != deckNames.end() && !name->second.empty()
                      ? name->second
                      : "Deck " + std::to_string(deck.Id);
      decks_.push_back(std::move(deck));
      entry = decks_.end() - 1;
    }
    if (shown && entry->Template.empty()) {
      entry->Template = shown->Name.empty() ? "Card " + std::to_string(card.Ord + 1) : shown->Name;
    }
    ++entry->Cards;
  }
  std::stable_sort(decks_.begin(), decks_.end(), [](const PackageDeck& a, const PackageDeck& b) {
    return a.Name != b.Name ? a.Name < b.Name
           : a.Id != b.Id   ? a.Id < b.Id
                            : a.Direction < b.Direction;
  });
  SplitDirections(decks_);
  collection_ = std::move(collection);
  return true;
}

const PackageDeck* AnkiPackage::FindDeck(std::string_view name) const {
  for (const PackageDeck& deck : decks_) {
    if (deck.Key() == name) return &deck;
  }
  for (const PackageDeck& deck : decks_) {
    if (deck.Name == name) return &deck;
  }
  const PackageDeck* found = nullptr;
  for (const PackageDeck& deck : decks_) {
    if (LastName(deck.Name) != name) continue;
    // two decks of that last name: the full name is needed
    if (found && found->Id != deck.Id) return nullptr;
    if (!found) found = &deck;
  }
  return found;
}

bool AnkiPackage::Start(const PackageDeck& deck) {
  const long long deckId = deck.Id;
  error_.clear();
  number_ = skipped_ = 0;
  direction_ = deck.Direction;
  clozeNote_ = 0;
  if (!collection_) return false;
  const std::vector<CardPlace>& cards = collection_->Cards;
  const auto first =
      std::lower_bound(cards.begin(), cards.end(), CardPlace{deckId, 0, 0, 0},
                       [](const CardPlace& a, const CardPlace& b) { return a.Deck < b.Deck; });
  collection_->At = static_cast<std::size_t>(first - cards.begin());
  collection_->End = collection_->At;
  while (collection_->End < cards.size() && cards[collection_->End].Deck == deckId) {
    ++collection_->End;
  }
  return true;
}

bool AnkiPackage::Next(PackageCard& card) {
  if (!collection_ || !error_.empty()) return false;
  Collection& collection = *collection_;
  sqlite3_stmt* note = collection.Note.Handle;
  while (collection.At < collection.End) {
    const CardPlace place = collection.Cards[collection.At++];
    if (place.Note == clozeNote_) continue;  // the cloze note given, whose cards it makes
    if (direction_ >= 0 && collection.DirectionOf(place) != direction_) continue;  // another's
    sqlite3_reset(note);
    sqlite3_bind_int64(note, 1, place.Note);
    const int result = sqlite3_step(note);
    if (result == SQLITE_DONE) continue;  // a card without its note
    if (result != SQLITE_ROW) {
      error_ = collection.Damaged();
      return false;
    }
    const auto type = collection.Types.find(sqlite3_column_int64(note, 0));
    const long long ord = place.Ord;
    if (type == collection.Types.end() || type->second.Templates.empty() ||
        (!type->second.Cloze &&
         (ord < 0 || ord >= static_cast<long long>(type->second.Templates.size())))) {
      ++skipped_;
      continue;
    }
    const NoteType& noteType = type->second;
    if (noteType.Cloze) clozeNote_ = place.Note;
    const CardTemplate& shown = noteType.Templates[noteType.Cloze ? 0 : ord];
    card.NoteId = place.Note;
    card.Number = ++number_;
    card.Cloze = noteType.Cloze;
    card.Damage.clear();
    if (!shown.Damage.empty()) {
      card.Question.clear();
      card.Answer.clear();
      card.Damage = "its card template " + std::to_string(ord + 1) + " " + shown.Damage;
      return true;
    }
    std::vector<std::string_view>& values = collection.Values;
    values.clear();
    std::string_view fields = ColumnText(note, 1);
    for (;;) {
      const std::size_t end = fields.find('\x1F');
      values.push_back(fields.substr(0, end));
      if (end == std::string_view::npos) break;
      fields.remove_prefix(end + 1);
    }
    const NoteFields noteFields{noteType.Fields, values};
    card.Question =
        noteType.Style + RenderCardTemplate(shown.Front, noteFields, CardSide::Question);
    card.Answer =
        noteType.Style +
        std::string(AfterAnswerRule(RenderCardTemplate(shown.Back, noteFields, CardSide::Answer)));
    return true;
  }
  return false;
}
