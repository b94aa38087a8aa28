#include "deck/anki_package.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "deck/card_template.h"
#include "deck/zip_archive.h"

namespace {

// A collection larger than this once uncompressed is refused: no real collection comes near
// it, and it would fill the temporary folder.
constexpr std::uint64_t MaxCollectionBytes = std::uint64_t{2} << 30;

// The collection forms, newest first: the first present is read.
constexpr const char* CollectionNames[] = {"collection.anki21b", "collection.anki21",
                                           "collection.anki2"};

// ---- A temporary file without a name ------------------------------------------------------

// A file in the temporary folder that has no name from the start (O_TMPFILE), or else whose
// name is removed at once; closing it frees it.
int NamelessTemporaryFile(std::string& error) {
  const char* folder = std::getenv("TMPDIR");
  const std::string directory = folder && *folder ? folder : "/tmp";
  int handle = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle >= 0) return handle;
  std::string pattern = directory + "/xel-deck-collection-XXXXXX";
  handle = mkostemp(pattern.data(), O_CLOEXEC);
  if (handle < 0) {
    error = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
    return -1;
  }
  unlink(pattern.c_str());
  return handle;
}

bool WriteAll(int handle, const char* bytes, std::size_t length, std::string& error) {
  while (length > 0) {
    const ssize_t written = write(handle, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string TooLarge() {
  return "holds a collection larger than " + std::to_string(MaxCollectionBytes >> 20) +
         " MB once uncompressed: refused";
}

// Copies the zip entry into handle, uncompressing zstd when compressed. False with a message.
bool CopyCollection(zip_file_t* entry, bool compressed, int handle, std::string& error) {
  std::vector<char> input(1 << 16);
  std::vector<char> output(compressed ? ZSTD_DStreamOutSize() : 0);
  std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(
      compressed ? ZSTD_createDStream() : nullptr, &ZSTD_freeDStream);
  std::uint64_t total = 0;
  std::size_t pending = 0;  // what the zstd frame still needs; 0 at its end
  for (;;) {
    const zip_int64_t got = ReadZipStream(entry, input.data(), input.size());
    if (got < 0) {
      error = std::string("is damaged: ") + ZipStreamError(entry);
      return false;
    }
    if (got == 0) break;
    if (!compressed) {
      total += static_cast<std::uint64_t>(got);
      if (total > MaxCollectionBytes) {
        error = TooLarge();
        return false;
      }
      if (!WriteAll(handle, input.data(), static_cast<std::size_t>(got), error)) return false;
      continue;
    }
    ZSTD_inBuffer in{input.data(), static_cast<std::size_t>(got), 0};
    // Called again while it fills the whole output: it may hold more to give.
    for (bool full = true; in.pos < in.size || full;) {
      ZSTD_outBuffer out{output.data(), output.size(), 0};
      pending = ZSTD_decompressStream(stream.get(), &out, &in);
      if (ZSTD_isError(pending)) {
        error = std::string("holds a damaged collection (") + ZSTD_getErrorName(pending) + ")";
        return false;
      }
      total += out.pos;
      if (total > MaxCollectionBytes) {
        error = TooLarge();
        return false;
      }
      if (!WriteAll(handle, output.data(), out.pos, error)) return false;
      full = out.pos == out.size;
    }
  }
  if (compressed && (pending != 0 || total == 0)) {
    error = "holds a damaged collection (its compressed data ends early)";
    return false;
  }
  return true;
}

// ---- SQLite over an open file --------------------------------------------------------------
// The copy has no name, so SQLite reads it through this small file system of its own: a main
// database named "xel-fd:N" is the open file N, read only and unchanging (so that a database
// in write-ahead-log mode is read without a log); anything else (SQLite's own temporary
// files) goes to the system's file system.

constexpr char VfsName[] = "xel-fd";
constexpr char VfsPrefix[] = "xel-fd:";

struct HandleFile {
  sqlite3_file Base;
  int Handle;
};

int HandleClose(sqlite3_file*) { return SQLITE_OK; }  // the package closes the file

int HandleRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const int handle = reinterpret_cast<HandleFile*>(file)->Handle;
  auto* bytes = static_cast<char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t got = pread(handle, bytes + done, static_cast<std::size_t>(amount - done),
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SQLITE_IOERR_READ;
    if (got == 0) break;
    done += static_cast<int>(got);
  }
  if (done < amount) {
    std::memset(bytes + done, 0, static_cast<std::size_t>(amount - done));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int HandleWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int HandleTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int HandleSync(sqlite3_file*, int) { return SQLITE_OK; }

int HandleFileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat status;
  if (fstat(reinterpret_cast<HandleFile*>(file)->Handle, &status) != 0) return SQLITE_IOERR_FSTAT;
  *size = status.st_size;
  return SQLITE_OK;
}

int HandleLock(sqlite3_file*, int) { return SQLITE_OK; }
int HandleCheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int HandleFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int HandleSectorSize(sqlite3_file*) { return 4096; }
int HandleDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

const sqlite3_io_methods HandleMethods = {
    .iVersion = 1,
    .xClose = HandleClose,
    .xRead = HandleRead,
    .xWrite = HandleWrite,
    .xTruncate = HandleTruncate,
    .xSync = HandleSync,
    .xFileSize = HandleFileSize,
    .xLock = HandleLock,
    .xUnlock = HandleLock,
    .xCheckReservedLock = HandleCheckReservedLock,
    .xFileControl = HandleFileControl,
    .xSectorSize = HandleSectorSize,
    .xDeviceCharacteristics = HandleDeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

sqlite3_vfs* SystemVfs() { return sqlite3_vfs_find(nullptr); }

bool OwnName(const char* name) {
  return name && std::strncmp(name, VfsPrefix, sizeof VfsPrefix - 1) == 0;
}

int VfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  if (!OwnName(name)) return SystemVfs()->xOpen(SystemVfs(), name, file, flags, outFlags);
  if (!(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;  // no journal for a read
  char* end = nullptr;
  const long handle = std::strtol(name + sizeof VfsPrefix - 1, &end, 10);
  if (end == name + sizeof VfsPrefix - 1 || *end != '\0' || handle < 0) return SQLITE_CANTOPEN;
  auto* own = reinterpret_cast<HandleFile*>(file);
  own->Base.pMethods = &HandleMethods;
  own->Handle = static_cast<int>(handle);
  if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
  if (OwnName(name)) return SQLITE_OK;
  return SystemVfs()->xDelete(SystemVfs(), name, syncDirectory);
}

int VfsAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
  if (OwnName(name)) {
    *result = 0;  // no journal or log beside the copy
    return SQLITE_OK;
  }
  return SystemVfs()->xAccess(SystemVfs(), name, flags, result);
}

int VfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (OwnName(name)) {
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
  }
  return SystemVfs()->xFullPathname(SystemVfs(), name, size, out);
}

// Registers the file system once; its other services are the system's.
void RegisterVfs() {
  static sqlite3_vfs vfs;
  static const bool registered = [] {
    vfs = *SystemVfs();
    vfs.zName = VfsName;
    vfs.pNext = nullptr;
    vfs.szOsFile = std::max<int>(vfs.szOsFile, sizeof(HandleFile));
    vfs.xOpen = VfsOpen;
    vfs.xDelete = VfsDelete;
    vfs.xAccess = VfsAccess;
    vfs.xFullPathname = VfsFullPathname;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  (void)registered;
}

// ---- The collection -----------------------------------------------------------------------

struct NoteType {
  bool Cloze = false;
  std::vector<std::string> Fields;                             // names, in order
  std::vector<std::pair<std::string, std::string>> Templates;  // front and back, in order
};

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

}  // namespace

struct AnkiPackage::Collection {
  int Handle = -1;
  sqlite3* Database = nullptr;
  Statement Cards;  // a deck's cards and their notes
  std::unordered_map<long long, NoteType> Types;
  std::vector<std::string_view> Values;  // the current note's fields

  ~Collection() {
    sqlite3_finalize(Cards.Handle);
    Cards.Handle = nullptr;
    sqlite3_close(Database);
    if (Handle >= 0) close(Handle);
  }

  std::string Damaged() const {
    return std::string("holds a damaged collection (") + sqlite3_errmsg(Database) + ")";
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

  // The note types and deck names of a collection in the newest form: in tables, their
  // settings protobuf messages.
  bool ReadTables(std::map<long long, std::string>& deckNames, std::string& error) {
    return Each("SELECT id, config FROM notetypes", error,
                [this](sqlite3_stmt* row) {
                  std::uint64_t kind = 0;
                  ProtobufVarint(ColumnBlob(row, 1), 1, kind);
                  Types[sqlite3_column_int64(row, 0)].Cloze = kind == 1;
                }) &&
           Each("SELECT ntid, name FROM fields ORDER BY ntid, ord", error,
                [this](sqlite3_stmt* row) {
                  Types[sqlite3_column_int64(row, 0)].Fields.emplace_back(ColumnText(row, 1));
                }) &&
           Each("SELECT ntid, config FROM templates ORDER BY ntid, ord", error,
                [this](sqlite3_stmt* row) {
                  std::string_view front, back;
                  const std::string_view config = ColumnBlob(row, 1);
                  ProtobufBytes(config, 1, front);
                  ProtobufBytes(config, 2, back);
                  Types[sqlite3_column_int64(row, 0)].Templates.emplace_back(front, back);
                }) &&
           Each("SELECT id, name FROM decks", error, [&deckNames](sqlite3_stmt* row) {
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
           });
  }

  // The note types and deck names of a legacy collection: JSON in the col table.
  bool ReadJson(std::map<long long, std::string>& deckNames, std::string& error) {
    std::string models, decks;
    if (!Each("SELECT models, decks FROM col LIMIT 1", error, [&](sqlite3_stmt* row) {
          models = ColumnText(row, 0);
          decks = ColumnText(row, 1);
        })) {
      return false;
    }
    try {
      const nlohmann::json types = nlohmann::json::parse(models);
      for (const auto& [key, type] : types.items()) {
        NoteType& noteType = Types[std::stoll(key)];
        noteType.Cloze = type.value("type", 0) == 1;
        std::vector<std::pair<int, std::string>> fields;
        for (const auto& field : type.at("flds")) {
          fields.emplace_back(field.value("ord", 0), field.value("name", ""));
        }
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& field : fields) noteType.Fields.push_back(std::move(field.second));
        std::vector<std::pair<int, std::pair<std::string, std::string>>> templates;
        for (const auto& card : type.at("tmpls")) {
          templates.push_back(
              {card.value("ord", 0), {card.value("qfmt", ""), card.value("afmt", "")}});
        }
        std::stable_sort(templates.begin(), templates.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& card : templates) noteType.Templates.push_back(std::move(card.second));
      }
      const nlohmann::json deckList = nlohmann::json::parse(decks);
      for (const auto& [key, deck] : deckList.items()) {
        deckNames[std::stoll(key)] = deck.value("name", "");
      }
    } catch (const std::exception&) {  // JSON of another shape, or ids that are no numbers
      error = "holds a damaged collection (its note types or decks cannot be read)";
      return false;
    }
    return true;
  }
};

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
  std::uint64_t size = 0;
  if (ZipEntrySize(archive.get(), collectionName_, size) && size > MaxCollectionBytes) {
    error = TooLarge();
    return false;
  }
  auto collection = std::make_unique<Collection>();
  collection->Handle = NamelessTemporaryFile(error);
  if (collection->Handle < 0) return false;
  {
    const ZipEntry entry = OpenZipEntry(archive.get(), collectionName_, error);
    if (!entry || !CopyCollection(entry.get(), collectionName_ == CollectionNames[0],
                                  collection->Handle, error)) {
      return false;
    }
  }
  RegisterVfs();
  const std::string name = VfsPrefix + std::to_string(collection->Handle);
  if (sqlite3_open_v2(name.c_str(), &collection->Database, SQLITE_OPEN_READONLY, VfsName) !=
      SQLITE_OK) {
    error = collection->Damaged();
    return false;
  }
  bool newest = false;
  if (!collection->Each(
          "SELECT name FROM sqlite_master WHERE type = 'table'", error,
          [&newest](sqlite3_stmt* row) { newest = newest || ColumnText(row, 0) == "notetypes"; })) {
    return false;
  }
  std::map<long long, std::string> deckNames;
  if (!(newest ? collection->ReadTables(deckNames, error)
               : collection->ReadJson(deckNames, error)) ||
      !collection->Each("SELECT CASE WHEN odid != 0 THEN odid ELSE did END AS home, count(*) "
                        "FROM cards GROUP BY home",
                        error, [this, &deckNames](sqlite3_stmt* row) {
                          PackageDeck deck;
                          deck.Id = sqlite3_column_int64(row, 0);
                          deck.Cards = static_cast<long>(sqlite3_column_int64(row, 1));
                          const auto name = deckNames.find(deck.Id);
                          deck.Name = name != deckNames.end() && !name->second.empty()
                                          ? name->second
                                          : "Deck " + std::to_string(deck.Id);
                          decks_.push_back(std::move(deck));
                        })) {
    decks_.clear();
    return false;
  }
  std::stable_sort(decks_.begin(), decks_.end(),
                   [](const PackageDeck& a, const PackageDeck& b) { return a.Name < b.Name; });
  // Each card's home deck: a card in a filtered deck belongs to its original one.
  if (sqlite3_prepare_v2(collection->Database,
                         "SELECT n.id, n.mid, n.flds, c.ord FROM cards AS c JOIN notes AS n ON "
                         "n.id = c.nid WHERE (CASE WHEN c.odid != 0 THEN c.odid ELSE c.did END) "
                         "= ?1 ORDER BY n.id, c.ord",
                         -1, &collection->Cards.Handle, nullptr) != SQLITE_OK) {
    error = collection->Damaged();
    decks_.clear();
    return false;
  }
  collection_ = std::move(collection);
  return true;
}

const PackageDeck* AnkiPackage::FindDeck(std::string_view name) const {
  for (const PackageDeck& deck : decks_) {
    if (deck.Name == name) return &deck;
  }
  const PackageDeck* found = nullptr;
  for (const PackageDeck& deck : decks_) {
    if (LastName(deck.Name) == name) {
      if (found) return nullptr;  // two decks of that last name: the full name is needed
      found = &deck;
    }
  }
  return found;
}

bool AnkiPackage::Start(long long deckId) {
  error_.clear();
  number_ = skipped_ = 0;
  clozeNote_ = 0;
  if (!collection_) return false;
  sqlite3_stmt* cards = collection_->Cards.Handle;
  sqlite3_reset(cards);
  return sqlite3_bind_int64(cards, 1, deckId) == SQLITE_OK;
}

bool AnkiPackage::Next(PackageCard& card) {
  if (!collection_ || !error_.empty()) return false;
  sqlite3_stmt* cards = collection_->Cards.Handle;
  int result;
  while ((result = sqlite3_step(cards)) == SQLITE_ROW) {
    const long long noteId = sqlite3_column_int64(cards, 0);
    const auto type = collection_->Types.find(sqlite3_column_int64(cards, 1));
    const long long ord = sqlite3_column_int64(cards, 3);
    if (type == collection_->Types.end() || type->second.Templates.empty() ||
        (!type->second.Cloze &&
         (ord < 0 || ord >= static_cast<long long>(type->second.Templates.size())))) {
      ++skipped_;
      continue;
    }
    const NoteType& noteType = type->second;
    if (noteType.Cloze && noteId == std::exchange(clozeNote_, noteId)) continue;
    std::vector<std::string_view>& values = collection_->Values;
    values.clear();
    std::string_view fields = ColumnText(cards, 2);
    for (;;) {
      const std::size_t end = fields.find('\x1F');
      values.push_back(fields.substr(0, end));
      if (end == std::string_view::npos) break;
      fields.remove_prefix(end + 1);
    }
    const auto& [front, back] = noteType.Templates[noteType.Cloze ? 0 : ord];
    const NoteFields note{noteType.Fields, values};
    card.NoteId = noteId;
    card.Number = ++number_;
    card.Cloze = noteType.Cloze;
    card.Question = RenderCardTemplate(front, note, CardSide::Question);
    card.Answer = AfterAnswerRule(RenderCardTemplate(back, note, CardSide::Answer));
    return true;
  }
  if (result != SQLITE_DONE) error_ = collection_->Damaged();
  return false;
}
