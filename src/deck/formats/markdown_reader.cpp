// Markdown notes as cards, in the forms flash-card notes are written in: a heading and the
// text below it; "question::answer" (":::" gives a card each way); "Q:" and "A:" lines; a
// multi-line question, a "?" line ("??": each way) and its answer, up to a blank line.
#include "deck/deck_text.h"
#include "deck/formats/note_rows.h"
#include "deck/formats/readers.h"

namespace {

bool StartsWithLetter(std::string_view text, char letter) {
  return text.size() >= 2 && (text[0] == letter || text[0] == letter - 'a' + 'A') && text[1] == ':';
}

// Where the first "::" outside code spans is, and whether it is ":::"; npos when the line holds
// none (a cloze's "{{c1::" is none).
std::size_t InlineSeparator(std::string_view line, bool& both) {
  if (line.find("{{c") != std::string_view::npos) return std::string_view::npos;
  bool code = false;
  for (std::size_t at = 0; at + 1 < line.size(); ++at) {
    if (line[at] == '`') code = !code;
    if (code || line[at] != ':' || line[at + 1] != ':') continue;
    both = at + 2 < line.size() && line[at + 2] == ':';
    return at;
  }
  return std::string_view::npos;
}

// A heading's level (1 to 6) and text; level 0 for a line that is none.
int HeadingOf(std::string_view line, std::string_view& text) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '#') ++level;
  if (level == 0 || level > 6 || (level < line.size() && line[level] != ' ')) return 0;
  text = TrimmedView(line.substr(level));
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);  // closing hashes
  text = TrimmedView(text);
  return static_cast<int>(level);
}

class MarkdownRows : public NoteRows {
 public:
  using NoteRows::NoteRows;

 protected:
  void Reset() override {
    frontMatter_ = false;
    fence_.clear();
    mode_ = Mode::None;
    heading_.clear();
    headingLevel_ = 0;
    body_.clear();
    paragraph_.clear();
    sectionCard_ = false;
    headings_ = 0;
  }

  void Line(std::string_view raw, long number) override {
    const std::string_view line = TrimmedView(raw);
    if (number == 1 && line == "---") {
      frontMatter_ = true;
      return;
    }
    if (frontMatter_) {
      frontMatter_ = !(line == "---" || line == "...");
      return;
    }
    if (!fence_.empty() || line.starts_with("```") || line.starts_with("~~~")) {
      if (fence_.empty()) {
        fence_ = line.substr(0, 3);
      } else if (line.starts_with(fence_)) {
        fence_.clear();
      }
      Text(line, number);  // code is the text of the side it stands in
      return;
    }
    std::string_view text;
    if (const int level = HeadingOf(line, text)) {
      EndSection();
      ++headings_;
      heading_.assign(text);
      headingLevel_ = level;
      headingLine_ = number;
      return;
    }
    if (line.empty()) {
      EndBlock();
      return;
    }
    if (StartsWithLetter(line, 'q')) {
      EndBlock();
      mode_ = Mode::Question;
      question_.assign(TrimmedView(line.substr(2)));
      cardLine_ = number;
      return;
    }
    if (mode_ == Mode::Question && StartsWithLetter(line, 'a')) {
      mode_ = Mode::Answer;
      answer_.assign(TrimmedView(line.substr(2)));
      return;
    }
    if ((line == "?" || line == "??") && mode_ == Mode::None && !paragraph_.empty()) {
      mode_ = Mode::Answer;
      both_ = line == "??";
      question_.swap(paragraph_);
      paragraph_.clear();
      cardLine_ = paragraphLine_;
      return;
    }
    bool both = false;
    const std::string_view item = WithoutListMark(line);
    const std::size_t at =
        mode_ == Mode::None ? InlineSeparator(item, both) : std::string_view::npos;
    if (at != std::string_view::npos) {
      EndBlock();
      const std::string question(TrimmedView(item.substr(0, at)));
      const std::string answer(TrimmedView(item.substr(at + (both ? 3 : 2))));
      Pair(question, answer, number, both);
      return;
    }
    Text(line, number);
  }

  void End() override { EndSection(); }

  std::string NoCard() const override {
    return "is a Markdown file, but holds no card in the forms xel-deck reads (a heading and "
           "the text below it; question::answer; Q: and A: lines; a question, a ? line and its "
           "answer)";
  }

 private:
  enum class Mode { None, Question, Answer };

  void Text(std::string_view line, long number) {
    switch (mode_) {
      case Mode::Question:
        AppendLine(question_, line);
        break;
      case Mode::Answer:
        AppendLine(answer_, WithoutListMark(line));
        break;
      case Mode::None:
        if (paragraph_.empty()) paragraphLine_ = number;
        AppendLine(paragraph_, WithoutListMark(line));
        break;
    }
  }

  void Pair(const std::string& question, const std::string& answer, long line, bool both) {
    Card(question, answer, line);
    if (both) Card(answer, question, line);
    sectionCard_ = true;
  }

  // A paragraph, or a card's lines, end.
  void EndBlock() {
    if (mode_ == Mode::None) {
      AppendLine(body_, paragraph_);
    } else {
      Pair(question_, answer_, cardLine_, both_);
    }
    paragraph_.clear();
    question_.clear();
    answer_.clear();
    both_ = false;
    mode_ = Mode::None;
  }

  // A heading's section ends: the heading and its text are a card where no other card is in
  // it; a first heading of level 1 without text below is the title.
  void EndSection() {
    EndBlock();
    if (!heading_.empty() && !sectionCard_ && !body_.empty()) {
      Card(heading_, body_, headingLine_);
    } else if (headingLevel_ == 1 && body_.empty() && headings_ == 1 && title_.empty()) {
      title_ = heading_;
    }
    heading_.clear();
    headingLevel_ = 0;
    body_.clear();
    sectionCard_ = false;
  }

  bool frontMatter_ = false;
  std::string fence_;
  Mode mode_ = Mode::None;
  bool both_ = false;
  std::string question_, answer_;
  long cardLine_ = 0;
  std::string heading_;
  int headingLevel_ = 0;
  long headingLine_ = 0;
  std::string body_;       // the section's text that is no card
  std::string paragraph_;  // the lines since the last blank line, heading or card
  long paragraphLine_ = 0;
  bool sectionCard_ = false;  // a card in the section: its heading is none
  long headings_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> OpenMarkdownRows(const ConvertOptions&, LineSource* source,
                                            std::string& error) {
  return OpenNotes<MarkdownRows>(source, error);
}

// Notes of inline cards: most lines hold "question::answer".
std::string_view MarkdownLines(const LineSample& lines) {
  long inline_ = 0;
  for (const std::string& line : lines) {
    bool both = false;
    inline_ += line.find('\t') == std::string::npos &&
               InlineSeparator(WithoutListMark(line), both) != std::string_view::npos;
  }
  return inline_ * 2 > static_cast<long>(lines.size()) ? "most lines are question::answer"
                                                       : std::string_view();
}
