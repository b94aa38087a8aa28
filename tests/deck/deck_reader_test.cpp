// The reader's pure pieces, each a table: the record parser, the wide encodings, Anki's
// answer side, header lines and deck names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/card_rules.h"
#include "deck/csv_record.h"
#include "deck/deck_html.h"
#include "deck/deck_reader.h"
#include "deck/deck_text.h"
#include "deck/findings.h"

namespace {

using Fields = std::vector<std::string>;

// An empty record is one empty field, not none, and a separator at the end opens one more empty
// field: "a,," gives three. A quote opens a quoted field only as the field's first character;
// inside it a doubled quote stands for one, and text after the closing quote joins the field. An
// empty separator splits nothing.
TEST(SplitRecordTest, FieldsAsSpreadsheetsWriteThem) {
  const struct {
    std::string Record, Separator;
    Fields Expected;
    bool Open = false;  // a quoted field goes on past the end
  } cases[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,", ",", {"a", "", ""}},
      {"", ",", {""}},
      {"\"a,b\",c", ",", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", ",", {"say \"hi\"", "x"}},
      {"a\"b\",c", ",", {"a\"b\"", "c"}},  // a quote inside an unquoted field is text
      {"\"closed\"tail,x", ",", {"closedtail", "x"}},
      {"\"open,field", ",", {"open,field"}, true},
      {"dix-sept - seventeen", " - ", {"dix-sept", "seventeen"}},
      {"a\t\tb", "\t", {"a", "", "b"}},
      {"Haus=house=home", "=", {"Haus", "house", "home"}},
      {"a;b", "", {"a;b"}},
  };
  for (const auto& c : cases) {
    // Filled beforehand with five strings, more than any case expects, so a split that leaves old
    // fields behind fails.
    Fields fields = {"old", "buffers", "kept", "here", "too"};
    EXPECT_EQ(SplitRecord(c.Record, c.Separator, fields), c.Open) << c.Record;
    EXPECT_EQ(fields, c.Expected) << c.Record;
  }
}

// The fourth argument says that the record goes on inside the field left open, so the same vector
// must be passed each time: its last field grows, with a newline put in at each join, and "x"
// before it stays.
TEST(SplitRecordTest, AQuotedFieldGoesOnOverLines) {
  Fields fields;
  EXPECT_TRUE(SplitRecord("x,\"first", ",", fields));
  EXPECT_TRUE(SplitRecord("second", ",", fields, true));
  EXPECT_FALSE(SplitRecord("third\",y", ",", fields, true));
  EXPECT_EQ(fields, (Fields{"x", "first\nsecond\nthird", "y"}));
}

TEST(SplitRecordTest, AnyNumberOfFields) {
  std::string record = "1";
  for (int field = 2; field <= 1100; ++field) {
    record += ',';
    record += std::to_string(field);
  }
  Fields fields;
  SplitWholeRecord(record, ",", fields);
  // An assertion that ends the test, since the next line would read past the end of a shorter
  // vector.
  ASSERT_EQ(fields.size(), 1100u);
  EXPECT_EQ(fields[1099], "1100");
}

// Names match in any case and with blanks around them, yet a text that is no name comes back
// exactly as given: " - " keeps its blanks. The third form of a tab is a backslash and a 't', two
// characters.
TEST(SeparatorNamedTest, NamesAndTexts) {
  const struct {
    std::string Name, Separator;
  } cases[] = {{"Tab", "\t"},  {"\\t", "\t"},  {" Semicolon ", ";"}, {"comma", ","}, {"Pipe", "|"},
               {"space", " "}, {"colon", ":"}, {" - ", " - "},       {"::", "::"},   {"\t", "\t"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SeparatorNamed(c.Name), c.Separator) << c.Name;
}

TEST(WideEncodingTest, ToldByTheByteOrderMarkOrTheZeroBytes) {
  using namespace std::string_literals;
  // The 's' suffix keeps the zero bytes; a plain literal would end at the first. Some literals are
  // split because a hex escape would take a following 'a' or 'b' as one more of its digits.
  const struct {
    std::string Start;
    WideEncoding Expected;
    // Length of the byte order mark in bytes, 0 without one. UTF-32's little-endian mark starts
    // with the whole of UTF-16's, FF FE, so the two zero bytes after it decide between 4 and 2.
    std::size_t Mark;
  } cases[] = {
      {"\xFF\xFE"
       "a\0b\0"s,
       WideEncoding::Utf16Le, 2},
      {"\xFE\xFF\0a\0b"s, WideEncoding::Utf16Be, 2},
      {"\xFF\xFE\0\0a\0\0\0"s, WideEncoding::Utf32Le, 4},
      {"\0\0\xFE\xFF\0\0\0a"s, WideEncoding::Utf32Be, 4},
      {"q\0:\0a\0\n\0"s, WideEncoding::Utf16Le, 0},
      {"\0q\0:\0a\0\n"s, WideEncoding::Utf16Be, 0},
      {"q\0\0\0:\0\0\0a\0\0\0"s, WideEncoding::Utf32Le, 0},
      {"\0\0\0q\0\0\0:\0\0\0a"s, WideEncoding::Utf32Be, 0},
      {"plain text : here\n"s, WideEncoding::None, 0},
      {"\xEF\xBB\xBFutf-8 : bom\n"s, WideEncoding::None, 0},
      {std::string(64, '\0'), WideEncoding::None, 0},  // a hole is no text
  };
  for (const auto& c : cases) {
    // A length no case expects, so a call that leaves the mark unset fails even where 0 is right.
    std::size_t mark = 99;
    EXPECT_EQ(WideEncodingOf(c.Start, mark), c.Expected) << testing::PrintToString(c.Start);
    EXPECT_EQ(mark, c.Mark);
  }
}

TEST(WideEncodingTest, DecodedToUtf8InPieces) {
  using namespace std::string_literals;
  // The surrogate pair traced: 3D D8 00 DE is D83D DE00 in little-endian units, and 0x10000 + 0x3D
  // * 0x400 + 0x200 is U+1F600, four bytes in UTF-8. A half alone becomes U+FFFD.
  const struct {
    std::string Bytes;
    WideEncoding Encoding;
    std::string Utf8;
  } cases[] = {
      {"c\0\xE9\0"s, WideEncoding::Utf16Le, "c\xC3\xA9"},
      {"\0c\0\xE9"s, WideEncoding::Utf16Be, "c\xC3\xA9"},
      {"\x3D\xD8\x00\xDE"s, WideEncoding::Utf16Le, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\x00\xDE"
       "a\0"s,
       WideEncoding::Utf16Le,
       "\xEF\xBF\xBD"
       "a"},  // a lone low half
      {"\x00\xF6\x01\x00"s, WideEncoding::Utf32Le, "\xF0\x9F\x98\x80"},
      {"\0\0\0a\0\x11\0\0"s, WideEncoding::Utf32Be, "a\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    std::string whole;
    EXPECT_EQ(AppendWideAsUtf8(c.Bytes, c.Encoding, true, whole), c.Bytes.size());
    EXPECT_EQ(whole, c.Utf8) << testing::PrintToString(c.Bytes);
    // Fed a byte at a time, the decoding takes only whole characters and gives the same.
    std::string pieces, pending;
    for (const char byte : c.Bytes) {
      pending += byte;
      // The return value is the number of bytes used, so just those leave the buffer and an
      // unfinished character waits for its next byte.
      pending.erase(0, AppendWideAsUtf8(pending, c.Encoding, false, pieces));
    }
    // The flag now says that no more bytes come, so anything still held back is settled instead of
    // waited for.
    AppendWideAsUtf8(pending, c.Encoding, true, pieces);
    EXPECT_EQ(pieces, c.Utf8) << testing::PrintToString(c.Bytes);
  }
}

// The last rule counts, so of two only "c" is left. Case and quoting of the tag do not matter, and
// blanks after it stay. A plain hr, or a tag without its '>', leaves the field whole.
TEST(AnswerSideTest, TheBackAfterAnkisAnswerRule) {
  const struct {
    std::string Field, Back;
  } cases[] = {{"front<hr id=answer>back", "back"},        {"front<hr id=\"answer\">back", "back"},
               {"front <HR ID='answer' /> back", " back"}, {"a<hr id=answer>b<hr id=answer>c", "c"},
               {"just an answer", "just an answer"},       {"one<hr>two", "one<hr>two"},
               {"x<hr id=answer", "x<hr id=answer"}};
  for (const auto& c : cases) EXPECT_EQ(AnswerSide(c.Field), c.Back) << c.Field;
}

TEST(DeckHeaderTest, HeaderLinesAndDeckNames) {
  // One header gathers what all the lines say; a line that returns false is not a header line.
  DeckHeader header;
  EXPECT_TRUE(ReadHeaderLine("#separator:Pipe", header));
  EXPECT_TRUE(ReadHeaderLine("#html:false", header));
  EXPECT_TRUE(ReadHeaderLine("#deck:Languages::French::Verbs", header));
  EXPECT_TRUE(ReadHeaderLine("#tags column:3", header));
  EXPECT_TRUE(ReadHeaderLine("#guid column:1999", header));
  EXPECT_FALSE(ReadHeaderLine("# a comment", header));
  EXPECT_FALSE(ReadHeaderLine("France\tParis", header));
  EXPECT_EQ(header.Separator, "Pipe");
  EXPECT_EQ(header.Html, 0);
  // Both kinds of column land in one list, in the order of their lines.
  EXPECT_EQ(header.SpecialColumns, (std::vector<int>{3, 1999}));
  const struct {
    std::string Name, Title;
  } names[] = {
      {"Languages::French::Verbs", "Verbs"}, {"Capitals", "Capitals"}, {"A:: B ", "B"}, {"", ""}};
  for (const auto& n : names) EXPECT_EQ(TitleOfDeckName(n.Name), n.Title) << n.Name;
}

// The card rules on one record each, as any record producer feeds them.
TableLayout Layout(int question, int answer, bool skipFirstRow = false, int html = -1) {
  TableLayout layout;
  // Columns count from 1: Layout(2, 3) asks with the record's second field and answers with its
  // third.
  layout.QuestionColumn = question;
  layout.AnswerColumn = answer;
  layout.SkipFirstRow = skipFirstRow;
  layout.Html = html;
  return layout;
}

TEST(CardRulesTest, ARecordsCards) {
  using Cards = std::vector<std::pair<std::string, std::string>>;
  const struct {
    Fields Record;
    TableLayout Layout;
    Cards Expected;  // in code page 437, the form these rules are asked for
    // A record with a blank or absent answer counts as dropped, a skipped first row does not. The
    // Cyrillic question counts in both.
    long Dropped = 0, QuestionMarks = 0;
  } cases[] = {
      {{"q", "a", "more"}, {}, {{"q", "a"}}},
      {{"tag", "<b>Q</b>", "A<br>B"}, Layout(2, 3), {{"Q", "A / B"}}},
      // Emphasis as Xel's, where it pairs up and does not begin the side; literal brackets
      // as code page 437's '«' and '»'; formulas as text, without their markers.
      {{"a <i>b</i> c", "x <b>y"}, {}, {{"a <b> c", "x <y>"}}},
      {{"{{c1::<b>x</b>}} is", "a"}, {}, {{"[...] is", "x"}}},
      {{"is 3 &lt; 4?", "a -> b"}, {}, {{"is 3 \xAE 4?", "a -\xAF b"}}},
      {{"<b>x &lt; y</b>", "<u>z</u> w"}, Layout(1, 2, false, 1), {{"x \xAE y", "z w"}}},
      {{"\\(C^{2}\\) is", "[$]\\frac{1}{x}[/$] or \\[x \\lt y\\]"},
       {},
       {{"C\xFD is", "1/x or x \xAE y"}}},
      {{"{{c1::x}} and {{c2::y}}", "extra"}, {}, {{"[...] and y", "x"}, {"x and [...]", "y"}}},
      {{"front", "front<hr id=answer>back"}, Layout(1, 2, false, 1), {{"front", "back"}}},
      {{"caf\xC3\xA9", "[sound:a.mp3] b "}, {}, {{"caf\x82", "b"}}},
      {{"q", " "}, {}, {}, 1},
      {{"\xD0\xB6\xD0\xB6", "a"}, {}, {}, 1, 1},  // Cyrillic: only '?' in code page 437
      {{"q", "a"}, Layout(1, 2, true), {}},       // the first row: column names
      {{"only"}, {}, {}, 1},
  };
  std::vector<std::string> findings;
  // Points at a local vector, so it must be set back to null before the test returns.
  CollectedFindings = &findings;
  for (const auto& c : cases) {
    // New rules for each case, so the counts start again and the first record is again the first
    // row.
    CardRules rules;
    rules.Start("deck", false, true);
    rules.SetLayout(c.Layout);
    rules.SetEncoding(QuestionEncoding::Cp437);
    Fields fields = c.Record;
    rules.TakeRecord(fields, 1);
    Cards cards;
    // One record can give several cards, as the note with c1 and c2 does, so cards are drawn until
    // none is left.
    for (DeckCard card; rules.NextCard(card);) cards.emplace_back(card.Question, card.Answer);
    EXPECT_EQ(cards, c.Expected) << c.Record[0];
    EXPECT_EQ(rules.Dropped(), c.Dropped) << c.Record[0];
    EXPECT_EQ(rules.QuestionMarkCards(), c.QuestionMarks) << c.Record[0];
  }
  CollectedFindings = nullptr;
}

// A cloze note of many numbers gives its cards one at a time, each whole.
TEST(CardRulesTest, ClozeCardsOneAtATime) {
  std::string note;
  for (int number = 1; number <= 1000; ++number) {
    note += "{{c" + std::to_string(number) + "::w" + std::to_string(number) + "}} ";
  }
  CardRules rules;
  rules.Start("deck", true, true);  // reversed: the deletion asks
  rules.TakeTexts(note, "", 7);
  int count = 0;
  for (DeckCard card; rules.NextCard(card);) {
    ++count;
    std::string expected = "w";  // appended: GCC 12 warns falsely of "w" + string
    expected += std::to_string(count);
    EXPECT_EQ(card.Question, expected);
    // Every card carries the line its note was given with.
    EXPECT_EQ(card.Line, 7);
  }
  // Needed because the loop's own checks would pass if no card came at all.
  EXPECT_EQ(count, 1000);
}

TEST(DeckHtmlTest, NestingOfAnyDepthKeepsItsText) {
  // Depths on both sides of 256, then ones deep enough to strain a walk that calls itself for each
  // level.
  for (const int depth : {255, 256, 257, 5000, 80000}) {
    std::string html;
    for (int level = 0; level < depth; ++level) html += "<b>";
    html += "deep";
    DroppedMedia dropped;
    // However many bold tags are open, one pair of marks comes out, closed at the end of the text
    // though no tag is.
    EXPECT_EQ(HtmlToText(html, dropped), "<deep>") << depth;  // emphasis, as Xel marks it
  }
}

}  // namespace
