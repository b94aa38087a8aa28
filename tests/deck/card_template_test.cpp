// Card templates filled with a note's fields, the answer rule, and protobuf fields.
#include "deck/card_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/package_fixture.h"

namespace {

using namespace std::string_literals;

TEST(CardTemplateTest, TagsAreReplacedAsTheCardShowsThem) {
  // The value at each index in values belongs to the field at the same index in names, so the two
  // lists must keep the same order. Extra Info holds a break and blanks and Empty holds nothing,
  // which gives the section cases two kinds of empty field.
  const FieldPlaces names = PlacesOfFields({"Front", "Back", "Extra Info", "Empty"});
  const std::vector<std::string_view> values = {"<b>chien</b>", "dog", "  <br> ", ""};
  const NoteFields fields{names, values};
  struct Case {
    std::string Format;
    CardSide Side;
    std::string Expected;
  };
  const Case cases[] = {
      {"{{Front}}", CardSide::Question, "<b>chien</b>"},
      {"{{ Front }} / {{Missing}}.", CardSide::Question, "<b>chien</b> / ."},
      {"{{text:Front}}", CardSide::Question, "chien"},
      {"{{hint:Back}}", CardSide::Question, "dog"},
      {"{{Front}}{{type:Back}}", CardSide::Question, "<b>chien</b>"},
      {"{{Front}}<hr id=answer>{{type:Back}}", CardSide::Answer, "<b>chien</b><hr id=answer>dog"},
      {"{{tts en_US:Back}}{{Back}}", CardSide::Question, "dog"},
      {"{{furigana:Back}}", CardSide::Question, "dog"},  // other filters give the value
      {"{{FrontSide}}<hr id=answer>{{Back}}", CardSide::Answer, "<hr id=answer>dog"},
      {"{{#Back}}B:{{Back}}{{/Back}}{{#Empty}}E{{/Empty}}", CardSide::Question, "B:dog"},
      {"{{^Empty}}none{{/Empty}}{{^Back}}no back{{/Back}}", CardSide::Question, "none"},
      {"{{#Extra Info}}shown{{/Extra Info}}", CardSide::Question, ""},  // a <br> is empty
      {"{{#Back}}{{#Front}}both{{/Front}}{{^Front}}x{{/Front}}{{/Back}}", CardSide::Question,
       "both"},
      {"{{#Empty}}{{#Back}}inner{{/Back}} outer{{/Empty}}after", CardSide::Question, "after"},
      {"{{#Back}}unclosed {{Front}}", CardSide::Question, "unclosed <b>chien</b>"},
      {"stray{{/Back}} {{Back", CardSide::Question, "stray {{Back"},
      {"{{cloze:Front}}", CardSide::Question, "<b>chien</b>"},
      {"{{cloze:Front}}<br>{{Back}}", CardSide::Answer, "<br>dog"},
      {"{{Tags}}{{Deck}}{{Back}}", CardSide::Question, "dog"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(RenderCardTemplate(test.Format, fields, test.Side), test.Expected) << test.Format;
  }
  // Fewer values than fields: the missing ones are empty.
  const std::vector<std::string_view> one = {"solo"};
  // names has four fields and one holds a single value, so Back gives nothing, its inverted
  // section shows the e, and the two bars stay.
  EXPECT_EQ(RenderCardTemplate("{{Front}}|{{Back}}|{{^Back}}e{{/Back}}", {names, one},
                               CardSide::Question),
            "solo||e");
  // Sections nested deeper than the renderer follows do not overflow the stack.
  std::string deep;
  // One section fewer than MaxRenderedTags, so that the bound on tags does not end the rendering
  // before the x. Back holds dog, so each section is shown, and as none is closed the x lies
  // inside all of them.
  for (int depth = 0; depth < MaxRenderedTags - 1; ++depth) deep += "{{#Back}}";
  EXPECT_EQ(RenderCardTemplate(deep + "x", fields, CardSide::Question), "x");
}

TEST(CardTemplateTest, ARenderingStopsAtItsBound) {
  const FieldPlaces names = PlacesOfFields({"Front", "Empty"});
  const std::string big(100000, 'w');
  // The first view points into big, which must outlive it.
  const std::vector<std::string_view> values = {big, ""};
  const NoteFields fields{names, values};
  std::string repeated, empty;
  // The count must be above MaxRenderedTags, or the last case here would reach its closing text.
  // Raising that bound may need a larger count.
  for (int tag = 0; tag < 500000; ++tag) {
    repeated += "{{Front}}";
    empty += "{{Empty}}";
  }
  const std::string shown = RenderCardTemplate(repeated, fields, CardSide::Question);
  EXPECT_EQ(shown, std::string(MaxRenderedBytes, 'w'));
  // Cut before a character, not inside it.
  const std::string accents(MaxRenderedBytes, 'x');
  const std::vector<std::string_view> accented = {"\xC3\xA9\xC3\xA9", ""};
  // accents.substr(3) leaves room for 3 bytes, and the value is two characters of 2 bytes each.
  // The first fits; the 1 byte then left is too little for the second, so the result ends one byte
  // below MaxRenderedBytes.
  EXPECT_EQ(
      RenderCardTemplate(accents.substr(3) + "{{Front}}", {names, accented}, CardSide::Question),
      accents.substr(3) + "\xC3\xA9");
  // Tags that give nothing end the rendering too; the text after them is not reached.
  EXPECT_EQ(RenderCardTemplate(empty + "after", fields, CardSide::Question), "");
}

// What follows the last complete answer rule is given: with a, b and c parted by two rules, that
// is c. The rule may be in capitals and its id quoted. A text without such a rule comes back
// whole.
TEST(CardTemplateTest, TheAnswerRuleKeepsTheBackOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"front<hr id=answer>back", "back"},
      {"front\n\n<hr id=\"answer\">\n\nback", "\n\nback"},
      {"a<HR ID='answer' />b", "b"},
      {"a<hr id=answer>b<hr id=answer>c", "c"},
      {"no rule <hr> here", "no rule <hr> here"},
      {"<hr id=question>x", "<hr id=question>x"},
      {"unclosed <hr id=answer", "unclosed <hr id=answer"},
  };
  for (const auto& [answer, expected] : cases) EXPECT_EQ(AfterAnswerRule(answer), expected);
}

TEST(CardTemplateTest, FieldsThatShowNothingAreEmpty) {
  EXPECT_TRUE(FieldIsEmpty(""));
  EXPECT_TRUE(FieldIsEmpty(" <br>\n<div></div>&nbsp;<BR/>"));
  EXPECT_FALSE(FieldIsEmpty("<br>x"));
  // A picture has no text but does show something, so its tag must not be passed over as breaks
  // and divs are.
  EXPECT_FALSE(FieldIsEmpty("<img src=\"a.png\">"));
}

TEST(CardTemplateTest, ProtobufFieldsAreFoundByNumber) {
  // 300 is 2 * 128 + 44, so its varint is the two bytes AC 02.
  const std::string longText(300, 'q');  // a length of two bytes
  // A key is the field number times 8 plus the wire type: 6 << 3 | 1 is 49, field 6 in 8 fixed
  // bytes, and 7 << 3 | 5 is 61, field 7 in 4. Fields 2 and 9 come after these, so finding them
  // needs each earlier field skipped by its exact width.
  const std::string message = ProtoVarint(1 << 3) + ProtoVarint(1) + ProtoBytes(3, ".card { }") +
                              ProtoVarint(6 << 3 | 1) + std::string(8, '\xFF') +  // fixed 64
                              ProtoVarint(7 << 3 | 5) + "\1\2\3\4"s +             // fixed 32
                              ProtoBytes(2, longText) + ProtoBytes(9, "x") + ProtoBytes(9, "last");
  std::string_view text;
  std::uint64_t number = 0;
  EXPECT_TRUE(ProtobufVarint(message, 1, number));
  EXPECT_EQ(number, 1u);
  EXPECT_TRUE(ProtobufBytes(message, 2, text));
  EXPECT_EQ(text, longText);
  EXPECT_TRUE(ProtobufBytes(message, 9, text));
  EXPECT_EQ(text, "last");  // the last of a repeated field
  EXPECT_FALSE(ProtobufBytes(message, 4, text));
  EXPECT_FALSE(ProtobufBytes(message, 1, text));  // a varint, not bytes
  // Damaged messages: a length beyond the end, a cut varint, a group.
  EXPECT_FALSE(ProtobufBytes(ProtoVarint(1 << 3 | 2) + ProtoVarint(50) + "short", 1, text));
  // The top bit of 0x80 says that another byte follows, but the message ends there.
  EXPECT_FALSE(ProtobufVarint(ProtoVarint(1 << 3) + "\x80", 1, number));
  // Wire type 3 opens a group, which is refused even though the field number is the one asked for.
  EXPECT_FALSE(ProtobufVarint(ProtoVarint(1 << 3 | 3), 1, number));
  EXPECT_FALSE(ProtobufBytes("", 1, text));
}

}  // namespace
