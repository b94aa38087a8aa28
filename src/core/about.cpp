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

template <std::size_t N>
struct ScrambledText {
  std::array<char, N> Bytes{};
};

template <std::size_t N>
consteval ScrambledText<N - 1> Scramble(const char (&plain)[N]) {
  ScrambledText<N - 1> text;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    text.Bytes[i] = static_cast<char>(plain[i] ^ CreditKeyCodes[i % CreditKeyCodes.size()]);
  }
  return text;
}

// FNV-1a, to check the unscrambled credits against the value worked out at compile time.
constexpr std::uint32_t Checksum(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash;
}

constexpr auto Credit1 = Scramble("Xel - the flash-card tester for terminals");
constexpr auto Credit2 = Scramble("Version 1.0 - December 2026");
constexpr auto Credit4 = Scramble("Written by the Xel developers");
constexpr auto Credit5 = Scramble("Questions and answers from any plain text files.");
constexpr auto Credit6 = Scramble("Good luck with your test");
constexpr auto Credit7 = Scramble("Enjoy the learning");
constexpr std::uint32_t CreditsCheck = Checksum(
    "Xel - the flash-card tester for terminals|Version 1.0 - December 2026||"
    "Written by the Xel developers|Questions and answers from any plain text files.|"
    "Good luck with your test|Enjoy the learning");

template <std::size_t N>
std::string Stored(const ScrambledText<N>& text) {
  return std::string(text.Bytes.data(), N);
}

}  // namespace

void ScrambleText(std::string& text, const std::string& key) {
  if (text.empty() || key.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) text[i] ^= key[i % key.size()];
}

bool LoadCreditTexts(std::array<std::string, 8>& texts) {
  std::string key;
  for (std::uint8_t code : CreditKeyCodes) key += static_cast<char>(code);
  texts = {"",
           Stored(Credit1),
           Stored(Credit2),
           "",
           Stored(Credit4),
           Stored(Credit5),
           Stored(Credit6),
           Stored(Credit7)};
  for (int i = 1; i <= 7; ++i) ScrambleText(texts[i], key);
  std::string joined = texts[1];
  for (int i = 2; i <= 7; ++i) joined += "|" + texts[i];
  return Checksum(joined) == CreditsCheck;
}

void ShowAbout() {
  const ScreenCopy copy = SaveScreen();
  ButtonDialog("", State.CreditTexts, State.OkButtons, 1, ColourPalette.MenuColours);
  RestoreScreen(copy);
}
