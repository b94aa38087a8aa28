#include "deck/deck_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/question_format.h"
#include "deck/deck_html.h"
#include "deck/findings.h"

namespace {

constexpr std::size_t ChunkBytes = 64 * 1024;
// The longest line or record kept; the rest is read and dropped. Far past the loader's line
// bound, so that a cut shows as the line bound's cut, and small enough to bound the memory.
constexpr std::size_t RecordBound = 256 * 1024;
constexpr char EndOfText = 26;  // Ctrl-Z: nothing after it is read, as the loader reads

bool IsBlank(char character) { return character == ' ' || character == '\t'; }

// The text without blanks (spaces, tabs) at either end.
std::string_view TrimmedView(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }

void TrimInPlace(std::string& text) {
  std::size_t last = text.size();
  while (last > 0 && IsBlank(text[last - 1])) --last;
  text.resize(last);
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first > 0) text.erase(0, first);
}

// The byte in each of a word's eight bytes.
constexpr std::uint64_t Repeated(unsigned char byte) { return 0x0101010101010101ULL * byte; }

// True when one of the words holds a zero byte (exact: a word without one never passes).
template <typename... Words>
bool ZeroByteIn(Words... words) {
  const std::uint64_t found = (((words - Repeated(1)) & ~words) | ...);
  return (found & Repeated(0x80)) != 0;
}

// What a field holds that needs more than taking it as it is, found in one scan.
enum FieldMark : unsigned {
  MarkupMark = 1,   // '<' or '&': perhaps HTML
  SoundMark = 2,    // '[': perhaps [sound:...]
  ClozeMark = 4,    // '{': perhaps {{c1::...}}
  LineEndMark = 8,  // a line end of a quoted field
};

unsigned MarksOf(const std::string& text) {
  static const auto table = [] {
    std::array<unsigned char, 256> marks{};
    marks['<'] = marks['&'] = MarkupMark;
    marks['['] = SoundMark;
    marks['{'] = ClozeMark;
    marks['\r'] = marks['\n'] = LineEndMark;
    return marks;
  }();
  // Many bytes at a time while none of them is a mark; the bytes from the first block that
  // holds one are looked up one by one.
  std::size_t index = 0;
#ifdef __SSE2__
  const auto markIn = [&text](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));  // '[' and '{' as '{'
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')),
                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('&'))),
                     _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                  _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                               _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')))));
    return _mm_movemask_epi8(found) != 0;
  };
  for (; index + 16 <= text.size(); index += 16) {
    if (markIn(index)) break;
  }
  // The last bytes, in a block that overlaps the ones looked at.
  if (index < text.size() && text.size() >= 16 && index + 16 > text.size() &&
      !markIn(text.size() - 16)) {
    return 0;
  }
#endif
  for (; index + 8 <= text.size(); index += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + index, sizeof word);
    const std::uint64_t folded = word | Repeated(0x20);  // '[' and '{' both as '{'
    if (ZeroByteIn(word ^ Repeated('<'), word ^ Repeated('&'), folded ^ Repeated('{'),
                   word ^ Repeated('\r'), word ^ Repeated('\n'))) {
      break;
    }
  }
  unsigned marks = 0;
  for (; index < text.size(); ++index) marks |= table[static_cast<unsigned char>(text[index])];
  return marks;
}

// Printable ASCII only: code page 437 as it is.
bool IsPlainAscii(const std::string& text) {
  std::size_t index = 0;
#ifdef __SSE2__
  const auto printableIn = [&text](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // As signed bytes: 32..127 are above 31, 128 and up below zero.
    const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(127)),
                                               _mm_cmpgt_epi8(block, _mm_set1_epi8(31)));
    return _mm_movemask_epi8(printable) == 0xFFFF;
  };
  for (; index + 16 <= text.size(); index += 16) {
    if (!printableIn(index)) return false;
  }
  // The last bytes, in a block that overlaps the ones looked at.
  if (index < text.size() && text.size() >= 16) return printableIn(text.size() - 16);
#endif
  for (; index + 8 <= text.size(); index += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + index, sizeof word);
    // A byte of 128 and up, one below 32 (its subtraction borrows) or a 127.
    const std::uint64_t below = (word - Repeated(32)) & ~word & Repeated(0x80);
    if ((word & Repeated(0x80)) != 0 || below != 0 || ZeroByteIn(word ^ Repeated(127))) break;
  }
  for (; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 32 || byte >= 127) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& character : out) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

// A separator's name in a header line or on the command line, or the character itself.
std::string SeparatorNamed(std::string_view name) {
  const std::string lower = Lower(Trimmed(name));
  if (lower == "tab" || lower == "\\t") return "\t";
  if (lower == "comma") return ",";
  if (lower == "semicolon") return ";";
  if (lower == "space") return " ";
  if (lower == "pipe") return "|";
  if (lower == "colon") return ":";
  if (name == " " || name == "\t") return std::string(name);
  return Trimmed(name);
}

}  // namespace

// The length of the text before the first line end or Ctrl-Z (all of it when there is none).
std::size_t LineEndIn(const char* bytes, std::size_t length) {
#ifdef __SSE2__
  // Sixteen bytes at a time: a line is mostly shorter than three searches' start-up.
  std::size_t index = 0;
  for (; index + 16 <= length; index += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
    const unsigned stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))),
                                       _mm_cmpeq_epi8(block, _mm_set1_epi8(EndOfText)))));
    if (stops != 0) return index + static_cast<std::size_t>(std::countr_zero(stops));
  }
  for (; index < length; ++index) {
    const char byte = bytes[index];
    if (byte == '\n' || byte == '\r' || byte == EndOfText) return index;
  }
  return length;
#else
  const void* lineFeed = std::memchr(bytes, '\n', length);
  std::size_t end = lineFeed ? static_cast<const char*>(lineFeed) - bytes : length;
  for (const char stop : {'\r', EndOfText}) {
    const void* found = std::memchr(bytes, stop, end);
    if (found) end = static_cast<const char*>(found) - bytes;
  }
  return end;
#endif
}

// The input as an open file, read in chunks and split into lines at LF, CR LF and CR.
struct DeckSource {
  int Handle = -1;
  char Buffer[ChunkBytes];
  std::size_t Length = 0;
  std::size_t Position = 0;
  bool Ended = false;
  bool Failed = false;
  bool AfterCarriageReturn = false;
  bool StoppedAtEndOfText = false;  // a Ctrl-Z ended the text
  bool TextAfterEndOfText = false;  // and something followed it
  long LineNumber = 0;              // of the line read last
  bool SkipByteOrderMark = false;
  bool HasPushedBack = false;  // a line read is to be read again
  std::string PushedBack;
  bool PushedBackCut = false;

  void PushBack(std::string line, bool cut) {
    PushedBack = std::move(line);
    PushedBackCut = cut;
    HasPushedBack = true;
  }

  ~DeckSource() {
    if (Handle >= 0) close(Handle);
  }

  bool Rewind() {
    Length = Position = 0;
    Ended = Failed = AfterCarriageReturn = StoppedAtEndOfText = HasPushedBack = false;
    LineNumber = 0;
    if (lseek(Handle, 0, SEEK_SET) != 0) return false;
    if (SkipByteOrderMark && Refill() && Length >= 3 &&
        std::memcmp(Buffer, "\xEF\xBB\xBF", 3) == 0) {
      Position = 3;
    }
    return !Failed;
  }

  bool Refill() {
    if (Position < Length) return true;
    if (Ended) return false;
    ssize_t count;
    do {
      count = read(Handle, Buffer, ChunkBytes);
    } while (count < 0 && errno == EINTR);
    Position = 0;
    Length = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (count <= 0) {
      Ended = true;
      Failed = Failed || count < 0;
      return false;
    }
    return true;
  }

  // The next line's bytes without its line end; at most RecordBound of them are kept
  // (cut says whether more were dropped). False at the end of the text.
  bool ReadLine(std::string& line, bool& cut) {
    if (HasPushedBack) {
      HasPushedBack = false;
      line = std::move(PushedBack);
      cut = PushedBackCut;
      return true;
    }
    line.clear();
    cut = false;
    bool started = false;
    while (Refill()) {
      const char* bytes = Buffer + Position;
      const std::size_t length = Length - Position;
      if (AfterCarriageReturn) {
        AfterCarriageReturn = false;
        if (bytes[0] == '\n') {
          ++Position;
          continue;
        }
      }
      std::size_t run = LineEndIn(bytes, length);
      if (run > 0) started = true;
      const std::size_t kept = std::min(run, RecordBound - std::min(RecordBound, line.size()));
      line.append(bytes, kept);
      cut = cut || kept < run;
      Position += run;
      if (run == length) continue;
      const char end = bytes[run];
      if (end == EndOfText) {
        char after;
        TextAfterEndOfText = run + 1 < length || read(Handle, &after, 1) > 0;
        StoppedAtEndOfText = true;
        Ended = true;
        Position = Length;
        break;
      }
      ++Position;
      AfterCarriageReturn = end == '\r';
      started = true;
      break;
    }
    if (started) ++LineNumber;
    return started && !Failed;
  }
};

DeckReader::DeckReader() = default;

// The line's bytes as UTF-8 in text (raw is then left in any state).
void DeckReader::Decode(std::string& raw, std::string& text) const {
  if (encoding_ == InputEncoding::Utf8) {
    text.swap(raw);
  } else {
    text.clear();
    AppendAsUtf8(raw, encoding_, text);
  }
}
DeckReader::~DeckReader() = default;

bool DeckReader::Failed() const { return source_ && source_->Failed; }

bool DeckReader::Open(const ConvertOptions& options, std::string& error) {
  options_ = options;
  name_ = options.Input;
  source_ = std::make_unique<DeckSource>();
  DeckSource& source = *source_;
  EncodingGuess guess;
  const bool standardInput = options.Input == "-";
  int input = standardInput ? 0 : open(options.Input.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (input < 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(input, &status) == 0) {
    inputDevice_ = status.st_dev;
    inputInode_ = status.st_ino;
  }
  if (fstat(input, &status) != 0 || S_ISDIR(status.st_mode)) {
    error = "is a directory, not a deck";
    if (!standardInput) close(input);
    return false;
  }
  if (S_ISREG(status.st_mode) && !standardInput) {
    source.Handle = input;
    while (source.Refill()) {
      guess.Feed(std::string_view(source.Buffer, source.Length));
      source.Position = source.Length;
    }
  } else {
    // A pipe or a terminal is read once: copied to a temporary file (already unlinked, so that
    // nothing is left behind), which is then read like a regular input.
    const char* directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory && *directory ? directory : "/tmp") + "/xel-deck-input-XXXXXX";
    const int spool = mkstemp(pattern.data());
    if (spool < 0) {
      error = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
      if (!standardInput) close(input);
      return false;
    }
    unlink(pattern.c_str());
    source.Handle = input;
    bool copied = true;
    while (copied && source.Refill()) {
      guess.Feed(std::string_view(source.Buffer, source.Length));
      for (std::size_t done = 0; done < source.Length;) {
        const ssize_t written = write(spool, source.Buffer + done, source.Length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          copied = false;
          break;
        }
        done += static_cast<std::size_t>(written);
      }
      source.Position = source.Length;
    }
    if (!standardInput) close(input);
    source.Handle = spool;
    if (!copied) {
      error = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
      return false;
    }
  }
  if (source.Failed) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  encoding_ = guess.Result();
  source.SkipByteOrderMark = encoding_ == InputEncoding::Utf8 && guess.ByteOrderMark;

  format_ = options.From;
  if (format_ == DeckFormat::Guess) {
    const std::string& input = options.Input;
    if (EndsWith(input, ".xel")) {
      format_ = DeckFormat::Xel;
      guessReason_ = "the name ends in .xel";
    } else if (EndsWith(input, ".csv")) {
      format_ = DeckFormat::Csv;
      guessReason_ = "the name ends in .csv";
    } else if (EndsWith(input, ".tsv")) {
      format_ = DeckFormat::Tsv;
      guessReason_ = "the name ends in .tsv";
    } else {
      // Decided by the first lines: a "#key:value" header line first, or tabs in most lines.
      if (!source.Rewind()) {
        error = "cannot be read again";
        return false;
      }
      std::string line;
      bool cut = false;
      int lines = 0, tabbed = 0;
      bool headerLine = false;
      while (lines < 200 && source.ReadLine(line, cut)) {
        if (Trimmed(line).empty()) continue;
        if (lines == 0 && line[0] == '#') {
          const std::string lower = Lower(line);
          for (const char* key :
               {"#separator:", "#html:", "#columns:", "#tags column:", "#deck column:",
                "#notetype column:", "#guid column:", "#notetype:", "#deck:", "#tags:"}) {
            headerLine = headerLine || lower.rfind(key, 0) == 0;
          }
        }
        ++lines;
        tabbed += line.find('\t') != std::string::npos;
      }
      if (headerLine) {
        format_ = DeckFormat::Tsv;
        guessReason_ = "it begins with #key:value header lines";
      } else if (lines > 0 && tabbed * 2 > lines) {
        format_ = DeckFormat::Tsv;
        guessReason_ = "most lines hold tabs";
      } else {
        format_ = DeckFormat::Text;
        guessReason_ = "no other format fits";
      }
    }
  }
  return true;
}

void DeckReader::Drop(long line, const std::string& why) {
  ++dropped_;
  if (report_) ReportFinding(name_, line, Severity::Warning, why + "; card dropped");
}

void DeckReader::Note(long line, const std::string& what) {
  if (report_) ReportFinding(name_, line, Severity::Note, what);
}

bool DeckReader::Restart(bool report) {
  report_ = report;
  dropped_ = 0;
  furtherFields_ = 0;
  pending_.clear();
  pendingNext_ = 0;
  firstRecord_ = true;
  header_ = DeckHeader{};
  title_.clear();
  if (!source_->Rewind()) return false;
  if (report && options_.From == DeckFormat::Guess) {
    static constexpr const char* Names[] = {"", "xel", "text", "tsv", "csv"};
    ReportFinding(name_, 0, Severity::Note,
                  std::string("read as ") + Names[static_cast<int>(format_)] + " (" + guessReason_ +
                      "); --from chooses another format");
  }
  if (format_ == DeckFormat::Tsv || format_ == DeckFormat::Csv) ReadHeaderLines();
  separator_ = SeparatorNamed(options_.Separator);
  if (separator_.empty()) separator_ = SeparatorNamed(header_.Separator);
  if (separator_.empty()) {
    const char fallback = format_ == DeckFormat::Tsv   ? '\t'
                          : format_ == DeckFormat::Csv ? ','
                                                       : ':';
    separator_.assign(1, fallback);
  }
  if (format_ == DeckFormat::Xel) {
    std::string raw, line;
    bool cut = false;
    if (source_->ReadLine(raw, cut)) {
      AppendAsUtf8(raw, encoding_, line);
      title_ = Trimmed(line);
    }
  }
  return !source_->Failed;
}

// Reads the "#key:value" lines at the top of a tsv deck; the first other line is left to be
// read as a record.
void DeckReader::ReadHeaderLines() {
  DeckSource& source = *source_;
  for (;;) {
    std::string raw, line;
    bool cut = false;
    if (!source.ReadLine(raw, cut)) return;
    AppendAsUtf8(raw, encoding_, line);
    const std::size_t colon = line.find(':');
    if (line.empty() || line[0] != '#' || colon == std::string::npos) {
      source.PushBack(std::move(raw), cut);  // the first record
      return;
    }
    const std::string key = Lower(Trimmed(std::string_view(line).substr(1, colon - 1)));
    const std::string value = Trimmed(std::string_view(line).substr(colon + 1));
    if (key == "separator") {
      header_.Separator = value;
    } else if (key == "html") {
      header_.Html = Lower(value) == "true" ? 1 : Lower(value) == "false" ? 0 : -1;
    } else if (key == "deck") {
      header_.DeckName = value;
      title_ = value;
    } else if (key == "tags column" || key == "deck column" || key == "notetype column" ||
               key == "guid column") {
      const int column = std::atoi(value.c_str());
      if (column > 0) header_.SpecialColumns.push_back(column);
    }
  }
}

bool DeckReader::NextRecord(std::vector<std::string>& fields, long& line) {
  DeckSource& source = *source_;
  std::string& raw = raw_;
  std::string& text = text_;
  bool cut = false;
  for (;;) {
    if (!source.ReadLine(raw, cut)) return false;
    Decode(raw, text);
    if (TrimmedView(text).empty()) continue;
    if (format_ == DeckFormat::Tsv && text[0] == '#') continue;  // a comment
    break;
  }
  line = source.LineNumber;
  // Fields are reused from record to record, so that their buffers are allocated once.
  constexpr std::size_t MostFields = 1024;
  std::size_t used = 0;
  const auto nextField = [&fields, &used]() -> std::string& {
    if (used == fields.size()) {
      fields.emplace_back();
    } else {
      fields[used].clear();
    }
    return fields[used++];
  };
  std::string* field = &nextField();
  const auto add = [&field](const char* bytes, std::size_t length) {
    if (field->size() < RecordBound) {
      field->append(bytes, std::min(length, RecordBound - field->size()));
    }
  };
  const std::string& separator = separator_;
  std::size_t index = 0;
  bool fieldStart = true;
  bool quoted = false;
  for (;;) {
    if (quoted) {
      const std::size_t quote = text.find('"', index);
      if (quote == std::string::npos) {
        add(text.data() + index, text.size() - index);
        // A line end inside a quoted field belongs to the field.
        if (!source.ReadLine(raw, cut)) {
          Note(line, "a quoted field is not closed before the end of the input");
          break;
        }
        Decode(raw, text);
        index = 0;
        add("\n", 1);
        continue;
      }
      add(text.data() + index, quote - index);
      if (quote + 1 < text.size() && text[quote + 1] == '"') {
        add("\"", 1);
        index = quote + 2;
      } else {
        quoted = false;
        index = quote + 1;
      }
      continue;
    }
    if (fieldStart && index < text.size() && text[index] == '"') {
      quoted = true;
      fieldStart = false;
      ++index;
      continue;
    }
    const std::size_t next =
        separator.size() == 1 ? text.find(separator[0], index) : text.find(separator, index);
    if (next == std::string::npos) {
      add(text.data() + index, text.size() - index);
      break;
    }
    add(text.data() + index, next - index);
    index = next + separator.size();
    if (used < MostFields) {
      field = &nextField();
      fieldStart = true;
    } else {
      add(separator.data(), separator.size());
      fieldStart = false;
    }
  }
  fields.resize(used);
  return true;
}

bool DeckReader::FinishCard(std::string& question, std::string& answer, long line,
                            std::string changes, DeckCard& card) {
  if (options_.Reverse) std::swap(question, answer);
  // Counting needs only whether the card is kept: a question with a printable ASCII
  // character is never empty once converted.
  if (!report_ && std::any_of(question.begin(), question.end(),
                              [](char byte) { return byte > ' ' && byte < 127; })) {
    return true;
  }
  card.Line = line;
  card.Changes = std::move(changes);
  std::string* texts[2] = {&question, &answer};
  std::string* results[2] = {&card.Question, &card.Answer};
  for (int which = 0; which < 2; ++which) {
    std::string& text = *texts[which];
    TrimInPlace(text);
    if (IsPlainAscii(text)) {
      results[which]->swap(text);  // the card's old buffer left for the next card's text
      continue;
    }
    Cp437Text converted = ToCp437(text);
    TrimInPlace(converted.Bytes);
    *results[which] = std::move(converted.Bytes);
    if (!converted.Changes.empty()) {
      if (!card.Changes.empty()) card.Changes += "; ";
      card.Changes += converted.Changes;
    }
  }
  if (card.Question.empty()) {
    const std::string why = card.Changes.empty() ? "" : card.Changes + ": ";
    Drop(line, why + "the question is empty");
    return false;
  }
  return true;
}

// The cards of a tsv or csv record: a cloze note's into pending_, any other's into card.
bool DeckReader::CardsOfRecord(std::vector<std::string>& fields, long line, DeckCard& card) {
  const auto special = [this](int column) {
    return std::find(header_.SpecialColumns.begin(), header_.SpecialColumns.end(), column) !=
           header_.SpecialColumns.end();
  };
  int questionColumn = options_.QuestionColumn;
  int answerColumn = options_.AnswerColumn;
  if (questionColumn <= 0 || answerColumn <= 0) {
    int found = 0;
    for (int column = 1; found < 2 && column < 2000; ++column) {
      if (special(column)) continue;
      (found++ == 0 ? questionColumn : answerColumn) = column;
    }
  }
  const bool first = std::exchange(firstRecord_, false);
  if (first && format_ == DeckFormat::Csv) {
    const auto name = [&fields](int column) {
      return column <= static_cast<int>(fields.size()) ? Lower(Trimmed(fields[column - 1]))
                                                       : std::string();
    };
    static constexpr const char* Questions[] = {"question", "front", "term", "word", "prompt"};
    static constexpr const char* Answers[] = {"answer",      "back",    "definition",
                                              "translation", "meaning", "response"};
    const std::string q = name(questionColumn), a = name(answerColumn);
    const bool named =
        std::find(std::begin(Questions), std::end(Questions), q) != std::end(Questions) &&
        std::find(std::begin(Answers), std::end(Answers), a) != std::end(Answers);
    if (options_.Header == HeaderChoice::Header || named) {
      Note(line, "the first row names the columns: not a card");
      return false;
    }
  }
  const int count = static_cast<int>(fields.size());
  for (int column = 1; column <= count; ++column) {
    if (column != questionColumn && column != answerColumn && !special(column) &&
        !TrimmedView(fields[column - 1]).empty()) {
      ++furtherFields_;
    }
  }
  if (questionColumn > count) {
    Drop(line, "no field " + std::to_string(questionColumn) + " for the question");
    return false;
  }
  // Each field as text: sounds dropped, HTML read.
  DroppedMedia media;
  std::string* const texts = texts_;  // kept, so that their buffers are allocated once
  const int columns[2] = {questionColumn, answerColumn};
  unsigned marked = 0;
  for (int which = 0; which < 2; ++which) {
    texts[which].clear();
    if (columns[which] > count) continue;
    std::string& text = fields[columns[which] - 1];
    const unsigned marks = MarksOf(text);
    marked |= marks;
    if (marks & SoundMark) text = WithoutSounds(text, media);
    const bool html =
        header_.Html == 1 || (header_.Html != 0 && (marks & MarkupMark) && LooksLikeHtml(text));
    if (html) {
      texts[which] = HtmlToText(text, media);
    } else if (marks & LineEndMark) {
      texts[which] = LineEndsAsSlashes(text);
    } else {
      texts[which].swap(text);  // the field keeps a buffer for the next record
    }
  }
  if (media.Sounds > 0) {
    Note(line,
         std::to_string(media.Sounds) + (media.Sounds == 1 ? " sound" : " sounds") + " dropped");
  }
  if (media.Images > 0) {
    Note(line,
         std::to_string(media.Images) + (media.Images == 1 ? " image" : " images") + " dropped");
  }
  auto cloze = !(marked & (ClozeMark | MarkupMark)) || texts[0].find("{{c") == std::string::npos
                   ? std::vector<std::pair<std::string, std::string>>()
                   : ClozeCards(texts[0]);
  if (!cloze.empty()) {
    if (!TrimmedView(texts[1]).empty()) ++furtherFields_;  // a cloze note's answer is its deletion
    for (auto& [question, answer] : cloze) {
      DeckCard clozeCard;
      if (FinishCard(question, answer, line, {}, clozeCard)) {
        pending_.push_back(std::move(clozeCard));
      }
    }
    return !pending_.empty();
  }
  if (answerColumn > count) {
    Drop(line, "no field " + std::to_string(answerColumn) + " for the answer");
    return false;
  }
  return FinishCard(texts[0], texts[1], line, {}, card);
}

bool DeckReader::NextTextCard(DeckCard& card) {
  DeckSource& source = *source_;
  std::string& raw = raw_;
  std::string& text = text_;
  bool cut = false;
  while (source.ReadLine(raw, cut)) {
    Decode(raw, text);
    const std::string line = Trimmed(text);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t at = line.find(separator_);
    const long number = source.LineNumber;
    if (at == std::string::npos) {
      Drop(number, "no '" + separator_ + "' between question and answer");
      continue;
    }
    std::string question = line.substr(0, at);
    std::string answer = line.substr(at + separator_.size());
    auto cloze = ClozeCards(question);
    if (!cloze.empty()) {
      for (auto& [clozeQuestion, clozeAnswer] : cloze) {
        DeckCard clozeCard;
        if (FinishCard(clozeQuestion, clozeAnswer, number, {}, clozeCard)) {
          pending_.push_back(std::move(clozeCard));
        }
      }
      if (!pending_.empty()) return Next(card);
      continue;
    }
    if (FinishCard(question, answer, number, {}, card)) return true;
  }
  return false;
}

bool DeckReader::NextXelCard(DeckCard& card) {
  DeckSource& source = *source_;
  std::string& raw = raw_;
  std::string& text = text_;
  std::string shadow;
  bool cut = false;
  while (source.ReadLine(raw, cut)) {
    Decode(raw, text);
    // The line as the loader classifies it: one character for each of the input's, blanks
    // stripped from both ends, at most the line bound after the leading ones.
    shadow.clear();
    for (const char byte : text) {
      const auto value = static_cast<std::uint8_t>(byte);
      if (value < 0x80) {
        shadow += byte;
      } else if (!IsUtf8Continuation(value)) {
        shadow += 'x';
      }
    }
    const std::size_t first = shadow.find_first_not_of(' ');
    shadow.erase(0, first == std::string::npos ? shadow.size() : first);
    if (shadow.size() > LineBound) shadow.resize(LineBound);
    const std::size_t last = shadow.find_last_not_of(' ');
    shadow.erase(last == std::string::npos ? 0 : last + 1);
    const LineKind kind = ClassifyLine(shadow);
    const long number = source.LineNumber;
    std::string changes;
    switch (kind) {
      case LineKind::Empty:
      case LineKind::Comment:
        continue;
      case LineKind::NoColon:
        Drop(number, "no colon (Xel skips this line)");
        continue;
      case LineKind::ColonTooEarly:
        changes = "colon in position 1 or 2 (Xel skips this line)";
        break;
      case LineKind::TooShort:
        changes = "shorter than 6 characters (Xel skips this line)";
        break;
      case LineKind::Question:
        break;
    }
    const QuestionParts parts = SplitQuestionLine(text);
    std::string question(parts.Question), answer(parts.Answer);
    if (FinishCard(question, answer, number, std::move(changes), card)) {
      return true;
    }
  }
  return false;
}

bool DeckReader::Next(DeckCard& card) {
  for (;;) {
    if (pendingNext_ < pending_.size()) {
      card = std::move(pending_[pendingNext_++]);
      return true;
    }
    pending_.clear();
    pendingNext_ = 0;
    bool more = false;
    switch (format_) {
      case DeckFormat::Xel:
        more = NextXelCard(card);
        break;
      case DeckFormat::Text:
      case DeckFormat::Guess:
        more = NextTextCard(card);
        break;
      case DeckFormat::Tsv:
      case DeckFormat::Csv: {
        long line = 0;
        while ((more = NextRecord(fields_, line)) && !CardsOfRecord(fields_, line, card)) {
        }
        if (more && !pending_.empty()) continue;  // a cloze note's cards are pending
        break;
      }
      case DeckFormat::AnkiPackage:  // not read as lines
      case DeckFormat::Ods:
      case DeckFormat::Xlsx:
        break;
    }
    if (more) return true;
    if (source_->StoppedAtEndOfText && source_->TextAfterEndOfText && report_ && !source_->Failed) {
      Note(source_->LineNumber + 1, "a Ctrl-Z ends the text here: nothing after it is read");
    }
    return false;
  }
}
