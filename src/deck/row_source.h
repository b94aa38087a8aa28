// Records that are not lines of text: a spreadsheet's rows, an Anki package's notes. Each
// reader of such a format is a RowSource; DeckReader makes their rows into cards by the same
// card rules as a CSV record's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deck/convert.h"
#include "deck/spreadsheet.h"

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Back to the first row. False on a read error.
  virtual bool Rewind() = 0;
  // The next row's fields in UTF-8, and the number findings name it by (its row, or its
  // note's place, from 1). False at the end, or on an error (then Failed()).
  virtual bool NextRow(std::vector<std::string>& fields, long& line) = 0;
  virtual bool Failed() const = 0;
  // What went wrong when Failed() ("holds a damaged collection (...)"); empty when unknown.
  virtual std::string Error() const { return {}; }
  // Why the row NextRow gave last cannot be made into cards (its note's card template is
  // damaged); empty when it can.
  virtual std::string Damage() const { return {}; }
  // True for a table (a spreadsheet): its header row and columns are found as a CSV's are,
  // and each field is told HTML or not by itself. False for notes already made into the
  // front and back as the card shows them: field 1 the question's HTML, field 2 the answer's.
  virtual bool IsTable() const = 0;
  // Whether its fields are HTML: 1 every one, 0 none, -1 told by each field (a field that
  // holds tags is).
  virtual int Html() const { return IsTable() ? -1 : 1; }
  // True when the first row is the columns' names (a data file's keys): no card unless
  // --no-header says so.
  virtual bool NamesColumns() const { return false; }
  // The deck's title (a package's deck, its last name after "::"); empty when none.
  virtual std::string Title() const { return {}; }
  // Rows with text that the pass just ended did not read (a sheet's past its last row).
  virtual std::vector<UnreadRows> Unread() const { return {}; }
};

class AnkiPackage;

// The package at path, opened once while anyone holds it (convert holds it over its decks,
// each read by a row source of its own). Null with a message when it cannot be read.
std::shared_ptr<AnkiPackage> OpenPackage(const std::string& path, std::string& error);

// Opens the reader of a format that is not read as lines (AnkiPackage, Ods, Xlsx). Null with
// a message when it cannot be read. A package's deck is options.Deck, or its only one; a
// spreadsheet's sheet options.Sheet, or its first.
std::unique_ptr<RowSource> OpenRowSource(const ConvertOptions& options, DeckFormat format,
                                         std::string& error);
