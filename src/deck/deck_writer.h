// Question files written so that Xel loads exactly the cards meant: each card's line checked
// against the loader's line rules, each file written to a temporary file beside its place,
// synced, read back by the loader and compared card by card, and only then put in place.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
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
// The same into line, whose buffers are reused.
void LineOfCard(const DeckCard& card, CardLine& line);

// The title line as written: code page 437, blanks trimmed, at most TitleWidth characters.
std::string TitleLine(const std::string& utf8Title, std::string& changes);

// A set of question files written together: all of them are put in place, or none.
class DeckWriter {
 public:
  DeckWriter();
  ~DeckWriter();
  // Checks the names before anything is written: none may be the input file (device and
  // inode), none may exist unless force, each folder must exist. "-" is standard output.
  bool Prepare(const std::vector<std::string>& names, bool force, unsigned long inputDevice,
               unsigned long inputInode, std::string& error);
  // Writes file index of the set to its temporary file, syncs it, reads it back with the
  // loader and compares. The work is done on a thread of its own while the caller reads the
  // next files' cards, up to Workers files at once, each read back with its own reader;
  // lines is taken over and given the lines of a file written before (or none), whose
  // buffers the caller may reuse. False with a message when the file handed over
  // Workers files before failed; Commit tells of the others.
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
  struct ReadBack;  // a worker's loader state and database, kept from file to file
  // A thread writing one file of the set, and what it works on.
  struct Worker {
    std::thread Thread;
    std::vector<CardLine> Lines;
    std::string Title;
    bool Failed = false;
    std::string Error;
    std::unique_ptr<ReadBack> Reading;
  };
  // Enough for the reading of the next files' cards never to wait on a read-back.
  static constexpr std::size_t Workers = 3;

  // Waits for the worker's file; false with its message when it failed.
  bool Finish(Worker& worker, std::string& error);
  bool WriteNow(Output& output, Worker& worker);

  std::vector<Output> outputs_;
  bool force_ = false;
  mode_t mask_ = 022;                    // the files' permissions are 0666 without it
  std::array<Worker, Workers> workers_;  // file index is written by workers_[index % Workers]
  std::size_t handed_ = 0;               // files handed to Write so far
};
