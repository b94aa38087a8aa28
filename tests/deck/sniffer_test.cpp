// The sniffer over small decks in the shapes users have: the separator, the header and the
// columns each of them gets.
#include "deck/sniffer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at every separator, without quotes: the decks below hold none.
void PlainSplit(std::string_view record, std::string_view separator,
                std::vector<std::string>& fields) {
  // An empty field is still a field: "2,Nomen,朋友,péngyou,Freund," holds five commas and gives six
  // fields, the last one "". An empty record gives one empty field, so a split row is never
  // without a first field. Fields are appended to whatever the vector already holds.
  std::size_t start = 0;
  // The separator must not be empty. An empty one is found at start itself and moves start on by
  // 0, so the loop would not end.
  for (std::size_t at; (at = record.find(separator, start)) != std::string_view::npos;
       start = at + separator.size()) {
    fields.emplace_back(record.substr(start, at - start));
  }
  fields.emplace_back(record.substr(start));
}

// getline drops the '\n' and reports no further line after a final one, so a deck ending in a line
// break gets no empty record at its end.
std::vector<std::string> Records(const std::string& deck) {
  std::vector<std::string> records;
  std::istringstream lines(deck);
  for (std::string line; std::getline(lines, line);) records.push_back(line);
  return records;
}

std::vector<std::vector<std::string>> Rows(const std::string& deck, std::string_view separator) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& record : Records(deck)) {
    // The row is added empty first and then split into in place.
    rows.emplace_back();
    PlainSplit(record, separator, rows.back());
  }
  return rows;
}

// Fields, Question and Answer go together with Separator: columns count from 1, and 0 stands for
// none. Where Separator is "", the test compares only Separator and Fields and leaves the header
// and the columns unchecked.
struct DeckCase {
  const char* What;
  std::string Deck;
  std::string Separator;  // as sniffed; "" when none fits
  int Fields;
  bool Header;
  int Question, Answer;  // the columns below the header
};

// Fields is the count the deck as a whole is expected to get, not the highest of any line. With
// ":" the record "2:1 : two to one" splits into three pieces, "2", "1 " and " two to one", yet its
// deck is expected to have 2 fields. Several decks hold a second candidate on purpose, such as the
// commas inside answers of a ';' deck.
const DeckCase Decks[] = {
    {"a European spreadsheet's ';' CSV, commas in its answers",
     "Frage;Antwort\n"
     "Wie heißt du?;Ich heiße Anna, und du?\n"
     "Wo wohnst du?;In Berlin, seit zwei Jahren.\n"
     "Was machst du gern?;Ich lese gern.\n"
     "Wie alt bist du?;Ich bin 25, fast 26.\n",
     ";", 2, true, 1, 2},
    {"a number-first TSV",
     "100\tpadre\tfather\n"
     "101\tmadre\tmother\n"
     "102\thermano\tbrother, sibling\n"
     "103\tcasa\thouse\n",
     "\t", 3, false, 2, 3},
    {"a number-first TSV with its column names",
     "Rang\tEspañol\tEnglish\n"
     "1\tde\tof, from\n"
     "2\tla\tthe\n"
     "3\tque\tthat, which\n",
     "\t", 3, true, 2, 3},
    {"a six-column CSV whose text begins in its third column",
     "Chapter,Type,Hanzi,Pinyin,German,Audio\n"
     "1,Nomen,老师,lǎoshī,Lehrer,[sound:laoshi.mp3]\n"
     "1,Verb,学习,xuéxí,lernen,[sound:xuexi.mp3]\n"
     "1,Nomen,学生,xuésheng,Schüler,[sound:xuesheng.mp3]\n"
     "2,Verb,吃,chī,essen,[sound:chi.mp3]\n"
     "2,Nomen,朋友,péngyou,Freund,\n",
     ",", 6, true, 3, 4},
    {"word,examples",
     "word,examples\n"
     "serendipity,Finding it was pure serendipity.\n"
     "ephemeral,Fame in the age of the internet is ephemeral.\n"
     "ubiquitous,Phones have become ubiquitous.\n",
     ",", 2, true, 1, 2},
    {"mot;traduction",
     "mot;traduction\n"
     "le chat;the cat\n"
     "la maison;the house\n"
     "un chien;a dog\n"
     "bonjour;hello\n"
     "merci beaucoup;thank you very much\n",
     ";", 2, true, 1, 2},
    {"the same without its header",
     "le chat;the cat\n"
     "la maison;the house\n"
     "un chien;a dog\n"
     "bonjour;hello\n"
     "merci beaucoup;thank you very much\n",
     ";", 2, false, 1, 2},
    {"word=translation, a few lines without it",
     "Haus=house\n"
     "porte-monnaie=wallet\n"
     "Hund=dog\n"
     "# Lektion 2\n"
     "gehen=to go\n"
     "Katze=cat\n",
     "=", 2, false, 1, 2},
    {"term - definition, the terms holding '-'",
     "dix-sept - seventeen\n"
     "vingt-et-un - twenty-one\n"
     "arc-en-ciel - rainbow, arch\n"
     "après-midi - afternoon\n",
     " - ", 2, false, 1, 2},
    {"term – definition with an en dash",
     "Abend – evening\n"
     "Morgen – morning, tomorrow\n"
     "Nacht – night\n",
     " \xE2\x80\x93 ", 2, false, 1, 2},
    {"question : answer, a colon in one answer",
     "France : Paris\n"
     "Italy : Rome\n"
     "2:1 : two to one\n"
     "Spain : Madrid\n",
     ":", 2, false, 1, 2},
    {"a header in Latin letters above another script, a common word among the answers",
     "Hindi,English\n"
     "\xE0\xA4\xB9\xE0\xA4\xBE\xE0\xA4\x81,Yes\n"
     "\xE0\xA4\xA8\xE0\xA4\xB9\xE0\xA5\x80\xE0\xA4\x82,No\n"
     "\xE0\xA4\xB8\xE0\xA4\xB9\xE0\xA5\x80,Correct\n"
     "\xE0\xA4\x97\xE0\xA4\xB2\xE0\xA4\xA4,Wrong\n"
     "\xE0\xA4\x98\xE0\xA4\xB0,House\n",
     ",", 2, true, 1, 2},
    {"no separator in most lines",
     "just words\n"
     "more words here\n"
     "one=two\n",
     "", 0, false, 0, 0},
};

// The three steps run in the order they depend on each other: separator, header, columns. Each
// later step is fed the expected result of the earlier one, not the sniffed one, so a wrong
// separator does not also show up as a wrong header and wrong columns.
TEST(Sniffer, TheShapesOfUsersDecks) {
  for (const DeckCase& deck : Decks) {
    SCOPED_TRACE(deck.What);
    std::vector<std::string> records = Records(deck.Deck);
    // Lines starting with '#' are taken out here, before sniffing, so "# Lektion 2" does not count
    // as a line without '='. On an empty record, record[0] reads the terminating '\0', so the test
    // is valid there too.
    std::erase_if(records, [](const std::string& record) { return record[0] == '#'; });
    const SeparatorChoice separator = SniffSeparator(records, PlainSplit);
    EXPECT_EQ(separator.Separator, deck.Separator);
    EXPECT_EQ(separator.Fields, deck.Fields);
    // With no separator there are no rows to go on with, and PlainSplit cannot work with an empty
    // one.
    if (deck.Separator.empty()) continue;
    std::vector<std::vector<std::string>> rows = Rows(deck.Deck, deck.Separator);
    // Rows starts from the deck's text again, so the '#' lines have to go a second time. row[0]
    // exists because a split yields at least one field.
    std::erase_if(rows, [](const auto& row) { return row[0][0] == '#'; });
    EXPECT_EQ(SniffHeader(rows), deck.Header);
    // SniffHeader needs the first row and SniffColumns must not see it when it is a header, so it
    // is removed between the two calls.
    if (deck.Header) rows.erase(rows.begin());
    const ColumnChoice columns = SniffColumns(rows);
    EXPECT_EQ(columns.Question, deck.Question);
    EXPECT_EQ(columns.Answer, deck.Answer);
  }
}

// Column choice alone, over comma decks without headers. In the category deck the first column has
// three distinct values in six rows and gives way to columns 2 and 3, while "true" and "false"
// repeat as well but stay the answer, since only the question stands beside them. With a single
// text column both results are 0.
TEST(Sniffer, ColumnsPassedOver) {
  const struct {
    const char* What;
    std::string Deck;
    int Question, Answer;
  } cases[] = {
      {"identifiers, URLs and images",
       "f8Kx#1q,https://example.org/haus,Haus,<img src=\"haus.png\">,house\n"
       "a9_Lm2P,https://example.org/hund,Hund,<img src=\"hund.png\">,dog\n"
       "Qz$7v0w,www.example.org/katze,Katze,<img src=\"katze.png\"> ,cat\n",
       3, 5},
      {"sounds first, a mostly empty column between",
       "[sound:haus.mp3],Haus,,house\n"
       "[sound:hund.mp3],Hund,Tier,dog\n"
       "[sound:katze.mp3] [sound:katze2.mp3],Katze,,cat\n",
       2, 4},
      {"a column of categories first",
       "noun,Haus,house\nverb,gehen,to go\nnoun,Hund,dog\nadj,gut,good\nnoun,Katze,cat\n"
       "verb,essen,to eat\n",
       2, 3},
      {"repeated answers kept where no other column holds text",
       "Paris is in France,true\nRome is in Spain,false\nBerlin is in Austria,false\n"
       "Madrid is in Spain,true\n",
       1, 2},
      {"numbers and one text column: no choice", "1,Haus,12\n2,Hund,13\n3,Katze,14\n", 0, 0},
      {"rows of unequal length", "Haus,house\nHund\nKatze,cat,noun\n", 1, 2},
      {"terms before sentences, a copy of the question passed over",
       "Haus,Das Haus ist alt und gross.,haus,house\n"
       "Hund,Der Hund bellt laut im Garten.,hund,dog\n"
       "Katze,Die Katze schlaeft auf dem Sofa.,katze,cat\n"
       "gehen,Wir gehen heute nach Hause.,gehen,to go\n",
       1, 4},
  };
  for (const auto& c : cases) {
    // Rows does not pad: "Hund" alone gives a row of one field and "Katze,cat,noun" one of three,
    // so SniffColumns is given rows shorter and longer than the first.
    const ColumnChoice columns = SniffColumns(Rows(c.Deck, ","));
    EXPECT_EQ(columns.Question, c.Question) << c.What;
    EXPECT_EQ(columns.Answer, c.Answer) << c.What;
  }
}

// A header's answer column, named among others, and the question chosen beside it.
TEST(Sniffer, AnAnswerAHeaderNames) {
  const auto rows = Rows("Haus,Das Haus ist alt.,house\nHund,Der Hund bellt.,dog\n", ",");
  // The 3 counts from 1 as the results do: "Haus" is column 1, the sentence column 2, "house"
  // column 3. The answer is expected back unchanged, and the question goes to the term and not to
  // the sentence beside it.
  const ColumnChoice columns = SniffColumns(rows, 3);
  EXPECT_EQ(columns.Question, 1);
  EXPECT_EQ(columns.Answer, 3);
}

// A list is unwrapped only when its items are quoted and parted by commas; the items are then
// joined with ", ". A comma inside an item stays as it is, so ['it\'s', "x, y"] has two items but
// reads "it's, x, y". Blanks around the brackets go too. Numbers, a sound tag, an unclosed list, a
// missing comma and an empty list are left as they were.
TEST(Sniffer, ListLiteralsAreUnwrapped) {
  const struct {
    std::string Field, Read;
    bool Unwrapped;
  } cases[] = {
      {"['\xD0\xBE\xD1\x82']", "\xD0\xBE\xD1\x82", true},
      {" [\"a\", \"b\"] ", "a, b", true},
      {"['it\\'s', \"x, y\"]", "it's, x, y", true},
      {"[sound:a.mp3]", "[sound:a.mp3]", false},
      {"[1, 2]", "[1, 2]", false},
      {"['open'", "['open'", false},
      {"['a' 'b']", "['a' 'b']", false},
      {"[]", "[]", false},
  };
  for (const auto& c : cases) {
    // UnwrapListLiteral rewrites its argument, so it gets a copy. The text is compared after a
    // refusal as well, which shows that a refused field is left untouched.
    std::string field = c.Field;
    EXPECT_EQ(UnwrapListLiteral(field), c.Unwrapped) << c.Field;
    EXPECT_EQ(field, c.Read) << c.Field;
  }
}

// Each deck lacks a different sign of a header, and the expected result is false for each. The
// single row "Frage;Antwort" has nothing below it to differ from, though the same words are a
// header above the question deck in Decks.
TEST(Sniffer, FirstRowsThatAreNoHeader) {
  for (const std::string deck : {
           // Values repeated below: the first row is data of the same column.
           "noun;Haus;house\nverb;gehen;to go\nnoun;Hund;dog\nverb;essen;to eat\n",
           // Single words throughout, the first no shorter or longer than the others.
           "Haus;house\nHund;dog\nKatze;cat\nBaum;tree\nMaus;mouse\n",
           // Sentences above sentences.
           "Wie heißt du?;Ich heiße Anna.\nWo wohnst du?;In Berlin.\nWie alt bist du?;Ich bin "
           "25.\n",
           // A single row.
           "Frage;Antwort\n",
           // A column of mixed kinds below, none of them text.
           "Wort;Zahl\nHund;12\nKatze;x7\nMaus;http://a.b\n",
       }) {
    EXPECT_FALSE(SniffHeader(Rows(deck, ";"))) << deck;
  }
}

}  // namespace
