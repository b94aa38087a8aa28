// Random text for tests of the quick reading of Latin text: mostly ASCII words and code page 437
// letters in UTF-8, as European decks are, mixed with what must leave the quick way (a letter
// and a combining mark that NFC joins, a mark by itself, characters beyond the code page, a
// control Xel cannot show, and the → and ♪ whose code page bytes are 26 and 13), in pieces of
// every length so that each falls at every place of a block.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

// One line of UTF-8 text of about the pieces asked for (no line end, no Ctrl-Z, no tab).
inline std::string RandomLatinLine(std::mt19937& random, std::size_t pieces) {
  static constexpr std::string_view Pieces[] = {
      "Stra\xC3\x9F"
      "e ",
      "K\xC3\xB6nig ",
      "\xC3\xA9t\xC3\xA9 ",
      "ma\xC3\xB1",
      "ana ",
      "gar\xC3\xA7on ",
      "\xC3\x84pfel ",
      "coraz\xC3\xB3n",
      "\xC3\xBC",
      "\xC3\x9C",
      "\xC3\xA0",
      "\xC2\xA3",
      "\xC2\xBF",
      "\xC2\xA0",  // letters, signs and the no-break space
      "a",
      "b",
      "Z",
      "0",
      " ",
      ": ",
      "the river ",
      "x",
      "e\xCC\x81",  // e and a combining acute: NFC's é
      "\xCC\x88",   // a combining diaeresis by itself
      "\xC3\xB8",
      "\xC3\x8A",  // ø and Ê: letters the code page lacks
      "\xC5\x93",
      "\xC4\x9F",
      "\xCE\xB1",
      "\xD0\x96",  // œ ğ α Ж
      "\xE3\x81\x82",
      "\xE6\x97\xA5",  // あ 日
      "\xC2\x85",      // a C1 control: shown as '?'
      "\xE2\x86\x92",
      "\xE2\x99\xAA",  // → and ♪
  };
  // Letters and ASCII far more often than the rest, as in real decks.
  std::uniform_int_distribution<std::size_t> common(0, 21), any(0, std::size(Pieces) - 1);
  std::string line;
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    line += Pieces[random() % 4 == 0 ? any(random) : common(random)];
  }
  return line;
}
