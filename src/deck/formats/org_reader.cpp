// Org-mode notes as cards: each heading tagged :drill: or :fc: is one. Without sub-headings
// its title is the question and its text the answer; with them, its text (or its title, when
// it has none) is the question and its first sub-heading's text (or title) the answer.
#include "deck/deck_text.h"
#include "deck/formats/note_rows.h"
#include "deck/formats/readers.h"

namespace {

// A heading's level (its stars) and its title without the tags; 0 for a line that is none.
int HeadingOf(std::string_view line, std::string_view& title, bool& card) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '*') ++level;
  if (level == 0 || level >= line.size() || line[level] != ' ') return 0;
  title = TrimmedView(line.substr(level));
  card = false;
  // Tags end the title: " :one:two:".
  if (title.size() >= 2 && title.back() == ':') {
    const std::size_t blank = title.find_last_of(" \t");
    const std::string_view tags = title.substr(blank == std::string_view::npos ? 0 : blank + 1);
    if (tags.front() == ':') {
      card = tags.find(":drill:") != std::string_view::npos ||
             tags.find(":fc:") != std::string_view::npos;
      title = TrimmedView(title.substr(0, title.size() - tags.size()));
    }
  }
  return static_cast<int>(level);
}

// Lines that are settings, not text: "#+KEY:", drawers, planning, comments.
bool IsSetting(std::string_view line) {
  return line.starts_with("#+") || line.starts_with("# ") || line == "#" ||
         line.starts_with("SCHEDULED:") || line.starts_with("DEADLINE:") ||
         line.starts_with("CLOSED:");
}

class OrgRows : public NoteRows {
 public:
  using NoteRows::NoteRows;

 protected:
  void Reset() override {
    level_ = 0;
    drawer_ = false;
    part_ = Part::None;
  }

  void Line(std::string_view raw, long number) override {
    const std::string_view line = TrimmedView(raw);
    std::string_view title;
    bool card = false;
    if (const int level = HeadingOf(raw, title, card)) {
      drawer_ = false;
      if (part_ != Part::None && level > level_) {
        // The card's first sub-heading holds its answer; any later one is no part of it.
        if (part_ == Part::Body) {
          part_ = Part::Answer;
          answerTitle_.assign(title);
          answer_.clear();
        } else {
          part_ = Part::After;
        }
        return;
      }
      Finish();
      if (card) {
        part_ = Part::Body;
        level_ = level;
        cardTitle_.assign(title);
        body_.clear();
        answerTitle_.clear();
        answer_.clear();
        cardLine_ = number;
      }
      return;
    }
    if (LowerAscii(line).starts_with("#+title:") && title_.empty()) {
      title_.assign(TrimmedView(line.substr(8)));
      return;
    }
    // A drawer (":PROPERTIES:" to ":END:") holds settings.
    if (line.size() >= 3 && line.front() == ':' && line.back() == ':' &&
        line.find(' ') == std::string_view::npos) {
      drawer_ = LowerAscii(line) != ":end:";
      return;
    }
    if (drawer_ || IsSetting(line)) return;
    if (part_ == Part::Body) AppendLine(body_, WithoutListMark(line));
    if (part_ == Part::Answer) AppendLine(answer_, WithoutListMark(line));
  }

  void End() override { Finish(); }

  std::string NoCard() const override {
    return "is an org-mode file, but holds no heading tagged :drill: or :fc:, the cards "
           "xel-deck reads in it";
  }

 private:
  enum class Part { None, Body, Answer, After };

  void Finish() {
    if (part_ == Part::Body) {
      Card(cardTitle_, body_, cardLine_);
    } else if (part_ != Part::None) {
      Card(body_.empty() ? cardTitle_ : body_, answer_.empty() ? answerTitle_ : answer_, cardLine_);
    }
    part_ = Part::None;
  }

  int level_ = 0;
  bool drawer_ = false;
  Part part_ = Part::None;
  std::string cardTitle_, body_, answerTitle_, answer_;
  long cardLine_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> OpenOrgRows(const ConvertOptions&, LineSource* source,
                                       std::string& error) {
  return OpenNotes<OrgRows>(source, error);
}

// Org-mode: a "#+TITLE:" line, or a heading tagged as a card.
std::string_view OrgLines(const LineSample& lines) {
  for (const std::string& line : lines) {
    std::string_view title;
    bool card = false;
    if (LowerAscii(TrimmedView(line)).starts_with("#+title:"))
      return "it holds an org-mode #+TITLE: line";
    if (HeadingOf(line, title, card) && card)
      return "it holds org-mode headings tagged :drill: or :fc:";
  }
  return {};
}
