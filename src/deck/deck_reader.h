// Reading a deck in any of its formats as cards in code page 437, in input order, in bounded
// memory: the input is read a line (or a quoted record) at a time and may be read again from
// its start, so that the cards can be counted before any is written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "deck/convert.h"
#include "deck/deck_text.h"

// One card as read: question and answer in code page 437, blanks trimmed, the question never
// empty.
struct DeckCard {
  long Line = 0;         // the input line its record begins on, from 1
  std::string Question;  // code page 437
  std::string Answer;
  std::string Changes;  // what reading it changed ("'œ' as 'oe'"); empty when nothing
};

// The tsv header lines' settings, and the columns they name.
struct DeckHeader {
  std::string Separator;            // "#separator:", as text; empty when not given
  int Html = -1;                    // "#html:": 1 true, 0 false, -1 not given
  std::string DeckName;             // "#deck:NAME"
  std::vector<int> SpecialColumns;  // tags, deck, note type and guid columns, from 1
};

struct DeckSource;  // the open input, its buffer and reading state

class DeckReader {
 public:
  DeckReader();
  ~DeckReader();
  DeckReader(const DeckReader&) = delete;
  DeckReader& operator=(const DeckReader&) = delete;

  // Opens options.Input (standard input is first copied to a temporary file), learns its
  // encoding and, unless given, its format. False with a message when it cannot be read.
  bool Open(const ConvertOptions& options, std::string& error);
  // Reads from the start again. With report, findings about dropped cards and lines, notes
  // and the guessed format go to standard error while reading.
  bool Restart(bool report);
  // The next card; false at the end of the input (or on a read error: Failed()).
  bool Next(DeckCard& card);

  bool Failed() const;
  DeckFormat Format() const { return format_; }
  InputEncoding Encoding() const { return encoding_; }
  const std::string& Name() const { return name_; }  // the input as findings name it
  // The title the input gives (xel's first line, tsv's #deck:), in UTF-8; empty when none.
  const std::string& Title() const { return title_; }
  long Dropped() const { return dropped_; }              // cards dropped so far in this pass
  long FurtherFields() const { return furtherFields_; }  // non-empty fields left unused
  // The input file as the system knows it (standard input's file too), for telling whether an
  // output is the same file.
  unsigned long InputDevice() const { return inputDevice_; }
  unsigned long InputInode() const { return inputInode_; }

 private:
  bool NextRecord(std::vector<std::string>& fields, long& line);
  bool NextTextCard(DeckCard& card);
  bool NextXelCard(DeckCard& card);
  bool CardsOfRecord(std::vector<std::string>& fields, long line, DeckCard& card);
  // Takes question and answer (leaving them in any state) into card; false when dropped.
  bool FinishCard(std::string& question, std::string& answer, long line, std::string changes,
                  DeckCard& card);
  void Drop(long line, const std::string& why);
  void Note(long line, const std::string& what);
  void ReadHeaderLines();
  void Decode(std::string& raw, std::string& text) const;

  std::unique_ptr<DeckSource> source_;
  ConvertOptions options_;
  DeckFormat format_ = DeckFormat::Text;
  InputEncoding encoding_ = InputEncoding::Utf8;
  std::string name_;
  std::string title_;
  std::string guessReason_;
  DeckHeader header_;
  std::string separator_;  // in UTF-8
  bool report_ = false;
  bool firstRecord_ = true;
  long dropped_ = 0;
  long furtherFields_ = 0;
  std::vector<DeckCard> pending_;  // cards of a cloze note not yet taken
  std::size_t pendingNext_ = 0;
  std::vector<std::string> fields_;
  std::string raw_, text_;  // the line being read, kept for their buffers
  std::string texts_[2];    // a record's question and answer text, likewise
  unsigned long inputDevice_ = 0;
  unsigned long inputInode_ = 0;
};
