#include "core/question_file.h"

QuestionDatabase Database;
