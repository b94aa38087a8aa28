/*
 * Turns cards into question lines and writes them as files that get their final names only after
 * they have loaded back as meant. Prepare comes first, then Write with indexes rising from 0, then
 * Commit. Write hands each output to one of a fixed ring of worker threads, where WriteNow fills a
 * temporary file and has the loader read it back. A failure is kept in its worker until the next
 * Write that needs that worker, or Commit, reports it. Abandon, which the destructor also calls,
 * removes the temporary files not yet put in place.
 */
#include "deck/deck_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "core/question_format.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

constexpr char NoBreakSpace = '\xFF';  // code page 437's, shown as a blank

void AddChange(std::string& changes, const std::string& change) {
  if (!changes.empty()) changes += "; ";
  changes += change;
}

// Text of nothing but blanks becomes empty.
void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

// "deck.xel" gives ".", "/deck.xel" gives "/" and "out/deck.xel" gives "out". The temporary file
// is made in this folder, because rename and link work only within one file system.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// Reads errno, so it must be called before anything else can change it.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated, and no bytes at all counts as success.
bool WriteAll(int handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(handle, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// True when the bytes are valid UTF-8 with a character beyond ASCII: the loader would then
// read the file as UTF-8, not as code page 437.
bool ReadsAsUtf8(const std::string& bytes) {
  // Example: the code page's ├⌐ is C3 A9, which is also é in UTF-8, so such a file gives true.
  // Pure ASCII gives false, as it reads the same either way.
  Utf8Decoder decoder;
  bool beyondAscii = false;
  for (const char byte : bytes) {
    const auto value = static_cast<std::uint8_t>(byte);
    // What follows a Ctrl-Z is not judged. A sequence still open at this point makes the answer
    // false.
    if (value == 26) break;
    if (value < 0x80 && decoder.Missing == 0) continue;
    const Utf8Step step = FeedUtf8(decoder, value);
    if (step == Utf8Step::Invalid) return false;
    beyondAscii = beyondAscii || step == Utf8Step::Character;
  }
  return beyondAscii && decoder.Missing == 0;
}

// The same text in UTF-8, which the loader converts back into code page 437.
std::string AsUtf8(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char byte : cp437) {
    const auto value = static_cast<std::uint8_t>(byte);
    // Line ends must stay as they are to keep the lines apart; the other control bytes are written
    // as the characters the code page shows for them.
    if (value == '\r' || value == '\n' || (value >= 32 && value < 127)) {
      out += byte;
      continue;
    }
    AppendUtf8(out, value == 0xFF ? 0xA0 : Cp437ToUnicode(value));
  }
  return out;
}

}  // namespace

// What a worker reads its files back into: made for its first file and used again for later ones,
// so that no two threads share a database.
struct DeckWriter::ReadBack {
  QuestionDatabase Database;  // large: not on the stack
  QuestionFileReading Reading;
  std::vector<std::pair<std::string, std::string>> Meant;
};

namespace {

// The loader's view of a written file, compared with what it was meant to hold.
bool LoadsAsMeant(int handle, const std::string& title, const std::vector<CardLine>& lines,
                  QuestionDatabase& database, QuestionFileReading& reading,
                  std::vector<std::pair<std::string, std::string>>& meant, std::string& error) {
  // Read through the open file, so that neither the folder's name nor its code page matters.
  const std::string name = "C:\\proc\\self\\fd\\" + std::to_string(handle);
  // For handle 7 the name ends in \fd\7. Opening such a name on Linux starts at the file's
  // beginning, so the position left by writing does not matter.
  const int count = ReadQuestionFile(name, database, reading);
  // Checked before the texts, since the loop at the end uses count to index order and meant.
  if (count != static_cast<int>(lines.size())) {
    error = "internal error: the written file loads with " + std::to_string(count) +
            " questions, not " + std::to_string(lines.size());
    return false;
  }
  if (database.TestTitle != title) {
    error = "internal error: the written file loads with another title";
    return false;
  }
  // What each line was meant to load as: split at its colon (the only one in its question),
  // in the loader's case; sorted as the loader sorts, by question, equal ones in file order.
  meant.resize(lines.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const QuestionParts parts = SplitQuestionLine(lines[index].Text);
    meant[index].first.assign(parts.Question);
    meant[index].second.assign(parts.Answer);
    CaseAsLoaded(meant[index].first);
    CaseAsLoaded(meant[index].second);
  }
  // Positions are sorted and the texts stay put. For lines with questions B, A the order is 1, 0,
  // so the loader's question 1 is compared with the second line. The database counts from 1, order
  // from 0.
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&meant](std::size_t a, std::size_t b) {
    return meant[a].first < meant[b].first;
  });
  for (int index = 1; index <= count; ++index) {
    const auto& [question, answer] = meant[order[index - 1]];
    if (database.Questions[index] != question || database.Answers[index] != answer) {
      error = "internal error: the written file loads question \"" + database.Questions[index] +
              "\" with other text than meant";
      return false;
    }
  }
  return true;
}

}  // namespace

CardLine LineOfCard(const DeckCard& card) {
  CardLine line;
  LineOfCard(card, line);
  return line;
}

// The question must not be empty, as its first character is looked at. Question "Ratio 1:2" with
// answer "half" gives "Ratio 1;2:half", before any blanks the loader needs. The line's strings are
// cleared and refilled, so a caller can reuse their buffers.
void LineOfCard(const DeckCard& card, CardLine& line) {
  line.Changes = card.Changes;
  line.LoadedQuestion.clear();
  line.LoadedAnswer.clear();
  std::string& text = line.Text;
  text.clear();
  text.reserve(card.Question.size() + card.Answer.size() + 8);
  // A colon first becomes a semicolon first.
  const bool comment = card.Question[0] == ';' || card.Question[0] == ':';
  if (comment) text += NoBreakSpace;
  text += card.Question;
  // Must come before the separating colon is added, or that one would be replaced too and the line
  // could not be split.
  if (card.Question.find(':') != std::string::npos) {
    std::replace(text.begin(), text.end(), ':', ';');
    AddChange(line.Changes, "':' in the question as ';'");
  }
  if (comment) {
    AddChange(line.Changes, "the question begins with ';': a no-break space put before it");
  }
  std::size_t questionEnd = text.size();
  if (questionEnd + 1 + card.Answer.size() > LineBound) {
    AddChange(line.Changes, "cut at 4,096 characters");
  }
  // Leaves one place for the colon. questionEnd has to follow the cut, because the blanks below
  // are put in there.
  if (questionEnd + 1 > LineBound) {
    text.resize(LineBound - 1);
    questionEnd = text.size();
  }
  text += ':';
  // The text is at most LineBound long here, so the subtraction cannot wrap. With no room left,
  // nothing of the answer is taken.
  text.append(card.Answer, 0, LineBound - text.size());
  TrimTrailingBlanks(text);  // an answer cut before a blank
  // Blanks before the colon until the loader takes the line as a question: they keep the
  // answer's first letter where the loader capitalises it.
  for (int blanks = 0; ClassifyLine(text) != LineKind::Question && blanks < 6; ++blanks) {
    // questionEnd stays the same, so each blank pushes the colon and answer one place right. After
    // six blanks the line is left as it is.
    text.insert(questionEnd, 1, ' ');
  }
  if (text.size() > LineBound) {  // a blank added to a line already cut
    text.resize(LineBound);
    TrimTrailingBlanks(text);
  }
}

// Overwrites changes rather than adding to it. Leading blanks go before the width is checked, so
// they neither use up room nor count as a cut; trailing ones go after it, since a cut can end on a
// blank.
std::string TitleLine(const std::string& utf8Title, std::string& changes) {
  Cp437Text title = ToCp437(utf8Title);
  changes = title.Changes;
  std::string text = title.Bytes;
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  if (text.size() > TitleWidth) {
    text.resize(TitleWidth);
    AddChange(changes, "cut at " + std::to_string(TitleWidth) + " characters");
  }
  TrimTrailingBlanks(text);
  return text;
}

DeckWriter::DeckWriter() = default;

// A std::thread destroyed while still joinable ends the program, so the workers must be joined
// first. After a full Commit no temporary file is left to remove.
DeckWriter::~DeckWriter() { Abandon(); }

bool DeckWriter::Prepare(const std::vector<std::string>& names, bool force,
                         unsigned long inputDevice, unsigned long inputInode, std::string& error) {
  force_ = force;
  // The mask can be read only by setting it. WriteNow needs it to give files their usual
  // permissions.
  mask_ = umask(0);  // read here, as no other thread may then be making files
  umask(mask_);
  outputs_.clear();
  for (const std::string& name : names) {
    outputs_.push_back({name, {}});
    if (name == "-") continue;
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) {
      // Device and inode identify a file under any name, links included. This is tested before
      // force, so --force cannot replace the input.
      if (status.st_dev == inputDevice && status.st_ino == inputInode) {
        error = name + " is the input file: name another OUTPUT";
        return false;
      }
      if (S_ISDIR(status.st_mode)) {
        error = name + " is a directory";
        return false;
      }
      if (!force) {
        error = name + " exists: --force replaces it";
        return false;
      }
    } else if (errno != ENOENT) {
      error = SystemError(name);
      return false;
    }
    // The folder must be there already, as WriteNow makes its temporary file in it.
    struct stat folder {};
    if (stat(FolderOf(name).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
      error = "no folder " + FolderOf(name) + " for " + name;
      return false;
    }
  }
  return true;
}

// Failed and Error are written by the thread, so they may be read only after the join. A failure
// is not cleared, so asking again gives the same answer.
bool DeckWriter::Finish(Worker& worker, std::string& error) {
  if (worker.Thread.joinable()) worker.Thread.join();
  if (!worker.Failed) return true;
  error = worker.Error;
  return false;
}

// Waits for the worker's previous output, which bounds how many are in progress; an error returned
// here is about that earlier one. Were Workers 4, output 5 would wait for output 1.
bool DeckWriter::Write(std::size_t index, const std::string& title, std::vector<CardLine>& lines,
                       std::string& error) {
  Worker& worker = workers_[index % Workers];
  if (!Finish(worker, error)) return false;
  // Only after Finish, as the thread reads these lines. The caller gets the worker's previous
  // lines back in exchange.
  worker.Lines.swap(lines);
  worker.Title = title;
  if (!worker.Reading) worker.Reading = std::make_unique<ReadBack>();
  // The thread keeps this reference, so outputs_ must not grow or be cleared while workers run.
  Output& output = outputs_.at(index);
  handed_ = index + 1;
  worker.Thread =
      std::thread([this, &output, &worker]() { worker.Failed = !WriteNow(output, worker); });
  return true;
}

// Runs on the worker's thread and changes only its own output and worker; the shared mask_ is just
// read.
bool DeckWriter::WriteNow(Output& output, Worker& worker) {
  const std::string& title = worker.Title;
  const std::vector<CardLine>& lines = worker.Lines;
  std::string& error = worker.Error;
  std::string bytes;
  std::size_t total = title.size() + 2;
  for (const CardLine& line : lines) total += line.Text.size() + 2;
  bytes.reserve(total);
  bytes += title;
  bytes += "\r\n";
  for (const CardLine& line : lines) {
    bytes += line.Text;
    bytes += "\r\n";
  }
  // Code page 437 bytes that happen to be valid UTF-8 would be read as UTF-8: written as the
  // UTF-8 of the same characters instead, which the loader reads back as the same bytes.
  if (ReadsAsUtf8(bytes)) bytes = AsUtf8(bytes);

  std::string folder;
  if (output.Name == "-") {
    const char* temporary = std::getenv("TMPDIR");
    folder = temporary && *temporary ? temporary : "/tmp";
  } else {
    folder = FolderOf(output.Name);
  }
  std::string temporary = folder + "/.xel-deck-XXXXXX";
  const int handle = mkstemp(temporary.data());
  if (handle < 0) {
    error = SystemError("cannot make a temporary file in " + folder);
    return false;
  }
  // Recorded as soon as the file exists, so that Abandon can find it.
  output.Temporary = temporary;
  // mkstemp makes the file readable by its owner alone. A mask of 022 gives 0666 & ~022 = 0644, as
  // for a file made the usual way. For standard output a failure here does not matter.
  bool good = fchmod(handle, 0666 & ~mask_) == 0 || output.Name == "-";
  // The data must be on disk before the file gets its final name, or a crash could leave that name
  // on an incomplete file.
  if (!good || !WriteAll(handle, bytes) || fsync(handle) != 0) {
    error = SystemError("cannot write " + temporary);
    good = false;
  }
  ReadBack& reading = *worker.Reading;
  good = good && LoadsAsMeant(handle, title, lines, reading.Database, reading.Reading,
                              reading.Meant, error);
  close(handle);
  if (!good) {
    unlink(temporary.c_str());
    output.Temporary.clear();
  }
  return good;
}

bool DeckWriter::Commit(std::string& error) {
  // Every worker waited for, then the first failure in file order told.
  for (Worker& worker : workers_) {
    if (worker.Thread.joinable()) worker.Thread.join();
  }
  // Older outputs were already answered for when Write reused their workers. With 10 handed out
  // and Workers at 4, outputs 6 to 9 remain, oldest first.
  for (std::size_t index = handed_ > Workers ? handed_ - Workers : 0; index < handed_; ++index) {
    if (!Finish(workers_[index % Workers], error)) return false;
  }
  // Outputs are put in place one by one: on a failure those already placed stay, and the remaining
  // temporary files are left to Abandon.
  for (Output& output : outputs_) {
    if (output.Temporary.empty()) continue;
    if (output.Name == "-") {
      const int handle = open(output.Temporary.c_str(), O_RDONLY | O_CLOEXEC);
      bool good = handle >= 0;
      char buffer[64 * 1024];
      while (good) {
        const ssize_t count = read(handle, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
          // A count of 0 is the end of the file and a success; a negative one is a read error.
          good = count == 0;
          break;
        }
        good = WriteAll(1, std::string(buffer, static_cast<std::size_t>(count)));
      }
      if (handle >= 0) close(handle);
      unlink(output.Temporary.c_str());
      output.Temporary.clear();
      if (!good) {
        error = SystemError("cannot write to standard output");
        return false;
      }
      continue;
    }
    int result;
    if (force_) {
      result = rename(output.Temporary.c_str(), output.Name.c_str());
    } else {
      // Never replaces a file that appeared since Prepare looked.
      result = renameat2(AT_FDCWD, output.Temporary.c_str(), AT_FDCWD, output.Name.c_str(),
                         RENAME_NOREPLACE);
      // Where the kernel or file system lacks this flag, link does the same job: it fails with
      // EEXIST when the name is taken. The file then has two names, and the temporary one is
      // removed.
      if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result = link(output.Temporary.c_str(), output.Name.c_str());
        if (result == 0) unlink(output.Temporary.c_str());
      }
    }
    if (result != 0) {
      error = errno == EEXIST ? output.Name + " exists: --force replaces it"
                              : SystemError("cannot put " + output.Name + " in place");
      return false;
    }
    // The temporary name is no longer ours to delete, so Abandon must not see it.
    output.Temporary.clear();
    // Syncing the folder makes the new name itself last through a crash. The result is not
    // checked, as the file is already in place.
    const int folder = open(FolderOf(output.Name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  }
  return true;
}

// The joins come first because a running worker may still be setting its output's Temporary. Names
// are cleared as they are removed, so a second call does nothing.
void DeckWriter::Abandon() {
  for (Worker& worker : workers_) {
    if (worker.Thread.joinable()) worker.Thread.join();
  }
  for (Output& output : outputs_) {
    if (!output.Temporary.empty()) unlink(output.Temporary.c_str());
    output.Temporary.clear();
  }
}
