#include "core/question_file.h"

#include "files/text_window.h"
#include "screen/screen.h"

QuestionDatabase Database;

std::int16_t LoadQuestionFile(const std::string& fileName) {
  ShowNotice("", fileName, ColourPalette.DialogColours);
  return ReadQuestionFile(fileName, Database);
}
