// What a file is, told from its first bytes (and, for a zip archive, from the names inside), so
// that a file that is no deck is named as what it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class FileKind {
  Text,  // none of the kinds below: read as a deck of text
  Utf8WithByteOrderMark,
  Utf16LittleEndian,
  Utf16BigEndian,
  Utf32LittleEndian,
  Utf32BigEndian,
  AnkiPackage,  // a zip holding a collection (.apkg, .colpkg)
  Ods,
  Xlsx,
  Zip,  // a zip archive without a collection or a spreadsheet
  OpenDocumentText,
  WordDocument,
  OldOfficeDocument,  // .doc, .xls, .ppt of before 2007
  Pdf,
  Png,
  Jpeg,
  Gif,
  WebP,
  Bmp,
  Tiff,
  Mp3,
  Ogg,
  Flac,
  Wave,
  Mp4,
  Sqlite,
  Gzip,
  Bzip2,
  Xz,
  Zstd,
  SevenZip,
  Rar,
  Elf,
  WindowsExecutable,
};

// How many first bytes KindOfFile needs at most.
constexpr std::size_t FileKindBytes = 512;

// The kind told by a file's first bytes (up to FileKindBytes of them; fewer when the file is
// shorter). A zip archive is told by its first entry where that is telling (an OpenDocument's
// "mimetype", a collection) and otherwise by the name's extension; KindOfZip tells it surely.
FileKind KindOfFile(std::string_view firstBytes, std::string_view name);

// The kind of a zip archive from the names of its entries and the text of its "mimetype"
// entry (empty when it has none).
FileKind KindOfZip(const std::vector<std::string>& entryNames, std::string_view mimetype);

// The kind of the file at path: its first bytes, and for a zip archive its entries. Text when
// it cannot be read (the reader then says why).
FileKind KindOfPath(const std::string& path);

// What the kind is, for "x.pdf: error: a PDF document, not a deck": "a PDF document", "a PNG
// image", "a zip archive without a flash-card collection".
std::string_view NameOfKind(FileKind kind);

// True for the kinds xel-deck reads as decks (text in any encoding, packages, spreadsheets).
bool IsDeckKind(FileKind kind);
