// The About box and its credit texts, which the program holds only scrambled.
#pragma once

#include <array>
#include <string>

// The About box with the credit texts, until the user closes it.
void ShowAbout();
// Exclusive-or of each character with the key's characters in turn, in place; applied twice
// with the same key it gives the text back. An empty text or key changes nothing.
void ScrambleText(std::string& text, const std::string& key);
// Puts the stored credit texts into the About box's lines and unscrambles them; false when
// they are not intact.
bool LoadCreditTexts(std::array<std::string, 8>& texts);
