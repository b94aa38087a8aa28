#include "platform/user_text.h"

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
