// Notes read as cards line by line (Markdown, org-mode): each reader makes question and answer
// pairs as its lines come, and a first pass over the whole input at opening tells whether it
// holds any card, and its title.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deck/line_source.h"
#include "deck/row_source.h"

class NoteRows : public RowSource {
 public:
  explicit NoteRows(LineSource& source) : source_(source) {}
  // The first pass: false with a message (none naming the file) when it holds no card.
  bool Open(std::string& error);

  bool Rewind() override;
  bool NextRow(std::vector<std::string>& fields, long& line) override;
  bool Failed() const override { return source_.Failed(); }
  bool IsTable() const override { return false; }
  int Html() const override { return -1; }  // notes may hold HTML, and a literal '<'
  std::string Title() const override { return title_; }

 protected:
  // A line of the input (without its line end) and its number; then End once at its end.
  virtual void Line(std::string_view line, long number) = 0;
  virtual void End() = 0;
  virtual void Reset() = 0;
  // What a file without a card is told: "a Markdown file, but ...".
  virtual std::string NoCard() const = 0;

  void Card(std::string question, std::string answer, long line);
  std::string title_;  // set while the first pass reads

 private:
  struct Pair {
    std::string Question, Answer;
    long Line;
  };
  LineSource& source_;
  std::deque<Pair> ready_;
  bool ended_ = false;
  std::string line_;
};

// The notes reader Rows over source, opened: null with a message when it holds no card.
template <class Rows>
std::unique_ptr<RowSource> OpenNotes(LineSource* source, std::string& error) {
  auto rows = std::make_unique<Rows>(*source);
  if (!rows->Open(error)) return nullptr;
  return rows;
}

// "- item", "* item", "+ item", "1. item": the item's text; any other line as it is.
std::string_view WithoutListMark(std::string_view line);
// Text joined to a side being built, a line end between lines.
void AppendLine(std::string& side, std::string_view line);
