/*
 * Renders a card side from a template and a note's fields, and reads single fields out of protobuf
 * messages. RenderCardTemplate drives Renderer::Part, which walks the template tag by tag, calls
 * itself for sections and passes other tags to Replace; both look values up through
 * NoteFields::Value and share one output, tag count and cut flag. The protobuf getters are
 * separate and rest on WalkProtobuf. Field values and protobuf bytes are passed as views, so the
 * strings behind them must outlive their use.
 */
#include "deck/card_template.h"

#include <algorithm>
#include <cstddef>

namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Only text is lowered, so start must already be in lower case: "<BR>" matches "<br>", but a start
// of "<BR>" would match nothing.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(),
                                                   [](char a, char b) { return a == Lower(b); });
}

// The text without its tags.
std::string WithoutTags(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    // A '>' outside a tag is kept as text, while a '<' that is not closed drops all that follows:
    // "a > b<i>c" gives "a > bc".
    if (c == '<') {
      inTag = true;
    } else if (c == '>' && inTag) {
      inTag = false;
    } else if (!inTag) {
      text += c;
    }
  }
  return text;
}

// Sections nest no deeper than this; deeper section tags are ignored.
constexpr int MaxDepth = 64;

struct Renderer {
  std::string_view Format;
  const NoteFields& Fields;
  CardSide Side;
  std::string Out;
  long Tags = 0;
  bool Cut = false;  // the output reached its bound

  // Whether the rendering has given all it may: then it ends.
  bool Full() const { return Cut || Tags >= MaxRenderedTags; }
  // Appends the text, cut at the bound before a character's first byte (UTF-8 stays whole).
  void Append(std::string_view text) {
    // Cannot wrap below zero, as each append is held to the room left.
    std::size_t room = MaxRenderedBytes - Out.size();
    // text[room] is the first byte left out. With room for 5 bytes and a three-byte character at
    // bytes 4 to 6, byte 5 is a continuation byte, so room falls to 4 and the whole character is
    // left out.
    if (text.size() > room) {
      while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
      text = text.substr(0, room);
      Cut = true;
    }
    Out.append(text);
  }

  // A {{tag}}'s replacement, appended to Out.
  void Replace(std::string_view tag) {
    std::string_view name = tag;
    std::vector<std::string_view> filters;
    // Each colon ends a filter and the last piece is the field name: "cloze:text:Front" gives the
    // filters "cloze" and "text" and the name "Front".
    for (std::size_t colon; (colon = name.find(':')) != std::string_view::npos;) {
      filters.push_back(Trim(name.substr(0, colon)));
      name = name.substr(colon + 1);
    }
    name = Trim(name);
    const std::string_view value = Fields.Value(name);
    bool text = false;
    // Nothing is appended until all filters are seen, so one that drops the field wins wherever it
    // stands.
    for (const std::string_view filter : filters) {
      // On the front {{type:Field}} is a box to type into; on the back it shows the answer.
      if ((filter == "type" && Side == CardSide::Question) || filter.starts_with("tts")) return;
      if (filter == "cloze" || filter == "cloze-only") {
        if (Side == CardSide::Answer) return;
      } else if (filter == "text") {
        text = true;
      }
    }
    if (text) {
      Append(WithoutTags(value.substr(0, MaxRenderedBytes)));
    } else {
      Append(value);
    }
  }

  // Renders from at up to the {{/closing}} tag (or the end), appending only when shown; at is
  // left after the closing tag.
  void Part(std::size_t& at, std::string_view closing, bool shown, int depth) {
    while (at < Format.size()) {
      if (Full()) {
        // Moving to the end makes the enclosing Part calls and the loop in RenderCardTemplate stop
        // as well.
        at = Format.size();
        return;
      }
      const std::size_t open = Format.find("{{", at);
      const std::size_t close = open == std::string_view::npos ? open : Format.find("}}", open + 2);
      // A "{{" that is not closed is plain text, shown with the rest of the template.
      if (close == std::string_view::npos) {
        if (shown) Append(Format.substr(at));
        at = Format.size();
        return;
      }
      if (shown) Append(Format.substr(at, open - at));
      const std::string_view tag = Trim(Format.substr(open + 2, close - open - 2));
      at = close + 2;
      ++Tags;
      // Also guards front() below, which needs at least one character.
      if (tag.empty()) continue;
      const char kind = tag.front();
      if ((kind == '#' || kind == '^') && depth < MaxDepth) {
        const std::string_view name = Trim(tag.substr(1));
        const bool empty = FieldIsEmpty(Fields.Value(name));
        // A hidden section is still walked, so that its own closing tag is found and nested
        // sections stay hidden. Without a closing tag it runs to the end of the template.
        Part(at, name, shown && (kind == '#' ? !empty : empty), depth + 1);
      } else if (kind == '/') {
        if (Trim(tag.substr(1)) == closing) return;  // a stray closing tag shows nothing
      } else if (shown && kind != '#' && kind != '^') {
        Replace(tag);
      }
    }
  }
};

// Seven bits a byte, lowest first, the top bit telling that more follow: 0x85 0x02 is 5 + (2 << 7)
// = 261. Input that ends early or goes on past ten bytes fails.
bool ReadVarint(std::string_view& bytes, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (bytes.empty()) return false;
    const auto byte = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Walks the message's fields, calling found(number, wireType, bytes, varint) for each; false
// when the message is damaged.
template <typename Found>
bool WalkProtobuf(std::string_view message, Found found) {
  while (!message.empty()) {
    std::uint64_t key = 0, number = 0;
    if (!ReadVarint(message, key)) return false;
    // The key's low three bits are the wire type and the rest the field number: 0x1A is field 3,
    // type 2.
    std::string_view bytes;
    switch (key & 7) {
      case 0:
        if (!ReadVarint(message, number)) return false;
        break;
      case 1:
      case 5: {
        const std::size_t size = (key & 7) == 1 ? 8 : 4;
        if (message.size() < size) return false;
        bytes = message.substr(0, size);
        message.remove_prefix(size);
        break;
      }
      case 2:
        // The length is checked first, since remove_prefix past the end is undefined.
        if (!ReadVarint(message, number) || number > message.size()) return false;
        bytes = message.substr(0, number);
        message.remove_prefix(number);
        break;
      default:
        return false;  // groups are not used by these messages
    }
    found(key >> 3, key & 7, bytes, number);
  }
  return true;
}

}  // namespace

FieldPlaces PlacesOfFields(const std::vector<std::string>& names) {
  FieldPlaces places;
  // emplace leaves an existing entry alone, which is what keeps the first place of a repeated
  // name.
  for (std::size_t index = 0; index < names.size(); ++index) places.emplace(names[index], index);
  return places;
}

std::string_view NoteFields::Value(std::string_view name) const {
  const auto place = Names.find(name);
  return place != Names.end() && place->second < Values.size() ? Values[place->second]
                                                               : std::string_view();
}

std::string RenderCardTemplate(std::string_view format, const NoteFields& fields, CardSide side) {
  Renderer renderer{format, fields, side, {}};
  // Part can return before the end at the top level: a "{{/}}" has an empty name, equal to the
  // empty closing. The loop then resumes after that tag.
  std::size_t at = 0;
  while (at < format.size()) renderer.Part(at, {}, true, 0);
  return std::move(renderer.Out);
}

std::string_view AfterAnswerRule(std::string_view answer) {
  std::size_t after = std::string_view::npos;
  // Later matches overwrite after, so the last rule wins. <HR id="answer" /> is reduced to
  // "hrid=answer" before it is compared.
  for (std::size_t at = 0; (at = answer.find('<', at)) != std::string_view::npos; ++at) {
    const std::size_t end = answer.find('>', at);
    if (end == std::string_view::npos) break;
    std::string tag;  // lower case, without quotes and blanks
    for (const char c : answer.substr(at + 1, end - at - 1)) {
      if (c != '"' && c != '\'' && c != ' ' && c != '/') tag += Lower(c);
    }
    if (tag == "hrid=answer") after = end + 1;
  }
  return after == std::string_view::npos ? answer : answer.substr(after);
}

bool FieldIsEmpty(std::string_view value) {
  static constexpr std::string_view Nothing[] = {"<br>",  "<br/>",  "<br />",
                                                 "<div>", "</div>", "&nbsp;"};
  while (!value.empty()) {
    const char c = value.front();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      value.remove_prefix(1);
      continue;
    }
    // Any text or other tag, such as an <img>, makes the field count as filled.
    const auto* piece =
        std::find_if(std::begin(Nothing), std::end(Nothing),
                     [value](std::string_view n) { return StartsWithNoCase(value, n); });
    if (piece == std::end(Nothing)) return false;
    value.remove_prefix(piece->size());
  }
  return true;
}

// value may be overwritten even when the result is false, since damage can follow a field already
// found; use it only on true.
bool ProtobufBytes(std::string_view message, unsigned number, std::string_view& value) {
  bool found = false;
  const bool whole = WalkProtobuf(
      message, [&](std::uint64_t field, std::uint64_t wire, std::string_view bytes, std::uint64_t) {
        if (field == number && wire == 2) {
          value = bytes;
          found = true;
        }
      });
  return whole && found;
}

bool ProtobufVarint(std::string_view message, unsigned number, std::uint64_t& value) {
  bool found = false;
  const bool whole = WalkProtobuf(
      message, [&](std::uint64_t field, std::uint64_t wire, std::string_view, std::uint64_t n) {
        if (field == number && wire == 0) {
          value = n;
          found = true;
        }
      });
  return whole && found;
}
