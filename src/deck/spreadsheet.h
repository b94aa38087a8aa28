// Spreadsheets (.ods, .xlsx): one sheet's rows as cell texts, read from the zip archive's XML
// as a stream, so that memory stays bounded whatever the sheet's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/question_format.h"
#include "deck/line_source.h"

enum class SpreadsheetKind { Ods, Xlsx };

// A row that holds text.
struct SheetRow {
  long Number = 0;                 // as the spreadsheet numbers it, from 1
  std::vector<std::string> Cells;  // UTF-8, column A first; no empty cells at the end
};

// The most columns and rows read, the limits of the spreadsheet programs: a cell repeated
// beyond the last column is cut; rows with text past the last row are not read, and counted.
constexpr long MaxSheetColumns = 16384;
constexpr long MaxSheetRows = 1048576;
// A cell's text is cut, as it is read, at the UTF-8 of a line bound's characters (nothing of
// it past that reaches a card), and a row's text at a text deck's record bound.
constexpr std::size_t MaxCellBytes = 4 * LineBound;
constexpr std::size_t MaxRowBytes = RecordBound;
// What a sheet yields beyond what its XML spells out (copies of repeated cells and rows, a
// shared string's further uses, the empty cells before a cell placed far along a row),
// counted as the memory they take: the sheet ends where it would yield more, and the rows with
// text after that are counted as not read.
constexpr std::size_t MaxRepeatedBytes = std::size_t{512} << 20;
// An xlsx workbook's table of shared strings, held in memory: more entries or more text than
// this is refused.
constexpr std::size_t MaxSharedStrings = std::size_t{1} << 22;
constexpr std::size_t MaxSharedStringBytes = std::size_t{128} << 20;

// Rows of a sheet that hold text and are not read: how many, the first one's number, why.
struct UnreadRows {
  long First = 0;
  long Rows = 0;
  std::string Why;
};

class SpreadsheetReader {
 public:
  SpreadsheetReader();
  ~SpreadsheetReader();
  SpreadsheetReader(const SpreadsheetReader&) = delete;
  SpreadsheetReader& operator=(const SpreadsheetReader&) = delete;

  // Opens the spreadsheet and chooses its sheet: the one named, or the first when sheet is
  // empty. False with a message ("has no sheet "x" (its sheets: ...)").
  bool Open(const std::string& path, SpreadsheetKind kind, const std::string& sheet,
            std::string& error);
  // The sheets' names in the workbook's order, and the one read.
  const std::vector<std::string>& SheetNames() const { return sheetNames_; }
  const std::string& SheetName() const { return sheetName_; }

  // Reads from the sheet's first row again.
  bool Restart();
  // The next row that holds text; false at the sheet's end or on an error (Error()).
  bool Next(SheetRow& row);
  const std::string& Error() const { return error_; }
  // Rows with text this pass did not give, once Next has returned false: those past what
  // repetition may yield, then those past the sheet's last row; none, one or both.
  std::vector<UnreadRows> Unread() const;

  struct Source;  // the archive and the XML being read

 private:
  bool ReadSharedStrings(const std::string& entry, std::string& error);
  // The next row of the sheet's XML that holds text, and how many times it stands there.
  bool NextOds(SheetRow& row, long& times);
  bool NextXlsx(SheetRow& row);
  // Puts copies copies of text into the row from column on (from 1), the cells before them
  // empty, within the row's and the sheet's bounds; what the XML does not spell out is charged.
  void PutCells(SheetRow& row, long column, std::string_view text, long copies, bool spelled);
  // Takes cost from what repetition may still yield; false (and from here on) when it cannot.
  bool Charge(std::size_t cost);

  std::unique_ptr<Source> source_;
  SpreadsheetKind kind_ = SpreadsheetKind::Ods;
  std::vector<std::string> sheetNames_;
  std::string sheetName_;
  std::string sheetEntry_;  // the zip entry of the sheet's XML
  // An xlsx workbook's table of strings: their texts end to end, where each ends, and whether
  // this pass gave it already (a further use is charged).
  std::string sharedText_;
  std::vector<std::uint32_t> sharedEnds_;
  std::vector<bool> sharedUsed_;
  std::string error_;
  long nextRow_ = 1;   // the number of the row read next
  SheetRow repeated_;  // a row the sheet repeats, given again repeatLeft_ more times
  long repeatLeft_ = 0;
  std::size_t rowBytes_ = 0;  // the text of the row being read
  std::size_t budget_ = 0;    // what repetition may still yield in this pass
  bool overBudget_ = false;   // it would have yielded more: the rest is not read
  UnreadRows spent_, past_;   // not read: past the budget, past the last row
  long odsTable_ = 0;         // the sheet's place among an ods document's tables
  long tablesSeen_ = 0;       // the tables met so far in this reading
  bool inSheet_ = false;      // an ods reading is inside the sheet's table
  bool done_ = false;
};
