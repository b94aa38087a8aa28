// The loaded question file.
#pragma once

#include <cstdint>
#include <string>

#include "core/question_format.h"

extern QuestionDatabase Database;

// Reads the question file into Database (ReadQuestionFile): the title from line 1, then every
// question line, sorted by question. Returns the number of questions (1..1000), or 0 when the
// file cannot be read or holds no question. Only regular files are read, in bounded memory
// whatever their size; a file that is valid UTF-8 and holds a character beyond ASCII is read
// as UTF-8, every other one as code page 437. Shows the loading notice first and leaves it on
// the screen. With openName, the file opened is the one openName names (the file dialog's
// entry as listed), and fileName only names it, in the notice and the no-title message.
std::int16_t LoadQuestionFile(const std::string& fileName);
std::int16_t LoadQuestionFile(const std::string& fileName, const std::string& openName);
