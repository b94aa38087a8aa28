// The name conversions of the disk services: DOS paths taken apart, Unix names and directories
// shown in code page 437, names compared and matched against wildcards without regard to
// case, and the case conversion under them. The input is a pattern, a name and a path,
// separated by NUL bytes (no Unix name and no typed text holds one).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/cp437.h"
#include "platform/dos_paths.h"
#include "platform/unicode_text.h"

namespace {

FUZZ_ORACLE bool IsSeparator(char character) { return character == '\\' || character == '/'; }

FUZZ_ORACLE std::string Upper(std::string_view text) {
  std::string result(text);
  ConvertToUpperCase(result);
  return result;
}

FUZZ_ORACLE std::string Lower(std::string_view text) {
  std::string result(text);
  ConvertToLowerCase(result);
  return result;
}

// Bytes as the program carries text that holds them: UTF-8 as its characters, anything else
// as code page 437 bytes. Names and patterns reach the wildcard matching only in that form (a
// listed name through ShownName, a typed one from the input box).
FUZZ_ORACLE std::string Carried(std::string_view bytes) {
  if (auto carried = CarriedText(bytes)) return *carried;
  std::string text;
  for (const char byte : bytes) AppendCodePageByte(text, static_cast<std::uint8_t>(byte));
  return text;
}

FUZZ_ORACLE bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// The case conversion is a pair of idempotent maps between the same letters.
FUZZ_ORACLE void CheckCase(std::string_view text) {
  for (const char character : text) {
    const auto byte = static_cast<std::uint8_t>(character);
    const std::uint8_t upper = UpperCaseOf(byte), lower = LowerCaseOf(byte);
    FUZZ_CHECK(UpperCaseOf(upper) == upper && LowerCaseOf(lower) == lower);
    FUZZ_CHECK(UpperCaseOf(lower) == upper && LowerCaseOf(upper) == lower);
    FUZZ_CHECK(upper == byte || lower == byte);
    if (byte < 0x80) {
      const bool isUpper = byte >= 'A' && byte <= 'Z', isLower = byte >= 'a' && byte <= 'z';
      FUZZ_CHECK(upper == (isLower ? byte - 32 : byte) && lower == (isUpper ? byte + 32 : byte));
    } else {
      FUZZ_CHECK(upper >= 0x80 && lower >= 0x80);
    }
  }
  // Byte by byte; a character beyond code page 437 (carried after a mark) stays as it is, and
  // so does the U+2192 after the mark that carries the code page's →.
  const std::string upper = Upper(text), lower = Lower(text);
  FUZZ_CHECK(upper.size() == text.size() && lower.size() == text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = TextCharacterAt(text, at);
    for (std::size_t index = at; index < character.End; ++index) {
      const auto byte = static_cast<std::uint8_t>(text[index]);
      FUZZ_CHECK(static_cast<std::uint8_t>(upper[index]) ==
                 (character.Byte >= 0 && index == at ? UpperCaseOf(byte) : byte));
    }
    at = character.End;
  }
}

FUZZ_ORACLE void CheckSameName(std::string_view a, std::string_view b) {
  const bool same = SameNameIgnoringCase(a, b);
  FUZZ_CHECK(same == SameNameIgnoringCase(b, a));
  FUZZ_CHECK(same == (Upper(a) == Upper(b)));
  FUZZ_CHECK(same == (Lower(a) == Lower(b)));
  FUZZ_CHECK(SameNameIgnoringCase(a, a) && SameNameIgnoringCase(a, Upper(a)) &&
             SameNameIgnoringCase(Lower(a), a));
}

FUZZ_ORACLE void CheckSplit(std::string_view path) {
  const DosPath split = SplitDosPath(path);
  std::string_view rest = path;
  bool onDriveC = true;
  if (rest.size() >= 2 && rest[1] == ':') {
    onDriveC = UpperCaseOf(static_cast<std::uint8_t>(rest[0])) == 'C';
    rest.remove_prefix(2);
  }
  FUZZ_CHECK(split.OnDriveC == onDriveC);
  FUZZ_CHECK(split.FromRoot == (!rest.empty() && IsSeparator(rest.front())));
  // The names are the path's text between its separators, in order, none empty.
  std::string joined, withoutSeparators;
  for (const std::string& name : split.Names) {
    FUZZ_CHECK(!name.empty());
    for (const char character : name) FUZZ_CHECK(!IsSeparator(character));
    joined += name;
  }
  for (const char character : rest) {
    if (!IsSeparator(character)) withoutSeparators += character;
  }
  FUZZ_CHECK(joined == withoutSeparators);
  FUZZ_CHECK(split.Names.size() <= rest.size() / 2 + 1);
  // Names joined again with single separators split into the same names (behind a drive, so
  // that a first name like "b:c" is not taken for one).
  std::string rejoined = split.FromRoot ? "C:\\" : "C:";
  for (std::size_t index = 0; index < split.Names.size(); ++index) {
    if (index > 0) rejoined += '/';
    rejoined += split.Names[index];
  }
  const DosPath again = SplitDosPath(rejoined);
  FUZZ_CHECK(again.Names == split.Names && again.FromRoot == split.FromRoot);
}

// A Unix name as shown: never "\" nor NUL nor a lone Ctrl-Z. Not UTF-8: one byte per byte, each
// its code page 437 byte or "?", ASCII unchanged. UTF-8: each character a code page 437 byte or
// "?", or, marked, a character the code page lacks; ASCII, outside combining sequences,
// unchanged.
FUZZ_ORACLE void CheckShownName(std::string_view name) {
  const UserText shownText = ShownName(name);
  const std::string_view shown = shownText.Carried();
  FUZZ_CHECK(shown.find('\\') == std::string_view::npos &&
             shown.find('\0') == std::string_view::npos);
  bool utf8 = true;
  for (std::size_t index = 0; index < name.size() && utf8;)
    utf8 = NextUtf8(name, index).has_value();
  if (!utf8) {
    FUZZ_CHECK(shown.size() == name.size());
    for (std::size_t index = 0; index < shown.size(); ++index) {
      const auto codePoint = static_cast<std::uint8_t>(name[index]);
      const auto expected = UnicodeToCp437(codePoint);
      FUZZ_CHECK(shown[index] == '?' || (expected && static_cast<char>(*expected) == shown[index]));
      if (codePoint < 0x80 && codePoint != '\\' && codePoint != 26) {
        FUZZ_CHECK(shown[index] == static_cast<char>(codePoint));
      }
    }
    return;
  }
  for (std::size_t at = 0; at < shown.size();) {
    const TextCharacter character = TextCharacterAt(shown, at);
    // A byte 26 of the name is shown as "?": a → shown is the name's U+2192, after its mark.
    FUZZ_CHECK(character.Byte != 26 || character.End - at == 4);
    if (character.Byte < 0) FUZZ_CHECK(!UnicodeToCp437(character.CodePoint).has_value());
    at = character.End;
  }
}

// The pieces of the text between the separators, empty ones included.
FUZZ_ORACLE std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// A Unix directory: each of its names shown, in order, with a single "\" between them and
// nothing at either end (no name shows as empty or with a "\" in it).
FUZZ_ORACLE void CheckDosDirectory(std::string_view directory) {
  const auto shown = DosDirectoryOf(directory);
  FUZZ_CHECK(shown.has_value() == (!directory.empty() && directory.front() == '/'));
  if (!shown) return;
  // A mark before each character beyond code page 437, and NFC's expansion of a few.
  FUZZ_CHECK(shown->size() <= 3 * directory.size());
  std::vector<std::string_view> names = Pieces(directory, '/');
  std::erase(names, std::string_view());
  if (names.empty()) {
    FUZZ_CHECK(shown->empty());
    return;
  }
  const std::vector<std::string_view> shownNames = Pieces(shown->Carried(), '\\');
  FUZZ_CHECK(shownNames.size() == names.size());
  for (std::size_t index = 0; index < names.size(); ++index) {
    FUZZ_CHECK(shownNames[index] == ShownName(names[index]).Carried());
  }
}

// Name and extension, split at the last dot.
FUZZ_ORACLE std::pair<std::string_view, std::string_view> PartsOf(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

FUZZ_ORACLE void CheckWildcards(std::string_view pattern, std::string_view name) {
  const bool matches = WildcardMatches(pattern, name);
  FUZZ_CHECK(WildcardMatches(Upper(pattern), name) == matches);
  FUZZ_CHECK(WildcardMatches(pattern, Lower(name)) == matches);
  FUZZ_CHECK(WildcardMatches("*.*", name));
  const auto [namePart, extension] = PartsOf(name);
  FUZZ_CHECK(WildcardMatches("*", name) == extension.empty());
  if (!HasWildcard(pattern) && !HasWildcard(name)) {
    const auto [patternName, patternExtension] = PartsOf(pattern);
    FUZZ_CHECK(matches == (SameNameIgnoringCase(patternName, namePart) &&
                           SameNameIgnoringCase(patternExtension, extension)));
  }
  if (HasWildcard(name)) return;
  FUZZ_CHECK(WildcardMatches(name, name) && WildcardMatches(Upper(name), Lower(name)));
  // "?" in place of any character, or "*" in place of the rest of a part, still matches.
  std::string questioned;
  for (std::size_t at = 0; at < name.size();) {
    const TextCharacter character = TextCharacterAt(name, at);
    const bool replaced = name[at] != '.' && (static_cast<std::uint8_t>(name[at]) & 1);
    questioned += replaced ? std::string_view("?") : name.substr(at, character.End - at);
    at = character.End;
  }
  FUZZ_CHECK(WildcardMatches(questioned, name));
  std::size_t half = 0;  // the end of the character that holds the middle byte
  while (half < namePart.size() / 2) half = TextCharacterAt(namePart, half).End;
  const std::string truncated =
      std::string(namePart.substr(0, half)) + "*." + std::string(extension);
  FUZZ_CHECK(WildcardMatches(truncated, name));
  // "?" also matches the end of its part: a pattern longer by "?"s matches.
  const std::string longer = std::string(namePart) + "??." + std::string(extension) + "?";
  FUZZ_CHECK(WildcardMatches(longer, name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ExactBytes input(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view rest = input.View();
  std::string_view parts[3];
  for (std::string_view& part : parts) {
    const std::size_t end = rest.find('\0');
    part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const auto [pattern, name, path] = parts;
  CheckCase(input.View());
  CheckSameName(Carried(pattern), Carried(name));
  CheckSplit(path);
  CheckShownName(name);
  CheckDosDirectory(path);
  CheckWildcards(Carried(pattern), Carried(name));
  CheckWildcards(Carried(name), ShownName(name).Carried());
  return 0;
}
