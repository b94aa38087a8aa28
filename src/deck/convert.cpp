#include "deck/convert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/question_format.h"
#include "deck/anki_package.h"
#include "deck/deck_reader.h"
#include "deck/deck_text.h"
#include "deck/deck_writer.h"
#include "deck/file_kind.h"
#include "deck/findings.h"
#include "deck/formats/format_table.h"
#include "deck/row_source.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace {

std::string BaseName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The name without its last extension ("deck.tsv" is "deck"; ".hidden" stays).
std::string WithoutExtension(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= baseStart) return name;
  return name.substr(0, dot);
}

std::string ExtensionOf(const std::string& name) {
  const std::string stem = WithoutExtension(name);
  return name.substr(stem.size());
}

// The most records that the passes over an export of several decks read (decks times
// records): a hundred decks of 100,000 cards, within a second or two.
constexpr double ExportDeckReads = 2e7;

// The longest file name the file systems Xel's decks live on take, in bytes (NAME_MAX).
constexpr std::size_t NameBytes = 255;

// The part numbers of a deck's files: none for up to 1000 cards, else "-1", "-2"... numbered
// to one width ("-01" ... "-82"), so that a listing sorts them in order.
std::vector<std::string> PartNumbers(long files) {
  if (files <= 1) return {""};
  std::vector<std::string> parts;
  const std::size_t width = std::to_string(files).size();
  for (long file = 1; file <= files; ++file) {
    std::string number = std::to_string(file);
    number.insert(0, width - number.size(), '0');
    parts.push_back("-" + number);
  }
  return parts;
}

// The files the cards go to: OUTPUT itself for up to 1000 cards, else NAME-1.xel, NAME-2.xel...
std::vector<std::string> OutputNames(const std::string& output, long files) {
  if (files <= 1) return {output};
  std::vector<std::string> names;
  for (const std::string& part : PartNumbers(files)) {
    names.push_back(WithoutExtension(output) + part + ExtensionOf(output));
  }
  return names;
}

// The names of a deck's files that xel-deck makes: STEM, then SUFFIX (which tells it from
// another deck of the same name) and the part number, in folder (empty, or ending in '/'). The
// stem is cut at a character's start so that each name fits NameBytes.
std::vector<std::string> MadeNames(const std::string& folder, const std::string& stem,
                                   const std::string& suffix, long files) {
  const std::vector<std::string> parts = PartNumbers(files);
  const std::size_t kept = NameBytes - suffix.size() - parts.back().size() - 4;  // ".xel"
  std::size_t end = std::min(stem.size(), kept);
  while (end > 0 && end < stem.size() && IsUtf8Continuation(static_cast<std::uint8_t>(stem[end]))) {
    --end;
  }
  std::vector<std::string> names;
  for (const std::string& part : parts) {
    names.push_back(folder + stem.substr(0, end) + suffix + part + ".xel");
  }
  return names;
}

// "TITLE (2 of 3)", the title cut so that the whole stays within the title width.
std::string PartTitle(const std::string& title, long file, long files) {
  if (files <= 1) return title;
  const std::string part = " (" + std::to_string(file) + " of " + std::to_string(files) + ")";
  const std::size_t room = TitleWidth > part.size() ? TitleWidth - part.size() : 0;
  std::string base = LeftCells(title.substr(0, CharactersEnd(title, room)), room);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string whole = base + part;
  // The part's number may make a title with a colon read like a question.
  if (ClassifyLine(whole) == LineKind::Question) std::replace(whole.begin(), whole.end(), ':', ';');
  return whole;
}

// Findings gathered and written a few hundred lines at a time, each line whole: a deck with a
// change on every card would otherwise cost a system call per card. A caller's own
// collection (CollectedFindings already set) is left as it is.
class FindingBatch {
 public:
  FindingBatch() {
    if (CollectedFindings == nullptr) {
      CollectedFindings = &lines_;
      owner_ = true;
    }
  }
  ~FindingBatch() {
    Flush();
    if (owner_) CollectedFindings = nullptr;
  }
  FindingBatch(const FindingBatch&) = delete;
  FindingBatch& operator=(const FindingBatch&) = delete;

  void FlushWhenFull() {
    if (lines_.size() >= 256) Flush();
  }
  void Flush() {
    if (!owner_ || lines_.empty()) return;
    std::string text;
    for (const std::string& line : lines_) {
      text += line;
      text += '\n';
    }
    lines_.clear();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

 private:
  std::vector<std::string> lines_;
  bool owner_ = false;
};

struct FileSummary {
  std::string Name;
  long Cards = 0;
  long Changed = 0;
  long Dropped = 0;
};

int Trouble(const std::string& file, const std::string& message) {
  ReportFinding(file, 0, Severity::Error, message + "; nothing written");
  return ExitTrouble;
}

// A package's decks, each converted as a deck of its own, by their keys (PackageDeck::Key, a
// deck's name and, for one direction of a deck read in several, its template's): those --deck
// names, else all of them. Empty when the input is no package, and with the error when the
// package cannot be opened; --deck's own name when it names none (the reader then says so).
std::vector<std::string> PackageDecks(const ConvertOptions& options,
                                      std::shared_ptr<AnkiPackage>& package, std::string& error) {
  const bool isPackage = options.From == DeckFormat::AnkiPackage ||
                         (options.From == DeckFormat::Guess && options.Input != "-" &&
                          KindOfPath(options.Input) == FileKind::AnkiPackage);
  if (!isPackage) return {};
  package = OpenPackage(options.Input, error);
  if (!package) return {};
  std::vector<std::string> names;
  const PackageDeck* named = options.Deck.empty() ? nullptr : package->FindDeck(options.Deck);
  if (!options.Deck.empty() && (!named || named->Key() == options.Deck)) {
    return {named ? named->Key() : options.Deck};
  }
  // Every deck, or each direction of the one named.
  for (const PackageDeck& deck : package->Decks()) {
    if (!named || deck.Id == named->Id) names.push_back(deck.Key());
  }
  return names;
}

// The deck of that full name, else the only one of that last name; null when none.
const std::string* FindDeckName(const std::vector<std::string>& decks, const std::string& name) {
  const auto full = std::find(decks.begin(), decks.end(), name);
  if (full != decks.end()) return &*full;
  const std::string* found = nullptr;
  for (const std::string& deck : decks) {
    if (TitleOfDeckName(deck) != name) continue;
    if (found) return nullptr;
    found = &deck;
  }
  return found;
}

// " (its decks: "A" "B")", as a package's missing deck is told.
std::string DeckList(const std::vector<std::string>& decks) {
  std::string list = " (its decks:";
  for (const std::string& deck : decks) list += " \"" + deck + "\"";
  return list + ")";
}

// An option given that cannot apply to the input as the reader reads it, as a message; empty
// when each applies.
std::string UnusableOption(const ConvertOptions& options, const DeckReader& reader, bool hasDecks) {
  const std::string format(FormatName(reader.Format()));
  const FormatRow* row = RowOf(reader.Format());
  const bool sheet = row && (row->Kind == FileKind::Ods || row->Kind == FileKind::Xlsx);
  if (!options.Sheet.empty() && !sheet) {
    return "--sheet picks a sheet of a spreadsheet (ods, xlsx), and this is read as " + format;
  }
  if (!options.Deck.empty() && !hasDecks) {
    return "--deck picks a deck of a package, or of an export whose header names its decks "
           "(#deck column:, #deck:), and this " +
           std::string(format == "tsv" || format == "csv" ? "names none" : "is read as " + format);
  }
  const char* header = options.Header == HeaderChoice::Header     ? "--header"
                       : options.Header == HeaderChoice::NoHeader ? "--no-header"
                                                                  : nullptr;
  if ((options.QuestionColumn > 0 || header) && !reader.IsTable()) {
    return std::string(options.QuestionColumn > 0 ? "--columns" : header) +
           " is for a table's columns (tsv, csv, a spreadsheet), and this is read as " + format;
  }
  if (!options.Separator.empty() && !reader.IsSplitBySeparator()) {
    return "--separator splits the lines of text, tsv and csv, and this is read as " + format;
  }
  return {};
}

// A deck's file name without its extension: its full name, "::" as "-" and what a file name
// should not hold (controls and bidi controls among it) as "_", blanks too unless kept.
std::string DeckStem(const std::string& deck, bool keepBlanks = false) {
  const std::string shown = ShownText(deck, ControlShown::Underscore);
  std::string name;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const char c = shown[at];
    if (shown.compare(at, 2, "::") == 0) {
      name += '-';
      ++at;
    } else if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
               (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '(' || c == ')' || (c == ' ' && keepBlanks)) {
      name += c;
    } else {
      name += '_';
    }
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') name.insert(0, "_");
  return name;
}

// The file stem of a deck as convert picks it (a package's deck key): the deck's stem, and for
// one direction of a deck read in several, its template's name in brackets after it, blanks
// kept, "French (Card 2)", apart from the numbers of a split deck's parts ("French-2").
std::string DirectionStem(const std::string& key, const std::string& templateName) {
  if (templateName.empty() || key.size() < templateName.size() + 3) return DeckStem(key);
  const std::string deck = key.substr(0, key.size() - templateName.size() - 3);
  return DeckStem(deck) + " (" + DeckStem(templateName, true) + ")";
}

// OUTPUT as named, for one direction of a deck read in several: the template's name in
// brackets before its extension ("b (Card 2).xel").
std::string DirectionOutput(const std::string& output, const std::string& templateName) {
  if (templateName.empty()) return output;
  return WithoutExtension(output) + " (" + DeckStem(templateName, true) + ")" + ExtensionOf(output);
}

bool IsDirectory(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// One deck to convert: its cards counted and the files they go to.
struct DeckPlan {
  std::string Deck;      // a package's deck (its key) or an export's; empty for any other input
  std::string Template;  // of a package's deck read in directions, this one's template
  bool Apart = false;    // one of several directions converted: OUTPUT names it with Template
  long Total = 0;
  std::string Folder;  // where the names xel-deck makes go: empty, or ending in '/'
  std::string Stem;    // the stem of those names; empty when the user named the output
  std::vector<std::string> Names;
  std::string TitleLine;
};

// What a conversion writes, decided before any file is: each deck with cards, its files'
// names and titles, and every name of the set in order.
struct ConvertPlan {
  std::shared_ptr<AnkiPackage> Package;  // held, so that the collection is read out once
  DeckReader Reader;                     // the input, each deck's cards in turn
  std::size_t DecksFound = 1;            // the input's decks, those without a card among them
  std::vector<std::unique_ptr<DeckPlan>> Decks;
  std::vector<std::string> Names;
  bool ToStandardOutput() const { return Names.size() == 1 && Names.front() == "-"; }
};

// What the writing did: each file's summary, the cards dropped and the fields left unused.
struct ConvertResult {
  std::vector<FileSummary> Files;
  long Dropped = 0;
  long FurtherFields = 0;
};

// The title of one deck's files, and the files it goes to: OUTPUT as the user named it, else
// the stem of names xel-deck makes (MadeNames). False with a message when they cannot be
// named.
bool NameDeckFiles(const ConvertOptions& options, bool folder, const DeckReader& reader,
                   DeckPlan& plan, std::string& error) {
  const std::string& input = options.Input;
  const long files = (plan.Total + MaximumQuestions - 1) / MaximumQuestions;
  if (!plan.Deck.empty() && (options.Output.empty() || folder)) {
    plan.Folder = folder ? options.Output + "/" : "";
    plan.Stem = DirectionStem(plan.Deck, plan.Template);
  } else if (options.Output.empty() && input != "-") {
    plan.Stem = ShownText(WithoutExtension(BaseName(input)), ControlShown::Underscore);
  } else {
    const std::string output = options.Output.empty() ? "-" : options.Output;
    if (output == "-" && files > 1) {
      error = std::to_string(plan.Total) + " cards need " + std::to_string(files) +
              " question files of 1000: name an OUTPUT instead of -";
      return false;
    }
    plan.Names = OutputNames(plan.Apart ? DirectionOutput(output, plan.Template) : output, files);
  }

  std::string title = options.Title;
  if (title.empty()) title = reader.Title();
  if (title.empty() && input != "-") title = WithoutExtension(BaseName(input));
  std::string titleChanges;
  plan.TitleLine = TitleLine(title, options.Encoding, titleChanges);
  if (plan.TitleLine.empty()) plan.TitleLine = "Deck";
  if (!titleChanges.empty()) {
    ReportFinding(input, 0, Severity::Note,
                  (plan.Deck.empty() ? "" : "deck \"" + plan.Deck + "\": ") +
                      "the title changed: " + titleChanges);
  }
  return true;
}

// A name as a file system that ignores case compares it.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The names xel-deck makes for the decks, each distinct from every other of the set, also
// where the file system ignores case: a deck whose names another deck's already hold gets
// the first free "-2", "-3"... after its stem, with a note naming both decks.
void ChooseMadeNames(const std::string& input, ConvertPlan& plan) {
  // Each name taken, folded, and the name and deck it is.
  std::map<std::string, std::pair<std::string, const DeckPlan*>> taken;
  const auto take = [&taken](const DeckPlan& deck) {
    for (const std::string& name : deck.Names) taken.emplace(Folded(name), std::pair(name, &deck));
  };
  for (const auto& deck : plan.Decks) take(*deck);
  for (const auto& deck : plan.Decks) {
    if (!deck->Names.empty()) continue;
    const long files = (deck->Total + MaximumQuestions - 1) / MaximumQuestions;
    const DeckPlan* other = nullptr;
    std::string clash;
    for (long count = 1;; ++count) {
      deck->Names =
          MadeNames(deck->Folder, deck->Stem, count == 1 ? "" : "-" + std::to_string(count), files);
      const auto held =
          std::find_if(deck->Names.begin(), deck->Names.end(),
                       [&](const std::string& name) { return taken.count(Folded(name)) > 0; });
      if (held == deck->Names.end()) break;
      if (!other) std::tie(clash, other) = taken[Folded(*held)];
    }
    take(*deck);
    if (other) {
      ReportFinding(input, 0, Severity::Note,
                    "decks \"" + other->Deck + "\" and \"" + deck->Deck + "\" both make the name " +
                        clash + ": \"" + deck->Deck + "\" goes to " + deck->Names.front());
    }
  }
}

// Planning: the input's decks opened and their cards counted, so that every file's name is
// known before any is written. A status when the conversion ends here (the reasons told).
std::optional<int> PlanConvert(const ConvertOptions& options, ConvertPlan& plan) {
  const std::string& input = options.Input;
  if ((options.QuestionColumn > 0) != (options.AnswerColumn > 0)) {
    return Trouble(input, "--columns needs both a question and an answer column");
  }
  std::string error;
  // A package's decks, or an export's, each go to a file named after the deck, in OUTPUT when
  // it is a folder; any other input is one deck.
  std::vector<std::string> decks = PackageDecks(options, plan.Package, error);
  if (!error.empty()) return Trouble(input, error);  // a package refused is not read again
  DeckReader& reader = plan.Reader;
  ConvertOptions first = options;
  if (!decks.empty()) {
    first.Deck = decks.front();
    first.From = DeckFormat::AnkiPackage;
  }
  if (!reader.Open(first, error)) return Trouble(input, error);
  if (!plan.Package) {
    long records = 0;
    decks = reader.DeckNames(&records);
    if (!options.Deck.empty() && !decks.empty()) {
      const std::string* named = FindDeckName(decks, options.Deck);
      if (!named) return Trouble(input, "has no deck \"" + options.Deck + "\"" + DeckList(decks));
      decks = {*named};
    }
    // Each deck of an export is read in passes over the whole file.
    if (static_cast<double>(decks.size()) * static_cast<double>(records) > ExportDeckReads) {
      return Trouble(input, "holds " + std::to_string(decks.size()) + " decks in " +
                                std::to_string(records) +
                                " records, more than one conversion splits (each deck is a "
                                "pass over the file): pick decks with --deck NAME");
    }
  }
  if (const std::string unusable = UnusableOption(options, reader, !decks.empty());
      !unusable.empty()) {
    return Trouble(input, unusable);
  }
  // An export of one deck, picked by none, is one file as any other input.
  if (!plan.Package && decks.size() == 1 && options.Deck.empty()) decks.clear();
  plan.DecksFound = std::max<std::size_t>(decks.size(), 1);
  const bool folder =
      !options.Output.empty() && options.Output != "-" && IsDirectory(options.Output);
  // The directions of one deck may go to files named after OUTPUT.
  const PackageDeck* firstDeck =
      plan.Package && !decks.empty() ? plan.Package->FindDeck(decks.front()) : nullptr;
  const bool directions =
      firstDeck && std::all_of(decks.begin(), decks.end(), [&](const std::string& key) {
        const PackageDeck* deck = plan.Package->FindDeck(key);
        return deck && deck->Id == firstDeck->Id && !deck->Template.empty();
      });
  if (decks.size() > 1 && !options.Output.empty() && !folder &&
      (!directions || options.Output == "-")) {
    return Trouble(input, "holds " + std::to_string(decks.size()) +
                              (directions ? " card directions (one file each)" : " decks") +
                              ": name a folder as OUTPUT, or pick one with --deck NAME");
  }
  for (std::size_t index = 0; index < plan.DecksFound; ++index) {
    auto deck = std::make_unique<DeckPlan>();
    if (!decks.empty()) {
      deck->Deck = decks[index];
      if (!reader.SelectDeck(deck->Deck, error)) return Trouble(input, error);
      const PackageDeck* unit = plan.Package ? plan.Package->FindDeck(deck->Deck) : nullptr;
      if (unit) deck->Template = unit->Template;
      deck->Apart = directions && decks.size() > 1;
    }
    deck->Total = reader.CountCards();
    if (deck->Total < 0) return Trouble(input, reader.FailureReason());
    if (deck->Total == 0) {
      reader.Restart(true);  // the reasons, told
      DeckCard card;
      while (reader.Next(card)) {
      }
      if (decks.size() > 1) {
        ReportFinding(input, 0, Severity::Warning,
                      "no card in deck \"" + deck->Deck + "\"; no file for it");
        continue;
      }
      ReportFinding(input, 0, Severity::Error, "no card in it; nothing written");
      return reader.Dropped() > 0 ? ExitLost : ExitTrouble;
    }
    if (!NameDeckFiles(options, folder, reader, *deck, error)) return Trouble(input, error);
    plan.Decks.push_back(std::move(deck));
  }
  if (plan.Decks.empty()) {
    ReportFinding(input, 0, Severity::Error, "no card in it; nothing written");
    return ExitLost;
  }
  ChooseMadeNames(input, plan);
  for (const auto& deck : plan.Decks) {
    plan.Names.insert(plan.Names.end(), deck->Names.begin(), deck->Names.end());
  }
  return std::nullopt;
}

// Writing: every deck's files as one set, put in place all or none; changes and drops
// reported as the cards are read. A status when nothing could be written.
std::optional<int> WritePlan(const ConvertOptions& options, ConvertPlan& plan,
                             FindingBatch& findings, ConvertResult& result) {
  const std::string& input = options.Input;
  std::string error;
  DeckWriter writer;
  writer.SetEncoding(options.Encoding);
  DeckReader& reader = plan.Reader;
  if (!writer.Prepare(plan.Names, options.Force, reader.InputDevice(), reader.InputInode(),
                      error)) {
    return Trouble(input, error);
  }
  // The lines of a file; those past used are an earlier file's, kept for their buffers.
  std::vector<CardLine> lines;
  for (const auto& deck : plan.Decks) {
    const long files = static_cast<long>(deck->Names.size());
    if (!deck->Deck.empty() && !reader.SelectDeck(deck->Deck, error)) return Trouble(input, error);
    if (!reader.Restart(true)) return Trouble(input, "cannot be read again");
    std::size_t used = 0;
    long droppedBefore = 0;
    long written = 0;
    long part = 0;  // the deck's files written so far
    const auto flush = [&]() {
      const std::size_t file = result.Files.size();
      lines.resize(used);
      FileSummary summary;
      summary.Name = plan.Names[file];
      summary.Cards = static_cast<long>(lines.size());
      for (const CardLine& line : lines) summary.Changed += !line.Changes.empty();
      summary.Dropped = reader.Dropped() - droppedBefore;
      droppedBefore = reader.Dropped();
      if (!writer.Write(file, PartTitle(deck->TitleLine, ++part, files), lines, error)) {
        return false;
      }
      result.Files.push_back(summary);
      used = 0;
      return true;
    };
    DeckCard card;
    while (reader.Next(card)) {
      if (used == lines.size()) lines.emplace_back();
      CardLine& line = lines[used++];
      LineOfCard(card, line);
      if (!line.Changes.empty()) {
        ReportFinding(input, card.Line, Severity::Warning, "card changed: " + line.Changes);
      }
      findings.FlushWhenFull();
      ++written;
      if (static_cast<long>(used) == MaximumQuestions && written < deck->Total && !flush()) {
        return Trouble(input, error);
      }
    }
    if (reader.Failed()) return Trouble(input, "cannot be read again");
    if (written != deck->Total) return Trouble(input, "changed while it was read");
    if (!flush()) return Trouble(input, error);
    result.Dropped += reader.Dropped();
    result.FurtherFields += reader.FurtherFields();
  }
  if (!writer.Commit(error)) return Trouble(input, error);
  return std::nullopt;
}

// Reporting: the closing notes and the repeated findings summed up, then one line per file
// written. The files are in place: a summary that cannot be told is no longer "nothing
// written".
int ReportConversion(const ConvertOptions& options, const ConvertPlan& plan,
                     RepeatedFindings& repeats, FindingBatch& findings,
                     const ConvertResult& result) {
  const std::string& input = options.Input;
  if (result.FurtherFields > 0) {
    ReportFinding(input, 0, Severity::Note,
                  std::to_string(result.FurtherFields) +
                      (result.FurtherFields == 1 ? " further field" : " further fields") +
                      " ignored (--columns chooses others)");
  }
  repeats.Summarise();
  findings.Flush();
  std::FILE* stream = plan.ToStandardOutput() ? stderr : stdout;
  for (const FileSummary& summary : result.Files) {
    std::fprintf(stream, "wrote %s: %ld %s (%ld changed, %ld dropped)\n",
                 ShownText(summary.Name).c_str(), summary.Cards, "cards", summary.Changed,
                 summary.Dropped);
  }
  if (std::fflush(stream) != 0 || std::ferror(stream)) {
    ReportFinding(input, 0, Severity::Error,
                  "the files are written, but not their summary: cannot write to standard " +
                      std::string(stream == stdout ? "output" : "error"));
    return ExitLost;
  }
  return result.Dropped > 0 || plan.Decks.size() < plan.DecksFound ? ExitLost : ExitLoads;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
  FindingBatch findings;                      // declared first: flushed last, on every return
  RepeatedFindings repeats(options.Verbose);  // summarised into the batch before that
  ConvertPlan plan;
  if (const std::optional<int> status = PlanConvert(options, plan)) return *status;
  ConvertResult result;
  if (const std::optional<int> status = WritePlan(options, plan, findings, result)) {
    return *status;
  }
  return ReportConversion(options, plan, repeats, findings, result);
}
