// The test run driver: which question is asked next in each order, when a test ends, and the
// clock-seeded random draw that every test uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A question's mark, one per question number in Database.Marks.
enum QuestionMark : std::int16_t {
  Unasked = 0,  // not answered since the last reset, or left at
  Right = 1,    // known, or the right choice picked
  Wrong = 2,    // not known, or a wrong choice picked
};

// How the questions are asked: 0 one answer graded by the user; any other value five choices.
enum AnswerStyle : std::int16_t { SingleAnswer = 0, MultipleChoice = 1 };

// Shows " Testing questions in sequence" on row 1, then asks every question not marked Right,
// in question-number order, until the last one or until the user leaves the test.
void RunSequentialTest(AnswerStyle style);
// Shows " Testing questions at random" on row 1, then asks Unasked questions drawn at random
// until none is left or the user leaves the test.
void RunRandomTest(AnswerStyle style);

// A number in 1..n (n at least 1) from the generator seeded with the clock reading; calls
// within one clock tick give the same number. Each draw turns the spinner at row 1, column 1,
// which is left blank. The pointer is the caller's to hide.
int RandomQuestionNumber(int n);
// RandomQuestionNumber(n) again until accept takes the number. Since every call within one
// tick repeats the number, a rejection waits for the next tick (the spinner turning a step)
// instead of calling in vain.
int RandomQuestionNumberWhere(int n, const std::function<bool(int)>& accept);

// "Question # q of N", each number after one blank: the heading of both question screens.
std::string QuestionHeading(int q);
// Records the grade of question q: its mark, and one more right or wrong answer; Unasked
// counts nothing.
void GradeQuestion(int q, QuestionMark mark);
