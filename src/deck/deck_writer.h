// Question files written so that Xel loads exactly the cards meant: each card's line checked
// against the loader's line rules, each file written unnamed (or under a hidden name) in its
// folder, read back by the loader through its open handle and compared card by card, and only
// then, the whole set at once, put in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deck/deck_reader.h"

// A card as one question file line.
struct CardLine {
  std::string Text;     // as DeckCard holds it (code page 437, or carried), without its line end
  std::string Changes;  // what the line changed of the card; empty when nothing
  bool Plain = false;   // Text is printable ASCII (false: perhaps not)
};

// The shortest line that the loader reads back as the card. A colon in the question (the
// loader splits at the first one) is written as a semicolon, ';', the mark most like it; a
// question that begins with ';' (a comment to the loader) is preceded by code page 437's
// no-break space (byte 255, U+00A0 in a UTF-8 file), which shows as a blank; a line longer
// than the loader's line bound (in characters, as the loader counts them) loses the end of its
// answer (then of its question). Blanks are added only before the colon, where a short card
// would fall under the 6-character or position-3 rules.
CardLine LineOfCard(const DeckCard& card);
// The same into line, whose buffers are reused.
void LineOfCard(const DeckCard& card, CardLine& line);

// The title line as written (code page 437, or carried for the UTF-8 form), blanks trimmed,
// at most TitleWidth characters and cells, its colons written as ';' where it would read like
// a question line (check warns about such a title).
std::string TitleLine(const std::string& utf8Title, QuestionEncoding encoding,
                      std::string& changes);

// A set of question files written together: all of them are put in place, or none, and the
// files they replace are then exactly as before. Only regular files are written: an output
// that is a link is written where the link leads; a set's files all go into one folder.
// While a set is written, its folder is locked against another xel-deck writing there (the
// second one waits, for a while). A split set's commit keeps a journal in its folder until
// every part is in place, so that a writer killed within it is undone by the next one there.
class DeckWriter {
 public:
  DeckWriter();
  ~DeckWriter();
  DeckWriter(const DeckWriter&) = delete;
  DeckWriter& operator=(const DeckWriter&) = delete;

  // Checks the names before anything is written: none may be the input file (device and
  // inode; standard output's file too), none may exist unless force, and none may be
  // anything but a regular file; the folder must exist, and a link there that the kernel's
  // protected_symlinks rule would not follow is not followed. "-" is standard output, alone.
  // Locks the folder, undoes the commits that writers which have ended left in their
  // journals there, then removes the hidden files they left: only this user's regular files
  // of a writer's name are touched, anything else is named in a note.
  bool Prepare(const std::vector<std::string>& names, bool force, unsigned long inputDevice,
               unsigned long inputInode, std::string& error);
  // The form the files are written in: UTF-8 unless told (lines all of ASCII are the same in
  // both).
  void SetEncoding(QuestionEncoding encoding) { encoding_ = encoding; }
  // Writes file index of the set under a hidden name, and reads it back with the loader
  // through its handle and compares. False with a message that names that file.
  bool Write(std::size_t index, const std::string& title, const std::vector<CardLine>& lines,
             std::string& error);
  // Syncs the written files and puts every one in place (standard output: copies it there).
  // False with a message; the older files are then as they were.
  bool Commit(std::string& error);
  // Removes what was written and not put in place.
  void Abandon();

  struct Output;    // one file of the set (public for the signal handler's table)
  struct ReadBack;  // the loader's state for reading written files back (public likewise)

 private:
  bool WriteStandardOutput(Output& output, std::string& error);
  bool PlaceAll(std::string& error);
  int PlaceNew(Output& output);
  int Replace(Output& output);
  bool WriteJournal(std::string& error);
  void PutBack(std::size_t placed);

  std::vector<Output> outputs_;
  int folder_ = -1;           // the set's folder, locked while the set is written
  std::string folderPath_;    // for messages
  std::string mark_;          // the writer's PID-TOKEN, in every name it gives
  std::string prefix_;        // its hidden names' beginning
  unsigned long hidden_ = 0;  // the number of the last hidden name tried
  std::unique_ptr<ReadBack> reading_;
  std::string journal_;  // the commit's journal in the set's folder while it exists
  QuestionEncoding encoding_ = QuestionEncoding::Utf8;
};

// Called by a signal handler (async-signal-safe). Removes the hidden files of the writer at
// work and returns true: the process may end. While a writer puts a set in place it notes
// the signal and returns false instead: the writer then puts the older files back, its
// Commit fails with the signal's name, and TakePendingSignal hands the signal on.
bool WriterLeavesOnSignal(int signal);
// The signal noted during a commit, cleared; 0 when none.
int TakePendingSignal();

// For tests: when set, asked before part index of a set is put in place, with the number of
// parts once all are (before the commit point: the folder synced, the journal removed), and
// with one more after it. A nonzero return before the commit point is that step's failure (an
// errno value). It may also act (make a file, raise a signal, end the process).
extern int (*CommitStepFault)(std::size_t index);
// How long Prepare waits for a folder that another process has locked: 30 seconds, or what a
// test sets.
extern int FolderLockMilliseconds;
// renameat2, through which every exchange and no-replace rename goes; a test's stand-in that
// fails with EINVAL runs what a file system without them gets.
extern int (*RenameWithFlags)(int, const char*, int, const char*, unsigned int);
