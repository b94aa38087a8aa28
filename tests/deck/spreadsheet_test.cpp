// Spreadsheets built here (.ods and .xlsx): a sheet's rows as cell texts, numbered as the
// spreadsheet numbers them, damaged files, and hostile ones bounded by what they yield.
#include "deck/spreadsheet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deck/sheet_fixture.h"
#include "support/temporary_tree.h"

namespace {

using Rows = std::vector<std::pair<long, std::vector<std::string>>>;

// The loop ends when Next returns false, which by itself does not tell the end of the sheet from a
// failure. Tests that need to know ask the reader's Error() afterwards.
Rows ReadRows(SpreadsheetReader& reader) {
  Rows rows;
  // One SheetRow serves every call of Next; emplace_back copies the number and the cells, so the
  // collected rows do not change when it is filled again.
  SheetRow row;
  while (reader.Next(row)) rows.emplace_back(row.Number, row.Cells);
  return rows;
}

// tables is one or more table elements written one after the other; OdsEntries turns them into the
// archive's entries.
void WriteOds(const std::string& path, const std::string& tables) {
  WriteZip(path, OdsEntries(tables));
}

TEST(SpreadsheetTest, OdsRowsAndCellsAsTheSheetHoldsThem) {
  TemporaryTree tree;
  // Row numbers count repeated and empty rows although empty ones are not given. The header is row
  // 1 and "Haus" row 2, the three empty rows are 3 to 5, so "a" stands on row 6. The "x" row
  // repeated twice is 7 and 8, and the grouped row is 9. The 1048560 empty rows at the end bring
  // the count to 1048569, still within the sheet, and add nothing to the result.
  const std::string words =
      "<table:table table:name=\"Wörter\"><table:table-column table:number-columns-repeated=\"3\"/>"
      "<table:table-header-rows><table:table-row>" +
      Cell("Frage") + Cell("Antwort") +
      "</table:table-row></table:table-header-rows>"
      "<table:table-row>" +
      Cell("Haus<text:s text:c=\"2\"/>x") + Cell("<text:span>house</text:span>") +
      "<table:table-cell table:number-columns-repeated=\"16380\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell/></table:table-row>"
      "<table:table-row>" +
      Cell("a") + "<table:table-cell table:number-columns-repeated=\"2\"/>" + Cell("b") +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">" +
      Cell("x") + Cell("y", " table:number-columns-repeated=\"2\"") +
      "</table:table-row>"
      "<table:table-row-group><table:table-row>"
      "<table:table-cell><office:annotation><text:p>a comment</text:p></office:annotation>"
      "<text:p>line 1</text:p><text:p>line<text:tab/>2<text:line-break/>3</text:p>"
      "</table:table-cell><table:covered-table-cell/>" +
      Cell("3.5") +
      "</table:table-row></table:table-row-group>"
      "<table:table-row table:number-rows-repeated=\"1048560\"><table:table-cell "
      "table:number-columns-repeated=\"1024\"/></table:table-row></table:table>";
  const std::string other = "<table:table table:name=\"Other\"><table:table-row>" + Cell("chat") +
                            Cell("cat") + "</table:table-row></table:table>";
  WriteOds(tree.Path("words.ods"), words + other);

  SpreadsheetReader reader;
  std::string error;
  // An empty sheet name opens the first sheet, as SheetName() confirms below.
  ASSERT_TRUE(reader.Open(tree.Path("words.ods"), SpreadsheetKind::Ods, "", error)) << error;
  EXPECT_EQ(reader.SheetNames(), (std::vector<std::string>{"Wörter", "Other"}));
  EXPECT_EQ(reader.SheetName(), "Wörter");
  // Empty cells are kept only where a cell with text follows: the two between "a" and "b" stay,
  // the 16380 after "house" do not. A covered cell holds its place, so "3.5" is the third cell.
  // Paragraphs of one cell are joined by a line break, and the text of its comment is left out.
  const Rows expected = {
      {1, {"Frage", "Antwort"}}, {2, {"Haus  x", "house"}}, {6, {"a", "", "", "b"}},
      {7, {"x", "y", "y"}},      {8, {"x", "y", "y"}},      {9, {"line 1\nline\t2\n3", "", "3.5"}},
  };
  EXPECT_EQ(ReadRows(reader), expected);
  EXPECT_EQ(reader.Error(), "");
  ASSERT_TRUE(reader.Restart());
  EXPECT_EQ(ReadRows(reader), expected);  // read again from the start

  // The same reader is opened again without being closed first; the rows that follow must come
  // from the newly named sheet alone.
  ASSERT_TRUE(reader.Open(tree.Path("words.ods"), SpreadsheetKind::Ods, "Other", error));
  EXPECT_EQ(ReadRows(reader), (Rows{{1, {"chat", "cat"}}}));
  // The message lists the sheets there are, so that a user can correct a mistyped name.
  EXPECT_FALSE(reader.Open(tree.Path("words.ods"), SpreadsheetKind::Ods, "Missing", error));
  EXPECT_EQ(error, "has no sheet \"Missing\" (its sheets: \"Wörter\" \"Other\")");
}

TEST(SpreadsheetTest, OdsRowsRepeatedBeyondTheSheetAreCountedNotRead) {
  TemporaryTree tree;
  // The empty rows take up 1 to 1048570, so the first "z" falls on row 1048571. Six of its
  // repetitions fit up to row 1048576.
  WriteOds(tree.Path("r.ods"),
           "<table:table table:name=\"S\"><table:table-row "
           "table:number-rows-repeated=\"1048570\"/><table:table-row "
           "table:number-rows-repeated=\"99999999\">" +
               Cell("z") + "</table:table-row></table:table>");
  SpreadsheetReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(tree.Path("r.ods"), SpreadsheetKind::Ods, "", error)) << error;
  const Rows rows = ReadRows(reader);
  ASSERT_EQ(rows.size(), 6u);  // rows 1048571 to 1048576
  EXPECT_EQ(rows.back().first, MaxSheetRows);
  // The repetitions past the end form one entry starting at row 1048577, with 99999999 - 6 =
  // 99999993 rows, rather than an entry for each of them.
  const std::vector<UnreadRows> unread = reader.Unread();
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].First, MaxSheetRows + 1);
  EXPECT_EQ(unread[0].Rows, 99999999 - 6);
  EXPECT_EQ(unread[0].Why, "past row 1048576, the last a sheet holds");
}

// Each hostile sheet is refused, or read within the bounds: no row past a row's text bound or
// the columns, no more yielded than the XML spells out and the repetition budget, and every
// row with text either given or counted as not read, from the row after the last one given.
TEST(SpreadsheetTest, HostileSheetsAreRefusedOrBoundedByWhatTheyYield) {
  TemporaryTree tree;
  for (const HostileSheet& sheet : HostileSheets()) {
    SCOPED_TRACE(sheet.Name);
    WriteZip(tree.Path(sheet.Name), sheet.Entries);
    // The sum of the entries' uncompressed sizes, an upper measure of the text the XML can spell
    // out without repetition. It is the base of the bound on what may be yielded.
    std::size_t spelled = 0;
    for (const ZipFixtureEntry& entry : sheet.Entries) spelled += entry.Bytes.size();
    SpreadsheetReader reader;
    std::string error;
    if (!reader.Open(tree.Path(sheet.Name), KindOfSheet(sheet), "", error)) {
      // find("") succeeds at position 0 for any message, so without this check a sheet that was
      // meant to open would pass when it is refused.
      EXPECT_NE(sheet.Refusal, "");
      EXPECT_NE(error.find(sheet.Refusal), std::string::npos) << error;
      continue;
    }
    // The reverse case: a sheet that opens must not be one for which a refusal is expected.
    EXPECT_EQ(sheet.Refusal, "");
    SheetRow row;
    long given = 0, last = 0;
    std::size_t yielded = 0;
    while (reader.Next(row)) {
      std::size_t bytes = 0;
      for (const std::string& cell : row.Cells) bytes += cell.size();
      // ASSERT and not EXPECT: the test stops at the first row over a bound instead of reporting a
      // failure for each of what may be very many rows.
      ASSERT_LE(bytes, MaxRowBytes);
      ASSERT_LE(static_cast<long>(row.Cells.size()), MaxSheetColumns);
      ASSERT_LE(row.Number, MaxSheetRows);
      // Each cell counts as one byte besides its text, so that a flood of empty cells uses up the
      // bound too.
      yielded += bytes + row.Cells.size();
      ++given;
      last = row.Number;
    }
    // Leaving rows unread because of a bound is no error; it is told through Unread() only.
    EXPECT_EQ(reader.Error(), "");
    EXPECT_LE(yielded, spelled + MaxRepeatedBytes);
    long unreadRows = 0;
    bool pastBudget = false, pastLastRow = false;
    // An entry's first row tells its reason. Beyond MaxSheetRows the rows lie outside the sheet;
    // otherwise the repetition budget ran out, and the unread rows must begin right after the last
    // one given, with no gap between.
    for (const UnreadRows& unread : reader.Unread()) {
      unreadRows += unread.Rows;
      if (unread.First > MaxSheetRows) {
        pastLastRow = true;
      } else {
        pastBudget = true;
        EXPECT_EQ(unread.First, last + 1);
      }
    }
    EXPECT_GT(given, 0);
    // No row with text may vanish silently: those given and those reported as unread add up to the
    // number the fixture states.
    EXPECT_EQ(given + unreadRows, sheet.TextRows);
    EXPECT_EQ(pastBudget, sheet.PastBudget);
    EXPECT_EQ(pastLastRow, sheet.PastLastRow);
  }
}

// The package's top relationships, which lead to the workbook. The damaged "noworkbook.xlsx" uses
// them as well, where the part they lead to is absent.
const char XlsxRelationships[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

TEST(SpreadsheetTest, XlsxRowsThroughTheWorkbookAndSharedStrings) {
  TemporaryTree tree;
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The ids are crossed on purpose: "Vocab", the first sheet, has rId2 and so sheet2.xml, and
  // "Second" has rId1 and sheet1.xml. Choosing a sheet by its file's number would swap the two.
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
      relationships +
      "\"><sheets><sheet name=\"Vocab\" sheetId=\"1\" r:id=\"rId2\"/>"
      "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>";
  // One target is relative to the workbook's folder, "worksheets/sheet1.xml", and the other starts
  // at the package's root with "/xl/". Both forms must lead to an entry of the archive.
  const std::string workbookRelationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      relationships +
      "/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" +
      relationships +
      "/worksheet\" "
      "Target=\"/xl/worksheets/sheet2.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"" +
      relationships +
      "/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/></Relationships>";
  // Cells refer to these by position from 0. Entry 1 joins two formatted runs into "Antwort " with
  // its last blank kept, entry 2 leaves out the phonetic reading, and entry 3 is empty.
  const std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\">"
      "<si><t>Frage</t></si><si><r><rPr><b/></rPr><t>Ant</t></r><r><t xml:space=\"preserve\">"
      "wort </t></r></si><si><t>日本</t><rPh sb=\"0\" eb=\"2\"><t>にほん</t></rPh></si>"
      "<si/></sst>";
  // Row 2 holds only the empty shared string 3 and is not given. In row 3 nothing is stored for
  // column B, so an empty cell is put before C3, whose number reads "0.1". The cells of row 4
  // carry no reference and take columns A to C in turn; the formula cell shows its stored value
  // and the boolean 1 reads "TRUE". In row 5 string 99 does not exist, and the empty cell it
  // leaves at the end is dropped after "#N/A".
  const std::string vocab =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Haus</t></is></c>"
      "<c r=\"C3\" s=\"1\"><v>0.10000000000000001</v></c></row>"
      "<row r=\"4\"><c t=\"str\"><f>A3&amp;\"!\"</f><v>Haus!</v></c><c t=\"b\"><v>1</v></c>"
      "<c t=\"s\"><v>2</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><v>3</v></c><c r=\"D5\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"E5\" t=\"s\"><v>99</v></c></row>"
      "</sheetData></worksheet>";
  // No namespace is declared here, and the only cell is B2, so the row is number 2 with an empty
  // first cell.
  const std::string second =
      "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>b</t></is></c>"
      "</row></sheetData></worksheet>";
  WriteZip(tree.Path("book.xlsx"), {{"[Content_Types].xml", "<Types/>"},
                                    {"_rels/.rels", XlsxRelationships},
                                    {"xl/workbook.xml", workbook},
                                    {"xl/_rels/workbook.xml.rels", workbookRelationships},
                                    {"xl/sharedStrings.xml", strings},
                                    {"xl/worksheets/sheet1.xml", second},
                                    {"xl/worksheets/sheet2.xml", vocab}});
  SpreadsheetReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(tree.Path("book.xlsx"), SpreadsheetKind::Xlsx, "", error)) << error;
  EXPECT_EQ(reader.SheetNames(), (std::vector<std::string>{"Vocab", "Second"}));
  const Rows expected = {
      {1, {"Frage", "Antwort "}},
      {3, {"Haus", "", "0.1"}},
      {4, {"Haus!", "TRUE", "日本"}},
      {5, {"3", "", "", "#N/A"}},  // a shared string beyond the table is empty
  };
  EXPECT_EQ(ReadRows(reader), expected);
  ASSERT_TRUE(reader.Restart());
  EXPECT_EQ(ReadRows(reader), expected);
  ASSERT_TRUE(reader.Open(tree.Path("book.xlsx"), SpreadsheetKind::Xlsx, "Second", error));
  EXPECT_EQ(ReadRows(reader), (Rows{{2, {"", "b"}}}));
}

TEST(SpreadsheetTest, DamagedSpreadsheetsGiveAMessage) {
  TemporaryTree tree;
  // Message is only a part of the expected text, as it is searched for and not compared whole.
  struct Case {
    std::string Name;
    SpreadsheetKind Kind;
    std::vector<ZipFixtureEntry> Entries;  // none: not a zip
    std::string Message;
    std::uint32_t Declared = 0;  // content.xml's size as the archive lies about it; 0: the truth
  };
  // The document stops inside its second row with nothing closed, so the first row is complete
  // before the damage shows.
  const std::string cut = std::string(OdsHead) + "<table:table table:name=\"S\"><table:table-row>" +
                          Cell("a") + "</table:table-row><table:table-row>" + Cell("b");
  // The "huge" text is 11 << 20 = 11534336 characters in one cell. "lies.ods" has the same content
  // as "cut.ods" but must be refused for its declared size, not for its XML.
  const Case cases[] = {
      {"text.ods", SpreadsheetKind::Ods, {}, "is not a zip archive"},
      {"nocontent.ods", SpreadsheetKind::Ods, {{"mimetype", "x"}}, "has no content.xml"},
      {"cut.ods",
       SpreadsheetKind::Ods,
       {{"content.xml", cut}},
       "is damaged: content.xml is not well-formed XML (line 1: "},
      {"huge.ods",  // libxml2 refuses a text node over 10 MB
       SpreadsheetKind::Ods,
       {{"content.xml", std::string(OdsHead) + "<table:table table:name=\"S\"><table:table-row>" +
                            Cell(std::string(std::size_t{11} << 20, 'x')) + "</table:table-row>"}},
       "not well-formed XML (line 1: xmlSAX2Characters: huge text node)"},
      {"lies.ods",
       SpreadsheetKind::Ods,
       {{"content.xml", cut}},
       "is damaged: content.xml: it holds more than the 100 bytes the archive declares for it",
       100},
      {"notables.ods",
       SpreadsheetKind::Ods,
       {{"content.xml", OdsHead + std::string(OdsTail)}},
       "holds no sheet"},
      {"noworkbook.xlsx",
       SpreadsheetKind::Xlsx,
       {{"_rels/.rels", XlsxRelationships}},
       "has no xl/_rels/workbook.xml.rels"},
      {"badxml.xlsx",
       SpreadsheetKind::Xlsx,
       {{"_rels/.rels", "<Relationships><"}},
       "not well-formed"},
  };
  for (const Case& test : cases) {
    if (test.Entries.empty()) {
      // A case without entries gets a plain text file under the spreadsheet's name.
      tree.WriteFile(test.Name, "a;b\n");
    } else {
      WriteZip(tree.Path(test.Name), test.Entries);
      // The size is patched in the finished file, as libzip writes the true one when the archive
      // is closed.
      if (test.Declared > 0) DeclareZipSize(tree.Path(test.Name), "content.xml", test.Declared);
    }
    SpreadsheetReader reader;
    std::string error;
    testing::internal::CaptureStderr();  // libxml2's own words go into the message only
    // Damage may show when the file is opened or only while its rows are read. After a successful
    // Open the rows are read to the end and the reader's own error takes the place of error, so
    // one check below serves both.
    if (reader.Open(tree.Path(test.Name), test.Kind, "", error)) {
      ReadRows(reader);
      error = reader.Error();
    }
    // Fetching the text also ends the capture, which must happen in each round before the next one
    // starts.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << test.Name;
    EXPECT_NE(error.find(test.Message), std::string::npos) << test.Name << ": " << error;
  }
}

}  // namespace
