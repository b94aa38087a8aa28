#include "deck/deck_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <set>
#include <utility>

#include "core/question_format.h"
#include "deck/deck_text.h"
#include "deck/findings.h"
#include "platform/unicode_text.h"

namespace {

constexpr char NoBreakSpace = '\xFF';  // code page 437's, shown as a blank

void AddChange(std::string& changes, const std::string& change) {
  if (!changes.empty()) changes += "; ";
  changes += change;
}

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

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

// A file's bytes: the title line, then a line per card, each ended by CR LF, in the form
// asked for.
std::string FileBytes(const std::string& title, const std::vector<CardLine>& lines, bool utf8) {
  std::string bytes;
  std::size_t total = title.size() + 2;
  for (const CardLine& line : lines) total += line.Text.size() + 2;
  bytes.reserve(utf8 ? total + total / 4 : total);
  // Code page 437 bytes that happen to be valid UTF-8 would be read as UTF-8, and bytes that
  // read more like Windows-1252 make check warn: either is written as the UTF-8 of the same
  // characters instead, which the loader reads back as the same bytes. Lines of plain text,
  // each ended by CR LF, tell the guess nothing.
  EncodingGuess guess;
  bool plain = true;  // every line plain text
  const auto append = [&](const std::string& text, bool plainText) {
    if (plainText) {
      bytes += text;
    } else if (utf8) {
      AppendUtf8Text(bytes, text);  // each character as the loader reads it back
    } else {
      bytes += text;
      guess.Feed(text);
      guess.Feed("\r\n");
      plain = false;
    }
    bytes += "\r\n";
  };
  append(title, PrintableAsciiRun(title) == title.size());
  for (const CardLine& line : lines) append(line.Text, line.Plain);
  if (utf8 || plain || guess.Result() == InputEncoding::Cp437) return bytes;
  return FileBytes(title, lines, true);
}

}  // namespace

struct DeckWriter::ReadBack {
  QuestionDatabase Database;  // large: not on the stack
  QuestionFileReading Reading;
  std::string Question;  // what a line was meant to load as, its buffers kept
  std::string Answer;
  ReadBack() { Reading.Sorted = false; }
};

namespace {

// The loader's view of a written file, compared with what it was meant to hold.
bool LoadsAsMeant(int handle, const std::string& name, const std::string& title,
                  const std::vector<CardLine>& lines, DeckWriter::ReadBack& back,
                  std::string& error) {
  QuestionDatabase& database = back.Database;
  // Read through the open file, so that neither its name nor the folder's matters.
  const int count = lseek(handle, 0, SEEK_SET) == 0
                        ? ReadQuestionFile(dup(handle), name, database, back.Reading)
                        : 0;
  if (count != static_cast<int>(lines.size())) {
    error = "internal error: the written " + name + " loads with " + std::to_string(count) +
            " questions, not " + std::to_string(lines.size());
    return false;
  }
  if (database.TestTitle != title) {
    error = "internal error: the written " + name + " loads with another title";
    return false;
  }
  // Each loaded question, in file order, beside the line it came from as that was meant to
  // load: split at its colon (the only one in its question), in the loader's case.
  std::string& question = back.Question;
  std::string& answer = back.Answer;
  for (int index = 1; index <= count; ++index) {
    // As the loader takes a line: lower-cased whole, split, each part's first letter upper.
    question.assign(lines[static_cast<std::size_t>(index) - 1].Text);
    LowerCaseText(question);
    const QuestionParts parts = SplitQuestionLine(question);
    answer.assign(parts.Answer);
    question.resize(parts.Question.size());
    CapitalFirstLetter(question);
    CapitalFirstLetter(answer);
    if (database.Questions[index] != question || database.Answers[index] != answer) {
      error = "internal error: the written " + name + " loads question \"" +
              database.Questions[index] + "\" with other text than meant";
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

void LineOfCard(const DeckCard& card, CardLine& line) {
  line.Changes = card.Changes;
  std::string& text = line.Text;
  text.clear();
  text.reserve(card.Question.size() + card.Answer.size() + 8);
  // A colon first becomes a semicolon first.
  const bool comment = card.Question[0] == ';' || card.Question[0] == ':';
  if (comment) text += NoBreakSpace;
  line.Plain = card.Plain && !comment;
  text += card.Question;
  if (card.Question.find(':') != std::string::npos) {
    std::replace(text.begin(), text.end(), ':', ';');
    AddChange(line.Changes, "':' in the question as ';'");
  }
  if (comment) {
    AddChange(line.Changes, "the question begins with ';': a no-break space put before it");
  }
  // The loader's bound counts characters, one each however many bytes carry them (never more
  // characters than bytes: a line of fewer bytes is never cut).
  const bool maybeLong = text.size() + 1 + card.Answer.size() > LineBound;
  std::size_t questionCharacters = maybeLong ? CharacterCount(text) : text.size();
  if (maybeLong && questionCharacters + 1 + CharacterCount(card.Answer) > LineBound) {
    AddChange(line.Changes, "cut at 4,096 characters");
  }
  if (questionCharacters + 1 > LineBound) {
    text.resize(CharactersEnd(text, LineBound - 1));
    questionCharacters = LineBound - 1;
  }
  const std::size_t questionEnd = text.size();
  text += ':';
  text.append(card.Answer, 0,
              maybeLong ? CharactersEnd(card.Answer, LineBound - questionCharacters - 1)
                        : card.Answer.size());
  TrimTrailingBlanks(text);  // an answer cut before a blank
  // Blanks before the colon until the loader takes the line as a question: they keep the
  // answer's first letter where the loader capitalises it.
  for (int blanks = 0; ClassifyLine(text) != LineKind::Question && blanks < 6; ++blanks) {
    text.insert(questionEnd, 1, ' ');
  }
  if (text.size() > LineBound && CharacterCount(text, LineBound + 1) > LineBound) {
    // a blank added to a line already cut
    text.resize(CharactersEnd(text, LineBound));
    TrimTrailingBlanks(text);
  }
}

std::string TitleLine(const std::string& utf8Title, QuestionEncoding encoding,
                      std::string& changes) {
  Cp437Text title = ToCardText(utf8Title, encoding);
  changes = title.Changes;
  std::string text = title.Bytes;
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  // The loader reads TitleWidth characters of it and shows at most TitleWidth cells of those.
  const bool tooLong = CharacterCount(text, TitleWidth + 1) > TitleWidth;
  if (tooLong || TextWidth(text) > static_cast<int>(TitleWidth)) {
    text = LeftCells(text.substr(0, CharactersEnd(text, TitleWidth)), TitleWidth);
    AddChange(changes, "cut at " + std::to_string(TitleWidth) +
                           (tooLong ? " characters" : " columns (a wide character takes two)"));
  }
  TrimTrailingBlanks(text);
  if (ClassifyLine(text) == LineKind::Question) {
    std::replace(text.begin(), text.end(), ':', ';');
    AddChange(changes, "':' as ';', so that it does not read like a question");
  }
  return text;
}

// ---- Placing files ----------------------------------------------------------------------

// How a file made unnamed (O_TMPFILE) in a folder is given a name there.
enum class LinkWay {
  None,       // it cannot be: files are made under their hidden names
  EmptyPath,  // linkat of the handle itself
  ProcPath,   // linkat of /proc/self/fd/N
};

struct DeckWriter::Folder {
  std::string Path;
  int Handle = -1;  // open, locked while the set is written
  LinkWay Link = LinkWay::None;
};

struct DeckWriter::Output {
  std::string Name;  // as given; "-" is standard output
  std::size_t Folder = 0;
  std::string Base;      // the file's name in its folder, where links lead
  bool Existed = false;  // a file to replace was there at Prepare
  struct stat Old {};    // that file: identity, mode, owner
  struct stat New {};    // the written file: its identity, for the journal
  int Handle = -1;       // the written file while it is unnamed
  int FolderHandle = -1;
  // The hidden name it has while named and not in place (after a replacement: the older
  // file's), for a signal handler to remove.
  char Hidden[48] = {};
  volatile sig_atomic_t Named = 0;
  bool Exchanged = false;  // in place, the older file under Hidden
  std::string Older;       // where no exchange is: in place, the older file under this name
  bool Placed = false;     // in place, no older file
};

int (*CommitStepFault)(std::size_t index) = nullptr;

namespace {

constexpr char HiddenPrefix[] = ".xel-deck-";

// What a signal handler needs of the writer at work.
volatile sig_atomic_t committing = 0;
volatile sig_atomic_t pendingSignal = 0;
DeckWriter::Output* signalOutputs = nullptr;  // set only while a writer has outputs
volatile sig_atomic_t signalOutputCount = 0;

std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// What a file that is not regular is, for the message that refuses it.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Where name leads through its symbolic links; the last one may lead nowhere yet. viaLink
// tells that name is a link.
bool ResolveLinks(const std::string& name, std::string& target, bool& viaLink, std::string& error) {
  target = name;
  viaLink = false;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
      if (errno == ENOENT) return true;
      error = SystemError(name);
      return false;
    }
    if (!S_ISLNK(status.st_mode)) return true;
    viaLink = true;
    std::string link(4096, '\0');
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
      error = SystemError(name);
      return false;
    }
    link.resize(static_cast<std::size_t>(length));
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  errno = ELOOP;
  error = SystemError(name);
  return false;
}

std::string ProcPath(int handle) { return "/proc/self/fd/" + std::to_string(handle); }

// How files made unnamed in the folder can be named: tried on a throw-away one, linked to
// ".", which exists (EEXIST) once the way itself is allowed.
LinkWay LinkWayOf(int folder) {
  const int handle = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle < 0) return LinkWay::None;
  LinkWay way = LinkWay::None;
  if (linkat(handle, "", folder, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) {
    way = LinkWay::EmptyPath;
  } else if (linkat(AT_FDCWD, ProcPath(handle).c_str(), folder, ".", AT_SYMLINK_FOLLOW) != 0 &&
             errno == EEXIST) {
    way = LinkWay::ProcPath;
  }
  close(handle);
  return way;
}

bool LinkUnnamed(int handle, LinkWay way, int folder, const char* name) {
  if (way == LinkWay::EmptyPath) return linkat(handle, "", folder, name, AT_EMPTY_PATH) == 0;
  return linkat(AT_FDCWD, ProcPath(handle).c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0;
}

bool SameFile(const struct stat& status, unsigned long device, unsigned long inode) {
  return status.st_dev == device && status.st_ino == inode;
}

// ---- The commit's journal ---------------------------------------------------------------
// Before the first rename of a set, a writer leaves in the folder a journal of the renames it
// is about to make: its hidden name, NUL-separated fields: the heading, the number of parts,
// then per part its name, its hidden name, the new file's device and inode and the older
// file's (0 0: none), and "end" last. The journal's removal, once every part is in place and
// the folder synced, commits the set; a journal found later, its writer gone, is undone.

constexpr char JournalHeading[] = "xel-deck journal 1";
constexpr char JournalSuffix[] = "-journal";

std::string JournalBytes(const std::vector<DeckWriter::Output>& outputs) {
  std::string bytes = std::string(JournalHeading) + '\0' + std::to_string(outputs.size()) + '\0';
  const auto field = [&bytes](const std::string& text) {
    bytes += text;
    bytes += '\0';
  };
  for (const DeckWriter::Output& output : outputs) {
    field(output.Base);
    field(output.Hidden);
    field(std::to_string(output.New.st_dev));
    field(std::to_string(output.New.st_ino));
    field(std::to_string(output.Existed ? output.Old.st_dev : 0));
    field(std::to_string(output.Existed ? output.Old.st_ino : 0));
  }
  return bytes + "end" + '\0';
}

// A folder's changes on the disk; a folder open only as a path (written, not listed) by a
// sync of every file system.
bool SyncFolder(int folder) {
  if (fsync(folder) == 0 || errno == EINVAL) return true;
  if (errno != EBADF) return false;
  sync();
  return true;
}

bool ReadSmallFile(int folder, const char* name, std::string& bytes) {
  const int handle = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) return false;
  char buffer[64 * 1024];
  ssize_t count = 0;
  while ((count = read(handle, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || bytes.size() > (64u << 20)) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  close(handle);
  return count == 0;
}

bool Identifies(const struct stat& status, const std::string& device, const std::string& inode) {
  return std::to_string(status.st_dev) == device && std::to_string(status.st_ino) == inode;
}

// Undoes what the journal's writer, killed within its commit, did in the folder: each part
// that is still the writer's new file gets its older file back (found by its identity under
// the hidden names it was moved to) or, where there was none, is removed. A name that holds
// any other file is left alone, and so is a new part whose older file is no longer found. A
// journal cut short was cut before the first rename: nothing to undo. False when a step
// fails: the journal and its hidden files are then kept.
bool UndoJournal(int folder, const char* journal) {
  std::string bytes;
  if (!ReadSmallFile(folder, journal, bytes)) return errno == ENOENT;
  std::vector<std::string> fields;
  for (std::size_t begin = 0, end = 0; (end = bytes.find('\0', begin)) != std::string::npos;
       begin = end + 1) {
    fields.push_back(bytes.substr(begin, end - begin));
  }
  const std::size_t parts = fields.size() > 2 ? std::strtoul(fields[1].c_str(), nullptr, 10) : 0;
  if (parts > fields.size() || fields.size() != 3 + parts * 6 || fields[0] != JournalHeading ||
      fields.back() != "end") {
    return true;
  }
  bool undone = true;
  for (std::size_t part = parts; part-- > 0;) {
    const std::string* step = &fields[2 + part * 6];
    const std::string& name = step[0];
    const std::string& hidden = step[1];
    if (name.find('/') != std::string::npos || hidden.find('/') != std::string::npos ||
        hidden.rfind(HiddenPrefix, 0) != 0) {
      continue;
    }
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !Identifies(status, step[2], step[3])) {
      continue;  // not put in place, or no longer the writer's
    }
    if (step[5] == "0") {
      undone = unlinkat(folder, name.c_str(), 0) == 0 && undone;
      continue;
    }
    for (const std::string& older : {hidden, hidden + "-older"}) {
      if (fstatat(folder, older.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          Identifies(status, step[4], step[5])) {
        undone = renameat(folder, older.c_str(), folder, name.c_str()) == 0 && undone;
        break;
      }
    }
  }
  return undone && SyncFolder(folder);
}

// Removes the hidden files that writers which have ended left in the folder (a writer killed
// outright cannot remove its own), after undoing the commit that such a writer's journal
// tells of. Called with the folder locked, so that no writer at work owns them; the process
// named in each is asked as well.
void RemoveLeftovers(int folder) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = listing >= 0 ? fdopendir(listing) : nullptr;
  if (directory == nullptr) {
    if (listing >= 0) close(listing);
    return;
  }
  const std::size_t prefix = sizeof HiddenPrefix - 1;
  std::vector<std::pair<long, std::string>> leftovers;
  std::vector<std::string> journals;
  while (const dirent* entry = readdir(directory)) {
    if (std::strncmp(entry->d_name, HiddenPrefix, prefix) != 0) continue;
    char* end = nullptr;
    const long process = std::strtol(entry->d_name + prefix, &end, 10);
    if (end == entry->d_name + prefix || *end != '-' || process <= 0) continue;
    // This process's own number: a process of the same number that has ended left them.
    const bool ended =
        process == getpid() || (kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH);
    if (!ended) continue;
    leftovers.emplace_back(process, entry->d_name);
    if (std::strcmp(end, JournalSuffix) == 0) journals.push_back(entry->d_name);
  }
  closedir(directory);
  std::set<long> kept;  // writers whose journal could not be undone: their files stay
  for (const std::string& journal : journals) {
    if (!UndoJournal(folder, journal.c_str())) {
      kept.insert(std::strtol(journal.c_str() + prefix, nullptr, 10));
    }
  }
  for (const auto& [process, name] : leftovers) {
    if (kept.count(process) == 0) unlinkat(folder, name.c_str(), 0);
  }
}

// Locks the folder for this writer, waiting (with a note) while another holds it. A file
// system without locks is written without.
void LockFolder(int folder, const std::string& path) {
  if (flock(folder, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  // Told at once, not with the findings gathered for later: it says why nothing happens.
  const std::string note =
      FindingText(path, 0, Severity::Note, "waiting for another xel-deck writing there");
  std::fprintf(stderr, "%s\n", note.c_str());
  std::fflush(stderr);
  while (flock(folder, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// A file kept open unnamed, for standard output: a memory file, else one in the temporary
// folder, removed at once.
int UnnamedScratchFile() {
  const int memory = memfd_create("xel-deck", MFD_CLOEXEC);
  if (memory >= 0) return memory;
  const char* folder = std::getenv("TMPDIR");
  const std::string path = folder && *folder ? folder : "/tmp";
  const int unnamed = open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string pattern = path + "/.xel-deck-XXXXXX";
  const int handle = mkostemp(pattern.data(), O_CLOEXEC);
  if (handle >= 0) unlink(pattern.c_str());
  return handle;
}

}  // namespace

bool WriterLeavesOnSignal(int signal) {
  if (committing) {
    pendingSignal = signal;
    return false;
  }
  DeckWriter::Output* outputs = signalOutputs;
  for (sig_atomic_t index = 0; outputs && index < signalOutputCount; ++index) {
    if (outputs[index].Named) unlinkat(outputs[index].FolderHandle, outputs[index].Hidden, 0);
  }
  return true;
}

int TakePendingSignal() {
  const int signal = pendingSignal;
  pendingSignal = 0;
  return signal;
}

DeckWriter::DeckWriter() = default;

DeckWriter::~DeckWriter() {
  Abandon();
  signalOutputCount = 0;
  signalOutputs = nullptr;
  for (Folder& folder : folders_) {
    if (folder.Handle >= 0) close(folder.Handle);  // the lock goes with it
  }
}

bool DeckWriter::Prepare(const std::vector<std::string>& names, bool force,
                         unsigned long inputDevice, unsigned long inputInode, std::string& error) {
  outputs_ = std::vector<Output>(names.size());
  std::vector<std::string> targets(names.size());
  std::vector<bool> viaLinks(names.size());
  for (std::size_t index = 0; index < names.size(); ++index) {
    Output& output = outputs_[index];
    output.Name = names[index];
    if (output.Name == "-") {
      struct stat status {};
      if (fstat(1, &status) != 0) {  // closed: its number may be any file opened later
        error = SystemError("cannot write to standard output");
        return false;
      }
      if (S_ISREG(status.st_mode) && SameFile(status, inputDevice, inputInode)) {
        error = "standard output is the input file: name another OUTPUT";
        return false;
      }
      continue;
    }
    bool viaLink = false;
    if (!ResolveLinks(output.Name, targets[index], viaLink, error)) return false;
    viaLinks[index] = viaLink;
    const std::string folder = FolderOf(targets[index]);
    const std::size_t slash = targets[index].rfind('/');
    output.Base = slash == std::string::npos ? targets[index] : targets[index].substr(slash + 1);
    const auto known = std::find_if(folders_.begin(), folders_.end(),
                                    [&folder](const Folder& each) { return each.Path == folder; });
    output.Folder = static_cast<std::size_t>(known - folders_.begin());
    if (known == folders_.end()) folders_.push_back({folder, -1, LinkWay::None});
    // One folder's journal can undo a commit: a split deck is put in place in one folder.
    if (output.Folder > 0) {
      error = output.Name + " leads into " + folder + ", not into the folder of " +
              outputs_[0].Name + ": the parts of a split deck are written into one folder";
      return false;
    }
  }
  if (!OpenFolders(error)) return false;
  std::set<std::pair<std::size_t, std::string>> seen;
  for (std::size_t index = 0; index < names.size(); ++index) {
    Output& output = outputs_[index];
    if (output.Name == "-") continue;
    output.FolderHandle = folders_[output.Folder].Handle;
    if (!seen.insert({output.Folder, output.Base}).second) {
      error = output.Name + " is the same file as another output";
      return false;
    }
    struct stat& status = output.Old;
    if (fstatat(output.FolderHandle, output.Base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        error = SystemError(output.Name);
        return false;
      }
      if (viaLinks[index] && !force) {
        error = output.Name + " is a link to " + targets[index] +
                ", which does not exist: --force writes it";
        return false;
      }
      continue;
    }
    if (SameFile(status, inputDevice, inputInode)) {
      error = output.Name + " is the input file: name another OUTPUT";
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      error = output.Name + " is " + KindOf(status.st_mode) + ": only regular files are written";
      return false;
    }
    if (!force) {
      error = output.Name + " exists: --force replaces it";
      return false;
    }
    output.Existed = true;
  }
  // Unnamed files stay open until the commit: as many handles as files, if the system allows.
  rlimit limit{};
  constexpr rlim_t Spare = 64;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < names.size() + Spare &&
      limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, names.size() + Spare);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  keepHandles_ = limit.rlim_cur >= names.size() + Spare;
  for (std::size_t index = 0; index < outputs_.size(); ++index) {
    std::snprintf(outputs_[index].Hidden, sizeof outputs_[index].Hidden, "%s%ld-%zu", HiddenPrefix,
                  static_cast<long>(getpid()), index + 1);
  }
  signalOutputs = outputs_.data();
  signalOutputCount = static_cast<sig_atomic_t>(outputs_.size());
  return true;
}

bool DeckWriter::OpenFolders(std::string& error) {
  // Locked in the order of their names, so that two writers never wait for each other.
  std::vector<std::size_t> order(folders_.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return folders_[a].Path < folders_[b].Path; });
  for (const std::size_t index : order) {
    Folder& folder = folders_[index];
    folder.Handle = open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.Handle < 0 && errno == EACCES) {  // a folder that may be written, not listed
      folder.Handle = open(folder.Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder.Handle < 0) {
      const auto output = std::find_if(outputs_.begin(), outputs_.end(), [index](const Output& o) {
        return o.Name != "-" && o.Folder == index;
      });
      error = errno == ENOENT || errno == ENOTDIR
                  ? "no folder " + folder.Path + " for " + output->Name
                  : SystemError("cannot write " + output->Name);
      return false;
    }
    LockFolder(folder.Handle, folder.Path);
    RemoveLeftovers(folder.Handle);
    folder.Link = LinkWayOf(folder.Handle);
  }
  return true;
}

bool DeckWriter::Write(std::size_t index, const std::string& title,
                       const std::vector<CardLine>& lines, std::string& error) {
  Output& output = outputs_.at(index);
  const std::string bytes = FileBytes(title, lines, encoding_ == QuestionEncoding::Utf8);

  int handle = -1;
  if (output.Name == "-") {
    handle = UnnamedScratchFile();
  } else if (folders_[output.Folder].Link != LinkWay::None && keepHandles_) {
    handle = openat(output.FolderHandle, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  } else {
    output.Named = 1;  // before the file exists, so that a signal never misses it
    handle =
        openat(output.FolderHandle, output.Hidden, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (handle < 0) output.Named = 0;
  }
  if (handle < 0) {
    error = SystemError("cannot write " + output.Name);
    return false;
  }
  if (output.Existed) {
    // The replaced file's owner and group where this process may give them, then its mode.
    if (fchown(handle, output.Old.st_uid, output.Old.st_gid) != 0 &&
        fchown(handle, static_cast<uid_t>(-1), output.Old.st_gid) != 0) {
      // neither may be given: the file stays this process's own
    }
    fchmod(handle, output.Old.st_mode & 07777);
  }
  if (!reading_) reading_ = std::make_unique<ReadBack>();
  bool good = fstat(handle, &output.New) == 0 && WriteAll(handle, bytes);
  if (!good) error = SystemError("cannot write " + output.Name);
  good = good && LoadsAsMeant(handle, output.Name, title, lines, *reading_, error);
  if (good && output.Named) {
    close(handle);  // named: found again by its name
  } else if (good) {
    output.Handle = handle;
  } else {
    close(handle);
    if (output.Named) unlinkat(output.FolderHandle, output.Hidden, 0);
    output.Named = 0;
  }
  return good;
}

bool DeckWriter::WriteStandardOutput(Output& output, std::string& error) {
  char buffer[64 * 1024];
  off_t offset = 0;
  bool good = output.Handle >= 0;
  while (good) {
    const ssize_t count = pread(output.Handle, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      good = count == 0;
      break;
    }
    offset += count;
    good = WriteAll(1, std::string(buffer, static_cast<std::size_t>(count)));
  }
  if (!good) error = SystemError("cannot write to standard output");
  close(output.Handle);
  output.Handle = -1;
  return good;
}

bool DeckWriter::Commit(std::string& error) {
  if (outputs_.size() == 1 && outputs_[0].Name == "-") {
    return WriteStandardOutput(outputs_[0], error);
  }
  // One sync per file system rather than one per file: the files' bytes are on the disk
  // before any of their names is.
  for (const Folder& folder : folders_) {
    if (syncfs(folder.Handle) == 0) continue;
    if (errno != EBADF) {
      error = SystemError("cannot sync " + folder.Path);
      return false;
    }
    sync();  // a folder open only as a path (written, not listed): every file system synced
  }
  committing = 1;
  const bool placed = PlaceAll(error);
  // The journal's removal commits the set, or ends its undoing: what was undone on the disk
  // first.
  if (!placed && !journal_.empty()) SyncFolder(folders_[0].Handle);
  RemoveJournal();
  if (placed && CommitStepFault) CommitStepFault(outputs_.size() + 1);
  // The hidden names now hold the older files (or, put back, the new ones): removed.
  for (Output& output : outputs_) {
    if (output.Named) unlinkat(output.FolderHandle, output.Hidden, 0);
    output.Named = 0;
    if (!output.Older.empty()) unlinkat(output.FolderHandle, output.Older.c_str(), 0);
    output.Older.clear();
  }
  for (const Folder& folder : folders_) fsync(folder.Handle);
  committing = 0;
  return placed;
}

bool DeckWriter::PlaceAll(std::string& error) {
  // Every file named first, under its hidden name: then each step below can be undone.
  for (Output& output : outputs_) {
    if (output.Handle < 0) continue;
    output.Named = 1;
    if (!LinkUnnamed(output.Handle, folders_[output.Folder].Link, output.FolderHandle,
                     output.Hidden)) {
      output.Named = 0;
      error = SystemError("cannot put " + output.Name + " in place");
      return false;
    }
    close(output.Handle);
    output.Handle = -1;
  }
  if (outputs_.size() > 1 && !WriteJournal(error)) return false;
  for (std::size_t index = 0; index < outputs_.size(); ++index) {
    Output& output = outputs_[index];
    const int fault = CommitStepFault ? CommitStepFault(index) : 0;
    if (pendingSignal) {
      error = "interrupted by " + SignalName(pendingSignal);
      PutBack(index);
      return false;
    }
    const int folder = output.FolderHandle;
    const char* base = output.Base.c_str();
    int result = -1;
    if (fault != 0) {
      errno = fault;
    } else if (output.Existed) {
      // Still the file Prepare found, exchanged with the new one: the older one is kept
      // under the hidden name until every file is in place.
      struct stat status {};
      if (fstatat(folder, base, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !SameFile(status, output.Old.st_dev, output.Old.st_ino)) {
        error = output.Name + " changed while the files were written";
        PutBack(index);
        return false;
      }
      result = renameat2(folder, output.Hidden, folder, base, RENAME_EXCHANGE);
      output.Exchanged = result == 0;
      if (result != 0 && errno == EINVAL) {
        // A file system without exchange: the older file linked under a second hidden name,
        // then replaced.
        const std::string older = std::string(output.Hidden) + "-older";
        result = linkat(folder, base, folder, older.c_str(), 0);
        if (result == 0) output.Older = older;
        if (result == 0) result = renameat(folder, output.Hidden, folder, base);
        if (result == 0) output.Named = 0;
      }
    } else {
      // Never over a file that appeared since Prepare looked.
      result = renameat2(folder, output.Hidden, folder, base, RENAME_NOREPLACE);
      if (result != 0 && errno == EINVAL) {
        result = linkat(folder, output.Hidden, folder, base, 0);
        if (result == 0) unlinkat(folder, output.Hidden, 0);
      }
      if (result == 0) output.Named = 0;
      output.Placed = result == 0;
    }
    if (result != 0) {
      error = errno == EEXIST ? output.Name + " appeared while the files were written"
                              : SystemError("cannot put " + output.Name + " in place");
      PutBack(index);
      return false;
    }
  }
  const int fault = CommitStepFault ? CommitStepFault(outputs_.size()) : 0;
  if (pendingSignal) {
    error = "interrupted by " + SignalName(pendingSignal);
    PutBack(outputs_.size());
    return false;
  }
  // The renames on the disk before the journal's removal commits them.
  if (fault != 0 || (!journal_.empty() && !SyncFolder(folders_[0].Handle))) {
    if (fault != 0) errno = fault;
    error = SystemError("cannot sync " + folders_[0].Path);
    PutBack(outputs_.size());
    return false;
  }
  return true;
}

// The journal of the renames about to be made, on the disk with its folder before the first.
bool DeckWriter::WriteJournal(std::string& error) {
  const int folder = folders_[0].Handle;
  const std::string name = HiddenPrefix + std::to_string(getpid()) + JournalSuffix;
  const int handle = openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (handle >= 0) journal_ = name;
  const bool good = handle >= 0 && WriteAll(handle, JournalBytes(outputs_)) && fsync(handle) == 0 &&
                    SyncFolder(folder);
  if (!good) error = SystemError("cannot put " + outputs_[0].Name + " in place");
  if (handle >= 0) close(handle);
  return good;
}

void DeckWriter::RemoveJournal() {
  if (journal_.empty()) return;
  unlinkat(folders_[0].Handle, journal_.c_str(), 0);
  journal_.clear();
}

// Undoes the placing of the first count outputs: the older files back under their names,
// the new names removed.
void DeckWriter::PutBack(std::size_t count) {
  for (std::size_t index = count; index-- > 0;) {
    Output& output = outputs_[index];
    const int folder = output.FolderHandle;
    if (output.Exchanged) {
      renameat2(folder, output.Hidden, folder, output.Base.c_str(), RENAME_EXCHANGE);
      output.Exchanged = false;
    } else if (!output.Older.empty()) {
      if (renameat(folder, output.Older.c_str(), folder, output.Base.c_str()) == 0) {
        output.Older.clear();
      }
    } else if (output.Placed) {
      output.Named = 1;
      if (renameat2(folder, output.Base.c_str(), folder, output.Hidden, RENAME_NOREPLACE) != 0) {
        unlinkat(folder, output.Base.c_str(), 0);
        output.Named = 0;
      }
      output.Placed = false;
    }
  }
}

void DeckWriter::Abandon() {
  for (Output& output : outputs_) {
    if (output.Handle >= 0) close(output.Handle);
    output.Handle = -1;
    if (output.Named) unlinkat(output.FolderHandle, output.Hidden, 0);
    output.Named = 0;
  }
}
