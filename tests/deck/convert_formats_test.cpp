// convert on packages and spreadsheets built here: each deck its own file, --deck, --sheet,
// and files that are no deck.
#include <gtest/gtest.h>

#include <string>

#include "deck/check.h"
#include "deck/convert.h"
#include "deck/deck_test_support.h"
#include "deck/findings.h"
#include "deck/package_fixture.h"
#include "deck/sheet_fixture.h"

namespace {

ConvertOptions OptionsFor(const TemporaryTree& tree, const std::string& input,
                          const std::string& output) {
  ConvertOptions options;
  options.Input = tree.Path(input);
  options.Output = output.empty() ? "" : tree.Path(output);
  return options;
}

TEST(ConvertFormatsTest, EachDeckOfAPackageIsAFileNamedAfterIt) {
  TemporaryTree tree;
  WritePackage(tree.Path("shared.apkg"), SampleCollection(), CollectionForm::Anki21b);
  tree.MakeDirectory("out");
  const ConvertRun run = Convert(OptionsFor(tree, "shared.apkg", "out"));
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(FolderBytes(tree.Path("out")).size(), 3u);
  // A::B's reversed note type: one file per card template, its cloze cards with the first.
  std::string title;
  EXPECT_EQ(LoadedCards(tree.Path("out/A-B (Card 1).xel"), &title),
            (CardList{{"Dog", "Hund"},
                      {"Paris is in [...]", "France"},
                      {"[...] is in france", "Paris"}}));  // as the loader keeps them
  EXPECT_EQ(title, "B (Card 1)");                          // the deck's last name, the template's
  EXPECT_EQ(LoadedCards(tree.Path("out/A-B (Card 2).xel"), &title), (CardList{{"Hund", "Dog"}}));
  EXPECT_EQ(title, "B (Card 2)");
  EXPECT_EQ(LoadedCards(tree.Path("out/Geography.xel"), &title),
            (CardList{{"France", "Paris"}, {"Rome", "Italy"}}));
  EXPECT_EQ(title, "Geography");
  EXPECT_NE(run.Out.find("wrote " + tree.Path("out/A-B (Card 1).xel") + ": 3 cards"),
            std::string::npos)
      << run.Out;

  // --deck picks one, by its full or its last name, named after the deck unless OUTPUT is
  // given (each direction after OUTPUT then), or one direction by its own name; several decks
  // need a folder.
  ConvertOptions options = OptionsFor(tree, "shared.apkg", "b.xel");
  options.Deck = "B";
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(LoadedCards(tree.Path("b (Card 1).xel")).size(), 3u);
  EXPECT_EQ(LoadedCards(tree.Path("b (Card 2).xel")).size(), 1u);
  options.Deck = "A::B (Card 2)";
  EXPECT_EQ(Convert(options).Status, ExitLoads);
  EXPECT_EQ(LoadedCards(tree.Path("b.xel")), (CardList{{"Hund", "Dog"}}));
  {
    WorkingDirectory here(tree.Path());
    options.Output.clear();
    options.Deck = "B";
    EXPECT_EQ(Convert(options).Status, ExitLoads);
    EXPECT_EQ(LoadedCards(tree.Path("A-B (Card 1).xel")).size(), 3u);
  }
  options.Deck = "Nowhere";
  ConvertRun failed = Convert(options);
  EXPECT_EQ(failed.Status, ExitTrouble);
  EXPECT_NE(failed.Err.find("has no deck \"Nowhere\" (its decks: \"A::B (Card 1)\" \"A::B (Card "
                            "2)\" \"Geography\")"),
            std::string::npos)
      << failed.Err;
  failed = Convert(OptionsFor(tree, "shared.apkg", "one.xel"));
  EXPECT_EQ(failed.Status, ExitTrouble);
  EXPECT_NE(failed.Err.find("holds 3 decks: name a folder as OUTPUT, or pick one with --deck"),
            std::string::npos)
      << failed.Err;
  EXPECT_FALSE(std::filesystem::exists(tree.Path("one.xel")));
}

// What the note type's style sheet hides stays hidden, in each collection form: a class it
// hides, by any selector whose last part names it.
TEST(ConvertFormatsTest, WhatANoteTypesStyleHidesStaysHidden) {
  for (const CollectionForm form :
       {CollectionForm::Anki2, CollectionForm::Anki21, CollectionForm::Anki21b}) {
    TemporaryTree tree;
    FixtureCollection collection = SampleCollection();
    collection.Css[100] = ".card { color: red }\n.card .hint, span.tr{display : NONE}";
    collection.Notes = {{1001,
                         100,
                         "Haus <span class=\"a hint\">(house)</span>\x1FHouse "
                         "<span class='tr'>/ Translate</span><i class=\"x\">!</i>",
                         {{0, 10}}}};
    WritePackage(tree.Path("styled.apkg"), collection, form);
    const ConvertRun run = Convert(OptionsFor(tree, "styled.apkg", "out.xel"));
    EXPECT_EQ(run.Status, ExitLoads) << run.Err;
    EXPECT_EQ(LoadedCards(tree.Path("out.xel")), (CardList{{"Haus", "House <!>"}}));
  }
}

// A card whose template cannot be shown is dropped with the template named, not as an empty
// question.
TEST(ConvertFormatsTest, ADamagedTemplateIsNamed) {
  TemporaryTree tree;
  FixtureCollection collection = SampleCollection();
  collection.Types[1].Templates[1].first = std::string(2 << 20, 'x');
  collection.Notes = {collection.Notes[1]};  // one card of each of its templates
  WritePackage(tree.Path("damaged.apkg"), collection, CollectionForm::Anki21);
  const ConvertRun run = Convert(OptionsFor(tree, "damaged.apkg", "out.xel"));
  EXPECT_EQ(run.Status, ExitLost) << run.Err;
  // Each template is a direction of its own: the second's only card is the damaged one.
  EXPECT_NE(run.Err.find("damaged.apkg:1: warning: its card template 2 is longer than 1 MB"),
            std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("no card in deck \"A::B (Card 2)\"; no file for it"), std::string::npos)
      << run.Err;
  EXPECT_EQ(run.Err.find("empty"), std::string::npos) << run.Err;
  EXPECT_EQ(LoadedCards(tree.Path("out (Card 1).xel")), (CardList{{"Dog", "Hund"}}));
  EXPECT_FALSE(std::filesystem::exists(tree.Path("out (Card 2).xel")));
}

// words.ods: a sheet "Skip" of one row, then "Words" of two cards.
void WriteWordsSheet(const TemporaryTree& tree) {
  const std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"Skip\"><table:table-row><table:table-cell>"
      "<text:p>x</text:p></table:table-cell><table:table-cell><text:p>y</text:p>"
      "</table:table-cell></table:table-row></table:table><table:table table:name=\"Words\">"
      "<table:table-row><table:table-cell><text:p>Haus</text:p></table:table-cell>"
      "<table:table-cell><text:p>house</text:p></table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell><text:p>Katze</text:p></table:table-cell>"
      "<table:table-cell><text:p>cat</text:p></table:table-cell></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  WriteZip(tree.Path("words.ods"),
           {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
            {"content.xml", content}});
}

TEST(ConvertFormatsTest, SpreadsheetsAreReadAsTables) {
  TemporaryTree tree;
  WriteWordsSheet(tree);
  ConvertOptions options = OptionsFor(tree, "words.ods", "w.xel");
  options.Sheet = "Words";
  options.Header = HeaderChoice::NoHeader;
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(LoadedCards(tree.Path("w.xel")), (CardList{{"Haus", "House"}, {"Katze", "Cat"}}));
}

// An export of Anki's with its note type and deck in columns 1 and 2: three decks, one of
// them its records without a deck name.
constexpr const char* DecksExport =
    "#separator:tab\n#html:true\n#notetype column:1\n#deck column:2\n"
    "Basic\tLanguages::French\tchien\tdog\n"
    "Basic\tLanguages::German\tHund\tdog\n"
    "Basic\tLanguages::French\tchat\tcat\n"
    "Basic\t\tsun\tSonne\n";

TEST(ConvertFormatsTest, EachDeckOfAnExportIsAFileNamedAfterIt) {
  TemporaryTree tree;
  tree.WriteFile("export.txt", DecksExport);
  tree.MakeDirectory("out");
  const ConvertRun run = Convert(OptionsFor(tree, "export.txt", "out"));
  EXPECT_EQ(run.Status, ExitLoads) << run.Err;
  EXPECT_EQ(FolderBytes(tree.Path("out")).size(), 3u);
  std::string title;
  EXPECT_EQ(LoadedCards(tree.Path("out/Languages-French.xel"), &title),
            (CardList{{"Chat", "Cat"}, {"Chien", "Dog"}}));
  EXPECT_EQ(title, "French");
  EXPECT_EQ(LoadedCards(tree.Path("out/Languages-German.xel")), (CardList{{"Hund", "Dog"}}));
  EXPECT_EQ(LoadedCards(tree.Path("out/Default.xel")), (CardList{{"Sun", "Sonne"}}));
  // Told once, not once per deck.
  EXPECT_EQ(run.Err.find("read as tsv"), run.Err.rfind("read as tsv")) << run.Err;

  // --deck picks one, by its full or its last name; several decks need a folder.
  const std::pair<std::string, std::string> picks[] = {{"German", "German.xel"},
                                                       {"Languages::French", "French.xel"}};
  for (const auto& [deck, output] : picks) {
    ConvertOptions options = OptionsFor(tree, "export.txt", output);
    options.Deck = deck;
    EXPECT_EQ(Convert(options).Status, ExitLoads) << deck;
    EXPECT_EQ(LoadedCards(tree.Path(output)).size(), deck == "German" ? 1u : 2u) << deck;
  }
  ConvertOptions options = OptionsFor(tree, "export.txt", "");
  options.Deck = "Spanish";
  ConvertRun failed = Convert(options);
  EXPECT_EQ(failed.Status, ExitTrouble);
  EXPECT_NE(failed.Err.find("has no deck \"Spanish\" (its decks: \"Default\" "
                            "\"Languages::French\" \"Languages::German\")"),
            std::string::npos)
      << failed.Err;
  failed = Convert(OptionsFor(tree, "export.txt", "one.xel"));
  EXPECT_NE(failed.Err.find("holds 3 decks: name a folder as OUTPUT"), std::string::npos)
      << failed.Err;
  EXPECT_FALSE(std::filesystem::exists(tree.Path("one.xel")));

  // Each deck a pass over the file: so many decks in so many records are refused at once.
  std::string many = "#deck column:3\n";
  for (int deck = 0; deck < 5000; ++deck) {
    many += "question " + std::to_string(deck) + "\tanswer\tdeck " + std::to_string(deck) + "\n";
  }
  tree.WriteFile("many.txt", many);
  tree.MakeDirectory("many");
  failed = Convert(OptionsFor(tree, "many.txt", "many"));
  EXPECT_EQ(failed.Status, ExitTrouble);
  EXPECT_NE(failed.Err.find("holds 5000 decks in 5000 records, more than one conversion splits"),
            std::string::npos)
      << failed.Err;
  EXPECT_TRUE(FolderBytes(tree.Path("many")).empty());
}

TEST(ConvertFormatsTest, AnOptionThatCannotApplyIsAnError) {
  TemporaryTree tree;
  WriteWordsSheet(tree);
  WritePackage(tree.Path("shared.apkg"), SampleCollection(), CollectionForm::Anki21);
  tree.WriteFile("list.csv", "Haus,house\nKatze,cat\n");
  tree.WriteFile("list.txt", "Haus: house\nKatze: cat\n");
  tree.WriteFile("quiz.xel", "Quiz\r\nHaus : house\r\n");
  const struct {
    const char* Input;
    void (*Set)(ConvertOptions&);
    const char* Error;
  } cases[] = {
      {"list.csv", [](ConvertOptions& o) { o.Sheet = "Words"; }, "--sheet picks a sheet"},
      {"list.csv", [](ConvertOptions& o) { o.Deck = "A"; }, "names none"},
      {"words.ods", [](ConvertOptions& o) { o.Deck = "A"; }, "is read as ods"},
      {"list.txt", [](ConvertOptions& o) { o.Deck = "A"; }, "is read as text"},
      {"shared.apkg",
       [](ConvertOptions& o) {
         o.Deck = "B";
         o.QuestionColumn = 2;
         o.AnswerColumn = 1;
       },
       "--columns is for a table's columns (tsv, csv, a spreadsheet), and this is read as apkg"},
      {"list.txt", [](ConvertOptions& o) { o.Header = HeaderChoice::Header; }, "--header is"},
      {"quiz.xel", [](ConvertOptions& o) { o.Separator = "="; }, "--separator splits"},
      {"words.ods", [](ConvertOptions& o) { o.Separator = ";"; }, "--separator splits"},
  };
  for (const auto& each : cases) {
    ConvertOptions options = OptionsFor(tree, each.Input, "out.xel");
    each.Set(options);
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, ExitTrouble) << each.Input << ": " << each.Error;
    EXPECT_NE(run.Err.find(each.Error), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(tree.Path("out.xel")));
}

// Rows with text past a sheet's last row are dropped cards, said once, never a silent end.
TEST(ConvertFormatsTest, RowsOfASheetNotReadAreDroppedCards) {
  TemporaryTree tree;
  const std::string card =
      "<row><c t=\"inlineStr\"><is><t>Haus</t></is></c><c "
      "t=\"inlineStr\"><is><t>house</t></is></c></row>";
  WriteZip(tree.Path("far.xlsx"),
           XlsxEntries(card + card + "<row r=\"2000000\"/>" + card + card + card));
  WriteZip(
      tree.Path("far.ods"),
      OdsEntries("<table:table table:name=\"S\"><table:table-row>" + Cell("Baum") + Cell("tree") +
                 "</table:table-row><table:table-row table:number-rows-repeated=\"1048575\">"
                 "<table:table-cell/></table:table-row><table:table-row>" +
                 Cell("lost") + Cell("card") + "</table:table-row></table:table>"));
  const struct {
    const char* Name;
    long Cards;
    std::string Finding, Summary;
  } cases[] = {
      {"far.xlsx", 2,
       "far.xlsx:2000001: warning: 3 rows with text not read: past row 1048576, the last a sheet "
       "holds; 3 cards dropped",
       ": 2 cards (0 changed, 3 dropped)"},
      {"far.ods", 1,
       "far.ods:1048577: warning: 1 row with text not read: past row 1048576, the last a sheet "
       "holds; card dropped",
       ": 1 cards (0 changed, 1 dropped)"},
  };
  for (const auto& test : cases) {
    ConvertOptions options = OptionsFor(tree, test.Name, "o.xel");
    options.Header = HeaderChoice::NoHeader;
    options.Force = true;
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, ExitLost) << test.Name;
    EXPECT_NE(run.Err.find(tree.Path(test.Finding)), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find(test.Summary), std::string::npos) << run.Out;
    EXPECT_EQ(static_cast<long>(LoadedCards(tree.Path("o.xel")).size()), test.Cards);
  }
}

TEST(ConvertFormatsTest, AFileThatIsNoDeckIsNamedAsWhatItIs) {
  TemporaryTree tree;
  tree.WriteFile("scan.txt", "%PDF-1.5\n...");
  WriteZip(tree.Path("photos.zip"), {{"a.jpg", "\xFF\xD8\xFF"}});
  WriteZip(tree.Path("cut.apkg"), {{"collection.anki21b", "\x28\xB5\x2F\xFD"}});
  const std::pair<std::string, std::string> cases[] = {
      {"scan.txt", "a PDF document, not a deck; nothing written"},
      {"photos.zip", "a zip archive without a flash-card collection, not a deck"},
      {"cut.apkg", "holds a damaged collection"},
  };
  for (const auto& [name, message] : cases) {
    const ConvertRun run = Convert(OptionsFor(tree, name, "x.xel"));
    EXPECT_EQ(run.Status, ExitTrouble) << name;
    EXPECT_NE(run.Err.find(": error: " + message), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(tree.Path("x.xel")));
  }
}

// check's one finding on a file that is no question file (what it is, and the convert to
// run), or on a question file written on Unix; its summary never says it loads.
TEST(ConvertFormatsTest, CheckNamesWhatAFileIsAndWhatToRun) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  WritePackage(tree.Path("shared.apkg"), SampleCollection(), CollectionForm::Anki2);
  WriteZip(tree.Path("words.xlsx"), {{"xl/workbook.xml", "<workbook/>"}});
  const struct {
    std::string Name, Content;
    std::string Finding;  // empty: checked as a question file, and it loads
  } cases[] = {
      {"shared.apkg", "", "an Anki package, not a question file: run xel-deck convert shared.apkg"},
      {"words.xlsx", "",
       "an Excel spreadsheet, not a question file: run xel-deck convert words.xlsx words.xel"},
      {"photo.xel", "\x89PNG\r\n\x1A\n", "a PNG image, not a question file"},
      {"my words.csv", "Haus,house\nKatze,cat\n",
       "a CSV deck, not a question file: run xel-deck convert 'my words.csv' 'my words.xel'"},
      // A CSV deck that the loader takes is still no question file.
      {"loads.csv", "Title\r\nword,is: this\r\n",
       "a CSV deck, not a question file: run xel-deck convert loads.csv loads.xel"},
      {"export.txt", "#separator:tab\nHaus\thouse\n",
       "a TSV deck, not a question file: run xel-deck convert export.txt export.xel"},
      {"tabs.txt", "Haus\thouse\nKatze\tcat\n",
       "a TSV deck, not a question file: run xel-deck convert tabs.txt tabs.xel"},
      {"notes.txt", "Haus=house\nKatze=cat\n",
       "a text deck, not a question file: run xel-deck convert notes.txt notes.xel"},
      {"notes.md", "## Haus\nhouse\n",
       "a Markdown file, not a question file: run xel-deck convert notes.md notes.xel"},
      {"drill.org", "* Haus :drill:\nhouse\n",
       "an org-mode file, not a question file: run xel-deck convert drill.org drill.xel"},
      {"words.json", "[[\"Haus\", \"house\"]]\r\n",
       "a JSON file, not a question file: run xel-deck convert words.json words.xel"},
      {"words.yaml", "- Haus: house\r\n- Katze : cat\r\n",
       "a YAML file, not a question file: run xel-deck convert words.yaml words.xel"},
      // A question file written on Unix is one: what to run to give it CR LF line ends.
      {"capitals.txt", "Capitals\nFrance : Paris\n",
       "its lines end in a line feed only, as on Unix: Xel ends lines only at a carriage return, "
       "so it reads the whole file as its title line; run xel-deck convert --from xel "
       "capitals.txt capitals.xel"},
      // Bytes that begin as an image's but load in Xel: check says what the loader does.
      {"tiff.xel", std::string("MM\0*Title\r\nsame : one\r\n", 23), ""},
      // A question file whose title reads like a question is one, as the loader takes it.
      {"cards.txt", "ask : tell\r\nyes : ja\r\n", ""},
  };
  for (const auto& c : cases) {
    if (!c.Content.empty()) tree.WriteFile(c.Name, c.Content);
    std::vector<std::string> findings;
    CollectedFindings = &findings;
    const CheckVerdict verdict = CheckQuestionFile(c.Name);
    CollectedFindings = nullptr;
    EXPECT_EQ(verdict.Loads, c.Finding.empty()) << c.Name;
    if (c.Finding.empty()) continue;
    EXPECT_EQ(findings, std::vector<std::string>{c.Name + ": error: " + c.Finding});
    EXPECT_EQ(VerdictLine(c.Name, verdict).find(": loads"), std::string::npos) << c.Name;
  }
}

}  // namespace
