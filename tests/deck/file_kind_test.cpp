// Telling what a file is from its first bytes and a zip archive's entries.
#include "deck/file_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/zip_fixture.h"
#include "support/temporary_tree.h"

namespace {

using namespace std::string_literals;

// A zip archive's first local header with the entry's name (and its stored bytes).
std::string ZipStart(const std::string& name, const std::string& stored = "") {
  // Four signature bytes and 22 zeros reach offset 26, where a local header keeps the length of
  // the entry's name. The compression method is among the zeros, and zero there means stored, so
  // the bytes after the name read as they stand.
  std::string header = "PK\x03\x04"s + std::string(22, '\0');
  // The length takes two bytes, low one first, and the high one is fixed at zero, so a name must
  // stay under 256 bytes: "mimetype" gives 8, 0.
  header += static_cast<char>(name.size());
  header += '\0';
  // No extra field, so the name starts at offset 30 and the stored bytes follow it directly.
  // Without the s suffix the literal would end at its first zero and add nothing.
  header += "\0\0"s;
  return header + name + stored;
}

TEST(FileKindTest, FirstBytesTellTheKind) {
  struct Case {
    std::string Bytes;
    // Matters where the bytes leave the kind open, as for the entry media in French.apkg; a PDF's
    // start in deck.txt still makes a PDF.
    std::string Name;
    FileKind Expected;
  };
  // Literals are split after \x20 and \x7F because the f or E that follows would be taken as
  // another hex digit. The mark of UTF-32 little endian, FF FE 00 00, begins with that of UTF-16,
  // so the longer one has to win. In the executable, 2 + 58 bytes lead to offset 60, whose value
  // 0x40 points at PE in byte 64; the Mozambique text has spaces there, which point far past its
  // end.
  const Case cases[] = {
      {"Capitals\r\nFrance : Paris\r\n", "a.xel", FileKind::Text},
      {"", "empty.txt", FileKind::Text},
      {"\xEF\xBB\xBFWort;Bedeutung\n", "a.csv", FileKind::Utf8WithByteOrderMark},
      {"\xFF\xFEW\0o\0r\0t\0"s, "a.txt", FileKind::Utf16LittleEndian},
      {"\xFE\xFF\0W\0o"s, "a.txt", FileKind::Utf16BigEndian},
      {"\xFF\xFE\0\0W\0\0\0"s, "a.txt", FileKind::Utf32LittleEndian},
      {"\0\0\xFE\xFF\0\0\0W"s, "a.txt", FileKind::Utf32BigEndian},
      // No byte order mark: told by where the zero bytes stand.
      {"W\0o\0r\0t\0\t\0w\0o\0r\0d\0"s, "a.txt", FileKind::Utf16LittleEndian},
      {"\0W\0o\0r\0t\0\t\0w\0o\0r\0d"s, "a.txt", FileKind::Utf16BigEndian},
      {"W\0\0\0o\0\0\0r\0\0\0t\0\0\0"s, "a.txt", FileKind::Utf32LittleEndian},
      {"\0\0\0W\0\0\0o\0\0\0r\0\0\0t"s, "a.txt", FileKind::Utf32BigEndian},
      {"%PDF-1.7\n", "deck.txt", FileKind::Pdf},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "a.png", FileKind::Png},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "a.jpg", FileKind::Jpeg},
      {"GIF89a\x01\0"s, "a.gif", FileKind::Gif},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "a.webp", FileKind::WebP},
      {"RIFF\x10\0\0\0WAVEfmt "s, "a.wav", FileKind::Wave},
      {"BM\x36\x10\x0e\0\0\0\0\0\x36\0\0\0"s, "a.bmp", FileKind::Bmp},
      {"BMW : car maker\n", "cars.txt", FileKind::Text},  // "BM" alone is text
      {"ID3\x04\0\0\0\0\0\0"s, "a.mp3", FileKind::Mp3},
      {"\0\0\0\x20"
       "ftypisom"s,
       "a.mp4", FileKind::Mp4},
      {"SQLite format 3\0\x10\0"s, "collection.anki2", FileKind::Sqlite},
      {"\x1F\x8B\x08\0"s, "deck.txt.gz", FileKind::Gzip},
      {"\x28\xB5\x2F\xFD\x04\0"s, "a.zst", FileKind::Zstd},
      {"\x7F"
       "ELF\x02\x01\x01"s,
       "xel", FileKind::Elf},
      {"MZ" + std::string(58, '\0') + "\x40\0\0\0"s + "PE\0\0"s, "a.exe",
       FileKind::WindowsExecutable},
      {"MZ: Mozambique" + std::string(60, ' '), "countries.txt", FileKind::Text},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, "old.xls", FileKind::OldOfficeDocument},
      // Zip archives: the first entry tells, else the name does, else a plain zip.
      {ZipStart("collection.anki21b"), "shared.zip", FileKind::AnkiPackage},
      {ZipStart("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), "x.zip",
       FileKind::Ods},
      {ZipStart("mimetype", "application/vnd.oasis.opendocument.text"), "x.zip",
       FileKind::OpenDocumentText},
      {ZipStart("[Content_Types].xml"), "Book1.XLSX", FileKind::Xlsx},
      {ZipStart("media"), "French.apkg", FileKind::AnkiPackage},
      {ZipStart("photo.jpg"), "holiday.zip", FileKind::Zip},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(KindOfFile(test.Bytes, test.Name), test.Expected)
        << test.Name << ": " << NameOfKind(KindOfFile(test.Bytes, test.Name));
  }
}

TEST(FileKindTest, ZipEntriesTellTheKind) {
  struct Case {
    // The collection counts wherever it stands in the list, here even behind meta; media without a
    // collection leaves a plain zip.
    std::vector<std::string> Names;
    // The text of the mimetype entry, empty where the list has no such entry.
    std::string Mimetype;
    FileKind Expected;
  };
  const Case cases[] = {
      {{"meta", "collection.anki21b", "collection.anki2", "media"}, "", FileKind::AnkiPackage},
      {{"collection.anki2", "media", "0"}, "", FileKind::AnkiPackage},
      {{"mimetype", "content.xml", "styles.xml"},
       "application/vnd.oasis.opendocument.spreadsheet",
       FileKind::Ods},
      {{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml"}, "", FileKind::Xlsx},
      {{"[Content_Types].xml", "word/document.xml"}, "", FileKind::WordDocument},
      {{"notes.txt", "media"}, "", FileKind::Zip},
      {{}, "", FileKind::Zip},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(KindOfZip(test.Names, test.Mimetype), test.Expected) << test.Names.size();
  }
}

TEST(FileKindTest, PathsAreLookedIntoAndNamed) {
  TemporaryTree tree;
  // With a path the entries themselves can be listed, so a lone photo outweighs the .apkg name,
  // unlike the bare header named French.apkg above.
  WriteZip(tree.Path("deck.apkg"), {{"photo.jpg", "\xFF\xD8\xFF"}});
  WriteZip(tree.Path("words.zip"),
           {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
            {"content.xml", "<x/>"}});
  WriteZip(tree.Path("Book.zip"), {{"[Content_Types].xml", "<x/>"}, {"xl/workbook.xml", "<x/>"}});
  tree.WriteFile("scan.txt", "%PDF-1.4\n%...");
  EXPECT_EQ(KindOfPath(tree.Path("deck.apkg")), FileKind::Zip);  // no collection inside
  EXPECT_EQ(NameOfKind(KindOfPath(tree.Path("deck.apkg"))),
            "a zip archive without a flash-card collection");
  EXPECT_EQ(KindOfPath(tree.Path("words.zip")), FileKind::Ods);
  EXPECT_EQ(KindOfPath(tree.Path("Book.zip")), FileKind::Xlsx);
  EXPECT_EQ(NameOfKind(KindOfPath(tree.Path("scan.txt"))), "a PDF document");
  EXPECT_FALSE(IsDeckKind(FileKind::Pdf));
  EXPECT_TRUE(IsDeckKind(FileKind::Utf16LittleEndian));
}

}  // namespace
