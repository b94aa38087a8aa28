// The markup of flash-card exports: HTML fields read as text, sounds and images dropped, and
// cloze notes turned into cards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True when the field holds a tag ("<b>", "</div>", "<br/>") or a character reference
// ("&amp;", "&#233;", "&#xE9;"): it is then read as HTML.
bool LooksLikeHtml(std::string_view field);

// What was taken out of a field.
struct DroppedMedia {
  int Sounds = 0;  // [sound:...]
  int Images = 0;  // <img>
};

// Removes the [sound:...] references of a field.
std::string WithoutSounds(std::string_view field, DroppedMedia& dropped);

// The text of an HTML field (UTF-8), read by libxml2's HTML parser as browsers read it: tags
// removed, character references decoded, runs of blanks one blank, and <br>, <div>, <p>, <li>
// and line ends each a " / " (none at either end, a run of them one). Images are dropped.
std::string HtmlToText(std::string_view field, DroppedMedia& dropped);

// Line ends in a plain field as " / ", in the same way.
std::string LineEndsAsSlashes(std::string_view field);

// The back of Anki's answer side "FRONT<hr id=answer>BACK": the field after its last
// <hr id=answer> (quoted or not, any case); the whole field when it has none.
std::string_view AnswerSide(std::string_view field);

// A cloze note ({{c1::text}} or {{c1::text::hint}}): one card per cloze number, in number
// order, its question the text with that number's deletions shown as "[...]" (or "[hint]")
// and the others as their text, its answer the deleted text (several joined by ", "). The
// cards are made one at a time, so that a note of many numbers costs the memory of one.
class ClozeNote {
 public:
  // The text is kept by reference: it must outlive the note.
  explicit ClozeNote(std::string_view text);
  int Cards() const { return static_cast<int>(numbers_.size()); }  // 0: no cloze in it
  void Card(int index, std::string& question, std::string& answer) const;

 private:
  struct Deletion {
    std::size_t Start, End;  // the whole {{...}} in the text
    int Number;
    std::string_view Text, Hint;
  };
  std::string_view text_;
  std::vector<Deletion> deletions_;
  std::vector<int> numbers_;  // the cloze numbers, in order, each once
};
