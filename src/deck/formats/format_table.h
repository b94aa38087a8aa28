// The formats xel-deck reads, one row each: the names --from takes, the extensions and the
// content a guess tells it by, what check calls such a file, and its reader. A new format is
// one row of the table and one reader.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deck/convert.h"
#include "deck/file_kind.h"

class LineSource;
class RowSource;

// A reader of records that are not a deck's lines. source is the input opened as lines (null
// for a format read from its file by name). Null with a message when it cannot be read.
using RowsOpener = std::unique_ptr<RowSource> (*)(const ConvertOptions& options, LineSource* source,
                                                  std::string& error);

// The first lines of a text input that are not blank (up to SampledLines of them, UTF-8).
constexpr int SampledLines = 200;
using LineSample = std::vector<std::string>;

struct FormatRow {
  DeckFormat Format;
  std::string_view Names;       // --from's names, the first the one notes say: "apkg colpkg"
  std::string_view Extensions;  // the name's endings that tell it: ".apkg .colpkg"
  FileKind Kind;                // the content kind that tells it; Text when its text does
  // Why the sample is of this format ("it begins with #key:value header lines"); empty when
  // it is not, or null when the format is never told by its text.
  std::string_view (*ToldByLines)(const LineSample& lines);
  std::string_view What;  // what check calls such a file: "a CSV deck"
  RowsOpener OpenRows;    // null: read as lines by the deck reader's line rules
};

// Every format, in the order a guess tries them by their text (the last one, text, fits all).
std::span<const FormatRow> FormatTable();

// The row of a format (Guess has none: null).
const FormatRow* RowOf(DeckFormat format);
// The format --from names (any case, any of its names); false when none is.
bool FormatNamed(std::string_view name, DeckFormat& format);
// "apkg, colpkg, ods, ... or text": every name --from takes, for its help and its error.
std::string FormatNameList();
// The format's first name, as notes say it ("csv").
std::string_view FormatName(DeckFormat format);

// The format that a file's content kind tells (a package, a spreadsheet); Guess for text.
DeckFormat FormatOfKind(FileKind kind);
// The format a file name's extension tells; Guess when it tells none.
DeckFormat FormatOfExtension(std::string_view name);
// The format the first lines of a text input tell, and why; text when no other fits.
DeckFormat FormatOfLines(const LineSample& lines, std::string& reason);
// The first lines of the input that are not blank, read from where it stands.
LineSample SampleLines(LineSource& source);

// What convert makes of a file with no option: its content kind and the format it reads it
// in (Guess for a kind that is no deck, or a file that cannot be read), and why.
struct FormatGuess {
  FileKind Kind = FileKind::Text;
  DeckFormat Format = DeckFormat::Guess;
  std::string Reason;        // "the name ends in .csv"
  bool ToldByLines = false;  // by its text alone: neither by its content kind nor its name
};
// The guess by the file's content kind and its name alone: Guess when neither tells.
FormatGuess GuessFormatByName(const std::string& path);
// The whole guess, the file's first lines read when its kind and name tell nothing (a
// regular file: a pipe would be read up).
FormatGuess GuessFormat(const std::string& path);
