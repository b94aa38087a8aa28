#include "deck/check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/line_reader.h"
#include "core/question_format.h"
#include "deck/deck_reader.h"
#include "deck/deck_text.h"
#include "deck/file_kind.h"
#include "deck/findings.h"
#include "deck/formats/format_table.h"
#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/dos_paths.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace {

// "'œ' (U+0153)"; a character that no terminal shows well is given by its number only.
std::string CharacterName(char32_t codePoint) {
  // Room for "U+", the eight hex digits an unsigned can need at most, and the end mark.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0xFFFD) {
    return number;
  }
  std::string name = "'";
  AppendUtf8(name, codePoint);
  return name + "' (" + number + ")";
}

std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// The file as it is before it is read: no value when it exists as a regular file that may be
// read, else the whole-file reason.
std::string WholeFileTrouble(const std::string& file) {
  // stat follows symbolic links, so a link to a regular file passes. The kind is settled before
  // anything is opened, since opening a FIFO would wait for a writer.
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return "no such file";
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "is a folder: Xel reads only question files";
  if (!S_ISREG(status.st_mode)) {
    return "is not a regular file (a device, a FIFO or a socket): Xel reads only regular files";
  }
  if (access(file.c_str(), R_OK) != 0) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  return {};
}

// True when the reader's file is the one at the Unix path.
bool SameFile(int handle, const std::string& file) {
  struct stat opened {};
  struct stat named {};
  // Device and inode together identify a file however its path is spelled. If either call fails,
  // the answer is false and the caller treats the file as another one.
  return fstat(handle, &opened) == 0 && stat(file.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Null means there is nothing to tell. That covers a question line, but also kinds the loader
// passes over without a finding, so the caller must still test for Question afterwards.
const char* SkipReason(LineKind kind) {
  switch (kind) {
    case LineKind::NoColon:
      return "no colon: Xel skips this line; a question line is 'question : answer'";
    case LineKind::ColonTooEarly:
      return "the first colon is in position 1 or 2: Xel skips this line; a question needs at "
             "least two characters before its colon";
    case LineKind::TooShort:
      return "shorter than 6 characters: Xel skips this line; lengthen the question or the "
             "answer";
    default:
      return nullptr;
  }
}

// A word as a shell reads it: quoted unless it is plain.
std::string ShellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                             "_-+.,/:=@%") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (const char byte : word) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

// The convert that writes the file as a question file Xel reads, beside it: a question file
// ("--from xel") "quiz.xel" into "quiz-converted.xel" and "notes.txt" into "notes.xel", a deck
// of another format "deck.csv" into "deck.xel"; a package's decks each go to a file named
// after the deck, so its convert names no OUTPUT.
std::string ConvertCommand(const std::string& file, DeckFormat format = DeckFormat::Xel) {
  if (format == DeckFormat::AnkiPackage) return "xel-deck convert " + ShellWord(file);
  const std::size_t name = file.rfind('/') + 1;  // 0 without a folder
  const std::size_t dot = file.rfind('.');
  const bool extension = dot != std::string::npos && dot > name;
  const std::string base = extension ? file.substr(0, dot) : file;
  std::string ending = extension ? file.substr(dot) : "";
  for (char& byte : ending)
    byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  const bool xel = format == DeckFormat::Xel;
  return std::string("xel-deck convert ") + (xel ? "--from xel " : "") + ShellWord(file) + " " +
         ShellWord(base + (xel && ending == ".xel" ? "-converted.xel" : ".xel"));
}

bool LoaderTakes(const std::string& file) {
  static QuestionDatabase database;  // too large for the stack
  return ReadQuestionFile(LoaderNameOf(file), database) > 0;
}

// What a file is when it is no question file: a deck of another format, with the convert to
// run, or no deck at all. Empty for a question file, which is checked line by line; what is
// set to the deck's kind ("a CSV deck") for the summary.
std::string KindTrouble(const std::string& file, std::string& what) {
  const FormatGuess guess = GuessFormat(file);
  if (!IsDeckKind(guess.Kind)) {
    // Bytes that begin as an image's may still be a question file.
    return LoaderTakes(file) ? std::string()
                             : std::string(NameOfKind(guess.Kind)) + ", not a question file";
  }
  if (guess.Format == DeckFormat::Xel || guess.Format == DeckFormat::Guess) return {};
  const FormatRow* row = RowOf(guess.Format);
  // Text that only its lines tell (a text or TSV deck) is a deck when the loader does not take
  // it and convert finds cards in it; else its lines are checked as a question file's. A file
  // in UTF-16 or UTF-32 gets its own finding below.
  const bool wide = guess.Kind != FileKind::Text && guess.Kind != FileKind::Utf8WithByteOrderMark;
  if (guess.ToldByLines && (guess.Format == DeckFormat::Text || guess.Format == DeckFormat::Tsv)) {
    if (wide || LoaderTakes(file)) return {};
    ConvertOptions options;
    options.Input = file;
    DeckReader reader;
    std::string error;
    if (!reader.Open(options, error) || reader.CountCards() <= 0) return {};
  }
  what.assign(row->What);
  return what + ", not a question file: run " + ConvertCommand(file, guess.Format);
}

// The encoding of text that holds zero bytes in every character, "UTF-16" or "UTF-32", as the
// reader of convert tells it. Empty for any other text.
std::string WideEncodingName(std::string_view head) {
  std::size_t mark = 0;
  switch (WideEncodingOf(head, mark)) {
    case WideEncoding::Utf16Le:
    case WideEncoding::Utf16Be:
      return "UTF-16";
    case WideEncoding::Utf32Le:
    case WideEncoding::Utf32Be:
      return "UTF-32";
    case WideEncoding::None:
      break;
  }
  return {};
}

// The file's first bytes, read through Xel's disk services under the loader's name for it. False
// when Xel finds another file under that name (the name holds a backslash).
bool ReadHead(const std::string& file, std::string& head) {
  const int handle = DiskOpenFile(LoaderNameOf(file));
  if (handle < 0) return true;  // the loader's own reading tells why
  const bool same = SameFile(handle, file);
  head.resize(4096);
  const long count = same ? DiskReadFile(handle, head.data(), head.size()) : 0;
  head.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  DiskCloseFile(handle);
  return same;
}

// A file that Xel reads as code page 437 though it is Windows-1252 (or Latin-1): the line of
// its first letter beyond ASCII, and the word it stands in as meant and as Xel shows it.
struct Windows1252Text {
  long Line = 0;  // 0 when the file is not such text
  std::string Meant, Shown;
};

Windows1252Text Windows1252In(const std::string& file) {
  Windows1252Text found;
  const int handle = DiskOpenFile(LoaderNameOf(file));
  if (handle < 0) return found;
  EncodingGuess guess;
  static char buffer[64 * 1024];
  long lines = 1;
  std::string word;       // the word being read, in the file's bytes
  bool wordDone = false;  // the word holding the first byte beyond ASCII is whole
  bool ended = false;     // a Ctrl-Z ends the text Xel reads
  for (long count; !ended && (count = DiskReadFile(handle, buffer, sizeof buffer)) > 0;) {
    std::string_view bytes(buffer, static_cast<std::size_t>(count));
    ended = bytes.find('\x1A') != std::string_view::npos;
    bytes = bytes.substr(0, bytes.find('\x1A'));
    guess.Feed(bytes);
    for (std::size_t index = 0; index < bytes.size() && !wordDone; ++index) {
      const auto byte = static_cast<std::uint8_t>(bytes[index]);
      if (byte >= 0x80 || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) {
        word += static_cast<char>(byte);
        if (byte >= 0x80 && found.Line == 0) found.Line = lines;
        continue;
      }
      wordDone = found.Line != 0;
      if (!wordDone) word.clear();
      lines += byte == '\r';
    }
  }
  DiskCloseFile(handle);
  if (found.Line == 0 || guess.Result() != InputEncoding::Windows1252) return {};
  AppendAsUtf8(word, InputEncoding::Windows1252, found.Meant);
  found.Shown = Utf8Text(word);
  return found;
}

// xel-deck check as the loader reads the file: each line's verdict is reported as the loader
// gives it.
class FileCheck : public QuestionFileObserver {
 public:
  std::string File;    // the Unix path, as the user named it
  bool Quiet = false;  // nothing reported: the file is in another encoding altogether
  bool TitleSeen = false;
  bool Opened = false;
  std::string Title;  // as Xel shows it, in UTF-8
  int Questions = 0;
  long LinesAfterTitle = 0;    // lines read after the title before reading stopped
  bool LineFeedsSeen = false;  // a line held a line feed that ends no line
  std::size_t TitleFeeds = 0;  // line feeds in the title line
  bool BeyondAscii = false;    // a line as read held a byte beyond ASCII
  std::unordered_map<std::string, long> QuestionLines;

  void Report(long line, Severity severity, const std::string& message) const {
    if (!Quiet) ReportFinding(File, line, severity, message);
  }

  void TitleRead(const LineReader& reader, std::string_view line) override {
    TitleSeen = true;
    NoteBytes(line);
    // Trimmed as code page 437 text (a zero byte shows as a blank but is none), then shown;
    // the no-title message names the file as the user wrote it.
    const bool blankTitle = line.find_first_not_of(' ') == std::string::npos;
    UserText trimmed;
    SetTitle(trimmed, line, File);
    Title = blankTitle ? std::string(trimmed.Carried()) : trimmed.Utf8();
    TitleFeeds = reader.BareLineFeeds;
    CheckReplaced(reader, 1);
    if (blankTitle) {
      Report(1, Severity::Note, "the title line is blank: Xel shows the title \"" + Title + "\"");
    } else if (TitleFeeds == 0 && ClassifyLine(trimmed.Carried()) == LineKind::Question) {
      Report(1, Severity::Warning,
             "line 1 is the title, though it reads like a question: Xel does not ask it; put a "
             "title line above it");
    }
    if (reader.LineCut && TitleFeeds == 0) {
      Report(1, Severity::Note,
             "the title line is longer than " + std::to_string(TitleWidth) +
                 " characters: Xel shows only the first " + std::to_string(TitleWidth));
    }
    QuestionLines.clear();
    QuestionLines.reserve(MaximumQuestions);
  }

  void LineRead(const LineReader& reader, std::string_view line, LineKind kind,
                std::string_view question) override {
    NoteBytes(line);
    const long number = reader.LineNumber;
    // Told only now: in a file of no other line, the whole file is the title line.
    if (LinesAfterTitle++ == 0) CheckLineFeeds(1, TitleFeeds);
    CheckLineFeeds(number, reader.BareLineFeeds);
    if (const char* reason = SkipReason(kind)) {
      std::string message = reason;
      if (reader.LineCut) {
        message += " (Xel reads only its first " + std::to_string(LineBound) + " characters)";
      }
      Report(number, Severity::Warning, message);
      return;
    }
    if (kind != LineKind::Question) return;
    ++Questions;
    CheckReplaced(reader, number);
    if (reader.LineCut) {
      Report(number, Severity::Warning,
             "longer than " + std::to_string(LineBound) +
                 " characters after its leading blanks: Xel keeps only the first " +
                 std::to_string(LineBound));
    }
    const auto [entry, added] = QuestionLines.try_emplace(std::string(question), number);
    if (!added) {
      Report(number, Severity::Note,
             "the question \"" + Utf8Text(question) + "\" is also on line " +
                 std::to_string(entry->second));
    }
    CheckEmphasis(number, line);
  }

  // Xel draws a question and an answer each with its emphasis marks: a '<' with no '>' after
  // it in its side turns the rest of that side to the emphasis colour.
  void CheckEmphasis(long number, std::string_view line) const {
    if (line.find('<') == std::string_view::npos) return;
    const QuestionParts parts = SplitQuestionLine(line);
    const std::pair<std::string_view, const char*> sides[] = {{parts.Question, "question"},
                                                              {parts.Answer, "answer"}};
    for (const auto& [side, name] : sides) {
      const std::size_t open = side.rfind('<');
      if (open == std::string_view::npos || side.find('>', open) != std::string_view::npos) {
        continue;
      }
      Report(number, Severity::Warning,
             std::string("a '<' in the ") + name +
                 " with no '>' after it: Xel shows the rest of the " + name +
                 " in the emphasis colour (a bracket that is text is written '\xE2\x80\xB9', "
                 "U+2039)");
    }
  }

  void ReadingStopped(LineReader& reader) override {
    Opened = reader.Handle >= 0;
    if (!TitleSeen || reader.Failed) return;
    if (reader.EndOfText) {
      bool textAfter = reader.TextAfterEnd;
      if (!textAfter) {
        char byte;
        textAfter = DiskReadFile(reader.Handle, &byte, 1) > 0;
      }
      if (textAfter) {
        Report(reader.EndOfTextLine, Severity::Warning,
               "a Ctrl-Z here ends the text: Xel reads nothing after it; delete it");
      } else {
        Report(reader.EndOfTextLine, Severity::Note,
               "a Ctrl-Z ends the file here, as in old DOS files");
      }
    }
    if (Questions == MaximumQuestions) ReportUnread(reader);
    if (reader.InvalidUtf8Line > 0) {
      Report(reader.InvalidUtf8Line, Severity::Warning,
             "the file is UTF-8 up to here, but not from here on: Xel reads all of it as code "
             "page 437, so its letters beyond ASCII show wrongly; save it as UTF-8 again");
    }
  }

 private:
  void NoteBytes(std::string_view line) {
    BeyondAscii = BeyondAscii || std::any_of(line.begin(), line.end(), [](char byte) {
                    return static_cast<std::uint8_t>(byte) >= 0x80;
                  });
  }

  // Question lines after the last one Xel keeps, which it leaves unread.
  void ReportUnread(LineReader& reader) const {
    static std::string line;
    long unread = 0;
    long firstUnread = 0;
    while (ReadStrippedLine(reader, line)) {
      if (ClassifyLine(line) != LineKind::Question) continue;
      if (unread++ == 0) firstUnread = reader.LineNumber;
    }
    if (unread > 0) {
      Report(firstUnread, Severity::Warning,
             "Xel reads at most " + std::to_string(MaximumQuestions) + " questions: the " +
                 Plural(unread, "question line", "question lines") +
                 " from here on are not read; xel-deck convert splits a deck into files of " +
                 std::to_string(MaximumQuestions));
    }
  }

  // Line feeds that end no line, counted in a line.
  void CheckLineFeeds(long line, std::size_t feeds) {
    if (feeds == 0) return;
    // Remembered for the end: when no question is found, this selects the message that blames the
    // line ends. Two stray feeds here are told as three editor lines read as one.
    LineFeedsSeen = true;
    Report(line, Severity::Warning,
           "this line holds " + Plural(static_cast<long>(feeds), "line feed", "line feeds") +
               " without a carriage return: Xel ends lines only at a carriage return, so it "
               "reads " +
               std::to_string(feeds + 1) +
               " lines of an editor as this one; run xel-deck convert on it, into a new file");
  }

  // A character of the line just read that Xel cannot show: a broken UTF-8 sequence, or a code
  // point Unicode does not assign. Every other character Xel shows as it is.
  void CheckReplaced(const LineReader& reader, long line) const {
    if (reader.ReplacedCharacters == 0) return;
    std::string message;
    if (reader.FirstReplaced == 0xFFFD) {
      message = "a broken UTF-8 sequence here shows as '?' in Xel";
    } else {
      const bool unassigned =
          utf8proc_category(static_cast<utf8proc_int32_t>(reader.FirstReplaced)) ==
          UTF8PROC_CATEGORY_CN;
      message = CharacterName(reader.FirstReplaced) +
                (unassigned ? " is no character Unicode assigns" : " is a control character") +
                ": Xel shows it as '?'";
    }
    if (reader.ReplacedCharacters > 1) {
      message += " (and " +
                 Plural(reader.ReplacedCharacters - 1L, "more character", "more characters") +
                 " on this line)";
    }
    Report(line, Severity::Warning, message);
  }
};

// The error that says why a file without a question loads not.
void ReportNoQuestion(const FileCheck& check, const LineReader& reader) {
  if (!check.TitleSeen) {
    if (!check.Opened || reader.Failed) {
      check.Report(0, Severity::Error, "cannot be read: a read failed");
    } else if (reader.EndOfText) {
      check.Report(1, Severity::Error,
                   "the file begins with a Ctrl-Z, after which Xel reads nothing: delete it");
    } else {
      check.Report(0, Severity::Error,
                   "the file is empty: Xel needs a title line, then 'question : answer' lines");
    }
  } else if (reader.Failed) {
    check.Report(0, Severity::Error, "cannot be read to its end: a read failed");
  } else if (check.LinesAfterTitle == 0 && check.TitleFeeds > 0) {
    check.Report(0, Severity::Error,
                 "its lines end in a line feed only, as on Unix: Xel ends lines only at a "
                 "carriage return, so it reads the whole file as its title line; run " +
                     ConvertCommand(check.File));
  } else if (check.LineFeedsSeen) {
    check.Report(0, Severity::Error,
                 "no question line, as its lines end in line feeds without a carriage return: "
                 "run " +
                     ConvertCommand(check.File));
  } else if (check.LinesAfterTitle == 0) {
    check.Report(0, Severity::Error,
                 "the file holds only its title line: Xel needs 'question : answer' lines after "
                 "it");
  } else {
    check.Report(0, Severity::Error,
                 "no question line: Xel needs at least one 'question : answer' line after the "
                 "title line (line 1)");
  }
}

}  // namespace

std::string LoaderNameOf(const std::string& unixPath) {
  std::string name;
  // "x:..." would name drive X; "./x:..." and "//:..." are the same file on drive C:.
  if (unixPath.size() >= 2 && unixPath[1] == ':') name = unixPath[0] == '/' ? "/" : "./";
  std::size_t start = 0;
  while (start <= unixPath.size()) {
    std::size_t end = unixPath.find('/', start);
    if (end == std::string::npos) end = unixPath.size();
    const std::string part = unixPath.substr(start, end - start);
    name += part.find('\\') == std::string::npos ? part : std::string(ShownName(part).Carried());
    if (end < unixPath.size()) name += '/';
    start = end + 1;
  }
  return name;
}

CheckVerdict CheckQuestionFile(const std::string& file) {
  CheckVerdict verdict;
  std::string trouble = WholeFileTrouble(file);
  if (trouble.empty()) trouble = KindTrouble(file, verdict.Kind);
  if (!trouble.empty()) {
    ReportFinding(file, 0, Severity::Error, trouble);
    return verdict;
  }
  std::string head;
  if (!ReadHead(file, head)) {
    ReportFinding(file, 0, Severity::Error,
                  "Xel finds another file under this name, which holds a backslash; rename it");
    return verdict;
  }
  // A file of another encoding altogether gets one finding, what to run: the loader's reading
  // of it as code page 437 says nothing worth telling.
  const std::string wide = WideEncodingName(head);
  FileCheck check;
  check.File = file;
  check.Quiet = !wide.empty();
  static QuestionFileReading reading;  // a chunk buffer too large for the stack
  static QuestionDatabase database;
  reading.Reader.CountLineEnds = true;
  reading.Observer = &check;
  const int questions = ReadQuestionFile(LoaderNameOf(file), database, reading);
  reading.Observer = nullptr;
  const LineReader& reader = reading.Reader;
  if (!wide.empty()) {
    ReportFinding(file, 0, questions > 0 ? Severity::Warning : Severity::Error,
                  "the file is " + wide +
                      " text, which Xel does not read (it reads code page 437 or UTF-8): run " +
                      ConvertCommand(file));
  } else if (reader.Kind == TextKind::Cp437 && reader.InvalidUtf8Line == 0 && check.BeyondAscii) {
    const Windows1252Text windows = Windows1252In(file);
    if (windows.Line > 0) {
      ReportFinding(file, windows.Line, Severity::Warning,
                    "the file is Windows-1252 (Latin-1) text, but Xel reads it as code page "
                    "437 and shows \"" +
                        windows.Meant + "\" as \"" + windows.Shown + "\": run " +
                        ConvertCommand(file));
    }
  }
  if (questions > 0) {
    verdict.Loads = true;
    verdict.Questions = questions;
    verdict.Title = check.Title;
    return verdict;
  }
  ReportNoQuestion(check, reader);
  return verdict;
}

std::string VerdictLine(const std::string& file, const CheckVerdict& verdict) {
  if (!verdict.Kind.empty())
    return file + ": does not load: " + verdict.Kind + ", not a question file";
  if (!verdict.Loads) return file + ": does not load";
  return file + ": loads: " + std::to_string(verdict.Questions) +
         (verdict.Questions == 1 ? " question" : " questions") + ", title \"" + verdict.Title +
         "\"";
}

int RunCheck(const std::vector<std::string>& files) {
  bool allLoad = true;
  for (const std::string& file : files) {
    const CheckVerdict verdict = CheckQuestionFile(file);
    allLoad = allLoad && verdict.Loads;
    std::fflush(stderr);
    const std::string summary = ShownText(VerdictLine(file, verdict)) + '\n';
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);  // in step with the findings where both go to one terminal or pipe
  }
  return allLoad ? ExitLoads : ExitLost;
}
