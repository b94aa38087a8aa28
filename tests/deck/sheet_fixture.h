// Spreadsheets built by the tests (.ods content, an .xlsx workbook of one sheet), and a table
// of hostile ones: small files whose repetition, shared strings or row numbers would yield far
// more than they hold. bench/hostile_inputs.sh times xel-deck on the same table.
#pragma once

#include <string>
#include <vector>

#include "deck/spreadsheet.h"
#include "deck/zip_fixture.h"

inline const char OdsHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
    "<office:body><office:spreadsheet>";
inline const char OdsTail[] = "</office:spreadsheet></office:body></office:document-content>";

// An ods cell of text.
inline std::string Cell(const std::string& text, const std::string& attributes = "") {
  return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + text +
         "</text:p></table:table-cell>";
}

// An ods document of these tables.
inline std::vector<ZipFixtureEntry> OdsEntries(const std::string& tables) {
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
          {"content.xml", OdsHead + tables + OdsTail},
          {"META-INF/manifest.xml", "<manifest/>"}};
}

// An xlsx workbook of one sheet ("S") of these rows, and these shared strings (si elements).
inline std::vector<ZipFixtureEntry> XlsxEntries(const std::string& rows,
                                                const std::string& strings = "") {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return {{"[Content_Types].xml", "<Types/>"},
          {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships +
                                  "\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                                  "r:id=\"rId1\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
               relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
          {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + strings + "</sst>"},
          {"xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>"}};
}

inline std::string Repeated(const std::string& text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t time = 0; time < times; ++time) all += text;
  return all;
}

// A hostile sheet and what reading it must give.
struct HostileSheet {
  const char* Name;  // its file name, which tells its kind
  std::vector<ZipFixtureEntry> Entries;
  long TextRows = 0;    // the rows with text the sheet holds, given or counted as not read
  std::string Refusal;  // a part of the message when it is refused; empty when it is read
  bool PastBudget = false, PastLastRow = false;  // which rows are not read
};

inline SpreadsheetKind KindOfSheet(const HostileSheet& sheet) {
  return std::string(sheet.Name).ends_with(".ods") ? SpreadsheetKind::Ods : SpreadsheetKind::Xlsx;
}

inline std::vector<HostileSheet> HostileSheets() {
  const std::string table = "<table:table table:name=\"S\">";
  const std::string spaces = Repeated("<text:s text:c=\"1000\"/>", 1100);  // 1.1 MB of blanks
  const std::string umlauts = Repeated("\xC3\xA4\xC3\xB6\xC3\xBC ", 2000);
  const std::string megabyte(std::size_t{1} << 20, 'm');
  std::string farRows, sharedRows;
  for (int row = 1; row <= 20000; ++row) {
    const std::string n = std::to_string(row);
    sharedRows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n +
                  "\" t=\"s\"><v>1</v></c></row>";
    farRows += "<row><c t=\"inlineStr\"><is><t>q</t></is></c><c r=\"XFD" + n +
               "\" t=\"inlineStr\"><is><t>a</t></is></c></row>";
  }
  const std::string question = "<c t=\"inlineStr\"><is><t>q</t></is></c>";
  return {
      {"spaces-across-columns.ods",
       OdsEntries(table + "<table:table-row>" + Cell("q") +
                  Cell("a" + spaces, " table:number-columns-repeated=\"16383\"") +
                  "</table:table-row></table:table>"),
       1, ""},
      {"repeated-rows.ods",
       OdsEntries(table + "<table:table-row table:number-rows-repeated=\"1048576\">" +
                  Cell(umlauts) + Cell(umlauts, " table:number-columns-repeated=\"16383\"") +
                  "</table:table-row></table:table>"),
       MaxSheetRows, "", true},
      {"small-rows-repeated.ods",
       OdsEntries(table + "<table:table-row table:number-rows-repeated=\"99999999999\">" +
                  Cell("question") + Cell("answer") + "</table:table-row></table:table>"),
       99999999999, "", false, true},
      {"card-after-empty-rows.ods",
       OdsEntries(table + "<table:table-row>" + Cell("q") + Cell("a") +
                  "</table:table-row><table:table-row table:number-rows-repeated=\"1048575\">"
                  "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                  "<table:table-row>" +
                  Cell("lost") + Cell("card") + "</table:table-row></table:table>"),
       2, "", false, true},
      {"shared-string-rows.xlsx",
       XlsxEntries(sharedRows, "<si><t>question</t></si><si><t>" + megabyte + "</t></si>"), 20000,
       ""},
      {"shared-string-columns.xlsx",
       XlsxEntries("<row>" + question + Repeated("<c t=\"s\"><v>0</v></c>", 16383) + "</row>",
                   "<si><t>" + megabyte + "</t></si>"),
       1, ""},
      {"far-columns.xlsx", XlsxEntries(farRows), 20000, "", true},
      {"empty-shared-strings.xlsx", XlsxEntries("", Repeated("<si/>", MaxSharedStrings + 1)), 0,
       "shared strings: refused"},
      {"row-past-the-last.xlsx",
       XlsxEntries(Repeated("<row>" + question + question + "</row>", 3) + "<row r=\"2000000\">" +
                   question + question + "</row>" +
                   Repeated("<row>" + question + question + "</row>", 3)),
       7, "", false, true},
  };
}
