#include "core/about.h"

#include <cstdint>
#include <string_view>

#include "core/application_state.h"
#include "dialogs/dialog_engine.h"
#include "screen/windows.h"

namespace {

// The credit texts exist in the program only scrambled with this key, built from its seven
// character codes at start-up.
constexpr std::array<std::uint8_t, 7> CreditKeyCodes{0x58, 0x65, 0x6C, 0x4B, 0x65, 0x79, 0x37};

// The About box's lines, from index 1. Only the compiler reads them: the program holds them
// scrambled, and their check.
consteval std::array<std::string_view, 8> PlainCredits() {
  return {"",
          "Xel - the flash-card tester for terminals",
          "Version 1.0 - December 2026",
          "",
          "Written by the Xel developers",
          "Questions and answers from any plain text files.",
          "Good luck with your test",
          "Enjoy the learning"};
}

// Room for the longest line.
constexpr std::size_t CreditBytes = 64;

struct ScrambledLine {
  std::array<char, CreditBytes> Bytes{};
  std::size_t Size = 0;
};

consteval std::array<ScrambledLine, 8> ScrambleCredits() {
  std::array<ScrambledLine, 8> scrambled{};
  const auto plain = PlainCredits();
  for (std::size_t line = 0; line < plain.size(); ++line) {
    if (plain[line].size() > CreditBytes) throw "a credit line longer than CreditBytes";
    scrambled[line].Size = plain[line].size();
    for (std::size_t i = 0; i < plain[line].size(); ++i) {
      scrambled[line].Bytes[i] =
          static_cast<char>(plain[line][i] ^ CreditKeyCodes[i % CreditKeyCodes.size()]);
    }
  }
  return scrambled;
}

// FNV-1a over lines 1..7 joined by "|", to check the unscrambled credits against the value
// worked out from the texts at compile time.
constexpr std::uint32_t Checksum(const std::array<std::string_view, 8>& lines) {
  std::uint32_t hash = 2166136261u;
  const auto add = [&hash](char c) { hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u; };
  for (std::size_t line = 1; line < lines.size(); ++line) {
    if (line > 1) add('|');
    for (char c : lines[line]) add(c);
  }
  return hash;
}

constexpr std::array<ScrambledLine, 8> StoredCredits = ScrambleCredits();
constexpr std::uint32_t CreditsCheck = Checksum(PlainCredits());

}  // namespace

void ScrambleText(std::string& text, const std::string& key) {
  if (text.empty() || key.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) text[i] ^= key[i % key.size()];
}

bool LoadCreditTexts(std::array<std::string, 8>& texts) {
  std::string key;
  for (std::uint8_t code : CreditKeyCodes) key += static_cast<char>(code);
  std::array<std::string_view, 8> lines{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i].assign(StoredCredits[i].Bytes.data(), StoredCredits[i].Size);
    ScrambleText(texts[i], key);
    lines[i] = texts[i];
  }
  return Checksum(lines) == CreditsCheck;
}

void ShowAbout() {
  const ScreenCopy copy = SaveScreen();
  ButtonDialog("", State.CreditTexts, State.OkButtons, 1, ColourPalette.MenuColours);
  RestoreScreen(copy);
}
