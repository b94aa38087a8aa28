/*
 * Keeps one table row per deck format and answers from it what a format is called, which names and
 * extensions select it, and which format a file is in. Guessing goes from the surest evidence to
 * the weakest: GuessFormatByName takes the kind told by the content, then the extension, and
 * GuessFormat samples lines only when both leave the format open. The sample goes to the rows'
 * line tests from the top of the table down, and the first that returns a reason wins, so the
 * order of the rows is part of the behaviour.
 */
#include "deck/formats/format_table.h"

#include <algorithm>
#include <cstdint>

#include "core/question_format.h"
#include "deck/csv_record.h"
#include "deck/deck_text.h"
#include "deck/formats/readers.h"
#include "deck/line_source.h"
#include "deck/row_source.h"
#include "deck/sniffer.h"

namespace {

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay whole and no locale plays a part.
char LowerAscii(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// Calls each(word) for each space-separated word of a row's list.
template <typename Each>
bool AnyWord(std::string_view words, Each each) {
  // Stops at the first word for which each returns true. Empty words are skipped, so an empty list
  // matches nothing; FormatOfExtension relies on this, as an empty extension would fit every name.
  while (!words.empty()) {
    const std::size_t end = std::min(words.find(' '), words.size());
    if (end > 0 && each(words.substr(0, end))) return true;
    words.remove_prefix(std::min(end + 1, words.size()));
  }
  return false;
}

// A tab inside a line's text (not only in the indentation before it).
bool HoldsInnerTab(std::string_view line) {
  // "\tfoo" does not count, "foo\tbar" does.
  const std::size_t text = line.find_first_not_of(" \t");
  return text != std::string_view::npos && line.find('\t', text) != std::string_view::npos;
}

// The line as the loader classifies it: one character for each of the text's, trimmed.
LineKind KindAsLoaded(std::string_view line) {
  // Only a character's lead byte adds an 'x' and its continuation bytes add nothing: "été :
  // summer" is classified as "xtx : summer".
  std::string shadow;
  for (const char byte : TrimmedView(line)) {
    const auto value = static_cast<std::uint8_t>(byte);
    if (value < 0x80) {
      shadow += byte;
    } else if (!IsUtf8Continuation(value)) {
      shadow += 'x';
    }
  }
  return ClassifyLine(shadow);
}

// A first line "#front|back" of column names, in a separator (tab, ';', ',' or '|') that
// splits most of the lines below into as many fields: an export's header.
bool NamesAfterHash(const LineSample& lines) {
  if (lines.size() < 2 || lines.front().empty() || lines.front()[0] != '#') return false;
  // The separator is sniffed from the lines below alone, so that the '#' line is tested against
  // them and has no say in the choice.
  std::vector<std::string> records(lines.begin() + 1, lines.end());
  const SeparatorChoice choice = SniffSeparator(records, SplitWholeRecord);
  if (choice.Separator != "\t" && choice.Separator != ";" && choice.Separator != "," &&
      choice.Separator != "|") {
    return false;
  }
  std::vector<std::string> names;
  SplitWholeRecord(std::string_view(lines.front()).substr(1), choice.Separator, names);
  // For "#front|back" above lines of two fields split by '|', the two names match. The limit of 40
  // is in bytes, and a colon in a name rules the line out, as it would in a "#key:value" line.
  return static_cast<int>(names.size()) == choice.Fields &&
         std::all_of(names.begin(), names.end(), [](const std::string& name) {
           const std::string_view trimmed = TrimmedView(name);
           return !trimmed.empty() && trimmed.size() <= 40 &&
                  trimmed.find(':') == std::string_view::npos;
         });
}

std::string_view TsvLines(const LineSample& lines) {
  if (lines.empty()) return {};
  std::string first;
  for (const char byte : lines.front()) first += LowerAscii(byte);
  for (const char* key : {"#separator:", "#html:", "#columns:", "#tags column:", "#deck column:",
                          "#notetype column:", "#guid column:", "#notetype:", "#deck:", "#tags:"}) {
    if (first.starts_with(key)) return "it begins with #key:value header lines";
  }
  const auto tabbed = std::count_if(lines.begin(), lines.end(), HoldsInnerTab);
  // Strictly more than half: three tabbed lines of five suffice (6 > 5), two of four do not (4 > 4
  // fails).
  if (tabbed * 2 > static_cast<long>(lines.size())) return "most lines hold tabs";
  return NamesAfterHash(lines) ? "its first line names the columns after a '#'"
                               : std::string_view();
}

// A question file whose lines end as on Unix: a title line without a colon, then mostly
// question lines.
std::string_view XelLines(const LineSample& lines) {
  if (lines.size() < 2 || TrimmedView(lines.front()).find(':') != std::string_view::npos) {
    return {};
  }
  long questions = 0, others = 0;
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const LineKind kind = KindAsLoaded(lines[index]);
    if (kind == LineKind::Comment || kind == LineKind::Empty) continue;
    (kind == LineKind::Question ? questions : others) += 1;
  }
  // Comments and empty lines count for neither side, and a tie is not enough. An empty result
  // means that this test does not claim the file.
  return questions > others ? "a title line without a colon, then question : answer lines"
                            : std::string_view();
}

// The format is a template argument so that each instance is a plain function whose address fits
// in a table row; the line source is not used.
template <DeckFormat Format>
std::unique_ptr<RowSource> OpenTableRows(const ConvertOptions& options, LineSource*,
                                         std::string& error) {
  return OpenRowSource(options, Format, error);
}

// Order matters to FormatOfLines: a file that both the TSV and the Markdown test would claim is
// TSV. The first word of the names is the one FormatName gives, the rest are aliases. A row of
// kind Text without a line test, such as CSV, is reached by name or extension, and the text row is
// also the last resort.
constexpr FormatRow Table[] = {
    {DeckFormat::AnkiPackage, "apkg colpkg", ".apkg .colpkg", FileKind::AnkiPackage, nullptr,
     "an Anki package", OpenTableRows<DeckFormat::AnkiPackage>},
    {DeckFormat::Ods, "ods", ".ods", FileKind::Ods, nullptr, "an OpenDocument spreadsheet",
     OpenTableRows<DeckFormat::Ods>},
    {DeckFormat::Xlsx, "xlsx", ".xlsx", FileKind::Xlsx, nullptr, "an Excel spreadsheet",
     OpenTableRows<DeckFormat::Xlsx>},
    {DeckFormat::Json, "json", ".json", FileKind::Text, JsonLines, "a JSON file", OpenJsonRows},
    {DeckFormat::Yaml, "yaml yml", ".yaml .yml", FileKind::Text, YamlLines, "a YAML file",
     OpenYamlRows},
    {DeckFormat::Org, "org", ".org", FileKind::Text, OrgLines, "an org-mode file", OpenOrgRows},
    {DeckFormat::Tsv, "tsv", ".tsv", FileKind::Text, TsvLines, "a TSV deck", nullptr},
    {DeckFormat::Markdown, "md markdown", ".md .markdown .mdown .mkd", FileKind::Text,
     MarkdownLines, "a Markdown file", OpenMarkdownRows},
    {DeckFormat::Csv, "csv", ".csv", FileKind::Text, nullptr, "a CSV deck", nullptr},
    {DeckFormat::Xel, "xel", ".xel", FileKind::Text, XelLines, "a question file", nullptr},
    {DeckFormat::Text, "text", "", FileKind::Text, nullptr, "a text deck", nullptr},
};

}  // namespace

std::span<const FormatRow> FormatTable() { return Table; }

// Null for a format without a row, such as DeckFormat::Guess.
const FormatRow* RowOf(DeckFormat format) {
  for (const FormatRow& row : Table) {
    if (row.Format == format) return &row;
  }
  return nullptr;
}

// Any alias matches in either case, so "YML" gives Yaml. On failure format keeps the caller's
// value.
bool FormatNamed(std::string_view name, DeckFormat& format) {
  for (const FormatRow& row : Table) {
    if (AnyWord(row.Names, [name](std::string_view each) { return SameLetters(each, name); })) {
      format = row.Format;
      return true;
    }
  }
  return false;
}

std::string FormatNameList() {
  std::vector<std::string_view> names;
  for (const FormatRow& row : Table) {
    AnyWord(row.Names, [&names](std::string_view each) {
      names.push_back(each);
      // Returning false makes AnyWord go on through every alias.
      return false;
    });
  }
  std::string list;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) list += index + 1 == names.size() ? " or " : ", ";
    list += names[index];
  }
  return list;
}

std::string_view FormatName(DeckFormat format) {
  const FormatRow* row = RowOf(format);
  if (!row) return {};
  return row->Names.substr(0, std::min(row->Names.find(' '), row->Names.size()));
}

DeckFormat FormatOfKind(FileKind kind) {
  for (const FormatRow& row : Table) {
    // Text is skipped because many rows share it: without this, every text file would come out as
    // the first such row, JSON.
    if (row.Kind != FileKind::Text && row.Kind == kind) return row.Format;
  }
  return DeckFormat::Guess;
}

DeckFormat FormatOfExtension(std::string_view name) {
  for (const FormatRow& row : Table) {
    const bool told = AnyWord(row.Extensions, [name](std::string_view extension) {
      // The size check keeps the substr offset from wrapping for names shorter than the extension.
      // The dot is part of the word, so "deck.YML" matches and "deckyml" does not.
      return name.size() >= extension.size() &&
             SameLetters(name.substr(name.size() - extension.size()), extension);
    });
    if (told) return row.Format;
  }
  return DeckFormat::Guess;
}

DeckFormat FormatOfLines(const LineSample& lines, std::string& reason) {
  for (const FormatRow& row : Table) {
    if (!row.ToldByLines) continue;
    const std::string_view told = row.ToldByLines(lines);
    if (!told.empty()) {
      reason.assign(told);
      return row.Format;
    }
  }
  reason = "no other format fits";
  return DeckFormat::Text;
}

LineSample SampleLines(LineSource& source) {
  LineSample lines;
  std::string line;
  bool cut = false;
  while (static_cast<int>(lines.size()) < SampledLines && source.ReadLine(line, cut)) {
    // Blank lines are left out and do not use up the SampledLines quota. The source is left past
    // the sample.
    if (!TrimmedView(line).empty()) lines.push_back(line);
  }
  return lines;
}

FormatGuess GuessFormatByName(const std::string& path) {
  FormatGuess guess;
  guess.Kind = KindOfPath(path);
  if (!IsDeckKind(guess.Kind)) return guess;
  // Content outranks the name: a spreadsheet of kind Xlsx that is called cards.csv is taken as
  // Xlsx.
  guess.Format = FormatOfKind(guess.Kind);
  if (guess.Format != DeckFormat::Guess) {
    guess.Reason = "it is " + std::string(NameOfKind(guess.Kind));
    return guess;
  }
  guess.Format = FormatOfExtension(path);
  if (guess.Format != DeckFormat::Guess) {
    std::string extension = path.substr(std::min(path.rfind('.'), path.size()));
    for (char& byte : extension) byte = LowerAscii(byte);
    guess.Reason = "the name ends in " + extension;
  }
  return guess;
}

FormatGuess GuessFormat(const std::string& path) {
  FormatGuess guess = GuessFormatByName(path);
  // A file that is no deck returns here with its Kind set, so the caller can name what it is.
  if (!IsDeckKind(guess.Kind) || guess.Format != DeckFormat::Guess) return guess;
  LineSource source;
  std::string error;
  // When opening or reading fails the error text is dropped and Format stays Guess, rather than
  // being judged from a partial sample.
  if (!source.Open(path, error)) return guess;
  const LineSample lines = SampleLines(source);
  if (source.Failed()) return guess;
  guess.Format = FormatOfLines(lines, guess.Reason);
  // Also set when no line test matched and FormatOfLines fell back to Text.
  guess.ToldByLines = true;
  return guess;
}
