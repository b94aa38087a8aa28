#include "deck/row_source.h"

// The package and spreadsheet readers come here; until they do, such a file is refused.
std::unique_ptr<RowSource> OpenRowSource(const ConvertOptions&, DeckFormat, std::string& error) {
  error = "is not read yet: Anki packages and spreadsheets need a newer xel-deck";
  return nullptr;
}
