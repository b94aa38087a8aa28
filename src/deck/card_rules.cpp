/*
 * Turns deck records into question-and-answer cards and counts those kept and dropped. A pass
 * begins with Start; each record then goes through TakeRecord or TakeTexts, which leave either one
 * plain card waiting (single_) or a cloze note in cloze_, and NextCard is called until it returns
 * false. NextCard hands each candidate to Finish, which converts, keeps or drops it. The texts
 * wait in members between these calls, so taking a new record discards cards of the last one not
 * yet asked for.
 */
#include "deck/card_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/question_format.h"
#include "deck/deck_text.h"
#include "deck/findings.h"

namespace {

void TrimInPlace(std::string& text) {
  std::size_t last = text.size();
  while (last > 0 && IsBlank(text[last - 1])) --last;
  text.resize(last);
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first > 0) text.erase(0, first);
}

// A character that converting to code page 437 keeps, and that is neither a blank nor '?'.
bool IsShownAscii(char byte) { return byte > ' ' && byte < 127 && byte != '?'; }

// What a field holds that needs more than taking it as it is, found in one scan.
enum FieldMark : unsigned {
  MarkupMark = 1,    // '<', '>' or '&': perhaps HTML, or brackets to write as such
  SoundMark = 2,     // '[': perhaps [sound:...]
  ClozeMark = 4,     // '{': perhaps {{c1::...}}
  LineEndMark = 8,   // a line end of a quoted field
  FormulaMark = 16,  // '\\': perhaps \( or \[
};

// The marks combine as bits: "a[b&c" gives SoundMark | MarkupMark, 3. They are hints from one
// cheap scan; callers still test what the character really begins.
unsigned MarksOf(const std::string& text) {
  unsigned marks = 0;
  // strcspn stops at the marks and at a zero byte: one inside the field is passed over.
  const char* const end = text.c_str() + text.size();
  for (const char* at = text.c_str(); (at += std::strcspn(at, "<>&[{\\\r\n")) < end; ++at) {
    marks |= *at == '<' || *at == '>' || *at == '&' ? MarkupMark
             : *at == '['                           ? SoundMark
             : *at == '{'                           ? ClozeMark
             : *at == '\\'                          ? FormulaMark
             : *at == 0                             ? 0u
                                                    : LineEndMark;
  }
  return marks;
}

}  // namespace

void CardRules::Start(const std::string& name, bool reverse, bool report) {
  name_ = name;
  reverse_ = reverse;
  report_ = report;
  firstRecord_ = true;
  bracketsNoted_ = formulasNoted_ = false;
  dropped_ = furtherFields_ = kept_ = questionMarks_ = 0;
  single_ = false;
  cloze_ = ClozeNote(std::string_view());
  nextCloze_ = 0;
}

// The count grows whether or not report_ is set, so a silent pass counts drops too. With cards at
// 3 the warning ends in "; 3 cards dropped".
void CardRules::Drop(long line, const std::string& why, long cards) {
  dropped_ += cards;
  if (report_) {
    ReportFinding(
        name_, line, Severity::Warning,
        why + (cards == 1 ? "; card dropped" : "; " + std::to_string(cards) + " cards dropped"));
  }
}

void CardRules::Note(long line, const std::string& what) const {
  if (report_) ReportFinding(name_, line, Severity::Note, what);
}

bool CardRules::Finish(std::string& question, std::string& answer, long line, std::string changes,
                       DeckCard& card) {
  // Swapped before anything is judged, so the messages below name the sides as the card has them:
  // with reverse_ set, an empty answer field is told as "the question".
  if (reverse_) std::swap(question, answer);
  // Counting needs only whether the card is kept: a side with a character both forms keep as
  // it is is never empty, nor only '?', once converted.
  if (!report_ && std::any_of(question.begin(), question.end(), IsShownAscii) &&
      std::any_of(answer.begin(), answer.end(), IsShownAscii)) {
    ++kept_;
    return true;
  }
  card.Line = line;
  card.Changes = std::move(changes);
  std::string* texts[2] = {&question, &answer};
  std::string* results[2] = {&card.Question, &card.Answer};
  bool onlyMarks[2] = {false, false};
  card.Plain = true;
  for (int which = 0; which < 2; ++which) {
    std::string& text = *texts[which];
    TrimInPlace(text);
    if (PrintableAsciiRun(text) == text.size()) {
      results[which]->swap(text);  // the card's old buffer left for the next card's text
      continue;
    }
    card.Plain = false;
    Cp437Text converted = ToCardText(text, encoding_);
    TrimInPlace(converted.Bytes);
    onlyMarks[which] = !converted.Bytes.empty() &&
                       std::all_of(converted.Bytes.begin(), converted.Bytes.end(),
                                   [](char byte) { return byte == '?' || IsBlank(byte); }) &&
                       std::any_of(text.begin(), text.end(), [](char byte) { return byte != '?'; });
    *results[which] = std::move(converted.Bytes);
    if (!converted.Changes.empty()) {
      if (!card.Changes.empty()) card.Changes += "; ";
      card.Changes += converted.Changes;
    }
  }
  // What the writer would cut is not kept: a record's cards then cost a line's memory each.
  for (std::string* result : results) {
    if (result->size() > LineBound) {
      result->resize(CharactersEnd(*result, LineBound));
      result->shrink_to_fit();
    }
  }
  // The first bad side ends the card, so a card with two bad sides counts as one drop, told for
  // its question.
  for (int which = 0; which < 2; ++which) {
    if (!results[which]->empty() && !onlyMarks[which]) continue;
    questionMarks_ += onlyMarks[which];
    Drop(line, (card.Changes.empty() ? "" : card.Changes + ": ") +
                   (which == 0 ? "the question" : "the answer") +
                   (onlyMarks[which] ? " would show only '?' in Xel" : " is empty"));
    return false;
  }
  ++kept_;
  return true;
}

// Leaves its result in members for NextCard: single_ with texts_, or cloze_ with nextCloze_ at 0.
// A record that gives no card returns early with nothing waiting.
void CardRules::TakeRecord(std::vector<std::string>& fields, long line) {
  single_ = false;
  emphasis_ = false;
  // Marks the previous record's cloze note as used up; without this, an early return below would
  // let NextCard go on with the old cards.
  nextCloze_ = cloze_.Cards();
  if (std::exchange(firstRecord_, false) && layout_.SkipFirstRow) {
    std::string names;
    for (const int column : {layout_.QuestionColumn, layout_.AnswerColumn}) {
      if (column > static_cast<int>(fields.size())) continue;
      names += (names.empty() ? " (" : ", ") + std::string("'") +
               std::string(TrimmedView(fields[column - 1])) + "'";
    }
    Note(line, "the first row names the columns" + names + (names.empty() ? "" : ")") +
                   ": not a card (--no-header reads it as one)");
    return;
  }
  const auto special = [this](int column) {
    return std::find(layout_.SpecialColumns.begin(), layout_.SpecialColumns.end(), column) !=
           layout_.SpecialColumns.end();
  };
  const int questionColumn = layout_.QuestionColumn, answerColumn = layout_.AnswerColumn;
  const int count = static_cast<int>(fields.size());
  // With the question in column 1, the answer in 2 and a special column 3, a record of five filled
  // fields adds 2, for columns 4 and 5. Blank fields add nothing.
  for (int column = 1; column <= count; ++column) {
    if (column != questionColumn && column != answerColumn && !special(column) &&
        !TrimmedView(fields[column - 1]).empty()) {
      ++furtherFields_;
    }
  }
  // A missing answer field is not judged here: a cloze question needs none, so that check waits
  // until the cloze test is done.
  if (questionColumn > count) {
    Drop(line, "no field " + std::to_string(questionColumn) + " for the question");
    return;
  }
  // Each field as text: sounds dropped, HTML read, Anki's answer side cut to its back.
  DroppedMedia media;
  const int columns[2] = {questionColumn, answerColumn};
  unsigned marked = 0;
  for (int which = 0; which < 2; ++which) {
    std::string& out = texts_[which];
    // The last record's text may still be here; a column this record lacks must leave an empty
    // text, not the old one.
    out.clear();
    if (columns[which] > count) continue;
    std::string& text = fields[columns[which] - 1];
    const unsigned marks = MarksOf(text);
    marked |= marks;
    // marks still describes the field as it was before the sounds went, so the tests below may act
    // on a '[' that is gone.
    if (marks & SoundMark) text = WithoutSounds(text, media);
    const bool html =
        layout_.Html == 1 || (layout_.Html != 0 && (marks & MarkupMark) && LooksLikeHtml(text));
    emphasis_ = emphasis_ || html;
    if (html) {
      out = HtmlToText(which == 1 ? AnswerSide(text) : std::string_view(text), media, form_);
    } else {
      if (marks & MarkupMark) text = WithLiteralBrackets(text, form_, media.Brackets);
      if (marks & LineEndMark) {
        out = LineEndsAsSlashes(text);
      } else {
        out.swap(text);  // the field keeps a buffer for the next record
      }
    }
    if (marks & (SoundMark | FormulaMark)) ReadFormulas(out, media);
  }
  if (media.Sounds > 0) {
    Note(line,
         std::to_string(media.Sounds) + (media.Sounds == 1 ? " sound" : " sounds") + " dropped");
  }
  if (media.Images > 0) {
    Note(line,
         std::to_string(media.Images) + (media.Images == 1 ? " image" : " images") + " dropped");
  }
  TellChanges(media, line);
  line_ = line;
  if ((marked & (ClozeMark | MarkupMark)) && texts_[0].find("{{c") != std::string::npos) {
    // The question moves to clozeText_ before the note is made, so its text stays in a member
    // while NextCard draws cards. A "{{c" that yields no card is swapped back below and goes on as
    // an ordinary question.
    clozeText_.swap(texts_[0]);
    cloze_ = ClozeNote(clozeText_);
    nextCloze_ = 0;
    if (cloze_.Cards() > 0) {
      if (!TrimmedView(texts_[1]).empty()) ++furtherFields_;  // its answer is its deletion
      return;
    }
    clozeText_.swap(texts_[0]);
  }
  if (answerColumn > count) {
    Drop(line, "no field " + std::to_string(answerColumn) + " for the answer");
    return;
  }
  single_ = true;
}

void CardRules::ReadFormulas(std::string& text, DroppedMedia& media) const {
  if (MayHoldFormula(text)) text = FormulasAsText(text, form_.Formulas, media.Formulas);
}

void CardRules::TellChanges(const DroppedMedia& media, long line) {
  // The flag is exchanged only once the count test has passed, so a record without brackets does
  // not use up the pass's one note.
  if (media.Brackets > 0 && !std::exchange(bracketsNoted_, true)) {
    Note(line, std::string("'<' and '>' written as '") + std::string(form_.Less) + "' and '" +
                   std::string(form_.Greater) +
                   "', which Xel shows as themselves ('<' starts emphasis in Xel); told once "
                   "for every card");
  }
  if (media.Formulas > 0 && !std::exchange(formulasNoted_, true)) {
    Note(line, std::string("formula markers ([latex], [$], \\( \\), \\[ \\]) dropped, the TeX "
                           "written as text") +
                   (form_.Formulas.ItalicLetters
                        ? " with its letters in mathematical italic, which Xel's case rules "
                          "leave as they are"
                        : "") +
                   "; told once for every card");
  }
}

void CardRules::TakeTexts(std::string_view question, std::string_view answer, long line) {
  line_ = line;
  emphasis_ = false;
  DroppedMedia media;
  // HTML read as in a table's fields, whatever split the line.
  const auto read = [this, &media](std::string_view text, std::string& out) {
    // Text that is not HTML falls through to the next tests: "a < b" then has its bracket
    // rewritten, while "a & b" is taken as it is.
    if (HoldsEither(text, '<', '&') && LooksLikeHtml(text)) {
      out = HtmlToText(text, media, form_);
      emphasis_ = true;
    } else if (HoldsEither(text, '<', '>')) {
      out = WithLiteralBrackets(text, form_, media.Brackets);
    } else {
      out.assign(text);
    }
    if (HoldsEither(out, '\\', '[')) ReadFormulas(out, media);
  };
  // The question is read straight into clozeText_, from which the note is made, and moves to
  // texts_[0] only when the note has no cards.
  read(question, clozeText_);
  read(answer, texts_[1]);
  TellChanges(media, line);
  cloze_ = ClozeNote(clozeText_);
  nextCloze_ = 0;
  single_ = cloze_.Cards() == 0;
  if (single_) texts_[0].swap(clozeText_);
}

// Dropped cloze cards are passed over: with three numbers of which the second is dropped, the
// calls return true, true, false.
bool CardRules::NextCard(DeckCard& card) {
  if (single_) {
    // Cleared before Finish, so a card that is dropped is not offered again by the next call.
    single_ = false;
    if (emphasis_) {
      for (std::string& text : texts_) BalanceEmphasis(text);
    }
    return Finish(texts_[0], texts_[1], line_, {}, card);
  }
  while (nextCloze_ < cloze_.Cards()) {
    cloze_.Card(nextCloze_++, question_, answer_);
    if (emphasis_) {
      BalanceEmphasis(question_);
      BalanceEmphasis(answer_);
    }
    if (Finish(question_, answer_, line_, {}, card)) return true;
  }
  return false;
}
