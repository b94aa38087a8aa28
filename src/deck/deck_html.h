// The markup of flash-card exports: HTML fields read as text, sounds and images dropped, and
// cloze notes turned into cards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deck/convert.h"
#include "deck/tex_text.h"

// True when the field holds a tag ("<b>", "</div>", "<br/>") or a character reference
// ("&amp;", "&#233;", "&#xE9;"): it is then read as HTML.
bool LooksLikeHtml(std::string_view field);

// What reading a field took out of it or wrote otherwise.
struct DroppedMedia {
  int Sounds = 0;    // [sound:...]
  int Images = 0;    // <img>
  int Brackets = 0;  // literal '<' and '>', written as CardTextForm's brackets
  int Formulas = 0;  // formulas whose markers were dropped, their TeX written as text
};

// How a card's text is written so that Xel shows it as its maker meant. In Xel a '<' starts
// the emphasis colour up to a '>', each showing as a blank: a literal one is written as a
// bracket-like character of one cell that Xel shows as itself, '‹' and '›' (U+2039, U+203A),
// or in code page 437, which lacks those, '«' and '»'.
struct CardTextForm {
  std::string_view Less = "\xE2\x80\xB9", Greater = "\xE2\x80\xBA";
  FormulaForm Formulas{true, "\xE2\x80\xB9", "\xE2\x80\xBA"};
};
CardTextForm CardTextFormOf(QuestionEncoding encoding);

// The text with each '<' and '>' as the form's bracket; count is raised by those changed.
std::string WithLiteralBrackets(std::string_view text, const CardTextForm& form, int& count);

// Xel's emphasis marks left only where they pair up: a '<' with no '>' after it before the
// next '<', and a '>' with no '<' open, are removed; so is an emphasis from the first
// character, which would cost the side the capital the loader gives its first letter.
void BalanceEmphasis(std::string& text);

// Removes the [sound:...] references of a field.
std::string WithoutSounds(std::string_view field, DroppedMedia& dropped);

// The text of an HTML field (UTF-8), read by libxml2's HTML parser as browsers read it: tags
// removed, character references decoded, runs of blanks one blank, and <br>, <div>, <p>, <li>
// and line ends each a " / " (none at either end, a run of them one). What a browser would
// not show is dropped: images, scripts, styles, buttons, type-in boxes, and elements hidden by
// the hidden attribute or by display:none (or visibility:hidden) in their style. Emphasis
// (<b>, <strong>, <i>, <em>, <u>) becomes Xel's "<...>", and a literal '<' or '>' the form's
// bracket.
std::string HtmlToText(std::string_view field, DroppedMedia& dropped,
                       const CardTextForm& form = {});

// Line ends in a plain field as " / ", in the same way.
std::string LineEndsAsSlashes(std::string_view field);

// The back of Anki's answer side "FRONT<hr id=answer>BACK": the field after its last
// <hr id=answer> (quoted or not, any case); the whole field when it has none.
std::string_view AnswerSide(std::string_view field);

// A cloze note ({{c1::text}} or {{c1::text::hint}}): one card per cloze number, in number
// order, its question the text with that number's deletions shown as "[...]" (or "[hint]")
// and the others as their text, its answer the deleted text (several joined by ", "). A
// deletion may hold others ({{c1::a{{c2::b}}c}}): the card of the outer one asks for all of
// it ("abc"), the inner one's shows the outer one as text ("a[...]c"). An opening never closed
// is text. The cards are made one at a time, so that a note of many numbers costs the memory
// of one.
class ClozeNote {
 public:
  // The text is kept by reference: it must outlive the note.
  explicit ClozeNote(std::string_view text);
  int Cards() const { return static_cast<int>(numbers_.size()); }  // 0: no cloze in it
  void Card(int index, std::string& question, std::string& answer) const;

 private:
  // The text in order: plain pieces, and each deletion's opening and closing (its markers and
  // its hint are no piece's text).
  struct Piece {
    std::string_view Text;  // a plain piece's
    int Number = 0;         // an opening's cloze number; -1 for a closing, 0 for plain text
    std::string_view Hint;  // an opening's
  };
  std::vector<Piece> pieces_;
  std::vector<int> numbers_;  // the cloze numbers, in order, each once
};
