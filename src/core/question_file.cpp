#include "core/question_file.h"

#include "files/text_window.h"
#include "platform/disk.h"
#include "platform/machine.h"
#include "screen/screen.h"

QuestionDatabase Database;

std::int16_t LoadQuestionFile(const std::string& fileName) {
  return LoadQuestionFile(fileName, fileName);
}

std::int16_t LoadQuestionFile(const std::string& fileName, const std::string& openName) {
  static QuestionFileReading reading;
  ShowNotice("", fileName, ColourPalette.DialogColours);
  // Esc ends a long load: it then fails as a read does.
  return ReadQuestionFile(DiskOpenFile(openName), fileName, Database, reading, LoadingAbandoned);
}
