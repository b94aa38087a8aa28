// Reading a deck in any of its formats as cards in code page 437, in input order, in bounded
// memory: the input is read a line (or a record, or a row) at a time and may be read again
// from its start, so that the cards can be counted before any is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deck/card_rules.h"
#include "deck/convert.h"
#include "deck/line_source.h"
#include "deck/row_source.h"

// The tsv header lines' settings.
struct DeckHeader {
  std::string Separator;            // "#separator:", as text; empty when not given
  int Html = -1;                    // "#html:": 1 true, 0 false, -1 not given
  std::string DeckName;             // "#deck:NAME"
  int DeckColumn = 0;               // "#deck column:N", from 1; 0 when not given
  std::vector<int> SpecialColumns;  // tags, deck, note type and guid columns, from 1
  bool operator==(const DeckHeader&) const = default;
};

// Reads one "#key:value" header line into header; false when the line is none.
bool ReadHeaderLine(std::string_view line, DeckHeader& header);

// Whether a column's name is one users give a question column ("Front", "Frage", "単語"), or an
// answer column ("Back", "Antwort", "意味"), in any case.
bool NamesQuestion(std::string_view name);
bool NamesAnswer(std::string_view name);

// The title a deck name gives: its last name after "::" ("Languages::French" is "French").
std::string TitleOfDeckName(std::string_view deckName);

class DeckReader {
 public:
  // Opens options.Input (standard input is first copied to an unnamed file), learns its
  // format unless given. False with a message when it cannot be read.
  bool Open(const ConvertOptions& options, std::string& error);
  // Reads from the start again. With report, findings about dropped cards and lines, notes
  // and the guessed format go to standard error while reading.
  bool Restart(bool report);
  // The decks of an export whose header names them (a "#deck column:", else "#deck:"), by
  // full name, sorted; empty for any other input (a package's decks are the package's).
  // records, when given, is set to the records that pass read.
  std::vector<std::string> DeckNames(long* records = nullptr);
  // From the next Restart on, only the cards of that deck: one of DeckNames, or a package's.
  // False with a message when the package has no such deck.
  bool SelectDeck(const std::string& name, std::string& error);
  // The next card; false at the end of the input (or on a read error: Failed()).
  bool Next(DeckCard& card);
  // A pass over every card, counting those kept; read twice when the pass learns the input's
  // single-byte encoding. -1 when the input cannot be read.
  long CountCards();

  bool Failed() const { return rows_ ? rows_->Failed() : source_.Failed(); }
  // Why a package or a spreadsheet failed, in its reader's words; "cannot be read" for others.
  std::string FailureReason() const {
    const std::string reason = rows_ ? rows_->Error() : std::string();
    return reason.empty() ? "cannot be read" : reason;
  }
  // A table: its columns and its header row are chosen (--columns, --header apply).
  bool IsTable() const {
    return rows_ ? rows_->IsTable() : IsSplitBySeparator() && format_ != DeckFormat::Text;
  }
  // Read as lines split at a separator (--separator applies).
  bool IsSplitBySeparator() const {
    return !rows_ && (format_ == DeckFormat::Text || format_ == DeckFormat::Tsv ||
                      format_ == DeckFormat::Csv);
  }
  DeckFormat Format() const { return format_; }
  InputEncoding Encoding() const { return source_.Encoding(); }
  const std::string& Name() const { return options_.Input; }  // the input as findings name it
  // The title the input gives (xel's first line, tsv's #deck:), in UTF-8; empty when none.
  const std::string& Title() const { return title_; }
  long Dropped() const { return rules_.Dropped(); }              // dropped so far in this pass
  long FurtherFields() const { return rules_.FurtherFields(); }  // non-empty fields left unused
  // The input file as the system knows it (standard input's file too), for telling whether an
  // output is the same file.
  unsigned long InputDevice() const { return source_.Device(); }
  unsigned long InputInode() const { return source_.Inode(); }

 private:
  bool NextTextCard(DeckCard& card);
  bool NextXelCard(DeckCard& card);
  bool NextRecord(std::vector<std::string>& fields, long& line);
  bool NextTableRow(std::vector<std::string>& fields, long& line);
  void ReadHeaderLines();
  bool ChooseSeparator();
  bool ChooseLayout();
  void Finished();
  std::string RecordDeck(const std::vector<std::string>& fields) const;

  ConvertOptions options_;
  LineSource source_;
  std::unique_ptr<RowSource> rows_;  // the formats not read as lines
  CardRules rules_;
  DeckFormat format_ = DeckFormat::Text;
  std::string guessReason_;
  std::string title_;
  DeckHeader header_;
  std::string separator_;  // in UTF-8
  bool report_ = false;
  bool fileNotes_ = false;                // this pass tells what is said once of the whole file
  bool toldFile_ = false;                 // a pass has told it
  std::string deck_;                      // the export's deck read; empty: every record
  long records_ = 0;                      // records read in this pass
  std::vector<std::string> layoutNotes_;  // what the separator and layout chosen were
  std::vector<std::string> fields_;
  std::string line_;  // the line being read, kept for its buffer
};
