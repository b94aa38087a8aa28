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
  std::vector<int> SpecialColumns;  // tags, deck, note type and guid columns, from 1
};

// Reads one "#key:value" header line into header; false when the line is none.
bool ReadHeaderLine(std::string_view line, DeckHeader& header);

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
  // The next card; false at the end of the input (or on a read error: Failed()).
  bool Next(DeckCard& card);
  // A pass over every card, counting those kept; read twice when the pass learns the input's
  // single-byte encoding. -1 when the input cannot be read.
  long CountCards();

  bool Failed() const { return rows_ ? rows_->Failed() : source_.Failed(); }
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
  bool ChooseLayout();
  void Finished();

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
  std::vector<std::string> fields_;
  std::string line_;  // the line being read, kept for its buffer
};
