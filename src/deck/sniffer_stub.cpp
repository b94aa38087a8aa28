// A stand-in for the sniffer (deck/sniffer.h) until its own implementation is merged: the
// same contracts by the simplest rules. Removed when sniffer.cpp comes.
#include <algorithm>
#include <map>
#include <set>

#include "deck/sniffer.h"

namespace {

// After leading blanks and signs only digits, blanks and . , : % / may follow, with at least one
// digit: "-3.5%" and "12:30" pass, "-" and "3 kg" do not.
bool IsNumber(const std::string& value) {
  const std::size_t first = value.find_first_not_of(" \t+-");
  if (first == std::string::npos) return false;
  return value.find_first_not_of("0123456789.,:%/ \t", first) == std::string::npos &&
         std::any_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsBlank(const std::string& value) {
  return value.find_first_not_of(" \t") == std::string::npos;
}

// rfind at position 0 tests a prefix, so a link or image must open the value, while a sound tag
// counts anywhere in it.
bool IsMedia(const std::string& value) {
  return value.rfind("http", 0) == 0 || value.find("[sound:") != std::string::npos ||
         value.rfind("<img", 0) == 0;
}

}  // namespace

SeparatorChoice SniffSeparator(const std::vector<std::string>& records, RecordSplitter split) {
  static const char* const Candidates[] = {"\t", ";", ",", "|", "=", " - ", " \u2013 ", ":"};
  SeparatorChoice best;
  std::size_t bestShare = 0;
  std::vector<std::string> fields;
  for (const char* candidate : Candidates) {
    std::map<int, std::size_t> counts;
    for (const std::string& record : records) {
      // The same vector serves each call, so split must replace its contents; appended fields
      // would inflate the counts.
      split(record, candidate, fields);
      ++counts[static_cast<int>(fields.size())];
    }
    // Here records is how many records gave fieldCount, hiding the parameter. The map runs from
    // fewer fields up and bestShare carries over between candidates, so the strict comparison
    // settles ties.
    for (const auto& [fieldCount, records] : counts) {
      if (fieldCount >= 2 && records > bestShare) {
        bestShare = records;
        best = {candidate, fieldCount};
      }
    }
  }
  // Consistent: the count it gives most records, on most of them.
  if (bestShare * 10 < records.size() * 8) return {};
  return best;
}

bool SniffHeader(const std::vector<std::vector<std::string>>& rows) {
  if (rows.size() < 3) return false;
  for (std::size_t column = 0; column < rows[0].size(); ++column) {
    std::size_t numbers = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
      // A row too short for this column adds nothing but still counts in the total below.
      numbers += column < rows[row].size() && IsNumber(rows[row][column]);
    }
    // Of 10 rows below the first, 9 numbers suffice and 8 do not.
    if (numbers * 10 >= (rows.size() - 1) * 9 && !IsNumber(rows[0][column])) return true;
  }
  return false;
}

ColumnChoice SniffColumns(const std::vector<std::vector<std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  ColumnChoice choice;
  for (std::size_t column = 0; column < width && choice.Answer == 0; ++column) {
    std::size_t text = 0;
    std::set<std::string> values;
    for (const auto& row : rows) {
      if (column >= row.size() || IsBlank(row[column])) continue;
      values.insert(row[column]);
      text += !IsNumber(row[column]) && !IsMedia(row[column]);
    }
    // With 20 rows, 5 distinct values make a category and 6 do not; under 10 rows repetition
    // proves nothing.
    const bool category = rows.size() >= 10 && values.size() * 4 <= rows.size();
    if (text * 2 <= rows.size() || category) continue;
    (choice.Question == 0 ? choice.Question : choice.Answer) = static_cast<int>(column) + 1;
  }
  // A question found without an answer is dropped, so both are set or both are 0.
  return choice.Answer == 0 ? ColumnChoice{} : choice;
}
