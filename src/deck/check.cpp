#include "deck/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/line_reader.h"
#include "core/question_format.h"
#include "deck/findings.h"
#include "platform/cp437.h"
#include "platform/disk.h"
#include "platform/dos_paths.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace {

// "'œ' (U+0153)"; a character that no terminal shows well is given by its number only.
std::string CharacterName(char32_t codePoint) {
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
  return fstat(handle, &opened) == 0 && stat(file.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A file's reading, line by line, as the loader does it, with what check has seen.
struct FileCheck {
  std::string File;  // the Unix path, as the user named it
  LineReader* Reader = nullptr;
  int Questions = 0;
  long LinesAfterTitle = 0;    // lines read after the title before reading stopped
  bool LineFeedsSeen = false;  // a line held a line feed that ends no line

  void Report(long line, Severity severity, const std::string& message) const {
    ReportFinding(File, line, severity, message);
  }

  // Line feeds that end no line, counted in a line.
  void CheckLineFeeds(long line, std::size_t feeds) {
    if (feeds == 0) return;
    LineFeedsSeen = true;
    Report(line, Severity::Warning,
           "this line holds " + Plural(static_cast<long>(feeds), "line feed", "line feeds") +
               " without a carriage return: Xel ends lines only at a carriage return, so it "
               "reads " +
               std::to_string(feeds + 1) +
               " lines of an editor as this one; run xel-deck convert on it, into a new file");
  }

  // Characters of the line just read that the loader replaced by "?".
  void CheckReplaced(long line) const {
    const int count = Reader->ReplacedCharacters;
    if (count == 0) return;
    std::string message;
    if (Reader->FirstReplaced == 0xFFFD) {
      message = "a broken UTF-8 sequence here shows as '?' in Xel";
    } else {
      message =
          CharacterName(Reader->FirstReplaced) + " is not in code page 437: Xel shows it as '?'";
    }
    if (count > 1) {
      message +=
          " (and " + Plural(count - 1, "more character", "more characters") + " on this line)";
    }
    Report(line, Severity::Warning,
           message + "; xel-deck convert spells such letters in code page 437");
  }
};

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

}  // namespace

std::string Cp437AsUtf8(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    AppendUtf8(shown, character.CodePoint);
    at = character.End;
  }
  return shown;
}

std::string LoaderNameOf(const std::string& unixPath) {
  std::string name;
  // "x:..." would name drive X; "./x:..." and "//:..." are the same file on drive C:.
  if (unixPath.size() >= 2 && unixPath[1] == ':') name = unixPath[0] == '/' ? "/" : "./";
  std::size_t start = 0;
  while (start <= unixPath.size()) {
    std::size_t end = unixPath.find('/', start);
    if (end == std::string::npos) end = unixPath.size();
    const std::string part = unixPath.substr(start, end - start);
    name += part.find('\\') == std::string::npos ? part : ShownName(part);
    if (end < unixPath.size()) name += '/';
    start = end + 1;
  }
  return name;
}

CheckVerdict CheckQuestionFile(const std::string& file) {
  CheckVerdict verdict;
  const std::string trouble = WholeFileTrouble(file);
  if (!trouble.empty()) {
    ReportFinding(file, 0, Severity::Error, trouble);
    return verdict;
  }
  static LineReader reader;  // a chunk buffer too large for the stack
  reader.Abandoned = nullptr;
  reader.CountLineEnds = true;
  FileCheck check;
  check.File = file;
  check.Reader = &reader;
  static std::string line;
  const bool opened = OpenLines(reader, LoaderNameOf(file));
  if (opened && !SameFile(reader.Handle, file)) {
    CloseLines(reader);
    check.Report(0, Severity::Error,
                 "Xel finds another file under this name, which holds a backslash; rename it");
    return verdict;
  }
  if (!opened || !ReadNextLine(reader, line, TitleWidth, false)) {
    const bool failed = !opened || reader.Failed;
    const bool endOfText = reader.EndOfText;
    CloseLines(reader);
    if (failed) {
      check.Report(0, Severity::Error, "cannot be read: a read failed");
    } else if (endOfText) {
      check.Report(1, Severity::Error,
                   "the file begins with a Ctrl-Z, after which Xel reads nothing: delete it");
    } else {
      check.Report(0, Severity::Error,
                   "the file is empty: Xel needs a title line, then 'question : answer' lines");
    }
    return verdict;
  }

  // Line 1, the title.
  // Trimmed as code page 437 text (a zero byte shows as a blank but is none), then shown; the
  // no-title message names the file as the user wrote it.
  const bool blankTitle = line.find_first_not_of(' ') == std::string::npos;
  std::string trimmed;
  SetTitle(trimmed, line, file);
  const std::string title = blankTitle ? trimmed : Cp437AsUtf8(trimmed);
  const bool titleFeeds = reader.BareLineFeeds > 0;
  const std::size_t titleFeedCount = reader.BareLineFeeds;
  check.CheckReplaced(1);
  if (reader.Kind == TextKind::Cp437 &&
      (line.rfind("\xFF\xFE", 0) == 0 || line.rfind("\xFE\xFF", 0) == 0)) {
    check.Report(1, Severity::Warning,
                 "the file begins like UTF-16 text: Xel reads code page 437 or UTF-8 only, so "
                 "every other character is a zero byte to it; save it as UTF-8");
  }
  if (blankTitle) {
    check.Report(1, Severity::Note,
                 "the title line is blank: Xel shows the title \"" + title + "\"");
  } else if (!titleFeeds && ClassifyLine(trimmed) == LineKind::Question) {
    check.Report(1, Severity::Warning,
                 "line 1 is the title, though it reads like a question: Xel does not ask it; "
                 "put a title line above it");
  }
  if (reader.LineCut && !titleFeeds) {
    check.Report(1, Severity::Note,
                 "the title line is longer than " + std::to_string(TitleWidth) +
                     " characters: Xel shows only the first " + std::to_string(TitleWidth));
  }

  // The lines after it, as the loader takes them.
  std::unordered_map<std::string, long> questionLines;
  questionLines.reserve(MaximumQuestions);
  std::string question;
  while (check.Questions < MaximumQuestions && ReadStrippedLine(reader, line)) {
    const long number = reader.LineNumber;
    // Told only now: in a file of no other line, the whole file is the title line.
    if (check.LinesAfterTitle++ == 0) check.CheckLineFeeds(1, titleFeedCount);
    check.CheckLineFeeds(number, reader.BareLineFeeds);
    const LineKind kind = ClassifyLine(line);
    if (const char* reason = SkipReason(kind)) {
      std::string message = reason;
      if (reader.LineCut) {
        message += " (Xel reads only its first " + std::to_string(LineBound) + " characters)";
      }
      check.Report(number, Severity::Warning, message);
      continue;
    }
    if (kind != LineKind::Question) continue;
    ++check.Questions;
    check.CheckReplaced(number);
    if (reader.LineCut) {
      check.Report(number, Severity::Warning,
                   "longer than " + std::to_string(LineBound) +
                       " characters after its leading blanks: Xel keeps only the first " +
                       std::to_string(LineBound));
    }
    question.assign(SplitQuestionLine(line).Question);
    CaseAsLoaded(question);
    const auto [entry, added] = questionLines.try_emplace(question, number);
    if (!added) {
      check.Report(number, Severity::Note,
                   "the question \"" + Cp437AsUtf8(question) + "\" is also on line " +
                       std::to_string(entry->second));
    }
  }
  // Xel's verdict is taken here, where its loader stops reading.
  const bool whole = !reader.Failed;
  if (whole && reader.EndOfText) {
    bool textAfter = reader.TextAfterEnd;
    if (!textAfter) {
      char byte;
      textAfter = DiskReadFile(reader.Handle, &byte, 1) > 0;
    }
    if (textAfter) {
      check.Report(reader.EndOfTextLine, Severity::Warning,
                   "a Ctrl-Z here ends the text: Xel reads nothing after it; delete it");
    } else {
      check.Report(reader.EndOfTextLine, Severity::Note,
                   "a Ctrl-Z ends the file here, as in old DOS files");
    }
  }
  if (whole && check.Questions == MaximumQuestions) {
    // Question lines after the 1000th that Xel leaves unread.
    long unread = 0;
    long firstUnread = 0;
    while (ReadStrippedLine(reader, line)) {
      if (ClassifyLine(line) != LineKind::Question) continue;
      if (unread++ == 0) firstUnread = reader.LineNumber;
    }
    if (unread > 0) {
      check.Report(firstUnread, Severity::Warning,
                   "Xel reads at most " + std::to_string(MaximumQuestions) + " questions: the " +
                       Plural(unread, "question line", "question lines") +
                       " from here on are not read; xel-deck convert splits a deck into files "
                       "of " +
                       std::to_string(MaximumQuestions));
    }
  }
  if (reader.InvalidUtf8Line > 0) {
    check.Report(reader.InvalidUtf8Line, Severity::Warning,
                 "the file is UTF-8 up to here, but not from here on: Xel reads all of it as "
                 "code page 437, so its letters beyond ASCII show wrongly; save it as UTF-8 "
                 "again");
  }
  CloseLines(reader);

  if (!whole) {
    check.Report(0, Severity::Error, "cannot be read to its end: a read failed");
    return verdict;
  }
  if (check.Questions == 0) {
    if (check.LinesAfterTitle == 0 && titleFeeds) {
      check.Report(0, Severity::Error,
                   "its lines end in a line feed only, as on Unix: Xel ends lines only at a "
                   "carriage return, so it reads the whole file as its title line; run xel-deck "
                   "convert on it, into a new file");
    } else if (check.LineFeedsSeen) {
      check.Report(0, Severity::Error,
                   "no question line, as its lines end in line feeds without a carriage "
                   "return: run xel-deck convert on it, into a new file");
    } else if (check.LinesAfterTitle == 0) {
      check.Report(0, Severity::Error,
                   "the file holds only its title line: Xel needs 'question : answer' lines "
                   "after it");
    } else {
      check.Report(0, Severity::Error,
                   "no question line: Xel needs at least one 'question : answer' line after "
                   "the title line (line 1)");
    }
    return verdict;
  }
  verdict.Loads = true;
  verdict.Questions = check.Questions;
  verdict.Title = title;
  return verdict;
}

std::string VerdictLine(const std::string& file, const CheckVerdict& verdict) {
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
    const std::string summary = VerdictLine(file, verdict) + '\n';
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);  // in step with the findings where both go to one terminal or pipe
  }
  return allLoad ? ExitLoads : ExitLost;
}
