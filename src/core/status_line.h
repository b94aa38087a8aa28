// The text of the status line on row 25.
#pragma once

#include <string>

// " F1=Help │ " followed by the file name.
std::string StatusText(const std::string& fileName);
