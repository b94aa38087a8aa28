// The small commands around the core: the status line, Help, About, Browse and Quit.
#pragma once

#include <array>
#include <string>

// " F1=Help │ " followed by the file name.
std::string StatusText(const std::string& fileName);
// The Help window, until the user closes it; never opens over itself.
void ShowHelp();
// The About box with the credit texts, until the user closes it.
void ShowAbout();
// Asks whether to exit; on Yes clears the screen and ends the program with status 0. Never
// opens over itself.
void ConfirmQuit();
// Exclusive-or of each character with the key's characters in turn, in place; applied twice
// with the same key it gives the text back. An empty text or key changes nothing.
void ScrambleText(std::string& text, const std::string& key);
// Puts the stored credit texts into the About box's lines and unscrambles them; false when
// they are not intact.
bool LoadCreditTexts(std::array<std::string, 8>& texts);
