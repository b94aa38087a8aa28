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
// The candidate (tab, ";", ",", "|", "=", " - ", " – ", ":") that splits the sample records
// (UTF-8, comment and header lines left out) most consistently into two fields or more.
SeparatorChoice SniffSeparator(const std::vector<std::string>& records, RecordSplitter split);

// True when the first row differs in kind from the rows below it: numbers below and none in
// it, other lengths, values repeated below but not in it. In any language.
bool SniffHeader(const std::vector<std::vector<std::string>>& rows);

struct ColumnChoice {
  int Question = 0;  // counted from 1; 0 when fewer than two columns hold text
  int Answer = 0;
};
// The first two columns that hold text; columns of numbers, identifiers, tags or categories,
// URLs, sounds or images, and mostly empty ones are passed over. rows are the records below
// any header.
ColumnChoice SniffColumns(const std::vector<std::vector<std::string>>& rows);
