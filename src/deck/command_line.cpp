/*
 * Turns the program's arguments into a CommandLine: help, version, a usage error with its message,
 * or a check or convert with its files and options. The option tables feed both getopt_long and
 * the help text, so an option added there appears in both, but it also needs a case in
 * ApplyConvertOption to take effect. ParseCommandLine walks the arguments once, collecting names
 * and the first option error, and only then decides which result wins. The value parsers return
 * false with a message in error, and the walk goes by that message.
 */
#include "deck/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "deck/formats/format_table.h"
#include "platform/utf8.h"

const char* const VersionText = "xel-deck 1.0\n";

namespace {

// ParseColumn accepts at most five characters because this limit has five digits; a larger limit
// needs that length check raised too.
constexpr int LargestColumn = 10000;

// The options, each written here once: getopt_long's table and the help are made from it.
enum OptionCode {
  // The same value as the short option's letter, so "-h" and "--help" reach the parsing loop as
  // one code.
  HelpCode = 'h',
  // Above every char value, so no long option can be mistaken for a letter or for getopt_long's
  // own results 1, '?' and ':'.
  FirstLongCode = 256,  // options without a letter
  VersionCode = FirstLongCode,
  FromCode,
  TitleCode,
  SeparatorCode,
  ColumnsCode,
  HeaderCode,
  NoHeaderCode,
  DeckCode,
  SheetCode,
  EncodingCode,
  ReverseCode,
  ForceCode,
  VerboseCode,
};

// Value decides two things at once: whether getopt_long demands a value, and whether the help
// shows one after the name.
struct OptionEntry {
  const char* Name;   // without its "--"
  int Code;           // what getopt_long returns for it
  const char* Value;  // the value's name in the help; null for an option without one
  const char* Help;   // its lines in the help, "\n" between them
};

// The help lists the options in this order.
constexpr OptionEntry ConvertOptionTable[] = {
    {"from", FromCode, "FORMAT",
     "INPUT's format: xel, text, tsv, csv, apkg, colpkg, ods,\n"
     "xlsx, json, yaml, org or md (default: guessed)"},
    {"title", TitleCode, "TEXT", "the title line (default: the deck's name, else INPUT's)"},
    {"separator", SeparatorCode, "TEXT",
     "the field separator, any text, or tab, comma, semicolon,\n"
     "space, pipe, colon (default: found in the first lines)"},
    {"columns", ColumnsCode, "Q,A",
     "the question and answer fields, counted from 1 (default:\n"
     "the first two that hold text)"},
    {"header", HeaderCode, nullptr, "the first row names the columns: skip it"},
    {"no-header", NoHeaderCode, nullptr, "the first row is a card (default: found)"},
    {"deck", DeckCode, "NAME", "the deck of a package to convert (default: each)"},
    {"sheet", SheetCode, "NAME", "the sheet of a spreadsheet (default: the first)"},
    {"encoding", EncodingCode, "ENC",
     "the question files' text: utf8, or cp437, Xel's classic\n"
     "form (default: utf8)"},
    {"reverse", ReverseCode, nullptr, "swap question and answer"},
    {"force", ForceCode, nullptr, "replace output files that exist"},
    {"verbose", VerboseCode, nullptr,
     "every finding (default: of each kind the first 5, then\n"
     "how many more)"},
};
// These two need no command and win over any usage error, so ParseCommandLine handles them itself
// and ApplyConvertOption has no case for them.
constexpr OptionEntry CommonOptionTable[] = {
    {"help", HelpCode, nullptr, "show this help and exit"},
    {"version", VersionCode, nullptr, "show the version and exit"},
};

constexpr std::span<const OptionEntry> OptionTables[] = {ConvertOptionTable, CommonOptionTable};

// Finds the full name behind a code, so a message can show it even where the user typed an
// abbreviation, which getopt_long accepts when it is unambiguous.
const OptionEntry& EntryOf(int code) {
  for (const auto table : OptionTables) {
    for (const OptionEntry& entry : table) {
      if (entry.Code == code) return entry;
    }
  }
  return CommonOptionTable[0];  // not reached: getopt_long returns the table's codes only
}

// getopt_long's table of every option, ended by its zero entry.
std::vector<option> LongOptions() {
  std::vector<option> options;
  for (const auto table : OptionTables) {
    for (const OptionEntry& entry : table) {
      // The null flag pointer makes getopt_long return entry.Code instead of storing it.
      options.push_back(
          {entry.Name, entry.Value ? required_argument : no_argument, nullptr, entry.Code});
    }
  }
  // getopt_long gets no length, so it stops only at an entry whose name is null.
  options.push_back({});
  return options;
}

// "  --from FORMAT      INPUT's format...", the help's lines beside the column they start in.
void AppendOptionHelp(std::string& help, std::span<const OptionEntry> table) {
  constexpr std::size_t HelpColumn = 21;
  for (const OptionEntry& entry : table) {
    std::string head = std::string("  --") + entry.Name;
    if (entry.Value) head += std::string(" ") + entry.Value;
    // The 1 keeps a blank between head and help. "  --separator TEXT" has 18 characters and fits;
    // 20 is the most that would, and 21 puts the help on the line below.
    if (head.size() + 1 > HelpColumn) {  // too long to share a line with its help
      help += head + '\n';
      head.clear();
    }
    std::string_view lines = entry.Help;
    while (!lines.empty()) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      // On the first pass this pads the option's name to the column; on later passes head is empty
      // and becomes pure indentation.
      head.resize(HelpColumn, ' ');
      help += head;
      help.append(lines.substr(0, end));
      help += '\n';
      head.clear();
      // Steps over the "\n" as well. The last line has none, so the step is capped at what is
      // left: remove_prefix past the end is undefined.
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
  }
}

std::string MakeHelp() {
  std::string help =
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
      "Options of convert:\n";
  AppendOptionHelp(help, ConvertOptionTable);
  help += "\n";
  AppendOptionHelp(help, CommonOptionTable);
  help +=
      "\n"
      "Exit status: 0 every FILE loads, or every card was written; 1 a FILE does not\n"
      "load, or a card was dropped; 2 a usage or input/output error, nothing written.\n"
      "Findings read FILE:LINE: error|warning|note: ... Full manual: man xel-deck\n";
  return help;
}

// Folds ASCII letters only, whatever the locale, so "CP437" matches "cp437" while the bytes of
// other UTF-8 characters must be equal.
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

bool IsUtf8Text(std::string_view text) {
  Utf8Decoder decoder;
  for (char byte : text) {
    if (FeedUtf8(decoder, static_cast<std::uint8_t>(byte)) == Utf8Step::Invalid) return false;
  }
  // A text cut off inside a character holds no invalid byte, so the bytes still owed at the end
  // must be checked as well.
  return decoder.Missing == 0;
}

// The value's entry in a table of names, by SameLetters; false when none matches.
template <typename Value, std::size_t Size>
bool Named(std::string_view given, const std::pair<std::string_view, Value> (&names)[Size],
           Value& value) {
  // On failure value keeps what it held, which ParseSeparator relies on.
  for (const auto& [name, named] : names) {
    if (SameLetters(given, name)) {
      value = named;
      return true;
    }
  }
  return false;
}

// The names --separator takes besides a text, as flash-card exports name them.
constexpr std::pair<std::string_view, std::string_view> SeparatorNames[] = {
    {"tab", "\t"},  {"comma", ","}, {"semicolon", ";"},
    {"space", " "}, {"pipe", "|"},  {"colon", ":"},
};
constexpr std::pair<std::string_view, QuestionEncoding> EncodingNames[] = {
    {"utf8", QuestionEncoding::Utf8},
    {"utf-8", QuestionEncoding::Utf8},
    {"cp437", QuestionEncoding::Cp437},
};

// Names are tried before literal text: "tab" or "TAB" means the tab character, and the word itself
// cannot be a separator. Any other text is taken as it stands, so "::" is a separator of two
// characters.
bool ParseSeparator(std::string_view value, std::string& separator, std::string& error) {
  // value is both the text looked up and the result. That works because Named takes its first
  // parameter by copy, and on a miss value is still the user's text for the checks below.
  if (Named(value, SeparatorNames, value)) {
    separator.assign(value);
    return true;
  }
  if (value.empty() || !IsUtf8Text(value)) {
    error = "--separator takes a UTF-8 text, or tab, comma, semicolon, space, pipe, colon";
    return false;
  }
  if (value.find_first_of("\n\r") != std::string_view::npos) {
    error = "--separator cannot hold a line end";
    return false;
  }
  separator.assign(value);
  return true;
}

// A column number: decimal digits, 1 to LargestColumn.
bool ParseColumn(std::string_view text, int& column) {
  // Five digits give at most 99999, so the sum below cannot overflow an int. Leading zeros count
  // towards the length: "00002" is 2, "000002" is refused.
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

// Splits at the first comma: "2,1" makes field 2 the question and field 1 the answer. In "1,2,3"
// the second part is "2,3", which fails on its comma. The options change only after both numbers
// pass.
bool ParseColumns(std::string_view value, ConvertOptions& options, std::string& error) {
  const std::size_t comma = value.find(',');
  int question = 0, answer = 0;
  if (comma == std::string_view::npos || !ParseColumn(value.substr(0, comma), question) ||
      !ParseColumn(value.substr(comma + 1), answer)) {
    error = "--columns takes two field numbers from 1, such as 2,1";
    return false;
  }
  // Compares the numbers, not their spelling, so "2,02" is refused too.
  if (question == answer) {
    error = "--columns needs two different fields";
    return false;
  }
  options.QuestionColumn = question;
  options.AnswerColumn = answer;
  return true;
}

// A value that must hold more than blanks.
bool ParseText(std::string_view value, const char* what, std::string& text, std::string& error) {
  // An empty value finds nothing either and is refused here. Blanks around a real text are kept.
  if (value.find_first_not_of(' ') == std::string_view::npos) {
    error = std::string(what) + " needs a text";
    return false;
  }
  text.assign(value);
  return true;
}

// One option of convert with its value. False with error set when the value is wrong.
bool ApplyConvertOption(int code, std::string_view value, ConvertOptions& options,
                        std::string& error) {
  // Each case overwrites what an earlier option set, so the last one wins: "--header --no-header"
  // ends as NoHeader.
  switch (code) {
    case FromCode:
      if (FormatNamed(value, options.From)) return true;
      error = "--from takes " + FormatNameList() + ", not '" + std::string(value) + "'";
      return false;
    case EncodingCode:
      if (Named(value, EncodingNames, options.Encoding)) return true;
      error = "--encoding takes utf8 or cp437, not '" + std::string(value) + "'";
      return false;
    case SeparatorCode:
      return ParseSeparator(value, options.Separator, error);
    case ColumnsCode:
      return ParseColumns(value, options, error);
    case TitleCode:
      return ParseText(value, "--title", options.Title, error);
    case DeckCode:
      return ParseText(value, "--deck", options.Deck, error);
    case SheetCode:
      return ParseText(value, "--sheet", options.Sheet, error);
    case HeaderCode:
      options.Header = HeaderChoice::Header;
      return true;
    case NoHeaderCode:
      options.Header = HeaderChoice::NoHeader;
      return true;
    case ReverseCode:
      options.Reverse = true;
      return true;
    case ForceCode:
      options.Force = true;
      return true;
    case VerboseCode:
      options.Verbose = true;
      return true;
    default:
      return false;
  }
}

// Starts from a fresh CommandLine, so options already parsed do not leak into an error result.
CommandLine UsageError(std::string error) {
  CommandLine result;
  result.Command = DeckCommand::Usage;
  result.Error = std::move(error);
  return result;
}

// A lone "-" is not an option: convert takes it as standard input or output.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The option as given (up to any "="), for a message.
std::string OptionName(std::string_view given) {
  return std::string(given.substr(0, given.find('=')));
}

// What getopt_long found wrong with the option given: result is its '?' or ':'.
std::string OptionError(int result, std::string_view given) {
  // Without "--" it was a letter, possibly inside a group: for "-hx" given is the whole "-hx", but
  // optopt holds the 'x' at fault.
  if (given.rfind("--", 0) != 0) return "unknown option '-" + std::string(1, char(optopt)) + "'";
  if (result == ':') return std::string("--") + EntryOf(optopt).Name + " needs a value";
  // getopt_long sets optopt to the option's code when a known option got an unwanted "=value", and
  // to 0 when it did not recognize the name.
  if (optopt != 0) return OptionName(given) + " takes no value";
  return "unknown option '" + OptionName(given) + "'";
}

}  // namespace

// Built during static initialization; it reads only constexpr tables, so it does not depend on the
// order in which other globals are set up.
const std::string HelpText = MakeHelp();

// Results are decided in a fixed order: help, version, a missing or unknown command, the first
// wrong option, then the count and form of the names. getopt_long keeps its state in globals, so
// two threads must not run this at once.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // getopt_long reads a C argument vector; it permutes nothing with the leading "-".
  std::vector<std::string> copies{"xel-deck"};
  // argv points into these strings, so copies must not grow or change once the pointers are taken.
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  static const std::vector<option> longOptions = LongOptions();

  // The command has to be the first argument; options may stand anywhere after it.
  const bool check = !arguments.empty() && arguments[0] == "check";
  const bool convert = !arguments.empty() && arguments[0] == "convert";
  CommandLine result;
  std::vector<std::string> names;  // the command, then the files
  bool help = false, version = false;
  std::string error;  // the first wrong option: --help and --version still win
  // Without this, a second call in the same process would go on where the last one stopped.
  optind = 0;         // getopt_long starts afresh
  // Keeps getopt_long from printing its own messages; OptionError words them instead.
  opterr = 0;
  const int count = static_cast<int>(arguments.size()) + 1;
  while (true) {
    const int next = std::max(optind, 1);  // the argument getopt_long takes up next
    // Taken before the call, because getopt_long moves optind past the argument, and past a
    // separate value, before it returns.
    const std::string_view given = next < count ? argv[next] : "";
    // The leading "-" returns each name in its place as code 1. The ":" reports a missing value as
    // ':' rather than '?', which OptionError needs to tell the two apart.
    const int code = getopt_long(count, argv.data(), "-:h", longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      names.emplace_back(optarg);
    } else if (code == HelpCode) {
      help = true;
    } else if (code == VersionCode) {
      version = true;
    } else if (!error.empty()) {
      // Only the first error is kept, but the walk goes on, since a later --help or --version
      // still counts.
      continue;
    } else if (check) {
      error = "unknown option '" + OptionName(given) + "' of check";
    } else if (code == '?' || code == ':') {
      error = OptionError(code, given);
    } else {
      // The result is not needed, as a wrong value leaves its message in error. optarg is null for
      // an option without a value, and a string_view cannot be made from null.
      ApplyConvertOption(code, optarg ? optarg : "", result.Convert, error);
    }
  }
  if (help) {
    result.Command = DeckCommand::Help;
    return result;
  }
  if (version) {
    result.Command = DeckCommand::Version;
    return result;
  }
  if (arguments.empty()) return UsageError("no command given: check or convert");
  if (!check && !convert) {
    if (IsOption(arguments[0])) return UsageError("unknown option '" + arguments[0] + "'");
    return UsageError("unknown command '" + arguments[0] + "': check or convert");
  }
  if (!error.empty()) return UsageError(error);
  // The names after "--".
  for (int index = optind; index < count; ++index) names.emplace_back(argv[index]);
  // Names arrive in order and arguments[0] was the command, so it is the first entry and the list
  // cannot be empty here.
  names.erase(names.begin());  // the command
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
