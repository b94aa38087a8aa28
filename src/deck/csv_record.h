// The fields of a CSV or TSV record: the separator a string of any length, a field that begins
// with a quote ends at the next lone quote (two quotes in it are one), and may hold
// separators and line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits text into fields. With continued, text is the next line of a record whose last field
// is a quoted one still open: it goes on that field after a line end. True when a quoted
// field is still open at the end of text. Each field holds at most RecordBound bytes; the
// buffers of fields are reused.
bool SplitRecord(std::string_view text, std::string_view separator,
                 std::vector<std::string>& fields, bool continued = false);

// SplitRecord on one whole record, as the sniffer's RecordSplitter.
void SplitWholeRecord(std::string_view record, std::string_view separator,
                      std::vector<std::string>& fields);

// A separator as a header line or the command line names it ("tab", "comma", "semicolon",
// "space", "pipe", "colon", "\t"), or the text itself, its blanks trimmed unless it is all
// blanks.
std::string SeparatorNamed(std::string_view name);
