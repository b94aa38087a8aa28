// How a table of cards is laid out, found from its first records: the separator, whether the
// first row names the columns, and which columns hold the question and the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits one record at the separator into its fields (the reader's record parser: quotes
// honoured where the format has them).
using RecordSplitter = void (*)(std::string_view record, std::string_view separator,
                                std::vector<std::string>& fields);

struct SeparatorChoice {
  std::string Separator;  // empty when no candidate splits the records consistently
  int Fields = 0;         // the number of fields it gives most records
};
// The candidate (tab, ";", ",", "|", "=", " - ", " – ", ":") that splits the most of the sample
// records (the first few dozen, UTF-8, comment and header lines left out; blank ones are
// passed over) into one and the same number of fields, two or more. Ties go to the candidate
// earlier in that list, then to the fewer fields. Empty when no candidate gets more than half
// of the records to agree.
SeparatorChoice SniffSeparator(const std::vector<std::string>& records, RecordSplitter split);

// True when the first row differs in kind from the rows below it, in any language: a word above
// a column of numbers or identifiers, a name above a handful of repeated values, a short label
// above values longer or shorter than it, of several words or ending in punctuation. A first
// cell that stands again in its column below speaks against it.
bool SniffHeader(const std::vector<std::vector<std::string>>& rows);

struct ColumnChoice {
  int Question = 0;  // counted from 1; 0 when fewer than two columns hold text
  int Answer = 0;
};
// The question and answer columns among those that hold text: of several, term-like ones
// (short values, mostly a word or two) before columns of sentences, and a column that mostly
// repeats the question's values passed over. Passed over too: columns of numbers, identifiers,
// URLs, sounds ([sound:x.mp3]) or images (<img ...>), mostly empty ones, and columns of tags
// or categories (a handful of values repeated down the column) unless fewer than two others
// hold text. rows are the records below any header; answerColumn, when not 0, is the answer
// a header named (counted from 1), and the question is then chosen among the others.
ColumnChoice SniffColumns(const std::vector<std::vector<std::string>>& rows, int answerColumn = 0);

// A field that is a list literal as Python or JSON write one (['от'], ["a", "b"]): its values,
// unquoted and joined by ", ". False, the field left as it is, when it is none.
bool UnwrapListLiteral(std::string& field);
