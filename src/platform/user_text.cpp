#include "platform/user_text.h"

#include "platform/cp437.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// True when the character at `mark` is carried as AppendCharacter carries it: the mark
// followed by a whole character the code page lacks and the program may show.
bool CarriedAsMade(std::string_view text, std::size_t mark) {
  const TextCharacter character = TextCharacterAt(text, mark);
  if (character.End == mark + 1) return false;  // a mark without a whole character after it
  std::string made;
  AppendCharacter(made, character.CodePoint);
  return text.substr(mark, character.End - mark) == made;
}

// True when every mark in the text is followed by one whole character beyond ASCII that the
// program may show.
bool WhollyCarried(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const auto continuation = [&](std::size_t at) { return (byte(at) & 0xC0) == 0x80; };
  for (std::size_t at = text.find(CharacterMark); at < text.size();) {
    if (byte(at) != static_cast<std::uint8_t>(CharacterMark)) {
      ++at;
      continue;
    }
    // Greek and Cyrillic (leads CE to D7), kana, CJK ideographs and Hangul (E3 to EC) hold no
    // control: looked over by their bytes alone. Any other character is carried again and
    // compared with what the text holds.
    const std::uint8_t lead = at + 1 < text.size() ? byte(at + 1) : 0;
    if (lead >= 0xCE && lead <= 0xD7 && at + 3 <= text.size() && continuation(at + 2)) {
      at += 3;
    } else if (lead >= 0xE3 && lead <= 0xEC && at + 4 <= text.size() && continuation(at + 2) &&
               continuation(at + 3)) {
      at += 4;
    } else if (CarriedAsMade(text, at)) {
      at = TextCharacterAt(text, at).End;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool UserText::AssignUtf8(std::string_view utf8) {
  std::optional<std::string> carried = CarriedText(utf8);
  if (!carried) return false;
  text_ = std::move(*carried);
  return true;
}

void UserText::AssignCodePage(std::string_view bytes) {
  text_.clear();
  AppendCodePage(bytes);
}

void UserText::AppendCodePage(std::string_view bytes) {
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t arrow = std::min(bytes.find(CharacterMark, from), bytes.size());
    text_.append(bytes.substr(from, arrow - from));
    if (arrow < bytes.size()) ::AppendCodePageByte(text_, static_cast<std::uint8_t>(bytes[arrow]));
    from = arrow + 1;
  }
}

void UserText::AssignMarked(std::string_view carried) {
  // Text as the carrier makes it is taken whole; else each marked character is mended.
  if (WhollyCarried(carried)) {
    text_.assign(carried);
    return;
  }
  text_.clear();
  for (std::size_t from = 0; from < carried.size();) {
    if (carried[from] != CharacterMark) {
      const std::size_t next = std::min(carried.find(CharacterMark, from), carried.size());
      text_.append(carried.substr(from, next - from));
      from = next;
      continue;
    }
    // A lone mark is the → it draws (U+2192), which AppendCharacter carries again as the mark.
    const TextCharacter character = TextCharacterAt(carried, from);
    ::AppendCharacter(text_, character.CodePoint);
    from = character.End;
  }
}

std::size_t UserText::CharacterStart(std::size_t position) const {
  if (position >= text_.size()) return text_.size();
  // Only a mark begins a character of more than one byte, and no byte of a marked character
  // is a mark: the position is inside a character only when the last mark up to it begins
  // that character.
  const std::size_t mark = text_.rfind(CharacterMark, position);
  if (mark == std::string::npos) return position;
  return TextCharacterAt(text_, mark).End > position ? mark : position;
}

std::size_t UserText::InsertCarried(std::size_t position, const std::string& character) {
  const std::size_t at = CharacterStart(position);
  text_.insert(at, character);
  return at + character.size();
}

std::size_t UserText::Insert(std::size_t position, char32_t codePoint) {
  std::string character;
  ::AppendCharacter(character, codePoint);
  return InsertCarried(position, character);
}

std::size_t UserText::InsertCodePageByte(std::size_t position, std::uint8_t byte) {
  std::string character;
  ::AppendCodePageByte(character, byte);
  return InsertCarried(position, character);
}

void UserText::Erase(std::size_t from, std::size_t to) {
  from = CharacterStart(from);
  if (to <= from) return;
  const std::size_t last = CharacterStart(to - 1);
  text_.erase(from, (last < text_.size() ? TextCharacterAt(text_, last).End : last) - from);
}

void UserText::CodePageUpperCase() { ConvertToUpperCase(text_); }
void UserText::CodePageLowerCase() { ConvertToLowerCase(text_); }
