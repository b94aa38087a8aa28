// Arbitrary bytes inside an Anki package or a spreadsheet, and through the card templates:
// the readers end, a refusal says why, a deck's cards are numbered from 1 in order, and
// nothing is left in the temporary folder.
//
// A package's card is at most a rendering's bound, and what its reading holds stays within a
// bound of the package's size (the collection it may hold, CollectionLimit).
//
// A sheet also yields within a bound of its XML's size: what its XML spells out, and what
// repetition may add (MaxRepeatedBytes), no more; and what the reading holds at any row stays
// within a bound of the input's size, so that a small input that yields or takes gigabytes is
// a finding.
//
// The first byte chooses what the rest is: 0 a plain collection (collection.anki2), 1 a
// compressed one (collection.anki21b), 2 an ods content.xml, 3 an xlsx worksheet, then after a
// 0x1F its shared strings (xl/sharedStrings.xml), 5 a JSON, 6 a YAML, 7 a Markdown, 8 an
// org-mode file; anything else a card template, then after a 0x1F a note's fields (Front,
// Back, Text) split at 0x1F.
#include <dirent.h>
#include <sanitizer/allocator_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "deck/anki_package.h"
#include "deck/card_template.h"
#include "deck/file_kind.h"
#include "deck/formats/readers.h"
#include "deck/line_source.h"
#include "deck/row_source.h"
#include "deck/spreadsheet.h"
#include "deck/zip_fixture.h"
#include "fuzz/fuzz_checks.h"

namespace {

std::string Directory;  // made at start-up, removed at exit
std::string Temporary;  // TMPDIR while the target runs: the package's copy must leave nothing

FUZZ_ORACLE bool IsEmptyFolder(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  FUZZ_CHECK(directory != nullptr);
  int entries = 0;
  while (const dirent* entry = readdir(directory)) {
    entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
  }
  closedir(directory);
  return entries == 0;
}

FUZZ_ORACLE void RemoveAll() {
  unlink((Directory + "/input").c_str());
  rmdir(Temporary.c_str());
  rmdir(Directory.c_str());
}

// The heap in use (the sanitizer's count, libxml2's and libzip's allocations among it).
FUZZ_ORACLE std::size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }

void ReadPackage(const std::string& path) {
  struct stat status;
  FUZZ_CHECK(stat(path.c_str(), &status) == 0);
  // What a reading may hold: the collection's image, its cards' places (24 bytes for each
  // card row, which takes at least a few bytes of the image) and its note types (no more than
  // the JSON or rows they come from), SQLite's page cache and a card or two.
  const std::size_t heldBound = HeapInUse() +
                                8 * CollectionLimit(static_cast<std::uint64_t>(status.st_size)) +
                                (std::size_t{16} << 20);
  AnkiPackage package;
  std::string error;
  if (!package.Open(path, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(HeapInUse() <= heldBound);
  for (const PackageDeck& deck : package.Decks()) {
    FUZZ_CHECK(!deck.Name.empty() && deck.Cards > 0);
    FUZZ_CHECK(package.Start(deck));
    PackageCard card;
    long number = 0;
    while (package.Next(card)) {
      FUZZ_CHECK(card.Number == ++number);
      // A card is at most a rendering's bound, whatever its template repeats.
      FUZZ_CHECK(card.Question.size() <= MaxRenderedBytes &&
                 card.Answer.size() <= MaxRenderedBytes);
      FUZZ_CHECK(card.Damage.empty() || (card.Question.empty() && card.Answer.empty()));
      FUZZ_CHECK(HeapInUse() <= heldBound);
    }
    FUZZ_CHECK(number <= deck.Cards);
  }
}

// Reads the sheet of an archive whose XML is size bytes.
void ReadSheet(const std::string& path, SpreadsheetKind kind, std::size_t size) {
  // What a reading may hold: its XML's nodes and buffers, and a row three times over (the
  // one read, a repeated one, the caller's), each at most MaxRowBytes and a string per column.
  const std::size_t heldBound = HeapInUse() + 16 * size +
                                3 * (MaxRowBytes + MaxSheetColumns * sizeof(std::string)) +
                                (std::size_t{4} << 20);
  SpreadsheetReader reader;
  std::string error;
  if (!reader.Open(path, kind, "", error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(HeapInUse() <= heldBound);
  SheetRow row;
  long last = 0;
  std::size_t yielded = 0;  // text bytes and one per cell
  while (reader.Next(row)) {
    FUZZ_CHECK(row.Number > last && row.Number <= MaxSheetRows);
    FUZZ_CHECK(!row.Cells.empty() && !row.Cells.back().empty());
    FUZZ_CHECK(static_cast<long>(row.Cells.size()) <= MaxSheetColumns);
    std::size_t bytes = 0;
    for (const std::string& cell : row.Cells) bytes += cell.size();
    FUZZ_CHECK(bytes <= MaxRowBytes);
    yielded += bytes + row.Cells.size();
    FUZZ_CHECK(yielded <= 4 * size + MaxRepeatedBytes);
    FUZZ_CHECK(HeapInUse() <= heldBound);
    last = row.Number;
  }
  for (const UnreadRows& rows : reader.Unread()) {
    FUZZ_CHECK(rows.Rows > 0 && rows.First > last && !rows.Why.empty());
  }
}

// A notes or data file through its reader: refused with a message, or rows numbered from 1
// that read the same on every pass.
void ReadNotes(const std::string& path, RowsOpener open) {
  LineSource source;
  std::string error;
  FUZZ_CHECK(source.Open(path, error));
  ConvertOptions options;
  options.Input = path;
  const std::unique_ptr<RowSource> rows = open(options, &source, error);
  if (!rows) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  std::vector<std::vector<std::string>> passes[2];
  std::vector<std::string> fields;
  for (auto& pass : passes) {
    FUZZ_CHECK(rows->Rewind());
    long line = 0;
    while (rows->NextRow(fields, line)) {
      FUZZ_CHECK(line >= 1);
      pass.push_back(fields);
    }
    FUZZ_CHECK(!rows->Failed());
  }
  FUZZ_CHECK(!passes[0].empty() && passes[0] == passes[1]);
}

void RenderTemplate(std::string_view bytes) {
  const std::size_t end = bytes.find('\x1F');
  const std::string_view format = bytes.substr(0, end);
  std::vector<std::string_view> values;
  for (std::string_view rest = end == std::string_view::npos ? "" : bytes.substr(end + 1);
       !rest.empty();) {
    const std::size_t next = rest.find('\x1F');
    values.push_back(rest.substr(0, next));
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
  }
  static const FieldPlaces names = PlacesOfFields({"Front", "Back", "Text"});
  const NoteFields fields{names, values};
  for (const CardSide side : {CardSide::Question, CardSide::Answer}) {
    const std::string shown = RenderCardTemplate(format, fields, side);
    FUZZ_CHECK(shown.size() <= MaxRenderedBytes);
    const std::string_view back = AfterAnswerRule(shown);
    FUZZ_CHECK(back.data() >= shown.data() &&
               back.data() + back.size() == shown.data() + shown.size());
  }
  std::string_view field;
  std::uint64_t number = 0;
  if (ProtobufBytes(bytes, 1, field)) {
    FUZZ_CHECK(field.data() >= bytes.data() &&
               field.data() + field.size() <= bytes.data() + bytes.size());
  }
  ProtobufVarint(bytes, 1, number);
  const FileKind kind = KindOfFile(bytes, "input");
  FUZZ_CHECK(!NameOfKind(kind).empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Directory = MakeFuzzDirectory();
  Temporary = Directory + "/tmp";
  FUZZ_CHECK(mkdir(Temporary.c_str(), 0700) == 0);
  setenv("TMPDIR", Temporary.c_str(), 1);
  std::atexit(RemoveAll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ExactBytes bytes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const std::string path = Directory + "/input";
  switch (data[0]) {
    case 0:
    case 1:
      WriteZip(path, {{data[0] == 0 ? "collection.anki2" : "collection.anki21b",
                       std::string(bytes.View())}});
      ReadPackage(path);
      FUZZ_CHECK(IsEmptyFolder(Temporary));
      break;
    case 2:
      WriteZip(path, {{"content.xml", std::string(bytes.View())}});
      ReadSheet(path, SpreadsheetKind::Ods, bytes.View().size());
      break;
    case 3: {
      const std::string_view sheet = bytes.View().substr(0, bytes.View().find('\x1F'));
      std::vector<ZipFixtureEntry> entries = {
          {"xl/workbook.xml",
           "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
           "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
          {"xl/worksheets/sheet1.xml", std::string(sheet)}};
      if (sheet.size() < bytes.View().size()) {
        entries.push_back(
            {"xl/sharedStrings.xml", std::string(bytes.View().substr(sheet.size() + 1))});
      }
      WriteZip(path, entries);
      ReadSheet(path, SpreadsheetKind::Xlsx, size - 1);
      break;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
      WriteWholeFile(path, reinterpret_cast<const std::uint8_t*>(bytes.View().data()),
                     bytes.View().size());
      constexpr RowsOpener Openers[] = {OpenJsonRows, OpenYamlRows, OpenMarkdownRows, OpenOrgRows};
      ReadNotes(path, Openers[data[0] - 5]);
      break;
    }
    default:
      RenderTemplate(bytes.View());
  }
  return 0;
}
