// The text a user brings (a question file's title, questions and answers, a file name, what is
// typed), held so that nothing else can pass for it: its bytes are the carried text of
// platform/unicode_text.h, made only by the ways in below, so that every CharacterMark in it is
// followed by one whole character beyond ASCII. It is read as carried text (Carried), which
// every measuring and drawing function takes, and leaves as UTF-8 (Utf8). The program's own
// strings are code page 437 bytes and stay std::string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/unicode_text.h"

class UserText {
 public:
  UserText() = default;

  // UTF-8 text, normalized to NFC (CarriedText); false, the text left alone, when it is not
  // valid UTF-8.
  bool AssignUtf8(std::string_view utf8);
  // Code page 437 bytes, each as that character (AppendCodePageByte): 26 is the →.
  void AssignCodePage(std::string_view bytes);
  // Text already in the carried form, as a reader that carries text character by character
  // makes it (the line reader; a cut of carried text at a character's edge), taken as it is
  // when every mark is followed by one whole character beyond ASCII that may be shown; else
  // each marked character is carried again (AppendCharacter), a mark without one as the → it
  // draws.
  void AssignCarried(std::string_view carried) {
    if (!WithoutMarks(carried)) {
      AssignMarked(carried);
    } else {
      text_.assign(carried);
    }
  }

  static UserText FromCodePage(std::string_view bytes) {
    UserText text;
    text.AssignCodePage(bytes);
    return text;
  }
  static UserText FromCarried(std::string_view carried) {
    UserText text;
    text.AssignCarried(carried);
    return text;
  }

  void AppendCharacter(char32_t codePoint) { ::AppendCharacter(text_, codePoint); }
  void AppendCodePageByte(std::uint8_t byte) { ::AppendCodePageByte(text_, byte); }
  // Code page 437 bytes, each as that character: the program's own text beside the user's (a
  // separator in a path, a list entry's kind).
  void AppendCodePage(std::string_view bytes);
  void Append(const UserText& other) { text_ += other.text_; }

  // Edits at a character's edge: a position (a byte of the carried text) inside a marked
  // character stands for that character's start, so that a character is inserted whole
  // between two others and erased whole. Insert returns the position after the character
  // inserted.
  std::size_t Insert(std::size_t position, char32_t codePoint);
  std::size_t InsertCodePageByte(std::size_t position, std::uint8_t byte);
  // Erases the characters that hold a byte from `from` up to `to`.
  void Erase(std::size_t from, std::size_t to);

  // The program's case conversion (platform/cp437.h) of the code page's letters; characters
  // beyond the code page stay as they are.
  void CodePageUpperCase();
  void CodePageLowerCase();

  // The loader's case: lower-cased; the first letter a capital (platform/unicode_text.h).
  void LowerCase() { LowerCaseText(text_); }
  void CapitalFirstLetter() { ::CapitalFirstLetter(text_); }

  std::string_view Carried() const { return text_; }
  std::string Utf8() const { return Utf8Text(text_); }

  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }
  // Gives back the memory too, not only the text.
  void Release() { std::string().swap(text_); }

  // Exchanged as two strings are, without a move through a third (the sort of questions).
  friend void swap(UserText& a, UserText& b) noexcept { a.text_.swap(b.text_); }

  // The same characters: carried text has one form of each text, so its bytes tell.
  friend bool operator==(const UserText& a, const UserText& b) { return a.text_ == b.text_; }

 private:
  // True when no byte of the text is the mark, looked over eight bytes at a time (the last
  // eight overlapping those before them), so that a short question costs a word or two.
  static bool WithoutMarks(std::string_view text) {
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t HighBits = 0x8080808080808080;
    if (text.size() < 8) return !HasMarkedCharacters(text);
    const auto plain = [&](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      const std::uint64_t marks = word ^ (Ones * static_cast<std::uint8_t>(CharacterMark));
      return ((marks - Ones) & ~marks & HighBits) == 0;  // no zero byte: no mark was there
    };
    for (std::size_t at = 0; at + 8 < text.size(); at += 8) {
      if (!plain(at)) return false;
    }
    return plain(text.size() - 8);
  }
  void AssignMarked(std::string_view carried);
  // The start of the character that holds the byte at position; size() past the end.
  std::size_t CharacterStart(std::size_t position) const;
  std::size_t InsertCarried(std::size_t position, const std::string& character);

  std::string text_;
};

// The order of questions (CompareText).
inline int CompareText(const UserText& a, const UserText& b) {
  return CompareText(a.Carried(), b.Carried());
}
