// YAML decks: libyaml's events feed the data rows. An alias is read as an empty value, never
// expanded, so that a small file cannot stand for a huge one.
#include <yaml.h>

#include "deck/formats/data_rows.h"
#include "deck/formats/readers.h"
#include "deck/line_source.h"

namespace {

// The parser, freed on every return.
struct YamlParser {
  yaml_parser_t Parser;
  bool Ready = false;
  YamlParser() { Ready = yaml_parser_initialize(&Parser) != 0; }
  ~YamlParser() {
    if (Ready) yaml_parser_delete(&Parser);
  }
  YamlParser(const YamlParser&) = delete;
  YamlParser& operator=(const YamlParser&) = delete;
};

// What the next node of an open collection is.
enum class NextNode : char { Item, Key, Value };

// Reads the first document's events into rows. In a mapping, nodes are keys and values in
// turn.
bool ReadEvents(yaml_parser_t& parser, DataRows& rows, std::string& error) {
  std::vector<NextNode> open;
  const auto keyNext = [&open]() { return !open.empty() && open.back() == NextNode::Key; };
  // A node read: in a mapping, a key's value follows it and a key follows a value.
  const auto nodeRead = [&open]() {
    if (open.empty() || open.back() == NextNode::Item) return;
    open.back() = open.back() == NextNode::Key ? NextNode::Value : NextNode::Key;
  };
  for (;;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      error = "is not valid YAML (line " + std::to_string(parser.problem_mark.line + 1) +
              "): " + (parser.problem ? parser.problem : "a syntax error");
      return false;
    }
    const long line = static_cast<long>(event.start_mark.line) + 1;
    bool more = true;
    switch (event.type) {
      case YAML_SCALAR_EVENT:
      case YAML_ALIAS_EVENT: {
        const std::string_view text =
            event.type == YAML_SCALAR_EVENT
                ? std::string_view(reinterpret_cast<const char*>(event.data.scalar.value),
                                   event.data.scalar.length)
                : std::string_view();
        if (keyNext()) {
          rows.Key(text);
        } else {
          rows.Scalar(text);
        }
        nodeRead();
        break;
      }
      case YAML_MAPPING_START_EVENT:
      case YAML_SEQUENCE_START_EVENT: {
        const bool map = event.type == YAML_MAPPING_START_EVENT;
        if (keyNext()) rows.Key("");  // a collection as a key: its entry is read under no name
        more = map ? rows.StartMap(line) : rows.StartList(line);
        open.push_back(map ? NextNode::Key : NextNode::Item);
        break;
      }
      case YAML_MAPPING_END_EVENT:
      case YAML_SEQUENCE_END_EVENT:
        rows.End();
        if (!open.empty()) open.pop_back();
        nodeRead();
        break;
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT:
        more = false;
        break;
      default:
        break;
    }
    yaml_event_delete(&event);
    if (!more) return true;
  }
}

}  // namespace

std::unique_ptr<RowSource> OpenYamlRows(const ConvertOptions&, LineSource* source,
                                        std::string& error) {
  std::string text;
  if (!ReadDocument(source, "YAML", text, error)) return nullptr;
  YamlParser parser;
  if (!parser.Ready) {
    error = "cannot be read: the YAML parser cannot start";
    return nullptr;
  }
  yaml_parser_set_input_string(&parser.Parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  yaml_parser_set_encoding(&parser.Parser, YAML_UTF8_ENCODING);
  DataRows rows;
  if (!ReadEvents(parser.Parser, rows, error)) return nullptr;
  if (!rows.Finish("YAML", error)) return nullptr;
  return std::make_unique<HeldRows>(std::move(rows));
}

// A YAML document that says so: its directive, or a document start above a list.
std::string_view YamlLines(const LineSample& lines) {
  if (lines.empty()) return {};
  if (lines.front().starts_with("%YAML")) return "it begins with a %YAML directive";
  if (lines.size() >= 2 && lines[0].starts_with("---") && lines[1].starts_with("- ")) {
    return "it begins with a YAML document start and a list";
  }
  return {};
}
