// The two commands the input poller runs from every wait: Help on F1 and the quit
// confirmation on Alt-X. Each can open over any other window, but never over itself.
#pragma once

// The Help window, until the user closes it.
void ShowHelp();
// Asks whether to exit; on Yes clears the screen and ends the program with status 0.
void ConfirmQuit();
