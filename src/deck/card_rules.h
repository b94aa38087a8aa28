// The rules that make cards of a deck's records, whatever read them: the question and answer
// columns, HTML and sounds read as text, Anki's answer side, cloze notes one card per number
// (made one at a time), and each card brought into the form its question file is written in
// (code page 437, or every character carried) and dropped, with a warning, when a side is left
// empty or showing only '?'.
#pragma once

#include <string>
#include <vector>

#include "deck/convert.h"
#include "deck/deck_html.h"

// One card as read: question and answer as written (code page 437, or carried text in the
// UTF-8 form: platform/unicode_text.h), blanks trimmed, neither empty.
struct DeckCard {
  long Line = 0;         // the input line its record begins on, from 1
  std::string Question;  // code page 437 bytes, or carried text
  std::string Answer;
  std::string Changes;  // what reading it changed ("'œ' as 'oe'"); empty when nothing
  bool Plain = false;   // both sides printable ASCII, the same in every form (false: perhaps not)
};

// How a table's records become cards.
struct TableLayout {
  int QuestionColumn = 1;  // counted from 1
  int AnswerColumn = 2;
  bool SkipFirstRow = false;        // the first row names the columns
  int Html = -1;                    // 1: every field is HTML, 0: none is, -1: told by each field
  std::vector<int> SpecialColumns;  // tags, deck, note type and guid columns, from 1
};

class CardRules {
 public:
  // Starts a pass: findings about name's records go to standard error when report is set.
  // Without report the pass only counts: a card that is surely kept is not made (NextCard and
  // Finish leave it as it was).
  void Start(const std::string& name, bool reverse, bool report);
  void SetLayout(const TableLayout& layout) { layout_ = layout; }
  // The form the cards are written in (UTF-8 unless told).
  void SetEncoding(QuestionEncoding encoding) {
    encoding_ = encoding;
    form_ = CardTextFormOf(encoding);
  }

  // Takes a table record (UTF-8 fields, in any state after) as the next record's cards.
  void TakeRecord(std::vector<std::string>& fields, long line);
  // Takes a question and an answer already split (UTF-8) as the next record's cards; a cloze
  // question gives one card per number.
  void TakeTexts(std::string_view question, std::string_view answer, long line);
  // The next card of the record taken last; false when it has no more.
  bool NextCard(DeckCard& card);
  // Makes question and answer (UTF-8, left in any state) into card; false when it is dropped.
  bool Finish(std::string& question, std::string& answer, long line, std::string changes,
              DeckCard& card);

  // Counts cards dropped (those of a record, or of rows that were not read) and says why.
  void Drop(long line, const std::string& why, long cards = 1);
  void Note(long line, const std::string& what) const;

  long Dropped() const { return dropped_; }
  long FurtherFields() const { return furtherFields_; }
  long Kept() const { return kept_; }
  long QuestionMarkCards() const { return questionMarks_; }  // dropped for showing only '?'

 private:
  std::string name_;
  bool reverse_ = false;
  bool report_ = false;
  TableLayout layout_;
  QuestionEncoding encoding_ = QuestionEncoding::Utf8;
  CardTextForm form_;
  bool bracketsNoted_ = false, formulasNoted_ = false;  // told once a pass
  bool firstRecord_ = true;
  // Texts made here, not read from a question file: their '<' and '>' are emphasis marks.
  void TellChanges(const DroppedMedia& media, long line);
  void ReadFormulas(std::string& text, DroppedMedia& media) const;
  long dropped_ = 0, furtherFields_ = 0, kept_ = 0, questionMarks_ = 0;
  // The record being made into cards.
  long line_ = 0;
  std::string texts_[2];   // its question and answer text, kept for their buffers
  bool single_ = false;    // one card, not yet taken
  bool emphasis_ = false;  // its texts read from HTML: they may hold emphasis marks
  std::string clozeText_;
  ClozeNote cloze_{std::string_view()};
  int nextCloze_ = 0;
  std::string question_, answer_;
};
