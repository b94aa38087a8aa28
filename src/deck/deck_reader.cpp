#include "deck/deck_reader.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "core/question_format.h"
#include "deck/csv_record.h"
#include "deck/deck_text.h"
#include "deck/file_kind.h"
#include "deck/findings.h"
#include "deck/formats/format_table.h"
#include "deck/sniffer.h"

namespace {

// UTF-8 text in lower case, each character by its simple mapping; broken bytes kept.
std::string LowerUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &codePoint);
    if (length <= 0) {
      out += text[at++];
      continue;
    }
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t size = utf8proc_encode_char(utf8proc_tolower(codePoint), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(length);
  }
  return out;
}

// What users name the question and the answer columns, in the languages decks are most often
// made in, lower case: a first row of one of each is a header, however few rows follow it.
constexpr std::string_view QuestionNames[] = {
    "question",    "front",   "term",    "word",   "prompt",   "frage",   "wort",    "begriff",
    "vorderseite", "mot",     "terme",   "recto",  "pregunta", "palabra", "término", "anverso",
    "domanda",     "parola",  "termine", "fronte", "pergunta", "palavra", "frente",  "vraag",
    "woord",       "pytanie", "słowo",   "вопрос", "слово",    "термин",  "питання", "ερώτηση",
    "λέξη",        "问题",    "单词",    "词语",   "汉字",     "質問",    "単語",    "漢字"};
constexpr std::string_view AnswerNames[] = {
    "answer",      "back",        "definition", "translation", "meaning",    "response",
    "antwort",     "übersetzung", "bedeutung",  "rückseite",   "definition", "réponse",
    "traduction",  "sens",        "définition", "verso",       "respuesta",  "traducción",
    "significado", "reverso",     "definición", "risposta",    "traduzione", "significato",
    "retro",       "resposta",    "tradução",   "antwoord",    "vertaling",  "betekenis",
    "odpowiedź",   "tłumaczenie", "znaczenie",  "ответ",       "перевод",    "значение",
    "відповідь",   "переклад",    "απάντηση",   "μετάφραση",   "答案",       "翻译",
    "意思",        "拼音",        "答え",       "意味",        "読み"};

// The column a header names as the answer: one whose name is, or holds as a word of it
// ("word_translation"), a name of the answer's; of several, the shortest name. 0 when none.
int AnswerNamedBy(const std::vector<std::string>& header) {
  int best = 0;
  std::size_t bestLength = 0;
  for (std::size_t column = 0; column < header.size(); ++column) {
    const std::string name = LowerUtf8(TrimmedView(header[column]));
    const auto apart = [&name](std::size_t place) {
      return place >= name.size() ||
             std::string_view(" _-.:/").find(name[place]) != std::string_view::npos;
    };
    const bool named =
        std::any_of(std::begin(AnswerNames), std::end(AnswerNames), [&](std::string_view answer) {
          for (std::size_t at = name.find(answer); at != std::string::npos;
               at = name.find(answer, at + 1)) {
            if ((at == 0 || apart(at - 1)) && apart(at + answer.size())) return true;
          }
          return false;
        });
    if (named && (best == 0 || name.size() < bestLength)) {
      best = static_cast<int>(column) + 1;
      bestLength = name.size();
    }
  }
  return best;
}

bool Named(std::string_view cell, const std::string_view* first, const std::string_view* last) {
  return std::find(first, last, LowerUtf8(cell)) != last;
}

// Records looked at to choose a separator and a table's layout.
constexpr int SampleRecords = 64;

// A separator or a column's name as a note shows it.
std::string Shown(std::string_view text) {
  if (text == "\t") return "tab";
  std::string shown = "'";
  shown.append(text);
  shown += '\'';
  return shown;
}

}  // namespace

bool ReadHeaderLine(std::string_view line, DeckHeader& header) {
  const std::size_t colon = line.find(':');
  if (line.empty() || line[0] != '#' || colon == std::string_view::npos) return false;
  const std::string key = LowerAscii(TrimmedView(line.substr(1, colon - 1)));
  const std::string value(TrimmedView(line.substr(colon + 1)));
  if (key == "separator") {
    header.Separator = value;
  } else if (key == "html") {
    header.Html = LowerAscii(value) == "true" ? 1 : LowerAscii(value) == "false" ? 0 : -1;
  } else if (key == "deck") {
    header.DeckName = value;
  } else if (key == "tags column" || key == "deck column" || key == "notetype column" ||
             key == "guid column") {
    const int column = std::atoi(value.c_str());
    if (column > 0) header.SpecialColumns.push_back(column);
    if (column > 0 && key == "deck column") header.DeckColumn = column;
  }
  return true;
}

bool NamesQuestion(std::string_view name) {
  return Named(TrimmedView(name), std::begin(QuestionNames), std::end(QuestionNames));
}

bool NamesAnswer(std::string_view name) {
  return Named(TrimmedView(name), std::begin(AnswerNames), std::end(AnswerNames));
}

std::string TitleOfDeckName(std::string_view deckName) {
  const std::size_t last = deckName.rfind("::");
  return std::string(
      TrimmedView(last == std::string_view::npos ? deckName : deckName.substr(last + 2)));
}

bool DeckReader::Open(const ConvertOptions& options, std::string& error) {
  options_ = options;
  rules_.SetEncoding(options.Encoding);
  format_ = options.From;
  // What the file holds decides first (a package or a spreadsheet, or no deck at all), then
  // its name; standard input is told by its lines alone.
  if (format_ == DeckFormat::Guess && options.Input != "-") {
    const FormatGuess guess = GuessFormatByName(options.Input);
    if (!IsDeckKind(guess.Kind)) {
      error = std::string(NameOfKind(guess.Kind)) + ", not a deck";
      return false;
    }
    format_ = guess.Format;
    guessReason_ = guess.Reason;
  }
  const FormatRow* row = RowOf(format_);
  // A format read from its file by name needs no lines.
  if (row && row->OpenRows && row->Kind != FileKind::Text) {
    rows_ = row->OpenRows(options_, nullptr, error);
    return rows_ != nullptr;
  }
  if (!source_.Open(options.Input, error)) return false;
  if (format_ == DeckFormat::Guess) {
    const LineSample lines = SampleLines(source_);
    if (source_.Failed()) return false;
    format_ = FormatOfLines(lines, guessReason_);
    row = RowOf(format_);
  }
  if (row && row->OpenRows) {
    rows_ = row->OpenRows(options_, &source_, error);
    return rows_ != nullptr;
  }
  return !source_.Failed();
}

bool DeckReader::Restart(bool report) {
  report_ = report;
  fileNotes_ = report && !std::exchange(toldFile_, toldFile_ || report);
  records_ = 0;
  title_.clear();
  layoutNotes_.clear();
  const bool table = format_ == DeckFormat::Tsv || format_ == DeckFormat::Csv || rows_;
  if (rows_) {
    if (!rows_->Rewind()) return false;
    title_ = rows_->Title();
  } else {
    if (!source_.Rewind()) return false;
    header_ = DeckHeader{};
    if (table) ReadHeaderLines();
    separator_ = SeparatorNamed(options_.Separator);
    if (separator_.empty()) separator_ = SeparatorNamed(header_.Separator);
    if (separator_.empty() && format_ != DeckFormat::Xel && !ChooseSeparator()) return false;
    if (!header_.DeckName.empty()) title_ = TitleOfDeckName(header_.DeckName);
    if (!deck_.empty()) title_ = TitleOfDeckName(deck_);
  }
  if (fileNotes_ && options_.From == DeckFormat::Guess) {
    ReportFinding(options_.Input, 0, Severity::Note,
                  "read as " + std::string(FormatName(format_)) + " (" + guessReason_ +
                      "); --from chooses another format");
  }
  rules_.Start(options_.Input, options_.Reverse, false);  // the sample tells nothing
  if (table && !ChooseLayout()) return false;
  rules_.Start(options_.Input, options_.Reverse, report);
  if (fileNotes_) {
    for (const std::string& note : layoutNotes_) rules_.Note(0, note);
  }
  if (format_ == DeckFormat::Xel) {
    bool cut = false;
    if (source_.ReadLine(line_, cut)) title_ = std::string(TrimmedView(line_));
  }
  return !Failed();
}

// The separator of a deck that names none: the format's own when it splits each of the first
// records (a table's into the same number of fields), else the one the sniffer finds there.
bool DeckReader::ChooseSeparator() {
  const std::string own = format_ == DeckFormat::Tsv   ? "\t"
                          : format_ == DeckFormat::Csv ? ","
                                                       : ":";
  std::vector<std::string> records;
  bool cut = false;
  while (static_cast<int>(records.size()) < SampleRecords && source_.ReadLine(line_, cut)) {
    const std::string_view line = TrimmedView(line_);
    const bool comment =
        !line.empty() && (line[0] == '#' || (line[0] == ';' && format_ == DeckFormat::Text));
    if (!line.empty() && !(comment && format_ != DeckFormat::Csv)) records.push_back(line_);
  }
  if (!source_.Rewind()) return false;
  if (format_ != DeckFormat::Text) ReadHeaderLines();
  std::vector<std::string> fields;
  std::size_t counted = 0;
  const bool fits = std::all_of(records.begin(), records.end(), [&](const std::string& record) {
    SplitWholeRecord(record, own, fields);
    if (counted == 0) counted = fields.size();
    return fields.size() >= 2 && (format_ == DeckFormat::Text || fields.size() == counted);
  });
  separator_ = own;
  if (fits) return true;
  const SeparatorChoice choice = SniffSeparator(records, SplitWholeRecord);
  if (choice.Separator.empty() || choice.Separator == own) return true;
  separator_ = choice.Separator;
  layoutNotes_.push_back("separator " + Shown(separator_) + " found (--separator sets another)");
  return true;
}

// The table's question and answer columns and whether its first row names them, from its
// first records; the input is then read from its first record again.
bool DeckReader::ChooseLayout() {
  std::vector<std::vector<std::string>> sample;
  std::vector<std::string> fields;
  long line = 0;
  while (static_cast<int>(sample.size()) < SampleRecords && NextTableRow(fields, line)) {
    sample.push_back(fields);
  }
  if (rows_ ? !rows_->Rewind() : !source_.Rewind()) return false;
  if (!rows_) ReadHeaderLines();

  TableLayout layout;
  layout.Html = rows_ ? rows_->Html() : header_.Html;
  layout.SpecialColumns = header_.SpecialColumns;
  const auto special = [&layout](int column) {
    return std::find(layout.SpecialColumns.begin(), layout.SpecialColumns.end(), column) !=
           layout.SpecialColumns.end();
  };
  // The first two columns that are not special; there are only so many special ones.
  int found = 0;
  for (int column = 1; found < 2; ++column) {
    if (!special(column)) (found++ == 0 ? layout.QuestionColumn : layout.AnswerColumn) = column;
  }
  const bool given = options_.QuestionColumn > 0 && options_.AnswerColumn > 0;
  if (given) {
    layout.QuestionColumn = options_.QuestionColumn;
    layout.AnswerColumn = options_.AnswerColumn;
  }
  // A table of its own maker's (no header lines) may begin with a row of column names.
  const bool plain = rows_ ? rows_->IsTable() : header_ == DeckHeader{};
  if (options_.Header == HeaderChoice::Header ||
      (options_.Header == HeaderChoice::Sniffed && rows_ && rows_->NamesColumns())) {
    layout.SkipFirstRow = true;
  } else if (options_.Header == HeaderChoice::Sniffed && plain && !sample.empty()) {
    const std::vector<std::string>& first = sample.front();
    const auto name = [&first](int column) {
      return column <= static_cast<int>(first.size()) ? TrimmedView(first[column - 1])
                                                      : std::string_view();
    };
    layout.SkipFirstRow =
        (Named(name(layout.QuestionColumn), std::begin(QuestionNames), std::end(QuestionNames)) &&
         Named(name(layout.AnswerColumn), std::begin(AnswerNames), std::end(AnswerNames))) ||
        SniffHeader(sample);
  }
  if (!given && plain && !sample.empty()) {
    const std::vector<std::vector<std::string>> below(sample.begin() + layout.SkipFirstRow,
                                                      sample.end());
    const ColumnChoice choice =
        SniffColumns(below, layout.SkipFirstRow ? AnswerNamedBy(sample.front()) : 0);
    if (choice.Question > 0 &&
        (choice.Question != layout.QuestionColumn || choice.Answer != layout.AnswerColumn)) {
      layout.QuestionColumn = choice.Question;
      layout.AnswerColumn = choice.Answer;
      std::string note = "question and answer from columns " + std::to_string(choice.Question) +
                         " and " + std::to_string(choice.Answer);
      const std::vector<std::string>& first = sample.front();
      if (layout.SkipFirstRow &&
          std::max(choice.Question, choice.Answer) <= static_cast<int>(first.size())) {
        note += " (" + Shown(TrimmedView(first[choice.Question - 1])) + ", " +
                Shown(TrimmedView(first[choice.Answer - 1])) + ")";
      }
      layoutNotes_.push_back(note + "; --columns chooses others");
    }
  }
  rules_.SetLayout(layout);
  return true;
}

// Reads the "#key:value" lines at the top of a tsv deck; the first other line is left to be
// read as a record.
void DeckReader::ReadHeaderLines() {
  bool cut = false;
  while (source_.ReadLine(line_, cut)) {
    if (!ReadHeaderLine(line_, header_)) {
      source_.PushBack(std::move(line_), cut);  // the first record
      return;
    }
  }
}

bool DeckReader::NextTableRow(std::vector<std::string>& fields, long& line) {
  if (!(rows_ ? rows_->NextRow(fields, line) : NextRecord(fields, line))) return false;
  // A table's list literals (['от'], a Python export's) read as their values.
  if (!rows_ || rows_->IsTable()) {
    for (std::string& field : fields) {
      const std::size_t first = field.find_first_not_of(" \t");
      if (first != std::string::npos && field[first] == '[') UnwrapListLiteral(field);
    }
  }
  return true;
}

bool DeckReader::NextRecord(std::vector<std::string>& fields, long& line) {
  bool cut = false;
  for (;;) {
    if (!source_.ReadLine(line_, cut)) return false;
    if (TrimmedView(line_).empty()) continue;
    if (format_ == DeckFormat::Tsv && line_[0] == '#') continue;  // a comment
    break;
  }
  line = source_.LineNumber();
  // A line end inside a quoted field belongs to the field.
  bool open = SplitRecord(line_, separator_, fields);
  while (open) {
    if (!source_.ReadLine(line_, cut)) {
      rules_.Note(line, "a quoted field is not closed before the end of the input");
      break;
    }
    open = SplitRecord(line_, separator_, fields, true);
  }
  return true;
}

bool DeckReader::NextTextCard(DeckCard& card) {
  bool cut = false;
  while (source_.ReadLine(line_, cut)) {
    const std::string_view line = TrimmedView(line_);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t at = line.find(separator_);
    const long number = source_.LineNumber();
    if (at == std::string::npos) {
      rules_.Drop(number, cut ? "no '" + separator_ + "' in the line's first 256 KB, the most " +
                                    "xel-deck reads of a line"
                              : "no '" + separator_ + "' between question and answer");
      continue;
    }
    rules_.TakeTexts(line.substr(0, at), line.substr(at + separator_.size()), number);
    if (rules_.NextCard(card)) return true;
  }
  return false;
}

bool DeckReader::NextXelCard(DeckCard& card) {
  std::string shadow;
  bool cut = false;
  while (source_.ReadLine(line_, cut)) {
    // The line as the loader classifies it: one character for each of the input's, blanks
    // stripped from both ends, at most the line bound after the leading ones.
    shadow.clear();
    for (const char byte : line_) {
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
    const long number = source_.LineNumber();
    std::string changes;
    switch (ClassifyLine(shadow)) {
      case LineKind::Empty:
      case LineKind::Comment:
        continue;
      case LineKind::NoColon:
        rules_.Drop(number, "no colon (Xel skips this line)");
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
    const QuestionParts parts = SplitQuestionLine(line_);
    std::string question(parts.Question), answer(parts.Answer);
    if (rules_.Finish(question, answer, number, std::move(changes), card)) return true;
  }
  return false;
}

bool DeckReader::Next(DeckCard& card) {
  for (;;) {
    if (rules_.NextCard(card)) return true;
    bool more = false;
    if (rows_ || format_ == DeckFormat::Tsv || format_ == DeckFormat::Csv) {
      long line = 0;
      if (NextTableRow(fields_, line)) {
        // An export's other decks passed over; a first row that names the columns is read.
        const bool names = records_++ == 0 && options_.Header == HeaderChoice::Header;
        if (!deck_.empty() && !names && RecordDeck(fields_) != deck_) continue;
        if (const std::string damage = rows_ ? rows_->Damage() : ""; !damage.empty()) {
          rules_.Drop(line, damage);
        } else {
          rules_.TakeRecord(fields_, line);
        }
        continue;
      }
    } else if (format_ == DeckFormat::Xel) {
      more = NextXelCard(card);
    } else {
      more = NextTextCard(card);
    }
    if (more) return true;
    Finished();
    return false;
  }
}

// What a whole pass tells at its end.
void DeckReader::Finished() {
  if (!report_ || Failed()) return;
  // Rows of a sheet that were not read are the file's: dropped once, not in each deck's pass.
  if (fileNotes_ && rows_) {
    for (const UnreadRows& unread : rows_->Unread()) {
      rules_.Drop(unread.First,
                  std::to_string(unread.Rows) + (unread.Rows == 1 ? " row" : " rows") +
                      " with text not read: " + unread.Why,
                  unread.Rows);
    }
  }
  if (fileNotes_ && source_.TextAfterEndOfText()) {
    rules_.Note(source_.LineNumber() + 1, "a Ctrl-Z ends the text here: nothing after it is read");
  }
  if (fileNotes_ && source_.ZerosEnded()) {
    rules_.Note(0, "16 MB of nothing but zero bytes: the rest, if any, is not read");
  }
  const long marked = rules_.QuestionMarkCards();
  if (marked > 0 && marked * 2 > rules_.Kept() + rules_.Dropped()) {
    const bool cp437 = options_.Encoding == QuestionEncoding::Cp437;
    rules_.Note(0, std::to_string(marked) + " of " +
                       std::to_string(rules_.Kept() + rules_.Dropped()) + " cards dropped: " +
                       (cp437 ? "their script is not in code page 437 (--encoding cp437); "
                                "--encoding utf8, or no --encoding, keeps them"
                              : "they hold only characters Xel cannot show (control "
                                "characters, or code points Unicode does not assign)"));
  }
}

// The deck a record of an export is in: its deck column's, else the header's, else Anki's
// default deck.
std::string DeckReader::RecordDeck(const std::vector<std::string>& fields) const {
  const int column = header_.DeckColumn;
  std::string_view deck = column > 0 && column <= static_cast<int>(fields.size())
                              ? TrimmedView(fields[column - 1])
                              : std::string_view();
  if (deck.empty()) deck = header_.DeckName;
  return std::string(deck.empty() ? "Default" : deck);
}

std::vector<std::string> DeckReader::DeckNames(long* records) {
  std::set<std::string> names;
  if (rows_) return {};
  for (;;) {
    names.clear();
    if (!Restart(false)) return {};
    if (header_.DeckColumn == 0) {
      return header_.DeckName.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{header_.DeckName};
    }
    long line = 0;
    const bool skipNames = options_.Header == HeaderChoice::Header;
    long record = 0;
    for (; NextRecord(fields_, line); ++record) {
      if (record > 0 || !skipNames) names.insert(RecordDeck(fields_));
    }
    if (records) *records = record;
    if (Failed()) return {};
    // Listed again when the pass turned out to be read in the wrong encoding.
    if (!source_.WholeInputSeen() || source_.LearnedEncoding() == source_.Encoding()) break;
  }
  return {names.begin(), names.end()};
}

bool DeckReader::SelectDeck(const std::string& name, std::string& error) {
  options_.Deck = name;
  const FormatRow* row = RowOf(format_);
  if (!rows_) {
    deck_ = name;
  } else if (row && row->OpenRows && row->Kind != FileKind::Text) {
    rows_ = row->OpenRows(options_, nullptr, error);  // a package's deck
    if (!rows_) return false;
  }
  return true;
}

long DeckReader::CountCards() {
  for (;;) {
    if (!Restart(false)) return -1;
    long total = 0;
    DeckCard card;
    while (Next(card)) ++total;
    if (Failed()) return -1;
    // Counted again when the pass was read as UTF-8 and turned out to be another encoding.
    if (rows_ || !source_.WholeInputSeen() || source_.LearnedEncoding() == source_.Encoding()) {
      return total;
    }
  }
}
