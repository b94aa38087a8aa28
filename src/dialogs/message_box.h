// Two lines of text in a small centred box: a notice with " Ok ", or a No / Yes question.
#pragma once

#include <string>

#include "screen/screen.h"

enum MessageKind {
  OkMessage = 27,
  YesNoQuestion = 2000,
};

// The answers of a YesNoQuestion; an OkMessage always answers AnswerNo.
constexpr int AnswerYes = -1, AnswerNo = 0, AnswerCancelled = 27;

// OkMessage: waits for the box to close and answers 0. YesNoQuestion: -1 for Yes, 0 for No,
// 27 when cancelled. Any other kind shows nothing and answers 0. The box leaves no trace.
int MessageBox(const std::string& line1, const std::string& line2, const ColourSet& colours,
               int kind);
