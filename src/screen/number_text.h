// Numbers as the program writes them into its texts.
#pragma once

#include <string>

// The number in decimal with one blank before the digits, or the minus sign in its place:
// " 5", "-2".
std::string NumberText(long value);
