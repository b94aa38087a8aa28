// What the test screen tests share: a small question file put straight into the database,
// reading the open question screen back, and looks timed to the question screen.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/application_state.h"
#include "core/question_file.h"
#include "core/scores.h"
#include "support/page_reading.h"
#include "support/scripted_machine.h"

using QuestionPairs = std::vector<std::pair<std::string, std::string>>;

// The database as loading the file would leave it: the pairs sorted by question from entry 1,
// every mark Unasked, and the file counted as loaded.
inline void LoadQuestions(const std::string& title, QuestionPairs pairs) {
  std::sort(pairs.begin(), pairs.end());
  Database = QuestionDatabase{};
  Database.TestTitle = UserText::FromCodePage(title);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    Database.Questions[i + 1] = UserText::FromCodePage(pairs[i].first);
    Database.Answers[i + 1] = UserText::FromCodePage(pairs[i].second);
  }
  Database.QuestionCount = static_cast<std::int16_t>(pairs.size());
  State.FileLoaded = true;
}

// "Country 01" .. with the answers "City 01" ..: question i asks "Country ii".
inline QuestionPairs Countries(int count) {
  QuestionPairs pairs;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    if (i < 10) number.insert(number.begin(), '0');
    pairs.emplace_back("Country " + number, "City " + number);
  }
  return pairs;
}

inline void LoadCountries(int count) { LoadQuestions("Capitals", Countries(count)); }

// A fresh machine as the test screens find it: the palette and the Ok button list in force, no
// scores, and the countries loaded.
inline void StartQuestionTest(int count) {
  StartMachine();
  State = ApplicationState{};
  State.OkButtons = {"", " Ok "};
  Scores = ScoreRecord{};
  LoadCountries(count);
}

// Runs the body over the script; false when the script ran out before the body returned.
inline bool RunsToTheEnd(const std::function<void()>& body) {
  bool returned = false;
  RunScripted([&] {
    body();
    returned = true;
  });
  return returned;
}

// The question number in the heading "Question # q of N" of an open question screen (row 6),
// or 0 when none is open.
inline int ShownQuestion() {
  const std::string heading = TextAt(6, 6, 40);
  if (heading.rfind("Question # ", 0) != 0) return 0;
  return std::stoi(heading.substr(11));
}

// The position (1..5) at which the open multiple-choice screen offers the shown question's own
// answer, or 0 when it offers none.
inline int RightChoiceShown() {
  const int q = ShownQuestion();
  if (q == 0) return 0;
  for (int k = 1; k <= 5; ++k) {
    const std::string expected =
        std::to_string(k) + ". " + std::string(Database.Answers[q].Carried());
    if (TextAt(10 + k, 6, 5 + static_cast<int>(expected.size())) == expected) return k;
  }
  return 0;
}

// A look at the next question screen once it waits for the user. Between questions the
// program waits for clock ticks, which run pending checks too; the empty pause before the look
// is only used up by a wait for input, so the look keeps back until then.
inline void CheckQuestion(std::function<void()> look) {
  Idle(0);
  Check(std::move(look));
}

// Answers every question screen that comes up, as a user would, until the Scores window
// appears: right when Knows(q), wrong otherwise, and leaving the test at the LeaveAt-th screen
// (counted from 1; 0 never). Each screen waits ThinkSeconds before the answer. Start it with
// Start() as the script's last step; it queues each next step itself.
struct Answerer {
  std::function<bool(int)> Knows = [](int) { return true; };
  int LeaveAt = 0;
  double ThinkSeconds = 0;
  std::function<void()> AtFirstQuestion;  // a look at the first question screen
  std::function<void()> AtScores;         // a look at the Scores window before it closes
  std::function<void()> AfterScores;      // a look at what follows; may queue more steps
  std::vector<int> Asked;                 // the questions shown, in order
  bool ScoresSeen = false;

  void Start() {
    CheckQuestion([this] { Next(); });
  }

  void Next() {
    if (TextAt(3, 1, 80).find(" Display Scores ") != std::string::npos) {
      ScoresSeen = true;
      if (AtScores) AtScores();
      Key(13);
      Check([this] {
        if (AfterScores) AfterScores();
      });
      return;
    }
    const int q = ShownQuestion();
    ASSERT_NE(q, 0) << "neither a question screen nor the Scores window";
    if (Asked.empty() && AtFirstQuestion) AtFirstQuestion();
    Asked.push_back(q);
    if (ThinkSeconds > 0) Idle(ThinkSeconds);
    const bool multiple = TextAt(3, 1, 80).find(" Multiple choice ") != std::string::npos;
    if (!multiple) Key(13);  // the answer, please
    if (static_cast<int>(Asked.size()) == LeaveAt) {
      Key('e');
    } else if (multiple) {
      const int right = RightChoiceShown();
      const int count = std::min<int>(5, Database.QuestionCount);
      Key('0' + (Knows(q) ? right : right % count + 1));
    } else {
      Key(Knows(q) ? 'k' : 'd');
    }
    CheckQuestion([this] { Next(); });
  }
};
