/*
 * Runs conversion end to end on small decks and compares the exit status, the messages, the
 * summary line and the written cards with what is expected. A table of cases drives the first
 * test, which reads the output back through the loader, so cards are judged as Xel would hold them
 * and not by the raw bytes. The tests after it build their decks in loops or in both encodings, to
 * reach marks at any place of a field, scripts code page 437 lacks, awkward titles and repeated
 * messages. Most of them work inside a temporary folder made the current directory, which keeps
 * the names in messages short and exact. The later tests also run check over what was written,
 * collecting its findings through a shared pointer that has to be cleared again.
 */
#include "deck/convert.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/deck_test_support.h"
#include "deck/findings.h"
#include "platform/unicode_text.h"

namespace {

// A small deck, what conversion must make of it, and what it must say.
struct DeckCase {
  // Also the source of the test's name, so two cases must still differ once everything but letters
  // and digits has become an underscore.
  const char* What;
  // Written relative to the test's folder, and repeated at the start of each expected finding. Its
  // ending matters too: with DeckFormat::Guess a name in .csv is read as csv, and the note says
  // so.
  const char* FileName;
  std::string Content;
  // With Guess the format is worked out from the name or the text, and the expected findings then
  // start with a "read as" note. A format named here gives no such note.
  DeckFormat From;
  // Empty leaves the separator to be found. One that is found and is not the format's usual one
  // adds a "separator ... found" note to the expected findings, while one given here adds none.
  std::string Separator;
  CardList Expected;  // as the loader keeps them: lower case, each first letter upper
  // ExitLost when a card was dropped, else ExitLoads. The test derives the dropped count only
  // under ExitLost, so a wrong status here also makes the expected summary line wrong.
  int Status;
  std::vector<std::string> Findings;  // every line on standard error, in order
  // "Deck" is special: the test then passes it as the title option. Any other value is expected to
  // come from the deck itself, such as "French" from "#deck:Languages::French", and no title is
  // passed.
  std::string Title = "Deck";
  // Counted from 1; 0 leaves the choice to the converter. The record of 1,100 fields asks for its
  // question in column 1100 and its answer in column 1.
  int QuestionColumn = 0, AnswerColumn = 0;
  // False for Header means the converter looks for a header row by itself, not that there is none:
  // cases left at false still expect the note that the first row names the columns.
  bool Header = false, Reverse = false;
  // Follows the other defaulted members, so a case wanting the classic form would have to spell
  // out all of them; Classic sets it on a finished case instead.
  QuestionEncoding Encoding = QuestionEncoding::Utf8;
};

// A case of the classic form, written with --encoding cp437.
DeckCase Classic(DeckCase deck) {
  // The case came in by value, so this changes a copy that is then handed back for the table.
  deck.Encoding = QuestionEncoding::Cp437;
  return deck;
}

// A literal '<' and '>' as the loader keeps them: '‹' and '›' in the carried form.
const std::string Less = "\x1A\xE2\x80\xB9", Greater = "\x1A\xE2\x80\xBA";
// Starts at the colon so that a case can put its own file name and line before it, as in
// "deck.tsv:2" + BracketsNote. Its ": note: " also keeps it out of the dropped count the test
// works out.
const std::string BracketsNote =
    ": note: '<' and '>' written as '\xE2\x80\xB9' and '\xE2\x80\xBA', which Xel shows as "
    "themselves ('<' starts emphasis in Xel); told once for every card";

// Expected cards are in the loader's bytes. A character code page 437 has is its one byte there,
// so "été" loads as 0x90 't' 0x82 with the capital made; any other is 0x1A followed by its UTF-8
// bytes, as in the Devanagari cards. Cards stand in the deck's order, since the test sorts them,
// but findings must be in the order they are printed: those of single lines as they come, then the
// counts for the whole file.
const std::vector<DeckCase>& Cases() {
  // Two line rules explain many values below. The colon must be at position 3 or later and the
  // line at least 6 characters long: "a:bcdef" gets 1 blank for the colon, "xy:z" gets 2 and "c:d"
  // gets 3 for the length. A line also ends at 4,096 characters: "Long", the colon and an answer
  // of 4,091 make just that. Strings with zero bytes need their length given, or they would end at
  // the first zero.
  static const std::vector<DeckCase> cases = {
      // text
      {"text with LF line ends",
       "deck.txt",
       "Hund : dog\nKatze : cat\n",
       DeckFormat::Text,
       "",
       {{"Hund", "Dog"}, {"Katze", "Cat"}},
       ExitLoads,
       {}},
      {"text with CR LF and CR line ends",
       "deck.txt",
       "one:eins\r\ntwo:zwei\rthree:drei",
       DeckFormat::Text,
       "",
       {{"One", "Eins"}, {"Two", "Zwei"}, {"Three", "Drei"}},
       ExitLoads,
       {}},
      {"text split at the first separator only",
       "deck.txt",
       "time : 10:30\n",
       DeckFormat::Text,
       "",
       {{"Time", "10:30"}},
       ExitLoads,
       {}},
      {"text with another separator",
       "deck.txt",
       "Haus=house\nBaum = tree = wood\n",
       DeckFormat::Text,
       "=",
       {{"Haus", "House"}, {"Baum", "Tree = wood"}},
       ExitLoads,
       {}},
      {"text comments and a line without separator",
       "deck.txt",
       "# vocabulary\n; more\n\nsun : Sonne\nmoon Mond\n",
       DeckFormat::Text,
       "",
       {{"Sun", "Sonne"}},
       ExitLost,
       {"deck.txt:5: warning: no ':' between question and answer; card dropped"}},
      {"text empty question dropped",
       "deck.txt",
       " : nothing\nok : fine\n",
       DeckFormat::Text,
       "",
       {{"Ok", "Fine"}},
       ExitLost,
       {"deck.txt:1: warning: the question is empty; card dropped"}},
      {"text past the line bound cut",
       "deck.txt",
       "long : " + std::string(5000, 'x') + "\n",
       DeckFormat::Text,
       "",
       {{"Long", "X" + std::string(4090, 'x')}},
       ExitLoads,
       {"deck.txt:1: warning: card changed: cut at 4,096 characters"}},
      // encodings
      {"UTF-8 with a byte order mark",
       "deck.txt",
       "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9 : summer\n",
       DeckFormat::Text,
       "",
       {{"\x90t\x82", "Summer"}},
       ExitLoads,
       {}},
      {"code page 437",
       "deck.txt",
       "M\x81hle : mill\nStra\xE1"
       "e : street\nK\x84se : cheese\n",
       DeckFormat::Text,
       "",
       {{"M\x81hle", "Mill"},
        {"Stra\xE1"
         "e",
         "Street"},
        {"K\x84se", "Cheese"}},
       ExitLoads,
       {}},
      {"Windows-1252",
       "deck.txt",
       "caf\xE9 : coffee\nd\xE9j\xE0 vu : already seen\n",
       DeckFormat::Text,
       "",
       {{"Caf\x82", "Coffee"}, {"D\x82j\x85 vu", "Already seen"}},
       ExitLoads,
       {}},
      Classic(
          {"Windows-1252 quotes transliterated",
           "deck.txt",
           "don\x92t : do not\n\x93hi\x94 : hello\n",
           DeckFormat::Text,
           "",
           {{"Don't", "Do not"}, {"\"hi\"", "Hello"}},
           ExitLoads,
           {"deck.txt:1: warning: card changed: '\xE2\x80\x99' as '''",
            "deck.txt:2: warning: card changed: '\xE2\x80\x9C' as '\"', '\xE2\x80\x9D' as '\"'"}}),
      // transliteration
      Classic(
          {"letters code page 437 lacks",
           "deck.txt",
           "\xC5\x93uf : egg\n\xC3\xB8re : ear\n\xE2\x82\xAC : euro\nx : "
           "\xE2\x80\x9Cquoted\xE2\x80\x9D\n"
           "\xC9\xA3 : gamma\n",
           DeckFormat::Text,
           "",
           {{"Oeuf", "Egg"}, {"Ore", "Ear"}, {"Eur", "Euro"}, {"X ", "\"quoted\""}},
           ExitLost,
           {"deck.txt:1: warning: card changed: '\xC5\x93' as 'oe'",
            "deck.txt:2: warning: card changed: '\xC3\xB8' as 'o'",
            "deck.txt:3: warning: card changed: '\xE2\x82\xAC' as 'EUR'",
            "deck.txt:4: warning: card changed: '\xE2\x80\x9C' as '\"', '\xE2\x80\x9D' as '\"'; "
            "padded with 1 blank before the colon to the loader's shortest line",
            "deck.txt:5: warning: '\xC9\xA3' as '?': the question would show only '?' in Xel; card "
            "dropped"}}),
      // tsv
      {"tsv with header lines",
       "deck.tsv",
       "#separator:Semicolon\n#html:true\n#deck:Capitals\n#tags column:3\n"
       "France;<b>Paris</b>;geo\n# a comment\nItaly;Rome;geo\n",
       DeckFormat::Tsv,
       "",
       {{"France", "Paris"}, {"Italy", "Rome"}},
       ExitLoads,
       {},
       "Capitals"},
      {"tsv guid and note type columns are not card text",
       "deck.tsv",
       "#separator:tab\n#guid column:1\n#notetype column:2\nab12\tBasic\tfront\tback\n",
       DeckFormat::Tsv,
       "",
       {{"Front", "Back"}},
       ExitLoads,
       {}},
      {"tsv with html:false keeps tags",
       "deck.tsv",
       "#html:false\n<b>x</b>\t&amp;\n",
       DeckFormat::Tsv,
       "",
       {{Less + "b" + Greater + "x" + Less + "/b" + Greater, "&amp;"}},
       ExitLoads,
       {"deck.tsv:2" + BracketsNote}},
      {"tsv HTML and references",
       "deck.tsv",
       "A&nbsp;&lt;b&gt; &#233;&#xE9;\t<div>one</div><div>two</div><br><br>three<br>\n",
       DeckFormat::Tsv,
       "",
       {{"A " + Less + "b" + Greater + " \x82\x82", "One / two / three"}},
       ExitLoads,
       {"deck.tsv:1" + BracketsNote}},
      {"tsv sounds and images dropped",
       "deck.tsv",
       "[sound:a.mp3]word\t<img src=\"x.png\">meaning\n",
       DeckFormat::Tsv,
       "",
       {{"Word", "Meaning"}},
       ExitLoads,
       {"deck.tsv:1: note: 1 sound dropped", "deck.tsv:1: note: 1 image dropped"}},
      {"tsv quoted field over lines",
       "deck.tsv",
       "\"two\nlines\"\t\"a \"\"b\"\"\"\nc\td\n",
       DeckFormat::Tsv,
       "",
       {{"Two / lines", "A \"b\""}, {"C   ", "D"}},
       ExitLoads,
       {"deck.tsv:3: warning: card changed: padded with 3 blanks before the colon to the loader's "
        "shortest line"}},
      {"tsv cloze note",
       "deck.tsv",
       "{{c1::Paris}} is the capital of {{c2::France::country}}\textra\n",
       DeckFormat::Tsv,
       "",
       {{"[...] is the capital of france", "Paris"},
        {"Paris is the capital of [country]", "France"}},
       ExitLoads,
       {"deck.tsv: note: 1 further field ignored (--columns chooses others)"}},
      {"tsv colon and semicolon in questions",
       "deck.tsv",
       "ratio 3:4\tthree to four\n;-)\twink\n",
       DeckFormat::Tsv,
       "",
       {{"Ratio 3;4", "Three to four"}, {"\xFF;-)", "Wink"}},
       ExitLoads,
       {"deck.tsv:1: warning: card changed: ':' in the question as ';'",
        "deck.tsv:2: warning: card changed: the question begins with ';': a no-break space put "
        "before it"}},
      {"tsv record without an answer field",
       "deck.tsv",
       "alone\nq\ta\n",
       DeckFormat::Tsv,
       "",
       {{"Q   ", "A"}},
       ExitLost,
       {"deck.tsv:1: warning: no field 2 for the answer; card dropped",
        "deck.tsv:2: warning: card changed: padded with 3 blanks before the colon to the loader's "
        "shortest line"}},
      {"tsv whose header lines make the first columns special",
       "deck.tsv",
       "#tags column:1\n#deck column:2\ntag\tdeck\tchat\tcat\n",
       DeckFormat::Tsv,
       "",
       {{"Chat", "Cat"}},
       ExitLoads,
       {}},
      {"tsv with Anki's answer side and an empty answer",
       "deck.tsv",
       "#html:true\n#deck:Languages::French\nchat\tchat<hr id=answer>cat\nchien\t<img "
       "src=\"d.png\">\n",
       DeckFormat::Tsv,
       "",
       {{"Chat", "Cat"}},
       ExitLost,
       {"deck.tsv:4: note: 1 image dropped",
        "deck.tsv:4: warning: the answer is empty; card dropped"},
       "French"},
      {"tsv in UTF-16 with a byte order mark",
       "deck.tsv",
       std::string("\xFF\xFE"
                   "c\0h\0\xE9\0\t\0d\0\n\0",
                   14),
       DeckFormat::Tsv,
       "",
       {{"Ch\x82 ", "D"}},
       ExitLoads,
       {"deck.tsv:1: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line"}},
      {"byte order marks wherever a line starts",
       "deck.txt",
       std::string("\xFF\xFE"
                   "a\0b\0c\0:\0x\0\n\0\xFF\xFE"
                   "d\0e\0f\0:\0y\0\n\0\xFF\xFE\xFF\xFEg\0h\0i\0:\0z\0",
                   42),
       DeckFormat::Text,
       "",
       {{"Abc ", "X"}, {"Def ", "Y"}, {"Ghi ", "Z"}},
       ExitLoads,
       {"deck.txt:1: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line",
        "deck.txt:2: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line",
        "deck.txt:3: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line"}},
      {"text in UTF-16 told by its zero bytes",
       "deck.txt",
       std::string("\0a\0b\0c\0:\0x\0\n\0d\0e\0f\0:\0y", 22),
       DeckFormat::Text,
       "",
       {{"Abc ", "X"}, {"Def ", "Y"}},
       ExitLoads,
       {"deck.txt:1: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line",
        "deck.txt:2: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line"}},
      {"a line over 256 KB with its colon past that",
       "deck.txt",
       std::string(300000, 'x') + ":answer\nshort : line\n",
       DeckFormat::Text,
       "",
       {{"Short", "Line"}},
       ExitLost,
       {"deck.txt:1: warning: no ':' in the line's first 256 KB, the most xel-deck reads of a "
        "line; card dropped"}},
      {"csv record of 1,100 fields",
       "deck.csv",
       [] {
         // Field 1. The loop adds 1,098 commas for fields 2 to 1,099, and the comma in the return
         // line opens field 1,100, which holds the question. The fields between are empty, and the
         // case expects no note of further fields ignored.
         std::string record = "one";
         for (int field = 2; field < 1100; ++field) record += ",";
         return record + ",eleven hundred\n";
       }(),
       DeckFormat::Csv,
       "",
       {{"Eleven hundred", "One"}},
       ExitLoads,
       {},
       "Deck",
       1100,
       1},
      // csv
      {"csv quoting across lines",
       "deck.csv",
       "\"one,\ntwo\",\"say \"\"hi\"\"\"\nx,y\n",
       DeckFormat::Csv,
       "",
       {{"One, / two", "Say \"hi\""}, {"X   ", "Y"}},
       ExitLoads,
       {"deck.csv:3: warning: card changed: padded with 3 blanks before the colon to the loader's "
        "shortest line"}},
      // Sniffed: a '#' line of column names in any separator with HTML fields, a header above
      // another script, list literals and a header's translation column.
      {"a '|' export whose first line names the columns after a '#'",
       "deck",
       "#front|back\nHund|dog<br />a pet\nKatze|cat &amp; more\nMaus|mouse<br>grey\n",
       DeckFormat::Guess,
       "",
       {{"Hund", "Dog / a pet"}, {"Katze", "Cat & more"}, {"Maus", "Mouse / grey"}},
       ExitLoads,
       {"deck: note: read as tsv (its first line names the columns after a '#'); --from chooses "
        "another format",
        "deck: note: separator '|' found (--separator sets another)"}},
      {"a header of language names above Devanagari, one common word below",
       "deck.csv",
       "Hindi,English\n\xE0\xA4\xB9\xE0\xA4\xBE\xE0\xA4\x81,Yes\n\xE0\xA4\xB8\xE0\xA4\xB9"
       "\xE0\xA5\x80,Correct\n\xE0\xA4\x97\xE0\xA4\xB2\xE0\xA4\xA4,Wrong\n",
       DeckFormat::Csv,
       "",
       {{"\x1A\xE0\xA4\xB9\x1A\xE0\xA4\xBE\x1A\xE0\xA4\x81", "Yes"},
        {"\x1A\xE0\xA4\xB8\x1A\xE0\xA4\xB9\x1A\xE0\xA5\x80", "Correct"},
        {"\x1A\xE0\xA4\x97\x1A\xE0\xA4\xB2\x1A\xE0\xA4\xA4", "Wrong"}},
       ExitLoads,
       {"deck.csv:1: note: the first row names the columns ('Hindi', 'English'): not a card "
        "(--no-header reads it as one)"}},
      {"list literals, and the answer a header's translation column",
       "deck.csv",
       "word,examples,word_search,word_translation,example_translation\n"
       "haus,\"['das Haus ist alt', 'im Haus']\",haus,['house'],['the house is old']\n"
       "gehen,['wir gehen heim'],gehen,\"['to go', 'to walk']\",['we go home']\n"
       "hund,['der Hund bellt laut'],hund,['dog'],['the dog barks']\n",
       DeckFormat::Csv,
       "",
       {{"Haus", "House"}, {"Gehen", "To go, to walk"}, {"Hund", "Dog"}},
       ExitLoads,
       {"deck.csv: note: question and answer from columns 1 and 4 ('word', 'word_translation'); "
        "--columns chooses others",
        "deck.csv:1: note: the first row names the columns ('word', 'word_translation'): not a "
        "card (--no-header reads it as one)",
        "deck.csv: note: 9 further fields ignored (--columns chooses others)"}},
      {"csv column names skipped",
       "deck.csv",
       "Front,Back\nhouse,Haus\n",
       DeckFormat::Csv,
       "",
       {{"House", "Haus"}},
       ExitLoads,
       {"deck.csv:1: note: the first row names the columns ('Front', 'Back'): not a card "
        "(--no-header reads it as one)"}},
      // Column names in other languages, above too few rows for their kind to tell.
      {"csv column names in French",
       "deck.csv",
       "mot;traduction\nchien;dog\nchat;cat\n",
       DeckFormat::Csv,
       "",
       {{"Chien", "Dog"}, {"Chat", "Cat"}},
       ExitLoads,
       {"deck.csv: note: separator ';' found (--separator sets another)",
        "deck.csv:1: note: the first row names the columns ('mot', 'traduction'): not a card "
        "(--no-header reads it as one)"}},
      {"tsv column names in Russian, capitalised",
       "deck.tsv",
       "\xD0\x92\xD0\xBE\xD0\xBF\xD1\x80\xD0\xBE\xD1\x81\t\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5"
       "\xD1\x82\nHund\tdog\n",
       DeckFormat::Tsv,
       "",
       {{"Hund", "Dog"}},
       ExitLoads,
       {"deck.tsv:1: note: the first row names the columns ('\xD0\x92\xD0\xBE\xD0\xBF\xD1\x80\xD0"
        "\xBE\xD1\x81', '\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82'): not a card (--no-header reads "
        "it as one)"}},
      {"csv first row a card without names",
       "deck.csv",
       "sky,Himmel\nhouse,Haus\n",
       DeckFormat::Csv,
       "",
       {{"Sky", "Himmel"}, {"House", "Haus"}},
       ExitLoads,
       {}},
      {"csv with a semicolon",
       "deck.csv",
       "a;b;c\nxx;yy\n",
       DeckFormat::Csv,
       ";",
       {{"A   ", "B"}, {"Xx ", "Yy"}},
       ExitLoads,
       {"deck.csv:1: warning: card changed: padded with 3 blanks before the colon to the loader's "
        "shortest line",
        "deck.csv:2: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line",
        "deck.csv: note: 1 further field ignored (--columns chooses others)"}},
      // the separator, header and columns found
      {"a European CSV: ';', a byte order mark, a header row",
       "deck.csv",
       "\xEF\xBB\xBFWort;Bedeutung;Nummer\nHaus;house;1\nBaum;tree;2\nHund;dog;3\n",
       DeckFormat::Guess,
       "",
       {{"Haus", "House"}, {"Baum", "Tree"}, {"Hund", "Dog"}},
       ExitLoads,
       {"deck.csv: note: read as csv (the name ends in .csv); --from chooses another format",
        "deck.csv: note: separator ';' found (--separator sets another)",
        "deck.csv:1: note: the first row names the columns ('Wort', 'Bedeutung'): not a card "
        "(--no-header reads it as one)",
        "deck.csv: note: 3 further fields ignored (--columns chooses others)"}},
      {"a TSV whose first column is numbers",
       "deck.tsv",
       "1\tpadre\tfather\n2\tmadre\tmother\n3\thijo\tson\n",
       DeckFormat::Tsv,
       "",
       {{"Padre", "Father"}, {"Madre", "Mother"}, {"Hijo", "Son"}},
       ExitLoads,
       {"deck.tsv: note: question and answer from columns 2 and 3; --columns chooses others",
        "deck.tsv: note: 3 further fields ignored (--columns chooses others)"}},
      {"word=translation",
       "deck.txt",
       "Haus=house\nBaum=tree\n",
       DeckFormat::Text,
       "",
       {{"Haus", "House"}, {"Baum", "Tree"}},
       ExitLoads,
       {"deck.txt: note: separator '=' found (--separator sets another)"}},
      {"term - definition",
       "deck.txt",
       "dix-sept - seventeen\nvingt - twenty\n",
       DeckFormat::Text,
       "",
       {{"Dix-sept", "Seventeen"}, {"Vingt", "Twenty"}},
       ExitLoads,
       {"deck.txt: note: separator ' - ' found (--separator sets another)"}},
      {"a separator of two characters",
       "deck.txt",
       "Hund :: dog\nUhr :: 10:30\n",
       DeckFormat::Text,
       "::",
       {{"Hund", "Dog"}, {"Uhr", "10:30"}},
       ExitLoads,
       {}},
      Classic({"most answers in a script code page 437 lacks",
               "deck.tsv",
               "house\t\xD0\xBA\xD1\x8A\xD1\x89\xD0\xB0\nwater\t\xD0\xB2\xD0\xBE\xD0\xB4\xD0\xB0\n"
               "bread\thlyab\n",
               DeckFormat::Tsv,
               "",
               {{"Bread", "Hlyab"}},
               ExitLost,
               {"deck.tsv:1: warning: '\xD0\xBA' as '?', '\xD1\x8A' as '?', '\xD1\x89' as '?', "
                "'\xD0\xB0' as '?': the answer would show only '?' in Xel; card dropped",
                "deck.tsv:2: warning: '\xD0\xB2' as '?', '\xD0\xBE' as '?', '\xD0\xB4' as '?', "
                "'\xD0\xB0' as '?': the answer would show only '?' in Xel; card dropped",
                "deck.tsv: note: 2 of 3 cards dropped: their script is not in code page 437 "
                "(--encoding "
                "cp437); --encoding utf8, or no --encoding, keeps them"}}),
      // xel
      {"xel lines Xel skips",
       "deck.xel",
       "My title\r\nabc:def\r\nab\r\n;comment\r\na:bcdef\r\nxy:z\r\n:nope\r\n",
       DeckFormat::Xel,
       "",
       {{"Abc", "Def"}, {"A ", "Bcdef"}, {"Xy  ", "Z"}},
       ExitLost,
       {"deck.xel:3: warning: no colon (Xel skips this line); card dropped",
        "deck.xel:5: warning: card changed: colon in position 1 or 2 (Xel skips this line); "
        "padded with 1 blank before the colon to the loader's shortest line",
        "deck.xel:6: warning: card changed: shorter than 6 characters (Xel skips this line); "
        "padded with 2 blanks before the colon to the loader's shortest line",
        "deck.xel:7: warning: colon in position 1 or 2 (Xel skips this line): the question is "
        "empty; card dropped"},
       "My title"},
      {"xel with LF line ends in UTF-8",
       "deck.xel",
       "Titel\nSch\xC3\xB6n : beautiful\n",
       DeckFormat::Xel,
       "",
       {{"Sch\x94n", "Beautiful"}},
       ExitLoads,
       {},
       "Titel"},
      {"Ctrl-Z ends the text",
       "deck.txt",
       "a1 : b1\n\x1A"
       "b2 : c2\n",
       DeckFormat::Text,
       "",
       {{"A1 ", "B1"}},
       ExitLoads,
       {"deck.txt:1: warning: card changed: padded with 1 blank before the colon to the loader's "
        "shortest line",
        "deck.txt:2: note: a Ctrl-Z ends the text here: nothing after it is read"}},
  };
  // The list is built on the first call and lives until the program ends, so the reference stays
  // valid.
  return cases;
}

// Holds no state of its own: it only ties the parameter type to the test, and each run makes its
// own folder.
class ConvertDeckTest : public ::testing::TestWithParam<DeckCase> {};

// Writes the case's deck, converts it with the case's options, then checks four things against the
// table: status, messages, loaded cards with their title, and the summary line. The numbers in the
// summary are worked out from the expected findings, so a case need not state them, but its
// findings must keep to the rules given at the counts below.
TEST_P(ConvertDeckTest, WritesTheCardsAndSaysWhatChanged) {
  const DeckCase& deck = GetParam();
  TemporaryTree tree;
  // With the folder as current directory the converter is given bare names, so messages read
  // "deck.txt:5: ..." just as the table has them. Declared after the tree, this object is
  // destroyed before it.
  WorkingDirectory inTree(tree.Root);
  tree.WriteFile(deck.FileName, deck.Content);
  ConvertOptions options;
  options.From = deck.From;
  options.Separator = deck.Separator;
  options.QuestionColumn = deck.QuestionColumn;
  options.AnswerColumn = deck.AnswerColumn;
  // False maps to Sniffed and not to a forced absence of a header, so the cases about column names
  // exercise the search for one.
  options.Header = deck.Header ? HeaderChoice::Header : HeaderChoice::Sniffed;
  options.Reverse = deck.Reverse;
  options.Encoding = deck.Encoding;
  options.Input = deck.FileName;
  options.Output = "out.xel";
  // A file named deck.tsv would give the title "deck" by itself, so the capital in "Deck" shows
  // that the option was used. An empty title lets the deck's own one through, such as the first
  // line of an xel file.
  options.Title = deck.Title == "Deck" ? "Deck" : "";
  const ConvertRun run = Convert(options);
  EXPECT_EQ(run.Status, deck.Status);
  // Whole lines in order: an extra message fails the case as surely as a missing one.
  EXPECT_EQ(Lines(run.Err), deck.Findings);
  std::string title;
  // Read back with the loader, which sets the case of letters, so this tests the file as a quiz
  // would use it. The title comes out through the second argument.
  const CardList cards = LoadedCards(tree.Path("out.xel"), &title);
  EXPECT_EQ(cards, SortedAsLoaded(deck.Expected));
  EXPECT_EQ(title, deck.Title);
  // Counts one changed card for each "warning: card changed" line, which holds because several
  // changes to a card share one line, joined by ';'. A dropped card whose line tells of replaced
  // letters starts otherwise and is not counted.
  long changed = 0;
  for (const std::string& line : deck.Findings) {
    changed += line.find("warning: card changed") != std::string::npos;
  }
  // What is left of the findings after changed cards and notes is taken as one dropped card each.
  // In the case of answers in Cyrillic there are 3 findings, 0 changed and 1 note, giving 2
  // dropped. A case with a warning about the whole file, or with so many of one kind that they are
  // summed up in one line, would break this count.
  const long dropped = deck.Status == ExitLost
                           ? static_cast<long>(deck.Findings.size()) - changed -
                                 std::count_if(deck.Findings.begin(), deck.Findings.end(),
                                               [](const std::string& line) {
                                                 // Matches notes with a line number and those
                                                 // without, since both have a colon and a blank
                                                 // before the word.
                                                 return line.find(": note: ") != std::string::npos;
                                               })
                           : 0;
  // The first number is the cards written, taken from the expected list. The word stays "cards"
  // even for one, and the output is named just as the option gave it.
  EXPECT_EQ(run.Out, "wrote out.xel: " + std::to_string(deck.Expected.size()) + " cards (" +
                         std::to_string(changed) + " changed, " + std::to_string(dropped) +
                         " dropped)\n");
  // The input is never changed.
  EXPECT_EQ(FileBytes(tree.Path(deck.FileName)), deck.Content);
}

// Makes one test for each case, with a readable name in place of an index, so that a single deck
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Decks, ConvertDeckTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           // A copy, as the loop below rewrites it in place.
                           std::string name = info.param.What;
                           for (char& character : name) {
                             // GoogleTest takes only ASCII letters, digits and underscores in
                             // these names: "word=translation" becomes "word_translation". The
                             // cast matters because isalnum is undefined for a negative char,
                             // which a byte above 127 can be.
                             if (!std::isalnum(static_cast<unsigned char>(character))) {
                               character = '_';
                             }
                           }
                           return name;
                         });

}  // namespace

namespace {

// Fields are scanned for HTML, sounds and code page 437's letters many bytes at a time: a mark
// at any place of a field around those blocks' lengths is found there.
TEST(ConvertFieldScan, AMarkAtAnyPlaceOfALongFieldIsRead) {
  // An empty First means that Read holds at the start too. A mark that reads as something within
  // the field but as nothing at its start can therefore not be written in this form.
  struct Mark {
    std::string Utf8;   // put into the field
    std::string Read;   // what the card holds there, in code page 437
    std::string First;  // what it holds when the mark begins the field, when that differs
  };
  // An emphasis from the first character is dropped, as it would cost the capital.
  const std::vector<Mark> marks = {{"<b>x</b>", "<x>", "x"},
                                   {"&amp;", "&", ""},
                                   {"[sound:a.mp3]", "", ""},
                                   {"\xC3\xA9", "\x82", ""}};
  // Lengths just below, at and just above 16 and 32, with a shorter and a longer one. They count
  // the letters before the mark goes in, so the field written is longer by the mark's own bytes.
  for (const std::size_t length : {8, 15, 16, 17, 31, 32, 33, 40}) {
    // A new folder for each length, so out.xel does not exist yet and no leave to overwrite is
    // needed.
    TemporaryTree tree;
    WorkingDirectory inTree(tree.Root);
    // All marks and places of one length share one deck, so the converter runs once per length.
    // Length 8 gives 9 places times 4 marks, 36 cards.
    std::string deck;
    CardList expected;
    // Up to and including the length, so that the mark also comes after the last letter.
    for (std::size_t place = 0; place <= length; ++place) {
      for (const Mark& mark : marks) {
        std::string field;
        // Letters a to z, starting over after 26: none of them is part of a mark, and neighbours
        // differ, so a letter lost or moved shows in the comparison.
        for (std::size_t at = 0; at < length; ++at) field += static_cast<char>('a' + at % 26);
        // Copied before the mark goes into the field, because the two get different texts at the
        // same place.
        std::string read = field;
        field.insert(place, mark.Utf8);
        // For length 8 and the emphasis mark, place 0 gives "xabcdefgh" and place 1 gives
        // "a<x>bcdefgh". These brackets are Xel's emphasis, unlike the literal ones, which are
        // carried as other characters.
        read.insert(place, place == 0 && !mark.First.empty() ? mark.First : mark.Read);
        // The size before this card is added, so numbers run from 0. They keep cards apart whose
        // questions are equal: a dropped sound leaves the same letters wherever it stood.
        const std::string answer = "answer " + std::to_string(expected.size());
        deck += field + "\t" + answer + "\n";
        // Copies, since CaseAsLoaded changes its argument in place and the deck needs the text as
        // typed.
        std::string question = read, loadedAnswer = answer;
        CaseAsLoaded(question);
        CaseAsLoaded(loadedAnswer);
        expected.emplace_back(question, loadedAnswer);
      }
    }
    tree.WriteFile("deck.tsv", deck);
    ConvertOptions options;
    options.From = DeckFormat::Tsv;
    options.Input = "deck.tsv";
    options.Output = "out.xel";
    const ConvertRun run = Convert(options);
    // Stops here on failure, as there may be no output to load. ExitLoads also means that no card
    // was dropped; the messages themselves are not compared.
    ASSERT_EQ(run.Status, ExitLoads) << run.Err;
    // The length is printed because the lists alone do not show which round failed.
    EXPECT_EQ(LoadedCards(tree.Path("out.xel")), SortedAsLoaded(expected)) << "length " << length;
  }
}

}  // namespace

namespace {

// What check reports about a file, and whether it loads.
std::vector<std::string> CheckFindings(const std::string& path, bool& loads) {
  std::vector<std::string> findings;
  // Findings go to this vector for as long as the shared pointer is set, so that they can be
  // compared instead of printed.
  CollectedFindings = &findings;
  loads = CheckQuestionFile(path).Loads;
  // Cleared before returning: the vector is local, and a later finding must not be sent to one
  // that is gone.
  CollectedFindings = nullptr;
  return findings;
}

using TextPair = std::pair<std::string, std::string>;

// The loaded cards of a file in UTF-8, as Xel shows them.
std::vector<TextPair> ShownCards(const std::string& path) {
  // Keeps the loader's order and turns both parts into UTF-8. A letter stored as one code page 437
  // byte and the same letter stored as UTF-8 then compare equal, so one notation serves both
  // encodings.
  std::vector<TextPair> shown;
  for (const auto& [question, answer] : LoadedCards(path)) {
    shown.emplace_back(Utf8Text(question), Utf8Text(answer));
  }
  return shown;
}

// A card of each script in both forms: kept whole in UTF-8; in code page 437 transliterated,
// or dropped when it would show only '?'. Every written file loads as meant, and check finds
// nothing to tell about it.
TEST(ConvertScriptsTest, EachScriptInBothForms) {
  // In code page 437 a card with at least one readable character on each side is kept: of the four
  // Greek letters in "πίσω" two exist there, giving "π?σ?", while the Cyrillic word would be all
  // '?' and has an empty pair.
  const struct {
    const char* What;
    std::string Card;  // question TAB answer, UTF-8
    TextPair Utf8;     // as loaded, shown in UTF-8
    TextPair Cp437;    // the same in code page 437; empty: dropped
  } cases[] = {
      {"Cyrillic", "\xD0\xB4\xD0\xBE\xD0\xBC\thouse", {"\xD0\x94\xD0\xBE\xD0\xBC", "House"}, {}},
      {"Greek",
       "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\tword",
       {"\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "Word"},
       {}},
      // A code page 437 letter keeps its case rules: no capital for 'π'.
      {"Greek with code page 437 letters",
       "\xCF\x80\xCE\xAF\xCF\x83\xCF\x89\tback",
       {"\xCF\x80\xCE\xAF\xCF\x83\xCF\x89", "Back"},
       {"\xCF\x80?\xCF\x83?", "Back"}},
      {"Japanese kana and kanji",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\t\xE3\x81\xAB\xE3\x81\xBB"
       "\xE3\x82\x93\xE3\x81\x94",
       {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93\xE3\x81\x94"},
       {}},
      {"a combining mark NFC joins",
       "cafe\xCC\x81\tcoffee",
       {"Caf\xC3\xA9", "Coffee"},
       {"Caf\xC3\xA9", "Coffee"}},
      {"a combining mark on its own",
       "q\xCC\x81x\tmarked",
       {"Q\xCC\x81x", "Marked"},
       {"Q?x", "Marked"}},
      {"an emoji",
       "cat \xF0\x9F\x90\xB1\tKatze",
       {"Cat \xF0\x9F\x90\xB1", "Katze"},
       {"Cat ?", "Katze"}},
  };
  for (const auto& c : cases) {
    for (const QuestionEncoding encoding : {QuestionEncoding::Utf8, QuestionEncoding::Cp437}) {
      const bool utf8 = encoding == QuestionEncoding::Utf8;
      // Both choices are members of the case, so the reference binds to one of them and stays
      // valid for the whole round.
      const TextPair& expected = utf8 ? c.Utf8 : c.Cp437;
      const std::string what = std::string(c.What) + (utf8 ? ", UTF-8" : ", cp437");
      TemporaryTree tree;
      WorkingDirectory inTree(tree.Root);
      // The second card is plain ASCII, so something is left to write when the case's own card is
      // dropped.
      tree.WriteFile("deck.tsv", c.Card + "\nplain\tcard\n");
      ConvertOptions options;
      options.Input = "deck.tsv";
      options.Output = "out.xel";
      options.Encoding = encoding;
      const ConvertRun run = Convert(options);
      // An empty question marks a card that is expected to be lost. Only the code page 437 pairs
      // use it, so each UTF-8 round expects ExitLoads.
      const bool dropped = expected.first.empty();
      EXPECT_EQ(run.Status, dropped ? ExitLost : ExitLoads) << what << run.Err;
      std::vector<TextPair> cards = {{"Plain", "Card"}};
      // Puts the card where the loader's sorted list has it. Strings compare by unsigned bytes, so
      // "Cat ?" goes before "Plain", while "Q?x" and any question beginning with a UTF-8 lead byte
      // go after it.
      if (!dropped) cards.insert(cards.begin() + (expected.first < "Plain" ? 0 : 1), expected);
      EXPECT_EQ(ShownCards(tree.Path("out.xel")), cards) << what;
      bool loads = false;
      // This call also sets loads, so the check of that flag has to follow it. An empty list means
      // that check had nothing to say, notes included.
      EXPECT_EQ(CheckFindings(tree.Path("out.xel"), loads), std::vector<std::string>()) << what;
      EXPECT_TRUE(loads) << what;
    }
  }
}

// A deck all of ASCII is written byte for byte the same in both forms.
TEST(ConvertScriptsTest, AnAsciiDeckIsTheSameInBothForms) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  // Besides a plain card it has one short enough to need padding and one with a colon in its
  // answer, so those steps are compared between the forms too.
  tree.WriteFile("deck.tsv", "Hund\tdog\na\tb\ntime\t10:30\n");
  // Indexed by a truth value: 0 holds the code page 437 output, 1 the UTF-8 output.
  std::string written[2];
  for (const QuestionEncoding encoding : {QuestionEncoding::Utf8, QuestionEncoding::Cp437}) {
    ConvertOptions options;
    options.Input = "deck.tsv";
    // Sends the question file to standard output, so Out holds exactly its bytes, with no summary
    // line among them.
    options.Output = "-";
    options.Encoding = encoding;
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, ExitLoads) << run.Err;
    written[encoding == QuestionEncoding::Utf8] = run.Out;
  }
  // The title is the input's name without its ending, and lines end in CR LF. Letters keep the
  // case they were typed in, as capitals are the loader's work. "a   :b" has the 3 blanks that
  // bring it to 6 characters.
  EXPECT_EQ(written[0], "deck\r\nHund:dog\r\na   :b\r\ntime:10:30\r\n");
  EXPECT_EQ(written[1], written[0]);
}

// Decks that make awkward question files: convert never writes one that check warns about
// (a title read as a question or cut, a line Xel skips or cuts, a character shown as '?',
// bytes check takes for Windows-1252), in either form.
TEST(ConvertScriptsTest, CheckFindsNothingInAnyFileConvertWrites) {
  // Enough cards for the case of a title that gets a number. "ab:c" alone is 4 characters, too
  // short to be read as a question; two more characters would bring it to the 6 a question line
  // needs.
  std::string thousandCards;
  for (int card = 1; card <= 1001; ++card) {
    thousandCards += "question " + std::to_string(card) + "\tanswer\n";
  }
  std::string kanji;
  // 50 characters of 3 bytes each, 150 bytes in all, so a bound counted in characters, in columns
  // or in bytes meets this title differently.
  for (int count = 0; count < 50; ++count) kanji += "\xE8\xAA\x9E";
  std::string cyrillic;
  // 5,000 characters of 2 bytes. With an 'x' before it on each side and the colon, the line comes
  // to 10,003 characters, well past the 4,096 kept. In code page 437 the letter has no form, and
  // the 'x' keeps the card from being all '?'.
  for (int count = 0; count < 5000; ++count) cyrillic += "\xD0\xB6";
  const struct {
    const char* What;
    std::string Tsv;
    // Passed as the title option. "T" stands where the cards are what is tested.
    std::string Title;
  } cases[] = {
      {"a title that reads like a question", "q\ta\n", "Chapter 1: verbs"},
      {"a title that reads like one once numbered", thousandCards, "ab:c"},
      {"a title of 100 characters", "q\ta\n", std::string(100, 't')},
      {"a title of 50 double-width characters", "q\ta\n", kanji},
      {"a title with a control and an unassigned code point", "q\ta\n",
       "Ti\x01tle \xCD\xB8 \xF4\x8F\xBF\xBF"},
      {"questions that begin with ';' or ':' or hold one", ";-)\twink\n:x\ty\n3:4\tratio\n", "T"},
      {"cards shorter than the line rules allow", "a\tb\nx\t\xE6\x97\xA5\n\xE6\x97\xA5\tc\n", "T"},
      {"a line longer than the bound in characters", "x" + cyrillic + "\tx" + cyrillic + "\n", "T"},
      {"controls and unassigned code points", "q\x01x\tU\xCD\xB8\nr\tz\xF4\x8F\xBF\xBFz\n", "T"},
      {"code page 437 letters that read as Windows-1252", "\xCF\x80\tpi\n\xCF\x83\tsigma\n", "T"},
      {"glyphs of code page 437's bytes 26 and 13", "a \xE2\x86\x92 b\t\xE2\x99\xAA note\n", "T"},
  };
  for (const auto& c : cases) {
    for (const QuestionEncoding encoding : {QuestionEncoding::Utf8, QuestionEncoding::Cp437}) {
      const std::string what =
          std::string(c.What) + (encoding == QuestionEncoding::Utf8 ? ", UTF-8" : ", cp437");
      TemporaryTree tree;
      WorkingDirectory inTree(tree.Root);
      tree.WriteFile("deck.tsv", c.Tsv);
      ConvertOptions options;
      options.Input = "deck.tsv";
      options.Output = "out.xel";
      options.Title = c.Title;
      options.Encoding = encoding;
      const ConvertRun run = Convert(options);
      // Both other results are accepted, because code page 437 may drop cards: in the case of
      // short cards, the one whose question is a single kanji has nothing readable left there.
      EXPECT_NE(run.Status, ExitTrouble) << what << run.Err;
      int files = 0;
      // Goes through the whole folder instead of opening out.xel, so that each file written is
      // checked, whatever its name and however many there are. The input is passed over, being no
      // question file.
      for (const auto& [name, bytes] : FolderBytes(tree.Root)) {
        if (name == "deck.tsv") continue;
        ++files;
        bool loads = false;
        EXPECT_EQ(CheckFindings(tree.Path(name), loads), std::vector<std::string>())
            << what << ": " << name;
        EXPECT_TRUE(loads) << what << ": " << name;
      }
      // Without this the loop above would pass when nothing had been written at all.
      EXPECT_GE(files, 1) << what;
    }
  }
}

}  // namespace

namespace {

// Findings of one kind past the first few are counted, then said once; --verbose lists each.
TEST(ConvertFindingsTest, RepeatedFindingsAreSummarisedUnlessVerbose) {
  TemporaryTree tree;
  WorkingDirectory inTree(tree.Root);
  std::string deck;
  // Twelve cards with a colon in the question, all changed in the same way, so their findings are
  // of one kind and pass the number told one by one.
  for (int card = 1; card <= 12; ++card) deck += "ratio " + std::to_string(card) + ":4\tx\n";
  // One card that is dropped, as its cloze is empty, and two that share another change. With the
  // twelve above that makes 15 records: 14 written, all of them changed, and 1 dropped.
  deck += "{{c1::}}\tcloze of nothing\n;-) a\tnote\n;-) b\tnote\n";
  tree.WriteFile("deck.tsv", deck);
  ConvertOptions options;
  options.Input = "deck.tsv";
  options.Output = "out.xel";
  // Begins with "warning: " so that it does not also match the summing-up line, where the same
  // words follow a quotation mark.
  const std::string colon = "warning: card changed: ':' in the question as ';'";
  const std::string semicolon = "the question begins with ';'";
  for (const bool verbose : {false, true}) {
    options.Verbose = verbose;
    // Both rounds write to the same out.xel, and the second finds the file of the first there.
    options.Force = true;
    const ConvertRun run = Convert(options);
    EXPECT_EQ(run.Status, ExitLost) << run.Err;
    const std::vector<std::string> lines = Lines(run.Err);
    // Counts lines that hold the text anywhere, so the file name and line number in front do not
    // matter. It refers to this round's lines and is not used after them.
    const auto count = [&lines](const std::string& what) {
      return std::count_if(lines.begin(), lines.end(), [&what](const std::string& line) {
        return line.find(what) != std::string::npos;
      });
    };
    // Without --verbose the first 5 are told and the other 7 of the 12 are left to the summing-up
    // line.
    EXPECT_EQ(count(colon), verbose ? 12 : 5) << run.Err;
    EXPECT_EQ(count(semicolon), 2) << run.Err;  // fewer than the few: each told
    // Kept whole, with the number and the quoted kind, so that a wrong count or a mix of two kinds
    // fails the test.
    const std::string more =
        "deck.tsv: warning: and 7 more like \"card changed: ':' in the "
        "question as ';'\" (--verbose lists them all)";
    // With --verbose nothing was held back, so there must be no such line.
    EXPECT_EQ(count(more), verbose ? 0 : 1) << run.Err;
    // Every card counted in the summary, told or not.
    EXPECT_EQ(run.Out, "wrote out.xel: 14 cards (14 changed, 1 dropped)\n");
  }
}

}  // namespace
