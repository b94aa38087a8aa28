/*
 * Runs a line-fed notes parser as a source of rows: NextRow hands lines to the derived Line until
 * a card is queued in ready_, then gives out the oldest. Open drains the whole input to count the
 * cards, so Rewind must come before the rows are read again. If that pass taught the source
 * another encoding, the next Rewind applies it, hence the repeat.
 */
#include "deck/formats/note_rows.h"

#include "deck/deck_text.h"

bool NoteRows::Open(std::string& error) {
  long cards = 0;
  // Read again when the pass, read as UTF-8, learned that the input is in another encoding.
  do {
    // Cleared here and not in Rewind, so the title outlives later rewinds, yet one read in the
    // wrong encoding does not stay.
    title_.clear();
    if (!Rewind()) {
      error = "cannot be read";
      return false;
    }
    cards = 0;
    std::vector<std::string> fields;
    long line = 0;
    while (NextRow(fields, line)) ++cards;
    if (Failed()) {
      error = "cannot be read";
      return false;
    }
  } while (source_.WholeInputSeen() && source_.LearnedEncoding() != source_.Encoding());
  if (cards == 0) {
    error = NoCard();
    return false;
  }
  return true;
}

bool NoteRows::Rewind() {
  ready_.clear();
  ended_ = false;
  Reset();
  return source_.Rewind();
}

bool NoteRows::NextRow(std::vector<std::string>& fields, long& line) {
  while (ready_.empty()) {
    if (ended_) return false;
    bool cut = false;
    if (source_.ReadLine(line_, cut)) {
      Line(line_, source_.LineNumber());
    } else {
      ended_ = true;
      // May queue the last open card, which the loop then gives out; after a failed read that
      // unfinished card is dropped.
      if (!source_.Failed()) End();
    }
  }
  Pair& pair = ready_.front();
  fields.resize(2);
  fields[0].swap(pair.Question);
  fields[1].swap(pair.Answer);
  line = pair.Line;
  ready_.pop_front();
  return true;
}

void NoteRows::Card(std::string question, std::string answer, long line) {
  ready_.push_back({std::move(question), std::move(answer), line});
}

std::string_view WithoutListMark(std::string_view line) {
  const std::string_view text = TrimmedView(line);
  if (text.size() >= 2 && (text[0] == '-' || text[0] == '*' || text[0] == '+') && text[1] == ' ') {
    return TrimmedView(text.substr(2));
  }
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // The blank is required: "1. item" gives "item", while "1.5 kg" stays whole.
  if (digits > 0 && digits + 1 < text.size() && text[digits] == '.' && text[digits + 1] == ' ') {
    return TrimmedView(text.substr(digits + 2));
  }
  return text;
}

void AppendLine(std::string& side, std::string_view line) {
  if (line.empty()) return;
  if (!side.empty()) side += '\n';
  side.append(line);
}
