// Spreadsheets (.ods, .xlsx): one sheet's rows as cell texts, read from the zip archive's XML
// as a stream, so that memory stays bounded whatever the sheet's size.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum class SpreadsheetKind { Ods, Xlsx };

// A row that holds text.
struct SheetRow {
  long Number = 0;                 // as the spreadsheet numbers it, from 1
  std::vector<std::string> Cells;  // UTF-8, column A first; no empty cells at the end
};

// The most columns and rows read, the limits of the spreadsheet programs: a cell or a row
// repeated beyond them is cut.
constexpr long MaxSheetColumns = 16384;
constexpr long MaxSheetRows = 1048576;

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

  struct Source;  // the archive and the XML being read

 private:
  bool NextOds(SheetRow& row);
  bool NextXlsx(SheetRow& row);

  std::unique_ptr<Source> source_;
  SpreadsheetKind kind_ = SpreadsheetKind::Ods;
  std::vector<std::string> sheetNames_;
  std::string sheetName_;
  std::string sheetEntry_;                  // the zip entry of the sheet's XML
  std::vector<std::string> sharedStrings_;  // an xlsx workbook's table of strings
  std::string error_;
  long nextRow_ = 1;   // the number of the row read next
  SheetRow repeated_;  // a row the sheet repeats, given again repeatLeft_ more times
  long repeatLeft_ = 0;
  long odsTable_ = 0;     // the sheet's place among an ods document's tables
  long tablesSeen_ = 0;   // the tables met so far in this reading
  bool inSheet_ = false;  // an ods reading is inside the sheet's table
  bool done_ = false;
};
