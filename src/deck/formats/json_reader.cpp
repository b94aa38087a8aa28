// JSON decks: nlohmann-json's event parser feeds the data rows, so that no document tree is
// built and the nesting is bounded as it is read.
#include <nlohmann/json.hpp>

#include "deck/formats/data_rows.h"
#include "deck/formats/readers.h"
#include "deck/line_source.h"

namespace {

// Turns parser events into DataRows calls. A callback that returns false stops the parse, which is
// how StartMap and StartList can refuse a nesting that is too deep; Error stays empty then, since
// only parse_error fills it.
class JsonEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit JsonEvents(DataRows& rows) : rows_(rows) {}
  std::string Error;

  bool null() override {
    rows_.Scalar("");
    return true;
  }
  bool boolean(bool value) override {
    rows_.Scalar(value ? "true" : "false");
    return true;
  }
  bool number_integer(number_integer_t value) override {
    rows_.Scalar(std::to_string(value));
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override {
    rows_.Scalar(std::to_string(value));
    return true;
  }
  // Takes the number's text as written, so 1.10 stays 1.10 instead of being reformatted from a
  // double.
  bool number_float(number_float_t, const string_t& text) override {
    rows_.Scalar(text);
    return true;
  }
  bool string(string_t& value) override {
    rows_.Scalar(value);
    return true;
  }
  bool binary(binary_t&) override {
    rows_.Scalar("");
    return true;
  }
  // The event carries no line number, so 0 is passed where the YAML reader passes one.
  bool start_object(std::size_t) override { return rows_.StartMap(0); }
  bool key(string_t& key) override {
    rows_.Key(key);
    return true;
  }
  bool end_object() override {
    rows_.End();
    return true;
  }
  bool start_array(std::size_t) override { return rows_.StartList(0); }
  bool end_array() override {
    rows_.End();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& exception) override {
    std::string what = exception.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...":
    // the words after the place.
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos) what.erase(0, colon + 2);
    Error = "is not valid JSON (byte " + std::to_string(position) + "): " + what;
    return false;
  }

 private:
  DataRows& rows_;
};

}  // namespace

bool ReadDocument(LineSource* source, std::string_view what, std::string& text,
                  std::string& error) {
  bool tooLarge = false;
  // A failed read and an input over the bound both give false here; only tooLarge tells them
  // apart.
  if (source->ReadWhole(text, MaxDataBytes, tooLarge)) return true;
  error = tooLarge ? "is " + std::string(what) + " of more than " +
                         std::to_string(MaxDataBytes >> 20) + " MB, the most xel-deck reads"
                   : std::string("cannot be read");
  return false;
}

std::unique_ptr<RowSource> OpenJsonRows(const ConvertOptions&, LineSource* source,
                                        std::string& error) {
  std::string text;
  if (!ReadDocument(source, "JSON", text, error)) return nullptr;
  DataRows rows;
  JsonEvents events(rows);
  const bool parsed = nlohmann::json::sax_parse(text, &events);
  // A false result has two causes: bad syntax is reported here, while a stop for depth goes on to
  // Finish, whose own false result also ends in null.
  if (!parsed && !rows.TooDeep()) {
    error = events.Error.empty() ? "is not valid JSON" : events.Error;
    return nullptr;
  }
  if (!rows.Finish("JSON", error)) return nullptr;
  return std::make_unique<HeldRows>(std::move(rows));
}

// A JSON document's start: arrays and an object whose first item begins as JSON's do, so that
// a line such as "[sound:a.mp3] ..." or "[{{c1::...}}" is no JSON.
std::string_view JsonLines(const LineSample& lines) {
  std::string start;
  for (const std::string& line : lines) {
    start += line;
    start += '\n';
    // Lines are joined so that a bracket and its first item may stand on different lines; once
    // past 64 bytes no further line is added.
    if (start.size() > 64) break;
  }
  std::size_t at = start.find_first_not_of(" \t\r\n");
  if (at == std::string::npos || (start[at] != '[' && start[at] != '{')) return {};
  while (at != std::string::npos && start[at] == '[') at = start.find_first_not_of(" \t\r\n[", at);
  if (at == std::string::npos) return {};
  // What counts is the character after the brace. "[{{c1::" has its "[" skipped, steps past the
  // first brace and stops at the second, so it is refused; a lone "{" with a quoted key on the
  // next line stops at the quote and passes.
  if (start[at] == '{') at = start.find_first_not_of(" \t\r\n", at + 1);
  // An empty array passes by its "]", but [1, 2] stops at the 1 and is not told as JSON.
  return at != std::string::npos && (start[at] == '"' || start[at] == '}' || start[at] == ']')
             ? "it begins as JSON does"
             : std::string_view();
}
