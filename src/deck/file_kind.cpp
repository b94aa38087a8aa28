/*
 * Tells what a file holds from its first bytes, with its name as a hint only for zip archives.
 * KindOfFile tries the zip signatures, then a table of magic bytes, then checks that need more
 * than one fixed string, and falls back to text. KindOfPath reads those bytes from disk and, where
 * they point to a zip-based format, opens the archive and lets KindOfZip decide from its entries.
 * NameOfKind and IsDeckKind turn the result into words for a message and into a yes or no. No
 * state is kept between calls.
 */
#include "deck/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "deck/deck_text.h"
#include "deck/zip_archive.h"

namespace {

// Compares from the last character backwards and folds only the text's ASCII capitals, so
// "DECK.ODS" ends with ".ods", but an end given in capitals would never match.
bool EndsWith(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
    return a == (b >= 'A' && b <= 'Z' ? b + 32 : b);  // end is lower case
  });
}

// The size test comes first because substr throws when the offset lies past the end; bytes too
// short for the magic simply do not match.
bool At(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// UTF-16 or UTF-32 without a byte order mark, told by its zero bytes as the reader tells it.
FileKind KindOfZeroBytes(std::string_view bytes) {
  std::size_t mark = 0;
  switch (WideEncodingOf(bytes, mark)) {
    case WideEncoding::Utf16Le:
      return FileKind::Utf16LittleEndian;
    case WideEncoding::Utf16Be:
      return FileKind::Utf16BigEndian;
    case WideEncoding::Utf32Le:
      return FileKind::Utf32LittleEndian;
    case WideEncoding::Utf32Be:
      return FileKind::Utf32BigEndian;
    // Text is what remains when nothing else fits, not a finding that the bytes are readable text.
    case WideEncoding::None:
      break;
  }
  return FileKind::Text;
}

// A zip archive told by its first entry (a local file header at the start) or its name.
FileKind KindOfZipStart(std::string_view bytes, std::string_view name) {
  // A local file header has 30 fixed bytes before the entry's name. A shorter start is judged by
  // the file's name alone.
  if (bytes.size() >= 30) {
    const auto word = [bytes](std::size_t at) {
      // Little-endian. The cast to an unsigned byte keeps a char of 0x80 or more from being
      // sign-extended into the higher bits.
      return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at])) |
             static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
    };
    const std::size_t method = word(8), nameLength = word(26), extraLength = word(28);
    // The name length comes from the file, so it is cut to the bytes at hand.
    const std::string_view first = bytes.substr(30, std::min(nameLength, bytes.size() - 30));
    // The prefix also covers collection.anki21 and collection.anki21b.
    if (first.starts_with("collection.anki2")) return FileKind::AnkiPackage;
    // Method 0 means stored, so the media type can be read here without unpacking. With a name of
    // 8 bytes and no extra field it starts at byte 38.
    if (first == "mimetype" && method == 0 && bytes.size() > 30 + nameLength + extraLength) {
      const std::string_view type = bytes.substr(30 + nameLength + extraLength);
      if (type.starts_with("application/vnd.oasis.opendocument.spreadsheet")) return FileKind::Ods;
      if (type.starts_with("application/vnd.oasis.opendocument.text")) {
        return FileKind::OpenDocumentText;
      }
    }
  }
  if (EndsWith(name, ".apkg") || EndsWith(name, ".colpkg")) return FileKind::AnkiPackage;
  if (EndsWith(name, ".ods")) return FileKind::Ods;
  if (EndsWith(name, ".xlsx")) return FileKind::Xlsx;
  if (EndsWith(name, ".docx")) return FileKind::WordDocument;
  if (EndsWith(name, ".odt")) return FileKind::OpenDocumentText;
  return FileKind::Zip;
}

// One signature and where it must stand. Bytes holding a zero need an explicit length, since a
// view made from a plain literal ends at the first zero.
struct Magic {
  std::size_t Offset;
  std::string_view Bytes;
  FileKind Kind;
};

// Signatures at fixed places, longest first where one begins another.
constexpr Magic Magics[] = {
    {0, std::string_view("\x00\x00\xFE\xFF", 4), FileKind::Utf32BigEndian},
    {0, std::string_view("\xFF\xFE\x00\x00", 4), FileKind::Utf32LittleEndian},
    {0, "\xFF\xFE", FileKind::Utf16LittleEndian},
    {0, "\xFE\xFF", FileKind::Utf16BigEndian},
    {0, "\xEF\xBB\xBF", FileKind::Utf8WithByteOrderMark},
    {0, "%PDF-", FileKind::Pdf},
    {0, "\x89PNG\r\n\x1A\n", FileKind::Png},
    {0, "\xFF\xD8\xFF", FileKind::Jpeg},
    {0, "GIF87a", FileKind::Gif},
    {0, "GIF89a", FileKind::Gif},
    {8, "WEBP", FileKind::WebP},
    {8, "WAVE", FileKind::Wave},
    {0, "BM", FileKind::Bmp},
    {0, std::string_view("II*\x00", 4), FileKind::Tiff},
    {0, std::string_view("MM\x00*", 4), FileKind::Tiff},
    {0, "ID3", FileKind::Mp3},
    {0, "OggS", FileKind::Ogg},
    {0, "fLaC", FileKind::Flac},
    {4, "ftyp", FileKind::Mp4},
    {0, std::string_view("SQLite format 3\x00", 16), FileKind::Sqlite},
    {0, "\x1F\x8B", FileKind::Gzip},
    {0, "BZh", FileKind::Bzip2},
    {0,
     "\xFD"
     "7zXZ",
     FileKind::Xz},
    {0, "\x28\xB5\x2F\xFD", FileKind::Zstd},
    {0, "7z\xBC\xAF\x27\x1C", FileKind::SevenZip},
    {0, "Rar!\x1A\x07", FileKind::Rar},
    {0,
     "\x7F"
     "ELF",
     FileKind::Elf},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", FileKind::OldOfficeDocument},
};

}  // namespace

FileKind KindOfFile(std::string_view firstBytes, std::string_view name) {
  const std::string_view bytes = firstBytes.substr(0, FileKindBytes);
  if (At(bytes, 0, "PK\x03\x04") || At(bytes, 0, "PK\x05\x06")) return KindOfZipStart(bytes, name);
  // The first accepted row wins, so order matters: FF FE 00 00 must be tried as UTF-32 before FF
  // FE is taken for UTF-16.
  for (const Magic& magic : Magics) {
    if (At(bytes, magic.Offset, magic.Bytes)) {
      // A BMP's "BM" begins plain text too: the file's size follows it, with zero bytes.
      if (magic.Kind == FileKind::Bmp && !(bytes.size() >= 14 && bytes[6] == 0 && bytes[7] == 0)) {
        // Text such as "BM25 is a ranking" has 's' at byte 6, so it is passed over here and the
        // later checks go on.
        continue;
      }
      // Both marks stand at byte 8, after "RIFF" and a four-byte size, so the mark alone is not
      // enough.
      if ((magic.Kind == FileKind::WebP || magic.Kind == FileKind::Wave) && !At(bytes, 0, "RIFF")) {
        continue;
      }
      return magic.Kind;
    }
  }
  // A Windows program: "MZ" and the offset of its "PE" header.
  if (At(bytes, 0, "MZ") && bytes.size() >= 64) {
    // Bytes 0x80 0x00 give 128, so "PE" and two zeros must stand at 128 to 131. An offset beyond
    // the bytes at hand fails in At.
    const std::size_t at = static_cast<std::uint8_t>(bytes[60]) |
                           static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[61])) << 8;
    if (At(bytes, at, std::string_view("PE\x00\x00", 4))) {
      return FileKind::WindowsExecutable;
    }
  }
  // An MP3 without a tag begins with a frame's sync bits.
  if (bytes.size() >= 4 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
      (static_cast<std::uint8_t>(bytes[1]) & 0xE6) == 0xE2 && bytes.find('\0') != bytes.npos) {
    // The mask keeps three sync bits and the two layer bits, which must say Layer III: 0xFB & 0xE6
    // is 0xE2. The zero byte is asked for because such a pair can also begin text in a one-byte
    // encoding.
    return FileKind::Mp3;
  }
  return KindOfZeroBytes(bytes);
}

// Entry names must match exactly, case included. An empty mimetype matches neither OpenDocument
// form, and the tests go on to the Office entries.
FileKind KindOfZip(const std::vector<std::string>& entryNames, std::string_view mimetype) {
  const auto has = [&entryNames](std::string_view name) {
    return std::find(entryNames.begin(), entryNames.end(), name) != entryNames.end();
  };
  if (has("collection.anki21b") || has("collection.anki21") || has("collection.anki2")) {
    return FileKind::AnkiPackage;
  }
  if (mimetype.starts_with("application/vnd.oasis.opendocument.spreadsheet") &&
      has("content.xml")) {
    return FileKind::Ods;
  }
  if (mimetype.starts_with("application/vnd.oasis.opendocument.text")) {
    return FileKind::OpenDocumentText;
  }
  if (has("xl/workbook.xml")) return FileKind::Xlsx;
  if (has("word/document.xml")) return FileKind::WordDocument;
  return FileKind::Zip;
}

// A path that cannot be opened gives Text, so that answer does not show that the file exists.
// O_NONBLOCK keeps the open from hanging on a pipe without a writer.
FileKind KindOfPath(const std::string& path) {
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return FileKind::Text;
  char buffer[FileKindBytes];
  std::size_t length = 0;
  // One read may return less than asked for, so it repeats until the buffer is full; an end or an
  // error leaves what was read to be judged.
  while (length < sizeof buffer) {
    const ssize_t got = read(handle, buffer + length, sizeof buffer - length);
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(handle);
  const FileKind kind = KindOfFile(std::string_view(buffer, length), path);
  // These six are the kinds KindOfZipStart can give, and it may have gone by the name alone. The
  // entry list replaces that guess: a zip of pictures named deck.ods comes out as Zip.
  if (kind != FileKind::Zip && kind != FileKind::AnkiPackage && kind != FileKind::Ods &&
      kind != FileKind::Xlsx && kind != FileKind::WordDocument &&
      kind != FileKind::OpenDocumentText) {
    return kind;
  }
  std::string error, mimetype;
  const ZipArchive archive = OpenZip(path, error);
  if (!archive) return FileKind::Zip;
  // A missing mimetype is normal outside OpenDocument, so the failure is dropped and the string
  // emptied, lest leftovers of the read be matched.
  if (!ReadZipEntry(archive.get(), "mimetype", 200, mimetype, error)) mimetype.clear();
  return KindOfZip(ZipEntryNames(archive.get()), mimetype);
}

// Each phrase carries its article, ready for use within a sentence. The views point to literals
// and stay valid. Without a default label, a compiler's switch warning can show a kind left out.
std::string_view NameOfKind(FileKind kind) {
  switch (kind) {
    case FileKind::Text:
      return "a text file";
    case FileKind::Utf8WithByteOrderMark:
      return "UTF-8 text with a byte order mark";
    case FileKind::Utf16LittleEndian:
      return "UTF-16 text (little-endian)";
    case FileKind::Utf16BigEndian:
      return "UTF-16 text (big-endian)";
    case FileKind::Utf32LittleEndian:
      return "UTF-32 text (little-endian)";
    case FileKind::Utf32BigEndian:
      return "UTF-32 text (big-endian)";
    case FileKind::AnkiPackage:
      return "an Anki package";
    case FileKind::Ods:
      return "an OpenDocument spreadsheet";
    case FileKind::Xlsx:
      return "an Excel spreadsheet";
    case FileKind::Zip:
      return "a zip archive without a flash-card collection";
    case FileKind::OpenDocumentText:
      return "an OpenDocument text document";
    case FileKind::WordDocument:
      return "a Word document";
    case FileKind::OldOfficeDocument:
      return "a Microsoft Office document of the old form";
    case FileKind::Pdf:
      return "a PDF document";
    case FileKind::Png:
      return "a PNG image";
    case FileKind::Jpeg:
      return "a JPEG image";
    case FileKind::Gif:
      return "a GIF image";
    case FileKind::WebP:
      return "a WebP image";
    case FileKind::Bmp:
      return "a BMP image";
    case FileKind::Tiff:
      return "a TIFF image";
    case FileKind::Mp3:
      return "an MP3 sound";
    case FileKind::Ogg:
      return "an Ogg sound or video";
    case FileKind::Flac:
      return "a FLAC sound";
    case FileKind::Wave:
      return "a WAVE sound";
    case FileKind::Mp4:
      return "an MP4 video or sound";
    case FileKind::Sqlite:
      return "an SQLite database";
    case FileKind::Gzip:
      return "a gzip-compressed file";
    case FileKind::Bzip2:
      return "a bzip2-compressed file";
    case FileKind::Xz:
      return "an xz-compressed file";
    case FileKind::Zstd:
      return "a zstd-compressed file";
    case FileKind::SevenZip:
      return "a 7-Zip archive";
    case FileKind::Rar:
      return "a RAR archive";
    case FileKind::Elf:
      return "an executable program (ELF)";
    case FileKind::WindowsExecutable:
      return "a Windows program";
  }
  return "a file";
}

// A kind not listed is refused, so a new one must be added here to be accepted. Text counts as a
// deck although it is also the answer for unrecognized bytes.
bool IsDeckKind(FileKind kind) {
  switch (kind) {
    case FileKind::Text:
    case FileKind::Utf8WithByteOrderMark:
    case FileKind::Utf16LittleEndian:
    case FileKind::Utf16BigEndian:
    case FileKind::Utf32LittleEndian:
    case FileKind::Utf32BigEndian:
    case FileKind::AnkiPackage:
    case FileKind::Ods:
    case FileKind::Xlsx:
      return true;
    default:
      return false;
  }
}
