/*
 * Splits delimited text into fields, where double quotes shield separators and line ends, and
 * turns a separator's name into its characters. SplitRecord can take a record line by line: true
 * means a quote is still open, so the next line goes in with continued set and the same fields,
 * which carry the unfinished text between calls.
 */
#include "deck/csv_record.h"

#include <algorithm>

#include "deck/line_source.h"

bool SplitRecord(std::string_view text, std::string_view separator,
                 std::vector<std::string>& fields, bool continued) {
  std::size_t used = continued ? fields.size() : 0;
  // The fields' buffers are kept from record to record: a vector grown once.
  const auto nextField = [&fields, &used]() -> std::string& {
    if (used == fields.size()) {
      fields.emplace_back();
    } else {
      fields[used].clear();
    }
    return fields[used++];
  };
  std::string* field = continued && used > 0 ? &fields[used - 1] : &nextField();
  const auto add = [&field](std::string_view bytes) {
    // Bytes past RecordBound are dropped but the scan goes on, so later fields still split
    // correctly.
    if (field->size() < RecordBound) {
      field->append(bytes.substr(0, RecordBound - field->size()));
    }
  };
  bool quoted = continued;
  // Puts back the line end that fell inside the quotes.
  if (continued) add("\n");
  bool fieldStart = !continued;
  std::size_t index = 0;
  for (;;) {
    if (quoted) {
      const std::size_t quote = text.find('"', index);
      if (quote == std::string_view::npos) {
        add(text.substr(index));
        break;
      }
      add(text.substr(index, quote - index));
      // A doubled quote stands for one: "a""b" gives a"b. After a closing quote, text up to the
      // separator still joins the field.
      if (quote + 1 < text.size() && text[quote + 1] == '"') {
        add("\"");
        index = quote + 2;
      } else {
        quoted = false;
        index = quote + 1;
      }
      continue;
    }
    if (fieldStart && index < text.size() && text[index] == '"') {
      quoted = true;
      fieldStart = false;
      ++index;
      continue;
    }
    // An empty separator would match at index without advancing, looping forever; here it leaves
    // one field.
    const std::size_t next =
        separator.empty() ? std::string_view::npos : text.find(separator, index);
    if (next == std::string_view::npos) {
      add(text.substr(index));
      break;
    }
    add(text.substr(index, next - index));
    index = next + separator.size();
    field = &nextField();
    fieldStart = true;
  }
  // Drops fields left from a longer earlier record.
  fields.resize(used);
  return quoted;
}

// An unclosed quote is not reported: its field takes the rest.
void SplitWholeRecord(std::string_view record, std::string_view separator,
                      std::vector<std::string>& fields) {
  SplitRecord(record, separator, fields);
}

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

std::string SeparatorNamed(std::string_view name) {
  // Trimmed and lowercased for comparison only, so " TAB " gives a tab.
  std::string lower(Trimmed(name));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (lower == "tab" || lower == "\\t") return "\t";
  if (lower == "comma") return ",";
  if (lower == "semicolon") return ";";
  if (lower == "space") return " ";
  if (lower == "pipe") return "|";
  if (lower == "colon") return ":";
  return std::string(name);  // " - " is a separator of its own
}
