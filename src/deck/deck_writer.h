// Question files written so that Xel loads exactly the cards meant: each card's line checked
// against the loader's line rules, each file written to a temporary file beside its place,
// synced, read back by the loader and compared card by card, and only then put in place.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "deck/deck_reader.h"

// A card as one question file line.
struct CardLine {
  std::string Text;            // code page 437, without its line end
  std::string LoadedQuestion;  // as the loader keeps it (CaseAsLoaded)
  std::string LoadedAnswer;
  std::string Changes;  // what the line changed of the card; empty when nothing
};

// The shortest line that the loader reads back as the card. A colon in the question (the
// loader splits at the first one) is written as a semicolon, ';', the mark most like it; a
// question that begins with ';' (a comment to the loader) is preceded by code page 437's
// no-break space (byte 255), which shows as a blank; a line longer than the loader's line
// bound loses the end of its answer (then of its question). Blanks are added only before the
// colon, where a short card would fall under the 6-character or position-3 rules.
CardLine LineOfCard(const DeckCard& card);

// The title line as written: code page 437, blanks trimmed, at most TitleWidth characters.
std::string TitleLine(const std::string& utf8Title, std::string& changes);

// A set of question files written together: all of them are put in place, or none.
class DeckWriter {
 public:
  ~DeckWriter();
  // Checks the names before anything is written: none may be the input file (device and
  // inode), none may exist unless force, each folder must exist. "-" is standard output.
  bool Prepare(const std::vector<std::string>& names, bool force, unsigned long inputDevice,
               unsigned long inputInode, std::string& error);
  // Writes file index of the set to its temporary file, syncs it, reads it back with the
  // loader and compares. The work is done on a thread of its own while the caller reads the
  // next file's cards (one file at a time: the loader's reading is not reentrant); lines is
  // taken over and left empty. False with a message when an earlier file failed; Commit
  // tells of the last.
  bool Write(std::size_t index, const std::string& title, std::vector<CardLine>& lines,
             std::string& error);
  // Puts every written file in place (standard output: copies it there). False with a message.
  bool Commit(std::string& error);
  // Removes what was written and not put in place.
  void Abandon();

 private:
  struct Output {
    std::string Name;
    std::string Temporary;  // empty until written
  };
  // Waits for the file being written; false with its message when it failed.
  bool Finish(std::string& error);
  bool WriteNow(Output& output, const std::string& title, const std::vector<CardLine>& lines,
                std::string& error);

  std::vector<Output> outputs_;
  bool force_ = false;
  std::thread worker_;                 // writing the file last handed to Write
  std::vector<CardLine> workerLines_;  // its cards
  std::string workerTitle_;
  bool workerFailed_ = false;
  std::string workerError_;
};
