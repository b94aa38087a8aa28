/*
 * Translates between DOS-style paths and Unix names by pure string work, without touching the
 * disk. SplitDosPath takes a path apart, and the caller looks up each piece in turn. In the other
 * direction ShownName turns one Unix name into displayable text, and DosDirectoryOf applies it to
 * each name of an absolute directory. SameNameIgnoringCase and WildcardMatches compare names in
 * that shown form, both through SameCharacterIgnoringCase where characters beyond the code page
 * may occur.
 */
#include "platform/dos_paths.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace {

bool IsSeparator(char character) { return character == '\\' || character == '/'; }

std::uint8_t FoldedByte(char character) {
  return UpperCaseOf(static_cast<std::uint8_t>(character));
}

// The code page byte of a character, "?" where the code page lacks it.
char ShownCharacter(char32_t codePoint) {
  return static_cast<char>(UnicodeToCp437(codePoint).value_or('?'));
}

// True when the two characters are equal under the program's case conversion, which leaves
// characters beyond code page 437 as they are.
bool SameCharacterIgnoringCase(std::string_view a, const TextCharacter& one, std::string_view b,
                               const TextCharacter& other) {
  // A negative Byte marks a character beyond the code page. It can equal only another such
  // character, and then by its exact stored bytes, so case matters there.
  if (one.Byte >= 0 || other.Byte >= 0) {
    return one.Byte >= 0 && other.Byte >= 0 &&
           UpperCaseOf(static_cast<std::uint8_t>(one.Byte)) ==
               UpperCaseOf(static_cast<std::uint8_t>(other.Byte));
  }
  return a.substr(one.Start, one.End - one.Start) == b.substr(other.Start, other.End - other.Start);
}

// One part (name or extension) against its part of the pattern; the two line up character by
// character, as the padded fields of the 8.3 form do.
bool PartMatches(std::string_view pattern, std::string_view part) {
  std::size_t index = 0, at = 0;
  for (; index < pattern.size(); ++index) {
    if (pattern[index] == '*') return true;
    if (at < part.size()) {
      const TextCharacter character = TextCharacterAt(part, at);
      if (pattern[index] != '?' &&
          !SameCharacterIgnoringCase(pattern, TextCharacterAt(pattern, index), part, character)) {
        return false;
      }
      at = character.End;
      // A pattern character may take several bytes. Stopping on its last one lets the loop's
      // increment land on the next character.
      index = TextCharacterAt(pattern, index).End - 1;
    } else if (pattern[index] != '?') {
      return false;
    }
  }
  // Without a "*", text left over in the part is a mismatch: "GE" against "GEO" ends with at = 2
  // of 3 and fails, while "GEO?" against "GEO" passes.
  return part.size() <= at;
}

// Name and extension of a name or pattern, split at its last dot.
struct NameParts {
  std::string_view Name;
  std::string_view Extension;
};
NameParts PartsOf(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace

DosPath SplitDosPath(std::string_view path) {
  DosPath result;
  // "C:QUIZ" has a drive but no leading separator, so it stays relative to the working directory.
  if (path.size() >= 2 && path[1] == ':') {
    result.OnDriveC = FoldedByte(path[0]) == 'C';
    path.remove_prefix(2);
  }
  result.FromRoot = !path.empty() && IsSeparator(path.front());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    // Leading, doubled and trailing separators give empty stretches, dropped here: "\QUIZ\" yields
    // just "QUIZ".
    if (end > start) result.Names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

UserText ShownName(std::string_view unixName) {
  const auto special = [](char character) {
    return character == '\\' || character == CharacterMark;
  };
  const bool plain = std::all_of(unixName.begin(), unixName.end(), [&](char character) {
    return static_cast<std::uint8_t>(character) < 0x80 && !special(character);
  });
  UserText shown;
  if (plain) {
    shown.AppendCodePage(unixName);  // most names: ASCII shows as itself
    return shown;
  }
  std::string name(unixName);
  // Both characters are ASCII, which never occurs inside a multi-byte UTF-8 sequence, so replacing
  // them first cannot make a valid name invalid.
  std::replace_if(name.begin(), name.end(), special, '?');
  if (shown.AssignUtf8(name)) return shown;
  // A Latin-1 byte equals its code point, so it can be looked up directly. The appending relies on
  // shown still being empty after the failed conversion.
  for (char character : name) {  // not UTF-8: Latin-1
    shown.AppendCodePageByte(
        static_cast<std::uint8_t>(ShownCharacter(static_cast<std::uint8_t>(character))));
  }
  return shown;
}

std::optional<UserText> DosDirectoryOf(std::string_view unixDirectory) {
  if (unixDirectory.empty() || unixDirectory.front() != '/') return std::nullopt;
  UserText directory;
  std::size_t start = 0;
  while (start < unixDirectory.size()) {
    std::size_t end = unixDirectory.find('/', start);
    if (end == std::string_view::npos) end = unixDirectory.size();
    if (end > start) {
      // ShownName lets no "\" through, so each one in the result is a separator.
      if (!directory.empty()) directory.AppendCodePage("\\");
      directory.Append(ShownName(unixDirectory.substr(start, end - start)));
    }
    start = end + 1;
  }
  return directory;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Case conversion maps byte to byte and marked characters must be identical, so equal names have
  // equal lengths.
  if (a.size() != b.size()) return false;
  if (!HasMarkedCharacters(a) && !HasMarkedCharacters(b)) {
    for (std::size_t index = 0; index < a.size(); ++index) {
      if (FoldedByte(a[index]) != FoldedByte(b[index])) return false;
    }
    return true;
  }
  std::size_t atA = 0, atB = 0;
  for (; atA < a.size() && atB < b.size();) {
    const TextCharacter one = TextCharacterAt(a, atA), other = TextCharacterAt(b, atB);
    if (!SameCharacterIgnoringCase(a, one, b, other)) return false;
    atA = one.End;
    atB = other.End;
  }
  return atA == a.size() && atB == b.size();
}

bool WildcardMatches(std::string_view pattern, std::string_view name) {
  const NameParts wanted = PartsOf(pattern);
  const NameParts parts = PartsOf(name);
  return PartMatches(wanted.Name, parts.Name) && PartMatches(wanted.Extension, parts.Extension);
}
