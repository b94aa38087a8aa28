#include "deck/deck_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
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
  if (database.TestTitle.Carried() != title) {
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
    if (database.Questions[index].Carried() != question ||
        database.Answers[index].Carried() != answer) {
      error = "internal error: the written " + name + " loads question \"" +
              database.Questions[index].Utf8() + "\" with other text than meant";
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
  int blanks = 0;
  for (; ClassifyLine(text) != LineKind::Question && blanks < 6; ++blanks) {
    text.insert(questionEnd, 1, ' ');
  }
  if (blanks > 0) {
    AddChange(line.Changes, "padded with " + std::to_string(blanks) +
                                (blanks == 1 ? " blank" : " blanks") +
                                " before the colon to the loader's shortest line");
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

namespace {

constexpr std::size_t HiddenSize = 80;

// Where an output is in the set's commit.
enum class Step : sig_atomic_t {
  None,     // nothing of it on the disk
  Making,   // its hidden name being made: perhaps a file of the writer's there
  Written,  // the new file under its hidden name
  Placed,   // the new file under its name; the older one, if there was one, under the hidden
};

}  // namespace

struct DeckWriter::Output {
  std::string Name;      // as given; "-" is standard output
  std::string Base;      // the file's name in the set's folder, where links lead
  bool Existed = false;  // a file to replace was there at Prepare
  struct stat Old {};    // that file: identity, mode, owner
  struct stat New {};    // the written file: identity and owner, for the journal and undoing
  int Handle = -1;       // standard output's file until it is copied there
  char Hidden[HiddenSize] = {};
  volatile Step State = Step::None;  // read by a signal handler
};

int (*CommitStepFault)(std::size_t index) = nullptr;
int FolderLockMilliseconds = 30000;
int (*RenameWithFlags)(int, const char*, int, const char*, unsigned int) = renameat2;

namespace {

// Every name a writer gives: .xel-deck-PID-TOKEN-N, the journal's with ".journal" after it.
// TOKEN is the writer's own, random, so that no one can foresee its names.
constexpr char HiddenPrefix[] = ".xel-deck-";
constexpr char JournalSuffix[] = ".journal";
constexpr std::size_t TokenDigits = 16;
// The longest journal a writer makes (a set of some 100,000 files); a longer one is not
// read, and a set that would need one is not written.
constexpr std::size_t JournalBound = 16u << 20;

// What a signal handler needs of the writer at work.
volatile sig_atomic_t committing = 0;
volatile sig_atomic_t pendingSignal = 0;
DeckWriter::Output* signalOutputs = nullptr;  // set only while a writer has outputs
volatile sig_atomic_t signalOutputCount = 0;
volatile sig_atomic_t signalFolder = -1;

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
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

bool SameFile(const struct stat& status, unsigned long device, unsigned long inode) {
  return status.st_dev == device && status.st_ino == inode;
}

std::string BaseOf(const std::string& name) {
  const std::string base = name.substr(name.rfind('/') + 1);
  return base.empty() ? "." : base;
}

// A folder opened to be written in: listed where it may be, else only as a path.
int OpenFolder(int at, const std::string& path) {
  const int handle = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle >= 0 || errno != EACCES) return handle;
  return openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The kernel's protected_symlinks rule: a link in a sticky folder that everyone may write is
// followed only by its owner, or when the folder's owner owns it too.
bool ProtectedLink(const struct stat& folder, const struct stat& link) {
  return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
         link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// Where an output is written: its folder, open, and its name there. The kernel resolves the
// folders; the links that the name itself is are read here one by one, each refused where
// the protected_symlinks rule refuses it (whatever the machine's setting), so that a link
// that leads to no file yet can be written through.
struct Target {
  int Folder = -1;
  std::string FolderPath;  // for messages
  std::string Base;
  bool ViaLink = false;
};

bool ResolveOutput(const std::string& name, Target& target, std::string& error) {
  target.FolderPath = FolderOf(name);
  target.Base = BaseOf(name);
  target.Folder = OpenFolder(AT_FDCWD, target.FolderPath);
  for (int hop = 0; target.Folder >= 0; ++hop) {
    struct stat link {};
    struct stat folder {};
    const bool found = fstatat(target.Folder, target.Base.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0;
    if (found ? !S_ISLNK(link.st_mode) : errno == ENOENT) return true;
    std::string to(4096, '\0');  // a link's text is shorter (PATH_MAX)
    const ssize_t length =
        found && hop < 40 ? readlinkat(target.Folder, target.Base.c_str(), to.data(), to.size())
                          : -1;
    if (found && hop == 40) errno = ELOOP;
    if (length <= 0 || (fstat(target.Folder, &folder) == 0 && ProtectedLink(folder, link))) {
      error = length <= 0 ? SystemError(name)
                          : name + " leads through another user's link in a sticky folder " +
                                "open to all: such links are not followed";
      close(target.Folder);
      target.Folder = -1;
      return false;
    }
    target.ViaLink = true;
    to.resize(static_cast<std::size_t>(length));
    if (to.find('/') != std::string::npos) {
      target.FolderPath = to[0] == '/' ? FolderOf(to) : target.FolderPath + "/" + FolderOf(to);
    }
    target.Base = BaseOf(to);
    const int next = OpenFolder(target.Folder, FolderOf(to));
    const int failure = errno;
    close(target.Folder);
    target.Folder = next;
    errno = failure;
  }
  error = errno == ENOENT || errno == ENOTDIR ? "no folder " + target.FolderPath + " for " + name
                                              : SystemError("cannot write " + name);
  return false;
}

// Gives a file the next free hidden name of the writer's: make(name) is tried with the next
// number while the name is taken (EEXIST), so that a name someone else holds is passed over.
template <typename Make>
bool UnderHiddenName(const std::string& prefix, unsigned long& counter, char (&name)[HiddenSize],
                     const char* suffix, Make make) {
  for (int tries = 0; tries < 1000; ++tries) {
    std::snprintf(name, sizeof name, "%s%lu%s", prefix.c_str(), ++counter, suffix);
    if (make(name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Undoes a part put in place: while its name still holds the file that was put there (by
// identity and owner), the older file under the name older is put back over it or, with no
// older file, the name is removed. Any other file there is left alone. False when a step
// fails.
bool UndoPlacing(int folder, const std::string& base, const struct stat& placed,
                 const char* older) {
  struct stat status {};
  if (fstatat(folder, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(status, placed.st_dev, placed.st_ino) || status.st_uid != placed.st_uid) {
    return true;
  }
  if (older) return renameat(folder, older, folder, base.c_str()) == 0;
  return unlinkat(folder, base.c_str(), 0) == 0;
}

// ---- The commit's journal ---------------------------------------------------------------
// Before the first rename of a set, a writer leaves in the folder a journal of the renames it
// is about to make, NUL-separated fields: the heading, the writer's mark (PID-TOKEN, as in
// its hidden names), the number of parts, then per part its name, the new file's device and
// inode and the older file's (0 0: none), and "end" last. The older files are then found
// among the writer's hidden files by identity. The journal's removal, once every part is in
// place and the folder synced, commits the set; a journal found later, its writer gone, is
// undone.

constexpr char JournalHeading[] = "xel-deck journal 2";

std::string JournalBytes(const std::string& mark, const std::vector<DeckWriter::Output>& outputs) {
  std::string bytes;
  const auto field = [&bytes](const std::string& text) {
    bytes += text;
    bytes += '\0';
  };
  field(JournalHeading);
  field(mark);
  field(std::to_string(outputs.size()));
  for (const DeckWriter::Output& output : outputs) {
    field(output.Base);
    field(std::to_string(output.New.st_dev));
    field(std::to_string(output.New.st_ino));
    field(std::to_string(output.Existed ? output.Old.st_dev : 0));
    field(std::to_string(output.Existed ? output.Old.st_ino : 0));
  }
  field("end");
  return bytes;
}

// A folder's changes on the disk; a folder open only as a path (written, not listed) by a
// sync of every file system.
bool SyncFolder(int folder) {
  if (fsync(folder) == 0 || errno == EINVAL) return true;
  if (errno != EBADF) return false;
  sync();
  return true;
}

// A hidden file found in a folder, of a writer that has ended.
struct Leftover {
  std::string Name;
  std::string Mark;  // the writer's PID-TOKEN
  bool Journal = false;
  struct stat Status {};
};

void NoteLeftAlone(const std::string& folderPath, const std::string& name, const std::string& why) {
  const std::string note =
      FindingText(folderPath + "/" + name, 0, Severity::Note, "left alone: " + why);
  std::fprintf(stderr, "%s\n", note.c_str());
}

// The journal's bytes, when it is a regular file of this user's, of a size a journal can
// have (opened without following a link and without waiting on a FIFO); else a note.
bool ReadJournal(int folder, const std::string& folderPath, const Leftover& journal,
                 std::string& bytes) {
  const int handle =
      openat(folder, journal.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  bool good = handle >= 0 && fstat(handle, &status) == 0 && S_ISREG(status.st_mode) &&
              status.st_uid == geteuid() &&
              SameFile(status, journal.Status.st_dev, journal.Status.st_ino);
  if (good && static_cast<std::size_t>(status.st_size) > JournalBound) {
    NoteLeftAlone(folderPath, journal.Name, "larger than any journal xel-deck writes");
    good = false;
  }
  if (good) {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    good = pread(handle, bytes.data(), bytes.size(), 0) == status.st_size;
  }
  if (handle >= 0) close(handle);
  return good;
}

// Undoes what the journal's writer, killed within its commit, did in the folder: each part
// that is still the writer's new file gets its older file back or, where there was none, is
// removed. A name that holds any other file is left alone, and so is a new part whose older
// file is no longer among the writer's files. A journal cut short was cut before the first
// rename: nothing to undo. False when it cannot be read or a step fails: the journal and the
// writer's hidden files are then kept.
bool UndoJournal(int folder, const std::string& folderPath, const Leftover& journal,
                 const std::vector<Leftover>& leftovers) {
  std::string bytes;
  if (!ReadJournal(folder, folderPath, journal, bytes)) return false;
  std::vector<std::string_view> fields;
  for (std::size_t begin = 0, end = 0; (end = bytes.find('\0', begin)) != std::string::npos;
       begin = end + 1) {
    fields.emplace_back(bytes.data() + begin, end - begin);
  }
  constexpr std::size_t PartFields = 5;
  const std::size_t parts =
      fields.size() > 3 ? std::strtoul(std::string(fields[2]).c_str(), nullptr, 10) : 0;
  if (fields.size() < 4 || fields[0] != JournalHeading || fields[1] != journal.Mark ||
      parts != (fields.size() - 4) / PartFields || fields.size() != 4 + parts * PartFields ||
      fields.back() != "end") {
    return true;
  }
  const auto number = [](std::string_view text) {
    return std::strtoull(std::string(text).c_str(), nullptr, 10);
  };
  std::map<std::pair<dev_t, ino_t>, const char*> writers;  // the writer's hidden files
  for (const Leftover& each : leftovers) {
    if (each.Mark == journal.Mark && !each.Journal) {
      writers[{each.Status.st_dev, each.Status.st_ino}] = each.Name.c_str();
    }
  }
  bool undone = true;
  for (std::size_t part = parts; part-- > 0;) {
    const std::string_view* step = &fields[3 + part * PartFields];
    const std::string name(step[0]);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      continue;
    }
    struct stat placed {};
    placed.st_dev = number(step[1]);
    placed.st_ino = number(step[2]);
    placed.st_uid = geteuid();
    const auto older = writers.find({number(step[3]), number(step[4])});
    if (step[4] != "0" && older == writers.end()) continue;  // no longer found: it stays
    undone = UndoPlacing(folder, name, placed, step[4] == "0" ? nullptr : older->second) && undone;
  }
  return undone && SyncFolder(folder);
}

// The writer's mark (PID-TOKEN) and whether it is a journal, for a name a writer gives;
// false for any other name. The process number goes to process.
bool ParseHiddenName(const char* name, long& process, std::string& mark, bool& journal) {
  const std::size_t prefix = sizeof HiddenPrefix - 1;
  if (std::strncmp(name, HiddenPrefix, prefix) != 0) return false;
  char* end = nullptr;
  process = std::strtol(name + prefix, &end, 10);
  if (end == name + prefix || *end != '-' || process <= 0) return false;
  const char* token = end + 1;
  if (std::strspn(token, "0123456789abcdef") != TokenDigits || token[TokenDigits] != '-') {
    return false;
  }
  const char* number = token + TokenDigits + 1;
  const std::size_t digits = std::strspn(number, "0123456789");
  journal = std::strcmp(number + digits, JournalSuffix) == 0;
  mark.assign(name + prefix, number - 1);
  return digits > 0 && (number[digits] == '\0' || journal);
}

// Undoes the commits that writers which have ended left in their journals, then removes the
// hidden files they left (a writer killed outright cannot remove its own). Only regular files
// of this user's that carry a writer's name are acted on; anything else of an ended writer's
// name is left alone and named in a note. Called with the folder locked, so that no writer at
// work there owns them; the process named in each is asked as well.
void RemoveLeftovers(int folder, const std::string& folderPath) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = listing >= 0 ? fdopendir(listing) : nullptr;
  if (directory == nullptr) {
    if (listing >= 0) close(listing);
    return;
  }
  std::vector<Leftover> leftovers;
  while (const dirent* entry = readdir(directory)) {
    if (std::strncmp(entry->d_name, HiddenPrefix, sizeof HiddenPrefix - 1) != 0) continue;
    long process = 0;
    Leftover leftover;
    leftover.Name = entry->d_name;
    const bool named = ParseHiddenName(entry->d_name, process, leftover.Mark, leftover.Journal);
    if (!named && process <= 0) continue;  // no writer's number: not a writer's name
    // This process's own number: a process of the same number that has ended left them.
    if (process != getpid() && (kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)) {
      continue;
    }
    struct stat& status = leftover.Status;
    if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!named) {
      NoteLeftAlone(folderPath, leftover.Name, "not a name xel-deck gives");
    } else if (!S_ISREG(status.st_mode)) {
      NoteLeftAlone(folderPath, leftover.Name, KindOf(status.st_mode) + ", not xel-deck's file");
    } else if (status.st_uid != geteuid()) {
      NoteLeftAlone(folderPath, leftover.Name, "another user's file");
    } else {
      leftovers.push_back(std::move(leftover));
    }
  }
  closedir(directory);
  std::set<std::string> kept;  // writers whose journal could not be undone: their files stay
  for (const Leftover& journal : leftovers) {
    if (journal.Journal && !UndoJournal(folder, folderPath, journal, leftovers)) {
      kept.insert(journal.Mark);
    }
  }
  for (const Leftover& leftover : leftovers) {
    if (kept.count(leftover.Mark) == 0) unlinkat(folder, leftover.Name.c_str(), 0);
  }
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Locks the folder for this writer, waiting (with a note) while another process holds it, at
// most FolderLockMilliseconds: false when it is still held then. A signal ends the wait as
// it ends the program. A file system without locks is written without.
bool LockFolder(int folder, const std::string& path) {
  if (flock(folder, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  // Told at once, not with the findings gathered for later: it says why nothing happens.
  const std::string note =
      FindingText(path, 0, Severity::Note, "waiting for another xel-deck writing there");
  std::fprintf(stderr, "%s\n", note.c_str());
  std::fflush(stderr);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long pause = 1;  // milliseconds, doubled up to a tenth of a second
  for (long waited = 0; waited < FolderLockMilliseconds; waited = MillisecondsSince(start)) {
    pause = std::min({pause * 2, 100L, FolderLockMilliseconds - waited});
    const timespec interval{pause / 1000, pause % 1000 * 1000000};
    nanosleep(&interval, nullptr);
    if (flock(folder, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  }
  return false;
}

// A random token for the writer's names (0 should the kernel give none: the names are then
// foreseeable, and a name taken beforehand is still passed over).
unsigned long long WriterToken() {
  unsigned long long token = 0;
  if (getrandom(&token, sizeof token, 0) != sizeof token) token = 0;
  return token;
}

}  // namespace

bool WriterLeavesOnSignal(int signal) {
  if (committing) {
    pendingSignal = signal;
    return false;
  }
  DeckWriter::Output* outputs = signalOutputs;
  for (sig_atomic_t index = 0; outputs && index < signalOutputCount; ++index) {
    const DeckWriter::Output& output = outputs[index];
    // While the name is made, a file there is the writer's only if it is this user's.
    struct stat status {};
    if (output.State == Step::Written ||
        (output.State == Step::Making &&
         fstatat(signalFolder, output.Hidden, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode) && status.st_uid == geteuid())) {
      unlinkat(signalFolder, output.Hidden, 0);
    }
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
  if (folder_ >= 0) close(folder_);  // the lock goes with it
}

bool DeckWriter::Prepare(const std::vector<std::string>& names, bool force,
                         unsigned long inputDevice, unsigned long inputInode, std::string& error) {
  outputs_ = std::vector<Output>(names.size());
  if (names.size() == 1 && names[0] == "-") {
    outputs_[0].Name = "-";
    struct stat status {};
    if (fstat(1, &status) != 0) {  // closed: its number may be any file opened later
      error = SystemError("cannot write to standard output");
      return false;
    }
    if (S_ISREG(status.st_mode) && SameFile(status, inputDevice, inputInode)) {
      error = "standard output is the input file: name another OUTPUT";
      return false;
    }
    return true;
  }
  std::vector<Target> targets(names.size());
  struct stat folder {};
  for (std::size_t index = 0; index < names.size(); ++index) {
    Target& target = targets[index];
    outputs_[index].Name = names[index];
    const bool resolved = ResolveOutput(names[index], target, error);
    if (index == 0) std::swap(folder_, target.Folder);
    if (!resolved) return false;
    outputs_[index].Base = target.Base;
    if (index == 0) {
      fstat(folder_, &folder);
      continue;
    }
    struct stat status {};
    // One folder's journal can undo a commit: a split deck is put in place in one folder.
    const bool same =
        fstat(target.Folder, &status) == 0 && SameFile(status, folder.st_dev, folder.st_ino);
    close(target.Folder);
    if (!same) {
      error = names[index] + " leads into " + target.FolderPath + ", not into the folder of " +
              names[0] + ": the parts of a split deck are written into one folder";
      return false;
    }
  }
  folderPath_ = targets[0].FolderPath;
  if (!LockFolder(folder_, folderPath_)) {
    error = folderPath_ + " is locked by another process";
    return false;
  }
  RemoveLeftovers(folder_, folderPath_);
  std::set<std::string> seen;
  for (std::size_t index = 0; index < names.size(); ++index) {
    Output& output = outputs_[index];
    if (!seen.insert(output.Base).second) {
      error = output.Name + " is the same file as another output";
      return false;
    }
    struct stat& status = output.Old;
    if (fstatat(folder_, output.Base.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        error = SystemError(output.Name);
        return false;
      }
      if (targets[index].ViaLink && !force) {
        error = output.Name + " is a link to " + targets[index].FolderPath + "/" + output.Base +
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
  char mark[HiddenSize];
  std::snprintf(mark, sizeof mark, "%ld-%016llx", static_cast<long>(getpid()), WriterToken());
  mark_ = mark;
  prefix_ = HiddenPrefix + mark_ + "-";
  signalFolder = folder_;
  signalOutputs = outputs_.data();
  signalOutputCount = static_cast<sig_atomic_t>(outputs_.size());
  return true;
}

bool DeckWriter::Write(std::size_t index, const std::string& title,
                       const std::vector<CardLine>& lines, std::string& error) {
  Output& output = outputs_.at(index);
  const std::string bytes = FileBytes(title, lines, encoding_ == QuestionEncoding::Utf8);

  int handle = -1;
  if (output.Name == "-") {
    handle = memfd_create("xel-deck", MFD_CLOEXEC);
  } else {
    UnderHiddenName(prefix_, hidden_, output.Hidden, "", [&](const char* name) {
      output.State = Step::Making;
      handle = openat(folder_, name, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
      output.State = handle >= 0 ? Step::Written : Step::None;
      return handle >= 0;
    });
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
  if (good && output.Name == "-") {
    output.Handle = handle;
    return true;
  }
  close(handle);
  if (!good && output.State == Step::Written) {
    unlinkat(folder_, output.Hidden, 0);
    output.State = Step::None;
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
  // One sync of the file system rather than one per file: the files' bytes are on the disk
  // before any of their names is.
  if (syncfs(folder_) != 0) {
    if (errno != EBADF) {
      error = SystemError("cannot sync " + folderPath_);
      return false;
    }
    sync();  // a folder open only as a path (written, not listed): every file system synced
  }
  committing = 1;
  const bool placed = PlaceAll(error);
  // The journal's removal commits the set, or ends its undoing: what was undone on the disk
  // first.
  if (!placed && !journal_.empty()) SyncFolder(folder_);
  if (!journal_.empty()) unlinkat(folder_, journal_.c_str(), 0);
  journal_.clear();
  if (placed && CommitStepFault) CommitStepFault(outputs_.size() + 1);
  // The hidden names now hold the new files not placed or, placed, the older files: removed.
  // An older file that could not be put back stays under its hidden name.
  for (Output& output : outputs_) {
    if (output.State == Step::Written || (placed && output.Existed)) {
      unlinkat(folder_, output.Hidden, 0);
    }
    if (output.State == Step::Written || placed) output.State = Step::None;
  }
  fsync(folder_);
  committing = 0;
  return placed;
}

bool DeckWriter::PlaceAll(std::string& error) {
  if (outputs_.size() > 1 && !WriteJournal(error)) return false;
  for (std::size_t index = 0; index < outputs_.size(); ++index) {
    Output& output = outputs_[index];
    const int fault = CommitStepFault ? CommitStepFault(index) : 0;
    if (pendingSignal) {
      error = "interrupted by " + SignalName(pendingSignal);
      PutBack(index);
      return false;
    }
    if (fault != 0) errno = fault;
    const int result = fault != 0 ? -1 : output.Existed ? Replace(output) : PlaceNew(output);
    if (result != 0) {
      error = errno == EEXIST   ? output.Name + " appeared while the files were written"
              : errno == ESTALE ? output.Name + " changed while the files were written"
                                : SystemError("cannot put " + output.Name + " in place");
      PutBack(index);
      return false;
    }
    output.State = Step::Placed;
  }
  const int fault = CommitStepFault ? CommitStepFault(outputs_.size()) : 0;
  if (pendingSignal) {
    error = "interrupted by " + SignalName(pendingSignal);
    PutBack(outputs_.size());
    return false;
  }
  // The renames on the disk before the journal's removal commits them.
  if (fault != 0 || (!journal_.empty() && !SyncFolder(folder_))) {
    if (fault != 0) errno = fault;
    error = SystemError("cannot sync " + folderPath_);
    PutBack(outputs_.size());
    return false;
  }
  return true;
}

// Puts a new part in place, never over a file that appeared since Prepare looked (EEXIST).
int DeckWriter::PlaceNew(Output& output) {
  const char* base = output.Base.c_str();
  if (RenameWithFlags(folder_, output.Hidden, folder_, base, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  // A file system without it: a second name made, which a file that appeared refuses.
  if (linkat(folder_, output.Hidden, folder_, base, 0) != 0) return -1;
  unlinkat(folder_, output.Hidden, 0);
  return 0;
}

// Puts a part in place of the older file, while that is still the one Prepare found (else
// ESTALE), and keeps the older one under the hidden name until every part is in place:
// exchanged or, on a file system without exchange, given a second hidden name first (which
// then holds it whatever happens to its own) and replaced.
int DeckWriter::Replace(Output& output) {
  const char* base = output.Base.c_str();
  const auto stillOlder = [&output, this](const char* name) {
    struct stat status {};
    if (fstatat(folder_, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(status, output.Old.st_dev, output.Old.st_ino)) {
      return true;
    }
    errno = ESTALE;
    return false;
  };
  if (!stillOlder(base)) return -1;
  if (RenameWithFlags(folder_, output.Hidden, folder_, base, RENAME_EXCHANGE) == 0) return 0;
  if (errno != EINVAL) return -1;
  char older[HiddenSize];
  if (!UnderHiddenName(prefix_, hidden_, older, "", [&](const char* name) {
        return linkat(folder_, base, folder_, name, 0) == 0;
      })) {
    return -1;
  }
  if (!stillOlder(older) || renameat(folder_, output.Hidden, folder_, base) != 0) {
    const int failure = errno;
    unlinkat(folder_, older, 0);
    errno = failure;
    return -1;
  }
  std::memcpy(output.Hidden, older, sizeof older);
  return 0;
}

// The journal of the renames about to be made, on the disk with its folder before the first.
bool DeckWriter::WriteJournal(std::string& error) {
  const std::string bytes = JournalBytes(mark_, outputs_);
  if (bytes.size() > JournalBound) {
    error = std::to_string(outputs_.size()) + " files are more than one set may hold";
    return false;
  }
  char name[HiddenSize];
  int handle = -1;
  if (UnderHiddenName(prefix_, hidden_, name, JournalSuffix, [&](const char* each) {
        handle = openat(folder_, each, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        return handle >= 0;
      })) {
    journal_ = name;
  }
  const bool good =
      handle >= 0 && WriteAll(handle, bytes) && fsync(handle) == 0 && SyncFolder(folder_);
  if (!good) error = SystemError("cannot put " + outputs_[0].Name + " in place");
  if (handle >= 0) close(handle);
  return good;
}

// Undoes the placing of the first count outputs, the last first: the older files back under
// their names, the new names removed.
void DeckWriter::PutBack(std::size_t count) {
  for (std::size_t index = count; index-- > 0;) {
    Output& output = outputs_[index];
    if (output.State != Step::Placed) continue;
    if (UndoPlacing(folder_, output.Base, output.New, output.Existed ? output.Hidden : nullptr)) {
      output.State = Step::None;
    }
  }
}

void DeckWriter::Abandon() {
  for (Output& output : outputs_) {
    if (output.Handle >= 0) close(output.Handle);
    output.Handle = -1;
    if (output.State == Step::Written) unlinkat(folder_, output.Hidden, 0);
    output.State = Step::None;
  }
}
