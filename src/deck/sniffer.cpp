#include "deck/sniffer.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

#include "deck/deck_text.h"

namespace {

// The number of code points in valid UTF-8 text.
std::size_t CodePointCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char byte : utf8) count += !IsUtf8Continuation(static_cast<std::uint8_t>(byte));
  return count;
}

// In the order a tie is decided in.
constexpr std::string_view Candidates[] = {"\t", ";", ",", "|", "=", " - ", " \xE2\x80\x93 ", ":"};

// What a cell holds, as far as choosing columns and telling a header goes.
enum class CellKind {
  Empty,       // blank, or markup without an image or a sound
  Number,      // "12", "-3.5", "1,25", "80%"
  Identifier,  // one word with digits or symbols: "ch01", "N5_012", an export's guid
  Url,         // "https://...", "www...."
  Media,       // only [sound:...] and <img ...>
  Text,
};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool StartsWithLower(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t index = 0; index < start.size(); ++index) {
    char byte = text[index];
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    if (byte != start[index]) return false;
  }
  return true;
}

// Digits in groups joined by "." "," or ":", an optional sign before and "%" after.
bool IsNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char byte = text[index];
    if (IsDigit(byte)) continue;
    if ((byte != '.' && byte != ',' && byte != ':') || !IsDigit(text[index + 1])) return false;
  }
  return true;
}

bool IsIdentifier(std::string_view text) {
  if (text.size() < 2) return false;
  bool digit = false, symbol = false;
  for (const char byte : text) {
    if (IsBlank(byte)) return false;
    digit = digit || IsDigit(byte);
    symbol = symbol || std::string_view("_#$@{}[]\\|~^`").find(byte) != std::string_view::npos;
  }
  return digit || symbol;
}

// The cell without its markup: tags and [sound:...] removed. media tells whether an image or a
// sound was among them.
std::string WithoutMarkup(std::string_view cell, bool& media) {
  std::string text;
  media = false;
  std::size_t index = 0;
  while (index < cell.size()) {
    if (cell[index] == '<') {
      const std::size_t end = cell.find('>', index);
      if (end == std::string_view::npos) break;
      media = media || StartsWithLower(cell.substr(index + 1), "img");
      index = end + 1;
    } else if (StartsWithLower(cell.substr(index), "[sound:")) {
      const std::size_t end = cell.find(']', index);
      if (end == std::string_view::npos) break;
      media = true;
      index = end + 1;
    } else {
      text += cell[index++];
    }
  }
  text.append(cell.substr(std::min(index, cell.size())));
  return text;
}

CellKind KindOf(std::string_view cell) {
  cell = Trimmed(cell);
  if (cell.empty()) return CellKind::Empty;
  if (StartsWithLower(cell, "http://") || StartsWithLower(cell, "https://") ||
      StartsWithLower(cell, "ftp://") || StartsWithLower(cell, "www.")) {
    return CellKind::Url;
  }
  bool media = false;
  const std::string text = WithoutMarkup(cell, media);
  const std::string_view left = Trimmed(text);
  if (left.empty() || left == "&nbsp;") return media ? CellKind::Media : CellKind::Empty;
  if (IsNumber(left)) return CellKind::Number;
  if (IsIdentifier(left)) return CellKind::Identifier;
  return CellKind::Text;
}

std::string_view CellOf(const std::vector<std::string>& row, std::size_t column) {
  return column < row.size() ? Trimmed(row[column]) : std::string_view();
}

bool HasAsciiLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::size_t WordsIn(std::string_view text) {
  std::size_t words = 0;
  bool inWord = false;
  for (const char byte : text) {
    if (IsBlank(byte)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

bool EndsInPunctuation(std::string_view text) {
  return !text.empty() && std::string_view(".?!;)\"").find(text.back()) != std::string_view::npos;
}

// One column of the rows: the kinds of its cells and what its values repeat.
struct ColumnFacts {
  std::size_t Cells = 0;     // rows (a row too short to reach the column counts as empty)
  std::size_t NonEmpty = 0;  // cells not Empty
  std::map<CellKind, std::size_t> Kinds;
  std::set<std::string_view> Values;              // the distinct non-empty values
  std::size_t ShortestText = 0, LongestText = 0;  // in code points, over Text cells
  std::vector<std::size_t> TextLengths;           // each Text cell's, in code points
  std::size_t LatinText = 0;                      // Text cells holding an ASCII letter
  std::size_t SeveralWords = 0;                   // Text cells of two words or more
  std::size_t Punctuated = 0;                     // Text cells ending in punctuation

  // The kind of most of its non-empty cells; Empty when most cells are empty.
  CellKind Kind() const {
    if (NonEmpty * 2 <= Cells) return CellKind::Empty;
    for (const auto& [kind, count] : Kinds) {
      if (count * 2 > NonEmpty) return kind;
    }
    return CellKind::Text;  // mixed: as good as text
  }
  // A handful of values repeated down the column: tags, categories, parts of speech.
  bool Repeated() const { return NonEmpty >= 4 && Values.size() * 2 <= NonEmpty; }
};

ColumnFacts FactsOf(const std::vector<std::vector<std::string>>& rows, std::size_t first,
                    std::size_t column) {
  ColumnFacts facts;
  for (std::size_t index = first; index < rows.size(); ++index) {
    const std::string_view cell = CellOf(rows[index], column);
    const CellKind kind = KindOf(cell);
    ++facts.Cells;
    if (kind == CellKind::Empty) continue;
    ++facts.NonEmpty;
    ++facts.Kinds[kind];
    facts.Values.insert(cell);
    if (kind != CellKind::Text) continue;
    const std::size_t length = CodePointCount(cell);
    const bool firstText = facts.Kinds[kind] == 1;
    facts.ShortestText = firstText ? length : std::min(facts.ShortestText, length);
    facts.LongestText = std::max(facts.LongestText, length);
    facts.SeveralWords += WordsIn(cell) >= 2;
    facts.TextLengths.push_back(length);
    facts.LatinText += HasAsciiLetter(cell);
    facts.Punctuated += EndsInPunctuation(cell);
  }
  return facts;
}

std::size_t ColumnsOf(const std::vector<std::vector<std::string>>& rows) {
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  return columns;
}

}  // namespace

SeparatorChoice SniffSeparator(const std::vector<std::string>& records, RecordSplitter split) {
  SeparatorChoice best;
  std::size_t bestAgreeing = 0;
  std::size_t sampled = 0;
  for (const std::string& record : records) sampled += !Trimmed(record).empty();
  std::vector<std::string> fields;
  for (const std::string_view candidate : Candidates) {
    // How many records give each number of fields; the most common of two or more wins.
    std::map<int, std::size_t> counts;
    for (const std::string& record : records) {
      if (Trimmed(record).empty()) continue;
      fields.clear();
      split(record, candidate, fields);
      ++counts[static_cast<int>(fields.size())];
    }
    for (const auto& [fieldCount, agreeing] : counts) {
      // Strictly more: ties go to the earlier candidate, and to the fewer fields.
      if (fieldCount >= 2 && agreeing > bestAgreeing) {
        bestAgreeing = agreeing;
        best = {std::string(candidate), fieldCount};
      }
    }
  }
  // Most records must agree, or no candidate is the separator.
  if (bestAgreeing * 2 <= sampled) return {};
  return best;
}

bool SniffHeader(const std::vector<std::vector<std::string>>& rows) {
  if (rows.size() < 2) return false;
  const std::vector<std::string>& first = rows[0];
  // Votes for a header (positive) and against it, column by column.
  int votes = 0;
  for (std::size_t column = 0; column < ColumnsOf(rows); ++column) {
    const std::string_view cell = CellOf(first, column);
    const CellKind kind = KindOf(cell);
    if (kind == CellKind::Empty) continue;
    const ColumnFacts below = FactsOf(rows, 1, column);
    if (below.Values.count(cell) > 0) {
      votes -= 2;  // a value of the column itself
      continue;
    }
    const CellKind belowKind = below.Kind();
    if (belowKind == CellKind::Number || belowKind == CellKind::Identifier) {
      votes += kind == belowKind ? -2 : 2;
      continue;
    }
    if (kind != CellKind::Text) {
      votes -= belowKind == kind;  // a URL above URLs, a sound above sounds
      continue;
    }
    if (below.Repeated()) ++votes;  // a name above a handful of repeated values
    if (belowKind != CellKind::Text) continue;
    // A mixed column counts as text, though it may hold no Text cell at all.
    const auto found = below.Kinds.find(CellKind::Text);
    const std::size_t texts = found == below.Kinds.end() ? 0 : found->second;
    // Two values or fewer say too little of the column's lengths and words.
    if (texts < 3) continue;
    const std::size_t length = CodePointCount(cell);
    // A name in Latin letters above values in another script ("Hindi" above Devanagari).
    if (HasAsciiLetter(cell) && below.LatinText == 0) votes += 2;
    // Column names are short labels: one word where the values have several, no closing
    // punctuation where the values have it, a length none of the values has (one value of
    // that length at either end, a common word, does not undo it).
    std::vector<std::size_t> lengths = below.TextLengths;
    std::sort(lengths.begin(), lengths.end());
    const std::size_t spare = lengths.size() >= 5 ? 1 : 0;
    if (length < lengths[spare] || length > lengths[lengths.size() - 1 - spare]) ++votes;
    if (WordsIn(cell) == 1 && below.SeveralWords * 3 >= texts * 2) ++votes;
    if (!EndsInPunctuation(cell) && below.Punctuated * 2 >= texts) ++votes;
  }
  return votes >= 2;
}

ColumnChoice SniffColumns(const std::vector<std::vector<std::string>>& rows, int answerColumn) {
  std::vector<int> texts, repeated;
  std::vector<bool> termLike(ColumnsOf(rows) + 1, false);
  for (std::size_t column = 0; column < ColumnsOf(rows); ++column) {
    const ColumnFacts facts = FactsOf(rows, 0, column);
    if (facts.Kind() != CellKind::Text) continue;
    const int number = static_cast<int>(column) + 1;
    // Terms: mostly a word or two, not sentences ending in punctuation.
    std::size_t sentences = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
      const std::string_view cell = CellOf(rows[index], column);
      sentences += WordsIn(cell) > 3 || (WordsIn(cell) > 1 && EndsInPunctuation(cell));
    }
    termLike[static_cast<std::size_t>(number)] = sentences * 3 < facts.NonEmpty;
    (facts.Repeated() ? repeated : texts).push_back(number);
  }
  // Columns of repeated values only where too few others hold text (a true/false answer).
  if (texts.size() < 2) {
    texts.insert(texts.end(), repeated.begin(), repeated.end());
    std::sort(texts.begin(), texts.end());
  }
  if (answerColumn > 0) {
    texts.erase(std::remove(texts.begin(), texts.end(), answerColumn), texts.end());
    if (texts.empty()) return {};
  } else if (texts.size() < 2) {
    return {};
  }
  // Of several, term-like columns first, each group in column order.
  if (texts.size() > 2 || answerColumn > 0) {
    std::stable_partition(texts.begin(), texts.end(), [&termLike](int column) {
      return termLike[static_cast<std::size_t>(column)];
    });
  }
  const int question = texts.front();
  if (answerColumn > 0) return {question, answerColumn};
  // A column that mostly repeats the question's values (a search or sort copy, in any case of
  // its ASCII letters) is no answer.
  const auto copies = [&](int column) {
    std::size_t same = 0, filled = 0;
    for (const auto& row : rows) {
      const std::string_view a = CellOf(row, static_cast<std::size_t>(question) - 1);
      const std::string_view b = CellOf(row, static_cast<std::size_t>(column) - 1);
      if (a.empty() && b.empty()) continue;
      ++filled;
      same += a.size() == b.size() && StartsWithLower(a, LowerAscii(b));
    }
    return same * 2 > filled;
  };
  // The two chosen, in column order.
  const auto ordered = [question](int answer) {
    return ColumnChoice{std::min(question, answer), std::max(question, answer)};
  };
  for (std::size_t index = 1; index < texts.size(); ++index) {
    if (!copies(texts[index])) return ordered(texts[index]);
  }
  return ordered(texts[1]);
}

bool UnwrapListLiteral(std::string& field) {
  const std::string_view text = Trimmed(field);
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  std::string values;
  std::size_t at = 1;
  const std::size_t end = text.size() - 1;
  for (bool first = true;; first = false) {
    while (at < end && text[at] == ' ') ++at;
    if (at == end) {
      if (first) return false;  // no value in it
      field = std::move(values);
      return true;
    }
    if (!first) {
      if (text[at] != ',') return false;
      ++at;
      while (at < end && text[at] == ' ') ++at;
    }
    const char quote = text[at];
    if (quote != '\'' && quote != '"') return false;
    std::string value;
    for (++at; at < end && text[at] != quote; ++at) {
      if (text[at] == '\\' && at + 1 < end) ++at;  // an escaped quote or backslash
      value += text[at];
    }
    if (at >= end) return false;
    ++at;  // the closing quote
    if (!values.empty()) values += ", ";
    values += value;
  }
}
