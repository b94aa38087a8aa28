#include "deck/command_line.h"

#include <cstdint>
#include <string_view>

#include "platform/utf8.h"

const char* const VersionText = "xel-deck 1.0\n";

const char* const HelpText =
    "Usage: xel-deck check FILE...\n"
    "  or:  xel-deck convert [OPTION]... INPUT [OUTPUT]\n"
    "  or:  xel-deck --help | --version\n"
    "Checks question files for Xel, and converts other decks into question files.\n"
    "\n"
    "  check FILE...      say why each FILE loads in Xel or not: findings on\n"
    "                     standard error, one line per FILE on standard output\n"
    "  convert INPUT [OUTPUT]\n"
    "                     write the cards of INPUT as question files that Xel loads;\n"
    "                     OUTPUT is INPUT's base name with .xel in the current\n"
    "                     directory unless given; - is standard input or output\n"
    "\n"
    "Options of convert:\n"
    "  --from FORMAT      INPUT's format: xel, text, tsv, csv, apkg, colpkg, ods or\n"
    "                     xlsx (default: guessed)\n"
    "  --title TEXT       the title line (default: the deck's name, else INPUT's)\n"
    "  --separator C      the field separator, one character or tab, comma,\n"
    "                     semicolon, space, pipe, colon (default: text :, tsv tab,\n"
    "                     csv comma)\n"
    "  --columns Q,A      the question and answer fields, counted from 1\n"
    "  --header           the first csv row names the columns: skip it\n"
    "  --deck NAME        the deck of an Anki package to convert (default: each\n"
    "                     deck to a file named after it)\n"
    "  --sheet NAME       the sheet of a spreadsheet (default: the first)\n"
    "  --reverse          swap question and answer\n"
    "  --force            replace output files that exist\n"
    "\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 every FILE loads, or every card was written; 1 a FILE does not\n"
    "load, or a card was dropped; 2 a usage or input/output error, nothing written.\n"
    "Findings read FILE:LINE: error|warning|note: ... Full manual: man xel-deck\n";

namespace {

constexpr int LargestColumn = 10000;

// The names --separator takes besides a character, as flash-card exports name them.
struct SeparatorName {
  std::string_view Name;
  char Character;
};
constexpr SeparatorName SeparatorNames[] = {
    {"tab", '\t'},  {"comma", ','}, {"semicolon", ';'},
    {"space", ' '}, {"pipe", '|'},  {"colon", ':'},
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    char x = a[index], y = b[index];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// True when the text is exactly one UTF-8 character.
bool OneCharacter(std::string_view text) {
  Utf8Decoder decoder;
  std::size_t characters = 0;
  for (char byte : text) {
    const Utf8Step step = FeedUtf8(decoder, static_cast<std::uint8_t>(byte));
    if (step == Utf8Step::Invalid) return false;
    if (step == Utf8Step::Character) ++characters;
  }
  return characters == 1 && decoder.Missing == 0;
}

bool ParseSeparator(std::string_view value, std::string& separator, std::string& error) {
  for (const SeparatorName& name : SeparatorNames) {
    if (SameLetters(value, name.Name)) {
      separator.assign(1, name.Character);
      return true;
    }
  }
  if (!OneCharacter(value)) {
    error = "--separator takes one character, or tab, comma, semicolon, space, pipe, colon";
    return false;
  }
  if (value == "\n" || value == "\r") {
    error = "--separator cannot be a line end";
    return false;
  }
  separator.assign(value);
  return true;
}

// A column number: decimal digits, 1 to LargestColumn.
bool ParseColumn(std::string_view text, int& column) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value < 1 || value > LargestColumn) return false;
  column = value;
  return true;
}

bool ParseColumns(std::string_view value, ConvertOptions& options, std::string& error) {
  const std::size_t comma = value.find(',');
  int question = 0, answer = 0;
  if (comma == std::string_view::npos || !ParseColumn(value.substr(0, comma), question) ||
      !ParseColumn(value.substr(comma + 1), answer)) {
    error = "--columns takes two field numbers from 1, such as 2,1";
    return false;
  }
  if (question == answer) {
    error = "--columns needs two different fields";
    return false;
  }
  options.QuestionColumn = question;
  options.AnswerColumn = answer;
  return true;
}

bool ParseFormat(std::string_view value, DeckFormat& format, std::string& error) {
  constexpr struct {
    std::string_view Name;
    DeckFormat Format;
  } Formats[] = {{"xel", DeckFormat::Xel},          {"text", DeckFormat::Text},
                 {"tsv", DeckFormat::Tsv},          {"csv", DeckFormat::Csv},
                 {"apkg", DeckFormat::AnkiPackage}, {"colpkg", DeckFormat::AnkiPackage},
                 {"ods", DeckFormat::Ods},          {"xlsx", DeckFormat::Xlsx}};
  for (const auto& entry : Formats) {
    if (SameLetters(value, entry.Name)) {
      format = entry.Format;
      return true;
    }
  }
  error = "--from takes xel, text, tsv, csv, apkg, colpkg, ods or xlsx, not '" +
          std::string(value) + "'";
  return false;
}

// The options that take a value.
bool TakesValue(std::string_view name) {
  return name == "--from" || name == "--title" || name == "--separator" || name == "--columns" ||
         name == "--deck" || name == "--sheet";
}

// One option of convert with its value (when it takes one). False with error set when the
// option is unknown or its value is wrong.
bool ApplyConvertOption(std::string_view name, std::string_view value, ConvertOptions& options,
                        std::string& error) {
  if (name == "--from") return ParseFormat(value, options.From, error);
  if (name == "--separator") return ParseSeparator(value, options.Separator, error);
  if (name == "--columns") return ParseColumns(value, options, error);
  if (name == "--title") {
    if (value.find_first_not_of(' ') == std::string_view::npos) {
      error = "--title needs a text";
      return false;
    }
    options.Title.assign(value);
    return true;
  }
  if (name == "--deck" || name == "--sheet") {
    if (value.empty()) {
      error = std::string(name) + " needs a name";
      return false;
    }
    (name == "--deck" ? options.Deck : options.Sheet).assign(value);
    return true;
  }
  if (name == "--header") {
    options.Header = HeaderChoice::Header;
  } else if (name == "--reverse") {
    options.Reverse = true;
  } else if (name == "--force") {
    options.Force = true;
  } else {
    error = "unknown option '" + std::string(name) + "'";
    return false;
  }
  return true;
}

CommandLine UsageError(std::string error) {
  CommandLine result;
  result.Command = DeckCommand::Usage;
  result.Error = std::move(error);
  return result;
}

bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  if (arguments.empty()) return UsageError("no command given: check or convert");
  // --help and --version win wherever they stand before "--".
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      result.Command = DeckCommand::Help;
      return result;
    }
    if (argument == "--version") {
      result.Command = DeckCommand::Version;
      return result;
    }
  }
  const std::string& command = arguments[0];
  const bool check = command == "check";
  if (!check && command != "convert") {
    if (IsOption(command)) return UsageError("unknown option '" + command + "'");
    return UsageError("unknown command '" + command + "': check or convert");
  }
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (optionsEnded || !IsOption(argument)) {
      names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (check) return UsageError("unknown option '" + argument + "' of check");
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    std::string value;
    if (TakesValue(name)) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (index + 1 < arguments.size()) {
        value = arguments[++index];
      } else {
        return UsageError(name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      if (name == "--header" || name == "--reverse" || name == "--force") {
        return UsageError(name + " takes no value");
      }
    }
    std::string error;
    if (!ApplyConvertOption(name, value, result.Convert, error)) return UsageError(error);
  }
  if (check) {
    if (names.empty()) return UsageError("check needs at least one FILE");
    for (const std::string& name : names) {
      if (name == "-") {
        return UsageError("check reads files by name, as Xel does, not standard input");
      }
    }
    result.Command = DeckCommand::Check;
    result.Files = std::move(names);
    return result;
  }
  if (names.empty()) return UsageError("convert needs an INPUT");
  if (names.size() > 2) return UsageError("convert takes one INPUT and at most one OUTPUT");
  result.Convert.Input = names[0];
  if (names.size() == 2) {
    if (names[1].empty()) return UsageError("OUTPUT is an empty name");
    result.Convert.Output = names[1];
  }
  if (result.Convert.Input.empty()) return UsageError("INPUT is an empty name");
  result.Command = DeckCommand::Convert;
  return result;
}
