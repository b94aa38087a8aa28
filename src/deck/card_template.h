// Anki's card templates: a note's fields put into a template's {{...}} tags as the front and
// the back of a card, and the few protobuf fields of the newest collections' note type
// settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The side a template is rendered for. The answer side leaves out what the question shows:
// {{FrontSide}} and cloze deletions.
enum class CardSide { Question, Answer };

// A rendering stops once it has given this much (the longest record the converter keeps, far
// past a question line's bound), or after this many tags: what a card can show is bounded
// whatever the template repeats.
constexpr std::size_t MaxRenderedBytes = 256 * 1024;
constexpr long MaxRenderedTags = 2000;

// A note type's field names, each with its place (the first of a repeated name).
using FieldPlaces = std::map<std::string, std::size_t, std::less<>>;
FieldPlaces PlacesOfFields(const std::vector<std::string>& names);

// A note's fields: the note type's field names and the note's values, in the same order (the
// values may be fewer; the missing ones are empty).
struct NoteFields {
  const FieldPlaces& Names;
  const std::vector<std::string_view>& Values;

  // The value of the named field; empty when there is none.
  std::string_view Value(std::string_view name) const;
};

// The template with its tags replaced: {{Field}}, {{text:Field}} (tags stripped),
// {{hint:Field}}, {{cloze:Field}} (the text as it stands on the question side, nothing on the
// answer side), {{type:Field}} (nothing on the question side, the value on the answer side)
// and any other filter's field as its value; {{tts ...:Field}}, {{FrontSide}} and special
// fields (Tags, Deck, Card) dropped; {{#Field}}...{{/Field}} kept
// when the field is not empty and {{^Field}}...{{/Field}} when it is. At most MaxRenderedBytes
// (cut there) and MaxRenderedTags.
std::string RenderCardTemplate(std::string_view format, const NoteFields& fields, CardSide side);

// The answer side's own part: what follows its last <hr id=answer> (Anki's rule between the
// front shown again and the back), or all of it when it has none.
std::string_view AfterAnswerRule(std::string_view answer);

// True when a field shows nothing: only blanks, line breaks, empty <div>s and &nbsp;.
bool FieldIsEmpty(std::string_view value);

// The last value of a protobuf message's field by number: a length-delimited one's bytes, a
// varint's number. False when the message holds none or is damaged.
bool ProtobufBytes(std::string_view message, unsigned number, std::string_view& value);
bool ProtobufVarint(std::string_view message, unsigned number, std::uint64_t& value);
