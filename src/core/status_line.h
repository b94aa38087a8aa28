// The text of the status line on row 25.
#pragma once

#include <string>

#include "platform/user_text.h"

// " F1=Help │ " followed by the file name.
std::string StatusText(const UserText& fileName);
