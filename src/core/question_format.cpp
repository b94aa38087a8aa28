#include "core/question_format.h"

#include <algorithm>
#include <bitset>
#include <numeric>
#include <utility>

#include "platform/unicode_text.h"

namespace {

constexpr std::size_t ShortestQuestionLine = 6;
constexpr std::size_t FirstColonPlace = 2;  // a colon in the first two characters is too early

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

// Sorts entries 1..count by question (CompareText: code page 437 text byte by byte as unsigned
// characters, other characters after every byte), equal questions in file order, each answer moved
// with its question. Strings are only swapped, never copied.
void SortQuestions(QuestionDatabase& database, int count,
                   std::array<std::int16_t, MaximumQuestions + 1>& order) {
  std::iota(order.begin(), order.begin() + count + 1, 0);
  // The questions reached once, so that a comparison reads them without the array's build check.
  const UserText* const questions = database.Questions.begin();
  // Two questions of code page 437 text compare as their bytes, the quickest way.
  std::bitset<MaximumQuestions + 1> marked;
  for (int entry = 1; entry <= count; ++entry) {
    marked[static_cast<std::size_t>(entry)] = HasMarkedCharacters(questions[entry].Carried());
  }
  // Equal questions are ordered by their place in the file, which makes the order the same
  // as a stable sort's without the buffer one would allocate.
  std::sort(order.begin() + 1, order.begin() + count + 1, [&](int a, int b) {
    const std::string_view one = questions[a].Carried();
    const std::string_view other = questions[b].Carried();
    const int difference =
        marked[static_cast<std::size_t>(a)] || marked[static_cast<std::size_t>(b)]
            ? CompareText(one, other)
            : one.compare(other);
    return difference < 0 || (difference == 0 && a < b);
  });
  // order[i] names the entry that belongs at i: follow each cycle of the permutation.
  for (int start = 1; start <= count; ++start) {
    int place = start;
    while (order[place] >= 0 && order[place] != start) {
      const int from = order[place];
      swap(database.Questions[place], database.Questions[from]);
      swap(database.Answers[place], database.Answers[from]);
      order[place] = -1;
      place = from;
    }
    order[place] = -1;
  }
}

}  // namespace

LineKind ClassifyLine(std::string_view stripped) {
  if (stripped.empty()) return LineKind::Empty;
  if (stripped[0] == ';') return LineKind::Comment;
  const std::size_t colon = stripped.find(':');
  if (colon == std::string_view::npos) return LineKind::NoColon;
  // Characters, one each however many bytes carry them.
  if (CharacterCount(stripped.substr(0, colon), FirstColonPlace) < FirstColonPlace)
    return LineKind::ColonTooEarly;
  if (CharacterCount(stripped, ShortestQuestionLine) < ShortestQuestionLine)
    return LineKind::TooShort;
  return LineKind::Question;
}

QuestionParts SplitQuestionLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {line, {}};
  return {line.substr(0, colon), line.substr(colon + 1)};
}

void SetTitle(UserText& title, std::string_view line, const std::string& fileName) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    title.AssignCarried("File loaded is <" + fileName + ">. There is no title line in this file");
    return;
  }
  // At most TitleWidth cells: a double-width character cut in half is left out.
  const std::string_view kept = line.substr(first);
  if (TextWidth(kept) <= static_cast<int>(TitleWidth)) {
    title.AssignCarried(kept.substr(0, kept.find_last_not_of(' ') + 1));
    return;
  }
  const std::string cut = LeftCells(kept, TitleWidth);
  title.AssignCarried(std::string_view(cut).substr(0, cut.find_last_not_of(' ') + 1));
}

bool ReadStrippedLine(LineReader& reader, std::string& line) {
  if (!ReadNextLine(reader, line, LineBound, true)) return false;
  TrimTrailingBlanks(line);
  LowerCaseText(line);
  return true;
}

void CaseAsLoaded(std::string& text) {
  LowerCaseText(text);
  CapitalFirstLetter(text);
}

std::int16_t ReadQuestionFile(const std::string& fileName, QuestionDatabase& database,
                              bool (*abandoned)()) {
  static QuestionFileReading reading;
  return ReadQuestionFile(fileName, database, reading, abandoned);
}

namespace {

// The rest of ReadQuestionFile, once OpenLines has opened reading.Reader (opened tells).
std::int16_t ReadOpenedQuestionFile(bool opened, const std::string& fileName,
                                    QuestionDatabase& database, QuestionFileReading& reading) {
  LineReader& reader = reading.Reader;
  std::string& line = reading.Line;
  QuestionFileObserver* const observer = reading.Observer;
  int count = 0;
  if (opened && ReadNextLine(reader, line, TitleWidth, false)) {
    SetTitle(database.TestTitle, line, fileName);
    if (observer != nullptr) observer->TitleRead(reader, line);
    while (count < MaximumQuestions && ReadStrippedLine(reader, line)) {
      const LineKind kind = ClassifyLine(line);
      if (kind != LineKind::Question) {
        if (observer != nullptr) observer->LineRead(reader, line, kind, {});
        continue;
      }
      const QuestionParts parts = SplitQuestionLine(line);
      ++count;
      // The line reader's line is carried text, split at a colon, never inside a character.
      database.Questions[count].AssignCarried(parts.Question);
      database.Answers[count].AssignCarried(parts.Answer);
      database.Questions[count].CapitalFirstLetter();  // the line is lower-cased already
      database.Answers[count].CapitalFirstLetter();
      if (observer != nullptr) {
        observer->LineRead(reader, line, kind, database.Questions[count].Carried());
      }
    }
  }
  const bool whole = reader.Handle >= 0 && !reader.Failed;
  if (observer != nullptr) observer->ReadingStopped(reader);
  CloseLines(reader);
  if (!whole) return 0;
  if (reading.Sorted) SortQuestions(database, count, reading.Order);
  return static_cast<std::int16_t>(count);
}

}  // namespace

std::int16_t ReadQuestionFile(const std::string& fileName, QuestionDatabase& database,
                              QuestionFileReading& reading, bool (*abandoned)()) {
  reading.Reader.Abandoned = abandoned;
  const bool opened = OpenLines(reading.Reader, fileName);
  return ReadOpenedQuestionFile(opened, fileName, database, reading);
}

std::int16_t ReadQuestionFile(int handle, const std::string& fileName, QuestionDatabase& database,
                              QuestionFileReading& reading, bool (*abandoned)()) {
  reading.Reader.Abandoned = abandoned;
  const bool opened = OpenLines(reading.Reader, handle);
  return ReadOpenedQuestionFile(opened, fileName, database, reading);
}
