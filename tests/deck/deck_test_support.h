// Running xel-deck convert inside a test, and reading what it wrote as the loader does.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/question_format.h"
#include "deck/convert.h"
#include "support/temporary_tree.h"

using CardList = std::vector<std::pair<std::string, std::string>>;

struct ConvertRun {
  int Status = -1;
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs the conversion with standard output and standard error captured.
inline ConvertRun Convert(const ConvertOptions& options) {
  ConvertRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.Status = RunConvert(options);
  run.Out = testing::internal::GetCapturedStdout();
  run.Err = testing::internal::GetCapturedStderr();
  return run;
}

// The file's cards as the loader reads them (sorted by question), and its title.
inline CardList LoadedCards(const std::string& unixPath, std::string* title = nullptr) {
  static QuestionDatabase database;
  std::string dos = "C:" + unixPath;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  const int count = ReadQuestionFile(dos, database);
  CardList cards;
  for (int index = 1; index <= count; ++index) {
    cards.emplace_back(database.Questions[index].Carried(), database.Answers[index].Carried());
  }
  if (title) *title = count > 0 ? database.TestTitle.Carried() : std::string();
  return cards;
}

// Cards in the order the loader keeps them.
inline CardList SortedAsLoaded(CardList cards) {
  std::stable_sort(cards.begin(), cards.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return cards;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every file of the folder and its bytes.
inline std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = FileBytes(entry.path().string());
  }
  return files;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}
